#!/bin/bash
# bench/campaigns.sh BIN_DIR SEED OUT
# The differential campaigns to run after a merge, two jobs each, on the
# binaries in BIN_DIR (smtlib-solve, ic3-check, korlix): the SMT fuzz grid
# over ten logics (400 scripts), random CHC problems against Spacer (200),
# the invariant engines on random hybrid models (120, with Spacer), the LTL
# engines (80) and parameter synthesis (60). Each log's last line gives the
# findings; the scripts and answers of a finding are kept under OUT.
set -u
B=$1; S=$2; O=$3
cd "$(dirname "$0")/.."
mkdir -p "$O"
python3 bench/smtlib/fuzz_smt.py run --logic LIA LRA UFLIA UFLRA AUFLIA AUF2 KA AA SBV BVW --grid \
    --first "$S" --count 400 --timeout 20 --out "$O/fuzz" --solver "$B/smtlib-solve" > "$O/fuzz.log" 2>&1 &
python3 bench/ic3engines/diff_chc.py -n 200 -s "$S" -j 2 -o "$O/chc" --ic3-check "$B/ic3-check" > "$O/chc.log" 2>&1 &
python3 bench/korlix/diff_engines.py -n 120 -s "$S" -j 2 --spacer -o "$O/eng" --korlix "$B/korlix" \
    --ic3-check "$B/ic3-check" > "$O/eng.log" 2>&1 &
python3 bench/korlix/diff_ltl.py -n 80 -s "$S" -j 2 -o "$O/ltl" --korlix "$B/korlix" > "$O/ltl.log" 2>&1 &
python3 bench/korlix/diff_param.py -n 60 -s "$S" -j 2 -o "$O/par" --korlix "$B/korlix" > "$O/par.log" 2>&1 &
wait
for f in "$O"/*.log; do echo "== $f"; tail -n 1 "$f"; done
