#!/usr/bin/env bash
# The real program's desktop figures under Xvfb with openbox, each held
# against a bare Qt window of the same shape (build/bench/bare_window)
# measured in the same run:
#
#   idle wake-ups  the program left alone, window shown and then minimized,
#                  with no alarm, one alarm tomorrow, 1,000 alarms over the
#                  next year, and with the sync on against radicale on
#                  127.0.0.1 (its first run over before the counting; the
#                  interval at its default 15 min, so no run falls inside
#                  a window of under 15 min); all five programs run side
#                  by side
#   alarm latency  alarm's moment -> alarm window managed, ROUNDS starts of
#                  ALARMS alarms GAP s apart, the later half of the starts
#                  with the main window minimized; plus a start with an alarm
#                  missed while the program was not running
#   start-up       launch -> main window managed, empty list and 65,535 rows
#   memory         resident set after start-up; and with a notification area
#                  (trayer), the program against a bare window with a tray icon
#
#   bench/desktop.sh [PROGRAM]   (default: build/tidemarkpost)
#   IDLE=60 ROUNDS=4 ALARMS=6 GAP=10 STARTS=5 PHASES="idle latency startup"
#   BEFORE=path/to/an/earlier/tidemarkpost adds its starts to the start-up
#   rounds (printed beside the others, not in the table): a change's figure
#   against the build before it, under the same load
#   (IDLE=300 for the five-minute idle runs; the default keeps a run short)
#
# Lines starting with "@|" are rows for the summary table of tools/bench:
# @|figure|value|floor|unit|goal. Prints figures; never judges them.
set -uo pipefail
cd "$(dirname "$0")/.."
export TIDE_PROGRAM="${1:-${TIDE_PROGRAM:-$PWD/build/tidemarkpost}}"
export TIDE_ARTIFACTS="${TIDE_ARTIFACTS:-/tmp/tidemark-bench}"
BARE="${BARE:-$PWD/build/bench/bare_window}"
SPY="${SPY:-$PWD/build/bench/window_spy}"
IDLE="${IDLE:-60}"
ROUNDS="${ROUNDS:-4}"
ALARMS="${ALARMS:-6}"
GAP="${GAP:-10}"
STARTS="${STARTS:-5}"
PHASES=" ${PHASES:-idle latency startup} "
for p in "$TIDE_PROGRAM" "$BARE"; do
  [ -x "$p" ] || { echo "no program at $p (build it, or name it)"; exit 0; }
done
source tests/e2e/lib.sh
set +e   # a benchmark reports what it got; lib.sh asks for -e
ROOT="$PWD"

e2e_start_display 1024x768x24
record() { echo "@|$1|$2|$3|$4|$5"; }

# Every change of the managed windows, "STAMP RECEIVED LIST" a line: STAMP is
# the X server's time of the change (bench/window_spy), RECEIVED when the spy
# read it. On a busy machine the spy itself may wait tens of milliseconds for
# a processor; that wait is not the program's, so figures use STAMP.
spy="$E2E_WORK/clients.log"
if [ -x "$SPY" ]; then
  "$SPY" >"$spy" 2>"$E2E_WORK/spy.err" &
else
  echo "   ($SPY missing: stamping xprop's output on receipt)"
  (stdbuf -oL xprop -root -spy _NET_CLIENT_LIST | while IFS= read -r line; do echo "$EPOCHREALTIME $EPOCHREALTIME $line"; done) >"$spy" 2>/dev/null &
fi
E2E_PIDS+=($!)
for _ in $(seq 200); do [ -s "$E2E_WORK/spy.err" ] && break; sleep 0.05; done   # says how it stamps once it listens
[ -s "$E2E_WORK/spy.err" ] && sed 's/^/   /' "$E2E_WORK/spy.err"

# The moment window $1 (decimal id) first joined the managed windows after $2;
# with a third argument "received", when the spy read that change.
joined_at() {
  python3 - "$spy" "$(printf '0x%x' "$1")" "$2" "${3:-stamp}" <<'PY'
import sys
spy, wid, after, which = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
present = set()
for line in open(spy):
    stamp, _, rest = line.partition(' ')
    received, _, rest = rest.partition(' ')
    if which == "received":
        stamp = received
    ids = {w.strip() for w in rest.partition('#')[2].split(',') if w.strip()}
    if wid in ids - present and float(stamp) >= after:
        print(stamp); break
    present = ids
PY
}

# make_rows OUT KIND: none | tomorrow | year | big | missed
make_rows() {
  python3 - "$1" "$2" <<'PY'
import sys, random, datetime
sys.path.insert(0, "tests/e2e")
from datafile import make
out, kind = sys.argv[1], sys.argv[2]
now = datetime.datetime.now()
d = lambda t: t.strftime("%d.%m.%Y")
h = lambda t: t.strftime("%H:%M:%S")
if kind == "none":
    rows = [["Nakúpiť", 0, -1, "", "", ""], ["Zaplatiť", 1, 1, "", "01.01.2020", "08:00:00"]]
elif kind == "tomorrow":
    t = now + datetime.timedelta(days=1)
    rows = [["Nakúpiť", 0, 0, "", d(t), h(t)]]
elif kind == "year":
    rng = random.Random(1)
    rows = []
    for i in range(1000):
        t = now + datetime.timedelta(seconds=rng.randint(3600, 365 * 86400))
        rows.append([f"Úloha {i}", 0, 0, d(t), d(t), h(t)])
elif kind == "missed":
    t = now - datetime.timedelta(minutes=1)
    rows = [["Zmeškaný", 0, 0, "", d(t), h(t)]]
elif kind == "big":
    rng = random.Random(2)
    rows = []
    for i in range(65535):
        t = now + datetime.timedelta(days=rng.randint(-200, 400))
        rows.append([f"Úloha číslo {i} " + "x" * rng.randint(0, 40), rng.random() < 0.2, -1,
                     d(t) if rng.random() < 0.7 else "", "", ""])
make(out, rows)
PY
}

# instance NAME KIND -> a folder with the program and a data file
instance() {
  local dir="$E2E_WORK/$1"
  mkdir -p "$dir"
  cp "$TIDE_PROGRAM" "$dir/tidemarkpost"
  [ "$2" = "-" ] || make_rows "$dir/Tidemarkpost.dat" "$2"
  echo "$dir"
}
launch() {  # launch DIR COMMAND [ARGUMENTS...]; sets LAUNCHED and LAUNCH_AT
  local dir="$1"
  shift
  LAUNCH_AT=$EPOCHREALTIME
  (cd "$dir" && exec env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 "$@") >"$dir.log" 2>&1 &
  LAUNCHED=$!
  E2E_PIDS+=($LAUNCHED)
}
window_of() {  # window_of PID [SECONDS]
  local id
  for _ in $(seq $((${2:-20} * 20))); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
# Context switches per thread, "TID COUNT" a line: voluntary (the thread
# slept and was woken) and involuntary (preempted while running).
wakes() {
  local f
  for f in /proc/"$1"/task/*/status; do
    awk -v t="$(basename "$(dirname "$f")")" '/^(non)?voluntary_ctxt_switches/{n += $2} END {print t, n + 0}' "$f" 2>/dev/null
  done
}
# per_minute BEFORE AFTER SECONDS: the change over the threads alive at both
# readings (a pool thread that retires in between takes its count with it).
per_minute() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
parse = lambda text: dict(line.split() for line in text.splitlines() if line.strip())
b, a = parse(sys.argv[1]), parse(sys.argv[2])
both = set(a) & set(b)
print(f"{sum(int(a[t]) - int(b[t]) for t in both) * 60 / float(sys.argv[3]):.1f}")
PY
}
median() { python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:]]; print(f"{statistics.median(v):.1f}" if v else "nan")' "$@"; }

# --- Idle wake-ups ---------------------------------------------------------
if [[ "$PHASES" == *" idle "* ]]; then
echo "== idle wake-ups: $IDLE s shown, then $IDLE s minimized; all five side by side"
echo "   counted: voluntary + involuntary context switches of every thread"
echo "   (/proc/PID/task/*/status), per minute; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
names=(bare none tomorrow year sync)
declare -A pid win
# The synced copy talks to no session bus, so it finds no keyring and
# keeps the password for the run (a desktop's own keyring is left alone).
sync_env=(DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus")
for n in "${names[@]}"; do
  case $n in
    bare) dir="$E2E_WORK/bare"; mkdir -p "$dir"; launch "$dir" "$BARE" ;;
    sync) launch "$(instance idle-sync none)" env "${sync_env[@]}" ./tidemarkpost ;;
    *) launch "$(instance "idle-$n" "$n")" ./tidemarkpost ;;
  esac
  pid[$n]=$LAUNCHED
  win[$n]=$(window_of "$LAUNCHED") || echo "   $n: no window"
done
# The sync on through the running copy, as a person sets it up from a
# terminal, against a radicale of our own with a new list: its first run
# sends the copy's tasks up. `sync now` waits for a run and says what it did;
# the status must then name a success, else the row would count a copy that
# only retries.
sync_cli() {  # sync_cli ARGUMENTS... (standard input passed on)
  (cd "$E2E_WORK/idle-sync" && exec env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 "${sync_env[@]}" \
    timeout 60 ./tidemarkpost "$@")
}
sync_password='bench-heslo'
e2e_start_radicale bench "$sync_password"
sync_ok=""
if printf '%s\n' "$sync_password" | sync_cli sync setup "$E2E_DAV_URL" --user bench --new-list Bench >"$E2E_WORK/sync.out" 2>&1 \
   && sync_cli sync now >>"$E2E_WORK/sync.out" 2>&1 \
   && sync_cli sync status >"$E2E_WORK/sync.status" 2>&1 \
   && grep -q "zapnutá" "$E2E_WORK/sync.status" && ! grep -q "ešte nebola" "$E2E_WORK/sync.status"; then
  sync_ok=1
  echo "   sync on, after its first run:"
  sed 's/^/     /' "$E2E_WORK/sync.out" "$E2E_WORK/sync.status"
else
  echo "   the sync did not come up; its row is left out:"
  sed 's/^/     /' "$E2E_WORK/sync.out" "$E2E_WORK/sync.status" 2>/dev/null
fi
sleep 5   # let start-up settle: first paint, first save
# The run's helper threads (Qt's pool, which looked the server's name up)
# retire 30 s after their last job; counting starts once they have, so that
# the row is the time between runs, not the tail of one.
pooled() { grep -qx "Thread (pooled)" /proc/"${pid[sync]}"/task/*/comm 2>/dev/null; }
no_pooled() { ! pooled; }
[ -n "$sync_ok" ] && { e2e_poll 60 no_pooled || echo "   sync on: its pool threads are still there"; }
for phase in shown minimized; do
  declare -A before
  for n in "${names[@]}"; do before[$n]=$(wakes "${pid[$n]}"); done
  sleep "$IDLE"
  for n in "${names[@]}"; do
    per_min=$(per_minute "${before[$n]}" "$(wakes "${pid[$n]}")" "$IDLE")
    eval "idle_${phase}_$n=$per_min"
  done
  bare_v=$(eval echo "\$idle_${phase}_bare")
  echo "   $phase: bare window $bare_v/min"
  for n in none tomorrow year sync; do
    [ "$n" = sync ] && [ -z "$sync_ok" ] && continue
    v=$(eval echo "\$idle_${phase}_$n")
    case $n in
      none) label="no alarm" ;;
      tomorrow) label="one alarm tomorrow" ;;
      year) label="1,000 alarms over a year" ;;
      sync) label="sync on, between runs" ;;
    esac
    echo "   $phase: program, $label: $v/min"
    record "idle wake-ups, $phase, $label" "$v" "$bare_v" "/min" "<= floor + 1"
  done
  if [ "$phase" = shown ]; then
    for n in "${names[@]}"; do [ -n "${win[$n]:-}" ] && xdotool windowminimize "${win[$n]}"; done
    sleep 3
  fi
done
# A run inside the counting would make the row count it: say so if one came.
if [ -n "$sync_ok" ]; then
  sync_cli sync status >"$E2E_WORK/sync.after" 2>&1
  if cmp -s "$E2E_WORK/sync.status" "$E2E_WORK/sync.after"; then
    echo "   sync on: no run while counting (its status unchanged)"
  else
    echo "   sync on: its status changed while counting; the row includes a run:"
    sed 's/^/     /' "$E2E_WORK/sync.after"
  fi
fi
for n in "${names[@]}"; do stop "${pid[$n]}"; done
[ "$IDLE" -lt 300 ] && echo "   (over $IDLE s rather than five minutes, scaled to one minute)"
fi

# --- Alarm latency ---------------------------------------------------------
if [[ "$PHASES" == *" latency "* ]]; then
echo "== alarm latency: $ROUNDS starts with $ALARMS alarms each, $GAP s apart (the later half minimized)"
delays=(); delays_rx=()
held=0
app=$(instance latency -)
for round in $(seq "$ROUNDS"); do
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"   # no figure rests on one start's phase
  first=$(($(date +%s) + 6))
  rows="["
  for i in $(seq 0 $((ALARMS - 1))); do
    t=$((first + i * GAP))
    [ "$i" -gt 0 ] && rows+=", "
    rows+="[\"Alarm $i\", 0, 0, \"\", \"$(date -d "@$t" +%d.%m.%Y)\", \"$(date -d "@$t" +%H:%M:%S)\"]"
  done
  datafile make "$app/Tidemarkpost.dat" "$rows]"
  launch "$app" ./tidemarkpost
  main=$(window_of "$LAUNCHED") || { echo "   no main window"; stop "$LAUNCHED"; continue; }
  [ "$round" -gt $((ROUNDS / 2)) ] && xdotool windowminimize "$main"
  closed=0
  for i in $(seq 0 $((ALARMS - 1))); do
    moment=$((first + i * GAP))
    alarm=$(e2e_wait_window '^Alarm$' $((GAP + 10))) || { echo "   round $round: alarm $i did not come"; break; }
    at=$(joined_at "$alarm" "$((moment - 1))")
    # An alarm whose moment came while the one before was still open waits
    # for it by rule (checks never nest): not a delay of the program's.
    if python3 -c "import sys; sys.exit(0 if $closed < $moment else 1)"; then
      [ -n "$at" ] && delays+=("$(python3 -c "print(f'{($at - $moment) * 1000:.1f}')")")
      rx=$(joined_at "$alarm" "$((moment - 1))" received)
      [ -n "$rx" ] && delays_rx+=("$(python3 -c "print(f'{($rx - $moment) * 1000:.1f}')")")
    else
      held=$((held + 1))
    fi
    e2e_keys "$alarm" Return
    for _ in $(seq 100); do e2e_no_window '^Alarm$' && break; sleep 0.05; done
    closed=$EPOCHREALTIME
  done
  stop "$LAUNCHED"
done
cp "$spy" "$TIDE_ARTIFACTS/latency-clients.log"   # for a look at what the figures rest on
echo "   delays (ms): ${delays[*]}"
echo "   left out: $held alarm(s) that came due while the alarm before was still open (the harness answers slowly on a busy machine)"
if [ "${#delays[@]}" -gt 0 ]; then
  med=$(median "${delays[@]}")
  max=$(python3 -c 'import sys; print(f"{max(float(x) for x in sys.argv[1:]):.1f}")' "${delays[@]}")
  echo "   median $med ms, max $max ms over ${#delays[@]} alarms (stamped by the X server)"
  echo "   as the spy read them (its own wait included): median $(median "${delays_rx[@]}") ms; ${delays_rx[*]}"
  record "alarm latency, median of ${#delays[@]}" "$med" "" "ms" "<= 20"
  record "alarm latency, maximum" "$max" "" "ms" "<= 100"
fi
# Missed while not running: rings at the first check, 1 s after the first show.
missed=()
for round in 1 2 3; do
  make_rows "$app/Tidemarkpost.dat" missed
  launch "$app" ./tidemarkpost
  main=$(window_of "$LAUNCHED")
  alarm=$(e2e_wait_window '^Alarm$' 10)
  if [ -n "$main" ] && [ -n "$alarm" ]; then
    a=$(joined_at "$main" "$LAUNCH_AT"); b=$(joined_at "$alarm" "$LAUNCH_AT")
    [ -n "$a" ] && [ -n "$b" ] && missed+=("$(python3 -c "print(f'{($b - $a) * 1000:.0f}')")")
    e2e_keys "$alarm" Return
  fi
  stop "$LAUNCHED"
done
echo "   missed at start-up, main window managed -> alarm window managed (ms): ${missed[*]} (the check comes 1000 ms after the first show)"
[ "${#missed[@]}" -gt 0 ] && record "missed alarm at start-up, after the main window" "$(median "${missed[@]}")" "" "ms" "~1000"
fi

# --- Start-up and memory ---------------------------------------------------
if [[ "$PHASES" == *" startup "* ]]; then
echo "== start-up (launch -> main window managed by the window manager) and resident memory, $STARTS rounds"
echo "   each round starts the bare window, the empty list and 65,535 rows one after the other, so that"
echo "   the machine's load falls on all three alike; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
empty=$(instance start-empty none)
big=$(instance start-big big)
bare="$E2E_WORK/bare"
mkdir -p "$bare"
kinds="bare empty big"
if [ -n "${BEFORE:-}" ]; then
  kinds+=" before-empty before-big"
  mkdir -p "$E2E_WORK/before-empty" "$E2E_WORK/before-big"
  cp "$BEFORE" "$E2E_WORK/before-empty/tidemarkpost"
  cp "$BEFORE" "$E2E_WORK/before-big/tidemarkpost"
  make_rows "$E2E_WORK/before-big/Tidemarkpost.dat" big
fi
declare -A times rss
for s in $(seq "$STARTS"); do
  for what in $kinds; do
    case $what in
      bare) launch "$bare" "$BARE" ;;
      empty) rm -f "$empty/Tidemarkpost.dat"; launch "$empty" ./tidemarkpost ;;
      big) launch "$big" ./tidemarkpost ;;
      before-empty) rm -f "$E2E_WORK/before-empty/Tidemarkpost.dat"; launch "$E2E_WORK/before-empty" ./tidemarkpost ;;
      before-big) launch "$E2E_WORK/before-big" ./tidemarkpost ;;
    esac
    w=$(window_of "$LAUNCHED" 60) || { stop "$LAUNCHED"; continue; }
    at=$(joined_at "$w" "$LAUNCH_AT")
    [ -n "$at" ] && times[$what]+=" $(python3 -c "print(f'{($at - $LAUNCH_AT) * 1000:.1f}')")"
    sleep 2
    rss[$what]+=" $(awk '/^VmRSS/{print $2 / 1024}' /proc/"$LAUNCHED"/status)"
    stop "$LAUNCHED"
  done
done
for what in $kinds; do
  echo "   $what: start-up${times[$what]} ms (median $(median ${times[$what]})); resident${rss[$what]} MiB (median $(median ${rss[$what]}))"
done
for what in bare empty big; do
  eval "start_$what=$(median ${times[$what]})"
  eval "rss_$what=$(median ${rss[$what]})"
done
echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
record "start-up to the first window, empty list" "$start_empty" "$start_bare" "ms" "<= 1.15x"
record "start-up to the first window, 65,535 rows" "$start_big" "$start_bare" "ms" "<= 1.5x"
record "resident memory after start-up, empty list" "$rss_empty" "$rss_bare" "MiB" "<= 1.15x"
record "resident memory after start-up, 65,535 rows" "$rss_big" "$rss_bare" "MiB" "<= 1.3x"

# The same with a notification area (trayer): the program's icon against a
# bare window that shows a tray icon too (bare_window --tray), each read once
# its icon sits in trayer's panel.
echo "== resident memory with the tray icon shown (trayer), $STARTS rounds of the three"
icon_in_tray() {  # icon_in_tray CLASS
  local panel
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -1)
  [ -n "$panel" ] && xwininfo -id "$panel" -tree 2>/dev/null | grep -q "(\"$1\" "
}
e2e_start_trayer
declare -A trss
for s in $(seq "$STARTS"); do
  for what in bare empty big; do
    case $what in
      bare) launch "$bare" "$BARE" --tray; class=bare_window ;;
      empty) rm -f "$empty/Tidemarkpost.dat"; launch "$empty" ./tidemarkpost; class=tidemarkpost ;;
      big) launch "$big" ./tidemarkpost; class=tidemarkpost ;;
    esac
    if window_of "$LAUNCHED" 60 >/dev/null && e2e_poll 20 icon_in_tray "$class"; then
      sleep 2
      trss[$what]+=" $(awk '/^VmRSS/{print $2 / 1024}' /proc/"$LAUNCHED"/status)"
    else
      echo "   $what: no icon in the tray"
    fi
    stop "$LAUNCHED"
  done
done
for what in bare empty big; do
  eval "trss_$what=$(median ${trss[$what]})"
  echo "   $what with its tray icon: resident${trss[$what]} MiB"
done
e2e_stop_trayer
record "resident memory with the tray icon, empty list" "$trss_empty" "$trss_bare" "MiB" "<= 1.15x; floor: bare window with a tray icon"
record "resident memory with the tray icon, 65,535 rows" "$trss_big" "$trss_bare" "MiB" "<= 1.3x; floor: bare window with a tray icon"
fi
exit 0
