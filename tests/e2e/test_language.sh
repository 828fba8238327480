#!/usr/bin/env bash
# The program in English and in Czech: with Language set and the shipped
# file beside it, the main window, the alarm window, the editor and the
# settings dialog speak it, at scale 1 and 2 (screenshots to look at). Dates stay in the Slovak
# regional format the data file is written in.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT
[ -f "$TIDE_BUILD/English.lng" ] || fail "no English.lng in the build folder"
cp "$TIDE_BUILD/English.lng" "$TIDE_BUILD/Česky.lng" "$E2E_APP/"

program_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }

# run_in LANGUAGE SCALE ALARM-CAPTION EDITOR-CAPTION SETTINGS-CAPTION
run_in() {
  local language="$1" scale="$2" alarm_title="$3" new_title="$4" settings_title="$5" past
  printf '[Settings]\nLanguage=%s\n' "$language" >"$E2E_INI"
  past=$(date -d '-60 seconds' +%s)
  datafile make "$dat" "[[\"Pay the rent\", 0, 0, \"$(date -d '+3 days' +%d.%m.%Y)\", \"$(date -d "@$past" +%d.%m.%Y)\", \"$(date -d "@$past" +%H:%M:%S)\"]]"
  e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR="$scale"
  main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window at scale $scale"
  alarm=$(e2e_wait_window "$alarm_title") || fail "no alarm window at scale $scale"
  e2e_screenshot "$language-alarm-scale$scale"
  e2e_keys "$alarm" Return
  e2e_wait_no_window "$alarm_title" "Enter did not close the alarm window at scale $scale"
  e2e_screenshot "$language-main-scale$scale"
  e2e_keys "$main" ctrl+n
  editor=$(e2e_wait_window "$new_title") || fail "the editor is not captioned in $language at scale $scale"
  e2e_keys "$editor" Tab space Tab Tab space
  e2e_screenshot "$language-editor-scale$scale"
  e2e_keys "$editor" Escape
  e2e_wait_no_window "$new_title" "Esc did not close the editor at scale $scale"
  settings=$(e2e_open_settings "$main" "$scale" "$settings_title") \
    || fail "the settings dialog is not captioned in $language at scale $scale"
  e2e_screenshot "$language-settings-scale$scale"
  # The language list open, to see its entries too.
  before=$(program_windows)
  # Back from OK: the sync button, then the language list.
  e2e_keys "$settings" shift+Tab shift+Tab alt+Down
  e2e_poll "$E2E_TIMEOUT" eval '[ "$(program_windows)" -gt "$before" ]' || fail "the language list did not open"
  e2e_screenshot "$language-settings-list-scale$scale"
  xdotool key Escape
  e2e_poll "$E2E_TIMEOUT" eval '[ "$(program_windows)" -eq "$before" ]' || fail "Esc did not close the language list"
  e2e_keys "$settings" Escape
  e2e_wait_no_window "$settings_title" "Esc did not close the settings dialog at scale $scale"
  e2e_keys "$main" alt+F4
  box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question at scale $scale"
  e2e_screenshot "$language-exit-scale$scale"
  e2e_keys "$box" Return
  e2e_wait_exit
  pass "$language at scale $scale"
}

run_in English 1 '^Alarm$' '^New task$' '^Settings$'
run_in English 2 '^Alarm$' '^New task$' '^Settings$'
run_in Česky 1 '^Připomenutí$' '^Nový úkol$' '^Nastavení$'
run_in Česky 2 '^Připomenutí$' '^Nový úkol$' '^Nastavení$'
