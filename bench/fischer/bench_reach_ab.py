#!/usr/bin/env python3
"""Compares two korlix builds on incremental reachability
(korlix_check_reachability_incr) over Fischer's protocol and the train-gate
family, every search mode, and checks each verdict against BMC.

  bench_reach_ab.py --a KORLIX --b KORLIX [--fischer 2,3,4] [--trains 2,3]
                    [--modes all] [-k 14] [--safe-k 8] [--repeat 3] [--jobs 3]
                    [--limit 300]

Per model and mode it runs both builds --repeat times (all runs queued
together, so both see the same load) and prints the median user CPU seconds
of each, their ratio (a/b), the peak memory, and the verdicts: "R<n>" a run
of n states reaching the target, "N" the target not reached within the
bound. The unsafe models must be reached in as many states as the shortest
counterexample of korlix_check_invar_bmc (run once with --a) has, plus one;
the safe ones (bound --safe-k) must not be. A verdict that differs between
the builds or from BMC is printed as MISMATCH and makes the exit status 1.
"""
import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = {"b": "-b", "bground": "-b -c ground", "df": "", "dfground": "-c ground"}
PIPELINE = ("korlix_read_model -i {model}\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
            "korlix_async2sync_network\nkorlix_net2mono\n")


def run(korlix, script, limit):
    """User CPU seconds, peak resident MiB and the output of one run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        try:
            p = subprocess.run(["/usr/bin/time", "-f", "%U %M", "-o", t.name, korlix, "-quiet", "-int"],
                               input=script + "quit\n", capture_output=True, text=True, timeout=limit)
        except subprocess.TimeoutExpired:
            return float(limit), float("nan"), "timeout"
        fields = t.read().split()
    user, mem = (float(fields[-2]), int(fields[-1]) / 1024.0) if len(fields) >= 2 else (float("nan"), float("nan"))
    return user, mem, p.stdout + p.stderr


def reach_verdict(out):
    if out == "timeout":
        return "timeout"
    if "The target is reachable" in out:
        return "R%d" % len(re.findall(r"-> State: ", out))
    if "The target was not reached" in out:
        return "N"
    return "?"


def bmc_verdict(korlix, model, k, limit):
    _, _, out = run(korlix, PIPELINE.format(model=model) + f"korlix_check_invar_bmc -k {k}\n", limit)
    m = re.search(r"is false, a counter-example of size (\d+) exists", out)
    if m:
        return "R%d" % (int(m.group(1)) + 1)
    return "N" if re.search(r"is (unknown|true)", out) else "?"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--a", required=True, help="korlix build A")
    ap.add_argument("--b", required=True, help="korlix build B")
    ap.add_argument("--fischer", default="2,3,4")
    ap.add_argument("--trains", default="2,3")
    ap.add_argument("--modes", default=",".join(MODES), help="comma-separated of " + ",".join(MODES))
    ap.add_argument("-k", type=int, default=14, help="bound of the unsafe models")
    ap.add_argument("--safe-k", type=int, default=8, help="bound of the safe models (0: none)")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--limit", type=int, default=300)
    a = ap.parse_args()
    modes = [m for m in a.modes.split(",") if m]
    with tempfile.TemporaryDirectory() as tmp:
        models = []
        for family, script, ns in (("fischer", "gen_fischer.py", a.fischer), ("trains", "gen_train_gate.py", a.trains)):
            for n in [int(x) for x in ns.split(",") if x]:
                for safe in ([False, True] if a.safe_k > 0 else [False]):
                    args = [str(n)] + (["--hybrid"] if family == "fischer" else []) + ([] if safe else ["--unsafe"])
                    path = os.path.join(tmp, f"{family}{n}{'s' if safe else 'u'}.smv")
                    with open(path, "w") as f:
                        f.write(subprocess.run([sys.executable, os.path.join(HERE, script)] + args,
                                               capture_output=True, text=True, check=True).stdout)
                    models.append((os.path.basename(path)[:-4], path, a.safe_k if safe else a.k))
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            expected = {name: pool.submit(bmc_verdict, a.a, path, k, a.limit) for name, path, k in models}
            runs = {}
            for rep in range(a.repeat):
                for name, path, k in models:
                    for mode in modes:
                        script = PIPELINE.format(model=path) + f"korlix_check_reachability_incr {MODES[mode]} -k {k}\n"
                        for side, korlix in (("a", a.a), ("b", a.b)):
                            runs[(name, mode, side, rep)] = pool.submit(run, korlix, script, a.limit)
            bad = 0
            print(f"{'model':12s} {'mode':9s} {'a user':>8s} {'b user':>8s} {'a/b':>5s} {'a MiB':>6s} {'b MiB':>6s}  verdicts")
            for name, _, _ in models:
                want = expected[name].result()
                for mode in modes:
                    res = {s: [runs[(name, mode, s, r)].result() for r in range(a.repeat)] for s in "ab"}
                    t = {s: statistics.median(x[0] for x in res[s]) for s in "ab"}
                    mem = {s: statistics.median(x[1] for x in res[s]) for s in "ab"}
                    verdicts = {reach_verdict(x[2]) for s in "ab" for x in res[s]}
                    ok = verdicts == {want}
                    bad += not ok
                    ratio = t["a"] / t["b"] if t["b"] > 0 else float("nan")
                    print(f"{name:12s} {mode:9s} {t['a']:8.2f} {t['b']:8.2f} {ratio:5.2f} {mem['a']:6.1f} {mem['b']:6.1f}  "
                          f"{','.join(sorted(verdicts))} (bmc {want}){'' if ok else '  MISMATCH'}", flush=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
