#!/usr/bin/env python3
"""Generates QF_UF benchmark families as SMT-LIB v2 scripts.

  gen_euf.py diamond N            chains of diamonds x_i = y_i = x_{i+1} or
                                  x_i = z_i = x_{i+1}, with x_0 != x_N (unsat)
  gen_euf.py pigeon N [H]         N pigeons in H holes (default N-1) over an
                                  uninterpreted sort: h(p_i) is one of the hole
                                  constants, holes pairwise distinct, pigeons
                                  share no hole (sat when H >= N)
  gen_euf.py random SEED N K M    M random literals over N constants of one
                                  sort with K unary/binary functions and a
                                  predicate, as disjunctions of two literals
  gen_euf.py chains K N [SEED]    K chains of N diamonds each from one start a
                                  and a disjunction that two chain ends differ
                                  (unsat); odd seeds leave one random diamond
                                  open on one side (sat as the disjunction
                                  picks it)
  gen_euf.py fdiamond N           diamonds through a unary function:
                                  f(x_i) = y_i, g(y_i) = x_{i+1} or ...
  gen_euf.py table SEED N M       a finite model of size N for a binary
                                  operation: N distinct constants, every
                                  product of two of them one of the N, and M
                                  associative, with M random ground laws
                                  (entries, units, commutations), and a
                                  negated law over three free elements
Options after the family: --model adds (get-model).
"""
import random
import sys


def header(out, model):
    out.append("(set-logic QF_UF)")
    if model:
        out.append("(set-option :produce-models true)")
    out.append("(declare-sort U 0)")


def diamond(n, fn=False):
    out = []
    for i in range(n + 1):
        out.append(f"(declare-fun x{i} () U)")
    for i in range(n):
        out.append(f"(declare-fun y{i} () U)")
        out.append(f"(declare-fun z{i} () U)")
    if fn:
        out.append("(declare-fun f (U) U)")
        for i in range(n):
            out.append(f"(assert (or (and (= (f x{i}) y{i}) (= (f y{i}) x{i + 1})) "
                       f"(and (= (f x{i}) z{i}) (= (f z{i}) x{i + 1}))))")
        out.append(f"(assert (= (f x0) x0))")
        out.append(f"(assert (not (= x0 x{n})))")
        return out
    for i in range(n):
        out.append(f"(assert (or (and (= x{i} y{i}) (= y{i} x{i + 1})) (and (= x{i} z{i}) (= z{i} x{i + 1}))))")
    out.append(f"(assert (not (= x0 x{n})))")
    return out


def chains(k, n, seed):
    rnd = random.Random(seed)
    broken = (rnd.randrange(k), rnd.randrange(n)) if seed % 2 else None
    out = ["(declare-fun a () U)"]
    ends = []
    for c in range(k):
        x = lambda i: "a" if i == 0 else f"x{c}_{i}"
        for i in range(1, n + 1):
            out.append(f"(declare-fun {x(i)} () U)")
        for i in range(n):
            out.append(f"(declare-fun y{c}_{i} () U)")
            out.append(f"(declare-fun z{c}_{i} () U)")
            left = f"(and (= {x(i)} y{c}_{i}) (= y{c}_{i} {x(i + 1)}))"
            # an open diamond: its right side does not reach the next node
            right = (f"(and (= {x(i)} z{c}_{i}) (not (= z{c}_{i} {x(i + 1)})))" if broken == (c, i)
                     else f"(and (= {x(i)} z{c}_{i}) (= z{c}_{i} {x(i + 1)}))")
            out.append(f"(assert (or {left} {right}))")
        ends.append(x(n))
    out.append("(assert (or " + " ".join(f"(not (= {ends[c]} {ends[(c + 1) % k]}))" for c in range(k)) + "))")
    return out


def pigeon(n, holes=None):
    m = n - 1 if holes is None else holes
    out = ["(declare-fun h (U) U)"]
    for i in range(n):
        out.append(f"(declare-fun p{i} () U)")
    for j in range(m):
        out.append(f"(declare-fun k{j} () U)")
    if m >= 2:
        out.append("(assert (distinct " + " ".join(f"k{j}" for j in range(m)) + "))")
    for i in range(n):
        out.append("(assert (or " + " ".join(f"(= (h p{i}) k{j})" for j in range(m)) + "))")
    for i in range(n):
        for i2 in range(i + 1, n):
            out.append(f"(assert (not (= (h p{i}) (h p{i2}))))")
    return out


def random_family(seed, n, k, m):
    rnd = random.Random(seed)
    out = []
    consts = [f"c{i}" for i in range(n)]
    for c in consts:
        out.append(f"(declare-fun {c} () U)")
    funs = []
    for j in range(k):
        ar = 1 + (j % 2)
        out.append(f"(declare-fun f{j} ({' '.join(['U'] * ar)}) U)")
        funs.append((f"f{j}", ar))
    out.append("(declare-fun p (U) Bool)")

    def term(depth):
        if depth == 0 or rnd.random() < 0.4:
            return rnd.choice(consts)
        f, ar = rnd.choice(funs)
        return "(" + f + " " + " ".join(term(depth - 1) for _ in range(ar)) + ")"

    def literal():
        r = rnd.random()
        if r < 0.15:
            atom = f"(p {term(2)})"
        else:
            atom = f"(= {term(2)} {term(2)})"
        return atom if rnd.random() < 0.6 else f"(not {atom})"

    for _ in range(m):
        out.append(f"(assert (or {literal()} {literal()}))")
    return out


def table(seed, n, m):
    # Most of the search asserts equalities between a product and a constant
    # the e-graph has already decided: the classes of the constants are held
    # apart by the distinct, and each product joins one of them.
    rnd = random.Random(seed)
    out = ["(declare-fun f (U U) U)"]
    consts = [f"c{i}" for i in range(n)]
    for c in consts:
        out.append(f"(declare-fun {c} () U)")
    out.append(f"(assert (distinct {' '.join(consts)}))")
    for a in consts:
        for b in consts:
            out.append("(assert (or " + " ".join(f"(= (f {a} {b}) {c})" for c in consts) + "))")
    for a in consts:
        for b in consts:
            for c in consts:
                out.append(f"(assert (= (f (f {a} {b}) {c}) (f {a} (f {b} {c}))))")
    # three free elements, each one of the constants, and a negated law over
    # their products: associativity (unsat, every case must be refuted) or
    # commutativity (a non-commutative table is a model)
    for v in "xyz":
        out.append(f"(declare-fun {v} () U)")
        out.append("(assert (or " + " ".join(f"(= {v} {c})" for c in consts) + "))")
    if rnd.random() < 0.5:
        out.append("(assert (not (= (f x (f y z)) (f (f x y) z))))")
    else:
        out.append("(assert (not (= (f (f x y) z) (f z (f y x)))))")
    pick = lambda: rnd.choice(consts)
    for _ in range(m):
        a, b, c = pick(), pick(), pick()
        r = rnd.random()
        if r < 0.5:
            law = f"(= (f {a} {b}) {c})"
        elif r < 0.7:
            law = f"(= (f c0 {a}) {a})"
        elif r < 0.85:
            law = f"(or (= (f {a} {b}) c0) (= (f {b} {a}) {c}))"
        elif a != b:
            law = f"(not (= (f {a} {b}) (f {b} {a})))"
        else:
            law = f"(not (= (f {a} {a}) {a}))"
        out.append(f"(assert {law})")
    return out


def main(argv):
    model = "--model" in argv
    argv = [a for a in argv if a != "--model"]
    fam = argv[1]
    out = []
    header(out, model)
    if fam == "diamond":
        out += diamond(int(argv[2]))
    elif fam == "fdiamond":
        out += diamond(int(argv[2]), fn=True)
    elif fam == "chains":
        out += chains(int(argv[2]), int(argv[3]), int(argv[4]) if len(argv) > 4 else 0)
    elif fam == "pigeon":
        out += pigeon(int(argv[2]), int(argv[3]) if len(argv) > 3 else None)
    elif fam == "table":
        out += table(int(argv[2]), int(argv[3]), int(argv[4]))
    elif fam == "random":
        out += random_family(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
    else:
        sys.exit("unknown family " + fam)
    out.append("(check-sat)")
    if model:
        out.append("(get-model)")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
