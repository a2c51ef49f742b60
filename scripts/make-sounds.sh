#!/usr/bin/env bash
# Synthesises the game's sounds into assets/Sounds/ as 16-bit PCM mono WAV at 44100 Hz:
# button click, refused-action click, coin pickup and list scroll tick; the police siren and
# the car engine (both loops, pitched by the game), the start lights, the level-up fanfare
# and the repair pickup. The files are
# committed; run this again only to change them. Needs sox.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/assets/Sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# -R: repeatable (no random seed), -D: no dither, so the same sox writes the same bytes.
fmt=(-R -D -r 44100 -b 16 -c 1 -e signed-integer)

# Ordinary button: a 40 ms bright tick that dies away at once.
sox "${fmt[@]}" -n "$out/button_click.wav" synth 0.04 sine 1900 sine 2850 remix - \
    fade q 0.001 0.04 0.035 gain -n -3

# Refused action: two low, buzzy falling notes.
sox "${fmt[@]}" -n "$tmp/fail1.wav" synth 0.09 square 220 vol 0.5 lowpass 1800 fade q 0.003 0.09 0.02 gain -n -8
sox "${fmt[@]}" -n "$tmp/fail2.wav" synth 0.16 square 165 vol 0.5 lowpass 1500 fade q 0.003 0.16 0.08 gain -n -8
sox "${fmt[@]}" "$tmp/fail1.wav" "$tmp/fail2.wav" "$out/button_click_fail.wav"

# Coin: a quick rising pair of bell-like notes.
sox "${fmt[@]}" -n "$tmp/coin1.wav" synth 0.07 square 988 vol 0.5 lowpass 5000 fade q 0.002 0.07 0.01 gain -n -9
sox "${fmt[@]}" -n "$tmp/coin2.wav" synth 0.28 square 1319 vol 0.5 lowpass 5000 fade q 0.002 0.28 0.24 gain -n -9
sox "${fmt[@]}" "$tmp/coin1.wav" "$tmp/coin2.wav" "$out/collect_coin.wav"

# Scroll: a very short, soft wooden tick for each step of the disk and tyre lists.
sox "${fmt[@]}" -n "$out/scroll_click.wav" synth 0.018 sine 3200 sine 1250 remix - \
    fade q 0.0005 0.018 0.015 gain -n -6

# Police siren: a two-tone loop, 0.5 s high, 0.5 s low, whole cycles so it loops cleanly.
sox "${fmt[@]}" -n "$tmp/siren_hi.wav" synth 0.5 square 960 vol 0.5 lowpass 3500 fade q 0.004 0.5 0.004 gain -n -10
sox "${fmt[@]}" -n "$tmp/siren_lo.wav" synth 0.5 square 770 vol 0.5 lowpass 3000 fade q 0.004 0.5 0.004 gain -n -10
sox "${fmt[@]}" "$tmp/siren_hi.wav" "$tmp/siren_lo.wav" "$out/police_siren.wav"

# Engine: one second of a low, rough idle (whole cycles of 55 Hz), looped and pitched up with
# the rev counter by the game.
sox "${fmt[@]}" -n "$out/engine_loop.wav" synth 1.0 sawtooth 55 square 110 sine 27.5 remix - \
    lowpass 900 tremolo 27.5 40 gain -n -8

# Start lights: a short beep for each light and a higher, longer one for the start.
sox "${fmt[@]}" -n "$out/light_beep.wav" synth 0.22 sine 660 sine 1320 remix - fade q 0.005 0.22 0.08 gain -n -6
sox "${fmt[@]}" -n "$out/light_go.wav" synth 0.6 sine 1320 sine 1980 remix - fade q 0.005 0.6 0.3 gain -n -5

# Level up: a bright rising arpeggio.
for n in 523 659 784 1047; do
    sox "${fmt[@]}" -n "$tmp/up_$n.wav" synth 0.11 square $n vol 0.5 lowpass 4500 fade q 0.003 0.11 0.03 gain -n -9
done
sox "${fmt[@]}" -n "$tmp/up_end.wav" synth 0.45 square 1319 vol 0.5 lowpass 4500 fade q 0.003 0.45 0.35 gain -n -9
sox "${fmt[@]}" "$tmp/up_523.wav" "$tmp/up_659.wav" "$tmp/up_784.wav" "$tmp/up_1047.wav" "$tmp/up_end.wav" "$out/level_up.wav"

# Repair pickup: a soft upward sweep with a shimmer.
sox "${fmt[@]}" -n "$out/repair.wav" synth 0.45 sine 400:1600 sine 800:3200 remix - fade q 0.01 0.45 0.2 gain -n -6

echo "wrote $(ls "$out"/*.wav | wc -l) sounds to $out"
