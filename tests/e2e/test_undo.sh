#!/usr/bin/env bash
# Taking back a delete from the keyboard: Del and Enter delete a task, Ctrl+Z
# brings it back into the file byte for byte; the history is the run's only,
# so after a restart Ctrl+Z brings back nothing deleted before it.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

# Sorted as the program sorts them: the first paint writes nothing new.
datafile make "$dat" '[["Bez termínu",0,-1,"","",""],["Zaplatiť nájom",0,0,"20.12.2027","20.12.2027","09:00:00"],["Kúpiť chlieb",1,-1,"21.12.2027","",""]]'
rows_are() { [ "$(datafile dump "$dat")" = "$1" ]; }
has_task() { datafile find "$dat" "$1" >/dev/null 2>&1; }
lacks_task() { ! has_task "$1"; }
# Whether a pop-up menu of the program is on screen: a window titled as the
# program, laid over the others without the window manager.
menu_open() {
  local w
  for w in $(xwininfo -root -children | awk '$2 == "\"Tidemarkpost\":" { print $1 }'); do
    xwininfo -id "$w" -all 2>/dev/null | grep -q 'Override Redirect State: yes' \
      && xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && return 0
  done
  return 1
}

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
before=$(datafile dump "$dat")
[ "$(datafile count "$dat")" = 3 ] || fail "rows at the start: $before"

# The second row, the one with the alarm, deleted with the keyboard.
e2e_keys "$main" Home Down Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question"
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" lacks_task "Zaplatiť nájom" || fail "the delete did not reach the file: $(datafile dump "$dat")"

# The list menu, from the keyboard, shows its new entries.
e2e_keys "$main" Menu
e2e_poll "$E2E_TIMEOUT" menu_open || fail "the menu key opened no menu"
e2e_screenshot menu-after-delete
e2e_keys "$main" Escape

e2e_keys "$main" ctrl+z
e2e_poll "$E2E_TIMEOUT" rows_are "$before" || fail "after Ctrl+Z the file holds
$(datafile dump "$dat")
not
$before"
e2e_screenshot undone
pass "Ctrl+Z brings a deleted task back into the file as it was"

# Clearing the done tasks from the menu asks first, naming how many; one
# Ctrl+Z brings them back.
e2e_keys "$main" Menu
e2e_poll "$E2E_TIMEOUT" menu_open || fail "the menu key opened no menu"
e2e_keys "$main" Down Down Down Down Return
box=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "clearing the done tasks asked nothing"
e2e_screenshot clear-done-question
e2e_keys "$box" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the question"
e2e_poll "$E2E_TIMEOUT" lacks_task "Kúpiť chlieb" || fail "the done task is still in the file"
[ "$(datafile count "$dat")" = 2 ] || fail "rows after clearing: $(datafile dump "$dat")"
e2e_keys "$main" ctrl+z
e2e_poll "$E2E_TIMEOUT" rows_are "$before" || fail "Ctrl+Z did not bring the done task back: $(datafile dump "$dat")"
pass "clear done asks, removes the done task, and Ctrl+Z brings it back"

# A delete left in place, then a restart: the new run has nothing to take back.
e2e_keys "$main" End Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question"
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" lacks_task "Kúpiť chlieb" || fail "the second delete did not reach the file"
e2e_exit "$main"

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window after the restart"
# Ctrl+Z, then a delete of the first row: the keys are handled in order, so
# once the delete is in the file Ctrl+Z has had its turn.
e2e_keys "$main" ctrl+z Home Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question after the restart"
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" lacks_task "Bez termínu" || fail "the delete after the restart did not reach the file"
lacks_task "Kúpiť chlieb" || fail "Ctrl+Z after a restart brought back a task deleted before it"
[ "$(datafile count "$dat")" = 1 ] || fail "rows after the restart: $(datafile dump "$dat")"
pass "after a restart Ctrl+Z takes back nothing of the run before"
e2e_exit "$main"
