#!/usr/bin/env bash
# Gridal with Orca: a whole game against the computer played by keys alone, each move known
# only from what is said; every mark, the player's and the computer's, must be heard, and the
# result heard in its box must be the one the heard marks make. Each arrow must be heard to
# name the cell it reaches, and F10 to reach the menu bar.
# Arguments: <program> <stage folder> <caption> <xwin>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"
orca_launch
orca_window "$CAPTION" >/dev/null
wait_spoken '^Игровое поле' 30 >/dev/null
GAME=$(wc -l <"$SPOKEN")

ended() { tail -n +"$((GAME + 1))" "$SPOKEN" | grep -qE "^alert $CAPTION"; }
heard_at_least() { [ "$(marks)" -ge "$1" ]; }
step_done() { ended || heard_at_least "$1"; }
# What the board's lines make: a three in a row, a full board, or nothing yet.
result_of() {
  awk -v s="$1" 'BEGIN { split("123 456 789 147 258 369 159 357", lines, " ")
    for (i in lines) { a = substr(s, substr(lines[i], 1, 1), 1)
      if (a != "." && a == substr(s, substr(lines[i], 2, 1), 1) && a == substr(s, substr(lines[i], 3, 1), 1)) {
        print (a == "X" ? "Победили крестики" : "Победили нолики"); exit } }
    if (index(s, ".") == 0) print "Ничья" }'
}

# cell_said <row> <column>: the pattern of that cell's name as it is said, whatever it holds.
cell_said() { echo "^ряд $1, столбец $2: "; }
# One arrow, and the cell it reaches heard: alone when the row stays, else within the row,
# which Orca reads whole on a new row of a table (its default); that row is heard to its end
# before the next key.
arrow() { # <key> <row> <column>
  spoken_mark
  orca_keys "$1"
  wait_spoken "$(cell_said "$2" "$3")" 30 >/dev/null
  if [ "$1" = Left ] || [ "$1" = Right ]; then
    local first
    first=$(tail -n +"$((ORCA_MARK + 1))" "$SPOKEN" | grep -E -m1 '^ряд [1-3], столбец [1-3]: ')
    [[ "$first" =~ $(cell_said "$2" "$3") ]] || orca_fail "$1 onto $2,$3 was heard as \"$first\""
  else
    wait_spoken "$(cell_said "$2" 3)" 30 >/dev/null
  fi
}

# Alt selects СТАРТ, Return starts: the computer opens with a cross, and back on the board
# the cell with the focus is heard (with its row, as the reader comes onto the table).
orca_keys alt
wait_spoken 'СТАРТ' >/dev/null
spoken_mark
orca_keys Return
_orca_wait_for 30 heard_at_least 1 || orca_fail "the computer's opening cross was not heard"
wait_spoken "$(cell_said 1 1)" 30 >/dev/null
wait_spoken "$(cell_said 1 3)" 30 >/dev/null
row=1 column=1 played=0
while ! ended; do
  board=$(heard_board)
  [ "$played" -lt 5 ] || orca_fail "no end heard after five noughts: $board"
  [ -z "$(result_of "$board")" ] || break # the end was seen in the marks; its box comes
  empty=$(awk -v s="$board" 'BEGIN { print index(s, ".") - 1 }')
  to_row=$((empty / 3 + 1)) to_column=$((empty % 3 + 1))
  while [ "$row" -gt "$to_row" ]; do row=$((row - 1)) && arrow Up "$row" "$column"; done
  while [ "$row" -lt "$to_row" ]; do row=$((row + 1)) && arrow Down "$row" "$column"; done
  while [ "$column" -gt "$to_column" ]; do column=$((column - 1)) && arrow Left "$row" "$column"; done
  while [ "$column" -lt "$to_column" ]; do column=$((column + 1)) && arrow Right "$row" "$column"; done
  before=$(marks)
  orca_keys space
  played=$((played + 1))
  _orca_wait_for 30 step_done $((before + 2)) || orca_fail "no mark heard after the nought on $row,$column"
  after=$(heard_board)
  [ "${after:empty:1}" = O ] || orca_fail "the nought on $row,$column was not heard there: $after"
done

wait_spoken "^alert $CAPTION" 30 >/dev/null
_orca_wait_for 30 test -n "$(result_of "$(heard_board)")" || orca_fail "the heard marks end no game: $(heard_board)"
result=$(result_of "$(heard_board)")
ORCA_MARK=$GAME
wait_spoken "^$result\\.?\$" 30 >/dev/null
spoken_in_order "^alert $CAPTION" "^$result\\.?\$"
board=$(heard_board)
said=$(tail -n +"$((GAME + 1))" "$SPOKEN" | grep -oE '(крестик|нолик): ряд' | wc -l)
[ "$said" -eq "$(marks)" ] || orca_fail "$(marks) marks placed, $said said: each once"
# The box gone, F10 takes the menu bar as Alt does, and F10 again gives the board back.
spoken_mark
orca_keys Return
wait_spoken '^Игровое поле' 30 >/dev/null
spoken_mark
orca_keys F10
wait_spoken '^СТАРТ' 30 >/dev/null
spoken_mark
orca_keys F10
wait_spoken "$(cell_said "$row" "$column")" 30 >/dev/null
e2e_running || orca_fail "Gridal ended"
echo "orca: Gridal: game heard to its end: $board, $result"
sed 's/^/  | /' "$SPOKEN"
