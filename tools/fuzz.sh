#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time on its corpus
# (tests/fuzz/corpus/<target>, seeded from examples/ and the end-to-end cases).
# New inputs found go into a scratch folder; crashes are kept in build-fuzz/findings.
# Usage: fuzz.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
findings=$build/findings
mkdir -p "$findings"
status=0
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$top/tests/fuzz/corpus/$name
  scratch=$build/corpus/$name
  mkdir -p "$corpus" "$scratch"
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$findings/$name-" -print_final_stats=1 "$scratch" "$corpus" 2>&1 |
      grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY|Done|INFO: Seed)'; then
    :
  fi
  if ls "$findings/$name-"* >/dev/null 2>&1; then
    echo "findings for $name:"; ls "$findings/$name-"*; status=1
  fi
done
exit $status
