#!/usr/bin/env bash
# The harness's own check: a Qt warning from the program fails the test that
# started it, whether the program ends during the test or is still running at
# its end, and whether lib.sh or the test started it; the failure shows the
# message whole. A warning the test declares passes, and a program still
# running at the end ends before its display does (or it would say that the
# X11 connection broke). The program is made to warn with a style that does
# not exist.
source "$TIDE_E2E_LIB"

style_warning="QApplication: invalid style override 'nosuchstyle' passed, ignoring it."

# The test each case runs: CHILD_START launch (e2e_launch) or own (started
# by the test with E2E_PROGRAM_ENV); CHILD_END exit (a person's exit) or
# running (left to the harness); CHILD_EXPECT a line the test declares.
child="$E2E_WORK/warning_child.sh"
cat >"$child" <<'EOF'
source "$TIDE_E2E_LIB"
e2e_start_display 800x600x24
e2e_program_folder
[ -z "$CHILD_EXPECT" ] || E2E_EXPECTED_WARNINGS+=("$CHILD_EXPECT")
if [ "$CHILD_START" = launch ]; then
  e2e_launch LC_ALL=sk_SK.UTF-8 QT_STYLE_OVERRIDE=nosuchstyle
else
  e2e_watch_log "$E2E_WORK/own.log"
  (cd "$E2E_APP" && exec env "${E2E_PROGRAM_ENV[@]}" LC_ALL=sk_SK.UTF-8 QT_STYLE_OVERRIDE=nosuchstyle ./tidemarkpost) \
    >"$E2E_WORK/own.log" 2>&1 &
  E2E_PIDS+=($!)
fi
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
if [ "$CHILD_END" = exit ]; then
  e2e_exit "$main"
fi
echo "child done"
EOF

# name|start|end|declared line|the test's wanted exit status
cases=(
  "ends-during-test|launch|exit||1"
  "running-at-end|launch|running||1"
  "own-start|own|running||1"
  "declared|launch|running|warning default: QApplication: invalid style override 'nosuchstyle' passed.*|0"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name start end expect want <<<"$entry"
  out="$E2E_WORK/$name.out"
  rc=0
  CHILD_START=$start CHILD_END=$end CHILD_EXPECT=$expect TIDE_ARTIFACTS="$TIDE_ARTIFACTS/$E2E_NAME" \
    bash "$child" >"$out" 2>&1 || rc=$?
  cp "$out" "$TIDE_ARTIFACTS/$E2E_NAME-$name.out"
  [ "$rc" = "$want" ] || fail "$name: the test ended with $rc, want $want: $(cat "$out")"
  grep -q '^child done$' "$out" || [ "$end" = exit ] || fail "$name: the test did not get to its end: $(cat "$out")"
  ! grep -q 'X11 connection broke' "$out" "$TIDE_ARTIFACTS/$E2E_NAME/warning_child.program-logs/"* \
    || fail "$name: the display ended before the program: $(cat "$out")"
  if [ "$want" = 1 ]; then
    # Shown as a failure, with the message's second line.
    grep -qF -- "[qt warning] default: $style_warning" "$out" || fail "$name: the warning is not shown: $(cat "$out")"
    grep -q $'^  \tAvailable styles: ' "$out" || fail "$name: the warning's second line is not shown: $(cat "$out")"
  else
    grep -qF -- "[qt warning] default: $style_warning" "$TIDE_ARTIFACTS/$E2E_NAME/warning_child.program-logs/"* \
      || fail "$name: the program did not warn; its output: $(cat "$TIDE_ARTIFACTS/$E2E_NAME/warning_child.program-logs/"*)"
    ! grep -q 'unexpected Qt messages' "$out" || fail "$name: a declared warning was reported: $(cat "$out")"
  fi
  pass "$name: ended with $rc"
done
