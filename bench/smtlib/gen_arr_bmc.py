#!/usr/bin/env python3
"""Generates bounded model checking unrollings of a ticket lock over arrays:
gen_arr_bmc.py STEPS [sat] [SEED].

Processes are integers; the array pc maps a process to its location (0 idle,
1 waiting, 2 critical) and tk to its ticket; next and serving are counters.
Each step moves one of the two processes p and q (an integer variable equal
to one of them) or stutters, as a
disjunction of guarded updates whose frame conditions equate the arrays and
counters of consecutive steps, the shape of the unrolled transition systems
of the verification benchmarks (QF_AUFLIA). The query asks whether two
distinct processes p and q are both critical at some step. The lock is safe,
so the answer is unsat; with "sat" a waiting process may also enter when its
ticket is the one after the serving one, and the answer is sat from five
steps on. SEED shuffles the order of the step disjuncts.
"""
import random
import sys


def gen(steps, sat=False, seed=0):
    rnd = random.Random(seed)
    out = ['(set-logic QF_AUFLIA)']
    A = '(Array Int Int)'

    def decl(name, sort):
        out.append(f'(declare-fun {name} () {sort})')

    decl('p', 'Int')
    decl('q', 'Int')
    for k in range(steps + 1):
        decl(f'pc{k}', A)
        decl(f'tk{k}', A)
        decl(f'nx{k}', 'Int')
        decl(f'sv{k}', 'Int')
    for k in range(steps):
        decl(f'm{k}', 'Int')
    out.append('(assert (not (= p q)))')
    out.append('(assert (and (= (select pc0 p) 0) (= (select pc0 q) 0) (= nx0 sv0)))')
    for k in range(steps):
        a, b = f'pc{k}', f'pc{k + 1}'
        t, u = f'tk{k}', f'tk{k + 1}'
        m = f'm{k}'
        loc = f'(select {a} {m})'
        keep_t = f'(= {u} {t})'
        keep_n = f'(= nx{k + 1} nx{k})'
        keep_s = f'(= sv{k + 1} sv{k})'
        take = (f'(and (= {loc} 0) (= {b} (store {a} {m} 1)) (= {u} (store {t} {m} nx{k})) '
                f'(= nx{k + 1} (+ nx{k} 1)) {keep_s})')
        guard = f'(= (select {t} {m}) sv{k})'
        if sat:
            guard = f'(or {guard} (= (select {t} {m}) (+ sv{k} 1)))'
        enter = f'(and (= {loc} 1) {guard} (= {b} (store {a} {m} 2)) {keep_t} {keep_n} {keep_s})'
        leave = (f'(and (= {loc} 2) (= {b} (store {a} {m} 0)) {keep_t} {keep_n} '
                 f'(= sv{k + 1} (+ sv{k} 1)))')
        stutter = f'(and (= {b} {a}) {keep_t} {keep_n} {keep_s})'
        cases = [take, enter, leave, stutter]
        rnd.shuffle(cases)
        out.append(f'(assert (or (= {m} p) (= {m} q)))')
        out.append(f'(assert (or {" ".join(cases)}))')
    bad = ' '.join(f'(and (= (select pc{k} p) 2) (= (select pc{k} q) 2))' for k in range(steps + 1))
    out.append(f'(assert (or {bad}))')
    out.append('(check-sat)')
    out.append('(exit)')
    return '\n'.join(out) + '\n'


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit('usage: gen_arr_bmc.py STEPS [sat] [SEED]')
    rest = sys.argv[2:]
    is_sat = 'sat' in rest
    nums = [int(x) for x in rest if x != 'sat']
    sys.stdout.write(gen(int(sys.argv[1]), is_sat, nums[0] if nums else 0))
