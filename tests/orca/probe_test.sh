#!/usr/bin/env bash
# What Orca says of the pieces every program's windows share, shown by a small probe window:
# a one-word message box, a start-up box, a read-only memo read line by line, a link label
# and an announcement.
# Arguments: <case> <probe> <xwin>
set -u
CASE=$1 PROBE=$2 XWIN=$3
. "$(dirname "$0")/orca_lib.sh"
orca_start

probe() {
  "$PROBE" "$@" >"$ORCA_HOME/probe.out" 2>&1 &
  APP_PID=$!
}
window_up() {
  orca_window "Проба" >/dev/null
  wait_spoken '^Начать push button' >/dev/null
  spoken_mark
}
# sentinel: moves the focus to the last button and waits until Orca has said so, so
# that all said before it is in the file.
sentinel() {
  orca_keys shift+Tab
  wait_spoken '^Дальше push button' >/dev/null
}

case $CASE in
box)
  probe box "Ничья"
  window_up
  orca_keys space
  wait_spoken '^alert Итог'
  wait_spoken '^Ничья\.?$'
  wait_spoken '^OK push button'
  orca_keys Return
  wait_spoken '^Начать push button' >/dev/null
  ;;
startbox)
  probe startbox "Книга создана!"
  orca_window "Итог" >/dev/null
  wait_spoken '^alert Итог'
  wait_spoken '^Книга создана!?\.?$'
  orca_keys Return
  window_up
  ;;
memo)
  probe memo
  window_up
  orca_keys Tab
  wait_spoken '^read only text'
  wait_spoken '^Первая строка'
  for line in Вторая Третья; do
    spoken_mark
    orca_keys Down
    wait_spoken "^$line строка"
  done
  spoken_mark
  orca_keys ctrl+Home
  wait_spoken '^Первая строка'
  # Still read-only: a typed letter changes nothing, the selected line reads as before.
  spoken_mark
  orca_keys x shift+End
  wait_spoken '^Первая строка'
  ;;
link)
  probe link
  window_up
  orca_keys Tab
  wait_spoken '^vandrel@example\.org link'
  orca_keys Return
  _orca_wait_for 10 grep -q 'link pressed' "$ORCA_HOME/probe.out" ||
    orca_fail "Return on the link did not follow it"
  # The press a screen reader offers follows it too.
  said=$(/usr/bin/python3 "$(dirname "$0")/atspi_do.py" orca_probe vandrel@example.org press) ||
    orca_fail "no press action over AT-SPI: $said"
  [ "$said" = "link: press setfocus" ] || orca_fail "over AT-SPI the link is \"$said\""
  _orca_wait_for 10 test "$(grep -c 'link pressed' "$ORCA_HOME/probe.out")" -eq 2 ||
    orca_fail "the press action did not follow the link"
  ;;
announce)
  text="Компьютер взял 2 спички из коробка 3"
  probe announce "$text"
  window_up
  orca_keys space
  wait_spoken "$text"
  sentinel
  n=$(spoken_count "$text")
  [ "$n" -eq 1 ] || orca_fail "the announcement was said $n times, not once"
  # The same text again, as when the same move is made twice, is said again.
  orca_keys Tab
  wait_spoken '^Начать push button' >/dev/null
  spoken_mark
  orca_keys space
  wait_spoken "$text"
  ;;
announce_step)
  # The player's mark and the computer's answer in one step, then the result's box: a
  # screen reader cuts one announcement short with the next, so both marks must be heard
  # in the one announcement, and the box after it.
  probe announce "крестик: ряд 1, столбец 1" "нолик: ряд 2, столбец 2" box
  window_up
  orca_keys space
  wait_spoken '^Ничья\.?$'
  # Orca says the joined texts as two sentences.
  spoken_in_order '^notification крестик: ряд 1, столбец 1' '^ ?нолик: ряд 2, столбец 2' \
    '^alert Итог' '^Ничья'
  ;;
*)
  orca_fail "no such case: $CASE"
  ;;
esac
e2e_running || orca_fail "the probe ended"
if grep -q 'Sanitizer' "$ORCA_HOME/probe.out"; then
  cat "$ORCA_HOME/probe.out" >&2
  orca_fail "sanitizer report"
fi
echo "orca: $CASE: heard"
sed 's/^/  | /' "$SPOKEN"
