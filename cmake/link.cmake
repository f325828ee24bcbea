# How the conv program is linked; sets CONV_LINK_OPTIONS for it.
#
# Starting the process is nearly all that a typical run costs, and a
# statically linked conv starts with a small fraction of the work of a
# dynamically linked one, so CONV_STATIC is on by default. The sanitizer and
# fuzz builds always link dynamically: their runtimes do not link statically.
# Where the C library has no static form, libstdc++ and libgcc alone are
# linked in statically, and configuring says so.

set(CONV_LINK_OPTIONS "")
if(NOT CONV_STATIC OR CONV_SANITIZE OR CONV_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(STATUS "conv: CONV_STATIC has no effect with ${CMAKE_CXX_COMPILER_ID}: linking as the compiler does by default")
  return()
endif()

include(CheckCXXSourceCompiles)
set(probe "
#include <cstdio>
#include <string>
int main(int argc, char** argv) {
  std::string name(argv[0]);
  std::puts(name.c_str());
  return argc > 1;
}")
set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_REQUIRED_LINK_OPTIONS -static)
check_cxx_source_compiles("${probe}" CONV_CAN_LINK_STATIC)
if(CONV_CAN_LINK_STATIC)
  set(CONV_LINK_OPTIONS -static)
else()
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
  check_cxx_source_compiles("${probe}" CONV_CAN_LINK_RUNTIME_STATIC)
  if(CONV_CAN_LINK_RUNTIME_STATIC)
    set(CONV_LINK_OPTIONS -static-libstdc++ -static-libgcc)
    message(STATUS "conv: no static C library here: linking libstdc++ and libgcc statically and the C library dynamically, so every run starts slower")
  else()
    message(STATUS "conv: neither a static C library nor a static libstdc++ here: linking dynamically, so every run starts slower")
  endif()
endif()
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
