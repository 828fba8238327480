# Shared steps of the end-to-end tests: a private X display with a window
# manager, a copy of the program in a folder of its own, and the person's
# hands (xdotool). Source it; it sets a trap that ends everything it started,
# and one that ends the test at the first command that fails.
#
# A script runs on its own from the repository (bash tests/e2e/test_x.sh):
# every path has a default next to the build folder.
set -Eeuo pipefail
# A command substitution stops at its first failing command too.
shopt -s inherit_errexit

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_REPO="$(cd "$E2E_DIR/../.." && pwd)"
: "${TIDE_BUILD:=$E2E_REPO/build}"
: "${TIDE_PROGRAM:=$TIDE_BUILD/tidemarkpost}"
: "${TIDE_ALARM_WAV:=$TIDE_BUILD/alarm.wav}"
: "${TIDE_E2E_LIB:=$E2E_DIR/lib.sh}"
: "${TIDE_FIXTURES:=$E2E_REPO/tests/fixtures}"
: "${TIDE_ARTIFACTS:=$TIDE_BUILD/test-artifacts}"
export TIDE_BUILD TIDE_PROGRAM TIDE_ALARM_WAV TIDE_E2E_LIB TIDE_FIXTURES TIDE_ARTIFACTS

E2E_PIDS=()
E2E_WORK="$(mktemp -d /tmp/tidemark-e2e.XXXXXX)"
E2E_NAME="$(basename "$0" .sh)"
mkdir -p "$TIDE_ARTIFACTS"

# Qt starts each of its messages with its type and category, so that a
# warning stands out from anything else the program prints. Every start of
# the program gets this environment (a test that starts it itself passes
# "${E2E_PROGRAM_ENV[@]}" to env): its own runtime folder, and Qt's
# messages tagged and on stderr, never in a journal.
E2E_QT_MESSAGE_PATTERN='[qt %{type}] %{category}: %{message}'
E2E_PROGRAM_ENV=(XDG_RUNTIME_DIR="$E2E_WORK" QT_MESSAGE_PATTERN="$E2E_QT_MESSAGE_PATTERN" QT_FORCE_STDERR_LOGGING=1)

# A Qt warning, critical or fatal message from the program fails the test
# unless its first line, as "TYPE CATEGORY: MESSAGE", matches one of these
# extended regular expressions whole: what the test machine makes Qt say,
# not the program's fault.
E2E_ALLOWED_WARNINGS=(
)
# A test that makes the program warn on purpose adds what it expects here
# (in the same form) before it starts the program.
E2E_EXPECTED_WARNINGS=()
# The output of each start of the program (e2e_launch, e2e_watch_log),
# checked when the program ends and when the test does.
E2E_PROGRAM_LOGS=()
E2E_WARNINGS_SHOWN=()

# Window titles, as regular expressions for xdotool search.
E2E_TITLE_MAIN='^Tidemarkpost [0-9]'
E2E_TITLE_QUESTION='^Tidemarkpost$'      # the exit question and other message boxes
E2E_TITLE_IO_ERROR='^I/O Error$'
E2E_TITLE_ALARM='^Alarm$'
E2E_TITLE_NEW='^Nová úloha$'
E2E_TITLE_EDIT='^Editovať úlohu$'
E2E_TITLE_DELETE='^Vymazanie$'
E2E_TITLE_SETTINGS='^Nastavenie$'

# Places in the main window, in pixels from its client area's top left at
# scale 1: the list starts below the toolbar, its rows below the header.
E2E_TOOLBAR_HEIGHT=31
E2E_HEADER_HEIGHT=20
E2E_ROW_MIDDLE=8          # from a row's top
E2E_CHECK_BOX_X=10        # the first column's check box
E2E_ROW_TEXT_X=80         # a row's text, clear of its check box
E2E_SETTINGS_BUTTON_X=92  # the tool bar's fifth button (settings)
E2E_SETTINGS_BUTTON_Y=15

# How long to wait for what a person would see happen soon. Generous: the
# machine may be busy, and a wait ends as soon as the thing is there.
E2E_TIMEOUT="${E2E_TIMEOUT:-20}"

e2e_cleanup() {
  local rc=$? p warned=""
  # Everything else ends before the display does: a program whose display
  # goes first says that the X11 connection broke.
  for p in "${E2E_PIDS[@]:-}"; do
    [ -n "$p" ] && [ "$p" != "${E2E_XVFB_PID:-}" ] && kill "$p" 2>/dev/null || true
  done
  e2e_poll 5 e2e_all_ended || true
  for p in "${E2E_PIDS[@]:-}"; do
    [ -n "$p" ] && [ "$p" != "${E2E_XVFB_PID:-}" ] && kill -9 "$p" 2>/dev/null || true
  done
  if [ -n "${E2E_XVFB_PID:-}" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    e2e_poll 2 e2e_display_ended || kill -9 "$E2E_XVFB_PID" 2>/dev/null || true
  fi
  # Every start's output is kept with the test's artifacts.
  local kept="$TIDE_ARTIFACTS/$E2E_NAME.program-logs"
  rm -rf "$kept"
  if [ "${#E2E_PROGRAM_LOGS[@]}" -gt 0 ]; then
    mkdir -p "$kept"
    cp "${E2E_PROGRAM_LOGS[@]}" "$kept/" 2>/dev/null || true
  fi
  if ! e2e_check_warnings "${E2E_PROGRAM_LOGS[@]}"; then warned=1; fi
  rm -rf "$E2E_WORK"
  if [ -n "$warned" ] && [ "$rc" = 0 ]; then
    echo "FAIL: the program printed Qt messages the test does not expect" >&2
    exit 1
  fi
}
trap e2e_cleanup EXIT
# Whether every process the test started but the display has ended.
e2e_all_ended() {
  local p
  for p in "${E2E_PIDS[@]:-}"; do
    [ -z "$p" ] || [ "$p" = "${E2E_XVFB_PID:-}" ] || ! kill -0 "$p" 2>/dev/null || return 1
  done
}
e2e_display_ended() { ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; }

fail() {
  trap - ERR
  echo "FAIL: $*" >&2
  e2e_screenshot "failure" || true
  if [ -n "${DISPLAY:-}" ]; then
    echo "--- windows on $DISPLAY:" >&2
    local w
    for w in $(xdotool search --name '.' 2>/dev/null || true); do
      echo "$w $(xdotool getwindowname "$w" 2>/dev/null) $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' | tr -s ' \n' ' ')" >&2
    done
    echo "--- active window: $(xdotool getactivewindow 2>/dev/null || echo none)" >&2
  fi
  if [ -n "${E2E_PROGRAM_PID:-}" ] && ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
    echo "--- the program is not running" >&2
  elif [ -n "${E2E_PROGRAM_PID:-}" ]; then
    # A program that does not answer: what each of its threads waits for.
    echo "--- the program's threads (name, state, kernel wait):" >&2
    local t
    for t in /proc/"$E2E_PROGRAM_PID"/task/*; do
      echo "$(cat "$t/comm" 2>/dev/null) $(cut -d' ' -f3 "$t/stat" 2>/dev/null) $(cat "$t/wchan" 2>/dev/null)" >&2
    done
  fi
  if [ -n "${E2E_WM_PID:-}" ] && ! kill -0 "$E2E_WM_PID" 2>/dev/null; then echo "--- openbox is not running" >&2; fi
  local log
  for log in "${E2E_PROGRAM_LOGS[@]}"; do
    if [ -s "$log" ]; then echo "--- program output ($(basename "$log")):" >&2; cat "$log" >&2; fi
  done
  if [ -s "$E2E_WORK/pulse.log" ]; then echo "--- sound server output:" >&2; cat "$E2E_WORK/pulse.log" >&2; fi
  exit 1
}
pass() { echo "ok: $*"; }

# Any command that fails outside a condition ends the test. Inside a command
# substitution only the subshell ends; the shell that waits for it then fails
# in turn and reports with its own command.
e2e_on_error() {
  local rc="$1" line="$2" cmd="$3" where=""
  # A script that turned -e off (a benchmark) judges failures itself.
  [[ $- == *e* ]] || return 0
  local i
  for ((i = 1; i < ${#FUNCNAME[@]}; i++)); do
    where+=" ${FUNCNAME[$i]}@$(basename "${BASH_SOURCE[$i]}"):${BASH_LINENO[$((i - 1))]}"
  done
  if [ "$BASH_SUBSHELL" -gt 0 ]; then
    echo "command failed (exit $rc) in a subshell, line $line: $cmd" >&2
    trap - ERR
    exit "$rc"
  fi
  fail "command failed (exit $rc) at line $line: $cmd  [called from:$where]"
}
trap 'e2e_on_error "$?" "$LINENO" "$BASH_COMMAND"' ERR

# Milliseconds on a clock that does not stop for a busy machine.
e2e_now_ms() { local t="${EPOCHREALTIME//[!0-9]/}"; echo $((10#$t / 1000)); }

# e2e_poll SECONDS COMMAND...: runs the command until it succeeds; returns 1
# when it has not by the deadline.
e2e_poll() {
  local timeout="$1"
  shift
  local deadline=$(($(e2e_now_ms) + timeout * 1000))
  while true; do
    "$@" && return 0
    [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
e2e_start_display() {
  local size="${1:-1024x768x24}" fifo="$E2E_WORK/displayfd"
  mkfifo "$fifo"
  # -noreset: an X server that loses its last client starts afresh, and
  # with it the keyboard map; the letters are put on keys while no other
  # client is connected, and openbox may end and be started again.
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  E2E_PIDS+=($E2E_XVFB_PID)
  local num
  read -r -t 30 num <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$num"
  e2e_keyboard_letters
  local attempt
  for attempt in 1 2; do
    openbox --sm-disable >/dev/null 2>&1 &
    E2E_WM_PID=$!
    E2E_PIDS+=($E2E_WM_PID)
    # openbox announces itself before it has finished starting, and a window
    # mapped in between is never managed: wait for the last of its start-up
    # windows, then a little more.
    e2e_poll 30 e2e_wm_announced || fail "openbox did not start"
    if e2e_poll 30 e2e_wm_started; then
      sleep 0.5
      return 0
    fi
    # Seen under heavy load; no window then ever became active. An openbox
    # that ended is started once more.
    if kill -0 "$E2E_WM_PID" 2>/dev/null; then
      echo "openbox never showed its last start-up window (running); going on" >&2
      return 0
    fi
    echo "openbox never showed its last start-up window (ended)" >&2
  done
  echo "openbox ended twice while starting; going on" >&2
}
e2e_wm_announced() {
  local out
  out=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) && [[ $out == *window* ]]
}
e2e_wm_started() {
  local out
  out=$(xwininfo -root -tree 2>/dev/null) && [[ $out == *OPENBOX_FOCUS_CYCLE_POPUP* ]]
}

# Puts the accented letters of Slovak on keys of their own, before any
# program starts. A letter that is on no key is typed through a key whose
# meaning xdotool changes on the fly, and a busy program that has not fetched
# the new map yet sees the key as it was: the letter is lost. Each entry is
# the letter, its keysym and its capital's keysym.
E2E_LETTERS=(á:aacute:Aacute ä:adiaeresis:Adiaeresis č:ccaron:Ccaron ď:dcaron:Dcaron
  é:eacute:Eacute í:iacute:Iacute ĺ:lacute:Lacute ľ:lcaron:Lcaron ň:ncaron:Ncaron
  ó:oacute:Oacute ô:ocircumflex:Ocircumflex ŕ:racute:Racute š:scaron:Scaron
  ť:tcaron:Tcaron ú:uacute:Uacute ý:yacute:Yacute ž:zcaron:Zcaron)
e2e_keyboard_letters() {
  local keymap map="" i keysyms
  local -a free
  keymap=$(xmodmap -pke)
  mapfile -t free < <(awk 'NF == 3 && $2 > 8 { print $2 }' <<<"$keymap")
  [ "${#free[@]}" -ge "${#E2E_LETTERS[@]}" ] || fail "only ${#free[@]} free keys for ${#E2E_LETTERS[@]} letters"
  for i in "${!E2E_LETTERS[@]}"; do
    keysyms=${E2E_LETTERS[$i]#*:}
    map+="keycode ${free[$i]} = ${keysyms%%:*} ${keysyms#*:}"$'\n'
  done
  xmodmap - <<<"$map"
  # xmodmap reports no failure when the server drops the map.
  keymap=$(xmodmap -pke)
  for i in "${!E2E_LETTERS[@]}"; do
    keysyms=${E2E_LETTERS[$i]#*:}
    grep -Eq "^keycode +${free[$i]} = ${keysyms%%:*} ${keysyms#*:}( |$)" <<<"$keymap" \
      || fail "the keyboard map did not keep ${keysyms%%:*} on key ${free[$i]}"
  done
}

# Fails unless every letter of the text outside ASCII is on a key of its own
# (E2E_LETTERS): xdotool would type it through a changed key, and a busy
# program may lose it.
e2e_typeable() {
  local LC_ALL=C.UTF-8
  local rest="${1//[[:ascii:]]/}" c entry
  while [ -n "$rest" ]; do
    c=${rest:0:1}
    rest=${rest:1}
    for entry in "${E2E_LETTERS[@]}"; do
      [ "${entry%%:*}" = "$c" ] || [ "${entry%%:*}" = "${c,,}" ] && continue 2
    done
    fail "'$c' is on no key of its own: add it to E2E_LETTERS"
  done
}

# A program folder of its own with a copy of the program (and its sound);
# sets E2E_APP, E2E_DAT and E2E_INI.
e2e_program_folder() {
  [ -x "$TIDE_PROGRAM" ] || fail "no program at $TIDE_PROGRAM (build it first)"
  E2E_APP="$E2E_WORK/app"
  E2E_DAT="$E2E_APP/Tidemarkpost.dat"
  E2E_INI="$E2E_APP/Tidemarkpost.ini"
  mkdir -p "$E2E_APP"
  cp "$TIDE_PROGRAM" "$E2E_APP/tidemarkpost"
  if [ -f "${TIDE_ALARM_WAV:-}" ]; then cp "$TIDE_ALARM_WAV" "$E2E_APP/alarm.wav"; fi
}

# e2e_watch_log FILE: the output of a start of the program that the test
# made itself (with "${E2E_PROGRAM_ENV[@]}"); its Qt messages are checked
# when the test ends.
e2e_watch_log() { E2E_PROGRAM_LOGS+=("$1"); }

# Prints the Qt warnings, criticals and fatal messages in the output that
# are neither allowed nor expected, each with the lines after it up to Qt's
# next message (the rest of a message of several lines).
e2e_unexpected_warnings() {
  local line message re whole showing=""
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line == "[qt "* ]]; then
      showing=""
      [[ $line =~ ^\[qt\ (warning|critical|fatal)\]\ (.*) ]] || continue
      message="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
      for re in "${E2E_ALLOWED_WARNINGS[@]}" "${E2E_EXPECTED_WARNINGS[@]}"; do
        whole="^($re)\$"
        [[ $message =~ $whole ]] && continue 2
      done
      showing=1
      printf '%s\n' "$line"
    elif [ -n "$showing" ]; then
      printf '  %s\n' "$line"
    fi
  done <"$1"
}

# e2e_check_warnings LOG...: returns 1, after printing them, when the logs
# hold Qt messages no one expects. Each log is shown once.
e2e_check_warnings() {
  local log out shown status=0
  for log in "$@"; do
    [ -f "$log" ] || continue
    for shown in "${E2E_WARNINGS_SHOWN[@]}"; do
      [ "$shown" != "$log" ] || continue 2
    done
    out=$(e2e_unexpected_warnings "$log")
    [ -n "$out" ] || continue
    E2E_WARNINGS_SHOWN+=("$log")
    printf -- '--- unexpected Qt messages in %s:\n%s\n' "$(basename "$log")" "$out" >&2
    status=1
  done
  return "$status"
}

# Starts the program from its folder; extra arguments are env assignments.
# Each start writes a log of its own; program.log is the latest.
e2e_launch() {
  E2E_PROGRAM_LOG="$E2E_WORK/program-$((${#E2E_PROGRAM_LOGS[@]} + 1)).log"
  e2e_watch_log "$E2E_PROGRAM_LOG"
  ln -sfn "$(basename "$E2E_PROGRAM_LOG")" "$E2E_WORK/program.log"
  (cd "$E2E_APP" && exec env "${E2E_PROGRAM_ENV[@]}" "$@" ./tidemarkpost) >"$E2E_PROGRAM_LOG" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}

e2e_running() { kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }
e2e_not_running() { ! e2e_running; }

# Waits until the program ends; fails after the timeout, or when it printed
# a Qt message no one expects.
e2e_wait_exit() {
  e2e_poll "${1:-$E2E_TIMEOUT}" e2e_not_running || fail "the program did not end"
  wait "$E2E_PROGRAM_PID" 2>/dev/null || true
  e2e_check_warnings "${E2E_PROGRAM_LOG:-}" || fail "the program printed Qt messages the test does not expect"
}

# Prints the id of the first visible window whose title matches the regex;
# returns 1 when there is none.
e2e_find_window() {
  local ids
  ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || return 1
  [ -n "$ids" ] || return 1
  echo "${ids%%$'\n'*}"
}

# Prints the id of the first visible window whose title matches the regex,
# waiting up to the timeout (seconds).
e2e_wait_window() {
  local regex="$1" timeout="${2:-$E2E_TIMEOUT}"
  e2e_poll "$timeout" e2e_find_window "$regex"
}

e2e_no_window() { ! e2e_find_window "$1" >/dev/null; }

# Waits until no visible window's title matches; fails with the message.
e2e_wait_no_window() {
  local regex="$1" message="$2"
  e2e_poll "$E2E_TIMEOUT" e2e_no_window "$regex" || fail "$message"
}

# Whether the window is the active one and holds the keyboard focus.
e2e_is_active() {
  local active focus
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
  [ "$active" = "$1" ] && [ "$focus" = "$1" ]
}

# Gives the window the focus, asking again while it does not have it; fails
# when it never gets it.
e2e_activate() {
  local win="$1" deadline
  deadline=$(($(e2e_now_ms) + E2E_TIMEOUT * 1000))
  while ! e2e_is_active "$win"; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] \
      || fail "window $win ($(xdotool getwindowname "$win" 2>/dev/null || echo gone)) never became active"
    xdotool windowactivate "$win" >/dev/null 2>&1 || xdotool windowfocus "$win" >/dev/null 2>&1 || true
    e2e_poll 2 e2e_is_active "$win" || true
  done
}

# Gives the window the focus and sends it keys (xdotool key syntax).
e2e_keys() {
  local win="$1"
  shift
  e2e_activate "$win"
  xdotool key --clearmodifiers --delay 60 "$@"
}

# Types text into the window; accented letters must be among E2E_LETTERS.
e2e_type() {
  e2e_typeable "$2"
  e2e_activate "$1"
  xdotool type --delay 40 -- "$2"
}

# Ends the program the way a person does: Alt+F4 on the main window, then the
# exit question answered with Return, then the program gone.
e2e_exit() {
  local main="$1" box
  e2e_keys "$main" alt+F4
  box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no exit question"
  e2e_keys "$box" Return
  e2e_wait_exit
}

# Watches the window manager's list of managed windows and notes, with the
# time it arrives, each change; e2e_joined_ms then tells when a window was
# mapped and managed without depending on how often a test looks.
e2e_watch_clients() {
  E2E_CLIENTS_LOG="$E2E_WORK/clients.log"
  : >"$E2E_CLIENTS_LOG"
  (stdbuf -oL xprop -root -spy _NET_CLIENT_LIST 2>/dev/null | while IFS= read -r line; do
     echo "${EPOCHREALTIME//[!0-9]/} $line"
   done) >>"$E2E_CLIENTS_LOG" &
  E2E_PIDS+=($!)
  # The first line is the list as it is now: from then on nothing is missed.
  e2e_poll "$E2E_TIMEOUT" test -s "$E2E_CLIENTS_LOG" || fail "xprop does not watch the client list"
}

# Milliseconds (e2e_now_ms's clock) at which the window last joined the list
# of managed windows; returns 1 when it never did.
e2e_joined_ms() {
  python3 - "$E2E_CLIENTS_LOG" "$1" <<'PY'
import sys
path, win = sys.argv[1], int(sys.argv[2], 0)
present, joined = set(), None
for line in open(path):
    stamp, _, rest = line.partition(" ")
    ids = {int(w, 16) for w in rest.partition("#")[2].replace(",", " ").split()}
    if win in ids and win not in present:
        joined = int(stamp) // 1000
    present = ids
if joined is None:
    sys.exit(1)
print(joined)
PY
}

# The window's place in the window manager's stacking order, bottom first;
# -1 when it is not listed.
e2e_stack_position() {
  local i=0 w list
  list=$(xprop -root _NET_CLIENT_LIST_STACKING)
  for w in $(sed 's/.*#//; s/,/ /g' <<<"$list"); do
    [ $((w)) -eq "$1" ] && { echo "$i"; return 0; }
    i=$((i + 1))
  done
  echo -1
}

# Outer geometry of a window: prints "X Y W H".
e2e_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# e2e_click_first_row WIN X [SCALE]: a click on the list's first row, X
# pixels from the window's left edge (both at scale 1).
e2e_click_first_row() {
  local win="$1" col="$2" scale="${3:-1}" x y _w _h
  read -r x y _w _h < <(e2e_geometry "$win")
  xdotool mousemove "$((x + col * scale))" \
    "$((y + (E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + E2E_ROW_MIDDLE) * scale))" click 1
}

# Number of colours in the list below its header, in its left half: one when
# no row is drawn there.
e2e_list_colours() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  local top=$((E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT + 4))
  import -window root -crop "$((w / 2))x$((h - top - 5))+$((x + 2))+$((y + top))" +repage png:- 2>/dev/null \
    | convert png:- -format '%k' info:
}

e2e_screenshot() {
  [ -n "${DISPLAY:-}" ] || return 0
  import -window root "$TIDE_ARTIFACTS/${E2E_NAME}-$1.png" 2>/dev/null || true
}

# The data file tool: make a file from rows, or ask about a file's rows.
datafile() { python3 "$E2E_DIR/datafile.py" "$@"; }

ini_value() { datafile ini "$@"; }  # ini_value FILE SECTION KEY

hex() { od -An -v -tx1 | tr -d ' \n'; }

# Starts trayer as the notification area (an XEmbed tray host) at the top
# right; sets E2E_TRAYER_PID. Its panel reserves its height at the top of the
# screen, so the work area starts below it.
e2e_start_trayer() {
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --SetPartialStrut true --expand true >/dev/null 2>&1 &
  E2E_TRAYER_PID=$!
  E2E_PIDS+=($E2E_TRAYER_PID)
  e2e_poll "$E2E_TIMEOUT" e2e_tray_manager || fail "trayer did not take the tray"
}
e2e_stop_trayer() {
  kill "$E2E_TRAYER_PID" 2>/dev/null || true
  wait "$E2E_TRAYER_PID" 2>/dev/null || true
  e2e_poll "$E2E_TIMEOUT" e2e_no_tray_manager || fail "the tray is still owned after trayer ended"
}
# Whether trayer's panel is there (it takes the tray as it makes the panel,
# and gives it up as its connection closes).
e2e_tray_manager() { [ -n "$(xdotool search --name '^panel$' 2>/dev/null)" ]; }
e2e_no_tray_manager() { ! e2e_tray_manager; }

# Prints "ID X Y W H" of the program's icon embedded in trayer's panel;
# returns 1 when it is not there.
e2e_tray_icon() {
  local panel line
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -1) || return 1
  [ -n "$panel" ] || return 1
  line=$(xwininfo -id "$panel" -tree 2>/dev/null | grep -m1 '("tidemarkpost" "Tidemarkpost")') || return 1
  # 0x600006 "Tidemarkpost": ("tidemarkpost" "Tidemarkpost")  22x22+0+0  +1001+1
  awk '{ split($(NF-1), g, /[x+]/); split($NF, a, /\+/); print $1, a[2], a[3], g[1], g[2] }' <<<"$line"
}

# A click with the given button (1 left, 3 right) on the icon's centre.
e2e_click_tray_icon() {
  local icon _id x y w h
  icon=$(e2e_poll "$E2E_TIMEOUT" e2e_tray_icon) || fail "no icon in the tray"
  read -r _id x y w h <<<"$icon"
  xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click "${1:-1}"
}

# Whether the window is among the window manager's managed windows.
e2e_managed() { xprop -root _NET_CLIENT_LIST | tr ',#' '  ' | grep -qiw "$(printf '0x%x' "$1")"; }

# Whether a window asks for a fixed dialog's frame and the window manager
# took it so: Motif hints that name their functions and leave out minimize
# and maximize, one size only (least = largest), and neither resizing nor
# maximizing among the allowed actions. openbox still offers minimize (and
# draws an inert maximize box beside it): no hint takes that away there.
e2e_fixed_dialog() {
  local motif size allowed flags functions decorations
  motif=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null) || return 1
  read -r flags functions decorations _ <<<"$(sed 's/.*= //; s/,/ /g' <<<"$motif")"
  [[ -n $decorations ]] || return 1
  # flags: 1 functions given, 2 decorations given; functions: 1 all,
  # 8 minimize, 16 maximize; decorations: 1 all, 32 minimize, 64 maximize.
  (( (flags & 3) == 3 && (functions & 25) == 0 && (decorations & 97) == 0 )) || return 1
  size=$(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null) || return 1
  [[ $size =~ minimum\ size:\ ([0-9]+\ by\ [0-9]+) ]] || return 1
  [[ $size == *"maximum size: ${BASH_REMATCH[1]}"* ]] || return 1
  allowed=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null) || return 1
  [[ $allowed == *_NET_WM_ACTION_CLOSE* && $allowed != *MAXIMIZE* && $allowed != *_NET_WM_ACTION_RESIZE* ]]
}
# Fails unless the window shows a fixed dialog's frame (e2e_fixed_dialog).
e2e_expect_fixed_dialog() {
  e2e_poll "$E2E_TIMEOUT" e2e_fixed_dialog "$1" \
    || fail "$2 is not framed as a fixed dialog: $(xprop -id "$1" _MOTIF_WM_HINTS WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS 2>&1 | tr -s '\n\t' '  ')"
}

# e2e_open_settings MAIN [SCALE [TITLE]]: opens the settings dialog with the
# tool bar's button and prints the dialog's id; returns 1 when it never shows.
e2e_open_settings() {
  local main="$1" scale="${2:-1}" title="${3:-$E2E_TITLE_SETTINGS}" x y _w _h
  e2e_activate "$main"
  read -r x y _w _h < <(e2e_geometry "$main")
  xdotool mousemove "$((x + E2E_SETTINGS_BUTTON_X * scale))" "$((y + E2E_SETTINGS_BUTTON_Y * scale))" click 1
  e2e_wait_window "$title"
}

# A PulseAudio server of our own whose default sink is a null sink, reachable
# only through a folder of ours. The program and the tools below reach it
# with E2E_PULSE_ENV (pass "${E2E_PULSE_ENV[@]}" to e2e_launch).
# The sound goes over the socket, not shared memory: a server that hands one
# client's memfd blocks on to a recording of its sink can fail an assertion
# and end when the player goes ("non-registered memfd ID", seen here).
e2e_start_pulse() {
  local run="$E2E_WORK/pulse"
  mkdir -p "$run/runtime" "$run/home"
  chmod 700 "$run/runtime"
  E2E_PULSE_ENV=(HOME="$run/home" PULSE_SERVER="unix:$run/runtime/pulse/native")
  env HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=e2e_sink" >"$E2E_WORK/pulse.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_poll 30 e2e_pactl info >/dev/null || { cat "$E2E_WORK/pulse.log" >&2; fail "pulseaudio does not answer"; }
  e2e_pactl set-default-sink e2e_sink
}
e2e_pactl() { env "${E2E_PULSE_ENV[@]}" pactl "$@"; }

# Whether something plays into the sink now (a recording is no sink input).
e2e_sound_playing() { [ -n "$(e2e_pactl list short sink-inputs)" ]; }
e2e_no_sound_playing() { ! e2e_sound_playing; }

# Records the null sink's monitor into a wave file until e2e_stop_recording;
# returns once the recording keeps pace with the clock (until a low-latency
# client is attached the null sink runs ahead of it).
e2e_start_recording() {
  E2E_RECORDING="$1"
  env "${E2E_PULSE_ENV[@]}" parecord --latency-msec=10 --device=e2e_sink.monitor --file-format=wav "$1" &
  E2E_RECORDER_PID=$!
  E2E_PIDS+=($E2E_RECORDER_PID)
  e2e_poll "$E2E_TIMEOUT" e2e_file_over "$1" 20000 || fail "the recording does not start"
}
e2e_file_over() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt "$2" ]; }
e2e_stop_recording() {
  kill -INT "$E2E_RECORDER_PID"
  wait "$E2E_RECORDER_PID" 2>/dev/null || true
  cp "$E2E_RECORDING" "$TIDE_ARTIFACTS/${E2E_NAME}-$(basename "$E2E_RECORDING")"
}

# Checks a recording: analyse_clip.py's options (lengths, bands, silence).
e2e_analyse() { python3 "$E2E_DIR/analyse_clip.py" "$@"; }

# e2e_cli ARGS...: the program's copy run as a command from a terminal
# (`e2e_cli add TEXT`), beside a running copy or on its own; what it prints
# lands in $E2E_WORK/cli.out and cli.err, and its exit code is returned. A
# command that does not end is ended after a while (exit 124).
e2e_cli() {
  (cd "$E2E_APP" && exec env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 timeout 30 ./tidemarkpost "$@") \
    >"$E2E_WORK/cli.out" 2>"$E2E_WORK/cli.err"
}
# The single-copy socket of the program folder: named from a hash of the
# data file's real path, in the runtime folder.
e2e_socket() { echo "$E2E_WORK/tidemarkpost-$(printf %s "$(realpath -m "$E2E_DAT")" | sha256sum | cut -c1-32)"; }

# e2e_start_radicale [USER PASSWORD]: Debian's radicale on 127.0.0.1 and a
# free port, serving a folder of the test's own; with a user and password,
# it takes only those (else any). Sets E2E_DAV_URL (http://127.0.0.1:PORT/).
e2e_start_radicale() {
  local dir="$E2E_WORK/radicale" port attempt auth="type = none"
  mkdir -p "$dir"
  if [ $# -ge 2 ]; then
    printf '%s:%s\n' "$1" "$2" >"$dir/users"
    auth=$(printf 'type = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain' "$dir/users")
  fi
  # Another program may take the port between the probe and radicale's bind.
  for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf '[server]\nhosts = 127.0.0.1:%s\n[auth]\n%s\n[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n' \
      "$port" "$auth" "$dir/data" >"$dir/config"
    radicale -C "$dir/config" >"$dir/log" 2>&1 &
    E2E_RADICALE_PID=$!
    E2E_PIDS+=($E2E_RADICALE_PID)
    E2E_DAV_URL="http://127.0.0.1:$port/"
    if e2e_poll 30 e2e_dav_listening "$port"; then return 0; fi
    kill "$E2E_RADICALE_PID" 2>/dev/null || true
  done
  fail "radicale did not start: $(cat "$dir/log")"
}
e2e_dav_listening() { kill -0 "$E2E_RADICALE_PID" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
