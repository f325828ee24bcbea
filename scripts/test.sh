#!/usr/bin/env bash
# Builds conv and runs every test twice: in a release build with warnings as
# errors, and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs the Debian packages the tests need where they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake g++ make libgtest-dev python3-mido midicsv mandoc dpkg-dev lintian

jobs=$(nproc 2>/dev/null || echo 2)
run() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCONV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== release build"
run build/test-release -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build"
run build/test-sanitize -DCMAKE_BUILD_TYPE=Debug -DCONV_SANITIZE=ON
