#!/usr/bin/env bash
# Start-up and exit as a person sees them: the window placed and sized, the
# exit question answered both ways, and the two files written at exit.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
ini=$E2E_INI
empty_list=$(printf 'TidemarkpostData\0\0' | hex)

# First run without any files: centred, asked before exit, Cancel keeps it.
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
[ "$(xdotool getwindowname "$main")" = "Tidemarkpost 1.0100" ] || fail "caption is '$(xdotool getwindowname "$main")'"
read -r _ _ w h < <(e2e_geometry "$main")
[ "$w" = 327 ] && [ "$h" = 228 ] || fail "client size ${w}x${h}, want 327x228"
e2e_screenshot first-start

e2e_keys "$main" alt+F4
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question"
e2e_keys "$box" Escape
# Once the question has gone, Cancel has been handled.
e2e_wait_no_window "$E2E_TITLE_QUESTION" "Esc did not close the exit question"
sleep 0.5   # time for a wrong exit to happen
e2e_running || fail "Cancel ended the program"
[ ! -e "$ini" ] && [ ! -e "$E2E_DAT" ] || fail "Cancel wrote a file"
pass "Cancel keeps the program running and writes nothing"

e2e_exit "$main"
pass "OK ends the program"

# The empty list is the 18 bytes of the magic and a zero count.
[ "$(hex <"$E2E_DAT")" = "$empty_list" ] || fail "data file: $(hex <"$E2E_DAT")"
left=$(ini_value "$ini" Window Left) && top=$(ini_value "$ini" Window Top) && height=$(ini_value "$ini" Window Height) || fail "no Window section: $(cat "$ini")"
[ "$left" = $(((1024 - 335) / 2)) ] && [ "$top" = $(((768 - 255) / 2)) ] && [ "$height" = 255 ] || fail "window place $left,$top,$height"
grep -q '^TrayIconstart=0' "$ini" || fail "no TrayIconstart key: $(cat "$ini")"
for k in Language StayOnTop TrayIcon AutoRun ScreenMagnet NoTerminSortEnd AlarmSound AlarmSoundFile; do
  ini_value "$ini" Settings "$k" >/dev/null || fail "no key $k"
done
pass "both files written at exit"

# Second run from a stored place: the place and height come back unchanged.
printf '[Window]\r\nLeft=100\r\nTop=120\r\nHeight=400\r\n[Other]\r\nkeep=me\r\n' >"$ini"
e2e_launch LC_ALL=en_US.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window on the second run"
read -r _ _ w h < <(e2e_geometry "$main")
[ "$w" = 327 ] && [ "$h" = $((400 - 27)) ] || fail "client size ${w}x${h} for a stored height of 400"
e2e_exit "$main"
[ "$(ini_value "$ini" Window Left)" = 100 ] && [ "$(ini_value "$ini" Window Top)" = 120 ] && [ "$(ini_value "$ini" Window Height)" = 400 ] \
  || fail "place did not round-trip: $(tr -d '\r' <"$ini")"
[ "$(ini_value "$ini" Other keep)" = me ] || fail "a foreign section was lost"
pass "place and height round-trip; foreign keys kept"

# A file that is no data file: the box names it, a copy is kept, the save replaces it.
printf 'tidemarkpostData\0\0' >"$E2E_DAT"
e2e_launch LC_ALL=sk_SK.UTF-8
box=$(e2e_wait_window "$E2E_TITLE_IO_ERROR") || fail "no I/O Error box"
e2e_screenshot wrong-magic
e2e_keys "$box" Return
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window after the I/O Error box"
e2e_exit "$main"
[ "$(hex <"$E2E_DAT.damaged")" = "$(printf 'tidemarkpostData\0\0' | hex)" ] || fail "no kept copy of the refused file"
[ "$(hex <"$E2E_DAT")" = "$empty_list" ] || fail "refused file not replaced"
pass "refused file kept aside and replaced"
