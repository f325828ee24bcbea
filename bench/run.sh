#!/usr/bin/env bash
# Measures conv against its performance targets and prints one line per
# target. Builds a static release binary and generates every input itself.
# Needs hyperfine, valgrind, midicsv and GNU time (installed if missing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake g++ make hyperfine valgrind midicsv time python3

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCONV_STATIC=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench -j"$(nproc 2>/dev/null || echo 2)" --target conv >/dev/null
/usr/bin/python3 bench/measure.py build/bench/conv build/bench/data
