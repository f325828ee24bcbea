#!/usr/bin/env bash
# Builds the web page, build/web/conv.html: one file holding the core compiled
# to WebAssembly, the page's script with Tone.js and midi-file, its style
# and the licences of all of it. Installs what the build needs where it is
# missing (Debian's emscripten and, if there is no npm, Debian's npm; the npm
# packages from web/package-lock.json).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten)
command -v npm >/dev/null || packages+=(npm)
bash scripts/need-packages.sh "${packages[@]}"

out=build/web
rm -rf "$out/obj"
mkdir -p "$out/obj"
# Debian's emscripten finds acorn, which its optimising link runs, here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The npm packages, exactly as the lockfile pins them, whenever the lockfile
# changed since they were installed.
if [ ! -f web/node_modules/.package-lock.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# The core: every library source but the tests and the program itself, which
# reads and writes files the page has no use for.
sources=(web/bindings.cpp)
for source in midi/*.cpp platform/*.cpp ringtone/*.cpp dump/*.cpp tune/*.cpp; do
  [[ $source == *_test.cpp ]] || sources+=("$source")
done
# The whole core compiles in seconds, so every build compiles all of it, each
# source in a job of its own. It is optimised for size, with the smaller of
# emscripten's allocators: the page's download is what a reader waits for,
# and a ringtone converts in well under a frame either way.
objects=()
jobs=()
for source in "${sources[@]}"; do
  object="$out/obj/$(echo "$source" | tr / _).o"
  objects+=("$object")
  em++ -std=c++20 -Oz -flto -fno-exceptions -fno-rtti -Wall -Wextra -I. -c "$source" -o "$object" &
  jobs+=($!)
done
for job in "${jobs[@]}"; do
  wait "$job"
done
em++ -Oz -flto "${objects[@]}" -o "$out/core.js" -sMALLOC=emmalloc \
  -sMODULARIZE=1 -sEXPORT_NAME=ConvCore -sFILESYSTEM=0 \
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web \
  -sEXPORTED_FUNCTIONS=_ConvInput,_ConvConvert,_ConvList,_ConvTune

web/node_modules/.bin/esbuild web/page.js --bundle --minify --format=iife \
  --target=chrome100,firefox100,safari15 --legal-comments=none \
  --metafile="$out/bundle.json" --outfile="$out/bundle.js" --log-level=warning
node web/assemble.mjs "$out"
echo "built $out/conv.html ($(wc -c <"$out/conv.html") bytes)"
