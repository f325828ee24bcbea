# Install rules and the Debian package that `cpack` builds.
#
# Besides the program they install the manual page and the changelog
# compressed with `gzip -9n` (no name or time stamp, so the same bytes on
# every build), and the license as a machine-readable Debian copyright file.

include(GNUInstallDirs)
set(package_files ${CMAKE_CURRENT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_files})

# The copyright file, made from LICENSE.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(license_holder "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" license_start)
if(license_start LESS 0)
  message(FATAL_ERROR "LICENSE has no permission notice")
endif()
string(SUBSTRING "${license}" ${license_start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(CONFIGURE OUTPUT ${package_files}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: conv

Files: *
Copyright: ${license_holder}
License: Expat

License: Expat
 ${license_text}
")

find_program(CONV_GZIP gzip REQUIRED)
set(compressed "")
foreach(source doc/conv.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${package_files}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${package_files}/${name}
    COMMAND ${CONV_GZIP} -9nf ${package_files}/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${package_files}/${name}.gz)
endforeach()
add_custom_target(conv_compressed_docs ALL DEPENDS ${compressed})

install(TARGETS conv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${package_files}/conv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_files}/copyright ${package_files}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Debian checker's overrides belong in the package only, and only when
# the program they speak of is linked statically.
if(CONV_LINK_OPTIONS STREQUAL "-static")
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME conv
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME conv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the conv developers")
# A placeholder address at the domain reserved for such use: it names no
# person, and its host exists.
set(CPACK_PACKAGE_CONTACT "conv developers <conv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert ringtone texts to MIDI files and list MIDI files")
set(CPACK_PACKAGE_DESCRIPTION "conv turns ringtones written as Tavolet text (a name, settings such as
d=4,o=5,b=120, then notes like 8c#.6,4p) into Standard MIDI Files of
format 0, and lists the header and first track of a MIDI file.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Dependencies come from the libraries the binary links; a static build has
# none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One package of everything, the Debian-only files included.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
