#!/usr/bin/env bash
# Profiles in a folder named in Cyrillic, as the user works with them: the
# built KVRConf on a real X server (Xvfb), driven by xdotool with the user's
# keys, against kvrsim on a pseudo-terminal. Real time, well under a minute.
#
#   files_program_test.sh KVRCONF KVRSIM WINDOW_PIXELS
#
# The profile manager's trace (KVRConf-prof_log.txt) is a named pipe without
# a reader: it is not written, and the manager opens all the same.
# The user opens the profile manager (Ctrl+P) on the documents folder, which
# holds three profiles that the reader refuses, one larger than 16 MB and two
# whose lines end in CR alone, one of them named x<u>.kvc: the first chosen
# by a click, the others by Down, each gets one box, Write to Device stays
# disabled for it, and a click on it sends nothing; the box of x<u>.kvc
# shows its path as spelled, not read as markup (read from the screen). Then the user types the folder's name into the chooser
# of Change Folder..., selects the profile listed there, steps its wind
# update interval from 7 to 10 by three clicks on the spin's up arrow in the
# grid's cell and leaves the cell with Tab (the profile's file holds 10 at
# once), writes it to the device, saves it with Save As under a name typed in
# Cyrillic and closes the manager. Afterwards:
# - "DefaultFileFolder" holds the folder's bytes;
# - the device holds the value the cell showed;
# - the file saved has the name typed and holds the profile;
# - the main window's title names that profile.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") pixels=$(realpath "$3")
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
# The documents folder is the home: the manager starts there, and so does
# the folder chooser.
export XDG_DOCUMENTS_DIR=$HOME
state=$tmp/device-state.txt traffic=$tmp/kvrsim.txt
folder=$HOME/Документы
mkdir -p "$folder"
printf '[File source]\r\nInfo=Mast\r\n[Wind]\r\nUpdate interval=7\r\n' > "$folder/Мачта.kvc"
# INI text all through, 17.5 MB; and the same profile with lines ended by CR alone.
{ printf '[File source]\r\nInfo=Large\r\n[Wind]\r\nUpdate interval=9\r\n'
  yes "Note=$(printf '%090d' 0)"$'\r' | head -n 180000; } > "$HOME/Large.kvc"
printf '[File source]\rInfo=Mac\r[Wind]\rUpdate interval=8\r' > "$HOME/Mac.kvc"
cp "$HOME/Mac.kvc" "$HOME/x<u>.kvc"
refused=$(cat "$HOME/Large.kvc" "$HOME/Mac.kvc" "$HOME/x<u>.kvc" | md5sum)
on_failure() {
  echo "--- requests at the simulator (last lines)"; grep ' <- ' "$traffic" | tail -20
  echo "--- the boxes' places"; for w in $(xdotool search --all --onlyvisible --pid "$conf_pid" --name '^[A-Za-z ]*Configuration Tool$' 2>/dev/null); do top_level "$w"; done
}
writes() { grep -c ' <- ?.*=' "$traffic"; }
box='[A-Za-z ]*Configuration Tool'
# box_shows_path PATH: the box shows the profile's path as it stands, where
# its first line begins "The profile file PATH" or, when the path goes onto
# the next line, that line begins with it (window_pixels reads the screen).
box_shows_path() {
  local bx by bw bh line
  read -r _ bx by bw bh < <(top_level "$(window '[A-Za-z ]*Configuration Tool')")
  for line in "The profile file $1" "$1"; do
    "$pixels" --box-text "$bx" "$by" "$bw" "$bh" "$line" > /dev/null 2>&1 && return 0
  done
  return 1
}
# The control's last field in the map: 1 enabled, 0 disabled.
enabled_in_map() { controls_of "$1" | awk -v cls="$2" -v id="$3" '$1 == cls && $2 == id { print $NF; exit }'; }
disabled_in_map() { [ "$(enabled_in_map "$@")" = 0 ]; }
start_x

start_kvrsim --verbose --stay --com 9 --program KVRConf --state "$state" --set WU,I=10

mkdir -p "$XDG_STATE_HOME/KVR"
mkfifo "$XDG_STATE_HOME/KVR/KVRConf-prof_log.txt"
start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
wait_for 30 "the main window" has_window "$box - .*"
main=$(window "$box - .*")

# Profile Manager; Change Folder... (Alt+F) and the folder's name typed into
# the chooser. A name that came mistyped is not there: Qt's box says so (a
# second window of the chooser's title), both go, and it is typed again.
xdotool windowfocus --sync "$main" key ctrl+p
wait_for 30 "Profile Manager" has_window "Profile Manager - $HOME"

# The refused profiles: Large by a click on the list's first row, Mac and
# x<u> by Down in the list (Alt+P, its label); after the clicks on Write to
# Device, two more requests to the device, neither of them a write.
manager="Profile Manager - $HOME"
wait_for 30 "the manager's map" mapped "$manager"
written=$(writes)
control_at "$manager" ListBox 1359
xdotool mousemove $((cx - cw / 4)) $((cy - ch / 2 + 8)) click 1
for profile in Large Mac 'x<u>'; do
  [ "$profile" = Large ] || keys_to "Profile Manager - .*" key alt+p Down
  wait_for 30 "the box of $profile" has_window "$box"
  within 10 windows_are "$box" 1 || fail "$(boxes) boxes for $profile"
  [ "$profile" != 'x<u>' ] || wait_for 10 "the box of x<u>.kvc showing its path as spelled" box_shows_path "$HOME/x<u>.kvc"
  keys_to "$box" key Return
  wait_for 30 "the end of the box of $profile" windows_are "$box" 0
  wait_for 30 "Write to Device disabled for $profile" disabled_in_map "$manager" Button 1376
  click_control "$manager" Button 1376
done
polls=$(requests '?')
wait_for 30 "requests after the clicks on Write to Device" more_requests_than '?' $((polls + 1))
within 10 windows_are "$box" 0 || fail "a box after Write to Device of a refused profile"
[ "$(writes)" -eq "$written" ] || fail "settings went to the device for a refused profile"
[ "$(cat "$HOME/Large.kvc" "$HOME/Mac.kvc" "$HOME/x<u>.kvc" | md5sum)" = "$refused" ] || fail "a refused profile changed"
chooser_answered() { has_window "Profile Manager - $folder" || [ "$(windows_titled 'Change profile folder' | grep -c .)" -gt 1 ]; }
for delay in 100 300 1000 ""; do
  [ -n "$delay" ] || fail "the folder's name did not come through the keys"
  keys_to "Profile Manager - .*" key alt+f
  wait_for 30 "folder chooser" has_window "Change profile folder"
  type_to "Change profile folder" "Документы" "$delay"
  keys_to "Change profile folder" key Return
  wait_for 30 "the chooser's answer" chooser_answered
  has_window "Profile Manager - $folder" && break
  keys_to "Change profile folder" key Escape
  keys_to "Change profile folder" key Escape
  wait_for 30 "the end of the chooser" no_window "Change profile folder"
done

# The list (Alt+P, its label) and its profile (Space).
keys_to "Profile Manager - .*" key alt+p space
# By the mouse: the value cell of the first "Update interval" (the wind's),
# three clicks on the spin's up arrow, then Tab: the file holds what the
# editor shows.
manager="Profile Manager - .*"
wait_for 30 "the profile's update interval in the grid" value_cell_at "$manager" "Update interval"
xdotool mousemove $cx $cy click 1
editor_shows() { [ "$(text_of "$manager" Edit 1002)" = "$1" ]; }
wait_for 10 "the numeric editor over the cell" editor_shows 7
control_at "$manager" msctls_updown32 1256
xdotool mousemove $cx $((cy - ch / 4)) click --repeat 3 --delay 150 1
wait_for 10 "the editor showing the three steps" editor_shows 10
xdotool key Tab
profile_holds() { grep -qx "Update interval=$1" <(tr -d '\r' < "$folder/Мачта.kvc"); }
wait_for 10 "the profile holding the value shown" profile_holds 10
# Write to Device (Alt+W) up to its box.
keys_to "Profile Manager - .*" key alt+w
wait_for 60 "the written box" has_window "$box"
keys_to "$box" key Return
wait_for 30 "the device's new value" grep -qx 'WU,I=10' "$state"

# Save As (Alt+A) under a name typed in Cyrillic; the default extension is
# added. A profile saved under a mistyped name goes, and it is typed again.
# A save writes a temporary file beside the profile (its name and six
# characters) and renames it into place: it is done once none is left, and
# a file removed before that would be the save's own.
others() { ls "$folder" | grep -vx 'Мачта.kvc'; }
saving() { others | grep -Eq '\.kvc\.[A-Za-z0-9]{6}$'; }
saved() { [ -n "$(others)" ] && ! saving; }
for delay in 100 300 1000 ""; do
  [ -n "$delay" ] || fail "the profile's name did not come through the keys"
  keys_to "Profile Manager - .*" key alt+a
  wait_for 30 "the save dialog" has_window "Save As"
  keys_to "Save As" key ctrl+a
  type_to "Save As" "Профиль" "$delay"
  keys_to "Save As" key Return
  wait_for 30 "a profile saved" saved
  [ "$(others)" = "Профиль.kvc" ] && break
  (cd "$folder" && others | xargs -d '\n' rm -f)
done
# Escape once the chooser has gone: a key that comes while its modal loop
# still ends is the chooser's, so on a busy machine the user presses it again.
save_dialog_gone() { ! has_window "Save As"; }
wait_for 30 "the save dialog gone" save_dialog_gone
manager_closed() { has_window "$box - Профиль"; }
for try in 1 2 3; do
  has_window "Profile Manager - .*" && keys_to "Profile Manager - .*" key Escape
  within 10 manager_closed && break
done
wait_for 30 "the profile in the main title" manager_closed

failed=0
check() { "$@" || { echo "not so: $*"; failed=1; }; }
check grep -qx "DefaultFileFolder=$folder" <(tr -d '\r' < "$XDG_CONFIG_HOME/KVR/KVRConf.ini")
check grep -qx 'Update interval=10' <(tr -d '\r' < "$folder/Профиль.kvc")
check [ -s "$folder/Профиль.kvc" ]
[ $failed -eq 0 ] || fail "the profile did not keep its folder's and its own name"
ends_on_sigterm "after the manager with its trace a named pipe"
echo "the profiles that the reader refuses got one box each and sent nothing;" \
  "the profile in the Cyrillic folder took three spin steps by the mouse, was written to the device and saved under its Cyrillic name"
