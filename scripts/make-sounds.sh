#!/usr/bin/env bash
# Synthesises the game's sounds into assets/Sounds/ (or the directory given as the first
# argument) as 16-bit PCM mono WAV at 44100 Hz: button click, refused-action click, coin pickup
# and list scroll tick; the police siren and the car engine (both loops, pitched by the game),
# the start lights, the level-up fanfare and the repair pickup; the tyre squeal (a loop the
# game fades with the tyres' slide) and the light and heavy hit. The files are committed; run
# this again only to change them. The same sox writes the same bytes on every run
# (tests/journeys/make_sounds_test.sh checks it). Needs sox.
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")/.." && pwd)/assets/Sounds}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# -R: repeatable (no random seed), -D: no dither, so the same sox writes the same bytes.
fmt=(-R -D -r 44100 -b 16 -c 1 -e signed-integer)
# A generated sound puts the format on the output only: given before -n it would make the
# generator a single channel, and every waveform after the first would be dropped.
gen=(-R -D -n)
wav=(-r 44100 -b 16 -c 1 -e signed-integer)

# Ordinary button: a 40 ms bright tick that dies away at once.
sox "${gen[@]}" "${wav[@]}" "$out/button_click.wav" synth 0.04 sine 1900 sine 2850 remix - \
    fade q 0.001 0.04 0.035 gain -n -3

# Refused action: two low, buzzy falling notes.
sox "${gen[@]}" "${wav[@]}" "$tmp/fail1.wav" synth 0.09 square 220 vol 0.5 lowpass 1800 fade q 0.003 0.09 0.02 gain -n -8
sox "${gen[@]}" "${wav[@]}" "$tmp/fail2.wav" synth 0.16 square 165 vol 0.5 lowpass 1500 fade q 0.003 0.16 0.08 gain -n -8
sox "${fmt[@]}" "$tmp/fail1.wav" "$tmp/fail2.wav" "$out/button_click_fail.wav"

# Coin: a quick rising pair of bell-like notes.
sox "${gen[@]}" "${wav[@]}" "$tmp/coin1.wav" synth 0.07 square 988 vol 0.5 lowpass 5000 fade q 0.002 0.07 0.01 gain -n -9
sox "${gen[@]}" "${wav[@]}" "$tmp/coin2.wav" synth 0.28 square 1319 vol 0.5 lowpass 5000 fade q 0.002 0.28 0.24 gain -n -9
sox "${fmt[@]}" "$tmp/coin1.wav" "$tmp/coin2.wav" "$out/collect_coin.wav"

# Scroll: a very short, soft wooden tick for each step of the disk and tyre lists.
sox "${gen[@]}" "${wav[@]}" "$out/scroll_click.wav" synth 0.018 sine 3200 sine 1250 remix - \
    fade q 0.0005 0.018 0.015 gain -n -6

# Police siren: a two-tone loop, 0.5 s high, 0.5 s low, whole cycles so it loops cleanly.
sox "${gen[@]}" "${wav[@]}" "$tmp/siren_hi.wav" synth 0.5 square 960 vol 0.5 lowpass 3500 fade q 0.004 0.5 0.004 gain -n -10
sox "${gen[@]}" "${wav[@]}" "$tmp/siren_lo.wav" synth 0.5 square 770 vol 0.5 lowpass 3000 fade q 0.004 0.5 0.004 gain -n -10
sox "${fmt[@]}" "$tmp/siren_hi.wav" "$tmp/siren_lo.wav" "$out/police_siren.wav"

# Engine: one second of a low, rough idle (whole cycles of 55 Hz), looped and pitched up with
# the rev counter by the game.
sox "${gen[@]}" "${wav[@]}" "$out/engine_loop.wav" synth 1.0 sawtooth 55 square 110 sine 27.5 remix - \
    lowpass 900 tremolo 27.5 40 gain -n -8

# Start lights: a short beep for each light and a higher, longer one for the start.
sox "${gen[@]}" "${wav[@]}" "$out/light_beep.wav" synth 0.22 sine 660 sine 1320 remix - fade q 0.005 0.22 0.08 gain -n -6
sox "${gen[@]}" "${wav[@]}" "$out/light_go.wav" synth 0.6 sine 1320 sine 1980 remix - fade q 0.005 0.6 0.3 gain -n -5

# Level up: a bright rising arpeggio.
for n in 523 659 784 1047; do
    sox "${gen[@]}" "${wav[@]}" "$tmp/up_$n.wav" synth 0.11 square $n vol 0.5 lowpass 4500 fade q 0.003 0.11 0.03 gain -n -9
done
sox "${gen[@]}" "${wav[@]}" "$tmp/up_end.wav" synth 0.45 square 1319 vol 0.5 lowpass 4500 fade q 0.003 0.45 0.35 gain -n -9
sox "${fmt[@]}" "$tmp/up_523.wav" "$tmp/up_659.wav" "$tmp/up_784.wav" "$tmp/up_1047.wav" "$tmp/up_end.wav" "$out/level_up.wav"

# Repair pickup: a soft upward sweep with a shimmer.
sox "${gen[@]}" "${wav[@]}" "$out/repair.wav" synth 0.45 sine 400:1600 sine 800:3200 remix - fade q 0.01 0.45 0.2 gain -n -6

# Tyre squeal: one second of a screech, loops cleanly (whole cycles of every tone and of the
# 13 Hz flutter): close tones that beat against each other over a band of noise.
sox "${gen[@]}" "${wav[@]}" "$tmp/squeal_tone.wav" synth 1.0 sine 1180 sine 1187 sine 1775 sine 2362 remix - \
    gain -n -3 tremolo 13 35 gain -n -3
sox "${gen[@]}" "${wav[@]}" "$tmp/squeal_noise.wav" synth 1.0 pinknoise sinc 900-3200 gain -n -3
sox -R -D -m -v 0.7 "$tmp/squeal_tone.wav" -v 0.45 "$tmp/squeal_noise.wav" "${wav[@]}" "$out/tyre_squeal.wav" gain -n -6

# Light hit: a short, dull knock, a falling low note with a puff of low noise.
sox "${gen[@]}" "${wav[@]}" "$tmp/knock_boom.wav" synth 0.22 sine 130:55 fade l 0.002 0.22 0.2 gain -n -3
sox "${gen[@]}" "${wav[@]}" "$tmp/knock_tap.wav" synth 0.22 brownnoise lowpass 1200 fade l 0.001 0.22 0.2 gain -n -3
sox -R -D -m -v 0.8 "$tmp/knock_boom.wav" -v 0.5 "$tmp/knock_tap.wav" "${wav[@]}" "$out/hit_light.wav" gain -n -6

# Heavy hit: a deep boom under a crunch of noise and a short metallic rattle.
sox "${gen[@]}" "${wav[@]}" "$tmp/crash_boom.wav" synth 0.8 sine 90:32 fade l 0.002 0.8 0.75 gain -n -3
sox "${gen[@]}" "${wav[@]}" "$tmp/crash_crunch.wav" synth 0.8 brownnoise highpass 250 lowpass 4500 \
    fade l 0.001 0.8 0.72 gain -n -3
sox "${gen[@]}" "${wav[@]}" "$tmp/crash_rattle.wav" synth 0.8 square 311 square 523 remix - gain -n -8 \
    lowpass 3000 tremolo 31 90 fade l 0.004 0.8 0.6 gain -n -3
sox -R -D -m -v 0.8 "$tmp/crash_boom.wav" -v 0.6 "$tmp/crash_crunch.wav" -v 0.25 "$tmp/crash_rattle.wav" \
    "${wav[@]}" "$out/hit_heavy.wav" gain -n -4

echo "wrote $(ls "$out"/*.wav | wc -l) sounds to $out"
