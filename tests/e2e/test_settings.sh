#!/usr/bin/env bash
# The settings dialog as a person uses it: opened from the tool bar, stay on
# top ticked and the tray icon cleared, OK; the main window then stays above
# other windows and the settings file holds the nine keys in their order
# (the language the built-in one, which the list offers even in a program
# folder without language files).
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }

e2e_start_display 1024x768x24
e2e_program_folder
export XDG_CONFIG_HOME="$E2E_WORK/config"

e2e_launch LC_ALL=sk_SK.UTF-8 XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
box=$(e2e_open_settings "$main") || { e2e_screenshot no-dialog; fail "the tool bar did not open the settings"; }
e2e_screenshot dialog-scale1
e2e_expect_fixed_dialog "$box" "the settings dialog"
# The focus starts on OK; Tab passes Storno to the first check box (start
# at login), then stay on top, then the tray icon.
e2e_keys "$box" Tab Tab Tab space Tab space Return
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "OK did not close the dialog"
# Changing the stay-on-top flag gives the main window a new X window.
main_above() {
  local w
  w=$(e2e_find_window "$E2E_TITLE_MAIN") && above "$w"
}
e2e_poll "$E2E_TIMEOUT" main_above || fail "the main window is not kept above others"
main=$(e2e_find_window "$E2E_TITLE_MAIN")
pass "OK puts the main window above others"

e2e_poll "$E2E_TIMEOUT" test -s "$E2E_INI" || fail "OK wrote no settings file"
keys=$(tr -d '\r' <"$E2E_INI" | awk '/^\[Settings\]/{s=1; next} /^\[/{s=0} s && /=/' | paste -sd' ')
want="Language=Slovensky StayOnTop=1 TrayIcon=0 TrayIconstart=0 AutoRun=0 ScreenMagnet=1 NoTerminSortEnd=0 AlarmSound=1 AlarmSoundFile=alarm.wav"
[ "$keys" = "$want" ] || fail "settings section: $keys"
pass "the settings file holds the nine keys in order"
e2e_exit "$main"

# At scale 2 every text still fits: shown for a look. The main window off
# the top, so that it covers nothing of the dialog in the picture.
sed -i 's/^StayOnTop=1/StayOnTop=0/' "$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR=2
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window at scale 2"
box=$(e2e_open_settings "$main" 2) || fail "the tool bar did not open the settings at scale 2"
e2e_screenshot dialog-scale2
e2e_keys "$box" Escape
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "Esc did not close the dialog"
e2e_exit "$main"
pass "the dialog opens at scale 2"
