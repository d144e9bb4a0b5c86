#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game and its benchmarks and runs them all, then prints one table, every figure beside
# its limit and, where there is one, its reference measured in the same run (the peer is hangman
# from Debian's bsdgames). The table, with the commit and the machine it ran on, is written into
# bench/README.md between its markers. Works from a fresh clone; takes about seven minutes (a
# whole ten-round game is played in real time).
#
#   bench/run.sh                            everything
#   BENCH_IDLE_SECONDS=3 bench/run.sh       shorter waits for the wake-up figures (default 10)
#   BENCH_TERM=tmux-256color bench/run.sh   another terminal (default xterm-256color)
#   BENCH_NO_README=1 bench/run.sh          print the table only
#   BENCH_NO_WEB=1 bench/run.sh             without the browser tab's figures
#
# The exit status is 1 when a figure misses its limit. Benchmarks are never run as tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
idle=${BENCH_IDLE_SECONDS:-10}

scripts/deps.sh all
# The peer the start-up and memory are measured beside.
if [ ! -x /usr/games/hangman ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq bsdgames
fi
echo "Building in $build ..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_BENCH=ON > /dev/null
cmake --build "$build" -j2 --target korvalen bench_game bench_terminal bench_sound > /dev/null
# The window's benchmark, where the window is built and Xvfb is installed.
window_bench=
if grep -q '^KORVALEN_WINDOW:BOOL=ON' "$build/CMakeCache.txt" && command -v Xvfb > /dev/null; then
  cmake --build "$build" -j2 --target bench_window korvadoc > /dev/null && window_bench=yes
fi

export LANG=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one benchmark, its own output on standard error, its figure lines gathered into the file
# given first. One that ends in failure without a figure line of its own gets one.
measure() {
  local into=$1
  shift
  echo "== $*" >&2
  local before status
  touch "$into"
  before=$(wc -l < "$into")
  set +e
  "$@" | tee /dev/stderr | sed -n 's/.*FIGURE\t/FIGURE\t/p' >> "$into"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ] && [ "$(wc -l < "$into")" -eq "$before" ]; then
    printf 'FIGURE\t%s\tfailed (status %s)\t-\tMISSED\t-\n' "${1##*/} ${2:-}" "$status" >> "$into"
  fi
}

# The figures of one file as a Markdown table; false when one missed its limit.
table() {
  awk -F '\t' '
    BEGIN {
      print "| Figure | Measured | Limit | Verdict | Reference (same run) |"
      print "|---|---|---|---|---|"
    }
    $1 == "FIGURE" {
      printf "| %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6
      if ($5 == "MISSED") missed++
    }
    END { exit missed > 0 }
  ' "$1"
}

# What the figures were measured on, in one line.
machine() {
  local os virt cpu card
  os=$( (. /etc/os-release && echo "$PRETTY_NAME") 2>/dev/null || uname -s)
  virt=$(systemd-detect-virt 2>/dev/null || true)
  cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//')
  card="no sound card"
  grep -qv 'no soundcards' /proc/asound/cards 2>/dev/null && card="a sound card"
  printf '%s, Linux %s, %s%s CPUs (%s) shared with other work, %s; SDL %s, ncurses %s' \
    "$os" "$(uname -r)" "${virt:+in $virt, }" "$(nproc)" "${cpu:-?}" "$card" \
    "$(pkg-config --modversion sdl2 2>/dev/null || echo '?')" \
    "$(pkg-config --modversion ncursesw 2>/dev/null || echo '?')"
}

commit() {
  local c
  c=$(git rev-parse --short HEAD 2>/dev/null || echo '?')
  git diff --quiet HEAD -- . ':!bench/README.md' 2>/dev/null || c="$c with changes not committed"
  echo "$c"
}

# Replaces what stands between the lines "<!-- name: begin -->" and "<!-- name: end -->" of
# bench/README.md with the text of a file.
into_readme() {
  local name=$1 text=$2 readme=$root/bench/README.md
  grep -q "^<!-- $name: begin -->" "$readme" || return 0
  awk -v name="$name" -v text="$text" '
    $0 == "<!-- " name ": begin -->" { print; while ((getline line < text) > 0) print line; skip = 1; next }
    $0 == "<!-- " name ": end -->" { skip = 0 }
    !skip { print }
  ' "$readme" > "$work/readme" && cat "$work/readme" > "$readme"
}

bench=$build/bench
status=0

# --- The game on the terminal ---
terminal=$work/terminal
measure "$terminal" "$bench/bench_terminal" startup 15
measure "$terminal" "$bench/bench_terminal" waits "$idle"
measure "$terminal" "$bench/bench_terminal" game
measure "$terminal" "$bench/bench_sound" 40 disk
measure "$terminal" "$bench/bench_sound" 40 dummy
measure "$terminal" "$bench/bench_game" --benchmark_color=false
measure "$terminal" "$bench/bench_game" --peak-rss
{
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $(commit), RelWithDebInfo, TERM=${BENCH_TERM:-xterm-256color}."
  echo "Machine: $(machine)."
  echo
  table "$terminal" || status=1
} > "$work/terminal.md"

# The game in its window, on a virtual X display of its own.
if [ -n "$window_bench" ]; then
  measure "$bench/bench_window" first-frame 15
  measure "$bench/bench_window" latency 10
  measure "$bench/bench_window" idle "$idle"
else
  echo "== bench_window: not built (the window platform or Xvfb is missing)" >&2
fi

# The game in a browser tab: the site built by scripts/web, headless Chromium driven by the tests'
# puppeteer-core (BENCH_NO_WEB=1 leaves it out).
if [ -z "${BENCH_NO_WEB:-}" ]; then
  scripts/web > "$work/web-build.log" 2>&1 || { cat "$work/web-build.log" >&2; exit 1; }
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  web=$work/web
  measure "$web" node bench/web/bench.js "$idle"
  {
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $(commit), headless $(chromium --version 2>/dev/null | head -1), emscripten $(emcc --version 2>/dev/null | head -1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)."
    echo "Machine: $(machine)."
    echo
    table "$web" || status=1
  } > "$work/web.md"
fi

echo
cat "$work/terminal.md"
[ -n "${BENCH_NO_README:-}" ] || into_readme "terminal results" "$work/terminal.md"
if [ -f "$work/web.md" ]; then
  echo
  cat "$work/web.md"
  [ -n "${BENCH_NO_README:-}" ] || into_readme "web results" "$work/web.md"
fi
exit "$status"
