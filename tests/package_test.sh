#!/bin/sh
# Builds the Debian package from a build folder, has lintian check it (no
# error and no warning may remain), checks its fields and files, unpacks it
# into a temporary root and converts an example ringtone with the unpacked
# program.
# Usage: package_test.sh BUILD_FOLDER SOURCE_FOLDER
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*"; exit 1; }
command -v lintian >/dev/null ||
  fail "lintian is missing: install it (bash scripts/need-packages.sh lintian)"

cd "$build"
cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/conv_*.deb)

# lintian warns on stderr when run as root; that line says nothing of the
# package.
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v "^running with root privileges" "$work/lintian" >"$work/tags" || true
if [ "$status" -ne 0 ] || grep -q "^[EW]:" "$work/tags"; then
  cat "$work/tags"
  fail "lintian finds errors or warnings (status $status)"
fi

[ "$(dpkg-deb -f "$deb" Package)" = conv ] || fail "wrong package name"
[ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "no version"
dpkg-deb -f "$deb" Description | grep -q "ringtone" || fail "no description"
dpkg-deb -c "$deb" >"$work/contents"
grep -q "./usr/bin/conv$" "$work/contents" || fail "no program in the package"

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/conv

# The license, word for word, in the copyright file and the manual page.
words() { tr -s ' \n' '\n\n' | grep -v '^\.*$'; }
sed -n '/^Permission is hereby/,$p' "$source/LICENSE" | words >"$work/license"
sed -n '/^ Permission is hereby/,$p' "$doc/copyright" | words >"$work/copyright"
cmp -s "$work/license" "$work/copyright" || fail "copyright file differs from LICENSE"
gzip -dc "$work/root/usr/share/man/man1/conv.1.gz" | sed -n '/^\.SH COPYRIGHT$/,/^\.SH/p' |
  grep -v '^\.' | sed -n '/^Permission is hereby/,/^SOFTWARE\.$/p' | words >"$work/manual"
cmp -s "$work/license" "$work/manual" || fail "manual page's COPYRIGHT differs from LICENSE"
grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")$" "$doc/copyright" ||
  fail "copyright holder differs from LICENSE"

# Where configuring chose the full static link, the packaged program has it.
if grep -q "^CONV_CAN_LINK_STATIC:INTERNAL=1$" "$build/CMakeCache.txt" &&
   grep -q "^CONV_STATIC:BOOL=ON$" "$build/CMakeCache.txt" &&
   ! grep -q "^CONV_SANITIZE:BOOL=ON$" "$build/CMakeCache.txt"; then
  readelf -l "$work/root/usr/bin/conv" | grep -q "Requesting program interpreter" &&
    fail "the packaged program is linked dynamically"
fi

cp "$source/examples/ode.txt" "$work/ode.txt"
"$work/root/usr/bin/conv" "$work/ode.txt" >"$work/out" 2>"$work/err" || fail "conversion failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "diagnostics: $(cat "$work/err")"
grep -q "^Name: Ode to Joy$" "$work/out" || fail "no Name line: $(cat "$work/out")"
head -c 4 "$work/ode.MID" | grep -q MThd || fail "no MIDI file written"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, lintian clean, converts"
