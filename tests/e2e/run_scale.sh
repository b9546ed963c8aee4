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
export QT_SCALE_FACTOR=${E2E_SCALE:-2}
e2e_start_display
e2e_launch
n=0
while id=$("$XWIN" find "$CAPTION" 20); do
  n=$((n + 1))
  sleep 1.5 # windows that place or maximise themselves do it after they are shown
  class=$("$XWIN" class "$id" | sed -n 2p)
  [ "$class" = "$NAME" ] || e2e_fail "window class \"$class\", expected \"$NAME\""
  e2e_shot "$id" "$NAME-scale$QT_SCALE_FACTOR-$n"
  while read -r other pid mapped _; do
    [ "$mapped" = 1 ] && [ "$pid" = "$APP_PID" ] && e2e_within_screen "$other"
  done < <("$XWIN" list)
  "$XWIN" close "$id"
  for _ in $(seq 30); do
    e2e_running || break
    "$XWIN" list | awk -v id="$id" '$1 == id && $3 == 1 { found = 1 } END { exit !found }' || break
    sleep 0.1
  done
  e2e_running || break
  [ "$n" -lt 5 ] || e2e_fail "still windows captioned \"$CAPTION\" after closing five"
done
[ "$n" -gt 0 ] || e2e_fail "no window captioned \"$CAPTION\" appeared"
e2e_expect_exit 10
echo "e2e: $NAME at scale $QT_SCALE_FACTOR passed ($n windows)"
