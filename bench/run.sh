#!/usr/bin/env bash
# Measures conv against its performance targets and prints one line per
# target. Measures what users run: the default release build, and for the
# one-run targets also the program unpacked from its Debian package and the
# one `cmake --install` puts in place. Generates every input itself.
# Needs hyperfine, valgrind, midicsv, GNU time and dpkg-dev (installed if
# missing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake g++ make hyperfine valgrind midicsv time python3 dpkg-dev \
  libbenchmark-dev

build=build/bench
# -U drops an option a former configure of this folder may have cached, so
# that the defaults apply.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -UCONV_STATIC >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -rf "$build/package" "$build/installed"
(cd "$build" && cpack -G DEB -B package >/dev/null)
dpkg-deb -x "$build"/package/conv_*.deb "$build/package/root"
cmake --install "$build" --prefix "$build/installed" >/dev/null
/usr/bin/python3 bench/measure.py "$build/conv" "$build/data" \
  package="$build/package/root/usr/bin/conv" installed="$build/installed/bin/conv"

# What collecting warnings costs a clean ringtone of 8 MB, counted in
# instructions: the same conversion with warnings collected and without.
cmake --build "$build" --target convert_once >/dev/null
python3 bench/generate.py ringtone 8388608 "$build/data/8mb.txt"
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/convert_once" \
    "$build/data/8mb.txt" "$1" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d ,
}
plain=$(count plain)
collecting=$(count warnings)
echo "warnings on 8 MB of clean notes, instructions collecting vs not:" \
  "$(python3 -c "print(f'{$collecting / $plain:.4f}')") ($collecting vs $plain)" \
  "target 1.02"

# The same in time, in memory, without the noise of reading and writing
# files.
cmake --build "$build" --target translate_bench >/dev/null
"$build/translate_bench" --benchmark_repetitions=10 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep median

# The web page in a browser: its size, its time to ready from disk, and the
# time from an edit to updated warnings and marks.
bash scripts/need-packages.sh chromium chromium-driver python3-selenium
bash scripts/build-web.sh >/dev/null
/usr/bin/python3 bench/web_bench.py build/web/conv.html
