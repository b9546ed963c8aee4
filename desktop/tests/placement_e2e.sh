#!/usr/bin/env bash
# Under a window manager (openbox), a window centred at its first showing and a message box over
# it are centred by their frames, title bar included; the box's long text wraps at a readable
# width. Arguments: <probe program> <xwin>
set -u
PROGRAM=$1 XWIN=$2 STAGE=/nonexistent SHOTS=${TMPDIR:-/tmp}
. "$(dirname "$0")/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT

# extents <id>: "x y width height" of the window with its frame, on the root window.
extents() {
  local x y w h l r t b
  [ -n "$1" ] || return 1
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x + 0, y + 0, w + 0, h + 0}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "${t:-}" ] && [ "$t" -gt 0 ] || return 1
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# centred_on <id> <x> <y> <width> <height>: the window's frame has its centre at the rectangle's,
# to a pixel.
centred_on() {
  local x y w h
  read -r x y w h < <(extents "$1") || return 1
  [ $(((2 * x + w - 2 * $2 - $4) ** 2)) -le 4 ] && [ $(((2 * y + h - 2 * $3 - $5) ** 2)) -le 4 ]
}

window() {
  local id
  id=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$id" ] && echo "$id"
}

e2e_start_display
e2e_start_wm
e2e_launch
e2e_until 20 window Probe >/dev/null || e2e_fail "no probe window"
probe=$(window Probe)
read -r sw sh < <(xdotool getdisplaygeometry)
e2e_until 10 centred_on "$probe" 0 0 "$sw" "$sh" ||
  e2e_fail "the window's frame is not centred on the ${sw}x$sh screen: $(extents "$probe")"
e2e_holds 1 centred_on "$probe" 0 0 "$sw" "$sh" ||
  e2e_fail "the window's frame left the middle of the screen: $(extents "$probe")"

xdotool windowfocus --sync "$probe" key b
e2e_until 20 window Box >/dev/null || e2e_fail "no message box"
box=$(window Box)
read -r px py pw ph < <(extents "$probe")
e2e_until 10 centred_on "$box" "$px" "$py" "$pw" "$ph" ||
  e2e_fail "the box's frame $(extents "$box") is not centred on the window's $px $py $pw $ph"
read -r _ _ bw bh < <(extents "$box")
[ "$bw" -lt 760 ] && [ "$bh" -gt 100 ] || e2e_fail "the box's text does not wrap at a readable width: ${bw}x$bh"
echo "e2e: window $(extents "$probe"), box $(extents "$box") on ${sw}x$sh"
xdotool windowfocus --sync "$box" key Return
e2e_until 10 e2e_not window Box || e2e_fail "the box did not close"
