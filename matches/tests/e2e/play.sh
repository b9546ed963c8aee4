#!/usr/bin/env bash
# tarvichi under Xvfb: "Новая" chosen from the menu with the keyboard, a refused move and its
# box, then a whole game against the computer typed into the fields, reading the counters
# back from screenshots, until the winner label shows; then the window is closed.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
. "$(dirname "$0")/board.sh"
trap e2e_cleanup EXIT
e2e_start_display
e2e_launch
id=$(e2e_window "$CAPTION") || exit 1
e2e_shot "$id" tarvichi-start

board_locate "$id"
boxes() { e2e_count_windows "$CAPTION"; }

[ "$(read_counts)" = 55555 ] || e2e_fail "the counters do not all show 5 at start-up"

# "Новая"; the computer opens.
new_game
opened=$(read_counts)
[ "$opened" != 55555 ] || e2e_fail "no opening move after Новая"
e2e_shot "$id" tarvichi-opened
compare -metric AE "$SHOTS/tarvichi-start.png" "$SHOTS/tarvichi-opened.png" null: 2>/dev/null &&
  e2e_fail "the window looks the same after Новая"

# A count field emptied is refused in the error report; the game goes on after it.
move 1 ""
[ "$(boxes)" -eq 2 ] || e2e_fail "no error box for an empty count"
import -window root "$SHOTS/tarvichi-refused.png"
xdotool key Return
e2e_await e2e_not boxes_up
[ "$(boxes)" -eq 1 ] || e2e_fail "the error box did not close"
# The box covered part of the board, which is painted again once it is gone.
e2e_await eval '[ "$(read_counts 2>/dev/null)" = "$opened" ]'
[ "$(read_counts)" = "$opened" ] || e2e_fail "a refused move changed the counters"

# Take one match from the first filled box each turn, until the winner is announced.
moves=$(play_to_the_end) || exit 1
e2e_shot "$id" tarvichi-end
echo "e2e: tarvichi: game over after $moves moves of player 1"

"$XWIN" close "$id"
e2e_expect_exit
echo "e2e: tarvichi passed"
