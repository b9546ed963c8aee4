#!/usr/bin/env bash
# tarvichi with Orca at 200 %, where the board scrolls: the focused box number is heard as the
# window appears, and Tab goes from control to control, never to the scroll area.
# Arguments: <program> <stage folder> <caption> <xwin>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4
export QT_SCALE_FACTOR=2
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"
orca_launch
orca_window "$CAPTION" >/dev/null
wait_spoken "^$CAPTION frame" 30 >/dev/null
wait_spoken '^Номер коробка, Игрок 1' 30 >/dev/null
spoken_mark
# "Ходить" is off before a game: the count, then the computer's name.
orca_keys Tab
wait_spoken '^Количество спичек, Игрок 1' >/dev/null
orca_keys Tab
wait_spoken '^Игрок 2' >/dev/null
[ "$(spoken_count 'scroll pane|^Игрок 1 text')" -eq 0 ] ||
  orca_fail "Tab stopped on the scroll area or on player 1's name"
e2e_running || orca_fail "tarvichi ended"
echo "orca: tarvichi at 200 %: the box number heard at start, Tab from control to control"
sed 's/^/  | /' "$SPOKEN"
