#!/usr/bin/env bash
# The program through a screen reader's ears, in Slovak and in English: over
# the accessibility bus (AT-SPI) of a D-Bus session of its own, each row
# speaks as one line with its check box, Space and a click tick a row with a
# state-change event, the alarm dialog and the delete question name their
# task, and the editor's fields are labelled. The walker holds the table of
# what each language says.
if [ -z "${TIDE_A11Y_SESSION:-}" ]; then
  # A private session bus: the accessibility bus is started on it on demand
  # and ends with it.
  exec env TIDE_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

# Debian's python, where python3-pyatspi lives.
walker() { /usr/bin/python3 "$E2E_DIR/a11y_walker.py" "$@"; }

e2e_start_display 1024x768x24
e2e_program_folder
[ -f "$TIDE_BUILD/English.lng" ] || fail "no English.lng in the build folder"
cp "$TIDE_BUILD/English.lng" "$E2E_APP/"

# An overdue task whose alarm passed a minute ago (it rings at the start), a
# done task and an undated one.
past=$(date -d '-60 seconds' +%s)
A11Y_OVERDUE=$(date -d '-2 days' +%d.%m.%Y)
A11Y_DONE_DUE=$(date -d '-1 days' +%d.%m.%Y)
A11Y_ALARM_DATE=$(date -d "@$past" +%d.%m.%Y)
A11Y_ALARM_TIME=$(date -d "@$past" +%H:%M:%S)
export A11Y_OVERDUE A11Y_DONE_DUE A11Y_ALARM_DATE A11Y_ALARM_TIME
# One step of the due-date picker that changes its day within the month.
if [ "$(date -d '-2 days' +%-d)" = 1 ]; then step_key=Up; else step_key=Down; fi

# The row of the overdue task, by its place on screen (the rows are sorted).
row_of() {
  local i=1 caption
  while caption=$(datafile field "$E2E_DAT" "$i" caption 2>/dev/null); do
    [ "$caption" = "$1" ] && { echo "$i"; return 0; }
    i=$((i + 1))
  done
  return 1
}

run_in() {
  local language="$1" alarm_title="$2" delete_title="$3" edit_title="$4" main alarm box editor row
  if [ "$language" = English ]; then
    printf '[Settings]\nLanguage=English\n' >"$E2E_INI"
  else
    rm -f "$E2E_INI"
  fi
  datafile make "$E2E_DAT" "[[\"Zaplatiť nájom\", 0, 0, \"$A11Y_OVERDUE\", \"$A11Y_ALARM_DATE\", \"$A11Y_ALARM_TIME\"], [\"Kúpiť mlieko\", 1, -1, \"$A11Y_DONE_DUE\", \"\", \"\"], [\"Prečítať knihu\", 0, -1, \"\", \"\", \"\"]]"
  e2e_launch LC_ALL=sk_SK.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window ($language)"
  alarm=$(e2e_wait_window "^$alarm_title\$") || fail "no alarm window ($language)"

  # While the alarm is up: its announcement, and the rows as they stand.
  walker "$language" alarm || fail "the alarm dialog ($language)"
  walker "$language" rows || fail "the rows ($language)"
  walker "$language" names || fail "names ($language)"
  e2e_screenshot "$language-alarm"
  e2e_keys "$alarm" Escape
  e2e_wait_no_window "^$alarm_title\$" "Esc did not close the alarm window ($language)"

  # Space on the selected row, then a click on the first row's check box.
  e2e_activate "$main"
  walker "$language" toggle selected xdotool key --clearmodifiers space || fail "Space on a row ($language)"
  e2e_activate "$main"
  read -r x y _w _h < <(e2e_geometry "$main")
  walker "$language" toggle first xdotool mousemove "$((x + E2E_CHECK_BOX_X))" \
    "$((y + E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + E2E_ROW_MIDDLE))" click 1 \
    || fail "a click on a check box ($language)"
  e2e_screenshot "$language-main"

  # The delete question about the overdue task, then the editor on it.
  row=$(row_of "Zaplatiť nájom") || fail "the overdue task is not in the file"
  e2e_keys "$main" Home
  [ "$row" -gt 1 ] && e2e_keys "$main" $(printf 'Down %.0s' $(seq 2 "$row"))
  e2e_keys "$main" Delete
  box=$(e2e_wait_window "^$delete_title\$") || fail "no delete question ($language)"
  walker "$language" delete || fail "the delete question ($language)"
  e2e_screenshot "$language-delete"
  e2e_keys "$box" Escape
  e2e_wait_no_window "^$delete_title\$" "Esc did not close the delete question ($language)"

  e2e_keys "$main" ctrl+e
  editor=$(e2e_wait_window "^$edit_title\$") || fail "no editor ($language)"
  e2e_activate "$editor"
  walker "$language" editor "$step_key" || fail "the editor ($language)"
  e2e_screenshot "$language-editor"
  e2e_keys "$editor" Escape
  e2e_wait_no_window "^$edit_title\$" "Esc did not close the editor ($language)"
  e2e_exit "$main"
  pass "a screen reader hears the tasks, their states and alarms ($language)"
}

run_in Slovak 'Alarm' 'Vymazanie' 'Editovať úlohu'
run_in English 'Alarm' 'Delete' 'Edit task'
