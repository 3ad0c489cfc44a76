#!/usr/bin/env python3
"""Runs smtlib-solve with ghost-literal filtering off and on, next to z3, on
generated QF_UF, QF_LRA, QF_UFLRA, QF_LIA and QF_BV scripts (the generators
of this folder). Every answer must equal z3's; model generation is on in both
runs, so a model that the solver's own check refuses shows as an error
(no answer).
Prints one line per instance and, per logic, the total and median time of
the two runs.

usage: ghost_diff.py [--solver PATH] [--timeout S] [--seeds N] [--quick] [--large]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from bench_lra import run

HERE = os.path.dirname(os.path.abspath(__file__))

# (generator, arguments before the seed or None, logic, seed position)
PLAN = [
    ("gen_euf.py", ["diamond", "12"], "QF_UF", None),
    ("gen_euf.py", ["pigeon", "6"], "QF_UF", None),
    ("gen_euf.py", ["random", "{seed}", "5", "2", "70"], "QF_UF", 1),
    ("gen_euf.py", ["random", "{seed}", "6", "3", "90"], "QF_UF", 1),
    ("gen_lra.py", ["cnf", "10", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["dense", "14", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["diamond", "8", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["uf", "30", "{seed}"], "QF_UFLRA", 2),
    ("gen_lra.py", ["uf", "40", "{seed}"], "QF_UFLRA", 2),
    ("gen_lia.py", ["bounded", "12", "{seed}"], "QF_LIA", 2),
    ("gen_lia.py", ["pigeon", "4", "{seed}"], "QF_LIA", 2),
    ("gen_lia.py", ["jobshop", "4", "{seed}"], "QF_LIA", 2),
    ("gen_bv.py", ["factor", "16", "{seed}"], "QF_BV", 2),
    ("gen_bv.py", ["shifts", "4", "{seed}"], "QF_BV", 2),
    ("gen_bv.py", ["distrib", "6", "{seed}"], "QF_BV", 2),
]

# --large: instances that take seconds, for the timing effect
LARGE = [
    ("gen_euf.py", ["diamond", "25"], "QF_UF", None),
    ("gen_euf.py", ["pigeon", "8"], "QF_UF", None),
    ("gen_euf.py", ["random", "{seed}", "6", "3", "120"], "QF_UF", 1),
    ("gen_lra.py", ["cnf", "13", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["dense", "20", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["diamond", "12", "{seed}"], "QF_LRA", 2),
    ("gen_lra.py", ["uf", "50", "{seed}"], "QF_UFLRA", 2),
    ("gen_lia.py", ["bounded", "20", "{seed}"], "QF_LIA", 2),
    ("gen_lia.py", ["jobshop", "6", "{seed}"], "QF_LIA", 2),
    ("gen_bv.py", ["factor", "28", "{seed}"], "QF_BV", 2),
    ("gen_bv.py", ["shifts", "8", "{seed}"], "QF_BV", 2),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--seeds", type=int, default=6)
    ap.add_argument("--quick", action="store_true", help="two seeds")
    ap.add_argument("--large", action="store_true", help="the larger instances")
    args = ap.parse_args()
    seeds = range(1, 3 if args.quick else args.seeds + 1)
    base = [args.solver, "-o", "model_generation=true"]
    times = {}
    bad = 0
    print("%-28s %-9s %7s %8s %8s %8s" % ("instance", "logic", "answer", "off", "on", "z3"))
    with tempfile.TemporaryDirectory() as tmp:
        for gen, gargs, logic, seed_pos in (LARGE if args.large else PLAN):
            for seed in (seeds if seed_pos is not None else [0]):
                a = [x.replace("{seed}", str(seed)) for x in gargs]
                name = "-".join([gen[4:-3]] + a)
                path = os.path.join(tmp, name + ".smt2")
                with open(path, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, gen)] + a, stdout=f, check=True)
                z3, tz = run(["z3", path], args.timeout)
                off, t0 = run(base + [path], args.timeout)
                on, t1 = run(base + ["-o", "dpll.ghost_filtering=true", path], args.timeout)
                flag = ""
                if z3 in ("sat", "unsat"):
                    for ans in (off, on):
                        if ans != z3 and ans != "timeout":
                            flag = "  <-- DISAGREES"
                if flag:
                    bad += 1
                times.setdefault(logic, []).append((t0, t1))
                print("%-28s %-9s %7s %8.2f %8.2f %8.2f  off=%s on=%s%s" % (name, logic, z3, t0, t1, tz, off, on,
                                                                           flag))
                sys.stdout.flush()
    print()
    print("%-9s %5s %10s %10s %10s %10s" % ("logic", "n", "total off", "total on", "median off", "median on"))
    for logic, ts in times.items():
        print("%-9s %5d %10.2f %10.2f %10.3f %10.3f" % (logic, len(ts), sum(t for t, _ in ts), sum(t for _, t in ts),
                                                       statistics.median(t for t, _ in ts),
                                                       statistics.median(t for _, t in ts)))
    print("disagreements or errors: %d" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
