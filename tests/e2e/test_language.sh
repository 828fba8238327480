#!/usr/bin/env bash
# The program in English: with Language=English and the shipped English.lng
# beside it, the main window, the alarm window and the editor speak English,
# at scale 1 and 2 (screenshots to look at). Dates stay in the Slovak
# regional format the data file is written in.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT
[ -f "$TIDE_BUILD/English.lng" ] || fail "no English.lng in the build folder"
cp "$TIDE_BUILD/English.lng" "$E2E_APP/English.lng"

run_in_english() {
  local scale="$1" past
  printf '[Settings]\nLanguage=English\n' >"$E2E_INI"
  past=$(date -d '-60 seconds' +%s)
  datafile make "$dat" "[[\"Pay the rent\", 0, 0, \"$(date -d '+3 days' +%d.%m.%Y)\", \"$(date -d "@$past" +%d.%m.%Y)\", \"$(date -d "@$past" +%H:%M:%S)\"]]"
  e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR="$scale"
  main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window at scale $scale"
  alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "no alarm window at scale $scale"
  e2e_screenshot "alarm-scale$scale"
  e2e_keys "$alarm" Return
  e2e_wait_no_window "$E2E_TITLE_ALARM" "Enter did not close the alarm window at scale $scale"
  e2e_screenshot "main-scale$scale"
  e2e_keys "$main" ctrl+n
  editor=$(e2e_wait_window '^New task$') || fail "the editor is not captioned in English at scale $scale"
  e2e_keys "$editor" Tab space Tab Tab space
  e2e_screenshot "editor-scale$scale"
  e2e_keys "$editor" Escape
  e2e_wait_no_window '^New task$' "Esc did not close the editor at scale $scale"
  e2e_keys "$main" alt+F4
  box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question at scale $scale"
  e2e_screenshot "exit-scale$scale"
  e2e_keys "$box" Return
  e2e_wait_exit
  pass "English at scale $scale"
}

run_in_english 1
run_in_english 2
