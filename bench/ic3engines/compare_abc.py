#!/usr/bin/env python3
"""Compares the Boolean IC3 engine (ic3-check on the AIGER models converted
by aig2vmt.py) with berkeley-abc's pdr on the same AIGER files.

usage: compare_abc.py [--limit SECONDS] [--jobs N] [--ic3-check PATH]
                      [--args "OPTIONS"] [MODEL_DIR...]

Converts every model of each MODEL_DIR (default ../shared/bench/aiger from the
repository root) to VMT first, then runs both tools on each model with the
same time limit, at most --jobs runs at a time (1 to 3: the machine is
shared; both tools' runs of one model are submitted together, so that they
meet the same load). Prints model, expected verdict, our verdict with its
wall-clock and CPU time (conversion excluded), abc's verdict and times, and
both ratios; then the solved counts, the disagreements, and the median and
worst ratios over the models both solved. On a loaded machine the CPU ratio
is the steadier one. abc is only an oracle: its verdict is compared, never
used.
"""
import argparse
import concurrent.futures
import importlib.util
import os
import statistics
import sys
import tempfile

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
    rc, t, out, cpu = run(["berkeley-abc", "-c", "read %s; pdr" % model], limit)
    if rc is None:
        return "timeout", t, cpu
    if "Property proved" in out:
        return "safe", t, cpu
    if "was asserted in frame" in out or "Output 0 of miter" in out:
        return "unsafe", t, cpu
    return "unknown", t, cpu


def ours(tool, args, vmt, limit):
    rc, t, _, cpu = run([tool] + args + [vmt], limit)
    return {0: "safe", 1: "unsafe", 2: "unknown"}.get(rc, "timeout" if rc is None else "error"), t, cpu


def summary(label, ratios):
    if not ratios:
        return "%s ratio -" % label
    worst = max(ratios)
    return "%s ratio median %.2f, worst %.2f (%s)" % (label, statistics.median(r for r, _ in ratios), worst[0],
                                                     worst[1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--limit", type=float, default=60)
    ap.add_argument("--jobs", type=int, default=1, help="runs at a time (at most 3)")
    ap.add_argument("--ic3-check", default=os.path.join(ROOT, "build", "bin", "ic3-check"))
    ap.add_argument("--args", default="")
    # The shared models sit next to the main checkout; worktrees are one level deeper.
    shared = [os.path.join(ROOT, *[".."] * up, "shared", "bench", "aiger") for up in (1, 2)]
    ap.add_argument("dirs", nargs="*", default=[next((d for d in shared if os.path.isdir(d)), shared[0])])
    a = ap.parse_args()
    jobs = max(1, min(a.jobs, 3))
    solved_ours = solved_abc = 0
    ratios, cpu_ratios, wrong = [], [], []
    with tempfile.TemporaryDirectory(prefix="ic3cmp_") as tmp, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        models = []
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
                models.append((name, model, vmt, expected.get(name, "?")))
        futures = [(name, exp, pool.submit(ours, a.ic3_check, a.args.split(), vmt, a.limit),
                    pool.submit(abc, model, a.limit)) for name, model, vmt, exp in models]
        print("%-46s %-7s %-8s %7s %7s %-8s %7s %7s %6s %6s" %
              ("model", "expect", "ours", "time", "cpu", "abc", "time", "cpu", "ratio", "cpu"))
        for name, exp, fo, fa in futures:
            ov, ot, oc = fo.result()
            av, at, ac = fa.result()
            solved_ours += ov in ("safe", "unsafe")
            solved_abc += av in ("safe", "unsafe")
            if ov in ("safe", "unsafe") and ((av in ("safe", "unsafe") and ov != av) or (exp != "?" and ov != exp)):
                wrong.append(name)
            ratio = cpu_ratio = ""
            if ov in ("safe", "unsafe") and av in ("safe", "unsafe"):
                ratios.append((ot / max(at, 1e-3), name))
                cpu_ratios.append((oc / max(ac, 1e-2), name))
                ratio = "%.2f" % ratios[-1][0]
                cpu_ratio = "%.2f" % cpu_ratios[-1][0]
            print("%-46s %-7s %-8s %7.2f %7.2f %-8s %7.2f %7.2f %6s %6s" %
                  (name[:46], exp, ov, ot, oc, av, at, ac, ratio, cpu_ratio), flush=True)
    print("solved: ic3-check %d, abc pdr %d, of %d; disagreements: %s" %
          (solved_ours, solved_abc, len(models), ", ".join(wrong) or "none"))
    print("over the %d both solved: %s; %s" % (len(ratios), summary("time", ratios), summary("cpu", cpu_ratios)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
