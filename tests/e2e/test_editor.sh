#!/usr/bin/env bash
# A person's way through the commands: a new task with a due date typed in
# Slovak, edited, deleted and the program ended, with the data file followed
# at each step; then the editor and the delete question once more at twice
# the scale, to look at.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

rows_are() { [ -f "$dat" ] && [ "$(datafile dump "$dat" 2>/dev/null)" = "$1" ]; }

# Waits until the data file's rows, one JSON array a line, are the expected
# ones; the program writes the file as each change is made.
wait_rows() {
  e2e_poll "$E2E_TIMEOUT" rows_are "$1" \
    || fail "data file rows: '$(datafile dump "$dat" 2>&1 || true)', want '$1'"
}

list_draws_rows() { [ "$(e2e_list_colours "$main")" -gt 1 ]; }
list_is_empty() { [ "$(e2e_list_colours "$main")" = 1 ]; }

today=$(date +%d.%m.%Y)

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"

# New: Ctrl+N, the text, Tab to the due date's check box, Space ticks it,
# Enter there presses OK (in the text box it would start a new line).
e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
e2e_expect_fixed_dialog "$editor" "the editor"
[[ $(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS) == *MINIMIZE*MAXIMIZE_VERT* ]] \
  || fail "the main window cannot be minimized and maximized"
e2e_type "$editor" "Kúpiť ľadové čučoriedky"
e2e_keys "$editor" Tab space
e2e_screenshot editor-new
e2e_keys "$editor" Return
e2e_wait_no_window "$E2E_TITLE_NEW" "Enter on the due date's check box did not close the editor"
wait_rows "[\"Kúpiť ľadové čučoriedky\", 0, -1, \"$today\", \"\", \"\"]"
e2e_poll "$E2E_TIMEOUT" list_draws_rows || fail "the new row is not drawn"
pass "a new task with a due date reaches the list and the file"

# Edit: the task just added is the selected one; Ctrl+E, the text replaced.
# (A click on it now would start the in-place editor.)
e2e_keys "$main" ctrl+e
editor=$(e2e_wait_window "$E2E_TITLE_EDIT") || fail "Ctrl+E opened no editor"
e2e_keys "$editor" ctrl+a
e2e_type "$editor" "Kúpiť šľahačku"
e2e_screenshot editor-edit
e2e_keys "$editor" Tab Return
e2e_wait_no_window "$E2E_TITLE_EDIT" "the editor stayed open"
wait_rows "[\"Kúpiť šľahačku\", 0, -1, \"$today\", \"\", \"\"]"
pass "the edited text reaches the file"

# Delete: Del asks, Enter confirms; the task leaves the list and the file at
# once, with nothing left to draw.
e2e_keys "$main" Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question"
e2e_expect_fixed_dialog "$del" "the delete question"
e2e_screenshot delete
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" list_is_empty || fail "the list still draws a row"
wait_rows ""
# Nothing to select now: Ctrl+E says so and opens no editor.
e2e_keys "$main" Home ctrl+e
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no 'nothing selected' message"
e2e_expect_fixed_dialog "$box" "the message box"
e2e_no_window "$E2E_TITLE_EDIT" || fail "an editor opened with nothing selected"
e2e_keys "$box" Return
e2e_wait_no_window "$E2E_TITLE_QUESTION" "Return did not close the 'nothing selected' message"
pass "the deleted task leaves the list and the file"

e2e_exit "$main"
[ "$(hex <"$dat")" = "$(printf 'TidemarkpostData\0\0' | hex)" ] || fail "data file at exit: $(hex <"$dat")"
pass "the exit writes the empty list"

# Twice the scale: a new task by double-clicking the empty list, then the
# delete question, cancelled.
# The stored place is in units of the first run's scale: start centred.
rm -f "$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR=2
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window at scale 2"
e2e_activate "$main"
read -r x y w h < <(e2e_geometry "$main")
xdotool mousemove "$((x + w / 2))" "$((y + h - 40))" click --repeat 2 --delay 80 1
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "a double-click on the empty list opened no editor"
e2e_type "$editor" "Zavolať ujovi Ľubošovi"
e2e_keys "$editor" Tab space
e2e_screenshot editor-new-scale2
e2e_keys "$editor" Return
e2e_wait_no_window "$E2E_TITLE_NEW" "the editor stayed open at scale 2"
e2e_click_first_row "$main" "$E2E_ROW_TEXT_X" 2
e2e_keys "$main" Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "no delete question at scale 2"
e2e_screenshot delete-scale2
e2e_keys "$del" Escape
e2e_wait_no_window "$E2E_TITLE_DELETE" "Esc did not close the delete question at scale 2"
e2e_exit "$main"
rows=$(datafile dump "$dat")
case "$rows" in
  "[\"Zavolať ujovi Ľubošovi\", 0, -1, \"$today\", \"\", \"\"]") ;;
  *) fail "at scale 2 the file holds: $rows" ;;
esac
pass "at scale 2: new by double-click, Esc keeps the task"
