# Shared steps of the end-to-end scripts: a private Xvfb, a fresh working folder filled from
# the program's stage folder, the program started there, and checks on its windows.
# The caller sets PROGRAM STAGE XWIN SHOTS and a NAME for files.

e2e_fail() { echo "e2e: $*" >&2; [ -n "${DISPLAY:-}" ] && "$XWIN" list >&2; exit 1; }

e2e_start_display() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fdfile" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  [ -s "$fdfile" ] || e2e_fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
}

# A headless Weston with its own runtime folder, for the Wayland runs. Pixman renders, so
# that weston-screenshooter (allowed by --debug) can take screenshots.
e2e_start_wayland() {
  RUNTIME=$(mktemp -d)
  chmod 700 "$RUNTIME"
  export XDG_RUNTIME_DIR=$RUNTIME
  weston --backend=headless-backend.so --use-pixman --socket=wayland-e2e --idle-time=0 \
    --debug --width=1280 --height=1024 >"$RUNTIME/weston.log" 2>&1 &
  WESTON_PID=$!
  for _ in $(seq 100); do [ -S "$RUNTIME/wayland-e2e" ] && break; sleep 0.1; done
  [ -S "$RUNTIME/wayland-e2e" ] || { cat "$RUNTIME/weston.log" >&2; e2e_fail "weston did not start"; }
  export WAYLAND_DISPLAY=wayland-e2e QT_QPA_PLATFORM=wayland
  unset DISPLAY
}

# e2e_wayland_shot <file name>: a screenshot of the whole Weston output.
e2e_wayland_shot() {
  local dir file="$SHOTS/$1.png" colours
  dir=$(mktemp -d)
  (cd "$dir" && env -u WAYLAND_DEBUG timeout 20 weston-screenshooter) || e2e_fail "weston-screenshooter failed"
  mv "$dir"/wayland-screenshot-*.png "$file" || e2e_fail "no Wayland screenshot"
  rmdir "$dir"
  colours=$(convert "$file" -format '%k' info:)
  [ "$colours" -gt 1 ] || e2e_fail "the Wayland output is blank in $file"
  echo "e2e: $1: $colours colours in $file"
}

e2e_cleanup() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${WESTON_PID:-}" ] && kill "$WESTON_PID" 2>/dev/null
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
  [ -n "${RUNTIME:-}" ] && rm -rf "$RUNTIME"
}

# Starts the program in a new working folder; its output goes to $WORK/app.log.
e2e_launch() {
  WORK=$(mktemp -d)
  [ -d "$STAGE" ] && cp -r "$STAGE"/. "$WORK"/
  mkdir -p "$SHOTS"
  (cd "$WORK" && exec "$PROGRAM" >"$WORK/app.log" 2>&1) &
  APP_PID=$!
}

# e2e_window <caption> [seconds]: prints the window id once it is on screen.
e2e_window() {
  "$XWIN" find "$1" "${2:-20}" || e2e_fail "no window captioned \"$1\" appeared"
}

# e2e_shot <window id> <file name>: a screenshot that must show more than one colour.
e2e_shot() {
  local file="$SHOTS/$2.png" colours
  sleep 0.5 # let the first paint land
  import -window "$1" "$file" || e2e_fail "screenshot of $1 failed"
  colours=$(convert "$file" -format '%k' info:)
  [ "$colours" -gt 1 ] || e2e_fail "window $1 is blank ($colours colour) in $file"
  echo "e2e: $2: $colours colours in $file"
}

# e2e_running: whether the program still runs. kill -0 alone would also find it once it has
# ended, until it is waited for.
e2e_running() {
  local stat
  stat=$(ps -o stat= -p "$APP_PID" 2>/dev/null) || return 1
  [ -n "$stat" ] && [[ "$stat" != Z* ]]
}

# e2e_expect_exit [seconds]: the program must end by itself with status 0.
e2e_expect_exit() {
  local status
  for _ in $(seq $((${1:-10} * 10))); do
    e2e_running || break
    sleep 0.1
  done
  e2e_running && e2e_fail "the program did not end"
  wait "$APP_PID"; status=$?
  APP_PID=
  if [ "$status" -ne 0 ]; then
    cat "$WORK/app.log" >&2
    e2e_fail "the program ended with status $status"
  fi
  if grep -q 'Sanitizer' "$WORK/app.log"; then
    cat "$WORK/app.log" >&2
    e2e_fail "sanitizer report"
  fi
}

# e2e_within_screen <window id>: the window lies wholly on the screen.
e2e_within_screen() {
  local x y w h sw sh
  read -r x y w h < <("$XWIN" geometry "$1") || e2e_fail "no geometry for window $1"
  read -r sw sh < <("$XWIN" screen)
  [ -n "${sw:-}" ] || e2e_fail "cannot read the screen size"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ]; then
    e2e_fail "window $1 at $x,$y size ${w}x$h leaves the ${sw}x$sh screen"
  fi
  echo "e2e: window $1 at $x,$y size ${w}x$h lies within ${sw}x$sh"
}

# e2e_pixel <png> <x> <y>: the colour of one pixel of a screenshot as "r,g,b".
e2e_pixel() {
  convert "$1" -format '%[fx:round(255*p{'"$2,$3"'}.r)],%[fx:round(255*p{'"$2,$3"'}.g)],%[fx:round(255*p{'"$2,$3"'}.b)]' info:
}

# e2e_count_windows <caption>: how many windows with that caption are on screen.
e2e_count_windows() {
  "$XWIN" list | awk -v c="$1" '$3 == 1 { $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == c) n++ } END { print n + 0 }'
}
