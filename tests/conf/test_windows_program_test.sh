#!/usr/bin/env bash
# The test windows that put the device into a test of their own while they
# stand, opened and left as the user may leave them: the built KVRConf on a
# real X server (Xvfb), driven by xdotool with the user's keys and mouse,
# against kvrsim on a pseudo-terminal, a device with the test bits 8 set
# before any window opens. Real time, well under a minute.
#
#   test_windows_program_test.sh KVRCONF KVRSIM
#
# Analog Inputs Settings (Ctrl+A), Precipitation Adjustments (Alt+A R) and
# Voltage References (Alt+A V) in turn, each left by Escape: while each
# stands the device is in test mode with the window's test bits (16, 8, 32).
# The Test Monitor (Ctrl+T) left by Escape and Alt+A 0.8 s later, and by a
# click on Close and then along its tabs: no page opens while it closes. Wind Adjustments (Alt+A W) with Set Zero Wind opened by the mouse
# and left by Escape, then closed by the mouse; and left by Escape with the
# line cut (kvrsim's SIGUSR2) for 12 s once the mode is back. Analog Inputs
# Settings with the line cut for 12 s while it stands. After each the device's settings
# (kvrsim --state), compared whole, equal those before it, the test bits 8
# among them, and no box has come.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
state=$tmp/device-state.txt traffic=$tmp/kvrsim.txt
on_failure() {
  echo "--- the device's settings that differ (before, after)"; diff "$tmp/before" "$state"
  echo "--- the map of the Test Monitor"; controls_of "Test Monitor"
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20
}
start_x

start_kvrsim --verbose --stay --com 9 --program KVRConf --state "$state" --set XU,T=8

start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
main='.* Configuration Tool - .*'
wait_for 30 "the device's settings in the state file" grep -qx 'XU,T=8' "$state"
box='[A-Za-z ]*Configuration Tool'
# cut_for_12_s: the line cut (the device takes nothing and says nothing)
# for 12 s, the user's silence, then joined again.
cut_for_12_s() {
  kill -USR2 "$SIM_PID"
  pause_for 12
  kill -USR2 "$SIM_PID"
}
as_found() {
  wait_for 60 "the device as it was before $1" cmp -s "$state" "$tmp/before"
  [ "$(boxes)" -eq 0 ] || fail "a box stands after $1"
  echo "$1: the device's $(grep -c , "$state") settings as they were"
}

# leave_as_found TITLE KEYS TEST-BITS
leave_as_found() {
  cp "$state" "$tmp/before"
  keys_to "$main" key $2
  wait_for 30 "$1" has_window "$1"
  wait_for 30 "the device in the test of $1" grep -qx "XU,T=$3" "$state"
  wait_for 30 "the device in test mode under $1" grep -qx 'XU,M=T' "$state"
  keys_to "$1" key Escape
  wait_for 30 "the end of $1" no_window "$1"
  as_found "$1"
}
leave_as_found 'Analog Inputs Settings' ctrl+a 16
leave_as_found 'Precipitation Adjustments' "alt+a r" 8
leave_as_found 'Voltage References' "alt+a v" 32

# The Test Monitor opens on its voltages ("P", the supervisor message polled).
monitor='Test Monitor'
open_monitor() {
  cp "$state" "$tmp/before"
  local polls=$(requests '?R5')
  keys_to "$main" key ctrl+t
  wait_for 30 "$monitor" has_window "$monitor"
  wait_for 30 "the voltages polled" more_requests_than '?R5' "$polls"
  wait_for 10 "the map of $monitor" mapped "$monitor"
  ad_pages=$(requests '?XU,M=T,T=16')
}
open_monitor
keys_to "$monitor" key Escape
pause_for 0.8  # the user's next key comes a moment later
xdotool key alt+a
wait_for 30 "the end of $monitor" no_window "$monitor"
[ "$(requests '?XU,M=T,T=16')" -eq "$ad_pages" ] || fail "the AD Conversions page opened while $monitor closed"
as_found "$monitor by Escape and Alt+A"

open_monitor
click_control "$monitor" Button 2
# The tabs stand in a row over the page shown: a click along the row.
control_at "$monitor" '#dialog' 0
for x in 40 120 200 280 360; do xdotool mousemove $((cx - cw / 2 + x)) $((cy - ch / 2 - 10)) click 1; done
wait_for 30 "the end of $monitor" no_window "$monitor"
[ "$(requests '?XU,M=T,T=16')" -eq "$ad_pages" ] || fail "the AD Conversions page opened while $monitor closed"
as_found "$monitor by Close and its tabs"

wind='Wind Adjustments'
open_wind() {
  cp "$state" "$tmp/before"
  keys_to "$main" key alt+a w
  wait_for 30 "$wind" has_window "$wind"
  wait_for 30 "the device in the wind test" grep -qx 'XU,T=1' "$state"
  wait_for 10 "the map of $wind" mapped "$wind"
}
open_wind
click_control "$wind" Button 1400
wait_for 30 "Set Zero Wind" has_window 'Set Zero Wind'
keys_to 'Set Zero Wind' key Escape
wait_for 30 "the end of Set Zero Wind" no_window 'Set Zero Wind'
click_control "$wind" Button 1647
wait_for 30 "the end of $wind" no_window "$wind"
as_found "$wind with Set Zero Wind, by the mouse"

open_wind
restores=$(requests '?XU,M=P')
keys_to "$wind" key Escape
wait_for 30 "the mode's restore" more_requests_than '?XU,M=P' "$restores"
cut_for_12_s
wait_for 60 "the end of $wind" no_window "$wind"
as_found "$wind cut once the mode was back"

cp "$state" "$tmp/before"
keys_to "$main" key ctrl+a
wait_for 30 'Analog Inputs Settings' has_window 'Analog Inputs Settings'
wait_for 30 "the device in the analog test" grep -qx 'XU,T=16' "$state"
cut_for_12_s
wait_for 60 "the end of Analog Inputs Settings" no_window 'Analog Inputs Settings'
as_found "Analog Inputs Settings through a cut line"
echo "each test window left the device as it found it"
