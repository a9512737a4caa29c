#!/usr/bin/env bash
# The test windows that put the device into a test of their own while they
# stand, opened and left by Escape with nothing changed: the built KVRConf
# on a real X server (Xvfb), driven by xdotool with the user's keys, against
# kvrsim on a pseudo-terminal. Real time, well under a minute.
#
#   test_windows_program_test.sh KVRCONF KVRSIM
#
# Analog Inputs Settings (Ctrl+A), Precipitation Adjustments (Alt+A R) and
# Voltage References (Alt+A V) in turn: while each stands the device is in
# test mode with the window's test bits (16, 8, 32); once it has gone the
# device's settings (kvrsim --state) equal those before it, compared whole,
# the test bits 0 again.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/program_on_x.sh"
state=$tmp/device-state.txt traffic=$tmp/kvrsim.txt
on_failure() {
  echo "--- the device's settings that differ (before, after)"; diff "$tmp/before" "$state"
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20
}
start_x

start_kvrsim --verbose --stay --com 9 --program KVRConf --state "$state"

start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
main='.* Configuration Tool - .*'
wait_for 30 "the device's settings in the state file" grep -qx 'XU,T=0' "$state"

# leave_as_found TITLE KEYS TEST-BITS
leave_as_found() {
  cp "$state" "$tmp/before"
  keys_to "$main" key $2
  wait_for 30 "$1" has_window "$1"
  wait_for 30 "the device in the test of $1" grep -qx "XU,T=$3" "$state"
  grep -qx 'XU,M=T' "$state" || fail "the device is not in test mode under $1"
  keys_to "$1" key Escape
  wait_for 30 "the end of $1" no_window "$1"
  wait_for 30 "the device as it was before $1" cmp -s "$state" "$tmp/before"
  echo "$1: the device's $(grep -c , "$state") settings as they were"
}
leave_as_found 'Analog Inputs Settings' ctrl+a 16
leave_as_found 'Precipitation Adjustments' "alt+a r" 8
leave_as_found 'Voltage References' "alt+a v" 32
echo "each test window left the device as it found it"
