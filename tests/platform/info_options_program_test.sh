#!/usr/bin/env bash
# --help and --version of the built programs where there is no display: each
# answers on standard output, says nothing on standard error and ends with
# status 0, without starting (no settings, no logs written).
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
done
if [ -e "$home/config" ] || [ -e "$home/state" ]; then
  echo "FAILED: a program started and wrote:"; find "$home/config" "$home/state" 2>/dev/null; failed=1
fi
[ $failed -eq 0 ] && echo "both programs answer --help and --version without a display"
exit $failed
