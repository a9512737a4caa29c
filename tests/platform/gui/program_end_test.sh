#!/usr/bin/env bash
# A built program ends as File > Exit ends it when it is told to by a signal
# or loses its display: status 0, the port closed in its port log, the logs
# written. The program runs against kvrsim on a pseudo-terminal (real time,
# a few seconds).
#
#   program_end_test.sh PROGRAM KVRSIM HOW
#
# PROGRAM is KVRConf or KVRMonitor (a path). HOW is TERM, INT or HUP (the
# signal, the program offscreen), display (the program on an X server of
# its own, Xvfb, which then ends) or bootloader (KVRConf on Xvfb with its
# Bootloader window open, File > Bootloader by its key; then SIGTERM): the
# ending program opens no port and writes nothing to the device (kvrsim's
# record of the line). KVRMonitor starts before the simulator: its "Unable
# to open COM9" box stands unanswered while it records the simulator's
# lines and while it ends.
# Exit status 77: skipped, Xvfb (or for bootloader xdotool) is missing.
set -u
program=$(realpath "$1") kvrsim=$(realpath "$2") how=$3
name=$(basename "$program")
on_x=0
case $how in display | bootloader) on_x=1 ;; esac
for tool in Xvfb $([ "$how" = bootloader ] && echo xdotool); do
  if [ $on_x -eq 1 ] && ! command -v $tool > /dev/null; then
    echo "$tool is missing: skipped (scripts/install-deps installs it)"; exit 77
  fi
done

tmp=$(mktemp -d)
pids=()
# stop PID: SIGTERM, and SIGKILL when it has not ended 5 s later.
stop() {
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data
mkdir -p "$XDG_CONFIG_HOME/KVR" "$XDG_STATE_HOME" "$tmp/work"

fail() {
  echo "FAILED: $*"
  echo "--- $name's output"; cat "$tmp/out.txt" 2>/dev/null
  echo "--- port log"; cat $(port_log) 2>/dev/null | tail -20
  exit 1
}
# wait_for_quietly SECONDS COMMAND...: until COMMAND succeeds, every 0.1 s;
# false when it has not within SECONDS.
wait_for_quietly() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# wait_for SECONDS DESCRIPTION COMMAND...: the same, failing the test.
wait_for() {
  local seconds=$1 what=$2; shift 2
  wait_for_quietly "$seconds" "$@" || fail "no $what within $seconds s"
}
port_log() { find "$XDG_STATE_HOME" -name "$name-PortLog_*.txt" 2>/dev/null | head -1; }
has_port_log() { [ -n "$(port_log)" ]; }
port_opened() { local log; log=$(port_log); [ -n "$log" ] && grep -q 'Port opened\.' "$log"; }
connected() { grep -qs 'CONNECTION ESTABLISHED' $(find "$XDG_STATE_HOME" -name 'KVRConf-ComLog_*.txt'); }
daily_line() { [ -n "$(find "$tmp/work" -name '????????.txt' -size +0 2>/dev/null)" ]; }
running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }

if [ $on_x -eq 1 ]; then
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3> "$tmp/display" > "$tmp/xvfb.txt" 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  for _ in $(seq 600); do [ -s "$tmp/display" ] && break; sleep 0.1; done  # a busy machine may take its time
  [ -s "$tmp/display" ] || { cat "$tmp/xvfb.txt"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(cat "$tmp/display") QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

start_kvrsim() {
  coproc SIM { exec "$kvrsim" --stay --verbose "$@" 2> "$tmp/traffic.txt"; }
  pids+=($SIM_PID)
  read -r -t 60 -u "${SIM[0]}" _ || fail "kvrsim did not start"
}
cd "$tmp/work"
case $name in
  KVRMonitor)
    printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\nLogFile=1\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
    "$program" -nologo > "$tmp/out.txt" 2>&1 &
    pid=$!
    pids+=($pid)
    wait_for 60 "port log" has_port_log
    start_kvrsim --com 9 --mode A --baud 19200
    wait_for 60 "opened port" port_opened
    wait_for 60 "line in the daily file" daily_line
    ;;
  KVRConf)
    start_kvrsim --com 9 --program KVRConf
    "$program" -nologo > "$tmp/out.txt" 2>&1 &
    pid=$!
    pids+=($pid)
    wait_for 120 "connection" connected
    ;;
  *) fail "unknown program $name" ;;
esac
running || fail "$name ended by itself"

if [ "$how" = bootloader ]; then
  # The window takes the link over from the view: it closes the port.
  closes() { grep -c 'Port closed\.' "$(port_log)"; }
  closed_before=$(closes)
  # A search that meets a window going away (BadWindow) finds nothing: it is
  # looked again.
  main_window() { xdotool search --all --onlyvisible --pid "$pid" --name 'Configuration Tool - ' 2>/dev/null | tail -1; }
  has_main_window() { [ -n "$(main_window)" ]; }
  wait_for 30 "the main window" has_main_window
  xdotool windowfocus --sync "$(main_window)" key ctrl+b
  has_bootloader() { [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Bootloader$' 2>/dev/null)" ]; }
  wait_for 30 "Bootloader window" has_bootloader
  closed_more() { [ "$(closes)" -gt "$closed_before" ]; }
  wait_for 30 "port closed by the Bootloader window" closed_more
  heard=$(grep -c ' <- ' "$tmp/traffic.txt")
  opened=$(grep -c 'Port opened\.' "$(port_log)")
fi

case $how in
  display) kill -TERM "$xvfb" ;;
  bootloader) kill -TERM "$pid" ;;
  *) kill -"$how" "$pid" ;;
esac
if ! wait_for_quietly 60 ended; then
  # A program that does not end: where each of its threads waits.
  command -v gdb > /dev/null && gdb -p "$pid" -batch -ex 'thread apply all bt' 2>/dev/null | grep '^#\|^Thread'
  fail "no end of $name within 60 s"
fi
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "$name ended with status $status"
log=$(port_log)
last_open=$(grep -n 'Port opened\.' "$log" | tail -1 | cut -d: -f1)
tail -n +"$last_open" "$log" | grep -q 'Port closed\.' || fail "the port log does not say the port closed"
if [ "$name" = KVRConf ]; then
  grep -v $'^\r*$' "$log" | tail -1 | grep -q 'Logfile closed\.' || fail "the port log was not closed"
fi
if [ "$how" = bootloader ]; then
  [ "$(grep -c 'Port opened\.' "$log")" -eq "$opened" ] || fail "the ending program opened the port again"
  if [ "$(grep -c ' <- ' "$tmp/traffic.txt")" -ne "$heard" ]; then
    tail -n +$((heard + 1)) "$tmp/traffic.txt" | grep ' <- '
    fail "the ending program wrote to the device"
  fi
fi
echo "$name ended with status 0 and closed its port ($how)"
