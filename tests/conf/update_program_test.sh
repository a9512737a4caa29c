#!/usr/bin/env bash
# The firmware update as the user runs it: the built (or installed) KVRConf on
# a real X server (Xvfb), driven by xdotool with the user's keys, against
# kvrsim on a pseudo-terminal and the stand-in loader kvrloader. Real time,
# about a minute.
#
#   update_program_test.sh [--loader-fails-once] [--mode L] KVRCONF KVRLOADER KVRSIM [PROGRAM-FOLDER-TO-WATCH]
#
# The simulator starts in mode L (polled ASCII P by default; p, a, A, S ...)
# with settings that differ from its factory values and forgets them when
# the loader programs it: it comes back in automatic ASCII with the
# factory's settings, as a freshly programmed device does. The user opens File > Bootloader
# (Ctrl+B), chooses the firmware file with Browse, types the port and presses
# Load; then confirms the result box and closes the window. Afterwards:
# - the backup in $XDG_STATE_HOME/KVR holds the device's values;
# - the loader ran with -cCOM9 -m20 FILE and programmed the simulator once;
# - the simulator holds the settings it had before the update, compared
#   whole (its mode and address among them);
# - "Patch.txt" came from $XDG_DATA_HOME/KVR beside the firmware file;
# - nothing was written into the working folder or, when given, the
#   program's folder.
# With --loader-fails-once the loader's first run prints an error line and
# goes on until the user has answered Yes to "try programming again?"; the
# second run, which must not start before the first has ended, programs the
# device, and the checks above hold as well.
# Every wait is for an event (a window, a file, a log line), each bounded.
# Exit status 77: skipped, Xvfb or xdotool is missing.
#
# With UPDATE_SCENARIO=odd-loader-ends the user updates twice in one run of
# KVRConf with a loader that does not program the device: the first run
# prints "Boot loader starting" and "something odd happened" and exits with
# 3, the second prints "Programming completed! " with a trailing blank. Each
# time, once the device is connected again, the Bootloader window closes:
# the first time by Escape, the second by a click on its Close button.
# The first run leaves a program of its own behind that holds its output:
# the window goes on at the loader's end all the same. Nothing of the backup
# reaches the device.
#
# With UPDATE_SCENARIO=loader-never-ends the user updates twice in one run
# of KVRConf with a loader that opens the port, prints "Invoking BSL..."
# and never ends: the first time it takes SIGTERM as a slow cleanup does
# (kvrloader's KVRLOADER_HANG=ends-late), the second time not
# (KVRLOADER_HANG=forever). The first time Escape asks whether to stop it
# and No (the default, Return) leaves it running; Escape again and Yes end
# it within 5 s. The second time a click on Close asks, and Yes ends it
# within 5 s. Each time the stopped run goes on as a failed one: the device
# is read again and the restore of the backup is asked, No, and Escape or a
# click on Close closes the window. Nothing reaches the device.
#
# With UPDATE_SCENARIO=earlier-corrupt-backup the state folder holds a
# corrupt backup of an earlier update (control bytes in the serial number, a
# mode, a number and a selection string the device cannot take), and the
# device answers nothing until the loader programs it, so no new backup is
# made. The user answers Yes to updating without one, the loader programs
# the device, the user confirms the box that the backup is not restored and
# closes the window. Afterwards the backup is as it was, no request that
# sets a value reached the device, and its serial number is the one it had.
#
# With UPDATE_SCENARIO=backup-kept (UPDATE_PIXELS: window_pixels, which reads
# a box's text from the screen) the user updates four times in one run of
# KVRConf:
# 1. the loader's Patch.txt is over 16 MB: the box says why it was not
#    copied ("Copying Patch.txt failed: ..."), and nothing else happens;
# 2. the device falls silent at "?SU" of the service connection's read-out
#    for 12 s, then answers again: "... could not be stored. Update the
#    software anyway?" comes before the loader, No, and the loader never runs;
# 3. the device falls silent at the restore's write of "SU" for 5 s: "Could
#    not restore all configuration parameters." (no success box);
# 4. the next update keeps that backup (the file is not rewritten), asks
#    "Restore the configuration/calibration settings of unit S/N ...", Yes,
#    and the device ends with every setting it had, compared whole.
set -u
fails_once=0 mode=P
while [ $# -gt 0 ]; do
  case $1 in
    --loader-fails-once) fails_once=1; shift ;;
    --mode) mode=$2; shift 2 ;;
    *) break ;;
  esac
done
conf=$(realpath "$1") loader=$(realpath "$2") kvrsim=$(realpath "$3") program_folder=${4:-}
scenario=${UPDATE_SCENARIO:-keep-settings}
source "$(dirname "$0")/program_on_x.sh"
# The firmware and the loader in folders named in Cyrillic and in Finnish:
# the chooser, the field and the loader's arguments keep their bytes.
firmware=$tmp/Прошивка loader_folder=$tmp/Työkalut
mkdir -p "$firmware" "$loader_folder"
backup=$XDG_STATE_HOME/KVR/bslbackup.kvb
state=$tmp/device-state.txt
on_failure() {
  echo "--- the simulator's settings that the update changed"
  diff "$tmp/state-before.txt" "$state" 2>/dev/null
  echo "--- the simulator's line (last lines)"; tail -25 "$tmp/traffic.txt" 2>/dev/null
  if [ -n "${UPDATE_PIXELS:-}" ] && has_window "$box"; then
    local text
    for text in "Please select" "Copying Patch.txt" "Configuration/calibration" "Could not restore" "Restore the" \
      "Software update" "Connection established." "Disconnected." "An error occured"; do
      box_says "$text" && echo "--- the box that stands begins: $text"
    done
  fi
}
start_x

# The loader: the stand-in, through a script that notes its arguments (and
# fails its first run when asked to).
{
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' "$tmp/loader-args.txt"
  if [ "$scenario" = loader-never-ends ]; then
    printf 'runs=$(cat "%s" 2>/dev/null || echo 0); runs=$((runs + 1)); echo $runs > "%s"\n' "$tmp/runs" "$tmp/runs"
    printf 'echo $$ > "%s-$runs"\n' "$tmp/loader-pid"
    printf 'if [ $runs -eq 1 ]; then export KVRLOADER_HANG=ends-late; else export KVRLOADER_HANG=forever; fi\n'
  fi
  if [ "$scenario" = odd-loader-ends ]; then
    printf 'runs=$(cat "%s" 2>/dev/null || echo 0); runs=$((runs + 1)); echo $runs > "%s"\n' "$tmp/runs" "$tmp/runs"
    printf 'if [ $runs -eq 1 ]; then sleep 120 & echo $! > "%s"; echo "Boot loader starting"; echo "something odd happened"; exit 3; fi\n' "$tmp/left-behind"
    printf 'echo "Programming completed! "; exit 0\n'
  fi
  if [ $fails_once -eq 1 ]; then
    printf 'if [ ! -e "%s" ]; then\n' "$tmp/failed"
    printf '  : > "%s"; echo "ERROR: no answer from the device"\n' "$tmp/failed"
    printf '  while [ ! -e "%s" ]; do sleep 0.1; done; : > "%s"; exit 1\nfi\n' "$tmp/answered" "$tmp/first-ended"
    printf '[ -e "%s" ] || { echo "ERROR: started beside the failed run"; exit 1; }\n' "$tmp/first-ended"
  fi
  printf 'exec "%s" "$@"\n' "$loader"
} > "$loader_folder/loader"
chmod +x "$loader_folder/loader"
# Browse opens at the file that "DefaultFileFolder" names.
printf '[KVR Configuration Tool]\r\nBootLoaderProgram=%s\r\nDefaultFileFolder=%s\r\n' "$loader_folder/loader" "$firmware/fw.txt" \
  > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
printf '@4400\n31 40 00 3A B2 40\nq\n' > "$firmware/fw.txt"
printf 'the loader patch\n' > "$XDG_DATA_HOME/KVR/Patch.txt"
if [ "$scenario" = earlier-corrupt-backup ]; then
  # The earlier backup, and a device on COM9 that answers nothing until programmed.
  mkdir -p "$XDG_STATE_HOME/KVR"
  printf '[XF]\r\nn=\001\377\376ZZ\r\n[XU]\r\nM=\303\r\n[WU]\r\nI=abc\r\nR=\377\377\r\n[SU]\r\nI=-5\r\n' > "$backup"
  cp "$backup" "$tmp/backup-before"
  device=(--silent --verbose)
elif [ "$scenario" = backup-kept ]; then
  device=(--verbose --silent-at SU:12 --silent-at SU=:5 --set XF,n=X0115678 --set WU,I=7 --set SU,I=90 --set TU,I=33
    --set SU,L1=0.5)
else
  # The device, set up and calibrated, on COM9 (kvrsim sets KVRConf's port).
  device=(--verbose --mode "$mode" --set XF,n=X0115678 --set XF,c=K987 --set XF,1=1499.7 --set WF,0=0.25
    --set WF,a=65 --set RF,p=1.25 --set WU,I=10 --set TU,I=30 --set SU,I=90 --set SU,L1=0.5 --set RU,X=5000
    --set XU,L=30)
fi
traffic=$tmp/traffic.txt
start_kvrsim --stay --com 9 --program KVRConf --state "$state" "${device[@]}"
cp "$state" "$tmp/state-before.txt"

touch "$tmp/started"  # what changes from now on is newer

start_conf
[ "$scenario" = earlier-corrupt-backup ] || wait_for 120 "connection to the simulator" more_connections_than 0
wait_for 30 "the main window" has_window '.*Configuration Tool - .*'
main=$(window '.*Configuration Tool - .*')

# File > Bootloader; Browse (the second control) and Open choose the file;
# the port is typed over the one shown; Load (the default button).
open_and_load() {
  xdotool windowfocus --sync "$main" key ctrl+b
  wait_for 30 "Bootloader window" has_window Bootloader
  keys_to Bootloader key Tab space
  wait_for 30 "file dialog" has_window Open
  keys_to Open key Return
  wait_for 30 "end of the file dialog" no_window Open
  keys_to Bootloader key Tab ctrl+a type --delay 10 COM9
  keys_to Bootloader key Return
}
[ "$scenario" = backup-kept ] || open_and_load

box='[A-Za-z ]*Configuration Tool'
failed=0
check() { "$@" || { echo "not so: $*"; failed=1; }; }
# No setting written to the device: no request of the line carries a value.
nothing_written() { [ "$(grep -c ' <- .*=' "$tmp/traffic.txt")" -eq 0 ]; }
if [ "$scenario" = earlier-corrupt-backup ]; then
  # No service connection: Yes to updating without a backup; the loader; the
  # box that the earlier backup is not restored.
  wait_for 120 "question to update without a backup" has_window "$box"
  keys_to "$box" key Return
  wait_for 30 "end of the question" no_window "$box"
  wait_for 120 "loader run" grep -qx 'programmed=1' "$state"
  wait_for 120 "box of the backup not restored" has_window "$box"
  keys_to "$box" key Return
  wait_for 30 "end of the box" no_window "$box"
  keys_to Bootloader key Escape
  wait_for 30 "end of the Bootloader window" no_window Bootloader
  wait_for 120 "connection after the update" more_connections_than 0
  check cmp -s "$backup" "$tmp/backup-before"
  check nothing_written
  check diff <(grep '^XF,n=' "$tmp/state-before.txt") <(grep '^XF,n=' "$state")
  check grep -qx 'programmed=1' "$state"
  [ $failed -eq 0 ] || fail "the corrupt backup reached the device"
  echo "the corrupt backup stayed off the device"
  exit 0
fi

# Escape, or a click on Close (its centre, at 246, 173 of 278 by 187 dialog
# units), in the Bootloader window.
press_close() {
  local w; w=$(window Bootloader)
  [ -z "$w" ] && return 0
  if [ "$1" = escape ]; then
    xdotool windowfocus --sync "$w" key Escape 2> /dev/null
  else
    local WIDTH=0 HEIGHT=0 geometry
    geometry=$(xdotool getwindowgeometry --shell "$w" 2> /dev/null) || return 1
    eval "$(grep -E '^(WIDTH|HEIGHT)=[0-9]+$' <<< "$geometry")"
    xdotool mousemove --window "$w" $((WIDTH * 246 / 278)) $((HEIGHT * 173 / 187)) click 1 2> /dev/null
  fi
}
# Escape or a click on Close while the window stands: nothing until the update ends.
closed_by() {
  has_window Bootloader && press_close "$1"
  no_window Bootloader
}

if [ "$scenario" = loader-never-ends ]; then
  loader_runs() { local pid; pid=$(cat "$tmp/loader-pid-$1" 2>/dev/null) && kill -0 "$pid" 2>/dev/null; }
  loader_gone() { [ -s "$tmp/loader-pid-$1" ] && ! loader_runs "$1"; }
  ask_to_stop() {
    press_close "$1"
    wait_for 30 "the question whether to stop the loader ($1)" has_window "$box"
  }
  for how in escape click; do
    run=$([ $how = escape ] && echo 1 || echo 2)
    wait_for 180 "loader run $run" loader_runs $run
    ask_to_stop $how
    if [ $run -eq 1 ]; then
      keys_to "$box" key Return  # No, the default
      wait_for 30 "end of the question" no_window "$box"
      pause_for 3
      check loader_runs 1
      check has_window Bootloader
      ask_to_stop escape
    fi
    keys_to "$box" key alt+y
    yes_at=$(date +%s%N)
    wait_for 5 "the loader's end within 5 s of Yes ($how)" loader_gone $run
    echo "loader run $run ended $((($(date +%s%N) - yes_at) / 1000000)) ms after Yes"
    wait_for 30 "end of the question" no_window "$box"
    # A failed run: the device read again, the restore asked; No.
    wait_for 120 "the restore question after the stopped loader ($how)" has_window "$box"
    keys_to "$box" key alt+n
    wait_for 30 "end of the restore question" no_window "$box"
    wait_for 30 "the Bootloader window closed ($how)" closed_by $how
    before=$(connections)
    wait_for 120 "the view's connection after update $run" more_connections_than "$before"
    [ $run -eq 1 ] && open_and_load
  done
  check nothing_written
  check diff "$tmp/state-before.txt" "$state"
  [ $failed -eq 0 ] || fail "a loader that never ended was not stopped as asked"
  echo "both loaders that never ended were stopped, and the device kept its settings"
  exit 0
fi

if [ "$scenario" = odd-loader-ends ]; then
  ran() { [ "$(cat "$tmp/runs" 2>/dev/null)" = "$1" ]; }
  # The loader's run, the device connected again (the update ends there),
  # the window closed; then the view's own connection.
  for how in escape click; do
    run=$([ $how = escape ] && echo 1 || echo 2)
    wait_for 180 "loader run $run" ran $run
    before=$(connections)
    wait_for 120 "connection after loader run $run" more_connections_than "$before"
    wait_for 10 "the Bootloader window closed ($how)" closed_by $how
    before=$(connections)
    wait_for 120 "the view's connection after update $run" more_connections_than "$before"
    [ $run -eq 1 ] && open_and_load
  done
  check nothing_written
  check diff "$tmp/state-before.txt" "$state"
  check grep -qx 'n=X0115678' < <(tr -d '\r' < "$backup")
  check [ -s "$tmp/left-behind" ]
  kill "$(cat "$tmp/left-behind")" 2>/dev/null
  [ $failed -eq 0 ] || fail "an update whose loader did not program the device changed it"
  echo "both loader ends left a way out, and the device as it was"
  exit 0
fi

if [ "$scenario" = backup-kept ]; then
  pixels=${UPDATE_PIXELS:?UPDATE_PIXELS names window_pixels}
  answer() {  # answer WHAT KEY TEXT: the box that says TEXT (its first words), answered by KEY
    wait_for 180 "$1" has_window "$box"
    wait_for 10 "$1 saying \"$3\"" box_says "$3"
    keys_to "$box" key "$2"
    wait_for 30 "end of $1" no_window "$box"
  }
  close_and_reconnect() {
    keys_to Bootloader key Escape
    wait_for 30 "end of the Bootloader window" no_window Bootloader
    local before; before=$(connections)
    wait_for 120 "the view's connection" more_connections_than "$before"
  }
  # 1. Patch.txt over 16 MB.
  echo 'update 1: Patch.txt over 16 MB.'
  cp "$XDG_DATA_HOME/KVR/Patch.txt" "$tmp/patch"
  truncate -s 17M "$XDG_DATA_HOME/KVR/Patch.txt"
  open_and_load
  answer "the box of the patch file" Return "Copying Patch.txt failed:"
  check [ ! -e "$firmware/Patch.txt" ]
  cp "$tmp/patch" "$XDG_DATA_HOME/KVR/Patch.txt"
  close_and_reconnect
  # 2. Silent at "?SU" of the backup's read-out: asked before the loader; No.
  echo 'update 2: silent at ?SU of the read-out of the backup: asked before the loader; No.'
  kill -USR2 "$SIM_PID"
  open_and_load
  answer "the question to update without a backup" alt+n "Configuration/calibration settings of the device"
  check [ ! -e "$tmp/loader-args.txt" ]
  check [ ! -e "$backup" ]
  check diff "$tmp/state-before.txt" "$state"
  close_and_reconnect
  # 3. Silent at the restore's write of "SU": the restore fails.
  echo 'update 3: silent at the write of SU by the restore: the restore fails.'
  kill -USR2 "$SIM_PID"
  open_and_load
  wait_for 180 "loader run" grep -qx 'programmed=1' "$state"
  answer "the box of the restore that failed" Return "Could not restore all configuration"
  cp "$backup" "$tmp/backup-kept"
  close_and_reconnect
  # 4. The next update offers that backup and restores the device whole.
  echo 'update 4: The next update offers that backup and restores the device whole.'
  open_and_load
  wait_for 180 "loader run" grep -qx 'programmed=2' "$state"
  answer "the restore question" alt+y "Restore the configuration/calibration settings"
  answer "the result box" Return "Software update and restoring"
  check cmp -s "$backup" "$tmp/backup-kept"
  check diff <(grep -v '^programmed=' "$tmp/state-before.txt") <(grep -v '^programmed=' "$state")
  close_and_reconnect
  [ $failed -eq 0 ] || fail "the update lost a setting or its backup"
  echo "the patch box named its size, a silent read-out asked first, a failed restore kept its backup"
  exit 0
fi

# Service connection, backup, loader, reconnection, restore, mode, result box.
wait_for 180 "backup file" [ -s "$backup" ]
if [ $fails_once -eq 1 ]; then
  # "try programming again?" while the failed run goes on: Yes (its default).
  wait_for 120 "question after the loader's error" has_window "$box"
  keys_to "$box" key Return
  wait_for 30 "end of the question" no_window "$box"
  touch "$tmp/answered"
fi
wait_for 120 "loader run" grep -qx 'programmed=1' "$state"
wait_for 300 "result box" has_window "$box"
keys_to "$box" key Return
wait_for 30 "end of the result box" no_window "$box"
keys_to Bootloader key Escape
wait_for 30 "end of the Bootloader window" no_window Bootloader
before=$(connections)
wait_for 120 "connection after the update" more_connections_than "$before"

in_section() { awk -v s="[$1]" -v k="$2" '$0 == s {on = 1; next} /^\[/ {on = 0} on && $0 == k {found = 1} END {exit !found}' \
  < <(tr -d '\r' < "$backup"); }
check in_section XF n=X0115678
check in_section XF c=K987
check in_section WF 0=0.25
check in_section SU L1=0.5
check in_section XU M=$mode
printf -- '-cCOM9\n-m20\n%s\n' "$firmware/fw.txt" > "$tmp/loader-args-expected.txt"
check cmp -s "$tmp/loader-args.txt" "$tmp/loader-args-expected.txt"
check diff <(grep -v '^programmed=' "$tmp/state-before.txt") <(grep -v '^programmed=' "$state")
check grep -qx 'programmed=1' "$state"
check cmp -s "$XDG_DATA_HOME/KVR/Patch.txt" "$firmware/Patch.txt"
check [ -z "$(ls -A "$tmp/work")" ]
[ -n "$program_folder" ] && check [ -z "$(find "$program_folder" -newer "$tmp/started")" ]
[ $failed -eq 0 ] || fail "the update did not keep the device's settings"
echo "the firmware update kept the device's settings"
