#!/usr/bin/env bash
# tarvichi at rest under a private Xvfb: the share of one core it takes and how often it wakes
# over a quiet stretch in each state (no game, a game waiting for the human after the
# computer's opening move, a game over), and its resident set against a bare Qt window of
# the same size. One launch per run walks the three states; figures are medians over runs.
# Usage: idle_cpu.sh <tarvichi> <stage folder> <xwin> <bare window> [seconds, default 10]
#                        [runs, default 5]
# Targets: at most 0.3 % of one core in every state, resident set at most 1.25 x the bare one.
set -u
PROGRAM=$(realpath "$1") STAGE=$(realpath -m "$2") XWIN=$(realpath "$3") BARE=$(realpath "$4")
SECONDS_IDLE=${5:-10} RUNS=${6:-5}
CAPTION="Тарвичи"
SHOTS=$(mktemp -d)
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
. "$(dirname "$0")/board.sh"
trap 'e2e_cleanup; rm -rf "$SHOTS" "$RESULTS"' EXIT
RESULTS=$(mktemp)

# Run time of all threads in nanoseconds, and context switches (each one a wake-up or a
# preemption), from /proc.
nanos() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
switches() {
  cat /proc/"$1"/task/*/status |
    awk '/^(non)?voluntary_ctxt_switches/ { sum += $2 } END { print sum }'
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# measure <state>: CPU share and wake-ups over the quiet stretch, and the resident set.
measure() {
  local n0 s0 t0 n1 s1 t1
  sleep 2 # part of the measure: paints and the one-shot steps settle before the quiet stretch
  n0=$(nanos "$APP_PID") s0=$(switches "$APP_PID") t0=$(date +%s.%N)
  sleep "$SECONDS_IDLE"
  n1=$(nanos "$APP_PID") s1=$(switches "$APP_PID") t1=$(date +%s.%N)
  e2e_running || e2e_fail "tarvichi ended during the measurement"
  awk -v state="$1" -v n="$((n1 - n0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" \
    -v rss="$(rss_kb "$APP_PID")" 'BEGIN {
      span = t1 - t0
      printf "%s cpu %.3f wakeups %.1f rss %d\n", state, 100 * n / 1e9 / span, s / span, rss
    }' | tee -a "$RESULTS"
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

e2e_start_display

for run in $(seq "$RUNS"); do
  # The yardstick first, alone, with its first paint done.
  "$BARE" >/dev/null 2>&1 &
  bare_pid=$!
  "$XWIN" find "bare window" 20 >/dev/null || e2e_fail "the bare window did not appear"
  sleep 2 # part of the measure, as for tarvichi below
  echo "bare rss $(rss_kb "$bare_pid")" | tee -a "$RESULTS"
  e2e_kill "$bare_pid"; wait "$bare_pid" 2>/dev/null

  e2e_launch
  id=$(e2e_window "$CAPTION") || exit 1
  board_locate "$id"
  echo "run $run:"
  measure no-game
  new_game # the computer opens; then player 1 is to move
  [ "$(read_counts)" != 55555 ] || e2e_fail "no opening move after Новая"
  measure waiting
  play_to_the_end >/dev/null || exit 1
  measure game-over
  "$XWIN" close "$id"
  e2e_expect_exit 10
  rm -rf "$WORK"
  WORK=
done

echo "medians over $RUNS runs of ${SECONDS_IDLE} s:"
bare=$(awk '$1 == "bare" { print $3 }' "$RESULTS" | median)
for state in no-game waiting game-over; do
  cpu=$(awk -v s=$state '$1 == s { print $3 }' "$RESULTS" | median)
  wakeups=$(awk -v s=$state '$1 == s { print $5 }' "$RESULTS" | median)
  rss=$(awk -v s=$state '$1 == s { print $7 }' "$RESULTS" | median)
  awk -v s=$state -v c="$cpu" -v w="$wakeups" -v r="$rss" -v b="$bare" 'BEGIN {
    printf "%-9s %.3f%% of one core, %.1f wake-ups/s, resident %.1f MiB = %.3f x the bare window (%.1f MiB)\n",
      s, c, w, r / 1024, r / b, b / 1024 }'
done
