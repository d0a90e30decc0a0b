#!/usr/bin/env bash
# End-to-end checks that need several real processes, or a process caught in
# the middle of writing its dumps, which the cases of run.sh cannot describe:
#
#   vanished   a temporary dump file deleted before its rename: the dump is
#              reported (status 5), not taken for a missing output/
#   moved      output/ moved away and made anew during the run: the same, and
#              nothing is left in the moved folder
#   signals    SIGINT, SIGTERM and SIGHUP during the dumps end the run with
#              the signal and leave no temporary file
#   stale      a run removes the temporary files of runs that no longer run,
#              and nothing else
#   turns      a second run in the same folder waits, saying so, until the
#              first has written its dumps: the five files are all the second's
#   sticky     a sticky output/ holding another user's dumps: they stay under
#              their names, each is reported, status 5 (run as root only, the
#              second user being nobody)
#
# A run is caught with SIGSTOP once a temporary file of its dumps exists, so
# nothing depends on how fast the machine is.
#
# Usage: processes.sh BINARY
set -u
binary=$(readlink -f "$1")
work_root=$(readlink -f "$(mktemp -d)")
trap 'rm -rf "$work_root"' EXIT
passed=0
failed=0

fail() {
  failed=$((failed + 1))
  echo "FAIL $1: $2"
}

# A program long enough that its dumps take a while to write.
long_program() {
  {
    echo 'void main { new a;'
    for ((i = 0; i < 4000; i++)); do echo 'a = [1x^1] * ([2x^0] - a);'; done
    echo '}'
  } > "$1"
}

# A fresh working folder with output/ and the long program; prints its path.
fresh() {
  local work=$work_root/$1
  mkdir -p "$work/output"
  long_program "$work/long.txt"
  printf 'void main { new b; b = [3x^2]; print b; }\n' > "$work/short.txt"
  echo "$work"
}

temporaries() { find "$1" -maxdepth 1 -name '.polytran-*.tmp' | sort; }

# Runs the binary in the background in the current folder.  A background
# command of a script starts with SIGINT ignored; a run started from a
# terminal gets it, so it gets it here too.
run_beside() { exec env --default-signal=INT "$binary" "$@" < /dev/null; }

# Starts the binary in the folder with the arguments (standard output and
# error into .stdout and .stderr there); sets pid.
start() {
  local work=$1
  shift
  (cd "$work" && run_beside "$@" > "$work/.stdout" 2> "$work/.stderr") &
  pid=$!
}

# Stops the run pid while a temporary file of its dumps exists in the folder;
# false when the run ended first.
catch_writing() {
  local folder=$1
  while kill -0 "$pid" 2> /dev/null; do
    if [ -n "$(temporaries "$folder")" ]; then
      kill -STOP "$pid"
      [ -n "$(temporaries "$folder")" ] && return 0
      kill -CONT "$pid"
    fi
  done
  return 1
}

# Starts the binary as start does and stops it as catch_writing does; a run
# that ends before it is caught (its dumps can be written between two looks,
# on a machine busy with other builds) is started again, up to ten times.
start_caught() {
  local work=$1 attempt
  shift
  for ((attempt = 0; attempt < 10; attempt++)); do
    start "$work" "$@"
    catch_writing "$work/output" && return 0
    wait "$pid"
  done
  return 1
}

check_vanished() {
  local work status
  work=$(fresh vanished)
  if ! start_caught "$work" long.txt; then fail vanished "the run ended before it could be caught"; return; fi
  local gone
  gone=$(temporaries "$work/output" | head -n 1)
  rm -f "$gone"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  if [ "$status" -ne 5 ]; then fail vanished "exit status $status, expected 5"; return; fi
  if ! grep -qE '^polytran: output/[^:]+: No such file or directory$' "$work/.stderr"; then
    fail vanished "no failure reported: $(cat "$work/.stderr")"; return
  fi
  if [ -n "$(temporaries "$work/output")" ]; then fail vanished "temporary files left"; return; fi
  passed=$((passed + 1))
}

check_moved() {
  local work status
  work=$(fresh moved)
  if ! start_caught "$work" long.txt; then fail moved "the run ended before it could be caught"; return; fi
  mv "$work/output" "$work/output.old"
  mkdir "$work/output"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  if [ "$status" -ne 5 ]; then fail moved "exit status $status, expected 5"; return; fi
  if ! grep -qE '^polytran: output/[^:]+: No such file or directory$' "$work/.stderr"; then
    fail moved "no failure reported: $(cat "$work/.stderr")"; return
  fi
  if [ -n "$(temporaries "$work/output.old")$(temporaries "$work/output")" ]; then
    fail moved "temporary files left: $(temporaries "$work/output.old")"; return
  fi
  passed=$((passed + 1))
}

check_signal() {
  local signal=$1 number=$2 work status
  work=$(fresh "signal-$signal")
  if ! start_caught "$work" long.txt; then fail "signal $signal" "the run ended before it could be caught"; return; fi
  kill "-$signal" "$pid"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  if [ "$status" -ne $((128 + number)) ]; then
    fail "signal $signal" "exit status $status, expected $((128 + number)) (ended by the signal)"; return
  fi
  if [ -n "$(temporaries "$work/output")" ]; then
    fail "signal $signal" "temporary files left: $(temporaries "$work/output")"; return
  fi
  passed=$((passed + 1))
}

check_stale() {
  local work status dead
  work=$(fresh stale)
  (exit 0) &
  dead=$!
  wait "$dead"
  local removed=(".polytran-$dead-0.tmp" ".polytran-$dead-17.tmp")
  # A live process (this shell; pid 1, perhaps another user's), and names
  # that are not the system's own.
  local kept=(".polytran-$$-0.tmp" ".polytran-1-3.tmp" ".polytran-$dead-0.tmp.keep" "polytran-$dead-0.tmp"
              ".polytran-$dead-x.tmp" ".polytran-0$dead-0.tmp" ".polytran-$dead.tmp")
  local f
  for f in "${removed[@]}" "${kept[@]}"; do echo left > "$work/output/$f"; done
  start "$work" short.txt
  wait "$pid"
  status=$?
  if [ "$status" -ne 0 ]; then fail stale "exit status $status, expected 0"; return; fi
  for f in "${removed[@]}"; do
    if [ -e "$work/output/$f" ]; then fail stale "$f was not removed"; return; fi
  done
  for f in "${kept[@]}"; do
    if [ ! -e "$work/output/$f" ]; then fail stale "$f was removed"; return; fi
  done
  passed=$((passed + 1))
}

check_turns() {
  local work first second status_first status_second
  work=$(fresh turns)
  # What the second run's dumps are when it runs alone.
  mkdir -p "$work/alone/output"
  cp "$work/short.txt" "$work/alone/"
  (cd "$work/alone" && "$binary" short.txt < /dev/null > /dev/null 2>&1)
  if ! start_caught "$work" long.txt; then fail turns "the first run ended before it could be caught"; return; fi
  first=$pid
  mkdir -p "$work/second"
  (cd "$work" && run_beside short.txt > "$work/second/.stdout" 2> "$work/second/.stderr") &
  second=$!
  # The second run waits for the first, which is stopped while it writes.
  local waited=0
  for ((i = 0; i < 600; i++)); do
    if grep -q 'waiting for another run' "$work/second/.stderr" 2> /dev/null; then waited=1; break; fi
    kill -0 "$second" 2> /dev/null || break
    sleep 0.05
  done
  kill -CONT "$first"
  wait "$first"
  status_first=$?
  wait "$second"
  status_second=$?
  if [ "$waited" -ne 1 ]; then fail turns "the second run did not wait: $(cat "$work/second/.stderr")"; return; fi
  if [ "$(cat "$work/second/.stderr")" != "polytran: output: waiting for another run to finish writing its dumps" ]; then
    fail turns "standard error of the second run: $(cat "$work/second/.stderr")"; return
  fi
  if [ "$status_first" -ne 0 ] || [ "$status_second" -ne 0 ]; then
    fail turns "exit statuses $status_first and $status_second, expected 0 and 0"; return
  fi
  local name
  for name in VAR.txt Const.txt Lexem.txt магазин.txt "обратная польская запись.txt"; do
    if ! cmp -s "$work/alone/output/$name" "$work/output/$name"; then
      fail turns "output/$name is not the second run's"; return
    fi
  done
  # The lock file is there only while a run holds the folder.
  if [ -e "$work/output/.polytran.lock" ]; then fail turns "output/.polytran.lock left"; return; fi
  passed=$((passed + 1))
}

check_sticky() {
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
    echo "skip sticky: needs root and setpriv to run as a second user"; return
  fi
  local work status
  work=$(fresh sticky)
  chmod 755 "$work_root"
  chmod 1777 "$work/output"
  (cd "$work" && "$binary" short.txt < /dev/null > /dev/null 2>&1)
  cp -r "$work/output" "$work/before"
  cp "$binary" "$work/polytran"
  (cd "$work" && setpriv --reuid=65534 --regid=65534 --clear-groups ./polytran long.txt < /dev/null \
    > "$work/.stdout" 2> "$work/.stderr")
  status=$?
  if [ "$status" -ne 5 ]; then fail sticky "exit status $status, expected 5"; return; fi
  local name
  for name in VAR.txt Const.txt Lexem.txt магазин.txt "обратная польская запись.txt"; do
    if ! cmp -s "$work/before/$name" "$work/output/$name"; then fail sticky "output/$name changed"; return; fi
    if ! grep -qxF "polytran: output/$name: Operation not permitted" "$work/.stderr"; then
      fail sticky "output/$name not reported: $(cat "$work/.stderr")"; return
    fi
  done
  if [ -n "$(temporaries "$work/output")" ]; then fail sticky "temporary files left"; return; fi
  passed=$((passed + 1))
}

check_vanished
check_moved
check_signal INT 2
check_signal TERM 15
check_signal HUP 1
check_stale
check_turns
check_sticky

echo "e2e-processes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
