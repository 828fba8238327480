#!/usr/bin/env bash
# Installed under a prefix: the files a desktop looks for are there and valid,
# the program started from its desktop entry keeps the user's files in the
# user's own folder, and a copy of the program in a folder of its own still
# keeps them beside itself.
source "$TIDE_E2E_LIB"

step() { echo "-- $*" >&2; }
# Sends keys to a window; unlike a bare --sync activation, gives up waiting
# for the focus after a while (the keys then tell by what they do or not).
keys() {
  local win="$1"
  shift
  timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 \
    || timeout 10 xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
  sleep 0.2
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.3
}
# Answers the exit question with OK and waits for the program to end.
quit() {
  keys "$1" alt+F4
  local box
  box=$(e2e_wait_window '^Tidemarkpost$' 10) || fail "no exit question"
  keys "$box" Return
  e2e_wait_exit 20
}

for tool in desktop-file-validate appstreamcli gio xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup installs it)"
done

# A prefix whose bin is on no PATH (a first install into ~/.local), with a
# blank and a dollar in its name, which the desktop entry must quote.
prefix="$E2E_WORK/my \$prefix"
id="$TIDE_APP_ID"
"$TIDE_CMAKE" --install "$TIDE_BUILD" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 \
  || { cat "$E2E_WORK/install.log" >&2; fail "cmake --install failed"; }

expected=(bin/tidemarkpost "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg" share/tidemarkpost/alarm.wav share/tidemarkpost/Slovensky.lng
  share/doc/tidemarkpost/copyright share/man/man1/tidemarkpost.1.gz share/bash-completion/completions/tidemarkpost)
for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -s "$prefix/$f" ] || fail "not installed: $f"; done
[ -x "$prefix/bin/tidemarkpost" ] || fail "the program is not executable"
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
pass "the files are installed"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$E2E_WORK/appstream.log" 2>&1 \
  || { cat "$E2E_WORK/appstream.log" >&2; fail "metainfo does not validate"; }
pass "desktop entry and metainfo validate"
exec_line=$(grep '^Exec=' "$prefix/share/applications/$id.desktop")
[ "$exec_line" = 'Exec="'"${prefix//\$/\\\\\$}"'/bin/tidemarkpost"' ] || fail "desktop entry has $exec_line"
pass "the desktop entry names the program by its path: $exec_line"

# The manual page: gzip-compressed at the highest level, read by man without
# a warning from groff at the widths a terminal has.
man_page="$prefix/share/man/man1/tidemarkpost.1.gz"
gzip -t "$man_page" || fail "the manual page is not gzip-compressed"
for width in 60 80 132; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -E UTF-8 -l "$man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns at width $width: $warnings"
done
pass "the manual page reads without warnings"

# The completion, loaded by a plain bash (without the bash-completion
# package's helpers): a word at a time, what it offers.
completion="$prefix/share/bash-completion/completions/tidemarkpost"
complete_words() {
  bash --norc --noprofile -c 'source "$1" || exit 1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _tidemarkpost; echo "${COMPREPLY[*]}"' _ "$completion" "$@"
}
while IFS='|' read -r line offered; do
  read -r -a words <<<"$line"
  [ "${line: -1}" = " " ] && words+=("")
  got=$(complete_words tidemarkpost "${words[@]}") || fail "the completion does not load"
  [ "$got" = "$offered" ] || fail "completing 'tidemarkpost $line' offers '$got', not '$offered'"
done <<'CASES'
 |add list done undone delete show quit export import sync
d|done delete
im|import
export --|
-|--help --version
add Call the bank --|--due --alarm
add Call the bank --due 2026-12-20 --|--alarm
add Call the bank --alarm 17 : 00 --|--due
add Call the bank --due |
add Call the bank --alarm 17 : |
list --|--json --open --done --overdue --today
list --today --|--json
done 3 -|--text
done 3 --text |
add -- -|
sync |setup now status off
sync s|setup status
sync setup https://dav.example.com/ --|--user --list --new-list
sync setup https://dav.example.com/ --user jana --|--list --new-list
sync setup https://dav.example.com/ --user jana --new-list Tasks --|
sync setup https://dav.example.com/ --user |
sync now --|
CASES
pass "the completion offers the commands and each command's options"

# What the program's help names, the manual page tells and the completion
# offers: a command or option added to one and not the others fails here.
help=$(env -u DISPLAY HOME="$E2E_WORK/help" XDG_DATA_HOME="$E2E_WORK/help/data" "$prefix/bin/tidemarkpost" --help) \
  || fail "--help failed"
commands=$(sed -n 's/^  \([a-z][a-z]*\)\b.*/\1/p' <<<"$help")
options=$(grep '^  -' <<<"$help" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or options in the help: $help"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man_page")
offered=" $(complete_words tidemarkpost "") $(complete_words tidemarkpost -)"
for command in $commands; do offered+=" $(complete_words tidemarkpost "$command" -)"; done
# sync's options are those of what it does.
offered+=" $(complete_words tidemarkpost sync setup https://dav.example.com/ -)"
offered+=" "
for word in $commands $options; do
  grep -qE -- "(^|[^a-z-])$word([^a-z]|\$)" <<<"$manual" || fail "the manual page does not name $word"
  [[ $offered == *" $word "* ]] || fail "the completion never offers $word (it offers$offered)"
done
pass "the manual page and the completion name every command and option of the help:" $commands $options

# A person with no files yet starts it from the menu.
step "starting a display"
e2e_start_display 1024x768x24
home="$E2E_WORK/home"
data="$home/data"
mkdir -p "$home"
user_env=(HOME="$home" XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$E2E_WORK")
step "gio launch"
E2E_PROGRAM_LOG="$E2E_WORK/installed.log"
e2e_watch_log "$E2E_PROGRAM_LOG"
(cd "$home" && env "${E2E_PROGRAM_ENV[@]}" "${user_env[@]}" timeout 30 gio launch "$prefix/share/applications/$id.desktop") \
  >"$E2E_PROGRAM_LOG" 2>&1 || fail "gio launch failed"
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 30) || fail "no main window after gio launch"
E2E_PROGRAM_PID=$(xdotool getwindowpid "$main") || fail "the window names no process"
E2E_PIDS+=("$E2E_PROGRAM_PID")
[ "$(readlink "/proc/$E2E_PROGRAM_PID/exe")" = "$prefix/bin/tidemarkpost" ] || fail "the window is not the installed program's"
wm_class=$(xprop -id "$main" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$id.desktop")
case "$wm_class" in *"\"$startup_class\""*) ;; *) fail "window class $wm_class, desktop entry names '$startup_class'" ;; esac
[ -d "$data/Tidemarkpost" ] || fail "no folder $data/Tidemarkpost at start"
e2e_screenshot installed
step "ending the installed program"
quit "$main"
for f in Tidemarkpost.ini Tidemarkpost.dat; do [ -f "$data/Tidemarkpost/$f" ] || fail "no $f in the user's folder"; done
stray=$(find "$prefix" "$home" -name 'Tidemarkpost.*' -not -path "$data/Tidemarkpost/*" -not -path "$prefix/share/*")
[ -z "$stray" ] || fail "files outside the user's folder: $stray"
pass "the installed program keeps its files in \$XDG_DATA_HOME/Tidemarkpost"

# The same program file copied into a folder of its own.
solo="$E2E_WORK/solo"
mkdir -p "$solo"
cp "$prefix/bin/tidemarkpost" "$solo/"
rm -rf "$data/Tidemarkpost"
E2E_PROGRAM_LOG="$E2E_WORK/copy.log"
e2e_watch_log "$E2E_PROGRAM_LOG"
(cd "$home" && exec env "${E2E_PROGRAM_ENV[@]}" "${user_env[@]}" "$solo/tidemarkpost") >"$E2E_PROGRAM_LOG" 2>&1 &
E2E_PROGRAM_PID=$!
E2E_PIDS+=("$E2E_PROGRAM_PID")
main=$(e2e_wait_window '^Tidemarkpost [0-9]' 30) || fail "no main window for the copy"
step "ending the copy"
quit "$main"
for f in Tidemarkpost.ini Tidemarkpost.dat; do [ -f "$solo/$f" ] || fail "no $f beside the copy"; done
[ ! -e "$data/Tidemarkpost" ] || fail "the copy used the user's folder"
[ -z "$(find "$home" -name 'Tidemarkpost.*')" ] || fail "the copy wrote into the current folder"
pass "a copy in a folder of its own keeps its files beside itself"
