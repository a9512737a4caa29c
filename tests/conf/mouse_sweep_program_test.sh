#!/usr/bin/env bash
# Every window of KVRConf or KVRMonitor by the mouse as people use it: the
# built program on a real X server (Xvfb), driven by xdotool, against kvrsim
# on a pseudo-terminal. Real time.
#
#   mouse_sweep_program_test.sh PROGRAM KVRSIM WINDOW_PIXELS     PROGRAM: KVRConf or KVRMonitor (a path)
#
# Each window is opened from its menu (by its keys), must be painted on the
# screen (the root window's pixels at its place: not dark, not one colour,
# `painted` of program_on_x.sh) and, over every control shown in it (from
# the program's window map, KVR_WINDOW_MAP):
# 1. the wheel turns a notch away and a notch back, the focus where the
#    window put it: nothing may be written to the device;
# 2. a click, a double-click and a drag: what may be written is what such a
#    gesture asks for in that window (a slider's interval, a detect level
#    chosen from a list), nothing else. Push buttons and radio buttons get
#    only the wheel: their click is a command, tried by the other tests.
# The window is then closed as the user closes it, and the program must
# still run and answer (it goes on talking to the device, its main window
# is in the map again). Every wait is for an event, each bounded.
# Exit status 77: skipped, Xvfb or xdotool missing.
set -u
program=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
name=$(basename "$program")
swept=0
traffic=$tmp/kvrsim.txt
on_failure() {
  echo "--- traffic at the simulator (last lines)"; tail -20 "$traffic"
  echo "--- window map"; cat "$KVR_WINDOW_MAP" 2>/dev/null
}
lines_at_device() { grep -c ' <- ' "$traffic"; }
lines_from_device() { grep -c ' -> ' "$traffic"; }
more_from_device_than() { [ "$(lines_from_device)" -gt "$1" ]; }
more_at_device_than() { [ "$(lines_at_device)" -gt "$1" ]; }
# The writes (requests that set a value) the device got, counted, and the
# command codes of those after the first N.
writes() { grep -c ' <- ?[A-Za-z][A-Za-z],.*=' "$traffic"; }
written_after() { grep ' <- ?[A-Za-z][A-Za-z],.*=' "$traffic" | tail -n +$(($1 + 1)) | sed 's/.* <- ?\(..\),.*/\1/' | sort -u | tr '\n' ' '; }
# Time passing, seen in events: lines of the protocol log (KVRConf writes
# one at every tick of its timer, 100 ms while a dialog runs) and of the
# line's traffic. A write that a gesture asks for leaves within a few ticks.
events() { echo $(( $(cat "$log" 2>/dev/null | wc -l) + $(wc -l < "$traffic") )); }
more_events_than() { [ "$(events)" -gt "$1" ]; }
let_time_pass() { local n; n=$(events); wait_for 60 "$1 more events" more_events_than $((n + $1)); }
# Until the writes stop for a while (a window writes while it opens).
settle() {
  local before
  for _ in $(seq 15); do
    before=$(writes)
    let_time_pass 8
    [ "$(writes)" -eq "$before" ] && return 0
  done
  fail "the writes of $1 do not stop"
}
# Push buttons (0, 1), radio buttons (4, 9) and owner-drawn buttons (11):
# a click on them is a command.
command_button() { [ "$1" = Button ] && case $((0x$2 & 15)) in 0 | 1 | 4 | 9 | 11) true ;; *) false ;; esac; }
# A window or group box holds other controls: its gestures go to a spot of
# its own (a group box's left edge, a window's corner), not to its centre.
container() { [ "${1:0:1}" = "#" ] || { [ "$1" = Button ] && [ $((0x$2 & 15)) -eq 7 ]; }; }

# The gestures over the window's controls, each phase one run of xdotool.
sweep() {
  local title=$1 allowed=$2 quiet=${3:-}
  local cls id style x y w h focus enabled px py fx=-1 fy=-1 fw=0 fh=0
  local wheel=() press=() corner
  while read -r cls id style x y w h focus enabled; do
    [ "$focus" = 1 ] && [ "${cls:0:1}" != "#" ] && fx=$x fy=$y fw=$w fh=$h
  done < <(controls_of "$title")
  corner=$(awk -F'\t' -v title="^$title\$" '$1 == "window" && $2 ~ title { split($3, r, " "); print r[1] + 2, r[2] + 2; exit }' "$KVR_WINDOW_MAP")
  while read -r cls id style x y w h focus enabled; do
    [ "$enabled" = 1 ] || continue
    if container "$cls" "$style"; then px=$((x + 3)) py=$((y + (h < 16 ? h / 2 : 8))); else px=$((x + w / 2)) py=$((y + h / 2)); fi
    # The wheel over the focused control would be asked for: not there.
    if ! { [ $px -ge $fx ] && [ $px -lt $((fx + fw)) ] && [ $py -ge $fy ] && [ $py -lt $((fy + fh)) ]; }; then
      wheel+=(mousemove $px $py click --delay 1 4 click --delay 1 5)
    fi
    command_button "$cls" "$style" && continue
    # A click and, with the next one, a double-click.
    press+=(mousemove $px $py click --repeat 2 --delay 40 1)
    # A double-click on a panel's group box of the main view hides the
    # panel: a second one shows it again.
    if [ "$title" = "$main_title" ] && container "$cls" "$style" && [ "$cls" = Button ]; then
      press+=(click --repeat 2 --delay 40 1)
    fi
    press+=(mousedown 1 mousemove $((px + 12)) $py mousemove $((px + 24)) $((py + 3)) mouseup 1)
    # A list that a gesture dropped down closes with a click beside it.
    press+=(mousemove $corner click --delay 1 1)
    swept=$((swept + 1))
  done < <(controls_of "$title")
  [ ${#wheel[@]} -gt 0 ] || fail "no controls in the map of $title"
  local before; before=$(writes)
  xdotool "${wheel[@]}"
  [ -n "$quiet" ] || let_time_pass 10
  [ "$(writes)" -eq "$before" ] || fail "the wheel over unfocused controls of $title wrote: $(written_after "$before")"
  before=$(writes)
  xdotool "${press[@]}"
  [ -n "$quiet" ] || let_time_pass 10
  local code
  for code in $(written_after "$before"); do
    [[ " $allowed " == *" $code "* ]] || fail "a click, double-click or drag in $title wrote $code (allowed: ${allowed:-nothing})"
  done
}

# Windows that the gestures or the close bring up on their own: the
# calibration notes at an adjustment's close after a change (closed with
# their Close button), a box (answered with Return).
close_extra_windows() {
  local t
  for _ in $(seq 20); do
    if has_window 'Calibration Notes'; then
      wait_for 30 "the calibration notes' map" mapped 'Calibration Notes'
      click_control 'Calibration Notes' Button 1844
      wait_for 30 "end of the calibration notes" no_window 'Calibration Notes'
    fi
    has_window "$1" || return 0
    let_time_pass 5
  done
}

# Opens a window by its keys in the main window, sweeps it (and each
# further page of a property sheet, reached with Ctrl+Tab), closes it
# (Escape, or a click on the button given) and checks that the program
# still answers.
try_window() {
  local title=$1 keys=$2 allowed=$3 close=${4:-Escape} pages=${5:-1} quiet=${6:-}
  local started=$SECONDS
  swept=0
  keys_to "$main_title" key $keys
  wait_for 30 "$title window" has_window "$title"
  wait_for 30 "the map of $title" mapped "$title"
  wait_for 10 "$title painted" painted "$title"
  [ -n "$quiet" ] || settle "$title"
  sweep "$title" "$allowed" "$quiet"
  for ((page = 2; page <= pages; page++)); do
    rm -f "$KVR_WINDOW_MAP"
    keys_to "$title" key ctrl+Tab
    wait_for 30 "the map of $title's page $page" mapped "$title"
    [ -n "$quiet" ] || settle "$title"
    sweep "$title" "$allowed" "$quiet"
  done
  local closing=(key Escape)
  [ "$close" = Escape ] || { control_at "$title" Button "$close"; closing=(mousemove $cx $cy click 1); }
  rm -f "$KVR_WINDOW_MAP"  # the main window's activation writes it again
  for _ in $(seq 3); do
    has_window "$title" || break
    xdotool windowfocus --sync "$(window "$title")" "${closing[@]}"
    close_extra_windows "$title"
  done
  wait_for 60 "end of $title" no_window "$title"
  answers
  echo "${title:-the window without a caption}: $swept controls, $((SECONDS - started)) s"
}
# The program runs and answers: its main window comes back into the map,
# and KVRConf goes on talking to the device.
answers() {
  wait_for 30 "the main window's map" mapped "$main_title"
  [ "$name" = KVRConf ] || return 0
  local n; n=$(lines_at_device)
  wait_for 120 "$name's requests" more_at_device_than $((n + 1))
}

start_x
cd "$tmp/work"
case $name in
  KVRConf)
    main_title='.* Configuration Tool - .*'
    coproc SIM { exec "$kvrsim" --stay --verbose --com 9 --program KVRConf 2> "$traffic"; }
    pids+=($SIM_PID)
    read -r -t 10 -u "${SIM[0]}" _ || { echo "kvrsim did not start"; exit 1; }
    "$program" -nologo > "$tmp/conf-out.txt" 2>&1 &
    conf_pid=$!
    pids+=($conf_pid)
    wait_for 120 "connection to the simulator" grep -qs 'CONNECTION ESTABLISHED' "$log"
    wait_for 30 "the main window" has_window "$main_title"
    answers
    settle "the main window"
    sweep "$main_title" "TU WU RU IU"
    answers
    try_window 'Connection Setup' alt+Return ""
    try_window 'Device Settings' ctrl+d ""
    try_window 'Sensor Settings' ctrl+s "WU"
    try_window 'Analog Inputs Settings' ctrl+a "IU"
    try_window 'Message Settings' ctrl+m ""
    try_window 'Test Monitor' ctrl+t "XU TU IU VU" Escape 3
    try_window 'Wind Adjustments' "alt+a w" "WF XU WU"
    try_window 'Precipitation Adjustments' "alt+a r" "RF RU XU"
    try_window 'Voltage References' "alt+a v" ""
    try_window 'Calibration Notes' "alt+a Down Down Down Return" "" 1844
    try_window 'Factory Configurations' "alt+a f" ""
    try_window 'Profile Manager - .*' ctrl+p ""
    try_window 'Factory Manager - .*' ctrl+f ""
    # The update holds the link while its window stands: nothing to write with.
    try_window 'Bootloader' ctrl+b "" Escape 1 quiet
    try_window 'About .*' "alt+h a" ""
    ;;
  KVRMonitor)
    main_title='.* Online Monitor'
    printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
    coproc SIM { exec "$kvrsim" --stay --verbose --com 9 --mode A --baud 19200 2> "$traffic"; }
    pids+=($SIM_PID)
    read -r -t 10 -u "${SIM[0]}" _ || { echo "kvrsim did not start"; exit 1; }
    "$program" -nologo > "$tmp/conf-out.txt" 2>&1 &
    conf_pid=$!
    pids+=($conf_pid)
    wait_for 60 "lines from the simulator" more_from_device_than 5
    wait_for 30 "the main window" mapped "$main_title"
    sweep "$main_title" ""
    try_window 'Connection Setup' "alt+f Return" ""
    try_window '' "alt+h a" ""  # the About box has no caption
    ;;
  *) fail "unknown program $name" ;;
esac
kill -0 "$conf_pid" 2>/dev/null || fail "$name ended"
echo "$name took the wheel, clicks, double-clicks and drags over every control of its windows, wrote only what they asked for and answered after each"
