#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed game, started as a player starts it: `cmake --install` into the ~/.local of a
# temporary HOME, then the installed korvalen launcher run in tmux, the real game played through
# its keys. Checks the per-user game folder (seeded the first time, the player's files kept, an
# unchanged old shipped bank replaced, a bank of the player's own kept) and play in a folder that
# holds a question file, with lower-case copies of every file. Then an upgrade: a second build
# from SOURCE-DIR whose bank differs by one question, installed over the first.
#
#   launcher_test.sh BUILD-DIR SOURCE-DIR
set -eu

build=$1
source=$2
command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d /tmp/korvalen-install-XXXXXX)
sock=$work/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2> /dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
check() {
  # check DESCRIPTION COMMAND...: the command must succeed.
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
same() { cmp -s -- "$1" "$2"; }
differ() { ! cmp -s -- "$1" "$2"; }
size_is() { [ "$(wc -c < "$1")" -eq "$2" ]; }

# Installed for the player alone, as most players will: the prefix ~/.local, under which the game
# folder lies too.
home=$work/home
prefix=$home/.local
# cmake --install writes the build's install manifest: the player's own install keeps its manifest.
manifest=$build/install_manifest.txt
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" ||
  { cat "$work/install.log"; exit 1; }
if [ -e "$work/manifest" ]; then mv -f "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
share=$prefix/share/games/korvalen
launcher=$prefix/bin/korvalen
mkdir -p "$home" "$work/elsewhere"
folder=$home/.local/share/korvalen

# --- Playing through tmux ---
screen() { tmux -S "$sock" capture-pane -p -t game 2> /dev/null || true; }
# wait_for TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
  tries=$((${2:-20} * 10))
  while [ "$tries" -gt 0 ]; do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  echo "--- waited in vain for: $1" >&2
  screen >&2
  return 1
}
keys() { tmux -S "$sock" send-keys -t game "$@"; }
# press_until KEY TEXT: a key that a beep may come before, so the game can throw it away: pressed
# again until TEXT shows.
press_until() {
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    keys "$1"
    if wait_for "$2" 1 2> /dev/null; then return 0; fi
  done
  wait_for "$2" 1
}

# start DIR [ENV=VALUE ...] -- ARGS...: the installed launcher, started in DIR by a shell in tmux.
start() {
  dir=$1
  shift
  set -- -e LANG=C.UTF-8 -e SDL_AUDIODRIVER=dummy -e "HOME=$home" "$@"
  rm -f "$work/status"
  # A start that failed half-way leaves its game behind: it must not spoil the next one.
  tmux -S "$sock" kill-session -t game 2> /dev/null || true
  tmux -S "$sock" -f /dev/null new-session -d -s game -x 80 -y 25 "$@" \
    "cd '$dir' && '$launcher' ${game_args:-NOSOUND P:ANN}; echo \$? > '$work/status'; sleep 60"
}
# The game as far as the first turn, then Esc ends it and the exit question leaves.
play_and_leave() {
  wait_for "Hit any key to start" || return 1
  keys Space
  wait_for "ANN, hit any key to start spinner." || return 1
  press_until Escape "Exit to DOS (Y/N)?" || return 1
  keys y
  wait_for "Thanks for Playing Korvalen 95" || return 1
  keys Space
  finish
}
finish() {
  tries=200
  while [ ! -s "$work/status" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  status=$(cat "$work/status" 2> /dev/null || echo none)
  tmux -S "$sock" kill-session -t game 2> /dev/null || true
  [ "$status" = 0 ] || { echo "--- the game ended with status $status" >&2; return 1; }
}

# The first start of a new folder with the sound on: the title's key leads straight to the sound
# prompt, and no screen on the way shows the shuffle's notice. Then the game is left.
first_start_without_shuffle() {
  wait_for "Hit any key to start" || return 1
  keys Space
  tries=300
  while [ "$tries" -gt 0 ]; do
    shown=$(screen)
    case $shown in
      *"Shuffling questions"*)
        echo "--- the first start shuffled" >&2
        return 1
        ;;
      *"Do you want the sound on (Y/N)?"*) break ;;
    esac
    sleep 0.05
    tries=$((tries - 1))
  done
  [ "$tries" -gt 0 ] || { echo "--- no sound prompt" >&2; screen >&2; return 1; }
  press_until n "ANN, hit any key to start spinner." || return 1
  press_until Escape "Exit to DOS (Y/N)?" || return 1
  keys y
  wait_for "Thanks for Playing Korvalen 95" || return 1
  keys Space
  finish
}

# A bank of the test's own: COUNT questions, compiled by the installed korvabank.
make_bank() {
  out=$1 count=$2 tag=$3
  i=1
  while [ "$i" -le "$count" ]; do
    printf '%s question %d?\tRight\tWrong one\tWrong two\tWrong three\tA\tTest\tA fact.\n' \
      "$tag" "$i"
    i=$((i + 1))
  done > "$work/$tag.tsv"
  "$prefix/bin/korvabank" compile "$work/$tag.tsv" "$out" > /dev/null
}

# --- The install ---
for f in bin/korvadoc libexec/korvalen/korvalen libexec/korvalen/korvadoc; do
  check "$f is installed and runs" "$prefix/$f" --version > /dev/null
done
check "bin/korvabank is installed and runs" "$prefix/bin/korvabank" --help > /dev/null
check "the manual is beside the installed korvadoc" test -r "$prefix/libexec/korvalen/KORVADOC.TXT"
check "the man pages are installed, compressed" test -r "$prefix/share/man/man6/korvalen.6.gz" -a \
  -r "$prefix/share/man/man6/korvabank.6.gz"
check "the desktop entry is installed" test -r "$prefix/share/applications/korvalen.desktop"
check "the shipped bank is on the list of shipped banks" \
  grep -q "^$(sha256sum < "$share/KORVALEN.ANS" | cut -d' ' -f1)  " "$share/shipped-banks.sha256"

# --version and --help need no game folder.
check "--version prints the version" sh -c "HOME='$home' '$launcher' --version | grep -q '^korvalen '"
check "-V prints the version" sh -c "HOME='$home' '$launcher' -V | grep -q '^korvalen '"
check "-h prints the usage" sh -c "HOME='$home' '$launcher' -h | grep -q '^Usage: korvalen'"
check "--version makes no game folder" test ! -e "$folder"

# --- First start, from a folder of no game: the per-user folder is made and seeded ---
game_args="P:ANN"
start "$work/elsewhere"
game_args=
check "the first start with the sound on goes straight to the sound prompt" first_start_without_shuffle
for f in KORVALEN.ANS KORVALEN.SCR KORVALEN.OPN KORVADOC.TXT; do
  check "the first start copies $f" same "$share/$f" "$folder/$f"
done
check "the new folder has an order of its own" differ "$share/KORVALEN.QUE" "$folder/KORVALEN.QUE"
check "the new folder's order holds the whole bank" size_is "$folder/KORVALEN.QUE" 2400
check "the game saved its position in the per-user folder" \
  test "$(od -An -tx1 "$folder/KORVALEN.CFG" | tr -d ' ')" = 0100
check "the game wrote the high scores in the per-user folder" test -s "$folder/KORVALEN.WIN"
check "nothing is written where the game was started" test -z "$(ls -A "$work/elsewhere")"
cp "$folder/KORVALEN.QUE" "$work/order-after-first"
cp "$folder/KORVALEN.CFG" "$work/state-after-first"

# --- Second start: the order, the state and the high scores stay the player's ---
printf 'ZED\r\n4321\r\nANN\r\n1200\r\n\r\n0\r\n\r\n0\r\n\r\n0\r\n' > "$folder/KORVALEN.WIN"
start "$home"
check "the second start plays" play_and_leave
check "the second start keeps the order" same "$work/order-after-first" "$folder/KORVALEN.QUE"
check "the second start keeps the state" same "$work/state-after-first" "$folder/KORVALEN.CFG"
check "the second start keeps the high scores" sh -c \
  "grep -q ZED '$folder/KORVALEN.WIN' && grep -q 4321 '$folder/KORVALEN.WIN' && grep -q 1200 '$folder/KORVALEN.WIN'"

# --- A lost order: one of its own is drawn, its position at the start, the state's other bytes kept ---
state_hex() { od -An -tx1 "$1" | tr -d ' \n'; }
cp "$folder/KORVALEN.QUE" "$work/order-before-loss"
printf '\144\000\252\273' > "$folder/KORVALEN.CFG"
rm "$folder/KORVALEN.QUE"
start "$home"
check "the start after a lost order plays" play_and_leave
check "a lost order gets a new order, not the shipped one" differ "$share/KORVALEN.QUE" "$folder/KORVALEN.QUE"
check "a lost order gets an order of its own" differ "$work/order-before-loss" "$folder/KORVALEN.QUE"
check "the new order holds the whole bank" size_is "$folder/KORVALEN.QUE" 2400
check "a lost order starts the position over and keeps the state's other bytes" \
  test "$(state_hex "$folder/KORVALEN.CFG")" = 0100aabb

# --- A lost state beside a kept order: the shipped state, so the game draws a new order ---
cp "$folder/KORVALEN.QUE" "$work/order-before-loss"
rm "$folder/KORVALEN.CFG"
start "$home"
check "the start after a lost state plays" play_and_leave
check "a lost state makes the game draw a new order" differ "$work/order-before-loss" "$folder/KORVALEN.QUE"
check "after a lost state the game plays from the new order's start" \
  test "$(state_hex "$folder/KORVALEN.CFG")" = 0100

# --- Installing again leaves the game folder alone ---
(cd "$folder" && sha256sum ./* > "$work/per-user-before")
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
if [ -e "$work/manifest" ]; then mv -f "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
check "installing again leaves the player's game folder alone" \
  sh -c "cd '$folder' && sha256sum -c --quiet '$work/per-user-before'"

# --- A bank the player made stays; its other size gets a new order from the game ---
make_bank "$folder/KORVALEN.ANS" 45 Own
cp "$folder/KORVALEN.ANS" "$work/own.ans"
echo broken > "$folder/KORVALEN.SCR"
start "$work/elsewhere"
check "the start with the player's own bank plays" play_and_leave
check "the player's own bank stays" same "$work/own.ans" "$folder/KORVALEN.ANS"
check "the player's bank of 45 got an order of 45" size_is "$folder/KORVALEN.QUE" 180
check "the pictures follow the installed game" same "$share/KORVALEN.SCR" "$folder/KORVALEN.SCR"
check "the high scores stay with the player's own bank" grep -q ZED "$folder/KORVALEN.WIN"

# --- An unchanged bank of an earlier release is replaced, in lower case where the player has it ---
rm "$folder/KORVALEN.ANS"
make_bank "$folder/korvalen.ans" 50 Old
echo "$(sha256sum < "$folder/korvalen.ans" | cut -d' ' -f1)  KORVALEN.ANS 0.9 (a test)" \
  >> "$share/shipped-banks.sha256"
start "$work/elsewhere"
check "the start with an old shipped bank plays" play_and_leave
check "an unchanged old shipped bank is replaced by the new one" same "$share/KORVALEN.ANS" "$folder/korvalen.ans"
check "the replaced bank keeps its name" test ! -e "$folder/KORVALEN.ANS"
check "the new bank of 600 got an order of 600" size_is "$folder/KORVALEN.QUE" 2400
check "the high scores stay when the bank is replaced" grep -q ZED "$folder/KORVALEN.WIN"

# --- A folder that holds a question file, every file in lower case: the game plays there ---
disk=$work/disk
mkdir "$disk"
for f in KORVALEN.ANS KORVALEN.QUE KORVALEN.CFG KORVALEN.SCR KORVALEN.OPN; do
  cp "$share/$f" "$disk/$(echo "$f" | tr '[:upper:]' '[:lower:]')"
done
printf 'OLD\r\n777\r\n\r\n0\r\n\r\n0\r\n\r\n0\r\n\r\n0\r\n' > "$disk/korvalen.win"
(cd "$folder" && sha256sum ./* > "$work/per-user-before")
start "$disk"
wait_for "Hit any key to start"
# F1 on the title gives its help page; F1 there starts the manual, found beside korvadoc since
# this folder has none.
keys F1
wait_for "F1 for on-line Manual"
keys F1
check "the manual is found beside the installed korvadoc" wait_for "KORVALEN MANUAL"
keys q
check "the game in the current folder plays" play_and_leave
check "the current folder's lower-case order is the game's" differ "$share/KORVALEN.QUE" "$disk/korvalen.que"
check "the current folder's lower-case state is the game's" differ "$share/KORVALEN.CFG" "$disk/korvalen.cfg"
check "the lower-case high scores are the game's" sh -c "grep -q OLD '$disk/korvalen.win' && grep -q 777 '$disk/korvalen.win'"
check "no capitalised copy is made beside the lower-case files" \
  test "$(ls "$disk" | tr '\n' ' ')" = "korvalen.ans korvalen.cfg korvalen.opn korvalen.que korvalen.scr korvalen.win "
check "the per-user folder is left alone" sh -c "cd '$folder' && sha256sum -c --quiet '$work/per-user-before'"

# --- XDG_DATA_HOME: an absolute folder is used, a relative one is not ---
start "$work/elsewhere" -e "XDG_DATA_HOME=$work/xdg"
check "the start with XDG_DATA_HOME plays" play_and_leave
check "XDG_DATA_HOME holds the game folder" same "$share/KORVALEN.ANS" "$work/xdg/korvalen/KORVALEN.ANS"
check "two new folders hold different orders" differ "$folder/KORVALEN.QUE" "$work/xdg/korvalen/KORVALEN.QUE"
rm "$folder/KORVADOC.TXT"
start "$work/elsewhere" -e "XDG_DATA_HOME=relative"
check "the start with a relative XDG_DATA_HOME plays" play_and_leave
check "a relative XDG_DATA_HOME is ignored" test ! -e "$work/elsewhere/relative"
check "a relative XDG_DATA_HOME means the default folder" same "$share/KORVADOC.TXT" "$folder/KORVADOC.TXT"

# --- An upgrade: a newer release whose bank differs from this build's by one question ---
# The newer release is a second build of the same source with the last question replaced. Its
# programs are this build's own, so only its data is built and installed over the first install.
# One player still holds the bank this build shipped, unchanged; another plays a bank of their own.
reinstall() {
  [ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
  cmake --install "$build" --prefix "$prefix" > "$work/install.log"
  if [ -e "$work/manifest" ]; then mv -f "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
}
reinstall
shipped=$work/upgrade-shipped
own=$work/upgrade-own
start "$work/elsewhere" -e "XDG_DATA_HOME=$shipped"
check "the player of the shipped bank plays before the upgrade" play_and_leave
start "$work/elsewhere" -e "XDG_DATA_HOME=$own"
check "the player of an own bank plays before the upgrade" play_and_leave
make_bank "$own/korvalen/KORVALEN.ANS" 600 Mine
cp "$own/korvalen/KORVALEN.ANS" "$work/mine.ans"
cp "$share/KORVALEN.ANS" "$work/older.ans"

newer=$work/newer-build
sed '$d' "$source/data/questions.tsv" > "$work/newer.tsv"
printf 'Which sport did the upgrade test add?	Curling	Bowls	Darts	Snooker	A	Test	A fact.
' \
  >> "$work/newer.tsv"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
if ! { cmake -S "$source" -B "$newer" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
  -DKORVALEN_TESTS=OFF -DKORVALEN_BENCH=OFF -DKORVALEN_QUESTIONS_SOURCE="$work/newer.tsv" &&
  cmake --build "$newer" -j2 --target korvalen_question_files korvalen_shipped_banks \
    korvalen_images korvalen_manual; } > "$work/newer.log" 2>&1; then
  cat "$work/newer.log"
  fail "the newer build is made"
fi
newer_hash=$(sha256sum < "$newer/game/KORVALEN.ANS" | cut -d' ' -f1)
older_hash=$(sha256sum < "$work/older.ans" | cut -d' ' -f1)
check "the newer bank differs from the older" test "$newer_hash" != "$older_hash"
check "the newer build's list keeps the older bank" grep -q "^$older_hash  " "$newer/dist/shipped-banks.sha256"
check "the newer build's list adds its own bank" grep -q "^$newer_hash  " "$newer/dist/shipped-banks.sha256"

reinstall
cmake --install "$newer" --prefix "$prefix" --component data > "$work/install.log"
check "the newer release installs its bank" same "$newer/game/KORVALEN.ANS" "$share/KORVALEN.ANS"
start "$work/elsewhere" -e "XDG_DATA_HOME=$shipped"
check "the player of the shipped bank plays after the upgrade" play_and_leave
check "the unchanged older bank is replaced by the newer" same "$share/KORVALEN.ANS" "$shipped/korvalen/KORVALEN.ANS"
start "$work/elsewhere" -e "XDG_DATA_HOME=$own"
check "the player of an own bank plays after the upgrade" play_and_leave
check "the player's own bank stays after the upgrade" same "$work/mine.ans" "$own/korvalen/KORVALEN.ANS"

# --- A game folder that cannot be made: said plainly, status 1, and no game ---
mkdir "$work/blocked"
: > "$work/blocked/.local"
(cd "$work/elsewhere" && HOME=$work/blocked XDG_DATA_HOME='' "$launcher" NOSOUND < /dev/null \
  > "$work/blocked.out" 2>&1) && blocked=0 || blocked=$?
check "a game folder that cannot be made ends with status 1" test "$blocked" -eq 1
check "a game folder that cannot be made is named" \
  grep -q "korvalen: could not make the game folder $work/blocked/.local/share/korvalen" "$work/blocked.out"

# The same with a HOME named with an escape sequence: the message shows it without sending it.
odd="$work/odd$(printf '\033]0;pwned\007')"
mkdir "$odd"
: > "$odd/.local"
(cd "$work/elsewhere" && HOME=$odd XDG_DATA_HOME='' "$launcher" NOSOUND < /dev/null \
  > "$work/odd.out" 2>&1) || true
check "a folder named with an escape sequence is named without it" \
  grep -q "korvalen: could not make the game folder $work/odd?]0;pwned?/.local/share/korvalen" "$work/odd.out"
check "no control byte of the name reaches the terminal" \
  test "$(LC_ALL=C tr -d -c '\000-\011\013-\037\177' < "$work/odd.out" | wc -c)" -eq 0

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all checks passed"
