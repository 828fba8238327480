#!/usr/bin/env bash
# 200 adds from 4 shells at once, first with no copy running (each command
# takes the folder's lock in turn), then beside a running copy (each goes
# over the socket): the file then holds every one of them exactly once and
# the tasks that were there before as they were.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

SHELLS=4
EACH=50
# A generous bound on a round: a command that waits for ever fails the test.
ROUND_LIMIT=240

e2e_program_folder
dat=$E2E_DAT
datafile make "$dat" "[[\"Zaplatiť nájom\", 0, -1, \"$(date -d '+5 days' +%d.%m.%Y)\", \"\", \"\"],
  [\"Kúpiť mlieko\", 1, -1, \"\", \"\", \"\"], [\"Prečítať knihu\", 0, -1, \"\", \"\", \"\"]]"

# One shell's adds, one after the other; a failure is noted, not fatal, so
# that every shell runs to its end.
adds() {
  local round="$1" shell="$2" i rc
  for ((i = 1; i <= EACH; i++)); do
    rc=0
    (cd "$E2E_APP" && exec env XDG_RUNTIME_DIR="$E2E_WORK" LC_ALL=sk_SK.UTF-8 timeout 60 \
      ./tidemarkpost add "Súbeh $round $shell-$i") >/dev/null 2>>"$E2E_WORK/stderr.$round.$shell" || rc=$?
    [ "$rc" = 0 ] || echo "add $shell-$i ended with $rc: $(tail -1 "$E2E_WORK/stderr.$round.$shell")" >>"$E2E_WORK/failures.$round"
  done
}
alive() { local p; for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }
none_alive() { ! alive "$@"; }
new_rows() { datafile column "$dat" caption | grep -c "^Súbeh $1 " || true; }
new_rows_are() { [ "$(new_rows "$1")" = "$2" ]; }

# round NAME: the adds from every shell at once; then the file's rows are
# those before and the 200 new ones.
round() {
  local name="$1" before pids=() s started took
  before=$(datafile dump "$dat" | sort)
  : >"$E2E_WORK/failures.$name"
  started=$(e2e_now_ms)
  for ((s = 1; s <= SHELLS; s++)); do
    adds "$name" "$s" &
    pids+=($!)
    E2E_PIDS+=($!)
  done
  e2e_poll "$ROUND_LIMIT" none_alive "${pids[@]}" || fail "$name: the adds did not end in $ROUND_LIMIT s"
  took=$(($(e2e_now_ms) - started))
  [ ! -s "$E2E_WORK/failures.$name" ] || fail "$name: $(head -20 "$E2E_WORK/failures.$name")"
  ! cat "$E2E_WORK/stderr.$name".* | grep . || fail "$name: the adds said the above on standard error"
  # A running copy saves each change as it comes, a moment later.
  e2e_poll "$E2E_TIMEOUT" new_rows_are "$name" $((SHELLS * EACH)) || fail "$name: $(new_rows "$name") new rows in the file"
  local want got
  want=$(for ((s = 1; s <= SHELLS; s++)); do for ((i = 1; i <= EACH; i++)); do echo "Súbeh $name $s-$i"; done; done | sort)
  got=$(datafile column "$dat" caption | grep "^Súbeh $name " | sort)
  [ "$got" = "$want" ] || fail "$name: the new rows differ: $(diff <(echo "$want") <(echo "$got") | head -10)"
  got=$(datafile dump "$dat" | grep -v "^\[\"Súbeh $name " | sort)
  [ "$got" = "$before" ] || fail "$name: the other rows changed: $(diff <(echo "$before") <(echo "$got") | head -10)"
  pass "$name: $((SHELLS * EACH)) adds from $SHELLS shells in $took ms, each once, nothing else changed"
}

# No copy running, and no display: the commands share the folder's lock.
unset DISPLAY WAYLAND_DISPLAY
round alone

# Beside the running copy.
e2e_start_display 1024x768x24
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
round running
e2e_running || fail "the program ended during the adds"
e2e_cli list || fail "list ended with $?: $(cat "$E2E_WORK/cli.err")"
[ "$(wc -l <"$E2E_WORK/cli.out")" = $((3 + 2 * SHELLS * EACH)) ] || fail "list gives $(wc -l <"$E2E_WORK/cli.out") lines"
e2e_screenshot running
e2e_exit "$main"
[ "$(datafile count "$dat")" = $((3 + 2 * SHELLS * EACH)) ] || fail "at exit the file holds $(datafile count "$dat") rows"
pass "the running copy lists all of them and keeps them at exit"
