#!/usr/bin/env bash
# KVRConf or KVRMonitor as a Wayland client, as on a Wayland desktop: the
# built program under a headless compositor (sway, its pixman renderer, no
# input devices), against kvrsim on a pseudo-terminal, keys typed by wtype
# (the compositor's virtual keyboard). Real time.
#
#   wayland_program_test.sh PROGRAM KVRSIM WINDOW_PIXELS SWAY_WINDOWS
#
# The program starts with its splash and connects; every window of its menus
# is opened by its keys and closed again. Each window but the main window
# must name its parent to the compositor (xdg_toplevel.set_parent, read from
# the program's own protocol trace, WAYLAND_DEBUG) and that parent must be
# the window that opened it; and it must be painted: the compositor's
# picture of the output at the window's place (grim) not mostly dark, with a
# bright pixel and more than a few colours (window_pixels --image). The
# splash is a popup of the main window (xdg_popup, placed by the program
# relative to its parent: a top-level window's place is the compositor's),
# in the middle of the main window and painted. At the end no top-level of
# the run was without a parent but the main window.
#
# sway does not run as root: a test run by root runs the compositor as the
# system's unprivileged user nobody, in a runtime folder of its own. Exit
# status 77 (skipped): the compositor, its tools or Qt's Wayland plugin
# missing (scripts/install-deps test installs them), or the compositor does
# not come up here.
set -u
program=$(realpath "$1") conf=$program kvrsim=$(realpath "$2") pixels=$(realpath "$3") views=$(realpath "$4")
source "$(dirname "$0")/program_on_x.sh"
for tool in sway swaymsg grim wtype; do
  command -v $tool > /dev/null || { echo "$tool is missing: skipped (scripts/install-deps installs it)"; exit 77; }
done
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" > /dev/null ||
  { echo "Qt's Wayland plugin is missing: skipped (scripts/install-deps installs qt6-wayland)"; exit 77; }
name=$(basename "$program")
proto=$tmp/wayland-protocol.txt
traffic=$tmp/kvrsim.txt

# The compositor, on a headless output of 1280 by 1024.
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'output HEADLESS-1 resolution 1280x1024\nxwayland disable\n' > "$XDG_RUNTIME_DIR/sway.conf"
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  chmod o+x "$tmp"  # the way to its runtime folder, nothing else
  chown nobody "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/sway.conf"
  as_compositor=(runuser -u nobody --)
fi
"${as_compositor[@]}" env HOME="$XDG_RUNTIME_DIR" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$XDG_RUNTIME_DIR/sway.conf" > "$tmp/sway.txt" 2>&1 &
pids+=($!)
up() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" > /dev/null && compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" > /dev/null; }
for _ in $(seq 100); do up && break; pause_for 0.1; done
if ! up; then
  tail -5 "$tmp/sway.txt"
  echo "the compositor does not run here: skipped"
  exit 77
fi
export WAYLAND_DISPLAY SWAYSOCK
WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -1)")
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1)
unset DISPLAY

on_failure() {
  echo "--- the compositor's windows"; windows
  echo "--- the program's top-levels (title, parent's title)"; toplevels
  echo "--- the compositor's output (last lines)"; tail -5 "$tmp/sway.txt"
}
# The program's windows on the output: "X Y WIDTH HEIGHT<TAB>floating|tiled<TAB>TITLE<TAB>focused|-".
windows() { swaymsg -t get_tree 2>/dev/null | "$views" | awk -F'\t' -v pid="$conf_pid" '$1 == pid { print $2 "\t" $3 "\t" $4 "\t" $5 }'; }
shown() { windows | awk -F'\t' -v title="^$1\$" '$3 ~ title { found = 1 } END { exit !found }'; }
not_shown() { ! shown "$1"; }
place_of() { windows | awk -F'\t' -v title="^$1\$" '$3 ~ title { print $1; exit }'; }
# Every top-level the program made, from its protocol trace, as it stands or
# as it was when destroyed: "TITLE<TAB>PARENT'S TITLE" ("-" for none; an id
# is used again after a destroy).
toplevels() {
  awk '
    function settle(id) { if (id in title) { print title[id] "\t" (parent[id] == "" ? "-" : parent[id]); delete title[id]; delete parent[id] } }
    match($0, /get_toplevel\(new id xdg_toplevel@[0-9]+\)/) {
      id = substr($0, RSTART + 33, RLENGTH - 34); settle(id); title[id] = ""; parent[id] = ""; next
    }
    match($0, /xdg_toplevel@[0-9]+\./) {
      id = substr($0, RSTART + 13, RLENGTH - 14)
      if (match($0, /set_title\(".*"\)/)) title[id] = substr($0, RSTART + 11, RLENGTH - 13)
      else if (match($0, /set_parent\(xdg_toplevel@[0-9]+\)/)) parent[id] = title[substr($0, RSTART + 24, RLENGTH - 25)]
      else if (index($0, ".set_parent(nil)")) parent[id] = ""
      else if (index($0, ".destroy()")) settle(id)
    }
    END { for (id in title) settle(id) }' "$proto"
}
# named_parent TITLE PARENT: a top-level of that title names a parent of
# that title (patterns).
named_parent() { toplevels | awk -F'\t' -v t="^$1\$" -v p="^$2\$" '$1 ~ t && $2 ~ p { found = 1 } END { exit !found }'; }
# painted TITLE: the compositor's picture at the window's place.
painted() {
  local x y w h
  read -r x y w h <<< "$(place_of "$1")"
  [ -n "${h:-}" ] && [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && painted_at "$x" "$y" "$w" "$h"
}
# painted_at X Y WIDTH HEIGHT: the compositor's picture of the output there.
painted_at() {
  local look dark brightest colours
  grim -g "$1,$2 ${3}x$4" "$tmp/window.png" 2> /dev/null || return 1
  look=$("$pixels" --image "$tmp/window.png" 2>/dev/null)
  dark=$(sed -n 's/^dark \([0-9]*\)%$/\1/p' <<< "$look")
  brightest=$(sed -n 's/^brightest \([0-9]*\)$/\1/p' <<< "$look")
  colours=$(sed -n 's/^colours \([0-9]*\)$/\1/p' <<< "$look")
  [ -n "$dark" ] && [ "$dark" -lt 20 ] && [ "${brightest:-0}" -ge 128 ] && [ "${colours:-0}" -ge 4 ]
}
# judge TITLE OWNER: shown, naming the window that opened it, painted.
judge() {
  wait_for 30 "the window $1" shown "$1"
  wait_for 10 "$1 naming its parent $2" named_parent "$1" "$2"
  wait_for 10 "$1 painted" painted "$1"
}
# The splash is a popup over the main window (a top-level window's place is
# the compositor's): the first popup of the run whose parent is the main
# window, or the last one of its size (it goes on the screen again when the
# compositor resizes the main window), from the trace, "X Y WIDTH HEIGHT
# standing|gone" (its place in the main window).
splash() {
  awk -v main="^$main_title\$" '
    function id(text) { sub(/^[a-z_]+@/, "", text); return text + 0 }
    match($0, /xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@[0-9]+/) {
      words = split(substr($0, RSTART, RLENGTH), a, " "); surface[id(a[words])] = id(substr($0, RSTART)); next
    }
    match($0, /xdg_toplevel@[0-9]+\.set_title\(".*"\)/) {
      t = id(substr($0, RSTART)); title = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", title); sub(/"\)$/, "", title)
      if (title ~ main) mainSurface = surface[t]
      next
    }
    match($0, /xdg_positioner@[0-9]+\.set_(anchor_rect|size)\([-0-9, ]+\)/) {
      p = id(substr($0, RSTART)); v = substr($0, RSTART, RLENGTH); sub(/^[^(]*\(/, "", v); sub(/\)$/, "", v)
      split(v, number, /, */)
      if (index($0, "set_size")) size[p] = number[1] " " number[2]; else anchor[p] = number[1] " " number[2]
      next
    }
    match($0, /get_popup\(new id xdg_popup@[0-9]+, xdg_surface@[0-9]+, xdg_positioner@[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), a, /, */)
      if (mainSurface == "" || id(a[2]) != mainSurface) next
      if (!found) { found = 1; splashSize = size[id(a[3])] }
      if (size[id(a[3])] != splashSize) next
      popup = a[1]; sub(/.*@/, "", popup); place = anchor[id(a[3])] " " size[id(a[3])]; state = "standing"
      next
    }
    found && index($0, "xdg_popup@" popup ".destroy()") { state = "gone" }
    END { if (found) print place, state }' "$proto"
}
splash_standing() { [ "$(splash | awk '{ print $5 }')" = standing ]; }
splash_gone() { [ "$(splash | awk '{ print $5 }')" = gone ]; }
# splash_centred_and_painted: in the middle of the main window's content
# (within 2 pixels), and the compositor's picture at its place painted.
splash_centred_and_painted() {
  local x y w h mx my mw mh
  read -r x y w h _ <<< "$(splash)"
  read -r mx my mw mh <<< "$(place_of "$main_title")"
  [ -n "${h:-}" ] && [ -n "${mh:-}" ] || return 1
  local off_x=$((x + w / 2 - mw / 2)) off_y=$((y + h / 2 - mh / 2))
  [ ${off_x#-} -le 2 ] && [ ${off_y#-} -le 2 ] || { echo "the splash stands off the main window's middle by $off_x,$off_y"; return 1; }
  painted_at $((mx + x)) $((my + y)) "$w" "$h"
}
# judge_splash: the splash over the main window, centred and painted, with
# the program held still at each look (held): its time runs from its first
# paint, and a look on a busy machine takes a good part of it.
judge_splash() {
  wait_for 30 "the splash over the main window" splash_standing
  wait_for 10 "the splash centred over the main window and painted" held splash_judged
}
splash_judged() { splash_standing && splash_centred_and_painted; }
# Keys to the window that has them (wtype: -M/-m hold and let go a
# modifier, -k a key by its name). wtype hands the compositor a keyboard map
# of its own each time, and keys sent at once after it can be lost while the
# compositor takes the map in: it waits 200 ms first (-s).
keys() { wtype -s 200 -d 40 "$@"; }
# try_window TITLE KEYS... [-- ITEM-KEYS...]: opened from the main window by
# its keys (a menu's, then its item's), judged, closed by Escape (the
# compositor's close when Escape leaves it standing). A menu stays up only
# while the virtual keyboard that opened it is there, so its item's keys go
# in the same run of wtype, a moment later; keys that a slow machine's menu
# missed are sent again.
try_window() {
  local title=$1 started=$SECONDS sequence=(); shift
  for key in "$@"; do
    if [ "$key" = -- ]; then sequence+=(-s 300); else sequence+=("$key"); fi
  done
  wait_for 30 "the main window to have the keys" focused_main
  for _ in 1 2 3; do
    keys "${sequence[@]}"
    within 10 shown "$title" && break
    wait_for 30 "the main window to have the keys again" focused_main
  done
  judge "$title" "$main_title"
  keys -k Escape
  within 5 not_shown "$title" || swaymsg "[pid=$conf_pid title=\"^${title//\"/\\\"}\$\"] kill" > /dev/null
  wait_for 30 "end of $title" not_shown "$title"
  echo "$title: $((SECONDS - started)) s"
}
focused_main() { windows | awk -F'\t' -v title="^$main_title\$" '$3 ~ title && $4 == "focused" { found = 1 } END { exit !found }'; }
lines_from_device() { grep -c ' -> ' "$traffic"; }
more_from_device_than() { [ "$(lines_from_device)" -gt "$1" ]; }

# The program, its protocol requests into the trace.
start_wayland_program() {
  cd "$tmp/work"
  QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$conf" 2> >(grep --line-buffered -E 'xdg_toplevel|get_popup|xdg_positioner@[0-9]+\.set_(anchor_rect|size)|xdg_popup@[0-9]+\.destroy' > "$proto") > "$tmp/conf-out.txt" &
  conf_pid=$!
  pids+=($conf_pid)
}

case $name in
  KVRConf)
    main_title='.* Configuration Tool - .*'
    start_kvrsim --stay --verbose --com 9 --program KVRConf
    start_wayland_program
    judge_splash
    wait_for 120 "the connection to the simulator" more_connections_than 0
    wait_for 30 "the splash's end" splash_gone
    try_window 'Connection Setup' -M alt -k Return -m alt
    try_window 'Device Settings' -M ctrl d -m ctrl
    try_window 'Sensor Settings' -M ctrl s -m ctrl
    try_window 'Analog Inputs Settings' -M ctrl a -m ctrl
    try_window 'Message Settings' -M ctrl m -m ctrl
    try_window 'Test Monitor' -M ctrl t -m ctrl
    try_window 'Wind Adjustments' -M alt a -m alt -- w
    try_window 'Precipitation Adjustments' -M alt a -m alt -- r
    try_window 'Voltage References' -M alt a -m alt -- v
    try_window 'Calibration Notes' -M alt a -m alt -- -k Up -k Up -k Return
    try_window 'Factory Configurations' -M alt a -m alt -- f
    try_window 'Profile Manager - .*' -M ctrl p -m ctrl
    try_window 'Factory Manager - .*' -M ctrl f -m ctrl
    links=$(connections)
    try_window 'Bootloader' -M ctrl b -m ctrl
    wait_for 60 "the link back after the Bootloader window" more_connections_than "$links"
    try_window 'About .*' -M alt h -m alt -- a
    try_window '(.* - )?KVRConf Help' -M alt h -m alt -- c
    ;;
  KVRMonitor)
    main_title='Norlume Online Monitor'
    printf '[KVR Online Monitor]\r\nPort=COM9\r\nBPS=19200\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"
    start_kvrsim --stay --verbose --com 9 --mode A --baud 19200
    start_wayland_program
    judge_splash
    wait_for 60 "lines from the simulator" more_from_device_than 5
    wait_for 30 "the splash's end" splash_gone
    try_window 'Connection Setup' -M alt f -m alt -- -k Return
    try_window KVRMonitor -M alt h -m alt -- a  # the About box has no caption
    try_window '(.* - )?KVRMonitor Help' -M alt h -m alt -- h
    ;;
  *) fail "unknown program $name" ;;
esac
kill -0 "$conf_pid" 2>/dev/null || fail "$name ended"
unowned=$(toplevels | awk -F'\t' -v main="^$main_title\$" '$2 == "-" && $1 !~ main')
[ -z "$unowned" ] || fail "top-levels without a parent: $unowned"
echo "$name under Wayland: every window named its parent and was painted"
