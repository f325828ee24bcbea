#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time (seconds, the
# first argument, 60 by default). The seeds are the ringtones of examples/
# and tests/fixtures/, and the MIDI files made from them and from the
# fixtures' CSV texts. Any finding is kept in build/fuzz-findings/, shown in
# full, and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/need-packages.sh clang libclang-rt-14-dev cmake make libstdc++-12-dev midicsv

build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCONV_FUZZ=ON -DBUILD_TESTING=OFF -DCONV_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target txt_fuzz mid_fuzz conv >/dev/null

# Only the scratch corpus goes at the end; findings stay.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$PWD/build/fuzz-findings/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$findings"

# MIDI seeds: what conv writes for every ringtone we keep, the files
# csvmidi writes for the fixtures' CSV texts, and the example MIDI files.
mkdir "$work/mid-seeds"
for ringtone in examples/*.txt examples/warnings/*.txt tests/fixtures/*.txt; do
  name=$(dirname "$ringtone" | tr / -)-$(basename "$ringtone" .txt)
  cp "$ringtone" "$work/mid-seeds/$name.txt"
  "$build/conv" "$work/mid-seeds/$name.txt" >/dev/null 2>&1
  rm "$work/mid-seeds/$name.txt"
done
for csv in tests/fixtures/*.csv; do
  csvmidi "$csv" "$work/mid-seeds/$(basename "$csv" .csv).mid"
done
cp examples/*.mid "$work/mid-seeds/" 2>/dev/null || true

found=0
for kind in txt mid; do
  if [ "$kind" = txt ]; then
    seeds=(examples tests/fixtures)
  else
    seeds=("$work/mid-seeds")
  fi
  mkdir "$work/$kind-corpus"
  echo "== ${kind}_fuzz for ${seconds}s"
  # New inputs go to the scratch corpus; the seed folders are only read.
  status=0
  "$build/${kind}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -dict="fuzz/$kind.dict" \
    -artifact_prefix="$findings/${kind}-" -print_final_stats=1 \
    "$work/$kind-corpus" "${seeds[@]}" >"$work/$kind.log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$kind.log" || true
  if [ "$status" -ne 0 ]; then
    found=1
    cp "$work/$kind.log" "$findings/${kind}_fuzz.log"
    echo "${kind}_fuzz found a failing input (status $status):"
    tail -n 40 "$work/$kind.log"
  fi
done

shopt -s nullglob
inputs=("$findings"/*-*)
if [ "$found" -ne 0 ] || ((${#inputs[@]})); then
  echo "findings kept in $findings:"
  for f in "${inputs[@]}"; do
    echo "$f:"
    od -A d -t x1 -v "$f"
  done
  echo "Once the fault is fixed, keep each input as a test."
  exit 1
fi
rmdir "$findings"
rmdir "$(dirname "$findings")" 2>/dev/null || true
