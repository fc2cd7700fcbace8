#!/usr/bin/env bash
# Sets everything up and renders the demo: five seconds of snow over the
# built-in backdrop, 1920x1080 at 24 fps with motion blur, into
# out/demo/snow.mp4, and a poster frame out/demo/poster.png.
#
# Environment overrides (the test suite uses them for a quick run):
#   BRIVANE_DEMO_SKIP_BUILD=1   use the existing build, skip set-up and build
#   BRIVANE_DEMO_BIN=PATH       the brivane program (default build/bin/brivane)
#   BRIVANE_DEMO_OUT=DIR        where to write (default out/demo)
#   BRIVANE_DEMO_SIZE=WxH       frame size (default 1920x1080)
#   BRIVANE_DEMO_SECONDS=N      length in seconds (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

# Set-up installs what building and running need, no test tool; the build
# makes what a user gets (the command, its image module, the plug-in, the
# frei0r filter, the manual page), not the tests.
timings=""
if [ "${BRIVANE_DEMO_SKIP_BUILD:-0}" != 1 ]; then
  start=$(date +%s)
  ./scripts/setup.sh
  set_up=$(($(date +%s) - start))
  echo "== configure and build build/" >&2
  start=$(date +%s)
  cmake --preset default >/dev/null
  cmake --build --preset default --target brivane_shipped
  timings="set-up ${set_up} s, build $(($(date +%s) - start)) s, "
fi

brivane=${BRIVANE_DEMO_BIN:-build/bin/brivane}
out=${BRIVANE_DEMO_OUT:-out/demo}
size=${BRIVANE_DEMO_SIZE:-1920x1080}
seconds=${BRIVANE_DEMO_SECONDS:-5}
fps=24
frames=$((seconds * fps))
poster=$((frames / 2))

mkdir -p "$out"
# Half a frame of shutter: each flake is streaked along its path.
look=(--size "$size" --fps "$fps" --shutter-angle 180)

echo "== rendering $frames frames at $size into $out/snow.mp4" >&2
start=$(date +%s)
"$brivane" render "${look[@]}" --frames "$frames" --out "$out/snow.mp4"
"$brivane" render "${look[@]}" --frame "$poster" --out "$out/poster.png" --quiet
end=$(date +%s)

echo "== done (${timings}render $((end - start)) s):" >&2
echo "   video:  $(realpath "$out/snow.mp4")" >&2
echo "   poster: $(realpath "$out/poster.png")" >&2
