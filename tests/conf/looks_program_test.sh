#!/usr/bin/env bash
# How the programs' windows show, read from the screen as a new user sees
# them: the built KVRMonitor and KVRConf on a real X server (Xvfb) without a
# window manager, driven by xdotool, against kvrsim on a pseudo-terminal.
# Real time, about ten seconds.
#
#   looks_program_test.sh KVRCONF KVRMONITOR KVRSIM WINDOW_PIXELS DESKTOP_FOLDER
#
# 1. KVRMonitor with its port COM9 at a path that does not exist: the box
#    "Unable to open COM9" that comes before its main window stands in the
#    middle of the screen. The main window's title is the name of its
#    desktop entry (DESKTOP_FOLDER/kvrmonitor.desktop.in).
#    In Connection Setup the check boxes "Log data to file:" and "Show
#    unprintable characters:" show their text whole from their left edge
#    (their box stands at the right end).
# 2. A dark palette (Qt's KDE theme, with the colours of a dark colour
#    scheme in the home's kdeglobals): the help of each program, its first
#    page from the main window (F1) and the page of Connection Setup (F1
#    there), reads on the screen: on the page, text stands on its background
#    at a contrast ratio of 3 or more everywhere (window_pixels --contrast),
#    and the page is dark. Escape closes the help window over the main
#    window, Ctrl+W the one over Connection Setup, and the window under it
#    has the keys again. KVRConf's main window's title begins with the name
#    of its desktop entry; its windows open once it is connected (a link that
#    comes up closes its dialogs).
# 3. KVRConf's live value field (the wind's direction) reads at 4.5 or more
#    in that dark palette, in the light one (no desktop theme) and in the
#    dark GTK theme (Qt's gtk3 theme, GTK_THEME=Adwaita:dark).
# Every wait is for an event, each bounded. Exit status 77: skipped, Xvfb,
# xdotool or Qt's gtk3 theme (qt6-gtk-platformtheme) missing.
set -u
kvrconf=$(realpath "$1") kvrmonitor=$(realpath "$2") kvrsim=$(realpath "$3") pixels=$(realpath "$4")
desktop=$(realpath "$5")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
compgen -G "/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so" > /dev/null ||
  { echo "Qt's gtk3 theme is missing: skipped (scripts/install-deps installs qt6-gtk-platformtheme)"; exit 77; }

# rect TITLE CLASS ID: sets x, y, w, h of the control in the window map.
rect() {
  local found
  found=$(controls_of "$1" | awk -v cls="$2" -v id="$3" '$1 == cls && $2 == id { print $4, $5, $6, $7; exit }')
  [ -n "$found" ] || fail "no control $2 $3 in the map of $1"
  read -r x y w h <<< "$found"
}
entry_name() { sed -n 's/^Name=//p' "$desktop/$1.desktop.in"; }
# open_setup MAIN-TITLE KEYS BOX-TITLE: Connection Setup by its keys; without
# serial ports (KVR_SERIAL_ROOT) its port list says so in a box first.
setup_or_box() { has_window 'Connection Setup' || has_window "$1"; }
open_setup() {
  keys_to "$1" key $2
  wait_for 30 "Connection Setup or its box" setup_or_box "$3"
  has_window "$3" && keys_to "$3" key Return
  wait_for 30 "Connection Setup" has_window 'Connection Setup'
}
stop_program() { kill -TERM "$conf_pid"; wait "$conf_pid" 2>/dev/null; }

start_x
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# 1. KVRMonitor's start box, its main window's title, Connection Setup.
conf=$kvrmonitor
printf '[Ports]\r\nCOM9=/kvr-absent/tty\r\n' > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Online Monitor]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
start_conf
box='KVR Online Monitor'
wait_for 30 "the box of the port that cannot be opened" has_window "$box"
wait_for 10 "the box painted" painted "$box"
read -r _ bx by bw bh < <(top_level "$(window "$box")")
off_x=$((bx + bw / 2 - screen_w / 2)) off_y=$((by + bh / 2 - screen_h / 2))
[ ${off_x#-} -le 2 ] && [ ${off_y#-} -le 2 ] ||
  fail "the start box stands at $bx,$by (${bw}x$bh), off the screen's middle by $off_x,$off_y"
keys_to "$box" key Return
main_title='Norlume Online Monitor'
wait_for 30 "the main window" has_window "$main_title"
[ "$(entry_name kvrmonitor)" = "$main_title" ] ||
  fail "the desktop entry names KVRMonitor \"$(entry_name kvrmonitor)\", its window \"$main_title\""
open_setup "$main_title" 'alt+f Return' "$box"
wait_for 30 "Connection Setup in the window map" mapped 'Connection Setup'
wait_for 10 "Connection Setup painted" painted 'Connection Setup'
for box in 1007:'Log data to file:' 1008:'Show unprintable characters:'; do
  rect 'Connection Setup' Button "${box%%:*}"
  found=$("$pixels" --text "$x" "$y" "$w" "$h" "${box#*:}") || fail "\"${box#*:}\" is not shown whole in its check box"
  read -r _ _ text_x _ <<< "$found"
  [ $((text_x - x)) -le 3 ] || fail "\"${box#*:}\" begins $((text_x - x)) pixels right of its check box's left edge"
done
keys_to 'Connection Setup' key Escape
wait_for 10 "the end of Connection Setup" no_window 'Connection Setup'
stop_program

# 2. The help in a dark palette, both programs against the device.
mkdir -p "$XDG_CONFIG_HOME"
cat > "$XDG_CONFIG_HOME/kdeglobals" <<'EOF'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241
ForegroundLink=41,128,185
ForegroundVisited=127,140,141
[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=239,240,241
EOF
export QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5
start_kvrsim --stay
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"

# reads TITLE: the help window's page, its vertical scroll bar left out,
# reads on the screen, and is dark.
page_in_map() { controls_of "$1" | grep -q '^QTextBrowser 0 '; }
page_shows_text() { look=$("$pixels" --contrast "$x" "$y" $((w - 24)) "$h" 2>/dev/null); }
reads() {
  local dark lowest
  wait_for 30 "the help window \"$1\"" has_window "$1"
  wait_for 30 "the help window's page in the window map" page_in_map "$1"
  rect "$1" QTextBrowser 0
  wait_for 10 "text on the help page \"$1\"" page_shows_text
  lowest=$(sed -n 's/^lowest contrast \([0-9.]*\) at .*/\1/p' <<< "$look")
  awk -v c="$lowest" 'BEGIN { exit !(c >= 3) }' || fail "the help page \"$1\" does not read: $look"
  dark=$("$pixels" "$(window "$1")" 2>/dev/null | sed -n 's/^dark \([0-9]*\)%$/\1/p')
  [ "${dark:-0}" -ge 50 ] || fail "the help page \"$1\" is not in the dark palette (dark ${dark:-0}%)"
  echo "$1: $look"
}
# closed_by KEY TITLE UNDER: the key closes the help window, and the window
# under it has the keys again.
closed_by() {
  keys_to "$2" key "$1"
  wait_for 10 "the help window \"$2\" closed by $1" no_window "$2"
  wait_for 10 "the keys back on \"$3\" after $1 in the help window" focused "$3"
}
# field_reads THEME: KVRConf's live wind direction reads on the screen (its
# sunken frame left out).
field_shows_text() { look=$("$pixels" --contrast $((x + 3)) $((y + 3)) $((w - 6)) $((h - 6)) 2>/dev/null); }
field_reads() {
  local lowest
  wait_for 30 "the main window in the window map" mapped "$main_title"
  rect "$main_title" Static 1342
  wait_for 60 "the wind's direction shown" field_shows_text
  lowest=$(sed -n 's/^lowest contrast \([0-9.]*\) at .*/\1/p' <<< "$look")
  awk -v c="$lowest" 'BEGIN { exit !(c >= 4.5) }' || fail "the value field does not read in $1: $look"
  echo "the value field in $1: $look"
}
# connected_start: KVRConf started, its protocol log new, connected.
connected_start() {
  rm -f "$log"
  start_conf
  wait_for 60 "the main window of KVRConf" has_window "$main_title"
  wait_for 120 "connection to the simulator" more_connections_than 0
}
for program in kvrmonitor kvrconf; do
  if [ $program = kvrmonitor ]; then
    conf=$kvrmonitor main_title='Norlume Online Monitor' help=KVRMonitor setup='alt+f Return' box='KVR Online Monitor'
  else
    conf=$kvrconf main_title='Norlume Configuration Tool - .*' help=KVRConf setup='alt+Return'
    box='[A-Za-z ]*Configuration Tool'
  fi
  if [ $program = kvrmonitor ]; then
    start_conf
    wait_for 60 "the main window of $program" has_window "$main_title"
  else
    connected_start  # KVRConf's dialogs close when the link comes up: it is up first
    field_reads "a dark palette"
  fi
  title=$(xdotool getwindowname "$(window "$main_title")")
  [ "${title#"$(entry_name $program)"}" != "$title" ] ||
    fail "the desktop entry names $program \"$(entry_name $program)\", its window \"$title\""
  keys_to "$main_title" key F1
  reads "$help Help"
  closed_by Escape "$help Help" "$main_title"
  open_setup "$main_title" "$setup" "$box"
  keys_to 'Connection Setup' key F1
  reads "Connection Setup - $help Help"
  closed_by ctrl+w "Connection Setup - $help Help" 'Connection Setup'
  stop_program
done

# 3. KVRConf's value field in the light palette and the dark GTK theme.
unset KDE_SESSION_VERSION
for theme in light gtk3; do
  if [ $theme = light ]; then
    unset QT_QPA_PLATFORMTHEME
  else
    export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
  fi
  connected_start
  field_reads "the $theme theme"
  stop_program
done
echo "The start box stood in the middle of the screen, the check boxes showed their text from their left edge," \
     "the help pages read in a dark palette and closed by their keys, the value field read in every theme," \
     "the desktop entries name the windows"
