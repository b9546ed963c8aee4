#!/usr/bin/env bash
# tarvichi under a window manager (openbox), driven by the keyboard: the main window, each
# dialog at its first showing and the «Ошибка в данных» box are centred by their frames, title
# bar included; at 200 % the board scrolls only across, with no bar down its side.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder> [scale]
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5 SCALE=${6:-1}
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
export QT_SCALE_FACTOR=$SCALE

# centred_on <id> <x> <y> <width> <height>: the frame's centre is the rectangle's, to a pixel
# (to a logical pixel at 200 %, where a half pixel is rounded).
centred_on() { e2e_frame_centred_on "$@" "$SCALE"; }
# windows <caption>: the program's windows on screen with that caption, one id a line.
windows() { xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null; }
window() { local id; id=$(windows "$1" | head -n1) && [ -n "$id" ] && echo "$id"; }
keys() { xdotool windowfocus --sync "$1" && shift && xdotool key --delay 60 "$@"; }
shot() { import -window root "$SHOTS/tarvichi-frames$SCALE-$1.png"; }
# grey <x> <y>: the screen's pixel there is the light grey of a scroll bar, not the board's.
grey() {
  local r g b
  IFS=, read -r r g b < <(e2e_pixel "$SHOTS/tarvichi-frames$SCALE-main.png" "$1" "$2")
  [ "$r" -gt 180 ] && [ $(((r - g) ** 2 + (g - b) ** 2)) -lt 400 ]
}

e2e_start_display
e2e_start_wm
e2e_launch
e2e_until "$E2E_TIMEOUT" window "$CAPTION" >/dev/null || e2e_fail "no main window"
main=$(window "$CAPTION")
read -r sw sh < <(xdotool getdisplaygeometry)
e2e_until 10 centred_on "$main" 0 0 "$sw" "$sh" ||
  e2e_fail "the main window's frame $(e2e_frame "$main") is not centred on the ${sw}x$sh screen"
e2e_settled "$main"
read -r mx my mw mh < <(e2e_frame "$main")
[ "$mx" -ge 0 ] && [ "$my" -ge 0 ] && [ $((mx + mw)) -le "$sw" ] && [ $((my + mh)) -le "$sh" ] ||
  e2e_fail "the main window $mx $my $mw $mh leaves the screen"
e2e_shot "$main" "tarvichi-frames$SCALE-window" >/dev/null
shot main
read -r cx cy cw ch < <("$XWIN" geometry "$main")
if [ "$SCALE" = 2 ]; then
  grey $((cx + cw / 2)) $((cy + ch - 8)) || e2e_fail "no scroll bar across the board at 200 %"
  grey $((cx + cw - 8)) $((cy + ch / 2)) && e2e_fail "a scroll bar down the board, which fits in height"
fi

# Each dialog at its first showing, from the menu by keys; Escape closes it.
# <caption>:<screenshot name>:<keys from the opened menu bar to the item>
for dialog in "Параметры:settings:Right Down Return" "Справка:rules:Right Right Down Return" \
  "О программе...:about:Right Right Down Down Return"; do
  IFS=: read -r title name keys_to <<<"$dialog"
  read -ra path <<<"$keys_to"
  keys "$main" F10 "${path[@]}"
  e2e_until "$E2E_TIMEOUT" window "$title" >/dev/null || e2e_fail "no dialog «$title» by keys"
  id=$(window "$title")
  e2e_until 10 centred_on "$id" 0 0 "$sw" "$sh" ||
    e2e_fail "«$title» at its first showing: frame $(e2e_frame "$id") not centred on the screen"
  e2e_settled "$id"
  shot "$name"
  echo "e2e: «$title» framed at $(e2e_frame "$id")"
  keys "$id" Escape
  e2e_until "$E2E_TIMEOUT" e2e_not window "$title" || e2e_fail "«$title» did not close"
done

# A count larger than its box holds: player 1 opens, empties box 1, and asks it for one more.
keys "$main" F10 Right Down Return
e2e_until "$E2E_TIMEOUT" window "Параметры" >/dev/null || e2e_fail "no settings"
settings=$(window "Параметры")
read -r sx sy _ _ < <("$XWIN" geometry "$settings")
xdotool mousemove $((sx + (208 + 8) * SCALE)) $((sy + (280 + 8) * SCALE)) click 1 # «Противник ходит первым» off
keys "$settings" Return
e2e_until "$E2E_TIMEOUT" e2e_not window "Параметры" || e2e_fail "the settings did not close"
keys "$main" F10 Down Return
# «Новая» left the box number's digit selected: typed over, as the count after Tab. The
# computer's answer (some 30 ms) comes long before the second move reaches «Ходить».
keys "$main" 1 Tab 5 Tab Return
keys "$main" 1 Tab 1 Tab Return
boxes() { [ "$(windows "$CAPTION" | wc -l)" -ge 2 ]; }
e2e_until "$E2E_TIMEOUT" boxes || e2e_fail "no «Ошибка в данных» box"
box=$(windows "$CAPTION" | grep -vx "$main" | head -n1)
read -r px py pw ph < <(e2e_frame "$main")
e2e_until 10 centred_on "$box" "$px" "$py" "$pw" "$ph" ||
  e2e_fail "the box's frame $(e2e_frame "$box") is not centred on the window's $px $py $pw $ph"
e2e_settled "$box"
shot box
echo "e2e: main window $(e2e_frame "$main"), box $(e2e_frame "$box") on ${sw}x$sh"
keys "$box" Return
e2e_until "$E2E_TIMEOUT" e2e_not boxes || e2e_fail "the box did not close"
"$XWIN" close "$main"
e2e_expect_exit
echo "e2e: tarvichi at scale $SCALE: frames centred"
