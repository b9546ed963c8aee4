#!/usr/bin/env bash
# Idle CPU of Tavrin's game window under a private Xvfb: the splash is clicked away, the
# program is left alone, and its user+system time is read from /proc/<pid>/stat.
# Usage: idle_cpu.sh <Tavrin executable> <stage folder> [seconds, default 10] [runs, default 5]
# Prints the share of one core per run and their median.
set -eu
PROGRAM=$1 STAGE=$2 SECONDS_IDLE=${3:-10} RUNS=${4:-5}
TICKS=$(getconf CLK_TCK)

cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
XVFB_PID=$!
WORK=$(mktemp -d)
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK" "$fdfile"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fdfile")"
cp -r "$STAGE"/. "$WORK"/

shares=()
for run in $(seq "$RUNS"); do
  (cd "$WORK" && exec "$PROGRAM" >/dev/null 2>&1) &
  APP_PID=$!
  splash=$(xdotool search --sync --onlyvisible --name '^Приветствие$' | head -n1)
  sleep 0.5
  xdotool mousemove --window "$splash" 12 300 click 1
  xdotool search --sync --onlyvisible --name '^Гридаль v0.69 demo$' >/dev/null
  sleep 1 # let start-up settle
  before=$(cpu_ticks "$APP_PID")
  sleep "$SECONDS_IDLE"
  after=$(cpu_ticks "$APP_PID")
  share=$(awk -v d=$((after - before)) -v t="$TICKS" -v s="$SECONDS_IDLE" \
    'BEGIN { printf "%.2f", 100 * d / t / s }')
  echo "run $run: $share% of one core over ${SECONDS_IDLE} s ($((after - before)) ticks of 1/$TICKS s)"
  shares+=("$share")
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
  APP_PID=
done
printf '%s\n' "${shares[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median: %.2f%% of one core\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
