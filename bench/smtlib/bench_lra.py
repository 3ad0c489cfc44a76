#!/usr/bin/env python3
"""Times smtlib-solve against z3 and cvc5 on generated QF_LRA and QF_UFLRA
instances (gen_lra.py) in the same run, checks that every answer agrees, and
prints one line per instance and the median time ratio against z3 per logic.

usage: bench_lra.py [--solver PATH] [--timeout S] [--quick]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# (family, logic, sizes): sizes at which z3 takes roughly 0.5 to 30 seconds.
PLAN = [
    ("cnf", "QF_LRA", [14, 15, 16]),
    ("diamond", "QF_LRA", [13, 14, 15]),
    ("dense", "QF_LRA", [20, 22, 24]),
    ("uf", "QF_UFLRA", [50, 60, 70]),
]
SEEDS = [1, 2]


def run(cmd, timeout):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        out = p.stdout.strip().splitlines()
        answer = out[0] if out else "error"
        if p.returncode != 0 and answer not in ("sat", "unsat"):
            answer = "error"
    except subprocess.TimeoutExpired:
        answer = "timeout"
    return answer, time.monotonic() - start


def main(plan_all=PLAN, generator="gen_lra.py"):
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--quick", action="store_true", help="one seed, smallest size per family")
    args = ap.parse_args()
    plan = [(f, l, s[:1]) for f, l, s in plan_all] if args.quick else plan_all
    seeds = SEEDS[:1] if args.quick else SEEDS
    ratios = {}
    wrong = 0
    print("%-16s %-9s %7s %9s %9s %9s %7s" % ("instance", "logic", "answer", "ours", "z3", "cvc5", "ratio"))
    with tempfile.TemporaryDirectory() as tmp:
        for family, logic, sizes in plan:
            for size in sizes:
                for seed in seeds:
                    name = "%s-%d-%d" % (family, size, seed)
                    path = os.path.join(tmp, name + ".smt2")
                    with open(path, "w") as f:
                        subprocess.run([sys.executable, os.path.join(HERE, generator), family, str(size),
                                        str(seed)], stdout=f, check=True)
                    ours, t_ours = run([args.solver, path], args.timeout)
                    z3, t_z3 = run(["z3", path], args.timeout)
                    cvc5, t_cvc5 = run(["cvc5", path], args.timeout)
                    known = {a for a in (z3, cvc5) if a in ("sat", "unsat")}
                    bad = ours in ("sat", "unsat") and known and ours not in known
                    if bad or len(known) > 1:
                        wrong += 1
                    ratio = t_ours / t_z3 if z3 in ("sat", "unsat") and ours in ("sat", "unsat") else float("nan")
                    if ratio == ratio:
                        ratios.setdefault(logic, []).append(ratio)
                    print("%-16s %-9s %7s %8.2fs %8.2fs %8.2fs %7.2f%s" %
                          (name, logic, ours, t_ours, t_z3, t_cvc5, ratio,
                           "  WRONG (z3 %s, cvc5 %s)" % (z3, cvc5) if bad else ""), flush=True)
    for logic, rs in sorted(ratios.items()):
        print("median ratio against z3, %s: %.2f over %d instances" % (logic, statistics.median(rs), len(rs)))
    print("wrong answers: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
