#!/usr/bin/env python3
"""Generates random array scripts: gen_arr.py LOGIC SEED [--const-reads-only] [--small-indices].

LOGIC is AX (arrays over the uninterpreted sorts I and E), AUFLIA (arrays
from Int to Int, with numerals, sums of indices, an uninterpreted function and
constant arrays), ABV (arrays from 4-bit to 4-bit vectors, with numerals,
bit-vector arithmetic on indices and elements, and constant arrays) or ABV1
(the same over 1-bit vectors, where writes can cover every index). Atoms equate and compare arrays built from variables,
stores and if-then-else, reads of them, and indices. With --const-reads-only a
constant array occurs only as the array of a read. With --small-indices
(AUFLIA) every index variable lies in 0..2, so that index terms often take
equal values that only arithmetic knows of.
"""
import random
import sys


def gen(seed, logic, const_reads_only=False, small_indices=False):
    r = random.Random(seed)
    bv = logic in ('ABV', 'ABV1')
    width = 1 if logic == 'ABV1' else 4
    ints = logic == 'AUFLIA' or bv
    I = f'(_ BitVec {width})' if bv else 'Int' if ints else 'I'
    E = I if bv else 'Int' if ints else 'E'
    A = f'(Array {I} {E})'
    out = [f'(set-logic QF_{"ABV" if bv else "AUFLIA" if ints else "AX"})']
    if not ints:
        out += ['(declare-sort I 0)', '(declare-sort E 0)']
    arrs = [f'a{k}' for k in range(r.randint(2, 4))]
    idx = [f'i{k}' for k in range(r.randint(2, 4))]
    els = [f'e{k}' for k in range(r.randint(1, 3))]
    for a in arrs:
        out.append(f'(declare-fun {a} () {A})')
    for i in idx:
        out.append(f'(declare-fun {i} () {I})')
    for e in els:
        out.append(f'(declare-fun {e} () {E})')
    uf = ints and not bv and r.random() < 0.5

    def num():
        return f'(_ bv{r.randint(0, 15) % (1 << width)} {width})' if bv else str(r.randint(0, 3))

    def plus(x, d):
        if bv:
            op = r.choice(['bvadd', 'bvmul', 'bvxor', 'bvlshr'])
            return f'({op} {x} {num()})'
        return f'(+ {x} {r.randint(1, 2)})'

    if uf:
        out.append('(declare-fun f (Int) Int)')
    if small_indices and ints and not bv:
        for i in idx:
            out.append(f'(assert (and (<= 0 {i}) (<= {i} 2)))')

    def index(d):
        if ints and r.random() < 0.3:
            return num()
        if ints and d > 0 and r.random() < 0.2:
            return plus(index(d - 1), d)
        return r.choice(idx)

    def const():
        return f'((as const {A}) {num() if bv else r.randint(0, 2)})'

    def arr(d):
        if d > 0 and r.random() < 0.5:
            return f'(store {arr(d - 1)} {index(d - 1)} {elem(d - 1)})'
        if ints and not const_reads_only and r.random() < 0.1:
            return const()
        if d > 0 and r.random() < 0.1:
            return f'(ite {atom(d - 1)} {arr(d - 1)} {arr(d - 1)})'
        return r.choice(arrs)

    def elem(d):
        if d > 0 and r.random() < 0.5:
            base = const() if ints and const_reads_only and r.random() < 0.15 else arr(d - 1)
            return f'(select {base} {index(d - 1)})'
        if uf and d > 0 and r.random() < 0.15:
            return f'(f {elem(d - 1)})'
        if bv and d > 0 and r.random() < 0.15:
            return plus(elem(d - 1), d)
        if ints and r.random() < 0.3:
            return num()
        return r.choice(els)

    def atom(d):
        k = r.random()
        if k < 0.35:
            s = f'(= {arr(d)} {arr(d)})'
        elif k < 0.7:
            s = f'(= {elem(d)} {elem(d)})'
        elif k < 0.85:
            s = f'(= {index(d)} {index(d)})'
        elif bv:
            s = f'({r.choice(["bvule", "bvslt"])} {elem(d)} {elem(d)})'
        elif ints:
            s = f'(<= {elem(d)} {elem(d)})'
        else:
            s = f'(= {elem(d)} {elem(d)})'
        return f'(not {s})' if r.random() < 0.4 else s

    for _ in range(r.randint(1, 5)):
        if r.random() < 0.3:
            out.append(f'(assert (or {atom(3)} {atom(3)}))')
        else:
            out.append(f'(assert {atom(3)})')
    return '\n'.join(out) + '\n'


if __name__ == '__main__':
    flags = sys.argv[3:]
    sys.stdout.write(gen(int(sys.argv[2]), sys.argv[1], '--const-reads-only' in flags, '--small-indices' in flags))
