#!/usr/bin/env bash
# Curvina with Orca, by keys alone: the focused list heard at start, a line chosen, its
# coefficients typed, «Строить!» pressed by Return; the characteristics must be heard as they
# are written, and again when Tab reaches them. Then «Стереть», a refusal and the field it
# empties, the menus by F10, the help and the developer box, each heard.
# Arguments: <program> <stage folder> <xwin>
set -u
PROGRAM=$1 STAGE=$2 XWIN=$3
CAPTION="Curvina v1.0"
. "$(dirname "$0")/../../../tests/orca/orca_lib.sh"
orca_launch
orca_window "$CAPTION" >/dev/null
wait_spoken "^$CAPTION frame" 30 >/dev/null
# The focused list is said as the window appears, before any key (one would cut it short).
wait_spoken '^Выбирай!' >/dev/null
spoken_in_order '^Выберите из списка функцию, график которой вы хотите построить\.' \
  'editable combo box' '^Выбирай!'
spoken_mark

# The list has the focus: Down twice is the line, whose fields are b and c.
orca_keys Down Down
wait_spoken 'линейная функция' >/dev/null
orca_keys Tab
wait_spoken '^Значение b' >/dev/null
orca_keys 2 Tab
wait_spoken '^Значение c' >/dev/null
orca_keys 4 Tab
wait_spoken '^Строить! push button' >/dev/null
spoken_mark
orca_keys Return
wait_spoken '^notification Функция:линейная' >/dev/null
wait_spoken 'Ноль функции:-2' >/dev/null
wait_spoken 'Пересечение с осью y:\(0;4\)' >/dev/null
n=$(spoken_count 'Функция:линейная')
[ "$n" -eq 1 ] || orca_fail "the characteristics were said $n times, not once"

# Past «Стереть», Tab reaches them.
spoken_mark
orca_keys Tab
wait_spoken '^Стереть push button' >/dev/null
orca_keys Tab
wait_spoken 'Функция:линейная' >/dev/null

# Return on «Стереть» erases, and the focus is back on the list.
spoken_mark
orca_keys shift+Tab
wait_spoken '^Стереть push button' >/dev/null
spoken_mark
orca_keys Return
wait_spoken 'editable combo box' >/dev/null
wait_spoken '^Выбирай!' >/dev/null

# A sine with b = 0 is refused: the box is read, and then where the focus went, the emptied b.
orca_keys Down Down Down
wait_spoken 'синусоида' >/dev/null
orca_keys Tab
wait_spoken '^Значение b' >/dev/null
orca_keys 0 Tab 1 Tab
wait_spoken '^Строить! push button' >/dev/null
spoken_mark
orca_keys Return
wait_spoken '^alert Ошибка вычисления' >/dev/null
wait_spoken 'получается функция другого типа' >/dev/null
spoken_mark
orca_keys Return
wait_spoken '^Значение b text' >/dev/null

# F10 and the arrows walk the menus; the help is read in its box.
spoken_mark
orca_keys F10
wait_spoken '^График' >/dev/null
orca_keys Right
wait_spoken '^About' >/dev/null
orca_keys Down
wait_spoken '^Справка' >/dev/null
spoken_mark
orca_keys Return
wait_spoken '^alert Справка' >/dev/null
wait_spoken 'И всё!' >/dev/null
spoken_in_order '^Введите все значения в соответствующие поля' 'Для очищения нажмите кнопку' 'И всё!'
orca_keys Return
wait_spoken "^$CAPTION frame" >/dev/null

# The developer box has nothing to focus: its texts are read as it appears.
spoken_mark
orca_keys ctrl+h
wait_spoken '^Разработчик.* dialog .*Программа создана' >/dev/null
wait_spoken 'Туда и замеченные баги слать надо' >/dev/null
wait_spoken '^Vandrel' >/dev/null
orca_keys Escape
wait_spoken "^$CAPTION frame" >/dev/null
e2e_running || orca_fail "Curvina ended"
echo "orca: Curvina: characteristics, menus and boxes heard"
sed 's/^/  | /' "$SPOKEN"
