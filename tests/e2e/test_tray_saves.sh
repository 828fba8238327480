#!/usr/bin/env bash
# Changes made while the window is hidden in the tray reach the data file as
# they are made: an alarm confirmed and a task added from the tray menu are
# there after the program is killed, and the next start shows them.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder
dat=$E2E_DAT

menu_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }
# A row as the data file holds it: caption, done, icon, due, alarm date, alarm time.
row_json() {
  python3 -c 'import json, sys; print(json.dumps([sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:7]], ensure_ascii=False))' "$@"
}
confirmed=$(row_json "Zaplatiť nájom" 0 -1 "" "" "")
added=$(row_json "Kúpiť chlieb" 0 -1 "" "" "")
file_holds_both() {
  [ "$(datafile count "$dat" 2>/dev/null)" = 2 ] \
    && [ "$(datafile find "$dat" "Zaplatiť nájom" 2>/dev/null)" = "$confirmed" ] \
    && [ "$(datafile find "$dat" "Kúpiť chlieb" 2>/dev/null)" = "$added" ]
}
# A right click on the icon, once more should the first find the panel busy.
open_tray_menu() {
  local before attempt
  for attempt in 1 2; do
    before=$(menu_windows)
    e2e_click_tray_icon 3
    e2e_poll "$((attempt == 1 ? 5 : E2E_TIMEOUT))" eval '[ "$(menu_windows)" -gt "$before" ]' && return 0
  done
  return 1
}
list_draws_rows() { [ "$(e2e_list_colours "$main")" -gt 1 ]; }

# The alarm passed a minute before the start, which goes hidden to the tray.
past=$(date -d '-60 seconds' +%s)
datafile make "$dat" "[[\"Zaplatiť nájom\", 0, 0, \"\", \"$(date -d "@$past" +%d.%m.%Y)\", \"$(date -d "@$past" +%H:%M:%S)\"]]"
printf '[Settings]\r\nTrayIconStart=1\r\n' >"$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8
alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "no alarm window"
e2e_wait_no_window "$E2E_TITLE_MAIN" "start hidden left the window on screen"
e2e_keys "$alarm" Return
e2e_wait_no_window "$E2E_TITLE_ALARM" "Enter did not close the alarm window"

open_tray_menu || fail "a right click on the icon opened no menu"
xdotool key Down Return   # the first entry: New
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "the tray menu's New opened no editor"
e2e_type "$editor" "Kúpiť chlieb"
e2e_keys "$editor" ctrl+Return
e2e_wait_no_window "$E2E_TITLE_NEW" "Ctrl+Enter did not confirm the editor"
e2e_no_window "$E2E_TITLE_MAIN" || fail "the window came out of the tray"
e2e_poll "$E2E_TIMEOUT" file_holds_both || fail "with the window hidden the file holds: $(datafile dump "$dat")"
pass "hidden in the tray, the confirmed alarm and the added task reach the file"

kill -9 "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null || true
file_holds_both || fail "after kill -9 the file holds: $(datafile dump "$dat")"
rm -f "$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window after the restart"
e2e_poll "$E2E_TIMEOUT" list_draws_rows || fail "the restarted program draws no rows"
e2e_no_window "$E2E_TITLE_ALARM" || fail "the confirmed alarm came again"
e2e_screenshot restarted
e2e_exit "$main"
file_holds_both || fail "after the restart the file holds: $(datafile dump "$dat")"
pass "after kill -9 the next start has both"
