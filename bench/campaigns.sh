#!/bin/bash
# bench/campaigns.sh BIN_DIR SEED OUT
# The differential campaigns to run after a merge, two jobs each, on the
# binaries in BIN_DIR (smtlib-solve, ic3-check, korlix, ostrel, ostrel-proof,
# vamor, dimacs-solve): the SMT fuzz grid over ten logics (400 scripts),
# random CHC problems against Spacer (200), the invariant engines on random
# hybrid models (120, with Spacer), the LTL engines (80), parameter synthesis
# (60), AIGER circuits with several properties against their enumerated
# states (150), SMV models through vamor's BDD and SAT engines (400, with
# past-time LTL and compassion; and 200 with --extended: frozen variables,
# bounded CTL, LTL mixing past and future, COMPUTE, AG-only search and
# random options), random word expressions through vamor's
# engines judged by z3 (400), random CNF against cadical and minisat (300),
# ic3-check on random VMT systems judged by z3 (100), invariants over pairs
# of states through every korlix invariant engine (60) and unsat cores,
# failed assumptions, proofs and interpolants of smtlib-solve judged by z3
# (200), and networks of two or three synchronised processes through korlix's
# invariant engines and its scenario checker, judged by a bounded unrolling
# of the network's semantics written apart from korlix and decided by z3
# (100, counterexamples replayed), and the VMT files korlix writes for such
# networks, read by z3 and cvc5 and judged by z3's BMC on their unrolling
# against korlix's BMC (80), long shell sessions of vamor (1000) and korlix
# (150): reads, builds, checks with several engines, option changes, failing
# commands, resets and traces in one process, every verdict judged by the
# explicit or the z3 judge and by a fresh process, and smtlib-solve on random
# scripts of floating point (with the values of ground terms), of wide
# bit-vectors with arrays and functions, and of the incremental commands
# (get-value, cores, failed assumptions, global declarations,
# reset-assertions), judged by z3 and cvc5 (120), and random floating-point
# scripts through the interval solver and the default one, judged by z3
# (150). Each log's last line
# gives the findings; the models and answers of a finding are kept under OUT.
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
python3 bench/ostrel/diff_aig.py --props -n 150 -s "$S" -j 2 -t 20 -o "$O/aig" --ostrel "$B/ostrel" \
    > "$O/aig.log" 2>&1 &
python3 bench/mc/diff_smv.py -n 400 -s "$S" -j 2 -t 30 -o "$O/smv" --vamor "$B/vamor" > "$O/smv.log" 2>&1 &
python3 bench/mc/diff_smv.py --extended -n 200 -s "$S" -j 2 -t 30 -o "$O/smvx" --vamor "$B/vamor" \
    > "$O/smvx.log" 2>&1 &
python3 bench/mc/diff_words.py -n 400 -s "$S" -j 2 -t 60 -o "$O/words" --vamor "$B/vamor" > "$O/words.log" 2>&1 &
python3 bench/dpll/diff_cnf.py -n 300 -s "$S" -j 2 -t 20 -o "$O/cnf" --dimacs-solve "$B/dimacs-solve" \
    > "$O/cnf.log" 2>&1 &
python3 bench/ic3engines/diff_vmt.py -n 100 -s "$S" -j 2 -t 30 -o "$O/vmt" --ic3-check "$B/ic3-check" > "$O/vmt.log" 2>&1 &
python3 bench/korlix/diff_next.py -n 60 -s "$S" -j 2 -t 90 -o "$O/next" --korlix "$B/korlix" --vamor "$B/vamor" \
    > "$O/next.log" 2>&1 &
python3 bench/smtlib/diff_cores.py -n 200 -s "$S" -j 2 -t 20 -o "$O/cores" --smtlib-solve "$B/smtlib-solve" \
    > "$O/cores.log" 2>&1 &
python3 bench/korlix/diff_network.py --scenarios -n 100 -s "$S" -j 2 -t 60 -o "$O/net" --korlix "$B/korlix" \
    > "$O/net.log" 2>&1 &
python3 bench/korlix/diff_network.py --alike --scenarios -n 60 -s "$S" -j 2 -t 60 -o "$O/alike" --korlix "$B/korlix" \
    > "$O/alike.log" 2>&1 &
python3 bench/korlix/diff_writers.py -n 80 -s "$S" -j 2 -t 40 -o "$O/wrt" --korlix "$B/korlix" > "$O/wrt.log" 2>&1 &
python3 bench/diff_sessions.py vamor -n 1000 -s "$S" -j 2 -t 60 -o "$O/vses" --vamor "$B/vamor" > "$O/vses.log" 2>&1 &
python3 bench/diff_sessions.py korlix -n 150 -s "$S" -j 2 -t 60 -o "$O/kses" --korlix "$B/korlix" > "$O/kses.log" 2>&1 &
python3 bench/smtlib/diff_scripts.py run fp fpv abv inc -n 30 -s "$S" -t 20 -o "$O/scripts" --solver "$B/smtlib-solve" \
    > "$O/scripts.log" 2>&1 &
python3 bench/smtlib/diff_fp_intervals.py -n 150 -s "$S" -j 2 -t 20 -o "$O/fpi" --smtlib-solve "$B/smtlib-solve" \
    > "$O/fpi.log" 2>&1 &
wait
for f in "$O"/*.log; do echo "== $f"; tail -n 1 "$f"; done
