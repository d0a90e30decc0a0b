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
# The expected files are written as the POSIX build shows its output; what
# another platform shows differently is spelled out in the block below.
#
# Usage: run.sh BINARY CASES_DIR [CASE_NAME_FILTER]
#   POLYTRAN_E2E_PLATFORM=windows runs BINARY (polytran.exe) under wine: the
#   caller sets WINEPREFIX, WINEDEBUG and, when wine is not on the PATH, WINE
#   (the loader to run it with); tools/wine-e2e.sh does all of that.
set -u
binary=$(readlink -f "$1")
cases=$2
filter=${3:-}
# Platform differences between the expected files and what a platform
# produces are applied here, and only here.
platform=${POLYTRAN_E2E_PLATFORM:-posix}
case "$platform" in
  posix) ;;
  windows)
    wine=${WINE:-$(command -v wine || echo /usr/lib/wine/wine64)}
    if [ -n "${POLYTRAN_E2E_BLESS:-}" ]; then
      echo "expected files are written from a POSIX run only" >&2; exit 2
    fi ;;
  *) echo "unknown platform: $platform" >&2; exit 2 ;;
esac

passed=0
failed=0
failures=()
work_root=$(readlink -f "$(mktemp -d)")
trap 'rm -rf "$work_root"' EXIT

# ---- Platform differences: here, and nowhere else. ----

if [ "$platform" = windows ]; then
  # Wine hands the program the full Windows path of the .exe as argument 0.
  # (Into a file: a wine server started by this call must not hold a pipe open.)
  "$wine" winepath.exe -w "$work_root" < /dev/null > "$work_root/.windows-path" 2> /dev/null
  work_root_windows=$(tr -d '\r\n' < "$work_root/.windows-path")
  if [ -z "$work_root_windows" ]; then echo "wine cannot name $work_root" >&2; exit 2; fi
fi

# Runs the program in the case's working folder (the current folder).
launch() {
  case "$platform" in
    posix) setsid -w timeout 30 ./polytran "$@" ;;
    windows) setsid -w timeout 60 "$wine" ./polytran.exe "$@" ;;
  esac
}

# Writes the standard output that the case expects on this platform.
#   windows: the echoed program path (always the second line) is the .exe's
#   Windows path; messages are shown in code page 866 as the bytes themselves
#   instead of their UTF-8 form; standard output is in text mode, so every
#   line feed is written as a carriage return and a line feed.
#   These and the text-mode dump below are the only differences.
expected_stdout() {
  local expected=$1 work=$2 out=$3
  case "$platform" in
    posix) cp "$expected" "$out" ;;
    windows)
      local program_line
      program_line="$work_root_windows\\$(basename "$work")\\polytran.exe  -\\ "
      PROGRAM_LINE=$program_line perl -0777 -pe \
          's/\A([^\n]*\n)\.\/polytran  -\\ \n/$1$ENV{PROGRAM_LINE}\n/' "$expected" > "$out.path" &&
        iconv -f UTF-8 -t CP866 < "$out.path" > "$out.cp866" 2>/dev/null &&
        perl -0777 -pe 's/\n/\r\n/g' < "$out.cp866" > "$out" ;;
  esac
}

# The one dump that the system writes in text mode (the parser's store log);
# the others are written in binary mode.
text_mode_outputs=("./магазин.txt")

# Writes the contents that the case expects of its dump file NAME on this
# platform.  windows: a file written in text mode has each line feed written
# as a carriage return and a line feed; every other file is the same.
expected_output_file() {
  local expected=$1 name=$2 out=$3 text_mode=0 t
  for t in "${text_mode_outputs[@]}"; do [ "$name" = "$t" ] && text_mode=1; done
  if [ "$platform" = windows ] && [ $text_mode -eq 1 ]; then
    perl -0777 -pe 's/\n/\r\n/g' < "$expected" > "$out"
  else
    cp "$expected" "$out"
  fi
}

# ---- End of the platform differences. ----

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
  case "$platform" in
    posix) ln -s "$binary" "$work/polytran" ;;
    windows) ln -s "$binary" "$work/polytran.exe" ;;
  esac
  local args=()
  if [ -f "$dir/args" ]; then
    mapfile -t args < "$dir/args"
  fi
  local stdin=/dev/null
  [ -f "$dir/stdin" ] && stdin=$(readlink -f "$dir/stdin")
  local status
  (cd "$work" && launch "${args[@]}" < "$stdin" > "$work/.stdout" 2> "$work/.stderr")
  status=$?
  local ok=1 why=""
  if [ "$status" -ne 0 ]; then
    ok=0; why+="exit status $status; "
  fi
  if ! expected_stdout "$dir/stdout" "$work" "$work/.expected"; then
    ok=0; why+="expected stdout cannot be shown on $platform; "
  elif ! cmp -s "$work/.expected" "$work/.stdout"; then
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
        expected_output_file "$dir/output/$f" "$f" "$work/.expected-file"
        if ! cmp -s "$work/.expected-file" "$work/output/$f"; then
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
    if [ -f "$work/.expected" ] && ! cmp -s "$work/.expected" "$work/.stdout"; then
      show_difference "$work/.expected" "$work/.stdout"
    fi
    [ -s "$work/.stderr" ] && head -c 2000 "$work/.stderr"
  fi
}

for dir in "$cases"/*/; do
  dir=${dir%/}
  name=$(basename "$dir")
  if [ -n "$filter" ] && [[ "$name" != *$filter* ]]; then continue; fi
  run_case "$dir" "$name"
done

echo "e2e-$platform: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
