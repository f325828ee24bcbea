#!/usr/bin/env bash
# Checks the formatting, builds conv and runs every test twice: in a release
# build with warnings as errors, followed by clang-tidy over every source,
# and in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Between
# the two it builds the web page and tests it in two browsers. Installs the
# Debian packages the tests need where they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake g++ make libgtest-dev python3-mido midicsv abcmidi mandoc dpkg-dev \
  lintian clang-format clang-tidy libbenchmark-dev

jobs=$(nproc 2>/dev/null || echo 2)
if [ -d .git ]; then
  sources=$(git ls-files '*.cpp' '*.h')
else
  sources=$(find app dump fuzz midi platform ringtone tests -name '*.cpp' -o -name '*.h')
fi

echo "== formatting"
# shellcheck disable=SC2086  # one word per file name; ours have no spaces
clang-format --dry-run --Werror $sources
echo "every source is formatted as .clang-format says"

run() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCONV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== release build"
run build/test-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

echo "== clang-tidy"
# The checks are those of .clang-tidy; any finding is an error. web/ is
# compiled by emscripten (the web page section below), not in this build.
# shellcheck disable=SC2086
if ! printf '%s\n' $sources | grep '\.cpp$' | grep -v '^web/' |
  xargs -P"$jobs" -n4 clang-tidy -p build/test-release --quiet >build/tidy.log 2>&1; then
  grep -v ' warnings\? generated\.$' build/tidy.log
  exit 1
fi
echo "no findings"

echo "== web page"
# Builds build/web/conv.html and tests it in headless Chromium, from disk and
# from a local server, and in headless Firefox ESR from disk, against the
# conv of the release build.
bash scripts/need-packages.sh chromium chromium-driver python3-selenium firefox-esr
bash scripts/build-web.sh
/usr/bin/python3 tests/web/page_test.py build/test-release/conv build/web/conv.html build/web

echo "== sanitizer build"
run build/test-sanitize -DCMAKE_BUILD_TYPE=Debug -DCONV_SANITIZE=ON
