#!/usr/bin/env bash
# The verification and posting benchmarks where users run the program: on
# the xcb platform, on an X display of its own (Xvfb) with openbox as window
# manager.
#   bash scripts/post-speed.sh [--build DIR] [--display :N] [--documents N]
# Verifies N documents of 10 lines (1,000 unless given; the benchmark's sizes
# are 1,000 and 10,000) once, then, in a program of its own, posts them once,
# and prints for each the documents per second, the processor time of the
# run and the ratio of the run's time to its floor, measured in the same
# run. Each in a program of its own: the posting's figures do not depend on
# what a verification before it left in the heap. Fails when the benchmark
# fails; the figures are for reading, no limit is checked. Without --display,
# Xvfb picks a free display.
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
# measure NAME ACTION: runs the benchmark NAME (BM_Verify, BM_Post) on the
# display and prints its figures, ACTION naming the run.
measure() {
  local name=$1 action=$2
  # -platform goes before the benchmark's own options: Qt takes it out of
  # the arguments before the benchmark reads them.
  "$bench" -platform xcb --benchmark_filter="^${name}/${documents}/" --benchmark_format=csv \
    >"$scratch/$name.csv" 2>"$scratch/$name.log" || {
    cat "$scratch/$name.log" "$scratch/$name.csv" >&2
    echo "post-speed: the benchmark $name failed" >&2
    exit 1
  }
  # The counters are columns of the CSV, named in its header line. Each
  # repetition of the run gives a line, and the median of them one more.
  # cpu_time is the processor time of the timed part, in the run's unit.
  awk -F, -v where="xcb, $DISPLAY with openbox" -v bench="$name" -v action="$action" '
    /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
    $1 ~ "^\"" bench "/" {
      if (col["error_occurred"] && $col["error_occurred"] == "true") { print "post-speed: " $0 > "/dev/stderr"; exit 1 }
      name = $1
      gsub(/"/, "", name)
      if (name ~ /_(mean|stddev|cv)$/) next
      split(name, part, "/")
      unit = $col["time_unit"]
      gsub(/"/, "", unit)
      scale = unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : unit == "ns" ? 1e-9 : 1
      printf "%s %d documents (%s)%s: %.0f documents/s, %.2f s of processor time, %.3f of the floor'"'"'s speed (time over floor %.2f)\n",
        action, part[2], where, name ~ /_median$/ ? ", median" : "", $col["docs_per_s"], $col["cpu_time"] * scale,
        1 / $col["floor_ratio"], $col["floor_ratio"]
      found = 1
    }
    END { if (!found) { print "post-speed: no figures for " bench > "/dev/stderr"; exit 1 } }
  ' "$scratch/$name.csv"
}

measure BM_Verify verifying
measure BM_Post posting
