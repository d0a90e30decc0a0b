#!/usr/bin/env bash
# Runs the benchmarks: our system and its peers on the same workloads, one table.
#   bench/run.sh BINARY [options of bench.py]      (make bench builds BINARY first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BINARY [--runs N] [--only a,b] [--scale F] [--sizes 1,4,16]" >&2; exit 2; }
exec python3 "$here/bench.py" "$@"
