# Orca for real under a private Xvfb: its own D-Bus session bus, AT-SPI bus, speech service
# and home, so nothing of the machine's own desktop, Orca or speech is touched. The speech
# service's only voice appends each text it is given to $SPOKEN, one line per text.
# The caller sets XWIN (and STAGE, PROGRAM for e2e_launch), sources this file and calls
# orca_start; orca_stop runs on exit.

. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
ORCA_DIR=$(dirname "${BASH_SOURCE[0]}")

orca_fail() {
  echo "orca: $*" >&2
  if [ -n "${SPOKEN:-}" ] && [ -f "$SPOKEN" ]; then
    echo "orca: spoken so far:" >&2
    sed 's/^/  | /' "$SPOKEN" >&2
  fi
  [ -n "${ORCA_KEEP:-}" ] && echo "orca: files kept in $ORCA_HOME" >&2
  e2e_fail "$*"
}

# _orca_wait_for <seconds> <command...>: polls until the command succeeds.
_orca_wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

_orca_speechd_config() {
  local conf=$XDG_CONFIG_HOME/speech-dispatcher
  mkdir -p "$conf/modules"
  cat >"$conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$ORCA_HOME/log"
DefaultModule tofile
DefaultLanguage "ru"
AddModule "tofile" "sd_generic" "tofile.conf"
AudioOutputMethod "alsa"
AudioALSADevice "default"
CONF
  # The module opens a sound device before it runs its command: ALSA's null device.
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
  # One call per text, however long. The generic module converts the text to its
  # language's charset (Latin-1 for an undeclared one), so both languages say UTF-8.
  cat >"$conf/modules/tofile.conf" <<CONF
GenericExecuteSynth "sleep 0.4; printf '%s\\\\n' \'\$DATA\' >>'$SPOKEN'"
GenericMaxChunkLength 100000
GenericLanguage "ru" "ru" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "ru" "MALE1" "ru"
AddVoice "en" "MALE1" "en"
DefaultVoice "ru"
CONF
}

orca_start() {
  local need
  for need in Xvfb openbox dbus-daemon speech-dispatcher xdotool xprop /usr/libexec/at-spi-bus-launcher \
    /usr/lib/speech-dispatcher-modules/sd_generic; do
    command -v "$need" >/dev/null || e2e_fail "missing $need (packages orca speech-dispatcher at-spi2-core)"
  done
  /usr/bin/python3 -c 'import orca.orca_platform' 2>/dev/null || e2e_fail "missing Orca (package orca)"
  ORCA_HOME=$(mktemp -d)
  export HOME=$ORCA_HOME/home XDG_CONFIG_HOME=$ORCA_HOME/config XDG_DATA_HOME=$ORCA_HOME/data \
    XDG_CACHE_HOME=$ORCA_HOME/cache XDG_RUNTIME_DIR=$ORCA_HOME/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" \
    "$ORCA_HOME/log"
  chmod 700 "$XDG_RUNTIME_DIR"
  SPOKEN=$ORCA_HOME/spoken.txt
  : >"$SPOKEN"
  # Settings that would otherwise go to the user's dconf stay in memory.
  export GSETTINGS_BACKEND=memory
  # Qt reports to AT-SPI without asking the bus whether a screen reader wants it.
  export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  trap orca_stop EXIT

  e2e_start_display
  # A window manager gives the windows focus and activation, which Orca follows.
  E2E_WM_LOG=$ORCA_HOME/log/openbox.log e2e_start_wm

  dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    --print-address=1 >"$ORCA_HOME/bus.address" 2>"$ORCA_HOME/log/dbus.log" &
  ORCA_DBUS_PID=$!
  _orca_wait_for 20 test -s "$ORCA_HOME/bus.address" || orca_fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$ORCA_HOME/log/atspi.log" 2>&1 &
  ORCA_ATSPI_PID=$!
  _orca_wait_for 20 _orca_atspi_up || orca_fail "the AT-SPI bus did not start"

  _orca_speechd_config
  speech-dispatcher -s -t 0 -C "$XDG_CONFIG_HOME/speech-dispatcher" -c unix_socket \
    -S "$XDG_RUNTIME_DIR/speechd.sock" -P "$ORCA_HOME/speechd.pid" \
    >"$ORCA_HOME/log/speechd.out" 2>&1 &
  ORCA_SPEECHD_PID=$!
  _orca_wait_for 20 test -S "$XDG_RUNTIME_DIR/speechd.sock" ||
    orca_fail "speech-dispatcher did not start"
  export SPEECHD_ADDRESS=unix_socket:$XDG_RUNTIME_DIR/speechd.sock

  /usr/bin/python3 "$ORCA_DIR/run_orca.py" "$XDG_DATA_HOME/orca" ${ORCA_DEBUG:+"$ORCA_HOME/orca-debug.txt"} \
    >"$ORCA_HOME/log/orca.out" 2>&1 &
  ORCA_PID=$!
  wait_spoken 'Screen reader on' 60 >/dev/null
  spoken_mark
}

# orca_launch: Orca started, then the program (PROGRAM, from STAGE) in its working folder.
orca_launch() {
  orca_start
  SHOTS=$ORCA_HOME/shots
  e2e_launch
}

# Asked of the bus itself: a call to org.a11y.Bus before the launcher owns the name would
# have the bus start a second launcher of its own.
_orca_atspi_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

# wait_spoken <extended regex> [seconds]: waits until a line spoken since the last mark
# matches; prints that line.
wait_spoken() {
  local pattern=$1 seconds=${2:-20} hit
  for _ in $(seq $((seconds * 10))); do
    hit=$(tail -n +"$((${ORCA_MARK:-0} + 1))" "$SPOKEN" | grep -E -m1 -- "$pattern") && {
      echo "$hit"
      return 0
    }
    if [ -n "${ORCA_PID:-}" ] && ! e2e_alive "$ORCA_PID"; then
      orca_fail "Orca ended while waiting for \"$pattern\""
    fi
    sleep 0.1
  done
  orca_fail "not spoken within $seconds s: \"$pattern\""
}

# spoken_in_order <extended regex...>: lines spoken since the mark match these, in this order
# (other lines may come between).
spoken_in_order() {
  local from=$((${ORCA_MARK:-0} + 1)) pattern at
  for pattern in "$@"; do
    at=$(tail -n +"$from" "$SPOKEN" | grep -E -n -m1 -- "$pattern" | cut -d: -f1)
    [ -n "$at" ] || orca_fail "not spoken in this order: $*"
    from=$((from + at))
  done
}

# spoken_mark: later waits and counts look only at what is spoken after this point.
spoken_mark() { ORCA_MARK=$(wc -l <"$SPOKEN"); }

# spoken_count <extended regex>: how many lines spoken since the mark match.
spoken_count() { tail -n +"$((${ORCA_MARK:-0} + 1))" "$SPOKEN" | grep -E -c -- "$1"; }

# orca_keys <key...>: key presses through the X server, as a user types them.
# For the noughts-and-crosses games, whose every mark is said as "крестик: ряд R, столбец C".
# heard_board: the board as heard since the game began (line GAME of the speech file), as nine
# letters, X, O or a dot; marks: how many marks that is.
heard_board() {
  local cells=......... mark r c i
  while read -r mark r c; do
    i=$(((r - 1) * 3 + c - 1))
    [ "$mark" = крестик ] && mark=X || mark=O
    cells=${cells:0:i}$mark${cells:i+1}
  done < <(tail -n +"$((GAME + 1))" "$SPOKEN" |
    grep -oE '(крестик|нолик): ряд [1-3], столбец [1-3]' | sed -E 's/: ряд |, столбец / /g')
  echo "$cells"
}
marks() { local b; b=$(heard_board); b=${b//./}; echo ${#b}; }

orca_keys() { xdotool key --delay 150 "$@"; }

orca_stop() {
  local pid
  e2e_cleanup
  e2e_kill ${ORCA_PID:-} ${ORCA_SPEECHD_PID:-} ${ORCA_ATSPI_PID:-} ${ORCA_DBUS_PID:-} ${E2E_WM_PID:-}
  for pid in ${ORCA_PID:-} ${ORCA_SPEECHD_PID:-} ${ORCA_ATSPI_PID:-} ${ORCA_DBUS_PID:-} ${E2E_WM_PID:-}; do
    _orca_wait_for 5 _orca_gone "$pid" || { e2e_child "$pid" && kill -9 "$pid" 2>/dev/null; }
  done
  [ -n "${ORCA_HOME:-}" ] && [ -z "${ORCA_KEEP:-}" ] && rm -rf "$ORCA_HOME"
  return 0
}

_orca_gone() { ! e2e_alive "$1"; }

# orca_window <caption> [seconds]: prints the id of the visible window with that caption.
# Under the window manager the windows are not children of the root, where e2e_window looks.
orca_window() {
  local id
  for _ in $(seq $((${2:-20} * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ] && {
      echo "$id"
      return 0
    }
    sleep 0.1
  done
  orca_fail "no window captioned \"$1\" appeared"
}
