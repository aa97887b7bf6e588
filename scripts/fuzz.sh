#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# bounded time on a small seed corpus. Fails on a crash or a sanitizer report.
# Skips (exit 0) when clang is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang not found, skipping the fuzz run"
  exit 0
fi

seconds="${KESTROVA_FUZZ_SECONDS:-20}"
build=build-fuzz
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DBUILD_TESTING=OFF -DKESTROVA_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$instrument"
cmake --build "$build" --target fuzz_all

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work"

# Seeds: a few inputs of the shapes each reader meets.
seed() { mkdir -p "$work/$1"; printf "$3" > "$work/$1/$2"; }
seed fuzz_textfile crlf '01,A\r\n02,B\r\n'
seed fuzz_textfile mixed 'a\nb\rc'
seed fuzz_textfile utf8 '\xef\xbb\xbfcaf\xc3\xa9\r\n'
seed fuzz_textfile utf16le '\xff\xfea\x00\r\x00\n\x00'
seed fuzz_textfile utf16be '\xfe\xff\x00a\x00\n'
seed fuzz_textfile ansi '\x80\x93\xe9\x81'
seed fuzz_rtf memo '\x00{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs16 P-01\\par\r\n}\r\n'
seed fuzz_rtf styled '\x01{\\b\\fs20 Title\\par}\\u8364?\\\x27e9{\\*\\x y}{\\pict\\bin2 {}}\\line\\tab}'
seed fuzz_rtf plain '\x00just text'
if [ -f Common/History.rtf ]; then { printf '\x00'; cat Common/History.rtf; } > "$work/fuzz_rtf/history"; fi

status=0
for target in "$build"/fuzz-bin/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$work/$name"
  mkdir -p "$corpus" "$work/artifacts-$name"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$work/artifacts-$name/")
  [ -f "fuzz/${name#fuzz_}.dict" ] && args+=(-dict="fuzz/${name#fuzz_}.dict")
  echo "fuzz: $name for ${seconds}s"
  if ! QT_QPA_PLATFORM=offscreen "$target" "${args[@]}" "$corpus" > "$work/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; its log follows (artifacts in $work/artifacts-$name)"
    tail -n 60 "$work/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done " "$work/$name.log" | tail -n 2 || true
  fi
done
exit "$status"
