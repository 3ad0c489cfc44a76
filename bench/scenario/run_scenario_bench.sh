#!/usr/bin/env bash
# Time and peak memory of korlix_check_scenario on train-gate scenarios of
# 1..N cycles (6..6N events), with and without -n (which the checker
# ignores: its search is always incremental). Usage: run_scenario_bench.sh [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
korlix=${KORLIX:-$root/build/bin/korlix}
n=${1:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf "%-8s %-8s %-6s %-10s %-10s %s\n" cycles events flags seconds peak_kb verdict
for c in $(seq 1 "$n"); do
  python3 "$here/gen_tg_scenario.py" "$c" > "$work/s.scn"
  for flags in "" "-n"; do
    cat > "$work/run.cmd" <<EOC
set daggifier_enabled 0
korlix_read_model -i $root/tests/e2e/korlix/bmc/train_gate_h.smv
korlix_compile_model
korlix_untime_network -m timestamps
korlix_check_scenario -s $work/s.scn -k 2 $flags
quit
EOC
    /usr/bin/time -f "%e %M" -o "$work/time" timeout 300 "$korlix" -quiet -source "$work/run.cmd" > /dev/null 2> "$work/err" || true
    verdict=$(grep -o "reachable with k local steps [0-9]*" "$work/err" || echo "none")
    read -r secs kb < "$work/time"
    printf "%-8s %-8s %-6s %-10s %-10s %s\n" "$c" $((6 * c)) "${flags:-inc}" "$secs" "$kb" "$verdict"
  done
done
