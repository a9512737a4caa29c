#!/usr/bin/env bash
# Every window of KVRConf or KVRMonitor by the mouse as people use it: the
# built program on a real X server (Xvfb), driven by xdotool, against kvrsim
# on a pseudo-terminal. Real time.
#
#   mouse_sweep_program_test.sh PROGRAM KVRSIM WINDOW_PIXELS CLOSE_WINDOW [openbox]
#     PROGRAM: KVRConf or KVRMonitor (a path); openbox: the run under that
#     window manager
#
# Each window is opened from its menu (by its keys), must be painted on the
# screen (the root window's pixels at its place: not dark, not one colour,
# `painted` of program_on_x.sh), must name the window it was opened from
# its owner to the window manager (WM_TRANSIENT_FOR, `owned_by`) and, over
# every control shown in it (from the program's window map, KVR_WINDOW_MAP):
# 1. the wheel turns a notch away and a notch back, the focus where the
#    window put it: nothing may be written to the device;
# 2. a click, a double-click and a drag: what may be written is what such a
#    gesture asks for in that window (a slider's interval, a detect level
#    chosen from a list), nothing else. Push buttons, radio buttons and tool
#    buttons get only the wheel: their click is a command, tried by the
#    other tests.
# The window is then closed as the user closes it (the help window as a
# window manager closes it; without one CLOSE_WINDOW sends what it would),
# the keys must be back on the window that opened it (the X server's focus),
# and the program must still run and answer (it goes on talking to the
# device, its main window is in the map again). Every wait is for an event,
# each bounded.
#
# The program starts with its splash, which must stand above the main
# window in the screen's stacking order at every look for its whole time.
# Under openbox KVRMonitor's daily file is held by another program at the
# start, so that a box stands over the main window beside the splash.
#
# In Factory Configurations a serial number out of range is typed and OK
# pressed:
# the box "Given value is out of range." is answered by its keys, and the
# keys must be back in the dialog, whose Escape then closes it.
#
# KVRConf's device starts in Modbus RTU (kvrsim --mode M), which takes no
# text: the program finds nothing, and Reset Modbus-protocol... (a window
# without a caption) comes first. While it stands the program sends bursts
# of blanks and repeats the identification; neither is a write of a
# setting, and the device records nothing, so the gestures there are judged
# by what the program sent (its port log), which must be the bursts and the
# identification only. Cancel ends the window and the bursts. Opened again,
# with the device powered off and on while the bursts go (SIGUSR1 to
# kvrsim: its cable reconnected), the device leaves Modbus, answers in
# text, the program connects and the window goes by itself. The help window
# is opened from the Help menu, owned by the main window.
#
# With openbox the windows get frames, places and focus from the window
# manager: every window is judged again, painted, naming its owner, on the
# screen with its frame and, after a click on its owner, still above it;
# and the help window opened by F1 in a dialog, which owns it (a modal
# owner that the window manager raises with its group), closed by its keys
# (Escape over KVRConf's Wind Adjustments, Ctrl+W over KVRMonitor's
# Connection Setup) with the keys back on the dialog. Left out there, as
# they do not depend on a window manager and the run without one does them:
# the gestures inside the windows (they reach the same controls whatever
# frames the window), except in Heat Control, which only this run has (its
# device is a model without analog inputs, KVR520, so Analog Inputs
# Settings is left out); the bursts' end after the Modbus reset's Cancel;
# and the device's requests after each window only judged (the main
# window's map must come back; the requests are seen once, at the end).
# Exit status 77: skipped, Xvfb or xdotool missing, or openbox asked for and
# missing.
set -u
program=$(realpath "$1") conf=$program kvrsim=$(realpath "$2") pixels=$(realpath "$3") closer=$(realpath "$4") wm=${5:-}
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
if [ -n "$wm" ]; then
  command -v "$wm" > /dev/null || { echo "$wm is missing: skipped (scripts/install-deps installs it)"; exit 77; }
  command -v xwininfo > /dev/null || { echo "xwininfo is missing: skipped (scripts/install-deps installs it)"; exit 77; }
fi
name=$(basename "$program")
swept=0
traffic=$tmp/kvrsim.txt
portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
on_failure() {
  echo "--- the X server's focus: $(xdotool getwindowfocus getwindowname 2>&1)"
  echo "--- traffic at the simulator (last lines)"; tail -20 "$traffic"
  echo "--- port log (last lines)"; tail -40 "$portlog" 2>/dev/null
  echo "--- windows without a caption: $(windows_titled '' | grep -c .)"
  echo "--- window map"; cat "$KVR_WINDOW_MAP" 2>/dev/null
  [ -z "$wm" ] || { echo "--- the screen's windows, the top first"; xwininfo -root -children 2>/dev/null | head -30; }
}
lines_at_device() { grep -c ' <- ' "$traffic"; }
lines_from_device() { grep -c ' -> ' "$traffic"; }
more_from_device_than() { [ "$(lines_from_device)" -gt "$1" ]; }
more_at_device_than() { [ "$(lines_at_device)" -gt "$1" ]; }
# The writes (requests that set a value) counted, and the command codes of
# those after the first N: at the device, or while the device takes no text
# (judged_by=port) as the program sent them.
judged_by=device
written() {
  if [ "$judged_by" = port ]; then grep -a 'OUT: ?[A-Za-z][A-Za-z],.*=' "$portlog"; else grep ' <- ?[A-Za-z][A-Za-z],.*=' "$traffic"; fi
}
writes() { written | wc -l; }
written_after() { written | tail -n +$(($1 + 1)) | sed -E 's/.*(<-|OUT:) \?(..),.*/\2/' | sort -u | tr '\n' ' '; }
# Time passing, seen in events: lines of the protocol log (KVRConf writes
# one at every tick of its timer, 100 ms while a dialog runs), of the port
# log and of the line's traffic. A write that a gesture asks for leaves
# within a few ticks.
events() { cat "$log" "$portlog" "$traffic" 2>/dev/null | wc -l; }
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
# Push buttons (0, 1), radio buttons (4, 9), owner-drawn buttons (11) and
# the help window's tool buttons: a click on them is a command.
command_button() {
  [ "$1" = QToolButton ] || { [ "$1" = Button ] && case $((0x$2 & 15)) in 0 | 1 | 4 | 9 | 11) true ;; *) false ;; esac; }
}
# A window or group box holds other controls: its gestures go to a spot of
# its own (a group box's left edge, a window's corner), not to its centre.
container() { [ "${1:0:1}" = "#" ] || { [ "$1" = Button ] && [ $((0x$2 & 15)) -eq 7 ]; }; }
# The client area of a window in the map: sets wx, wy, ww, wh.
client_of() {
  read -r wx wy ww wh < <(awk -F'\t' -v title="^$1\$" '$1 == "window" && $2 ~ title { print $3; exit }' "$KVR_WINDOW_MAP")
  [ -n "${wh:-}" ] || fail "no window $1 in the map"
}

# The gestures over the window's controls, each phase one run of xdotool.
sweep() {
  local title=$1 allowed=$2 quiet=${3:-}
  local cls id style x y w h focus enabled px py fx=-1 fy=-1 fw=0 fh=0
  local wheel=() press=() corner
  while read -r cls id style x y w h focus enabled; do
    [ "$focus" = 1 ] && [ "${cls:0:1}" != "#" ] && fx=$x fy=$y fw=$w fh=$h
  done < <(controls_of "$title")
  client_of "$title"
  corner="$((wx + 2)) $((wy + 2))"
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

# judge TITLE OWNER: the window is painted on the screen and names its
# owner; under the window manager it also lies on the screen with its frame
# and stays above its owner after a click on the owner (on a corner of the
# owner's client area that the window leaves free: the owner's background,
# which takes the click when the window is modeless).
judge() {
  local title=$1 owner=$2 shown=${1:-the window without a caption}
  if [ -n "$wm" ]; then
    local left top width height spot
    read -r _ left top width height < <(top_level "$(window "$title")")
    client_of "$owner"
    for spot in "$((wx + 3)) $((wy + 3))" "$((wx + ww - 4)) $((wy + 3))" "$((wx + 3)) $((wy + wh - 4))" "$((wx + ww - 4)) $((wy + wh - 4))"; do
      read -r px py <<< "$spot"
      [ "$px" -ge "$left" ] && [ "$px" -lt $((left + width)) ] && [ "$py" -ge "$top" ] && [ "$py" -lt $((top + height)) ] && continue
      xdotool mousemove "$px" "$py" click 1
      spot=clicked
      break
    done
    [ "$spot" = clicked ] || echo "$shown covers every corner of its owner: no click on the owner"
  fi
  wait_for 30 "$shown painted" painted "$title"
  wait_for 10 "$shown naming its owner (${owner:-the window without a caption}) to the window manager" owned_by "$title" "$owner"
  [ -z "$wm" ] && return 0
  within 10 on_screen "$title" || fail "$shown lies off the screen with its frame: $(top_level "$(window "$title")" | cut -d' ' -f2-)"
  wait_for 10 "$shown above its owner after a click on the owner" above "$title" "$owner"
}

# The splash above the main window from the main window's first look to
# the splash's end. The first look that finds both holds the program still
# (held): the splash's 3 s or 4.5 s run from its first paint, and a look on
# a busy machine can take a good part of them; the later looks leave the
# program running, so that what it does meanwhile (a box that comes) goes
# on. A look that misses one of them (a window that is just coming or
# going) does not count; a splash under the main window at two looks in a
# row fails (a moment's order while a window is mapped is the X server's,
# not the program's). With a second title, that window must stand too at
# one look at least.
splash_over_main() {
  local splash=$1 beside=${2:-} looks=0 under=0 together=0 since
  wait_for 30 "the splash" has_window "$splash"
  since=$SECONDS
  while :; do
    if [ "$looks" -eq 0 ]; then held look_at_splash "$splash" "$beside"; else look_at_splash "$splash" "$beside"; fi
    [ "$splash_mine" -ge 0 ] || break
    [ $((SECONDS - since)) -lt 20 ] || fail "the splash still stands after 20 s"
    if [ "$splash_mine" -gt 0 ] && [ "$splash_theirs" -gt 0 ]; then
      if [ "$splash_mine" -lt "$splash_theirs" ]; then
        looks=$((looks + 1)) under=0 together=$((together + splash_beside))
      else
        under=$((under + 1))
        [ "$under" -lt 2 ] || fail "the splash lies under the main window (ranks $splash_mine and $splash_theirs, 1 the top)"
      fi
    fi
    kill -0 "$conf_pid" 2>/dev/null || fail "KVRConf ended while the splash stood"
    pause_for 0.1
  done
  [ "$looks" -ge 1 ] || fail "the splash was never seen with the main window"
  [ -z "$beside" ] || [ "$together" -gt 0 ] || fail "$beside never stood beside the splash"
  [ -n "$beside" ] || keys_back_on "$main_title" "the splash"
  echo "the splash: above the main window at each of $looks looks${beside:+, $together of them with $beside}"
}
# look_at_splash SPLASH BESIDE: the ranks of the splash's and the main
# window's frames (1 the top, 0 not found; the splash's -1 when it is not
# shown) and whether the window BESIDE stands (1 or 0).
look_at_splash() {
  splash_mine=-1 splash_theirs=0 splash_beside=0
  has_window "$1" || return 0
  { read -r splash_mine _; read -r splash_theirs _; } < <(top_level "$(window "$1")" "$(window "$main_title")")
  [ -z "$2" ] || ! has_window "$2" || splash_beside=1
}

# The keys on the window after another one closed.
keys_back_on() { wait_for 10 "the keys back on ${1:-the window without a caption} after $2 closed" focused "$1"; }

# Windows that the gestures or the close bring up on their own: the
# calibration notes at an adjustment's close after a change (judged, then
# closed with their Close button).
close_extra_windows() {
  for _ in $(seq 20); do
    if has_window 'Calibration Notes'; then
      wait_for 30 "the calibration notes' map" mapped 'Calibration Notes'
      judge 'Calibration Notes' "$1"
      click_control 'Calibration Notes' Button 1844
      wait_for 30 "end of the calibration notes" no_window 'Calibration Notes'
    fi
    has_window "$1" || return 0
    let_time_pass 5
  done
}

# Under the window manager the gestures go to the window that only that run
# has (the Modbus reset window is swept on its own road).
gestures_in() { [ -z "$wm" ] || [ "$1" = 'Heat Control Adjustments' ]; }
# A window closed by the window manager's close (the user's Alt+F4 under
# openbox); without one, CLOSE_WINDOW sends what the window manager would.
close_by_frame() {
  if [ -n "$wm" ]; then keys_to "$1" key alt+F4; else "$closer" "$(window "$1")"; fi
}

# Opens a window by its keys in the main window, judges it, sweeps it (and
# each further page of a property sheet, reached with Ctrl+Tab), closes it
# (Escape, a click on the button given, or `frame`: the window manager's
# close) and checks that the program still answers.
try_window() {
  local title=$1 keys=$2 allowed=$3 close=${4:-Escape} pages=${5:-1} quiet=${6:-}
  local started=$SECONDS
  swept=0
  keys_to "$main_title" key $keys
  wait_for 30 "$title window" has_window "$title"
  wait_for 30 "the map of $title" mapped "$title"
  # One window of the title, once the menu that opened it has gone (a
  # window without a caption shares its title with the menus).
  wait_for 30 "a single ${title:-window without a caption}" windows_are "$title" 1
  judge "$title" "$main_title"
  local gestured=
  if gestures_in "$title"; then
    gestured=1
    [ -n "$quiet" ] || settle "$title"
    sweep "$title" "$allowed" "$quiet"
    for ((page = 2; page <= pages; page++)); do
      rm -f "$KVR_WINDOW_MAP"
      keys_to "$title" key ctrl+Tab
      wait_for 30 "the map of $title's page $page" mapped "$title"
      [ -n "$quiet" ] || settle "$title"
      sweep "$title" "$allowed" "$quiet"
    done
  fi
  local closing=(key Escape)
  case $close in
    Escape | frame) ;;
    *) control_at "$title" Button "$close"; closing=(mousemove $cx $cy click 1) ;;
  esac
  rm -f "$KVR_WINDOW_MAP"  # the main window's activation writes it again
  for _ in $(seq 3); do
    has_window "$title" || break
    if [ "$close" = frame ]; then close_by_frame "$title"; else xdotool windowfocus --sync "$(window "$title")" "${closing[@]}"; fi
    close_extra_windows "$title"
  done
  wait_for 60 "end of $title" no_window "$title"
  keys_back_on "$main_title" "${title:-the window without a caption}"
  # After a window only judged, its close is what was tried: the program's
  # loop runs on (the main window in the map again); the link's going on is
  # seen at the end of the run.
  if [ -n "$gestured" ]; then answers; else wait_for 30 "the main window's map" mapped "$main_title"; fi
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

# help_over TITLE KEYS CLOSE-KEY: F1 in a dialog opened from the main window
# by KEYS: the help window, owned by the dialog, closed by its key (Escape,
# ctrl+w); then the dialog by Escape.
help_over() {
  local title=$1 keys=$2 closing=$3 started=$SECONDS
  keys_to "$main_title" key $keys
  wait_for 30 "$title window" has_window "$title"
  wait_for 30 "the map of $title" mapped "$title"
  keys_to "$title" key F1
  wait_for 30 "the help window over $title" has_window "$help_title"
  judge "$help_title" "$title"
  keys_to "$help_title" key "$closing"
  wait_for 30 "end of the help window over $title by $closing" no_window "$help_title"
  keys_back_on "$title" "the help window"
  rm -f "$KVR_WINDOW_MAP"
  xdotool key Escape
  wait_for 60 "end of $title" no_window "$title"
  keys_back_on "$main_title" "$title"
  answers
  echo "the help window over $title: $((SECONDS - started)) s"
}

# Factory Configurations' OK with a number out of range: the box over it is
# answered by its keys (Return), and the dialog has the keys again: Escape
# there closes it.
out_of_range_box() {
  local title='Factory Configurations' started=$SECONDS
  keys_to "$main_title" key alt+a f
  wait_for 30 "$title window" has_window "$title"
  wait_for 30 "the map of $title" mapped "$title"
  control_at "$title" Edit 1487
  xdotool mousemove "$cx" "$cy" click 1 key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace type -- -5
  click_control "$title" Button 1
  wait_for 30 "the box over $title" has_window "$box_title"
  judge "$box_title" "$title"
  keys_to "$box_title" key Return
  wait_for 30 "end of the box over $title" no_window "$box_title"
  keys_back_on "$title" "the box \"Given value is out of range.\""
  rm -f "$KVR_WINDOW_MAP"
  xdotool key Escape
  wait_for 30 "end of $title by Escape after the box" no_window "$title"
  keys_back_on "$main_title" "$title"
  answers
  echo "the box over $title: $((SECONDS - started)) s"
}

# Reset Modbus-protocol... over the device in Modbus RTU (the window has no
# caption: its title is empty), then the device brought back to text by it.
# The port log's lines end in CR LF.
port_lines() { tr -d '\r' < "$portlog"; }
sent() { port_lines | grep -ac "OUT: $1\$"; }
sent_more_than() { [ "$(sent "$1")" -gt "$2" ]; }
identification_sent() { port_lines | grep -a 'OUT: ' | grep -avc 'OUT:  $'; }
identification_sent_more_than() { [ "$(identification_sent)" -gt "$1" ]; }
modbus_reset() {
  local started=$SECONDS from blanks writes_sent
  keys_to "$main_title" key alt+s Up Up Return
  wait_for 30 "the Modbus reset window" has_window ''
  wait_for 30 "the map of the Modbus reset window" mapped ''
  wait_for 30 "the Settings menu's end (one window without a caption)" windows_are '' 1
  judge '' "$main_title"
  from=$(($(port_lines | wc -l) + 1))
  swept=0
  if gestures_in ''; then
    judged_by=port
    sweep '' ""
    judged_by=device
  fi
  # The command again while the window stands starts the bursts again (one
  # at the next tick) and opens no second window: the windows without a
  # caption come to one once the menu that gave the command has gone.
  blanks=$(sent ' ')
  keys_to "$main_title" key alt+s Up Up Return
  wait_for 30 "a burst after the command again" sent_more_than ' ' "$blanks"
  within 30 windows_are '' 1 ||
    fail "Reset Modbus-protocol... opened a second window ($(windows_titled '' | grep -c .) windows without a caption)"
  local other; other=$(port_lines | tail -n +"$from" | grep -a 'OUT: ' | grep -av -E 'OUT: ( |\?XZM!|\?XXU,M!|)$' | head -3)
  [ -z "$other" ] || fail "while the Modbus reset window stood the program sent more than bursts and the identification: $other"
  # Cancel, by the mouse: the window goes at the next tick, and so do the
  # bursts (none in six writes of the identification, more than a burst's
  # five ticks; a burst that goes on at the Cancel is sent whole first).
  click_control '' Button 2
  wait_for 30 "end of the Modbus reset window" no_window ''
  keys_back_on "$main_title" "the Modbus reset window"
  # The view deletes the window at its next tick (till then the command
  # opens none): two writes of the identification later it is gone.
  writes_sent=$(identification_sent)
  wait_for 30 "two writes of the identification after the Cancel" identification_sent_more_than $((writes_sent + 1))
  if [ -z "$wm" ]; then
    blanks=$(sent ' ') writes_sent=$(identification_sent)
    wait_for 30 "six writes of the identification" identification_sent_more_than $((writes_sent + 5))
    [ "$(sent ' ')" -eq "$blanks" ] || fail "blanks went on after the Modbus reset window's Cancel"
  fi
  echo "the Modbus reset window: $swept controls, $((SECONDS - started)) s"
  # Opened again, and the device's cable reconnected while the bursts go:
  # the device takes blanks for 3 s after its power-up, more than the 2.5 s
  # between two bursts, leaves Modbus and records the program's next lines.
  # A machine too slow for that gets the signal again.
  started=$SECONDS
  keys_to "$main_title" key alt+s Up Up Return
  wait_for 30 "the Modbus reset window again" has_window ''
  for _ in 1 2 3; do
    kill -USR1 "$SIM_PID"
    within 5 more_at_device_than 0 && break
  done
  wait_for 60 "the connection to the device out of Modbus" more_connections_than 0
  wait_for 30 "the Modbus reset window gone by itself" no_window ''
  keys_back_on "$main_title" "the Modbus reset window"
  echo "the device out of Modbus by the Modbus reset window: $((SECONDS - started)) s"
}

start_x
if [ -n "$wm" ]; then
  "$wm" > "$tmp/$wm.txt" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break; pause_for 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { cat "$tmp/$wm.txt"; echo "$wm did not start"; exit 1; }
fi
cd "$tmp/work"
case $name in
  KVRConf)
    main_title='.* Configuration Tool - .*'
    help_title='(.* - )?KVRConf Help'
    # Under the window manager a model without analog inputs, which has Heat Control.
    model=()
    [ -z "$wm" ] || model=(--set XU,N=KVR520)
    box_title='Norlume Configuration Tool'  # the boxes' caption, the program's title
    start_kvrsim --stay --verbose --com 9 --program KVRConf --mode M "${model[@]}"
    with_splash=1 start_conf
    splash_over_main ""  # the splash has no caption
    wait_for 30 "the main window" has_window "$main_title"
    wait_for 30 "the main window's map" mapped "$main_title"
    wait_for 60 "an identification into the device's silence" sent_more_than '?XXU,M!' 0
    modbus_reset
    answers
    if [ -z "$wm" ]; then
      settle "the main window"
      sweep "$main_title" "TU WU RU IU"
      answers
    else
      wait_for 30 "the main window painted" painted "$main_title"
      within 10 on_screen "$main_title" || fail "the main window lies off the screen"
    fi
    try_window 'Connection Setup' alt+Return ""
    try_window 'Device Settings' ctrl+d ""
    try_window 'Sensor Settings' ctrl+s "WU"
    [ -n "$wm" ] || try_window 'Analog Inputs Settings' ctrl+a "IU"
    try_window 'Message Settings' ctrl+m ""
    try_window 'Test Monitor' ctrl+t "XU TU IU VU" Escape 3
    try_window 'Wind Adjustments' "alt+a w" "WF XU WU"
    try_window 'Precipitation Adjustments' "alt+a r" "RF RU XU"
    # Heat Control's heating test polls at the slider's interval: a gesture
    # that moves the slider writes the PTU's and the supervisor's intervals.
    [ -z "$wm" ] || try_window 'Heat Control Adjustments' "alt+a h" "TU SU"
    try_window 'Voltage References' "alt+a v" ""
    try_window 'Calibration Notes' "alt+a Up Up Return" "" 1844
    try_window 'Factory Configurations' "alt+a f" ""
    out_of_range_box
    try_window 'Profile Manager - .*' ctrl+p ""
    try_window 'Factory Manager - .*' ctrl+f ""
    # The update holds the link while its window stands: nothing to write
    # with. The link comes back after it, and a dialog that stands then
    # closes by itself: the next ones wait for it.
    links=$(connections)
    try_window 'Bootloader' ctrl+b "" Escape 1 quiet
    wait_for 60 "the link back after the Bootloader window" more_connections_than "$links"
    try_window 'About .*' "alt+h a" ""
    # The help window has no road to the device: its gestures are not waited on.
    try_window "$help_title" "alt+h c" "" frame 1 quiet
    # A modal owner raised with its group by the window manager.
    [ -z "$wm" ] || help_over 'Wind Adjustments' "alt+a w" Escape
    ;;
  KVRMonitor)
    main_title='Norlume Online Monitor'  # not the boxes, "KVR Online Monitor"
    help_title='(.* - )?KVRMonitor Help'
    box_title='KVR Online Monitor'
    log_file=0
    if [ -n "$wm" ]; then
      # The day's file held by another program (its lock taken) until the
      # splash has gone: the box that says so stands beside the splash.
      log_file=1
      day_file=$tmp/work/$(date +%Y%m%d).txt
      (exec 9> "$day_file" && flock -x 9 && exec sleep 120) > /dev/null 2>&1 &
      holder=$!
      pids+=($holder)
      for _ in $(seq 100); do [ -e "$day_file" ] && ! flock -n "$day_file" true && break; pause_for 0.1; done
    fi
    printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\nLogFile=%s\r\n' "$log_file" > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
    # With the file held, a line each second: the first one brings the box
    # of the held file while the splash stands.
    start_kvrsim --stay --verbose --com 9 --mode A --baud 19200 ${wm:+--set WU,I=1}
    with_splash=1 start_conf
    splash_over_main "" "${wm:+$box_title}"
    if [ -n "$wm" ]; then
      kill "$holder"
      judge "$box_title" "$main_title"
      keys_to "$box_title" key Return
      wait_for 30 "end of the box of the held daily file" no_window "$box_title"
      keys_back_on "$main_title" "the box of the held daily file"
    fi
    wait_for 60 "lines from the simulator" more_from_device_than 5
    wait_for 30 "the main window" mapped "$main_title"
    if [ -z "$wm" ]; then
      sweep "$main_title" ""
    else
      wait_for 30 "the main window painted" painted "$main_title"
      within 10 on_screen "$main_title" || fail "the main window lies off the screen"
    fi
    try_window 'Connection Setup' "alt+f Return" ""
    try_window '' "alt+h a" ""  # the About box has no caption
    try_window "$help_title" "alt+h h" "" frame 1 quiet
    [ -z "$wm" ] || help_over 'Connection Setup' "alt+f Return" ctrl+w
    ;;
  *) fail "unknown program $name" ;;
esac
answers
kill -0 "$conf_pid" 2>/dev/null || fail "$name ended"
echo "$name${wm:+ under $wm}: the splash above the main window, every window painted and naming its owner, the keys back on its owner when it closed, the wheel, clicks, double-clicks and drags over the controls wrote only what they asked for, and the program answered after each"
