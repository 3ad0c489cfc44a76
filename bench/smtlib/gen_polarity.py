#!/usr/bin/env python3
"""Scripts whose theory atoms occur with one sign, for the polarity filters.

Each atom of a pool (inequalities, equalities between arithmetic terms,
applications of a unary function and, for QF_AUFLIA, array reads) is given
one sign, with which every clause holds it; a few atoms take both. The
incremental form asserts a base of clauses, then opens frames in which some
atoms appear with the other sign (the polarity the filters trust changes),
checks after each frame, pops some frames again, and checks under
assumptions on Boolean guards of atoms of either sign. Every answer and
model is for a judge such as z3 (bench/smtlib/ghost_diff.py --filter).

usage: gen_polarity.py LOGIC SIZE SEED [--inc] > file.smt2
LOGIC: QF_LRA, QF_LIA, QF_UFLRA, QF_UFLIA, QF_AUFLIA
"""
import random
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    logic, size, seed = args[0], int(args[1]), int(args[2])
    inc = "--inc" in sys.argv
    rng = random.Random(seed * 7919 + size)
    sort = "Int" if "LIA" in logic else "Real"
    uf = "UF" in logic
    arr = logic.startswith("QF_A")
    names = ["x%d" % i for i in range(size)]
    out = ["(set-logic %s)" % logic]
    out += ["(declare-fun %s () %s)" % (x, sort) for x in names]
    if uf:
        out.append("(declare-fun f (%s) %s)" % (sort, sort))
    if arr:
        out.append("(declare-fun a () (Array Int Int))")
    guards = ["g%d" % i for i in range(4)]
    out += ["(declare-fun %s () Bool)" % g for g in guards]

    def num(v):
        return str(v) if v >= 0 else "(- %d)" % -v

    def term():
        r = rng.random()
        x = rng.choice(names)
        if uf and r < 0.25:
            return "(f %s)" % x
        if arr and r < 0.4:
            return "(select a %s)" % x
        if r < 0.6:
            return x
        return "(+ %s %s)" % (x, num(rng.randint(-2, 2)))

    def atom():
        r = rng.random()
        a, b = term(), term()
        if r < 0.45:
            return "(= %s %s)" % (a, b)
        op = rng.choice(["<=", "<", ">=", ">"])
        if r < 0.75:
            return "(%s %s %s)" % (op, a, b)
        return "(%s (+ %s %s) %s)" % (op, a, rng.choice(names), num(rng.randint(-3, 3)))

    pool = [atom() for _ in range(3 * size)]
    # 1 positive, -1 negative, 0 either
    sign = {p: rng.choice([1, 1, -1, 0]) for p in pool}

    def lit(p, flip=False):
        s = sign[p] or rng.choice([1, -1])
        if flip:
            s = -s
        return p if s > 0 else "(not %s)" % p

    def clause(flip_share=0.0):
        k = rng.randint(1, 3)
        lits = [lit(p, rng.random() < flip_share) for p in rng.sample(pool, k)]
        if k > 1 and rng.random() < 0.3:
            # an and below the or: the signs stay those of the literals
            return "(or %s (and %s))" % (lits[0], " ".join(lits[1:]))
        return lits[0] if k == 1 and rng.random() < 0.5 else "(or %s)" % " ".join(lits)

    def bounds():
        x = rng.choice(names)
        return "(and (<= %s %d) (>= %s %s))" % (x, rng.randint(3, 9), x, num(-rng.randint(3, 9)))

    body = ["(assert %s)" % bounds() for _ in range(max(1, size // 3))]
    # a guard stands for an atom of the pool with its sign
    for g in guards:
        body.append("(assert (=> %s %s))" % (g, lit(rng.choice(pool))))
    body += ["(assert %s)" % clause() for _ in range(int(2.5 * size))]
    if not inc:
        out += body + ["(check-sat)", "(get-model)"]
        print("\n".join(out))
        return
    out += body + ["(check-sat)", "(get-model)"]
    depth = 0
    for _ in range(rng.randint(3, 5)):
        out.append("(push 1)")
        depth += 1
        out += ["(assert %s)" % clause(0.6) for _ in range(rng.randint(1, size))]
        out += ["(check-sat)", "(get-model)"]
        assumed = " ".join(g if rng.random() < 0.5 else "(not %s)" % g for g in rng.sample(guards, 2))
        out += ["(check-sat-assuming (%s))" % assumed, "(get-model)"]
        if depth > 1 and rng.random() < 0.4:
            out += ["(pop 1)", "(check-sat)", "(get-model)"]
            depth -= 1
    while depth:
        out += ["(pop 1)", "(check-sat)", "(get-model)"]
        depth -= 1
    print("\n".join(out))


if __name__ == "__main__":
    main()
