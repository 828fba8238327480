#!/usr/bin/env bash
# The list on screen: a file written on Windows (Windows-1250, rows
# out of order) is shown sorted and coloured under a Slovak locale, a tick
# reaches the file at once, and US dates sort under an American locale.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

first_row='["Ľadové čučoriedky", 0, 0, "", "31.12.2026", "23:59:00"]'
ticked_row='["Ľadové čučoriedky", 1, 1, "", "31.12.2026", "23:59:00"]'
first_row_is() { [ "$(datafile row "$dat" 1 2>/dev/null)" = "$1" ]; }

cp "$TIDE_FIXTURES/cp1250.dat" "$dat"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
# The rows are sorted at start-up; the first paint already saved them so.
# (The file out of order comes first with another row.)
e2e_poll "$E2E_TIMEOUT" first_row_is "$first_row" || fail "the start-up did not save the sorted rows: $(datafile dump "$dat")"
e2e_screenshot sorted-list
mapfile -t rows < <(datafile dump "$dat")
[ "${#rows[@]}" = 3 ] || fail "rows: ${rows[*]}"
[ "${rows[0]}" = "$first_row" ] || fail "first row: ${rows[0]}"
case "${rows[1]}" in '["Zavolať ťažkej šéfke", 1, 1, "01.01.2024"'*) ;; *) fail "second row: ${rows[1]}" ;; esac
case "${rows[2]}" in '["Kúpiť mlieko\r\na chlieb", 0, -1, "17.05.2024"'*) ;; *) fail "third row: ${rows[2]}" ;; esac
# Texts nobody changed keep their Windows-1250 bytes.
datafile has-bytes "$dat" "Zavolať" cp1250 || fail "Windows-1250 bytes were rewritten"
pass "rows sorted by due date, texts kept byte for byte"

# Tick the first row's check box like a person: a click on it.
e2e_click_first_row "$main" "$E2E_CHECK_BOX_X"
e2e_poll "$E2E_TIMEOUT" first_row_is "$ticked_row" || fail "the tick did not reach the file: $(datafile row "$dat" 1)"
e2e_screenshot ticked
pass "a tick reaches the file with the grey bell"
e2e_exit "$main"

# American dates under an American locale.
datafile make "$dat" '[["late",0,-1,"03/01/2027","",""],["none",0,-1,"","",""],["early",0,-1,"12/31/2026","",""]]'
printf '[Settings]\nNoTerminSortEnd=1\n' >"$E2E_INI"
e2e_launch LC_ALL=en_US.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window under en_US"
e2e_exit "$main"
[ "$(datafile column "$dat" caption)" = $'early\nlate\nnone' ] || fail "en_US order: $(datafile dump "$dat")"
pass "US dates sorted, undated rows last as set"
