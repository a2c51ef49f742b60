#!/usr/bin/env bash
# Draws the game's icon with ImageMagick: a night-blue tile, a road running into the distance
# with its amber centre line, and a teal car seen from behind. Usage: make_icon.sh OUT.png [SIZE]
set -euo pipefail
out=$1
size=${2:-256}
convert -size 256x256 xc:'#0b1a2b' \
  -fill '#16324d' -draw 'polygon 0,118 256,118 256,256 0,256' \
  -fill '#2c3440' -draw 'polygon 114,118 142,118 250,256 6,256' \
  -fill '#f2a33a' -draw 'polygon 126,122 130,122 133,146 123,146' \
  -fill '#f2a33a' -draw 'polygon 120,214 136,214 140,250 116,250' \
  -fill '#1fb5a8' -draw 'roundrectangle 66,100 190,188 14,14' \
  -fill '#0b1a2b' -draw 'roundrectangle 82,110 174,142 8,8' \
  -fill '#e23b3b' -draw 'roundrectangle 74,156 100,170 4,4' \
  -fill '#e23b3b' -draw 'roundrectangle 156,156 182,170 4,4' \
  -fill '#111418' -draw 'roundrectangle 72,184 102,208 6,6' \
  -fill '#111418' -draw 'roundrectangle 154,184 184,208 6,6' \
  -fill '#f4d47a' -draw 'circle 204,54 204,42' \
  \( -size 256x256 xc:black -fill white -draw 'roundrectangle 8,8 247,247 44,44' \) \
  -alpha off -compose CopyOpacity -composite \
  -resize "${size}x${size}" "$out"
