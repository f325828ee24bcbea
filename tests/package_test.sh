#!/bin/sh
# Builds the Debian package from a build folder, checks its fields and
# files, unpacks it into a temporary root and converts an example ringtone
# with the unpacked program.
# Usage: package_test.sh BUILD_FOLDER SOURCE_FOLDER
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$build"
cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/conv_*.deb)

fail() { echo "package_test: $*"; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = conv ] || fail "wrong package name"
[ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "no version"
dpkg-deb -f "$deb" Description | grep -q "ringtone" || fail "no description"
dpkg-deb -c "$deb" | grep -q "./usr/bin/conv$" || fail "no program in the package"
dpkg-deb -c "$deb" | grep -q "./usr/share/man/man1/conv.1$" || fail "no manual page"

dpkg-deb -x "$deb" "$work/root"
cp "$source/examples/ode.txt" "$work/ode.txt"
"$work/root/usr/bin/conv" "$work/ode.txt" >"$work/out" 2>"$work/err" || fail "conversion failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "diagnostics: $(cat "$work/err")"
grep -q "^Name: Ode to Joy$" "$work/out" || fail "no Name line: $(cat "$work/out")"
head -c 4 "$work/ode.MID" | grep -q MThd || fail "no MIDI file written"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, converts"
