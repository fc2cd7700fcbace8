#!/usr/bin/env bash
# Builds the benchmarks optimised (Release: -O3 with the project's own flags,
# no -march) in a build folder of their own, runs the scenes table pinned to
# one core and prints it; the last lines are the Markdown table.
#   scripts/bench.sh [BENCHMARK FLAGS...]   e.g. --benchmark_filter='S[12]/'
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANE_BENCH_BUILD:-$root/build-bench}"
jobs="${BRIVANE_BENCH_JOBS:-4}"

(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" -j "$jobs" --target scenes_table >/dev/null

# One core, the same for the whole run: the last one, away from the
# interrupts that usually land on core 0.
pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi

model="$(grep -m1 '^model name' /proc/cpuinfo 2>/dev/null | sed 's/^model name[[:space:]]*: //' || true)"
echo "machine: ${model:-unknown CPU}, $(nproc) cores; one process pinned to one core"
"${pin[@]}" "$build/bin/scenes_table" "$@"
