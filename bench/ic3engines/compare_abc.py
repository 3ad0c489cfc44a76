#!/usr/bin/env python3
"""Compares the Boolean IC3 engine (ic3-check on the AIGER models converted
by aig2vmt.py) with berkeley-abc's pdr on the same AIGER files.

usage: compare_abc.py [--limit SECONDS] [--ic3-check PATH] [--args "OPTIONS"] [MODEL_DIR...]

Runs both tools on every model of each MODEL_DIR (default ../shared/bench/aiger
from the repository root) one after the other with the same time limit and
prints model, expected verdict, our verdict and time (conversion excluded),
abc's verdict and time, and the time ratio; then the solved counts, the
disagreements and the median ratio over the models both solved. abc is only
an oracle: its verdict is compared, never used.
"""
import argparse
import importlib.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import aig2vmt  # noqa: E402


# The timed runner of the IC3 library's comparison serves here too.
_spec = importlib.util.spec_from_file_location("ostrel_compare", os.path.join(ROOT, "bench", "ostrel", "compare_abc.py"))
_ostrel = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_ostrel)
run = _ostrel.run


def abc(model, limit):
    rc, t, out = run(["berkeley-abc", "-c", "read %s; pdr" % model], limit)
    if rc is None:
        return "timeout", t
    if "Property proved" in out:
        return "safe", t
    if "was asserted in frame" in out or "Output 0 of miter" in out:
        return "unsafe", t
    return "unknown", t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--limit", type=float, default=60)
    ap.add_argument("--ic3-check", default=os.path.join(ROOT, "build", "bin", "ic3-check"))
    ap.add_argument("--args", default="")
    # The shared models sit next to the main checkout; worktrees are one level deeper.
    shared = [os.path.join(ROOT, *[".."] * up, "shared", "bench", "aiger") for up in (1, 2)]
    ap.add_argument("dirs", nargs="*", default=[next((d for d in shared if os.path.isdir(d)), shared[0])])
    a = ap.parse_args()
    rows, ratios, ours_solved, abc_solved, wrong = [], [], 0, 0, []
    with tempfile.TemporaryDirectory(prefix="ic3cmp_") as tmp:
        for d in a.dirs:
            expected = {}
            tsv = os.path.join(d, "VERDICTS.tsv")
            if os.path.exists(tsv):
                for ln in open(tsv):
                    f = ln.split()
                    if len(f) >= 2 and f[0] not in ("file", "model"):
                        expected[f[0]] = f[1]
            for name in sorted(os.listdir(d)):
                if not name.endswith(".aig"):
                    continue
                model = os.path.join(d, name)
                vmt = os.path.join(tmp, name + ".vmt")
                with open(model, "rb") as f, open(vmt, "w") as g:
                    g.write(aig2vmt.convert(f.read()))
                rc, t, _ = run([a.ic3_check] + a.args.split() + [vmt], a.limit)
                ours = {0: "safe", 1: "unsafe", 2: "unknown"}.get(rc, "timeout" if rc is None else "error")
                theirs, ta = abc(model, a.limit)
                exp = expected.get(name, "?")
                ours_solved += ours in ("safe", "unsafe")
                abc_solved += theirs in ("safe", "unsafe")
                if ours in ("safe", "unsafe") and ((theirs in ("safe", "unsafe") and ours != theirs) or
                                                   (exp != "?" and ours != exp)):
                    wrong.append(name)
                ratio = ""
                if ours in ("safe", "unsafe") and theirs in ("safe", "unsafe"):
                    ratios.append(t / max(ta, 1e-3))
                    ratio = "%.2f" % ratios[-1]
                print("%-50s %-7s %-8s %7.2f %-8s %7.2f %s" % (name, exp, ours, t, theirs, ta, ratio), flush=True)
    print("solved: ic3-check %d, abc pdr %d; disagreements: %s; median time ratio %s" %
          (ours_solved, abc_solved, ", ".join(wrong) or "none",
           "%.2f" % statistics.median(ratios) if ratios else "-"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
