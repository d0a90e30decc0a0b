#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time on its corpus
# (tests/fuzz/corpus/<target>, seeded from examples/ and the end-to-end cases).
# New inputs found go into a scratch folder; crashes are kept in build-fuzz/findings.
# Usage: fuzz.sh BUILD_DIR SECONDS_PER_TARGET [JOBS_PER_TARGET]
#
# The jobs of a target are started here rather than with libFuzzer's -jobs,
# which gives all of them the same seed: each gets a seed of its own (shown
# as "INFO: Seed:", so that a job can be repeated with -seed=N) and a
# temporary folder of its own, removed when it ends however it ends.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-1}
top=$(cd "$(dirname "$0")/.." && pwd)
findings=$build/findings
temporary=$(mktemp -d "$build/fuzz-tmp.XXXXXX")
trap 'rm -rf "$temporary"' EXIT
mkdir -p "$findings"
status=0

# A seed for libFuzzer: any number but 0, which would let it choose.
new_seed() { echo $(( $(od -An -N4 -tu4 /dev/urandom) % 4294967295 + 1 )); }

for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$top/tests/fuzz/corpus/$name
  scratch=$build/corpus/$name
  mkdir -p "$corpus" "$scratch"
  echo "== $name for ${seconds}s, $jobs job(s)"
  pids=()
  for ((job = 1; job <= jobs; job++)); do
    log=$temporary/$name-$job.log
    mkdir -p "$temporary/$name-$job"
    TMPDIR=$temporary/$name-$job "$target" -seed="$(new_seed)" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$findings/$name-" -print_final_stats=1 \
      "$scratch" "$corpus" > "$log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  for ((job = 1; job <= jobs; job++)); do
    [ "$jobs" -gt 1 ] && echo "-- job $job"
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY|Done|INFO: Seed)' \
      "$temporary/$name-$job.log" || true
  done
  if ls "$findings/$name-"* >/dev/null 2>&1; then
    echo "findings for $name:"; ls "$findings/$name-"*; status=1
  fi
done
exit $status
