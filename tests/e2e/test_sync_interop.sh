#!/usr/bin/env bash
# Another CalDAV client on the same radicale list (Debian's python3-caldav,
# as a phone's task app): its tasks appear here rightly (a due time in
# another zone is its day here, a relative alarm counts from the due date),
# what this program does not show is kept when a task is ticked here, a
# task added here reads rightly there, and a task ticked there the way
# todoman ticks it is done here. From the command line, on the files, the
# password piped in.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
export TZ=Europe/Bratislava
unset DISPLAY WAYLAND_DISPLAY

password='Heslo pre oboch 3'
export PEER_PASSWORD=$password
e2e_start_radicale jana "$password"
e2e_program_folder

peer() { /usr/bin/python3 "$E2E_DIR/caldav_peer.py" "$1" "$E2E_DAV_URL" jana Interop "${@:2}"; }
with_password() { printf '%s\n' "$password" | e2e_cli "$@"; }
must() {
  local rc=0
  "$@" || rc=$?
  [ "$rc" = 0 ] || fail "'${*:2}' ended with $rc: $(cat "$E2E_WORK/cli.err")"
}
# json FILE EXPRESSION: a Python expression over the JSON in FILE (as `d`).
json() { python3 -c 'import json, sys; d = json.load(open(sys.argv[1], encoding="utf-8")); print(json.dumps(eval(sys.argv[2]), ensure_ascii=False))' "$1" "$2"; }
here() { json "$E2E_WORK/list.json" "[(t[\"due\"], t[\"alarm\"], t[\"done\"]) for t in d if t[\"text\"] == \"$1\"]"; }
there() { json "$E2E_WORK/peer.json" "d.get(\"$1\", {}).get(\"$2\")"; }
list_here() {
  must e2e_cli list --json </dev/null
  cp "$E2E_WORK/cli.out" "$E2E_WORK/list.json"
}
dump_there() { peer dump >"$E2E_WORK/peer.json" || fail "the other client could not read the list"; }

must with_password sync setup "$E2E_DAV_URL" --user jana --new-list Interop

# The other client's tasks: a due time in New York (20:00 there is 02:00
# the next day here), a due date with an alarm an hour before it ends,
# and a task with what this program does not show.
peer put <<'EOF' || fail "the other client could not write"
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//peer//test//EN
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VTODO
UID:peer-zubar@example.com
DTSTAMP:20261217T100000Z
SUMMARY:Zubár
DUE;TZID=America/New_York:20261220T200000
STATUS:NEEDS-ACTION
END:VTODO
END:VCALENDAR
EOF
peer put <<'EOF' || fail "the other client could not write"
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//peer//test//EN
BEGIN:VTODO
UID:peer-sprava@example.com
DTSTAMP:20261217T100000Z
SUMMARY:Odovzdať správu
DUE;VALUE=DATE:20261222
STATUS:NEEDS-ACTION
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Odovzdať správu
TRIGGER;RELATED=END:-PT1H
END:VALARM
END:VTODO
END:VCALENDAR
EOF
peer put <<'EOF' || fail "the other client could not write"
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//peer//test//EN
BEGIN:VTODO
UID:peer-darceky@example.com
DTSTAMP:20261217T100000Z
SUMMARY:Kúpiť darčeky
DUE:20261223T120000Z
DESCRIPTION:Pre celú rodinu
CATEGORIES:Nákup
PRIORITY:1
X-PEER-NOTE:keep me
STATUS:NEEDS-ACTION
END:VTODO
END:VCALENDAR
EOF

must with_password sync now
list_here
[ "$(here "Zubár")" = '[["2026-12-21", null, false]]' ] || fail "Zubár here: $(here "Zubár")"
[ "$(here "Odovzdať správu")" = '[["2026-12-22", "2026-12-21T23:00:00", false]]' ] \
  || fail "Odovzdať správu here: $(here "Odovzdať správu")"
[ "$(here "Kúpiť darčeky")" = '[["2026-12-23", null, false]]' ] || fail "Kúpiť darčeky here: $(here "Kúpiť darčeky")"
pass "the other client's tasks read rightly here: a zone's time as its day here, a relative alarm"

number=$(json "$E2E_WORK/list.json" '[t["number"] for t in d if t["text"] == "Kúpiť darčeky"][0]')
must e2e_cli done "$number" --text "Kúpiť darčeky" </dev/null
must e2e_cli add "Zabaliť darčeky" --due 2026-12-24 --alarm 2026-12-24 08:00 </dev/null
must with_password sync now
dump_there
[ "$(there "Kúpiť darčeky" status)" = '"COMPLETED"' ] || fail "ticked here, there: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" percent)" = '"100"' ] || fail "ticked here, there: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" description)" = '"Pre celú rodinu"' ] || fail "lost: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" categories)" = '"Nákup"' ] || fail "lost: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" priority)" = '"1"' ] || fail "lost: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" note)" = '"keep me"' ] || fail "lost: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Kúpiť darčeky" uid)" = '"peer-darceky@example.com"' ] || fail "a new UID: $(cat "$E2E_WORK/peer.json")"
pass "ticked here: done there, and what this program does not show is kept"

[ "$(there "Zabaliť darčeky" due)" = '"20261224"' ] || fail "added here, there: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Zabaliť darčeky" trigger)" = '"20261224T070000Z"' ] || fail "added here, there: $(cat "$E2E_WORK/peer.json")"
[ "$(there "Zabaliť darčeky" status)" = '"NEEDS-ACTION"' ] || fail "added here, there: $(cat "$E2E_WORK/peer.json")"
pass "added here: the other client reads its due date and alarm"

peer complete "Zubár" || fail "the other client could not tick"
must with_password sync now
list_here
[ "$(here "Zubár")" = '[["2026-12-21", null, true]]' ] || fail "ticked there, here: $(here "Zubár")"
[ "$(json "$E2E_WORK/list.json" 'len(d)')" = 4 ] || fail "the list here: $(cat "$E2E_WORK/list.json")"
dump_there
[ "$(json "$E2E_WORK/peer.json" 'len(d)')" = 4 ] || fail "the list there: $(cat "$E2E_WORK/peer.json")"
pass "ticked there as todoman ticks: done here; four tasks on each side"
