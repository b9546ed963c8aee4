#!/usr/bin/env bash
# Dialmir with Orca, driven by keys alone: the focused control heard as the window opens; a
# book created on the options page and the answer heard; «Выход» chosen and the
# confirmation's question and focused button heard once each while it stays up.
# Arguments: <case> <program> <stage folder> <xwin>
set -u
CASE=$1 PROGRAM=$2 STAGE=$3 XWIN=$4
CAPTION="Dialmir v 4.0"
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"

# With a sound service the start-up sound plays and the window opens with no box before it;
# without one, the sound fails and its box, read as an alert, comes first.
if [ "$CASE" = start ]; then
  orca_start
  e2e_start_pulse "$XDG_RUNTIME_DIR"
  SHOTS=$ORCA_HOME/shots
  e2e_launch
else
  orca_launch
  wait_spoken "^alert $CAPTION" 30 >/dev/null
  wait_spoken 'Не удалось воспроизвести звук' >/dev/null
  wait_spoken '^OK push button' >/dev/null
  spoken_mark
  orca_keys Return
  wait_spoken '^Добавить' 30 >/dev/null
fi

# said_since <regex>: a line said since the mark matches.
said_since() { tail -n +"$((ORCA_MARK + 1))" "$SPOKEN" | grep -qE -- "$1"; }
# tab_to <regex>: Tab until the control Orca names matches, at most ten times.
tab_to() {
  for _ in $(seq 10); do
    spoken_mark
    orca_keys Tab
    _orca_wait_for 10 said_since . || orca_fail "nothing said after Tab"
    _orca_wait_for 2 said_since "$1" && return 0
  done
  orca_fail "Tab did not reach \"$1\""
}

case $CASE in
start)
  # As the window appears, its focused control is said, once, and no box came before it.
  wait_spoken '^Добавить' 30 >/dev/null
  e2e_holds 2 true
  n=$(spoken_count '^Добавить')
  [ "$n" -eq 1 ] || orca_fail "«Добавить» said $n times at start, not once"
  [ "$(spoken_count '^alert')" -eq 0 ] || orca_fail "a box came at start"
  ;;
create)
  # The menu's fourth item below «Добавить» is «Опции».
  orca_keys Down Down Down Down
  wait_spoken '^Опции' >/dev/null
  tab_to '^Название'
  orca_keys p r o b a
  tab_to '^Создать'
  spoken_mark
  orca_keys space
  wait_spoken "^alert $CAPTION" >/dev/null
  wait_spoken '^Книга создана!?\.?$' >/dev/null
  orca_keys Return
  [ -n "$(find "$WORK" -iname 'proba.*' -type f)" ] || orca_fail "no book file was written: $(find "$WORK")"
  ;;
exit)
  orca_keys Down Down Down Down Down
  wait_spoken '^alert Внимание!!!' >/dev/null
  # The question, then the focused button, each once, with nothing pressed meanwhile: a key
  # would cut short what is still to be said. Its timer raises it again and again meanwhile.
  wait_spoken '^Выйти push button' >/dev/null
  spoken_in_order '^alert Внимание!!!' '^Вы уверены\??\.?$' '^Выйти push button'
  e2e_holds 2 true
  n=$(spoken_count 'Вы уверены')
  [ "$n" -eq 1 ] || orca_fail "«Вы уверены?» said $n times, not once"
  n=$(spoken_count '^Выйти')
  [ "$n" -eq 1 ] || orca_fail "«Выйти» said $n times as the confirmation came, not once"
  orca_keys Tab
  wait_spoken '^Остаться push button' >/dev/null
  orca_keys Escape
  wait_spoken '^Добавить' >/dev/null
  ;;
*)
  orca_fail "no such case: $CASE"
  ;;
esac
e2e_running || orca_fail "Dialmir ended"
echo "orca: Dialmir: $CASE: heard"
sed 's/^/  | /' "$SPOKEN"
