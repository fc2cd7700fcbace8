#!/usr/bin/env bash
# brivane.exe under Wine writing to a disk that is really full: a small tmpfs,
# filled to within a few KiB, reached as Z:. Whether the disk is full at the
# first write or part-way through one, the run must fail with exit 1 and one
# line saying "No space left on device" (the runtime's mapping said "Invalid
# argument"), and leave nothing behind. Mounting needs root: without it the
# test is skipped (exit 77).
#
# Usage: full_disk_under_wine.sh RUN_UNDER_WINE BRIVANE_EXE
set -euo pipefail
run_under_wine=$1 brivane=$2

[[ $(id -u) -eq 0 ]] || { echo "SKIPPED: mounting a small disk needs root" >&2; exit 77; }
work=$(mktemp -d /tmp/brivane-wine-disk.XXXXXX)
disk=$work/disk
mkdir "$disk"
cleanup() {
  umount "$disk" 2>/dev/null || umount -l "$disk" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null || { echo "SKIPPED: cannot mount a tmpfs" >&2; exit 77; }

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# KiB left free: none, a few (the first write fills the disk part-way), more.
for left in 0 4 60; do
  rm -f "$disk"/* "$disk"/.[!.]* 2>/dev/null || true
  dd if=/dev/zero of="$disk/fill" bs=1k count=$((1024 - left)) status=none 2>/dev/null || true
  set +e
  "$run_under_wine" "$brivane" render --size 400x300 --quiet --out "Z:$disk/frame.png" 2>"$work/raw"
  code=$?
  set -e
  tr -d '\r' <"$work/raw" >"$work/err"  # the runtime's text mode ends lines with CR LF
  [[ $code -eq 1 ]] || fail "$left KiB left: exit $code, not 1: $(cat "$work/err")"
  [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$left KiB left: not one line: $(cat "$work/err")"
  grep -q "^brivane: error: cannot write 'Z:$disk/frame.png': No space left on device$" "$work/err" ||
    fail "$left KiB left: $(cat "$work/err")"
  left_behind=$(find "$disk" -mindepth 1 ! -name fill -print)
  [[ -z $left_behind ]] || fail "$left KiB left: files left behind: $left_behind"
done
echo "a full disk under Wine is reported as no space left, at the first write or part-way" >&2
