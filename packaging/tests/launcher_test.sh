#!/usr/bin/env bash
# The launcher in an installed tree of its own, with a stand-in program that reports where it
# was started: the working folder is made under XDG_DATA_HOME (or ~/.local/share), the shipped
# files are refreshed there, the user's files are never touched, and nothing in the folder can
# stop the program from starting.
# Arguments: <configured vandrel-launch>
set -u
LAUNCHER=$1
fail() { echo "launcher_test: $*" >&2; exit 1; }
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT

prefix=$ROOT/prefix
mkdir -p "$prefix/bin" "$prefix/games" "$prefix/share/vandrel/Dialmir/Data" "$prefix/share/vandrel/Tavrin/img"
# The programs it knows are those the build installs; this test needs two of them.
# Tavrin is a game, kept in games/ beside bin/.
sed -e 's/^PROGRAMS=.*/PROGRAMS="tarvichi Dialmir Gridal Tavrin Curvina"/' \
  -e 's/^GAMES=.*/GAMES="tarvichi Gridal Tavrin"/' "$LAUNCHER" >"$prefix/bin/vandrel-launch"
chmod +x "$prefix/bin/vandrel-launch"
for exe in bin/Dialmir games/Tavrin; do
  cat >"$prefix/$exe" <<'STUB'
#!/bin/sh
pwd > "$ROOT/started"
STUB
  chmod +x "$prefix/$exe"
done
printf 'icon-v2' >"$prefix/share/vandrel/Dialmir/Data/VD.ico"
printf 'wave-v2' >"$prefix/share/vandrel/Dialmir/Data/Start.wav"
for picture in krest nol Pust; do printf '%s' "$picture" >"$prefix/share/vandrel/Tavrin/img/$picture.bmp"; done
export ROOT

launch() { rm -f "$ROOT/started"; (cd "$ROOT" && "$prefix/bin/vandrel-launch" "$@"); }

# A fresh user: the folder and "Data" are made, the shipped files copied.
export XDG_DATA_HOME=$ROOT/xdg HOME=$ROOT/home
launch Dialmir || fail "Dialmir did not start"
work=$XDG_DATA_HOME/vandrel/Dialmir
[ "$(cat "$ROOT/started")" = "$work" ] || fail "started in $(cat "$ROOT/started"), not $work"
[ "$(cat "$work/Data/VD.ico")" = icon-v2 ] && [ "$(cat "$work/Data/Start.wav")" = wave-v2 ] ||
  fail "shipped files not copied"

# The user's books and configuration stay; an older shipped file is replaced, through a
# rename (a new inode), leaving no temporary file behind.
printf 'book' >"$work/Data/home.dm"
printf 'config' >"$work/Data/Config.cfg"
printf 'icon-v1' >"$work/Data/VD.ico"
before=$(stat -c %i "$work/Data/VD.ico")
launch Dialmir || fail "second start failed"
[ "$(cat "$work/Data/home.dm")" = book ] && [ "$(cat "$work/Data/Config.cfg")" = config ] ||
  fail "the user's files were touched"
[ "$(cat "$work/Data/VD.ico")" = icon-v2 ] || fail "an old shipped file was not refreshed"
[ "$(stat -c %i "$work/Data/VD.ico")" != "$before" ] || fail "the refresh wrote in place"
[ -z "$(find "$work" -name '.vandrel-launch.*')" ] || fail "a temporary file was left"

# A damaged folder never blocks the start: a FIFO, a folder and a link where shipped files go
# are left as they are.
rm "$work/Data/VD.ico" "$work/Data/Start.wav"
mkfifo "$work/Data/VD.ico"
mkdir "$work/Data/Start.wav"
timeout 10 bash -c "cd '$ROOT' && '$prefix/bin/vandrel-launch' Dialmir" || fail "a FIFO or folder blocked the start"
[ -p "$work/Data/VD.ico" ] && [ -d "$work/Data/Start.wav" ] || fail "special entries were replaced"
printf 'elsewhere' >"$ROOT/elsewhere"
rm "$work/Data/VD.ico" && ln -s "$ROOT/elsewhere" "$work/Data/VD.ico"
launch Dialmir || fail "a link blocked the start"
[ "$(cat "$ROOT/elsewhere")" = elsewhere ] || fail "the file behind a link was overwritten"

# "img" in the way as a plain file: the program still starts, the file stays.
export XDG_DATA_HOME=
mkdir -p "$HOME/.local/share/vandrel/Tavrin"
printf 'mine' >"$HOME/.local/share/vandrel/Tavrin/img"
launch Tavrin || fail "Tavrin did not start"
[ "$(cat "$ROOT/started")" = "$HOME/.local/share/vandrel/Tavrin" ] || fail "XDG_DATA_HOME unset: wrong folder"
[ "$(cat "$HOME/.local/share/vandrel/Tavrin/img")" = mine ] || fail "a file named img was replaced"
rm "$HOME/.local/share/vandrel/Tavrin/img"
XDG_DATA_HOME=relative/path launch Tavrin || fail "Tavrin did not start again"
[ "$(cat "$HOME/.local/share/vandrel/Tavrin/img/nol.bmp")" = nol ] || fail "img/ not made and filled"

# Only the programs it knows.
for bad in "" "../bin/sh" "Unknown" "Dialmir/../Tavrin"; do
  launch "$bad" 2>/dev/null && fail "started \"$bad\""
  [ $? -eq 2 ] || fail "\"$bad\": exit status not 2"
  [ -e "$ROOT/started" ] && fail "\"$bad\" ran something"
done
echo "launcher_test: passed"
