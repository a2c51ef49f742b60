#!/usr/bin/env bash
# Synthesises the interface sounds into assets/Sounds/ as 16-bit PCM mono WAV at 44100 Hz:
# button click, refused-action click, coin pickup and list scroll tick. The files are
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

echo "wrote $(ls "$out"/*.wav | wc -l) sounds to $out"
