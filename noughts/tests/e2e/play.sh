#!/usr/bin/env bash
# Gridal under Xvfb: a whole game against the computer played with the mouse, reading the
# board back from screenshots, to the box that ends it; then a game stopped half way.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_start_display
e2e_launch
id=$(e2e_window "$CAPTION") || exit 1
e2e_shot "$id" Gridal-start

eval "$(xdotool getwindowgeometry --shell "$id")" # X Y WIDTH HEIGHT
[ "$WIDTH" -eq 360 ] || e2e_fail "the window is $WIDTH pixels wide, not 360"
menu=$((HEIGHT - 360)) # the client area is the 360 x 360 grid under the menu bar
[ "$menu" -gt 0 ] || e2e_fail "no menu bar above the grid"
# No window manager here, so the frame is the window itself, where the design puts it.
[ "$X,$Y" = "240,116" ] || e2e_fail "the window stands at $X,$Y, not at 240,116"
if command -v xprop >/dev/null; then
  xprop -id "$id" WM_CLASS | grep -q '"Gridal", "Gridal"' ||
    e2e_fail "window class is not Gridal: $(xprop -id "$id" WM_CLASS)"
fi

windows() { e2e_count_windows "$CAPTION"; }
click_client() { xdotool mousemove $((X + $1)) $((Y + menu + $2)) click "${3:-1}"; sleep 0.3; }
click_start() { xdotool mousemove $((X + 25)) $((Y + menu / 2)) click 1; sleep 0.4; }

# One letter per cell, read where a nought's ring is red, a cross's ground is not white.
board() {
  local shot=$WORK/board.png out="" r c px
  import -window root "$shot" || e2e_fail "screenshot failed"
  for r in 0 1 2; do
    for c in 0 1 2; do
      px=$(convert "$shot" -crop "1x1+$((X + c * 120 + 60))+$((Y + menu + r * 120 + 14))" +repage \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:)
      case $px in
        255,0,0) out+=O ;;
        255,255,255) out+=. ;;
        *) out+=X ;;
      esac
    done
  done
  echo "$out"
}

[ "$(board)" = "........." ] || e2e_fail "the grid is not empty at start-up"
click_start
first=$(board)
[ "$(tr -cd X <<<"$first" | wc -c)" -eq 1 ] || e2e_fail "the computer did not open with one cross: $first"
e2e_shot "$id" Gridal-opened

# Noughts into the first empty cell, with all three buttons in turn, until a box appears.
buttons=(1 3 2) moves=0
while [ "$(windows)" -lt 2 ]; do
  cells=$(board)
  empty=$(awk -v s="$cells" 'BEGIN { print index(s, ".") - 1 }')
  [ "$empty" -ge 0 ] || e2e_fail "board full without a box: $cells"
  [ "$moves" -lt 5 ] || e2e_fail "no end after five noughts: $cells"
  click_client $((empty % 3 * 120 + 60)) $((empty / 3 * 120 + 60)) "${buttons[moves % 3]}"
  moves=$((moves + 1))
  sleep 0.3
done
import -window root "$SHOTS/Gridal-end.png"
xdotool key Return
sleep 0.5
[ "$(windows)" -eq 1 ] || e2e_fail "the end box did not close"
# The box covered part of the grid; once it is gone the final position must be on view.
final=$(board)
echo "e2e: final position $final after $moves noughts"
noughts=$(tr -cd O <<<"$final" | wc -c) crosses=$(tr -cd X <<<"$final" | wc -c)
[ "$noughts" -eq "$moves" ] && [ "$crosses" -ge "$moves" ] && [ "$crosses" -le $((moves + 1)) ] ||
  e2e_fail "the final position $final does not hold $moves noughts and their replies"

# Clicks after the end change nothing; a new game stopped half way empties the grid.
click_client 300 300
[ "$(board)" = "$final" ] || e2e_fail "a click after the end changed the board"
click_start
# The lowest pixel row that plays, in a top-row cell the computer's opening cross left empty.
opened=$(board) column=0
[ "${opened:0:1}" = . ] || column=1
click_client $((column * 120 + 1)) 1
[ "$(tr -cd O <<<"$(board)" | wc -c)" -eq 1 ] || e2e_fail "the click at pixel row 1 of cell 1,$((column + 1)) did not play"
click_start
[ "$(board)" = "........." ] || e2e_fail "stop did not empty the grid"
click_client 0 60
click_client 60 0
[ "$(board)" = "........." ] || e2e_fail "a click on the edge pixels played while stopped"

# The keyboard alone: Alt and Return on "СТАРТ", the arrows to an empty top-row cell, Space.
xdotool windowfocus --sync "$id"
xdotool key alt; sleep 0.3; xdotool key Return; sleep 0.4
opened=$(board)
[ "$(tr -cd X <<<"$opened" | wc -c)" -eq 1 ] || e2e_fail "Alt, Return did not start a game: $opened"
[ "${opened:0:1}" = . ] || xdotool key Right
xdotool key space; sleep 0.4
played=$(board)
[ "$(tr -cd O <<<"$played" | wc -c)" -eq 1 ] || e2e_fail "Space did not play a nought: $played"
e2e_shot "$id" Gridal-keyboard
xdotool key alt; sleep 0.3; xdotool key Return; sleep 0.4
[ "$(board)" = "........." ] || e2e_fail "Alt, Return did not stop the game"

"$XWIN" close "$id"
e2e_expect_exit 10
echo "e2e: Gridal passed"
