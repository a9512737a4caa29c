#!/usr/bin/env bash
# KVRMonitor's list by the mouse: the built program on a real X server
# (Xvfb), driven by xdotool, against kvrsim in automatic mode on a
# pseudo-terminal (real time, some seconds).
#
#   list_follow_program_test.sh KVRMONITOR KVRSIM
#
# Once the list holds more lines than it shows, it follows them at its
# bottom; the Data column's right edge is dragged in its header by the mouse
# until the list's horizontal scroll bar shows, which takes the bottom row's
# room; after 20 more lines the last one is in view, whole, above the bar.
# The list's rows and columns come from the window map that the program
# writes with KVR_WINDOW_MAP set (platform/gui/README.md). Every wait is for
# an event, each bounded. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
program=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/../conf/program_on_x.sh"
source "$(dirname "$0")/../conf/window_map.sh"
traffic=$tmp/kvrsim.txt
log=$XDG_STATE_HOME/KVR/KVRMonitor-PortLog_1.txt
main_title='.* Online Monitor'
on_failure() {
  echo "--- lines from the simulator: $(grep -c ' -> ' "$traffic")"
  echo "--- window map"; cat "$KVR_WINDOW_MAP" 2>/dev/null
}
list_read() { list_of "$main_title" 1000; }
longer_than_its_page() { list_read && [ "$rows" -gt "$per_page" ]; }
last_row_in_view() { [ $((top + per_page)) -ge "$rows" ]; }
bar_shows() { list_read && [ "$hbar" = 1 ]; }
more_rows_than() { list_read && [ "$rows" -ge "$1" ]; }
# The map is written anew at the list's frames: what a frame shows is waited
# for, not taken from the map of the moment.
following() { list_read && last_row_in_view; }

start_x
printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
# Every message each second: some lines a second.
intervals=()
for code in XU WU TU RU IU SU; do intervals+=(--set "$code,I=1"); done
coproc SIM { exec "$kvrsim" --stay --verbose --com 9 --mode A --baud 19200 "${intervals[@]}" 2> "$traffic"; }
pids+=($SIM_PID)
read -r -t 60 -u "${SIM[0]}" _ || { echo "kvrsim did not start"; exit 1; }
cd "$tmp/work"
"$program" -nologo > "$tmp/conf-out.txt" 2>&1 &
conf_pid=$!
pids+=($conf_pid)

wait_for 30 "the main window" mapped "$main_title"
wait_for 60 "more lines in the list than it shows" longer_than_its_page
wait_for 10 "the list following its lines" following
[ "$hbar" = 0 ] || fail "a horizontal scroll bar shows at the start"
page=$per_page

# The Data column's right edge (its last pixels: the edge is the next
# one's), dragged right in steps until the bar shows.
edge=$((edges[2] - 2)) y=$((hy + hh / 2))
xdotool mousemove "$edge" "$y" mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((edge + 60 * step)) "$y"; done
xdotool mouseup 1
wait_for 10 "the horizontal scroll bar" bar_shows
[ "$per_page" -lt "$page" ] || fail "the bar took no row's room: $per_page rows a page, $page before"

list_read
wait_for 30 "20 more lines" more_rows_than $((rows + 20))
wait_for 10 "the list following its lines with the bar shown" following
[ "$hbar" = 1 ] || fail "the horizontal scroll bar went"
kill -0 "$conf_pid" 2>/dev/null || fail "KVRMonitor ended"
echo "KVRMonitor followed its lines with a widened Data column's scroll bar: top row $top of $rows, $per_page a page"
