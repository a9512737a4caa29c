#!/usr/bin/env bash
# KVRConf starts offscreen in an empty home, writes its settings, puts up its
# frame and runs until it is stopped.
#   shell_program_test.sh PATH-TO-KVRConf
set -u
exe=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_QPA_PLATFORM=offscreen
cd "$home"
timeout -s TERM 2 "$exe" > "$home/out.txt" 2>&1
rc=$?
if [ "$rc" -ne 124 ]; then
  echo "KVRConf ended by itself with status $rc:"; cat "$home/out.txt"; exit 1
fi
settings=$home/config/KVR/KVRConf.ini
if ! grep -q '^Port=COM1' "$settings" || ! grep -q '^Polling=1' "$settings"; then
  echo "KVRConf wrote no default settings"; exit 1
fi
echo "KVRConf ran until stopped; settings written"
