#!/usr/bin/env bash
# By hand, not in CI (it runs for minutes): the built KVRConf on its own X
# server (Xvfb) against kvrsim over a noisy, slow line: one byte in N
# flipped either way, answers 20 to 80 ms after a request's end, at a baud
# rate, for a time once the link is up. It prints the link's losses (the
# identifications written after the link came up),
# the polls the device took and whether any of the device's settings changed
# (kvrsim --state, compared whole), and fails on a loss or a change.
#
#   noisy_line_by_hand.sh KVRCONF KVRSIM BPS [MINUTES [ONE_IN [SEED]]]
#
# MINUTES defaults to 10, ONE_IN to 200, SEED to 1. Exit status 77:
# skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") bps=$3 minutes=${4:-10} one_in=${5:-200} seed=${6:-1}
source "$(dirname "$0")/program_on_x.sh"
traffic=$tmp/kvrsim.txt
state=$tmp/device-state.txt
# The link's losses: each one starts the identification again, whichever
# request went unanswered (an unanswered keep-alive leaves no log line).
losses() { grep -c -- ' <- [?]XXU,M$' "$traffic"; }
polls() { grep -c -- ' <- [?]R[0-5]$' "$traffic"; }

start_x
start_kvrsim --verbose --state "$state" --latency 20-80 --flip-one-byte-in "$one_in" --seed "$seed"
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\nBPS=%s\r\n' "$bps" > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
cp "$state" "$tmp/state-before.txt"
start_conf
wait_for 300 "connection to the simulator" grep -qs 'CONNECTION ESTABLISHED' "$log"
lost_before=$(losses) polls_before=$(polls)
end=$((SECONDS + minutes * 60))
while [ $SECONDS -lt $end ]; do
  kill -0 "$conf_pid" 2>/dev/null || fail "KVRConf ended"
  pause_for 5
done
lost=$(($(losses) - lost_before)) polled=$(($(polls) - polls_before))
flips=$(grep -c ' <- .*\\x' "$traffic")
echo "KVRConf at $bps baud, one byte in $one_in flipped, answers 20-80 ms late, $minutes min with the link up:" \
  "$lost losses, $polled polls taken, $(connections) link-ups in all," \
  "$flips requests that reached the device with a byte not printable"
if cmp -s "$tmp/state-before.txt" "$state"; then
  echo "the device's settings are as they were"
else
  diff "$tmp/state-before.txt" "$state"
  fail "the device's settings changed"
fi
[ "$lost" -eq 0 ] || fail "the link was lost $lost times"
