#!/usr/bin/env bash
# Runs the end-to-end tests against the Windows build of conv under Wine:
# the same table as on Linux, with Windows' line ends, program name and
# messages where they rightly differ. Builds conv.exe and the Linux test
# binary first; installs Wine and what the tests need where missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh wine64 cmake g++ make libgtest-dev python3-mido midicsv abcmidi

bash scripts/build-windows.sh >/dev/null
cmake -S . -B build/test-release -DCONV_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/test-release -j"$(nproc 2>/dev/null || echo 2)" --target conv_tests >/dev/null

# A Wine prefix of our own, made once; one wine server kept running for the
# whole suite, so that each run of conv.exe starts in well under a second.
export WINEPREFIX="$PWD/build/wine-prefix"
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [ ! -d "$WINEPREFIX" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  wineserver -w
fi
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# A first run in a new prefix may still be finishing Wine's own setup, and
# was seen to print nothing: one run before the tests takes that.
"$wine" build/windows/conv.exe >/dev/null 2>&1 || true

start=$(date +%s)
CONV_RUNNER="$wine" CONV_PROGRAM="$PWD/build/windows/conv.exe" CONV_WINDOWS=1 \
  build/test-release/conv_tests --gtest_filter='Conv.*' --gtest_brief=1
echo "Windows end-to-end tests took $(($(date +%s) - start)) s under Wine"
