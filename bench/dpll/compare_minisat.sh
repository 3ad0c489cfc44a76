#!/usr/bin/env bash
# Compares dimacs-solve with the Debian minisat binary on a generated corpus.
# Instances outside 1-30 s of minisat time are reported but not counted.
# Usage: bench/dpll/compare_minisat.sh [BUILD_DIR] (default build)
# OURS_OPTS holds the options given to dimacs-solve (default "--random-freq 0":
# no random decisions, which on satisfiable random instances keep breaking up
# the saved phases); set it to "" for the engine's own defaults.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
ours=$build/bin/dimacs-solve
minisat=${MINISAT:-/usr/bin/minisat}
limit=${TIME_LIMIT:-60}
ours_opts=${OURS_OPTS---random-freq 0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

specs=(
  "rand 250 4.26 1" "rand 250 4.26 3" "rand 250 4.26 5" "rand 260 4.26 7"
  "rand 265 4.26 9" "rand 270 4.26 2" "rand 275 4.26 2" "rand 275 4.26 4"
  # every satisfiable 280-variable seed from 11 to 30 that takes minisat over a second
  "rand 280 4.26 11" "rand 280 4.26 13" "rand 280 4.26 19" "rand 280 4.26 20"
  "rand 280 4.26 24" "rand 280 4.26 28"
  "php 9" "php 10"
  "parity 34 1" "parity 36 2" "parity 38 3" "parity 40 1"
  "bmc 20 16 1" "bmc 24 20 2" "bmc 28 24 3"
)

# seconds of wall time and the exit status of one run
run() {
  local start end status
  start=$(date +%s.%N)
  set +e
  timeout "$limit" "$@" > /dev/null 2>&1
  status=$?
  set -e
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $status"
}

printf "%-22s %10s %10s %8s %s\n" instance minisat ours ratio answer
ratios=()
for spec in "${specs[@]}"; do
  name=$(echo "$spec" | tr ' ' '_')
  f=$work/$name.cnf
  python3 "$here/gen_cnf.py" $spec "$f"
  read -r tm sm < <(run "$minisat" "$f")
  # shellcheck disable=SC2086
  read -r to so < <(run "$ours" $ours_opts "$f")
  answer=$([ "$so" = 10 ] && echo SAT || ([ "$so" = 20 ] && echo UNSAT || echo "?"))
  if [ "$sm" != 124 ] && [ "$so" != 124 ] && [ "$sm" != "$so" ]; then
    echo "DISAGREEMENT on $name: minisat $sm, dimacs-solve $so" >&2
    exit 1
  fi
  ratio=$(echo "scale=3; $to / $tm" | bc)
  note=""
  if [ "$sm" = 124 ] || (( $(echo "$tm < 1 || $tm > 30" | bc) )); then
    note=" (outside 1-30 s, not counted)"
  else
    ratios+=("$ratio")
  fi
  printf "%-22s %10.2f %10.2f %8s %s%s\n" "$name" "$tm" "$to" "$ratio" "$answer" "$note"
done
if [ ${#ratios[@]} -gt 0 ]; then
  sorted=$(printf "%s\n" "${ratios[@]}" | sort -n)
  n=${#ratios[@]}
  median=$(echo "$sorted" | awk -v n="$n" 'NR == int((n + 1) / 2) { m = $1 } NR == int(n / 2) + 1 { m2 = $1 } END { if (n % 2) print m; else printf "%.3f\n", (m + m2) / 2 }')
  worst=$(echo "$sorted" | tail -1)
  echo "counted: $n, median ratio: $median, worst ratio: $worst"
fi
