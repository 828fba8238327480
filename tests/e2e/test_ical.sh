#!/usr/bin/env bash
# Tasks through an .ics file: exported from the list's menu in one program
# folder, imported from the menu by another copy in another folder, the two
# lists end the same; the import says what it added.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

E2E_TITLE_EXPORT='^Exportovať úlohy$'
E2E_TITLE_IMPORT='^Importovať úlohy$'
mkdir -p "$E2E_WORK/shared"
ics_ascii="$E2E_WORK/shared/tasks.ics"

e2e_start_display 1024x768x24
e2e_program_folder
from_dat=$E2E_DAT
datafile make "$from_dat" '[["Kúpiť mlieko\r\na chlieb",0,-1,"24.12.2026","",""],["Zavolať šéfke",1,1,"20.12.2026","19.12.2026","08:15:00"],["bez termínu",0,0,"","01.07.2027","09:00:00"]]'

# The program's visible windows, the menu among them once it shows.
shown_windows() { xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(shown_windows)" -gt "$1" ]; }

# The list's menu opened on its first row; Up N times picks its Nth entry
# counted from the bottom (End, About, Settings, Import, Export): entries
# nearer the top come and go, or are disabled, with the list's state.
menu_entry() {
  local main="$1" n="$2" shot="${3:-}" x y _w _h before
  e2e_activate "$main"
  before=$(shown_windows)
  read -r x y _w _h < <(e2e_geometry "$main")
  xdotool mousemove "$((x + E2E_ROW_TEXT_X))" "$((y + E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + E2E_ROW_MIDDLE))" click 3
  e2e_poll "$E2E_TIMEOUT" more_windows_than "$before" || fail "the list's menu did not show"
  [ -z "$shot" ] || e2e_screenshot "$shot"
  local keys=()
  for _ in $(seq "$n"); do keys+=(Up); done
  xdotool key --clearmodifiers --delay 80 "${keys[@]}" Return
}

# A file dialog: the file's whole path typed over the name it suggests.
choose_file() {
  local dialog="$1" path="$2"
  e2e_keys "$dialog" ctrl+a
  e2e_activate "$dialog"
  xdotool type --delay 20 -- "$path"
  e2e_keys "$dialog" Return
}

# The file dialogs start in the home folder: one of the test's own.
mkdir -p "$E2E_WORK/home"
e2e_launch LC_ALL=sk_SK.UTF-8 HOME="$E2E_WORK/home"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
menu_entry "$main" 5 menu
dialog=$(e2e_wait_window "$E2E_TITLE_EXPORT") || fail "no export dialog"
e2e_screenshot export-dialog
choose_file "$dialog" "$ics_ascii"
e2e_poll "$E2E_TIMEOUT" test -s "$ics_ascii" || fail "no exported file"
e2e_wait_no_window "$E2E_TITLE_EXPORT" "the export dialog stayed"
grep -q '^BEGIN:VCALENDAR' "$ics_ascii" || fail "not a calendar: $(head -3 "$ics_ascii")"
[ "$(grep -c '^BEGIN:VTODO' "$ics_ascii")" = 3 ] || fail "not three VTODOs: $(cat "$ics_ascii")"
pass "exported from the menu"
e2e_exit "$main"

# Another copy of the program in another folder, its list empty.
E2E_APP="$E2E_WORK/app2"
E2E_DAT="$E2E_APP/Tidemarkpost.dat"
E2E_INI="$E2E_APP/Tidemarkpost.ini"
mkdir -p "$E2E_APP"
cp "$TIDE_PROGRAM" "$E2E_APP/tidemarkpost"
e2e_launch LC_ALL=sk_SK.UTF-8 HOME="$E2E_WORK/home"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no second main window"
menu_entry "$main" 4
dialog=$(e2e_wait_window "$E2E_TITLE_IMPORT") || fail "no import dialog"
choose_file "$dialog" "$ics_ascii"
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no message after the import"
e2e_screenshot import-message
e2e_keys "$box" Return
e2e_wait_no_window "$E2E_TITLE_QUESTION" "the message stayed"
same_rows() { [ -s "$E2E_DAT" ] && [ "$(datafile dump "$E2E_DAT")" = "$(datafile dump "$from_dat")" ]; }
e2e_poll "$E2E_TIMEOUT" same_rows || fail "the lists differ: $(datafile dump "$E2E_DAT") against $(datafile dump "$from_dat")"
e2e_screenshot imported
pass "imported from the menu by another copy: the same rows"
e2e_exit "$main"
