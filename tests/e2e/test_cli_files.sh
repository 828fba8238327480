#!/usr/bin/env bash
# The command line with no copy running and no display at all (over SSH,
# from cron): an add writes the data file as the editor would, `list` shows
# it, and each kind of mistake ends with its exit code and a message,
# leaving the file as it was.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

unset DISPLAY WAYLAND_DISPLAY
e2e_program_folder
dat=$E2E_DAT
datafile make "$dat" '[["Zaplatiť nájom", 0, -1, "", "", ""], ["Kúpiť mlieko", 1, -1, "", "", ""]]'

due_iso=$(date -d '+3 days' +%F)
rc=0
e2e_cli add "Zavolať do banky" --due "$due_iso" || rc=$?
[ "$rc" = 0 ] || fail "add with no copy running ended with $rc: $(cat "$E2E_WORK/cli.err")"
[ ! -s "$E2E_WORK/cli.err" ] || fail "add said on standard error: $(cat "$E2E_WORK/cli.err")"
grep -qP "^[0-9]+\t\[ \]\t$due_iso\t-\tZavolať do banky$" "$E2E_WORK/cli.out" || fail "add printed: $(cat "$E2E_WORK/cli.out")"
[ "$(datafile find "$dat" "Zavolať do banky")" = "[\"Zavolať do banky\", 0, -1, \"$(date -d '+3 days' +%d.%m.%Y)\", \"\", \"\"]" ] \
  || fail "the file holds: $(datafile dump "$dat")"
[ "$(datafile count "$dat")" = 3 ] || fail "the file holds: $(datafile dump "$dat")"
pass "add with no copy running and no display writes the file"

e2e_cli list || fail "list ended with $?: $(cat "$E2E_WORK/cli.err")"
[ "$(wc -l <"$E2E_WORK/cli.out")" = 3 ] || fail "list printed: $(cat "$E2E_WORK/cli.out")"
grep -qP "^[0-9]+\t\[ \]\t$due_iso\t-\tZavolať do banky$" "$E2E_WORK/cli.out" || fail "list printed: $(cat "$E2E_WORK/cli.out")"
grep -qP "^[0-9]+\t\[x\]\t-\t-\tKúpiť mlieko$" "$E2E_WORK/cli.out" || fail "list printed: $(cat "$E2E_WORK/cli.out")"
pass "list shows it"

# Each case: the exit code, then the arguments. An error says something on
# standard error, prints nothing on standard output and changes no file; a
# command that succeeds says nothing on standard error (cron mails it).
long=$(printf 'a%.0s' $(seq 65536))
first=$(datafile field "$dat" 1 caption)
cases=(
  "0|list --json --open"
  "1|frobnicate"
  "1|add"
  "1|list --open --done"
  "1|list --bogus"
  "1|done 1 --due $due_iso"
  "2|add Niečo --due 2026-13-45"
  "2|add Niečo --due zajtra"
  "2|add Niečo --alarm 25:61"
  "2|done jeden"
  "2|done 0"
  "2|add $long"
  "3|done 99"
  "3|delete 1 --text Iný text"
)
for entry in "${cases[@]}"; do
  want=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  # A text with blanks after --text is one word.
  if [ "${args[2]:-}" = --text ]; then args=("${args[@]:0:3}" "${entry#*--text }"); fi
  before=$(md5sum <"$dat")
  rc=0
  e2e_cli "${args[@]}" || rc=$?
  shown="${entry:0:60}"
  [ "$rc" = "$want" ] || fail "'$shown' ended with $rc, want $want: $(cat "$E2E_WORK/cli.err")"
  [ "$(md5sum <"$dat")" = "$before" ] || fail "'$shown' changed the file"
  if [ "$want" != 0 ]; then
    [ -s "$E2E_WORK/cli.err" ] || fail "'$shown' said nothing on standard error"
    [ ! -s "$E2E_WORK/cli.out" ] || fail "'$shown' printed: $(cat "$E2E_WORK/cli.out")"
  else
    [ ! -s "$E2E_WORK/cli.err" ] || fail "'$shown' said on standard error: $(cat "$E2E_WORK/cli.err")"
  fi
done
e2e_cli done 1 --text "$first" || fail "done 1 with its own text ended with $?: $(cat "$E2E_WORK/cli.err")"
[ "$(datafile field "$dat" "$(grep -nxF "$first" <(datafile column "$dat" caption) | cut -d: -f1)" done)" = 1 ] \
  || fail "done 1 --text did not tick '$first': $(datafile dump "$dat")"
pass "exit codes: ${#cases[@]} cases, and --text with the task's own text"

# A data file that does not read: exit 4, the message names it, the file is
# left whole.
printf 'not a task list\n' >"$dat"
before=$(md5sum <"$dat")
rc=0
e2e_cli add "Niečo" || rc=$?
[ "$rc" = 4 ] || fail "add to a damaged file ended with $rc: $(cat "$E2E_WORK/cli.err")"
grep -qF "Tidemarkpost.dat" "$E2E_WORK/cli.err" || fail "the message does not name the file: $(cat "$E2E_WORK/cli.err")"
[ "$(md5sum <"$dat")" = "$before" ] || fail "the damaged file was changed"
pass "a damaged data file: exit 4, named, left whole"
