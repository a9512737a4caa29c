#!/usr/bin/env bash
# KVRMonitor with files in its working folder that no reader may wait on or
# take as they stand, and a working folder that takes no file: the built
# program on a real X server (Xvfb), driven by xdotool, against kvrsim in
# automatic mode on a pseudo-terminal (real time). Each start runs in a
# working folder of its own, with "Log data to file" on:
#
#   readers_program_test.sh KVRMONITOR KVRSIM WINDOW_PIXELS
#
# 1. The help's page list help/KVRMonitor/pages.txt is a named pipe there:
#    F1 opens the help from beside the program, painted on the screen, and
#    every line goes on into the day's file there.
# 2. The working folder is read-only (KVRMonitor run without the capability
#    to override file modes, as a user in "/"): the day's file is made in
#    the user's data folder ($XDG_DATA_HOME/KVR), and one box and one line
#    of the port log say where the lines go; the lines are there, nothing
#    is in the working folder.
# 3. The settings file's lines end in CR alone (its Port=COM9 would be the
#    device): the box that the file is ignored stands before the main
#    window, the port log says it too, KVRMonitor opens COM1 (which names no
#    port here: its box is answered too), and the file is left as it was.
# Each start ends by SIGTERM, with status 0 and within a bound (the time it
# took is printed: it is meant to be under 2 s). Every wait is for an event,
# each bounded. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/../conf/program_on_x.sh"
traffic=$tmp/kvrsim.txt
log=$XDG_STATE_HOME/KVR/KVRMonitor-PortLog_1.txt
settings=$XDG_CONFIG_HOME/KVR/KVRMonitor.ini
main_title='Norlume Online Monitor'
box='KVR Online Monitor'  # the caption of the program's boxes
help_source=$(dirname "$conf")/help/KVRMonitor
on_failure() { echo "--- lines from the simulator: $(grep -c ' -> ' "$traffic")"; echo "--- port log"; tail -5 "$log"; }

# The lines in the day's files of a folder.
logged_in() { cat "$1"/[0-9]*.txt 2>/dev/null | wc -l; }
more_logged_in_than() { [ "$(logged_in "$1")" -gt "$2" ]; }
# Every line goes on into the day's file of the folder.
logging_goes_on() {
  local n; n=$(logged_in "$1")
  wait_for 60 "lines logged in $1 after $2" more_logged_in_than "$1" $((n + 3))
}
# A fresh working folder, logs and settings for the next start.
fresh_start() {
  [ -d "$tmp/work" ] && chmod -R u+w "$tmp/work"
  rm -rf "$tmp/work" "$XDG_STATE_HOME/KVR" "$XDG_DATA_HOME/KVR"
  mkdir -p "$tmp/work"
  printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\nLogFile=1\r\n' > "$settings"
}

start_x
# Every message each second: some lines a second.
intervals=()
for code in XU WU TU RU; do intervals+=(--set "$code,I=1"); done
start_kvrsim --stay --verbose --com 9 --mode A --baud 19200 "${intervals[@]}"

# 1. The help's page list a named pipe.
fresh_start
mkdir -p "$tmp/work/help"
cp -r "$help_source" "$tmp/work/help/"
rm "$tmp/work/help/KVRMonitor/pages.txt"
mkfifo "$tmp/work/help/KVRMonitor/pages.txt"
start_conf
wait_for 30 "the main window" has_window "$main_title"
logging_goes_on "$tmp/work" "the start"
help_title='KVRMonitor Help'
keys_to "$main_title" key F1
wait_for 30 "the help window, from beside the program" has_window "$help_title"
wait_for 10 "the help window painted" painted "$help_title"
logging_goes_on "$tmp/work" "F1"
ends_on_sigterm "the help's page list a named pipe"

# 2. A working folder that takes no file, KVRMonitor as an ordinary user
# (root writes into any folder).
fresh_start
chmod 555 "$tmp/work"
run_as_user=()
[ "$(id -u)" -eq 0 ] && run_as_user=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search)
start_conf "${run_as_user[@]}"
data=$XDG_DATA_HOME/KVR
moved="The daily file cannot be written in the working folder '$tmp/work': Permission denied (errno=13). Received lines are logged to '$data/"
wait_for 60 "the port log's word of where the lines go" grep -qsF "$moved" "$log"
wait_for 30 "the box of where the lines go" has_window "$box"
logging_goes_on "$data" "the move to the user's data folder"
[ "$(grep -cF "$moved" "$log")" -eq 1 ] || fail "the port log says where the lines go $(grep -cF "$moved" "$log") times"
[ -z "$(ls -A "$tmp/work")" ] || fail "a file in the read-only working folder: $(ls -A "$tmp/work")"
grep -qs 'Error opening log file' "$log" && fail "the port log tells a failed open of the daily file"
ends_on_sigterm "a read-only working folder"
chmod 755 "$tmp/work"

# 3. A settings file with lines ended by CR alone.
fresh_start
printf '[KVR Online Monitor]\rPort=COM9\rBPS=19200\r' > "$settings"
cp "$settings" "$tmp/settings-before.ini"
start_conf
wait_for 60 "the box of the ignored settings file" has_window "$box"
has_window "$main_title" && fail "the main window came before the box of the ignored settings file"
keys_to "$box" key Return
# COM1 names no port here: its box stands until OK, and the start goes on.
wait_for 60 "KVRMonitor on COM1 from the defaults" grep -qs 'Initializing port COM1' "$log"
wait_for 30 "the box of COM1" has_window "$box"
keys_to "$box" key Return
told="The settings file $settings is ignored: its lines end in CR alone. Its settings are not used"
wait_for 60 "the port log's word of the ignored settings file" grep -qsF "$told" "$log"
grep -qs 'could not be saved' "$log" && fail "the port log tells a setting that could not be saved"
cmp -s "$settings" "$tmp/settings-before.ini" || fail "the ignored settings file changed"
ends_on_sigterm "a settings file with lines ended by CR alone"
echo "passed"
