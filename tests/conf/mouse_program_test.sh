#!/usr/bin/env bash
# KVRConf as people use the mouse: the built program on a real X server
# (Xvfb), driven by xdotool, against kvrsim on a pseudo-terminal. Real time.
#
#   mouse_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS
#
# 1. The PTU interval slider's thumb dragged off the slider and let go
#    there: one "?TU,I=" at the simulator, of the slider's start (1 s).
# 2. A wheel notch over the slider, which has the focus: one "?TU,I=2", the
#    next interval, which the slider shows; nothing more after a click
#    elsewhere, the pointer moved over the slider and a middle-click on its
#    groove right of the thumb: the edit still shows "2 s".
# 2b. A left click there pages one position: one "?TU,I=3", and the edit
#    shows "3 s". After 2 and 2b the device holds what the edit shows.
# 3. Adjust > Wind Sensor: a wheel notch over the NE detect-level box,
#    which has no focus, writes nothing; a click into the box, Down (the
#    next level is written) and a click on Close bring up the calibration
#    notes, painted on the screen (the root window's pixels at their place:
#    not dark, a bright pixel, not one colour); Set Zero Wind... and the box
#    of a test cycle duration that cannot be read are painted too. Each of
#    them names the wind adjustment to the window manager as its owner
#    (WM_TRANSIENT_FOR), and the wind adjustment names the main window.
# 4. Step 3's windows again under a window manager (openbox), when one is
#    installed (scripts/install-deps installs it).
# The controls' places come from the window map that KVRConf writes with
# KVR_WINDOW_MAP set (platform/gui/README.md). Every wait is for an event,
# each bounded. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
traffic=$tmp/kvrsim.txt
on_failure() {
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20
  echo "--- writes at the simulator (last lines)"; grep -E ' <- [?](WF|TU),' "$traffic" | tail -10
  echo "--- window map"; cat "$KVR_WINDOW_MAP" 2>/dev/null
}
lines_from_device() { grep -c ' -> ' "$traffic"; }
more_lines_than() { [ "$(lines_from_device)" -gt "$1" ]; }
# Waits until the device has sent N more lines: time for a write to show.
let_the_device_talk() { local n; n=$(lines_from_device); wait_for 30 "$1 more lines from the device" more_lines_than $((n + $1)); }

start_x
state=$tmp/device-state.txt
start_kvrsim --verbose --state "$state"
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"

start_conf
wait_for 120 "connection to the simulator" grep -qs 'CONNECTION ESTABLISHED' "$log"
wait_for 60 "PTU polls" more_requests_than '?R2' 0
main_title='.* Configuration Tool - .*'
box_title='[A-Za-z ]*Configuration Tool'
wait_for 30 "the main window" has_window "$main_title"
xdotool windowfocus --sync "$(window "$main_title")"
wait_for 30 "the main window's map" mapped "$main_title"

# 1. The thumb sits in the middle (1 min of 1 s ... 60 min): pressed there,
# dragged left in four steps past the slider's start and let go below it.
control_at "$main_title" msctls_trackbar32 1444
sx=$cx sy=$cy sw=$cw sh=$ch
writes=$(requests '?TU,I=')
xdotool mousemove $sx $sy mousedown 1 mousemove $((sx - sw / 4)) $sy mousemove $((sx - sw * 3 / 8)) $sy \
  mousemove $((sx - sw / 2 - 10)) $sy mousemove $((sx - sw / 2 - 30)) $((sy + sh)) mouseup 1
wait_for 30 "the interval's write" more_requests_than '?TU,I=' "$writes"
grep ' <- ?TU,I=' "$traffic" | tail -1 | grep -q ' <- ?TU,I=1$' || fail "the interval written is not the slider's start (1 s)"
# 2. The slider took the focus with the press: a notch toward the user is
# the next interval, written as a key step writes it.
xdotool mousemove $sx $sy click 5
wait_for 30 "the wheel's write" more_requests_than '?TU,I=' $((writes + 1))
grep ' <- ?TU,I=' "$traffic" | tail -1 | grep -q ' <- ?TU,I=2$' || fail "the wheel wrote another interval than 2 s"
# A click elsewhere (the PTU panel's temperature label), the pointer moved
# over the slider and a middle-click on its groove (where it is drawn, the
# control's middle) right of the thumb: the thumb stays, nothing more is
# written, and the device holds the 2 s that the edit shows.
control_at "$main_title" Static 1632
xdotool mousemove $cx $cy click 1 mousemove $sx $sy mousemove $((sx + sw / 2)) $sy mousemove $((sx + sw / 4)) $sy click 2
polls=$(requests '?R2')
wait_for 60 "polls after the clicks" more_requests_than '?R2' $((polls + 1))
[ "$(requests '?TU,I=')" -eq $((writes + 2)) ] || fail "the drag, the notch and the clicks wrote the interval $(($(requests '?TU,I=') - writes)) times"
ptu_edit_shows() { [ "$(text_of "$main_title" Edit 1357)" = "$1" ]; }
device_holds() { grep -qx "TU,I=$1" "$state"; }
ptu_edit_shows "2 s" || fail "the middle-click moved the slider: the edit shows \"$(text_of "$main_title" Edit 1357)\""
device_holds 2 || fail "the device does not hold the 2 s that the edit shows"
# 2b. A left click there pages one position, writes it, and the device holds
# what the edit shows.
xdotool click 1
wait_for 30 "the groove click's write" more_requests_than '?TU,I=' $((writes + 2))
grep ' <- ?TU,I=' "$traffic" | tail -1 | grep -q ' <- ?TU,I=3$' || fail "the groove click wrote another interval than 3 s"
wait_for 10 "the edit showing the paged interval" ptu_edit_shows "3 s"
wait_for 30 "the device holding the paged interval" device_holds 3

# 3. and 4.: the wind adjustment, first without a window manager, then with one.
wind_adjustment() {
  local how=$1 downs=$2
  keys_to "$main_title" key alt+a w
  wait_for 30 "Wind Adjustments window ($how)" has_window 'Wind Adjustments'
  wait_for 30 "the wind adjustment's map ($how)" mapped 'Wind Adjustments'
  # The focus is on the transducer "All": a notch over NE changes nothing.
  control_at 'Wind Adjustments' ComboBox 1503
  local stored; stored=$(requests '?WF,')
  xdotool mousemove $((cx - 10)) $cy click 5 click 4
  let_the_device_talk 6
  [ "$(requests '?WF,')" -eq "$stored" ] || fail "a wheel notch over the unfocused NE box wrote $(grep ' <- ?WF,' "$traffic" | tail -1) ($how)"
  # A click into the box and Down: the box shows the device's level; each
  # Down chooses the level after the one shown (the list's first while the
  # device's level is none of the list); a count that ends on a level other
  # than the one at the opening is a change, for which the close runs the
  # calibration notes.
  xdotool click 1 key --repeat "$downs" Down
  wait_for 30 "the detect level's write ($how)" more_requests_than '?WF,' "$stored"
  owned_by 'Wind Adjustments' "$main_title" || fail "the wind adjustment does not name the main window its owner ($how)"
  # Close: the calibration notes come up, painted, over the wind adjustment.
  click_control 'Wind Adjustments' Button 1647
  wait_for 30 "Calibration Notes window ($how)" has_window 'Calibration Notes'
  wait_for 10 "the calibration notes painted ($how)" painted 'Calibration Notes'
  owned_by 'Calibration Notes' 'Wind Adjustments' || fail "the calibration notes do not name the wind adjustment their owner ($how)"
  wait_for 30 "the calibration notes' map ($how)" mapped 'Calibration Notes'
  click_control 'Calibration Notes' Button 1844
  wait_for 30 "end of the calibration notes ($how)" no_window 'Calibration Notes'
  wait_for 60 "end of the wind adjustment ($how)" no_window 'Wind Adjustments'
  # Set Zero Wind... over a wind adjustment opened again.
  keys_to "$main_title" key alt+a w
  wait_for 30 "Wind Adjustments window again ($how)" has_window 'Wind Adjustments'
  wait_for 30 "the wind adjustment's map again ($how)" mapped 'Wind Adjustments'
  click_control 'Wind Adjustments' Button 1400
  wait_for 30 "Set Zero Wind window ($how)" has_window 'Set Zero Wind'
  wait_for 10 "Set Zero Wind painted ($how)" painted 'Set Zero Wind'
  owned_by 'Set Zero Wind' 'Wind Adjustments' || fail "Set Zero Wind does not name the wind adjustment its owner ($how)"
  wait_for 30 "Set Zero Wind's map ($how)" mapped 'Set Zero Wind'
  click_control 'Set Zero Wind' Button 2
  wait_for 30 "end of Set Zero Wind ($how)" no_window 'Set Zero Wind'
  # A test cycle duration that cannot be read, typed into its box and
  # Enter: the box that says so, painted, over the wind adjustment; Enter
  # answers it, and a duration that can be read goes in after it.
  click_control 'Wind Adjustments' Edit 1534
  xdotool key ctrl+a type "99 h"
  xdotool key Return
  wait_for 30 "the box over the wind adjustment ($how)" has_window "$box_title"
  wait_for 10 "the box painted ($how)" painted "$box_title"
  owned_by "$box_title" 'Wind Adjustments' || fail "the box does not name the wind adjustment its owner ($how)"
  keys_to "$box_title" key Return
  wait_for 30 "end of the box ($how)" no_window "$box_title"
  click_control 'Wind Adjustments' Edit 1534
  xdotool key ctrl+a type "1 s"
  xdotool key Return
  click_control 'Wind Adjustments' Button 1647
  wait_for 60 "end of the wind adjustment again ($how)" no_window 'Wind Adjustments'
}
wind_adjustment "no window manager" 2   # 30 %
if command -v openbox > /dev/null; then
  openbox > "$tmp/openbox.txt" 2>&1 &
  pids+=($!)
  # Activating a window asks the window manager: it works once one runs.
  wait_for 30 "the window manager" sh -c "xdotool windowactivate --sync $(window "$main_title") 2> /dev/null"
  wind_adjustment "openbox" 3   # 45 %, three levels on from 30
else
  echo "openbox is missing: the windows were not tried under a window manager (scripts/install-deps installs it)"
fi
echo "KVRConf by the mouse: a dragged slider wrote once where it was let go, the wheel wrote only for the focused control, a groove click paged and wrote, a middle-click wrote and moved nothing, the windows over the wind adjustment were painted on the screen and named it their owner"
