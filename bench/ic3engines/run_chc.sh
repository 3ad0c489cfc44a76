#!/bin/bash
# Runs ic3-check (mode M; without M its portfolio check of Horn problems)
# and z3's Spacer on every CHC problem of a folder (default
# ../shared/bench/chc), T seconds each (default 20), three at a time; prints
# one line per file: name, expected answer, our answer, wall and CPU time
# (user + system, the portfolio's child processes included), Spacer's answer,
# wall and CPU time; then the solved counts and the median ratios of our wall
# and CPU times to Spacer's over the files both solved.
# Usage: run_chc.sh [DIR] [T] [M]
set -u
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$here/../../../../shared/bench/chc}
limit=${2:-20}
mode=${3:-}
ic3=${IC3_CHECK:-$here/../../build/bin/ic3-check}
one() {
    f=$1
    exp=$(awk -v n="$(basename "$f")" '$1 == n {print $5}' "$dir/TIMES.tsv")
    t=$(mktemp)
    s=$(date +%s.%N); a=$(/usr/bin/time -o "$t" -f '%U %S' timeout "$limit" "$ic3" ${mode:+-m "$mode"} "$f" 2>/dev/null | head -1); e=$(date +%s.%N)
    c=$(awk 'END { print $1 + $2 }' "$t")
    s2=$(date +%s.%N); b=$(/usr/bin/time -o "$t" -f '%U %S' timeout "$limit" z3 fp.engine=spacer "$f" 2>/dev/null | head -1); e2=$(date +%s.%N)
    c2=$(awk 'END { print $1 + $2 }' "$t")
    rm -f "$t"
    printf '%s\t%s\t%s\t%.2f\t%.2f\t%s\t%.2f\t%.2f\n' "$(basename "$f")" "$exp" "${a:-timeout}" "$(echo "$e - $s" | bc)" \
        "$c" "${b:-timeout}" "$(echo "$e2 - $s2" | bc)" "$c2"
}
export -f one
export dir limit mode ic3
results=$(ls "$dir"/*.smt2 | xargs -P 3 -I{} bash -c 'one "$@"' _ {} | sort)
echo "$results"
echo "$results" | awk -F'\t' '
    $3 == "sat" || $3 == "unsat" { ours++; if ($3 != $2) wrong++ }
    $6 == "sat" || $6 == "unsat" { spacer++ }
    END { printf "solved: ours %d (wrong %d), spacer %d\n", ours, wrong, spacer }'
median() {
    sort -g | awk '{ r[NR] = $1 }
        END { if (NR) printf "%.2f over %d files both solved\n",
              NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2, NR }'
}
both='($3 == "sat" || $3 == "unsat") && ($6 == "sat" || $6 == "unsat")'
echo "median wall time ratio ours/spacer $(echo "$results" | awk -F'\t' "$both"' { print ($4 + 0.005) / ($7 + 0.005) }' | median)"
echo "median CPU time ratio ours/spacer $(echo "$results" | awk -F'\t' "$both"' { print ($5 + 0.005) / ($8 + 0.005) }' | median)"
