#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game and its benchmarks and runs them all, then prints one table: every figure beside
# its goal and, where there is one, its reference measured in the same run. Works from a fresh
# clone; takes about five minutes (a whole ten-round game is played in real time).
#
#   bench/run.sh                 everything
#   BENCH_IDLE_SECONDS=3 bench/run.sh   shorter waits for the CPU figures (default 10)
#   BENCH_TERM=tmux-256color bench/run.sh   another terminal (default xterm-256color)
#
# The exit status is 1 when a figure misses its goal. Benchmarks are never run as tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
idle=${BENCH_IDLE_SECONDS:-10}

scripts/deps.sh all
echo "Building in $build ..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_BENCH=ON > /dev/null
cmake --build "$build" -j2 --target korvalen bench_game bench_terminal bench_sound > /dev/null
# The window's benchmark, where the window is built and Xvfb is installed.
window_bench=
if grep -q '^KORVALEN_WINDOW:BOOL=ON' "$build/CMakeCache.txt" && command -v Xvfb > /dev/null; then
  cmake --build "$build" -j2 --target bench_window korvadoc > /dev/null && window_bench=yes
fi

export LANG=C.UTF-8
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT

# Runs one benchmark, its own output on standard error, its figure lines gathered. One that ends
# in failure without a figure line of its own gets one.
measure() {
  echo "== $*" >&2
  local before status
  before=$(wc -l < "$figures")
  set +e
  "$@" | tee /dev/stderr | sed -n 's/.*FIGURE\t/FIGURE\t/p' >> "$figures"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ] && [ "$(wc -l < "$figures")" -eq "$before" ]; then
    printf 'FIGURE\t%s\tfailed (status %s)\t-\tMISSED\t-\n' "${1##*/} ${2:-}" "$status" >> "$figures"
  fi
}

bench=$build/bench
measure "$bench/bench_terminal" startup 15
measure "$bench/bench_terminal" idle "$idle"
measure "$bench/bench_terminal" game
measure "$bench/bench_sound" 40
measure "$bench/bench_game" --benchmark_color=false
measure "$bench/bench_game" --peak-rss

# The game in its window, on a virtual X display of its own.
if [ -n "$window_bench" ]; then
  measure "$bench/bench_window" first-frame 15
  measure "$bench/bench_window" latency 10
  measure "$bench/bench_window" idle "$idle"
else
  echo "== bench_window: not built (the window platform or Xvfb is missing)" >&2
fi

echo
echo "Korvalen benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) CPUs"
echo
awk -F '\t' '
  BEGIN {
    print "| Figure | Measured | Goal | Verdict | Reference (same run) |"
    print "|---|---|---|---|---|"
  }
  $1 == "FIGURE" {
    printf "| %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6
    if ($5 == "MISSED") missed++
  }
  END { exit missed > 0 }
' "$figures"
