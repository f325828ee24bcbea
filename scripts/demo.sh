#!/usr/bin/env bash
# Builds conv, converts an example ringtone and lists the MIDI file it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p build/demo
cp examples/ode.txt build/demo/
build/release/conv build/demo/ode.txt
build/release/conv build/demo/ode.MID
