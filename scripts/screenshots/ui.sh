#!/usr/bin/env bash
# Screenshots of the data-aware widgets under Xvfb: a grid with its footer
# (ui-grid.png) and an open lookup drop-down (ui-lookup.png).
#   scripts/screenshots/ui.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to ./build, OUT_DIR to /tmp/kestrova-screenshots.
set -euo pipefail
build="${1:-build}"
out="${2:-/tmp/kestrova-screenshots}"
cmake --build "$build" --target ui_demo
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/ui_demo" --screenshots "$out"
ls -l "$out"/ui-grid.png "$out"/ui-lookup.png
