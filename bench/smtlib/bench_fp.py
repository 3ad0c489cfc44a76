#!/usr/bin/env python3
"""Times smtlib-solve against z3 and cvc5 in the same run on generated QF_FP
and QF_BVFP instances (gen_fp.py, binary32 and binary64) and on the shared
QF_FP/QF_BVFP benchmarks when the folder is given, checks that every answer
agrees (and matches a known status), and prints one line per instance, the
solved counts and the median time ratio of each of our settings to z3.

Times are CPU times of the solver processes (see bench_bv.py); a timeout
counts at the limit in the ratios.

usage: bench_fp.py [--solver PATH] [--timeout S] [--repeat N] [--shared DIR] [--only FAMILY...]
       bench_fp.py --campaign N [--format 16|32|64] [--size K] [--first SEED] [--real]

With --campaign, N random scripts of gen_fp.py's random family (K
assertions each) are solved by smtlib-solve, its settings taken in turn,
and by z3; where the answers differ cvc5 is asked too, and every
difference from z3 counts as a disagreement (the line says which side cvc5
takes). Every sat model is pinned into its script, which z3 must find
satisfiable (or cvc5, where z3 fails on it: the line says so). Prints the counts, the total CPU times and the median ratio
to z3 over the scripts both answered.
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
    # the interval search; a problem with a term it has no rules for is
    # lowered to bit-vectors
    ("acdcl", ["-o", "theory.fp.mode=2"]),
]


def status_of(path):
    with open(path) as f:
        m = re.search(r":status (sat|unsat)", f.read())
    return m.group(1) if m else None


def pin_model(script, out):
    """The script with the values of its floating-point, rounding-mode and
    real variables that the printed model gives asserted before its check."""
    pins = []
    for m in re.finditer(r"\(define-fun (x\d+|r|q\d+) \(\) (RoundingMode|Real|\(_ FloatingPoint \d+ \d+\)) (.*)\)\s*$",
                         out, re.M):
        pins.append("(assert (= %s %s))" % (m.group(1), m.group(3)))
    return script.replace("(check-sat)", "\n".join(pins) + "\n(check-sat)")


def campaign(args):
    settings = SETTINGS
    cvc5 = shutil.which("cvc5")
    counts = {"sat": 0, "unsat": 0, "other": 0}
    wrong = bad_models = 0
    ours_total = z3_total = 0.0
    ratios = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "s.smt2")
        for seed in range(args.first, args.first + args.campaign):
            family = "randomreal" if args.real else "random"
            script = subprocess.run([sys.executable, os.path.join(HERE, "gen_fp.py"), family, str(args.size),
                                     args.format, str(seed)], capture_output=True, text=True, check=True).stdout
            with open(path, "w") as f:
                f.write(script)
            z3, tz = run(["z3", "-T:%d" % int(args.timeout), path], args.timeout, args.repeat)
            name, options = settings[seed % len(settings)]
            mine, tm = run([args.solver] + options + [path], args.timeout, args.repeat)
            if mine not in ("sat", "unsat"):
                counts["other"] += 1
            else:
                counts[mine] += 1
            if z3 in ("sat", "unsat") and mine in ("sat", "unsat"):
                ours_total += tm
                z3_total += tz
                ratios.append(tm / max(tz, 0.01))
            if z3 in ("sat", "unsat") and mine in ("sat", "unsat") and mine != z3:
                wrong += 1
                side = run([cvc5, "--fp-exp", "--tlimit=%d" % int(args.timeout * 1000), path], args.timeout, 1)[0] \
                    if cvc5 else "?"
                print("seed %d %s: ours %s, z3 %s, cvc5 %s" % (seed, name, mine, z3, side), flush=True)
            if mine == "sat":
                with open(path, "w") as f:
                    f.write(script.replace("(check-sat)", "(check-sat)\n(get-model)"))
                out = subprocess.run([args.solver, "-o", "model_generation=true"] + options + [path],
                                     capture_output=True, text=True, timeout=args.timeout).stdout
                with open(path, "w") as f:
                    f.write(pin_model(script, out))
                judged = run(["z3", "-T:%d" % int(args.timeout), path], args.timeout, 1)[0]
                if judged != "sat" and cvc5:
                    # z3 4.8 fails on some pinned scripts (an assertion
                    # violation in its conversion of small formats): cvc5
                    # judges those
                    second = run([cvc5, "--fp-exp", "--tlimit=%d" % int(args.timeout * 1000), path],
                                 args.timeout, 1)[0]
                    print("seed %d %s: model judged %s by z3, %s by cvc5" % (seed, name, judged, second), flush=True)
                    judged = second
                if judged != "sat":
                    bad_models += 1
    print("campaign of %d %sscripts (format %s, %d assertions): sat %d, unsat %d, other %d" %
          (args.campaign, "QF_FPLRA " if args.real else "", args.format, args.size, counts["sat"], counts["unsat"], counts["other"]))
    print("CPU seconds over the scripts both answered: ours %.2f, z3 %.2f; median ratio ours/z3 %.2f over %d" %
          (ours_total, z3_total, statistics.median(ratios) if ratios else 0.0, len(ratios)))
    print("disagreements with z3: %d; models z3 refuses: %d" % (wrong, bad_models))
    return 1 if wrong or bad_models else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--shared", help="a folder with QF_FP and QF_BVFP subfolders of benchmarks with a known status")
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--campaign", type=int, default=0)
    ap.add_argument("--format", default="16", choices=["16", "32", "64"])
    ap.add_argument("--size", type=int, default=3)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--real", action="store_true", help="the campaign in QF_FPLRA, with fp.to_real")
    args = ap.parse_args()
    if args.campaign:
        return campaign(args)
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
