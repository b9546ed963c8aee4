#!/usr/bin/env bash
# Under a window manager (openbox), a window centred at its first showing and a message box over
# it are centred by their frames, title bar included; the box's long text wraps at a readable
# width. Arguments: <probe program> <xwin>
set -u
PROGRAM=$1 XWIN=$2 STAGE=/nonexistent SHOTS=${TMPDIR:-/tmp}
. "$(dirname "$0")/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT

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
e2e_until 10 e2e_frame_centred_on "$probe" 0 0 "$sw" "$sh" ||
  e2e_fail "the window's frame is not centred on the ${sw}x$sh screen: $(e2e_frame "$probe")"
e2e_holds 1 e2e_frame_centred_on "$probe" 0 0 "$sw" "$sh" ||
  e2e_fail "the window's frame left the middle of the screen: $(e2e_frame "$probe")"

xdotool windowfocus --sync "$probe" key b
e2e_until 20 window Box >/dev/null || e2e_fail "no message box"
box=$(window Box)
read -r px py pw ph < <(e2e_frame "$probe")
e2e_until 10 e2e_frame_centred_on "$box" "$px" "$py" "$pw" "$ph" ||
  e2e_fail "the box's frame $(e2e_frame "$box") is not centred on the window's $px $py $pw $ph"
read -r _ _ bw bh < <(e2e_frame "$box")
[ "$bw" -lt 760 ] && [ "$bh" -gt 100 ] || e2e_fail "the box's text does not wrap at a readable width: ${bw}x$bh"
echo "e2e: window $(e2e_frame "$probe"), box $(e2e_frame "$box") on ${sw}x$sh"
xdotool windowfocus --sync "$box" key Return
e2e_until 10 e2e_not window Box || e2e_fail "the box did not close"
