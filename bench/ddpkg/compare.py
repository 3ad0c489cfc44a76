#!/usr/bin/env python3
"""Runs ddpkg_bench for ddpkg and BuDDy on the same workloads, alternating the
two packages, and prints per workload the median times, their ratio
(ddpkg / BuDDy, below 1 means ddpkg is faster) and the peak memory of each.

usage: bench/ddpkg/compare.py [--runs N] [--small] [--bin build/bin/ddpkg_bench] [workload:n ...]

BuDDy starts with a table of one million nodes; with --small it starts with
ten thousand nodes and grows (less memory, more collections).
"""
import argparse
import statistics
import subprocess
import sys

DEFAULT = ["queens:8", "queens:9", "queens:10", "queens:11", "queens:12",
           "adder:14", "adder:16", "mult:9", "mult:10", "mult:11",
           "reach:12", "reach:16", "reach:24"]


def run(binary, lib, workload, n):
    out = subprocess.run([binary, lib, workload, str(n)], check=True,
                         capture_output=True, text=True).stdout.split()
    fields = dict(zip(out[3::2], out[4::2]))
    return float(fields["result"]), float(fields["time"]), int(fields["peak_kb"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bin", default="build/bin/ddpkg_bench")
    ap.add_argument("--small", action="store_true")
    ap.add_argument("cases", nargs="*", default=DEFAULT)
    args = ap.parse_args()
    print(f"{'workload':<12} {'ddpkg s':>9} {'BuDDy s':>9} {'ratio':>7} {'ddpkg MB':>9} {'BuDDy MB':>9}")
    ratios = []
    for case in args.cases:
        w, n = case.split(":")
        times = {"ddpkg": [], "buddy": []}
        peak = {"ddpkg": 0, "buddy": 0}
        results = set()
        for _ in range(args.runs):
            for lib in ("ddpkg", "buddy"):
                name = "buddy-small" if lib == "buddy" and args.small else lib
                res, t, kb = run(args.bin, name, w, int(n))
                results.add(res)
                times[lib].append(t)
                peak[lib] = max(peak[lib], kb)
        if len(results) != 1:
            print(f"{case}: the packages disagree: {sorted(results)}", file=sys.stderr)
            return 1
        mo, mb = statistics.median(times["ddpkg"]), statistics.median(times["buddy"])
        ratio = mo / mb if mb > 0 else float("inf")
        ratios.append(ratio)
        print(f"{case:<12} {mo:9.3f} {mb:9.3f} {ratio:7.2f} {peak['ddpkg'] / 1024:9.1f} {peak['buddy'] / 1024:9.1f}")
    print(f"median ratio {statistics.median(ratios):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
