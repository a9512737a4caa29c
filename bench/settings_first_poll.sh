#!/usr/bin/env bash
# KVRConf's start with a large settings file, the built program on its own
# X server (Xvfb) against kvrsim on a pseudo-terminal, real time:
#
#   bench/settings_first_poll.sh KVRCONF KVRSIM SECTIONS [DELAY]
#
# KVRConf.ini holds KVRConf's section with one value (the others missing)
# and SECTIONS sections of another program ("[Extra N]", 15 bytes each:
# 30000 make 0.44 MB, 100000 1.5 MB, 300000 4.7 MB, 1000000 15.6 MB).
# Prints the seconds from the start to the first poll at the simulator (the
# first "?R" request), then how soon SIGTERM ends the program; with DELAY,
# SIGTERM goes DELAY seconds after the start instead, in the middle of it.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") sections=$3 delay=${4:-}
source "$(dirname "$(realpath "$0")")/../tests/conf/program_on_x.sh"
traffic=$tmp/kvrsim.txt
ini=$XDG_CONFIG_HOME/KVR/KVRConf.ini
{
  printf '[KVR Configuration Tool]\r\nPolling=1\r\n'
  awk -v n="$sections" 'BEGIN { for (i = 0; i < n; i++) printf "[Extra %d]\r\n", i }'
} > "$ini"
size=$(stat -c %s "$ini")
start_x
start_kvrsim --verbose --stay --com 9 --program KVRConf
started=$(date +%s%N)
start_conf
if [ -n "$delay" ]; then
  pause_for "$delay"
  ends_on_sigterm "$sections sections ($size bytes), SIGTERM $delay s after the start"
  exit 0
fi
wait_for 300 "the first poll" more_requests_than '?R' 0
polled=$(date +%s%N)
echo "$sections sections ($size bytes): first poll $(((polled - started) / 1000000)) ms after the start"
ends_on_sigterm "after the first poll"
