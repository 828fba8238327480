#!/usr/bin/env bash
# Living in the tray as a person does: the icon in trayer's panel, a click
# that brings the window back, the tray menu, minimize and start hidden to
# the tray, a panel that restarts, a desktop without a tray, stay on top and
# snapping to the work area's edges.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_start_trayer
e2e_program_folder

# Frame extents of a managed window: prints "LEFT RIGHT TOP BOTTOM".
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
# Top left of the window's frame: prints "X Y".
frame_place() {
  local x y _w _h l _r t _b
  read -r x y _w _h < <(e2e_geometry "$1")
  read -r l _r t _b < <(frame_extents "$1")
  echo "$((x - l)) $((y - t))"
}
frame_at() { [ "$(frame_place "$1")" = "$2 $3" ]; }
# The work area: prints "X Y W H".
work_area() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}'; }
# Drags the window by its title bar so that its frame's top left ends at X Y.
drag_frame_to() {
  local win="$1" tx="$2" ty="$3" x y _w _h _l _r t _b fx fy gx gy i
  read -r x y _w _h < <(e2e_geometry "$win")
  read -r _l _r t _b < <(frame_extents "$win")
  read -r fx fy < <(frame_place "$win")
  gx=$((x + 100)) gy=$((y - t / 2))
  xdotool mousemove "$gx" "$gy" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove "$((gx + (tx - fx) * i / 10))" "$((gy + (ty - fy) * i / 10))"
    sleep 0.03
  done
  xdotool mouseup 1
}
hidden() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
# Whether window A is stacked above window B.
stacked_above() {
  local ids id i=0 ia=0 ib=0
  ids=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g')
  for id in $ids; do
    i=$((i + 1))
    [ $((id)) -eq "$1" ] && ia=$i
    [ $((id)) -eq "$2" ] && ib=$i
  done
  [ "$ia" -gt 0 ] && [ "$ib" -gt 0 ] && [ "$ia" -gt "$ib" ]
}
e2e_not_managed() { ! e2e_managed "$1"; }
# The main window's id, shown or not.
main_window_made() {
  local ids
  ids=$(xdotool search --name "$E2E_TITLE_MAIN" 2>/dev/null) && [ -n "$ids" ] && echo "${ids%%$'\n'*}"
}
menu_windows() { xdotool search --onlyvisible --class tidemarkpost 2>/dev/null | wc -l; }

# --- icon, click, menu, minimize, snapping, a panel that restarts
printf '[Settings]\r\nScreenMagnet=1\r\n' >"$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon was not embedded in the tray"
e2e_screenshot icon
pass "the icon is embedded in the tray"

read -r wx wy _ _ < <(work_area)
[ "$wy" -gt 0 ] || fail "trayer reserved no room: work area $(work_area)"
drag_frame_to "$main" $((wx + 40)) $((wy + 40))
e2e_poll "$E2E_TIMEOUT" frame_at "$main" $((wx + 40)) $((wy + 40)) || fail "dropped 40 px away, frame at $(frame_place "$main")"
sleep 1   # four times the magnet's settling time, for a wrong snap to happen
frame_at "$main" $((wx + 40)) $((wy + 40)) || fail "a window dropped 40 px away moved to $(frame_place "$main")"
drag_frame_to "$main" $((wx + 10)) $((wy + 10))
e2e_poll "$E2E_TIMEOUT" frame_at "$main" "$wx" "$wy" || fail "dropped 10 px away, frame at $(frame_place "$main"), work area at $wx,$wy"
pass "snapping: 10 px from the work area's edges snaps onto them, 40 px stays"

xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window"
e2e_poll "$E2E_TIMEOUT" e2e_not_managed "$main" || fail "the hidden window is still on the taskbar"
e2e_tray_icon >/dev/null || fail "the icon went with the window"
e2e_click_tray_icon 1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon did not bring the window back"
hidden "$main" && fail "the window came back minimized"
pass "minimize hides the window into the tray; a click on the icon brings it back"

# Minimizing the editor iconifies its owner too. The open editor blocks the
# icon's clicks, so the window must not go to the tray, where nothing could
# bring it back; restored, it brings the editor back with it.
e2e_keys "$main" ctrl+n
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
xdotool windowminimize "$editor"
e2e_wait_no_window "$E2E_TITLE_NEW" "the editor did not minimize"
e2e_poll "$E2E_TIMEOUT" hidden "$main" || fail "the window was not iconified with the editor"
e2e_managed "$main" || fail "minimizing the editor took the window into the tray"
xdotool windowactivate "$main"
editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "restoring the window left the editor minimized"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "the window did not come back"
e2e_keys "$editor" Escape
e2e_wait_no_window "$E2E_TITLE_NEW" "Esc did not close the editor"
pass "minimizing the editor leaves the window on the taskbar, and restoring it brings both back"

before=$(menu_windows)
e2e_click_tray_icon 3
e2e_poll "$E2E_TIMEOUT" eval '[ "$(menu_windows)" -gt "$before" ]' || fail "a right click opened no menu"
e2e_screenshot menu
xdotool key Up Return   # the last entry: End
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "the menu's End did not ask the exit question"
e2e_keys "$box" Escape
e2e_wait_no_window "$E2E_TITLE_QUESTION" "Esc did not close the exit question"
e2e_running || fail "Cancel ended the program"
pass "the tray menu's End reaches the exit question"

e2e_stop_trayer
e2e_start_trayer
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon did not come back to a new tray"
pass "the icon comes back when the panel restarts"
e2e_exit "$main"

# --- start hidden and stay on top, at scale 2
printf '[Settings]\r\nTrayIconStart=1\r\nStayOnTop=1\r\n' >"$E2E_INI"
# The window is on screen for about a second: the client list's watcher sees
# it come however busy the machine is.
e2e_watch_clients
started=$(e2e_now_ms)
e2e_launch LC_ALL=sk_SK.UTF-8 QT_SCALE_FACTOR=2
main=$(e2e_poll "$E2E_TIMEOUT" main_window_made) || fail "no main window made at start"
e2e_poll "$E2E_TIMEOUT" e2e_joined_ms "$main" >/dev/null || fail "the main window was never shown at start"
e2e_wait_no_window "$E2E_TITLE_MAIN" "start hidden left the window on screen"
shown=$(e2e_joined_ms "$main")
echo "shown $((shown - started)) ms after the launch; seen hidden by $(($(e2e_now_ms) - shown)) ms after that"
e2e_screenshot icon-scale2
e2e_click_tray_icon 1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon did not bring the window back"
pass "start hidden goes to the tray; the icon brings the window back"

xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "stay on top: $(xprop -id "$main" _NET_WM_STATE)"
xmessage -geometry +200+150 "another program" >/dev/null 2>&1 &
E2E_PIDS+=($!)
other=$(e2e_wait_window '^xmessage$') || fail "the other program's window did not show"
e2e_activate "$other"
e2e_poll "$E2E_TIMEOUT" stacked_above "$main" "$other" || fail "the main window is below a later window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
pass "stay on top keeps the main window above another program's window"
e2e_exit "$main"

# --- no tray host: nothing hides the window where it cannot come back from
e2e_stop_trayer
printf '[Settings]\r\nTrayIconStart=1\r\n' >"$E2E_INI"
e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
sleep 3   # past the start-hidden step, one second after the first show
e2e_find_window "$E2E_TITLE_MAIN" >/dev/null || fail "start hidden hid the window with no tray to bring it back"
xdotool windowminimize "$main"
e2e_poll "$E2E_TIMEOUT" hidden "$main" || fail "the window did not minimize"
e2e_managed "$main" || fail "the minimized window is not on the taskbar"
pass "without a tray, start hidden and minimize leave the window reachable"

# A tray that comes later gets the icon, and the tray works from then on.
e2e_start_trayer
e2e_poll "$E2E_TIMEOUT" e2e_tray_icon >/dev/null || fail "the icon did not come to a tray that started later"
e2e_activate "$main"
xdotool windowminimize "$main"
e2e_wait_no_window "$E2E_TITLE_MAIN" "minimize did not hide the window into the new tray"
e2e_click_tray_icon 1
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "a click on the icon did not bring the window back"
pass "a tray that starts later gets the icon and takes the window"
e2e_exit "$main"
