# Shared steps of the end-to-end tests: a private X display with a window
# manager, a copy of the program in a folder of its own, and the person's
# hands (xdotool). Source it; it sets a trap that ends everything it started.
set -euo pipefail

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_PIDS=()
E2E_WORK="$(mktemp -d /tmp/tidemark-e2e.XXXXXX)"
E2E_NAME="$(basename "$0" .sh)"
mkdir -p "${TIDE_ARTIFACTS:-/tmp/tidemark-artifacts}"

e2e_cleanup() {
  local p
  for p in "${E2E_PIDS[@]:-}"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  sleep 0.2
  for p in "${E2E_PIDS[@]:-}"; do
    [ -n "$p" ] && kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  e2e_screenshot "failure" || true
  if [ -n "${DISPLAY:-}" ]; then
    echo "--- windows on $DISPLAY:" >&2
    for w in $(xdotool search --name '.' 2>/dev/null); do
      echo "$w $(xdotool getwindowname "$w" 2>/dev/null) $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' | tr -s ' \n' ' ')" >&2
    done
  fi
  if [ -n "${E2E_PROGRAM_PID:-}" ] && ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then echo "--- the program is not running" >&2; fi
  if [ -s "$E2E_WORK/program.log" ]; then echo "--- program output:" >&2; cat "$E2E_WORK/program.log" >&2; fi
  exit 1
}
pass() { echo "ok: $*"; }

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
e2e_start_display() {
  local size="${1:-1024x768x24}" fifo="$E2E_WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local num
  read -r -t 20 num <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$num"
  openbox --sm-disable >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  # (grep -c rather than -q: with pipefail, -q leaving early fails the pipe.)
  # openbox announces itself before it has finished starting, and a window
  # mapped in between is never managed: wait for the last of its start-up
  # windows, then a little more.
  local announced=0
  for _ in $(seq 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -c window >/dev/null; then
      announced=1
      if xwininfo -root -tree 2>/dev/null | grep -c OPENBOX_FOCUS_CYCLE_POPUP >/dev/null; then
        sleep 0.5
        return 0
      fi
    fi
    sleep 0.1
  done
  [ "$announced" = 1 ] || fail "openbox did not start"
  echo "openbox never showed its last start-up window; going on" >&2
}

# A program folder of its own with a copy of the program (and its sound);
# sets E2E_APP.
e2e_program_folder() {
  E2E_APP="$E2E_WORK/app"
  mkdir -p "$E2E_APP"
  cp "$TIDE_PROGRAM" "$E2E_APP/tidemarkpost"
  if [ -f "${TIDE_ALARM_WAV:-}" ]; then cp "$TIDE_ALARM_WAV" "$E2E_APP/alarm.wav"; fi
}

# Starts the program from its folder; extra arguments are env assignments.
e2e_launch() {
  (cd "$E2E_APP" && exec env XDG_RUNTIME_DIR="$E2E_WORK" "$@" ./tidemarkpost) >"$E2E_WORK/program.log" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}

e2e_running() { kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# Waits until the program ends; fails after the timeout.
e2e_wait_exit() {
  local timeout="${1:-10}"
  for _ in $(seq $((timeout * 10))); do
    e2e_running || { wait "$E2E_PROGRAM_PID" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}

# Prints the id of the first visible window whose title matches the regex,
# waiting up to the timeout (seconds).
e2e_wait_window() {
  local regex="$1" timeout="${2:-10}" id
  for _ in $(seq $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

e2e_no_window() {
  local regex="$1"
  [ -z "$(xdotool search --onlyvisible --name "$regex" 2>/dev/null || true)" ]
}

# Gives the window the focus and sends it keys (xdotool key syntax).
e2e_keys() {
  local win="$1"
  shift
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
  sleep 0.2
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.3
}

# Types text (accented letters included) into the focused window.
e2e_type() {
  xdotool type --delay 40 -- "$1"
  sleep 0.3
}

# Outer geometry of a window: prints "X Y W H".
e2e_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

e2e_screenshot() {
  [ -n "${DISPLAY:-}" ] || return 0
  import -window root "${TIDE_ARTIFACTS:-/tmp/tidemark-artifacts}/${E2E_NAME}-$1.png" 2>/dev/null || true
}

# The data file tool: make a file from rows, or print a file's rows.
datafile() { python3 "$E2E_DIR/datafile.py" "$@"; }

ini_value() {  # ini_value FILE SECTION KEY
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, section, key = sys.argv[1:]
cur = None
for raw in open(path, 'rb').read().decode('utf-8', 'replace').splitlines():
    line = raw.strip()
    if line.startswith('[') and line.endswith(']'):
        cur = line[1:-1].lower()
    elif cur == section.lower() and '=' in line and line.split('=', 1)[0].strip().lower() == key.lower():
        print(line.split('=', 1)[1].strip())
        sys.exit(0)
sys.exit(1)
PY
}

hex() { od -An -v -tx1 | tr -d ' \n'; }

# Types text key by key with time between them. Letters that are not on the
# keyboard map are typed through a key whose meaning xdotool changes for each
# of them; the program has to fetch the new map before the key arrives, and
# at a fast pace it sometimes sees the key under the map before.
e2e_type_slowly() {
  xdotool type --delay "${2:-150}" -- "$1"
  sleep 0.3
}
