#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs them.
#
#   fuzz/run.sh [SECONDS] [TARGET...]   fuzz each target for SECONDS (default 60), one after another
#   fuzz/run.sh --replay [TARGET...]    run every input of the committed corpora once
#
# Fuzzing starts from the committed corpus fuzz/corpus/TARGET and keeps what it learns in
# build-fuzz/corpus/TARGET, so the committed seeds only change by hand. FUZZ_RUNS=N stops a target
# after N inputs instead (the time still bounds it), FUZZ_JOBS=N fuzzes N targets at once, and
# FUZZ_BUILD names the build folder. A finding is written to build-fuzz/findings/ and makes the
# script fail; to keep it as a regression input, copy it into the target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(high_score_file_fuzz question_files_fuzz screen_image_fuzz music_fuzz utf8_fuzz
             korvabank_source_fuzz korvabank_dump_fuzz)
[ -f src/game/play/startup.cpp ] && all_targets+=(command_line_fuzz)
[ -f src/platforms/terminal/key_decoder.cpp ] && all_targets+=(key_input_fuzz)

mode=fuzz
seconds=60
if [ "${1:-}" = "--replay" ]; then
  mode=replay
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

scripts/deps.sh all
build=${FUZZ_BUILD:-build-fuzz}
cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
  echo "fuzz/run.sh: clang++ is needed (scripts/deps.sh installs it)" >&2
  exit 1
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVALEN_FUZZ=ON -DKORVALEN_TESTS=OFF -DKORVALEN_TERMINAL=OFF > /dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" > "$build/fuzz-build.log" 2>&1 ||
  { cat "$build/fuzz-build.log"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/findings" "$build/logs"

run_one() {
  local t=$1
  local bin="$build/fuzz/$t"
  local log="$build/logs/$t.log"
  if [ "$mode" = replay ]; then
    if "$bin" -runs=0 "fuzz/corpus/$t" > "$log" 2>&1; then
      echo "$t: replayed $(find "fuzz/corpus/$t" -type f | wc -l) inputs, no finding"
      return 0
    fi
  else
    local work="$build/corpus/$t"
    mkdir -p "$work"
    local runs=()
    [ -n "${FUZZ_RUNS:-}" ] && runs=(-runs="$FUZZ_RUNS")
    if "$bin" -max_total_time="$seconds" "${runs[@]}" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" "$work" "fuzz/corpus/$t" > "$log" 2>&1; then
      local execs
      execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
      echo "$t: ${execs:-?} inputs, $(grep -m1 'stat::average_exec_per_sec' "$log" | awk '{print $2}') a second, no finding"
      return 0
    fi
  fi
  echo "$t: FINDING (log: $log)" >&2
  grep -E 'ERROR|SUMMARY|fuzz.cpp:|runtime error|Test unit written' "$log" | head -20 >&2
  return 1
}

failed=0
jobs=${FUZZ_JOBS:-1}
if [ "$jobs" -le 1 ]; then
  for t in "${targets[@]}"; do run_one "$t" || failed=$((failed + 1)); done
else
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" & pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  done
  for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
fi
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
