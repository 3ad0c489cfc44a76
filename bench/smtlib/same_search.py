#!/usr/bin/env python3
"""Whether a build searches exactly as a baseline does.

Runs `smtlib-solve -s` of both builds on every .smt2 file below the folders
given (the shared real set by default) at each random seed asked for (0 is
the default seed, no option given) and compares the answer and the engine's
search statistics (restarts, decisions, propagations, conflicts, and every
theory solver's conflicts). A change meant to leave the search alone must
leave all of them equal; the first differing statistics of each file are
printed.

usage: same_search.py NEW BASE [--seeds 0,1,2,3] [--jobs 3] [--timeout 300]
                      [--opts "key=value ..."] [DIR|FILE]...
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

from bench_real import DEFAULT_DIR, smt2_files

KEPT = re.compile(r"^(sat|unsat|unknown|restarts|decisions|propagations|conflicts)\b")


def search(solver, path, seed, opts, timeout):
    cmd = [solver, "-s"]
    if seed != 0:
        cmd += ["-o", f"random_seed={seed}"]
    for o in opts.split():
        cmd += ["-o", o]
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ["timeout"]
    lines = [l for l in (p.stdout + p.stderr).splitlines() if KEPT.match(l)]
    return lines or ["no statistics (exit %d)" % p.returncode]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("new")
    ap.add_argument("base")
    ap.add_argument("paths", nargs="*", default=[DEFAULT_DIR])
    ap.add_argument("--seeds", default="0,1,2,3", help="comma-separated")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--timeout", type=int, default=300)
    ap.add_argument("--opts", default="", help="options given to both builds")
    a = ap.parse_intermixed_args()
    work = [(f, int(s)) for s in a.seeds.split(",") for f in smt2_files(a.paths)]

    def both(item):
        f, s = item
        return f, s, search(a.new, f, s, a.opts, a.timeout), search(a.base, f, s, a.opts, a.timeout)

    differing = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for f, s, new, base in ex.map(both, work):
            name = os.path.basename(f)
            if new == base:
                dec = next((l for l in new if l.startswith("decisions")), new[0])
                print(f"same    seed {s}  {name}  ({dec})", flush=True)
                continue
            differing += 1
            first = next(i for i in range(min(len(new), len(base)) + 1)
                         if i >= len(new) or i >= len(base) or new[i] != base[i])
            at = lambda lines: lines[first] if first < len(lines) else "(nothing)"
            print(f"DIFFERS seed {s}  {name}:  {at(new)}  against  {at(base)}", flush=True)
    print(f"{len(work)} runs, {differing} differing")
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
