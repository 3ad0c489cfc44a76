#!/usr/bin/env python3
"""Differential search for wrong answers, bad models, crashes and hangs of
smtlib-solve on random incremental scripts.

  fuzz_smt.py gen LOGIC SEED            print one script
  fuzz_smt.py run [options]             a campaign
  fuzz_smt.py reduce FILE [options]     shrink a failing script
  fuzz_smt.py check FILE [options]      judge a script the campaign wrote again
  fuzz_smt.py table FOLDER...           scripts, runs and failures by shape
                                        and setting group of campaigns

LOGIC is BV (every operator, widths 1-64 mixed), ABV (arrays of
bit-vectors indexed by bit-vectors of several widths), AX (arrays over
uninterpreted sorts, deep store chains and extensionality), AUFLIA (integer
arrays, uninterpreted functions that take arrays as arguments), NIA
(integers with products of non-constant terms, where unknown is an allowed
answer but a sat model must hold and an unsat must agree), LIA and LRA
(linear integer or real arithmetic: sums, products by constants, some of
them large, ite, and on integers the floor of a quotient), UFLIA and
UFLRA (the same with functions of one and two arguments and a predicate),
or IDL and RDL (difference constraints x - y op c, x op c, x op y only). With "+def"
(BV+def, AUFLIA+let+def, ...) scripts define constants that later terms and
definitions share (some twice in one body) and name assertions. With "+let"
(BV+let, AUFLIA+let, ...; always on NIA) formulas hold lets that bind in
parallel (a binding swapped with its neighbour) and hide declared constants
and the names of outer lets. Scripts
push and pop, ask (check-sat) and (check-sat-assuming ...) and (get-model)
after each answer.

Every answer is compared with z3's (and with cvc5's where the two oracles
agree: a disagreement of ours with both is a wrong answer). On the
bit-vector logics boolector is a third judge of a check where z3 and cvc5
disagree or cvc5 gives no verdict. An unsat of ours where z3 gives no
verdict is judged by cvc5 (and boolector). Every model is pinned into the
assertions in force at its check (with the assumptions) and the values
get-value gives to the ground applications and reads of its assertions,
and judged again by z3: unsat there is a bad model. A crash, an error or a run
past the time limit is reported as such. Failing scripts are written to the
campaign folder; `reduce` shrinks one with a delta-debugging loop over its
commands and then over the subterms of its assertions, keeping the kind of
failure.
"""
import argparse
import atexit
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- s-expressions


def tokenize(text):
    return re.findall(r'\|[^|]*\||"(?:[^"]|"")*"|[()]|[^\s()]+', text)


def parse_all(text):
    """Every s-expression of the text, lists as Python lists."""
    out, stack = [], [[]]
    for tok in tokenize(text):
        if tok == '(':
            stack.append([])
        elif tok == ')':
            if len(stack) == 1:
                continue
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(tok)
    while len(stack) > 1:
        done = stack.pop()
        stack[-1].append(done)
    return stack[0]


def show(e):
    if isinstance(e, list):
        return '(' + ' '.join(show(x) for x in e) + ')'
    return e


# ---------------------------------------------------------------- generation


class Gen:
    def __init__(self, logic, seed):
        # LOGIC+let: formulas hold lets (NIA always has them); the scripts of
        # the plain logics stay what they were for every seed
        base, *extras = logic.split('+')
        self.logic = base
        self.lets = base == 'NIA' or 'let' in extras
        # LOGIC+def: definitions (define-fun) that later terms and
        # definitions share, some used twice in one body, and named
        # assertions
        self.defs = 'def' in extras
        self.r = random.Random(seed * 7919 + sum(map(ord, logic)))
        self.scopes = [[]]  # declared (name, sort) per scope
        self.counter = 0
        # the number sort of the arithmetic logics
        self.num = 'Real' if base in ('LRA', 'UFLRA', 'RDL') else 'Int'

    def pick(self, xs):
        return xs[self.r.randrange(len(xs))]

    def chance(self, p):
        return self.r.random() < p

    # sorts: ('bv', w), 'Bool', 'Int', 'I', 'E', ('arr', index, element)
    @staticmethod
    def sort_text(s):
        if s in ('Bool', 'Int', 'Real', 'I', 'E'):
            return s
        if s[0] == 'bv':
            return '(_ BitVec %d)' % s[1]
        return '(Array %s %s)' % (Gen.sort_text(s[1]), Gen.sort_text(s[2]))

    def vars_of(self, sort):
        return [n for scope in self.scopes for (n, s) in scope if s == sort]

    def declare(self, sort, prefix='v'):
        name = '%s%d' % (prefix, self.counter)
        self.counter += 1
        self.scopes[-1].append((name, sort))
        return '(declare-fun %s () %s)' % (name, self.sort_text(sort))

    # -- widths and sorts of the logic
    def bv_width(self):
        if self.chance(0.15):
            return self.pick([12, 16, 31, 32, 33, 63, 64])
        return self.r.randint(1, 8)

    def array_sorts(self):
        if self.logic == 'AX':
            return [('arr', 'I', 'E')]
        if self.logic == 'AUFLIA':
            return [('arr', 'Int', 'Int')]
        if self.logic == 'ABV':
            return self.abv_sorts
        return []

    # -- terms
    def numeral(self, w):
        v = self.r.getrandbits(w)
        if self.chance(0.4):
            v = self.pick([0, 1, (1 << w) - 1, 1 << (w - 1), (1 << (w - 1)) - 1]) & ((1 << w) - 1)
        if self.chance(0.3):
            return '#b' + format(v, '0%db' % w)
        if w % 4 == 0 and self.chance(0.3):
            return '#x' + format(v, '0%dx' % (w // 4))
        return '(_ bv%d %d)' % (v, w)

    def leaf(self, sort):
        vs = self.vars_of(sort)
        if vs and (self.chance(0.75) or sort in ('I', 'E') or (sort != 'Int' and sort[0] == 'arr')):
            return self.pick(vs)
        if sort == 'Bool':
            return self.pick(['true', 'false'])
        if sort == 'Int':
            n = self.r.randint(-3, 5)
            return str(n) if n >= 0 else '(- %d)' % -n
        if sort == 'Real':
            return self.real_numeral()
        if sort in ('I', 'E'):
            # a fresh variable of the sort in the outermost scope
            name = '%s%d' % (sort.lower(), self.counter)
            self.counter += 1
            self.scopes[0].append((name, sort))
            self.pending.append('(declare-fun %s () %s)' % (name, sort))
            return name
        if sort[0] == 'bv':
            return self.numeral(sort[1])
        # arrays without a variable: a constant array
        return '((as const %s) %s)' % (self.sort_text(sort), self.leaf(sort[2]))

    def bv_term(self, w, d):
        if d <= 0 or self.chance(0.2):
            return self.leaf(('bv', w))
        k = self.r.random()
        t = lambda: self.bv_term(w, d - 1)
        if k < 0.35:
            op = self.pick(['bvadd', 'bvsub', 'bvmul', 'bvudiv', 'bvurem', 'bvsdiv', 'bvsrem', 'bvsmod', 'bvand',
                            'bvor', 'bvxor', 'bvnand', 'bvnor', 'bvxnor', 'bvshl', 'bvlshr', 'bvashr'])
            if w > 16 and op in ('bvmul', 'bvudiv', 'bvurem', 'bvsdiv', 'bvsrem', 'bvsmod') and self.chance(0.6):
                op = 'bvadd'
            return '(%s %s %s)' % (op, t(), t())
        if k < 0.45:
            return '(%s %s)' % (self.pick(['bvneg', 'bvnot']), t())
        if k < 0.52 and w >= 2:
            lo = self.r.randint(1, w - 1)
            return '(concat %s %s)' % (self.bv_term(w - lo, d - 1), self.bv_term(lo, d - 1))
        if k < 0.60:
            extra = self.r.randint(0, min(3, w - 1))
            if self.chance(0.5):
                return '((_ %s %d) %s)' % (self.pick(['zero_extend', 'sign_extend']), extra,
                                           self.bv_term(w - extra, d - 1))
            src = w + self.r.randint(0, 4)
            lo = self.r.randint(0, src - w)
            return '((_ extract %d %d) %s)' % (lo + w - 1, lo, self.bv_term(src, d - 1))
        if k < 0.66:
            return '((_ %s %d) %s)' % (self.pick(['rotate_left', 'rotate_right']), self.r.randint(0, 2 * w + 2), t())
        if k < 0.69:
            divs = [n for n in range(1, w + 1) if w % n == 0 and n <= 8]
            n = self.pick(divs)
            return '((_ repeat %d) %s)' % (w // n, self.bv_term(n, d - 1))
        if k < 0.72 and w == 1:
            u = self.bv_width()
            return '(bvcomp %s %s)' % (self.bv_term(u, d - 1), self.bv_term(u, d - 1))
        if k < 0.80:
            return '(ite %s %s %s)' % (self.formula(d - 1), t(), t())
        if k < 0.92 and self.logic == 'ABV':
            cands = [s for s in self.abv_sorts if s[2] == ('bv', w)]
            if cands:
                s = self.pick(cands)
                return '(select %s %s)' % (self.array_term(s, d - 1), self.bv_term(s[1][1], d - 1))
        return self.leaf(('bv', w))

    def real_numeral(self, big=False):
        k = self.r.random()
        if big and k < 0.3:
            n = self.pick([17, 101, 1000, 65537, 1000003])
        elif k < 0.45:
            n = self.r.randint(-3, 5)
        elif k < 0.75:
            n = '%d.%d' % (self.r.randint(0, 4), self.pick([5, 25, 75]))
            return n if self.chance(0.7) else '(- %s)' % n
        else:
            n = self.r.randint(-4, 7)
            q = '(/ %d %d)' % (abs(n), self.pick([2, 3, 7]))
            return q if n >= 0 else '(- %s)' % q
        return str(n) if n >= 0 else '(- %d)' % -n

    def coefficient(self):
        """A constant factor, sometimes large (integer cuts, long rows)."""
        if self.num == 'Real':
            return self.real_numeral(big=True)
        if self.chance(0.15):
            c = self.pick([17, 101, 1000, 65537, 1000003]) * self.pick([1, -1])
        else:
            c = self.r.randint(-3, 5)
        return str(c) if c >= 0 else '(- %d)' % -c

    def arith_term(self, d):
        """A linear term of the logic's number sort."""
        if d <= 0 or self.chance(0.25):
            return self.leaf(self.num)
        k = self.r.random()
        t = lambda: self.arith_term(d - 1)
        uf = self.logic in ('UFLIA', 'UFLRA')
        if k < 0.22:
            return '(+ %s)' % ' '.join(t() for _ in range(self.pick([2, 2, 3])))
        if k < 0.32:
            return '(- %s %s)' % (t(), t()) if self.chance(0.8) else '(- %s)' % t()
        if k < 0.46:
            return '(* %s %s)' % (self.coefficient(), t())
        if k < 0.54:
            if self.num == 'Int':
                # the floor of a quotient (the reader knows no div or mod)
                return '(to_int (/ %s %d))' % (t(), self.pick([1, 2, 3, 4, 5, 7]))
            return '(/ %s %d)' % (t(), self.pick([2, 3, 10]))
        if k < 0.68 and uf:
            if self.chance(0.6):
                return '(f %s)' % t()
            return '(h %s %s)' % (t(), t())
        if k < 0.78 and self.lets:
            return self.let_term(self.num, d, self.arith_term)
        return '(ite %s %s %s)' % (self.formula(d - 1), t(), t())

    def difference_atom(self):
        """x - y op c, x op c or x op y over the declared variables."""
        vs = self.vars_of(self.num)
        x, y = self.pick(vs), self.pick(vs)
        op = self.pick(['<=', '<=', '<', '>=', '>', '=', 'distinct'])
        if self.num == 'Real':
            c = self.real_numeral()
        else:
            n = self.r.randint(-3, 5) if self.chance(0.7) else self.r.randint(-40, 40)
            c = str(n) if n >= 0 else '(- %d)' % -n
        k = self.r.random()
        if k < 0.6 and x != y:
            return '(%s (- %s %s) %s)' % (op, x, y, c)
        if k < 0.85:
            return '(%s %s %s)' % (op, x, c)
        return '(%s %s %s)' % (op, x, y)

    def int_term(self, d):
        if self.logic in ARITH:
            return self.arith_term(d)
        if d <= 0 or self.chance(0.25):
            return self.leaf('Int')
        if self.logic == 'NIA':
            return self.nia_term(d)
        k = self.r.random()
        if k < 0.25:
            return '(+ %s %s)' % (self.int_term(d - 1), self.int_term(d - 1))
        if k < 0.35:
            return '(- %s %s)' % (self.int_term(d - 1), self.int_term(d - 1))
        if k < 0.42:
            c = self.r.randint(-2, 3)
            return '(* %s %s)' % (str(c) if c >= 0 else '(- %d)' % -c, self.int_term(d - 1))
        if k < 0.65:
            return '(select %s %s)' % (self.array_term(('arr', 'Int', 'Int'), d - 1), self.int_term(d - 1))
        if k < 0.75:
            return '(f %s)' % self.int_term(d - 1)
        if k < 0.85:
            # an uninterpreted function of an array
            return '(g %s %s)' % (self.array_term(('arr', 'Int', 'Int'), d - 1), self.int_term(d - 1))
        return '(ite %s %s %s)' % (self.formula(d - 1), self.int_term(d - 1), self.int_term(d - 1))

    def nia_term(self, d):
        k = self.r.random()
        t = lambda: self.int_term(d - 1)
        if k < 0.3:
            return '(* %s %s)' % (t(), t())
        if k < 0.5:
            return '(+ %s %s)' % (t(), t())
        if k < 0.6:
            return '(- %s %s)' % (t(), t())
        if k < 0.7:
            c = self.r.randint(-3, 3)
            return '(* %s %s)' % (str(c) if c >= 0 else '(- %d)' % -c, t())
        if k < 0.85:
            return self.let_term('Int', d, self.int_term)
        return '(ite %s %s %s)' % (self.formula(d - 1), t(), t())

    def let_term(self, sort, d, body_of):
        """A let around a term of the sort: one to three names, each a
        declared constant or an enclosing let's name of the same sort (so the
        let hides it) or a new name, with values read outside the let. Two
        names of the same sort sometimes take each other's value, which only
        parallel binding gets right."""
        names = []
        for _ in range(self.r.randint(1, 3)):
            cands = [n for n in self.vars_of(sort) if n not in names]
            if cands and self.chance(0.6):
                names.append(self.pick(cands))
            else:
                names.append('l%d' % self.counter)
                self.counter += 1
        values = [self.term_of(sort, d - 1) for _ in names]
        if len(names) >= 2 and self.chance(0.5):
            values[0], values[1] = names[1], names[0]  # a swap: (a b) (b a)
            if names[1] not in self.vars_of(sort):
                values[0] = self.term_of(sort, d - 1)
            if names[0] not in self.vars_of(sort):
                values[1] = self.term_of(sort, d - 1)
        self.scopes.append([(n, sort) for n in names])
        try:
            body = body_of(d - 1)
        finally:
            self.scopes.pop()
        return '(let (%s) %s)' % (' '.join('(%s %s)' % nv for nv in zip(names, values)), body)

    def term_of(self, sort, d):
        if sort == 'Bool':
            return self.formula(d)
        return self.elem_term(sort, d)

    def elem_term(self, sort, d):
        if sort in ('Int', 'Real'):
            return self.int_term(d)
        if sort[0] == 'bv':
            return self.bv_term(sort[1], d)
        # I or E
        cands = [s for s in self.array_sorts() if s[2] == sort]
        if d > 0 and cands and self.chance(0.5):
            s = self.pick(cands)
            return '(select %s %s)' % (self.array_term(s, d - 1), self.elem_term(s[1], d - 1))
        if d > 0 and self.chance(0.1):
            return '(ite %s %s %s)' % (self.formula(d - 1), self.elem_term(sort, d - 1), self.elem_term(sort, d - 1))
        return self.leaf(sort)

    def array_term(self, s, d):
        if d > 0 and self.chance(0.55):
            # a store chain, sometimes deep
            n = self.r.randint(1, 6) if self.chance(0.2) else 1
            base = self.array_term(s, d - 1)
            for _ in range(n):
                base = '(store %s %s %s)' % (base, self.elem_term(s[1], d - 1), self.elem_term(s[2], d - 1))
            return base
        if d > 0 and self.chance(0.08):
            return '(ite %s %s %s)' % (self.formula(d - 1), self.array_term(s, d - 1), self.array_term(s, d - 1))
        if self.logic != 'AX' and self.chance(0.06):
            return '((as const %s) %s)' % (self.sort_text(s), self.elem_term(s[2], 0))
        return self.leaf(s)

    def atom(self, d):
        L = self.logic
        k = self.r.random()
        if L in ('IDL', 'RDL'):
            return self.difference_atom()
        if L in ARITH:
            if L.startswith('UF') and k < 0.12:
                return '(q %s)' % self.arith_term(d)
            op = self.pick(['=', '<=', '<', 'distinct', '>=', '>'])
            return '(%s %s %s)' % (op, self.arith_term(d), self.arith_term(d))
        if L == 'BV' or (L == 'ABV' and k < 0.5):
            w = self.bv_width()
            op = self.pick(['=', '=', 'distinct', 'bvult', 'bvule', 'bvugt', 'bvuge', 'bvslt', 'bvsle', 'bvsgt',
                            'bvsge'])
            args = [self.bv_term(w, d), self.bv_term(w, d)]
            if op in ('=', 'distinct') and self.chance(0.2):
                args.append(self.bv_term(w, d))
            return '(%s %s)' % (op, ' '.join(args))
        if (k < 0.25 or (L == 'ABV' and k < 0.7)) and self.array_sorts():
            s = self.pick(self.array_sorts())
            if self.chance(0.3):
                return '(distinct %s %s)' % (self.array_term(s, d), self.array_term(s, d))
            return '(= %s %s)' % (self.array_term(s, d), self.array_term(s, d))
        if L in ('AUFLIA', 'NIA'):
            op = self.pick(['=', '<=', '<', 'distinct', '>='])
            return '(%s %s %s)' % (op, self.int_term(d), self.int_term(d))
        if L == 'ABV':
            s = self.pick(self.array_sorts())
            return '(%s %s %s)' % (self.pick(['=', 'bvule', 'distinct']), self.elem_term(s[2], d),
                                   self.elem_term(s[2], d))
        # AX
        sort = self.pick(['I', 'E', 'E'])
        return '(%s %s %s)' % (self.pick(['=', '=', 'distinct']), self.elem_term(sort, d), self.elem_term(sort, d))

    def formula(self, d):
        if self.lets and d > 0 and self.chance(0.08):
            # a let of Boolean names or of names of a declared sort
            sort = 'Bool' if self.chance(0.5) else self.let_sort()
            return self.let_term(sort, d, self.formula)
        if d <= 0 or self.chance(0.4):
            if self.chance(0.15) and self.vars_of('Bool'):
                return self.pick(self.vars_of('Bool'))
            return self.atom(max(d, 1))
        k = self.r.random()
        sub = lambda: self.formula(d - 1)
        if k < 0.2:
            return '(not %s)' % sub()
        if k < 0.45:
            return '(or %s %s)' % (sub(), sub())
        if k < 0.65:
            return '(and %s %s)' % (sub(), sub())
        if k < 0.75:
            return '(=> %s %s)' % (sub(), sub())
        if k < 0.82:
            return '(xor %s %s)' % (sub(), sub())
        if k < 0.9:
            return '(= %s %s)' % (sub(), sub())
        return '(ite %s %s %s)' % (sub(), sub(), sub())

    def let_sort(self):
        if self.logic in ('IDL', 'RDL'):
            # names of numbers would leave the difference fragment
            return 'Bool'
        if self.logic in ARITH:
            return self.num
        if self.logic in ('AUFLIA', 'NIA'):
            return 'Int'
        declared = [s for scope in self.scopes for (_, s) in scope if s != 'Bool' and s[0] != 'arr']
        return self.pick(declared) if declared else 'Bool'

    def assumptions(self):
        """Boolean variables in scope, some negated (at least one)."""
        lits = []
        # a definition is no literal
        declared = [p for p in self.vars_of('Bool') if not p.startswith('d')]
        for p in declared:
            if self.chance(0.6):
                lits.append(p if self.chance(0.5) else '(not %s)' % p)
        if not lits:
            lits.append(self.pick(declared))
        return ' '.join(lits)

    def script(self):
        r = self.r
        self.pending = []
        L = self.logic
        logic = 'QF_' + L
        cmds = ['(set-logic %s)' % logic]
        if L in ('AX', 'UF'):
            cmds += ['(declare-sort I 0)', '(declare-sort E 0)']
        if L == 'ABV':
            ws = [1, 2, 3, 4, 8, 32]
            self.abv_sorts = []
            for _ in range(r.randint(1, 3)):
                s = ('arr', ('bv', self.pick(ws)), ('bv', self.pick(ws)))
                if s not in self.abv_sorts:
                    self.abv_sorts.append(s)
        if L == 'AUFLIA':
            cmds += ['(declare-fun f (Int) Int)', '(declare-fun g ((Array Int Int) Int) Int)']
        if L in ('UFLIA', 'UFLRA'):
            n = self.num
            cmds += ['(declare-fun f (%s) %s)' % (n, n), '(declare-fun h (%s %s) %s)' % (n, n, n),
                     '(declare-fun q (%s) Bool)' % n]
        depth = 3 if L != 'BV' else 4
        # declarations
        for _ in range(r.randint(1, 3)):
            cmds.append(self.declare('Bool', 'p'))
        for _ in range(r.randint(2, 5)):
            if L in ('BV', 'ABV'):
                cmds.append(self.declare(('bv', self.bv_width() if L == 'BV' or self.chance(0.5)
                                          else self.pick(self.abv_sorts)[1][1])))
            elif L in ('AUFLIA', 'NIA'):
                cmds.append(self.declare('Int', 'x'))
            elif L in ARITH:
                cmds.append(self.declare(self.num, 'x'))
            else:
                cmds.append(self.declare(self.pick(['I', 'E'])))
        for s in self.array_sorts():
            for _ in range(r.randint(1, 3)):
                cmds.append(self.declare(s, 'a'))
        # commands, with checks
        steps = r.randint(3, 14)
        level = 0
        checks = 0
        for i in range(steps):
            k = r.random()
            body = []
            if self.defs and i > 0 and k < 0.2:
                body += self.definition(depth)
            elif k < 0.5 or i == 0:
                f = self.formula(depth)
                if self.defs and self.chance(0.3):
                    f = '(! %s :named n%d)' % (f, self.counter)
                    self.counter += 1
                body.append('(assert %s)' % f)
            elif k < 0.62 and level < 3:
                body.append('(push 1)')
                self.scopes.append([])
                level += 1
                if self.chance(0.3):
                    sort = self.pick([('bv', self.bv_width())] if L == 'BV' else self.array_sorts() or [self.num])
                    body.append(self.declare(sort, 'w'))
            elif k < 0.72 and level > 0:
                body.append('(pop 1)')
                self.scopes.pop()
                level -= 1
            elif k < 0.86:
                body += ['(check-sat)', '(get-model)']
                checks += 1
            else:
                body += ['(check-sat-assuming (%s))' % self.assumptions(), '(get-model)']
                checks += 1
            cmds += self.pending + body
            self.pending = []
        cmds += ['(check-sat)', '(get-model)']
        return cmds


    def definition(self, depth):
        """A define-fun of a sort of the logic, over what is in scope (other
        definitions among it), sometimes the sum or conjunction of one term
        with itself; the name joins the current scope."""
        L = self.logic
        sorts = ['Bool']
        if L in ('AUFLIA', 'NIA'):
            sorts.append('Int')
        elif L in ARITH and L not in ('IDL', 'RDL'):
            sorts.append(self.num)
        elif L in ('BV', 'ABV'):
            sorts += list({s for scope in self.scopes for (_, s) in scope if s != 'Bool' and s[0] == 'bv'})
        sort = self.pick(sorts)
        t = self.term_of(sort, depth - 1)
        if self.chance(0.5):
            op = 'and' if sort == 'Bool' else '+' if sort in ('Int', 'Real') else 'bvadd'
            t = '(%s %s %s)' % (op, t, t)
        name = 'd%d' % self.counter
        self.counter += 1
        cmds = self.pending + ['(define-fun %s () %s %s)' % (name, self.sort_text(sort), t)]
        self.pending = []
        self.scopes[-1].append((name, sort))
        return cmds


class ShapeGen(Gen):
    """The shapes of the second round, each a logic name of its own, with
    optional suffixes:

      AA      arrays of arrays (bit-vector and integer indices)
      SBV     arrays indexed by bit-vectors of width 1-3: a handful of
              indices, so an extensionality witness must be one of them
      KA      constant arrays under store chains compared by = and distinct
      AUF2    QF_AUFLIA with ite over arrays and functions over array reads
      BVW     QF_BV at widths 33-64, mixed extract and concat
      +deep   many push/pop levels (push/pop by more than one), most checks
              under assumptions
      +values (get-value ...) of variables and subterms after every check
    """

    def __init__(self, name, seed):
        base, *flags = name.split('+')
        self.shape = base
        self.deep = 'deep' in flags
        self.values = 'values' in flags
        logic = {'AA': 'ABV', 'SBV': 'ABV', 'KA': 'ABV', 'AUF2': 'AUFLIA', 'BVW': 'BV'}[base]
        Gen.__init__(self, logic, seed)
        self.r = random.Random(seed * 7919 + sum(map(ord, name)))
        if base == 'AA' and self.chance(0.5):
            # arrays of integer arrays, judged as QF_AUFLIA
            self.logic = 'AUFLIA'
            inner = ('arr', 'Int', 'Int')
        else:
            inner = ('arr', ('bv', self.pick([1, 2, 3])), ('bv', self.pick([2, 4, 8])))
        outer_index = 'Int' if inner[1] == 'Int' else ('bv', self.pick([1, 2, 3]))
        self.aa_sorts = [('arr', outer_index, inner), inner]
        self.asked = []  # subterms get-value may ask about

    def bv_width(self):
        if self.shape == 'BVW':
            return self.r.randint(33, 64) if self.chance(0.8) else self.r.randint(1, 16)
        if self.shape == 'SBV':
            return self.r.randint(1, 4)
        return Gen.bv_width(self)

    def array_sorts(self):
        if self.shape == 'AA':
            return self.aa_sorts
        return Gen.array_sorts(self)

    def sorted_term(self, sort, d):
        """A term of any sort of the shape."""
        if sort == 'Bool':
            return self.formula(d)
        if sort == 'Int':
            return self.int_term(d)
        if sort[0] == 'bv':
            return self.bv_term(sort[1], d)
        return self.array_term(sort, d)

    def nia_term(self, d):
        k = self.r.random()
        t = lambda: self.int_term(d - 1)
        if k < 0.3:
            return '(* %s %s)' % (t(), t())
        if k < 0.5:
            return '(+ %s %s)' % (t(), t())
        if k < 0.6:
            return '(- %s %s)' % (t(), t())
        if k < 0.7:
            c = self.r.randint(-3, 3)
            return '(* %s %s)' % (str(c) if c >= 0 else '(- %d)' % -c, t())
        if k < 0.85:
            return self.let_term('Int', d, self.int_term)
        return '(ite %s %s %s)' % (self.formula(d - 1), t(), t())

    def let_term(self, sort, d, body_of):
        """A let around a term of the sort: one to three names, each a
        declared constant or an enclosing let's name of the same sort (so the
        let hides it) or a new name, with values read outside the let. Two
        names of the same sort sometimes take each other's value, which only
        parallel binding gets right."""
        names = []
        for _ in range(self.r.randint(1, 3)):
            cands = [n for n in self.vars_of(sort) if n not in names]
            if cands and self.chance(0.6):
                names.append(self.pick(cands))
            else:
                names.append('l%d' % self.counter)
                self.counter += 1
        values = [self.term_of(sort, d - 1) for _ in names]
        if len(names) >= 2 and self.chance(0.5):
            values[0], values[1] = names[1], names[0]  # a swap: (a b) (b a)
            if names[1] not in self.vars_of(sort):
                values[0] = self.term_of(sort, d - 1)
            if names[0] not in self.vars_of(sort):
                values[1] = self.term_of(sort, d - 1)
        self.scopes.append([(n, sort) for n in names])
        try:
            body = body_of(d - 1)
        finally:
            self.scopes.pop()
        return '(let (%s) %s)' % (' '.join('(%s %s)' % nv for nv in zip(names, values)), body)

    def term_of(self, sort, d):
        if sort == 'Bool':
            return self.formula(d)
        return self.elem_term(sort, d)

    def elem_term(self, sort, d):
        if sort not in ('Int', 'I', 'E') and sort[0] == 'arr':
            return self.array_term(sort, d)
        if self.shape == 'AA' and d > 0 and self.chance(0.5):
            reads = [s for s in self.array_sorts() if s[2] == sort]
            if reads:
                s = self.pick(reads)
                return '(select %s %s)' % (self.array_term(s, d - 1), self.sorted_term(s[1], d - 1))
        return Gen.elem_term(self, sort, d)

    def bv_term(self, w, d):
        if self.shape == 'BVW' and d > 0 and self.chance(0.35):
            # a word cut and glued: extracts of wider terms, concats of parts
            if self.chance(0.5) and w >= 2:
                parts, left = [], w
                while left > 0:
                    n = self.r.randint(1, left) if self.chance(0.5) else left
                    parts.append(self.bv_term(n, d - 1))
                    left -= n
                t = parts[0]
                for x in parts[1:]:
                    t = '(concat %s %s)' % (t, x)
                return t
            # a word wider than 64 bits (an extract of one above) is cut from one of its own width
            src = self.r.randint(w, 64) if w < 64 else w
            lo = self.r.randint(0, src - w)
            return '((_ extract %d %d) %s)' % (lo + w - 1, lo, self.bv_term(src, d - 1))
        if self.shape == 'AA' and d > 0 and self.chance(0.25):
            cands = [s for s in self.array_sorts() if s[2] == ('bv', w)]
            if cands:
                return self.elem_term(('bv', w), d)
        return Gen.bv_term(self, w, d)

    def int_term(self, d):
        if self.shape == 'AUF2' and d > 0 and self.chance(0.3):
            arr = ('arr', 'Int', 'Int')
            k = self.r.random()
            read = lambda: '(select %s %s)' % (self.array_term(arr, d - 1), self.int_term(d - 1))
            if k < 0.4:
                return '(f %s)' % read()
            if k < 0.7:
                return '(h %s %s)' % (read(), self.int_term(d - 1))
            return '(select (ite %s %s %s) %s)' % (self.formula(d - 1), self.array_term(arr, d - 1),
                                                  self.array_term(arr, d - 1), self.int_term(d - 1))
        if self.shape == 'AA' and d > 0 and self.chance(0.3):
            return self.elem_term('Int', d)
        return Gen.int_term(self, d)

    def const_array(self, s, d):
        return '((as const %s) %s)' % (self.sort_text(s), self.elem_term(s[2], max(0, d - 2)))

    def array_term(self, s, d):
        if self.shape == 'KA' and d > 0 and self.chance(0.5):
            base = self.const_array(s, d) if self.chance(0.7) else self.leaf(s)
            for _ in range(self.r.randint(0, 4)):
                base = '(store %s %s %s)' % (base, self.elem_term(s[1], d - 1), self.elem_term(s[2], d - 1))
            return base
        if self.shape == 'AUF2' and d > 0 and self.chance(0.2):
            if self.chance(0.5):
                return '(ite %s %s %s)' % (self.formula(d - 1), self.array_term(s, d - 1), self.array_term(s, d - 1))
            return '(fa %s)' % self.int_term(d - 1)
        if self.shape == 'AA' and d > 0 and self.chance(0.25):
            outer = [o for o in self.array_sorts() if o[2] == s]
            if outer:
                o = self.pick(outer)
                return '(select %s %s)' % (self.array_term(o, d - 1), self.sorted_term(o[1], d - 1))
        if self.shape == 'AA' and d > 0 and self.chance(0.08):
            return self.const_array(s, d)
        return Gen.array_term(self, s, d)

    def atom(self, d):
        k = self.r.random()
        if self.shape in ('KA', 'SBV', 'AA') and k < 0.45:
            s = self.pick(self.array_sorts())
            n = 3 if self.chance(0.15) else 2
            op = self.pick(['=', 'distinct']) if self.shape != 'SBV' else self.pick(['=', 'distinct', 'distinct'])
            return '(%s %s)' % (op, ' '.join(self.array_term(s, d) for _ in range(n)))
        if self.shape == 'AA' and k < 0.7:
            s = self.pick([x for x in self.array_sorts() if x[2][0] == 'bv'] or self.array_sorts())
            e = s[2]
            return '(%s %s %s)' % (self.pick(['=', 'distinct']), self.sorted_term(e, d), self.sorted_term(e, d))
        return Gen.atom(self, d)

    def value_terms(self):
        """Variables in scope and a few selects over them, for get-value."""
        vs = [n for scope in self.scopes for (n, s) in scope if s == 'Bool' or s == 'Int' or
              (s not in ('I', 'E') and s[0] in ('bv', 'arr'))]
        out = self.r.sample(vs, min(len(vs), self.r.randint(1, 4)))
        # the reader takes get-value terms as attribute texts, which hold no
        # bit-vector literal and no (as const ...): reads at variables only
        for s in self.array_sorts():
            if self.chance(0.5) and self.vars_of(s) and self.vars_of(s[1]):
                out.append('(select %s %s)' % (self.pick(self.vars_of(s)), self.pick(self.vars_of(s[1]))))
        return out

    def script(self):
        r = self.r
        self.pending = []
        if self.shape == 'AA':
            self.abv_sorts = self.aa_sorts
        elif self.shape in ('SBV', 'KA'):
            self.abv_sorts = []
            for _ in range(r.randint(1, 3)):
                iw = self.pick([1, 2, 3]) if self.shape == 'SBV' else self.pick([1, 2, 3, 4, 8])
                s = ('arr', ('bv', iw), ('bv', self.pick([1, 2, 3, 4, 8])))
                if s not in self.abv_sorts:
                    self.abv_sorts.append(s)
        int_arrays = self.logic == 'AUFLIA'
        logic = 'QF_BV' if self.shape == 'BVW' else 'QF_AUFLIA' if int_arrays else 'QF_ABV'
        cmds = ['(set-logic %s)' % logic]
        if self.shape == 'AUF2':
            cmds += ['(declare-fun f (Int) Int)', '(declare-fun g ((Array Int Int) Int) Int)',
                     '(declare-fun h (Int Int) Int)', '(declare-fun fa (Int) (Array Int Int))']
        elif int_arrays:
            cmds += ['(declare-fun f (Int) Int)', '(declare-fun g ((Array Int Int) Int) Int)']
        depth = 3
        for _ in range(r.randint(1, 3)):
            cmds.append(self.declare('Bool', 'p'))
        for _ in range(r.randint(2, 5)):
            if self.shape == 'BVW':
                cmds.append(self.declare(('bv', self.bv_width())))
            elif int_arrays:
                cmds.append(self.declare('Int', 'x'))
            else:
                idx = [s[1] for s in self.array_sorts() if s[1] != 'Int']
                cmds.append(self.declare(self.pick(idx) if idx and self.chance(0.6) else ('bv', self.bv_width())))
        for s in self.array_sorts():
            for _ in range(r.randint(1, 3)):
                cmds.append(self.declare(s, 'a'))
        steps = r.randint(8, 24) if self.deep else r.randint(3, 14)
        max_level = 8 if self.deep else 3
        level = 0
        for i in range(steps):
            k = r.random()
            body = []
            if k < (0.35 if self.deep else 0.5) or i == 0:
                body.append('(assert %s)' % self.formula(depth))
            elif k < (0.55 if self.deep else 0.62) and level < max_level:
                n = r.randint(1, min(3, max_level - level)) if self.deep else 1
                body.append('(push %d)' % n)
                for _ in range(n):
                    self.scopes.append([])
                level += n
                if self.chance(0.3):
                    sort = self.pick(self.array_sorts() or [('bv', self.bv_width())])
                    body.append(self.declare(sort, 'w'))
            elif k < (0.68 if self.deep else 0.72) and level > 0:
                n = r.randint(1, level) if self.deep else 1
                body.append('(pop %d)' % n)
                for _ in range(n):
                    self.scopes.pop()
                level -= n
            elif k < (0.76 if self.deep else 0.86):
                body += ['(check-sat)'] + self.after_check()
            else:
                body += ['(check-sat-assuming (%s))' % self.assumptions()] + self.after_check()
            cmds += self.pending + body
            self.pending = []
        cmds += ['(check-sat)'] + self.after_check()
        return cmds

    def after_check(self):
        out = ['(get-model)']
        if self.values:
            out.append('(get-value (%s))' % ' '.join(self.value_terms()))
        return out


SHAPES = ('AA', 'SBV', 'KA', 'AUF2', 'BVW')
ARITH = ('LIA', 'LRA', 'UFLIA', 'UFLRA', 'IDL', 'RDL')


def generate(logic, seed):
    if logic.split('+')[0] in SHAPES:
        return ShapeGen(logic, seed).script()
    return Gen(logic, seed).script()


# ---------------------------------------------------------------- running


def scratch(prefix):
    """A private directory for the scripts of one run, removed when the
    program ends."""
    d = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, d, True)
    return d


def run(cmd, timeout):
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return 'timeout', '', ''


def write(path, cmds):
    with open(path, 'w') as f:
        f.write('\n'.join(cmds) + '\n')


def answers(out):
    return [x for x in parse_all(out) if x in ('sat', 'unsat', 'unknown')]


def for_oracle(cmds):
    """Oracles judge under ALL (constant arrays), without models."""
    out = []
    for c in cmds:
        if c.startswith('(set-logic'):
            out.append('(set-logic ALL)')
        elif c != '(get-model)' and not c.startswith('(get-value'):
            out.append(c)
    return out


def finite_const_arrays(cmds):
    """The script with each constant array over bit-vector indices of width
    8 or less replaced by a fresh array that holds its element at every
    index (declared in the scope of the command that uses it): equisatisfiable,
    and without the constant arrays z3 4.8 mishandles."""
    out, fresh = [], [0]

    def walk(e, defs):
        if isinstance(e, str):
            return e
        if isinstance(e[0], list) and e[0][:2] == ['as', 'const'] and len(e) == 2:
            sort = e[0][2]
            idx = sort[1]
            if isinstance(idx, list) and idx[:2] == ['_', 'BitVec'] and int(idx[2]) <= 8:
                elem = walk(e[1], defs)
                name = 'kfin%d' % fresh[0]
                fresh[0] += 1
                w = int(idx[2])
                defs.append('(declare-fun %s () %s)' % (name, show(sort)))
                defs += ['(assert (= (select %s (_ bv%d %d)) %s))' % (name, i, w, show(elem)) for i in range(1 << w)]
                return name
        return [walk(x, defs) for x in e]

    for c in cmds:
        e = parse_all(c)[0]
        if e[0] in ('assert', 'check-sat-assuming'):
            defs = []
            e = walk(e, defs)
            out += defs
            c = show(e)
        out.append(c)
    return out


def oracle(kind, cmds, tmp, timeout):
    path = os.path.join(tmp, kind + '.smt2')
    write(path, for_oracle(finite_const_arrays(cmds) if kind == 'z3-expand' else cmds))
    if kind == 'z3':
        rc, out, err = run(['z3', '-T:%d' % timeout, path], timeout + 5)
    elif kind == 'z3-expand':
        # z3 4.8 answers sat on some equalities between store chains over
        # different constant arrays (store(store(K(1),2,3),1,3) = K(3) over
        # 3-bit indices): small constant arrays spelt out entry by entry,
        # store equalities expanded
        rc, out, err = run(['z3', '-T:%d' % timeout, 'rewriter.expand_store_eq=true', path], timeout + 5)
    else:
        rc, out, err = run(['cvc5', '--incremental', '--tlimit-per=%d' % (timeout * 1000), path], timeout + 5)
    if rc == 'timeout' or 'error' in out:
        return None
    # z3 prints "timeout" for a check past its -T limit, which bounds the
    # whole run, and answers no later check: no verdict there nor after
    got = [x for x in parse_all(out) if x in ('sat', 'unsat', 'unknown', 'timeout')]
    if got and got[-1] == 'timeout':
        got += ['unknown'] * (sum(1 for c in cmds if c.startswith('(check-sat')) - len(got))
    return ['unknown' if x == 'timeout' else x for x in got]


# boolector reads bit-vectors and arrays of them, one check a script, but
# neither constant arrays, nor define-fun, nor annotations, nor functions
# with arguments: each check goes to it on its own, the definitions
# expanded, the names dropped and the constant arrays spelt out.
BOOLECTOR = shutil.which('boolector')


def boolector_reads(cmds):
    return BOOLECTOR is not None and bool(cmds) and cmds[0] in ('(set-logic QF_BV)', '(set-logic QF_ABV)')


def expand_definitions(e, defs, fresh):
    """The term with each defined constant (defs: name to term) replaced by
    its body, annotations dropped and each let-bound name made a fresh one
    (boolector refuses a let that binds a declared or bound name again);
    fresh counts the names made."""
    if isinstance(e, str):
        return defs.get(e, e)
    if not e:
        return e
    if e[0] == '!':
        return expand_definitions(e[1], defs, fresh)
    if e[0] == 'let' and len(e) == 3:
        # the bindings are parallel: their terms see the outer names
        inner, binds = dict(defs), []
        for name, t in e[1]:
            fresh[0] += 1
            binds.append(['lb%d_' % fresh[0], expand_definitions(t, defs, fresh)])
            inner[name] = binds[-1][0]
        return ['let', binds, expand_definitions(e[2], inner, fresh)]
    if e[0] in ('_', 'as'):
        return e
    return [expand_definitions(x, defs, fresh) for x in e]


def boolector_check(state, tmp, timeout):
    """boolector's verdict on one check (the declarations and assertions of
    states()): sat, unsat, or None where it refuses the script or gives up."""
    decls, asserts = state
    defs, lines, fresh = {}, ['(set-logic QF_ABV)'], [0]
    for d in decls:
        e = parse_all(d)[0]
        if e[0] == 'define-fun':
            if e[2]:
                return None
            defs[e[1]] = expand_definitions(e[4], defs, fresh)
        elif e[0] == 'declare-fun' and not e[2]:
            lines.append(d)
        else:
            return None
    lines += ['(assert %s)' % show(expand_definitions(parse_all(a)[0][1], defs, fresh)) for a in asserts]
    path = os.path.join(tmp, 'boolector.smt2')
    write(path, finite_const_arrays(lines) + ['(check-sat)', '(exit)'])
    rc, out, _ = run([BOOLECTOR, '-t', str(timeout), path], timeout + 5)
    first = out.strip().split('\n')[0] if rc != 'timeout' else ''
    return first if first in ('sat', 'unsat') else None


def states(cmds):
    """For each check: the declarations and assertions in force, and the
    assumptions."""
    frames = [([], [])]
    out = []
    for c in cmds:
        e = parse_all(c)[0]
        head = e[0]
        if head in ('declare-fun', 'declare-const', 'declare-sort', 'define-fun', 'define-const', 'define-sort'):
            frames[-1][0].append(c)
        elif head == 'assert':
            frames[-1][1].append(c)
        elif head == 'push':
            for _ in range(int(e[1])):
                frames.append(([], []))
        elif head == 'pop':
            for _ in range(int(e[1])):
                if len(frames) > 1:
                    frames.pop()
        elif head in ('check-sat', 'check-sat-assuming'):
            decls = [d for fr in frames for d in fr[0]]
            asserts = [a for fr in frames for a in fr[1]]
            assumed = ['(assert %s)' % show(x) for x in e[1]] if head == 'check-sat-assuming' else []
            out.append((decls, asserts + assumed))
    return out


def note_abstract(abstract, e, sort):
    """Records in `abstract` the sort of each abstract value (@...) in the
    value e of the sort: the value itself, the branches of an if-then-else,
    and inside array values the indices and elements of stores and the base
    of a constant array."""
    if isinstance(e, str):
        if e.startswith('@'):
            if abstract.setdefault(e, sort) != sort:
                raise ValueError('abstract value %s of two sorts' % e)
        return
    if not e:
        return
    if e[0] == 'ite' and len(e) == 4:
        note_abstract(abstract, e[2], sort)
        note_abstract(abstract, e[3], sort)
    elif isinstance(sort, list) and sort[0] == 'Array':
        if e[0] == 'store':
            note_abstract(abstract, e[1], sort)
            note_abstract(abstract, e[2], sort[1])
            note_abstract(abstract, e[3], sort[2])
        elif isinstance(e[0], list) and e[0][0] == 'as':
            note_abstract(abstract, e[1], sort[2])


def pinned(state, model, values=()):
    """The assertions of a check with each variable of the model fixed to its
    value and each term get-value asked about equal to its answer; abstract
    values (@...) become pairwise different constants of their sort."""
    decls, asserts = state
    sort_of, result_of = {}, {}
    for d in decls:
        e = parse_all(d)[0]
        if e[0] == 'declare-fun':
            (sort_of if e[2] == [] else result_of)[e[1]] = e[3]
    abstract = {}
    note = lambda e, sort: note_abstract(abstract, e, sort)

    def sort_of_term(t):
        # the sort of an application of a declared function, or of a read
        # of a declared array: what an abstract value in its answer is of
        if isinstance(t, list) and t and isinstance(t[0], str):
            if t[0] in result_of:
                return result_of[t[0]]
            if t[0] == 'select' and len(t) == 3:
                a = sort_of.get(t[1]) if isinstance(t[1], str) else sort_of_term(t[1])
                if isinstance(a, list) and a[0] == 'Array':
                    return a[2]
        return None

    for term, value in values:
        sort = sort_of_term(term)
        if sort is not None:
            note(value, sort)
    pins = []
    for item in model[1:]:
        if not (isinstance(item, list) and item[0] == 'define-fun' and item[2] == []):
            continue
        name, sort, value = item[1], item[3], item[4]
        if name not in sort_of:
            continue
        note(value, sort)
        pins.append((name, value))
    lines = list(decls)
    by_sort = {}
    for a, s in sorted(abstract.items()):
        cname = 'abs_' + a[1:]
        lines.append('(declare-fun %s () %s)' % (cname, show(s)))
        by_sort.setdefault(show(s), []).append(cname)
    for names in by_sort.values():
        if len(names) > 1:
            lines.append('(assert (distinct %s))' % ' '.join(names))
    rename = lambda t: re.sub(r'@(\w+)', r'abs_\1', t)
    lines += asserts
    for name, value in pins:
        lines.append('(assert (= %s %s))' % (name, rename(show(value))))
    for term, value in values:
        unknown = [a for a in re.findall(r'@\w+', show(value)) if a not in abstract]
        if unknown:
            raise ValueError('get-value answered an abstract value the model lacks: %s' % show(value))
        lines.append('(assert (= %s %s))' % (show(term), rename(show(value))))
    return ['(set-logic ALL)'] + lines + ['(check-sat)']


def substituted(state, model):
    """The script of a check with the model in place of the declarations:
    each declared constant or function the model defines is declared by the
    model's define-fun instead, functions included; the abstract values
    (@...) become pairwise different constants of their sorts, declared after
    the script's sorts. Satisfiable exactly when the model satisfies the
    assertions in force."""
    decls, asserts = state

    def plain(name):
        # a symbol written between bars that needs none names the same
        inner = name[1:-1] if len(name) > 2 and name[0] == name[-1] == '|' else None
        return inner if inner and re.fullmatch(r'[A-Za-z~!@$%^&*_+=<>.?/-][\w~!@$%^&*+=<>.?/-]*', inner) else name

    defined = {}
    for item in model[1:]:
        if isinstance(item, list) and len(item) == 5 and item[0] == 'define-fun':
            defined[plain(item[1])] = item
    abstract = {}
    note = lambda e, sort: note_abstract(abstract, e, sort)

    def note_tests(e, params):
        # the argument tests (= x!i v) of a function's if-then-else chain
        if not isinstance(e, list) or not e:
            return
        if e[0] == 'ite' and len(e) == 4:
            note_tests(e[1], params)
            note_tests(e[3], params)
        elif e[0] == 'and':
            for x in e[1:]:
                note_tests(x, params)
        elif e[0] == '=' and len(e) == 3 and isinstance(e[1], str) and e[1] in params:
            note(e[2], params[e[1]])

    lines = []
    for d in decls:
        e = parse_all(d)[0]
        if e[0] in ('declare-fun', 'declare-const') and plain(e[1]) in defined:
            item = defined[plain(e[1])]
            params = {p[0]: p[1] for p in item[2]}
            note(item[4], item[3])
            note_tests(item[4], params)
            lines.append(show(item))
        elif e[0] in ('declare-fun', 'declare-const'):
            raise ValueError('the model defines no %s' % e[1])
        else:
            lines.append(d)
    rename = lambda t: re.sub(r'(?<![\w.!$%&*+\-@|~^=<>?/])@([\w.!$%&*+-]+)', r'abs_\1', t)
    lines = [rename(l) for l in lines]
    sorts_end = max([i + 1 for i, l in enumerate(lines) if l.startswith(('(declare-sort', '(define-sort'))] or [0])
    values, by_sort = [], {}
    for a, srt in sorted(abstract.items()):
        values.append('(declare-const %s %s)' % (rename(a), show(srt)))
        by_sort.setdefault(show(srt), []).append(rename(a))
    values += ['(assert (distinct %s))' % ' '.join(n) for n in by_sort.values() if len(n) > 1]
    return lines[:sorts_end] + values + lines[sorts_end:] + list(asserts) + ['(check-sat)']


# A model pins constants only; the functions' values at the arguments the
# assertions apply them to are asked with get-value after each get-model, so
# that the pinned check also judges the interpretation of the functions (and
# of the arrays at their read indices): two applications at equal arguments
# with different values make it unsat.
APP_VALUES_MAX = 40


def ground_apps(state):
    """Applications of declared functions (arity > 0) and reads in the
    assertions of a check and in the bodies of its defined constants whose
    leaves are all declared or defined constants or literals, in order of
    first occurrence, at most APP_VALUES_MAX."""
    decls, asserts = state
    consts, funs, bodies = set(), set(), []
    for d in decls:
        e = parse_all(d)[0]
        if e[0] == 'declare-fun':
            (funs if e[2] else consts).add(e[1])
        elif e[0] == 'define-fun' and not e[2]:
            consts.add(e[1])
            bodies.append(e[4])
    out, seen = [], set()

    def ground(e):
        if isinstance(e, str):
            return e in consts or e in ('true', 'false') or \
                re.fullmatch(r'[0-9]+(\.[0-9]+)?|#b[01]+|#x[0-9a-fA-F]+', e) is not None
        if not e:
            return False
        if e[0] == '_':
            # a bit-vector literal (_ bvN w)
            return len(e) == 3 and isinstance(e[1], str) and re.fullmatch(r'bv[0-9]+', e[1]) is not None
        # an indexed operator ((_ extract i j) t) applies as a plain one
        head = e[0][0] if isinstance(e[0], list) and e[0] and e[0][0] == '_' else e[0]
        if not isinstance(head, str) or head in ('let', '!', 'as', 'forall', 'exists'):
            return False
        return all(ground(x) for x in e[1:])

    def walk(e):
        if not isinstance(e, list) or not e or len(out) >= APP_VALUES_MAX:
            return
        for x in e[1:] if isinstance(e[0], str) else e:
            walk(x)
        if isinstance(e[0], str) and (e[0] in funs or e[0] == 'select') and ground(e):
            t = show(e)
            if t not in seen and len(out) < APP_VALUES_MAX:
                seen.add(t)
                out.append(t)

    for a in asserts:
        walk(parse_all(a)[0])
    for b in bodies:
        walk(b)
    return out


def with_app_values(cmds):
    """The script with a get-value of the ground applications of the check
    after each get-model."""
    st = states(cmds)
    out, k = [], -1
    for c in cmds:
        out.append(c)
        if c.startswith('(check-sat'):
            k += 1
        elif c.startswith('(get-model') and 0 <= k < len(st):
            apps = ground_apps(st[k])
            if apps:
                out.append('(get-value (%s))' % ' '.join(apps))
    return out


class Judge:
    def __init__(self, solver, tmp, timeout, cvc5=True):
        self.solver, self.tmp, self.timeout, self.use_cvc5 = solver, tmp, timeout, cvc5

    def ours(self, cmds, opts):
        path = os.path.join(self.tmp, 'ours.smt2')
        # the reader's name of the command
        write(path, [c.replace('(check-sat-assuming ', '(check-sat-assumptions ') for c in with_app_values(cmds)])
        cmd = [self.solver, '-o', 'model_generation=true']
        for o in opts.split():
            cmd += ['-o', o]
        return run(cmd + [path], self.timeout)

    def failures(self, cmds, opts, expected=None, cvc5=None, models=True):
        """The failures of one run: a list of (kind, check, detail)."""
        if expected is None:
            expected = oracle('z3', cmds, self.tmp, self.timeout)
        if expected is None:
            return None  # the oracle refused or timed out: no judgement
        rc, out, err = self.ours(cmds, opts)
        if rc == 'timeout':
            return [('timeout', -1, '')]
        items = parse_all(out)
        # (get-model) after unsat is refused: that is no fault
        # nor is get-value after unsat: an error counts only after sat or
        # before any answer
        errors, last = [], None
        for x in items:
            if x in ('sat', 'unsat', 'unknown'):
                last = x
            elif isinstance(x, list) and x and x[0] == 'error' and last in (None, 'sat') and \
                    x[1:] != ['"no model available"']:
                errors.append(x)
        # a script with an error response (also an excused one) exits 1;
        # status 1 with no error response is a fatal error of the run
        responded = any(isinstance(x, list) and x and x[0] == 'error' for x in items)
        if rc not in (0, 1) or (rc == 1 and not responded) or errors:
            return [('crash', -1, 'rc=%s %s %s' % (rc, show(errors[0]) if errors else '', err.strip()[-300:]))]
        got = answers(out)
        fails = []
        if len(got) != len(expected):
            return [('count', -1, '%s vs %s' % (got, expected))]
        st = states(cmds)
        model_of, values_of = {}, {}
        k = -1
        for x in items:
            if x in ('sat', 'unsat', 'unknown'):
                k += 1
            elif isinstance(x, list) and x and x[0] == 'model':
                model_of[k] = x
            elif isinstance(x, list) and x and all(isinstance(y, list) and len(y) == 2 for y in x):
                values_of.setdefault(k, []).extend(x)
        second = None
        asked = [sum(1 for c in cmds[:j] if c.startswith('(check-sat')) - 1
                 for j, c in enumerate(cmds) if c.startswith('(get-value')]
        for i, (a, b) in enumerate(zip(got, expected)):
            if a == 'unknown':
                fails.append(('unknown', i, err.strip()[-200:]))
            elif a != b and b != 'unknown':
                # a second judge before a wrong answer is counted: cvc5
                # (asked here when the caller has not); boolector on the
                # bit-vector logics where cvc5 refuses the script or agrees
                # with us; else z3 with store equalities expanded where cvc5
                # refuses
                if cvc5 is None:
                    cvc5 = oracle('cvc5', cmds, self.tmp, self.timeout) or []
                c = cvc5[i] if i < len(cvc5) and cvc5[i] in ('sat', 'unsat') else None
                if c == b:
                    fails.append(('wrong', i, 'ours %s, z3 %s' % (a, b)))
                    continue
                third = boolector_check(st[i], self.tmp, self.timeout) if boolector_reads(cmds) else None
                if c == a:
                    if third == b:
                        fails.append(('wrong', i, 'ours and cvc5 %s, z3 and boolector %s' % (a, b)))
                    elif third == a:
                        fails.append(('z3-fault', i, 'ours, cvc5 and boolector %s, z3 %s' % (a, b)))
                    else:
                        fails.append(('oracles-disagree', i, 'ours and cvc5 %s, z3 %s' % (a, b)))
                    continue
                if third == a:
                    fails.append(('z3-fault', i, 'ours and boolector %s, z3 %s, cvc5 refused' % (a, b)))
                    continue
                if third == b:
                    fails.append(('wrong', i, 'ours %s, z3 and boolector %s, cvc5 refused' % (a, b)))
                    continue
                if second is None:
                    second = oracle('z3-expand', cmds, self.tmp, self.timeout) or []
                if i < len(second) and second[i] == a:
                    fails.append(('z3-fault', i, 'ours %s, z3 %s, z3 over spelt-out constant arrays %s, '
                                  'cvc5 refused' % (a, b, a)))
                    continue
                fails.append(('wrong', i, 'ours %s, z3 %s, cvc5 refused' % (a, b)))
            elif a == 'unsat' and b == 'unknown':
                # z3 gave no verdict: a sat of another judge (with none
                # saying unsat) refutes ours
                if cvc5 is None:
                    cvc5 = oracle('cvc5', cmds, self.tmp, self.timeout) or []
                others = [('cvc5', cvc5[i] if i < len(cvc5) else None)]
                if boolector_reads(cmds):
                    others.append(('boolector', boolector_check(st[i], self.tmp, self.timeout)))
                said = {v: [n for n, w in others if w == v] for v in ('sat', 'unsat')}
                if said['sat'] and said['unsat']:
                    fails.append(('oracles-disagree', i, 'ours and %s unsat, z3 unknown, %s sat' %
                                  (' and '.join(said['unsat']), ' and '.join(said['sat']))))
                elif said['sat']:
                    fails.append(('wrong', i, 'ours unsat, z3 unknown, %s sat' % ' and '.join(said['sat'])))
            elif a == 'sat' and models:
                if i not in model_of:
                    fails.append(('no-model', i, ''))
                    continue
                if i in asked and i not in values_of:
                    fails.append(('no-values', i, ''))
                    continue
                try:
                    check = pinned(st[i], model_of[i], values_of.get(i, ()))
                except (ValueError, IndexError) as e:
                    fails.append(('bad-model-text', i, str(e)))
                    continue
                path = os.path.join(self.tmp, 'pin.smt2')
                write(path, check)
                rc2, out2, _ = run(['z3', '-T:%d' % self.timeout, path], self.timeout + 5)
                v = out2.strip().split('\n')[0] if rc2 != 'timeout' else 'timeout'
                if v == 'unsat' and boolector_reads(cmds):
                    pins = ([x for x in check if x.startswith(('(declare-', '(define-'))],
                            [x for x in check if x.startswith('(assert')])
                    if boolector_check(pins, self.tmp, self.timeout) == 'sat':
                        fails.append(('z3-fault', i, 'pinned model unsat for z3, sat for boolector'))
                        continue
                if v == 'unsat':
                    # judged again over spelt-out constant arrays
                    write(path, finite_const_arrays(check))
                    rc2, out2, _ = run(['z3', '-T:%d' % self.timeout, 'rewriter.expand_store_eq=true', path],
                                       self.timeout + 5)
                    if rc2 != 'timeout' and out2.strip().split('\n')[0] == 'sat':
                        fails.append(('z3-fault', i, 'pinned model unsat for z3, sat over spelt-out constant arrays'))
                        continue
                    fails.append(('bad-model', i, show(model_of[i])[:400]))
                elif v != 'sat':
                    fails.append(('model-unjudged', i, out2.strip()[:300]))
        return fails


# ---------------------------------------------------------------- settings

BV_SETTINGS = ['theory.bv.bit_blast_mode=%d theory.bv.eager=%s' % (m, e) for e in ('true', 'false') for m in (0, 1, 2)]
ARR_SETTINGS = [
    '',
    'theory.arr.mode=1',
    'theory.arr.lazy_lemmas=false',
    'theory.arr.check_on_approx=true',
    'theory.arr.auto_wr_lemma=false',
    'theory.arr.enable_nonlinear=false theory.arr.enable_ext_arg=false',
    'theory.arr.enable_witness=true theory.arr.enable_foreign=true theory.arr.enable_nonlinear_strat=true',
    'theory.arr.enable_ext_polarity=false',
    'theory.arr.permanent_lemma_inst=true',
    'theory.arr.max_row_lemmas=1 theory.arr.max_ext_lemmas=1 theory.arr.max_wr_lemmas=1',
    'theory.arr.mode=1 theory.arr.lazy_lemmas=false',
]


# Options a user may set, with the values a campaign draws from. Settings
# that give up completeness by design (lemma families off, interface
# equalities off, the EUF-fragment shortcut) are left out.
OPTION_POOL = {
    'any': [
        ('theory.eq_propagation', ['true', 'false']),
        ('theory.interface_eq_policy', ['0', '1', '2']),
        ('theory.pairwise_interface_eq', ['true', 'false']),
        ('theory.pure_literal_filtering', ['true', 'false']),
        ('theory.euf.dyn_ack', ['0', '1', '2']),
        ('preprocessor.toplevel_propagation', ['true', 'false']),
        ('preprocessor.simplification', ['0', '1', '2', '4', '7']),
        ('preprocessor.ite_minimization', ['true', 'false']),
        ('preprocessor.free_input_propagation', ['true', 'false']),
        ('shallow_incrementality', ['true', 'false']),
        ('dpll.preprocessor.mode', ['0', '1', '2']),
        ('dpll.restart_strategy', ['0', '1', '2', '3']),
        ('dpll.branching_initial_phase', ['0', '1', '2']),
        ('dpll.branching_cache_phase', ['0', '1', '2']),
        ('dpll.branching_random_frequency', ['0', '0.2']),
        ('dpll.store_tlemmas', ['true', 'false']),
        ('dpll.minimize_model', ['true', 'false']),
        ('random_seed', ['1', '7', '42']),
    ],
    'bv': [
        ('theory.bv.eager', ['true', 'false']),
        ('theory.bv.bit_blast_mode', ['0', '1', '2']),
        ('theory.bv.delay_propagated_eqs', ['true', 'false']),
    ],
    'arr': [
        ('theory.arr.mode', ['0', '1']),
        ('theory.arr.lazy_lemmas', ['true', 'false']),
        ('theory.arr.check_on_approx', ['true', 'false']),
        ('theory.arr.auto_wr_lemma', ['true', 'false']),
        ('theory.arr.enable_ext_polarity', ['true', 'false']),
        ('theory.arr.enable_ext_arg', ['true', 'false']),
        ('theory.arr.enable_witness', ['true', 'false']),
        ('theory.arr.enable_nonlinear', ['true', 'false']),
        ('theory.arr.enable_nonlinear_strat', ['true', 'false']),
        ('theory.arr.enable_foreign', ['true', 'false']),
        ('theory.arr.permanent_lemma_inst', ['true', 'false']),
        ('theory.arr.max_row_lemmas', ['0', '1', '5']),
        ('theory.arr.max_ext_lemmas', ['0', '1', '5']),
        ('theory.arr.max_wr_lemmas', ['0', '1', '5']),
    ],
    'la': [
        ('theory.la.split_rat_eq', ['true', 'false']),
        ('theory.la.delay_alien', ['true', 'false']),
        ('theory.la.laz_equality_elimination', ['true', 'false']),
        ('theory.la.deduction_enabled', ['true', 'false']),
        ('theory.la.laz_internal_branch_and_bound', ['true', 'false']),
        ('theory.la.laz_cuts_from_proofs_mode', ['0', '1', '2']),
        ('theory.la.pure_equality_filtering', ['true', 'false']),
        ('theory.la.lazy_expl_threshold', ['0', '1', '100']),
        ('theory.la.pivoting_greedy_threshold', ['0', '1', '50']),
        ('dpll.ghost_filtering', ['true', 'false']),
    ],
}

# the listed settings of the arithmetic logics
LA_SETTINGS = [
    '',
    'dpll.ghost_filtering=true',
    'theory.la.deduction_enabled=false',
    'theory.la.split_rat_eq=true',
    'theory.la.laz_equality_elimination=false',
    'theory.la.laz_internal_branch_and_bound=false theory.la.laz_cuts_from_proofs_mode=0',
    'theory.la.laz_cuts_from_proofs_mode=1',
    'theory.la.lazy_expl_threshold=0 theory.la.pivoting_greedy_threshold=1',
    'theory.eq_propagation=false theory.interface_eq_policy=1',
    'theory.interface_eq_policy=2 theory.euf.dyn_ack=2',
    'preprocessor.simplification=0 preprocessor.toplevel_propagation=false',
    'random_seed=7',
]


def random_setting(logic, r):
    """A few options of the pool that fit the logic, each with a random
    value."""
    base = logic.split('+')[0]
    groups = ['any']
    if base in ('BV', 'BVW', 'ABV', 'AA', 'SBV', 'KA'):
        groups.append('bv')
    if base not in ('BV', 'BVW', 'NIA') + ARITH:
        groups.append('arr')
    if base in ('AUFLIA', 'AUF2', 'AA', 'NIA') + ARITH:
        groups.append('la')
    pool = [kv for g in groups for kv in OPTION_POOL[g]]
    picked = r.sample(pool, r.randint(2, 6))
    return ' '.join('%s=%s' % (k, r.choice(vs)) for k, vs in picked)


def grid_for(logic):
    """Every listed setting of the logic: each array setting crossed with
    each bit-vector setting on ABV, the array settings on AX and AUFLIA, the
    bit-vector settings on BV; None for the shapes (defaults and random
    settings there). The variants (+let, +def, ...) take the settings of
    their logic, NIA those of the arithmetic logics."""
    base = logic.split('+')[0]
    if base in SHAPES and base != 'BVW':
        return None
    if base in ('BV', 'BVW'):
        return BV_SETTINGS[:]
    if base == 'ABV':
        return [(a + ' ' + b).strip() for a in ARR_SETTINGS for b in BV_SETTINGS]
    if base in ARITH + ('NIA',):
        return LA_SETTINGS[:]
    return ARR_SETTINGS[:]


def grid_settings(logic, seed, r, n):
    """n settings of the grid, taken in turn so that consecutive seeds of
    one logic walk through all of it."""
    grid = grid_for(logic)
    if grid is None:
        return settings_for(logic, r, n)
    n = min(n, len(grid))
    return [grid[(seed * n + j) % len(grid)] for j in range(n)]


def settings_for(logic, r, n):
    base = logic.split('+')[0]
    if base in SHAPES:
        # defaults first, then random settings; every BV setting on BVW
        if base == 'BVW':
            return BV_SETTINGS[:]
        return [''] + [random_setting(logic, r) for _ in range(n - 1)]
    if base == 'BV':
        pool = BV_SETTINGS
        return r.sample(pool, min(n, len(pool)))
    if base in ARITH + ('NIA',):
        # the defaults, a listed setting and random ones
        return ([''] + r.sample(LA_SETTINGS[1:], 1) + [random_setting(logic, r) for _ in range(n - 2)])[:n]
    out = r.sample(ARR_SETTINGS, min(n, len(ARR_SETTINGS)))
    if base == 'ABV':
        out = [(s + ' ' + r.choice(BV_SETTINGS)).strip() for s in out]
    return out


# ---------------------------------------------------------------- reduction


def reduce_script(cmds, still_fails):
    """Delta debugging over the commands (declarations kept when a later
    command needs them is left to the predicate: the oracle refuses a script
    with an undeclared name), then over subterms of assertions: a list is
    replaced by one of its arguments."""
    assert still_fails(cmds)
    cmds = list(cmds)
    n = 2
    while len(cmds) >= 2:
        chunk = max(1, len(cmds) // n)
        progress = False
        for start in range(0, len(cmds), chunk):
            cand = cmds[:start] + cmds[start + chunk:]
            if cand and cand[0].startswith('(set-logic') and still_fails(cand):
                cmds = cand
                n = max(n - 1, 2)
                progress = True
                break
        if not progress:
            if chunk == 1:
                break
            n = min(len(cmds), n * 2)
    # subterms
    changed = True
    while changed:
        changed = False
        for i, c in enumerate(cmds):
            e = parse_all(c)[0]
            if e[0] not in ('assert', 'check-sat-assuming'):
                continue
            for path, node in list(subterms(e)):
                if not path:
                    continue
                options = [a for a in node[1:]] if isinstance(node, list) else []
                options += ['true', 'false']
                done = False
                for o in options:
                    cand_e = replace(e, path, o)
                    cand = cmds[:i] + [show(cand_e)] + cmds[i + 1:]
                    if cand[i] != c and still_fails(cand):
                        cmds = cand
                        changed = done = True
                        break
                if done:
                    break
            if changed:
                break
    return cmds


def subterms(e, path=()):
    yield path, e
    if isinstance(e, list):
        for k, x in enumerate(e):
            if k == 0 and not isinstance(x, list):
                continue
            yield from subterms(x, path + (k,))


def replace(e, path, new):
    if not path:
        return new
    e = list(e)
    e[path[0]] = replace(e[path[0]], path[1:], new)
    return e


# ---------------------------------------------------------------- commands


def default_solver():
    for d in (os.environ.get('KORLIX_BIN_DIR', ''), os.path.join(HERE, '..', '..', 'build', 'bin')):
        p = os.path.join(d, 'smtlib-solve')
        if d and os.path.exists(p):
            return p
    sys.exit('smtlib-solve not found: set KORLIX_BIN_DIR')


def campaign(a):
    os.makedirs(a.out, exist_ok=True)
    tmp = scratch('fuzz_')
    judge = Judge(a.solver, tmp, a.timeout)
    log = open(os.path.join(a.out, 'log.txt'), 'a')
    runs = open(os.path.join(a.out, 'runs.jsonl'), 'a')
    stats = {}
    for seed in range(a.first, a.first + a.count):
        logic = a.logic[seed % len(a.logic)]
        cmds = generate(logic, seed)
        expected = oracle('z3', cmds, tmp, a.timeout)
        stats['scripts'] = stats.get('scripts', 0) + 1
        if expected is None:
            stats['z3-refused'] = stats.get('z3-refused', 0) + 1
            continue
        cvc5 = oracle('cvc5', cmds, tmp, a.timeout)
        if cvc5 is not None and len(cvc5) == len(expected):
            for x, y in zip(expected, cvc5):
                if x != y and 'unknown' not in (x, y):
                    print('z3/cvc5 disagree %s %d' % (logic, seed), file=log, flush=True)
        r = random.Random(seed)
        if a.opts:
            chosen = a.opts
        elif a.grid:
            chosen = grid_settings(logic, seed, r, a.settings)
        else:
            chosen = settings_for(logic, r, a.settings)
        for opts in chosen:
            fails = judge.failures(cmds, opts, expected, cvc5)
            stats['runs'] = stats.get('runs', 0) + 1
            print(json.dumps({'logic': logic, 'seed': seed, 'opts': opts,
                              'kinds': [k for k, _, _ in fails or []]}), file=runs, flush=True)
            for kind, check, detail in fails or []:
                stats[kind] = stats.get(kind, 0) + 1
                name = '%s-%d-%s' % (logic, seed, kind)
                write(os.path.join(a.out, name + '.smt2'), ['; options: ' + opts] + cmds)
                print('%s check %d [%s] %s' % (name, check, opts, detail), file=log, flush=True)
                print('%s check %d [%s] %s' % (name, check, opts, detail[:160]), flush=True)
        if seed % 50 == 0:
            print('seed %d %s' % (seed, stats), flush=True)
    print('done %s' % stats, flush=True)
    print('done %d..%d %s' % (a.first, a.first + a.count - 1, stats), file=log, flush=True)


def group_of(logic, opts):
    """The setting group a run counts under in the table."""
    if not opts:
        return 'defaults'
    if grid_for(logic) is None:
        # the settings most failures of the shapes share are told apart
        return 'random' + (', eq_propagation=false' if 'theory.eq_propagation=false' in opts else '')
    arr = [x for x in ARR_SETTINGS if x and opts.startswith(x)]
    bv = [x for x in BV_SETTINGS if opts.endswith(x)]
    if arr or bv:
        return ' + '.join(([max(arr, key=len)] if arr else []) + (['bv ' + bv[0][len('theory.bv.'):]
                                                                      .replace('theory.bv.', '')] if bv else []))
    return 'random'


def table_main(a):
    """Scripts, runs and failures by kind for each shape and setting group
    of the campaign folders' run records."""
    rows = {}
    for folder in a.folders:
        with open(os.path.join(folder, 'runs.jsonl')) as f:
            for line in f:
                x = json.loads(line)
                key = (x['logic'], group_of(x['logic'], x['opts']) if a.by_setting else
                       'grid' if grid_for(x['logic']) and x['opts'] else group_of(x['logic'], x['opts']))
                row = rows.setdefault(key, {'scripts': set(), 'runs': 0, 'fails': {}})
                row['scripts'].add(x['seed'])
                row['runs'] += 1
                for k in set(x['kinds']):
                    row['fails'][k] = row['fails'].get(k, 0) + 1
    print('| shape | settings | scripts | runs | failures |')
    print('|---|---|---|---|---|')
    for (logic, group), row in sorted(rows.items()):
        fails = ', '.join('%s %d' % kv for kv in sorted(row['fails'].items())) or 'none'
        print('| %s | %s | %d | %d | %s |' % (logic, group, len(row['scripts']), row['runs'], fails))


def saved_script(a):
    """The commands of a script the campaign wrote and its options (--opts
    overrides the options it was written with)."""
    lines = open(a.file).read().split('\n')
    opts = a.opts
    if lines[0].startswith('; options:'):
        # an empty --opts asks for the default settings, not the file's
        if opts is None:
            opts = lines[0][len('; options:'):].strip()
        lines = lines[1:]
    return [show(e) for e in parse_all('\n'.join(lines))], opts or ''


def check_main(a):
    cmds, opts = saved_script(a)
    judge = Judge(a.solver, scratch('fuzzchk_'), a.timeout)
    fails = judge.failures(cmds, opts)
    if fails is None:
        print('unjudged: z3 refused or timed out')
    elif not fails:
        print('no failure [%s]' % opts)
    for kind, check, detail in fails or []:
        print('%s check %d [%s] %s' % (kind, check, opts, detail[:300]))


def reduce_main(a):
    cmds, opts = saved_script(a)
    tmp = scratch('fuzzred_')
    judge = Judge(a.solver, tmp, a.timeout)
    kind = a.kind

    def still(c):
        # the oracles never see get-value, so a candidate whose get-value
        # names a variable it no longer declares would fail for that alone
        declared = {parse_all(x)[0][1] for x in c if x.startswith('(declare-fun')}
        # a model is asked for right after its check: after a pop or an
        # assertion there is none, and refusing is right
        for prev, x in zip(c, c[1:]):
            if x.startswith(('(get-model', '(get-value')) and not prev.startswith(('(check-sat', '(get-')):
                return False
        for x in c:
            if x.startswith('(get-value') and any(re.fullmatch(r'[a-z]+\d+', t) and t not in declared
                                                  for t in tokenize(x)):
                return False
        f = judge.failures(c, opts)
        return bool(f) and any(k == kind for k, _, _ in f)

    small = reduce_script(cmds, still)
    print('; options: ' + opts)
    print('\n'.join(small))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest='cmd')
    g = sub.add_parser('gen')
    g.add_argument('logic')
    g.add_argument('seed', type=int)
    c = sub.add_parser('run')
    c.add_argument('--logic', nargs='+', default=['BV', 'ABV', 'AX', 'AUFLIA'])
    c.add_argument('--first', type=int, default=1)
    c.add_argument('--count', type=int, default=100)
    c.add_argument('--settings', type=int, default=3, help='settings per script')
    c.add_argument('--timeout', type=int, default=20)
    c.add_argument('--out', default='/tmp/fuzz_campaign')
    c.add_argument('--solver', default=None)
    c.add_argument('--grid', action='store_true',
                   help='take the settings in turn from every listed setting of the logic')
    c.add_argument('--opts', action='append', default=[],
                   help='run every script in this setting (options separated by spaces); may be given '
                        'several times; replaces --settings and --grid')
    t = sub.add_parser('table')
    t.add_argument('folders', nargs='+')
    t.add_argument('--by-setting', action='store_true', help='one row per setting group')
    r = sub.add_parser('reduce')
    r.add_argument('file')
    r.add_argument('--kind', default='wrong')
    r.add_argument('--opts', default=None)
    r.add_argument('--timeout', type=int, default=20)
    r.add_argument('--solver', default=None)
    k = sub.add_parser('check')
    k.add_argument('file')
    k.add_argument('--opts', default=None)
    k.add_argument('--timeout', type=int, default=20)
    k.add_argument('--solver', default=None)
    a = ap.parse_args()
    # the generators name logics without their QF_ prefix (every script is
    # quantifier-free); take the SMT-LIB name too rather than write QF_QF_...
    if a.cmd == 'gen':
        a.logic = a.logic.removeprefix('QF_')
    elif a.cmd == 'run':
        a.logic = [name.removeprefix('QF_') for name in a.logic]
    if a.cmd == 'gen':
        print('\n'.join(generate(a.logic, a.seed)))
    elif a.cmd == 'run':
        a.solver = a.solver or default_solver()
        campaign(a)
    elif a.cmd == 'check':
        a.solver = a.solver or default_solver()
        check_main(a)
    elif a.cmd == 'table':
        table_main(a)
    elif a.cmd == 'reduce':
        a.solver = a.solver or default_solver()
        reduce_main(a)
    else:
        ap.print_help()


if __name__ == '__main__':
    main()
