#!/usr/bin/env bash
# The manual page as man shows it holds every flag of the command's help and
# of each subcommand's help (brivane render --help among them), each in its
# own part of the page, and nothing of the build's folders.
#
#   man_page_test.sh BRIVANE PAGE.1.gz
# Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
set -euo pipefail
brivane=$1 page=$2

command -v man >/dev/null || { echo "skipped: man is not installed (man-db)"; exit 77; }
[ -f "$page" ] || { echo "FAILED: no manual page $page"; exit 1; }
fail() { echo "FAILED: $*"; exit 1; }

# Overstrikes (bold, underline) removed, long lines kept whole.
shown=$(MANWIDTH=200 LC_ALL=C.UTF-8 MANPAGER=cat man -l "$page" 2>&1 | sed 's/.\x08//g')

# The flags a help text lists: "  -i,--input FILE   ..." gives -i and --input.
flags_of() {
  grep -E '^  -' | sed -E 's/^  ([^ ]+).*/\1/' | tr ',' '\n'
}
# The part of the page from a line matching START to the next heading.
part() {
  awk -v start="$1" 'found && (/^[A-Z]/ || /^   brivane /) { exit } $0 ~ start { found = 1 } found' <<<"$shown"
}

checked=0
check_flags() {  # WHAT HELP PART
  local what=$1 help=$2 section=$3 flag
  [ -n "$section" ] || fail "the page has no part for $what:
$shown"
  while IFS= read -r flag; do
    grep -qE -- "(^|[ ,])$flag( |,|\$)" <<<"$section" || fail "$what: $flag is missing from the page:
$section"
    checked=$((checked + 1))
  done < <(flags_of <<<"$help")
}

top=$("$brivane" --help)
check_flags "brivane" "$top" "$(part '^OPTIONS$')"
commands=$(awk '/^Subcommands:$/ { on = 1; next } on && /^  [^ ]/ { print $1; next } on { exit }' <<<"$top")
[ -n "$commands" ] || fail "brivane --help lists no subcommands"
for command in $commands; do
  check_flags "brivane $command" "$("$brivane" "$command" --help)" "$(part "^   brivane $command ")"
done
grep -q -- '--shutter-angle' <<<"$(part '^   brivane render ')" || fail "the render part lacks --shutter-angle"

build_bin=$(cd "$(dirname "$brivane")" && pwd)
! grep -qF "$build_bin" <<<"$shown" || fail "the page names the build's folder $build_bin"
echo "man -l shows all $checked flags of brivane and of $(echo $commands | wc -w) subcommands ($(echo $commands))"
