#!/usr/bin/env bash
# The settings dialog opened from the tray menu while the main window is
# hidden in the tray: clearing the tray icon there and pressing OK takes the
# icon out of the tray and brings the window back, since nothing else could;
# the exit then writes the tray icon off.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder
export XDG_CONFIG_HOME="$E2E_WORK/config"

menu_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }
no_tray_icon() { ! e2e_tray_icon >/dev/null; }

e2e_launch LC_ALL=sk_SK.UTF-8 XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon was not embedded in the tray"
e2e_activate "$main"
xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window into the tray"

before=$(menu_windows)
e2e_click_tray_icon 3
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -gt "$before" ]' || fail "a right click opened no menu"
# From the bottom: End, About, Settings (the two disabled entries are above).
xdotool key --delay 100 Up Up Up Return
box=$(e2e_wait_window "$E2E_TITLE_SETTINGS") || fail "the tray menu did not open the settings"
e2e_no_window "$E2E_TITLE_MAIN" || fail "opening the settings brought the main window back"
e2e_screenshot from-tray
pass "the tray menu opens the settings while the window is in the tray"

# The focus starts on OK; Tab passes Storno, start at login and stay on top
# to the tray icon.
e2e_keys "$box" Tab Tab Tab Tab space Return
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "OK did not close the dialog"
e2e_poll "$E2E_TIMEOUT" no_tray_icon || fail "the icon is still in the tray"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "the window stayed hidden with no icon to bring it back"
e2e_screenshot icon-gone
pass "OK takes the icon out of the tray and shows the window"

e2e_poll "$E2E_TIMEOUT" test -s "$E2E_INI" || fail "OK wrote no settings file"
[ "$(ini_value "$E2E_INI" Settings TrayIcon)" = 0 ] || fail "OK wrote TrayIcon=$(ini_value "$E2E_INI" Settings TrayIcon)"
# What the exit writes, on its own.
rm "$E2E_INI"
e2e_exit "$main"
[ -s "$E2E_INI" ] || fail "the exit wrote no settings file"
[ "$(ini_value "$E2E_INI" Settings TrayIcon)" = 0 ] || fail "the exit wrote TrayIcon=$(ini_value "$E2E_INI" Settings TrayIcon)"
pass "OK and the exit write the tray icon off"
