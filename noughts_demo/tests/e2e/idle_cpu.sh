#!/usr/bin/env bash
# Idle CPU of Tavrin's game window under a private Xvfb: the splash is clicked away, the
# program is left alone, and its user+system time is read from /proc/<pid>/stat.
# Usage: idle_cpu.sh <Tavrin executable> <stage folder> <xwin> [seconds, default 10] [runs, default 5]
# Prints the share of one core per run and their median.
set -u
PROGRAM=$(realpath "$1") STAGE=$2 XWIN=$(realpath "$3") SECONDS_IDLE=${4:-10} RUNS=${5:-5}
SHOTS=$(mktemp -d)
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$SHOTS"' EXIT
TICKS=$(getconf CLK_TCK)

cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }

e2e_start_display
shares=()
for run in $(seq "$RUNS"); do
  e2e_launch
  splash=$(e2e_window "Приветствие") || exit 1
  e2e_until "$E2E_TIMEOUT" e2e_painted "$splash" "$SHOTS/splash.png" || e2e_fail "the splash was not painted"
  xdotool mousemove --window "$splash" 12 300 click 1
  e2e_window "Гридаль v0.69 demo" >/dev/null || exit 1
  sleep 1 # part of the measure: start-up settles before the quiet stretch
  before=$(cpu_ticks "$APP_PID")
  sleep "$SECONDS_IDLE"
  after=$(cpu_ticks "$APP_PID")
  e2e_running || e2e_fail "Tavrin ended during the measurement"
  share=$(awk -v d=$((after - before)) -v t="$TICKS" -v s="$SECONDS_IDLE" \
    'BEGIN { printf "%.2f", 100 * d / t / s }')
  echo "run $run: $share% of one core over ${SECONDS_IDLE} s ($((after - before)) ticks of 1/$TICKS s)"
  shares+=("$share")
  e2e_kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null
  APP_PID=
  rm -rf "$WORK"
  WORK=
done
printf '%s\n' "${shares[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median: %.2f%% of one core\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
