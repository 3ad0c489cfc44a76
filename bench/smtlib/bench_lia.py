#!/usr/bin/env python3
"""Times smtlib-solve against z3 and cvc5 on generated QF_LIA and QF_IDL instances
(gen_lia.py) in the same run, checks that every answer agrees, and prints one
line per instance and the median time ratio against z3.

usage: bench_lia.py [--solver PATH] [--timeout S] [--quick]
"""
import sys

import bench_lra

# (family, logic, sizes): sizes at which z3 takes roughly 0.5 to 30 seconds.
PLAN = [
    ("bounded", "QF_LIA", [20, 26, 30]),
    ("strips", "QF_LIA", [16, 24, 32]),
    ("pigeon", "QF_LIA", [6, 7]),
    ("jobshop", "QF_LIA", [8, 10, 11]),
    # one knapsack equation over boxed variables (z3 well under a second)
    ("knapsack", "QF_LIA", [20, 40]),
    # difference logic: the gaps of the scheduling and queens benchmarks
    ("queens", "QF_IDL", [33, 40]),
    ("idlshop", "QF_IDL", [9, 10]),
    ("machshop", "QF_IDL", [10, 14]),
    # event orderings past the few hundred variables of the dense closure
    ("traces", "QF_IDL", [30, 40, 50]),
]

if __name__ == "__main__":
    sys.exit(bench_lra.main(PLAN, "gen_lia.py"))
