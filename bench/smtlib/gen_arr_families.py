#!/usr/bin/env python3
"""Generates scalable array benchmarks: gen_arr_families.py FAMILY N LOGIC [sat]
[at P Q].

FAMILY is swap (N element swaps undone in reverse order must give the array
back), swaporder (N swaps applied to two copies of an array, the two stores of
each swap in the other order on the second copy, must give equal arrays; with
"sat" the middle swap of the second copy is a store of one element), storecomm (N stores at pairwise distinct indices in two orders give
the same array), storeread (as storecomm, storing elements read from a
second array), ext (two store chains over equal arrays with the same
indices and elements are equal) or storenum (N stores at the numerals 1..N
in two shuffled orders, one of them storing again at index 1 what is there,
both with a store at a variable index in the middle that the numerals on
either side do not pass; with "sat" one chain leaves out index N) or
swapmem (two sequences of N bytes at two 32-bit addresses swapped twice in
place, byte by byte with three exclusive-ors of the two bytes read and three
stores, must give the memory back when the sequences do not overlap; with
"sat" they may overlap (N >= 2), and the memory may come out changed;
with "at P Q" the two addresses are pinned to the numerals P and Q by
assertions, as a pinned copy of a real file would be, and the addresses
decide the answer ("sat" is left out): sat exactly when the sequences
overlap in part, 0 < (Q - P) mod 2^32 < N or 0 < (P - Q) mod 2^32 < N;
unsat when they are N or more apart or start at one address, where each
byte is swapped with itself and keeps its value: "at 11 0" and "at 5 0"
with N = 22 are sat, "at 30 0" and "at 7 7" unsat), or readbound
(N stores of elements 0..3 at integer indices 0..N over an array whose
elements at 0..N are at most 3; N/2 reads of the result at distinct indices
must sum past 3 each; with "sat" they reach 3 each; AUFLIA only; N=8: ours
15 s at the median of 7 seeds, z3 1 s (0.3 s at its default seed); N=10:
ours past 30 s, z3 1 s), or constring (N arrays b0..b(N-1) over four-bit
indices and elements, each written once at its own index with its own element
c_j and either equal, so written, to the constant array of the next element
or equal to the next array written the same way; the arrays pairwise
distinct, the elements too; the answer is unsat by a read of every array at an
index none writes, each array holding its own element there, and "sat" leaves
the reads out; ABV only: the constant arrays of several elements in one class
through the writes are compared by lemmas whose equalities of arrays the search
sets false, each such disequality an extensionality lemma: N=6 sat took 12 s,
z3 0.06 s).
Each asserts the negation, so the answer is
unsat; with a trailing "sat" the last step is perturbed and the answer is
sat. LOGIC is AX (uninterpreted index and element sorts) or ABV (32-bit
vectors); storenum takes AUFLIA (integer indices) or ABV, swapmem ABV only
(bytes at 32-bit addresses).

gen_arr_families.py pin FILE NAME=VALUE... prints the script FILE with
(assert (= NAME (_ bvVALUE W))) for each pair before its first (check-sat),
W the width of NAME's declared bit-vector sort, without the file's status
and without the commands after that check: a real file with its addresses pinned, as the pinned
swapmem family is made ("pin swapmem022se.smt2 start1=11 start2=0").
A folder of such files, measured with bench_real.py --dir FOLDER --baseline
OLD-SOLVER, gives the ratios to z3 and to the older build in one run.
"""
import random
import re
import sys


def gen(family, n, logic, sat=False, at_addresses=None):
    bv = logic == 'ABV'
    out = [f'(set-logic QF_{logic})']
    if bv:
        I = E = '(_ BitVec 32)'
    elif logic == 'AUFLIA':
        I = E = 'Int'
    else:
        out += ['(declare-sort I 0)', '(declare-sort E 0)']
        I, E = 'I', 'E'
    A = f'(Array {I} {E})'

    def decl(name, sort):
        out.append(f'(declare-fun {name} () {sort})')

    if family == 'constring':
        I = '(_ BitVec 4)'
        A = f'(Array {I} {I})'
        for j in range(n):
            decl(f'b{j}', A)
            decl(f'x{j}', I)
            decl(f'c{j}', I)
        for j in range(n):
            k = (j + 1) % n
            out.append(f'(assert (or (= (store b{j} x{j} c{j}) ((as const {A}) c{k})) '
                       f'(= b{j} (store b{k} x{k} c{j}))))')
        out.append('(assert (distinct ' + ' '.join(f'b{j}' for j in range(n)) + '))')
        out.append('(assert (distinct ' + ' '.join(f'c{j}' for j in range(n)) + '))')
        if not sat:
            decl('z', I)
            for j in range(n):
                out.append(f'(assert (distinct z x{j}))')
                out.append(f'(assert (= (select b{j} z) c{j}))')
        out += ['(check-sat)', '(exit)']
        return '\n'.join(out) + '\n'
    if family == 'swapmem':
        A = '(Array (_ BitVec 32) (_ BitVec 8))'
    decl('a', A)
    if family == 'swapmem':
        decl('p', I)
        decl('q', I)
        if at_addresses:
            for name, address in zip('pq', at_addresses):
                out.append(f'(assert (= {name} (_ bv{address} 32)))')

        def at(base, k):
            return f'(bvadd {base} (_ bv{k} 32))'
        x = 'a'
        for step in range(2 * n):
            i, j = at('p', step % n), at('q', step % n)
            # u ^= v; v ^= u; u ^= v on the two bytes read once
            u, v = f'(select {x} {i})', f'(select {x} {j})'
            u1 = f'(bvxor {u} {v})'
            v1 = f'(bvxor {v} {u1})'
            u2 = f'(bvxor {u1} {v1})'
            decl(f'm{step}', A)
            out.append(f'(assert (= m{step} (store (store (store {x} {i} {u1}) {j} {v1}) {i} {u2})))')
            x = f'm{step}'
        if not sat and not at_addresses:
            # q - p in [n, 2^32 - n]: no address of one sequence is one of the other
            d = '(bvsub q p)'
            out.append(f'(assert (and (bvuge {d} (_ bv{n} 32)) (bvule {d} (bvneg (_ bv{n} 32)))))')
        out.append(f'(assert (not (= {x} a)))')
    elif family == 'swap':
        for k in range(n):
            decl(f'i{k}', I)
            decl(f'j{k}', I)

        def swap(x, i, j):
            return f'(store (store {x} {i} (select {x} {j})) {j} (select {x} {i}))'
        x = 'a'
        for k in range(n):
            decl(f's{k}', A)
            out.append(f'(assert (= s{k} {swap(x, f"i{k}", f"j{k}")}))')
            x = f's{k}'
        for k in reversed(range(n)):
            decl(f'u{k}', A)
            i, j = (f'i{k}', f'j{k}') if not (sat and k == 0) else (f'i{k}', f'i{k}')
            out.append(f'(assert (= u{k} {swap(x, i, j)}))')
            x = f'u{k}'
        if sat:
            out.append('(assert (not (= i0 j0)))')
        out.append(f'(assert (not (= {x} a)))')
    elif family == 'swaporder':
        # the same n swaps over n + 1 indices on two copies of a, each swap's
        # two stores in the other order on the second copy; index pairs drawn
        # by a generator seeded with n, a swap sharing an index with the one
        # before now and then (its store at that index then overwrites the
        # earlier one, which the simplifier folds on one copy only)
        rnd = random.Random(n)
        m = n + 1
        for k in range(m):
            decl(f'i{k}', I)
        pairs = []
        for k in range(n):
            i, j = rnd.sample(range(m), 2)
            if pairs and rnd.random() < 0.3:
                i = pairs[-1][1]
                j = rnd.choice([x for x in range(m) if x != i])
            pairs.append((i, j))

        def swap(x, i, j):
            return f'(store (store {x} i{i} (select {x} i{j})) i{j} (select {x} i{i}))'
        x = y = 'a'
        for k, (i, j) in enumerate(pairs):
            decl(f'x{k}', A)
            decl(f'y{k}', A)
            # with sat, the middle swap of the second copy stores one element twice
            jy = i if sat and k == n // 2 else j
            out.append(f'(assert (= x{k} {swap(x, i, j)}))')
            out.append(f'(assert (= y{k} {swap(y, jy, i)}))')
            x, y = f'x{k}', f'y{k}'
        if sat:
            out.append(f'(assert (not (= i{pairs[n // 2][0]} i{pairs[n // 2][1]})))')
        out.append(f'(assert (not (= {x} {y})))')
    elif family in ('storecomm', 'storeread'):
        if family == 'storeread':
            decl('b', A)
        for k in range(n):
            decl(f'i{k}', I)
            decl(f'e{k}', E if family == 'storecomm' else I)
        out.append('(assert (distinct %s))' % ' '.join(f'i{k}' for k in range(n - (1 if sat else 0))))

        def elem(k):
            return f'e{k}' if family == 'storecomm' else f'(select b e{k})'
        x = y = 'a'
        for k in range(n):
            x = f'(store {x} i{k} {elem(k)})'
        for k in reversed(range(n)):
            y = f'(store {y} i{k} {elem(k)})'
        out.append(f'(assert (not (= {x} {y})))')
    elif family == 'readbound':
        # N stores of values 0..3 at indices 0..N over a, whose elements at
        # 0..N are at most 3 too: N/2 reads at distinct indices of the last
        # array cannot sum past 3 each. Every read is compared through the
        # whole chain, so the read-over-write lemmas and the equalities
        # between reads they make meet arithmetic over the same reads.
        m = max(1, n // 2)
        for k in range(n):
            decl(f'i{k}', I)
            decl(f'v{k}', E)
        for k in range(m):
            decl(f'j{k}', I)
        x = 'a'
        for k in range(n):
            x = f'(store {x} i{k} v{k})'
        out.append(f'(define-fun b () {A} {x})')
        for k in range(n):
            out.append(f'(assert (and (<= 0 i{k}) (<= i{k} {n}) (<= 0 v{k}) (<= v{k} 3)))')
        for k in range(m):
            out.append(f'(assert (and (<= 0 j{k}) (<= j{k} {n})))')
        if m > 1:
            out.append('(assert (distinct ' + ' '.join(f'j{k}' for k in range(m)) + '))')
        reads = ' '.join(f'(select b j{k})' for k in range(m))
        out.append(f'(assert (> (+ 0 {reads}) {3 * m - (1 if sat else 0)}))')
        out.append('(assert (and ' + ' '.join(f'(<= (select a {k}) 3)' for k in range(n + 1)) + '))')
    elif family == 'storenum':
        rnd = random.Random(n)
        decl('i', I)
        decl('ei', E)
        for k in range(1, n + 1):
            decl(f'e{k}', E)

        def num(k):
            return f'(_ bv{k} 32)' if bv else str(k)

        def chain(low, high, again):
            x = 'a'
            for k in rnd.sample(low, len(low)):
                x = f'(store {x} {num(k)} e{k})'
            x = f'(store {x} i ei)'
            for k in rnd.sample(high, len(high)):
                x = f'(store {x} {num(k)} e{k})'
            return f'(store {x} {num(1)} e1)' if again else x
        low, high = list(range(1, n // 2 + 1)), list(range(n // 2 + 1, n + 1))
        # the store again at 1 goes over the one at i: they must differ
        out.append(f'(assert (not (= i {num(1)})))')
        x = chain(low, high[:-1] if sat else high, True)
        y = chain(low, high, False)
        if sat:
            # index n is above the store at i on one chain only
            out.append(f'(assert (not (= i {num(n)})))')
        out.append(f'(assert (not (= {x} {y})))')
    else:
        decl('b', A)
        for k in range(n):
            decl(f'i{k}', I)
            decl(f'e{k}', E)
        x, y = 'a', 'b'
        for k in range(n):
            decl(f'x{k}', A)
            decl(f'y{k}', A)
            out.append(f'(assert (= x{k} (store {x} i{k} e{k})))')
            out.append(f'(assert (= y{k} (store {y} i{k} e{k})))')
            x, y = f'x{k}', f'y{k}'
        if not sat:
            out.append('(assert (= a b))')
        out.append(f'(assert (not (= {x} {y})))')
    out.append('(check-sat)')
    out.append('(exit)')
    return '\n'.join(out) + '\n'


def pin(path, pairs):
    text = open(path).read()
    cut = text.index('(check-sat)')
    lines = []
    for pair in pairs:
        name, value = pair.split('=')
        width = re.search(r'\(declare-fun %s \(\) \(_ BitVec (\d+)\)\)' % re.escape(name), text).group(1)
        lines.append(f'(assert (= {name} (_ bv{value} {width})))')
    # the file's status holds for it unpinned, not for the pinned copy
    head = re.sub(r'\(set-info :status \w+\)\n?', '', text[:cut])
    return head + '\n'.join(lines) + '\n(check-sat)\n(exit)\n'


if __name__ == '__main__':
    if sys.argv[1] == 'pin':
        sys.stdout.write(pin(sys.argv[2], sys.argv[3:]))
        sys.exit(0)
    rest = sys.argv[4:]
    at_addresses = None
    if 'at' in rest:
        k = rest.index('at')
        at_addresses = (int(rest[k + 1]), int(rest[k + 2]))
        rest = rest[:k] + rest[k + 3:]
    sys.stdout.write(gen(sys.argv[1], int(sys.argv[2]), sys.argv[3], rest == ['sat'], at_addresses))
