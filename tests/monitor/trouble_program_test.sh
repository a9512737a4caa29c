#!/usr/bin/env bash
# KVRMonitor through trouble with its port and its daily data file: the
# built program on a real X server (Xvfb), driven by xdotool, against kvrsim
# in automatic mode on a pseudo-terminal. Real time.
#
#   trouble_program_test.sh KVRMONITOR KVRSIM WINDOW_PIXELS
#
# 1. No device: COM9 names a path where nothing is. The failed open's box
#    is answered; while the view tries once a second, the port log holds
#    the failure once. A file at the path (no serial line) is a new reason,
#    logged once more; the device's line at the path then opens.
# 2. LogFile on, the lines flowing into the daily file: the file may grow no
#    more (the program's file size limit, prlimit; SIGXFSZ ignored, so a
#    write fails with "File too large"): one box "Error writing log file";
#    room again: the kept lines are written. A second episode while the box
#    stands brings no second box; once it is answered, the next failed write
#    brings the next one, alone.
#    A named pipe in the daily file's place: its box, no wait; a file again
#    takes the lines.
# 3. The device gone (kvrsim ends, its path removed): its failed opens are
#    logged once, and no box comes (the pane tells).
# 4. Then Connection Setup's OK, the device still gone: the port the user
#    picks is told by its box "Unable to open COM9". SIGTERM then ends the
#    program.
# Every wait is for an event, each bounded; the checks that something does
# not happen watch for some seconds of retries. Exit status 77: skipped,
# Xvfb, xdotool or prlimit missing.
set -u
command -v prlimit > /dev/null || { echo "prlimit is missing: skipped"; exit 77; }
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/../conf/program_on_x.sh"
traffic=$tmp/kvrsim.txt portlog=$XDG_STATE_HOME/KVR/KVRMonitor-PortLog_1.txt
box='KVR Online Monitor'
on_failure() {
  echo "--- port log (last lines)"; tail -20 "$portlog" 2>/dev/null
  echo "--- lines from the simulator: $(grep -c ' -> ' "$traffic" 2>/dev/null)"
  echo "--- daily files"; ls -l "$tmp/work"
}
daily() { echo "$tmp/work/$(date +%Y%m%d).txt"; }
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
daily_grows_past() { [ "$(size_of "$(daily)")" -gt "$1" ]; }
box_stands() { [ "$(boxes)" -gt 0 ]; }
# limit_file_size BYTES|unlimited: the size past which KVRMonitor's writes fail
# (its soft limit, which the hard one, unlimited, lets rise again).
limit_file_size() { prlimit --pid "$conf_pid" --fsize="$1:" || fail "prlimit did not set the limit"; }
# Room for no more bytes in the daily file, and the failures at least that
# many seconds on: the file has not grown since (a write may end while the
# limit is set).
no_room_for() {
  limit_file_size "$(size_of "$(daily)")"
  local size; size=$(size_of "$(daily)")
  pause_for "$1"
  [ "$(size_of "$(daily)")" -eq "$size" ] || fail "the daily file grew past the limit"
}

start_x
dev=$tmp/dev9
printf '[Ports]\r\nCOM9=%s\r\n' "$dev" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\nLogFile=1\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"

# 1. Nothing at the path, then a file, then the device's line.
# SIGXFSZ ignored: a write past the size limit fails instead of ending it.
start_conf sh -c 'trap "" XFSZ; exec "$0" "$@"'
wait_for 60 "the failed open's box" box_stands
keys_to "$box" key Return
wait_for 30 "the end of the box" no_box
logged_once_while_retrying 5 "Unable to open COM9: $dev: No such file or directory"
[ "$(count_in_portlog 'Initializing port COM9$')" -eq 1 ] || fail "the tries were logged $(count_in_portlog 'Initializing port COM9$') times"
: > "$dev"
wait_for 10 "the new reason in the port log" portlog_has "Unable to open COM9: $dev: Inappropriate ioctl for device"
logged_once_while_retrying 3 "Unable to open COM9: $dev: Inappropriate ioctl for device"
# Every message each second: some lines a second.
intervals=()
for code in XU WU TU RU IU SU; do intervals+=(--set "$code,I=1"); done
start_kvrsim --stay --verbose --mode A --baud 19200 "${intervals[@]}"
ln -sf "$path" "$dev.new" && mv -f "$dev.new" "$dev"
wait_for 30 "the open that ends the failures" portlog_has 'Port opened.'
[ "$(count_in_portlog 'Initializing port COM9$')" -eq 3 ] || fail "the port log holds $(count_in_portlog 'Initializing port COM9$') tries, not the two failures and the open"

# 2. The daily file full, room again; full again while its box stands.
wait_for 30 "the daily file" daily_grows_past 0
no_room_for 0
wait_for 30 "the failed write's box" box_stands
wait_for 10 '"Error writing" on the screen' box_says "Error writing"
full=$(size_of "$(daily)")
limit_file_size unlimited
wait_for 30 "the kept lines written" daily_grows_past "$full"
no_room_for 5
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes stand for the daily file's second episode"
keys_to "$box" key Return
wait_for 30 "the box of the episode still on" box_says "Error writing"
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes stand after the first was answered"
full=$(size_of "$(daily)")
limit_file_size unlimited
wait_for 30 "the kept lines written again" daily_grows_past "$full"
keys_to "$box" key Return
wait_for 30 "no box standing" no_box
pause_for 3
no_box || fail "a box came while the daily file could be written"

# 2b. A named pipe in the daily file's place, without a reader: never opened
# in a way that waits; one box "Error opening log file" (that it is no
# regular file); a file in its place again takes the kept lines.
rm -f "$(daily)" && mkfifo "$(daily)"
wait_for 30 "the box of the named pipe" box_stands
wait_for 10 '"Error opening" on the screen' box_says "Error opening"
rm -f "$(daily)"
wait_for 30 "the kept lines in a file again" daily_grows_past 0
keys_to "$box" key Return
wait_for 30 "no box standing after the pipe" no_box

# 3. The device gone, and the path with it (the terminal's number is left
# to whoever takes it next).
failures=$(count_in_portlog "Unable to open COM9: $dev: No such file or directory")
rm -f "$dev"
kill -TERM "$SIM_PID"
wait_for 30 "the failure after the device went" portlog_has "Unable to open COM9: $dev: No such file or directory" $((failures + 1))
pause_for 5
[ "$(count_in_portlog "Unable to open COM9: $dev: No such file or directory")" -eq $((failures + 1)) ] ||
  fail "the failed opens after the device went were logged $(( $(count_in_portlog "Unable to open COM9: $dev: No such file or directory") - failures )) times"
no_box || fail "a box came while the gone device's port was retried"

# 4. The device still gone, the port picked again by the user (Connection
# Setup, OK): the port the user picks is told, by its box.
main_title='Norlume Online Monitor'
keys_to "$main_title" key alt+f Return
setup_or_box() { has_window 'Connection Setup' || has_window "$box"; }
wait_for 30 "Connection Setup or its box of no ports" setup_or_box
has_window "$box" && keys_to "$box" key Return
wait_for 30 "Connection Setup" has_window 'Connection Setup'
keys_to 'Connection Setup' key Return
wait_for 30 "the end of Connection Setup" no_window 'Connection Setup'
wait_for 30 "the box of the port the user picked" box_stands
wait_for 10 '"Unable to open COM9" on the screen' box_says "Unable to open COM9"
keys_to "$box" key Return
wait_for 30 "no box standing" no_box
kill -0 "$conf_pid" 2>/dev/null || fail "KVRMonitor ended"
ends_on_sigterm "after the device went"
echo "KVRMonitor logged a missing device's failures once a reason ($(wc -l < "$portlog") port log lines in all)," \
     "and stood one daily-file box at a time through two full-file episodes ($(size_of "$(daily)") bytes written)"
