#!/usr/bin/env bash
# The list keeps showing what it holds after the window was kept on top from
# the settings, went through the tray and snapped to the work area's corner:
# a task added then shows in the list as it reaches the file, selected, and
# a click in the list shows at once. (The window system's window is made
# afresh at that show; the list once lost its own window with it and drew
# nowhere.)
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder
dat=$E2E_DAT

rows_are() { [ "$(datafile dump "$dat" 2>/dev/null)" = "$1" ]; }
list_draws_rows() { [ "$(e2e_list_colours "$main")" -gt 1 ]; }
# Whether the first row's text cell shows the selection: a pale blue, where
# the list's own pale yellow has less blue than red.
first_row_selected() {
  local x y _w _h pixel
  read -r x y _w _h < <(e2e_geometry "$main")
  pixel=$(import -window root -crop "1x1+$((x + 200))+$((y + E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + E2E_ROW_MIDDLE))" \
    +repage -format '%[pixel:p{0,0}]' info: 2>/dev/null) || return 1
  [[ $pixel =~ \(([0-9]+),([0-9]+),([0-9]+)\) ]] && [ "${BASH_REMATCH[3]}" -gt $((BASH_REMATCH[1] + 20)) ]
}
kept_above() { [[ $(xprop -id "$main" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]]; }

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon was not embedded in the tray"

# Settings: the focus starts on OK; Tab passes Storno and start at login to
# stay on top.
box=$(e2e_open_settings "$main") || fail "the tool bar opened no settings"
e2e_keys "$box" Tab Tab Tab space Return
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "OK did not close the settings"
e2e_poll "$E2E_TIMEOUT" kept_above || fail "the window is not kept on top: $(xprop -id "$main" _NET_WM_STATE)"

e2e_activate "$main"
xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window into the tray"
e2e_click_tray_icon 1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon did not bring the window back"

# Near the top left corner: the magnet puts it on the work area's corner,
# clear of where the editor comes up, so nothing repaints the list for it.
xdotool windowmove "$main" 8 30
e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
e2e_type "$editor" "Zavolať ujovi"
e2e_keys "$editor" Tab Return
e2e_wait_no_window "$E2E_TITLE_NEW" "the editor did not close"
e2e_poll "$E2E_TIMEOUT" rows_are '["Zavolať ujovi", 0, -1, "", "", ""]' \
  || fail "data file rows: $(datafile dump "$dat" 2>&1 || true)"
e2e_poll "$E2E_TIMEOUT" list_draws_rows || fail "the task is in the file but the list does not show it"
e2e_poll "$E2E_TIMEOUT" first_row_selected || fail "the task just added is not shown selected"
e2e_screenshot added
pass "after stay on top, the tray and a snap, a new task shows in the list as in the file, selected"

# A click below the rows drops the selection: the list shows that too.
read -r x y _w h < <(e2e_geometry "$main")
xdotool mousemove "$((x + 100))" "$((y + h - 20))" click 1
e2e_poll "$E2E_TIMEOUT" eval '! first_row_selected' || fail "a click below the rows left the selection shown"
e2e_screenshot unselected
pass "a click in the list shows at once"
e2e_exit "$main"
