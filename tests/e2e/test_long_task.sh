#!/usr/bin/env bash
# Reading a long task: resting the pointer on its row shows the whole text,
# line breaks and markup as written, with its due date and alarm; the window
# made wider gives the text more room, and comes back at that width after a
# restart, never narrower than designed.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
ini=$E2E_INI

words=$(printf ' slovo%.0s' $(seq 1 60))
long="Zavolať ťažkej šéfke o <b>zmluve</b> a dohodnúť termín v Ľubľane$words\\r\\ndruhý riadok úlohy"
# Sorted at start: the undated short task first, the long one second.
datafile make "$E2E_DAT" "[[\"$long\", 0, 0, \"31.12.2026\", \"30.12.2026\", \"09:30:00\"], [\"Kúpiť mlieko\", 0, -1, \"\", \"\", \"\"]]"

# The program's visible windows other than the main one: the tool tip.
tool_tip() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^tidemarkpost$' 2>/dev/null); do
    [ "$id" != "$main" ] && { echo "$id"; return 0; }
  done
  return 1
}
no_tool_tip() { ! tool_tip >/dev/null; }
width_is() { local _x _y w _h; read -r _x _y w _h < <(e2e_geometry "$main"); [ "$w" = "$1" ]; }
size_is() { local _x _y w h; read -r _x _y w h < <(e2e_geometry "$main"); [ "$w $h" = "$1 $2" ]; }

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_activate "$main"
read -r x y w h < <(e2e_geometry "$main")
[ "$w" = 327 ] || fail "designed width is $w"

# The pointer comes to rest on the second row's text; a tool tip waits for
# the pointer to stop, so it is moved once per attempt and then left alone.
row_y=$((y + E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + 18 + E2E_ROW_MIDDLE))
shown=""
for attempt in 1 2 3; do
  xdotool mousemove "$((x + E2E_ROW_TEXT_X + attempt))" "$row_y"
  if e2e_poll 5 tool_tip >/dev/null; then shown=1; break; fi
done
[ -n "$shown" ] || fail "no tool tip over the long task"
tip=$(tool_tip)
read -r tx ty tw th < <(e2e_geometry "$tip")
e2e_screenshot tool-tip
import -window root -crop "${tw}x${th}+${tx}+${ty}" +repage "$TIDE_ARTIFACTS/${E2E_NAME}-tool-tip-alone.png" 2>/dev/null || true
# Wrapped to the screen, not one line as wide as the text: the 60 words,
# the second line, and the due date and alarm under a gap make 13 lines.
[ "$tw" -lt 1024 ] && [ "$th" -gt 150 ] || fail "tool tip ${tw}x${th}: not the wrapped text with its dates"
[ "$((tx + tw))" -le 1024 ] && [ "$((ty + th))" -le 768 ] || fail "tool tip at $tx,$ty ${tw}x${th} leaves the screen"
pass "the tool tip shows the long task wrapped, with its dates"

# Off the list, the tool tip goes.
xdotool mousemove 5 5
e2e_poll "$E2E_TIMEOUT" no_tool_tip || fail "the tool tip stayed after the pointer left"

# Wider: the window takes it; narrower than designed: it stays at 327.
xdotool windowsize "$main" 600 300
e2e_poll "$E2E_TIMEOUT" size_is 600 300 || fail "not widened: $(e2e_geometry "$main")"
e2e_screenshot wider
xdotool windowsize "$main" 200 300
sleep 0.5   # time for a wrong narrowing to happen
e2e_poll "$E2E_TIMEOUT" width_is 327 || fail "narrower than designed: $(e2e_geometry "$main")"
xdotool windowsize "$main" 640 300
e2e_poll "$E2E_TIMEOUT" size_is 640 300 || fail "not widened again: $(e2e_geometry "$main")"
e2e_exit "$main"
[ "$(ini_value "$ini" Window Width)" = 648 ] && [ "$(ini_value "$ini" Window Height)" = 327 ] \
  || fail "width and height written as $(ini_value "$ini" Window Width) and $(ini_value "$ini" Window Height): $(cat "$ini")"
pass "the width is written at exit beside the height"

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window on the second run"
e2e_poll "$E2E_TIMEOUT" size_is 640 300 || fail "restarted at $(e2e_geometry "$main"), want 640x300"
e2e_screenshot restarted-wide
e2e_exit "$main"
[ "$(ini_value "$ini" Window Width)" = 648 ] || fail "width not kept: $(cat "$ini")"
pass "the window comes back at the width it had"
