#!/usr/bin/env bash
# The packages as a user gets them, from a dpkg-buildpackage build: lintian (pedantic) and
# hardening-check clean, each package holding exactly its files, each executable linking only
# what it uses, Curvina and the games installable without a sound library; then unpacked into a
# temporary root (nothing is installed on this machine) where the package's own autopkgtests
# run, each program is started through its desktop entry, and Dialmir makes a book in
# XDG_DATA_HOME.
# Arguments: <the .changes file> <the package build's CMake folder> <screenshot folder>
set -u
CHANGES=$1 CMAKE_BUILD=$2 SHOTS=$3
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(cd "$HERE/../.." && pwd)
OUT=$(dirname "$CHANGES")
fail() { echo "package: $*" >&2; exit 1; }
note() { echo "package: $*"; }
TMP=$(mktemp -d)
# The e2e library's display and waits: each on its condition, with a time-out.
XWIN=$SOURCE/tests/e2e/xwin
source "$SOURCE/tests/e2e/lib.sh"
XVFB_PID=
APP_PID=
cleanup() {
  e2e_cleanup
  rm -rf "$TMP"
}
trap cleanup EXIT
within() { e2e_until "$@"; }

# The packages, without the debug symbols (-dbgsym), which hold only build-id files.
mapfile -t DEBS < <(sed -n '/^Files:/,/^[^ ]/s/^ .* \([^ ]*\.deb\)$/\1/p' "$CHANGES" | grep -v -- '-dbgsym_')
[ ${#DEBS[@]} -gt 0 ] || fail "$CHANGES lists no .deb"
deb() { local f; for f in "${DEBS[@]}"; do [[ $f == "$1"_* ]] && { echo "$OUT/$f"; return; }; done; fail "no package $1"; }

# 1. lintian, pedantic: no error and no warning but the one an upload without a bug number to
# close always has (overrides are in debian/*.lintian-overrides, each with its reason).
lintian --pedantic --tag-display-limit 0 "$CHANGES" >"$TMP/lintian" 2>&1 || { cat "$TMP/lintian"; fail "lintian failed"; }
cat "$TMP/lintian"
grep -E '^[EW]: ' "$TMP/lintian" | grep -v ': initial-upload-closes-no-bugs ' && fail "lintian reports errors or warnings (above)"
note "lintian --pedantic: no error, no warning"

# 2. Each package holds exactly its files.
for f in "${DEBS[@]}"; do
  package=${f%%_*}
  dpkg-deb --contents "$OUT/$f" | awk '$1 !~ /^d/ { print $6 }' | sed "s|^\./|$package /|"
done | LC_ALL=C sort >"$TMP/contents"
LC_ALL=C sort "$HERE/package-files.txt" | diff -u - "$TMP/contents" ||
  fail "the packages hold other files than packaging/tests/package-files.txt (above)"
note "each package holds its files"

# 3. Unpacked into one root; every executable hardened. Control-flow protection is not asked
# for: Debian 12's C library start files carry no CET marks, so no program linked there has it.
# Where a program makes no call that needs a run-time check, hardening-check finds "only
# unprotected functions"; that the flags reached every compile is then blhc's to say, on the
# build log (./dev runs it).
for f in "${DEBS[@]}"; do dpkg-deb -x "$OUT/$f" "$TMP/root"; done
for exe in "$TMP"/root/usr/bin/* "$TMP"/root/usr/games/*; do
  file -b "$exe" | grep -q ELF || continue
  hardening-check --nocfprotection "$exe" >"$TMP/hardening" 2>&1 && continue
  grep -q 'Fortify Source functions: no, only unprotected functions found' "$TMP/hardening" &&
    hardening-check --nocfprotection --nofortify "$exe" >/dev/null 2>&1 && continue
  cat "$TMP/hardening"
  fail "$exe is not hardened"
done
note "hardening-check: every executable hardened"

# 4. Each executable links what it uses: libjpeg only where JPEG pictures are shown (tarvichi),
# no Qt in dialmir-book. None links PulseAudio's client: Dialmir loads it when it opens its
# sound, so its package must name it.
exe() { ls "$TMP"/root/usr/{bin,games}/"$1" 2>/dev/null; }
needs() { readelf -d "$(exe "$1")" | grep -q "NEEDED.*$2"; }
for program in tarvichi Dialmir Gridal Tavrin Curvina; do
  needs "$program" libpulse && fail "$program links PulseAudio's client"
  needs "$program" Qt6Multimedia && fail "$program links Qt Multimedia"
  if [ "$program" = tarvichi ]; then needs "$program" libjpeg || fail "tarvichi lacks libjpeg"
  else needs "$program" libjpeg && fail "$program links libjpeg"; fi
done
needs dialmir-book Qt6 && fail "dialmir-book links Qt"
dpkg-deb -f "$(deb dialmir)" Depends | grep -qE '(^|, *)libpulse0($|[ ,])' ||
  fail "dialmir does not depend on libpulse0, whose client it loads"
upstream=$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Version | sed 's/-[^-]*$//')
[ "$("$TMP/root/usr/bin/dialmir-book" --version)" = "dialmir-book $upstream" ] ||
  fail "dialmir-book --version is not the package's upstream version $upstream"
for game in tarvichi Gridal Tavrin; do [ -x "$TMP/root/usr/games/$game" ] || fail "$game is not in /usr/games"; done
note "libraries as expected"

# 5. What installing one program pulls in: no sound library for Curvina and the games, no Qt at
# all for dialmir-book; and apt takes Curvina with the common package alone.
closure() { # <package file>: every package its Depends pull in, recursively
  dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/ //g' | grep -v '^vandrel-common$' |
    xargs -r apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
      --no-breaks --no-replaces --no-enhances 2>/dev/null | sed -n 's/^\([a-z0-9][^ :]*\).*/\1/p' | sort -u
}
for package in curvina tarvichi gridal tavrin; do
  closure "$(deb $package)" >"$TMP/closure"
  [ -s "$TMP/closure" ] || fail "$package: its dependencies could not be resolved"
  grep -qE '^(libpulse0|libqt6multimedia6)$' "$TMP/closure" && fail "$package pulls in a sound library"
  dpkg-deb -f "$(deb $package)" Depends | grep -q 'vandrel-common' || fail "$package lacks vandrel-common"
done
closure "$(deb dialmir-book)" | grep -q '^libqt6' && fail "dialmir-book pulls in Qt"
apt-get install --simulate --no-install-recommends "$(deb curvina)" "$(deb vandrel-common)" \
  >"$TMP/apt" 2>&1 || { cat "$TMP/apt"; fail "apt cannot install curvina with vandrel-common alone"; }
note "Curvina and the games without a sound library, dialmir-book without Qt"

# 6. The desktop entries and metainfo as installed.
for entry in "$TMP"/root/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
done
for info in "$TMP"/root/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net --no-color "$info" >"$TMP/appstream.log" 2>&1 ||
    { cat "$TMP/appstream.log"; fail "appstreamcli validate: $info"; }
  grep -q "<release version=\"$upstream\"" "$info" ||
    fail "$info: its release is not the package's upstream version"
done
note "desktop entries and metainfo valid"

# 7. The run command installs the launcher and one program's component alone: each holds its
# program whole.
for program in tarvichi Dialmir Gridal Tavrin Curvina; do
  prefix=$TMP/component-$program
  for component in launcher "$program"; do
    cmake --install "$CMAKE_BUILD" --prefix "$prefix" --component "$component" >/dev/null ||
      fail "installing the component $component failed"
  done
  [ -x "$prefix/bin/vandrel-launch" ] && { [ -x "$prefix/bin/$program" ] || [ -x "$prefix/games/$program" ]; } ||
    fail "the component $program lacks its program or the launcher"
  id=$(cd "$TMP/root/usr/share/applications" && ls | grep -i "org.vandrel.$program.desktop")
  [ -f "$prefix/share/applications/$id" ] || fail "the component $program lacks $id"
done
note "each program's component holds it whole"

# 8. The package's own autopkgtests, on the unpacked root.
for test in book-round-trip start-programs; do
  VANDREL_TEST_ROOT=$TMP/root "$SOURCE/debian/tests/$test" >"$TMP/$test.log" 2>&1 ||
    { cat "$TMP/$test.log"; fail "autopkgtest $test failed"; }
  note "autopkgtest $test passed"
done

# 9. Each program from an empty folder, through its entry's Exec line, with a screenshot.
e2e_start_display
export XDG_DATA_HOME=$TMP/xdg HOME=$TMP/home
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
  e2e_kill "$APP_PID"
  local status
  within 30 e2e_not e2e_running
  wait "$APP_PID"; status=$?
  APP_PID=
  [ "$status" -eq 0 ] || { cat "$TMP/$1.log"; fail "$1 ended with status $status"; }
}
found() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(found "$1")" ]; }
window() { # <caption>: the id of the mapped window with this caption
  within 60 shown "$1" || return 1
  found "$1"
}
shot() { [ -n "$1" ] && import -window "$1" "$TMP/shot.png" </dev/null 2>/dev/null && md5sum <"$TMP/shot.png"; }
settled() { # <window>: two screenshots in a row alike, so the window has painted
  local a b
  a=$(shot "$1") && b=$(shot "$1") && [ -n "$a" ] && [ "$a" = "$b" ]
}

declare -A CAPTION=([tarvichi]="Тарвичи" [Gridal]="Гридаль v1.6" [Tavrin]="Приветствие"
  [Curvina]="Curvina v1.0")
for program in tarvichi Gridal Tavrin Curvina; do
  start "$program"
  id=$(window "${CAPTION[$program]}") || fail "$program: no window \"${CAPTION[$program]}\""
  within 30 settled "$id" || fail "$program: its window never settled"
  import -window "$id" "$SHOTS/installed-$program.png" || fail "$program: no screenshot"
  stop "$program"
  note "$program started from the installed package"
done
[ -f "$XDG_DATA_HOME/vandrel/Tavrin/img/krest.bmp" ] || fail "Tavrin's pictures are not in its folder"

# Dialmir: a book made through the options page lands in the user's data folder.
start Dialmir
box=$(window "Dialmir v 4.0") || fail "Dialmir: no start-up box" # the sound fails: no sound device here
xdotool windowfocus --sync "$box" key Return
within 30 eval '[ -z "$(xdotool search --onlyvisible --name "^Dialmir v 4.0\$" | grep -x "$box")" ]' ||
  fail "Dialmir's start-up box stayed"
main=$(window "Dialmir v 4.0") || fail "Dialmir: no main window"
# Without a window manager Dialmir gives itself the whole screen a moment after it shows:
# a click before that lands nowhere. Wait until its frame has kept its place for a second.
within 30 e2e_steady_geometry "$main" || fail "Dialmir's window never kept its place"
within 30 settled "$main" || fail "Dialmir never settled"
changed() { [ "$(shot "$main")" != "$1" ]; }
click() { # <x> <y>: a click that changes what the window shows
  local before
  before=$(shot "$main")
  xdotool mousemove "$1" "$2" click 1
  within 30 changed "$before" ||
    { import -window root "$SHOTS/installed-Dialmir-fail.png"; fail "Dialmir: a click at $1,$2 changed nothing"; }
  within 30 settled "$main"
}
click 100 560 # "Опции"
click 668 508 # the name field
xdotool type --delay 50 menubook
xdotool mousemove 476 564 click 1 # "Создать": its answer is a box of its own
book=$XDG_DATA_HOME/vandrel/Dialmir/Data/menubook.dm
within 30 test -f "$book" ||
  { import -window root "$SHOTS/installed-Dialmir-fail.png"; fail "no book in $XDG_DATA_HOME/vandrel/Dialmir/Data"; }
import -window root "$SHOTS/installed-Dialmir.png"
stop Dialmir
note "Dialmir made its book in $XDG_DATA_HOME/vandrel/Dialmir/Data"
note "passed"
