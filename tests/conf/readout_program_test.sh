#!/usr/bin/env bash
# A device without a command: the built KVRConf on a real X server (Xvfb),
# driven by xdotool, against kvrsim on a pseudo-terminal that leaves the
# command unanswered (--unanswered), at a baud rate. Real time, one run of
# the program.
#
#   readout_program_test.sh KVRCONF KVRSIM BPS [MODE [PARITY DATABITS [UNANSWERED [CLOSES [GARBLED]]]]]
#
# MODE is the device's mode (default P), PARITY and DATABITS KVRConf's line
# settings (default None 8), UNANSWERED the commands the device leaves
# unanswered (default IF; "none" for a device that has them all) and CLOSES
# the ways Analog Inputs Settings is left, in turn (default Escape; also OK
# and Cancel). The read-out asks each unanswered command three times, drops
# it and the link comes up without a loss (the protocol log) and the device
# is polled; then Analog Inputs Settings (Ctrl+A) is opened and left each
# way: the link stays, no second read-out, and up to the first poll after
# the close "IF" is asked again only where the device has it. Every wait is
# for an event, each bounded. With GARBLED (a poll's code, R2) the line is
# slow (the device answers 20 to 80 ms after a request's end) and the first
# request of that poll reaches the device garbled, so it stays silent once:
# the poll is written again at its sixth tick (3.6 s on at 1200 baud) and
# answered, and the link stays. CLOSES "none" leaves the dialog out. Exit
# status 77: skipped, Xvfb or xdotool missing.
set -u
conf=$(realpath "$1") kvrsim=$(realpath "$2") bps=$3 mode=${4:-P} parity=${5:-None} databits=${6:-8}
unanswered=${7:-IF} closes=${8:-Escape} garbled=${9:-}
[ "$closes" = none ] && closes=""
source "$(dirname "$0")/program_on_x.sh"
source "$(dirname "$0")/window_map.sh"
traffic=$tmp/kvrsim.txt
on_failure() { echo "--- requests at the simulator (last lines)"; grep " <- " "$traffic" | tail -40; }

# A request as kvrsim logs it (grep's basic form), in the mode's form: SDI-12
# reads settings as "?X" + code.
sdi() { [ "$mode" = S ] || [ "$mode" = R ]; }
request_of() { if sdi; then echo "[?]X$1\$"; else echo "[?]$1\$"; fi; }
poll='[?]\(R[0-5]\|M\|MC[1-4]\|D[0-9]\)$'
# count_after LINE PATTERN: the requests after line LINE of the traffic.
count_after() { tail -n +"$(($1 + 1))" "$traffic" | grep -c -- " <- $2"; }
more_after() { [ "$(count_after "$1" "$2")" -gt "$3" ]; }
# The link's losses: the protocol log's, and the keep-alive's, which leaves
# no line there but starts the identification again.
losses() {
  echo $(($(grep -cE 'DISCONNECTED|CONNECTION FAILED|COMMUNICATION FAILED' "$log") + $(connections) - 1))
}
has_if=1
[[ ",$unanswered," == *,IF,* ]] && has_if=0

start_x
args=(--verbose --mode "$mode")
[ "$unanswered" = none ] || args+=(--unanswered "$unanswered")
[ -z "$garbled" ] || args+=(--latency 20-80 --garble-request "$garbled")
start_kvrsim "${args[@]}"
printf '[Ports]\r\nCOM9=%s\r\n' "$path" > "$XDG_CONFIG_HOME/KVR/ports.ini"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\nBPS=%s\r\nParity=%s\r\nDataBits=%s\r\n' "$bps" "$parity" "$databits" \
  > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
started=$SECONDS
start_conf
wait_for 180 "connection to the simulator" grep -qs 'CONNECTION ESTABLISHED' "$log"
up_after=$((SECONDS - started))
[ "$(losses)" -eq 0 ] || fail "the link was lost before it came up"
if [ "$unanswered" != none ]; then
  for code in ${unanswered//,/ }; do
    n=$(requests "$(request_of "$code")")
    [ "$n" -eq 3 ] || fail "$code was asked $n times in the read-out, not 3"
  done
fi
connected_at=$(wc -l < "$traffic")
wait_for 60 "a poll after the link came up" more_after "$connected_at" "$poll" 0
readouts=$(requests "$(request_of XF)")
if [ -n "$garbled" ]; then
  # kvrsim logs the garbled request with its code's first letter a control character.
  wait_for 60 "the garbled $garbled" more_after "$connected_at" "[?]\\\\x..${garbled:1}\$" 0
  garbled_at=$(grep -n -m1 -- " <- [?]\\\\x..${garbled:1}\$" "$traffic" | cut -d: -f1)
  wait_for 30 "$garbled written again" more_after "$garbled_at" "[?]$garbled\$" 0
  resent_at=$(tail -n +"$((garbled_at + 1))" "$traffic" | grep -n -m1 -- " <- [?]$garbled\$" | cut -d: -f1)
  resent_at=$((garbled_at + resent_at))
  wait_for 30 "a poll after the resent $garbled" more_after "$resent_at" "$poll" 0
  [ "$(losses)" -eq 0 ] && [ "$(connections)" -eq 1 ] || fail "the link was lost over the garbled $garbled"
  tr -d '\r' < "$log" | sed -n '/Send\/retry 1/,$p' | grep -q "MessageIn: [0-9]$garbled," ||
    fail "the resent $garbled was not answered"
  echo "the garbled $garbled was written again and answered, the link kept"
fi

main_title='.* Configuration Tool - .*'
for way in $closes; do
  keys_to "$main_title" key ctrl+a
  wait_for 30 "Analog Inputs Settings ($way)" has_window 'Analog Inputs Settings'
  # The view's polls stop while the dialog is open: the first one after
  # this line of the traffic comes after the close.
  closing=$(wc -l < "$traffic")
  case $way in
    Escape) keys_to 'Analog Inputs Settings' key Escape ;;
    OK | Cancel)
      wait_for 30 "the map of Analog Inputs Settings" mapped 'Analog Inputs Settings'
      click_control 'Analog Inputs Settings' Button "$([ "$way" = OK ] && echo 1 || echo 2)" ;;
    *) fail "no way $way to leave Analog Inputs Settings" ;;
  esac
  wait_for 60 "the end of Analog Inputs Settings ($way)" no_window 'Analog Inputs Settings'
  wait_for 60 "a poll after Analog Inputs Settings ($way)" more_after "$closing" "$poll" 0
  first_poll=$(tail -n +"$((closing + 1))" "$traffic" | grep -n -m1 -- " <- $poll" | cut -d: -f1)
  asked=$(tail -n +"$((closing + 1))" "$traffic" | head -n "$first_poll" | grep -c -- " <- $(request_of IF)")
  [ "$asked" -eq "$has_if" ] || fail "IF asked $asked times after Analog Inputs Settings ($way)"
  [ "$(losses)" -eq 0 ] || fail "the link was lost after Analog Inputs Settings ($way)"
  [ "$(connections)" -eq 1 ] && [ "$(requests "$(request_of XF)")" -eq "$readouts" ] ||
    fail "a second read-out after Analog Inputs Settings ($way)"
done
polls=$(count_after "$connected_at" "$poll")
device="without $unanswered"
[ "$unanswered" = none ] && device="with every command"
left="Analog Inputs Settings left by $closes"
[ -z "$closes" ] && left="no dialog opened"
echo "KVRConf at $bps baud ($parity, $databits data bits), device in mode $mode $device: link up after" \
  "$up_after s, $polls polls since, $left, without a loss or a second read-out"
