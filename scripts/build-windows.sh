#!/usr/bin/env bash
# Cross-compiles conv.exe for 64-bit Windows with mingw-w64, linked
# statically so that it runs on a bare Windows: build/windows/conv.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++-mingw-w64-x86-64-posix)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake --no-warn-unused-cli -S . -B build/windows \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCONV_STATIC=ON -DBUILD_TESTING=OFF \
  -DCONV_WERROR=ON >/dev/null
cmake --build build/windows -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
ls -l build/windows/conv.exe
