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
# The thread-sanitizer build (gcc, the plug-in library instrumented too): the
# whole suite, the concurrent renders among it; any report fails its test.
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/concurrency/tsan.supp" \
  run_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANE_TSAN=ON -DBRIVANE_BUILD_BENCHMARKS=OFF
# The libFuzzer programs (clang), a minute each and at once, from the seed corpus.
./scripts/fuzz.sh 60

echo "== all tests passed" >&2
