#!/bin/sh
# Flattens the generated large model with vamor and reports the time and
# the peak memory (GNU time).  Usage: bench/compile/run_scale.sh [build dir]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_scale_model.py" "$work/scale.smv"
printf 'read_model -i scale.smv\nflatten_hierarchy\nshow_vars -t -s -i -f\nget_internal_status\nquit\n' > "$work/run.cmd"
cd "$work"
/usr/bin/time -f 'elapsed %e s, peak resident %M KiB' "$build/bin/vamor" -quiet -source run.cmd
