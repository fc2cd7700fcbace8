#!/usr/bin/env bash
# scripts/install.sh into a scratch prefix and a scratch home folder: every
# adapter the build made goes where its hosts find it (each host run against
# it, the loader saying which copy it took), an adapter not built is said and
# skipped, each install kind keeps its manifests in its own place (none in the
# build folder) listing exactly what it put, installing again replaces what an
# older install put, --uninstall leaves each tree as it was, a file changed
# since stays and is named, the old install-frei0r.sh still works, and every
# error is one line.
#
#   install_test.sh SOURCE BUILD SANITIZED
# Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
set -euo pipefail
source_dir=$1 build=$2 sanitized=${3:-0}
source "$(dirname "$0")/install_checks.sh"
install=$source_dir/scripts/install.sh

[ -f "$build/bin/frei0r-1/brivane.so" ] || skip "the frei0r filter was not built (frei0r-plugins-dev)"
unset FREI0R_PATH MLT_REPOSITORY GST_PLUGIN_PATH XDG_DATA_HOME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix home=$work/home log=$work/log
multiarch=$(gcc -print-multiarch)
mlt_rel=$(sed -n 's/^BRIVANE_MLT_MODULE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
gst_rel=$(sed -n 's/^BRIVANE_GST_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
user_modules=$home/.local/lib/$multiarch/mlt-7

run() { BRIVANE_BUILD_DIR=$build HOME=$home bash "$install" "$@" >"$log" 2>&1; }
cmake_manifests() { find "$build" -maxdepth 2 -name 'install_manifest*.txt' -printf '%p %T@\n' | sort; }
# The paths a tree gained since PATHS, and the paths its manifests list
# (with themselves).
paths() { find "$1" | sort; }
gained() { comm -13 <(echo "$1") <(paths "$2"); }
listed() {
  local manifest
  for manifest in "$1"/*-install-manifest.txt; do
    echo "$manifest"
    sed 's/^\(file\|link\) [0-9a-f]* //; s/^dir //' "$manifest"
  done | sort -u
}
has_manifest() { [ -f "$1/$2-install-manifest.txt" ]; }
# A host run on what was installed, but in a sanitizer build.
on_host() {
  case $sanitized in 0 | "" | OFF | FALSE) "$@" ;; *) ;; esac
}
case $sanitized in 0 | "" | OFF | FALSE) ;; *) echo "a sanitizer build: the hosts are not run on what is installed" ;; esac

# Someone else's filter is in the prefix already; the home has a profile.
mkdir -p "$prefix/lib/frei0r-1" "$home"
echo other >"$prefix/lib/frei0r-1/other.so"
echo 'export PATH' >"$home/.profile"
prefix_before=$(snapshot "$prefix") prefix_paths=$(paths "$prefix")
home_before=$(snapshot "$home") home_paths=$(paths "$home")
build_manifests=$(cmake_manifests)

# --- Into a prefix, as the package lays it out -----------------------------
run --prefix "$prefix" || fail "--prefix install: $(cat "$log")"
manifests=$prefix/share/brivane
for adapter in "frei0r|the frei0r filter" "mlt|the native MLT filter" "gstreamer|the GStreamer element"; do
  has_manifest "$manifests" "${adapter%%|*}" || grep -q "${adapter#*|} was not built (it needs .*): skipped" "$log" ||
    fail "${adapter#*|} was neither installed nor said to be skipped: $(cat "$log")"
done
expected="lib/frei0r-1/brivane.so lib/frei0r-1/brivane/libbrivane.so share/mlt-7/frei0r/filter_frei0r.brivane.yml
  share/kdenlive/effects/frei0r_brivane.xml"
has_manifest "$manifests" mlt && expected+=" $mlt_rel/libmltbrivane.so $mlt_rel/brivane/libbrivane.so
  $mlt_rel/brivane/filter_brivane.yml $mlt_rel/libmltcore.so share/kdenlive/effects/brivane.xml
  share/shotcut/qml/filters/brivane/meta_brivane.qml share/shotcut/qml/filters/brivane/ui_brivane.qml"
has_manifest "$manifests" gstreamer && expected+=" $gst_rel/libgstbrivane.so"
for file in $expected; do
  [ -e "$prefix/$file" ] || fail "--prefix did not install $file"
done
cmp -s "$prefix/lib/frei0r-1/brivane.so" "$build/bin/frei0r-1/brivane.so" &&
  cmp -s "$prefix/lib/frei0r-1/brivane/libbrivane.so" "$build/bin/libbrivane.so" ||
  fail "the installed filter or library is not the build's"
[ "$(gained "$prefix_paths" "$prefix")" = "$(listed "$manifests")" ] ||
  fail "the --prefix manifests do not list exactly what the install put:
$(diff <(gained "$prefix_paths" "$prefix") <(listed "$manifests") || true)"
echo "--prefix: $(ls "$manifests" | sed 's/-install-manifest.txt//' | paste -sd' ') installed, each manifest listing exactly what it put"

FREI0R_PATH=$prefix/lib/frei0r-1 on_host check_frei0r "$prefix/lib/frei0r-1" "--prefix, FREI0R_PATH"
if has_manifest "$manifests" mlt; then
  MLT_REPOSITORY=$prefix/$mlt_rel on_host check_mlt "$prefix/$mlt_rel" "--prefix, MLT_REPOSITORY" "$work/prefix.rgba"
fi
if has_manifest "$manifests" gstreamer; then
  GST_PLUGIN_PATH=$prefix/$gst_rel GST_REGISTRY=$work/prefix.registry on_host check_gstreamer "$prefix/$gst_rel" "--prefix, GST_PLUGIN_PATH"
fi
grep -qF "export FREI0R_PATH=$prefix/lib/frei0r-1:/usr/lib/frei0r-1" "$log" ||
  fail "the --prefix report does not tell how to reach the prefix's frei0r filter: $(cat "$log")"

# Installing again changes nothing.
after_first=$(snapshot "$prefix")
run --prefix "$prefix" || fail "second --prefix install: $(cat "$log")"
[ "$(snapshot "$prefix")" = "$after_first" ] || fail "a second --prefix install changed the tree:
$(diff <(echo "$after_first") <(snapshot "$prefix") || true)"
echo "a second --prefix install leaves the tree as the first made it"

# --- For one user ----------------------------------------------------------
run --user || fail "--user install: $(cat "$log")"
manifests=$home/.local/share/brivane
expected=".frei0r-1/lib/brivane.so .frei0r-1/lib/brivane/libbrivane.so .local/share/kdenlive/effects/frei0r_brivane.xml"
has_manifest "$manifests" mlt && expected+=" ${user_modules#"$home/"}/libmltbrivane.so
  ${user_modules#"$home/"}/brivane/libbrivane.so ${user_modules#"$home/"}/brivane/filter_brivane.yml
  ${user_modules#"$home/"}/libmltcore.so .local/share/kdenlive/effects/brivane.xml"
has_manifest "$manifests" gstreamer && expected+=" .local/share/gstreamer-1.0/plugins/libgstbrivane.so"
for file in $expected; do
  [ -e "$home/$file" ] || fail "--user did not install ~/$file"
done
[ "$(gained "$home_paths" "$home")" = "$(listed "$manifests")" ] ||
  fail "the --user manifests do not list exactly what the install put:
$(diff <(gained "$home_paths" "$home") <(listed "$manifests") || true)"
[ ! -e "$home/.local/share/shotcut" ] && [ ! -e "$home/.local/share/mlt-7" ] ||
  fail "--user put files where neither Shotcut nor MLT reads them"
if has_manifest "$manifests" mlt; then
  grep -q "not installed: share/shotcut/.*an install for one user cannot reach Shotcut" "$log" ||
    fail "--user did not say that Shotcut cannot be reached: $(cat "$log")"
fi
[ "$(cmake_manifests)" = "$build_manifests" ] || fail "an install wrote CMake's install manifest in the build folder:
before: $build_manifests
after:  $(cmake_manifests)"
echo "--user: installed where the hosts look in a home folder, Shotcut's files left out and said so; the build's manifests untouched"

HOME=$home on_host check_frei0r "$home/.frei0r-1/lib" "--user"
if has_manifest "$manifests" mlt; then
  grep -qF "for the user copy: export MLT_REPOSITORY=$user_modules (add the line to your shell profile" "$log" ||
    fail "--user did not give the MLT_REPOSITORY line for the profile: $(cat "$log")"
  HOME=$home MLT_REPOSITORY=$user_modules on_host check_mlt "$user_modules" "--user, MLT_REPOSITORY" "$work/user.rgba"
fi
if has_manifest "$manifests" gstreamer; then
  HOME=$home GST_REGISTRY=$work/user.registry on_host check_gstreamer "$home/.local/share/gstreamer-1.0/plugins" "--user"
fi

# The report, with FREI0R_PATH at the prefix: both copies, and the one that
# the loader showed ffmpeg taking.
FREI0R_PATH=$prefix/lib/frei0r-1 HOME=$home bash "$install" --status --only frei0r >"$work/status" 2>&1 ||
  fail "--status: $(cat "$work/status")"
grep -qF "copies: $prefix/lib/frei0r-1/brivane.so (the copy in $prefix/lib/frei0r-1), ~/.frei0r-1/lib/brivane.so (the user copy)" "$work/status" &&
  grep -qF "ffmpeg, melt and GStreamer load $prefix/lib/frei0r-1/brivane.so, the copy in $prefix/lib/frei0r-1: FREI0R_PATH first" "$work/status" ||
  fail "--status with FREI0R_PATH does not tell the copies apart: $(cat "$work/status")"
echo "--status lists the prefix's copy and the user's, and names the one FREI0R_PATH makes the hosts load"

# An older install's leftovers go when installing again: a file this build
# no longer has, in a folder of its own, and the link to a module MLT no
# longer has.
if has_manifest "$manifests" mlt; then
  mkdir "$user_modules/older"
  echo old >"$user_modules/older/old.txt"
  ln -s "/usr/lib/$multiarch/mlt-7/libmltgone.so" "$user_modules/libmltgone.so"
  {
    echo "file $(sha256sum <"$user_modules/older/old.txt" | cut -d' ' -f1) $user_modules/older/old.txt"
    echo "link $(printf '%s' "/usr/lib/$multiarch/mlt-7/libmltgone.so" | sha256sum | cut -d' ' -f1) $user_modules/libmltgone.so"
    echo "dir $user_modules/older"
  } >>"$manifests/mlt-install-manifest.txt"
  run --user || fail "--user install over an older one: $(cat "$log")"
  [ ! -e "$user_modules/older" ] && [ ! -L "$user_modules/libmltgone.so" ] ||
    fail "installing again left what only the older install had"
  ! grep -qE 'older|libmltgone' "$manifests/mlt-install-manifest.txt" || fail "the manifest still lists the older install's leftovers"
  echo "installing again removed the older install's file, its folder and its link to a module MLT no longer has"
fi

# --- Uninstall -------------------------------------------------------------
# A file changed since the install stays, named, and the uninstall fails.
echo "<!-- edited -->" >>"$home/.local/share/kdenlive/effects/frei0r_brivane.xml"
if run --user --uninstall; then fail "--uninstall succeeded with a changed file left"; fi
grep -q "frei0r_brivane.xml changed since it was installed: left in place" "$log" || fail "the changed file was not named: $(cat "$log")"
[ "$(tail -1 "$log")" = "install: error: left in place: 1, named above" ] || fail "the uninstall ended with: $(tail -1 "$log")"
left=$(cd "$home" && find . -type f | sort)
[ "$left" = "$(printf './.local/share/kdenlive/effects/frei0r_brivane.xml\n./.profile')" ] ||
  fail "after --user --uninstall the home holds: $left"
rm "$home/.local/share/kdenlive/effects/frei0r_brivane.xml"
rmdir -p "$home/.local/share/kdenlive/effects" 2>/dev/null || true
[ "$(snapshot "$home")" = "$home_before" ] || fail "--user --uninstall left:
$(diff <(echo "$home_before") <(snapshot "$home") || true)"
echo "--user --uninstall removed everything but the changed file, and named it"

run --prefix "$prefix" --uninstall || fail "--prefix --uninstall: $(cat "$log")"
[ "$(snapshot "$prefix")" = "$prefix_before" ] || fail "--prefix --uninstall did not leave the prefix as it was:
$(diff <(echo "$prefix_before") <(snapshot "$prefix") || true)"
echo "--prefix --uninstall left the prefix as it was, the other filter in it"

# The old script installs the frei0r filter alone, into the same manifest.
run_old() { BRIVANE_BUILD_DIR=$build HOME=$home bash "$source_dir/scripts/install-frei0r.sh" "$@" >"$log" 2>&1; }
run_old --prefix "$work/old" || fail "install-frei0r.sh --prefix: $(cat "$log")"
[ "$(ls "$work/old/share/brivane")" = frei0r-install-manifest.txt ] && [ -f "$work/old/lib/frei0r-1/brivane.so" ] ||
  fail "install-frei0r.sh did not install the frei0r filter alone: $(cd "$work/old" && find . -type f)"
run --prefix "$work/old" --uninstall || fail "install.sh --uninstall of install-frei0r.sh's install: $(cat "$log")"
[ ! -e "$work/old" ] || fail "install.sh --uninstall left of install-frei0r.sh's install: $(find "$work/old")"
echo "install-frei0r.sh installs the frei0r filter alone; install.sh --uninstall removes it"

# --- Errors: one line each, nothing written ---------------------------------
mkdir -p "$work/taken/lib/frei0r-1"
echo theirs >"$work/taken/lib/frei0r-1/brivane.so"
taken_before=$(snapshot "$work/taken")
while IFS='|' read -r code args said; do
  status=0
  # shellcheck disable=SC2086 # the arguments are words
  BRIVANE_BUILD_DIR=$build HOME=$home bash "$install" $args >/dev/null 2>"$work/err" || status=$?
  [ "$status" -eq "$code" ] || fail "install.sh $args exited $status, not $code: $(cat "$work/err")"
  errors=$(grep -c '^install: error:\|^install: .*(usage:' "$work/err" || true)
  [ "$errors" -eq 1 ] && tail -1 "$work/err" | grep -q -- "$said" ||
    fail "install.sh $args did not end with one line saying '$said': $(cat "$work/err")"
  [ "$code" -ne 2 ] || [ "$(wc -l <"$work/err")" -eq 1 ] || fail "install.sh $args said more than its usage error: $(cat "$work/err")"
done <<EOF
2|--user --prefix $prefix|--user and --prefix do not go together (usage:
2|--prefix|--prefix needs a folder (usage:
2|--only frei0r,nothing|no adapter is called 'nothing' (they are: frei0r,mlt,gstreamer)
2|--frobnicate|unknown option '--frobnicate'
2|--status --uninstall|--uninstall and --status do not go together
1|--prefix $work/none --uninstall|error: nothing to remove: there is no install manifest in $work/none/share/brivane
1|--prefix $work/taken|error: $work/taken/lib/frei0r-1/brivane.so is there already and no install of this kind put it there: move it away first
EOF
[ "$(snapshot "$work/taken")" = "$taken_before" ] && [ ! -e "$work/none" ] || fail "a refused install or uninstall wrote files"
if [ "$(id -u)" -ne 0 ]; then
  status=0
  BRIVANE_BUILD_DIR=$build bash "$install" >/dev/null 2>"$work/err" || status=$?
elif command -v setpriv >/dev/null; then
  status=0
  BRIVANE_BUILD_DIR=$build HOME=$work setpriv --reuid=65534 --regid=65534 --clear-groups bash "$install" >/dev/null 2>"$work/err" || status=$?
fi
if [ -n "${status:-}" ]; then
  [ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "install: error: installing for every user needs root (or use --user, or --prefix DIR)" ] ||
    fail "an install for every user without root exited $status: $(cat "$work/err")"
fi
echo "bad options, nothing to remove, a place already taken and no root: each one line, nothing written"
