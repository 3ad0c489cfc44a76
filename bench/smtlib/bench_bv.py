#!/usr/bin/env python3
"""Times smtlib-solve (eager bit-vectors in bit-blasting modes 0 and 2, and
lazy bit-vectors in mode 0) against z3, cvc5 and boolector in the same run, on
generated QF_BV instances (gen_bv.py) and QF_AX/QF_ABV array instances
(gen_arr_families.py), checks that every answer agrees, and prints one line per
instance and the median time ratio ours(0)/z3 per family.

usage: bench_bv.py [--solver PATH] [--timeout S] [--only FAMILY...]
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

# (family, sizes, generator, extra generator arguments)
PLAN = [
    ("mulcomm", [8, 10], "gen_bv.py", ["1"]),
    ("distrib", [6, 8], "gen_bv.py", ["1"]),
    ("factor", [32, 40, 48], "gen_bv.py", ["1"]),
    ("shifts", [16, 32, 64], "gen_bv.py", ["1"]),
    ("swap", [4, 5, 6], "gen_arr_families.py", ["AX"]),
    ("storecomm", [8, 16, 24], "gen_arr_families.py", ["AX"]),
    ("ext", [20, 40, 80], "gen_arr_families.py", ["AX"]),
    ("swap", [4, 5, 6], "gen_arr_families.py", ["ABV"]),
    ("storecomm", [8, 16, 24], "gen_arr_families.py", ["ABV"]),
    ("ext", [20, 40, 80], "gen_arr_families.py", ["ABV"]),
]
SETTINGS = [
    ("ours(0)", ["-o", "theory.bv.bit_blast_mode=0"]),
    ("ours(2)", ["-o", "theory.bv.bit_blast_mode=2"]),
    ("lazy(0)", ["-o", "theory.bv.eager=false", "-o", "theory.bv.bit_blast_mode=0"]),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--only", nargs="*", help="families to run (all by default)")
    args = ap.parse_args()
    others = [(name, [name] if name != "z3" else ["z3"]) for name in ("z3", "cvc5", "boolector")
              if shutil.which(name)]
    ratios = {}
    wrong = 0
    print("%-18s %7s %s %s" % ("instance", "answer", " ".join("%9s" % n for n, _ in SETTINGS),
                                " ".join("%9s" % n for n, _ in others)))
    with tempfile.TemporaryDirectory() as tmp:
        for family, sizes, generator, extra in PLAN:
            if args.only and family not in args.only:
                continue
            label = family if generator == "gen_bv.py" else "%s-%s" % (family, extra[0])
            for size in sizes:
                name = "%s-%d" % (label, size)
                path = os.path.join(tmp, name + ".smt2")
                with open(path, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, generator), family, str(size)] + extra,
                                   stdout=f, check=True)
                answers, times = [], []
                for _, options in SETTINGS:
                    a, t = run([args.solver] + options + [path], args.timeout)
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
                z3_time = times[len(SETTINGS)] if others and others[0][0] == "z3" else None
                if z3_time and answers[0] in ("sat", "unsat"):
                    ratios.setdefault(label, []).append(times[0] / z3_time)
                print("%-18s %7s %s" % (name, answer, " ".join("%9.2f" % t if a in ("sat", "unsat") else "%9s" % a
                                                             for a, t in zip(answers, times))))
    for family, rs in ratios.items():
        print("median ratio ours(0)/z3 on %s: %.2f" % (family, statistics.median(rs)))
    print("disagreements: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
