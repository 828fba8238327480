#!/usr/bin/env bash
# How late the alarm window comes, and how often an idle program wakes up.
#
#   bench/alarm_latency.sh [PROGRAM]      (default: build/tidemarkpost)
#
# Latency: ROUNDS starts (default 4) of the program with a data file of
# ALARMS tasks (default 5) whose alarms fall GAP seconds apart (default 4),
# the first a few seconds after the start. The window manager's client list
# is watched, and the moment the alarm window joins it (it is mapped and
# managed) is set against the alarm's moment; each alarm is confirmed with
# Enter. Prints each delay, the median and the maximum.
#
# Idle: the program with tasks but no alarm, left alone for IDLE seconds
# (default 60), then once more with one alarm far ahead so that the alarm
# poll runs. Prints the voluntary context switches of the GUI thread and of
# all threads, per second: each is the thread going to sleep once more, so
# the figure counts wake-ups.
#
# Needs what the end-to-end tests need (Xvfb, openbox, xdotool, x11-utils).
# Prints figures; never judges them.
set -uo pipefail
cd "$(dirname "$0")/.."
export TIDE_PROGRAM="${1:-${TIDE_PROGRAM:-$PWD/build/tidemarkpost}}"
export TIDE_ARTIFACTS="${TIDE_ARTIFACTS:-/tmp/tidemark-bench}"
ROUNDS="${ROUNDS:-4}"
ALARMS="${ALARMS:-5}"
GAP="${GAP:-4}"
IDLE="${IDLE:-60}"
[ -x "$TIDE_PROGRAM" ] || { echo "no program at $TIDE_PROGRAM (build it, or name it)"; exit 0; }
source tests/e2e/lib.sh
set +e   # a benchmark reports what it got; lib.sh asks for -e

e2e_start_display 1024x768x24
e2e_program_folder
dat="$E2E_APP/Tidemarkpost.dat"
ini="$E2E_APP/Tidemarkpost.ini"

exit_program() {
  local main box
  main=$(e2e_wait_window '^Tidemarkpost [0-9]' 5) || return 0
  e2e_keys "$main" alt+F4
  box=$(e2e_wait_window '^Tidemarkpost$' 5) && e2e_keys "$box" Return
  e2e_wait_exit 10
}

# --- Latency -----------------------------------------------------------------
echo "== alarm latency: $ROUNDS starts with $ALARMS alarms each, $GAP s apart"
spy="$E2E_WORK/clients.log"
pairs="$E2E_WORK/alarms.txt"   # "window-id moment found-at" per alarm shown
: >"$pairs"
# Every change of the managed windows, stamped as it arrives.
(stdbuf -oL xprop -root -spy _NET_CLIENT_LIST | while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done) >"$spy" 2>/dev/null &
E2E_PIDS+=($!)

for round in $(seq "$ROUNDS"); do
  # Start at a random fraction of a second, so that no figure rests on one
  # start's phase. (The poll's coarse timer ties the phase of the checks to
  # the system's monotonic clock more than to the start.)
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  first=$(($(date +%s) + 6))
  rows="["
  moments=()
  for i in $(seq 0 $((ALARMS - 1))); do
    t=$((first + i * GAP))
    moments+=("$t")
    [ "$i" -gt 0 ] && rows+=", "
    rows+="[\"Alarm $i\", 0, 0, \"\", \"$(date -d "@$t" +%d.%m.%Y)\", \"$(date -d "@$t" +%H:%M:%S)\"]"
  done
  datafile make "$dat" "$rows]"

  e2e_launch LC_ALL=sk_SK.UTF-8
  e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || { echo "no main window"; break; }
  # Each showing of the alarm window is a new X window: note each one's id.
  for i in $(seq 0 $((ALARMS - 1))); do
    alarm=$(e2e_wait_window '^Alarm$' $((GAP + 10))) || { echo "round $round: alarm $i did not come"; break; }
    printf '0x%x %s %s\n' "$alarm" "${moments[$i]}" "$EPOCHREALTIME" >>"$pairs"
    e2e_keys "$alarm" Return
    for _ in $(seq 50); do e2e_no_window '^Alarm$' && break; sleep 0.1; done
  done
  exit_program
done

python3 - "$spy" "$pairs" <<'PY'
import statistics, sys
# Window ids come back in later starts: take each alarm's window as it last
# joined the list before we found it.
joined, present = {}, set()
for line in open(sys.argv[1]):
    stamp, _, rest = line.partition(' ')
    ids = {w.strip() for w in rest.partition('#')[2].split(',') if w.strip()}
    for w in ids - present:
        joined.setdefault(w, []).append(float(stamp))
    present = ids
delays = []
for w, moment, found in (line.split() for line in open(sys.argv[2])):
    times = [t for t in joined.get(w, []) if t <= float(found)]
    if times:
        delays.append((times[-1] - int(moment)) * 1000)
print("delays (ms):", " ".join(f"{d:.0f}" for d in delays))
if delays:
    print(f"median {statistics.median(delays):.0f} ms, max {max(delays):.0f} ms, min {min(delays):.0f} ms over {len(delays)} alarms")
PY

# --- Idle wake-ups -------------------------------------------------------------
# Voluntary context switches per thread, "TID COUNT" a line; the GUI thread's
# TID is the process id.
switches() {
  local f
  for f in /proc/"$1"/task/*/status; do
    awk -v t="$(basename "$(dirname "$f")")" '/^voluntary_ctxt_switches/{print t, $2}' "$f" 2>/dev/null
  done
}

idle_run() {  # idle_run LABEL ROWS_JSON
  datafile make "$dat" "$2"
  e2e_launch LC_ALL=sk_SK.UTF-8
  e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || { echo "no main window"; return; }
  sleep 5   # let start-up settle: first paint, first save
  local before after
  before=$(switches "$E2E_PROGRAM_PID")
  sleep "$IDLE"
  after=$(switches "$E2E_PROGRAM_PID")
  # Threads alive at both readings; one that came or went in between is
  # named but not counted.
  python3 - "$1" "$IDLE" "$E2E_PROGRAM_PID" "$before" "$after" <<'PY'
import sys
label, secs, gui = sys.argv[1], int(sys.argv[2]), sys.argv[3]
parse = lambda text: dict(line.split() for line in text.splitlines() if line.strip())
b, a = parse(sys.argv[4]), parse(sys.argv[5])
both = sorted(set(a) & set(b))
delta = {t: int(a[t]) - int(b[t]) for t in both}
g = delta.get(gui, 0)
total = sum(delta.values())
print(f"{label}: GUI thread {g} wake-ups in {secs} s ({g / secs:.2f}/s); "
      f"all {len(both)} threads {total} ({total / secs:.2f}/s)"
      + (f"; threads that came or went: {len(set(a) ^ set(b))}" if set(a) ^ set(b) else ""))
PY
  exit_program
}

echo "== idle wake-ups over $IDLE s"
far=$(date -d '+1 day')
idle_run "no alarm" '[["Nakúpiť", 0, -1, "", "", ""], ["Zaplatiť", 1, 1, "", "01.01.2020", "08:00:00"]]'
idle_run "one alarm tomorrow" "[[\"Nakúpiť\", 0, 0, \"\", \"$(date -d "$far" +%d.%m.%Y)\", \"$(date -d "$far" +%H:%M:%S)\"]]"
exit 0
