#!/usr/bin/env bash
# Dialmir's main window at the scales 1, 1.25, 1.5 and 2, under a window manager (openbox) and
# without one. Under the manager: the window opens maximised with its title bar on the screen
# and stays so; restored it keeps one size, and the manager offers neither resizing nor
# maximising; the confirmation stays above the main window when the user clicks into it.
# Without a manager: the window fills the screen itself. Each run ends through "Выйти".
# Only X tools look at the windows: xdotool, xprop, xwininfo.
# Arguments: <program> <stage folder> <screenshot folder> [scales...]
set -u
PROGRAM=$1 STAGE=$2 SHOTS=$3
shift 3
SCALES=("$@")
[ ${#SCALES[@]} -gt 0 ] || SCALES=(1 1.25 1.5 2)
CAPTION="Dialmir v 4.0"
CONFIRM="Внимание!!!"
. "$(dirname "$0")/../../../tests/e2e/lib.sh"

e2e_fail() {
  echo "e2e: ${RUN:-}: $*" >&2
  [ -n "${DISPLAY:-}" ] && xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
    echo "  window $id: $(xdotool getwindowname "$id" 2>/dev/null) $(geometry "$id")" >&2
  done
  exit 1
}

stop_run() {
  e2e_cleanup
  APP_PID= XVFB_PID= WORK= E2E_WM_PID=
}
trap stop_run EXIT

# geometry <id>: "x y width height" of the client area, in screen pixels.
geometry() {
  xwininfo -id "$1" 2>/dev/null | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2}
    END {print x + 0, y + 0, w + 0, h + 0}'
}

screen_size() { xwininfo -root | awk -F: '/^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print w + 0, h + 0}'; }

# frame <id>: "left right top bottom" of the manager's frame around it.
frame() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,; }

has_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q "$2"; }

maximised() { has_state "$1" _NET_WM_STATE_MAXIMIZED_VERT && has_state "$1" _NET_WM_STATE_MAXIMIZED_HORZ; }

# The window and its frame, title bar included, lie on the screen.
framed_on_screen() {
  local x y w h l r t b sw sh
  read -r x y w h < <(geometry "$1")
  read -r l r t b < <(frame "$1")
  read -r sw sh < <(screen_size)
  [ -n "${t:-}" ] && [ "$t" -gt 0 ] && [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] &&
    [ $((x + w + r)) -le "$sw" ] && [ $((y + h + b)) -le "$sh" ]
}

maximised_on_screen() { maximised "$1" && framed_on_screen "$1"; }

centred() {
  local x y w h sw sh
  read -r x y w h < <(geometry "$1")
  read -r sw sh < <(screen_size)
  [ $(((2 * x + w - sw) / 3)) -eq 0 ] && [ $(((2 * y + h - sh) / 3)) -eq 0 ]
}

# At a fractional scale Qt rounds logical pixels: a pixel more or less is the screen's size.
fills_screen() {
  local x y w h sw sh
  read -r x y w h < <(geometry "$1")
  read -r sw sh < <(screen_size)
  [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ $(((w - sw) * (w - sw))) -le 1 ] && [ $(((h - sh) * (h - sh))) -le 1 ]
}

# visible_window <caption> [other than id]: the id of a mapped window of the program.
visible_window() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null); do
    [ "$id" != "${2:-}" ] && { echo "$id"; return 0; }
  done
  return 1
}

gone() { ! xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$2\$" 2>/dev/null | grep -qx "$1"; }

await_window() { # <caption> [other than id]
  local id
  e2e_until 20 visible_window "$@" >/dev/null || e2e_fail "no window \"$1\""
  id=$(visible_window "$@") && echo "$id"
}

# click_at <id> <x> <y>: a click at the window's own logical point.
click_at() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove "$(awk -v a="$x" -v p="$2" -v s="$SCALE" 'BEGIN {print int(a + p * s)}')" \
    "$(awk -v a="$y" -v p="$3" -v s="$SCALE" 'BEGIN {print int(a + p * s)}')" click 1
}

# above <upper id> <lower id>: the manager stacks the first above the second.
above() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d , | tr ' ' '\n' |
    awk -v up="$(printf '0x%x' "$1")" -v low="$(printf '0x%x' "$2")" '
      $0 == up {u = NR} $0 == low {l = NR} END {exit !(u && l && u > l)}'
}

allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "$2"; }

one_run() { # <scale> <wm|nowm>
  SCALE=$1 RUN="scale $1, $2"
  local box main confirm x y w h l r t b size
  e2e_start_display
  if [ "$2" = wm ]; then
    e2e_start_wm
  fi
  QT_SCALE_FACTOR=$SCALE e2e_launch

  # No sound device here: the start-up box comes first, answered from the keyboard.
  box=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$box" key Return
  e2e_until 10 gone "$box" "$CAPTION" || e2e_fail "the start-up box stayed"
  main=$(await_window "$CAPTION" "$box") || exit 1

  if [ "$2" = wm ]; then
    e2e_until 20 maximised_on_screen "$main" ||
      e2e_fail "not maximised with its frame on the screen: $(geometry "$main"), frame $(frame "$main")"
    # Where the manager maximised it, the window leaves it so.
    e2e_holds 1.5 maximised_on_screen "$main" ||
      e2e_fail "the maximised window left the screen or its state: $(geometry "$main")"
  else
    e2e_until 20 fills_screen "$main" || e2e_fail "the window does not fill the screen: $(geometry "$main")"
    e2e_holds 1 fills_screen "$main" || e2e_fail "the window left the screen's size"
  fi
  e2e_shot "$main" "Dialmir-$2-scale$SCALE"

  if [ "$2" = wm ]; then
    # Restored by a double click on the title bar: one fixed size, nothing to resize or
    # maximise it with.
    read -r x y w h < <(geometry "$main")
    read -r l r t b < <(frame "$main")
    xdotool mousemove $((x + w / 2)) $((y - t / 2)) click --repeat 2 --delay 100 1
    e2e_until 10 sh -c "! xprop -id $main _NET_WM_STATE | grep -q MAXIMIZED" ||
      e2e_fail "a double click on the title bar did not restore the window"
    e2e_until 10 sh -c "! xprop -id $main _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_RESIZE" ||
      e2e_fail "restored, the window may be resized: $(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)"
    allowed "$main" _NET_WM_ACTION_MAXIMIZE && e2e_fail "restored, the window may be maximised"
    xprop -id "$main" WM_NORMAL_HINTS | grep -q 'minimum size' || e2e_fail "no fixed size hints"
    framed_on_screen "$main" || e2e_fail "restored, the frame leaves the screen: $(geometry "$main")"
    read -r x y w h < <(geometry "$main")
    size="$w $h"
    # A drag on the frame's lower right corner changes nothing.
    xdotool mousemove $((x + w)) $((y + h)) mousedown 1 mousemove $((x + w + 80)) $((y + h + 60)) mouseup 1
    e2e_holds 0.5 sh -c "xwininfo -id $main | awk -F: '/^ *Width/ {w = \$2} /^ *Height/ {h = \$2} END {exit !(w + 0 == $w && h + 0 == $h)}'" ||
      e2e_fail "the restored window was resized from $size to $(geometry "$main")"
    e2e_shot "$main" "Dialmir-restored-scale$SCALE"
  fi

  # "Выход" by the keyboard from "Добавить", then "Найти" clicked in the main window, which the
  # manager raises: the confirmation stays in front of it. Where the pages scroll (they do
  # not fit the window), "Найти" is chosen by the keyboard after a click on the menu right of
  # its items.
  click_at "$main" 100 108
  xdotool key Down Down Down Down Down
  confirm=$(await_window "$CONFIRM") || exit 1
  e2e_until 5 centred "$confirm" || e2e_fail "the confirmation is not centred: $(geometry "$confirm")"
  read -r x y w h < <(geometry "$main")
  if awk -v w="$w" -v h="$h" -v s="$SCALE" 'BEGIN {exit !(w / s >= 1018 && h / s >= 737)}'; then
    click_at "$main" 100 212
  else
    click_at "$main" 348 250
    xdotool key Up Up Up Up
  fi
  if [ "$2" = wm ]; then
    e2e_until 5 sh -c "xprop -root _NET_ACTIVE_WINDOW | grep -q $(printf '0x%x' "$main")" ||
      e2e_fail "the click did not make the main window active"
    # Many managers raise a window clicked into; openbox leaves that to its bindings.
    xdotool windowraise "$main"
    e2e_holds 1 above "$confirm" "$main" || e2e_fail "the confirmation went below the main window"
    e2e_shot "$confirm" "Dialmir-confirm-scale$SCALE"
  fi
  visible_window "$CONFIRM" >/dev/null || e2e_fail "the confirmation left the screen"
  click_at "$confirm" 120 112 # "Выйти"
  e2e_expect_exit 10
  echo "e2e: Dialmir at $RUN passed"
  PASSED=$((PASSED + 1))
  stop_run
}

PASSED=0
for scale in "${SCALES[@]}"; do
  one_run "$scale" wm
  one_run "$scale" nowm
done
[ "$PASSED" -eq $((2 * ${#SCALES[@]})) ] || e2e_fail "$PASSED of $((2 * ${#SCALES[@]})) runs passed"
echo "e2e: Dialmir under a window manager and without one passed at scales ${SCALES[*]}"
