#!/usr/bin/env bash
# A person's tasks made under a Slovak session, opened under an American one:
# the dates they wrote still colour the rows, their alarms and one set in the
# American form both ring, and the one date no form reads is told once, in
# one box and one line of the error log, with no unexpected-error box. The
# data file keeps every text as it was written.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

e2e_start_display 1024x768x24
e2e_program_folder
dat=$E2E_DAT
log="$E2E_APP/error.log"

yesterday=$(date -d '-1 day' +%d.%m.%Y)
tomorrow=$(date -d '+1 day' +%d.%m.%Y)
sk_past=$(date -d '-60 seconds' +%s)
us_past=$(date -d '-30 seconds' +%s)
sk_adate=$(date -d "@$sk_past" +%d.%m.%Y)
sk_atime=$(date -d "@$sk_past" +%H:%M:%S)
us_adate=$(date -d "@$us_past" +%m/%d/%Y)
us_atime=$(LC_ALL=en_US.UTF-8 date -d "@$us_past" '+%I:%M:%S %p')
rows="[[\"Včera\", 0, -1, \"$yesterday\", \"\", \"\"],
       [\"Zajtra\", 0, -1, \"$tomorrow\", \"\", \"\"],
       [\"Zlý dátum\", 0, -1, \"31.02.2026\", \"\", \"\"],
       [\"Alarm po slovensky\", 0, 0, \"\", \"$sk_adate\", \"$sk_atime\"],
       [\"Alarm po americky\", 0, 0, \"\", \"$us_adate\", \"$us_atime\"]]"
datafile make "$dat" "$rows"
# The alarms ring without sound: the error log is to hold the dates' line only.
printf '[Settings]\nAlarmSound=0\n' >"$E2E_INI"

e2e_launch LC_ALL=en_US.UTF-8
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
box=$(e2e_wait_window "$E2E_TITLE_QUESTION") || fail "no word of the unreadable date"

# Both alarms ring, one after the other, over the box. They are due at the
# same check, so the second comes up in the same window as soon as the
# first is confirmed; the data file tells them apart.
alarms_left() { [ "$(datafile column "$dat" adate 2>/dev/null | grep -c .)" = "$1" ]; }
for n in 1 2; do
  alarm=$(e2e_wait_window "$E2E_TITLE_ALARM") || fail "alarm $n did not ring"
  [ "$n" = 1 ] && e2e_screenshot alarm-over-the-box
  e2e_keys "$alarm" Return
  e2e_poll "$E2E_TIMEOUT" alarms_left "$((2 - n))" || fail "alarm $n was not confirmed: $(datafile dump "$dat")"
done
e2e_wait_no_window "$E2E_TITLE_ALARM" "an alarm window stayed open"
pass "the Slovak alarm and the American one both rang"

e2e_screenshot unreadable-dates-box
[ "$(xdotool search --onlyvisible --name "$E2E_TITLE_QUESTION" | wc -l)" = 1 ] || fail "more than one box"
e2e_keys "$box" Return
e2e_wait_no_window "$E2E_TITLE_QUESTION" "Return did not close the box"

# Nothing else comes up while the list is painted again and again.
e2e_activate "$main"
for _ in 1 2 3; do
  e2e_keys "$main" End Home
done
e2e_screenshot coloured-list
e2e_no_window "$E2E_TITLE_QUESTION" || fail "a box came up while the list was painted"

# The overdue row red, the next day's blue: their Slovak dates were read.
pixels_near() {
  local x y w h top=$((E2E_TOOLBAR_HEIGHT + E2E_HEADER_HEIGHT))
  read -r x y w h < <(e2e_geometry "$main")
  import -window root -crop "$((w - 4))x$((h - top - 4))+$((x + 2))+$((y + top))" +repage png:- 2>/dev/null \
    | convert png:- -fuzz 12% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
red=$(pixels_near 'rgb(255,0,0)')
blue=$(pixels_near 'rgb(0,0,238)')
[ "$red" -gt 10 ] || fail "no red row ($red pixels)"
[ "$blue" -gt 10 ] || fail "no blue row ($blue pixels)"
pass "rows coloured by their Slovak dates ($red red, $blue blue pixels)"

# One line in the error log, for the one date no form reads: the unexpected-
# error handler writes a line before each box of its own, so there was none.
[ "$(grep -c '' "$log")" = 1 ] || fail "error log: $(cat "$log")"
grep -q "EConvertError - Dates that do not read in the task \"Zlý dátum\": due date '31.02.2026'" "$log" \
  || fail "error log: $(cat "$log")"
pass "one line in the error log and one box for the unreadable date"

e2e_exit "$main"
for caption in "Včera:$yesterday" "Zajtra:$tomorrow" "Zlý dátum:31.02.2026"; do
  got=$(datafile find "$dat" "${caption%%:*}") || fail "row ${caption%%:*} is gone: $(datafile dump "$dat")"
  [[ $got == *"\"${caption#*:}\""* ]] || fail "row ${caption%%:*} was rewritten: $got"
done
for caption in "Alarm po slovensky" "Alarm po americky"; do
  got=$(datafile find "$dat" "$caption") || fail "row $caption is gone"
  [ "$got" = "[\"$caption\", 0, -1, \"\", \"\", \"\"]" ] || fail "confirmed alarm row is $got"
done
pass "the data file keeps every date as it was written"
