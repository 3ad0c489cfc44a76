#!/usr/bin/env bash
# Time and peak memory of korlix_check_scenario on train-gate (6 events a
# cycle) and Fischer (8 events a cycle) scenarios of 1..N cycles, with the
# incremental search (one solver for the whole search) and with -n (a fresh
# solver and the whole encoding again at every iteration): the possible
# scenario (found at k = 1) with -k 2, and its impossible variant
# (gen_tg_scenario.py ... bad) searched to -k BAD_K (default 6) without a
# verdict. Each run has a time limit of LIMIT seconds (default 300).
# Usage: run_scenario_bench.sh [N] [tg|fischer|both]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
korlix=${KORLIX:-$root/build/bin/korlix}
n=${1:-10}
families=${2:-both}
limit=${LIMIT:-300}
bad_k=${BAD_K:-6}
[ "$families" = both ] && families="tg fischer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf "%-8s %-5s %-7s %-7s %-5s %-9s %-9s %s\n" family kind cycles events flags seconds peak_kb verdict
for family in $families; do
  case $family in
    tg) model=train_gate_h.smv; per=6 ;;
    fischer) model=fischer2_h.smv; per=8 ;;
  esac
  for c in $(seq 1 "$n"); do
    for kind in ok bad; do
      if [ $kind = ok ]; then bound=2; python3 "$here/gen_tg_scenario.py" "$c" "$family" > "$work/s.scn"
      else bound=$bad_k; python3 "$here/gen_tg_scenario.py" "$c" "$family" bad > "$work/s.scn"; fi
      for flags in "" "-n"; do
        cat > "$work/run.cmd" <<EOC
set daggifier_enabled 0
korlix_read_model -i $root/tests/e2e/korlix/bmc/$model
korlix_compile_model
korlix_untime_network -m timestamps
korlix_check_scenario -s $work/s.scn -k $bound $flags
quit
EOC
        /usr/bin/time -f "%e %M" -o "$work/time" timeout "$limit" "$korlix" -quiet -source "$work/run.cmd" > /dev/null 2> "$work/err" || true
        verdict=$(grep -o "reachable with k local steps [0-9]*" "$work/err" || grep -c "No counterexample found" "$work/err" | sed 's/^/no run, bounds: /' || true)
        read -r secs kb < <(tail -1 "$work/time")
        printf "%-8s %-5s %-7s %-7s %-5s %-9s %-9s %s\n" "$family" $kind "$c" $((per * c)) "${flags:-inc}" "$secs" "$kb" "$verdict"
      done
    done
done
done
