#!/usr/bin/env bash
# scripts/install-frei0r.sh into a prefix and into a home folder, then
# --uninstall: each install keeps its own manifest in its own place (none in
# the build folder), a second install is removed as one, the uninstall leaves
# exactly what was there before, and a file changed since the install stays.
#
#   install_frei0r_test.sh INSTALL_SCRIPT BUILD
# Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
set -euo pipefail
script=$1 build=$2

[ -f "$build/bin/frei0r-1/brivane.so" ] || { echo "skipped: the frei0r filter was not built (frei0r-plugins-dev)"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix home=$work/home

run() { BRIVANE_BUILD_DIR=$build HOME=$home bash "$script" "$@" >>"$work/log" 2>&1; }
snapshot() { (cd "$1" && find . -printf '%p %y\n' | sort); }
cmake_manifests() { find "$build" -maxdepth 1 -name 'install_manifest*.txt' -printf '%p %T@\n' | sort; }

# Someone else's filter is in the prefix already; the home is empty.
mkdir -p "$prefix/lib/frei0r-1" "$home"
echo other >"$prefix/lib/frei0r-1/other.so"
prefix_before=$(snapshot "$prefix")
home_before=$(snapshot "$home")
build_manifests=$(cmake_manifests)

run --prefix "$prefix" || fail "--prefix install: $(cat "$work/log")"
run --user || fail "--user install: $(cat "$work/log")"
run --prefix "$prefix" || fail "second --prefix install: $(cat "$work/log")"

for file in lib/frei0r-1/brivane.so lib/frei0r-1/brivane/libbrivane.so share/mlt-7/frei0r/filter_frei0r.brivane.yml \
  share/kdenlive/effects/frei0r_brivane.xml share/brivane/frei0r-install-manifest.txt; do
  [ -f "$prefix/$file" ] || fail "--prefix did not install $file"
done
for file in .frei0r-1/lib/brivane.so .frei0r-1/lib/brivane/libbrivane.so .local/share/kdenlive/effects/frei0r_brivane.xml \
  .local/share/brivane/frei0r-install-manifest.txt; do
  [ -f "$home/$file" ] || fail "--user did not install ~/$file"
done
cmp -s "$prefix/lib/frei0r-1/brivane.so" "$build/bin/frei0r-1/brivane.so" &&
  cmp -s "$home/.frei0r-1/lib/brivane/libbrivane.so" "$build/bin/libbrivane.so" ||
  fail "the installed filter or library is not the build's"
! grep -v " $prefix/" "$prefix/share/brivane/frei0r-install-manifest.txt" | grep -q . ||
  fail "the --prefix manifest lists files outside the prefix"
! grep -v " $home/" "$home/.local/share/brivane/frei0r-install-manifest.txt" | grep -q . ||
  fail "the --user manifest lists files outside the home folder"
[ "$(cmake_manifests)" = "$build_manifests" ] || fail "an install wrote CMake's install manifest in the build folder:
before: $build_manifests
after:  $(cmake_manifests)"
echo "installed into a prefix (twice) and a home folder, each with its own manifest, the build's manifests untouched"

# A file changed since the install stays, named, and the uninstall fails.
echo "<!-- edited -->" >>"$home/.local/share/kdenlive/effects/frei0r_brivane.xml"
: >"$work/log"
if run --user --uninstall; then fail "--uninstall succeeded with a changed file left"; fi
grep -q "frei0r_brivane.xml changed since it was installed" "$work/log" || fail "the changed file was not named: $(cat "$work/log")"
left=$(cd "$home" && find . -type f)
[ "$left" = "./.local/share/kdenlive/effects/frei0r_brivane.xml" ] || fail "after --user --uninstall the home holds: $left"
rm "$home/.local/share/kdenlive/effects/frei0r_brivane.xml"
rmdir -p "$home/.local/share/kdenlive/effects" 2>/dev/null || true
mkdir -p "$home"
[ "$(snapshot "$home")" = "$home_before" ] || fail "--user --uninstall left: $(snapshot "$home")"

: >"$work/log"
run --prefix "$prefix" --uninstall || fail "--prefix --uninstall: $(cat "$work/log")"
[ "$(snapshot "$prefix")" = "$prefix_before" ] || fail "--prefix --uninstall did not leave the prefix as it was:
before: $prefix_before
after:  $(snapshot "$prefix")"
echo "--uninstall removed exactly what was installed; the other filter stays"

: >"$work/log"
if run --prefix "$prefix" --uninstall; then fail "a second --uninstall succeeded"; fi
grep -q "nothing to remove" "$work/log" || fail "a second --uninstall said: $(cat "$work/log")"
status=0
run --user --prefix "$prefix" || status=$?
[ "$status" -eq 2 ] || fail "--user with --prefix exited $status, not 2"
echo "nothing left to remove is an error; --user and --prefix together are refused"
