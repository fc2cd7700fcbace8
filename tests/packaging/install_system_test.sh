#!/usr/bin/env bash
# scripts/install.sh for every user, as root, in a mount namespace of its own
# where /usr and /var are overlays on a scratch layer: the install reaches the
# hosts' own folders as they are on this machine, yet nothing of it is seen
# outside the test, and all it wrote is in the layer.
#   - every host finds each adapter with no environment variable;
#   - beside a user install, the report lists both copies and names the one
#     each host loads, as the loader shows it loading;
#   - the uninstalls leave the layer with no file in it;
#   - a file a Debian package took over is never removed nor overwritten.
#
#   install_system_test.sh SOURCE BUILD SANITIZED
# Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
set -euo pipefail
source_dir=$1 build=$2 sanitized=${3:-0}
source "$(dirname "$0")/install_checks.sh"
install=$source_dir/scripts/install.sh

case $sanitized in 0 | "" | OFF | FALSE) ;; *)
  skip "sanitizer build: its filters cannot load into the hosts, which this test runs" ;;
esac
[ -f "$build/bin/frei0r-1/brivane.so" ] || skip "the frei0r filter was not built (frei0r-plugins-dev)"
[ "$(id -u)" -eq 0 ] || skip "not root: an install for every user needs root"
if [ -z "${BRIVANE_INSTALL_NAMESPACE:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace can be made here (unshare)"
  exec env BRIVANE_INSTALL_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
if dpkg-query -W -f='${Status}' brivane 2>/dev/null | grep -q 'ok installed'; then
  skip "a brivane package is installed: its files are in the hosts' folders already"
fi

unset FREI0R_PATH MLT_REPOSITORY GST_PLUGIN_PATH XDG_DATA_HOME
work=$(mktemp -d)
layer=$work/layer home=$work/home log=$work/log
cleanup() {
  umount /var /usr "$layer" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$layer" "$home"
mount -t tmpfs brivane-install-test "$layer"
for tree in usr var; do
  mkdir -p "$layer/$tree" "$layer/$tree.work"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$layer/$tree,workdir=$layer/$tree.work" "/$tree" ||
    skip "/$tree cannot be overlaid here"
done

multiarch=$(gcc -print-multiarch)
mlt_modules=/usr/lib/$multiarch/mlt-7 gst_plugins=/usr/lib/$multiarch/gstreamer-1.0
user_modules=$home/.local/lib/$multiarch/mlt-7
run() { BRIVANE_BUILD_DIR=$build HOME=$home bash "$install" "$@" >"$log" 2>&1; }
status() { BRIVANE_BUILD_DIR=$build HOME=$home bash "$install" --status 2>&1; }
says() { grep -qF -- "$2" <<<"$1" || fail "the report does not say '$2':
$1"; }
# What the install wrote: the files of the layer (its folders are the copies
# of those it wrote in).
written() { (cd "$layer" && find usr var -not -type d | grep -v '^var/lib/dpkg\|^var/log' | sort); }
home_before=$(snapshot "$home")

# --- For every user --------------------------------------------------------
run || fail "the install for every user: $(cat "$log")"
installed=$(ls /usr/local/share/brivane)
for file in /usr/local/lib/frei0r-1/brivane.so /usr/local/lib/frei0r-1/brivane/libbrivane.so \
  /usr/local/share/kdenlive/effects/frei0r_brivane.xml /usr/share/mlt-7/frei0r/filter_frei0r.brivane.yml; do
  [ -f "$file" ] || fail "the install for every user did not put $file"
done
HOME=$home check_frei0r /usr/local/lib/frei0r-1 "for every user"
if [[ $installed == *mlt-install-manifest.txt* ]]; then
  for file in "$mlt_modules/libmltbrivane.so" "$mlt_modules/brivane/libbrivane.so" "$mlt_modules/brivane/filter_brivane.yml" \
    /usr/local/share/kdenlive/effects/brivane.xml /usr/share/shotcut/qml/filters/brivane/meta_brivane.qml \
    /usr/share/shotcut/qml/filters/brivane/ui_brivane.qml; do
    [ -f "$file" ] || fail "the install for every user did not put $file"
  done
  ! grep -q '^link ' /usr/local/share/brivane/mlt-install-manifest.txt || fail "links were made in MLT's own module folder"
  HOME=$home check_mlt "$mlt_modules" "for every user" "$work/system.rgba"
fi
if [[ $installed == *gstreamer-install-manifest.txt* ]]; then
  HOME=$home GST_REGISTRY=$work/system.registry check_gstreamer "$gst_plugins" "for every user"
fi

# --- A user's copy beside it -----------------------------------------------
run --user || fail "--user install beside the system's: $(cat "$log")"
report=$(status)
says "$report" "copies: ~/.frei0r-1/lib/brivane.so (the user copy), /usr/local/lib/frei0r-1/brivane.so (the system copy)"
says "$report" "ffmpeg, melt and GStreamer load ~/.frei0r-1/lib/brivane.so, the user copy"
HOME=$home check_frei0r "$home/.frei0r-1/lib" "beside the system's copy, the user's"
if [[ $installed == *mlt-install-manifest.txt* ]]; then
  says "$report" "copies: ~/.local/lib/$multiarch/mlt-7/libmltbrivane.so (the user copy), $mlt_modules/libmltbrivane.so (the system copy)"
  says "$report" "melt, Kdenlive and Shotcut load $mlt_modules/libmltbrivane.so, the system copy: MLT reads one module folder, its own (MLT_REPOSITORY is not set)"
  says "$report" "for the user copy: export MLT_REPOSITORY=$user_modules"
  says "$report" "Kdenlive's description: ~/.local/share/kdenlive/effects/brivane.xml"
  says "$report" "Shotcut's: /usr/share/shotcut/qml/filters/brivane"
  HOME=$home check_mlt "$mlt_modules" "beside the user's copy, without MLT_REPOSITORY" "$work/system.rgba"
  report=$(MLT_REPOSITORY=$user_modules status)
  says "$report" "melt, Kdenlive and Shotcut load ~/.local/lib/$multiarch/mlt-7/libmltbrivane.so, the user copy: MLT reads one module folder, MLT_REPOSITORY"
  HOME=$home MLT_REPOSITORY=$user_modules check_mlt "$user_modules" "beside the system's copy, with MLT_REPOSITORY" "$work/user.rgba"
fi
if [[ $installed == *gstreamer-install-manifest.txt* ]]; then
  says "$report" "GStreamer's programs load ~/.local/share/gstreamer-1.0/plugins/libgstbrivane.so, the user copy"
  HOME=$home GST_REGISTRY=$work/user.registry check_gstreamer "$home/.local/share/gstreamer-1.0/plugins" "beside the system's copy, the user's"
fi
echo "the report tells the user's copies from the system's and names the ones the hosts load"

run --user --uninstall || fail "--user --uninstall: $(cat "$log")"
run --uninstall || fail "--uninstall for every user: $(cat "$log")"
[ -z "$(written)" ] || fail "the uninstalls left in /usr: $(written)"
[ "$(snapshot "$home")" = "$home_before" ] || fail "--user --uninstall left: $(cd "$home" && find .)"
echo "the uninstalls removed everything both installs put"

# --- A file a Debian package took over ------------------------------------
# A package that holds one of the files, installed over the source install:
# the uninstall leaves that file, and an install refuses to overwrite it.
run || fail "the install for every user, again: $(cat "$log")"
taken=/usr/local/share/kdenlive/effects/frei0r_brivane.xml
mkdir -p "$work/package/DEBIAN" "$work/package$(dirname "$taken")"
echo "<!-- the package's -->" >"$work/package$taken"
printf 'Package: brivane-probe\nVersion: 1\nArchitecture: all\nMaintainer: test <test@invalid>\nDescription: a test\n' \
  >"$work/package/DEBIAN/control"
dpkg-deb --build --root-owner-group "$work/package" "$work/probe.deb" >/dev/null
dpkg -i "$work/probe.deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i of the probe package: $(cat "$work/dpkg.log")"
if run --uninstall; then fail "the uninstall succeeded with a file of a package left"; fi
grep -qF "$taken belongs to the Debian package brivane-probe now: left in place" "$log" ||
  fail "the uninstall did not name the package's file: $(cat "$log")"
[ "$(written)" = "usr/local/share/kdenlive/effects/frei0r_brivane.xml" ] || fail "the uninstall left or took: $(written)"
before=$(snapshot /usr/local)
if run; then fail "an install overwrote a file of a package"; fi
[ "$(tail -1 "$log")" = "install: error: $taken belongs to the Debian package brivane-probe: remove the package, or install with --user or --prefix DIR" ] ||
  fail "the install over a package's file ended with: $(tail -1 "$log")"
[ "$(snapshot /usr/local)" = "$before" ] && [ "$(written)" = "usr/local/share/kdenlive/effects/frei0r_brivane.xml" ] ||
  fail "the refused install wrote files: $(written)"
echo "a file a package holds is neither removed nor overwritten, and named"
