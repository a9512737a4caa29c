#!/usr/bin/env bash
# Profiles in a folder named in Cyrillic, as the user works with them: the
# built KVRConf on a real X server (Xvfb), driven by xdotool with the user's
# keys, against kvrsim on a pseudo-terminal. Real time, well under a minute.
#
#   files_program_test.sh KVRCONF KVRSIM
#
# The user opens the profile manager (Ctrl+P), types the folder's name into
# the chooser of Change Folder..., selects the profile listed there, writes it to
# the device, saves it with Save As under a name typed in Cyrillic and closes
# the manager. Afterwards:
# - "DefaultFileFolder" holds the folder's bytes;
# - the device holds the profile's value;
# - the file saved has the name typed and holds the profile;
# - the main window's title names that profile.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2")
source "$(dirname "$0")/program_on_x.sh"
# The documents folder is the home: the manager starts there, and so does
# the folder chooser.
export XDG_DOCUMENTS_DIR=$HOME
state=$tmp/device-state.txt
folder=$HOME/Документы
mkdir -p "$folder"
printf '[File source]\r\nInfo=Mast\r\n[Wind]\r\nUpdate interval=7\r\n' > "$folder/Мачта.kvc"
start_x

start_kvrsim --stay --com 9 --program KVRConf --state "$state" --set WU,I=10

start_conf
wait_for 120 "connection to the simulator" more_connections_than 0
main=$(timeout 30 xdotool search --sync --all --pid "$conf_pid" --name 'Configuration Tool -' | tail -1)

# Profile Manager; Change Folder... (Alt+F) and the folder's name typed into
# the chooser. A name that came mistyped is not there: Qt's box says so (a
# second window of the chooser's title), both go, and it is typed again.
xdotool windowfocus --sync "$main" key ctrl+p
wait_for 30 "Profile Manager" has_window "Profile Manager - $HOME"
chooser_answered() { has_window "Profile Manager - $folder" || [ "$(xdotool search --all --onlyvisible --pid "$conf_pid" \
  --name '^Change profile folder$' 2>/dev/null | wc -l)" -gt 1 ]; }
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

# The list (Alt+P, its label) and its profile (Space); Write to Device (Alt+W) up to its box.
keys_to "Profile Manager - .*" key alt+p space
keys_to "Profile Manager - .*" key alt+w
wait_for 60 "the written box" has_window '[A-Za-z ]*Configuration Tool'
keys_to '[A-Za-z ]*Configuration Tool' key Return
wait_for 30 "the device's new value" grep -qx 'WU,I=7' "$state"

# Save As (Alt+A) under a name typed in Cyrillic; the default extension is
# added. A profile saved under a mistyped name goes, and it is typed again.
others() { ls "$folder" | grep -vx 'Мачта.kvc'; }
saved() { [ -n "$(others)" ]; }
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
keys_to "Profile Manager - .*" key Escape
wait_for 30 "the profile in the main title" has_window "[A-Za-z ]*Configuration Tool - Профиль"

failed=0
check() { "$@" || { echo "not so: $*"; failed=1; }; }
check grep -qx "DefaultFileFolder=$folder" <(tr -d '\r' < "$XDG_CONFIG_HOME/KVR/KVRConf.ini")
check grep -qx 'Update interval=7' <(tr -d '\r' < "$folder/Профиль.kvc")
check [ -s "$folder/Профиль.kvc" ]
[ $failed -eq 0 ] || fail "the profile did not keep its folder's and its own name"
echo "the profile in the Cyrillic folder was written to the device and saved under its Cyrillic name"
