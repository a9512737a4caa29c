#!/usr/bin/env bash
# KVRConf as the user runs it by keys: the built program on a real X server
# (Xvfb), driven by xdotool, against kvrsim on a pseudo-terminal. Real time.
#
#   keys_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS
#
# 1. The settings folder is read-only and its KVRConf.ini holds only the
#    port: one box says that the defaults could not be saved (so does the
#    port log, once in the whole run); while it stands KVRConf connects on
#    that port with its defaults from memory and polls, and the file stays
#    as it is.
# 2. An arrow key held on the main view's PTU interval slider (the X
#    server's own auto-repeat) writes the interval once, when it is let go:
#    one "?TU,I=" at the simulator, of the slider's end (60 min).
# 3. The wind adjustment: a level typed into a detect box (42, no item of
#    its list) reaches the device from Enter in the box, and one typed into
#    another box from Enter after a click elsewhere (the boxes clicked with
#    the mouse); after a detect level was stored it opens the calibration
#    notes at its close, painted on the screen (the root window's pixels at
#    their place); their Close ends both.
# 4. The calibration notes from the menu open with the focus in Year, and
#    Escape there ends them.
# 5. KVRConf runs with a German locale for numbers alone (LC_NUMERIC,
#    compiled for the test with localedef): the solar radiation gain of the
#    Analog Inputs Settings typed as "1,5", Tab, OK reaches the device as
#    1.5, and 2, the keypad's decimal key of a German keyboard (a comma), 5
#    as 2.5.
# The main window is placed by the window manager: its size hints hold no
# position of the program's (read with xprop, when it is there).
# Every wait is for an event (a window, a log line), each bounded; the only
# pause is the key's hold. Exit status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
settings=$XDG_CONFIG_HOME/KVR/KVRConf.ini
traffic=$tmp/kvrsim.txt
on_failure() { echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20; }

start_x

# The device on a pseudo-terminal, entered as COM9 in the ports file; then
# the settings folder becomes read-only with a settings file of one line.
start_kvrsim --verbose
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$settings"
cp "$settings" "$tmp/settings-before.ini"
chmod 555 "$XDG_CONFIG_HOME/KVR"
# Root writes into any folder: KVRConf runs without that privilege.
run_as_user=()
[ "$(id -u)" -eq 0 ] && run_as_user=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search)

# A German locale for numbers, of the test's own (the locale sources come
# with the package locales, which scripts/install-deps installs).
mkdir -p "$tmp/locales"
localedef -i de_DE -f UTF-8 "$tmp/locales/de_DE.UTF-8" > "$tmp/localedef.txt" 2>&1 ||
  { cat "$tmp/localedef.txt"; fail "no German locale (scripts/install-deps installs the package locales)"; }
export LOCPATH=$tmp/locales LC_NUMERIC=de_DE.UTF-8
unset LC_ALL

start_conf "${run_as_user[@]}"

# 1. The box; connected from the defaults in memory and polled while it
# stands; the file as it was.
box='[A-Za-z ]*Configuration Tool'
wait_for 60 "the box of the settings not saved" has_window "$box"
wait_for 120 "connection to the simulator while the box stands" grep -qs 'CONNECTION ESTABLISHED' "$log"
wait_for 60 "PTU polls while the box stands" more_requests_than '?R2' 0
has_window "$box" || fail "the box of the settings not saved went by itself"
keys_to "$box" key Return
portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt
told() { grep -c "A setting could not be saved in $settings: Permission denied" "$portlog"; }
[ "$(told)" -eq 1 ] || fail "the port log tells the settings not saved $(told) times"
cmp -s "$settings" "$tmp/settings-before.ini" || fail "the read-only settings file changed"
wait_for 30 "the main window" has_window '.*Configuration Tool - .*'
main=$(window '.*Configuration Tool - .*')
if command -v xprop > /dev/null; then
  hints=$(xprop -id "$main" WM_NORMAL_HINTS)
  echo "$hints" | grep -q 'specified location' && fail "the main window gives the window manager its own place: $hints"
fi

# 2. A click on the PTU interval slider's thumb gives it the focus; after a
# few more polls, Right is held for 2 s and let go.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 550 237 click 1
polls=$(requests '?R2')
wait_for 30 "polls after the click" more_requests_than '?R2' $((polls + 1))
writes=$(requests '?TU,I=')
xdotool keydown Right
sleep 2
xdotool keyup Right
wait_for 30 "the interval's write" more_requests_than '?TU,I=' "$writes"
polls=$(requests '?R2')
wait_for 60 "polls after the write" more_requests_than '?R2' $((polls + 1))
[ "$(requests '?TU,I=')" -eq $((writes + 1)) ] || fail "the held key wrote the interval $(($(requests '?TU,I=') - writes)) times"
grep ' <- ?TU,I=' "$traffic" | tail -1 | grep -q ' <- ?TU,I=3600$' || fail "the interval written is not 60 min"

# 3. Adjust > Wind Sensor; 42 typed into NE (clicked) and Enter; 43 typed
# into EN (clicked), a click on the transducer "All" (already the device's:
# nothing sent) and Enter there.
xdotool windowfocus --sync "$main" key alt+a w
wait_for 30 "Wind Adjustments window" has_window 'Wind Adjustments'
wind=$(window 'Wind Adjustments')
# Keys go where the X server's focus is: on the window before they are sent
# (the program may not have taken the focus yet when its window shows).
xdotool windowfocus --sync "$wind"
xdotool mousemove --window "$wind" 50 121 click 1 key ctrl+a type 42
xdotool key Return
wait_for 30 "NE's typed level at the device" grep -q ' <- ?WF,.*a=42' "$traffic"
xdotool mousemove --window "$wind" 50 150 click 1 key ctrl+a type 43
xdotool mousemove --window "$wind" 412 37 click 1 key Return
wait_for 30 "EN's typed level at the device" grep -q ' <- ?WF,.*b=43' "$traffic"
# A detect level typed into SE (the tab stop before "All", which has the
# focus) and stored with Enter; Close, and the calibration notes come up.
stored=$(requests '?WF,')
keys_to 'Wind Adjustments' key shift+Tab ctrl+a type 70
keys_to 'Wind Adjustments' key Return
wait_for 30 "the detect level's write" more_requests_than '?WF,' "$stored"
xdotool mousemove --window "$(window 'Wind Adjustments')" 745 521 click 1  # Close
wait_for 30 "Calibration Notes window" has_window 'Calibration Notes'
notes=$(window 'Calibration Notes')
xdotool windowfocus --sync "$notes"
wait_for 10 "the calibration notes painted on the screen" painted 'Calibration Notes'
# Their Close button.
xdotool mousemove --window "$notes" 205 131 click 1
wait_for 30 "end of the calibration notes" no_window 'Calibration Notes'
wait_for 60 "end of the wind adjustment" no_window 'Wind Adjustments'

# 4. Adjust > Calibration Date... (the item above the last), Escape in Year.
xdotool windowfocus --sync "$main" key alt+a Up Up Return
wait_for 30 "Calibration Notes window" has_window 'Calibration Notes'
keys_to 'Calibration Notes' key Escape
wait_for 30 "end of the calibration notes by Escape" no_window 'Calibration Notes'
cmp -s "$settings" "$tmp/settings-before.ini" || fail "the read-only settings file changed"
[ "$(told)" -eq 1 ] || fail "the port log tells the settings not saved $(told) times"

# 5. The solar radiation gain under the decimal comma: clicked, all of it
# selected, typed, Tab, OK (clicked); each time once the device is in its
# analog test mode.
analog='Analog Inputs Settings'
gain_typed_reaches_the_device() {
  local modes; modes=$(requests '?XU,M=T')
  xdotool windowfocus --sync "$main" key ctrl+a
  wait_for 30 "$analog window" mapped "$analog"
  wait_for 30 "the analog test mode" more_requests_than '?XU,M=T' "$modes"
  xdotool windowfocus --sync "$(window "$analog")"
  control_at "$analog" Edit 1566
  xdotool mousemove $cx $cy click 1 key ctrl+a
  xdotool "$@"
  xdotool key Tab
  control_at "$analog" Button 1
  xdotool mousemove $cx $cy click 1
  wait_for 30 "the end of $analog" no_window "$analog"
}
gain_typed_reaches_the_device type '1,5'
wait_for 30 '"1,5" at the device as 1.5' grep -q ' <- ?IB,G=1\.5$' "$traffic"
gain_typed_reaches_the_device key KP_2 KP_Separator KP_5
wait_for 30 "2, the keypad's comma, 5 at the device as 2.5" grep -q ' <- ?IB,G=2\.5$' "$traffic"
echo "KVRConf ran from a read-only settings folder, said so once, wrote a held key's interval once, sent typed detect levels," \
     "drew the calibration notes, ended them by Escape, took the decimal comma as the point"
