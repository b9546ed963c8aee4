#!/usr/bin/env bash
# The program on Wayland, under a headless Weston: its window is made with the caption and the
# desktop entry's id as app id, it paints, it keeps running, and a session's SIGTERM ends it
# cleanly (status 0, no protocol error, no sanitizer report).
# Arguments: <program> <stage folder> <caption> <shots folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 SHOTS=$4
NAME=$(basename "$PROGRAM")
. "$(dirname "$0")/lib.sh"
trap e2e_cleanup EXIT
e2e_start_wayland
export WAYLAND_DEBUG=client
# Qt's Wayland plugin leaves a few of libwayland-client's blocks at exit, as a bare window
# does; the leak checker needs full stacks to match them to their suppression.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
e2e_launch
log=$WORK/app.log
painted() { grep -qF "set_title(\"$CAPTION\")" "$log" && grep -q 'wl_surface@[0-9]*\.attach' "$log"; }
painted_or_ended() { painted || ! e2e_running; }
e2e_until "$E2E_TIMEOUT" painted_or_ended
painted || { tail -20 "$log" >&2; e2e_fail "no Wayland window titled \"$CAPTION\" was painted"; }
grep -qF "set_app_id(\"org.vandrel.$NAME\")" "$log" || e2e_fail "app id is not org.vandrel.$NAME"
e2e_holds 1 e2e_running || e2e_fail "the program ended by itself"
mkdir -p "$SHOTS"
e2e_wayland_shot "$NAME-wayland"
e2e_kill "$APP_PID"
e2e_expect_exit
# Requests are logged with "->"; an error event or a broken connection comes without.
if grep -iE 'protocol error|wl_display@1\.error|connection broke' "$log" | grep -qv -- '-> '; then
  e2e_fail "Wayland error in the log"
fi
echo "e2e: $NAME on Wayland passed"
