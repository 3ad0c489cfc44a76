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
          the last index equal (QF_AUFLIA).
SEED picks the clauses; most instances are satisfiable, some not. With
"values" the script asks for models and ends with a get-value of every
variable, application and read it has.
"""
import random
import sys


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
        rng.shuffle(lits)
        out.append(f'(assert (or {" ".join(lits[:2])}))')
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
        rng.shuffle(lits)
        out.append(f'(assert (or {" ".join(lits[:2])}))')
    if rng.random() < 0.3:
        # reads strictly decreasing along the indices, the first and the last
        # index equal by arithmetic only: unsatisfiable through congruence
        for i in range(n - 1):
            out.append(f'(assert (> (select {arr} {ks[i]}) (select {arr} {ks[i + 1]})))')
        out.append(f'(assert (and (<= {ks[0]} {ks[-1]}) (<= {ks[-1]} {ks[0]})))')
    arrays = ['a'] + [f'b{i}' for i in range(0, n, 2)]
    terms = ks + arrays + [f'(select {x} {k})' for x in ('a', arr) for k in ks]
    return out, terms


def main():
    values = len(sys.argv) == 5 and sys.argv[4] == 'values'
    if len(sys.argv) != 4 + values or sys.argv[1] not in ('uflia', 'auflia'):
        sys.exit(__doc__)
    n, rng = int(sys.argv[2]), random.Random(int(sys.argv[3]))
    lines, terms = gen_uflia(n, rng) if sys.argv[1] == 'uflia' else gen_auflia(n, rng)
    if values:
        lines = ['(set-option :produce-models true)'] + lines
    lines.append('(check-sat)')
    if values:
        lines.append(f'(get-value ({" ".join(terms)}))')
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
