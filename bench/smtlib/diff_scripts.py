#!/usr/bin/env python3
"""Random scripts of floating point, of wide bit-vectors with arrays and
uninterpreted functions, and of the incremental commands, run through
smtlib-solve and judged against z3 and cvc5.

usage: diff_scripts.py run FAMILY... [-n N] [-s SEED] [-t S] [-o DIR] [--solver PATH]
       diff_scripts.py gen FAMILY SEED
       diff_scripts.py check FILE [--solver PATH]     judge one script again
       diff_scripts.py reduce FILE [--solver PATH]    shrink a failing script

Families:
  fp    QF_FP/QF_BVFP/QF_FPLRA: conversions between formats, from reals,
        from signed and unsigned bit-vectors and from bit patterns, guarded
        fp.to_ubv/fp.to_sbv/fp.to_real, min/max of zeros, rem, fma, sqrt,
        roundToIntegral, special values, fp.eq beside =, rounding-mode
        variables
  abv   QF_AUFBV at widths 1-256: arrays of words, functions over words,
        division and remainder by zero, signed operators, rotations, shifts,
        extract/concat chains, comparisons
  fpv   get-value on ground floating-point terms of the same operators and
        conversions: the values the solver folds them to
  inc   the incremental interface over integers and words: nested push/pop,
        check-sat-assuming with literals, declarations after a check,
        get-value on terms, get-model after pop, reset-assertions, named
        assertions with get-unsat-core, :global-declarations

Every check's answer must agree with z3 and cvc5 (where the two disagree the
check is left out); every model is written as define-funs in place of the
declarations, the assertions in force and the assumptions asserted under it
and z3 must find it satisfiable; every get-value answer is asserted beside
the model too; every unsat core (with the unnamed assertions and the
assumptions) must be unsatisfiable for z3. Failing scripts are kept in DIR.
The last line gives the findings.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fuzz_smt import OPTION_POOL, parse_all, replace, show  # noqa: E402

# ---------------------------------------------------------------- generation


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.vars = {}      # sort text -> names
        self.cmds = []
        self.n = 0

    def pick(self, xs):
        return self.r.choice(xs)

    def chance(self, p):
        return self.r.random() < p

    def fresh(self, prefix, sort):
        self.n += 1
        name = '%s%d' % (prefix, self.n)
        self.vars.setdefault(sort, []).append(name)
        return name

    # a Boolean combination of the family's atoms
    def formula(self, d):
        if d <= 0 or self.chance(0.6):
            return self.atom(2)
        op = self.pick(['and', 'or', '=>', 'xor', 'not'])
        if op == 'not':
            return '(not %s)' % self.formula(d - 1)
        return '(%s %s %s)' % (op, self.formula(d - 1), self.formula(d - 1))

    def declare(self, prefix, sort):
        name = self.fresh(prefix, sort)
        self.cmds.append('(declare-fun %s () %s)' % (name, sort))
        return name

    def var(self, prefix, sort):
        vs = self.vars.get(sort)
        if not vs or self.chance(0.15):
            return self.declare(prefix, sort)
        return self.pick(vs)


# -- floating point

# (2 3) is left out: z3 and cvc5 each get some of its sums and fused
# multiply-adds wrong, so neither judges it
FORMATS = [(3, 5), (4, 4), (5, 11), (8, 24)]
MODES = ['RNE', 'RNA', 'RTP', 'RTN', 'RTZ', 'roundNearestTiesToEven', 'roundTowardZero']


def fsort(f):
    return '(_ FloatingPoint %d %d)' % f


class FpGen(Gen):
    def __init__(self, seed):
        super().__init__(seed)
        self.formats = self.r.sample(FORMATS, self.r.choice([1, 2]))
        self.reals = self.chance(0.3)

    def rm(self):
        if self.chance(0.3):
            return self.var('r', 'RoundingMode')
        return self.pick(MODES)

    def real_const(self):
        k = self.r.random()
        if k < 0.3:
            return '%d.0' % self.r.randint(0, 40)
        if k < 0.6:
            return '%d.%s' % (self.r.randint(0, 9), ''.join(self.pick('0123456789') for _ in range(self.r.randint(1, 3))))
        if k < 0.85:
            return '(/ %d.0 %d.0)' % (self.r.randint(1, 200), self.r.randint(1, 64))
        return '(- %d.%d)' % (self.r.randint(0, 20), self.r.randint(0, 9))

    def fp_const(self, f):
        e, s = f
        k = self.r.random()
        if k < 0.25:
            return self.pick(['(_ +zero %d %d)', '(_ -zero %d %d)', '(_ +oo %d %d)', '(_ -oo %d %d)',
                              '(_ NaN %d %d)']) % f
        if k < 0.55:
            bits = [self.r.randint(0, 1) for _ in range(e + s)]
            if self.chance(0.4):   # subnormal or near it
                for i in range(1, e + 1):
                    bits[i] = 0
                bits[e] = self.r.randint(0, 1)
            b = ''.join(map(str, bits))
            return '(fp #b%s #b%s #b%s)' % (b[0], b[1:e + 1], b[e + 1:])
        if k < 0.8:
            return '((_ to_fp %d %d) %s %s)' % (e, s, self.rm(), self.real_const())
        w = e + s
        return '((_ to_fp %d %d) #b%s)' % (e, s, ''.join(str(self.r.randint(0, 1)) for _ in range(w)))

    def bv_leaf(self, w):
        if self.chance(0.5):
            return '(_ bv%d %d)' % (self.r.randrange(1 << w), w)
        return self.var('b', '(_ BitVec %d)' % w)

    def real_term(self, d):
        if d <= 0 or self.chance(0.3):
            if self.reals and self.chance(0.5):
                return self.var('q', 'Real')
            return self.real_const()
        k = self.r.random()
        if k < 0.5:
            f = self.pick(self.formats)
            x = self.fp_term(f, d - 1)
            return '(ite (or (fp.isNaN %s) (fp.isInfinite %s)) %s (fp.to_real %s))' % (x, x, self.real_const(), x)
        if k < 0.75:
            return '(+ %s %s)' % (self.real_term(d - 1), self.real_term(d - 1))
        return '(* %s %s)' % (self.real_const(), self.real_term(d - 1))

    def fp_term(self, f, d):
        e, s = f
        if d <= 0 or self.chance(0.2):
            return self.var('x', fsort(f)) if self.chance(0.7) else self.fp_const(f)
        k = self.r.randrange(20)
        a = lambda: self.fp_term(f, d - 1)
        if k < 4:
            return '(%s %s %s %s)' % (self.pick(['fp.add', 'fp.sub', 'fp.mul', 'fp.div']), self.rm(), a(), a())
        if k == 4:
            return '(fp.fma %s %s %s %s)' % (self.rm(), a(), a(), a())
        if k == 5:
            return '(fp.sqrt %s %s)' % (self.rm(), a())
        if k == 6:
            return '(fp.rem %s %s)' % (a(), a())
        if k == 7 and self.integral_rounding(f):
            return '(fp.roundToIntegral %s %s)' % (self.rm(), a())
        if k == 8:
            return '(%s %s %s)' % (self.pick(['fp.min', 'fp.max']), a(), a())
        if k == 9:
            return '(%s %s)' % (self.pick(['fp.neg', 'fp.abs']), a())
        if k == 10:
            g = self.pick(FORMATS)
            return '((_ to_fp %d %d) %s %s)' % (e, s, self.rm(), self.fp_term(g, d - 1) if g in self.formats
                                                else self.fp_const(g))
        if k == 11:
            return '((_ to_fp %d %d) %s %s)' % (e, s, self.rm(), self.real_term(d - 1))
        if k == 12:
            w = self.r.randint(1, 10)
            op = self.pick(['to_fp', 'to_fp_unsigned'])
            return '((_ %s %d %d) %s %s)' % (op, e, s, self.rm(), self.bv_leaf(w))
        if k == 13:
            return '((_ to_fp %d %d) %s)' % (e, s, self.bv_leaf(e + s))
        if k == 14:
            return '(ite %s %s %s)' % (self.atom(d - 1), a(), a())
        return self.var('x', fsort(f))

    @staticmethod
    def integral_rounding(f):
        # smtlib-solve refuses fp.roundToIntegral where 2^(sb-1) is not
        # finite in the format: there it is left out
        e, s = f
        return s - 1 < (1 << (e - 1)) - 1

    def to_bv(self, d):
        """A guarded conversion to a word: the result of fp.to_ubv/fp.to_sbv is
        unspecified out of range, so it is only read where it is in range."""
        f = self.pick(self.formats)
        w = self.r.randint(1, 8)
        signed = self.chance(0.5)
        rm = self.rm()
        x = self.fp_term(f, d)
        if self.chance(0.25):
            # a tie between two integers, where the modes to nearest differ
            x = '(fp.add RNE %s ((_ to_fp %d %d) RNE %s))' % (x, f[0], f[1], self.pick(['0.5', '(- 0.5)', '1.5', '(- 2.5)']))
        lo, hi = (-(1 << (w - 1)), (1 << (w - 1)) - 1) if signed else (0, (1 << w) - 1)
        # where the rounded value cannot be had, the value itself in the
        # range: a sound guard, narrower by the fractions around its ends
        ri = '(fp.roundToIntegral %s %s)' % (rm, x) if self.integral_rounding(f) else x
        conv = lambda v: '((_ to_fp %d %d) RNE %s)' % (f[0], f[1], ('(- %d.0)' % -v) if v < 0 else '%d.0' % v)
        guard = '(and (not (fp.isNaN %s)) (not (fp.isInfinite %s)) (fp.leq %s %s) (fp.leq %s %s))' % (
            x, x, conv(lo), ri, ri, conv(hi))
        # the bounds themselves must be exact in the format: checked by the
        # guard's own conversion only when they are; a large bound rounds
        # and could admit an out-of-range value, so keep to small widths
        op = 'fp.to_sbv' if signed else 'fp.to_ubv'
        return w, '(ite %s ((_ %s %d) %s %s) (_ bv0 %d))' % (guard, op, w, rm, x, w)

    def atom(self, d):
        f = self.pick(self.formats)
        k = self.r.randrange(10)
        if k < 4:
            op = self.pick(['fp.lt', 'fp.leq', 'fp.gt', 'fp.geq', 'fp.eq', '=', 'fp.eq', '='])
            return '(%s %s %s)' % (op, self.fp_term(f, d), self.fp_term(f, d))
        if k < 6:
            op = self.pick(['fp.isNaN', 'fp.isInfinite', 'fp.isZero', 'fp.isSubnormal', 'fp.isNormal',
                            'fp.isNegative', 'fp.isPositive'])
            return '(%s %s)' % (op, self.fp_term(f, d))
        if k == 6:
            w, t = self.to_bv(d)
            return '(%s %s %s)' % (self.pick(['=', 'bvult', 'bvsle']), t, self.bv_leaf(w))
        if k == 7:
            return '(%s %s %s)' % (self.pick(['<', '<=', '=']), self.real_term(d), self.real_term(d))
        if k == 8:
            return '(= %s %s)' % (self.rm(), self.rm())
        return '(not %s)' % self.atom(d - 1) if d > 0 else '(fp.isNaN %s)' % self.fp_term(f, 0)

    def script(self):
        head = ['(set-option :produce-models true)']
        for _ in range(self.r.randint(1, 4)):
            if self.chance(0.3):
                # the terms first, so that what they declare outlives the pop
                fs = [self.formula(2) for _ in range(self.r.randint(1, 2))]
                at = len(self.cmds)
                self.value_request()
                ask = [c for c in self.cmds[at:] if not c.startswith('(declare')]
                self.cmds[at:] = [c for c in self.cmds[at:] if c.startswith('(declare')]
                self.cmds.append('(push 1)')
                self.cmds += ['(assert %s)' % f for f in fs]
                self.cmds += ['(check-sat)', '(get-model)'] + ask
                self.cmds.append('(pop 1)')
            else:
                self.cmds.append('(assert %s)' % self.formula(2))
            self.cmds += ['(check-sat)', '(get-model)']
            self.value_request()
        # the real terms (fp.to_real, conversions from reals) ask for the
        # logic with linear real arithmetic
        text = ' '.join(self.cmds)
        reals = self.reals or 'fp.to_real' in text or ' Real)' in text
        logic = 'QF_BVFP' if not reals else 'QF_FPLRA' if 'BitVec' not in text else 'ALL'
        return ['(set-logic %s)' % logic] + head + self.cmds

    def value_request(self):
        if self.chance(0.6):
            f = self.pick(self.formats)
            ts = [self.fp_term(f, 1) for _ in range(self.r.randint(1, 2))]
            if self.chance(0.4):
                ts.append(self.real_term(1))
            self.cmds.append('(get-value (%s))' % ' '.join(ts))


# -- bit-vectors with arrays and functions

class AbvGen(Gen):
    def __init__(self, seed):
        super().__init__(seed)
        self.widths = self.r.sample([1, 3, 8, 16, 32, 64, 65, 128, 256], 3)
        self.funs = []
        self.arrays = []   # (name, index width, element width)

    def wsort(self, w):
        return '(_ BitVec %d)' % w

    def numeral(self, w):
        k = self.r.random()
        if k < 0.3:
            v = self.pick([0, 1, (1 << w) - 1, 1 << (w - 1), (1 << (w - 1)) - 1])
        elif k < 0.6:
            v = self.r.randrange(min(1 << w, 16))
        else:
            v = self.r.randrange(1 << w)
        if w % 4 == 0 and self.chance(0.5):
            return '#x%0*x' % (w // 4, v)
        if self.chance(0.5) or w > 64:
            return '(_ bv%d %d)' % (v, w)
        return '#b' + format(v, '0%db' % w)

    def array(self):
        if not self.arrays or self.chance(0.2):
            i, e = self.pick(self.widths), self.pick(self.widths)
            name = self.fresh('a', '(Array %s %s)' % (self.wsort(i), self.wsort(e)))
            self.cmds.append('(declare-fun %s () (Array %s %s))' % (name, self.wsort(i), self.wsort(e)))
            self.arrays.append((name, i, e))
        return self.pick(self.arrays)

    def fun(self):
        if not self.funs or self.chance(0.2):
            args = [self.pick(self.widths) for _ in range(self.r.randint(1, 2))]
            res = self.pick(self.widths)
            self.n += 1
            name = 'f%d' % self.n
            self.cmds.append('(declare-fun %s (%s) %s)' % (name, ' '.join(map(self.wsort, args)), self.wsort(res)))
            self.funs.append((name, args, res))
        return self.pick(self.funs)

    def array_term(self, a, d):
        name, i, e = a
        t = name
        for _ in range(self.r.randint(0, 2) if d > 0 else 0):
            t = '(store %s %s %s)' % (t, self.term(i, d - 1), self.term(e, d - 1))
        return t

    def term(self, w, d):
        if d <= 0 or self.chance(0.15):
            return self.var('v', self.wsort(w)) if self.chance(0.65) else self.numeral(w)
        k = self.r.randrange(24)
        t = lambda: self.term(w, d - 1)
        if k < 6:
            op = self.pick(['bvadd', 'bvsub', 'bvmul', 'bvand', 'bvor', 'bvxor', 'bvnand', 'bvnor', 'bvxnor'])
            return '(%s %s %s)' % (op, t(), t())
        if k < 9:
            op = self.pick(['bvudiv', 'bvurem', 'bvsdiv', 'bvsrem', 'bvsmod'])
            den = self.pick(['(_ bv0 %d)' % w, t(), t()])
            return '(%s %s %s)' % (op, t(), den)
        if k < 11:
            op = self.pick(['bvshl', 'bvlshr', 'bvashr'])
            amt = self.pick([t(), self.numeral(w), '(_ bv%d %d)' % (min(w, self.r.randint(0, w + 2)) % (1 << w), w)])
            return '(%s %s %s)' % (op, t(), amt)
        if k == 11:
            return '((_ %s %d) %s)' % (self.pick(['rotate_left', 'rotate_right']), self.r.randint(0, 2 * w + 1), t())
        if k == 12:
            return '(%s %s)' % (self.pick(['bvneg', 'bvnot']), t())
        if k < 15 and w > 1:
            # concat of two pieces, or an extract of a wider word
            if self.chance(0.5):
                lo = self.r.randint(1, w - 1)
                return '(concat %s %s)' % (self.term(w - lo, d - 1), self.term(lo, d - 1))
            wide = self.pick([x for x in self.widths if x >= w] or [w])
            lo = self.r.randint(0, wide - w)
            return '((_ extract %d %d) %s)' % (lo + w - 1, lo, self.term(wide, d - 1))
        if k == 15:
            narrow = [x for x in self.widths if x < w]
            if narrow:
                n = self.pick(narrow)
                return '((_ %s %d) %s)' % (self.pick(['zero_extend', 'sign_extend']), w - n, self.term(n, d - 1))
            return '((_ repeat 1) %s)' % t()
        if k < 18:
            cand = [a for a in self.arrays if a[2] == w]
            a = self.pick(cand) if cand and self.chance(0.7) else None
            if a is None:
                i = self.pick(self.widths)
                self.array()
                name = self.fresh('a', '(Array %s %s)' % (self.wsort(i), self.wsort(w)))
                self.cmds.append('(declare-fun %s () (Array %s %s))' % (name, self.wsort(i), self.wsort(w)))
                a = (name, i, w)
                self.arrays.append(a)
            return '(select %s %s)' % (self.array_term(a, d - 1), self.term(a[1], d - 1))
        if k < 20:
            cand = [f for f in self.funs if f[2] == w]
            f = self.pick(cand) if cand and self.chance(0.7) else None
            if f is None:
                args = [self.pick(self.widths) for _ in range(self.r.randint(1, 2))]
                self.n += 1
                f = ('f%d' % self.n, args, w)
                self.cmds.append('(declare-fun %s (%s) %s)' % (f[0], ' '.join(map(self.wsort, args)), self.wsort(w)))
                self.funs.append(f)
            return '(%s %s)' % (f[0], ' '.join(self.term(x, d - 1) for x in f[1]))
        if k == 20:
            return '(ite %s %s %s)' % (self.atom(d - 1), t(), t())
        if k == 21 and w == 1:
            return '(bvcomp %s %s)' % ((lambda x: (self.term(x, d - 1), self.term(x, d - 1)))(self.pick(self.widths)))
        return self.var('v', self.wsort(w))

    def atom(self, d):
        k = self.r.randrange(8)
        w = self.pick(self.widths)
        if k < 5:
            op = self.pick(['=', 'distinct', 'bvult', 'bvule', 'bvugt', 'bvuge', 'bvslt', 'bvsle', 'bvsgt', 'bvsge'])
            return '(%s %s %s)' % (op, self.term(w, d), self.term(w, d))
        if k == 5:
            a = self.array()
            b = [x for x in self.arrays if x[1:] == a[1:]]
            return '(= %s %s)' % (self.array_term(a, d), self.array_term(self.pick(b), d))
        if k == 6:
            return '(= ((_ extract 0 0) %s) #b1)' % self.term(w, d)
        return '(not %s)' % self.atom(d - 1) if d > 0 else '(= %s %s)' % (self.term(w, 0), self.term(w, 0))

    def script(self):
        head = ['(set-logic QF_AUFBV)', '(set-option :produce-models true)']
        for _ in range(self.r.randint(1, 4)):
            self.cmds.append('(assert %s)' % self.formula(2))
            if self.chance(0.5):
                self.cmds += ['(check-sat)', '(get-model)']
                self.value_request()
        self.cmds += ['(check-sat)', '(get-model)']
        self.value_request()
        return head + self.cmds

    def value_request(self):
        if self.chance(0.6):
            ts = [self.term(self.pick(self.widths), 1) for _ in range(self.r.randint(1, 3))]
            self.cmds.append('(get-value (%s))' % ' '.join(ts))


# -- the incremental interface

class IncGen(Gen):
    def __init__(self, seed):
        super().__init__(seed)
        self.global_decls = self.chance(0.35)
        self.bv = self.chance(0.4)
        self.frames = [[]]       # names declared per level (scoped declarations)
        self.names = [[]]        # assertion names per level
        self.bools = [[]]
        self.funs = [[]]         # unary functions per level
        self.named = 0

    def sort(self):
        return '(_ BitVec 6)' if self.bv else 'Int'

    def visible(self):
        return [v for fr in self.frames for v in fr]

    def visible_bools(self):
        return [v for fr in self.bools for v in fr]

    def declare_now(self):
        self.n += 1
        name = 'k%d' % self.n
        self.cmds.append('(declare-fun %s () %s)' % (name, self.sort()))
        self.frames[-1].append(name)
        return name

    def declare_bool(self):
        self.n += 1
        name = 'p%d' % self.n
        self.cmds.append('(declare-fun %s () Bool)' % name)
        self.bools[-1].append(name)
        return name

    def leaf(self):
        vs = self.visible()
        if not vs or self.chance(0.1):
            return self.declare_now()
        return self.pick(vs)

    def const(self):
        if self.bv:
            return '(_ bv%d 6)' % self.r.randrange(64)
        c = self.r.randint(-6, 6)
        return str(c) if c >= 0 else '(- %d)' % -c

    def visible_funs(self):
        return [f for fr in self.funs for f in fr]

    def term(self, d):
        if d <= 0 or self.chance(0.3):
            return self.leaf() if self.chance(0.75) else self.const()
        if self.chance(0.12):
            fs = self.visible_funs()
            if not fs or self.chance(0.3):
                self.n += 1
                fs = ['g%d' % self.n]
                self.cmds.append('(declare-fun %s (%s) %s)' % (fs[0], self.sort(), self.sort()))
                self.funs[-1].append(fs[0])
            return '(%s %s)' % (self.pick(fs), self.term(d - 1))
        if self.bv:
            op = self.pick(['bvadd', 'bvsub', 'bvmul', 'bvand', 'bvor', 'bvxor', 'bvudiv', 'bvurem'])
        else:
            op = self.pick(['+', '-', '+', '*c', 'ite'])
        if op == '*c':
            c = self.r.randint(-3, 3)
            return '(* %s %s)' % (str(c) if c >= 0 else '(- %d)' % -c, self.term(d - 1))
        if op == 'ite':
            return '(ite %s %s %s)' % (self.atom(d - 1), self.term(d - 1), self.term(d - 1))
        return '(%s %s %s)' % (op, self.term(d - 1), self.term(d - 1))

    def atom(self, d):
        if self.chance(0.15):
            bs = self.visible_bools()
            return self.pick(bs) if bs and self.chance(0.7) else self.declare_bool()
        if self.bv:
            op = self.pick(['=', 'bvult', 'bvule', 'bvslt', 'distinct'])
        else:
            op = self.pick(['=', '<', '<=', '>=', 'distinct'])
        return '(%s %s %s)' % (op, self.term(d), self.term(d))

    def formula(self, d):
        if d <= 0 or self.chance(0.55):
            return self.atom(1)
        op = self.pick(['and', 'or', 'not', '=>'])
        if op == 'not':
            return '(not %s)' % self.formula(d - 1)
        return '(%s %s %s)' % (op, self.formula(d - 1), self.formula(d - 1))

    def literal(self):
        bs = self.visible_bools()
        p = self.pick(bs) if bs and self.chance(0.8) else self.declare_bool()
        return p if self.chance(0.5) else '(not %s)' % p

    def push(self):
        k = self.r.randint(1, 2)
        self.cmds.append('(push %d)' % k)
        for _ in range(k):
            self.frames.append([])
            self.names.append([])
            self.bools.append([])
            self.funs.append([])

    def pop(self):
        k = self.r.randint(1, len(self.frames) - 1)
        self.cmds.append('(pop %d)' % k)
        for _ in range(k):
            f, b, g = self.frames.pop(), self.bools.pop(), self.funs.pop()
            self.names.pop()
            if self.global_decls:   # the declarations stay
                self.frames[-1] += f
                self.bools[-1] += b
                self.funs[-1] += g

    def reset_assertions(self):
        # without global declarations the declarations go with the assertions
        self.cmds.append('(reset-assertions)')
        keep_f = [v for fr in self.frames for v in fr] if self.global_decls else []
        keep_b = [v for fr in self.bools for v in fr] if self.global_decls else []
        keep_g = self.visible_funs() if self.global_decls else []
        self.frames, self.bools, self.names, self.funs = [keep_f], [keep_b], [[]], [keep_g]

    def check(self):
        if self.chance(0.4):
            lits = [self.literal() for _ in range(self.r.randint(1, 3))]
            self.cmds.append('(check-sat-assuming (%s))' % ' '.join(lits))
        else:
            self.cmds.append('(check-sat)')
        k = self.r.random()
        if k < 0.4:
            self.cmds.append('(get-model)')
        if self.chance(0.4) and self.visible():
            ts = [self.term(1) for _ in range(self.r.randint(1, 3))]
            self.cmds.append('(get-value (%s))' % ' '.join(ts))
        if self.chance(0.5):
            self.cmds.append('(get-unsat-core)')
        if self.cmds[-1].startswith('(check-sat-assuming') or self.chance(0.3):
            self.cmds.append('(get-unsat-assumptions)')

    def script(self):
        head = ['(set-logic %s)' % ('QF_BV' if self.bv else 'QF_LIA')]
        if self.global_decls:
            head.append('(set-option :global-declarations true)')
        head += ['(set-option :produce-models true)', '(set-option :produce-unsat-cores true)',
                 '(set-option :produce-unsat-assumptions true)']
        for _ in range(self.r.randint(1, 2)):
            self.declare_now()
        for _ in range(self.r.randint(6, 16)):
            k = self.r.random()
            if k < 0.35:
                f = self.formula(2)
                if self.chance(0.6):
                    self.named += 1
                    self.cmds.append('(assert (! %s :named n%d))' % (f, self.named))
                else:
                    self.cmds.append('(assert %s)' % f)
            elif k < 0.5:
                self.push()
            elif k < 0.62 and len(self.frames) > 1:
                self.pop()
            elif k < 0.65:
                self.reset_assertions()
            elif k < 0.67:
                self.declare_now()
            elif k < 0.7:
                # a definition, scoped as declarations are
                body = self.term(2)
                self.n += 1
                name = 'd%d' % self.n
                self.cmds.append('(define-fun %s () %s %s)' % (name, self.sort(), body))
                self.frames[-1].append(name)
            else:
                self.check()
        self.check()
        if any(c.startswith('(declare-fun g') for c in self.cmds):
            head[0] = '(set-logic %s)' % ('QF_UFBV' if self.bv else 'QF_UFLIA')
        return head + self.cmds


class FpValueGen(FpGen):
    """get-value on ground floating-point terms: what the solver folds or
    evaluates them to, each answer asserted equal to its term for z3."""

    def var(self, prefix, sort):
        if sort == 'RoundingMode':
            return self.pick(MODES)
        if sort == 'Real':
            return self.real_const()
        if sort.startswith('(_ BitVec'):
            w = int(sort.split()[2].rstrip(')'))
            return '(_ bv%d %d)' % (self.r.randrange(1 << w), w)
        f = tuple(int(x) for x in sort[len('(_ FloatingPoint '):-1].split())
        return self.fp_const(f)

    def script(self):
        self.formats = FORMATS
        ts = []
        for _ in range(self.r.randint(8, 16)):
            k = self.r.random()
            if k < 0.3:
                ts.append(self.to_bv(2)[1])
            elif k < 0.4:
                ts.append(self.real_term(2))
            else:
                ts.append(self.fp_term(self.pick(FORMATS), 2))
        return ['(set-logic ALL)', '(set-option :produce-models true)', '(declare-fun p () Bool)',
                '(assert p)', '(check-sat)'] + ['(get-value (%s))' % t for t in ts]


GENS = {'fp': FpGen, 'fpv': FpValueGen, 'abv': AbvGen, 'inc': IncGen}


def generate(family, seed):
    return GENS[family](seed * 1009 + sum(map(ord, family))).script()


# the option pools each family draws our settings from
POOLS = {'fp': [('theory.fp.mode', ['0', '1'])] + OPTION_POOL['bv'] + OPTION_POOL['any'],
         'fpv': [('theory.fp.mode', ['0', '1'])] + OPTION_POOL['bv'],
         'abv': OPTION_POOL['bv'] + OPTION_POOL['arr'] + OPTION_POOL['any'],
         # SAT-level preprocessing refuses the proofs that cores need
         'inc': [o for o in OPTION_POOL['bv'] + OPTION_POOL['la'] + OPTION_POOL['any'] if o[0] != 'dpll.preprocessor.mode']}


def settings(family, seed):
    """The options smtlib-solve runs a script with: none for a third of
    the seeds, else one to three drawn from the family's pool."""
    r = random.Random(seed * 31 + 7)
    if r.random() < 0.33:
        return []
    out = []
    for key, values in r.sample(POOLS[family], r.randint(1, 3)):
        out += ['-o', '%s=%s' % (key, r.choice(values))]
    return out


def load(path):
    """The commands of a kept script and the options its first line
    gives."""
    lines = [l for l in open(path).read().split('\n') if l.strip()]
    opts = lines[0][len('; options:'):].split() if lines and lines[0].startswith('; options:') else []
    return [l for l in lines if not l.startswith(';')], opts

# ---------------------------------------------------------------- running


def run(argv, path, timeout):
    """The output and exit status of a run; None and -1 past the limit.
    The wall time of the last run is kept in run.elapsed."""
    start = time.time()
    try:
        p = subprocess.run(argv + [path], capture_output=True, text=True, timeout=timeout)
        return p.stdout, p.returncode
    except subprocess.TimeoutExpired:
        return None, -1
    finally:
        run.elapsed = time.time() - start


def ours_cmd(solver):
    return [solver]


Z3 = ['z3', '-T:10']
CVC5 = ['cvc5', '--tlimit=10000', '--incremental', '--fp-exp']

OUTPUT_CMDS = ('check-sat', 'check-sat-assuming', 'get-model', 'get-value', 'get-unsat-core', 'get-assertions',
               'get-info', 'get-unsat-assumptions', 'get-assignment', 'echo', 'get-option')


def responses(cmds, out):
    """The response of each output command, in order (s-expressions);
    missing ones are None. The scripts run with :print-success, so that
    every command answers once: success, an error, or its output."""
    items = parse_all(out or '')
    res, i = [], 1      # the first answer is the option's own success
    for c in cmds:
        head = parse_all(c)[0][0]
        if head in OUTPUT_CMDS:
            res.append(items[i] if i < len(items) else None)
        i += 1
    return res, items[i:]


def states(cmds):
    """Walks the script: for each output command its kind, and for checks
    the declarations and assertions in force and the assumptions."""
    global_decls = any(':global-declarations' in c and 'true' in c for c in cmds)
    frames = [[[], []]]
    base = []          # declarations that outlive the assertion stack
    out = []
    for c in cmds:
        e = parse_all(c)[0]
        head = e[0]
        if head in ('declare-fun', 'declare-const', 'define-fun', 'declare-sort', 'define-sort'):
            (base if global_decls else frames[-1][0]).append(c)
        elif head == 'assert':
            frames[-1][1].append(e[1])
        elif head == 'push':
            frames += [[[], []] for _ in range(int(e[1]))]
        elif head == 'pop':
            for _ in range(int(e[1])):
                frames.pop()
        elif head == 'reset-assertions':
            frames = [[[], []]]
        if head in OUTPUT_CMDS:
            decls = base + [d for fr in frames for d in fr[0]]
            asserts = [a for fr in frames for a in fr[1]]
            assumed = e[1] if head == 'check-sat-assuming' else []
            out.append((head, e, decls, asserts, assumed))
    return out


def strip_names(a):
    if isinstance(a, list) and a and a[0] == '!':
        return a[1]
    return a


def name_of(a):
    if isinstance(a, list) and a and a[0] == '!':
        for i in range(2, len(a) - 1):
            if a[i] == ':named':
                return a[i + 1]
    return None


def judge_sat(lines, tmp, expect='sat'):
    """z3's answer on the lines; where it is not the one expected, cvc5's
    too: the two disagreeing is said so and not counted."""
    path = os.path.join(tmp, 'judge.smt2')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    out, _ = run(Z3, path, 20)
    z3 = (out or '').strip()
    if z3 == expect:
        return z3
    out, _ = run(CVC5, path, 20)
    cv = (out or '').strip()
    if cv == expect and z3 in ('sat', 'unsat'):
        return expect + ' (z3 %s, cvc5 %s: the oracles disagree)' % (z3, cv)
    return z3 if z3 in ('sat', 'unsat') else cv


def with_model(decls, model, extra):
    """The declarations with the model's define-funs in their place, then
    the extra assertions and a check."""
    defined = {}
    for item in (model or [])[1:] if isinstance(model, list) and model and model[0] == 'model' else (model or []):
        if isinstance(item, list) and item and item[0] == 'define-fun':
            defined[item[1]] = show(item)
    lines = ['(set-logic ALL)']
    for d in decls:
        e = parse_all(d)[0]
        if e[0] in ('declare-fun', 'declare-const') and e[1] in defined:
            lines.append(defined[e[1]])
        else:
            lines.append(d)
    lines += ['(assert %s)' % show(x) for x in extra]
    lines.append('(check-sat)')
    return lines


def judge(cmds, solver, tmp, timeout, opts=()):
    """The findings of one script: a list of texts, empty when all holds."""
    path = os.path.join(tmp, 's.smt2')
    with open(path, 'w') as f:
        f.write('\n'.join(['(set-option :print-success true)'] + cmds) + '\n')
    ours, rc = run([solver] + list(opts), path, timeout)
    z3, _ = run(Z3, path, timeout)
    if ours is None:
        # a time-out is a slow case, not a wrong answer: said with z3's time
        return ['timeout' + (' (z3 answers in %.2f s)' % run.elapsed if z3 is not None else '')]
    cv, _ = run(CVC5, path, timeout)
    st = states(cmds)
    r_ours, rest = responses(cmds, ours)
    r_z3, _ = responses(cmds, z3)
    r_cv, _ = responses(cmds, cv)
    found = []
    if rc not in (0,) and not any(isinstance(x, list) and x and x[0] == 'error' for x in r_ours):
        found.append('exit status %d' % rc)
    last_check, model, pending = None, None, None
    for i, (head, e, decls, asserts, assumed) in enumerate(st):
        mine = r_ours[i] if i < len(r_ours) else None
        if isinstance(mine, list) and mine and mine[0] == 'error':
            zi = r_z3[i] if i < len(r_z3) else None
            # no model after unknown, no core after sat or unknown
            want = 'unsat' if head == 'get-unsat-core' else 'sat'
            refused = head in ('get-model', 'get-value', 'get-unsat-core', 'get-assignment')
            if refused and (last_check is None or last_check[0] != want):
                continue
            if not (isinstance(zi, list) and zi and zi[0] == 'error'):
                found.append('cmd %d %s: error %s' % (i, head, show(mine)))
            continue
        if head in ('check-sat', 'check-sat-assuming'):
            zi = r_z3[i] if i < len(r_z3) else None
            ci = r_cv[i] if i < len(r_cv) else None
            last_check = (mine, decls, asserts, assumed)
            model, pending = None, None
            if mine not in ('sat', 'unsat'):
                if mine != 'unknown':
                    found.append('cmd %d: answer %s' % (i, mine))
                continue
            if zi in ('sat', 'unsat') and ci in ('sat', 'unsat') and zi != ci:
                print('  cmd %d: z3 %s, cvc5 %s, ours %s: the oracles disagree' % (i, zi, ci, mine), flush=True)
                continue
            ref = zi if zi in ('sat', 'unsat') else ci
            if ref in ('sat', 'unsat') and mine != ref:
                found.append('cmd %d: ours %s, z3 %s, cvc5 %s' % (i, mine, zi, ci))
                # a sat stands if z3 accepts its model: the oracle that
                # said unsat contradicts z3's own judgement of the model
                pending = len(found) - 1 if mine == 'sat' else None
        elif head == 'get-model' and last_check and last_check[0] == 'sat':
            model = mine
            body = [strip_names(a) for a in last_check[2]] + list(last_check[3])
            v = judge_sat(with_model(last_check[1], mine, body), tmp)
            if pending is not None and v == 'sat':
                print('  %s, but z3 accepts the model: the oracle is wrong' % found[pending], flush=True)
                del found[pending]
            pending = None
            if v.startswith('unsat') or v.startswith('(error'):
                found.append('cmd %d: model judged %s by z3' % (i, v))
            elif v != 'sat':
                print('  cmd %d: model: %s' % (i, v), flush=True)
        elif head == 'get-value' and last_check and last_check[0] == 'sat':
            if not isinstance(mine, list) or len(mine) != len(e[1]):
                found.append('cmd %d: get-value answered %s' % (i, show(mine) if mine else mine))
                continue
            pairs = [['=', p[0], p[1]] for p in mine if isinstance(p, list) and len(p) == 2]
            # the declarations in force at the request: its terms may name
            # constants declared after the check
            body = [strip_names(a) for a in last_check[2]] + list(last_check[3]) + pairs
            if model is not None:
                v = judge_sat(with_model(decls, model, body), tmp)
            else:
                v = judge_sat(['(set-logic ALL)'] + decls + ['(assert %s)' % show(x) for x in body]
                              + ['(check-sat)'], tmp)
            if v.startswith('unsat'):
                found.append('cmd %d: get-value judged %s by z3' % (i, v))
            elif v != 'sat':
                print('  cmd %d: get-value: %s' % (i, v), flush=True)
        elif head == 'get-unsat-assumptions' and last_check and last_check[0] == 'unsat':
            if not isinstance(mine, list):
                found.append('cmd %d: failed assumptions %s' % (i, mine))
                continue
            given = [show(x) for x in last_check[3]]
            if any(show(x) not in given for x in mine):
                found.append('cmd %d: failed assumptions %s not among %s' % (i, show(mine), given))
                continue
            body = [strip_names(a) for a in last_check[2]] + list(mine)
            v = judge_sat(['(set-logic ALL)'] + last_check[1] + ['(assert %s)' % show(x) for x in body]
                          + ['(check-sat)'], tmp, 'unsat')
            if not v.startswith('unsat'):
                found.append('cmd %d: failed assumptions judged %s by z3' % (i, v))
        elif head == 'get-unsat-core' and last_check and last_check[0] == 'unsat':
            if not isinstance(mine, list):
                found.append('cmd %d: core %s' % (i, mine))
                continue
            core = set(mine)
            names = {name_of(a) for a in last_check[2]} - {None}
            if core - names:
                found.append('cmd %d: core names %s not asserted' % (i, sorted(core - names)))
            keep = [strip_names(a) for a in last_check[2] if name_of(a) is None or name_of(a) in core]
            v = judge_sat(['(set-logic ALL)'] + last_check[1] + ['(assert %s)' % show(x) for x in keep + list(last_check[3])]
                          + ['(check-sat)'], tmp, 'unsat')
            if not v.startswith('unsat'):
                found.append('cmd %d: core judged %s by z3' % (i, v))
    if rest:
        found.append('extra output %s' % show(rest[0]))
    return found


def campaign(a):
    os.makedirs(a.out, exist_ok=True)
    total, bad, slow = 0, 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        for fam in a.family:
            for seed in range(a.seed, a.seed + a.n):
                cmds, opts = generate(fam, seed), settings(fam, seed)
                found = judge(cmds, a.solver, tmp, a.timeout, opts)
                total += 1
                if found:
                    if found[0].startswith('timeout'):
                        slow += 1
                    else:
                        bad += 1
                    p = os.path.join(a.out, '%s-%d.smt2' % (fam, seed))
                    with open(p, 'w') as f:
                        f.write('\n'.join(['; options: ' + ' '.join(opts)] + cmds) + '\n')
                    print('%s %d [%s]: %s' % (fam, seed, ' '.join(opts[1::2]), '; '.join(found[:3])), flush=True)
    print('scripts %d, findings %d, time-outs %d' % (total, bad, slow))
    return 1 if bad else 0


def reduce_main(a):
    """Drops commands, then shrinks subterms, while the script keeps a
    finding of the same kind."""
    cmds, opts = load(a.file)
    with tempfile.TemporaryDirectory() as tmp:
        first = judge(cmds, a.solver, tmp, a.timeout, opts)
        if not first:
            print('no finding', file=sys.stderr)
            return 1
        kind = first[0].split(':')[-1].split()[0] if ':' in first[0] else first[0]

        def fails(c):
            try:
                f = judge(c, a.solver, tmp, a.timeout, opts)
            except Exception:
                return False
            return any(kind in x for x in f)
        changed = True
        while changed:
            changed = False
            i = 0
            while i < len(cmds):
                if cmds[i].startswith('(set-'):
                    i += 1
                    continue
                c = cmds[:i] + cmds[i + 1:]
                if fails(c):
                    cmds, changed = c, True
                else:
                    i += 1
            for i in range(len(cmds)):
                e = parse_all(cmds[i])[0]
                if e[0] != 'assert':
                    continue
                stack = [(e[1], (1,))]
                while stack:
                    t, path = stack.pop()
                    if not isinstance(t, list):
                        continue
                    for j, sub in enumerate(t[1:], 1):
                        new = replace(e, path, sub)
                        c = cmds[:i] + [show(new)] + cmds[i + 1:]
                        if isinstance(sub, list) and fails(c):
                            cmds, e, changed = c, new, True
                            stack = [(sub, path)]
                            break
                    else:
                        for j, sub in enumerate(t[1:], 1):
                            stack.append((sub, path + (j,)))
    print('\n'.join(['; options: ' + ' '.join(opts)] + cmds))
    return 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest='cmd', required=True)
    r = sub.add_parser('run')
    r.add_argument('family', nargs='+', choices=sorted(GENS))
    r.add_argument('-n', type=int, default=100)
    r.add_argument('-s', '--seed', type=int, default=1)
    r.add_argument('-t', '--timeout', type=float, default=10)
    r.add_argument('-o', '--out', default='diff-scripts-out')
    r.add_argument('--solver', default='build/bin/smtlib-solve')
    g = sub.add_parser('gen')
    g.add_argument('family', choices=sorted(GENS))
    g.add_argument('seed', type=int)
    c = sub.add_parser('check')
    c.add_argument('file')
    c.add_argument('-t', '--timeout', type=float, default=10)
    c.add_argument('--solver', default='build/bin/smtlib-solve')
    d = sub.add_parser('reduce')
    d.add_argument('file')
    d.add_argument('-t', '--timeout', type=float, default=10)
    d.add_argument('--solver', default='build/bin/smtlib-solve')
    a = ap.parse_args()
    if a.cmd == 'gen':
        print('\n'.join(generate(a.family, a.seed)))
        return 0
    if a.cmd == 'reduce':
        return reduce_main(a)
    if a.cmd == 'check':
        cmds, opts = load(a.file)
        with tempfile.TemporaryDirectory() as tmp:
            found = judge(cmds, a.solver, tmp, a.timeout, opts)
        print('\n'.join(found) or 'no finding')
        return 1 if found else 0
    return campaign(a)


if __name__ == '__main__':
    sys.exit(main())
