#!/usr/bin/env bash
# Pictures of the options window and the about window, taken under Xvfb:
#   bash scripts/screenshots/options_about.sh [build folder] [output folder]
# Writes options.png, about.png and screen.png (the whole virtual screen).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
out="${2:-$build/screenshots}"
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target screenshot_options_about
mkdir -p "$out"
out="$(cd "$out" && pwd)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1/tests/screenshot_options_about" Common "$2" &
  pid=$!
  sleep 2
  import -window root "$2/screen.png" || true
  wait $pid
' _ "$build" "$out"
