#!/usr/bin/env bash
# The end of a session or a signal: the program writes both files without
# asking and ends; a person's exit still asks.
source "$TIDE_E2E_LIB"

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
ini="$app/Tidemarkpost.ini"
datafile make "$app/Tidemarkpost.dat" '[["keep me", false, -1, "", "", ""]]'
printf '[Window]\nLeft=100\nTop=120\nHeight=300\n' >"$ini"

for sig in TERM HUP INT; do
  printf '[Window]\nLeft=100\nTop=120\nHeight=300\n' >"$ini"
  e2e_launch LC_ALL=sk_SK.UTF-8
  main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"
  # A move the program has not written anywhere yet.
  xdotool windowmove --sync "$main" 300 200 || true
  moved=""
  for _ in $(seq 100); do
    read -r x y _ _ < <(e2e_geometry "$main")
    [ "$x" -ge 280 ] && [ "$y" -ge 180 ] && { moved=1; break; }
    sleep 0.1
  done
  [ -n "$moved" ] || fail "the window did not move"
  sent=$(date +%s%N)
  kill -"$sig" "$E2E_PROGRAM_PID"
  e2e_wait_exit 10
  took=$(( ($(date +%s%N) - sent) / 1000000 ))
  [ "$took" -lt 2000 ] || fail "SIG$sig: the program took ${took} ms to end"
  left=$(ini_value "$ini" Window Left) && top=$(ini_value "$ini" Window Top) || fail "no window place: $(cat "$ini")"
  [ "$left" -ge 280 ] && [ "$left" -le 310 ] && [ "$top" -ge 180 ] && [ "$top" -le 210 ] || fail "SIG$sig: stored place $left,$top, want near 300,200"
  ini_value "$ini" Settings Language >/dev/null || fail "SIG$sig: no settings written"
  datafile find "$app/Tidemarkpost.dat" "keep me" >/dev/null || fail "SIG$sig: the task is gone"
  [ ! -e "$app/error.log" ] || fail "SIG$sig: an error was logged: $(cat "$app/error.log")"
  pass "SIG$sig ends in ${took} ms with both files written, no box"
done

# A person's exit still asks.
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"
e2e_keys "$main" alt+F4
box=$(e2e_wait_window '^Tidemarkpost$' 5) || fail "no exit question"
# A signal while the question is open ends the program as well.
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 10
datafile find "$app/Tidemarkpost.dat" "keep me" >/dev/null || fail "the task is gone"
pass "Alt+F4 asks; a signal during the question still ends with the files written"
