#!/usr/bin/env bash
# Cross-compiles the Windows build into build-windows/: bin/brivane.dll (the
# plug-in), bin/brivane.exe (the command) and the tests that run under Wine.
#
# BRIVANE_LINUX_BUILD names the Linux build whose library and frames the
# Windows build is compared with (default: build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/setup.sh --test

jobs=$(nproc 2>/dev/null || echo 2)
linux_build=${BRIVANE_LINUX_BUILD:-$root/build}

echo "== build-windows: configure" >&2
cmake --preset windows -DBRIVANE_LINUX_BUILD_DIR="$linux_build" >/dev/null
echo "== build-windows: build" >&2
cmake --build --preset windows -j "$jobs"
