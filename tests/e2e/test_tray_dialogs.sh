#!/usr/bin/env bash
# The tray icon while one of the program's windows is open over the main
# window in the tray: a click on the icon brings that window forward with
# the main window, a minimized alarm window included, so that no window of
# the program is out of reach.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder
dat=$E2E_DAT

hidden() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
menu_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }
# Whether window A is stacked above window B.
above() { [ "$(e2e_stack_position "$1")" -gt "$(e2e_stack_position "$2")" ]; }

# An alarm some seconds ahead: time for the window to go into the tray first.
# Moments in the program's own clock (its time zone, its formats).
alarm_at=$(date -d '+12 seconds' +'%d.%m.%Y %H:%M:%S')
datafile make "$dat" "[[\"Zavolať ujovi\",0,0,\"\",\"${alarm_at% *}\",\"${alarm_at#* }\"]]"

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon was not embedded in the tray"
e2e_activate "$main"
xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window into the tray"

# --- a minimized alarm window comes back with a click on the icon
alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "no alarm window"
e2e_no_window "$E2E_TITLE_MAIN" || fail "the alarm brought the main window back"
xdotool windowminimize "$alarm"
e2e_wait_no_window "$E2E_TITLE_ALARM" "the alarm window did not minimize"
e2e_click_tray_icon 1
alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "a click on the icon left the alarm window minimized"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon did not show the main window"
e2e_poll "$E2E_TIMEOUT" above "$alarm" "$main" || fail "the alarm window is below the main window"
e2e_screenshot alarm-back
pass "a click on the icon brings a minimized alarm window back with the main window"

# Confirm ("Potvrdiť", the button with the focus) clears the alarm.
e2e_keys "$alarm" Return
e2e_wait_no_window "$E2E_TITLE_ALARM" "Enter did not close the alarm window"

# --- a dialog opened from the tray menu comes forward with a click
e2e_activate "$main"
xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window into the tray"
before=$(menu_windows)
e2e_click_tray_icon 3
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -gt "$before" ]' || fail "a right click opened no menu"
# From the bottom: End, About, Settings.
xdotool key --delay 100 Up Up Up Return
box=$(e2e_wait_window "$E2E_TITLE_SETTINGS") || fail "the tray menu did not open the settings"
e2e_no_window "$E2E_TITLE_MAIN" || fail "opening the settings brought the main window back"
e2e_click_tray_icon 1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon with the settings open did not show the main window"
e2e_poll "$E2E_TIMEOUT" above "$box" "$main" || fail "the settings dialog is below the main window"
e2e_poll "$E2E_TIMEOUT" e2e_is_active "$box" || fail "the settings dialog is not the active window"
e2e_screenshot settings-forward
pass "a click on the icon with the settings open brings them forward with the main window"

# While a dialog is open the tray menu offers no command: another dialog
# over it could change the rows the open one works on.
before=$(menu_windows)
e2e_click_tray_icon 3
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -gt "$before" ]' || fail "a right click opened no menu"
e2e_screenshot menu-over-dialog
xdotool key --delay 100 Up Return Escape
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -le "$before" ]' || fail "the menu stayed open"
e2e_no_window "$E2E_TITLE_QUESTION" || fail "the tray menu's End asked the exit question over the settings"
pass "the tray menu offers no command while a dialog is open"

e2e_keys "$box" Escape
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "Esc did not close the settings"
e2e_exit "$main"
[ "$(datafile dump "$dat")" = '["Zavolať ujovi", 0, -1, "", "", ""]' ] || fail "data file after the confirm: $(datafile dump "$dat")"
