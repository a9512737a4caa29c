#!/usr/bin/env bash
# The installed programs: `cmake --install` into a temporary DESTDIR puts the
# programs, their data, desktop entries and icons in place (and no test
# equipment); then the installed KVRConf and KVRMonitor, run offscreen from
# another working folder against the device simulator, find their installed
# data and reach the device (a few seconds); last the installed KVRConf runs a
# whole firmware update by its window from an empty working folder, writing
# nothing beside itself (tests/conf/update_program_test.sh, about a minute;
# without Xvfb or xdotool that part is skipped and the test exits with 77).
#
#   install_test.sh BUILD-DIR SOURCE-DIR KVRSIM KVRLOADER
#   install_test.sh --watch conf|monitor PROGRAM   (run by with-sim, below)
set -u

# --watch: runs the program until its log shows what it must, then stops it.
if [ "${1:-}" = --watch ]; then
  kind=$2 exe=$3
  "$exe" -nologo > "$HOME/$kind-out.txt" 2>&1 &
  pid=$!
  status=1
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    case $kind in
      # The device answered with its identity (model N=) and the read-out,
      # whose commands come from the dictionary, is complete.
      conf) if grep -qs 'MessageIn: .XU,.*N=' "$XDG_STATE_HOME"/KVR/KVRConf-ComLog_*.txt &&
               grep -qs 'CONNECTION ESTABLISHED' "$XDG_STATE_HOME"/KVR/KVRConf-ComLog_*.txt; then status=0; break; fi ;;
      monitor) if grep -qs 'Initializing port COM9' "$XDG_STATE_HOME"/KVR/KVRMonitor-PortLog_*.txt &&
                  grep -qs 'Port opened' "$XDG_STATE_HOME"/KVR/KVRMonitor-PortLog_*.txt; then status=0; break; fi ;;
    esac
    sleep 0.1
  done
  kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null
  if [ $status -ne 0 ]; then
    echo "the installed $kind program did not get there; its output and logs:"
    cat "$HOME/$kind-out.txt" "$XDG_STATE_HOME"/KVR/*.txt 2>/dev/null | tail -40
  fi
  exit $status
fi

build=$1 source=$2 kvrsim=$3 kvrloader=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_STATE_HOME=$tmp/home/state QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$tmp/work"

if ! DESTDIR=$tmp/root cmake --install "$build" --prefix /usr > "$tmp/install.txt" 2>&1; then
  cat "$tmp/install.txt"; exit 1
fi
usr=$tmp/root/usr
# The desktop entries, metainfo files and icons carry the programs' ids.
prefix=$(sed -n 's/^KVR_APP_ID_PREFIX:STRING=//p' "$build/CMakeCache.txt")
conf_id=$prefix.kvrconf monitor_id=$prefix.kvrmonitor
failed=0
for f in bin/KVRConf bin/KVRMonitor share/kvr/kvheron.xml share/kvr/help/KVRconf/index.html \
         share/kvr/help/KVRconf/pages.txt share/kvr/help/KVRMonitor/index.html \
         share/applications/$conf_id.desktop share/applications/$monitor_id.desktop \
         share/metainfo/$conf_id.metainfo.xml share/metainfo/$monitor_id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$conf_id.png share/icons/hicolor/256x256/apps/$monitor_id.png; do
  [ -e "$usr/$f" ] || { echo "not installed: $f"; failed=1; }
done
for f in bin/kvrsim bin/kvrloader; do
  [ -e "$usr/$f" ] && { echo "test equipment installed: $f"; failed=1; }
done
# The dictionary is in share/kvr only, so the programs can have read no other.
[ -e "$usr/bin/kvheron.xml" ] && { echo "a dictionary beside the installed programs"; failed=1; }
[ $failed -eq 0 ] || exit 1

# Both programs use COM9, which with-sim gives the simulator's terminal.
mkdir -p "$XDG_CONFIG_HOME/KVR"
printf '[KVR Configuration Tool]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRConf.ini"
printf '[KVR Online Monitor]\r\nPort=COM9\r\n' > "$XDG_CONFIG_HOME/KVR/KVRMonitor.ini"

# From a working folder without a dictionary: only share/kvr has one.
cd "$tmp/work"
for kind in conf monitor; do
  exe=$usr/bin/KVRConf
  [ $kind = monitor ] && exe=$usr/bin/KVRMonitor
  if ! KVRSIM=$kvrsim "$source/scripts/with-sim" --com 9 -- "$0" --watch $kind "$exe" 2> "$tmp/with-sim.txt"; then
    cat "$tmp/with-sim.txt"; exit 1
  fi
done
echo "installed KVRConf identified the simulator; installed KVRMonitor opened its port"

"$source/tests/conf/update_program_test.sh" "$usr/bin/KVRConf" "$kvrloader" "$kvrsim" "$usr/bin"
status=$?
# 77: no X server or key sender here; what ran above passed, the update was skipped.
[ $status -eq 77 ] && { echo "the installed KVRConf's firmware update was skipped"; exit 77; }
[ $status -eq 0 ] || exit 1
echo "installed KVRConf updated the simulator's firmware and kept its settings"
