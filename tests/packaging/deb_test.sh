#!/usr/bin/env bash
# The Debian package, made from this build as scripts/package.sh makes it:
# its control fields (Depends against what its programs link), its files,
# then, as root, installed into this machine with dpkg, used from PATH and by
# ffmpeg, melt and GStreamer without FREI0R_PATH, removed, and checked gone.
#
#   deb_test.sh BUILD CPACK VERSION HOST_FRAMES_TEST SANITIZED
# Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
set -euo pipefail
build=$1 cpack=$2 version=$3 host_frames_test=$4 sanitized=$5

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

case $sanitized in 0 | "" | OFF | FALSE) ;; *)
  skip "sanitizer build: the package is made from the normal build, whose filter the hosts can load" ;;
esac
[ -f "$build/bin/frei0r-1/brivane.so" ] || skip "the frei0r filter was not built (frei0r-plugins-dev)"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing: not a Debian machine"

work=$(mktemp -d)
installed_by_us=0
# dpkg waits for no one: another apt or dpkg run holds its lock for a while.
dpkg_when_free() {
  local out
  for _ in $(seq 300); do
    if out=$("$@" 2>&1); then printf '%s\n' "$out"; return 0; fi
    grep -q 'lock' <<<"$out" || { printf '%s\n' "$out" >&2; return 1; }
    sleep 1
  done
  printf '%s\n' "$out" >&2
  return 1
}
cleanup() {
  if [ "$installed_by_us" -eq 1 ]; then
    dpkg_when_free dpkg -r brivane >/dev/null || echo "could not remove the package: dpkg -r brivane" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package ---------------------------------------------------------
arch=$(dpkg --print-architecture)
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -5 "$work/cpack.log")"
deb=$work/out/brivane_${version}_${arch}.deb
[ -f "$deb" ] || fail "cpack did not write $(basename "$deb"): $(ls "$work/out")"
echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
for expected in "Package=brivane" "Version=$version" "Architecture=$arch" "Section=video"; do
  [ "$(field "${expected%%=*}")" = "${expected#*=}" ] || fail "control field ${expected%%=*} is '$(field "${expected%%=*}")', not '${expected#*=}'"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"

# Every library a program of the package links comes from a package it
# depends on; and ffmpeg, which it runs for video.
depends=" $(field Depends | sed 's/([^)]*)//g; s/,/ /g') "
[[ $depends == *" ffmpeg "* ]] || fail "Depends lacks ffmpeg: $depends"
dpkg-deb -x "$deb" "$work/root"
owner_of() {  # the package that holds a library file (with or without the /usr of a merged /usr)
  local path=$1
  local candidate owners
  for candidate in "$path" "${path#/usr}" "/usr$path"; do
    if owners=$(dpkg-query -S "$candidate" 2>/dev/null); then
      printf '%s\n' "${owners%%:*}"
      return 0
    fi
  done
  return 1
}
libraries=$(ldconfig -p)
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$needed" '$1 == lib && /x86-64/ { print $NF; exit }' <<<"$libraries")
    [ -n "$path" ] || fail "${file#"$work/root"} needs $needed, which this machine does not have"
    package=$(owner_of "$(readlink -f "$path")") || package=$(owner_of "$path") ||
      fail "no package holds $path (needed by ${file#"$work/root"})"
    [[ $depends == *" $package "* ]] || fail "${file#"$work/root"} links $needed of $package, which Depends lacks: $depends"
  done
done < <(find "$work/root" -type f -print0)
echo "Depends: $(field Depends)"

# The native MLT filter, where the build has it (it needs Debian's libmlt-dev):
# the module in MLT's own folder, Kdenlive's and Shotcut's descriptions.
native_mlt_files="" native_mlt_folders=""
if [ -e "$build/lib/mlt-7/libmltbrivane.so" ]; then
  mlt_modules=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/mlt-7
  native_mlt_files="$mlt_modules/libmltbrivane.so $mlt_modules/brivane/libbrivane.so
    $mlt_modules/brivane/filter_brivane.yml /usr/share/kdenlive/effects/brivane.xml
    /usr/share/shotcut/qml/filters/brivane/meta_brivane.qml /usr/share/shotcut/qml/filters/brivane/ui_brivane.qml"
  native_mlt_folders="|^/usr/lib/[^/]+/(mlt-7/(brivane/)?)?\$|^$mlt_modules/|^/usr/share/shotcut/(qml/(filters/)?)?\$|^/usr/share/shotcut/qml/filters/brivane/"
fi

# The files, where the hosts look; nothing anywhere else.
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }' | sed 's|^\./|/|')
for expected in \
  "/usr/bin/brivane -> ../lib/brivane/brivane" \
  /usr/lib/brivane/brivane /usr/lib/brivane/libbrivane.so /usr/lib/brivane/libbrivane_images.so \
  /usr/lib/frei0r-1/brivane.so /usr/lib/frei0r-1/brivane/libbrivane.so \
  /usr/share/mlt-7/frei0r/filter_frei0r.brivane.yml /usr/share/kdenlive/effects/frei0r_brivane.xml \
  /usr/share/man/man1/brivane.1.gz /usr/share/doc/brivane/README.md /usr/share/doc/brivane/copyright \
  $native_mlt_files; do
  grep -qxF "$expected" <<<"$contents" || fail "the package lacks $expected:
$contents"
done
stray=$(grep -vE '^/usr/((bin|lib|share|share/doc|share/man|share/mlt-7|share/kdenlive)/)?$|^/usr/bin/brivane |^/usr/lib/(brivane|frei0r-1)/|^/usr/share/(doc/brivane|man/man1|mlt-7/frei0r|kdenlive/effects)/'"$native_mlt_folders" <<<"$contents" || true)
[ -z "$stray" ] || fail "files outside the expected folders: $stray"
cmp -s "$work/root/usr/share/man/man1/brivane.1.gz" "$build/share/man/man1/brivane.1.gz" ||
  fail "the packaged manual page is not the build's"
echo "the package holds the command, the filter, the descriptions, the manual page and the documents"

# --- Installed -----------------------------------------------------------
[ "$(id -u)" -eq 0 ] || skip "not root: the package was built and checked but not installed (dpkg -i needs root)"
if dpkg-query -W -f='${Status}' brivane 2>/dev/null | grep -q 'ok installed'; then
  skip "a brivane package is installed on this machine already: this test would remove it"
fi
for earlier in /usr/local/lib/frei0r-1/brivane.so /usr/local/bin/brivane; do
  [ ! -e "$earlier" ] || skip "$earlier (a source install) would be found before the package"
done
package_folders=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ { print $6 }' | sed 's|^\./|/|; s|/$||')
existed_before=$(while IFS= read -r folder; do if [ -d "$folder" ]; then echo "$folder"; fi; done <<<"$package_folders")

installed_by_us=1
dpkg_when_free dpkg -i "$deb" >"$work/dpkg-install.log" || fail "dpkg -i failed: $(tail -5 "$work/dpkg-install.log")"
echo "installed with dpkg -i"

hash -r
[ "$(command -v brivane)" = /usr/bin/brivane ] || fail "brivane on PATH is '$(command -v brivane || true)', not /usr/bin/brivane"
brivane info >"$work/info.txt" || fail "brivane info failed"
grep -qF /usr/lib/brivane/libbrivane.so "$work/info.txt" || fail "brivane info does not name /usr/lib/brivane/libbrivane.so"
(cd "$work" && brivane render --size 96x54 --frames 0-3 --shutter-angle 180 --checksum --quiet) >"$work/installed.sums"
"$build/bin/brivane" render --size 96x54 --frames 0-3 --shutter-angle 180 --checksum --quiet >"$work/built.sums"
[ -s "$work/installed.sums" ] && cmp -s "$work/installed.sums" "$work/built.sums" ||
  fail "the installed brivane renders other frames than the build's"
(cd "$work" && brivane render --size 96x54 --out still.png --quiet && brivane render --size 96x54 --frames 6 --out clip.mp4 --quiet) ||
  fail "the installed brivane could not write a PNG (its image module) or an MP4 (ffmpeg)"
[ -s "$work/still.png" ] && [ -s "$work/clip.mp4" ] || fail "the installed brivane wrote empty files"
echo "brivane from PATH renders the build's frames, writes PNG and MP4"
if command -v man >/dev/null; then
  [ "$(man -w brivane)" = /usr/share/man/man1/brivane.1.gz ] || fail "man -w brivane: '$(man -w brivane || true)'"
  echo "man brivane finds the page"
fi

# The hosts in their own folders only: no FREI0R_PATH, a home of their own.
for host_case in ffmpeg_25 melt_query gst_inspect; do
  status=0
  env -u FREI0R_PATH HOME="$work" python3 "$host_frames_test" "$host_case" --installed --brivane /usr/bin/brivane \
    >"$work/$host_case.log" 2>&1 || status=$?
  case $status in
    0) sed 's/^/  /' "$work/$host_case.log" ;;
    77) echo "  $host_case: $(tail -1 "$work/$host_case.log")" ;;
    *) fail "$host_case with the installed filter: $(cat "$work/$host_case.log")" ;;
  esac
done

# The native MLT filter from MLT's own folder, with no MLT_REPOSITORY.
if [ -n "$native_mlt_files" ] && command -v melt >/dev/null; then
  env -u MLT_REPOSITORY HOME="$work" melt -query filter=brivane >"$work/melt-native.log" 2>&1 ||
    fail "melt -query filter=brivane failed: $(tail -5 "$work/melt-native.log")"
  grep -q 'identifier: brivane' "$work/melt-native.log" ||
    fail "melt does not list the installed native filter: $(cat "$work/melt-native.log")"
  echo "melt lists the installed native filter brivane"
fi

# --- Removed -------------------------------------------------------------
dpkg_when_free dpkg -r brivane >"$work/dpkg-remove.log" || fail "dpkg -r failed: $(tail -5 "$work/dpkg-remove.log")"
installed_by_us=0
if dpkg-query -W -f='${Status}' brivane 2>/dev/null | grep -qv 'not-installed'; then
  fail "dpkg still knows brivane: $(dpkg-query -W -f='${Status}' brivane)"
fi
while IFS= read -r path; do
  path=${path%% -> *}
  [ ! -e "$path" ] && [ ! -L "$path" ] || {
    grep -qxF "${path%/}" <<<"$existed_before" || fail "$path is still there after dpkg -r"
  }
done <<<"$contents"
leftovers=$(compgen -G "/var/lib/dpkg/info/brivane.*" || true)
[ -z "$leftovers" ] || fail "dpkg keeps files of the package: $leftovers"
hash -r
! command -v brivane >/dev/null || fail "brivane is still on PATH: $(command -v brivane)"
echo "dpkg -r left nothing of the package behind"
