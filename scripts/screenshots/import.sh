#!/usr/bin/env bash
# A picture of an import window with the new-layout samples loaded, on a fresh
# demo company, taken under Xvfb:
#   bash scripts/screenshots/import.sh [build folder] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
out="${2:-$build/screenshots/import.png}"
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target screenshot_import
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KESTROVA_BIZAPP_HOME=$scratch/bizapp
cp Common/KestrovaMirandelImpOptions "$scratch/options"

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/screenshot_import" "$PWD/samples" "$scratch/options" "$out"
echo "$out"
