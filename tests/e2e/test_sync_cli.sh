#!/usr/bin/env bash
# Two folders ("two machines") kept in step through one radicale list from
# the command line alone, as on a server with no desktop: no copy running,
# no display, no keyring, the password piped in for each run. Set up both,
# add in the first, sync both: the second lists the task; tick it in the
# second, sync both: the first shows it done. A run with nothing to do
# changes nothing, and status tells when the last run succeeded.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
unset DISPLAY WAYLAND_DISPLAY

password='Spoločné heslo 42'
e2e_start_radicale jana "$password"
e2e_program_folder
first=$E2E_APP
second="$E2E_WORK/app2"
mkdir -p "$second"
cp "$TIDE_PROGRAM" "$second/tidemarkpost"

# on FOLDER ARGS...: the command in that folder; with_password likewise, the
# password on its standard input.
on() {
  local app="$1"
  shift
  E2E_APP="$app" e2e_cli "$@" </dev/null
}
with_password() {
  local app="$1"
  shift
  printf '%s\n' "$password" | E2E_APP="$app" e2e_cli "$@"
}
must() {
  local rc=0
  "$@" || rc=$?
  [ "$rc" = 0 ] || fail "'${*:3}' in $(basename "$2") ended with $rc: $(cat "$E2E_WORK/cli.err")"
}
said() { grep -qF -- "$1" "$E2E_WORK/cli.out" || fail "want '$1' in: $(cat "$E2E_WORK/cli.out")"; }
# field FOLDER TEXT KEY: the task's KEY in that folder's `list --json`.
field() {
  must on "$1" list --json
  python3 -c 'import json, sys
tasks = [t for t in json.load(open(sys.argv[1], encoding="utf-8")) if t["text"] == sys.argv[2]]
print(len(tasks), json.dumps(tasks[0][sys.argv[3]]) if tasks else "-")' "$E2E_WORK/cli.out" "$2" "$3"
}

must with_password "$first" sync setup "$E2E_DAV_URL" --user jana --new-list Spolu
must with_password "$second" sync setup "$E2E_DAV_URL" --user jana --list Spolu
[ "$(ini_value "$first/Tidemarkpost.ini" Sync List)" = "$(ini_value "$second/Tidemarkpost.ini" Sync List)" ] \
  || fail "the two folders sync with different lists"
pass "both folders set up on one list"

due=$(date -d '+1 day' +%F)
must on "$first" add "Kúpiť chlieb" --due "$due"
must with_password "$first" sync now
said "Na serveri pridané: 1"
must with_password "$second" sync now
said "Tu pridané: 1"
[ "$(field "$second" "Kúpiť chlieb" due)" = "1 \"$due\"" ] || fail "the second lists: $(cat "$E2E_WORK/cli.out")"
[ "$(field "$second" "Kúpiť chlieb" done)" = "1 false" ] || fail "the second lists: $(cat "$E2E_WORK/cli.out")"
pass "added in the first, the second lists it after a sync of both"

number=$(python3 -c 'import json, sys
print([t["number"] for t in json.load(open(sys.argv[1], encoding="utf-8")) if t["text"] == "Kúpiť chlieb"][0])' \
  "$E2E_WORK/cli.out")
must on "$second" done "$number" --text "Kúpiť chlieb"
must with_password "$second" sync now
must with_password "$first" sync now
[ "$(field "$first" "Kúpiť chlieb" done)" = "1 true" ] || fail "the first lists: $(cat "$E2E_WORK/cli.out")"
pass "ticked in the second, done in the first after a sync of both"

for app in "$first" "$second"; do
  must with_password "$app" sync now
  said "Tu pridané: 0, zmenené: 0, vymazané: 0. Na serveri pridané: 0, zmenené: 0, vymazané: 0."
  must on "$app" sync status
  said "Posledná úspešná synchronizácia: $(date +%Y)"
done
[ "$(field "$first" "Kúpiť chlieb" done)" = "1 true" ] || fail "the first lists: $(cat "$E2E_WORK/cli.out")"
[ "$(field "$second" "Kúpiť chlieb" done)" = "1 true" ] || fail "the second lists: $(cat "$E2E_WORK/cli.out")"
! grep -rqF -- "$password" "$first" "$second" || fail "the password is in a file"
pass "nothing to do changes nothing; status tells the last success"
