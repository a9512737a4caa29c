#!/usr/bin/env bash
# Boxes left standing while the link changes beside them, as a user leaves
# them: the built KVRConf on a real X server (Xvfb), driven by xdotool,
# against kvrsim on a pseudo-terminal. Real time, one run of the program.
#
#   link_boxes_program_test.sh KVRCONF KVRSIM
#
# 1. KVRConf starts before the device: "Unable to open COM9" stands; the
#    device that comes meanwhile (kvrsim started) gets a request within 3 s
#    and is read out, and the box goes by itself. Unplugged (kvrsim ended)
#    and plugged in again three times: each time the box comes and goes by
#    itself once the port opens; no box stands once the link is back.
#    Plugged in a fourth time answering writes 1.5 s late: Sensor Settings'
#    averaging time stepped by Right five times, 0.4 s apart, shows the
#    user's last value all the while, the device ends holding it, and OK
#    writes no other.
# 2. Factory Manager, Write to Device: "All values successfully updated."
#    stands for ten seconds: no request of the write goes out twice, the
#    keep-alives are answered, the link stays up.
# 3. Profile Manager, Write to Device cut by an unplug (kvrsim ended after
#    the write's first request): the port is closed while the box of the
#    failed write stands, and opened again when the device returns.
# 4. Wind Adjustments with a detect level stored, the device silent for
#    about 7 s (SIGSTOP) and back: the adjustment closes once the link is
#    back, the device is in its own mode again within 3 s of the link's
#    return, and the calibration notes come up; while they stand the
#    engine's tick goes on and the link is served.
# 5. KVRConf started again, on COM9 by a link to the line of a device in test
#    mode: "Force ASCII polling mode in use?" stands. The device goes (its
#    line closed) and comes back on another line: nothing reaches it while
#    the question stands, and nothing more is asked; Yes puts it in polled
#    ASCII, and it is polled.
# 6. The same with another unit (another serial number) back in automatic
#    ASCII: Yes writes nothing to it, and it is read out in its own mode.
# Every wait is for an event (a window, a log line, a request at the
# device), each bounded. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
export XDG_DOCUMENTS_DIR=$HOME  # the factory and profile folder
traffic=$tmp/kvrsim.txt state=$tmp/device-state.txt portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
box='[A-Za-z ]*Configuration Tool'
sim_pid=0
on_failure() {
  [ "$sim_pid" -eq 0 ] || kill -CONT "$sim_pid" 2>/dev/null  # a stopped simulator would not end
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20
  echo "--- port log (last lines)"; tail -15 "$portlog" 2>/dev/null
}
# Lines of a file from line FROM on.
since() { tail -n +"$2" "$1" 2>/dev/null; }
lines_of() { local n; n=$(wc -l < "$1" 2>/dev/null); echo "${n:-0}"; }
# Lines since line FROM of the traffic (requests), the protocol log or the
# port log that match a pattern, counted; and whether more than N came.
requests_since() { since "$traffic" "$1" | grep -c -- " <- $2"; }
log_since() { since "$log" "$1" | grep -c -- "$2"; }
portlog_since() { since "$portlog" "$1" | grep -c -- "$2"; }
requests_more_than() { [ "$(requests_since "$1" "$2")" -gt "$3" ]; }
log_more_than() { [ "$(log_since "$1" "$2")" -gt "$3" ]; }
portlog_more_than() { [ "$(portlog_since "$1" "$2")" -gt "$3" ]; }
fewer_boxes_than() { [ "$(boxes)" -lt "$1" ]; }
# never_within SECONDS DESCRIPTION COMMAND...: COMMAND does not succeed for
# SECONDS (the fault it looks for comes within half a second).
never_within() {
  local seconds=$1 what=$2; shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && fail "$what"
    pause_for 0.1
  done
}

# The device on COM9 (kvrsim enters its pseudo-terminal in the ports file);
# it keeps its settings in the state file, also across an unplug.
start_sim() {
  : > "$tmp/sim-path.txt"
  "$kvrsim" --stay --com 9 --program KVRConf --state "$state" --verbose "$@" > "$tmp/sim-path.txt" 2>> "$traffic" &
  sim_pid=$!
  pids+=($sim_pid)
  wait_for 60 "the simulator's line" [ -s "$tmp/sim-path.txt" ]
}
unplug() { kill -TERM "$sim_pid"; wait "$sim_pid" 2>/dev/null; }

printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
printf '[Wind]\r\nUpdate interval=7\r\n' > "$HOME/Mast.kvc"
: > "$traffic"
start_x
start_conf

# 1. No device yet: the open's box; the device comes while it stands, and
# the box goes by itself once the port has opened. Unplugged and plugged in
# again three times, nobody at the boxes: each streak's box goes the same
# way, and none stands once the link is back.
wait_for 60 '"Unable to open COM9"' has_window "$box"
start_sim
wait_for 3 "a request at the device within 3 s of its coming" grep -q ' <- ' "$traffic"
wait_for 60 "the read-out" more_connections_than 0
wait_for 10 "the failed open's box gone by itself" no_box
for turn in 1 2 3; do
  connected=$(connections)
  unplug
  wait_for 60 "\"Unable to open COM9\" after unplug $turn" has_window "$box"
  start_sim
  wait_for 60 "the link back after unplug $turn" more_connections_than "$connected"
  wait_for 10 "no box once the link is back after unplug $turn" no_box
done
never_within 3 "a box came back while the link is up" has_window "$box"
wait_for 30 "the main window" has_window '.*Configuration Tool - .*'

# 1b. The device answers writes 1.5 s late (plugged in so): Sensor Settings
# (Ctrl+S), the averaging time stepped back to 3 s and up by Right five
# times, 0.4 s apart. At
# 19200 baud each write goes out again before its answer, whose late
# answers must move nothing: the edit shows the user's last value all the
# while, the device ends holding it, and OK writes no other.
connected=$(connections)
unplug
wait_for 60 '"Unable to open COM9" before the slow device' has_window "$box"
start_sim --write-delay 1500
wait_for 60 "the link to the slow device" more_connections_than "$connected"
wait_for 10 "no box once the link is back" no_box
keys_to '.*Configuration Tool - .*' key ctrl+s
wait_for 30 "Sensor Settings" has_window 'Sensor Settings'
wait_for 30 "Sensor Settings' map" mapped 'Sensor Settings'
averaging() { text_of 'Sensor Settings' Edit 1460; }
mark_log=$(lines_of "$log") mark_traffic=$(lines_of "$traffic")
click_control 'Sensor Settings' msctls_trackbar32 1449  # the focus, and a page's step: 5 s
for key in Left Right Right Right Right Right; do xdotool key $key; pause_for 0.4; done
wait_for 10 "the last step in the map" [ "$(averaging)" = "1 min" ]
set_by_user=$(averaging)
# seconds of "1 min", "30 s"
seconds_of() { case $1 in *min) echo $((${1% min} * 60));; *) echo "${1% s}";; esac; }
device_holds() { grep -qx "WU,A=$(seconds_of "$set_by_user")" "$state"; }
settled() { device_holds && [ "$(log_since "$mark_log" 'MessageIn: 0WU,A=')" -ge "$(requests_since "$mark_traffic" '?WU,A=')" ]; }
for _ in $(seq 300); do
  [ "$(averaging)" = "$set_by_user" ] || fail "the averaging time moved back to $(averaging) from $set_by_user"
  settled && break
  pause_for 0.1
done
settled || fail "the device did not end holding $set_by_user: $(grep '^WU,A=' "$state")"
writes=$(requests '?WU,A=')
keys_to 'Sensor Settings' key Return
wait_for 30 "the end of Sensor Settings" no_window 'Sensor Settings'
[ "$(requests '?WU,A=')" -eq "$writes" ] || fail "OK wrote $(grep ' <- ?WU,A=' "$traffic" | tail -1)"
device_holds || fail "the device holds $(grep '^WU,A=' "$state") after OK"
connected=$(connections)
unplug
wait_for 60 '"Unable to open COM9" after the slow device' has_window "$box"
start_sim
wait_for 60 "the link back" more_connections_than "$connected"
wait_for 10 "no box once the link is back" no_box
main=$(window '.*Configuration Tool - .*')

# 2. Factory Manager (Ctrl+F): Save writes the device's values into its
# file; the manager opened again lists it: selected (Alt+F twice, Space),
# Write to Device (Alt+W), "This will overwrite..." answered OK.
factory="Factory Manager - .*"
xdotool windowfocus --sync "$main" key ctrl+f
wait_for 30 "Factory Manager" has_window "$factory"
keys_to "$factory" key alt+s
wait_for 30 "the factory file" [ -s "$HOME/U3451234.kvf" ]
keys_to "$factory" key Escape
wait_for 30 "the end of the Factory Manager" no_window "$factory"
xdotool windowfocus --sync "$main" key ctrl+f
wait_for 30 "Factory Manager" has_window "$factory"
keys_to "$factory" key alt+f alt+f space  # the second Alt+F goes to the list
keys_to "$factory" key alt+w
wait_for 30 '"This will overwrite..."' has_window "$box"
written=$(lines_of "$traffic") logged=$(lines_of "$log")
keys_to "$box" key Return
wait_for 60 "the write's last request" requests_more_than "$written" '?SF,' 0
wait_for 60 '"All values successfully updated."' has_window "$box"
shown=$(lines_of "$traffic")
wait_for 30 "six keep-alives while the box stands" requests_more_than "$shown" '?$' 5
has_window "$box" || fail "the success box went by itself"
twice=$(since "$traffic" "$written" | sed -n 's/^[0-9]* <- \(?[XWTRIS]F,.*\)$/\1/p' | sort | uniq -d)
[ -z "$twice" ] || fail "requests of the write went out twice: $twice"
[ "$(log_since "$logged" 'DISCONNECTED\|COMMUNICATION FAILED\|CONNECTION ESTABLISHED')" -eq 0 ] ||
  fail "the link went down while the success box stood"
keys_to "$box" key Return
wait_for 30 "the end of the success box" no_window "$box"
keys_to "$factory" key Escape
wait_for 30 "the end of the Factory Manager" no_window "$factory"

# 3. Profile Manager (Ctrl+P): the profile (Alt+P, Space) written (Alt+W);
# the device unplugged after the write's first request.
profiles="Profile Manager - .*"
xdotool windowfocus --sync "$main" key ctrl+p
wait_for 30 "Profile Manager" has_window "$profiles"
keys_to "$profiles" key alt+p space
written=$(lines_of "$traffic") ported=$(lines_of "$portlog") connected=$(connections)
keys_to "$profiles" key alt+w
wait_for 30 "the write's first request" requests_more_than "$written" '?[A-Z][A-Z],' 0
unplug
wait_for 30 "the box of the failed write" has_window "$box"
wait_for 10 "the vanished port closed while the box stands" portlog_more_than "$ported" 'Port closed.' 0
start_sim
wait_for 30 "the port opened again while the box stands" portlog_more_than "$ported" 'Port opened.' 0
has_window "$box" || fail "the box of the failed write is gone"
wait_for 60 "the link back" more_connections_than "$connected"
for _ in 1 2 3; do  # the failed write's box and the failed open's, answered
  n=$(boxes)
  [ "$n" -gt 0 ] || break
  keys_to "$box" key Return
  wait_for 10 "the end of a box" fewer_boxes_than "$n"
done
wait_for 30 "the end of the Profile Manager" no_window "$profiles"

# 4. Adjust > Wind Sensor; a detect level typed into SE (the tab stop before
# the first transducer, which has the focus) and stored with Enter.
xdotool windowfocus --sync "$main" key alt+a w
wait_for 30 "Wind Adjustments" has_window 'Wind Adjustments'
wait_for 30 "the device in test mode" grep -qx 'XU,M=T' "$state"
stored=$(lines_of "$traffic")
keys_to 'Wind Adjustments' key shift+Tab ctrl+a type 70
keys_to 'Wind Adjustments' key Return
wait_for 30 "the detect level's write" requests_more_than "$stored" '?WF,' 0
connected=$(connections) silent=$(lines_of "$portlog")
kill -STOP "$sim_pid"
wait_for 30 "two identifications into the silence" portlog_more_than "$silent" 'OUT: ?XXU,M!' 1
kill -CONT "$sim_pid"
wait_for 60 "the link back" more_connections_than "$connected"
wait_for 3 "the device in its own mode within 3 s of the link's return" grep -qx 'XU,M=P' "$state"
grep -qx 'XU,T=0' "$state" || fail "the device is left in its test"
wait_for 30 "the calibration notes" has_window 'Calibration Notes'
back=$(lines_of "$traffic") logged=$(lines_of "$log")
wait_for 30 "two keep-alives while the notes stand" requests_more_than "$back" '?$' 1
has_window 'Calibration Notes' || fail "the calibration notes went by themselves"
[ "$(log_since "$logged" 'DISCONNECTED\|COMMUNICATION FAILED')" -eq 0 ] || fail "the link went down while the notes stood"
xdotool mousemove --window "$(window 'Calibration Notes')" 205 131 click 1  # their Close
wait_for 30 "the end of the calibration notes" no_window 'Calibration Notes'
wait_for 60 "the end of the wind adjustment" no_window 'Wind Adjustments'

# 5. KVRConf again, its COM9 the link $line, which plug_in turns to the line
# of a new device; the device before goes when it is unplugged.
kill -TERM "$conf_pid"; wait "$conf_pid" 2>/dev/null
unplug
line=$tmp/line
printf '[Ports]\r\nCOM9=%s\r\n' "$line" > "$XDG_CONFIG_HOME/KVR/ports.ini"
plug_in() {
  local before=$sim_pid
  : > "$tmp/sim-path.txt"
  "$kvrsim" --verbose "$@" > "$tmp/sim-path.txt" 2>> "$traffic" &
  sim_pid=$!
  pids+=($sim_pid)
  for _ in $(seq 600); do [ -s "$tmp/sim-path.txt" ] && break; pause_for 0.1; done  # KVRConf may not run yet
  [ -s "$tmp/sim-path.txt" ] || fail "kvrsim did not start"
  ln -sfn "$(cat "$tmp/sim-path.txt")" "$line"
  unplugged=$before
}
# The question stands; the device is unplugged and one comes back (ARGS):
# the port closes, nothing is sent and nothing more is asked; then Yes.
asked_while_unplugged() {
  wait_for 30 "the force-ASCII question" has_window "$box"
  asked=$(lines_of "$traffic") ported=$(lines_of "$portlog") connected=$(connections)
  plug_in "$@"
  kill -TERM "$unplugged"; wait "$unplugged" 2>/dev/null
  wait_for 10 "the vanished port closed while the question stands" portlog_more_than "$ported" 'Port closed.' 0
  never_within 2 "a request reached a device while the question stood" requests_more_than "$asked" '' 0
  within 10 windows_are "$box" 1 || fail "$(boxes) boxes stand instead of the question"
  keys_to "$box" key Return  # Yes
  wait_for 60 "the read-out after the answer" more_connections_than "$connected"
  within 10 windows_are "$box" 0 || fail "a box stands after the read-out"
}
: > "$tmp/unit1.txt"
plug_in --mode T --state "$tmp/unit1.txt"
start_conf
wait_for 30 "the identification of the device in test mode" portlog_more_than 0 'IN : 0XXU,M=T' 0
asked_while_unplugged --mode T --state "$tmp/unit1.txt"
grep -qx 'XU,M=P' "$tmp/unit1.txt" || fail "the device is not in polled ASCII after Yes"
polled=$(lines_of "$traffic")
wait_for 30 "a poll of the device" requests_more_than "$polled" '?R[1-4]$' 0

# 6. The same unit again in test mode (the link turned before the line goes,
# so the port opens again at once); while the question stands, another unit
# in automatic ASCII comes back.
plug_in --mode T
kill -TERM "$unplugged"; wait "$unplugged" 2>/dev/null
asked_while_unplugged --mode A --set XF,n=K4410042 --state "$tmp/unit2.txt"
[ "$(requests_since "$asked" '?XXU,M=P')" -eq 0 ] || fail "Yes was written to another unit"
grep -qx 'XU,M=A' "$tmp/unit2.txt" || fail "the other unit is not in automatic ASCII"
wait_for 30 "the other unit's data" portlog_more_than "$ported" 'IN : 0R[1-5],' 0
echo "the boxes stood while the link was served, the port closed and opened again, the tick went on;" \
     "the force-ASCII question stood without a request, once, and its Yes went to the unit it asked about"
