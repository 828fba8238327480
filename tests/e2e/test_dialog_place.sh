#!/usr/bin/env bash
# Where the dialogs come up: in the middle of the screen with their frame,
# at the first showing as at every later one.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder

# The frame's rectangle of a managed window: prints "X Y W H".
frame_rect() {
  local x y w h l r t b
  read -r x y w h < <(e2e_geometry "$1")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Whether the window's frame is centred on the 1024x768 screen (to a pixel,
# for odd sizes).
centred() {
  local x y w h dx dy
  read -r x y w h < <(frame_rect "$1") || return 1
  dx=$((2 * x + w - 1024)) dy=$((2 * y + h - 768))
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
expect_centred() {
  e2e_poll "$E2E_TIMEOUT" centred "$1" || fail "$2 is not centred: frame at $(frame_rect "$1") on 1024x768"
}

e2e_launch LC_ALL=sk_SK.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"

for showing in first second; do
  e2e_keys "$main" ctrl+n
  editor=$(e2e_wait_window "$E2E_TITLE_NEW") || fail "Ctrl+N opened no editor"
  expect_centred "$editor" "the editor at its $showing showing"
  [ "$showing" = first ] && e2e_screenshot editor-first
  e2e_keys "$editor" Escape
  e2e_wait_no_window "$E2E_TITLE_NEW" "Esc did not close the editor"

  settings=$(e2e_open_settings "$main") || fail "the settings dialog did not open"
  expect_centred "$settings" "the settings dialog at its $showing showing"
  e2e_keys "$settings" Escape
  e2e_wait_no_window "$E2E_TITLE_SETTINGS" "Esc did not close the settings dialog"
done
pass "the editor and the settings dialog come up centred, frame included, the first time as later"
e2e_exit "$main"
