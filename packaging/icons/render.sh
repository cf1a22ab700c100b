#!/usr/bin/env bash
# Renders the PNG sizes of the icon theme from the SVG (librsvg2-bin); run it
# after changing the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" fm.wavecatchery.Wavecatchery.svg \
    --output "fm.wavecatchery.Wavecatchery-$size.png"
done
