#!/usr/bin/env bash
# The built programs where there is no display. --help and --version: each
# answers on standard output, says nothing on standard error and ends with
# status 0. Started without a display (none of DISPLAY and WAYLAND_DISPLAY,
# or QT_QPA_PLATFORM=xcb without DISPLAY): one line on standard error naming
# the variables it looked for, nothing on standard output, status 1; the
# same, naming the display, for a DISPLAY that names no X server. In
# neither case does the program start (no settings, no logs written).
#   info_options_program_test.sh VERSION PROGRAM...
set -u
version=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state
failed=0
for exe in "$@"; do
  name=$(basename "$exe")
  # option | what the first line of standard output begins with
  while IFS='|' read -r options first; do
    out=$("$exe" $options 2> "$home/err")
    status=$?
    line=${out%%$'\n'*}
    if [ $status -ne 0 ] || [ "${line#"$first"}" = "$line" ] || [ -s "$home/err" ]; then
      echo "FAILED: $name $options: status $status, output:"; printf '%s\n' "$out" | head -3; cat "$home/err"
      failed=1
    fi
  done <<TABLE
--help|Usage: $name
--version|$name $version (
/nologo --version|$name $version (
--help --version|Usage: $name
TABLE
  # environment | what the one line of standard error ends with
  while IFS='|' read -r env end; do
    out=$(env $env "$exe" -nologo 2> "$home/err")
    status=$?
    err=$(cat "$home/err")
    want="$name: no display to open the window on: $end"
    if [ $status -ne 1 ] || [ -n "$out" ] || [ "$err" != "$want" ]; then
      echo "FAILED: $name with $env: status $status (not 1), standard output:"; printf '%s\n' "$out" | head -3
      echo "standard error (not \"$want\"):"; head -5 "$home/err"
      failed=1
    fi
  done <<TABLE
-u DISPLAY -u WAYLAND_DISPLAY|neither DISPLAY nor WAYLAND_DISPLAY is set
QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0|DISPLAY is not set (QT_QPA_PLATFORM=xcb)
TABLE
  # A DISPLAY that names no X server: Qt cannot open it, and the program says
  # so in one line instead of Qt's abort.
  out=$(env -u WAYLAND_DISPLAY DISPLAY=:64999 "$exe" -nologo 2> "$home/err")
  status=$?
  want="$name: cannot open the display (DISPLAY=:64999, WAYLAND_DISPLAY=): could not connect to display :64999"
  if [ $status -ne 1 ] || [ -n "$out" ] || [ "$(cat "$home/err")" != "$want" ]; then
    echo "FAILED: $name with a DISPLAY that names no X server: status $status (not 1), standard error (not \"$want\"):"
    head -5 "$home/err"
    failed=1
  fi
done
if [ -e "$home/config" ] || [ -e "$home/state" ]; then
  echo "FAILED: a program started and wrote:"; find "$home/config" "$home/state" 2>/dev/null; failed=1
fi
[ $failed -eq 0 ] && echo "both programs answer --help and --version without a display, and say in one line that they need one"
exit $failed
