#!/usr/bin/env bash
# KVRConf starts offscreen in an empty home, writes its settings, puts up its
# frame and runs until it is stopped: its loop goes on trying the port that
# the defaults name (KVR_SERIAL_ROOT holds no device). Waits for events, never
# for a time.
#   shell_program_test.sh PATH-TO-KVRConf
set -u
exe=$1
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_QPA_PLATFORM=offscreen
export KVR_SERIAL_ROOT=${KVR_SERIAL_ROOT:-$home/no-serial-devices}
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
# Running on: its loop tries the port (there is none) again and again, each
# try a line of the port log.
portlog=$home/state/KVR/KVRConf-PortLog_1.txt
tries() { local n; n=$(grep -c 'Initializing port' "$portlog" 2>/dev/null); echo "${n:-0}"; }
for _ in $(seq 200); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1
  fi
  [ "$(tries)" -ge 3 ] && break
  sleep 0.1
done
[ "$(tries)" -ge 3 ] || { echo "KVRConf did not try its port three times in 20 s"; cat "$home/out.txt"; exit 1; }
kill -0 $pid 2>/dev/null || { wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1; }
echo "KVRConf ran until stopped; settings written, its port tried $(tries) times"
