#!/usr/bin/env bash
# Start-up of each program against a bare Qt window of the same size, under one private Xvfb:
# the time from exec to the program's first window mapped, and its resident memory then (the
# peak so far, VmHWM). Each run starts the program, then the bare window at the size the
# program's window had; the medians of the runs and their ratios are printed, and the median of
# each run's own start ratio, which a machine busy for a while bends less. A PulseAudio
# server with a null sink lets Dialmir play its start-up sound, as on a desktop.
# Usage: startup.sh <build folder> <barewindow> [runs, default 5] [program...]
# Programs: tarvichi Dialmir Gridal Tavrin Curvina (all by default).
set -u
# Absolute, as each program runs in a working folder of its own.
BUILD=$(realpath -- "$1") BARE=$(realpath -- "$2") RUNS=${3:-5}
shift $(($# < 3 ? $# : 3))
PROGRAMS=("$@")
[ ${#PROGRAMS[@]} -gt 0 ] || PROGRAMS=(tarvichi Dialmir Gridal Tavrin Curvina)

declare -A BINARY=([tarvichi]=matches/tarvichi [Dialmir]=phonebook/ui/Dialmir
  [Gridal]=noughts/Gridal [Tavrin]=noughts_demo/Tavrin [Curvina]=plotter/Curvina)
declare -A CAPTION=([tarvichi]="Тарвичи" [Dialmir]="Dialmir v 4.0" [Gridal]="Гридаль v1.6"
  [Tavrin]="Приветствие" [Curvina]="Curvina v1.0")

fail() { echo "startup: $*" >&2; exit 1; }
for p in "${PROGRAMS[@]}"; do
  [ -n "${BINARY[$p]:-}" ] || fail "unknown program $p"
  [ -x "$BUILD/${BINARY[$p]}" ] || fail "no $BUILD/${BINARY[$p]}"
done
[ -x "$BARE" ] || fail "no bare window program $BARE"

TMP=$(mktemp -d)
cleanup() {
  [ -n "${APP:-}" ] && kill "$APP" 2>/dev/null
  [ -n "${PULSE:-}" ] && kill "$PULSE" 2>/dev/null
  [ -n "${XVFB:-}" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# Without -noreset the server resets each time a program leaves it, and the next start waits
# for the reset (20 ms and more, longest after Dialmir): the figures counted it on both sides.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$TMP/display" 2>/dev/null &
XVFB=$!
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$TMP/display")"

export XDG_RUNTIME_DIR=$TMP/runtime HOME=$TMP/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --load=module-null-sink --load=module-native-protocol-unix >"$TMP/pulse.log" 2>&1 &
  PULSE=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || fail "PulseAudio did not start"
else
  echo "startup: no pulseaudio: Dialmir's start-up sound fails and its box comes first" >&2
fi

now_ns() { date +%s%N; }

# start_and_time <caption> <folder> <command...>: sets MS (exec to a window of that caption
# mapped), KB (VmHWM then), SIZE ("width height" of the window); the program keeps running.
start_and_time() {
  local caption=$1 folder=$2 t0 id
  shift 2
  t0=$(now_ns)
  (cd "$folder" && exec "$@" >"$TMP/app.log" 2>&1) &
  APP=$!
  id=
  for _ in $(seq 4000); do
    id=$(xdotool search --all --onlyvisible --pid "$APP" --name "^$caption\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    kill -0 "$APP" 2>/dev/null || fail "$* ended before its window showed: $(cat "$TMP/app.log")"
    sleep 0.002
  done
  [ -n "$id" ] || fail "no window \"$caption\" of $*"
  MS=$((($(now_ns) - t0) / 1000000))
  KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$APP/status")
  SIZE=$(xwininfo -id "$id" | awk -F: '/^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print w + 0, h + 0}')
}

stop_app() {
  kill "$APP" 2>/dev/null
  wait "$APP" 2>/dev/null
  APP=
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-9s %9s %9s %7s %9s %11s %11s %7s\n' program "start ms" "bare ms" ratio "run ratio" \
  "RSS KiB" "bare KiB" ratio
for p in "${PROGRAMS[@]}"; do
  stage="$BUILD/stage/$p"
  : >"$TMP/$p.times"
  for run in $(seq "$RUNS"); do
    work="$TMP/work-$p-$run"
    mkdir -p "$work"
    [ -d "$stage" ] && cp -r "$stage"/. "$work"/
    start_and_time "${CAPTION[$p]}" "$work" "$BUILD/${BINARY[$p]}"
    read -r pms pkb psize <<<"$MS $KB $SIZE"
    [ -n "${STARTUP_VERBOSE:-}" ] && echo "startup: $p run $run: $pms ms, $pkb KiB, window $psize" >&2
    stop_app
    # The bare window at the size the program's window had, in the same run.
    start_and_time "bare window" "$work" "$BARE" $psize
    echo "$pms $MS $pkb $KB" >>"$TMP/$p.times"
    stop_app
  done
  col() { awk -v c="$1" '{print $c}' "$TMP/$p.times" | median; }
  pm=$(col 1) bm=$(col 2) pk=$(col 3) bk=$(col 4)
  rr=$(awk '$2 > 0 {print $1 / $2}' "$TMP/$p.times" | median)
  printf '%-9s %9s %9s %7s %9s %11s %11s %7s\n' "$p" "$pm" "$bm" \
    "$(awk -v a="$pm" -v b="$bm" 'BEGIN {printf "%.2fx", a / b}')" \
    "$(awk -v r="$rr" 'BEGIN {printf "%.2fx", r}')" "$pk" "$bk" \
    "$(awk -v a="$pk" -v b="$bk" 'BEGIN {printf "%.2fx", a / b}')"
done
echo "medians of $RUNS runs; each program beside a bare Qt window of its window's size"
