#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game and its benchmarks and runs them all, then prints one table per part, every
# figure beside its limit and, where there is one, its reference measured in the same run (the
# peers are hangman and quiz from Debian's bsdgames). Each table, with the commit and the machine
# it ran on, is written into bench/README.md between its markers. Works from a fresh clone; takes
# about nine minutes (a whole ten-round game is played in real time).
#
#   bench/run.sh                            every part: terminal, window, web
#   BENCH_SKIP="window" bench/run.sh        leaves the parts named out (space-separated)
#   BENCH_IDLE_SECONDS=3 bench/run.sh       shorter waits for the wake-up figures (default 10)
#   BENCH_TERM=tmux-256color bench/run.sh   another terminal (default xterm-256color)
#   BENCH_NO_README=1 bench/run.sh          print the tables only
#   BENCH_NO_WEB=1 bench/run.sh             as BENCH_SKIP=web
#
# The exit status is 1 when a figure misses its limit, and also when a benchmark could not run,
# failed or printed no figure at all: each of those is a row of its own, marked MISSED, that says
# which. A part that cannot run here (the window without Xvfb) fails the same way unless it was
# left out by name. Benchmarks are never run as tests.
#
# Adding a part: a function part_NAME that runs its benchmarks with `measure`, a line in `parts`,
# and, if the README is to keep its table, the markers "<!-- NAME results: begin/end -->" there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
idle=${BENCH_IDLE_SECONDS:-10}
parts=(terminal window web)
skip=" ${BENCH_SKIP:-} ${BENCH_NO_WEB:+web} "
for name in $skip; do
  [[ " ${parts[*]} " == *" $name "* ]] || {
    echo "bench/run.sh: BENCH_SKIP names no part \"$name\" (the parts: ${parts[*]})" >&2
    exit 2
  }
done
wanted() { [[ "$skip" != *" $1 "* ]]; }

scripts/deps.sh all
# The peers the start-up and memory are measured beside.
if wanted terminal && { [ ! -x /usr/games/hangman ] || [ ! -x /usr/games/quiz ]; }; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq bsdgames
fi
echo "Building in $build ..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_BENCH=ON > /dev/null
targets=(korvalen)
wanted terminal && targets+=(bench_game bench_terminal bench_sound bench_module_load)
# The window's benchmark where the window is built (a part that is not built fails below).
if wanted window && grep -q '^KORVALEN_WINDOW:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(bench_window korvadoc)
fi
cmake --build "$build" -j2 --target "${targets[@]}" > /dev/null

export LANG=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench=$build/bench

# A MISSED row for something that kept a part from being measured.
not_measured() {
  printf 'FIGURE\t%s\t%s\t-\tMISSED\t-\n' "$1" "$2" >> "$figures"
}

# Runs one benchmark of the current part, its own output on standard error, its figure lines
# gathered into the part's figures. A benchmark that is not there, ends with a status other than
# 0 or prints no figure gets a MISSED row that says so.
measure() {
  local program name
  program=$(command -v "$1" || true)
  name="${1##*/}${2:+ $2}"
  echo "== $name" >&2
  if [ -z "$program" ] || [ ! -x "$program" ]; then
    not_measured "$name" "not built"
    return 0
  fi
  local before status
  before=$(grep -c '^FIGURE' "$figures" || true)
  set +e
  "$@" | tee -a /dev/stderr | sed -n 's/.*FIGURE\t/FIGURE\t/p' >> "$figures"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    not_measured "$name" "failed (status $status)"
  elif [ "$(grep -c '^FIGURE' "$figures" || true)" -eq "$before" ]; then
    not_measured "$name" "printed no figure"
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

# --- The parts ---

# The game on the terminal.
part_terminal() {
  measure "$bench/bench_terminal" startup 15
  measure "$bench/bench_terminal" waits "$idle"
  measure "$bench/bench_terminal" game
  measure "$bench/bench_sound" 40 disk
  measure "$bench/bench_sound" 40 dummy
  measure "$bench/bench_sound" countdown 10 disk
  measure "$bench/bench_sound" countdown 10 dummy
  measure "$bench/bench_module_load" 21
  measure "$bench/bench_game" --benchmark_color=false
  measure "$bench/bench_game" --peak-rss
}

# The game in its window, on a virtual X display of its own.
part_window() {
  if ! grep -q '^KORVALEN_WINDOW:BOOL=ON' "$build/CMakeCache.txt"; then
    not_measured "bench_window" "the window platform is not built (KORVALEN_WINDOW=OFF)"
    return 0
  fi
  if ! command -v Xvfb > /dev/null; then
    not_measured "bench_window" "Xvfb is not installed (package xvfb)"
    return 0
  fi
  measure "$bench/bench_window" first-frame 15
  measure "$bench/bench_window" latency 10
  measure "$bench/bench_window" idle "$idle"
}

# The game in a browser tab: the site built by scripts/web, headless Chromium driven by the tests'
# puppeteer-core.
part_web() {
  if ! scripts/web > "$work/web-build.log" 2>&1; then
    cat "$work/web-build.log" >&2
    not_measured "bench/web" "the site did not build (scripts/web)"
    return 0
  fi
  if ! (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error); then
    not_measured "bench/web" "the tests' puppeteer-core did not install (tests/web: npm ci)"
    return 0
  fi
  measure node bench/web/bench.js "$idle"
}

# The first line of a part's table: when, what, and with which tools.
header() {
  local tools="RelWithDebInfo, TERM=${BENCH_TERM:-xterm-256color}"
  if [ "$1" = web ]; then
    tools="headless $(chromium --version 2>/dev/null | head -1), emscripten $(emcc --version 2>/dev/null | head -1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)"
  fi
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $(commit), $tools."
}

status=0
for part in "${parts[@]}"; do
  if ! wanted "$part"; then
    echo "== $part: left out (BENCH_SKIP)" >&2
    continue
  fi
  figures=$work/$part
  : > "$figures"
  "part_$part"
  {
    header "$part"
    echo "Machine: $(machine)."
    echo
    table "$figures" || touch "$work/$part.missed"
  } > "$work/$part.md"
  [ ! -e "$work/$part.missed" ] || status=1
done

for part in "${parts[@]}"; do
  [ -e "$work/$part.md" ] || continue
  echo
  echo "## $part"
  echo
  cat "$work/$part.md"
  [ -n "${BENCH_NO_README:-}" ] || into_readme "$part results" "$work/$part.md"
done
echo
if [ "$status" -ne 0 ]; then
  echo "bench/run.sh: MISSED in: $(for p in "${parts[@]}"; do [ -e "$work/$p.missed" ] && printf '%s ' "$p"; done)" >&2
fi
exit "$status"
