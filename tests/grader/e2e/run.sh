#!/usr/bin/env bash
# The grader's end-to-end class: a dozen made-up submissions to one exercise
# (tests/), graded and compared with the golden terminal report, JSON and CSV
# in expected/; the same grades with one run at a time and with every core,
# the submissions given in another order; one submission's JSON in the
# services' shape; the exit status of runs the grader cannot do.
#
#   run.sh GRADER SOURCE_DIR          (POLYTRAN_GRADER_UPDATE=1 rewrites expected/)
#
# With POLYTRAN_E2E_PLATFORM=windows, GRADER is the .exe, run under wine (in
# the prefix that tools/wine-e2e.sh set up beside it), given the submissions
# with backslashes; its standard output is in text mode (each line feed
# written as "\r\n") and the CSV's program column names the files with
# backslashes: those are the only differences from the expected files.
set -u
grader=$(realpath "$1")
here="$2/tests/grader/e2e"
cd "$here" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The submissions as a course site hands them over, in no particular order.
mapfile -t class < <(ls -d class/* | sort -r)

run_grader() { "$grader" "$@"; }
if [ "${POLYTRAN_E2E_PLATFORM:-}" = windows ]; then
  export WINEPREFIX=${WINEPREFIX:-$(dirname "$grader")/wineprefix} WINEDEBUG=-all WINEARCH=win64 \
    WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  wine=${WINE:-$(command -v wine || echo /usr/lib/wine/wine64)}
  run_grader() { "$wine" "$grader" "$@" </dev/null; }
  class=("${class[@]//\//\\}")
fi

grade() { # OUT_DIR ARGS...: the reports of one grading into OUT_DIR
  local out=$1; shift
  mkdir -p "$out"
  run_grader --json "$out/report.json" --csv "$out/report.csv" --similar "$@" tests "${class[@]}" \
    >"$out/terminal.txt" 2>"$out/stderr.txt"
  echo $? >"$out/status"
  if [ "${POLYTRAN_E2E_PLATFORM:-}" = windows ]; then
    sed -i 's/\r$//' "$out/terminal.txt"
    sed -i 's|\\|/|g' "$out/report.csv"
  fi
}

grade "$work/one" -j 1
grade "$work/all"

if [ "${POLYTRAN_GRADER_UPDATE:-}" = 1 ]; then
  cp "$work/one/terminal.txt" "$work/one/report.json" "$work/one/report.csv" expected/
fi
for file in terminal.txt report.json report.csv; do
  cmp -s "expected/$file" "$work/one/$file" || { fail "-j 1: $file differs from expected/$file";
    diff "expected/$file" "$work/one/$file" | head -20; }
  cmp -s "$work/one/$file" "$work/all/$file" || fail "every core: $file differs from the run with -j 1"
done
for run in one all; do
  [ "$(cat "$work/$run/status")" = 0 ] || fail "$run: status $(cat "$work/$run/status"), expected 0"
  [ -s "$work/$run/stderr.txt" ] && fail "$run: wrote to standard error: $(head -3 "$work/$run/stderr.txt")"
done
python3 check_json.py "$work/one/report.json" class || fail "report.json: not the services' shape"

# One submission: exactly one result.
run_grader --json "$work/single.json" tests class/carol.txt >/dev/null || fail "one submission: status not 0"
python3 check_json.py "$work/single.json" single || fail "single.json: not the services' shape"
grep -q '"score": 5,' "$work/single.json" || fail "single.json: carol's score is not 5"

# The grader cannot run: status 1 with a message, and no report.
expect_status() { # STATUS WHAT ARGS...
  local want=$1 what=$2; shift 2
  run_grader "$@" >"$work/out.txt" 2>"$work/err.txt"
  local got=$?
  [ "$got" = "$want" ] || fail "$what: status $got, expected $want"
  grep -q "^polytran-grade: " "$work/err.txt" || fail "$what: no message on standard error"
}
mkdir -p "$work/empty"
expect_status 1 "no tests folder" --json "$work/none.json" "$work/missing" class/alice.txt
[ -e "$work/none.json" ] && fail "no tests folder: a report was written"
expect_status 1 "a folder without tests" "$work/empty" class/alice.txt
expect_status 2 "no submission" tests
expect_status 2 "an unknown option" --colour tests class/alice.txt
expect_status 1 "a report that cannot be written" --json "$work/missing/r.json" tests class/alice.txt

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "grader e2e: all passed"
