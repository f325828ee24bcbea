#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time (seconds, the
# first argument, 60 by default) from the seed corpus. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/need-packages.sh clang libclang-rt-14-dev cmake make libstdc++-12-dev

build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCONV_FUZZ=ON -DBUILD_TESTING=OFF -DCONV_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target txt_fuzz mid_fuzz >/dev/null

for kind in txt mid; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  echo "== ${kind}_fuzz for ${seconds}s"
  # New inputs go to a scratch folder; the committed seeds are only read.
  # Findings are written to the scratch folder too and printed by libFuzzer.
  status=0
  "$build/${kind}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -dict="fuzz/$kind.dict" -artifact_prefix="$work/" \
    -print_final_stats=1 "$work/corpus" "fuzz/corpus/$kind" >"$work/log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" || true
  if [ "$status" -ne 0 ]; then
    echo "${kind}_fuzz found a failing input (status $status):"
    tail -n 40 "$work/log"
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$f" ] && { echo "$f:"; od -A d -t x1 "$f" | head -20; }
    done
    exit 1
  fi
  rm -rf "$work"
done
