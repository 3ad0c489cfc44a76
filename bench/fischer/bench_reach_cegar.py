#!/usr/bin/env python3
"""Times incremental reachability (korlix_check_reachability_incr) beside
korlix_check_invar_bmc on Fischer's protocol for N processes (unsafe, hybrid,
untimed with local time), and the CEGAR abstract BMC
(korlix_check_invar_bmc_cegarwa, global time) with its refinement count.

  bench_reach_cegar.py [--build build] [--from 2] [--to 8] [-k 14] [--limit 120] [--safe]

Prints, per N and engine, the seconds, the verdict and (CEGAR) the number of
refinements and predicates at the end.
"""
import argparse
import os
import re
import subprocess
import tempfile
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench_fischer import verdict  # noqa: E402


def run(korlix, script, limit):
    start = time.monotonic()
    try:
        p = subprocess.run([korlix, "-quiet", "-int"], input=script + "quit\n", capture_output=True, text=True,
                           timeout=limit)
    except subprocess.TimeoutExpired:
        return limit, "timeout"
    return time.monotonic() - start, p.stdout + p.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--from", dest="lo", type=int, default=2)
    ap.add_argument("--to", dest="hi", type=int, default=8)
    ap.add_argument("-k", type=int, default=14)
    ap.add_argument("--limit", type=int, default=120)
    ap.add_argument("--safe", action="store_true")
    a = ap.parse_args()
    korlix = os.path.join(a.build, "bin", "korlix")
    with tempfile.TemporaryDirectory() as tmp:
        for n in range(a.lo, a.hi + 1):
            model = os.path.join(tmp, f"fischer{n}.smv")
            args = [str(n), "--hybrid"] + ([] if a.safe else ["--unsafe"])
            with open(model, "w") as f:
                f.write(subprocess.run(["python3", os.path.join(HERE, "gen_fischer.py")] + args, capture_output=True,
                                       text=True, check=True).stdout)
            def pipeline(mode):
                return (f"korlix_read_model -i {model}\nkorlix_compile_model\nkorlix_untime_network -m {mode}\n"
                        "korlix_async2sync_network\nkorlix_net2mono\n")
            runs = [
                ("bmc (local time)", pipeline("timestamps") + f"korlix_check_invar_bmc -k {a.k}\n"),
                ("reach -b", pipeline("timestamps") + f"korlix_check_reachability_incr -b -k {a.k}\n"),
                ("reach -b -c ground", pipeline("timestamps") + f"korlix_check_reachability_incr -b -c ground -k {a.k}\n"),
                ("reach (depth first)", pipeline("timestamps") + f"korlix_check_reachability_incr -k {a.k}\n"),
                ("bmc (global time)", pipeline("timed") + f"korlix_check_invar_bmc -k {a.k}\n"),
                ("cegar", "set verbose_level 1\n" + pipeline("timed") + f"korlix_check_invar_bmc_cegarwa -k {a.k}\n"),
            ]
            for name, script in runs:
                seconds, out = run(korlix, script, a.limit)
                extra = ""
                if name == "cegar" and out != "timeout":
                    counts = re.findall(r"Number of predicates after refinement: (\d+)", out)
                    extra = f"  refinements {len(counts)}, predicates {counts[-1] if counts else 'atoms only'}"
                print(f"N={n:2d}  {name:22s} {seconds:8.2f}s  {verdict(out)}{extra}", flush=True)


if __name__ == "__main__":
    main()
