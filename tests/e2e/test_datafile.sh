#!/usr/bin/env bash
# The data file when something else has it: a version another program put
# there while we run is kept aside and merged, not written over; a linked
# file another program holds at start is neither lost nor replaced by a
# link, and a signal still ends the program while the start-up error shows.
source "$TIDE_E2E_LIB"

e2e_start_display 1024x768x24
e2e_program_folder
app=$E2E_APP
dat=$E2E_DAT
row() { printf '["%s", false, -1, "", "", ""]' "$1"; }

# Holds an exclusive lock on a file, as a sync tool or a second program
# would, until it is killed; E2E_HOLDER is its pid.
hold() {
  rm -f "$E2E_WORK/held"
  python3 -c 'import fcntl, signal, sys
f = open(sys.argv[1], "rb")
fcntl.flock(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
signal.pause()' "$1" "$E2E_WORK/held" &
  E2E_HOLDER=$!
  E2E_PIDS+=($E2E_HOLDER)
  e2e_poll 10 test -e "$E2E_WORK/held" || fail "the lock was never taken"
}
release() {
  kill "$E2E_HOLDER"
  wait "$E2E_HOLDER" 2>/dev/null || true
}
# The copies kept beside the data file, one a line.
kept() { find "$app" -maxdepth 1 -name 'Tidemarkpost.dat.*' ! -name '*.saving-*' | sort; }
no_box() { e2e_no_window "$E2E_TITLE_QUESTION"; }

# --- Replaced while the program runs: a click keeps it and merges.
datafile make "$dat" "[$(row mine)]"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN" 30) || fail "no main window"
datafile make "$E2E_WORK/theirs.dat" "[$(row theirs), $(row mine)]"
cp "$E2E_WORK/theirs.dat" "$app/incoming"
mv "$app/incoming" "$dat"   # as a sync tool puts a new version in place
e2e_click_first_row "$main" 60
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "nobody was told of the kept copy"
e2e_screenshot merged
copy=$(kept)
[ "$(echo "$copy" | wc -l)" = 1 ] && [ -f "$copy" ] || fail "want one copy beside the data file, have: $copy"
[[ $(basename "$copy") =~ ^Tidemarkpost\.dat\.[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}$ ]] || fail "copy named $copy"
cmp -s "$copy" "$E2E_WORK/theirs.dat" || fail "the copy is not the version that was put there"
datafile find "$dat" theirs >/dev/null && datafile find "$dat" mine >/dev/null || fail "not merged: $(datafile dump "$dat")"
[ "$(datafile count "$dat")" = 2 ] || fail "a task identical in both is there twice: $(datafile dump "$dat")"
grep -q 'DataFileKept' "$app/error.log" || fail "no log line of the kept copy"
e2e_keys "$box" Return
e2e_poll "$E2E_TIMEOUT" no_box || fail "the box stayed"
e2e_screenshot merged-list
e2e_exit "$main"
[ "$(datafile count "$dat")" = 2 ] && [ "$(kept | wc -l)" = 1 ] || fail "the exit kept or changed more: $(datafile dump "$dat"); $(kept)"
pass "a version put in place while running is kept as $(basename "$copy") and merged"

# --- A link into a synced folder, its file held by another program at start.
rm -f "$app"/Tidemarkpost.dat* "$app/error.log"
mkdir -p "$app/synced"
target="$app/synced/Tidemarkpost.dat"
datafile make "$target" "[$(row precious), $(row 'also precious')]"
cp "$target" "$E2E_WORK/original.dat"
ln -s synced/Tidemarkpost.dat "$dat"

# A signal while the start-up error box is up ends the program, and nothing
# replaces the held file.
hold "$target"
e2e_launch LC_ALL=sk_SK.UTF-8
e2e_wait_window "$E2E_TITLE_QUESTION" 30 >/dev/null || fail "no error box for the held file"
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 10
release
[ -L "$dat" ] || fail "the link was replaced"
cmp -s "$target" "$E2E_WORK/original.dat" || fail "the held file was written: $(datafile dump "$target")"
pass "SIGTERM during the start-up error ends the program; the held file is untouched"

# Released while the error box is up: the list starts empty; the first save
# (a task added) keeps a byte copy of the file, takes its tasks back into the
# list, writes through the link, and says where the copy is.
hold "$target"
e2e_launch LC_ALL=sk_SK.UTF-8
box=$(e2e_wait_window "$E2E_TITLE_QUESTION" 30) || fail "no error box for the held file"
release
e2e_keys "$box" Return
main=$(e2e_wait_window "$E2E_TITLE_MAIN" 30) || fail "no main window"
e2e_poll "$E2E_TIMEOUT" no_box || fail "the error box stayed"
e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
e2e_type "$editor" "new"
e2e_keys "$editor" Tab Return
e2e_wait_no_window "$E2E_TITLE_NEW" "the editor stayed open"
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "nobody was told where the old tasks are"
e2e_screenshot unread-kept
copy=$(kept)
[ "$(echo "$copy" | wc -l)" = 1 ] && [ -f "$copy" ] && [ ! -L "$copy" ] || fail "want one copy, a file of its own: $copy"
[ "$(stat -c %h "$copy")" = 1 ] || fail "the copy is a second name of a file"
cmp -s "$copy" "$E2E_WORK/original.dat" || fail "the copy is not the file the link points to"
[ -L "$dat" ] || fail "the link was replaced"
datafile find "$target" precious >/dev/null && datafile find "$target" 'also precious' >/dev/null \
  && datafile find "$target" new >/dev/null || fail "tasks lost: $(datafile dump "$target")"
e2e_keys "$box" Return
e2e_poll "$E2E_TIMEOUT" no_box || fail "the box stayed"
e2e_screenshot unread-list
[ "$(e2e_list_colours "$main")" -gt 1 ] || fail "the list shows no tasks"
e2e_exit "$main"
[ -L "$dat" ] && [ "$(datafile count "$target")" = 3 ] || fail "after the exit: $(datafile dump "$target")"
pass "a held linked file comes back whole after its release, the link kept"
