#!/usr/bin/env python3
"""Generates theory-combination benchmarks: gen_comb.py FAMILY N SEED [values].

Many terms shared between the equality solver and arithmetic, so that the
combination has thousands of candidate pairs of interface terms and the
arithmetic model gives many of them one value.

FAMILY is
  uflia   N integers in a range of N/2 values, two functions over them,
          each application tied to another variable by arithmetic, and
          random clauses of equalities and inequalities between
          applications and variables (QF_UFLIA);
  auflia  N indices in a range of N/2 values into an integer array, stores
          of read values at other indices, and random clauses over the reads
          of the stored array and the indices; some instances add reads
          decreasing along the indices while arithmetic makes the first and
          the last index equal (QF_AUFLIA);
  addr    N real addresses, each its own base (a = base(a), as bounded
          model checkers write pointers), a program counter stepping
          through guarded assignments over them, and random clauses of
          equalities between bases; some instances order the addresses
          strictly while making the first base the last one's
          (QF_UFLRA): arithmetic values the addresses alike, so every pair
          of arguments of base is a candidate;
  guards  N integers and a binary function over them, implications from
          bounds to disequalities of sums and of applications against
          numerals, as program verifiers write them, and a chain of
          applications that some instances close into a contradiction
          (QF_UFLIA): many atoms that the search decides although their
          clauses are satisfied already;
  tags    N objects with a type tag and a length (unary functions), the
          tags drawn from a few numerals, and clauses over tags, lengths and
          their sums; some instances demand two tags apart that arithmetic
          makes equal (QF_UFLIA): every tag against every numeral is an
          equality the combination may add;
  ites    two versions of a program of N steps over integers, as a
          verifier checking a transformation writes them: each step
          defines the next value (single assignment) by an if-then-else
          over applications of uninterpreted functions, one version
          choosing between two applications, the other applying once to
          a chosen argument (or nesting, or merging conditions), the
          conditions comparing applications to earlier values; and that
          the two results differ (QF_UFLIA). Unsat, as congruence
          carries the equal values through every step; some instances
          change one constant in the second version (mostly sat);
  types   N objects with a type (a unary function) and a binary
          subtype test against type codes (numerals, as program verifiers
          write them), the types tied by arithmetic to the objects and to
          each other, and random clauses over the tests, the types and the
          objects (QF_UFLIA): the codes are shared terms, and arithmetic
          values some types as a code that the e-graph keeps apart from them.
SEED picks the clauses; most instances are satisfiable, some not. With
"values" the script asks for models and ends with a get-value of every
variable, application and read it has.
"""
import random
import sys


def two_of(lits, rng):
    """An assertion of two of the literals, drawn in random order."""
    rng.shuffle(lits)
    return f'(assert (or {" ".join(lits[:2])}))'


def bounded_ints(prefix, n, out):
    """n integer variables in 0..n/2: many of them share a value."""
    names = [f'{prefix}{i}' for i in range(n)]
    out += [f'(declare-fun {v} () Int)' for v in names]
    out += [f'(assert (and (<= 0 {v}) (<= {v} {max(2, n // 2)})))' for v in names]
    return names


def gen_uflia(n, rng):
    out = ['(set-logic QF_UFLIA)', '(declare-fun f (Int) Int)', '(declare-fun g (Int) Int)']
    xs = bounded_ints('x', n, out)
    for i, x in enumerate(xs):
        y = xs[(i + 1) % n]
        out.append(f'(assert (<= (f {x}) (+ {y} {i % 3})))')
        out.append(f'(assert (>= (g {x}) (- {y} {i % 2})))')
    for _ in range(n // 2):
        a, b, c = rng.sample(xs, 3)
        fa = f'({rng.choice("fg")} {a})'
        fb = f'({rng.choice("fg")} {b})'
        lits = [f'(= {fa} {fb})', f'(< {fa} {c})', f'(not (= {a} {b}))', f'(= {fb} (+ {c} 1))']
        out.append(two_of(lits, rng))
    if rng.random() < 0.3:
        # every variable one value apart from its successor's function value
        for i, x in enumerate(xs):
            out.append(f'(assert (= (f {x}) (+ (g {xs[(i + 1) % n]}) 1)))')
    terms = xs + [f'({h} {x})' for h in 'fg' for x in xs]
    return out, terms


def gen_auflia(n, rng):
    out = ['(set-logic QF_AUFLIA)', '(declare-fun a () (Array Int Int))']
    ks = bounded_ints('k', n, out)
    arr = 'a'
    for i in range(0, n, 2):
        out.append(f'(declare-fun b{i} () (Array Int Int))')
        out.append(f'(assert (= b{i} (store {arr} {ks[i]} (+ (select {arr} {ks[(i + 1) % n]}) 1))))')
        arr = f'b{i}'
    for _ in range(n // 2):
        p, q, r = rng.sample(ks, 3)
        rp, rq = f'(select {arr} {p})', f'(select a {q})'
        lits = [f'(= {rp} {rq})', f'(< {rp} {r})', f'(not (= {p} {q}))', f'(= {rq} (+ {r} 1))',
                f'(>= {rp} (+ {q} {r}))']
        out.append(two_of(lits, rng))
    if rng.random() < 0.3:
        # reads strictly decreasing along the indices, the first and the last
        # index equal by arithmetic only: unsatisfiable through congruence
        for i in range(n - 1):
            out.append(f'(assert (> (select {arr} {ks[i]}) (select {arr} {ks[i + 1]})))')
        out.append(f'(assert (and (<= {ks[0]} {ks[-1]}) (<= {ks[-1]} {ks[0]})))')
    arrays = ['a'] + [f'b{i}' for i in range(0, n, 2)]
    terms = ks + arrays + [f'(select {x} {k})' for x in ('a', arr) for k in ks]
    return out, terms


def gen_addr(n, rng):
    out = ['(set-logic QF_UFLRA)', '(declare-fun base (Real) Real)', '(declare-fun pc () Real)']
    addrs = [f'a{i}' for i in range(n)]
    out += [f'(declare-fun {a} () Real)' for a in addrs]
    # behind the entry guard, as an unrolling's first step: no preprocessing
    # substitutes them away
    out.append(f'(assert (=> (= pc 0) (and {" ".join(f"(= {a} (base {a}))" for a in addrs)})))')
    out.append('(assert (or (= pc 0) (= pc 1)))')
    steps = max(2, n // 4)
    vs = [f'v{i}' for i in range(steps + 1)]
    out += [f'(declare-fun {v} () Real)' for v in vs]
    out.append(f'(assert (= {vs[0]} 0))')
    out.append(f'(assert (=> (= pc 1) (< {vs[0]} 0)))')
    for i in range(steps):
        a, b = rng.sample(addrs, 2)
        out.append(f'(assert (ite (= (base {a}) (base {b})) (= {vs[i + 1]} (+ {vs[i]} 1)) (= {vs[i + 1]} {vs[i]})))')
    for _ in range(n // 4):
        a, b, c = rng.sample(addrs, 3)
        lits = [f'(= (base {a}) (base {b}))', f'(< {vs[rng.randrange(steps + 1)]} {rng.randrange(steps)})',
                f'(not (= {a} {c}))', f'(= pc {rng.randrange(2, 20)})']
        out.append(two_of(lits, rng))
    if rng.random() < 0.3:
        for i in range(n - 1):
            out.append(f'(assert (< {addrs[i]} {addrs[i + 1]}))')
        out.append(f'(assert (= (base {addrs[0]}) (base (base {addrs[-1]}))))')
    terms = addrs + vs + [f'(base {a})' for a in addrs]
    return out, terms


def gen_guards(n, rng):
    out = ['(set-logic QF_UFLIA)', '(declare-fun h (Int Int) Int)']
    xs = [f'x{i}' for i in range(n)]
    out += [f'(declare-fun {x} () Int)' for x in xs]
    apps = []
    for _ in range(3 * n):
        kind = rng.randrange(3)
        x, y, z = rng.sample(xs, 3)
        c = rng.choice([0, 1, 10000, 2 ** 16])
        if kind == 0:
            out.append(f'(assert (=> (<= {x} {c}) (not (= (+ {y} {rng.randrange(1, 5)}) {x}))))')
        elif kind == 1:
            app = f'(h {x} {rng.randrange(4)})'
            apps.append(app)
            out.append(f'(assert (not (= {rng.randrange(1, 1000)} {app})))')
        else:
            app = f'(h {y} {z})'
            apps.append(app)
            out.append(f'(assert (or (<= {app} {x}) (= {app} (+ {z} {rng.randrange(3)}))))')
    for i in range(n - 1):
        out.append(f'(assert (>= (h {xs[i]} 0) (+ (h {xs[i + 1]} 0) 1)))')
        apps.append(f'(h {xs[i]} 0)')
    if rng.random() < 0.3:
        # the chain decreases, yet its ends are one argument
        out.append(f'(assert (= {xs[0]} {xs[-1]}))')
    terms = xs + sorted(set(apps))
    return out, terms


def gen_tags(n, rng):
    out = ['(set-logic QF_UFLIA)', '(declare-fun tag (Int) Int)', '(declare-fun len (Int) Int)']
    objs = [f'o{i}' for i in range(n)]
    out += [f'(declare-fun {o} () Int)' for o in objs]
    kinds = [rng.randrange(1, 50) for _ in range(max(3, n // 6))]
    for o in objs:
        out.append(f'(assert (<= 0 (len {o})))')
        out.append(f'(assert (or (= (tag {o}) {kinds[0]}) (= (tag {o}) {rng.choice(kinds[1:])})))')
    for _ in range(n):
        p, q = rng.sample(objs, 2)
        lits = [f'(= (tag {p}) (tag {q}))', f'(< (+ (len {p}) (len {q})) {rng.randrange(10)})',
                f'(not (= {p} {q}))', f'(<= (len {p}) {rng.choice(kinds)})']
        out.append(two_of(lits, rng))
    if rng.random() < 0.3:
        # two tags apart while arithmetic makes their objects one
        p, q = objs[0], objs[1]
        out.append(f'(assert (not (= (tag {p}) (tag {q}))))')
        out.append(f'(assert (<= {p} {q}))')
        out.append(f'(assert (<= (+ {q} (len {p})) {p}))')
        out.append(f'(assert (<= (len {p}) 0))')
    terms = objs + [f'({f} {o})' for f in ('tag', 'len') for o in objs]
    return out, terms


def gen_types(n, rng):
    out = ['(set-logic QF_UFLIA)', '(declare-fun typeof (Int) Int)', '(declare-fun is (Int Int) Int)']
    objs = [f'o{i}' for i in range(n)]
    out += [f'(declare-fun {o} () Int)' for o in objs]
    codes = rng.sample(range(1, 4 * n), max(3, n // 2))
    for o in objs:
        out.append(f'(assert (<= 0 {o} {n // 2}))')
        # a type a code above or below another object's, never named as one
        p, step = rng.choice(objs), rng.choice(['1', '(- 1)', '2'])
        out.append(f'(assert (or (= (typeof {o}) (+ (typeof {p}) {step})) '
                   f'(= (typeof {o}) (+ {o} {rng.choice(codes)}))))')
    for _ in range(n):
        p, q = rng.sample(objs, 2)
        k = rng.choice(codes)
        lits = [f'(= (is {p} {k}) 1)', f'(= (is {q} {k}) 0)', f'(= (typeof {p}) (typeof {q}))',
                f'(not (= {p} {q}))', f'(< (typeof {p}) {rng.choice(codes)})']
        rng.shuffle(lits)
        out.append(f'(assert (or {" ".join(lits[:3])}))')
    if rng.random() < 0.3:
        # one object tested both ways while arithmetic makes it another
        p, q = objs[0], objs[1]
        k = codes[0]
        out.append(f'(assert (= (is {p} {k}) 1))')
        out.append(f'(assert (= (is {q} {k}) 0))')
        out.append(f'(assert (<= {p} {q}))')
        out.append(f'(assert (<= {q} {p}))')
    terms = objs + [f'(typeof {o})' for o in objs] + sorted({f'(is {o} {k})' for o in objs[:2] for k in codes[:2]})
    return out, terms


def gen_ites(n, rng):
    out = ['(set-logic QF_UFLIA)', '(declare-fun f (Int) Int)', '(declare-fun g (Int Int) Int)',
           '(declare-fun p (Int) Bool)']
    inputs = [f'i{k}' for k in range(3)]
    out += [f'(declare-fun {x} () Int)' for x in inputs]
    bug = rng.randrange(n) if rng.random() < 0.3 else -1
    for v in 'ab':
        out += [f'(declare-fun {v}{k} () Int)' for k in range(n + 2)]
        out.append(f'(assert (= {v}0 {inputs[0]}))')
        out.append(f'(assert (= {v}1 (f {inputs[1]})))')
    for k in range(1, n + 1):
        x, c, d = rng.choice(inputs), rng.randint(-3, 3), rng.randint(1, 3)
        c = str(c) if c >= 0 else f'(- {-c})'
        shape, test = rng.randrange(4), rng.randrange(3)
        e = d + 1 if k == bug else d
        for v in 'ab':
            cur, prev = f'{v}{k}', f'{v}{k - 1}'
            cond = [f'(< (f {cur}) (+ {prev} {c}))', f'(= (g {cur} {prev}) {x})', f'(p {cur})'][test]
            if shape == 0:
                rhs = (f'(ite {cond} (+ (f {cur}) {d}) (+ (f {prev}) {d}))' if v == 'a'
                       else f'(+ (f (ite {cond} {cur} {prev})) {e})')
            elif shape == 1:
                rhs = (f'(ite {cond} (g {cur} {x}) (g {prev} {x}))' if v == 'a'
                       else f'(g (ite (not {cond}) {prev} {cur}) {x})')
            elif shape == 2:
                rhs = (f'(ite {cond} (+ {cur} {prev}) (- {cur} {x}))' if v == 'a'
                       else f'(+ {cur} (ite {cond} {prev} (- {e - d} {x})))')
            else:
                inner = f'(> (f {prev}) {c})'
                rhs = (f'(ite {cond} (ite {inner} (f {cur}) {prev}) {prev})' if v == 'a'
                       else f'(ite (and {cond} {inner}) (f (+ {cur} {e - d})) {prev})')
            out.append(f'(assert (= {v}{k + 1} {rhs}))')
    out.append(f'(assert (not (= a{n + 1} b{n + 1})))')
    terms = inputs + [f'{v}{n + 1}' for v in 'ab']
    return out, terms


GENERATORS = {'uflia': gen_uflia, 'auflia': gen_auflia, 'addr': gen_addr, 'guards': gen_guards, 'tags': gen_tags, 'types': gen_types, 'ites': gen_ites}


def main():
    values = len(sys.argv) == 5 and sys.argv[4] == 'values'
    if len(sys.argv) != 4 + values or sys.argv[1] not in GENERATORS:
        sys.exit(__doc__)
    n, rng = int(sys.argv[2]), random.Random(int(sys.argv[3]))
    lines, terms = GENERATORS[sys.argv[1]](n, rng)
    if values:
        lines = ['(set-option :produce-models true)'] + lines
    lines.append('(check-sat)')
    if values:
        lines.append(f'(get-value ({" ".join(terms)}))')
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
