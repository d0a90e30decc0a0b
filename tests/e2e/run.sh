#!/usr/bin/env bash
# End-to-end runner: every folder under the cases folder is one case.
#
#   input.txt   the source, copied into the working folder (optional)
#   files/      further files copied into the working folder (optional)
#   args        command-line arguments, one per line (optional)
#   stdin       standard input of the run (optional; empty otherwise)
#   status      the expected exit status (required)
#   stdout      the expected standard output, byte for byte (when it is
#               captured; see "stdout=" below)
#   stdout-end  with "stdout=terminal": how the terminal's output must end
#   typed       with "stdout=terminal": the terminal is standard input as
#               well, and this is what is typed on it, step by step (see
#               typed_terminal.py); without it a few keys are pressed
#   stderr      the expected standard error (otherwise it must be empty)
#   output/     when present, the run gets an empty output/ folder whose
#               contents afterwards must equal this folder's, byte for byte
#               (files whose names start with "." are ignored)
#   written/    files that the run writes into its working folder by the
#               names args give them (a trace, say): each must be there
#               afterwards, equal byte for byte
#   written-end/  the same, comparing only the end of each file (as many
#               bytes as the expected file has): a long trace's last lines
#   settings    how the case is run, one KEY=VALUE a line (optional):
#                 stdout=capture   standard output into a file (the default)
#                 stdout=full      standard output is /dev/full
#                 stdout=closed    standard output is closed
#                 stdout=pipe      a reader takes one byte and goes away
#                 stdout=terminal  a pseudo-terminal (script), keys fed to it
#                 fifo=PATH        a FIFO is made at PATH before the run
#                 folder=PATH      a folder is made at PATH before the run
#                 file-size-limit=N  no file of the run grows past N KiB
#                                  (ulimit -f), as on a small disk
#                 through-pipe=yes standard output captured through a pipe
#                 posix-only=WHY   not run on other platforms, for reason WHY
#
# Cases that share a folder and differ only in data are rows of the table
# "variants" below: a name, the folder, and settings that replace the
# folder's (also args=ARG ARG..., status=N and stderr=TEXT).
#
# The unit tests run every case's input.txt in-process, so a program that
# never ends on its own (one read through a pipe, say) is a file in files/
# named in args.
#
# Each case runs in a fresh temporary folder, without a controlling terminal,
# as "./polytran" so that the echoed program path is the same everywhere.
# "@WORK@" in args and in the expected standard output stands for the
# absolute path of that folder.
# The expected files are written as the POSIX build shows its output; what
# another platform shows differently is spelled out in the block below.
#
# Usage: run.sh BINARY CASES_DIR [CASE_NAME_FILTER]
#   POLYTRAN_E2E_PLATFORM=windows runs BINARY (polytran.exe) under wine: the
#   caller sets WINEPREFIX, WINEDEBUG and, when wine is not on the PATH, WINE
#   (the loader to run it with); tools/wine-e2e.sh does all of that.
set -u
binary=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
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

# name | folder | settings that replace the folder's
variants=(
  "driver-help-short            | driver-help          | args=-h"
  "driver-stdout-full-error     | parse-smallest       | stdout=full status=5 posix-only=/dev/full stderr=polytran: standard output: No space left on device"
  "driver-stdout-closed-error   | parse-smallest       | stdout=closed status=5 posix-only=a-closed-descriptor stderr=polytran: standard output: Bad file descriptor"
  "driver-stdout-full-lex-error | lex-error-stray-char | stdout=full status=2 posix-only=/dev/full stderr=polytran: standard output: No space left on device"
  "driver-piped-lex-error       | lex-error-stray-char | through-pipe=yes"
  "driver-piped-parse-error     | parse-error-undeclared-variable | through-pipe=yes"
  "driver-piped-load-error      | driver-missing-named-error | through-pipe=yes"
)

passed=0
failed=0
skipped=0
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

# True when the case is not run on this platform (posix-only=WHY).
skipped_here() { [ "$platform" != posix ] && [ -n "${settings[posix-only]:-}" ]; }

# True when this platform refuses the source name of the case: Windows keeps
# "/" among the characters a file name cannot hold, where POSIX separates
# folders with it.  The case then expects the refusal instead of its run.
refuses_name() { [ "$platform" = windows ] && [ ${#args[@]} -gt 0 ] && [[ "${args[0]}" == */* ]]; }

expected_status() {
  if refuses_name; then echo 1; else echo "${settings[status]}"; fi
}

# Writes the standard output that the case expects on this platform.
#   windows: the echoed program path (always the second line) is the .exe's
#   Windows path; messages are shown in code page 866 as the bytes themselves
#   instead of their UTF-8 form; standard output is in text mode, so every
#   line feed is written as a carriage return and a line feed; a refused
#   name (above) shows the argument lines and the refusal.
#   These, the text-mode dump and the error texts below are the only differences.
expected_stdout() {
  local expected=$1 work=$2 out=$3
  sed "s|@WORK@|$work|g" "$expected" > "$out.work"
  case "$platform" in
    posix) cp "$out.work" "$out" ;;
    windows)
      if refuses_name; then
        { head -n $((2 + ${#args[@]})) "$out.work"; printf '  не могу открыть фаил %s' "${args[0]}"; } > "$out.refused"
        mv "$out.refused" "$out.work"
      fi
      local program_line
      program_line="$work_root_windows\\$(basename "$work")\\polytran.exe  -\\ "
      PROGRAM_LINE=$program_line perl -0777 -pe \
          's/\A([^\n]*\n)\.\/polytran  -\\ \n/$1$ENV{PROGRAM_LINE}\n/' "$out.work" > "$out.path" &&
        iconv -f UTF-8 -t CP866 < "$out.path" > "$out.cp866" 2>/dev/null &&
        perl -0777 -pe 's/\n/\r\n/g' < "$out.cp866" > "$out" ;;
  esac
}

# The dump files that the case expects, one name a line; none where the
# source name is refused.
expected_output_names() {
  refuses_name && return
  (cd "$1" && find . -type f ! -name '.*' | LC_ALL=C sort)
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

# The standard error that the case expects on this platform, in place.
#   windows: a refused name (above) is said so on standard error, and
#   nothing else is written there.
expected_stderr() {
  local out=$1
  if refuses_name; then
    printf 'polytran: в имени фаила не годится знак /, папки разделяет знак \\\n' > "$out"
  fi
}

# Standard error as compared.  windows: lines end with "\r\n"; a file name
# is written with backslashes; and the text of a system error is the
# system's own, so in "polytran: NAME: TEXT" only "polytran: NAME:" counts.
comparable_stderr() {
  local in=$1 out=$2 side=$3
  case "$platform" in
    posix) cp "$in" "$out" ;;
    windows)
      if [ "$side" = expected ]; then
        perl -pe 's{^(polytran: )(\S+)(?=: )}{my ($p, $n) = ($1, $2); $n =~ tr|/|\\|; "$p$n"}e' "$in"
      else
        tr -d '\r' < "$in"
      fi | perl -pe 's/^(polytran: [^:]+:) .*$/$1/' > "$out" ;;
  esac
}

# ---- End of the platform differences. ----

show_difference() {
  local expected=$1 actual=$2
  diff <(od -An -c -w16 "$expected") <(od -An -c -w16 "$actual") | head -n 20
}

# Reads the case's settings: the folder's files, then the variant's row.
declare -A settings
read_settings() {
  local dir=$1 row=$2 line key
  settings=()
  settings[stdout]=capture
  [ -f "$dir/status" ] && settings[status]=$(tr -d ' \n' < "$dir/status")
  if [ -f "$dir/settings" ]; then
    while IFS= read -r line; do
      [ -n "$line" ] && settings[${line%%=*}]=${line#*=}
    done < "$dir/settings"
  fi
  # A row is KEY=VALUE words; stderr= takes the rest of the row.
  while [ -n "$row" ]; do
    row=${row# }
    key=${row%%=*}
    if [ "$key" = stderr ]; then settings[stderr]=${row#*=}; break; fi
    line=${row%% *}
    settings[$key]=${line#*=}
    [[ "$row" == *" "* ]] && row=${row#* } || row=
  done
  args=()
  if [ -n "${settings[args]:-}" ]; then
    read -r -a args <<< "${settings[args]}"
  elif [ -f "$dir/args" ]; then
    mapfile -t args < "$dir/args"
  fi
}

# True when a run under wine captured nothing at all: no standard output, no
# standard error and no file in output/, where the program would have written
# its argument lines before anything else.
wine_left_no_trace() {
  local work=$1
  [ "$platform" = windows ] && [ "${settings[stdout]}" = capture ] || return 1
  [ ! -s "$work/.stdout" ] && [ ! -s "$work/.stderr" ] || return 1
  [ ! -d "$work/output" ] || [ -z "$(ls -A "$work/output")" ]
}

# Runs the program with standard output as the case's settings say.
run_program() {
  local work=$1 stdin=$2 typed=$3
  case "${settings[stdout]}" in
    capture)
      if [ -n "${settings[file-size-limit]:-}" ] || [ -n "${settings[through-pipe]:-}" ]; then
        # Files of the run may not grow past the limit (a small disk, in
        # effect); standard output goes through a pipe, which has no such limit.
        (ulimit -f "${settings[file-size-limit]:-unlimited}" && launch "${args[@]}") < "$stdin" 2> "$work/.stderr" |
          cat > "$work/.stdout"
        return "${PIPESTATUS[0]}"
      fi
      launch "${args[@]}" < "$stdin" > "$work/.stdout" 2> "$work/.stderr" ;;
    full) launch "${args[@]}" < "$stdin" > /dev/full 2> "$work/.stderr" ;;
    closed) launch "${args[@]}" < "$stdin" 2> "$work/.stderr" >&- ;;
    pipe)
      launch "${args[@]}" < "$stdin" 2> "$work/.stderr" | head -c 1 > /dev/null
      return "${PIPESTATUS[0]}" ;;
    terminal)
      if [ -n "$typed" ]; then
        setsid -w timeout 60 python3 "$here/typed_terminal.py" "$typed" ./polytran "${args[@]}" \
          > "$work/.stdout" 2> "$work/.stderr"
        return
      fi
      # script gives the run a terminal; what it reads from its standard input
      # are the keys typed.  Only standard output and the key waits use the terminal.
      local command="./polytran" a
      for a in "${args[@]}"; do command+=" $(printf '%q' "$a")"; done
      printf 'kkkkkkkk' | setsid -w timeout 30 script -qec "$command" /dev/null > "$work/.stdout" 2> "$work/.stderr" ;;
    *) echo "unknown stdout=${settings[stdout]}" > "$work/.stderr"; return 99 ;;
  esac
}

run_case() {
  local dir=$1 name=$2 row=${3:-} work=$work_root/$name
  read_settings "$dir" "$row"
  if skipped_here; then
    skipped=$((skipped + 1))
    echo "skip $name: posix only (${settings[posix-only]})"
    return
  fi
  mkdir -p "$work"
  [ -f "$dir/input.txt" ] && cp "$dir/input.txt" "$work/input.txt"
  [ -d "$dir/files" ] && cp -R "$dir/files/." "$work/"
  [ -d "$dir/output" ] && mkdir -p "$work/output"
  [ -n "${settings[fifo]:-}" ] && mkfifo "$work/${settings[fifo]}"
  [ -n "${settings[folder]:-}" ] && mkdir -p "$work/${settings[folder]}"
  case "$platform" in
    posix) ln -s "$binary" "$work/polytran" ;;
    windows) ln -s "$binary" "$work/polytran.exe" ;;
  esac
  local i
  for i in "${!args[@]}"; do args[$i]=${args[$i]//@WORK@/$work}; done
  local stdin=/dev/null
  [ -f "$dir/stdin" ] && stdin=$(readlink -f "$dir/stdin")
  local status
  : > "$work/.stderr"
  local typed=""
  [ -f "$dir/typed" ] && typed=$(readlink -f "$dir/typed")
  (cd "$work" && run_program "$work" "$stdin" "$typed")
  status=$?
  if wine_left_no_trace "$work"; then
    # Seen once on a loaded machine: wine ended with status 1 before the
    # program wrote a byte.  The program always writes its argument lines
    # first, so this run never reached it; it is run once more, and said so.
    echo "retry $name: wine ended with status $status before the program wrote anything"
    (cd "$work" && run_program "$work" "$stdin" "$typed")
    status=$?
  fi
  local ok=1 why=""
  if [ -z "${settings[status]:-}" ]; then
    ok=0; why+="no expected status; "
  elif [ "$status" -ne "$(expected_status)" ]; then
    ok=0; why+="exit status $status, expected $(expected_status); "
  fi
  case "${settings[stdout]}" in
    capture)
      if ! expected_stdout "$dir/stdout" "$work" "$work/.expected"; then
        ok=0; why+="expected stdout cannot be shown on $platform; "
      elif ! cmp -s "$work/.expected" "$work/.stdout"; then
        ok=0; why+="stdout differs; "
      fi ;;
    terminal)
      local end_size
      end_size=$(stat -c %s "$dir/stdout-end")
      if ! cmp -s "$dir/stdout-end" <(tail -c "$end_size" "$work/.stdout"); then
        ok=0; why+="the terminal's output ends otherwise; "
      fi ;;
  esac
  if [ -f "$dir/stderr" ]; then
    cp "$dir/stderr" "$work/.expected-stderr"
  elif [ -n "${settings[stderr]:-}" ]; then
    printf '%s\n' "${settings[stderr]}" > "$work/.expected-stderr"
  else
    : > "$work/.expected-stderr"
  fi
  expected_stderr "$work/.expected-stderr"
  comparable_stderr "$work/.expected-stderr" "$work/.expected-stderr-cmp" expected
  comparable_stderr "$work/.stderr" "$work/.stderr-cmp" actual
  if ! cmp -s "$work/.expected-stderr-cmp" "$work/.stderr-cmp"; then
    ok=0; why+="stderr differs; "
  fi
  if [ -d "$dir/output" ]; then
    local expected_files actual_files
    expected_files=$(expected_output_names "$dir/output")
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
    if [ -n "$(cd "$work/output" && find . -name '.polytran-*')" ]; then
      ok=0; why+="temporary files left in output/; "
    fi
  elif [ -e "$work/output" ]; then
    ok=0; why+="output/ created; "
  fi
  local kind f size
  for kind in written written-end; do
    [ -d "$dir/$kind" ] || continue
    while IFS= read -r f; do
      if [ ! -f "$work/$f" ]; then
        ok=0; why+="${f#./} not written; "
      elif [ "$kind" = written ] && ! cmp -s "$dir/$kind/$f" "$work/$f"; then
        ok=0; why+="${f#./} differs; "
      elif [ "$kind" = written-end ]; then
        size=$(stat -c %s "$dir/$kind/$f")
        if ! cmp -s "$dir/$kind/$f" <(tail -c "$size" "$work/$f"); then ok=0; why+="${f#./} ends otherwise; "; fi
      fi
    done < <(cd "$dir/$kind" && find . -type f ! -name '.*' | LC_ALL=C sort)
  done
  if [ -n "${POLYTRAN_E2E_BLESS:-}" ] && [ -z "$row" ]; then
    # Writes what the run produced as the case's expected files, for review.
    [ "${settings[stdout]}" = capture ] && cp "$work/.stdout" "$dir/stdout"
    echo "$status" > "$dir/status"
    if [ -d "$work/output" ]; then
      mkdir -p "$dir/output"
      find "$dir/output" -type f ! -name '.*' -delete
      local dest
      dest=$(readlink -f "$dir/output")
      (cd "$work/output" && find . -type f ! -name '.*' -exec cp --parents {} "$dest/" \;)
      [ -n "$(ls -A "$dir/output")" ] || touch "$dir/output/.empty"
    fi
    if [ -d "$dir/written" ]; then
      while IFS= read -r f; do
        [ -f "$work/$f" ] && cp "$work/$f" "$dir/written/$f"
      done < <(cd "$dir/written" && find . -type f ! -name '.*')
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
    if [ "${settings[stdout]}" = capture ] && [ -f "$work/.expected" ] && ! cmp -s "$work/.expected" "$work/.stdout"; then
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
for row in "${variants[@]}"; do
  IFS='|' read -r name folder rest <<< "$row"
  name=${name// /}
  folder=${folder// /}
  if [ -n "$filter" ] && [[ "$name" != *$filter* ]]; then continue; fi
  run_case "$cases/$folder" "$name" "${rest# }"
done

echo "e2e-$platform: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
