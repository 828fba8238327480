#!/usr/bin/env bash
# The sync account dialog as a person uses it: opened from the tray menu,
# the address, user and password of a real server (Debian's radicale on
# this machine), a new task list made from the dialog, OK. The settings
# file then names the account and the list, and no file of the program's
# folder holds the password. The program runs on a private session bus with
# no keyring: it says once that the password lasts for this run.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

command -v radicale >/dev/null || fail "radicale is not installed (tools/setup installs it)"
E2E_TITLE_SYNC='^Synchronizácia$'
password='e2e-heslo-Zk42'

# A session bus with no service folders, so that no keyring starts on
# demand and nothing reaches the desktop's own keyring.
cat >"$E2E_WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$E2E_WORK</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$E2E_WORK/bus.conf" --nofork --print-address=1 >"$E2E_WORK/bus.address" 2>/dev/null &
E2E_PIDS+=($!)
e2e_poll 10 grep -q . "$E2E_WORK/bus.address" || fail "the private session bus did not start"
bus=$(head -n1 "$E2E_WORK/bus.address")

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[server]\nhosts = 127.0.0.1:%s\n[auth]\ntype = none\n[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n' \
  "$port" "$E2E_WORK/dav" >"$E2E_WORK/radicale.conf"
radicale -C "$E2E_WORK/radicale.conf" >"$E2E_WORK/radicale.log" 2>&1 &
E2E_PIDS+=($!)
listening() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; }
e2e_poll 30 listening || fail "radicale did not listen: $(cat "$E2E_WORK/radicale.log")"
lists() { find "$E2E_WORK/dav/collection-root/tester" -mindepth 1 -maxdepth 1 -type d ! -name '.*' 2>/dev/null; }

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder
e2e_launch LC_ALL=sk_SK.UTF-8 DBUS_SESSION_BUS_ADDRESS="$bus"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon was not embedded in the tray"

menu_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }
before=$(menu_windows)
e2e_click_tray_icon 3
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -gt "$before" ]' || fail "a right click opened no menu"
# From the bottom: End, About, Settings, Sync.
xdotool key --delay 100 Up Up Up Up Return
sync=$(e2e_wait_window "$E2E_TITLE_SYNC") || fail "the tray menu did not open the sync dialog"

# The focus starts in the address; then the user, the password, "find",
# the lists, the new list's name and its "create" button.
e2e_type "$sync" "http://127.0.0.1:$port/"
e2e_keys "$sync" Tab
e2e_type "$sync" "tester"
e2e_keys "$sync" Tab
e2e_type "$sync" "$password"
e2e_keys "$sync" Tab Tab Tab
e2e_type "$sync" "Úlohy doma"
e2e_keys "$sync" Tab space
e2e_poll "$E2E_TIMEOUT" eval '[ -n "$(lists)" ]' || fail "no list was made on the server"
e2e_screenshot list-made
pass "the dialog makes a task list on the server"

# OK (Return) is refused until the dialog has the new list chosen.
ok_closes() {
  e2e_no_window "$E2E_TITLE_SYNC" && return 0
  e2e_keys "$sync" Return
  e2e_poll 2 e2e_no_window "$E2E_TITLE_SYNC"
}
e2e_poll "$E2E_TIMEOUT" ok_closes || fail "OK did not close the sync dialog"
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no word that the password lasts for this run"
e2e_screenshot no-keyring
e2e_keys "$box" Return
e2e_wait_no_window "$E2E_TITLE_QUESTION" "Return did not close the message"

e2e_poll "$E2E_TIMEOUT" grep -q '^\[Sync\]' "$E2E_INI" || fail "OK wrote no sync section"
list="$(lists)"
[ "$(ini_value "$E2E_INI" Sync Server)" = "http://127.0.0.1:$port/" ] || fail "server: $(ini_value "$E2E_INI" Sync Server)"
[ "$(ini_value "$E2E_INI" Sync User)" = "tester" ] || fail "user: $(ini_value "$E2E_INI" Sync User)"
[ "$(ini_value "$E2E_INI" Sync List)" = "http://127.0.0.1:$port/tester/$(basename "$list")/" ] \
  || fail "list: $(ini_value "$E2E_INI" Sync List), made: $list"
[ "$(ini_value "$E2E_INI" Sync ListName)" = "Úlohy doma" ] || fail "list name: $(ini_value "$E2E_INI" Sync ListName)"
[ "$(ini_value "$E2E_INI" Sync Interval)" = "15" ] || fail "interval: $(ini_value "$E2E_INI" Sync Interval)"
pass "OK writes the account and the chosen list"

e2e_exit "$main"
held=$(grep -rl -- "$password" "$E2E_APP" 2>/dev/null || true)
[ -z "$held" ] || fail "the password is in $held"
pass "no file of the program's folder holds the password"
