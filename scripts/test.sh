#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds every build tree of
# CMakePresets.json and runs every test: the normal build, the
# address/undefined/float-cast-overflow sanitizer build, the Windows build
# under Wine, the thread-sanitizer build and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh --test

jobs=$(nproc 2>/dev/null || echo 2)

run_preset() {
  local preset=$1; shift
  echo "== $preset: configure" >&2
  cmake --preset "$preset" "$@" >/dev/null
  echo "== $preset: build" >&2
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test" >&2
  ctest --preset "$preset" -j "$jobs"
}

# Here a missing test package is an error, never a build without its tests.
run_preset default -DBRIVANE_BUILD_TESTS=ON -DBRIVANE_BUILD_BENCHMARKS=ON
run_preset sanitize
./scripts/test-windows.sh
# The thread-sanitizer build (gcc, the plug-in library instrumented too): the
# whole suite, the concurrent renders among it; any report fails its test
# (TSAN_OPTIONS in the preset).
run_preset tsan
# The libFuzzer programs (clang), a minute each and at once, from the seed corpus.
./scripts/fuzz.sh 60

echo "== all tests passed" >&2
