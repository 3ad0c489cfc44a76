#!/usr/bin/env python3
"""Reachability by BDDs at growing sizes: an N-bit counter (2^N states) and
a token-ring mutual exclusion of N processes with one justice constraint
per process (reachable states, then a liveness property under justice).
For each size: wall time and peak memory of vamor; the largest size done
within the time limit.

usage: bdd_reach.py [--vamor build/bin/vamor] [--limit 60] [--family counter|mutex|all]
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time


def counter_model(n):
    lines = ["MODULE main", "VAR"]
    lines += [f"  b{i} : boolean;" for i in range(n)]
    lines.append("ASSIGN")
    for i in range(n):
        carry = " & ".join(f"b{j}" for j in range(i)) or "TRUE"
        lines.append(f"  init(b{i}) := FALSE;")
        lines.append(f"  next(b{i}) := b{i} xor ({carry});")
    return "\n".join(lines) + "\n"


def mutex_model(n):
    lines = ["MODULE main", "VAR"]
    lines += [f"  s{i} : {{idle, try, crit}};" for i in range(n)]
    lines.append(f"  turn : 0..{n - 1};")
    lines.append("ASSIGN")
    lines.append("  init(turn) := 0;")
    for i in range(n):
        lines.append(f"  init(s{i}) := idle;")
        lines.append(f"  next(s{i}) := case s{i} = idle : {{idle, try}}; "
                     f"s{i} = try & turn = {i} : crit; s{i} = crit : idle; TRUE : s{i}; esac;")
    cases = " ".join(f"turn = {i} & s{i} != try & s{i} != crit : {(i + 1) % n};" for i in range(n))
    lines.append(f"  next(turn) := case {cases} TRUE : turn; esac;")
    for i in range(n):
        lines.append(f"JUSTICE s{i} != crit")
    lines.append("LTLSPEC G (s0 = try -> F s0 = crit)")
    return "\n".join(lines) + "\n"


def run(vamor, model, with_ltl, limit):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "m.smv")
        with open(path, "w") as f:
            f.write(model)
        script = os.path.join(d, "s")
        with open(script, "w") as f:
            f.write(f"read_model -i {path}\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                    "compute_reachable\nprint_reachable_states\n")
            if with_ltl:
                f.write("check_ltlspec\n")
            f.write("quit\n")
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        start = time.time()
        try:
            p = subprocess.run([vamor, "-quiet", "-source", script], capture_output=True, text=True, timeout=limit)
        except subprocess.TimeoutExpired:
            return None
        elapsed = time.time() - start
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        reach = next((l for l in p.stdout.splitlines() if l.startswith("reachable states")), "?")
        verdict = next((l for l in p.stdout.splitlines() if l.startswith("-- ")), "")
        return elapsed, max(peak, before), reach, verdict


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vamor", default="build/bin/vamor")
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--family", default="all")
    a = ap.parse_args()
    families = []
    if a.family in ("counter", "all"):
        families.append(("counter", counter_model, False, [4, 8, 12, 16, 20, 24, 28, 32]))
    if a.family in ("mutex", "all"):
        families.append(("mutex", mutex_model, True, [2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 32]))
    for name, make, ltl, sizes in families:
        largest = None
        for n in sizes:
            r = run(a.vamor, make(n), ltl, a.limit)
            if r is None:
                print(f"{name} N={n}: over {a.limit} s")
                break
            t, mem, reach, verdict = r
            largest = n
            print(f"{name} N={n}: {t:.2f} s, peak {mem / 1024:.1f} MiB, {reach} {verdict}")
            sys.stdout.flush()
        print(f"{name}: largest size within {a.limit} s: {largest}")


if __name__ == "__main__":
    main()
