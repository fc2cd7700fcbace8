#!/usr/bin/env bash
# Runs the demo script's render step small and short (the same script, with
# its environment overrides) and checks that the video decodes to the right
# number of frames and that the poster frame is a picture of the right size.
set -euo pipefail
demo=$1
brivane=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

BRIVANE_DEMO_SKIP_BUILD=1 BRIVANE_DEMO_BIN="$brivane" BRIVANE_DEMO_OUT="$out" \
  BRIVANE_DEMO_SIZE=320x180 BRIVANE_DEMO_SECONDS=1 bash "$demo"

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height,r_frame_rate \
  -of default=noprint_wrappers=1 "file:$out/snow.mp4")
echo "$frames"
grep -qx 'nb_read_frames=24' <<<"$frames" || { echo "demo video: expected 24 frames" >&2; exit 1; }
grep -qx 'width=320' <<<"$frames" || { echo "demo video: expected width 320" >&2; exit 1; }
grep -qx 'r_frame_rate=24/1' <<<"$frames" || { echo "demo video: expected 24 fps" >&2; exit 1; }
poster=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "file:$out/poster.png")
[ "$poster" = "320,180" ] || { echo "demo poster: expected 320x180, got $poster" >&2; exit 1; }
echo "demo output ok"
