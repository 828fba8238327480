#!/usr/bin/env bash
# Plays sounds through the wave player into a private PulseAudio null sink,
# records the sink's monitor and checks what came out: a marked clip whole and
# in order (with a clipped copy as a control that the check can fail), the
# shipped alarm sound, wave files of 24 or 32 bits and of float samples
# played as themselves, the default alarm for a missing or unplayable file,
# nothing for an empty name, a second request replacing the first, and the
# end of the program cutting a sound short.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

player="${TIDE_PLAY_SOUND:-$TIDE_BUILD/tests/play_sound}"

for tool in pulseaudio pactl parecord sox python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[[ -x $player ]] || fail "no player program at $player"
[[ -s $TIDE_ALARM_WAV ]] || fail "no alarm sound at $TIDE_ALARM_WAV"

e2e_start_pulse

# The clips, in a folder of their own: the player is run from there and given
# relative names, which must be found against the working folder.
clips="$E2E_WORK/clips"
mkdir -p "$clips"
sox -n -r 44100 -c 2 -b 16 "$clips/marked.wav" \
  synth 0.1 sine 1320 vol 0.5 : synth 0.7 sine 880 vol 0.5 : synth 0.2 sine 440 vol 0.5
sox "$clips/marked.wav" "$clips/clipped.wav" trim 0 0.96
sox -n -r 44100 -c 2 -b 16 "$clips/long.wav" synth 3 sine 600 vol 0.5
sox -n -r 44100 -c 1 -e floating-point -b 32 "$clips/float.wav" synth 1 sine 300 vol 0.5
sox -n -r 48000 -c 2 -e signed-integer -b 24 "$clips/deep.wav" synth 1 sine 300 vol 0.5
sox -n -r 8000 -c 1 -e ima-adpcm "$clips/adpcm.wav" synth 1 sine 300 vol 0.5
marked_checks=(--length 0.985 1.03
  --band 1200 1450 0.085 --band 800 960 0.69 --band 380 500 0.19)

# record NAME EXTRA_SECONDS PLAY_SOUND_ARGS...: records the sink while the
# player runs, to $E2E_WORK/NAME.wav, and keeps the player's output in
# NAME.log; both are kept with the test's artifacts. Its Qt messages, in
# NAME.err, are checked like the program's.
record() {
  local name="$1" extra="$2"
  shift 2
  e2e_start_recording "$E2E_WORK/$name.wav"
  e2e_watch_log "$E2E_WORK/$name.err"
  (cd "$clips" && exec env "${E2E_PROGRAM_ENV[@]}" "${E2E_PULSE_ENV[@]}" "$player" "$@") >"$E2E_WORK/$name.log" 2>"$E2E_WORK/$name.err" \
    || { cat "$E2E_WORK/$name.log" >&2; fail "$name: play_sound failed"; }
  sleep "$extra"
  e2e_stop_recording
  cp "$E2E_WORK/$name.log" "$TIDE_ARTIFACTS/$E2E_NAME-$name.log"
}

expect_log() {
  local name="$1" want="$2"
  local got
  got="$(tr '\n' ' ' <"$E2E_WORK/$name.log" | sed 's/ $//')"
  [[ $got == "$want" ]] || fail "$name: player said '$got', expected '$want'"
}

echo "-- a marked clip, by a relative name, plays whole"
record marked 0.3 marked.wav
expect_log marked "requested=1 finished played=1"
e2e_analyse "$E2E_WORK/marked.wav" "${marked_checks[@]}" || fail "marked clip"

echo "-- control: the same check rejects a clip 40 ms short"
record clipped 0.3 clipped.wav
if e2e_analyse "$E2E_WORK/clipped.wav" "${marked_checks[@]}"; then
  fail "the check passed a clip cut by 40 ms"
fi

echo "-- the shipped alarm sound plays"
record alarm 0.3 "$TIDE_ALARM_WAV"
expect_log alarm "requested=1 finished played=1"
e2e_analyse "$E2E_WORK/alarm.wav" --length 0.8 1.03 || fail "alarm sound"

echo "-- a missing file gives the default alarm"
record missing 0.3 no-such-file.wav
expect_log missing "requested=1 finished played=1"
e2e_analyse "$E2E_WORK/missing.wav" --length 0.2 60 || fail "missing file"

echo "-- wave files of float or 24-bit samples play as themselves"
for clip in float deep; do
  record "$clip" 0.3 "$clip.wav"
  expect_log "$clip" "requested=1 finished played=1"
  e2e_analyse "$E2E_WORK/$clip.wav" --length 0.95 1.05 --band 280 320 0.9 || fail "$clip file"
done

echo "-- a wave file of a kind not played gives the default alarm, not itself"
# The default alarm runs for seconds; 3.5 of them tell it from the 1 s file.
record adpcm 0.3 --quit-after 3500 adpcm.wav
expect_log adpcm "requested=1"
e2e_analyse "$E2E_WORK/adpcm.wav" --length 1.5 60 --band-at-most 280 320 0.2 || fail "compressed file"

echo "-- an empty name plays nothing"
record empty 1.0 ""
expect_log empty "requested=0"
e2e_analyse "$E2E_WORK/empty.wav" --silent || fail "empty name"

echo "-- a second request replaces a sound still playing"
record replaced 0.3 --then 300 marked.wav long.wav
expect_log replaced "requested=1 requested=1 finished played=0 finished played=1"
e2e_analyse "$E2E_WORK/replaced.wav" --band 560 640 0.15 --band-at-most 560 640 0.6 \
  --band 1200 1450 0.085 --band 800 960 0.69 --band 380 500 0.19 || fail "replaced sound"

echo "-- the end of the program stops its sound"
record ended 0.5 --quit-after 400 long.wav
expect_log ended "requested=1"
e2e_analyse "$E2E_WORK/ended.wav" --length 0.1 1.0 || fail "sound outlived the program"

echo "PASS"
