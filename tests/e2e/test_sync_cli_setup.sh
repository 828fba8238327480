#!/usr/bin/env bash
# Setting up the sync from a terminal, against a radicale that takes one
# user and password: with no copy running and no display, a wrong password
# is refused with a clear message and nothing written; the right one, piped
# in, writes the [Sync] section and the password into no file; --new-list
# makes the list, several lists and none named end with their names; a
# password as an argument and plain http:// to another machine are refused
# before anything is read. Then the same through the running copy: it takes
# the account, says where it stands, and turns the sync off.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

# No keyring here: nothing may wait for one to start.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
unset DISPLAY WAYLAND_DISPLAY

password='Tajné heslo 7%$'
e2e_start_radicale jana "$password"
e2e_program_folder
ini=$E2E_INI

# e2e_cli with the password (or whatever is given) on standard input.
cli_with() {
  local input="$1"
  shift
  printf '%s\n' "$input" | e2e_cli "$@"
}
expect_rc() {
  local want="$1" rc=0
  shift
  "$@" || rc=$?
  [ "$rc" = "$want" ] || fail "'${*:2}' ended with $rc, want $want: $(cat "$E2E_WORK/cli.err") $(cat "$E2E_WORK/cli.out")"
}
sync_on() { [ -n "$(ini_value "$ini" Sync List 2>/dev/null)" ]; }
no_password_in_files() {
  ! grep -rqF -- "$password" "$E2E_APP" || fail "the password is in $(grep -rlF -- "$password" "$E2E_APP")"
}

expect_rc 5 cli_with 'wrong' sync setup "$E2E_DAV_URL" --user jana --new-list Práca
grep -q "odmietol meno alebo heslo" "$E2E_WORK/cli.err" || fail "a wrong password said: $(cat "$E2E_WORK/cli.err")"
! sync_on || fail "a refused setup wrote the account"
pass "a wrong password: exit 5, said plainly, nothing written"

expect_rc 1 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana --password "$password"
! grep -qF -- "$password" "$E2E_WORK/cli.err" || fail "the refusal repeats the password"
expect_rc 2 cli_with "$password" sync setup "http://dav.example.com/" --user jana
grep -q "https://" "$E2E_WORK/cli.err" || fail "plain http said: $(cat "$E2E_WORK/cli.err")"
expect_rc 2 e2e_cli sync setup "$E2E_DAV_URL" --user jana </dev/null
grep -q "heslo" "$E2E_WORK/cli.err" || fail "no password said: $(cat "$E2E_WORK/cli.err")"
pass "a password as an argument, plain http elsewhere, no password: refused"

expect_rc 0 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana --new-list Práca
grep -q '"Práca"' "$E2E_WORK/cli.out" || fail "setup printed: $(cat "$E2E_WORK/cli.out")"
[ "$(ini_value "$ini" Sync Server)" = "$E2E_DAV_URL" ] || fail "the settings hold: $(cat "$ini")"
[ "$(ini_value "$ini" Sync User)" = jana ] || fail "the settings hold: $(cat "$ini")"
[ "$(ini_value "$ini" Sync ListName)" = Práca ] || fail "the settings hold: $(cat "$ini")"
list=$(ini_value "$ini" Sync List)
[[ $list == "$E2E_DAV_URL"jana/* ]] || fail "the list's address: $list"
grep -qF "$list" "$E2E_WORK/cli.out" || fail "setup does not say the list's address: $(cat "$E2E_WORK/cli.out")"
no_password_in_files
pass "setup with --new-list on the files: the list made, the section written, no password in a file"

expect_rc 0 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana --new-list Domov
expect_rc 2 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana
grep -q '"Domov"' "$E2E_WORK/cli.err" && grep -q '"Práca"' "$E2E_WORK/cli.err" \
  || fail "several lists said: $(cat "$E2E_WORK/cli.err")"
expect_rc 0 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana --list Práca
[ "$(ini_value "$ini" Sync List)" = "$list" ] || fail "--list Práca took $(ini_value "$ini" Sync List)"
pass "several lists: named when none is chosen, the one named taken"

expect_rc 0 e2e_cli sync status
for shown in "zapnutá" "$E2E_DAV_URL" "jana" "$list" "ešte nebola"; do
  grep -qF -- "$shown" "$E2E_WORK/cli.out" || fail "status does not show '$shown': $(cat "$E2E_WORK/cli.out")"
done
expect_rc 0 e2e_cli sync off
! sync_on || fail "off left the account: $(cat "$ini")"
expect_rc 0 e2e_cli sync status
grep -q "vypnutá" "$E2E_WORK/cli.out" || fail "status after off: $(cat "$E2E_WORK/cli.out")"
expect_rc 5 e2e_cli sync now </dev/null
pass "status and off on the files"

# The same through the running copy, which holds the folder meanwhile.
e2e_start_display 800x600x24
e2e_launch LC_ALL=sk_SK.UTF-8
e2e_wait_window "$E2E_TITLE_MAIN" >/dev/null || fail "no main window"
expect_rc 0 cli_with "$password" sync setup "$E2E_DAV_URL" --user jana --list Domov
grep -q '"Domov"' "$E2E_WORK/cli.out" || fail "setup printed: $(cat "$E2E_WORK/cli.out")"
[ "$(ini_value "$ini" Sync ListName)" = Domov ] || fail "the running copy wrote: $(cat "$ini")"
no_password_in_files
expect_rc 0 e2e_cli sync status
grep -q "zapnutá" "$E2E_WORK/cli.out" && grep -q "Domov" "$E2E_WORK/cli.out" \
  || fail "status from the running copy: $(cat "$E2E_WORK/cli.out")"
expect_rc 0 e2e_cli sync off
! sync_on || fail "off left the account: $(cat "$ini")"
e2e_running || fail "the running copy ended"
grep -qF -- "$password" "$E2E_PROGRAM_LOG" && fail "the program logged the password"
pass "through the running copy: setup, status, off"
e2e_cli quit || fail "quit ended with $?"
e2e_wait_exit
