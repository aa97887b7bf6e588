#!/usr/bin/env bash
# The posting benchmark where users run the program: on the xcb platform, on
# an X display of its own (Xvfb) with openbox as window manager.
#   bash scripts/post-speed.sh [--build DIR] [--display :N] [--documents N]
# Posts N documents of 10 lines (1,000 unless given; the benchmark's sizes
# are 1,000 and 10,000) once and prints the documents per second and the
# ratio of the run's time to its floor, measured in the same run. Fails when
# the benchmark fails; the figures are for reading, no limit is checked.
# Without --display, Xvfb picks a free display.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
display=
documents=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --documents) documents=$2; shift 2 ;;
    *) echo "post-speed: unknown argument $1" >&2; exit 2 ;;
  esac
done
bench=$build/benchmarks/import_actions_benchmark
[ -x "$bench" ] || { echo "post-speed: $bench is not built" >&2; exit 2; }
for tool in Xvfb xdpyinfo xprop openbox; do
  command -v "$tool" >/dev/null || { echo "post-speed: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 2; }
done

scratch=$(mktemp -d)
who=post-speed
. scripts/xdisplay.sh
stop() {
  for p in "$@"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  return 0
}
cleanup() {
  stop "$wm_pid" "$server_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

start_display "$display"
start_openbox

unset QT_QPA_PLATFORMTHEME SESSION_MANAGER
export KESTROVA_BIZAPP_HOME=$scratch/home
mkdir -p "$KESTROVA_BIZAPP_HOME"
# -platform goes before the benchmark's own options: Qt takes it out of the
# arguments before the benchmark reads them.
"$bench" -platform xcb --benchmark_filter="^BM_Post/${documents}/" --benchmark_format=csv \
  >"$scratch/post.csv" 2>"$scratch/post.log" || {
  cat "$scratch/post.log" "$scratch/post.csv" >&2
  echo "post-speed: the benchmark failed" >&2
  exit 1
}
# The counters are columns of the CSV, named in its header line. Each
# repetition of the run gives a line, and the median of them one more.
awk -F, -v where="xcb, $DISPLAY with openbox" '
  /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
  /^"BM_Post/ {
    if (col["error_occurred"] && $col["error_occurred"] == "true") { print "post-speed: " $0 > "/dev/stderr"; exit 1 }
    name = $1
    gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    split(name, part, "/")
    printf "posting %d documents (%s)%s: %.0f documents/s, %.3f of the floor'"'"'s speed (time over floor %.2f)\n",
      part[2], where, name ~ /_median$/ ? ", median" : "", $col["docs_per_s"], 1 / $col["floor_ratio"], $col["floor_ratio"]
    found = 1
  }
  END { if (!found) { print "post-speed: no figures" > "/dev/stderr"; exit 1 } }
' "$scratch/post.csv"
