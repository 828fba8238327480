#!/usr/bin/env bash
# One running copy per program folder: a later start brings the first copy
# forward (shown, raised and active) and ends without touching any file; a copy killed with -9 leaves
# nothing in the way of the next start; copies started together give one.
source "$TIDE_E2E_LIB"

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
datafile make "$app/Tidemarkpost.dat" '[["one task", false, -1, "", "", ""]]'

main_windows() { xdotool search --onlyvisible --name '^Tidemarkpost [0-9]' 2>/dev/null | wc -l; }
# Files' bytes and modification times, to tell that nothing was written.
snapshot() { (cd "$app" && for f in *; do [ -f "$f" ] && echo "$f $(stat -c %Y.%y "$f") $(md5sum <"$f")"; done); }

e2e_launch LC_ALL=sk_SK.UTF-8
first=$E2E_PROGRAM_PID
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"
# Another window in front, with the focus.
xmessage -name cover -geometry 400x300+0+0 "in front" &
E2E_PIDS+=($!)
cover=$(e2e_wait_window '^cover$|^xmessage$' 15) || fail "no covering window"
# When the window manager is slow to start it may give no focus at all;
# then the test checks that the window comes forward, not that it is active.
focused=""
for _ in $(seq 50); do
  # A click gives the focus even where the window manager refuses a request.
  timeout 2 xdotool windowactivate "$cover" >/dev/null 2>&1 || true
  [ "$(timeout 2 xdotool getactivewindow 2>/dev/null)" = "$cover" ] && { focused=1; break; }
  timeout 2 xdotool mousemove --window "$cover" 200 150 click 1 >/dev/null 2>&1 || true
  sleep 0.1
done
[ -n "$focused" ] || echo "the window manager gives no focus; activation is not checked" >&2
before=$(snapshot)

started=$(date +%s%N)
(cd "$app" && exec env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 timeout 20 ./tidemarkpost) >"$E2E_WORK/second.log" 2>&1
rc=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$rc" = 0 ] || fail "the second copy ended with $rc: $(cat "$E2E_WORK/second.log")"
[ "$took" -lt 3000 ] || fail "the second copy took ${took} ms to end"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
shown=""
for _ in $(seq 100); do
  shown=$(e2e_wait_window '^Tidemarkpost [0-9]' 1 || true)
  [ -n "$shown" ] && { [ -z "$focused" ] || [ "$(timeout 2 xdotool getactivewindow 2>/dev/null)" = "$shown" ]; } && break
  sleep 0.1
done
[ -n "$shown" ] || fail "the first copy's window did not come forward"
[ -z "$focused" ] || [ "$(timeout 2 xdotool getactivewindow 2>/dev/null)" = "$shown" ] || fail "the first copy's window is shown but not active"
[ "$(snapshot)" = "$before" ] || fail "a file changed: before
$before
after
$(snapshot)"
e2e_screenshot came-forward
pass "a second start ends with 0 in ${took} ms, the first comes forward, no file touched"

kill -9 "$first"
wait "$first" 2>/dev/null || true
e2e_launch LC_ALL=sk_SK.UTF-8
e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || fail "no start after kill -9"
kill -9 "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null || true
for _ in $(seq 100); do [ "$(main_windows)" = 0 ] && break; sleep 0.1; done
pass "a start after kill -9 runs"

e2e_launch LC_ALL=sk_SK.UTF-8
one=$E2E_PROGRAM_PID
e2e_launch LC_ALL=sk_SK.UTF-8
two=$E2E_PROGRAM_PID
e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || fail "no window from two copies started together"
for _ in $(seq 100); do
  running=0
  kill -0 "$one" 2>/dev/null && running=$((running + 1))
  kill -0 "$two" 2>/dev/null && running=$((running + 1))
  [ "$running" = 1 ] && break
  sleep 0.1
done
[ "$running" = 1 ] || fail "$running copies run"
[ "$(main_windows)" = 1 ] || fail "$(main_windows) main windows"
pass "copies started together: one runs, one window"
