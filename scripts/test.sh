#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan), the road
# test of the program on an X display (the plain and the sanitizer build with
# openbox, the sanitizer build without a window manager), and a short fuzz
# run of each target. Every step runs; the script fails when one fails, and
# ends with the time each took. KESTROVA_JOBS caps the parallel jobs (the
# machine's cores by default).
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${KESTROVA_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
root=$PWD
summary=()
failed=0

# step NAME COMMAND...: runs one step and notes its time and result
step() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "==== $name"
  "$@" || rc=$?
  if [ $rc = 0 ]; then
    summary+=("$(printf '%-46s %5d s  passed' "$name" $((SECONDS - start)))")
  else
    summary+=("$(printf '%-46s %5d s  FAILED (status %d)' "$name" $((SECONDS - start)) $rc)")
    failed=1
  fi
  return $rc
}

configure() { # configure BUILD-DIR CMAKE-OPTION...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" &&
    cmake --build "$dir" -j"$jobs"
}

# Any sanitizer report stops the process that made it, and so fails its test.
# Leaks count too, but for those that the suppressions file gives to the
# libraries the program uses.
sanitized() {
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$@"
}

step "setup" bash scripts/setup.sh || exit 1
step "build" configure build
step "tests" ctest --test-dir build --output-on-failure -j"$jobs"
step "sanitizer build" configure build-asan -DKESTROVA_SANITIZE=ON -DKESTROVA_BENCHMARKS=OFF
step "sanitizer tests" sanitized ctest --test-dir build-asan --output-on-failure -j"$jobs"
step "road (openbox)" bash scripts/road.sh --build build
step "verification and posting speed on X (openbox)" bash scripts/post-speed.sh --build build
step "road, sanitizer build (openbox)" bash scripts/road.sh --build build-asan
step "road, sanitizer build (no WM)" bash scripts/road.sh --build build-asan --no-wm
if [ -x scripts/fuzz.sh ]; then step "fuzzing" bash scripts/fuzz.sh; fi

echo "==== summary"
printf '%s\n' "${summary[@]}"
exit $failed
