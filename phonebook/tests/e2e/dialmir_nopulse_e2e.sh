#!/usr/bin/env bash
# Dialmir where a sound server runs but PulseAudio's client library is not installed (the
# program loads it only to play its start-up sound): the start-up box comes first, and the
# window once the box is answered. Beside it, the same start with the library in place plays
# the sound with no box, so that the box can only come from the missing library. The library
# is hidden by a private mount over it, which needs root or a user namespace; without either
# the test is skipped. Arguments: <program> <stage folder> <xwin>
set -u
PROGRAM=$1 STAGE=$2 XWIN=$3 SHOTS=$(mktemp -d)
CAPTION="Dialmir v 4.0"
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$SHOTS" "${HIDING:-}"' EXIT

LIBRARY=$(ldconfig -p | awk '$1 == "libpulse-simple.so.0" { print $NF; exit }')
[ -n "$LIBRARY" ] || e2e_fail "libpulse-simple.so.0 is not installed"
LIBRARY=$(readlink -f "$LIBRARY")
private=(unshare --mount)
[ "$(id -u)" = 0 ] || private+=(--map-root-user)
"${private[@]}" true 2>/dev/null || { echo "e2e: no private mount to be had here: skipped"; exit 77; }

playing() { pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Dialmir"'; }
is_box() { # <id>: a window smaller than the screen; the main window fills it
  local x y w h sw sh
  read -r x y w h < <("$XWIN" geometry "$1")
  read -r sw sh < <("$XWIN" screen)
  [ "$w" -lt "$sw" ]
}

e2e_start_display
e2e_start_pulse

e2e_launch
main=$(e2e_window "$CAPTION") || exit 1
is_box "$main" && e2e_fail "with the library in place, a box came first"
e2e_until 10 playing || e2e_fail "with the library in place, no sound was played"
e2e_kill "$APP_PID"
wait "$APP_PID" 2>/dev/null
rm -rf "$WORK"
echo "e2e: Dialmir with PulseAudio's client: its sound plays and its window opens"

# The mount and the exec keep the program's process, so its windows carry its pid.
HIDING=$(mktemp -d)
cat >"$HIDING/start" <<EOF
#!/bin/sh
exec ${private[*]} sh -c 'mount --bind /dev/null "\$1" && exec "\$2"' sh "$LIBRARY" "$PROGRAM"
EOF
chmod +x "$HIDING/start"
PROGRAM=$HIDING/start
e2e_launch
box=$(e2e_window "$CAPTION") || exit 1
is_box "$box" || e2e_fail "without the library, the window came with no box before it"
playing && e2e_fail "without the library, a sound was played"
xdotool windowfocus --sync "$box" key Return
e2e_gone "$box" || e2e_fail "the box stayed"
main=$(e2e_window "$CAPTION") || exit 1
is_box "$main" && e2e_fail "after the box, no main window"
e2e_running || e2e_fail "the program ended"
echo "e2e: Dialmir without PulseAudio's client: the box first, then its window"
