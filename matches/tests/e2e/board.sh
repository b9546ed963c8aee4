# tarvichi's board as the e2e scripts see it: clicks in the client area, the five counters
# read back from a screenshot as seven-segment digits, moves typed into player 1's fields.
# Sourced after tests/e2e/lib.sh; board_locate <window id> first sets X Y WIDTH HEIGHT and
# the height of the menu bar. Files go to $WORK.

board_locate() {
  eval "$(xdotool getwindowgeometry --shell "$1")" # X Y WIDTH HEIGHT
  [ "$WIDTH" -eq 689 ] || e2e_fail "the window is $WIDTH pixels wide, not 689"
  menu=$((HEIGHT - 449)) # the client area is 689 x 449 under the menu bar
  [ "$menu" -gt 0 ] || e2e_fail "no menu bar above the board"
}

click_client() { xdotool mousemove $((X + $1)) $((Y + menu + $2)) click 1; }
pixel() { e2e_pixel "$1" $((X + $2)) $((Y + menu + $3)); } # <shot> <client x> <client y>
red() { local r g b; IFS=, read -r r g b <<<"$1"; [ "$r" -gt 140 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ]; }

# The five counters, read as seven-segment digits.
counters=(232,104 320,104 416,104 272,272 376,272)
segments=(12,4 17,8 17,17 12,20 7,17 7,8 12,12)
declare -A digit_of=([abcdef]=0 [bc]=1 [abdeg]=2 [abcdg]=3 [bcfg]=4 [acdfg]=5)
# snap: a screenshot into $WORK/screen.ppm for the readers below (a PPM is quick to write).
snap() { import -window root "$WORK/screen.ppm" || e2e_fail "screenshot failed"; }
# read_counts [-]: the five digits, from a new screenshot or with "-" from the last one.
read_counts() {
  local shot=$WORK/screen.ppm format="" out="" k s i=0 seen
  [ "${1:-}" = - ] || snap
  for k in "${counters[@]}"; do
    for s in 0 1 2 3 4 5 6; do
      local at="$((X + ${k%,*} + ${segments[s]%,*})),$((Y + menu + ${k#*,} + ${segments[s]#*,}))"
      format+="%[fx:int(255*p{$at}.r+.5)],%[fx:int(255*p{$at}.g+.5)],%[fx:int(255*p{$at}.b+.5)] "
    done
  done
  # One pass over the screenshot for all 35 samples.
  local samples=($(convert "$shot" -format "$format" info:))
  for k in "${counters[@]}"; do
    seen=""
    for s in 0 1 2 3 4 5 6; do
      red "${samples[i]}" && seen+=$(printf "\\x$(printf %x $((97 + s)))")
      i=$((i + 1))
    done
    [ -n "${digit_of[$seen]:-}" ] || e2e_fail "counter at $k shows no digit (segments '$seen')"
    out+=${digit_of[$seen]}
  done
  echo "$out"
}
# Whether "Ходить" is enabled in the last screenshot: its caption is dark then, light grey
# while the computer plays.
move_enabled() {
  convert "$WORK/screen.ppm" -crop 40x12+$((X + 112))+$((Y + menu + 366)) +repage -colorspace gray \
    -format '%[fx:minima]' info: | awk '{ exit !($1 < 0.3) }'
}
boxes_up() { [ "$(e2e_count_windows "$CAPTION")" -ge 2 ]; }
# The move came back: a box, the winner, or the counters changed with player 1 to move again.
moved() { # <counters before>
  local counts
  boxes_up && return
  snap
  winner_shown - || { counts=$(read_counts - 2>/dev/null) && [ "$counts" != "$1" ] && move_enabled; }
}
opened() { local counts; snap && counts=$(read_counts - 2>/dev/null) && [ "$counts" != 55555 ] && move_enabled; }
winner_shown() { # [-]: the winner label's sky-blue ground
  [ "${1:-}" = - ] || snap
  [ "$(pixel "$WORK/screen.ppm" 172 380)" = "166,202,240" ]
}
type_field() { # <client x> <client y> <text>
  click_client "$1" "$2"
  xdotool key End BackSpace
  [ -z "$3" ] || xdotool type "$3"
}
move() {
  local before
  before=$(read_counts)
  type_field 76 146 "$1"
  type_field 76 210 "$2"
  click_client 132 372
  e2e_await moved "$before"
}

# "Игра" with the mouse, then "Новая" with the keyboard.
new_game() {
  click_client 20 $((-menu / 2))
  xdotool key Down Return
  e2e_await opened
}

# Takes one match from the first filled box each turn, until the winner is announced;
# prints the number of moves.
play_to_the_end() {
  local moves=0 counts first
  until winner_shown; do
    counts=$(read_counts)
    [ "$counts" != 00000 ] || e2e_fail "the board is empty but no winner is shown"
    [ "$moves" -lt 25 ] || e2e_fail "no end after 25 moves: $counts"
    first=$(awk -v s="$counts" 'BEGIN { for (i = 1; i <= 5; i++) if (substr(s, i, 1) != "0") { print i; exit } }')
    move "$first" 1
    moves=$((moves + 1))
  done
  [ "$(read_counts)" = 00000 ] || e2e_fail "a winner is shown with matches on the board"
  echo "$moves"
}
