#!/usr/bin/env bash
# The start-up sound's player against a real PulseAudio server (a null sink, recorded through
# its monitor): tones of each sample size, channel count and rate are heard for as long and
# at the pitch they were written; formats beyond any server are refused; a program ending
# mid-sound ends at once; with no server the failure is "no device". Arguments: <soundprobe>
set -u
PROBE=$1 XWIN=/bin/false
. "$(dirname "$0")/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT

e2e_start_pulse

# bits channels rate ms
for tone in "16 1 22050 600" "8 1 11025 500" "16 2 44100 700" "32 1 48000 400" "16 6 96000 300"; do
  read -r bits channels rate ms <<<"$tone"
  out=$("$PROBE" play $tone) || e2e_fail "probe failed on $tone: $out"
  read -r word heard hz <<<"$out"
  [ "$word" = heard ] || e2e_fail "$bits-bit, $channels channel(s), $rate Hz: $out"
  # The pitch tells sample format, rate and channels were read as written.
  [ "$heard" -ge $((ms - 60)) ] && [ "$heard" -le $((ms + 60)) ] && [ "$hz" -ge 485 ] && [ "$hz" -le 515 ] ||
    e2e_fail "$bits-bit, $channels channel(s), $rate Hz, $ms ms at 500 Hz: heard $heard ms at $hz Hz"
  echo "e2e: $bits-bit, $channels channel(s), $rate Hz: heard $heard ms of $ms at $hz Hz"
done

# Opened ahead, a tone sounds only once played (300 ms later), and as it would have.
out=$("$PROBE" ahead 16 2 44100 600) || e2e_fail "probe failed opening ahead: $out"
read -r word heard hz from onset <<<"$out"
[ "$word" = heard ] && [ "$heard" -ge 540 ] && [ "$heard" -le 660 ] && [ "$hz" -ge 485 ] &&
  [ "$hz" -le 515 ] && [ "$onset" -ge 250 ] || e2e_fail "opened ahead, 600 ms at 500 Hz: $out"
echo "e2e: opened ahead: heard $heard ms at $hz Hz from $onset ms"

# What no sound service takes: more channels than it has positions for, a rate beyond its own.
for tone in "16 33 22050 300" "16 1 400000 300"; do
  out=$("$PROBE" play $tone)
  [ "$out" = "failed FormatRefused" ] || e2e_fail "$tone (bits channels rate ms): \"$out\""
done

# A five-second tone and the program ending at once: the ending does not wait for the sound.
out=$("$PROBE" cut 5000) || e2e_fail "probe failed: $out"
took=$(awk '/^ended/ {print $2}' <<<"$out")
[ -n "$took" ] && [ "$took" -lt 1500 ] || e2e_fail "ending mid-sound: $out"
echo "e2e: ending mid-sound took $took ms"

out=$(PULSE_SERVER=unix:/nonexistent/socket "$PROBE" cut 300) && e2e_fail "played with no server: $out"
grep -qx 'failed NoDevice' <<<"$out" || e2e_fail "with no server: \"$out\""
echo "e2e: with no server: $(head -n1 <<<"$out")"
