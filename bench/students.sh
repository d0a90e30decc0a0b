#!/usr/bin/env bash
# Runs builds of polytran side by side on the programs of bench/workloads/students/, written as
# students write them, and prints a table: the median wall time of each build, the first build
# against each of the others, and with --callgrind the instructions of each build.
#
#   bench/students.sh [options] NEW [OLD ...]     each build as PATH or LABEL=PATH
#
#   --runs N      runs per build and program, the table shows the median (default 5)
#   --callgrind   also count each build's instructions per program (valgrind, one run each)
#   --only a,b    only these programs (names without .txt)
#   --scale F     multiply each number on a line marked "rem size" by F, and the count of a
#                 "rem repeat K" block (the lines up to "rem end repeat", written K times)
#   --workdir D   keep the expanded programs and every build's output in D
#   --timeout S   seconds allowed for one run, timed or counted (default 120; "-" in the table)
#
# A program reads what NAME.in.py beside it prints when there is one (its input is not scaled), standard input
# otherwise from /dev/null. Each build runs in a working folder without output/, so no dump is
# written, with standard output into a file. The outputs of all builds must agree, but for the
# echoed path of the binary; a difference is marked in the table and the script ends with 1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
programs="$here/workloads/students"
runs=5
callgrind=0
only=""
scale=1
workdir=""
limit=120
labels=()
bins=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --callgrind) callgrind=1; shift ;;
        --only) only=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --workdir) workdir=$2; shift 2 ;;
        --timeout) limit=$2; shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *)
            if [[ "$1" == *=* ]]; then labels+=("${1%%=*}"); bins+=("$(realpath "${1#*=}")")
            else labels+=("b${#bins[@]}"); bins+=("$(realpath "$1")"); fi
            shift ;;
    esac
done
[ ${#bins[@]} -ge 1 ] || { sed -n '5,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
for b in "${bins[@]}"; do
    [ -x "$b" ] || { echo "not an executable: $b" >&2; exit 2; }
done
if [ $callgrind = 1 ] && ! command -v valgrind > /dev/null; then
    echo "--callgrind needs valgrind (apt-get install valgrind)" >&2; exit 2
fi
if [ -n "$workdir" ]; then mkdir -p "$workdir"; work=$(cd "$workdir" && pwd)
else work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; fi

# The program as run: sizes scaled, repeated blocks written out.
expand() {
    awk -v f="$scale" '
        function scaled(n) { n = int(n * f + 0.5); return n < 1 ? 1 : n }
        /rem size/ && match($0, /\[[0-9]+x\^0\]/) {
            n = substr($0, RSTART + 1, RLENGTH - 5)
            $0 = substr($0, 1, RSTART - 1) "[" scaled(n) "x^0]" substr($0, RSTART + RLENGTH)
        }
        /rem repeat [0-9]+/ { k = scaled($NF); n = 0; inblock = 1; next }
        /rem end repeat/ { for (r = 0; r < k; r++) for (i = 0; i < n; i++) print block[i]; inblock = 0; next }
        inblock { block[n++] = $0; next }
        { print }
    ' "$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
header="program"
for l in "${labels[@]}"; do header+=" | $l ms"; done
for l in "${labels[@]:1}"; do header+=" | ${labels[0]}/$l"; done
if [ $callgrind = 1 ]; then
    for l in "${labels[@]}"; do header+=" | $l Minstr"; done
    for l in "${labels[@]:1}"; do header+=" | ${labels[0]}/$l instr"; done
fi
echo "| $header | outputs |"
echo "|$(echo "$header | outputs" | sed 's/[^|]*/---/g')|"

for src in "$programs"/*.txt; do
    name=$(basename "$src" .txt)
    if [ -n "$only" ] && [[ ",$only," != *",$name,"* ]]; then continue; fi
    dir="$work/$name"
    mkdir -p "$dir"
    expand "$src" > "$dir/$name.txt"
    input=/dev/null
    if [ -f "$programs/$name.in.py" ]; then
        python3 "$programs/$name.in.py" > "$dir/$name.in"
        input="$(cd "$dir" && pwd)/$name.in"
    fi
    for i in "${!bins[@]}"; do : > "$dir/times.$i"; done
    for ((r = 0; r < runs; r++)); do
        for i in "${!bins[@]}"; do
            t0=$(date +%s%N)
            rc=0
            (cd "$dir" && timeout "$limit" "${bins[$i]}" "$name.txt" < "$input" > "out.$i" 2> "err.$i") || rc=$?
            t1=$(date +%s%N)
            echo $(((t1 - t0) / 1000)) >> "$dir/times.$i"
            echo "$rc" > "$dir/status.$i"
        done
    done
    # The second line of the output echoes the binary's path; the rest must agree.
    differ=""
    for i in "${!bins[@]}"; do
        sed '2d' "$dir/out.$i" > "$dir/cmp.$i"
        echo "status $(cat "$dir/status.$i")" >> "$dir/cmp.$i"
        cmp -s "$dir/cmp.0" "$dir/cmp.$i" || differ+=" ${labels[$i]}"
    done
    verdict=same
    [ -z "$differ" ] || { verdict="DIFFER:$differ"; status=1; }
    [ "$(cat "$dir/status.0")" = 0 ] || { verdict="$verdict, status $(cat "$dir/status.0")"; status=1; }
    ms=()
    for i in "${!bins[@]}"; do ms+=("$(median < "$dir/times.$i" | awk '{ printf "%.1f", $1 / 1000 }')"); done
    row="$name"
    for m in "${ms[@]}"; do row+=" | $m"; done
    for m in "${ms[@]:1}"; do row+=" | $(awk -v a="${ms[0]}" -v b="$m" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }')"; done
    if [ $callgrind = 1 ]; then
        ins=()
        for i in "${!bins[@]}"; do
            rc=0
            (cd "$dir" && timeout "$limit" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                "${bins[$i]}" "$name.txt" < "$input" > /dev/null 2> "callgrind.$i") || rc=$?
            n=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/callgrind.$i")
            [ $rc != 124 ] || n=0 # stopped by the timeout, it still says what it had counted
            ins+=("${n:-0}")
        done
        for n in "${ins[@]}"; do row+=" | $(awk -v n="$n" 'BEGIN { printf (n > 0 ? "%.2f" : "-"), n / 1e6 }')"; done
        for n in "${ins[@]:1}"; do row+=" | $(awk -v a="${ins[0]}" -v b="$n" 'BEGIN { printf (a > 0 && b > 0 ? "%.3f" : "-"), a / b }')"; done
    fi
    echo "| $row | $verdict |"
done
echo
for i in "${!bins[@]}"; do echo "${labels[$i]} = ${bins[$i]}"; done
exit $status
