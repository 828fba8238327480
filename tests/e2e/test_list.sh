#!/usr/bin/env bash
# The list on screen: a file from the original platform (Windows-1250, rows
# out of order) is shown sorted and coloured under a Slovak locale, a tick
# reaches the file at once, and US dates sort under an American locale.
source "$TIDE_E2E_LIB"

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
exit_ok() {
  e2e_keys "$1" alt+F4
  local box
  box=$(e2e_wait_window '^Tidemarkpost$' 5) || fail "no exit question"
  e2e_keys "$box" Return
  e2e_wait_exit 10
}

cp "$TIDE_FIXTURES/cp1250.dat" "$app/Tidemarkpost.dat"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"
sleep 1
e2e_screenshot sorted-list
# The rows are sorted at start-up; the first paint already saved them so.
mapfile -t rows < <(datafile dump "$app/Tidemarkpost.dat")
[ "${#rows[@]}" = 3 ] || fail "rows: ${rows[*]}"
case "${rows[0]}" in '["Ľadové čučoriedky", 0, 0, "", "31.12.2026", "23:59:00"]') ;; *) fail "first row: ${rows[0]}" ;; esac
case "${rows[1]}" in '["Zavolať ťažkej šéfke", 1, 1, "01.01.2024"'*) ;; *) fail "second row: ${rows[1]}" ;; esac
case "${rows[2]}" in '["Kúpiť mlieko\r\na chlieb", 0, -1, "17.05.2024"'*) ;; *) fail "third row: ${rows[2]}" ;; esac
# Texts nobody changed keep their Windows-1250 bytes.
grep -c "$(printf 'Zavola\x9d')" "$app/Tidemarkpost.dat" >/dev/null || fail "Windows-1250 bytes were rewritten"
pass "rows sorted by due date, texts kept byte for byte"

# Tick the first row's check box like a person: a click on it.
read -r wx wy _ _ < <(e2e_geometry "$main")
list_top=$((wy + 31))
header=$(python3 -c 'print(20)')
xdotool mousemove $((wx + 10)) $((list_top + header + 8)) click 1
# Wait for the whole change: the tick and the grey bell may reach the file
# in two saves. (sed reads the whole dump: with head the writer may die of
# SIGPIPE, and pipefail would take that for a failure.)
first_row() { datafile dump "$app/Tidemarkpost.dat" | sed -n 1p; }
for _ in $(seq 50); do
  case "$(first_row)" in *'", 1, 1, ""'*) break ;; esac
  sleep 0.1
done
case "$(first_row)" in *'", 1, 1, ""'*) ;; *) fail "the tick did not reach the file: $(first_row)" ;; esac
e2e_screenshot ticked
pass "a tick reaches the file with the grey bell"
exit_ok "$main"

# American dates under an American locale.
datafile make "$app/Tidemarkpost.dat" '[["late",0,-1,"03/01/2027","",""],["none",0,-1,"","",""],["early",0,-1,"12/31/2026","",""]]'
printf '[Settings]\nNoTerminSortEnd=1\n' >"$app/Tidemarkpost.ini"
e2e_launch LC_ALL=en_US.UTF-8
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window under en_US"
exit_ok "$main"
[ "$(datafile dump "$app/Tidemarkpost.dat" | cut -d'"' -f2 | tr '\n' ' ')" = "early late none " ] || fail "en_US order: $(datafile dump "$app/Tidemarkpost.dat")"
pass "US dates sorted, undated rows last as set"
