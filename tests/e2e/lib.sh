# Shared steps of the end-to-end scripts: a private Xvfb, a fresh working folder filled from
# the program's stage folder, the program started there, and checks on its windows.
# The caller sets PROGRAM STAGE XWIN SHOTS and a NAME for files.
# Nothing waits a fixed time: every step waits for its condition, looking again every
# E2E_POLL seconds, and gives up after E2E_TIMEOUT seconds (generous: the machine may be busy).

E2E_POLL=${E2E_POLL:-0.05}
E2E_TIMEOUT=${E2E_TIMEOUT:-30}

# The programs get a session bus that is not there. Without one named, libdbus forks to launch
# one when Qt's accessibility bridge asks for it; under AddressSanitizer that child can block
# for good on an allocator lock another thread held at the fork, and the program with it, before
# its first window. Nor should a test reach the bus of the desktop it runs in. The screen
# reader's tests start a bus of their own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/e2e-session-bus

e2e_fail() {
  echo "e2e: $*" >&2
  [ -n "${DISPLAY:-}" ] && "$XWIN" list >&2
  [ -s "${WORK:-}/app.log" ] && { echo "e2e: the program's output:" >&2; tail -20 "$WORK/app.log" >&2; }
  exit 1
}

e2e_now_us() { echo "${EPOCHREALTIME/./}"; }

# e2e_until <seconds> <command...>: runs the command until it succeeds (status 0) or the
# seconds are over (status 1); it runs at least once.
e2e_until() {
  local deadline
  deadline=$(($(e2e_now_us) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1e6 }')))
  shift
  until "$@"; do
    [ "$(e2e_now_us)" -lt "$deadline" ] || return 1
    sleep "$E2E_POLL"
  done
}

e2e_not() { ! "$@"; }

# e2e_await <command...>: waits at most E2E_TIMEOUT seconds for the command to succeed; the
# caller's own check then tells what did not come.
e2e_await() { e2e_until "$E2E_TIMEOUT" "$@" || :; }

# e2e_holds <seconds> <command...>: the command succeeds all through the seconds. For the
# checks that something does not happen; a slow machine can only make them miss a fault.
e2e_holds() {
  local deadline
  deadline=$(($(e2e_now_us) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1e6 }')))
  shift
  while [ "$(e2e_now_us)" -lt "$deadline" ]; do
    "$@" || return 1
    sleep "$E2E_POLL"
  done
}

# A private Xvfb on a free display, numbered at random: the lowest free number that -displayfd
# alone would take is often one whose server (another test's) is still going away, and whose
# late removal of its socket leaves the new server unreachable. A server whose display a client
# cannot reach is replaced by a new one. And a number is not taken again within half an hour
# (claimed in a folder of the user's): with a hundred servers in a run, two alike at random
# are likely. Without -noreset the server resets when its last client leaves, and drops a
# client that connects just then: a program started right after a wait's last look at the
# screen found no display (22 of 300 back-to-back connections failed so, none with -noreset).
E2E_DISPLAY_CLAIMS=${E2E_DISPLAY_CLAIMS:-/tmp/vandrel-e2e-displays-$(id -u)}
e2e_start_display() {
  local fdfile try number
  mkdir -p "$E2E_DISPLAY_CLAIMS" 2>/dev/null
  find "$E2E_DISPLAY_CLAIMS" -mindepth 1 -maxdepth 1 -mmin +30 -exec rmdir {} + 2>/dev/null
  for try in $(seq 1 20); do
    number=$((100 + RANDOM % 30000))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    mkdir "$E2E_DISPLAY_CLAIMS/$number" 2>/dev/null || continue
    fdfile=$(mktemp)
    Xvfb ":$number" -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
      3>"$fdfile" 2>"$fdfile.log" &
    XVFB_PID=$!
    # Ready once it writes its number; gone at once when the number was taken after all.
    e2e_until "$E2E_TIMEOUT" e2e_display_settled "$fdfile" || { cat "$fdfile.log" >&2; e2e_fail "Xvfb did not start"; }
    if [ -s "$fdfile" ]; then
      export DISPLAY=":$(head -n1 "$fdfile")"
      if e2e_until 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
        rm -f "$fdfile" "$fdfile.log"
        return
      fi
      echo "e2e: display $DISPLAY cannot be reached (try $try); Xvfb said:" >&2
      cat "$fdfile.log" >&2
    fi
    e2e_kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    rm -f "$fdfile" "$fdfile.log"
  done
  unset DISPLAY
  e2e_fail "no Xvfb display could be reached"
}
e2e_display_settled() { [ -s "$1" ] || ! e2e_alive "$XVFB_PID"; }

# A window manager (openbox) on the display, up once it names itself on the root window.
# Started again should it end before it is up (on a loaded machine it once did, unseen).
# Its log goes to the file named by E2E_WM_LOG, or is dropped.
e2e_start_wm() {
  local try
  for try in 1 2 3; do
    openbox --sm-disable >"${E2E_WM_LOG:-/dev/null}" 2>&1 &
    E2E_WM_PID=$!
    e2e_until "$E2E_TIMEOUT" e2e_wm_settled
    e2e_wm_up && return 0
    echo "e2e: the window manager did not start (try $try)" >&2
    [ -n "${E2E_WM_LOG:-}" ] && cat "$E2E_WM_LOG" >&2
    e2e_kill "$E2E_WM_PID"
    wait "$E2E_WM_PID" 2>/dev/null
  done
  E2E_WM_PID=
  e2e_fail "the window manager did not start"
}
e2e_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_wm_settled() { e2e_wm_up || ! e2e_alive "$E2E_WM_PID"; }

# e2e_start_pulse [runtime folder]: a PulseAudio server of the test's own, as a desktop's sound
# service, with one null sink ("null", whose monitor "null.monitor" records what is played).
# Its socket goes into the folder given, else into a new runtime folder of the test's own.
e2e_start_pulse() {
  command -v pulseaudio >/dev/null || e2e_fail "missing pulseaudio (package pulseaudio)"
  if [ -n "${1:-}" ]; then
    export XDG_RUNTIME_DIR=$1
  else
    RUNTIME=$(mktemp -d)
    chmod 700 "$RUNTIME"
    export XDG_RUNTIME_DIR=$RUNTIME
  fi
  # Without rewinds, so that its monitor records the start of a sound too.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --load="module-null-sink norewinds=1" \
    --load=module-native-protocol-unix >"$XDG_RUNTIME_DIR/pulse.log" 2>&1 &
  E2E_PULSE_PID=$!
  e2e_until "$E2E_TIMEOUT" test -S "$XDG_RUNTIME_DIR/pulse/native" ||
    e2e_fail "PulseAudio did not start: $(cat "$XDG_RUNTIME_DIR/pulse.log")"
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
  e2e_until "$E2E_TIMEOUT" test -S "$RUNTIME/wayland-e2e" || { cat "$RUNTIME/weston.log" >&2; e2e_fail "weston did not start"; }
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

# e2e_child <pid>: whether the process is still a child of this shell, running or ended but
# not yet waited for. The shell waits for an ended child by itself, and its number is then
# free: in a full test run numbers came round again every 16 s, so a kill of a number kept
# from earlier may hit another test's process (its X server, say). Sets E2E_CHILD_STAT to the
# process's state as ps shows it.
e2e_child() {
  local parent
  read -r E2E_CHILD_STAT parent < <(ps -o stat=,ppid= -p "${1:-none}" 2>/dev/null) || return 1
  [ "$parent" = "$$" ] || [ "$parent" = "$BASHPID" ]
}

# e2e_kill <pid...>: a SIGTERM to each that is still a child of this shell.
e2e_kill() {
  local pid
  for pid; do
    e2e_child "$pid" && kill "$pid" 2>/dev/null
  done
  return 0
}

e2e_cleanup() {
  e2e_kill "${APP_PID:-}" "${E2E_WM_PID:-}" "${E2E_PULSE_PID:-}" "${XVFB_PID:-}" "${WESTON_PID:-}"
  # Waited for, so that its display number is free when the next test asks for one.
  [ -n "${E2E_PULSE_PID:-}" ] && wait "$E2E_PULSE_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && wait "$XVFB_PID" 2>/dev/null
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
  "$XWIN" find "$1" "${2:-$E2E_TIMEOUT}" || e2e_fail "no window captioned \"$1\" appeared"
}

# e2e_mapped <window id>: whether the window is on screen.
e2e_mapped() {
  "$XWIN" list | awk -v id="$1" '$1 == id && $3 == 1 { found = 1 } END { exit !found }'
}

# e2e_gone <window id> [seconds]: waits until the window has left the screen.
e2e_gone() {
  e2e_until "${2:-$E2E_TIMEOUT}" e2e_not e2e_mapped "$1"
}

# e2e_settled <window id>: waits until the window's place and size have stayed the same for a
# second, as a window that places or maximises itself after it is shown has then done.
e2e_settled() {
  e2e_until "$E2E_TIMEOUT" e2e_steady_geometry "$1" || e2e_fail "window $1 kept moving"
}
e2e_steady_geometry() {
  local first
  first=$("$XWIN" geometry "$1") && e2e_holds 1 e2e_geometry_is "$1" "$first"
}
e2e_geometry_is() { [ "$("$XWIN" geometry "$1")" = "$2" ]; }

# e2e_painted <window id> <file>: a screenshot of the window into the file once it shows more
# than one colour and two shots in a row agree, so that a paint under way is not taken.
e2e_painted() {
  local last="${2%.png}.last.png"
  import -window "$1" "$last" 2>/dev/null || return 1
  import -window "$1" "$2" 2>/dev/null || return 1
  [ "$(convert "$2" -format '%k' info:)" -gt 1 ] && compare -metric AE "$last" "$2" null: 2>/dev/null
  local same=$?
  rm -f "$last"
  return $same
}

# e2e_shot <window id> <file name>: a settled screenshot that must show more than one colour.
e2e_shot() {
  local file="$SHOTS/$2.png" colours
  e2e_until "$E2E_TIMEOUT" e2e_painted "$1" "$file" || {
    [ -f "$file" ] || e2e_fail "screenshot of $1 failed"
    colours=$(convert "$file" -format '%k' info:)
    [ "$colours" -gt 1 ] || e2e_fail "window $1 is blank ($colours colour) in $file"
    e2e_fail "window $1 kept changing for $E2E_TIMEOUT s"
  }
  colours=$(convert "$file" -format '%k' info:)
  echo "e2e: $2: $colours colours in $file"
}

# e2e_running: whether the program still runs.
e2e_running() { e2e_alive "$APP_PID"; }
# e2e_alive <pid>: a child of this shell that has not ended. kill -0 alone would also find it
# once it has ended, until it is waited for, and then another process given its number.
e2e_alive() { e2e_child "$1" && [[ "$E2E_CHILD_STAT" != Z* ]]; }

# e2e_expect_exit [seconds]: the program must end by itself with status 0.
e2e_expect_exit() {
  local status
  e2e_until "${1:-$E2E_TIMEOUT}" e2e_not e2e_running || e2e_fail "the program did not end"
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

# e2e_frame <window id>: "x y width height" of the window with the window manager's frame around
# it, on the root window; fails while it has no frame.
e2e_frame() {
  local x y w h l r t b
  [ -n "$1" ] || return 1
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x + 0, y + 0, w + 0, h + 0}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "${t:-}" ] && [ "$t" -gt 0 ] || return 1
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# e2e_frame_centred_on <window id> <x> <y> <width> <height> [pixels]: the window's frame has its
# centre at the rectangle's, to a pixel or to the pixels given.
e2e_frame_centred_on() {
  local x y w h tolerance=$((4 * ${6:-1} * ${6:-1}))
  read -r x y w h < <(e2e_frame "$1") || return 1
  [ $(((2 * x + w - 2 * $2 - $4) ** 2)) -le "$tolerance" ] &&
    [ $(((2 * y + h - 2 * $3 - $5) ** 2)) -le "$tolerance" ]
}
