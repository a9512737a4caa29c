#!/usr/bin/env bash
# A change of the communication mode by the mouse: the built KVRConf on a
# real X server (Xvfb), driven by xdotool, against kvrsim on a
# pseudo-terminal answering a mode change in the old mode's form or in the
# new one's (FORM: old or new). Real time, one run of the program.
#
#   mode_change_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS FORM
#
# Device Settings (Ctrl+D) changes the mode P to p, p to a, a to A and A to P
# by clicks on its check boxes "Response with CRC" and "Polling only" and on
# OK. After each, within 5 s of the change, the device gets a request of
# the new mode (a data request, in the CRC form in p and a), and the status
# bar, read back from the screen (window_pixels --text), names the mode.
# The controls' places come from the window map (window_map.sh). Every wait
# is for an event, each bounded. Exit status 77: skipped, Xvfb or xdotool
# missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3") form=$4
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
traffic=$tmp/kvrsim.txt
on_failure() { echo "--- requests at the simulator (last lines)"; grep " <- " "$traffic" | tail -40; }

start_x
start_kvrsim --verbose --mode-answer "$form"
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
start_conf
wait_for 120 "connection to the simulator" grep -qs 'CONNECTION ESTABLISHED' "$log"
main_title='.* Configuration Tool - .*'
wait_for 30 "the main window" has_window "$main_title"
wait_for 30 "the main window's map" mapped "$main_title"
control_at "$main_title" '*' 59393  # the status bar
bar=("$((cx - cw / 2))" "$((cy - ch / 2))" "$cw" "$ch")
shows() { "$pixels" --text "${bar[@]}" "$1" > /dev/null 2>&1; }
wait_for 10 "\"ASCII, polled\" in the status bar" shows "ASCII, polled"

# The first request after line $1 of the traffic that matches the pattern
# (grep -E), as kvrsim wrote it: "<ms> <- <request>".
request_after() { tail -n +"$(($1 + 1))" "$traffic" | grep -m1 -E -- " <- $2"; }
# click_mark ID: a click on a check box's mark, at its left end.
click_mark() {
  control_at 'Device Settings' Button "$1"
  xdotool mousemove $((cx - cw / 2 + 6)) "$cy" click 1
}
change_mode() {
  local box=$1 mode=$2 name=$3 request=$4
  keys_to "$main_title" key ctrl+d
  wait_for 30 "Device Settings (to $mode)" has_window 'Device Settings'
  wait_for 30 "the map of Device Settings (to $mode)" mapped 'Device Settings'
  click_mark "$box"
  local before; before=$(wc -l < "$traffic")
  click_control 'Device Settings' Button 1
  wait_for 30 "the end of Device Settings (to $mode)" no_window 'Device Settings'
  local change; change=$(grep -nE " <- [?]XU,(.*,)?M=$mode(,|$)" "$traffic" | tail -1)
  [ -n "$change" ] && [ "${change%%:*}" -gt "$before" ] || fail "no change of the mode to $mode went out"
  wait_for 5 "a request of mode $mode" request_after "${change%%:*}" "$request"
  local changed_ms=${change#*:} first_ms
  first_ms=$(request_after "${change%%:*}" "$request")
  [ $((${first_ms%% *} - ${changed_ms%% *})) -le 5000 ] || fail "mode $mode's first request came over 5 s after the change"
  wait_for 5 "\"$name\" in the status bar" shows "$name"
}
crc=1067 polling=1068
change_mode $crc p "ASCII, polled + CRC" '[?]r[0-4]'
change_mode $polling a "ASCII, automatic + CRC" '[?]r[0-4]'
change_mode $crc A "ASCII, automatic" '[?]R[0-4]$'
change_mode $polling P "ASCII, polled" '[?]R[0-4]$'
echo "KVRConf changed the mode P, p, a, A, P by the mouse, the device answering in the $form form: each mode's requests followed and the status bar named it"
