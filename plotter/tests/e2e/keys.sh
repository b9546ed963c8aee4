#!/usr/bin/env bash
# Curvina by the keyboard alone at twice the scale on a 1280 x 1024 screen, under a window
# manager: the window opens with its client area at the origin (the plot's left frame in
# view, though the focused list lies partly beyond it); a line chosen and typed, Return on
# «Строить!» draws it and Return on «Стереть» erases it.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
export QT_SCALE_FACTOR=2

# Under the window manager the window is no child of the root, where xwin looks.
window() {
  local id
  id=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$id" ] && echo "$id"
}
# dark <shot> <geometry>: the share of dark pixels in that part of the shot.
dark() { convert "$SHOTS/$1.png" -crop "$2" +repage -threshold 50% -negate -format '%[fx:mean]' info:; }
# The darkest of the device columns 8 to 27, where the plot's left frame stands (8 logical
# pixels in, two device pixels wide) while the client area is at its origin.
frame_column() {
  local x best=0 d
  for x in $(seq 8 27); do
    d=$(dark "$1" "1x800+$x+80")
    best=$(awk -v a="$best" -v b="$d" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$best"
}
more() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
plot=800x800+0+80
# plot_is <shot> <darker|lighter> <darkness>: a new screenshot's plot against a darkness.
plot_is() {
  import -window "$id" "$SHOTS/$1.png" 2>/dev/null || return 1
  if [ "$2" = darker ]; then more "$(dark "$1" $plot)" "$3"; else more "$3" "$(dark "$1" $plot)"; fi
}

e2e_start_display
e2e_start_wm
e2e_launch
e2e_until "$E2E_TIMEOUT" window "$CAPTION" >/dev/null || e2e_fail "no window captioned \"$CAPTION\""
id=$(window "$CAPTION")
e2e_settled "$id"
xdotool windowfocus --sync "$id"
e2e_shot "$id" Curvina-keys-start >/dev/null
column=$(frame_column Curvina-keys-start)
more "$column" 0.7 || e2e_fail "the plot's left frame is not in view at start (darkest column $column)"

# The list has the focus: Down twice is the line y = 2x + 4, whose fields are b and c.
xdotool key --delay 100 Down Down Tab 2 Tab 4 Tab
e2e_shot "$id" Curvina-keys-typed >/dev/null
typed=$(dark Curvina-keys-typed $plot)
xdotool key Return
e2e_until "$E2E_TIMEOUT" plot_is Curvina-keys-built darker "$typed" ||
  e2e_fail "Return on «Строить!» drew no curve"
built=$(dark Curvina-keys-built $plot)
xdotool key Tab Return
e2e_until "$E2E_TIMEOUT" plot_is Curvina-keys-erased lighter "$built" ||
  e2e_fail "Return on «Стереть» did not erase the curve"
e2e_running || e2e_fail "Curvina ended"
echo "e2e: Curvina by keys at scale 2 passed (left frame column $column)"
