#!/usr/bin/env python3
"""Generators of QF_LRA and QF_UFLRA benchmark families for smtlib-solve.

usage: gen_lra.py FAMILY SIZE SEED > file.smt2

families:
  cnf      random 3-clauses over random linear inequalities (QF_LRA)
  diamond  chains of diamonds x_i -> (y_i | z_i) -> x_(i+1) closed into an
           impossible cycle; unsat, with 2^SIZE paths (QF_LRA)
  dense    a random dense system of strict and non-strict inequalities and
           disequalities (QF_LRA)
  charge   fixed-charge supply: SIZE depots that deliver to customers only
           when open (a Boolean each, its fixed cost a Real that the Boolean
           sets), every demand met, total cost under a bound near the
           optimum; the shape of MIPLIB relaxations (QF_LRA)
  uf       random 3-clauses over inequalities between variables and unary
           function applications, and equalities between variables (QF_UFLRA)
  chain    a chain of SIZE variables, each link x_(i+1) >= x_i + c_i (every
           fourth one a row over three variables with coefficients), x_0 and
           every variable under a few bounds, some of them in two-literal
           clauses; the last variable capped at the sum of the steps (sat,
           even seeds) or just below it (unsat, odd seeds). Every assertion
           of a bound moves the implied ranges along the chain, and the
           walks for the open bounds of each term of every row touched are
           a tenth of the run; the pivots fill the rows (a variable's row
           comes to hold every link before it), so the tableau and the run
           grow with the square of SIZE (QF_LRA)
"""
import random
import sys


def num(v):
    s = "%d.0" % abs(v)
    return "(- %s)" % s if v < 0 else s


def lin(rng, names, k, cmax):
    chosen = rng.sample(names, min(k, len(names)))
    terms = []
    for x in chosen:
        c = rng.randint(-cmax, cmax) or 1
        terms.append("(* %s %s)" % (num(c), x))
    return terms[0] if len(terms) == 1 else "(+ %s)" % " ".join(terms)


def atom(rng, names, k, cmax, bmax):
    op = rng.choice(["<=", "<", ">=", ">"])
    return "(%s %s %s)" % (op, lin(rng, names, k, cmax), num(rng.randint(-bmax, bmax)))


def header(logic, decls):
    out = ["(set-logic %s)" % logic]
    out += decls
    return out


def cnf(size, rng):
    n = size
    names = ["x%d" % i for i in range(n)]
    out = header("QF_LRA", ["(declare-fun %s () Real)" % x for x in names])
    m = int(4.2 * n)
    for _ in range(m):
        lits = [atom(rng, names, 3, 5, 10) for _ in range(3)]
        out.append("(assert (or %s))" % " ".join(lits))
    return out


def diamond(size, rng):
    n = size
    decls = []
    for i in range(n + 1):
        decls.append("(declare-fun x%d () Real)" % i)
    for i in range(n):
        decls.append("(declare-fun y%d () Real)" % i)
        decls.append("(declare-fun z%d () Real)" % i)
    out = header("QF_LRA", decls)
    for i in range(n):
        a = rng.randint(1, 3)
        out.append("(assert (or (and (<= (+ x%d %s) y%d) (<= y%d x%d)) (and (<= (+ x%d %s) z%d) (<= z%d x%d))))"
                   % (i, num(a), i, i, i + 1, i, num(a), i, i, i + 1))
    out.append("(assert (< x%d (+ x0 %s)))" % (n, num(n)))
    return out


def dense(size, rng):
    n = size
    names = ["x%d" % i for i in range(n)]
    out = header("QF_LRA", ["(declare-fun %s () Real)" % x for x in names])
    for _ in range(2 * n):
        out.append("(assert %s)" % atom(rng, names, n, 9, 50))
    for _ in range(n // 2):
        out.append("(assert (distinct %s %s))" % (lin(rng, names, 3, 4), num(rng.randint(-5, 5))))
    return out


def charge(size, rng):
    depots, customers = size, max(2, size // 2)
    decls = []
    for i in range(depots):
        decls += ["(declare-fun o%d () Bool)" % i, "(declare-fun f%d () Real)" % i]
        decls += ["(declare-fun s%d_%d () Real)" % (i, j) for j in range(customers)]
    out = header("QF_LRA", decls)
    cost = []
    for i in range(depots):
        fixed, cap = rng.randint(20, 60), rng.randint(10, 30)
        ship = ["s%d_%d" % (i, j) for j in range(customers)]
        total = "(+ %s)" % " ".join(ship) if len(ship) > 1 else ship[0]
        out += ["(assert (>= %s 0.0))" % s for s in ship]
        out.append("(assert (=> o%d (and (= f%d %s) (<= %s %s))))" % (i, i, num(fixed), total, num(cap)))
        out.append("(assert (=> (not o%d) (and (= f%d 0.0) (<= %s 0.0))))" % (i, i, total))
        cost.append("f%d" % i)
        cost += ["(* %s %s)" % (num(rng.randint(1, 9)), s) for s in ship]
    demand = 0
    for j in range(customers):
        d = rng.randint(5, 15)
        demand += d
        out.append("(assert (>= (+ %s) %s))" % (" ".join("s%d_%d" % (i, j) for i in range(depots)), num(d)))
    # About the optimum: a little above or below decides the answer.
    out.append("(assert (<= (+ %s) %s))" % (" ".join(cost), num(int(demand * 2.2 + 25 * demand / 20))))
    return out


def uf(size, rng):
    n = size
    names = ["x%d" % i for i in range(n)]
    decls = ["(declare-fun %s () Real)" % x for x in names]
    decls.append("(declare-fun f (Real) Real)")
    out = header("QF_UFLRA", decls)
    apps = ["(f %s)" % x for x in names]
    pool = names + apps

    def lit():
        r = rng.random()
        if r < 0.25:
            a, b = rng.sample(names, 2)
            return "(= %s %s)" % (a, b) if rng.random() < 0.5 else "(not (= %s %s))" % (a, b)
        return atom(rng, pool, 2, 3, 6)

    for _ in range(int(4.0 * n)):
        out.append("(assert (or %s))" % " ".join(lit() for _ in range(3)))
    return out


def chain(size, rng, sat):
    n = size
    names = ["x%d" % i for i in range(n)]
    out = header("QF_LRA", ["(declare-fun %s () Real)" % x for x in names])
    out.append("(assert (>= x0 0.0))")
    low = [0] * n  # the least value each variable can take
    for i in range(n - 1):
        c = rng.randint(1, 3)
        if i % 4 == 3:
            # 2 x_(i+1) >= x_i + x_(i-1) + 2c, which the links imply
            out.append("(assert (>= (- (* 2.0 x%d) (+ x%d x%d)) %s))" % (i + 1, i, i - 1, num(2 * c)))
            out.append("(assert (>= (- x%d x%d) %s))" % (i + 1, i, num(c)))
        else:
            out.append("(assert (>= (- x%d x%d) %s))" % (i + 1, i, num(c)))
        low[i + 1] = low[i] + c
    for i in range(n):
        # a few bounds per variable, each sometimes decided by the chain
        k = rng.randint(1, 3)
        for _ in range(k):
            r = rng.random()
            if r < 0.4:
                out.append("(assert (or (>= x%d %s) (<= x%d %s)))"
                           % (i, num(low[i] - rng.randint(0, 4)), i, num(low[i] + 2 * n)))
            elif r < 0.7:
                j = rng.randrange(n)
                out.append("(assert (or (<= x%d %s) (>= x%d %s)))"
                           % (i, num(low[i] + rng.randint(0, 6)), j, num(low[j] - rng.randint(1, 5))))
            else:
                out.append("(assert (<= x%d %s))" % (i, num(low[i] + n + rng.randint(0, 50))))
    total = low[n - 1]
    out.append("(assert (<= x%d %s))" % (n - 1, num(total if sat else total - 1)))
    return out


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    family, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed * 1000003 + size)
    gen = {"cnf": cnf, "diamond": diamond, "dense": dense, "charge": charge, "uf": uf,
           "chain": lambda size, rng: chain(size, rng, seed % 2 == 0)}[family]
    lines = gen(size, rng)
    lines.append("(check-sat)")
    lines.append("(exit)")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
