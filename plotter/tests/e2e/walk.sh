#!/usr/bin/env bash
# Curvina for real: build a parabola, clear it, open the developer box, close the main window
# (the program must go on while the box is open) and then the box (the program must end).
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_start_display
e2e_launch
id=$(e2e_window "$CAPTION") || exit 1
e2e_shot "$id" Curvina-start

# Places in the window at 100 %: the menu bar takes the first 20 pixels, then the client area
# laid out in twips (15 to a pixel). The program takes the input events in order, so one
# step need not wait for the one before unless it reads the screen.
at() { xdotool mousemove --window "$id" "$1" "$2"; }
type_into() { at 576 "$1"; xdotool click 1; xdotool type --delay 20 -- "$2"; }

# The darkness of the plot square: the share of its pixels that are not black.
plot_light() {
  convert "$SHOTS/$1.png" -crop 463x463+9+29 +repage -threshold 50% -format '%[fx:mean]' info:
}
# light_is <shot name> <less|same> <light of the empty plot>: a new screenshot's plot light.
light_is() {
  import -window "$id" "$SHOTS/$1.png" 2>/dev/null || return 1
  awk -v l="$(plot_light "$1")" -v e="$3" -v how="$2" 'BEGIN { exit !(how == "less" ? l < e : l == e) }'
}

empty=$(plot_light Curvina-start)
at 576 111; xdotool click 1; xdotool key Down # the parabola
type_into 165 1
type_into 221 -2
type_into 277 -3
at 568 400; xdotool click 1
e2e_await light_is Curvina-parabola less "$empty"
e2e_shot "$id" Curvina-parabola
drawn=$(plot_light Curvina-parabola)
awk -v e="$empty" -v d="$drawn" 'BEGIN { exit !(d < e) }' ||
  e2e_fail "no curve was drawn (plot light $drawn, empty $empty)"

at 568 456; xdotool click 1 # "Стереть"
e2e_await light_is Curvina-cleared same "$empty"
e2e_shot "$id" Curvina-cleared
cleared=$(plot_light Curvina-cleared)
[ "$cleared" = "$empty" ] || e2e_fail "the plot was not cleared ($cleared, empty $empty)"

at 300 300; xdotool key ctrl+h
box=$(e2e_window "Разработчик...") || exit 1
e2e_shot "$box" Curvina-developer
"$XWIN" close "$id"
e2e_gone "$id" || e2e_fail "the main window did not close"
e2e_holds 1 e2e_running || e2e_fail "the program ended with the developer box open"
"$XWIN" close "$box"
e2e_expect_exit
echo "e2e: Curvina passed"
