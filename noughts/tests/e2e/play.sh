#!/usr/bin/env bash
# Gridal under Xvfb: a whole game against the computer played with the mouse, reading the
# board back from screenshots, to the box that ends it; then a game stopped half way; then the
# menu bar and a game by the keyboard.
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
click_client() { xdotool mousemove $((X + $1)) $((Y + menu + $2)) click "${3:-1}"; }
click_start() { xdotool mousemove $((X + 25)) $((Y + menu / 2)) click 1; }

# One letter per cell, read where a nought's ring is red, a cross's ground is not white.
board() {
  local shot=$WORK/board.ppm out="" format="" r c px
  import -window root "$shot" || e2e_fail "screenshot failed"
  for r in 0 1 2; do
    for c in 0 1 2; do
      px="$((X + c * 120 + 60)),$((Y + menu + r * 120 + 14))"
      format+="%[fx:int(255*p{$px}.r+.5)],%[fx:int(255*p{$px}.g+.5)],%[fx:int(255*p{$px}.b+.5)] "
    done
  done
  # One pass over the screenshot for all nine cells.
  for px in $(convert "$shot" -format "$format" info:); do
    case $px in
      255,0,0) out+=O ;;
      255,255,255) out+=. ;;
      *) out+=X ;;
    esac
  done
  echo "$out"
}
# The conditions the steps wait for.
count() { tr -cd "$1" <<<"$2" | wc -c; } # <letter> <board>
holds() { local b; b=$(board); [ "$(count O "$b")" -eq "$1" ] && [ "$(count X "$b")" -eq "$2" ]; } # <noughts> <crosses>
board_is() { [ "$(board)" = "$1" ]; }
noughts_are() { [ "$(count O "$(board)")" -eq "$1" ]; }
windows_at_least() { [ "$(windows)" -ge "$1" ]; }
# Whether the board shows a finished game: three in a row or no empty cell.
over() {
  awk -v s="$1" 'BEGIN { split("123 456 789 147 258 369 159 357", lines, " ")
    for (i in lines) { a = substr(s, substr(lines[i], 1, 1), 1)
      if (a != "." && a == substr(s, substr(lines[i], 2, 1), 1) && a == substr(s, substr(lines[i], 3, 1), 1)) exit 0 }
    exit index(s, ".") == 0 ? 0 : 1 }'
}
answered() { windows_at_least 2 || holds "$1" $(($1 + 1)); } # <noughts played>

[ "$(board)" = "........." ] || e2e_fail "the grid is not empty at start-up"
click_start
e2e_await holds 0 1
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
  e2e_await answered "$moves"
  # The box that ends the game comes after the last cross is drawn.
  over "$(board)" && e2e_await windows_at_least 2
done
import -window root "$SHOTS/Gridal-end.png"
xdotool key Return
e2e_await e2e_not windows_at_least 2
[ "$(windows)" -eq 1 ] || e2e_fail "the end box did not close"
# The box covered part of the grid; once it is gone the final position must be on view.
final_on_view() {
  local b
  b=$(board)
  [ "$(count O "$b")" -eq "$moves" ] && [ "$(count X "$b")" -ge "$moves" ] && [ "$(count X "$b")" -le $((moves + 1)) ]
}
e2e_await final_on_view
final=$(board)
echo "e2e: final position $final after $moves noughts"
noughts=$(tr -cd O <<<"$final" | wc -c) crosses=$(tr -cd X <<<"$final" | wc -c)
[ "$noughts" -eq "$moves" ] && [ "$crosses" -ge "$moves" ] && [ "$crosses" -le $((moves + 1)) ] ||
  e2e_fail "the final position $final does not hold $moves noughts and their replies"

# Clicks after the end change nothing; a new game stopped half way empties the grid.
click_client 300 300
e2e_holds 1 board_is "$final" || e2e_fail "a click after the end changed the board"
click_start
e2e_await holds 0 1
# The lowest pixel row that plays, in a top-row cell the computer's opening cross left empty.
opened=$(board) column=0
[ "${opened:0:1}" = . ] || column=1
click_client $((column * 120 + 1)) 1
e2e_await noughts_are 1
[ "$(tr -cd O <<<"$(board)" | wc -c)" -eq 1 ] || e2e_fail "the click at pixel row 1 of cell 1,$((column + 1)) did not play"
click_start
e2e_await board_is .........
[ "$(board)" = "........." ] || e2e_fail "stop did not empty the grid"
click_client 0 60
click_client 60 0
e2e_holds 1 board_is ......... || e2e_fail "a click on the edge pixels played while stopped"

# The keyboard alone. Alt and F10 show the bar's selected item; Escape and F10 again, or the
# pointer over an item, leave the bar as it was drawn.
xdotool windowfocus --sync "$id"
bar() {
  import -window root "$WORK/bar.ppm" || e2e_fail "screenshot failed"
  convert "$WORK/bar.ppm" -crop "${WIDTH}x${menu}+${X}+${Y}" +repage rgb:- | md5sum
}
bar_is() { [ "$(bar)" = "$1" ]; }
rest=$(bar)
xdotool mousemove $((X + 80)) $((Y + menu / 2))
e2e_holds 1 bar_is "$rest" || e2e_fail "the pointer over «Опции» changed the bar"
xdotool mousemove $((X + 180)) $((Y + menu + 180))
for keys in alt:Escape F10:F10; do
  open=${keys%:*} close=${keys#*:}
  xdotool key "$open"
  e2e_await e2e_not bar_is "$rest"
  ! bar_is "$rest" || e2e_fail "$open showed nothing selected on the bar"
  e2e_shot "$id" "Gridal-bar-$open"
  xdotool key "$close"
  e2e_await bar_is "$rest"
  bar_is "$rest" || e2e_fail "$open, then $close left the bar changed"
done

# Alt and Return on "СТАРТ", the arrows to an empty top-row cell, Space.
xdotool key alt Return
e2e_await holds 0 1
opened=$(board)
[ "$(tr -cd X <<<"$opened" | wc -c)" -eq 1 ] || e2e_fail "Alt, Return did not start a game: $opened"
[ "${opened:0:1}" = . ] || xdotool key Right
xdotool key space
e2e_await noughts_are 1
played=$(board)
[ "$(tr -cd O <<<"$played" | wc -c)" -eq 1 ] || e2e_fail "Space did not play a nought: $played"
e2e_shot "$id" Gridal-keyboard
xdotool key alt Return
e2e_await board_is .........
[ "$(board)" = "........." ] || e2e_fail "Alt, Return did not stop the game"

"$XWIN" close "$id"
e2e_expect_exit
echo "e2e: Gridal passed"
