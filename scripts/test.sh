#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, then the address/undefined/float-cast-overflow sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

run_build() {
  local dir=$1; shift
  echo "== $dir: configure" >&2
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  echo "== $dir: build" >&2
  cmake --build "$dir" -j "$jobs"
  echo "== $dir: test" >&2
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANE_SANITIZE=ON -DBRIVANE_BUILD_BENCHMARKS=OFF
./scripts/test-windows.sh

echo "== all tests passed" >&2
