# What the tests of KVRConf by its window share (sourced, bash): a home of
# their own, an X server (Xvfb) and keys from xdotool, waits for events, each
# bounded, never for a fixed time.
#
#   source program_on_x.sh         # exits 77 (skipped) without Xvfb or xdotool
#   start_x
#   ... start kvrsim and KVRConf, set conf_pid, pids+=(...)
#   wait_for 120 "connection to the simulator" more_connections_than 0
#   within 10 windows_are '' 1 || fail "..."     # a count, once it has settled
#   keys_to 'Profile Manager - .*' key alt+f
#   type_to 'Change profile folder' "Документы" 200
#   wait_for 10 "the notes painted" painted 'Calibration Notes'   # with pixels=window_pixels
#   wait_for 10 "the notes naming their owner" owned_by 'Calibration Notes' 'Wind Adjustments'
#   wait_for 10 "the notes over it" above 'Calibration Notes' 'Wind Adjustments'   # stacked over it
#   wait_for 10 "the notes on the screen" on_screen 'Calibration Notes'            # their frame too
#   ends_on_sigterm "the last step"   # status 0, the time it took printed
#   wait_for 10 "the keys back" focused 'Wind Adjustments'       # the X server's focus
#   box='[A-Za-z ]*Configuration Tool'; within 10 windows_are "$box" 1 || fail "..."; box_says "Disconnected."
#   portlog=$XDG_STATE_HOME/KVR/KVRConf-PortLog_1.txt; logged_once_while_retrying 5 "Unable to open COM9"
#
# A look at the screen tolerates windows that go while it looks (x_look),
# and what a test judges of the screen it waits for (a condition, bounded),
# never takes from a single look: a closing menu or box may still be on the
# screen for a moment, most of all on a busy machine.
#
# $tmp is removed at the end with every process in pids (in reverse order).
# fail prints KVRConf's windows, the protocol log's last lines, KVRConf's
# output (in $tmp/conf-out.txt) and what the test's own on_failure prints.
# Without the X server or the key sender there is no window to drive: the test
# is skipped (77, CTest's SKIP_RETURN_CODE); scripts/install-deps installs both.
for tool in Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "$tool is missing: skipped (scripts/install-deps installs it)"; exit 77; }
done

tmp=$(mktemp -d)
pids=()
# A pause without a process of its own: a read that times out on a pipe that
# nobody writes to. Each turn of a wait would start one (sleep), and on a
# small machine the tests' own processes take more time than the programs
# under test.
exec {pause_fd}<> <(:)
pause_for() { read -r -t "$1" -u "$pause_fd" _ || :; }
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -CONT "${pids[i]}" 2>/dev/null  # a program held still (held) takes its TERM
    kill -TERM "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null
  done
  chmod -R u+w "$tmp" 2>/dev/null  # a test may leave a folder read-only
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data
unset XDG_DOCUMENTS_DIR
mkdir -p "$HOME" "$XDG_CONFIG_HOME/KVR" "$XDG_DATA_HOME/KVR" "$tmp/work"
log=$XDG_STATE_HOME/KVR/KVRConf-ComLog_1.txt

on_failure() { :; }
fail() {
  echo "FAILED: $*"
  echo "--- KVRConf's windows"
  for w in $(x_look xdotool search --all --onlyvisible --pid "${conf_pid:-0}" --name .); do xdotool getwindowname "$w" 2>/dev/null; done
  echo "--- protocol log (last lines)"; tail -25 "$log" 2>/dev/null
  echo "--- KVRConf's output"; cat "$tmp/conf-out.txt" 2>/dev/null
  if [ -n "${xvfb_pid:-}" ]; then
    echo "--- the X server (display ${DISPLAY:-none}): $(kill -0 "$xvfb_pid" 2>/dev/null && echo running || echo ended)"
    # Without the lines of its search for a free display ("server already
    # running" for each number that another server holds), which say nothing
    # of a fault: -displayfd takes the first display that no one else has.
    grep -v -e 'server already running' -e 'SocketCreateListener() failed' "$tmp/xvfb.txt" 2>/dev/null | tail -5
  fi
  on_failure
  exit 1
}
# within SECONDS COMMAND...: whether COMMAND succeeds within the time, tried every 0.1 s.
within() {
  local seconds=$1 turn; shift
  for ((turn = 0; turn < seconds * 10; turn++)); do "$@" && return 0; pause_for 0.1; done
  return 1
}
# wait_for SECONDS DESCRIPTION COMMAND...: until COMMAND succeeds, every 0.1 s.
wait_for() {
  local seconds=$1 what=$2 turn; shift 2
  for ((turn = 0; turn < seconds * 10; turn++)); do
    "$@" && return 0
    kill -0 "$conf_pid" 2>/dev/null || fail "KVRConf ended while waiting for $what"
    pause_for 0.1
  done
  fail "no $what within $seconds s"
}
# held COMMAND...: COMMAND with the program held still (stopped, continued
# after), so that a window whose time runs by the clock (the splash) cannot
# go in the middle of a look that a busy machine makes slow. The X server
# and the window manager go on; the status is COMMAND's.
held() {
  local status
  kill -STOP "$conf_pid" 2>/dev/null
  "$@"
  status=$?
  kill -CONT "$conf_pid" 2>/dev/null
  return $status
}
# x_look COMMAND...: what an X tool (xdotool, xwininfo, xprop) prints, looked
# again while the tool ends on an X error. A window that goes while the tool
# walks the window tree (a menu that closes, a box that is answered) makes
# the X server refuse the tool's request for it (BadWindow, BadDrawable), and
# the tool ends without its answer (xdotool prints nothing) or with a part
# (xwininfo): neither says what the screen shows. The status is the tool's.
x_look() {
  local out status turn
  for ((turn = 0; turn < 50; turn++)); do
    out=$("$@" 2> "$tmp/x-error.txt")
    status=$?
    grep -q 'X Error' "$tmp/x-error.txt" || break
    pause_for 0.1
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return $status
}
# The visible windows of KVRConf whose title is exactly the text (a
# pattern), a line each; and the last of them, when there is one.
windows_titled() { x_look xdotool search --all --onlyvisible --pid "$conf_pid" --name "^$1\$"; }
window() {
  local found; found=$(windows_titled "$1")
  echo "${found##*$'\n'}"
}
has_window() { [ -n "$(window "$1")" ]; }
# windows_are TITLE N: N windows of that title are shown (judge it with
# within or wait_for: a window that goes is counted until it has gone).
windows_are() { [ "$(windows_titled "$1" | grep -c .)" -eq "$2" ]; }
# painted TITLE: the window is painted on the screen, judged by the root
# window's pixels at its place as window_pixels ($pixels) reads them: not
# mostly dark, a bright pixel and more than a few colours (a window never
# painted is one colour, or shows what lay beneath, which a window's texts
# and edges are not), and on the screen's colormap (a reader of the screen
# by colormaps, xwd, loses a window of its own colormap that lies inside
# another).
painted() {
  local look dark brightest colours
  look=$("$pixels" "$(window "$1")" 2>/dev/null)
  dark=$(sed -n 's/^dark \([0-9]*\)%$/\1/p' <<< "$look")
  brightest=$(sed -n 's/^brightest \([0-9]*\)$/\1/p' <<< "$look")
  colours=$(sed -n 's/^colours \([0-9]*\)$/\1/p' <<< "$look")
  [ -n "$dark" ] && [ "$dark" -lt 20 ] && [ "${brightest:-0}" -ge 128 ] && [ "${colours:-0}" -ge 4 ] &&
    grep -qx 'colormap screen' <<< "$look"
}
no_window() { [ -z "$(window "$1")" ]; }
# owned_by TITLE OWNER: the window names the other one to the window manager
# as its owner (WM_TRANSIENT_FOR, read with xprop; a window that went
# meanwhile names none: the next look finds the one shown).
owned_by() {
  command -v xprop > /dev/null || fail "xprop is missing (scripts/install-deps installs it)"
  local owner; owner=$(xprop -id "$(window "$1")" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$owner" ] && [ $((owner)) -eq "$(window "$2")" ]
}
# focused TITLE: the X server's keyboard focus is on the window (Qt gives it
# to the top-level window itself, and so does a window manager).
focused() {
  local w; w=$(window "$1")
  [ -n "$w" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ]
}
# top_level ID...: for each window, the top-level window of the screen that
# holds it (its frame under a window manager, the window itself without
# one), from one reading of the X server's tree: "RANK X Y WIDTH HEIGHT" a
# line, RANK 1 the top of the stacking (xwininfo lists the top first).
top_level() {
  command -v xwininfo > /dev/null || fail "xwininfo is missing (scripts/install-deps installs it)"
  local want="" id
  for id in "$@"; do want+=" $(printf '0x%x' "$id")"; done
  x_look xwininfo -root -tree | awk -v want="$want" '
    /^ *0x[0-9a-f]+ / {
      if (index($0, "0x") == 6) { rank++; split($(NF - 1), g, /[x+]/); top = rank " " g[3] " " g[4] " " g[1] " " g[2] }
      holder[$1] = top
    }
    END { n = split(want, ids, " "); for (i = 1; i <= n; i++) print (ids[i] in holder) ? holder[ids[i]] : "0 0 0 0 0" }'
}
# above TITLE OWNER: the window's frame lies above its owner's.
above() {
  local mine theirs
  { read -r mine _; read -r theirs _; } < <(top_level "$(window "$1")" "$(window "$2")")
  [ "$mine" -gt 0 ] && [ "$theirs" -gt 0 ] && [ "$mine" -lt "$theirs" ]
}
# on_screen TITLE: the window lies on the screen with its frame.
on_screen() {
  local rank x y w h screen_w screen_h
  read -r rank x y w h < <(top_level "$(window "$1")")
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  [ "$rank" -gt 0 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]
}
connections() { local n; n=$(grep -c 'CONNECTION ESTABLISHED' "$log" 2>/dev/null); echo "${n:-0}"; }
more_connections_than() { [ "$(connections)" -gt "$1" ]; }
# Keys to a window, focused first (there is no window manager to do it).
# The window is looked for again for a while: xdotool's search finds nothing
# while windows it walks are being destroyed (a dialog that just closed).
keys_to() {
  wait_for 10 "the window \"$1\" to type into" has_window "$1"
  local w; w=$(window "$1"); shift
  [ -n "$w" ] || fail "no window to type into"
  xdotool windowfocus --sync "$w" && xdotool "$@"
}

# Text typed into a window, a character every DELAY ms. xdotool types a
# letter that the keyboard map lacks (one of another script) by changing the
# map for a moment, and a program that reads the map late gets another letter
# or none: a test that types such letters checks what came and types again,
# slower.
type_to() {
  wait_for 10 "the window \"$1\" to type into" has_window "$1"
  local w; w=$(window "$1")
  [ -n "$w" ] || fail "no window to type into"
  xdotool windowfocus --sync "$w" && xdotool type --delay "$3" -- "$2"
}

# The X server; it writes its display number once it takes connections.
# -noreset: an X server resets when its last client goes, and a program
# that connects meanwhile is refused; the test's own xdotool calls come and
# go while the program starts.
start_x() {
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3> "$tmp/display" > "$tmp/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  # A busy machine may take its time.
  for _ in $(seq 600); do [ -s "$tmp/display" ] && break; pause_for 0.1; done
  [ -s "$tmp/display" ] || { cat "$tmp/xvfb.txt"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(cat "$tmp/display") QT_QPA_PLATFORM=xcb
}

# start_kvrsim ARGUMENTS...: kvrsim with the arguments on a pseudo-terminal of
# its own, its messages (with --verbose every line it took and sent) into
# $traffic when that is set; the terminal's path in $path.
start_kvrsim() {
  coproc SIM { exec "$kvrsim" "$@" 2> "${traffic:-/dev/null}"; }
  pids+=($SIM_PID)
  read -r -t 60 -u "${SIM[0]}" path || { echo "kvrsim did not start"; exit 1; }
}
# start_conf [COMMAND...]: KVRConf -nologo (with its splash when $with_splash
# is set) in $tmp/work (run by COMMAND when one is given), its output into
# $tmp/conf-out.txt; sets conf_pid.
start_conf() {
  cd "$tmp/work"
  local logo=-nologo
  [ -z "${with_splash:-}" ] || logo=
  "$@" "$conf" $logo > "$tmp/conf-out.txt" 2>&1 &
  conf_pid=$!
  pids+=($conf_pid)
}
# ends_on_sigterm WHAT: SIGTERM to the program ($conf_pid), which ends with
# status 0 within 20 s (a bound that a program stuck in a read does not
# meet, and a busy machine does); the time it took is printed after WHAT.
ends_on_sigterm() {
  local turn status name; name=$(basename "$conf")
  kill -TERM "$conf_pid"
  for ((turn = 0; turn < 200; turn++)); do kill -0 "$conf_pid" 2>/dev/null || break; pause_for 0.1; done
  kill -0 "$conf_pid" 2>/dev/null && fail "$name did not end within 20 s of SIGTERM"
  wait "$conf_pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$name ended with status $status on SIGTERM"
  echo "$1: $name ended $((turn / 10)).$((turn % 10)) s after SIGTERM"
}
# The requests that kvrsim took (in $traffic, --verbose) beginning with the
# pattern (grep's basic form: '?' and ',' stand for themselves), counted.
requests() { grep -c -- " <- $1" "$traffic"; }
more_requests_than() { [ "$(requests "$1")" -gt "$2" ]; }

# The boxes that stand: the program's ($conf_pid) visible windows whose
# title is, whole, the pattern $box, counted. box_says TEXT: the one box
# shows the text, read from the screen's pixels (by $pixels, window_pixels).
boxes() { windows_titled "$box" | grep -c .; }
no_box() { [ "$(boxes)" -eq 0 ]; }
box_says() {
  local geometry; geometry=$(xdotool getwindowgeometry --shell "$(window "$box")" 2>/dev/null) || return 1
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$geometry"
  "$pixels" --box-text "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" > /dev/null 2>&1
}
# The port log ($portlog), its CRs dropped: lines holding the pattern
# counted; portlog_has PATTERN [N]: at least N (1) of them.
count_in_portlog() { local n; n=$(tr -d '\r' < "$portlog" 2>/dev/null | grep -c -- "$1"); echo "${n:-0}"; }
portlog_has() { [ "$(count_in_portlog "$1")" -ge "${2:-1}" ]; }
# logged_once_while_retrying SECONDS PATTERN: the port log holds the line
# once, also after SECONDS of the program's retries of its port.
logged_once_while_retrying() {
  local seconds=$1 pattern=$2
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$conf_pid" 2>/dev/null || fail "the program ended"
    pause_for 0.1
  done
  [ "$(count_in_portlog "$pattern")" -eq 1 ] || fail "the port log holds \"$pattern\" $(count_in_portlog "$pattern") times"
}
