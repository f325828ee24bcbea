#!/usr/bin/env bash
# Cross-compiles conv.exe for 64-bit Windows with mingw-w64:
# build/windows/conv.exe. The toolchain file's default build links it
# statically, so that it runs on a bare Windows; this script adds only
# warnings as errors and leaves out the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake make g++-mingw-w64-x86-64-posix

cmake --no-warn-unused-cli -S . -B build/windows \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=OFF \
  -DCONV_WERROR=ON >/dev/null
cmake --build build/windows -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
ls -l build/windows/conv.exe
