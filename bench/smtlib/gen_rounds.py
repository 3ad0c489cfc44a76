#!/usr/bin/env python3
"""Incremental QF_UFLIA in the model checkers' pattern: a base of n clauses
over offsets of one variable, then n rounds of (push 1), a query, a check and
(pop 1).

  gen_rounds.py offset_eq N SEED    base (or (= (f (+ x i)) i) (> y i)): each
                                    round needs the splits of the base's
                                    equalities, which depend on the base only
  gen_rounds.py offset_pred N SEED  base (or (q (+ x i)) (> y i)): the rounds
                                    compare the arguments x + i, sums without
                                    a variable of their own, with y + k

A round bounds y from above, so the base's clauses of larger offsets hold by
their first literal; some rounds also deny one of those (unsat).
"""
import random
import sys


def script(mode, n, seed):
    rng = random.Random(seed)
    out = ["(set-logic QF_UFLIA)", "(declare-fun x () Int)", "(declare-fun y () Int)",
           "(declare-fun f (Int) Int)", "(declare-fun q (Int) Bool)"]
    for i in range(1, n + 1):
        if mode == "offset_eq":
            out.append("(assert (or (= (f (+ x %d)) %d) (> y %d)))" % (i, i, i))
        else:
            out.append("(assert (or (q (+ x %d)) (> y %d)))" % (i, i))
    for _ in range(n):
        out.append("(push 1)")
        j = rng.randint(1, n)
        out.append("(assert (<= y %d))" % j)
        k = rng.randint(0, 6)
        if mode == "offset_eq":
            out.append("(assert (= (f y) (+ x %d)))" % k)
        else:
            out.append("(assert (not (q (+ y %d))))" % k)
        if rng.random() < 0.3:
            # a base clause whose bound the query falsifies: unsat
            m = rng.randint(j, n)
            out.append("(assert (not (= (f (+ x %d)) %d)))" % (m, m) if mode == "offset_eq"
                       else "(assert (not (q (+ x %d))))" % m)
        out += ["(check-sat)", "(pop 1)"]
    return out


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("offset_eq", "offset_pred"):
        sys.exit(__doc__)
    print("\n".join(script(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))))


if __name__ == "__main__":
    main()
