#!/bin/sh
# Encodes the variables of a generated model (10,000 Booleans and 2,000
# word[16] variables by default) and builds its scalar state machine with
# vamor; reports the time and the peak memory (GNU time) of the whole run
# and, from the logs, of each step.
# Usage: bench/compile/run_encode.sh [build dir] [bools words]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_encode_model.py" "$work/enc.smv" ${2:-10000} ${3:-2000}
printf 'read_model -i enc.smv\nflatten_hierarchy\ntime\nencode_variables\ntime\nbuild_flat_model\ntime\nquit\n' > "$work/run.cmd"
cd "$work"
/usr/bin/time -f 'elapsed %e s, peak resident %M KiB' "$build/bin/vamor" -quiet -source run.cmd
