#!/usr/bin/env bash
# What KVRConf shows is what the device holds now, and its port log stays
# short while there is no device: the built program on a real X server
# (Xvfb), driven by xdotool, against kvrsim on a pseudo-terminal. Real time.
#
#   device_now_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS
#
# 1. No device: COM9 names a path where nothing is. "Unable to open COM9"
#    is answered; while the view tries twice a second, the port log holds
#    the failure once. A file at the path (no serial line) is a new reason,
#    logged once more; the device's line at the path then opens, and the
#    link comes up.
# 2. The PTU interval edit, triple-clicked, 45 typed, then Tab: nothing is
#    written and the edit shows the device's interval again; the same left
#    by a click into another interval edit; Enter writes 45.
# 3. Wind Adjustments, the NE detect-level box showing the device's 50: a
#    click into it and Down write 55, the level after the one shown.
# 4. Connection Setup, "Show connect/disconnect messages" on; the device
#    silent for 12 s (SIGSTOP) and back (SIGCONT): "Disconnected." comes,
#    and when the link is back "Connection established." stands alone in
#    its place (read from the screen); answered, no box stands.
# The controls' places and the edits' texts come from the window map
# (window_map.sh). Every wait is for an event, each bounded; the checks
# that something does not happen watch for a few seconds of retries. Exit
# status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
traffic=$tmp/kvrsim.txt state=$tmp/device-state.txt portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
main_title='.* Configuration Tool - .*'
box='[A-Za-z ]*Configuration Tool'
on_failure() {
  kill -CONT "${SIM_PID:-0}" 2>/dev/null
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" 2>/dev/null | tail -20
  echo "--- port log (last lines)"; tail -20 "$portlog" 2>/dev/null
  echo "--- the window map"; cat "$KVR_WINDOW_MAP" 2>/dev/null
  echo "--- links"; grep -E "CONNECTION|DISCONN|FAILED" "$log" | tail
}
start_x
dev=$tmp/dev9
printf '[Ports]\r\nCOM9=%s\r\n' "$dev" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
: > "$traffic"

# 1. Nothing at the path: the box, answered; the view's retries go on
# (twice a second) and the failure is in the log once.
start_conf
wait_for 60 '"Unable to open COM9"' has_window "$box"
keys_to "$box" key Return
wait_for 30 "the end of the box" no_window "$box"
logged_once_while_retrying 5 "Unable to open COM9: $dev: No such file or directory"
[ "$(count_in_portlog 'Initializing port COM9$')" -eq 1 ] || fail "the tries were logged $(count_in_portlog 'Initializing port COM9$') times"
: > "$dev"  # a file, no serial line: another reason
wait_for 10 "the new reason in the port log" portlog_has "Unable to open COM9: $dev: Inappropriate ioctl for device"
logged_once_while_retrying 3 "Unable to open COM9: $dev: Inappropriate ioctl for device"
start_kvrsim --verbose --state "$state" --set WF,a=50
ln -sf "$path" "$dev.new" && mv -f "$dev.new" "$dev"
wait_for 60 "the open that ends the failures" portlog_has 'Port opened.'
wait_for 120 "connection to the simulator" more_connections_than 0
[ "$(count_in_portlog 'Initializing port COM9$')" -eq 3 ] || fail "the port log holds $(count_in_portlog 'Initializing port COM9$') tries, not the two failures and the open"
wait_for 60 "PTU polls" more_requests_than '?R2' 0
wait_for 30 "the main window" has_window "$main_title"
main=$(window "$main_title")
xdotool windowfocus --sync "$main"
wait_for 30 "the main window's map" mapped "$main_title"

# 2. The PTU interval edit: 45 typed over the device's interval and left by
# Tab, then by a click into the wind update interval's edit.
ptu_shows() { [ "$(text_of "$main_title" Edit 1357)" = "$1" ]; }
# 45 typed over the PTU interval edit's text, selected by a triple click.
# xdotool's clicks may come too far apart on a busy machine for a triple
# click (a double click then selects one word): the edit is looked at, and
# the whole is done again until it shows 45.
type_45_over_the_ptu_interval() {
  local turn
  control_at "$main_title" Edit 1357
  for turn in 1 2 3 4 5; do
    xdotool mousemove $cx $cy click --repeat 3 --delay 60 1 type 45
    for _ in $(seq 20); do ptu_shows 45 && return 0; pause_for 0.1; done
  done
  fail "no 45 in the edit: it shows \"$(text_of "$main_title" Edit 1357)\""
}
ptu_shows_a_value() { [ -n "$(text_of "$main_title" Edit 1357)" ]; }
wait_for 30 "the PTU interval shown" ptu_shows_a_value
interval=$(text_of "$main_title" Edit 1357)
writes=$(requests '?TU,I=')
type_45_over_the_ptu_interval
xdotool key Tab
wait_for 10 "the device's interval back in the edit after Tab" ptu_shows "$interval"
type_45_over_the_ptu_interval
click_control "$main_title" Edit 1353
wait_for 10 "the device's interval back in the edit after a click elsewhere" ptu_shows "$interval"
polls=$(requests '?R2')
wait_for 60 "polls after the edits" more_requests_than '?R2' $((polls + 1))
[ "$(requests '?TU,I=')" -eq "$writes" ] || fail "an interval left without Enter was written: $(grep ' <- ?TU,I=' "$traffic" | tail -1)"
type_45_over_the_ptu_interval
xdotool key Return
wait_for 30 "the interval's write by Enter" grep -q ' <- ?TU,I=45$' "$traffic"
wait_for 10 "the written interval shown" ptu_shows "45 s"

# 3. The NE box shows the device's 50: a click into it and Down write 55.
keys_to "$main_title" key alt+a w
wait_for 30 "Wind Adjustments window" has_window 'Wind Adjustments'
wait_for 30 "the wind adjustment's map" mapped 'Wind Adjustments'
control_at 'Wind Adjustments' ComboBox 1503
stored=$(requests '?WF,')
xdotool mousemove $((cx - 10)) $cy click 1 key Down
wait_for 30 "the detect level's write" more_requests_than '?WF,' "$stored"
grep ' <- ?WF,' "$traffic" | tail -1 | grep -q 'a=55' || fail "Down after the shown 50 wrote $(grep ' <- ?WF,' "$traffic" | tail -1)"
click_control 'Wind Adjustments' Button 1647  # Close: a changed level brings the calibration notes
wait_for 30 "Calibration Notes window" has_window 'Calibration Notes'
wait_for 30 "the calibration notes' map" mapped 'Calibration Notes'
click_control 'Calibration Notes' Button 1844
wait_for 60 "end of the wind adjustment" no_window 'Wind Adjustments'

# 4. Connection Setup (Alt+Enter): the messages on (a click), OK. The device
# silent for 12 s: "Disconnected."; back: "Connection established." alone.
keys_to "$main_title" key alt+Return
wait_for 30 "Connection Setup" has_window 'Connection Setup'
wait_for 30 "Connection Setup's map" mapped 'Connection Setup'
click_control 'Connection Setup' Button 1501
click_control 'Connection Setup' Button 1
wait_for 30 "the end of Connection Setup" no_window 'Connection Setup'
wait_for 10 "ShowMsgs stored" grep -q '^ShowMsgs=1' "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
connected=$(connections)
kill -STOP "$SIM_PID"
wait_for 30 '"Disconnected."' has_window "$box"
wait_for 10 '"Disconnected." on the screen' box_says "Disconnected."
pause_for 9
kill -CONT "$SIM_PID"
wait_for 120 "the link back" more_connections_than "$connected"
wait_for 10 '"Connection established." on the screen' box_says "Connection established."
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes stand beside the link that is up"
box_says "Disconnected." && fail '"Disconnected." still stands while the link is up'
keys_to "$box" key Return
wait_for 10 "no box standing" no_box
echo "KVRConf logged a missing device's failures once a reason ($(count_in_portlog 'Unable to open COM9') lines), put back an interval" \
     "left without Enter, stepped a detect level from the one shown, and showed one link box, the link's own"
