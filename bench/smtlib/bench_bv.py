#!/usr/bin/env python3
"""Times smtlib-solve (bit-blasting modes 0 and 2) against z3, cvc5 and
boolector on generated QF_BV instances (gen_bv.py) in the same run, checks
that every answer agrees, and prints one line per instance and the median
time ratio against z3 per family.

usage: bench_bv.py [--solver PATH] [--timeout S]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from bench_lra import run

HERE = os.path.dirname(os.path.abspath(__file__))

PLAN = [
    ("mulcomm", [8, 10]),
    ("distrib", [6, 8]),
    ("factor", [32, 40, 48]),
    ("shifts", [16, 32, 64]),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    args = ap.parse_args()
    others = [(name, [name] if name != "z3" else ["z3"]) for name in ("z3", "cvc5", "boolector")
              if shutil.which(name)]
    ratios = {}
    wrong = 0
    print("%-14s %7s %9s %9s %s" % ("instance", "answer", "ours(0)", "ours(2)",
                                     " ".join("%9s" % n for n, _ in others)))
    with tempfile.TemporaryDirectory() as tmp:
        for family, sizes in PLAN:
            for size in sizes:
                name = "%s-%d" % (family, size)
                path = os.path.join(tmp, name + ".smt2")
                with open(path, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, "gen_bv.py"), family, str(size), "1"],
                                   stdout=f, check=True)
                answers, times = [], []
                for mode in (0, 2):
                    a, t = run([args.solver, "-o", "theory.bv.bit_blast_mode=%d" % mode, path], args.timeout)
                    answers.append(a)
                    times.append(t)
                for _, cmd in others:
                    a, t = run(cmd + [path], args.timeout)
                    answers.append(a)
                    times.append(t)
                decided = {a for a in answers if a in ("sat", "unsat")}
                if len(decided) > 1:
                    wrong += 1
                answer = decided.pop() if len(decided) == 1 else "?"
                z3_time = times[2] if others and others[0][0] == "z3" else None
                if z3_time and answers[0] in ("sat", "unsat"):
                    ratios.setdefault(family, []).append(times[0] / z3_time)
                print("%-14s %7s %s" % (name, answer, " ".join("%9.2f" % t if a in ("sat", "unsat") else "%9s" % a
                                                             for a, t in zip(answers, times))))
    for family, rs in ratios.items():
        print("median ratio ours(0)/z3 on %s: %.2f" % (family, statistics.median(rs)))
    print("disagreements: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
