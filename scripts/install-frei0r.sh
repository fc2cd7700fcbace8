#!/usr/bin/env bash
# Builds the frei0r filter and installs it where ffmpeg, MLT (melt, Kdenlive)
# and GStreamer look for frei0r filters, with Kdenlive's effect description.
#
#   ./scripts/install-frei0r.sh              /usr/local (as root): lib/frei0r-1/brivane.so,
#                                            lib/frei0r-1/brivane/libbrivane.so,
#                                            share/kdenlive/effects/, share/mlt-7/frei0r/
#   ./scripts/install-frei0r.sh --user       ~/.frei0r-1/lib/ and ~/.local/share/kdenlive/effects/
#   ./scripts/install-frei0r.sh --prefix DIR DIR/lib/frei0r-1/ and DIR/share/...
#
# The build folder is build/ (or $BRIVANE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BRIVANE_BUILD_DIR:-build}
prefix=/usr/local
user=0
case "${1:-}" in
  "") ;;
  --user) user=1 ;;
  --prefix)
    [ $# -eq 2 ] || { echo "install-frei0r: --prefix needs a folder" >&2; exit 2; }
    prefix=$2 ;;
  *) echo "usage: $0 [--user | --prefix DIR]" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target brivane brivane_frei0r brivane_frei0r_descriptions
if [ ! -f "$build/bin/frei0r-1/brivane.so" ]; then
  echo "install-frei0r: the filter was not built: frei0r.h is missing (apt-get install frei0r-plugins-dev)" >&2
  exit 1
fi

if [ "$user" -eq 0 ]; then
  cmake --install "$build" --prefix "$prefix"
  exit 0
fi

# Per user: the folders every host searches in the home directory. MLT reads
# metadata files only from its own data folder, and needs none: it builds the
# parameters from the filter itself.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install "$build" --prefix "$staging" >/dev/null
mkdir -p "$HOME/.frei0r-1/lib/brivane" "$HOME/.local/share/kdenlive/effects"
install -m 755 "$staging/lib/frei0r-1/brivane.so" "$HOME/.frei0r-1/lib/brivane.so"
install -m 755 "$staging/lib/frei0r-1/brivane/libbrivane.so" "$HOME/.frei0r-1/lib/brivane/libbrivane.so"
install -m 644 "$staging/share/kdenlive/effects/frei0r_brivane.xml" "$HOME/.local/share/kdenlive/effects/"
echo "install-frei0r: installed into $HOME/.frei0r-1/lib/ and $HOME/.local/share/kdenlive/effects/" >&2
