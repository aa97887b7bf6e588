#!/usr/bin/env bash
# A picture of an invoice window with the new-layout samples, loaded
# (import.png) or loaded and verified, with its status texts (verified.png),
# on a fresh demo company, taken under Xvfb:
#   bash scripts/screenshots/import.sh loaded|verified [build folder] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
picture="${1:-}"
case "$picture" in
  loaded) name=import ;;
  verified) name=verified ;;
  *) echo "usage: $0 loaded|verified [build folder] [out.png]" >&2; exit 2 ;;
esac
build="${2:-build}"
out="${3:-$build/screenshots/$name.png}"
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target screenshot_import
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KESTROVA_BIZAPP_HOME=$scratch/bizapp
cp Common/KestrovaMirandelImpOptions "$scratch/options"
chmod u+w "$scratch/options"

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/screenshot_import" "$picture" "$PWD/samples" "$scratch/options" "$out"
echo "$out"
