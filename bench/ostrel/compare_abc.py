#!/usr/bin/env python3
"""Compares `ostrel` with berkeley-abc on the AIGER benchmark models.

usage: compare_abc.py [--limit SECONDS] [--ostrel PATH] [--algorithm ALG]
                      [--unsafe-only] [--args "OSTREL OPTIONS"] [MODEL_DIR]

Runs both tools on every model of MODEL_DIR (default ../shared/bench/aiger from
the repository root) one after the other, with the same per-model time limit,
and prints a table: model, expected verdict, our verdict and time, abc's
verdict and time, and the ratio of the times.  The algorithm pairs: ic3 with
abc's pdr, bmc with bmc3, ind with ind (inductive case with uniqueness
constraints), itp with int.  abc is only an oracle here: its verdict is
compared, never used.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(cmd, limit):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=limit, text=True)
    except subprocess.TimeoutExpired:
        return None, limit, ""
    return p.returncode, time.monotonic() - start, p.stdout


ABC_COMMANDS = {"ic3": "pdr", "aic3": "pdr", "bmc": "bmc3", "ind": "ind -u", "itp": "int"}


def ours(tool, model, limit, algorithm, extra):
    rc, t, _ = run([tool, "-a", algorithm] + extra + [model], limit)
    verdict = {0: "safe", 1: "unsafe"}.get(rc, "unknown" if rc is not None else "timeout")
    return verdict, t


def abc(model, limit, command):
    rc, t, out = run(["berkeley-abc", "-c", "read_aiger %s; %s" % (model, command)], limit)
    if rc is None:
        return "timeout", t
    if "Property proved" in out or "Networks are equivalent" in out:
        return "safe", t
    if "was asserted in frame" in out or "Output 0 of miter" in out and "was asserted" in out:
        return "unsafe", t
    return "unknown", t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--ostrel", default=os.path.join(ROOT, "build", "bin", "ostrel"))
    ap.add_argument("--algorithm", default="ic3", choices=sorted(ABC_COMMANDS))
    ap.add_argument("--unsafe-only", action="store_true")
    ap.add_argument("--args", default="", help="extra ostrel options")
    ap.add_argument("dir", nargs="?", default=os.path.join(ROOT, "..", "shared", "bench", "aiger"))
    a = ap.parse_args()
    verdicts = {}
    with open(os.path.join(a.dir, "VERDICTS.tsv")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0] not in ("file", "model"):
                if not a.unsafe_only or parts[1] == "unsafe":
                    verdicts[parts[0]] = parts[1]
    rows, ratios, solved_ours, solved_abc, wrong = [], [], 0, 0, 0
    print("%-50s %-7s %-8s %8s %-8s %8s %7s" % ("model", "expect", "ostrel", "time", "abc", "time", "ratio"))
    for name in sorted(verdicts):
        path = os.path.join(a.dir, name)
        ov, ot = ours(a.ostrel, path, a.limit, a.algorithm, a.args.split())
        av, at = abc(path, a.limit, ABC_COMMANDS[a.algorithm])
        ratio = ot / at if at > 0 else float("inf")
        if ov in ("safe", "unsafe"):
            solved_ours += 1
            if ov != verdicts[name]:
                wrong += 1
        if av in ("safe", "unsafe"):
            solved_abc += 1
        if ov in ("safe", "unsafe") and av in ("safe", "unsafe"):
            ratios.append(ratio)
        print("%-50s %-7s %-8s %8.2f %-8s %8.2f %7.2f" % (name, verdicts[name], ov, ot, av, at, ratio))
        if av in ("safe", "unsafe") and av != verdicts[name]:
            print("  (abc's verdict differs from the expected one)")
        sys.stdout.flush()
    print("solved: ostrel %d, abc %d, of %d; wrong verdicts: %d" % (solved_ours, solved_abc, len(verdicts), wrong))
    if ratios:
        print("median time ratio (ostrel/abc) on models both solve: %.2f" % statistics.median(ratios))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
