#!/usr/bin/env bash
# Plays sounds through the wave player into a private PulseAudio null sink,
# records the sink's monitor and checks what came out: a marked clip whole and
# in order (with a clipped copy as a control that the check can fail), the
# shipped alarm sound, the default alarm for a missing or unplayable file,
# nothing for an empty name, a second request replacing the first, and the
# end of the program cutting a sound short.
set -Eeuo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${TIDE_BUILD:=$here/../../build}"
player="${TIDE_PLAY_SOUND:-$TIDE_BUILD/tests/play_sound}"
alarm_wav="${TIDE_ALARM_WAV:-$TIDE_BUILD/alarm.wav}"
analyse=(python3 "$here/analyse_clip.py")

fail() { trap - ERR; echo "FAIL: $*" >&2; exit 1; }
# Any command that fails outside a condition ends the test and says which.
on_error() {
    local rc="$1" line="$2" cmd="$3"
    if [[ $BASH_SUBSHELL -gt 0 ]]; then
        echo "command failed (exit $rc) in a subshell, line $line: $cmd" >&2
        trap - ERR
        exit "$rc"
    fi
    [[ -s ${work:-}/pulse.log ]] && { echo "--- sound server output:" >&2; cat "$work/pulse.log" >&2; }
    fail "command failed (exit $rc) at line $line: $cmd"
}
trap 'on_error "$?" "$LINENO" "$BASH_COMMAND"' ERR

for tool in pulseaudio pactl parecord sox python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[[ -x $player ]] || fail "no player program at $player"
[[ -s $alarm_wav ]] || fail "no alarm sound at $alarm_wav"

work="$(mktemp -d)"
artifacts="${TIDE_ARTIFACTS:-$work/artifacts}/sound"
mkdir -p "$artifacts"
pulse_pid=""
rec_pid=""
cleanup() {
    local pid
    for pid in "$rec_pid" "$pulse_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A sound server of our own, reachable only through our private folder.
export XDG_RUNTIME_DIR="$work/run"
export HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=ci_sink" >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 300); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulse_pid" 2>/dev/null || { cat "$work/pulse.log" >&2; fail "pulseaudio ended"; }
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { cat "$work/pulse.log" >&2; fail "pulseaudio does not answer"; }
pactl set-default-sink ci_sink

# The clips, in a folder of their own: the player is run from there and given
# relative names, which must be found against the working folder.
clips="$work/clips"
mkdir -p "$clips"
sox -n -r 44100 -c 2 -b 16 "$clips/marked.wav" \
    synth 0.1 sine 1320 vol 0.5 : synth 0.7 sine 880 vol 0.5 : synth 0.2 sine 440 vol 0.5
sox "$clips/marked.wav" "$clips/clipped.wav" trim 0 0.96
sox -n -r 44100 -c 2 -b 16 "$clips/long.wav" synth 3 sine 600 vol 0.5
sox -n -r 44100 -c 1 -e floating-point -b 32 "$clips/float.wav" synth 1 sine 300 vol 0.5
marked_checks=(--length 0.985 1.03
               --band 1200 1450 0.085 --band 800 960 0.69 --band 380 500 0.19)

# record NAME EXTRA_SECONDS PLAY_SOUND_ARGS...: records the sink while the
# player runs, to $work/NAME.wav, and keeps the player's output in NAME.log.
record() {
    local name="$1" extra="$2"
    shift 2
    local out="$work/$name.wav"
    parecord --latency-msec=10 --device=ci_sink.monitor --file-format=wav "$out" &
    rec_pid=$!
    # Until a low-latency client is attached the null sink runs ahead of the
    # clock; once the file grows steadily the recording follows real time.
    local size=0
    for _ in $(seq 300); do
        size=$(stat -c %s "$out" 2>/dev/null || echo 0)
        (( size > 20000 )) && break
        sleep 0.05
    done
    (( size > 20000 )) || fail "$name: the recording does not start"
    (cd "$clips" && "$player" "$@") >"$work/$name.log" \
        || { cat "$work/$name.log" >&2; fail "$name: play_sound failed"; }
    sleep "$extra"
    kill -INT "$rec_pid"
    wait "$rec_pid" || true
    rec_pid=""
    cp "$out" "$work/$name.log" "$artifacts/"
}

expect_log() {
    local name="$1" want="$2"
    local got
    got="$(tr '\n' ' ' <"$work/$name.log" | sed 's/ $//')"
    [[ $got == "$want" ]] || fail "$name: player said '$got', expected '$want'"
}

echo "-- a marked clip, by a relative name, plays whole"
record marked 0.3 marked.wav
expect_log marked "requested=1 finished played=1"
"${analyse[@]}" "$work/marked.wav" "${marked_checks[@]}" || fail "marked clip"

echo "-- control: the same check rejects a clip 40 ms short"
record clipped 0.3 clipped.wav
if "${analyse[@]}" "$work/clipped.wav" "${marked_checks[@]}"; then
    fail "the check passed a clip cut by 40 ms"
fi

echo "-- the shipped alarm sound plays"
record alarm 0.3 "$alarm_wav"
expect_log alarm "requested=1 finished played=1"
"${analyse[@]}" "$work/alarm.wav" --length 0.8 1.03 || fail "alarm sound"

echo "-- a missing file gives the default alarm"
record missing 0.3 no-such-file.wav
expect_log missing "requested=1 finished played=1"
"${analyse[@]}" "$work/missing.wav" --length 0.2 60 || fail "missing file"

echo "-- a wave file of a kind not played gives the default alarm, not itself"
# The default alarm runs for seconds; 3.5 of them tell it from the 1 s file.
record float 0.3 --quit-after 3500 float.wav
expect_log float "requested=1"
"${analyse[@]}" "$work/float.wav" --length 1.5 60 --band-at-most 280 320 0.2 || fail "float file"

echo "-- an empty name plays nothing"
record empty 1.0 ""
expect_log empty "requested=0"
"${analyse[@]}" "$work/empty.wav" --silent || fail "empty name"

echo "-- a second request replaces a sound still playing"
record replaced 0.3 --then 300 marked.wav long.wav
expect_log replaced "requested=1 requested=1 finished played=0 finished played=1"
"${analyse[@]}" "$work/replaced.wav" --band 560 640 0.15 --band-at-most 560 640 0.6 \
    --band 1200 1450 0.085 --band 800 960 0.69 --band 380 500 0.19 || fail "replaced sound"

echo "-- the end of the program stops its sound"
record ended 0.5 --quit-after 400 long.wav
expect_log ended "requested=1"
"${analyse[@]}" "$work/ended.wav" --length 0.1 1.0 || fail "sound outlived the program"

echo "PASS"
