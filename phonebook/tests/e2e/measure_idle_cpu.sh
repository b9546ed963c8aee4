#!/usr/bin/env bash
# Idle CPU of Dialmir with a book in use: the program under its own Xvfb, the start-up box
# dismissed, then its user and system time over a quiet stretch read from /proc/<pid>/stat.
# Usage: measure_idle_cpu.sh <Dialmir> <stage folder> <xwin> [seconds, default 10]
# Prints the share of one core, in per cent.
set -u
PROGRAM=$1 STAGE=$2 XWIN=$3 SECONDS_IDLE=${4:-10}
SHOTS=$(mktemp -d)
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$SHOTS"' EXIT

e2e_start_display
WORK=$(mktemp -d)
cp -r "$STAGE"/. "$WORK"/
# A book of 1,000 records and the configuration that chooses it.
head -c $((546 * 1000)) /dev/zero >"$WORK/Data/home.dm"
python3 - "$WORK" <<'PY'
import sys
base = sys.argv[1]
def field(text, capacity):
    data = text.encode('cp1251')[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))
with open(base + '/Data/Config.cfg', 'wb') as f:
    f.write(field(base + '/Data/home.dm', 100) + field('home.dm', 100))
PY
mkdir -p "$SHOTS"
(cd "$WORK" && exec "$PROGRAM" >"$WORK/app.log" 2>&1) &
APP_PID=$!

# Dismiss the start-up box (no sound device) and wait for the main window.
shown() { ids=$("$XWIN" list | awk -v pid="$APP_PID" '$2 == pid && $3 == 1 {print $1}'); [ -n "$ids" ]; }
e2e_until "$E2E_TIMEOUT" shown || e2e_fail "Dialmir showed no window"
for id in $ids; do
  width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
  [ "${width:-0}" -lt 800 ] && "$XWIN" close "$id"
done
sleep 3 # part of the measure: start-up and the first paints settle before the quiet stretch

# utime + stime in clock ticks, and the finer run time of all threads in nanoseconds.
ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }
nanos() { cat /proc/"$APP_PID"/task/*/schedstat | awk '{sum += $1} END {print sum}'; }
hz=$(getconf CLK_TCK)
before=$(ticks) before_ns=$(nanos)
start=$(date +%s.%N)
sleep "$SECONDS_IDLE"
after=$(ticks) after_ns=$(nanos)
end=$(date +%s.%N)
e2e_running || { cat "$WORK/app.log"; e2e_fail "Dialmir ended during the measurement"; }
python3 -c "
span = $end - $start
print(f'idle CPU over {span:.1f} s: {100 * ($after - $before) / $hz / span:.2f}% of one core '
      f'from /proc/stat ticks, {100 * ($after_ns - $before_ns) / 1e9 / span:.3f}% from schedstat')"
