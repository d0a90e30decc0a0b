#!/usr/bin/env bash
# Runs the end-to-end cases against the Windows build under wine.
#   tools/wine-e2e.sh EXE CASES_DIR [CASE_NAME_FILTER]
# The wine prefix is private to the build: $WINEPREFIX, or wineprefix/ beside
# the .exe.  It is created (or brought up to date) before the first case, and
# one wine server serves all the cases.
set -u
exe=$(readlink -f "$1")
cases=$2
filter=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)

[ -f "$exe" ] || { echo "no $1: build it with 'make windows'" >&2; exit 1; }
wine=${WINE:-$(command -v wine || true)}
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=${WINESERVER:-$(command -v wineserver || true)}
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "wine is missing: install the Debian package wine64" >&2; exit 1
fi

export WINE=$wine WINESERVER=$wineserver
export WINEPREFIX=${WINEPREFIX:-$(dirname "$exe")/wineprefix}
export WINEDEBUG=-all
# No Mono and no Gecko: console programs need neither, and nothing may be fetched.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Console programs only: no window system, whatever the session has.
unset DISPLAY WAYLAND_DISPLAY

log=$(dirname "$exe")/wine-e2e.log
: > "$log"
# The server outlives each case so that the cases do not pay for its start;
# it ends itself 30 seconds after its last client should this script die.
mkdir -p "$WINEPREFIX"
"$wineserver" -p30 < /dev/null >> "$log" 2>&1
trap '"$wineserver" -k < /dev/null >> "$log" 2>&1; "$wineserver" -w < /dev/null >> "$log" 2>&1' EXIT

start=$(date +%s)
if ! "$wine" wineboot.exe --init < /dev/null >> "$log" 2>&1; then
  echo "wine could not set up $WINEPREFIX (see $log)" >&2; exit 1
fi
echo "wine prefix ready in $(( $(date +%s) - start )) s"

start=$(date +%s)
POLYTRAN_E2E_PLATFORM=windows "$here/tests/e2e/run.sh" "$exe" "$cases" "$filter"
status=$?
echo "wine cases took $(( $(date +%s) - start )) s"
exit $status
