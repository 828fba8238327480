#!/usr/bin/env bash
# One running copy per data file: a later start brings the first copy
# forward (shown, raised and active) and ends without touching any file; a copy killed with -9 leaves
# nothing in the way of the next start; copies started together give one; a
# folder whose data file links to the first's counts as the same; thousands
# of silent connections to the single-copy socket leave the program working;
# a socket file of another user in its place is logged, not used.
source "$TIDE_E2E_LIB"

# The program's limit on open files is the usual one, far below the
# connections a test holds; those raise their own.
ulimit -Sn 1024 2>/dev/null || true

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
datafile make "$app/Tidemarkpost.dat" '[["one task", false, -1, "", "", ""]]'

main_windows() { xdotool search --onlyvisible --name '^Tidemarkpost [0-9]' 2>/dev/null | wc -l; }
main_windows_are() { [ "$(main_windows)" = "$1" ]; }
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
e2e_watch_log "$E2E_WORK/second.log"
(cd "$app" && exec env "${E2E_PROGRAM_ENV[@]}" LC_ALL=sk_SK.UTF-8 timeout 20 ./tidemarkpost) >"$E2E_WORK/second.log" 2>&1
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
kill -9 "$one" "$two" 2>/dev/null || true
wait "$one" "$two" 2>/dev/null || true
e2e_poll "$E2E_TIMEOUT" main_windows_are 0 || fail "windows left after kill -9"

# Another program folder whose data file is a link to the first's: the same
# program, so its start ends; a folder with a file of its own still runs.
e2e_launch LC_ALL=sk_SK.UTF-8
first=$E2E_PROGRAM_PID
e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || fail "no main window"
linked="$E2E_WORK/linked"
mkdir "$linked"
cp "$app/tidemarkpost" "$linked/"
ln -s ../app/Tidemarkpost.dat "$linked/Tidemarkpost.dat"
e2e_watch_log "$E2E_WORK/linked.log"
(cd "$linked" && exec env "${E2E_PROGRAM_ENV[@]}" LC_ALL=sk_SK.UTF-8 timeout 20 ./tidemarkpost) >"$E2E_WORK/linked.log" 2>&1 \
  || fail "the copy in the linked folder ended with $?: $(cat "$E2E_WORK/linked.log")"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[ "$(main_windows)" = 1 ] || fail "$(main_windows) main windows with a linked data file"
[ "$(cd "$linked" && echo *)" = "Tidemarkpost.dat tidemarkpost" ] || fail "the linked copy left files: $(ls "$linked")"
own="$E2E_WORK/own"
mkdir "$own"
cp "$app/tidemarkpost" "$own/"
e2e_watch_log "$E2E_WORK/own.log"
(cd "$own" && exec env "${E2E_PROGRAM_ENV[@]}" LC_ALL=sk_SK.UTF-8 ./tidemarkpost) >"$E2E_WORK/own.log" 2>&1 &
ownpid=$!
E2E_PIDS+=($ownpid)
e2e_poll "$E2E_TIMEOUT" main_windows_are 2 || fail "the copy with a data file of its own does not run beside"
kill -9 "$ownpid"
wait "$ownpid" 2>/dev/null || true
pass "a folder linked to the running copy's data file ends; a folder of its own runs beside"

# Two thousand connections that say nothing, held open by another process:
# the program turns them away, still hears a later start and ends cleanly.
# The socket is named from a hash of the data file's real path.
sock="$E2E_WORK/tidemarkpost-$(printf %s "$(realpath -m "$app/Tidemarkpost.dat")" | sha256sum | cut -c1-32)"
[ -S "$sock" ] || fail "no single-copy socket in the runtime folder: $(ls "$E2E_WORK")"
open_files() { ls /proc/"$first"/fd | wc -l; }
files_before=$(open_files)
python3 - "$sock" 2000 "$E2E_WORK/flood.ready" <<'PY' &
import os, resource, signal, socket, sys, time
path, count, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, count + 100)), hard))
held = []
while len(held) < count:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(path)
    except BlockingIOError:  # its backlog is full: it is still turning the others away
        s.close()
        time.sleep(0.001)
        continue
    held.append(s)
with open(ready + ".part", "w") as f:
    f.write("%d\n" % len(held))
os.rename(ready + ".part", ready)
signal.pause()
PY
flood=$!
E2E_PIDS+=($flood)
e2e_poll 60 test -s "$E2E_WORK/flood.ready" || fail "the program stopped taking connections: $(kill -0 $flood 2>/dev/null && echo flooding || echo the flood ended)"
[ "$(cat "$E2E_WORK/flood.ready")" = 2000 ] || fail "held $(cat "$E2E_WORK/flood.ready") connections"
kill -0 "$first" 2>/dev/null || fail "the program ended under 2000 connections: $(tail -3 "$E2E_WORK/program.log")"
during=$(open_files)
[ "$during" -lt 100 ] || fail "the program holds $during files open"
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 15) || fail "no main window"
# The other window in front again, so that coming forward shows.
[ -z "$focused" ] || e2e_activate "$cover"
e2e_watch_log "$E2E_WORK/flooded.log"
(cd "$app" && exec env "${E2E_PROGRAM_ENV[@]}" LC_ALL=sk_SK.UTF-8 timeout 20 ./tidemarkpost) >"$E2E_WORK/flooded.log" 2>&1 \
  || fail "a second start under the flood ended with $?: $(cat "$E2E_WORK/flooded.log")"
main=$(e2e_wait_window '^Tidemarkpost [0-9]') || fail "the program did not come forward under the flood"
[ -z "$focused" ] || e2e_poll "$E2E_TIMEOUT" e2e_is_active "$main" || fail "the program came forward but is not active"
e2e_screenshot flood
kill "$flood"
wait "$flood" 2>/dev/null || true
e2e_keys "$main" alt+F4
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question"
e2e_keys "$box" Return
e2e_poll "$E2E_TIMEOUT" e2e_not_running || fail "the program did not end"
rc=0
wait "$first" || rc=$?
[ "$rc" = 0 ] || fail "the program ended with $rc: $(tail -5 "$E2E_WORK/program.log")"
! grep -E 'Too many open files|GLib-ERROR' "$E2E_WORK/program.log" || fail "the program ran out of files"
[ ! -e "$sock" ] || fail "the socket is left behind"
pass "2000 silent connections: the program holds $during files open ($files_before before), comes forward and ends with 0"

# A socket file of another user where ours goes: the program does not take
# it over, runs, and says so in the error log.
[ "$(id -u)" = 0 ] || { echo "not root: no socket of another user can be made; that step is left out" >&2; exit 0; }
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$sock"
chown 65534:65534 "$sock"
e2e_launch LC_ALL=sk_SK.UTF-8
e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || fail "no main window beside a foreign socket"
e2e_poll "$E2E_TIMEOUT" grep -qF "Cannot create file $sock (the file belongs to another user)" "$app/error.log" \
  || fail "no error log line: $(cat "$app/error.log" 2>/dev/null)"
[ "$(stat -c %u "$sock")" = 65534 ] || fail "the foreign socket was replaced"
pass "a socket file of another user is left alone and logged"
