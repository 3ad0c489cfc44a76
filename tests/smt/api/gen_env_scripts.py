#!/usr/bin/env python3
"""Random incremental SMT-LIB v2 scripts for the solver environment tests.

usage: gen_env_scripts.py SEED [distinct|settled|rounds] > file.smt2

The logic is QF_UF, QF_LRA or QF_LIA (by SEED modulo 3). A script declares
its constants, then runs a few blocks of (push 1), assertions, (check-sat),
(get-model) and (pop 1); one command per line. Assertions mix clauses over
theory atoms, definitions that top-level propagation can use (x = t), terms
with if-then-else and variables that occur once (free inputs)."""
import random
import sys


def uf_script(rng):
    decls = ["(declare-sort U 0)"]
    consts = ["a%d" % i for i in range(5)]
    bools = ["p%d" % i for i in range(3)]
    decls += ["(declare-fun %s () U)" % c for c in consts]
    decls += ["(declare-fun %s () Bool)" % b for b in bools]
    decls += ["(declare-fun f (U) U)", "(declare-fun g (U U) U)", "(declare-fun P (U) Bool)"]

    def term(d=0):
        r = rng.random()
        if d > 1 or r < 0.5:
            return rng.choice(consts)
        if r < 0.7:
            return "(f %s)" % term(d + 1)
        if r < 0.85:
            return "(g %s %s)" % (term(d + 1), term(d + 1))
        return "(ite %s %s %s)" % (rng.choice(bools), term(d + 1), term(d + 1))

    def atom():
        r = rng.random()
        if r < 0.55:
            return "(= %s %s)" % (term(), term())
        if r < 0.75:
            return "(P %s)" % term()
        if r < 0.85:
            return "(distinct %s %s %s)" % (term(), term(), term())
        return rng.choice(bools)

    def definition():
        return "(= %s %s)" % (rng.choice(consts), term(1))

    return "QF_UF", decls, atom, definition


def arith_script(rng, sort):
    decls = []
    names = ["x%d" % i for i in range(5)]
    bools = ["p%d" % i for i in range(3)]
    decls += ["(declare-fun %s () %s)" % (x, sort) for x in names]
    decls += ["(declare-fun %s () Bool)" % b for b in bools]
    real = sort == "Real"

    def num(v):
        s = ("%d.0" if real else "%d") % abs(v)
        return "(- %s)" % s if v < 0 else s

    def lin():
        k = rng.randint(1, 3)
        parts = []
        for x in rng.sample(names, k):
            c = rng.randint(-3, 3) or 1
            parts.append(x if c == 1 else "(* %s %s)" % (num(c), x))
        if rng.random() < 0.2:
            parts.append("(ite %s %s %s)" % (rng.choice(bools), rng.choice(names), num(rng.randint(-4, 4))))
        return parts[0] if len(parts) == 1 else "(+ %s)" % " ".join(parts)

    def atom():
        r = rng.random()
        if r < 0.85:
            op = rng.choice(["<=", "<", ">=", ">", "="] if not real else ["<=", "<", ">=", ">", "=", "<="])
            return "(%s %s %s)" % (op, lin(), num(rng.randint(-6, 6)))
        return rng.choice(bools)

    def definition():
        x = rng.choice(names)
        return "(= %s (+ %s %s))" % (x, rng.choice([y for y in names if y != x]), num(rng.randint(-3, 3)))

    return ("QF_LRA" if real else "QF_LIA"), decls, atom, definition


def formula(rng, atom):
    r = rng.random()
    lits = []
    for _ in range(rng.randint(1, 3)):
        a = atom()
        lits.append("(not %s)" % a if rng.random() < 0.3 else a)
    if r < 0.6:
        return lits[0] if len(lits) == 1 else "(or %s)" % " ".join(lits)
    if r < 0.8:
        return "(=> %s %s)" % (atom(), lits[0])
    return "(and %s (or %s %s))" % (lits[0], atom(), atom())


def distinct_script(rng, seed):
    kind = seed % 3
    sort = ["U", "Real", "Int"][kind]
    n = rng.choice([8, 25, 60])
    xs = ["x%d" % i for i in range(n)]
    logic = ["QF_UF", "QF_LRA", "QF_LIA"][kind]
    out = ["(set-option :produce-models true)", "(set-logic %s)" % logic]
    if sort == "U":
        out += ["(declare-sort U 0)", "(declare-fun f (U) U)"]
    ys = ["y%d" % i for i in range(3)]  # outside the wide distinct
    out += ["(declare-fun %s () %s)" % (x, sort) for x in xs + ys]
    out += ["(declare-fun p%d () Bool)" % i for i in range(2)]
    every = "(assert (distinct %s))" % " ".join(xs)
    inside = rng.random() < 0.5
    if not inside:
        out.append(every)

    def some(k):
        return rng.sample(xs, k)

    def num(v):
        return ("%d.0" if sort == "Real" else "%d") % v

    def block():
        r = rng.random()
        if r < 0.2:
            a, b = some(2)
            return ["(assert (= %s %s))" % (a, b)]
        if r < 0.35:
            # a chain of equalities through a further argument
            a, b, c = some(3)
            return ["(assert (or (= %s %s) p0))" % (a, b), "(assert (= %s %s))" % (b, c), "(assert (not p0))"]
        if r < 0.5:
            # unsat over the constants of the wide distinct alone
            extra = [rng.choice(ys)] if rng.random() < 0.5 else []
            return ["(assert (not (distinct %s)))" % " ".join(some(rng.randint(2, 5)) + extra)]
        if r < 0.65:
            y, z = rng.sample(ys, 2)
            return ["(assert (or p1 (distinct %s)))" % " ".join(some(rng.randint(1, 5)) + [y, z]),
                    "(assert (= %s %s))" % (y, z)]
        if sort == "U":
            # f collapses two arguments exactly when it is asked to
            a, b = some(2)
            args = " ".join("(f %s)" % x for x in some(rng.randint(3, 6)) + [a, b])
            return ["(assert (distinct %s))" % args] + (["(assert (= %s %s))" % (a, b)] if r < 0.85 else [])
        # k of the constants in k - 1 or k values (pigeonhole when k - 1)
        k = rng.randint(2, 5)
        top = k - (1 if r < 0.85 else 0)
        return ["(assert (and (<= 0 %s) (< %s %s)))" % (x, x, num(top)) for x in some(k)]

    depth = 0
    if inside:
        out += ["(push 1)", every]
        depth = 1
    out += ["(check-sat)", "(get-model)"]
    for _ in range(rng.randint(2, 4)):
        out.append("(push 1)")
        out += block()
        out += ["(check-sat)", "(get-model)", "(pop 1)"]
    if depth and rng.random() < 0.5:
        out.append("(pop 1)")
        out.append("(assert (= %s %s))" % tuple(some(2)))
    out += ["(check-sat)", "(get-model)"]
    return out


def settled_script(rng, seed):
    """Linear arithmetic whose first check has every equality asserted at the
    top (mostly negated: distinct, x != y, x - y != k), which the solver
    searches without its equality solver; the later blocks add equalities
    inside clauses, an uninterpreted function over the same constants,
    Boolean definitions through it and assumptions, which the solver must
    take in (bringing the equality solver back where they leave arithmetic)."""
    sort = "Real" if seed % 3 == 1 else "Int"
    n = rng.randint(4, 8)
    xs = ["x%d" % i for i in range(n)]
    ps = ["p%d" % i for i in range(3)]
    out = ["(set-option :produce-models true)", "(set-logic %s)" % ("QF_UFLRA" if sort == "Real" else "QF_UFLIA")]
    out += ["(declare-fun %s () %s)" % (x, sort) for x in xs]
    out += ["(declare-fun %s () Bool)" % p for p in ps]
    out.append("(declare-fun f (%s) %s)" % (sort, sort))

    def num(lo=-4, hi=4):
        k = rng.randint(lo, hi)
        text = ("%d.0" if sort == "Real" else "%d") % abs(k)
        return text if k >= 0 else "(- %s)" % text

    def diff():
        return "(- %s %s)" % tuple(rng.sample(xs, 2))

    def term():
        r = rng.random()
        if r < 0.4:
            return rng.choice(xs)
        if r < 0.7:
            return diff()
        if r < 0.85:
            return "(* %s %s)" % (num(-3, 3), rng.choice(xs))
        return "(+ %s %s %s)" % (rng.choice(xs), rng.choice(xs), num())

    def ineq():
        return "(%s %s %s)" % (rng.choice(["<=", "<", ">=", ">"]), term(), num())

    def neq():
        r = rng.random()
        if r < 0.5:
            return "(not (= %s %s))" % tuple(rng.sample(xs, 2))
        if r < 0.8:
            return "(not (= %s %s))" % (diff(), num())
        return "(distinct %s)" % " ".join(rng.sample(xs, rng.randint(2, 4)))

    def clause(with_eq):
        lits = []
        for _ in range(rng.randint(1, 3)):
            r = rng.random()
            if r < 0.2:
                p = rng.choice(ps)
                lits.append(p if rng.random() < 0.5 else "(not %s)" % p)
            elif with_eq and r < 0.35:
                lits.append("(= %s %s)" % (term(), num()))
            else:
                lits.append(ineq() if rng.random() < 0.8 else "(not %s)" % ineq())
        if len(lits) >= 2 and rng.random() < 0.1:
            return "(ite %s %s %s)" % (lits[0], lits[1], ineq())
        return lits[0] if len(lits) == 1 else "(or %s)" % " ".join(lits)

    for x in xs:
        if rng.random() < 0.8:
            out.append("(assert (and (<= %s %s) (>= %s %s)))" % (x, num(1, 6), x, num(-3, 0)))
    top = [neq() for _ in range(rng.randint(2, 3 * n))] + [clause(False) for _ in range(rng.randint(1, 2 * n))]
    if rng.random() < 0.3:
        top.append("(= %s %s)" % (diff(), num()))
    rng.shuffle(top)
    if rng.random() < 0.5:
        out.append("(assert (and %s))" % " ".join(top))
    else:
        out += ["(assert %s)" % t for t in top]
    out += ["(check-sat)", "(get-model)"]
    for _ in range(rng.randint(1, 3)):
        push = rng.random() < 0.5
        if push:
            out.append("(push 1)")
        r = rng.random()
        if r < 0.3:
            out.append("(assert %s)" % clause(True))
        elif r < 0.55:
            out.append("(assert (= (f %s) %s))" % (rng.choice(xs), rng.choice(xs)))
            if rng.random() < 0.5:
                out.append("(assert (not (= (f %s) (f %s))))" % tuple(rng.sample(xs, 2)))
            elif rng.random() < 0.7:
                # a equals b or c, and congruence makes f(a) equal to f(b)
                # or to f(c): the search, not the preprocessing, meets it
                a, b, c = rng.sample(xs, 3)
                out.append("(assert (or (= %s %s) (= %s %s)))" % (a, b, a, c))
                out.append("(assert (or %s (not (= (f %s) (f %s)))))" % (rng.choice(ps), a, b))
                out.append("(assert (or %s (not (= (f %s) (f %s)))))" % (rng.choice(ps), a, c))
        elif r < 0.75:
            out.append("(assert %s)" % neq())
        else:
            out.append("(assert (= %s (= (f %s) %s)))" % (rng.choice(ps), rng.choice(xs), num()))
        if rng.random() < 0.4:
            out.append("(check-sat-assumptions (%s))" % rng.choice(ps))
        else:
            out.append("(check-sat)")
        out.append("(get-model)")
        if push and rng.random() < 0.7:
            out += ["(pop 1)", "(check-sat)", "(get-model)"]
    return out


def rounds_script(rng, seed):
    """The pattern of the model checkers' queries: a base of bounds and
    clauses that grows between rounds, each round a (push 1), a query, a
    check (or a check under assumptions) with its model and a (pop 1), some
    rounds nested two or three scopes deep with checks at every depth. The
    base's bounds imply some of the rounds' atoms, and late in a script the
    base may become unsatisfiable by itself (through its Boolean variables,
    when both take one value)."""
    kind = seed % 3
    sort = "Real" if kind == 1 else "Int"
    logic = ["QF_LIA", "QF_LRA", "QF_UFLIA"][kind]
    xs = ["x%d" % i for i in range(rng.randint(2, 4))]
    ps = ["p%d" % i for i in range(2)]
    out = ["(set-option :produce-models true)", "(set-logic %s)" % logic]
    out += ["(declare-fun %s () %s)" % (x, sort) for x in xs]
    out += ["(declare-fun %s () Bool)" % p for p in ps]
    if kind == 2:
        out.append("(declare-fun f (Int) Int)")

    def num(k):
        text = ("%d.0" if sort == "Real" else "%d") % abs(k)
        return text if k >= 0 else "(- %s)" % text

    def term():
        r = rng.random()
        if kind == 2 and r < 0.25:
            return "(f %s)" % rng.choice(xs)
        if r < 0.6:
            return rng.choice(xs)
        a, b = rng.sample(xs, 2)
        return "(- %s %s)" % (a, b) if r < 0.8 else "(+ %s %s)" % (a, b)

    def bound(lo=-12, hi=12):
        return "(%s %s %s)" % (rng.choice(["<=", "<", ">=", ">"]), term(), num(rng.randint(lo, hi)))

    def base_formula(i):
        r = rng.random()
        if r < 0.5:
            # a box around 0 that narrows as the base grows (it keeps the
            # base satisfiable: the rounds' queries decide the verdicts)
            k = 20 - i - rng.randint(0, 3)
            x = rng.choice(xs)
            return "(<= %s %s)" % (x, num(k)) if rng.random() < 0.5 else "(>= %s %s)" % (x, num(-k))
        if r < 0.7:
            return "(or %s %s)" % (bound(), bound())
        if r < 0.8 and kind == 2:
            return "(= (f %s) %s)" % (rng.choice(xs), term())
        if r < 0.9:
            p = rng.choice(ps)
            return "(or %s %s)" % (p if rng.random() < 0.5 else "(not %s)" % p, bound())
        return "(=> %s %s)" % (bound(), bound())

    def query():
        r = rng.random()
        if r < 0.6:
            return bound()
        if r < 0.8:
            return "(or %s %s)" % (bound(), bound())
        if kind == 2 and r < 0.9:
            return "(not (= (f %s) (f %s)))" % tuple(rng.sample(xs, 2))
        return "(= %s %s)" % (term(), num(rng.randint(-6, 6)))

    def check():
        if rng.random() < 0.3:
            p = rng.choice(ps)
            out.append("(check-sat-assumptions (%s))" % (p if rng.random() < 0.5 else "(not %s)" % p))
        else:
            out.append("(check-sat)")
        if rng.random() < 0.7:
            out.append("(get-model)")

    rounds = rng.randint(6, 14)
    for i in range(rounds):
        for _ in range(rng.randint(0, 2)):
            out.append("(assert %s)" % base_formula(i))
        if i == rounds - 2 and rng.random() < 0.2:
            x = rng.choice(xs)
            out += ["(assert (or (> %s %s) %s))" % (x, num(30), rng.choice(ps)),
                    "(assert (or (< %s %s) (not %s)))" % (x, num(-30), rng.choice(ps))]
        depth = 1 if rng.random() < 0.6 else rng.randint(2, 3)
        for _ in range(depth):
            out.append("(push 1)")
            for _ in range(rng.randint(1, 2)):
                out.append("(assert %s)" % query())
            check()
        for _ in range(depth):
            out.append("(pop 1)")
            if rng.random() < 0.25:
                check()
    out += ["(check-sat)", "(get-model)"]
    return out


def main():
    seed = int(sys.argv[1])
    rng = random.Random(seed)
    if sys.argv[2:] == ["distinct"]:
        print("\n".join(distinct_script(rng, seed)))
        return
    if sys.argv[2:] == ["rounds"]:
        print("\n".join(rounds_script(rng, seed)))
        return
    if sys.argv[2:] == ["settled"]:
        print("\n".join(settled_script(rng, seed)))
        return
    kind = seed % 3
    if kind == 0:
        logic, decls, atom, definition = uf_script(rng)
    else:
        logic, decls, atom, definition = arith_script(rng, "Real" if kind == 1 else "Int")
    out = ["(set-option :produce-models true)", "(set-logic %s)" % logic] + decls
    depth = 0
    for _ in range(rng.randint(2, 5)):
        if rng.random() < 0.6:
            out.append("(push 1)")
            depth += 1
        for _ in range(rng.randint(1, 4)):
            out.append("(assert %s)" % (definition() if rng.random() < 0.2 else formula(rng, atom)))
        out.append("(check-sat)")
        if rng.random() < 0.7:
            out.append("(get-model)")
        if depth > 0 and rng.random() < 0.5:
            out.append("(pop 1)")
            depth -= 1
            out.append("(check-sat)")
            out.append("(get-model)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
