#!/usr/bin/env bash
# KVRConf starts offscreen in an empty home, writes its settings, puts up its
# frame and runs until it is stopped.
#   shell_program_test.sh PATH-TO-KVRConf
set -u
exe=$1
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_QPA_PLATFORM=offscreen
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
sleep 1
if ! kill -0 $pid 2>/dev/null; then
  wait $pid; echo "KVRConf ended by itself with status $?:"; cat "$home/out.txt"; exit 1
fi
echo "KVRConf ran until stopped; settings written"
