#!/usr/bin/env python3
"""Times smtlib-solve against z3 and cvc5 on generated QF_LRA and QF_UFLRA
instances (gen_lra.py) in the same run, checks that every answer agrees, and
prints one line per instance and the median time ratio against z3 per logic.
With --baseline, a second build of smtlib-solve (say, the one before a change)
runs on every instance in the same run and gets its own column and medians.

usage: bench_lra.py [--solver PATH] [--baseline PATH] [--family F]... [--seeds N,...] [--cpu] [--timeout S]
                    [--quick]
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# (family, logic, sizes): sizes at which z3 takes roughly 0.5 to 30 seconds
# (charge: where z3 takes 0.02 to 0.5 s; we took 16 to 76 times as long, with
# 40 times z3's conflicts, while short explanations of implied bounds became
# clauses at once, and take 1.2 to 3.7 times as long without).
PLAN = [
    ("cnf", "QF_LRA", [14, 15, 16]),
    ("diamond", "QF_LRA", [13, 14, 15]),
    ("dense", "QF_LRA", [20, 22, 24]),
    ("charge", "QF_LRA", [12, 14, 16]),
    ("uf", "QF_UFLRA", [50, 60, 70]),
]
SEEDS = [1, 2]


# With --cpu, times are the child's processor time (user + system) instead of
# wall time: on a loaded machine the ratios then measure the solvers, not the
# scheduler. Timeouts stay in wall time.
CPU_TIME = False


def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run(cmd, timeout):
    start = time.monotonic()
    cpu_start = cpu_of_children()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        out = p.stdout.strip().splitlines()
        answer = out[0] if out else "error"
        if p.returncode != 0 and answer not in ("sat", "unsat"):
            answer = "error"
    except subprocess.TimeoutExpired:
        answer = "timeout"
    if CPU_TIME and answer != "timeout":
        return answer, cpu_of_children() - cpu_start
    return answer, time.monotonic() - start


def main(plan_all=PLAN, generator="gen_lra.py"):
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--quick", action="store_true", help="one seed, smallest size per family")
    ap.add_argument("--baseline", help="another smtlib-solve to time on the same instances")
    ap.add_argument("--family", action="append", help="only this family (repeatable)")
    ap.add_argument("--cpu", action="store_true", help="processor time of each run instead of wall time")
    ap.add_argument("--seeds", help="comma-separated generator seeds (default: %s)" % ",".join(map(str, SEEDS)))
    args = ap.parse_args()
    global CPU_TIME
    CPU_TIME = args.cpu
    plan = [(f, l, s[:1]) for f, l, s in plan_all] if args.quick else plan_all
    if args.family:
        plan = [p for p in plan if p[0] in args.family]
    seeds = [int(x) for x in args.seeds.split(",")] if args.seeds else SEEDS[:1] if args.quick else SEEDS
    ratios = {}
    base_ratios = {}
    wrong = 0
    base_head = " %9s %7s" % ("baseline", "b.ratio") if args.baseline else ""
    print("%-16s %-9s %7s %9s %9s %9s %7s%s" % ("instance", "logic", "answer", "ours", "z3", "cvc5", "ratio",
                                               base_head))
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
                    base_cols = ""
                    if args.baseline:
                        base, t_base = run([args.baseline, path], args.timeout)
                        if base in ("sat", "unsat") and known and base not in known:
                            wrong += 1
                            bad = True
                        b_ratio = (t_base / t_z3 if z3 in ("sat", "unsat") and base in ("sat", "unsat")
                                   else float("nan"))
                        if b_ratio == b_ratio:
                            base_ratios.setdefault(logic, []).append(b_ratio)
                        base_cols = " %8.2fs %7.2f" % (t_base, b_ratio) if base in ("sat", "unsat") else \
                            " %9s %7s" % (base, "nan")
                    print("%-16s %-9s %7s %8.2fs %8.2fs %8.2fs %7.2f%s%s" %
                          (name, logic, ours, t_ours, t_z3, t_cvc5, ratio, base_cols,
                           "  WRONG (z3 %s, cvc5 %s)" % (z3, cvc5) if bad else ""), flush=True)
    for logic, rs in sorted(ratios.items()):
        print("median ratio against z3, %s: %.2f over %d instances" % (logic, statistics.median(rs), len(rs)))
    for logic, rs in sorted(base_ratios.items()):
        print("baseline median ratio against z3, %s: %.2f over %d instances" %
              (logic, statistics.median(rs), len(rs)))
    print("wrong answers: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
