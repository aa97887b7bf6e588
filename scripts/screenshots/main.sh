#!/usr/bin/env bash
# Starts the program under Xvfb (with a window manager, so that the main
# window is maximised and shows its caption) against a fresh demo company in
# a scratch folder, and captures the whole screen once the backup warning has
# finished blinking (about 31 s after the start; SHOT_DELAY overrides).
#   scripts/screenshots/main.sh [build-dir] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-$build/screenshots/main.png}
mkdir -p "$(dirname "$out")"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export KESTROVA_BIZAPP_HOME=$home
"$build/bin/kestrova-bizapp" init >/dev/null

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  openbox & wm=$!
  sleep 1
  "$1" & pid=$!
  sleep "${SHOT_DELAY:-33}"
  import -window root "$2"
  kill "$pid" "$wm"
  wait "$pid" "$wm" 2>/dev/null || true
' shot "$build/bin/kestrova-mirandel-import" "$out"
echo "$out"
