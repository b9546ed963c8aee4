#!/usr/bin/env bash
# The programs as a user gets them: installed into a temporary DESTDIR and checked file by file,
# their desktop entries and metainfo validated, their libraries checked, the .deb built,
# inspected and run through lintian, then unpacked into a temporary root and each program
# started there through its launcher, from an empty folder, with XDG_DATA_HOME pointing at a
# temporary folder.
# Arguments: <packager's build folder> <xwin> <screenshot folder>
set -u
BUILD=$1 XWIN=$2 SHOTS=$3
HERE=$(cd "$(dirname "$0")" && pwd)
fail() { echo "package: $*" >&2; exit 1; }
note() { echo "package: $*"; }
TMP=$(mktemp -d)
XVFB_PID=
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# 1. cmake --install into a DESTDIR: exactly the expected files, nothing under the build tree.
DESTDIR=$TMP/destdir cmake --install "$BUILD" --prefix /usr >/dev/null || fail "cmake --install failed"
(cd "$TMP/destdir" && find . -type f -o -type l | sed 's|^\./|/|' | LC_ALL=C sort) >"$TMP/installed"
if ! diff -u "$HERE/installed-files.txt" "$TMP/installed"; then
  fail "the installed files differ from packaging/tests/installed-files.txt (above)"
fi
grep -rlF "$BUILD" "$TMP/destdir" && fail "installed files name the build folder"
note "$(wc -l <"$TMP/installed") files installed as expected"

# The run command installs the launcher and one program's component alone: each holds its
# program whole.
for program in tarvichi Dialmir Gridal Tavrin Curvina; do
  prefix=$TMP/component-$program
  for component in launcher "$program"; do
    cmake --install "$BUILD" --prefix "$prefix" --component "$component" >/dev/null ||
      fail "installing the component $component failed"
  done
  (cd "$prefix" && find . -type f | sed 's|^\./|/usr/|' | LC_ALL=C sort) >"$TMP/component"
  grep "/$program\b\|vandrel-launch\|org\.vandrel\.$program\.\|/vandrel/$program/" "$TMP/installed" |
    grep -v '/man/\|/doc/' | grep -v 'bin/dialmir-book' >"$TMP/expected-component"
  comm -23 "$TMP/expected-component" "$TMP/component" >"$TMP/missing"
  [ -s "$TMP/missing" ] && { cat "$TMP/missing"; fail "the component $program lacks the files above"; }
done
note "each program's component holds it whole"

# 2. Desktop entries and metainfo.
for entry in "$TMP"/destdir/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
done
for info in "$TMP"/destdir/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net --no-color "$info" >"$TMP/appstream.log" 2>&1 ||
    { cat "$TMP/appstream.log"; fail "appstreamcli validate: $info"; }
done
note "desktop entries and metainfo valid"

# 3. Each executable links what it uses: Qt Multimedia only in Dialmir, libjpeg only where
# JPEG pictures are shown (tarvichi).
needs() { readelf -d "$TMP/destdir/usr/bin/$1" | grep -q "NEEDED.*$2"; }
for program in tarvichi Dialmir Gridal Tavrin Curvina; do
  if [ "$program" = Dialmir ]; then needs "$program" Qt6Multimedia || fail "Dialmir lacks Qt Multimedia"
  else needs "$program" Qt6Multimedia && fail "$program links Qt Multimedia"; fi
  if [ "$program" = tarvichi ]; then needs "$program" libjpeg || fail "tarvichi lacks libjpeg"
  else needs "$program" libjpeg && fail "$program links libjpeg"; fi
done
needs dialmir-book Qt6 && fail "dialmir-book links Qt"
note "libraries as expected"

# 4. The .deb: control fields, contents, lintian.
(cd "$BUILD" && cpack -G DEB -B "$TMP/cpack" >"$TMP/cpack.log" 2>&1) || { cat "$TMP/cpack.log"; fail "cpack failed"; }
deb=$(ls "$TMP"/cpack/*.deb) || fail "cpack made no .deb"
dpkg-deb --info "$deb" >"$TMP/info"
field() { sed -n "s/^ $1: //p" "$TMP/info"; }
[ "$(field Package)" = vandrel-suite ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0-1 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
for dependency in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libjpeg62-turbo \
  libstdc++6 fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 qt6-translations-l10n; do
  [[ ", $(field Depends), " == *", $dependency"[\ ,]* ]] || fail "Depends lacks $dependency: $(field Depends)"
done
[[ "$(field Recommends)" == *qt6-wayland* ]] || fail "Recommends: $(field Recommends)"
[ -n "$(field Description)" ] || fail "no Description"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | LC_ALL=C sort >"$TMP/contents"
diff -u "$TMP/installed" "$TMP/contents" || fail "the .deb holds other files than the install"
sed -n 's/^ \(Package\|Version\|Depends\|Recommends\): /  &/p' "$TMP/info"
lintian --tag-display-limit 0 "$deb" >"$TMP/lintian" 2>&1
cat "$TMP/lintian"
grep -q '^E: ' "$TMP/lintian" && fail "lintian reports errors"
note "$(basename "$deb"): control fields and contents as expected, no lintian errors"

# 5. Unpacked and started the way the menu starts it.
dpkg-deb -x "$deb" "$TMP/root"
fdfile=$TMP/displayfd
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
[ -s "$fdfile" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$fdfile")" XDG_DATA_HOME=$TMP/xdg HOME=$TMP/home
mkdir -p "$SHOTS" "$HOME"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

start() { # <program>: from an empty folder, through the launcher as the entry's Exec says
  local empty exec
  empty=$(mktemp -d "$TMP/empty.XXXX")
  exec=$(sed -n 's/^Exec=//p' "$TMP/root/usr/share/applications/org.vandrel.$1.desktop")
  [ "$exec" = "vandrel-launch $1" ] || fail "$1: Exec=$exec"
  (cd "$empty" && exec env PATH="$TMP/root/usr/bin:$PATH" $exec >"$TMP/$1.log" 2>&1) &
  APP_PID=$!
}
stop() { # <program>: a session's SIGTERM must end it with status 0
  kill -TERM "$APP_PID"
  local status
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  wait "$APP_PID"; status=$?
  APP_PID=
  [ "$status" -eq 0 ] || { cat "$TMP/$1.log"; fail "$1 ended with status $status"; }
}
window() { "$XWIN" find "$1" 20 || fail "no window \"$1\""; }

declare -A CAPTION=([tarvichi]="Тарвичи" [Dialmir]="Dialmir v 4.0" [Gridal]="Гридаль v1.6"
  [Tavrin]="Приветствие" [Curvina]="Curvina v1.0")
for program in tarvichi Gridal Tavrin Curvina; do
  start "$program"
  id=$(window "${CAPTION[$program]}")
  sleep 0.5
  import -window "$id" "$SHOTS/installed-$program.png" || fail "$program: no screenshot"
  stop "$program"
  note "$program started from the installed package"
done
[ -f "$XDG_DATA_HOME/vandrel/Tavrin/img/krest.bmp" ] || fail "Tavrin's pictures are not in its folder"

# Dialmir: a book made through the options page lands in the user's data folder.
start Dialmir
box=$(window "Dialmir v 4.0") # the start-up sound fails: no sound device here
"$XWIN" close "$box"
sleep 1.5
main=$(window "Dialmir v 4.0")
sleep 1
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
click 100 560 # "Опции"
click 668 508 # the name field
xdotool type --delay 50 menubook
click 476 564 # "Создать"
for _ in $(seq 50); do [ -f "$XDG_DATA_HOME/vandrel/Dialmir/Data/menubook.dm" ] && break; sleep 0.1; done
[ -f "$XDG_DATA_HOME/vandrel/Dialmir/Data/menubook.dm" ] ||
  { import -window root "$SHOTS/installed-Dialmir-fail.png"; fail "no book in $XDG_DATA_HOME/vandrel/Dialmir/Data"; }
import -window root "$SHOTS/installed-Dialmir.png"
stop Dialmir
note "Dialmir made its book in $XDG_DATA_HOME/vandrel/Dialmir/Data"
note "passed"
