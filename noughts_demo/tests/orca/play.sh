#!/usr/bin/env bash
# Tavrin with Orca: the splash's text heard as it shows, then a whole game played by keys
# alone, each move known only from what is said; the player's and the computer's marks must
# be heard, and the result heard must be the one the heard marks make; then Tab to «Выход»
# and Return on it ends the program.
# Arguments: <program> <stage folder> <xwin>
set -u
PROGRAM=$1 STAGE=$2 XWIN=$3
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"
orca_launch
orca_window "Приветствие" >/dev/null
wait_spoken '^alert Приветствие' 30 >/dev/null
wait_spoken 'Распространяет Vandrel, бесплатно' >/dev/null
# Any key that is not a modifier gives way to the game.
orca_keys space
orca_window "Гридаль v0.69 demo" >/dev/null
wait_spoken '^ряд 1, столбец 1: пусто' 30 >/dev/null
GAME=$(wc -l <"$SPOKEN")

RESULTS='Вы победили|Вы проиграли|Ничья'
ended() { tail -n +"$((GAME + 1))" "$SPOKEN" | grep -qE "^notification ($RESULTS)|^ ?($RESULTS)\\.?\$"; }
step_done() { ended || [ "$(marks)" -ge "$1" ]; }
# What the board's lines make for the player's crosses: a result, or nothing yet.
result_of() {
  awk -v s="$1" 'BEGIN { split("123 456 789 147 258 369 159 357", lines, " ")
    for (i in lines) { a = substr(s, substr(lines[i], 1, 1), 1)
      if (a != "." && a == substr(s, substr(lines[i], 2, 1), 1) && a == substr(s, substr(lines[i], 3, 1), 1)) {
        print (a == "X" ? "Вы победили" : "Вы проиграли"); exit } }
    if (index(s, ".") == 0) print "Ничья" }'
}

# The focus starts on the first cell; the player's cross goes into the first empty cell.
row=1 column=1 played=0
while ! ended; do
  board=$(heard_board)
  [ "$played" -lt 5 ] || orca_fail "no end heard after five crosses: $board"
  [ -z "$(result_of "$board")" ] || break # decided; its label is said next
  empty=$(awk -v s="$board" 'BEGIN { print index(s, ".") - 1 }')
  to_row=$((empty / 3 + 1)) to_column=$((empty % 3 + 1))
  keys=()
  for _ in $(seq $((row - to_row))); do keys+=(Up); done
  for _ in $(seq $((to_row - row))); do keys+=(Down); done
  for _ in $(seq $((column - to_column))); do keys+=(Left); done
  for _ in $(seq $((to_column - column))); do keys+=(Right); done
  if [ ${#keys[@]} -gt 0 ]; then
    orca_keys "${keys[@]}"
    wait_spoken "^ряд $to_row, столбец $to_column: пусто" >/dev/null
  fi
  row=$to_row column=$to_column
  before=$(marks)
  orca_keys space
  played=$((played + 1))
  _orca_wait_for 30 step_done $((before + 2)) || orca_fail "no mark heard after the cross on $row,$column"
  after=$(heard_board)
  [ "${after:empty:1}" = X ] || orca_fail "the cross on $row,$column was not heard there: $after"
done

_orca_wait_for 30 ended || orca_fail "no result heard: $(heard_board)"
result=$(result_of "$(heard_board)")
[ -n "$result" ] || orca_fail "the heard marks end no game: $(heard_board)"
ORCA_MARK=$GAME
n=$(spoken_count "$result")
[ "$n" -eq 1 ] || orca_fail "\"$result\" said $n times, not once"
said=$(tail -n +"$((GAME + 1))" "$SPOKEN" | grep -oE '(крестик|нолик): ряд' | wc -l)
[ "$said" -eq "$(marks)" ] || orca_fail "$(marks) marks placed, $said said: each once"
e2e_running || orca_fail "Tavrin ended"
echo "orca: Tavrin: game heard to its end: $(heard_board), $result"

# Tab on to «Выход», as heard, and Return presses it: the program ends.
exit_heard() { tail -n +"$((ORCA_MARK + 1))" "$SPOKEN" | grep -qE '^Выход push button'; }
for _ in $(seq 12); do
  spoken_mark
  orca_keys Tab
  wait_spoken 'push button|link|text' >/dev/null || orca_fail "Tab was not heard"
  exit_heard && break
done
exit_heard || orca_fail "«Выход» was not reached by Tab"
orca_keys Return
e2e_expect_exit
echo "orca: Tavrin: Return on «Выход» ended it"
sed 's/^/  | /' "$SPOKEN"
