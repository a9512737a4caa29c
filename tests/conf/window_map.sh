# The controls of KVRConf's and KVRMonitor's windows on the screen, from the
# window map that the programs write with KVR_WINDOW_MAP set (sourced, bash,
# after program_on_x.sh): a block a window, its client area and then a line
# a control shown in it (platform/gui/README.md).
#
#   mapped TITLE                   the map has the window (TITLE a pattern)
#   controls_of TITLE              prints "class id style x y width height focus enabled", a control a line
#   control_at TITLE CLASS ID      sets cx, cy (the control's centre), cw and ch (its size);
#                                  CLASS '*' takes any class (a frame's bars have no fixed one)
#   click_control TITLE CLASS ID   a click on the control's centre
#   text_of TITLE CLASS ID         prints what the single-line edit shows
#   value_cell_at TITLE LABEL      sets cx, cy, cw, ch of the value cell (column 1) of the first
#                                  grid row shown whose label (column 0) is LABEL; fails without one
#   list_of TITLE ID               sets a report list's top, rows, per_page,
#                                  hbar (1: its horizontal scroll bar shows),
#                                  hx, hy, hw, hh (its header) and edges (its
#                                  columns' right edges, an array)
export KVR_WINDOW_MAP=$tmp/window-map.txt

mapped() { grep -qE "^window	$1	" "$KVR_WINDOW_MAP" 2>/dev/null; }
controls_of() {
  awk -F'\t' -v title="^$1\$" '
    $1 == "window" { inside = ($2 ~ title) }
    inside && $1 == "control" { print $2, $3, $4, $5, $6, $7 }' "$KVR_WINDOW_MAP" 2>/dev/null
}
control_at() {
  local rect x y
  rect=$(controls_of "$1" | awk -v cls="$2" -v id="$3" '($1 == cls || cls == "*") && $2 == id { print $4, $5, $6, $7; exit }')
  [ -n "$rect" ] || fail "no control $2 $3 in the map of $1"
  read -r x y cw ch <<< "$rect"
  cx=$((x + cw / 2)) cy=$((y + ch / 2))
}
text_of() {
  awk -F'\t' -v title="^$1\$" -v cls="$2" -v id="$3" '
    $1 == "window" { inside = ($2 ~ title) }
    inside && $1 == "control" && $2 == cls && $3 == id { print $8; exit }' "$KVR_WINDOW_MAP" 2>/dev/null
}
value_cell_at() {
  local rect x y
  rect=$(awk -F'\t' -v title="^$1\$" -v label="$2" '
    $1 == "window" { inside = ($2 ~ title) }
    inside && $1 == "cell" && $3 == 0 && $5 == label && row == "" { row = $2 }
    inside && $1 == "cell" && $3 == 1 && row != "" && $2 == row { print $4; exit }' "$KVR_WINDOW_MAP" 2>/dev/null)
  [ -n "$rect" ] || return 1
  read -r x y cw ch <<< "$rect"
  cx=$((x + cw / 2)) cy=$((y + ch / 2))
}
list_of() {
  local line
  line=$(awk -F'\t' -v title="^$1\$" -v id="$2" '
    $1 == "window" { inside = ($2 ~ title) }
    inside && $1 == "control" { mine = ($2 == "SysListView32" && $3 == id) }
    inside && $1 == "list" && mine { print $2 "\t" $3 "\t" $4 "\t" $5; exit }' "$KVR_WINDOW_MAP" 2>/dev/null)
  [ -n "$line" ] || return 1
  local rows_line header_line edges_line
  IFS=$'\t' read -r rows_line hbar header_line edges_line <<< "$line"
  read -r top rows per_page <<< "$rows_line"
  read -r hx hy hw hh <<< "$header_line"
  read -r -a edges <<< "$edges_line"
}
click_control() {
  control_at "$@"
  xdotool mousemove "$cx" "$cy" click 1
}
