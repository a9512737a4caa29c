#!/usr/bin/env bash
# KVRConf with files in its working folder that no reader may wait on or
# take as they stand: the built program on a real X server (Xvfb), driven by
# xdotool, against kvrsim on a pseudo-terminal (real time). Each start runs
# in a working folder of its own:
#
#   readers_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS CLOSE_WINDOW
#
# 1. kvheron.xml and the help's page list help/KVRconf/pages.txt are named
#    pipes there: KVRConf starts, reads the dictionary beside itself and
#    connects; F1 opens the help from beside itself, painted on the screen,
#    and the requests go on.
# 2. The help there has a first page of 30 MB, a Connection Setup page of
#    50,000 nested elements and a Device Settings page of a few hundred
#    bytes of tables nested 40 deep: F1 in the main window, in Connection
#    Setup and in Device Settings each show the help window with the line
#    that says why the page is not shown (its title "Help page not shown",
#    painted on the screen), and the requests go on; Escape closes the help
#    window over Device Settings, which gets the keys back.
# 3. kvheron.xml there cannot be read (mode 000, KVRConf run without the
#    capability to override file modes): no box, the dictionary beside the
#    program is read, and KVRConf connects.
# 4. The settings file's lines end in CR alone (its Port=COM9 would be the
#    device): the box that the file is ignored, said in the port log too,
#    KVRConf on COM1 from the defaults, the file left as it was, and no word
#    of a setting that could not be saved.
# Each start ends by SIGTERM, with status 0 and within a bound (the time it
# took is printed: it is meant to be under 2 s). Every wait is for an event,
# each bounded. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3") close_window=$(realpath "$4")
source "$(dirname "$0")/program_on_x.sh"
traffic=$tmp/kvrsim.txt
portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
settings=$XDG_CONFIG_HOME/KVR/KVRConf.ini
main_title='.* Configuration Tool - .*'
help_source=$(dirname "$conf")/help/KVRconf
on_failure() { echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -10; }

at_device() { grep -c ' <- ' "$traffic"; }
more_at_device_than() { [ "$(at_device)" -gt "$1" ]; }
# The device keeps being asked: a few more requests than now.
requests_go_on() {
  local n; n=$(at_device)
  wait_for 60 "requests after $1" more_at_device_than $((n + 3))
}
# A fresh working folder and logs for the next start.
fresh_start() {
  rm -rf "$tmp/work" "$XDG_STATE_HOME/KVR"
  mkdir -p "$tmp/work"
}

start_x
start_kvrsim --stay --verbose --com 9 --program KVRConf

# 1. Named pipes in the places looked in first.
fresh_start
mkdir -p "$tmp/work/help"
cp -r "$help_source" "$tmp/work/help/"
rm "$tmp/work/help/KVRconf/pages.txt"
mkfifo "$tmp/work/help/KVRconf/pages.txt" "$tmp/work/kvheron.xml"
start_conf
wait_for 60 "connection to the simulator past a dictionary that is a named pipe" more_connections_than 0
requests_go_on "the connection"
help_title='KVRConf Help'
keys_to "$main_title" key F1
wait_for 30 "the help window, from beside the program" has_window "$help_title"
wait_for 10 "the help window painted" painted "$help_title"
requests_go_on "F1"
ends_on_sigterm "named pipes"

# 2. Pages that no help page comes near: the first page (F1 in the main
# window) of 30 MB, Connection Setup's page (F1 there) nested 50,000 deep.
fresh_start
mkdir -p "$tmp/work/help"
cp -r "$help_source" "$tmp/work/help/"
truncate -s 30M "$tmp/work/help/KVRconf/index.html"
{ printf '<html><body>'; for _ in $(seq 50000); do printf '<div>'; done; printf 'x</body></html>'; } \
  > "$tmp/work/help/KVRconf/connection-setup.html"
{ for _ in $(seq 40); do printf '<table><tr><td>'; done; printf x; for _ in $(seq 40); do printf '</td></tr></table>'; done; } \
  > "$tmp/work/help/KVRconf/device-settings.html"
start_conf
wait_for 60 "connection to the simulator" more_connections_than 0
help_title='Help page not shown'
keys_to "$main_title" key F1
wait_for 30 "the help window with its line" has_window "$help_title"
wait_for 10 "the help window painted" painted "$help_title"
requests_go_on "F1 on a page of 30 MB"
"$close_window" "$(window "$help_title")"
wait_for 30 "the help window closed" no_window "$help_title"
keys_to "$main_title" key alt+Return
wait_for 30 "Connection Setup" has_window 'Connection Setup'
keys_to 'Connection Setup' key F1
wait_for 30 "the help window with its line over Connection Setup" has_window "$help_title"
wait_for 10 "the help window painted over Connection Setup" painted "$help_title"
keys_to 'Connection Setup' key Escape
wait_for 30 "the end of Connection Setup" no_window 'Connection Setup'
requests_go_on "F1 on a page nested 50,000 deep"
keys_to "$main_title" key ctrl+d
wait_for 30 "Device Settings" has_window 'Device Settings'
keys_to 'Device Settings' key F1
wait_for 30 "the help window with its line over Device Settings" has_window "$help_title"
wait_for 10 "the help window painted over Device Settings" painted "$help_title"
requests_go_on "F1 on tables nested 40 deep"
keys_to "$help_title" key Escape
wait_for 10 "the help window closed by Escape" no_window "$help_title"
wait_for 10 "the keys back on Device Settings" focused 'Device Settings'
keys_to 'Device Settings' key Escape
wait_for 30 "the end of Device Settings" no_window 'Device Settings'
ends_on_sigterm "pages too large and too deep"

# 3. A dictionary without permission, KVRConf as an ordinary user (root
# reads any file).
fresh_start
printf '<Command>\r\n<CommandName>MINE</>\r\n</Command>\r\n' > "$tmp/work/kvheron.xml"
chmod 000 "$tmp/work/kvheron.xml"
run_as_user=()
[ "$(id -u)" -eq 0 ] && run_as_user=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search)
start_conf "${run_as_user[@]}"
wait_for 60 "connection to the simulator past a dictionary that cannot be read" more_connections_than 0
has_window "$main_title" || fail "no main window"
for w in $(xdotool search --all --onlyvisible --pid "$conf_pid" --name . 2>/dev/null); do
  case $(xdotool getwindowname "$w") in
    *Configuration\ Tool\ -*) ;;
    *) fail "a window beside the main window: \"$(xdotool getwindowname "$w")\"" ;;
  esac
done
ends_on_sigterm "a dictionary without permission"

# 4. A settings file with lines ended by CR alone.
fresh_start
printf '[KVR Configuration Tool]\rPort=COM9\rBPS=19200\r' > "$settings"
cp "$settings" "$tmp/settings-before.ini"
start_conf
# The box stands before the main window, as the box of every ignored
# settings file does: the port the defaults give is opened once it is
# answered.
box='[A-Za-z ]*Configuration Tool'
wait_for 60 "the box of the ignored settings file" has_window "$box"
has_window "$main_title" && fail "the main window came before the box of the ignored settings file"
keys_to "$box" key Return
told="The settings file $settings is ignored: its lines end in CR alone. Its settings are not used"
wait_for 60 "the port log's word of the ignored settings file" grep -qs "$told" "$portlog"
wait_for 60 "KVRConf on COM1 from the defaults" grep -qs 'Initializing port COM1' "$portlog"
grep -qs 'could not be saved' "$portlog" && fail "the port log tells a setting that could not be saved"
cmp -s "$settings" "$tmp/settings-before.ini" || fail "the ignored settings file changed"
ends_on_sigterm "a settings file with lines ended by CR alone"
cmp -s "$settings" "$tmp/settings-before.ini" || fail "the ignored settings file changed at the end"
echo "passed"
