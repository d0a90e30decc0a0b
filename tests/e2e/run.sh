#!/usr/bin/env bash
# End-to-end runner: every folder under the cases folder is one case.
#
#   input.txt   the source, copied into the working folder (optional)
#   files/      further files copied into the working folder (optional)
#   args        command-line arguments, one per line (optional)
#   stdin       standard input of the run (optional; empty otherwise)
#   stdout      the expected standard output, byte for byte
#   output/     when present, the run gets an empty output/ folder whose
#               contents afterwards must equal this folder's, byte for byte
#               (files whose names start with "." are ignored)
#
# Each case runs in a fresh temporary folder, without a controlling terminal,
# as "./polytran" so that the echoed program path is the same everywhere.
# Usage: run.sh BINARY CASES_DIR [CASE_NAME_FILTER]
set -u
binary=$(readlink -f "$1")
cases=$2
filter=${3:-}
# Platform differences between the expected files and what a platform
# produces are applied here, and only here.
platform=${POLYTRAN_E2E_PLATFORM:-posix}

passed=0
failed=0
failures=()
work_root=$(mktemp -d)
trap 'rm -rf "$work_root"' EXIT

show_difference() {
  local expected=$1 actual=$2
  diff <(od -An -c -w16 "$expected") <(od -An -c -w16 "$actual") | head -n 20
}

run_case() {
  local dir=$1 name=$2 work=$work_root/$name
  mkdir -p "$work"
  [ -f "$dir/input.txt" ] && cp "$dir/input.txt" "$work/input.txt"
  [ -d "$dir/files" ] && cp -R "$dir/files/." "$work/"
  [ -d "$dir/output" ] && mkdir -p "$work/output"
  ln -s "$binary" "$work/polytran"
  local args=()
  if [ -f "$dir/args" ]; then
    mapfile -t args < "$dir/args"
  fi
  local stdin=/dev/null
  [ -f "$dir/stdin" ] && stdin=$(readlink -f "$dir/stdin")
  local status
  (cd "$work" && setsid -w timeout 30 ./polytran "${args[@]}" < "$stdin" > "$work/.stdout" 2> "$work/.stderr")
  status=$?
  local ok=1 why=""
  if [ "$status" -ne 0 ]; then
    ok=0; why+="exit status $status; "
  fi
  if ! cmp -s "$dir/stdout" "$work/.stdout"; then
    ok=0; why+="stdout differs; "
  fi
  if [ -s "$work/.stderr" ]; then
    ok=0; why+="stderr not empty; "
  fi
  if [ -d "$dir/output" ]; then
    local expected_files actual_files
    expected_files=$(cd "$dir/output" && find . -type f ! -name '.*' | LC_ALL=C sort)
    actual_files=$(cd "$work/output" && find . -type f ! -name '.*' | LC_ALL=C sort)
    if [ "$expected_files" != "$actual_files" ]; then
      ok=0; why+="output files differ: expected [$(echo $expected_files)] got [$(echo $actual_files)]; "
    else
      local f
      while IFS= read -r f; do
        [ -z "$f" ] && continue
        if ! cmp -s "$dir/output/$f" "$work/output/$f"; then
          ok=0; why+="output/${f#./} differs; "
        fi
      done <<< "$expected_files"
    fi
  elif [ -e "$work/output" ]; then
    ok=0; why+="output/ created; "
  fi
  if [ -n "${POLYTRAN_E2E_BLESS:-}" ]; then
    # Writes what the run produced as the case's expected files, for review.
    cp "$work/.stdout" "$dir/stdout"
    if [ -d "$work/output" ]; then
      mkdir -p "$dir/output"
      find "$dir/output" -type f ! -name '.*' -delete
      cp -R "$work/output/." "$dir/output/"
      [ -n "$(ls -A "$dir/output")" ] || touch "$dir/output/.empty"
    fi
    echo "blessed $name"
    ok=1
  fi
  if [ $ok -eq 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "FAIL $name: $why"
    if ! cmp -s "$dir/stdout" "$work/.stdout"; then show_difference "$dir/stdout" "$work/.stdout"; fi
    [ -s "$work/.stderr" ] && head -c 2000 "$work/.stderr"
  fi
}

for dir in "$cases"/*/; do
  dir=${dir%/}
  name=$(basename "$dir")
  if [ -n "$filter" ] && [[ "$name" != *$filter* ]]; then continue; fi
  run_case "$dir" "$name"
done

echo "e2e ($platform): $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
