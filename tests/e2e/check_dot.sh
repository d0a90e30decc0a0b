#!/usr/bin/env bash
# Graphviz takes every derivation tree of the end-to-end cases: dot -Tsvg
# draws each expected .dot file without an error or a warning.
#
# Usage: check_dot.sh DOT CASES_DIR
set -u
dot=$1
cases=$2
checked=0
failed=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
while IFS= read -r file; do
  if ! "$dot" -Tsvg "$file" > /dev/null 2> "$err"; then
    echo "FAIL $file: dot refused it"; failed=$((failed + 1))
  elif [ -s "$err" ]; then
    echo "FAIL $file: dot warned"; failed=$((failed + 1))
  fi
  head -c 2000 "$err"
  checked=$((checked + 1))
done < <(find "$cases" -path '*/output/*.dot' | LC_ALL=C sort)
echo "dot: $checked checked, $failed failed"
[ "$failed" -eq 0 ] && [ "$checked" -gt 0 ]
