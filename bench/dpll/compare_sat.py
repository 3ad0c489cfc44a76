#!/usr/bin/env python3
"""Compares dimacs-solve with minisat and cadical in one run on a generated
corpus (random 3-SAT at the threshold, pigeonhole, parity chains, counter BMC
unrollings): wall time and peak memory per instance and solver, and the
median and worst time ratios over the instances that one reference solver
decides in 1-30 s, and the same ratios of CPU time (user and system) over
the instances it decides in 1-30 s of CPU time: on a loaded machine a run's
wall time also counts the time it waited for a core, the CPU time does not.
Every answer is compared across the solvers and every model
dimacs-solve prints is checked against the clauses. With --baseline, a second
build of dimacs-solve (an older commit) runs beside the others, so that a
change is measured against the same references in the same run. The peak
memory of each dimacs-solve is also given as median and largest ratio to each
reference's over the instances both decided within the limit.

Usage: bench/dpll/compare_sat.py [--build DIR] [--limit SECONDS] [--quick]
       [--ours-opts "OPTIONS"] [--baseline DIR] [--baseline-opts "OPTIONS"]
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
    """(wall seconds, peak KiB, exit status or None on time-out, stdout, CPU
    seconds) of one run under GNU time (a small parent: a child forked from
    Python would count Python's own memory in its peak)."""
    with tempfile.NamedTemporaryFile("r") as rep:
        r = subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", "-o", rep.name, "timeout", str(limit)] + cmd,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        secs, kib, user, system = rep.read().split()[-4:]
    status = None if r.returncode == 124 else r.returncode
    return float(secs), int(kib), status, r.stdout, float(user) + float(system)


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
    ap.add_argument("--ours-opts", default="--random-freq 0 --rephase 1000")
    ap.add_argument("--baseline")
    ap.add_argument("--baseline-opts", default="--random-freq 0")
    args = ap.parse_args()
    ours = os.path.join(args.build, "bin", "dimacs-solve")
    solvers = [
        ("ours", [ours] + args.ours_opts.split()),
    ]
    mine = ["ours"]
    if args.baseline:
        solvers.append(("base", [os.path.join(args.baseline, "bin", "dimacs-solve")] + args.baseline_opts.split()))
        mine.append("base")
    solvers += [
        ("minisat", [shutil.which("minisat") or "/usr/bin/minisat"]),
        ("cadical", [shutil.which("cadical") or "/usr/bin/cadical", "-q"]),
    ]
    work = tempfile.mkdtemp()
    refs = ("minisat", "cadical")
    ratios = {(m, r): [] for m in mine for r in refs}
    cpu_ratios = {(m, r): [] for m in mine for r in refs}
    mem = {(m, r): [] for m in mine for r in refs}
    heads = ["%s s" % m for m in mine] + ["minisat s", "cadical s"] + ["%s cpu" % m for m in mine] + [
        "mini cpu", "cad cpu"] + ["%s MiB" % m for m in mine] + ["mini MiB", "cad MiB"]
    print("%-18s %-6s" % ("instance", "answer") + "".join(" %9s" % h for h in heads))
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
            for m in mine:
                if res[m][2] == 10 and not model_ok(path, res[m][3]):
                    print("WRONG MODEL on %s (%s)" % (name, m), file=sys.stderr)
                    wrong = True
            ans = {10: "SAT", 20: "UNSAT"}.get(next(iter(answers.values()), None), "?")

            def t(l):
                return "%9.2f" % res[l][0] if res[l][2] is not None else "  timeout"

            order = mine + list(refs)
            print("%-18s %-6s" % (name, ans) + "".join(" " + t(l) for l in order) +
                  "".join(" %9.2f" % res[l][4] for l in order) +
                  "".join(" %9.1f" % (res[l][1] / 1024) for l in order))
            for m in mine:
                for ref in refs:
                    r = res[ref]
                    # a run stopped at the limit did not reach its own peak
                    if r[2] is not None and res[m][2] is not None:
                        mem[(m, ref)].append(res[m][1] / r[1])
                    if r[2] is not None and 1.0 <= r[0] <= 30.0:
                        secs = res[m][0] if res[m][2] is not None else args.limit
                        ratios[(m, ref)].append(secs / r[0])
                    if r[2] is not None and 1.0 <= r[4] <= 30.0:
                        cpu = res[m][4] if res[m][2] is not None else args.limit
                        cpu_ratios[(m, ref)].append(cpu / r[4])
    finally:
        shutil.rmtree(work)
    for (m, ref), rs in ratios.items():
        if rs:
            print("%s vs %s: counted %d (reference 1-30 s), median ratio %.2f, worst %.2f" %
                  (m, ref, len(rs), statistics.median(rs), max(rs)))
    for (m, ref), rs in cpu_ratios.items():
        if rs:
            print("%s vs %s: CPU time, counted %d (reference 1-30 s of CPU), median ratio %.2f, worst %.2f" %
                  (m, ref, len(rs), statistics.median(rs), max(rs)))
    for (m, ref), ms in mem.items():
        if ms:
            print("%s vs %s: peak memory over the %d instances both decided, median ratio %.2f, largest %.2f" %
                  (m, ref, len(ms), statistics.median(ms), max(ms)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
