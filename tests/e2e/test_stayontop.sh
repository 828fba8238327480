#!/usr/bin/env bash
# With the main window kept on top, the program's own dialogs must still come
# up above it: a delete question hidden behind the list would take an Enter
# meant for something else and delete a task nobody saw asked about.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

datafile make "$dat" '[["Prvá",0,-1,"","",""],["Druhá",0,-1,"","",""]]'
printf '[Settings]\nStayOnTop=1\n' >"$E2E_INI"

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"

main_kept_above() { [[ $(xprop -id "$main" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]]; }
e2e_poll "$E2E_TIMEOUT" main_kept_above || fail "the main window is not kept above: $(xprop -id "$main" _NET_WM_STATE)"

above_main() {
  local d m
  d=$(e2e_stack_position "$1")
  m=$(e2e_stack_position "$main")
  [ "$d" -ge 0 ] && [ "$m" -ge 0 ] && [ "$d" -gt "$m" ]
}

# Waits until the dialog is stacked above the main window; the window manager
# settles the order once it has placed it.
check_above_main() {
  e2e_poll 5 above_main "$1" && return 0
  e2e_screenshot "$2-hidden"
  fail "the $2 (at $(e2e_stack_position "$1")) is below the kept-above main window (at $(e2e_stack_position "$main"))"
}

# The dialog's middle is the screen's (1024x768), give or take a pixel of
# rounding and the frame the window manager adds.
check_centred() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  local dx=$((x + w / 2 - 512)) dy=$((y + h / 2 - 384))
  [ "${dx#-}" -le 12 ] && [ "${dy#-}" -le 20 ] \
    || fail "the $2 is not centred on the screen: $x $y ${w}x$h"
}

e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
check_above_main "$editor" editor
check_centred "$editor" editor
e2e_screenshot editor
e2e_keys "$editor" Escape
e2e_wait_no_window "$E2E_TITLE_NEW" "Esc did not close the editor"
pass "the editor comes up above the kept-above main window, centred"

e2e_click_first_row "$main" "$E2E_ROW_TEXT_X"
e2e_keys "$main" Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question"
check_above_main "$del" "delete question"
check_centred "$del" "delete question"
e2e_screenshot delete
# Only now that a person can see the question does Enter answer it.
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
pass "the delete question comes up above the kept-above main window, centred"

# The exit question, a message box, as well.
e2e_keys "$main" alt+F4
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question"
check_above_main "$box" "exit question"
e2e_keys "$box" Return
e2e_wait_exit
[ "$(datafile dump "$dat")" = '["Druhá", 0, -1, "", "", ""]' ] || fail "data file after the delete: $(datafile dump "$dat")"
pass "the exit question comes up above the kept-above main window"
