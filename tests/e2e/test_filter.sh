#!/usr/bin/env bash
# Finding a task as a person does: Ctrl+F, a few letters typed without their
# accents, Down to the one task left, Del and Enter; the data file loses that
# task and no other, though it is not the list's first row. Esc then brings
# every task back. A settings file of someone who never hid done tasks gets
# no key for it.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

captions() { datafile column "$dat" caption 2>/dev/null | sort; }
captions_are() { [ "$(captions)" = "$1" ]; }

datafile make "$dat" '[["Kúpiť mlieko",0,-1,"","",""],["Úloha do školy",1,-1,"","",""],["Poslať správu",0,-1,"","",""],["Zavolať Žofii",0,-1,"20.05.2030","",""]]'
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_screenshot start

e2e_keys "$main" ctrl+f
e2e_type "$main" "zofi"
e2e_screenshot filtered
# Down: the first (and only) task shown is chosen; Del asks about it.
e2e_keys "$main" Down Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del in the filtered list opened no delete question"
e2e_screenshot delete
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" captions_are $'Kúpiť mlieko\nPoslať správu\nÚloha do školy' \
  || fail "the file holds: $(captions | tr '\n' '|')"
pass "the task chosen in the filtered list was deleted, no other"

# Back to the field (Ctrl+F) and Esc: the field goes, every task is back.
e2e_keys "$main" ctrl+f Escape
e2e_screenshot closed
e2e_exit "$main"
captions_are $'Kúpiť mlieko\nPoslať správu\nÚloha do školy' || fail "after the exit the file holds: $(captions | tr '\n' '|')"
if ini_value "$E2E_INI" Settings HideDone >/dev/null; then
  fail "HideDone written though never turned on"
fi
pass "the settings file has no HideDone key"
