#!/usr/bin/env bash
# Makes the PNG sizes of the program's icon from its SVG (shell/icons/).
# Needs rsvg-convert (librsvg2-bin, installed by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/../shell/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "kestrova-mirandel-import-$size.png" kestrova-mirandel-import.svg
done
