#!/usr/bin/env bash
# The settings dialog's play button: a sound file typed into the dialog plays
# once, whole, into a PulseAudio null sink while the dialog stays open; the
# recording of the sink tells it from the default alarm (which would run for
# seconds) and from nothing at all. Storno then takes the typed file back.
source "${TIDE_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"

for tool in pulseaudio pactl parecord sox python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

e2e_start_display 1024x768x24
e2e_program_folder
e2e_start_pulse

# Three tones in a row, outside the program folder: the recording must hold
# each of them for its time, in a clip of one second.
sounds="$E2E_WORK/sounds"
mkdir -p "$sounds"
sox -n -r 44100 -c 2 -b 16 "$sounds/chosen.wav" \
  synth 0.1 sine 1320 vol 0.5 : synth 0.7 sine 880 vol 0.5 : synth 0.2 sine 440 vol 0.5

e2e_launch LC_ALL=sk_SK.UTF-8 "${E2E_PULSE_ENV[@]}"
main=$(e2e_wait_window "$E2E_TITLE_MAIN") || fail "no main window"
box=$(e2e_open_settings "$main") || fail "the tool bar did not open the settings"

# The focus starts on OK; back from it: the sync button, the language list,
# browse, the play button, the sound file's text box.
e2e_keys "$box" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a
e2e_type "$box" "$sounds/chosen.wav"
e2e_screenshot typed
e2e_start_recording "$E2E_WORK/played.wav"
e2e_keys "$box" Tab space
e2e_poll "$E2E_TIMEOUT" e2e_sound_playing || fail "the play button sent no sound to the sink"
e2e_poll "$E2E_TIMEOUT" e2e_no_sound_playing || fail "the sound never ended"
sleep 0.3   # the sink's last samples reach the recording
e2e_stop_recording
e2e_find_window "$E2E_TITLE_SETTINGS" >/dev/null || fail "playing closed the dialog"
e2e_analyse "$E2E_WORK/played.wav" --length 0.985 1.03 \
  --band 1200 1450 0.085 --band 800 960 0.69 --band 380 500 0.19 || fail "the recording is not the chosen sound"
pass "the play button plays the chosen sound, once and whole"

e2e_keys "$box" Escape
e2e_wait_no_window "$E2E_TITLE_SETTINGS" "Esc did not close the dialog"
e2e_exit "$main"
[ "$(ini_value "$E2E_INI" Settings AlarmSoundFile)" = alarm.wav ] \
  || fail "the exit wrote AlarmSoundFile=$(ini_value "$E2E_INI" Settings AlarmSoundFile)"
pass "Storno takes the typed sound file back: the exit writes the one in force"
