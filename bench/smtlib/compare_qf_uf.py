#!/usr/bin/env python3
"""smtlib-solve against z3 and cvc5 on generated QF_UF families.

  compare_qf_uf.py [--solver build/bin/smtlib-solve] [--limit SECONDS]
                   [--option key=value]... [--quick] [--baseline SOLVER]
                   [--no-cvc5]

Generates instances with gen_euf.py, runs the three solvers one after the
other on each (wall-clock time, a time limit per run), prints one line per
instance (times, answers, ratio against z3), the median ratio against z3 over
the instances z3 solved in 0.5-30 s, and every answer that disagrees. With
--baseline, another build of smtlib-solve (with the same options) runs right
after ours on each instance, under the same load, and the median ratio of
ours against it is printed as well.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

FAMILIES = [
    ("diamond", ["200"]), ("diamond", ["300"]), ("diamond", ["400"]),
    ("fdiamond", ["150"]), ("fdiamond", ["200"]), ("fdiamond", ["250"]),
    ("pigeon", ["9"]), ("pigeon", ["10"]), ("pigeon", ["11"]),
    ("random", ["7", "400", "8", "4", "1200"]), ("random", ["8", "300", "10", "6", "2000"]),
    ("random", ["9", "30", "6", "3", "700"]),
]
QUICK = [("diamond", ["60"]), ("fdiamond", ["40"]), ("pigeon", ["7"]), ("random", ["3", "20", "4", "2", "200"])]


def run(cmd, limit):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=limit, text=True)
        out = p.stdout.strip().split("\n")[0] if p.stdout.strip() else "error"
    except subprocess.TimeoutExpired:
        out = "timeout"
    return time.monotonic() - start, out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--option", action="append", default=["theory.euf.dyn_ack=2"])
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--baseline", help="another smtlib-solve to compare with")
    ap.add_argument("--no-cvc5", action="store_true")
    args = ap.parse_args()
    opts = sum((["-o", o] for o in args.option), [])
    ours_cmd = [args.solver] + opts
    tmp = tempfile.mkdtemp(prefix="qf_uf_bench_")
    base = " base  /base" if args.baseline else ""
    print(f"{'instance':28} {'ours':>8} {'z3':>8} {'cvc5':>8} {'ratio':>7}{base}  answers")
    ratios, wrong, base_ratios = [], [], []
    for fam, params in (QUICK if args.quick else FAMILIES):
        name = fam + "_" + "_".join(params)
        path = os.path.join(tmp, name + ".smt2")
        with open(path, "w") as f:
            subprocess.run([sys.executable, os.path.join(HERE, "gen_euf.py"), fam] + params, stdout=f, check=True)
        t_ours, a_ours = run(ours_cmd + [path], args.limit)
        base = ""
        if args.baseline:
            t_base, a_base = run([args.baseline] + opts + [path], args.limit)
            base_ratios.append(t_ours / max(t_base, 0.01))
            base = f" {t_base:6.2f} {base_ratios[-1]:5.2f}"
            if a_base in ("sat", "unsat") and a_ours in ("sat", "unsat") and a_base != a_ours:
                wrong.append(name + " (against the baseline)")
        t_z3, a_z3 = run(["z3", path], args.limit)
        t_cvc5, a_cvc5 = (0.0, "-") if args.no_cvc5 else run(["cvc5", path], args.limit)
        ratio = t_ours / t_z3 if t_z3 > 0 else float("inf")
        known = {a for a in (a_z3, a_cvc5) if a in ("sat", "unsat")}
        if a_ours in ("sat", "unsat") and known and a_ours not in known:
            wrong.append(name)
        if 0.5 <= t_z3 <= 30 and a_z3 in ("sat", "unsat"):
            ratios.append(ratio)
        print(f"{name:28} {t_ours:8.2f} {t_z3:8.2f} {t_cvc5:8.2f} {ratio:7.2f}{base}  {a_ours}/{a_z3}/{a_cvc5}")
        os.unlink(path)
    if ratios:
        print(f"median ratio against z3 (z3 in 0.5-30 s, {len(ratios)} instances): {statistics.median(ratios):.2f}")
    if base_ratios:
        print(f"median ratio against the baseline ({len(base_ratios)} instances): {statistics.median(base_ratios):.2f}")
    print("wrong answers: " + (", ".join(wrong) if wrong else "none"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
