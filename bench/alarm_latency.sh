#!/usr/bin/env bash
# How late the alarm window comes, and how often an idle program wakes up.
#
#   bench/alarm_latency.sh [PROGRAM]      (default: build/tidemarkpost)
#
# Latency: a data file with ALARMS tasks (default 10) whose alarms fall GAP
# seconds apart (default 4), the first a few seconds after the start. The
# window manager's client list is watched, and the moment the alarm window
# joins it (it is mapped and managed) is set against the alarm's moment; each
# alarm is confirmed with Enter. Prints each delay, the median and the maximum.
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
ALARMS="${ALARMS:-10}"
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
echo "== alarm latency: $ALARMS alarms, $GAP s apart"
spy="$E2E_WORK/clients.log"
# Every change of the managed windows, stamped as it arrives.
(stdbuf -oL xprop -root -spy _NET_CLIENT_LIST | while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done) >"$spy" 2>/dev/null &
E2E_PIDS+=($!)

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
e2e_wait_window '^Tidemarkpost [0-9]' 15 >/dev/null || { echo "no main window"; exit 0; }
# Each showing of the alarm window is a new X window: note each one's id.
alarms=()
for i in $(seq 0 $((ALARMS - 1))); do
  alarm=$(e2e_wait_window '^Alarm$' $((GAP + 10))) || { echo "alarm $i did not come"; break; }
  alarms+=("$(printf '0x%x' "$alarm")")
  e2e_keys "$alarm" Return
  for _ in $(seq 50); do e2e_no_window '^Alarm$' && break; sleep 0.1; done
done
exit_program

if [ ${#alarms[@]} -gt 0 ]; then
  python3 - "$spy" "$(IFS=,; echo "${alarms[*]}")" "${moments[@]}" <<'PY'
import statistics, sys
log, alarms, moments = sys.argv[1], sys.argv[2].split(','), [int(m) for m in sys.argv[3:]]
first_seen = {}
for line in open(log):
    stamp, _, rest = line.partition(' ')
    for w in rest.partition('#')[2].split(','):
        first_seen.setdefault(w.strip(), float(stamp))
shown = [first_seen[a] for a in alarms if a in first_seen]
delays = [(s - m) * 1000 for s, m in zip(shown, moments)]
for i, d in enumerate(delays):
    print(f"alarm {i}: {d:7.0f} ms after its moment")
if len(shown) != len(moments):
    print(f"(saw the alarm window {len(shown)} times for {len(moments)} alarms)")
if delays:
    print(f"median {statistics.median(delays):.0f} ms, max {max(delays):.0f} ms, min {min(delays):.0f} ms over {len(delays)} alarms")
PY
fi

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
