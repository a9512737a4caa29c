#!/usr/bin/env bash
# KVRConf starts offscreen in an empty home, writes its settings, puts up its
# frame and runs until it is stopped: its loop goes on trying the port that
# the defaults name (its own KVR_SERIAL_ROOT holds no device). Waits for
# events, never for a time.
#   shell_program_test.sh PATH-TO-KVRConf
set -u
exe=$1
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_QPA_PLATFORM=offscreen
export KVR_SERIAL_ROOT=$home/no-serial-devices
cd "$home"
"$exe" > "$home/out.txt" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' EXIT
settings=$home/config/KVR/KVRConf.ini
# A loaded machine (sanitizer builds in parallel) may take a while to start.
for _ in $(seq 200); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1
  fi
  if grep -q '^Port=COM1' "$settings" 2>/dev/null && grep -q '^Polling=1' "$settings"; then break; fi
  sleep 0.1
done
if ! grep -q '^Port=COM1' "$settings" 2>/dev/null || ! grep -q '^Polling=1' "$settings"; then
  echo "KVRConf wrote no default settings"; cat "$home/out.txt"; exit 1
fi
# Running on: its loop tries the port (there is none) again and again. The
# port log says a failure when it begins and when its reason changes, so a
# file put where the port's device would be (no serial line: another
# reason) shows in the log only when the loop tries again.
portlog=$home/state/KVR/KVRConf-PortLog_1.txt
logged() { grep -q -- "$1" "$portlog" 2>/dev/null; }
wait_logged() {
  for _ in $(seq 200); do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1
    fi
    logged "$1" && return 0
    sleep 0.1
  done
  echo "$2 in 20 s"; cat "$portlog" "$home/out.txt" 2>/dev/null; exit 1
}
wait_logged 'Unable to open COM1' "KVRConf did not try its port"
mkdir -p "$KVR_SERIAL_ROOT/dev" && : > "$KVR_SERIAL_ROOT/dev/ttyS0"
wait_logged 'Unable to open COM1: .*Inappropriate ioctl' "KVRConf did not try its port again"
kill -0 $pid 2>/dev/null || { wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1; }
echo "KVRConf ran until stopped; settings written, its port tried again"
