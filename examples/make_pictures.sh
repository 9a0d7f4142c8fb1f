#!/bin/sh
# Draws the two small pictures the page shows beside each name (needs ImageMagick).
set -e
cd "$(dirname "$0")"
convert -size 24x24 xc:white -fill '#b0306a' -stroke '#b0306a' \
  -draw 'circle 12,6 12,2' -draw 'polygon 12,10 4,23 20,23' female.gif
convert -size 24x24 xc:white -fill '#2a5db0' -stroke '#2a5db0' \
  -draw 'circle 12,6 12,2' -draw 'rectangle 6,10 18,23' male.gif
