#!/usr/bin/env bash
# The factory manager's questions answered after the device fell silent: the
# built KVRConf on a real X server (Xvfb), driven by xdotool, against kvrsim
# on a pseudo-terminal. Real time.
#
#   files_factory_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS
#
# The factory folder holds the device's own file (U3451234) and one of
# another serial number (U3459999). Twice the user opens the factory manager
# (Ctrl+F), selects a file and presses Write to Device; while a question
# stands kvrsim is stopped (kill -STOP) until KVRConf logs the link's loss,
# then the question is answered, the box that says the write did not happen
# is answered too, and kvrsim goes on (kill -CONT):
# 1. "This will overwrite all factory and calibration data." answered OK;
# 2. for the other file, that question answered OK while the device talks,
#    then "Serial numbers do not match. Do you want to proceed?" answered Yes
#    after the silence.
# Each time the window closes when the link is up again, and the device gets
# polled; not one factory write reaches it, then or later.
# 3. A copy of the device's file that an editor saved as UTF-8 (U3460000):
#    Write to Device is refused with the box that names the file (its key
#    with "°" is in UTF-8), before any question, and nothing is written.
# Every wait is for an event (a window, a log line, a request), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
traffic=$tmp/kvrsim.txt
folder=$HOME/factory
mkdir -p "$folder"
fixture=$(dirname "$(realpath "$0")")/factory/U3451234.kvf
cp "$fixture" "$folder/U3451234.kvf"
cp "$fixture" "$folder/U3459999.kvf"
iconv -f CP1252 -t UTF-8 "$fixture" > "$folder/U3460000.kvf"
printf '[KVR Configuration Tool]\r\nDefaultFileFolder=%s\r\n' "$folder" > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
on_failure() { echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20; }
# The link's losses: each one starts the identification again, whichever
# request went unanswered (the silence test, or the keep-alive's three writes).
portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
losses() { count_in_portlog 'OUT: ?XXU,M!'; }
more_losses_than() { [ "$(losses)" -gt "$1" ]; }
factory_writes() { requests '?.F,w='; }
# A message box of KVRConf (its caption is the program's title) other than the one given.
box() { windows_titled '[A-Za-z ]*Configuration Tool' | grep -vx "${1:-none}" | tail -1; }
has_box() { [ -n "$(box "${1:-}")" ]; }
answer_box() { local w; w=$(box "${2:-}"); [ -n "$w" ] || fail "no box to answer"; xdotool windowfocus --sync "$w" key "$1"; }

start_x
start_kvrsim --verbose --stay --com 9 --program KVRConf

start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
wait_for 30 "the main window" has_window '.*Configuration Tool - .*'
main=$(window '.*Configuration Tool - .*')
writes=$(factory_writes)

# One scenario: the manager opened, the file `rows` below the first one
# selected (a click on the first, then Down), Write to Device (Alt+W); with
# `serial`, the overwrite question is answered at once and the serial number
# question is the one that waits out the silence.
write_after_silence() {
  local rows=$1 serial=$2 connected lost first
  xdotool windowfocus --sync "$main" key ctrl+f
  wait_for 30 "Factory Manager" has_window "Factory Manager - $folder"
  local w; w=$(window "Factory Manager - $folder")
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" $((WIDTH * 40 / 379)) $((HEIGHT * 21 / 271)) click 1
  for _ in $(seq "$rows"); do keys_to "Factory Manager - .*" key Down; done
  keys_to "Factory Manager - .*" key alt+w
  wait_for 30 "the overwrite question" has_box
  if [ "$serial" = yes ]; then
    first=$(box)
    answer_box Return
    wait_for 30 "the serial number question" has_box "$first"
  fi
  connected=$(connections) lost=$(losses)
  kill -STOP "$SIM_PID"
  wait_for 30 "the link's loss" more_losses_than "$lost"
  first=$(box)
  answer_box Return                       # OK, or Yes: the default button
  wait_for 30 "the box of the write not done" has_box "$first"
  answer_box Return
  kill -CONT "$SIM_PID"
  wait_for 60 "the link's return" more_connections_than "$connected"
  wait_for 30 "the manager's end at the link's return" no_window "Factory Manager - .*"
  local polls; polls=$(requests '?R')
  wait_for 60 "polls after the return" more_requests_than '?R' $((polls + 2))
  [ "$(factory_writes)" -eq "$writes" ] || fail "factory values went to the device after the silence"
}

write_after_silence 0 no
write_after_silence 1 yes

# The UTF-8 file: refused at Write to Device, with nothing asked or written.
xdotool windowfocus --sync "$main" key ctrl+f
wait_for 30 "Factory Manager" has_window "Factory Manager - $folder"
w=$(window "Factory Manager - $folder")
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" $((WIDTH * 40 / 379)) $((HEIGHT * 21 / 271)) click 1
for _ in 1 2; do keys_to "Factory Manager - .*" key Down; done
keys_to "Factory Manager - .*" key alt+w
wait_for 30 "the box of the UTF-8 file" has_box
box='[A-Za-z ]*Configuration Tool'
wait_for 10 "the box naming the factory file" box_says "The factory file"
answer_box Return
wait_for 30 "end of the box" no_window "$box"
pause_for 2
no_window "$box" || fail "a question followed the refusal"
[ "$(factory_writes)" -eq "$writes" ] || fail "values of the UTF-8 factory file went to the device"
keys_to "Factory Manager - .*" key Escape
wait_for 30 "the manager's end" no_window "Factory Manager - .*"
echo "the factory file saved as UTF-8 was refused with its box, and nothing of it was written"
echo "questions answered after a silence wrote nothing of the factory file, also once the device talked again"
