#!/usr/bin/env bash
# Builds the Windows artefacts and runs their tests: the PE files checked on
# this machine, the DLL and brivane.exe run headless under Wine, and their
# frames compared with the Linux build's (BRIVANE_LINUX_BUILD, default build/,
# which must be built first: scripts/test.sh does so).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

linux_build=${BRIVANE_LINUX_BUILD:-$root/build}
if [ ! -f "$linux_build/bin/libbrivane.so" ]; then
  echo "test-windows: no Linux build in $linux_build (build it first, or run scripts/test.sh)" >&2
  exit 1
fi
export BRIVANE_LINUX_BUILD=$linux_build

./scripts/build-windows.sh

# The tests start Wine's server for the build's own prefix; stop it when done
# so that nothing of the run stays behind.
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
stop_wineserver() {
  WINEPREFIX="$root/build-windows/wine-prefix" "$wineserver" -k 2>/dev/null || true
}
trap stop_wineserver EXIT

jobs=$(nproc 2>/dev/null || echo 2)
echo "== build-windows: test (under Wine)" >&2
ctest --preset windows -j "$jobs"
