#!/usr/bin/env bash
# A person's way through the commands: a new task with a due date typed in
# Slovak, edited, deleted and the program ended, with the data file followed
# at each step; then the editor and the delete question once more at twice
# the scale, to look at.
source "$TIDE_E2E_LIB"

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
dat="$app/Tidemarkpost.dat"

# Waits until the data file's rows, one JSON array a line, are the expected
# ones; the list writes the file after a repaint that drew rows.
wait_rows() {
  local want="$1" got=""
  for _ in $(seq 30); do
    got=$([ -f "$dat" ] && datafile dump "$dat" 2>/dev/null || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "data file rows: '$got', want '$want'"
}

# Number of colours in the list below its header, column 0: one when no row
# is drawn there.
list_colours() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  import -window root -crop "$((w / 2))x$((h - 60))+$((x + 2))+$((y + 55))" +repage png:- 2>/dev/null \
    | convert png:- -format '%k' info:
}

# A click on the first row's text, clear of its check box.
click_first_row() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  xdotool mousemove "$((x + 80))" "$((y + TOOLBAR_AND_HEADER + 8))" click 1
  sleep 0.3
}
TOOLBAR_AND_HEADER=51

today=$(date +%d.%m.%Y)

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"

# New: Ctrl+N, the text, Tab to the due date's check box, Space ticks it,
# Enter there presses OK (in the text box it would start a new line).
e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window '^Nová úloha$' 5) || fail "Ctrl+N opened no editor"
e2e_type_slowly "Kúpiť ľadové čučoriedky"
e2e_keys "$editor" Tab space
e2e_screenshot editor-new
e2e_keys "$editor" Return
sleep 0.3
e2e_no_window '^Nová úloha$' || fail "Enter on the due date's check box did not close the editor"
wait_rows "[\"Kúpiť ľadové čučoriedky\", 0, -1, \"$today\", \"\", \"\"]"
[ "$(list_colours "$main")" -gt 1 ] || fail "the new row is not drawn"
pass "a new task with a due date reaches the list and the file"

# Edit: a click selects the only row, Ctrl+E, the text replaced.
click_first_row "$main"
e2e_keys "$main" ctrl+e
editor=$(e2e_wait_window '^Editovať úlohu$' 5) || fail "Ctrl+E opened no editor"
e2e_keys "$editor" ctrl+a
e2e_type_slowly "Kúpiť šľahačku"
e2e_screenshot editor-edit
e2e_keys "$editor" Tab Return
sleep 0.3
e2e_no_window '^Editovať úlohu$' || fail "the editor stayed open"
wait_rows "[\"Kúpiť šľahačku\", 0, -1, \"$today\", \"\", \"\"]"
pass "the edited text reaches the file"

# Delete: Del asks, Enter confirms; the list is empty but nothing is left to
# redraw, so the file keeps the task until the exit.
e2e_keys "$main" Delete
del=$(e2e_wait_window '^Vymazanie$' 5) || fail "Del opened no delete question"
e2e_screenshot delete
e2e_keys "$del" Return
sleep 0.3
e2e_no_window '^Vymazanie$' || fail "Enter did not close the delete question"
[ "$(list_colours "$main")" = 1 ] || fail "the list still draws a row"
sleep 1   # time for a repaint that, wrongly, would write the file
wait_rows "[\"Kúpiť šľahačku\", 0, -1, \"$today\", \"\", \"\"]"
# Nothing to select now: Ctrl+E says so and opens no editor.
e2e_keys "$main" Home ctrl+e
box=$(e2e_wait_window '^Tidemarkpost$' 5) || fail "no 'nothing selected' message"
e2e_no_window '^Editovať úlohu$' || fail "an editor opened with nothing selected"
e2e_keys "$box" Return
pass "the deleted task leaves the list; the file keeps it until the exit"

e2e_keys "$main" alt+F4
box=$(e2e_wait_window '^Tidemarkpost$' 5) || fail "no exit question"
e2e_keys "$box" Return
e2e_wait_exit 10
[ "$(hex <"$dat")" = "$(printf 'TidemarkpostData\0\0' | hex)" ] || fail "data file at exit: $(hex <"$dat")"
pass "the exit writes the empty list"

# Twice the scale: a new task by double-clicking the empty list, then the
# delete question, cancelled.
# The stored place is in units of the first run's scale: start centred.
rm -f "$app/Tidemarkpost.ini"
e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR=2
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window at scale 2"
read -r x y w h < <(e2e_geometry "$main")
xdotool mousemove "$((x + w / 2))" "$((y + h - 40))" click --repeat 2 --delay 80 1
editor=$(e2e_wait_window '^Nová úloha$' 5) || fail "a double-click on the empty list opened no editor"
e2e_type_slowly "Zavolať ujovi Ľubošovi"
e2e_keys "$editor" Tab space
e2e_screenshot editor-new-scale2
e2e_keys "$editor" Return
sleep 0.3
e2e_no_window '^Nová úloha$' || fail "the editor stayed open at scale 2"
TOOLBAR_AND_HEADER=$((TOOLBAR_AND_HEADER * 2)) click_first_row "$main"
e2e_keys "$main" Delete
del=$(e2e_wait_window '^Vymazanie$' 5) || fail "no delete question at scale 2"
e2e_screenshot delete-scale2
e2e_keys "$del" Escape
sleep 0.3
e2e_keys "$main" alt+F4
box=$(e2e_wait_window '^Tidemarkpost$' 5) || fail "no exit question at scale 2"
e2e_keys "$box" Return
e2e_wait_exit 10
rows=$(datafile dump "$dat")
case "$rows" in
  "[\"Zavolať ujovi Ľubošovi\", 0, -1, \"$today\", \"\", \"\"]") ;;
  *) fail "at scale 2 the file holds: $rows" ;;
esac
pass "at scale 2: new by double-click, Esc keeps the task"
