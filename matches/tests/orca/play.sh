#!/usr/bin/env bash
# tarvichi with Orca: the focused field heard as the window appears, then a game against the
# computer typed by keys alone, the board known only from what is said: each computer move
# must be heard, each field heard with its player, and the winner heard as the heard moves
# make it.
# Arguments: <program> <stage folder> <caption> <xwin>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"
orca_launch
orca_window "$CAPTION" >/dev/null
wait_spoken "^$CAPTION frame" 30 >/dev/null
# The focused field is said as the window appears, before any key.
wait_spoken '^Номер коробка, Игрок 1' 30 >/dev/null

boxes=(5 5 5 5 5) took=0
# The computer's moves heard since the mark; apply_heard takes the first from the boxes.
said_moves() { tail -n +"$((ORCA_MARK + 1))" "$SPOKEN" | grep -oE 'Компьютер взял [1-5] [^ ]+ из коробка [1-5]'; }
moved() { [ "$(said_moves | wc -l)" -ge 1 ]; }
winner_said() { tail -n +"$((ORCA_MARK + 1))" "$SPOKEN" | grep -qE 'Победил '; }
computer_or_end() { moved || winner_said; }
apply_heard() {
  local n box
  read -r n box < <(said_moves | head -n1 | sed -E 's/Компьютер взял ([1-5]) [^ ]+ из коробка ([1-5])/\1 \2/')
  [ -n "$box" ] || return 0
  [ "${boxes[box - 1]}" -ge "$n" ] || orca_fail "heard the computer take $n from box $box of ${boxes[box - 1]}"
  boxes[box - 1]=$((boxes[box - 1] - n))
  last=computer
}
left() { echo $((boxes[0] + boxes[1] + boxes[2] + boxes[3] + boxes[4])); }

# «Игра», «Новая»: the computer opens.
orca_keys alt Down
wait_spoken 'Новая' >/dev/null
spoken_mark
orca_keys Return
_orca_wait_for 30 moved || orca_fail "the computer's opening move was not heard"
apply_heard
moves=0
while [ "$(left)" -gt 0 ]; do
  [ "$moves" -lt 12 ] || orca_fail "no end after 12 moves: ${boxes[*]}"
  first=0
  while [ "${boxes[first]}" -eq 0 ]; do first=$((first + 1)); done
  # The focus is on player 1's box number; the whole first filled box is taken.
  wait_spoken 'Номер коробка, Игрок 1' >/dev/null
  orca_keys ctrl+a $((first + 1)) Tab
  wait_spoken 'Количество спичек, Игрок 1' >/dev/null
  orca_keys ctrl+a "${boxes[first]}" Tab
  wait_spoken '^Ходить, Игрок 1' >/dev/null
  spoken_mark
  orca_keys space
  boxes[first]=0 last=player moves=$((moves + 1))
  [ "$(left)" -gt 0 ] || break
  _orca_wait_for 30 computer_or_end || orca_fail "no computer move heard after box $((first + 1))"
  apply_heard
done

# Whoever took the last match lost.
[ "$last" = computer ] && winner='Победил Игрок' || winner='Победил Компьютер'
wait_spoken "$winner" 30 >/dev/null
[ "$(spoken_count 'Победил ')" -eq 1 ] || orca_fail "the winner was said more than once"
e2e_running || orca_fail "tarvichi ended"
echo "orca: tarvichi: heard the computer's moves and \"$winner\" after $moves moves"
sed 's/^/  | /' "$SPOKEN"
