#!/usr/bin/env bash
# Tavrin for real: the splash, a click on it, the game window, "&Заново" by its accelerator,
# one cross and the computer's answer, one cross by the keyboard, then "&Выход" and a clean exit.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT

pixel() { e2e_pixel "$@"; }
# cell_x/cell_y <cell>: the middle of its button in the game window.
cell_x() { echo $((16 + 64 * ($1 % 3) + 28)); }
cell_y() { echo $((48 + 64 * ($1 / 3) + 28)); }
# cell_is <shot name> <cell> <r,g,b> [dx]: the colour at the cell's middle, or dx to its side.
cell_is() { [ "$(pixel "$SHOTS/$1.png" $(($(cell_x "$2") + ${4:-0})) "$(cell_y "$2")")" = "$3" ]; }
# look <shot name>: a screenshot of the game window as it is now, for the waits below.
look() { import -window "$game" "$SHOTS/$1.png" 2>/dev/null; }
restarted() { look Tavrin-restarted && cell_is Tavrin-restarted 0 236,233,216; }
noughts_in() { # <shot name>: noughts off the centre
  local cell n=0
  for cell in 0 1 2 3 5 6 7 8; do
    # A nought's ring passes 16 pixels left of the cell's middle.
    cell_is "$1" "$cell" 210,20,20 -16 && n=$((n + 1))
  done
  echo "$n"
}
answered() { look Tavrin-move && cell_is Tavrin-move 4 20,60,200 && [ "$(noughts_in Tavrin-move)" -eq 1 ]; }
played() { look Tavrin-keyboard && cell_is Tavrin-keyboard "$1" 20,60,200; }

e2e_start_display
e2e_launch
splash=$(e2e_window "$CAPTION") || exit 1
shown=$EPOCHREALTIME
e2e_shot "$splash" Tavrin-splash

# A click on the splash's own surface gives way at once, before its ten seconds are over
# (counted from when the splash was found, a little after it was shown).
xdotool mousemove --window "$splash" 12 300 click 1
left=$(awk -v t0="$shown" -v t1="$EPOCHREALTIME" 'BEGIN { t = 9.5 - (t1 - t0); printf "%.2f", t > 0 ? t : 0 }')
game=$(e2e_window "Гридаль v0.69 demo" "$left") || exit 1
e2e_gone "$splash" "$left" || e2e_fail "the splash is still shown"
e2e_shot "$game" Tavrin-game
shot="$SHOTS/Tavrin-game.png"
[ "$(pixel "$shot" 12 44)" = "0,0,0" ] || e2e_fail "no black grid around the cells"
[ "$(pixel "$shot" 44 76)" != "236,233,216" ] || e2e_fail "a picture before the first restart"

# No window manager here: give the game window the keyboard, then Alt+З. xdotool has no
# key for a Cyrillic letter and binds a spare one for each press; a press that comes before
# the program has read the new binding is lost, so it is tried a few times (a second
# restart changes nothing).
xdotool mousemove --window "$game" 300 120
xdotool windowfocus --sync "$game"
for try in 1 2 3 4 5; do
  xdotool key alt+Cyrillic_ze
  e2e_until 3 restarted && break
done
echo "e2e: Alt+З pressed $try time(s)"
e2e_shot "$game" Tavrin-restarted
for cell in 0 1 2 3 4 5 6 7 8; do
  [ "$(pixel "$SHOTS/Tavrin-restarted.png" "$(cell_x $cell)" "$(cell_y $cell)")" = "236,233,216" ] ||
    e2e_fail "cell $cell does not show the empty picture after the restart"
done

# The centre cell: a blue cross, and one red nought somewhere else.
xdotool mousemove --window "$game" "$(cell_x 4)" "$(cell_y 4)" click 1
e2e_await answered
e2e_shot "$game" Tavrin-move
[ "$(pixel "$SHOTS/Tavrin-move.png" "$(cell_x 4)" "$(cell_y 4)")" = "20,60,200" ] ||
  e2e_fail "no cross on the centre cell"
noughts=$(noughts_in Tavrin-move)
[ "$noughts" -eq 1 ] || e2e_fail "the computer answered with $noughts noughts"

# The keyboard alone: the clicked cell has the focus; an arrow moves it up the middle column
# (down when the nought took the top), and Space plays the cell there.
if [ "$(pixel "$SHOTS/Tavrin-move.png" $(($(cell_x 1) - 16)) "$(cell_y 1)")" = "210,20,20" ]; then
  arrow=Down target=7
else
  arrow=Up target=1
fi
xdotool key "$arrow" space
e2e_await played "$target"
e2e_shot "$game" Tavrin-keyboard
[ "$(pixel "$SHOTS/Tavrin-keyboard.png" "$(cell_x $target)" "$(cell_y $target)")" = "20,60,200" ] ||
  e2e_fail "$arrow and Space did not play cell $target"

# "&Выход" ends the program.
xdotool mousemove --window "$game" $((392 + 37)) $((216 + 12)) click 1
e2e_expect_exit
echo "e2e: Tavrin passed"
