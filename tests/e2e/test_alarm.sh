#!/usr/bin/env bash
# An alarm as a person meets it: a task whose alarm is due comes up in the
# alarm window soon after the start, above another program's window that has
# the focus; Enter confirms it for good, and Esc snoozes it by the amount in
# the window, which the data file then holds.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT
e2e_watch_clients

# Another program's window, big enough to lie under the centred alarm window.
xmessage -title "Other program" -geometry 900x640+62+64 "Another program is working here." >/dev/null 2>&1 &
E2E_PIDS+=($!)
other=$(e2e_wait_window '^Other program$') || fail "no window of the other program"

# Starts the program, hands the focus back to the other program as soon as
# the main window is up, and waits for the alarm window; sets main, alarm and
# the time between the two windows' mapping in alarm_ms.
start_until_alarm() {
  e2e_launch LC_ALL=sk_SK.UTF-8 "$@"
  main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
  e2e_activate "$other"
  alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "no alarm window"
  local shown mapped
  shown=$(e2e_joined_ms "$main") || fail "the main window never joined the managed windows"
  mapped=$(e2e_joined_ms "$alarm") || fail "the alarm window never joined the managed windows"
  alarm_ms=$((mapped - shown))
  [ "$alarm_ms" -le 2500 ] || fail "the alarm window came ${alarm_ms} ms after the main window"
  pass "alarm window ${alarm_ms} ms after the main window"
}

# The alarm window is above the other program's window and the main window,
# and kept above.
alarm_on_top() {
  local a o m state
  a=$(e2e_stack_position "$alarm")
  o=$(e2e_stack_position "$other")
  m=$(e2e_stack_position "$main")
  state=$(xprop -id "$alarm" _NET_WM_STATE)
  [ "$a" -ge 0 ] && [ "$o" -ge 0 ] && [ "$a" -gt "$o" ] && [ "$a" -gt "$m" ] && [[ $state == *_NET_WM_STATE_ABOVE* ]]
}

# The alarm window stays above the other program's window although that one
# was given the focus after our main window came up.
check_alarm_on_top() {
  # The window manager settles the order once it has placed the window.
  if e2e_poll 5 alarm_on_top; then
    pass "alarm window above the other program's window and the main window"
    return 0
  fi
  local a o m
  a=$(e2e_stack_position "$alarm")
  o=$(e2e_stack_position "$other")
  m=$(e2e_stack_position "$main")
  [ "$a" -ge 0 ] && [ "$o" -ge 0 ] || fail "windows missing from the stacking list: $(xprop -root _NET_CLIENT_LIST_STACKING)"
  [ "$a" -gt "$o" ] || fail "the alarm window (at $a) is below the other program's window (at $o)"
  [ "$a" -gt "$m" ] || fail "the alarm window (at $a) is below the main window (at $m)"
  fail "the alarm window is not kept above: $(xprop -id "$alarm" _NET_WM_STATE)"
}

# A row as the data file holds it: caption, done, icon, due, alarm date, alarm time.
row_json() {
  python3 -c 'import json, sys; print(json.dumps([sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:7]], ensure_ascii=False))' "$@"
}

# --- First run: the alarm passed a minute before the start; Enter confirms.
due=$(date -d '+3 days' +%d.%m.%Y)
past=$(date -d '-60 seconds' +%s)
adate=$(date -d "@$past" +%d.%m.%Y)
atime=$(date -d "@$past" +%H:%M:%S)
datafile make "$dat" "[[\"Zaplatiť nájom <b>dnes</b>\", 0, 0, \"$due\", \"$adate\", \"$atime\"], [\"Bez alarmu\", 0, -1, \"\", \"\", \"\"]]"

start_until_alarm
check_alarm_on_top
e2e_screenshot alarm-above-other
e2e_expect_fixed_dialog "$alarm" "the alarm window"
e2e_keys "$alarm" Return
e2e_wait_no_window "$E2E_TITLE_ALARM" "Enter did not close the alarm window"
e2e_exit "$main"
expected=$(row_json "Zaplatiť nájom <b>dnes</b>" 0 -1 "$due" "" "")
got=$(datafile find "$dat" "Zaplatiť nájom <b>dnes</b>" || true)
[ "$got" = "$expected" ] || fail "confirmed row is $got, want $expected"
pass "Enter confirms: the row keeps its text and due date and loses its alarm"

# --- Second run, at twice the scale: the alarm is due now; Esc snoozes by 1 minute.
now=$(date +%s)
datafile make "$dat" "[[\"Zavolať domov\", 0, 0, \"\", \"$(date -d "@$now" +%d.%m.%Y)\", \"$(date -d "@$now" +%H:%M:%S)\"]]"
start_until_alarm QT_SCALE_FACTOR=2
check_alarm_on_top
e2e_screenshot alarm-above-other-scaled
before=$(date +%s)
e2e_keys "$alarm" Tab ctrl+a 1 Escape
after=$(date +%s)
e2e_wait_no_window "$E2E_TITLE_ALARM" "Esc did not close the alarm window"
e2e_exit "$main"
[ "$(datafile count "$dat")" = 1 ] || fail "rows after the snooze: $(datafile dump "$dat")"
got=$(datafile row "$dat" 1)
# The new moment is the present minute plus one, with no seconds; the keys
# may have crossed a minute boundary.
ok=""
for t in "$before" "$after"; do
  want=$(row_json "Zavolať domov" 0 0 "" "$(date -d "@$((t + 60))" +%d.%m.%Y)" "$(date -d "@$((t + 60))" +%H:%M:00)")
  [ "$got" = "$want" ] && ok=1
done
[ -n "$ok" ] || fail "snoozed row is $got, want the alarm at $(date -d "@$((before + 60))" +%H:%M:00)"
pass "Esc snoozes by the amount typed: the alarm moves to the next minute"

# --- Third run: two alarms due now. A mistyped amount is refused in the
# window, which stays to take a mended one; closing the window by the window
# manager snoozes by the default 5 minutes when the amount shown is bad.
now=$(date +%s)
adate=$(date -d "@$now" +%d.%m.%Y)
atime=$(date -d "@$now" +%H:%M:%S)
datafile make "$dat" "[[\"Prvý alarm\", 0, 0, \"\", \"$adate\", \"$atime\"], [\"Druhý alarm\", 0, 0, \"\", \"$adate\", \"$atime\"]]"
before=$(date +%s)
start_until_alarm
e2e_keys "$alarm" Tab ctrl+a a b c Escape
e2e_screenshot alarm-bad-amount
# Still there: the amount, selected for typing anew, takes the mended one.
e2e_keys "$alarm" 2 Escape
e2e_wait_no_window "$E2E_TITLE_ALARM" "Esc with a mended amount did not close the alarm window"
pass "a mistyped amount is refused and the window stays for a mended one"

alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "the second alarm did not come"
e2e_keys "$alarm" Tab ctrl+a x
e2e_keys "$alarm" alt+F4
e2e_wait_no_window "$E2E_TITLE_ALARM" "Alt+F4 did not close the alarm window"
after=$(date +%s)
e2e_exit "$main"
# The two new alarm times, in order: the present minute plus 2 and plus 5,
# the present minute being any between the start and the end of the run.
got=$(datafile dump "$dat" | python3 -c 'import json, sys; print(" ".join(sorted(json.loads(l)[5] for l in sys.stdin)))')
ok=""
for t in $(seq "$before" 60 "$after") "$after"; do
  for u in $(seq "$before" 60 "$after") "$after"; do
    two=$(date -d "@$((t + 120))" +%H:%M:00) five=$(date -d "@$((u + 300))" +%H:%M:00)
    # Sorted as the file's are, which matters only across midnight.
    [ "$got" = "$(printf '%s\n' "$two" "$five" | sort | paste -sd' ')" ] && ok=1
  done
done
[ -n "$ok" ] || fail "alarm times after the answers: $got ($(datafile dump "$dat"))"
pass "the mended amount snoozes by it; the window manager's close snoozes by 5 minutes"
