#!/usr/bin/env python3
"""Generates QF_LIA instances for bench_lia.py.

usage: gen_lia.py FAMILY SIZE SEED
  bounded  SIZE variables in [-20, 20], SIZE+SIZE/2 random inequalities and
           equalities with small coefficients, some as two-literal clauses
  strips   SIZE unbounded variables, SIZE-2 thin strips lo <= a.x <= lo+1
           over all of them, and SIZE/3 random equalities
  pigeon   SIZE+1 pigeons in SIZE holes: integer hole numbers in [1, SIZE],
           pairwise distinct
  jobshop  SIZE jobs of three tasks on three machines: start times, task
           order within a job, and for every pair of tasks on one machine
           a disjunction of the two orders; makespan bounded just below
           what the durations allow (unsat) or at it (sat) by seed parity
  knapsack SIZE variables in [0, 5] and one equation over all of them
           with four-digit coefficients, its right side near half the
           largest sum (sat or unsat, as the coefficients fall); the
           Diophantine solution of such an equation chains many splits
  queens   SIZE queens in difference logic (QF_IDL): a column per row,
           relative to a zero variable, pairwise distinct and off each
           other's diagonals, the first queen's column fixed by the seed
  superq   SIZE queens that also move as knights, in difference logic
           (QF_IDL) with every disequality written as a disjunction of two
           strict bounds: columns relative to a zero variable, apart, off
           the diagonals and off the knight's moves of the two next rows;
           the seed fixes the column of one queen (unsat below ten
           queens, mostly sat above)
  idlshop  jobshop in difference logic (QF_IDL): start times relative to a
           zero variable, the durations as difference bounds
  machshop SIZE jobs of four tasks in difference logic (QF_IDL), each task
           choosing one of three machines; two tasks keep apart only when
           their machines are equal (a disjunction guarded by m_t - m_u = 0);
           every task ends by a horizon near the total work over three
  traces   SIZE threads of twelve events each in difference logic (QF_IDL),
           as a predictive race analysis writes them: events of a thread in
           program order, messages ordering events across threads, and
           critical sections of two threads that must not overlap (a
           disjunction of the two orders); several hundred variables
"""
import random
import re
import sys


def num(v):
    return str(v) if v >= 0 else "(- %d)" % -v


def header(n):
    return "(set-logic QF_LIA)\n" + "".join("(declare-fun x%d () Int)\n" % i for i in range(n))


def combo(rng, n, k, lo=-5, hi=5):
    terms = []
    for v in rng.sample(range(n), k):
        c = rng.randint(lo, hi) or 1
        terms.append("(* %s x%d)" % (num(c), v))
    return "(+ %s)" % " ".join(terms)


def bounded(n, rng):
    out = [header(n)]
    for i in range(n):
        out.append("(assert (<= (- 20) x%d 20))\n" % i)
    for _ in range(n + n // 2):
        op = rng.choice(["<=", ">=", "<", "=", "distinct"])
        a = "(%s %s %s)" % (op, combo(rng, n, 3), num(rng.randint(-10, 10)))
        if rng.random() < 0.4:
            a = "(or %s (%s %s %s))" % (a, rng.choice(["<=", ">="]), combo(rng, n, 2), num(rng.randint(-6, 6)))
        out.append("(assert %s)\n" % a)
    return "".join(out)


def strips(n, rng):
    out = [header(n)]
    for _ in range(n - 2):
        t = "(+ %s)" % " ".join("(* %s x%d)" % (num(rng.randint(-9, 9)), i) for i in range(n))
        lo = rng.randint(-20, 20)
        out.append("(assert (<= %s %s %s))\n" % (num(lo), t, num(lo + 1)))
    for _ in range(n // 3):
        out.append("(assert (= %s %s))\n" % (combo(rng, n, 3, -7, 7), num(rng.randint(-9, 9))))
    return "".join(out)


def pigeon(n, rng):
    out = [header(n + 1)]
    for i in range(n + 1):
        out.append("(assert (<= 1 x%d %d))\n" % (i, n))
    out.append("(assert (distinct %s))\n" % " ".join("x%d" % i for i in range(n + 1)))
    return "".join(out)


def jobshop(n, rng, sat):
    tasks = [(j, k) for j in range(n) for k in range(3)]
    dur = {t: rng.randint(1, 9) for t in tasks}
    machine = {}
    for j in range(n):
        order = list(range(3))
        rng.shuffle(order)
        for k in range(3):
            machine[(j, k)] = order[k]
    idx = {t: i for i, t in enumerate(tasks)}
    out = [header(len(tasks) + 1)]
    span = "x%d" % len(tasks)
    for t in tasks:
        out.append("(assert (>= x%d 0))\n" % idx[t])
        out.append("(assert (<= (+ x%d %d) %s))\n" % (idx[t], dur[t], span))
    for j in range(n):
        for k in range(2):
            out.append("(assert (<= (+ x%d %d) x%d))\n" % (idx[(j, k)], dur[(j, k)], idx[(j, k + 1)]))
    for m in range(3):
        on = [t for t in tasks if machine[t] == m]
        for a in range(len(on)):
            for b in range(a + 1, len(on)):
                s, t = on[a], on[b]
                out.append("(assert (or (<= (+ x%d %d) x%d) (<= (+ x%d %d) x%d)))\n" %
                           (idx[s], dur[s], idx[t], idx[t], dur[t], idx[s]))
    # the load of the busiest machine is a lower bound of every makespan
    load = max(sum(dur[t] for t in tasks if machine[t] == m) for m in range(3))
    out.append("(assert (<= %s %d))\n" % (span, load + (2 * n if sat else -1)))
    return "".join(out)


def knapsack(n, rng):
    out = [header(n)]
    a = [rng.randint(1000, 9999) for _ in range(n)]
    for i in range(n):
        out.append("(assert (<= 0 x%d 5))\n" % i)
    b = sum(a) * 5 // 2 + rng.randint(0, 50)
    out.append("(assert (= (+ %s) %d))\n" % (" ".join("(* %d x%d)" % (a[i], i) for i in range(n)), b))
    return "".join(out)


def queens(n, rng):
    out = ["(set-logic QF_IDL)\n"] + ["(declare-fun x%d () Int)\n" % i for i in range(n + 1)]
    z = "x%d" % n
    for i in range(n):
        out.append("(assert (and (<= 0 (- x%d %s)) (<= (- x%d %s) %d)))\n" % (i, z, i, z, n - 1))
    for i in range(n):
        for j in range(i + 1, n):
            out.append("(assert (not (= x%d x%d)))\n" % (i, j))
            out.append("(assert (not (= (- x%d x%d) %d)))\n" % (i, j, j - i))
            out.append("(assert (not (= (- x%d x%d) %d)))\n" % (j, i, j - i))
    out.append("(assert (= (- x0 %s) %d))\n" % (z, rng.randrange(n)))
    return "".join(out)


def superqueen(n, rng):
    out = ["(set-logic QF_IDL)\n"] + ["(declare-fun q%d () Int)\n" % i for i in range(n)]
    out.append("(declare-fun zero () Int)\n")

    def apart(a, b, d):
        # a - b differs from d (and from -d): a disjunction of strict bounds
        for e in sorted({d, -d}):
            out.append("(assert (or (< (- %s %s) %s) (> (- %s %s) %s)))\n" % (a, b, num(e), a, b, num(e)))

    for i in range(n):
        out.append("(assert (and (>= (- q%d zero) 0) (<= (- q%d zero) %d)))\n" % (i, i, n - 1))
    for i in range(n):
        for j in range(i + 1, n):
            qi, qj = "q%d" % i, "q%d" % j
            apart(qi, qj, 0)
            apart(qi, qj, j - i)
            if j - i <= 2:
                apart(qi, qj, 3 - (j - i))
    i = rng.randrange(n)
    out.append("(assert (= (- q%d zero) %d))\n" % (i, rng.randrange(n)))
    return "".join(out)


def idlshop(n, rng, sat):
    # the jobshop family with every start time read against x0 = the origin
    text = jobshop(n, rng, sat).replace("(set-logic QF_LIA)", "(set-logic QF_IDL)")
    lines = []
    for line in text.splitlines():
        if line.startswith("(declare-fun"):
            lines.append(line)
            continue
        line = re.sub(r"\(>= x(\d+) 0\)", r"(>= (- x\1 origin) 0)", line)
        line = re.sub(r"\(<= \(\+ x(\d+) (\d+)\) x(\d+)\)", r"(<= (- x\1 x\3) (- \2))", line)
        line = re.sub(r"\(<= x(\d+) (\d+)\)", r"(<= (- x\1 origin) \2)", line)
        lines.append(line)
    return "(declare-fun origin () Int)\n".join([lines[0] + "\n", "\n".join(lines[1:]) + "\n"])


def machshop(n, rng):
    steps, machines = 4, 3
    out = ["(set-logic QF_IDL)\n"]
    tasks = [(j, k) for j in range(n) for k in range(steps)]
    dur = {t: rng.randint(2, 4) for t in tasks}
    for j, k in tasks:
        out.append("(declare-fun s%d_%d () Int)\n(declare-fun m%d_%d () Int)\n" % (j, k, j, k))
    horizon = sum(dur.values()) // machines + rng.randint(1, 3)
    for j, k in tasks:
        out.append("(assert (and (>= s%d_%d 0) (<= s%d_%d %d)))\n" % (j, k, j, k, horizon - dur[(j, k)]))
        out.append("(assert (and (>= m%d_%d 1) (<= m%d_%d %d)))\n" % (j, k, j, k, machines))
        if k > 0:
            out.append("(assert (>= (- s%d_%d s%d_%d) %d))\n" % (j, k, j, k - 1, dur[(j, k - 1)]))
    for a in range(len(tasks)):
        for b in range(a + 1, len(tasks)):
            (j, k), (i, l) = tasks[a], tasks[b]
            if i == j:
                continue
            out.append("(assert (or (not (= (- m%d_%d m%d_%d) 0)) (>= (- s%d_%d s%d_%d) %d) (>= (- s%d_%d s%d_%d) %d)))\n"
                       % (j, k, i, l, j, k, i, l, dur[(i, l)], i, l, j, k, dur[(j, k)]))
    return "".join(out)


def traces(n, rng):
    events = 12
    out = ["(set-logic QF_IDL)\n"]
    ev = lambda t, i: "e%d_%d" % (t, i)
    for t in range(n):
        for i in range(events):
            out.append("(declare-fun %s () Int)\n" % ev(t, i))
    for t in range(n):
        for i in range(events - 1):
            out.append("(assert (< %s %s))\n" % (ev(t, i), ev(t, i + 1)))
    # messages: a send before its receive in a later thread, never closing a
    # cycle with program order (senders at the same or a later position)
    for _ in range(n * 2):
        t, u = sorted(rng.sample(range(n), 2))
        i = rng.randrange(events - 1)
        out.append("(assert (< %s %s))\n" % (ev(t, i), ev(u, rng.randrange(i, events))))
    # critical sections [i, i+1] of two threads: one ends before the other starts
    for _ in range(n * n * 3):
        t, u = rng.sample(range(n), 2)
        i, k = rng.randrange(events - 1), rng.randrange(events - 1)
        out.append("(assert (or (< %s %s) (< %s %s)))\n" % (ev(t, i + 1), ev(u, k), ev(u, k + 1), ev(t, i)))
    return "".join(out)


def main():
    family, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed * 7919 + size)
    if family == "bounded":
        text = bounded(size, rng)
    elif family == "strips":
        text = strips(size, rng)
    elif family == "pigeon":
        text = pigeon(size, rng)
    elif family == "jobshop":
        text = jobshop(size, rng, seed % 2 == 0)
    elif family == "knapsack":
        text = knapsack(size, rng)
    elif family == "queens":
        text = queens(size, rng)
    elif family == "superq":
        text = superqueen(size, rng)
    elif family == "idlshop":
        text = idlshop(size, rng, seed % 2 == 0)
    elif family == "machshop":
        text = machshop(size, rng)
    elif family == "traces":
        text = traces(size, rng)
    else:
        sys.exit("unknown family " + family)
    sys.stdout.write(text + "(check-sat)\n")


if __name__ == "__main__":
    main()
