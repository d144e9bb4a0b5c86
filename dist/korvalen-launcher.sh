#!/bin/sh
# Starts Korvalen in its game folder. In a folder that holds a question file the game plays right
# there, as it always has; anywhere else it plays in the player's own folder under the XDG data home,
# which is made and filled with the shipped data the first time.
set -eu

libexec="@KORVALEN_LIBEXEC@"
share="@KORVALEN_SHARE@"

if [ -e KORVALEN.ANS ] || [ -e korvalen.ans ]; then
  exec "$libexec/korvalen" "$@"
fi

home_data="${XDG_DATA_HOME:-${HOME:?HOME is not set}/.local/share}"
folder="$home_data/korvalen"
mkdir -p "$folder"

# Files that belong to the player once copied: the order, the state and the high scores are never
# overwritten; the pictures and the manual follow the installed game.
for f in KORVALEN.QUE KORVALEN.CFG; do
  [ -e "$folder/$f" ] || [ ! -e "$share/$f" ] || cp "$share/$f" "$folder/$f"
done
for f in KORVALEN.SCR KORVALEN.OPN korvalen-manual.txt; do
  [ -e "$share/$f" ] && cp "$share/$f" "$folder/$f.new" && mv "$folder/$f.new" "$folder/$f"
done

# The question bank: copied the first time; replaced by a newer shipped bank only while the player's
# copy is one we shipped, unchanged. A bank the player made stays.
bank="$folder/KORVALEN.ANS"
[ -e "$bank" ] || { [ -e "$folder/korvalen.ans" ] && bank="$folder/korvalen.ans"; }
if [ ! -e "$bank" ]; then
  cp "$share/KORVALEN.ANS" "$folder/KORVALEN.ANS.new" && mv "$folder/KORVALEN.ANS.new" "$folder/KORVALEN.ANS"
elif [ -e "$share/shipped-banks.sha256" ] && command -v sha256sum > /dev/null; then
  mine=$(sha256sum < "$bank" | cut -d' ' -f1)
  new=$(sha256sum < "$share/KORVALEN.ANS" | cut -d' ' -f1)
  if [ "$mine" != "$new" ] && grep -q "^$mine" "$share/shipped-banks.sha256"; then
    cp "$share/KORVALEN.ANS" "$bank.new" && mv "$bank.new" "$bank"
  fi
fi

cd "$folder"
exec "$libexec/korvalen" "$@"
