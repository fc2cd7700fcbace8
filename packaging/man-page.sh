#!/bin/sh
# Writes brivane's manual page from the help of the command and of each of its
# subcommands, so that the page says what the program says.
#
#   man-page.sh BRIVANE VERSION OUT.1.gz
#
# The help is CLI11's: a description, "Usage: ...", then sections ("Options:",
# "Subcommands:") of items, each "  SPEC  DESCRIPTION", long descriptions
# carried on lines indented by 30 columns (help-to-man.awk reads it).
set -eu
brivane=$1
version=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
# The defaults the help shows in this build's folder (the plug-in library
# beside the program) are left out: the installed program finds its own.
bin_dir=$(cd "$(dirname "$brivane")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$brivane" --help >"$work/top"
{
  printf '.TH BRIVANE 1 "" "brivane %s" "User Commands"\n.nh\n.ad l\n' "$version"
  awk -v mode=top -v bin_dir="$bin_dir" -f "$here/help-to-man.awk" "$work/top"
  for command in $(awk '/^Subcommands:$/ { on = 1; next } on && /^  [^ ]/ { print $1; next } on { exit }' "$work/top"); do
    "$brivane" "$command" --help >"$work/$command"
    awk -v mode=sub -v bin_dir="$bin_dir" -f "$here/help-to-man.awk" "$work/$command"
  done
} >"$work/page"
mkdir -p "$(dirname "$out")"
gzip -9n <"$work/page" >"$out.partial"
mv "$out.partial" "$out"
