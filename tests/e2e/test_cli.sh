#!/usr/bin/env bash
# The command line beside the running copy: an add shows in the window and
# the file at once, `list --json` says what the window shows, `done` ticks
# the row, an add while the delete question is open leaves that question on
# its own task, garbage at the socket harms nothing, and `quit` ends the
# program with its files written as at logout. The window is read as a
# screen reader reads it (the accessibility bus of a session of our own).
if [ -z "${TIDE_A11Y_SESSION:-}" ]; then
  exec env TIDE_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

walker() { /usr/bin/python3 "$E2E_DIR/a11y_walker.py" Slovak "$@"; }

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT

iso() { date -d "$1" +%F; }
regional() { date -d "$1" +%d.%m.%Y; }
datafile make "$dat" "[[\"Zaplatiť nájom\", 0, -1, \"$(regional '+5 days')\", \"\", \"\"],
  [\"Kúpiť mlieko\", 1, -1, \"$(regional '-1 days')\", \"\", \"\"],
  [\"Prečítať knihu\", 0, -1, \"\", \"\", \"\"]]"

# The command as a terminal gives it, from outside the walker.
cli_command=(env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 timeout 30 "$E2E_APP/tidemarkpost")
# Runs a command that must succeed; its output is in cli.out.
cli_ok() { e2e_cli "$@" || fail "'$*' ended with $?: $(cat "$E2E_WORK/cli.err")"; }
list_json() {
  cli_ok list --json
  cp "$E2E_WORK/cli.out" "$E2E_WORK/list.json"
}
# A field of the task with this text in the last `list --json`, as JSON.
json_of() {
  python3 -c 'import json, sys
tasks = [t for t in json.load(open(sys.argv[1], encoding="utf-8")) if t["text"] == sys.argv[2]]
tasks and print(json.dumps(tasks[0][sys.argv[3]]))
sys.exit(0 if tasks else 1)' "$E2E_WORK/list.json" "$1" "$2"
}
# The place in the data file of the task with this text.
row_of() {
  local i=1 caption
  while caption=$(datafile field "$dat" "$i" caption 2>/dev/null); do
    [ "$caption" = "$1" ] && { echo "$i"; return 0; }
    i=$((i + 1))
  done
  return 1
}
rows_are() { [ "$(datafile dump "$dat" 2>/dev/null)" = "$1" ]; }

e2e_launch LC_ALL=sk_SK.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"

# add: the row in the window and in the file, with its due date as the
# editor stores it, and its list line printed.
due=$(iso '+2 days')
walker appears "Zavolať do banky" "${cli_command[@]}" add "Zavolať do banky" --due "$due" >"$E2E_WORK/appears.log" \
  || fail "the added task does not show in the window: $(cat "$E2E_WORK/appears.log")"
grep -P "^[0-9]+\t\[ \]\t$due\t-\tZavolať do banky$" "$E2E_WORK/appears.log" >/dev/null \
  || fail "add printed: $(cat "$E2E_WORK/appears.log")"
e2e_poll "$E2E_TIMEOUT" datafile find "$dat" "Zavolať do banky" >/dev/null || fail "the added task is not in the file: $(datafile dump "$dat")"
[ "$(datafile find "$dat" "Zavolať do banky")" = "[\"Zavolať do banky\", 0, -1, \"$(regional '+2 days')\", \"\", \"\"]" ] \
  || fail "the added row is stored as $(datafile find "$dat" "Zavolať do banky")"
e2e_screenshot added
pass "add beside the running copy: $(grep -o 'shown.*' "$E2E_WORK/appears.log")"

# list --json says what the window shows, row by row.
list_json
[ "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' "$E2E_WORK/list.json")" = 4 ] \
  || fail "list --json: $(cat "$E2E_WORK/list.json")"
walker matches "$E2E_WORK/list.json" >/dev/null || fail "the window does not show what list --json gives"
pass "list --json matches the window's rows"

# done N, guarded by the task's text: the row is ticked in the window.
n=$(json_of "Zavolať do banky" number) || fail "no number for the added task"
cli_ok done "$n" --text "Zavolať do banky"
list_json
[ "$(json_of "Zavolať do banky" done)" = true ] || fail "after done: $(cat "$E2E_WORK/list.json")"
walker matches "$E2E_WORK/list.json" >/dev/null || fail "the window does not show the task ticked"
stored_done() { [ "$(datafile field "$dat" "$(row_of "Zavolať do banky")" done)" = 1 ]; }
e2e_poll "$E2E_TIMEOUT" stored_done || fail "the file does not hold the task done: $(datafile find "$dat" "Zavolať do banky")"
e2e_screenshot done
pass "done $n ticks the row in the window and the file"

# The delete question open on the last row (the latest due date); an add
# that comes before it in the list's order lands meanwhile; OK then deletes
# the question's task.
asked=$(datafile field "$dat" "$(datafile count "$dat")" caption)
e2e_keys "$main" End
e2e_keys "$main" Delete
del=$(e2e_wait_window "$E2E_TITLE_DELETE") || fail "Del opened no delete question"
cli_ok add "Vyniesť smeti" --due "$(iso '-3 days')"
e2e_poll "$E2E_TIMEOUT" datafile find "$dat" "Vyniesť smeti" >/dev/null || fail "the add during the question is not in the file"
list_json
[ "$(json_of "Vyniesť smeti" number)" -lt "$(json_of "$asked" number)" ] \
  || fail "the new task does not come before '$asked': $(cat "$E2E_WORK/list.json")"
walker matches "$E2E_WORK/list.json" >/dev/null || fail "the window does not show the task added during the question"
e2e_screenshot delete-question
want=$(datafile dump "$dat" | grep -vxF "$(datafile find "$dat" "$asked")")
e2e_keys "$del" Return
e2e_wait_no_window "$E2E_TITLE_DELETE" "Enter did not close the delete question"
e2e_poll "$E2E_TIMEOUT" rows_are "$want" || fail "after OK the file holds
$(datafile dump "$dat")
want
$want"
pass "an add during the delete question lands; OK deletes '$asked' and only it"

# Garbage, a request larger than allowed and a request cut short, each from
# a client that then goes: the program still takes a command and shows it.
sock=$(e2e_socket)
[ -S "$sock" ] || fail "no single-copy socket: $(ls "$E2E_WORK")"
python3 - "$sock" <<'PY'
import socket, sys
for message in [b"garbage\n", b"\x00\xff\xfe" * 100, b"tidemarkpost-request 1 104857600\n" + b"x" * 4096,
                b'tidemarkpost-request 1 60\n{"command": "add", "te']:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sys.argv[1])
    try:
        s.sendall(message)
    except OSError:  # dropped while we were still sending: as it should
        pass
    s.close()
PY
walker appears "Po smetiach" "${cli_command[@]}" add "Po smetiach" >"$E2E_WORK/appears.log" \
  || fail "after the garbage the program takes no add: $(cat "$E2E_WORK/appears.log")"
e2e_running || fail "the program ended after the garbage"
pass "garbage at the socket: the program still takes an add and shows it"

# quit: the program ends as at logout, both files written; a move it had not
# written anywhere yet is in the settings file.
e2e_poll "$E2E_TIMEOUT" datafile find "$dat" "Po smetiach" >/dev/null || fail "the last add is not in the file"
want=$(datafile dump "$dat")
xdotool windowmove --sync "$main" 300 200 || true
moved() { read -r x y _ _ < <(e2e_geometry "$main") && [ "$x" -ge 280 ] && [ "$y" -ge 180 ]; }
e2e_poll "$E2E_TIMEOUT" moved || fail "the window did not move"
cli_ok quit
e2e_poll "$E2E_TIMEOUT" e2e_not_running || fail "quit did not end the program"
rc=0
wait "$E2E_PROGRAM_PID" 2>/dev/null || rc=$?
[ "$rc" = 0 ] || fail "the program ended with $rc"
rows_are "$want" || fail "after quit the file holds
$(datafile dump "$dat")
want
$want"
left=$(ini_value "$E2E_INI" Window Left) && top=$(ini_value "$E2E_INI" Window Top) || fail "no window place: $(cat "$E2E_INI")"
[ "$left" -ge 280 ] && [ "$left" -le 310 ] && [ "$top" -ge 180 ] && [ "$top" -le 210 ] || fail "stored place $left,$top, want near 300,200"
[ ! -e "$E2E_APP/error.log" ] || fail "an error was logged: $(cat "$E2E_APP/error.log")"
[ ! -e "$sock" ] || fail "the socket is left behind"
pass "quit ends the program with its files written"
