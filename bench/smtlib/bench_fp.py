#!/usr/bin/env python3
"""Times smtlib-solve against z3 and cvc5 in the same run on generated QF_FP
and QF_BVFP instances (gen_fp.py, binary32 and binary64) and on the shared
QF_FP/QF_BVFP benchmarks when the folder is given, checks that every answer
agrees (and matches a known status), and prints one line per instance, the
solved counts and the median time ratio of each of our settings to z3.

Times are CPU times of the solver processes (see bench_bv.py); a timeout
counts at the limit in the ratios.

usage: bench_fp.py [--solver PATH] [--timeout S] [--repeat N] [--shared DIR] [--only FAMILY...]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench_bv import run  # noqa: E402

PLAN = [
    ("chain", [8, 12], "32"), ("chain", [6, 10], "64"),
    ("chainub", [8, 12], "32"), ("chainub", [4], "64"),
    ("assoc", [20], "32"), ("assoc", [20], "64"),
    ("mulmono", [1], "32"),
    ("roundtrip", [1, 3], "32"),
    ("intconv", [12, 24], "32"), ("intconv", [16], "64"),
    ("cmpsum", [3, 5], "32"), ("cmpsum", [3], "64"),
    ("bitsabs", [4], "32"), ("bitsabs", [2], "64"),
    ("ubvtrip", [20, 28], "32"), ("ubvtrip", [40], "64"),
]
SETTINGS = [
    # the default: the eager floating-point solver in the search, beside the
    # bit-vector solver through the combination where floating point shares
    # terms with bit-vectors
    ("ours(2)", []),
    ("ours(0)", ["-o", "theory.fp.bit_blast_mode=0", "-o", "theory.bv.bit_blast_mode=0"]),
    # the lazy floating-point solver (its own inner search), and the lazy
    # bit-vector solver (it decides the lowered circuits of the instances
    # that share floating point with bit-vectors: the combination goes with
    # the eager bit-vector solver only)
    ("fplazy", ["-o", "theory.fp.mode=0"]),
    ("lazy", ["-o", "theory.bv.eager=false"]),
    # the interval search; it answers unknown on what it cannot decide
    ("acdcl", ["-o", "theory.fp.mode=2"]),
]


def status_of(path):
    with open(path) as f:
        m = re.search(r":status (sat|unsat)", f.read())
    return m.group(1) if m else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--shared", help="a folder with QF_FP and QF_BVFP subfolders of benchmarks with a known status")
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    others = [(n, [n] + (["--tlimit=%d" % int(args.timeout * 1000)] if n == "cvc5" else []))
              for n in ("z3", "cvc5") if shutil.which(n)]
    names = [n for n, _ in SETTINGS] + [n for n, _ in others]
    solved = {n: 0 for n in names}
    ratios = {n: [] for n, _ in SETTINGS}
    wrong = 0
    print("%-24s %7s %s" % ("instance", "answer", " ".join("%9s" % n for n in names)))
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for family, sizes, fmt in PLAN:
            if args.only and family not in args.only:
                continue
            for size in sizes:
                name = "%s-%d-b%s" % (family, size, fmt)
                path = os.path.join(tmp, name + ".smt2")
                with open(path, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, "gen_fp.py"), family, str(size), fmt],
                                   stdout=f, check=True)
                jobs.append((name, path, None))
        if args.shared:
            for logic in ("QF_FP", "QF_BVFP"):
                d = os.path.join(args.shared, logic)
                for f in sorted(os.listdir(d)) if os.path.isdir(d) else []:
                    if f.endswith(".smt2"):
                        jobs.append((f[:24], os.path.join(d, f), status_of(os.path.join(d, f))))
        for name, path, status in jobs:
            answers, times = [], []
            for _, options in SETTINGS:
                a, t = run([args.solver] + options + [path], args.timeout, args.repeat)
                answers.append(a)
                times.append(t)
            for _, cmd in others:
                a, t = run(cmd + [path], args.timeout, args.repeat)
                answers.append(a)
                times.append(t)
            decided = {a for a in answers if a in ("sat", "unsat")}
            if status:
                decided.add(status)
            if len(decided) > 1:
                wrong += 1
            for n, a in zip(names, answers):
                solved[n] += a in ("sat", "unsat")
            z3 = names.index("z3") if "z3" in names else None
            if z3 is not None and answers[z3] in ("sat", "unsat"):
                for k, (setting, _) in enumerate(SETTINGS):
                    mine = times[k] if answers[k] in ("sat", "unsat") else args.timeout
                    ratios[setting].append(mine / max(times[z3], 0.01))
            answer = decided.pop() if len(decided) == 1 else "?"
            print("%-24s %7s %s" % (name, answer, " ".join("%9.2f" % t if a in ("sat", "unsat") else "%9s" % a
                                                         for a, t in zip(answers, times))), flush=True)
    print("solved of %d: %s" % (len(jobs), ", ".join("%s %d" % (n, solved[n]) for n in names)))
    for setting, rs in ratios.items():
        if rs:
            print("median ratio %s/z3: %.2f over %d" % (setting, statistics.median(rs), len(rs)))
    print("disagreements: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
