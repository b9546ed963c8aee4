#!/usr/bin/env bash
# The program at twice the scale on a 1280 x 1024 screen: every window it shows with the given
# caption, one after the other as each is closed, must lie wholly on the screen, and so must
# every other window it has open then. The X11 window class must be the program's name, as its
# desktop entry's StartupWMClass says.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
NAME=$(basename "$PROGRAM")
. "$(dirname "$0")/lib.sh"
trap e2e_cleanup EXIT
e2e_closed() { ! e2e_running || ! e2e_mapped "$1"; } # <window id>
export QT_SCALE_FACTOR=${E2E_SCALE:-2}
e2e_start_display
e2e_launch
n=0
while id=$("$XWIN" find "$CAPTION" "$E2E_TIMEOUT"); do
  n=$((n + 1))
  e2e_settled "$id"
  class=$("$XWIN" class "$id" | sed -n 2p)
  [ "$class" = "$NAME" ] || e2e_fail "window class \"$class\", expected \"$NAME\""
  e2e_shot "$id" "$NAME-scale$QT_SCALE_FACTOR-$n"
  while read -r other pid mapped _; do
    [ "$mapped" = 1 ] && [ "$pid" = "$APP_PID" ] && e2e_within_screen "$other"
  done < <("$XWIN" list)
  "$XWIN" close "$id"
  e2e_until "$E2E_TIMEOUT" e2e_closed "$id" || e2e_fail "window $id stayed open"
  e2e_running || break
  [ "$n" -lt 5 ] || e2e_fail "still windows captioned \"$CAPTION\" after closing five"
done
[ "$n" -gt 0 ] || e2e_fail "no window captioned \"$CAPTION\" appeared"
e2e_expect_exit
echo "e2e: $NAME at scale $QT_SCALE_FACTOR passed ($n windows)"
