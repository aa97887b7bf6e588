#!/usr/bin/env bash
# A picture of an invoice window that has loaded and verified the new-layout
# samples, with its status texts, on a fresh demo company, taken under Xvfb:
#   bash scripts/screenshots/verified.sh [build folder] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
out="${2:-$build/screenshots/verified.png}"
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target screenshot_verified
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KESTROVA_BIZAPP_HOME=$scratch/bizapp
cp Common/KestrovaMirandelImpOptions "$scratch/options"
chmod u+w "$scratch/options"

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/screenshot_verified" "$PWD/samples" "$scratch/options" "$out"
echo "$out"
