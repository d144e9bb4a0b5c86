#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Korvalen in its game folder. In a folder that holds a question file (KORVALEN.ANS, in any
# case) the game plays right there, as it always has; anywhere else it plays in the player's own
# folder under the XDG data home, which is made the first time: the shipped bank, pictures and
# manual, and an order of its own from korvabank, so the first start plays at once.
set -eu

# The installed game, found from where this script lies, so a moved install still works.
self=$(readlink -f -- "$0")
bindir=$(dirname -- "$self")
libexec="@KORVALEN_LIBEXEC@"
share="@KORVALEN_SHARE@"
game="$libexec/korvalen"
korvabank="@KORVALEN_TOOLS@/korvabank"

# A folder's name may hold escape sequences: its control bytes are shown as ? rather than sent to
# the terminal.
fail() {
  printf 'korvalen: %s\n' "$*" | LC_ALL=C tr '\000-\011\013-\037\177' '?' >&2
  exit 1
}

# Prints the file in folder $1 whose name is $2 in any mix of capitals and small letters, the
# exact name first (as the game finds its files); prints nothing when there is none.
find_data() {
  if [ -e "$1/$2" ]; then
    printf '%s\n' "$1/$2"
    return 0
  fi
  pattern=$(awk -v s="$2" 'BEGIN {
    for (i = 1; i <= length(s); i++) {
      c = substr(s, i, 1); u = toupper(c); l = tolower(c)
      printf "%s", (u != l ? "[" u l "]" : c)
    }
  }')
  for f in "$1"/$pattern; do
    if [ -e "$f" ]; then
      printf '%s\n' "$f"
      return 0
    fi
  done
  return 0
}

# Copies $1 over $2 through a temporary file beside it, so a player never finds half a file.
install_copy() {
  if ! { cp -- "$1" "$2.new.$$" && mv -f -- "$2.new.$$" "$2"; }; then
    rm -f -- "$2.new.$$"
    fail "could not copy $1 to $2"
  fi
}

hash_of() {
  sha256sum < "$1" | cut -d' ' -f1
}

# --help and --version (-h, -V) only print: no game folder is needed for them.
if [ $# -eq 1 ]; then
  case $1 in
    --help | --version | -h | -V) exec "$game" "$1" ;;
  esac
fi

[ -x "$game" ] || fail "the game is not installed where this launcher expects it: $game"

if [ -n "$(find_data . KORVALEN.ANS)" ]; then
  exec "$game" "$@"
fi

# The XDG data home counts only as an absolute folder; anything else means the default.
case "${XDG_DATA_HOME:-}" in
  /*) data_home=$XDG_DATA_HOME ;;
  *)
    [ -n "${HOME:-}" ] || fail "neither HOME nor XDG_DATA_HOME names a folder for the game"
    data_home=$HOME/.local/share
    ;;
esac
folder=$data_home/korvalen
mkdir -p -- "$folder" || fail "could not make the game folder $folder"

# The question bank: copied the first time; replaced by a newer shipped bank only while the
# player's copy is one we shipped, unchanged. A bank the player made stays. A bank of another size
# finds an order that does not fit it, and the game draws a new one.
bank=$(find_data "$folder" KORVALEN.ANS)
if [ -z "$bank" ]; then
  bank=$folder/KORVALEN.ANS
  install_copy "$share/KORVALEN.ANS" "$bank"
elif ! cmp -s -- "$share/KORVALEN.ANS" "$bank"; then
  mine=$(hash_of "$bank")
  if grep -q -- "^$mine  " "$share/shipped-banks.sha256"; then
    install_copy "$share/KORVALEN.ANS" "$bank"
  fi
fi

# The order and the state are the player's once made: never overwritten. A lost order (a new
# folder's included) gets one of its own, drawn now as korvabank draws it, and the state's position
# goes to its start while the state file's other bytes stay: the game plays on at once, from a new
# order. A lost state file alone gets the shipped one, whose position lies past the end of any
# order, so the game draws a new order at its start. (The high scores are not shipped at all: the
# game writes them.)
if [ -z "$(find_data "$folder" KORVALEN.QUE)" ]; then
  "$korvabank" fresh "$bank" > /dev/null || fail "could not make the question order in $folder"
fi
if [ -z "$(find_data "$folder" KORVALEN.CFG)" ]; then
  install_copy "$share/KORVALEN.CFG" "$folder/KORVALEN.CFG"
fi

# The pictures and the manual follow the installed game: a newer install brings its own.
for name in KORVALEN.SCR KORVALEN.OPN KORVADOC.TXT; do
  mine=$(find_data "$folder" "$name")
  [ -n "$mine" ] || mine=$folder/$name
  if ! cmp -s -- "$share/$name" "$mine"; then
    install_copy "$share/$name" "$mine"
  fi
done

cd -- "$folder"
exec "$game" "$@"
