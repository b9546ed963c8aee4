#!/usr/bin/env bash
# Dialmir for real under Xvfb: the start-up sound fails here (no sound device), so its error
# box comes first and is dismissed; then the main window is checked page by page, a book is
# created through the options page, the confirmation window is shown and dismissed (by a click,
# then by Escape), and the window is closed, which must end the program cleanly.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/../../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT

# Mapped top-level windows with this caption, as "id width".
windows_named() {
  "$XWIN" list | while read -r id pid mapped caption; do
    [ "$mapped" = 1 ] && [ "$caption" = "$1" ] || continue
    width=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')
    echo "$id ${width:-0}"
  done
}

# window_sized <caption> <small|large>: prints the id of such a window if there is one.
window_sized() {
  local id width
  while read -r id width; do
    [ -n "$id" ] || continue
    if { [ "$2" = small ] && [ "$width" -lt 800 ]; } || { [ "$2" = large ] && [ "$width" -ge 800 ]; }; then
      echo "$id"; return 0
    fi
  done < <(windows_named "$1")
  return 1
}

# wait_window <caption> <small|large> [seconds]: prints the id of such a window.
wait_window() {
  e2e_until "${3:-$E2E_TIMEOUT}" window_sized "$1" "$2" || e2e_fail "no $2 window captioned \"$1\""
}
none_named() { [ -z "$(windows_named "$1")" ]; }
fills_screen() { [ "$("$XWIN" geometry "$1")" = "0 0 $("$XWIN" screen)" ]; }
# page_is <r,g,b>: the page area of the main window shows that colour.
page_is() { import -window "$main" "$WORK/page.ppm" 2>/dev/null && [ "$(pixel "$WORK/page.ppm" 1000 720)" = "$1" ]; }

pixel() { e2e_pixel "$@"; }

expect_pixel() { # <shot name> <x> <y> <r,g,b> <what>
  local got
  got=$(pixel "$SHOTS/$1.png" "$2" "$3")
  [ "$got" = "$4" ] || e2e_fail "$5: pixel $2,$3 of $1 is $got, expected $4"
}

click() { xdotool mousemove "$1" "$2" click 1; }

e2e_start_display
e2e_launch

box=$(wait_window "$CAPTION" small) || exit 1
e2e_shot "$box" Dialmir-sound-box
"$XWIN" close "$box"

main=$(wait_window "$CAPTION" large) || exit 1
e2e_await fills_screen "$main" # half a second after it is shown
e2e_await page_is 166,202,240
e2e_shot "$main" Dialmir-add
expect_pixel Dialmir-add 1000 720 166,202,240 "the add page is sky blue"
expect_pixel Dialmir-add 200 720 0,128,128 "the menu is teal"

click 100 450 # "Справка"
e2e_await page_is 0,128,0
e2e_shot "$main" Dialmir-help
expect_pixel Dialmir-help 1000 720 0,128,0 "the help page is green"

click 100 560 # "Опции"
e2e_await page_is 255,255,220
click 668 508 # the name field
xdotool type --delay 50 e2ebook
click 476 564 # "Создать"
created=$(wait_window "$CAPTION" small) || exit 1
e2e_shot "$created" Dialmir-created-box
[ -f "$WORK/Data/e2ebook.dm" ] || e2e_fail "Создать made no Data/e2ebook.dm"
[ -s "$WORK/Data/e2ebook.dm" ] && e2e_fail "the new book is not empty"
"$XWIN" close "$created"
e2e_gone "$created" || e2e_fail "the box did not close"
e2e_shot "$main" Dialmir-options

click 100 668 # "Выход": the confirmation comes up
confirm=$(wait_window "Внимание!!!" small) || exit 1
e2e_shot "$confirm" Dialmir-confirm
click 772 537 # "Остаться"
e2e_await none_named "Внимание!!!"
none_named "Внимание!!!" || e2e_fail "Остаться left the confirmation on screen"
e2e_await page_is 166,202,240
e2e_shot "$main" Dialmir-stayed
expect_pixel Dialmir-stayed 1000 720 166,202,240 "Остаться brings the add page back"

# Again, answered from the keyboard: the confirmation has the focus, Escape means "Остаться".
click 100 668
confirm=$(wait_window "Внимание!!!" small) || exit 1
xdotool key Escape
e2e_await none_named "Внимание!!!"
none_named "Внимание!!!" || e2e_fail "Escape left the confirmation on screen"
e2e_await page_is 166,202,240
e2e_shot "$main" Dialmir-escaped
expect_pixel Dialmir-escaped 1000 720 166,202,240 "Escape brings the add page back"

"$XWIN" close "$main"
e2e_expect_exit
echo "e2e: Dialmir passed"
