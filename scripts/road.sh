#!/usr/bin/env bash
# The road of a user through the built program, on a real X display (Xvfb),
# driven with the keyboard through xdotool:
#   bash scripts/road.sh [--build DIR] [--runs N] [--no-wm] [--display :N]
# Each run starts the program from a copy of DIR/bin in a scratch folder, on
# a fresh stand-in company, with openbox as window manager unless --no-wm.
# It opens the six import windows from the two Sales menus; in each it loads
# the samples through the two file dialogs, uses the marking commands and
# "Copy Cell Value..." in both grids, verifies, posts and closes the "Done"
# box; then Tools > Options..., Help > About, "&Close All..." and "E&xit...".
# Then twice more, the user logs out of the server (kestrova-bizapp logout)
# while an import window is open: once before "&Get File", once between the
# verification and " &Post To A/c"; the login check that follows the file
# dialogs, or the "Done" box, ends the program.
# A run passes when the program ends by itself with status 0 each time,
# prints no sanitizer report, and the company holds the documents the road
# posts.
# Prints one line a run and the figures at the end; fails when a run fails.
# ROAD_TIMEOUT (seconds, default 30) bounds each wait for a window;
# ROAD_DISPLAY names the display when --display does not (else Xvfb picks).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build
runs=1
wm=1
display=${ROAD_DISPLAY:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-wm) wm=0; shift ;;
    --display) display=$2; shift 2 ;;
    *) echo "road: unknown argument $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
program=$build/bin/kestrova-mirandel-import
admin=$build/bin/kestrova-bizapp
for f in "$program" "$admin"; do
  [ -x "$f" ] || { echo "road: $f is not built" >&2; exit 2; }
done
for tool in Xvfb xdotool xclip xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "road: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 2; }
done
[ "$wm" = 0 ] || command -v openbox >/dev/null || { echo "road: openbox is missing" >&2; exit 2; }

timeout_s=${ROAD_TIMEOUT:-30}
mode=$([ "$wm" = 1 ] && echo "openbox" || echo "no window manager")
failures=$build/road-failures
rm -rf "$failures"

# Sanitizer builds of the program report into its log and stop there.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME SESSION_MANAGER

scratch=$(mktemp -d)
who=road
. "$root/scripts/xdisplay.sh"
prog_pid=
clip_pid=
stop() { # stop PID...: ends the processes this script started
  for p in "$@"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  return 0
}
cleanup() {
  stop "$prog_pid" "$clip_pid" "$wm_pid" "$server_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

# ---------------------------------------------------------------- the display

start_display "$display"
[ "$wm" = 0 ] || start_openbox

# ---------------------------------------------------------------- driving

# fail REASON: records why the run failed, with a picture of the screen
fail() {
  [ -s "$scratch/reason" ] || echo "$*" >"$scratch/reason"
  [ -f "$scratch/screen.png" ] || import -window root "$scratch/screen.png" 2>/dev/null || true
  return 1
}

# The program's windows that are shown: "id override-redirect name" a line.
# Menus, pop-ups and tool tips are the override-redirect ones.
shown_windows() {
  local w
  for w in $(xdotool search --onlyvisible --class '^kestrova-mirandel-import$' 2>/dev/null); do
    if xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
      echo "$w yes $(xdotool getwindowname "$w" 2>/dev/null)"
    else
      echo "$w no $(xdotool getwindowname "$w" 2>/dev/null)"
    fi
  done
}

# find REGEX: the shown window (not a pop-up) whose whole name matches, if any
find_window() {
  local w redirect name
  while read -r w redirect name; do
    [ "$redirect" = no ] && [[ $name =~ $1 ]] && { echo "$w"; return 0; }
  done < <(shown_windows)
  return 0
}

# popup_shown: whether a menu or pop-up of the program is shown; reads the
# whole list, as grep -q would not, which under pipefail fails the pipe
popup_shown() { shown_windows | awk '$2 == "yes" { found = 1 } END { exit !found }'; }

# no_popup: waits until no menu or pop-up of the program is shown, so that
# the next key goes to the window and not to a closing pop-up
no_popup() {
  local deadline=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $deadline ]; do
    popup_shown || return 0
    sleep 0.05
  done
  fail "a menu is still open after ${timeout_s}s"
}

# await REGEX: waits for the window and prints its id
await() {
  local deadline=$((SECONDS + timeout_s)) w
  while [ $SECONDS -lt $deadline ]; do
    w=$(find_window "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$prog_pid" 2>/dev/null || { fail "the program ended while the road waited for \"$1\""; return 1; }
    sleep 0.1
  done
  fail "no window \"$1\" within ${timeout_s}s; shown: $(shown_windows | awk '$2 == "no" { $1 = $2 = ""; printf "[%s]", substr($0, 3) }')"
}

# gone REGEX: waits until no such window is shown
gone() {
  local deadline=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $deadline ]; do
    [ -z "$(find_window "$1")" ] && return 0
    kill -0 "$prog_pid" 2>/dev/null || { fail "the program ended while \"$1\" was open"; return 1; }
    sleep 0.1
  done
  fail "the window \"$1\" is still open after ${timeout_s}s"
}

# focus WINDOW: gives the window the keyboard focus and waits until it has it
focus() {
  local deadline=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    kill -0 "$prog_pid" 2>/dev/null || { fail "the program ended while the road waited for the focus"; return 1; }
    if [ "$wm" = 1 ]; then
      timeout 5 xdotool windowactivate "$1" 2>/dev/null || true
    else
      timeout 5 xdotool windowfocus "$1" 2>/dev/null || true
    fi
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) did not get the focus"
}

# keys WINDOW KEY...: focuses the window, then types the keys
keys() {
  local w=$1
  shift
  focus "$w" || return 1
  echo "$(date +%T.%3N) keys $*"
  xdotool key --delay 40 "$@"
}

# menu_command WINDOW KEY...: a menu command given with the keys; the menu
# is closed when it returns
menu_command() {
  keys "$@" || return 1
  no_popup
}

main_window() { await '^Kestrova Financial Accounting Mirandel Text Import - '; }

# choose REGEX PATH: answers a file dialog with a typed path. On a busy
# machine the dialog's completer can eat typed keys; the dialog then says the
# file is not found, and the path is typed again over the whole field.
choose() {
  local w attempt deadline
  w=$(await "$1") || return 1
  for attempt in 1 2 3; do
    focus "$w" || return 1
    echo "$(date +%T.%3N) types $2 (attempt $attempt)"
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
    xdotool key Return
    deadline=$((SECONDS + 5))
    while [ $SECONDS -lt $deadline ]; do
      [ -z "$(find_window "$1")" ] && return 0
      sleep 0.1
    done
    # The focus is elsewhere only while the dialog's "not found" box is up.
    [ "$(xdotool getwindowfocus 2>/dev/null)" != "$w" ] && xdotool key Return
    sleep 0.3
  done
  gone "$1"
}

# copy_cell EXPECTED-FILE MENU-KEY...: runs "Copy Cell Value..." with the keys
# given and checks that the clipboard then holds a value found in the file
copy_cell() {
  local file=$1 main value deadline
  shift
  stop "$clip_pid"
  printf 'road-sentinel' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  clip_pid=$!
  sleep 0.2
  main=$(main_window) || return 1
  menu_command "$main" "$@" || return 1
  deadline=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $deadline ]; do
    value=$(xclip -o -selection clipboard 2>/dev/null || true)
    if [ -n "$value" ] && [ "$value" != road-sentinel ]; then
      grep -qF -- "$value" "$file" && return 0
      fail "\"Copy Cell Value...\" copied \"$value\", which is not in $file"
      return 1
    fi
    sleep 0.1
  done
  fail "\"Copy Cell Value...\" put nothing on the clipboard"
}

# import_window SAMPLES-DIR MENU-KEY...: one import window from its menu entry
import_window() {
  local samples=$1 main box deadline
  shift
  main=$(main_window) || return 1
  menu_command "$main" "$@" || return 1
  keys "$main" alt+g || return 1
  choose '^Select the Header file\.\.\.$' "$samples/SLHDR.csv" || return 1
  choose '^Select the Detail file\.\.\.$' "$samples/SLDTL.csv" || return 1

  # The document grid: its context menu is Mark Highlighted, Clear
  # Highlighted, Mark All, Clear All, Copy Cell Value...; the last document
  # and the first are unmarked and the first marked again.
  keys "$main" alt+l Tab || return 1
  menu_command "$main" Menu Down Down Down Down Return || return 1
  menu_command "$main" Menu Down Down Down Return || return 1
  menu_command "$main" Prior Menu Down Down Return || return 1
  menu_command "$main" Menu Down Return || return 1
  menu_command "$main" Next Menu Down Down Return || return 1
  # The number of the first document, one the road posts, and then a
  # product code of the detail grid.
  copy_cell "$scratch/document-numbers.txt" Prior Home Right Right Right Menu Down Down Down Down Down Return || return 1
  copy_cell "$samples/SLDTL.csv" alt+r shift+Tab shift+Tab shift+Tab Prior Home Right Right Right Menu Down Return || return 1

  # Posting is refused (the button is off, or the window holds input back)
  # until the verification has finished; the road asks again until it runs.
  keys "$main" alt+v || return 1
  deadline=$((SECONDS + timeout_s))
  box=
  while [ -z "$box" ] && [ $SECONDS -lt $deadline ]; do
    keys "$main" alt+p || return 1
    for _ in $(seq 10); do
      box=$(find_window '^Kestrova Financial Accounting Mirandel Text Import$')
      [ -n "$box" ] && break
      sleep 0.1
    done
  done
  [ -n "$box" ] || { fail "no \"Done\" box within ${timeout_s}s of \" &Post To A/c\""; return 1; }
  keys "$box" Return || return 1
  gone '^Kestrova Financial Accounting Mirandel Text Import$'
}

# grid_menu WINDOW: opens the context menu of the grid that has the focus,
# and closes it again. Once the menu is up, the program has handled every
# event that came before the key.
grid_menu() {
  keys "$1" Menu || return 1
  local deadline=$((SECONDS + timeout_s))
  until popup_shown; do
    [ $SECONDS -lt $deadline ] || { fail "no context menu within ${timeout_s}s"; return 1; }
    sleep 0.05
  done
  xdotool key Escape
  no_popup
}

# logout: the user logs out of the server, as from another program
logout() {
  echo "$(date +%T.%3N) logout"
  "$admin" logout || fail "kestrova-bizapp logout failed"
}

# After the logout, the file dialogs of "&Get File" are followed by the login
# check, which ends the program. Where a window manager gives the main window
# the focus between the two dialogs, the check comes then: the detail file's
# dialog does not come, or goes with the program while the road answers it.
logout_get_file() {
  local main deadline
  main=$(main_window) || return 1
  menu_command "$main" alt+s Return || return 1
  logout || return 1
  keys "$main" alt+g || return 1
  choose '^Select the Header file\.\.\.$' "$root/samples/new/SLHDR.csv" || return 1
  deadline=$((SECONDS + timeout_s))
  while kill -0 "$prog_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if [ -n "$(find_window '^Select the Detail file\.\.\.$')" ]; then
      choose '^Select the Detail file\.\.\.$' "$root/samples/new/SLDTL.csv" && return 0
      kill -0 "$prog_pid" 2>/dev/null && return 1
      rm -f "$scratch/reason" "$scratch/screen.png"
      return 0
    fi
    sleep 0.1
  done
}

# After the logout between the verification and " &Post To A/c", the "Done"
# box is followed by the login check, which ends the program.
logout_post() {
  local main box
  main=$(main_window) || return 1
  menu_command "$main" alt+s Return || return 1
  keys "$main" alt+g || return 1
  choose '^Select the Header file\.\.\.$' "$root/samples/new/SLHDR.csv" || return 1
  choose '^Select the Detail file\.\.\.$' "$root/samples/new/SLDTL.csv" || return 1
  # The check that follows the file dialogs has run once the grid's menu
  # comes; the one that ends the verification, which must still find the
  # user logged in, shows the new remark in the caption.
  keys "$main" alt+l Tab || return 1
  grid_menu "$main" || return 1
  "$admin" sql "UPDATE SY_PROFILE SET Remark = 'Verified'" >/dev/null || { fail "kestrova-bizapp sql failed"; return 1; }
  keys "$main" alt+v || return 1
  await '^Kestrova Financial Accounting Mirandel Text Import - .* \[Remark: Verified\]$' >/dev/null || return 1
  logout || return 1
  keys "$main" alt+p || return 1
  box=$(await '^Kestrova Financial Accounting Mirandel Text Import$') || return 1
  keys "$box" Return
}

road() {
  local main w
  main=$(main_window) || return 1
  # Sales 1 - Old Format has no accelerator: it is reached from File.
  import_window "$root/samples/old" alt+f Right Return || return 1
  import_window "$root/samples/old" alt+f Right Down Return || return 1
  import_window "$root/samples/old" alt+f Right Down Down Return || return 1
  import_window "$root/samples/new" alt+s Return || return 1
  import_window "$root/samples/new" alt+s Down Return || return 1
  import_window "$root/samples/new" alt+s Down Down Return || return 1

  main=$(main_window) || return 1
  menu_command "$main" alt+t Return || return 1
  w=$(await '^Options$') || return 1
  keys "$w" alt+o || return 1
  gone '^Options$' || return 1

  main=$(main_window) || return 1
  menu_command "$main" alt+h a || return 1
  w=$(await '^kestrova-mirandel-import$') || return 1
  keys "$w" alt+o || return 1
  gone '^kestrova-mirandel-import$' || return 1

  main=$(main_window) || return 1
  menu_command "$main" alt+f c || return 1
  keys "$main" alt+f x
}

# The documents the road posts: every good document of each window but the
# last one of the file, which the road unmarks, and the two documents of the
# invoice files that share a number, which verification unmarks.
expected_documents() {
  cat <<'EOF'
SL_CN 002402001
SL_CN CN2401001
SL_IV 002401001
SL_IV 002401002
SL_IV 002401004
SL_IV 002401005
SL_IV 002401007
SL_IV IV2401001
SL_IV IV2401002
SL_IV IV2401004
SL_IV IV2401005
SL_IV IV2401007
SL_SO 002402001
SL_SO IV2401001
SL_SO IV2401002
SL_SO IV2401004
SL_SO IV2401005
SL_SO IV2401007
EOF
}

expected_documents | awk '{print $2}' >"$scratch/document-numbers.txt"

sanitizer_report() { grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$1"; }

# crash REASON: the program's own end goes before what the road saw after it
crash() {
  local seen
  seen=$(cat "$scratch/reason" 2>/dev/null || true)
  echo "$1${seen:+; the road: $seen}" >"$scratch/reason"
}

# drive WHAT DRIVER: starts the program and drives it with the function
# DRIVER, after which (after WHAT) the program ends by itself; 0 passed, 1
# failed, 2 crashed (a signal or a sanitizer report)
drive() {
  local what=$1 driver=$2 rc status=0 deadline grace
  echo "==== $driver" >>"$run/program.log"
  echo "==== $driver" >>"$run/road.log"
  (cd "$run" && exec "$run/app/kestrova-mirandel-import") >>"$run/program.log" 2>&1 &
  prog_pid=$!
  "$driver" >>"$run/road.log" 2>&1 || status=1

  # The program ends by itself after WHAT; after a failed drive it is given
  # a moment to end of its own failure before it is stopped.
  grace=2
  [ $status = 1 ] || grace=$timeout_s
  deadline=$((SECONDS + grace))
  while kill -0 "$prog_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if kill -0 "$prog_pid" 2>/dev/null; then
    [ $status = 1 ] || fail "the program did not end after $what"
    status=1
    kill "$prog_pid" 2>/dev/null || true
  fi
  rc=0
  wait "$prog_pid" || rc=$?
  prog_pid=
  stop "$clip_pid"
  clip_pid=

  if sanitizer_report "$run/program.log"; then
    crash "a sanitizer report (exit status $rc)"
    status=2
  elif [ $rc -gt 128 ] && [ $rc -ne 143 ]; then
    crash "the program died of signal $((rc - 128)) (exit status $rc)"
    status=2
  elif [ $status = 0 ] && [ $rc -ne 0 ]; then
    fail "the program ended with status $rc"
    status=1
  fi
  return $status
}

# afresh WHAT DRIVER: drive on a fresh demo company. The logout cases load
# samples that the road has posted; there they are new again.
afresh() {
  "$admin" init >>"$run/init.log" 2>&1 || { fail "kestrova-bizapp init failed"; return 1; }
  drive "$@"
}

# one_run N: 0 passed, 1 failed, 2 crashed
one_run() {
  local n=$1 run=$scratch/run-$1 status=0
  rm -f "$scratch/reason" "$scratch/screen.png"
  mkdir -p "$run/app" "$run/home" "$run/runtime"
  chmod 700 "$run/runtime"
  cp "$program" "$run/app/"
  cp -r "$build/bin/Common" "$run/app/"
  export KESTROVA_BIZAPP_HOME=$run/home XDG_RUNTIME_DIR=$run/runtime
  "$admin" init >"$run/init.log" 2>&1 || { echo "kestrova-bizapp init failed" >"$scratch/reason"; return 1; }

  drive '"E&xit..."' road || status=$?
  if [ $status = 0 ]; then
    "$admin" documents >"$run/documents.txt" 2>&1 || fail "kestrova-bizapp documents failed" || status=1
  fi
  if [ $status = 0 ]; then
    grep -E '^SL_' "$run/documents.txt" | awk '{print $1, $2}' | LC_ALL=C sort >"$run/posted.txt"
    expected_documents | LC_ALL=C sort >"$run/expected.txt"
    diff -u "$run/expected.txt" "$run/posted.txt" >"$run/documents.diff" \
      || fail "the company does not hold the documents the road posted (see documents.diff)" || status=1
  fi
  [ $status != 0 ] || afresh 'the logout and "&Get File"' logout_get_file || status=$?
  [ $status != 0 ] || afresh 'the logout and the "Done" box' logout_post || status=$?
  if [ $status != 0 ]; then
    mkdir -p "$failures"
    [ -f "$scratch/screen.png" ] && mv "$scratch/screen.png" "$run/"
    rm -rf "$run/app"
    cp -r "$run" "$failures/run-$n"
  fi
  return $status
}

passed=0
crashed=0
failed=0
for n in $(seq "$runs"); do
  start=$SECONDS
  result=0
  one_run "$n" || result=$?
  case $result in
    0) passed=$((passed + 1)); echo "road: run $n/$runs ($mode): passed in $((SECONDS - start)) s" ;;
    2) crashed=$((crashed + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
  if [ $result != 0 ]; then
    echo "road: run $n/$runs ($mode): FAILED in $((SECONDS - start)) s: $(cat "$scratch/reason" 2>/dev/null)"
    log=$failures/run-$n/program.log
    if sanitizer_report "$log"; then
      echo "road: its logs and screen are in $failures/run-$n; the sanitizer's report begins:"
      grep -m1 -A 40 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" | sed 's/^/    /'
    else
      echo "road: its logs and screen are in $failures/run-$n; the program's log ends:"
      tail -n 40 "$log" | sed 's/^/    /'
    fi
  fi
  rm -rf "$scratch/run-$n"
done
echo "road: $(basename "$program") of $build, $mode: $runs runs, $passed passed, $crashed crashed, $failed failed otherwise"
[ $passed = "$runs" ]
