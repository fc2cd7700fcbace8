#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, address and undefined sanitizers, the
# plug-in library instrumented too) in build-fuzz and runs each of them at
# once for SECONDS (default 600), starting from the seed corpus in
# tests/fuzz/corpus/<program>. Fails when any program reports a finding.
#
#   scripts/fuzz.sh [SECONDS] [PROGRAM...]     programs: plugin_fuzzer value_parsing_fuzzer
#   scripts/fuzz.sh coverage                   line coverage of plugin/ over the corpus
#
# Inputs that reach new code are kept in build-fuzz/fuzz-corpus/<program>
# (reused by the next run); a finding is written to
# build-fuzz/fuzz-findings/<program>/ and its log to build-fuzz/fuzz-logs/.
# Replay one with: build-fuzz/bin/<program> FILE (BRIVANE_FUZZ_TRACE=1 in the
# environment makes plugin_fuzzer print the session operation by operation).
#
# Bounds of plugin_fuzzer (see tests/fuzz/plugin_fuzzer.cpp): a frame time is
# held within 1000 time steps of the start of the timeline (time modulo
# 1000 x step), so that one input integrates at most 1000 earlier frames;
# buffers hold at most 4096 pixels; the Amount a render receives is held to
# 2e6 pixel visits (flakes x (pixels x discs per flake + 20)) and a session's
# renders together to 8e6; 48 operations per input.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = coverage ]; then
  # Replays the seed corpus and the inputs kept by earlier runs through a
  # build with clang's source-based coverage, then reports plugin/ per file.
  dir=build-fuzz-cov
  flags="-fprofile-instr-generate -fcoverage-mapping"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DBRIVANE_FUZZ=ON -DBRIVANE_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target plugin_fuzzer
  rm -rf "$dir/profiles"
  mkdir -p "$dir/profiles" build-fuzz/fuzz-corpus/plugin_fuzzer
  # The profile runtime keeps one string until exit: no leak check here. The
  # first folder is the one libFuzzer may write to: never the seed corpus.
  ASAN_OPTIONS=detect_leaks=0 LLVM_PROFILE_FILE="$PWD/$dir/profiles/%p-%m.profraw" \
    "$dir/bin/plugin_fuzzer" -runs=0 -artifact_prefix="$dir/" \
    build-fuzz/fuzz-corpus/plugin_fuzzer tests/fuzz/corpus/plugin_fuzzer >"$dir/replay.log" 2>&1
  llvm-profdata-14 merge -sparse "$dir"/profiles/*.profraw -o "$dir/profiles/all.profdata"
  llvm-cov-14 report "$dir/bin/libbrivane.so" -instr-profile="$dir/profiles/all.profdata" "$PWD/plugin"
  exit 0
fi

seconds=${1:-600}
shift || true
case $seconds in
  '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, got '$seconds'" >&2; exit 2 ;;
esac
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(plugin_fuzzer value_parsing_fuzzer)
fi

dir=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null; then
    echo "fuzz.sh: $tool is missing; run ./scripts/setup.sh as root" >&2
    exit 1
  fi
done

echo "== $dir: configure" >&2
cmake --preset fuzz >/dev/null
echo "== $dir: build ${programs[*]}" >&2
cmake --build --preset fuzz -j "$jobs" --target "${programs[@]}"

# A sanitizer report ends the program with an error; a leak is a finding too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== $dir: fuzz ${programs[*]} for ${seconds}s" >&2
pids=()
for program in "${programs[@]}"; do
  seeds=tests/fuzz/corpus/$program
  if [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no seed corpus $seeds (programs: plugin_fuzzer value_parsing_fuzzer)" >&2
    exit 2
  fi
  mkdir -p "$dir/fuzz-corpus/$program" "$dir/fuzz-findings/$program" "$dir/fuzz-logs"
  "$dir/bin/$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz-findings/$program/" \
    "$dir/fuzz-corpus/$program" "$seeds" >"$dir/fuzz-logs/$program.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  log=$dir/fuzz-logs/$program.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "== $program: no finding in ${seconds}s: $runs runs, $rate/s, $cov" >&2
  else
    failed=1
    echo "== $program: FINDING (log $log, inputs in $dir/fuzz-findings/$program/):" >&2
    grep -E 'ERROR|finding|SUMMARY|runtime error|Test unit written' "$log" | head -20 >&2 || tail -30 "$log" >&2
  fi
done
exit $failed
