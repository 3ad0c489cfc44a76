#!/usr/bin/env python3
"""Compares dimacs-solve with minisat and cadical in one run on a generated
corpus (random 3-SAT at the threshold, pigeonhole, parity chains, counter BMC
unrollings): wall time and peak memory per instance and solver, and the
median and worst time ratios over the instances that one reference solver
decides in 1-30 s. Every answer is compared across the solvers and every model
dimacs-solve prints is checked against the clauses.

Usage: bench/dpll/compare_sat.py [--build DIR] [--limit SECONDS] [--quick]
       [--ours-opts "OPTIONS"]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SPECS = [
    "rand 250 4.26 1", "rand 250 4.26 3", "rand 250 4.26 5", "rand 260 4.26 7",
    "rand 265 4.26 9", "rand 270 4.26 2", "rand 275 4.26 2", "rand 275 4.26 4",
    "rand 280 4.26 11", "rand 280 4.26 13", "rand 280 4.26 19", "rand 280 4.26 20",
    "rand 280 4.26 24", "rand 280 4.26 28",
    "php 9", "php 10",
    "parity 34 1", "parity 36 2", "parity 38 3", "parity 40 1",
    "bmc 20 16 1", "bmc 24 20 2", "bmc 28 24 3",
]
QUICK = ["rand 250 4.26 1", "rand 270 4.26 2", "php 9", "parity 34 1", "bmc 20 16 1"]


def measured(cmd, limit):
    """(wall seconds, peak KiB, exit status or None on time-out, stdout) of
    one run under GNU time (a small parent: a child forked from Python would
    count Python's own memory in its peak)."""
    with tempfile.NamedTemporaryFile("r") as rep:
        r = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", rep.name, "timeout", str(limit)] + cmd,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        secs, kib = rep.read().split()[-2:]
    status = None if r.returncode == 124 else r.returncode
    return float(secs), int(kib), status, r.stdout


def read_cnf(path):
    clauses, cur = [], []
    with open(path) as f:
        for line in f:
            if line.startswith(("c", "p")):
                continue
            for tok in line.split():
                v = int(tok)
                if v == 0:
                    clauses.append(cur)
                    cur = []
                else:
                    cur.append(v)
    return clauses


def model_ok(path, out):
    true = set()
    for line in out.splitlines():
        if line.startswith("v"):
            true.update(int(t) for t in line.split()[1:] if t != "0")
    return all(any(l in true for l in c) for c in read_cnf(path))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--ours-opts", default="--random-freq 0")
    args = ap.parse_args()
    ours = os.path.join(args.build, "bin", "dimacs-solve")
    solvers = [
        ("ours", [ours] + args.ours_opts.split()),
        ("minisat", [shutil.which("minisat") or "/usr/bin/minisat"]),
        ("cadical", [shutil.which("cadical") or "/usr/bin/cadical", "-q"]),
    ]
    work = tempfile.mkdtemp()
    ratios = {"minisat": [], "cadical": []}
    print("%-18s %-6s %9s %9s %9s %8s %8s %8s" % ("instance", "answer", "ours s", "minisat s",
                                                 "cadical s", "ours MiB", "mini MiB", "cad MiB"))
    wrong = False
    try:
        for spec in (QUICK if args.quick else SPECS):
            name = spec.replace(" ", "_")
            path = os.path.join(work, name + ".cnf")
            subprocess.run([sys.executable, os.path.join(HERE, "gen_cnf.py")] + spec.split() + [path],
                           check=True)
            res = {}
            for label, cmd in solvers:
                res[label] = measured(cmd + [path], args.limit)
            answers = {l: r[2] for l, r in res.items() if r[2] in (10, 20)}
            if len(set(answers.values())) > 1:
                print("DISAGREEMENT on %s: %s" % (name, answers), file=sys.stderr)
                wrong = True
            if res["ours"][2] == 10 and not model_ok(path, res["ours"][3]):
                print("WRONG MODEL on %s" % name, file=sys.stderr)
                wrong = True
            ans = {10: "SAT", 20: "UNSAT"}.get(next(iter(answers.values()), None), "?")

            def t(l):
                return "%9.2f" % res[l][0] if res[l][2] is not None else "  timeout"

            print("%-18s %-6s %s %s %s %8.1f %8.1f %8.1f" % (
                name, ans, t("ours"), t("minisat"), t("cadical"),
                res["ours"][1] / 1024, res["minisat"][1] / 1024, res["cadical"][1] / 1024))
            for ref in ratios:
                r = res[ref]
                if r[2] is not None and 1.0 <= r[0] <= 30.0:
                    mine = res["ours"][0] if res["ours"][2] is not None else args.limit
                    ratios[ref].append(mine / r[0])
    finally:
        shutil.rmtree(work)
    for ref, rs in ratios.items():
        if rs:
            print("vs %s: counted %d (reference 1-30 s), median ratio %.2f, worst %.2f" %
                  (ref, len(rs), statistics.median(rs), max(rs)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
