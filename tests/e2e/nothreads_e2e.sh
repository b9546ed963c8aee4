#!/usr/bin/env bash
# A program started where no thread can be made (its user's process limit reached) starts all
# the same: the threads that give its start a head start are optional. Root is not held to
# the limit, so as root the program runs as nobody, from a copy in a folder open to it.
# Arguments: <program> [<folder of the files it ships>]
set -u
PROGRAM=$1 STAGE=${2:-}
fail() {
  echo "e2e: $(basename "$PROGRAM") with no thread to spare: $*" >&2
  exit 1
}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
[ -n "$STAGE" ] && cp -r "$STAGE"/. "$WORK"/
cp "$PROGRAM" "$WORK/program"
run=(prlimit --nproc=1)
if [ "$(id -u)" = 0 ]; then
  chmod -R a+rwX "$WORK"
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc=1)
fi
# Offscreen, so that no X server need take the nobody user's connection; a start-up box (no
# sound server here) keeps the program running as its window would.
(cd "$WORK" && env HOME="$WORK" XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen \
  timeout 4 "${run[@]}" ./program >"$WORK/out" 2>&1)
rc=$?
[ "$rc" = 124 ] || fail "ended with status $rc within 4 s: $(head -c 2000 "$WORK/out")"
! grep -q "terminate called" "$WORK/out" || fail "$(head -c 2000 "$WORK/out")"
echo "e2e: $(basename "$PROGRAM") runs with no thread to spare"
