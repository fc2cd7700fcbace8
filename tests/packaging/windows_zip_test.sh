#!/usr/bin/env bash
# The Windows zip, made from this build as scripts/package.sh --windows makes
# it: unpacked, it holds the DLL and brivane.exe byte for byte as built, the
# install text and the licence, and brivane.exe runs from it under Wine,
# loading the DLL beside it.
#
#   windows_zip_test.sh BUILD CPACK CMAKE VERSION RUN_UNDER_WINE
set -euo pipefail
build=$1 cpack=$2 cmake=$3 version=$4 wine=$5

fail() { echo "FAILED: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -5 "$work/cpack.log")"
name=brivane-$version-win64
[ -f "$work/out/$name.zip" ] || fail "cpack did not write $name.zip: $(ls "$work/out")"
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$work/out/$name.zip") || fail "$name.zip does not unpack"

files=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./$name/INSTALL.txt ./$name/LICENSE.txt ./$name/brivane.dll ./$name/brivane.exe " ] ||
  fail "the zip holds: $files"
folder=$work/unpacked/$name
cmp "$folder/brivane.dll" "$build/bin/brivane.dll" || fail "the zip's brivane.dll is not the build's"
cmp "$folder/brivane.exe" "$build/bin/brivane.exe" || fail "the zip's brivane.exe is not the build's"
grep -q $'\r$' "$folder/INSTALL.txt" || fail "INSTALL.txt lacks Windows line ends"
grep -q "^Remove" "$folder/INSTALL.txt" && grep -q "MIT License" "$folder/LICENSE.txt" ||
  fail "INSTALL.txt says nothing of removing, or LICENSE.txt is not the licence"
echo "$name.zip: $files the DLL and brivane.exe equal to the build's"

"$wine" "$folder/brivane.exe" info >"$work/info.txt" 2>&1 || fail "brivane.exe info under Wine: $(cat "$work/info.txt")"
grep -q "Brivane (obsolete)" "$work/info.txt" && grep -q "$name.brivane\.dll" "$work/info.txt" ||
  fail "brivane.exe info did not load the DLL beside it: $(cat "$work/info.txt")"
echo "brivane.exe info from the unpacked zip loads the brivane.dll beside it"
