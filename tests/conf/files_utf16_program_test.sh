#!/usr/bin/env bash
# A UTF-16 profile and a UTF-16 factory file, as the original platform writes
# them (little-endian with the byte-order mark, lines ended by CR LF), and
# Escape in the grid's cell editor: the built KVRConf on a real X server
# (Xvfb), driven by xdotool with the user's keys and the mouse, against
# kvrsim on a pseudo-terminal. Real time, well under a minute.
#
#   files_utf16_program_test.sh KVRCONF KVRSIM
#
# The user opens the profile manager (Ctrl+P), selects the profile, clicks
# the value cell of the wind's "Update interval" (9), types 99 over it
# (Ctrl+A) and presses Escape: the editor goes, the cell shows 9 again and
# the manager stays; a second Escape closes it. The profile's file is byte
# for byte as it was. Then the manager again, Write to Device (Alt+W) and
# its box: the device holds 9. Then the factory manager (Ctrl+F), its file
# and Write to Device, OK to overwriting and the box: the device holds the
# file's zero offset. Neither file changed.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
# The documents folder is the home: both managers start there.
export XDG_DOCUMENTS_DIR=$HOME
state=$tmp/device-state.txt traffic=$tmp/kvrsim.txt
utf16() { printf '\377\376'; iconv -f "$1" -t UTF-16LE; }
printf '[File source]\r\nInfo=Mast\r\n[Wind]\r\nUpdate interval=9\r\n' | utf16 UTF-8 > "$HOME/Wide.kvc"
utf16 CP1252 < "$(dirname "$(realpath "$0")")/factory/U3451234.kvf" > "$HOME/U3451234.kvf"
cp "$HOME/Wide.kvc" "$tmp/profile-before"
cp "$HOME/U3451234.kvf" "$tmp/factory-before"
on_failure() { echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20; }
box='[A-Za-z ]*Configuration Tool'
start_x

start_kvrsim --verbose --stay --com 9 --program KVRConf --state "$state" --set WU,I=10 --set WF,0=0.00

start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
main=$(timeout 30 xdotool search --sync --all --pid "$conf_pid" --name 'Configuration Tool -' | tail -1)
manager="Profile Manager - .*"
open_profile() {
  xdotool windowfocus --sync "$main" key ctrl+p
  wait_for 30 "Profile Manager" has_window "$manager"
  keys_to "$manager" key alt+p space
  wait_for 30 "the profile's update interval in the grid" value_cell_at "$manager" "Update interval"
}
# The text of the value cell of the first grid row shown labelled so.
cell_text() {
  awk -F'\t' -v title="^$1\$" -v label="$2" '
    $1 == "window" { inside = ($2 ~ title) }
    inside && $1 == "cell" && $3 == 0 && $5 == label && row == "" { row = $2 }
    inside && $1 == "cell" && $3 == 1 && row != "" && $2 == row { print $5; exit }' "$KVR_WINDOW_MAP" 2>/dev/null
}
cell_shows() { [ "$(cell_text "$manager" "$1")" = "$2" ]; }
editor_shows() { [ "$(text_of "$manager" Edit 1002)" = "$1" ]; }
no_editor() { ! controls_of "$manager" | grep -q '^Edit 1002 '; }
failed=0
check() { "$@" || { echo "not so: $*"; failed=1; }; }

# Escape in the cell's editor, then Escape again.
open_profile
xdotool mousemove $cx $cy click 1
wait_for 10 "the numeric editor over the cell" editor_shows 9
xdotool key ctrl+a type 99
wait_for 10 "the editor showing 99" editor_shows 99
xdotool key Escape
wait_for 10 "the editor gone" no_editor
wait_for 10 "the cell showing the file's value" cell_shows "Update interval" 9
check has_window "$manager"
check cmp -s "$HOME/Wide.kvc" "$tmp/profile-before"
keys_to "$manager" key Escape
wait_for 30 "the manager's end at the second Escape" no_window "$manager"
check cmp -s "$HOME/Wide.kvc" "$tmp/profile-before"

# The UTF-16 profile to the device.
open_profile
keys_to "$manager" key alt+w
wait_for 60 "the written box" has_window "$box"
keys_to "$box" key Return
wait_for 30 "the device's new value" grep -qx 'WU,I=9' "$state"
keys_to "$manager" key Escape
wait_for 30 "the end of the profile manager" no_window "$manager"

# The UTF-16 factory file to the device: a click on the list's first row.
xdotool windowfocus --sync "$main" key ctrl+f
wait_for 30 "Factory Manager" has_window "Factory Manager - $HOME"
w=$(window "Factory Manager - $HOME")
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" $((WIDTH * 40 / 379)) $((HEIGHT * 21 / 271)) click 1
keys_to "Factory Manager - .*" key alt+w
wait_for 30 "the overwrite question" has_window "$box"
keys_to "$box" key Return
wait_for 30 "the end of the question" no_window "$box"
wait_for 60 "the written box" has_window "$box"
keys_to "$box" key Return
wait_for 30 "the device's zero offset from the file" grep -qx 'WF,0=0.12' "$state"
check cmp -s "$HOME/U3451234.kvf" "$tmp/factory-before"
check cmp -s "$HOME/Wide.kvc" "$tmp/profile-before"
[ $failed -eq 0 ] || fail "the UTF-16 files or the Escape in the editor went wrong"
echo "Escape dropped the edit and left the profile as it was; the UTF-16 profile and factory file reached the device"
