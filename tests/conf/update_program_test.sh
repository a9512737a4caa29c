#!/usr/bin/env bash
# The firmware update as the user runs it: the built (or installed) KVRConf on
# a real X server (Xvfb), driven by xdotool with the user's keys, against
# kvrsim on a pseudo-terminal and the stand-in loader kvrloader. Real time,
# about a minute.
#
#   update_program_test.sh [--loader-fails-once] KVRCONF KVRLOADER KVRSIM [PROGRAM-FOLDER-TO-WATCH]
#
# The simulator starts with settings that differ from its factory values and
# forgets them when the loader programs it. The user opens File > Bootloader
# (Ctrl+B), chooses the firmware file with Browse, types the port and presses
# Load; then confirms the result box and closes the window. Afterwards:
# - the backup in $XDG_STATE_HOME/KVR holds the device's values;
# - the loader ran with -cCOM9 -m20 FILE and programmed the simulator once;
# - the simulator holds the settings it had before the update;
# - "Patch.txt" came from $XDG_DATA_HOME/KVR beside the firmware file;
# - nothing was written into the working folder or, when given, the
#   program's folder.
# With --loader-fails-once the loader's first run prints an error line and
# goes on until the user has answered Yes to "try programming again?"; the
# second run, which must not start before the first has ended, programs the
# device, and the checks above hold as well.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
set -u
fails_once=0
[ "${1:-}" = --loader-fails-once ] && { fails_once=1; shift; }
conf=$(realpath "$1") loader=$(realpath "$2") kvrsim=$(realpath "$3") program_folder=${4:-}
# Without the X server or the key sender there is no window to drive: the
# test is skipped (77, CTest's SKIP_RETURN_CODE); scripts/install-deps
# installs both.
for tool in Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "$tool is missing: skipped (scripts/install-deps installs it)"; exit 77; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data
unset XDG_DOCUMENTS_DIR
mkdir -p "$HOME" "$XDG_CONFIG_HOME/KVR" "$XDG_DATA_HOME/KVR" "$tmp/work" "$tmp/firmware"
log=$XDG_STATE_HOME/KVRConf-ComLog_1.txt
backup=$XDG_STATE_HOME/KVR/bslbackup.kvb
state=$tmp/device-state.txt

fail() {
  echo "FAILED: $*"
  echo "--- KVRConf's windows"
  for w in $(xdotool search --all --onlyvisible --pid "${conf_pid:-0}" --name . 2>/dev/null); do xdotool getwindowname "$w"; done
  echo "--- protocol log (last lines)"; tail -25 "$log" 2>/dev/null
  echo "--- KVRConf's output"; cat "$tmp/conf-out.txt" 2>/dev/null
  echo "--- the simulator's settings that the update changed"
  diff "$tmp/state-before.txt" "$state" 2>/dev/null
  exit 1
}
# wait_for SECONDS DESCRIPTION COMMAND...: until COMMAND succeeds, every 0.1 s.
wait_for() {
  local seconds=$1 what=$2; shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    kill -0 "$conf_pid" 2>/dev/null || fail "KVRConf ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what within $seconds s"
}
# The window of KVRConf whose title is exactly the text, when there is one.
window() { xdotool search --all --onlyvisible --pid "$conf_pid" --name "^$1\$" 2>/dev/null | tail -1; }
has_window() { [ -n "$(window "$1")" ]; }
no_window() { [ -z "$(window "$1")" ]; }
connections() { local n; n=$(grep -c 'CONNECTION ESTABLISHED' "$log" 2>/dev/null); echo "${n:-0}"; }
more_connections_than() { [ "$(connections)" -gt "$1" ]; }
# Keys to a window, focused first (there is no window manager to do it).
keys_to() {
  local w; w=$(window "$1"); shift
  [ -n "$w" ] || fail "no window to type into"
  xdotool windowfocus --sync "$w" && xdotool "$@"
}

# The X server; it writes its display number once it takes connections.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$tmp/display" > "$tmp/xvfb.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.txt"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat "$tmp/display") QT_QPA_PLATFORM=xcb

# The loader: the stand-in, through a script that notes its arguments (and
# fails its first run when asked to).
{
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' "$tmp/loader-args.txt"
  if [ $fails_once -eq 1 ]; then
    printf 'if [ ! -e "%s" ]; then\n' "$tmp/failed"
    printf '  : > "%s"; echo "ERROR: no answer from the device"\n' "$tmp/failed"
    printf '  while [ ! -e "%s" ]; do sleep 0.1; done; : > "%s"; exit 1\nfi\n' "$tmp/answered" "$tmp/first-ended"
    printf '[ -e "%s" ] || { echo "ERROR: started beside the failed run"; exit 1; }\n' "$tmp/first-ended"
  fi
  printf 'exec "%s" "$@"\n' "$loader"
} > "$tmp/loader"
chmod +x "$tmp/loader"
# Browse opens at the file that "DefaultFileFolder" names.
printf '[KVR Configuration Tool]\r\nBootLoaderProgram=%s\r\nDefaultFileFolder=%s\r\n' "$tmp/loader" "$tmp/firmware/fw.txt" \
  > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
printf '@4400\n31 40 00 3A B2 40\nq\n' > "$tmp/firmware/fw.txt"
printf 'the loader patch\n' > "$XDG_DATA_HOME/KVR/Patch.txt"
# The device, set up and calibrated, on COM9 (kvrsim sets KVRConf's port).
coproc SIM { exec "$kvrsim" --stay --com 9 --program KVRConf --state "$state" \
  --set XF,n=12345678 --set XF,c=K987 --set XF,1=1499.7 --set WF,0=0.25 --set RF,p=1.25 \
  --set WU,I=10 --set TU,I=30 --set SU,L1=0.5 --set RU,X=5000 --set XU,L=30; }
pids+=($SIM_PID)
read -r -t 10 -u "${SIM[0]}" path || { echo "kvrsim did not start"; exit 1; }
cp "$state" "$tmp/state-before.txt"

touch "$tmp/started"  # what changes from now on is newer

cd "$tmp/work"
"$conf" -nologo > "$tmp/conf-out.txt" 2>&1 &
conf_pid=$!
pids+=($conf_pid)
wait_for 120 "connection to the simulator" more_connections_than 0
main=$(timeout 30 xdotool search --sync --all --pid "$conf_pid" --name 'Configuration Tool -' | tail -1)

# File > Bootloader; Browse (the second control) and Open choose the file;
# the port is typed over the one shown; Load (the default button).
xdotool windowfocus --sync "$main" key ctrl+b
wait_for 30 "Bootloader window" has_window Bootloader
keys_to Bootloader key Tab space
wait_for 30 "file dialog" has_window Open
keys_to Open key Return
wait_for 30 "end of the file dialog" no_window Open
keys_to Bootloader key Tab ctrl+a type --delay 10 COM9
keys_to Bootloader key Return

# Service connection, backup, loader, reconnection, restore, mode, result box.
wait_for 180 "backup file" [ -s "$backup" ]
if [ $fails_once -eq 1 ]; then
  # "try programming again?" while the failed run goes on: Yes (its default).
  wait_for 120 "question after the loader's error" has_window '[A-Za-z ]*Configuration Tool'
  keys_to '[A-Za-z ]*Configuration Tool' key Return
  wait_for 30 "end of the question" no_window '[A-Za-z ]*Configuration Tool'
  touch "$tmp/answered"
fi
wait_for 120 "loader run" grep -qx 'programmed=1' "$state"
wait_for 300 "result box" has_window '[A-Za-z ]*Configuration Tool'
keys_to '[A-Za-z ]*Configuration Tool' key Return
wait_for 30 "end of the result box" no_window '[A-Za-z ]*Configuration Tool'
keys_to Bootloader key Escape
wait_for 30 "end of the Bootloader window" no_window Bootloader
before=$(connections)
wait_for 120 "connection after the update" more_connections_than "$before"

failed=0
check() { "$@" || { echo "not so: $*"; failed=1; }; }
in_section() { awk -v s="[$1]" -v k="$2" '$0 == s {on = 1; next} /^\[/ {on = 0} on && $0 == k {found = 1} END {exit !found}' \
  < <(tr -d '\r' < "$backup"); }
check in_section XF n=12345678
check in_section XF c=K987
check in_section WF 0=0.25
check in_section SU L1=0.5
check in_section XU M=P
printf -- '-cCOM9\n-m20\n%s\n' "$tmp/firmware/fw.txt" > "$tmp/loader-args-expected.txt"
check cmp -s "$tmp/loader-args.txt" "$tmp/loader-args-expected.txt"
check diff <(grep -v '^programmed=' "$tmp/state-before.txt") <(grep -v '^programmed=' "$state")
check grep -qx 'programmed=1' "$state"
check cmp -s "$XDG_DATA_HOME/KVR/Patch.txt" "$tmp/firmware/Patch.txt"
check [ -z "$(ls -A "$tmp/work")" ]
[ -n "$program_folder" ] && check [ -z "$(find "$program_folder" -newer "$tmp/started")" ]
[ $failed -eq 0 ] || fail "the update did not keep the device's settings"
echo "the firmware update kept the device's settings"
