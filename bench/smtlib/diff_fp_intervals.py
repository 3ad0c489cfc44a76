#!/usr/bin/env python3
"""Random QF_FP scripts through smtlib-solve's interval solver
("theory.fp.mode" 2) and its default floating-point solver, judged by z3
(and cvc5 where z3 gives no answer).

usage: diff_fp_intervals.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                            [--smtlib-solve build/bin/smtlib-solve] [-o DIR]
       diff_fp_intervals.py --show SEED      print the script of one seed

Each round is one script of one or two formats among (5,11), (8,24),
(11,53) and small odd ones, over floating-point and rounding-mode
constants: comparisons (fp.lt, fp.leq, fp.gt, fp.geq, fp.eq, =), the
operations fp.add, fp.sub, fp.mul, fp.div, fp.neg and conversions between
formats under random rounding modes (the operators the interval solver
decides itself), classification predicates, NaN, zeros of both signs,
infinities and subnormals, and in some rounds fp.sqrt, fp.fma, fp.rem,
fp.roundToIntegral, fp.min, fp.max, fp.abs and conversions from reals and
bit-vectors (which the interval mode hands to the bit-vector encoding).
Some atoms are shaped as the search finds hard: sums with a zero
(x < y < x + 0), fp.eq beside a disequality of the same terms (the zeros),
and negated comparisons both ways (a NaN).

Each script runs once per mode. An answer that differs from z3's (cvc5's
where z3 times out) is a wrong answer, unless z3 accepts the model of a
sat answer (the oracle is then wrong; said and not counted); every sat
answer's model (get-model) must satisfy the assertions for z3, and the
values of get-value must agree with the model; an error, a crash or extra
output is a finding. A time-out or an unknown answer is counted, not a
finding; their scripts are kept under DIR/timeouts and DIR/unknown.
"""
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
from fuzz_smt import parse_all, show  # noqa: E402

MODES = [('mode2', ['-o', 'theory.fp.mode=2']), ('default', [])]
FORMATS = [(5, 11), (8, 24), (11, 53), (3, 5), (4, 7), (5, 6), (6, 9)]
ROUNDING = ['RNE', 'RNA', 'RTP', 'RTN', 'RTZ', 'roundNearestTiesToEven', 'roundTowardPositive']
Z3 = ['z3', '-T:10']
CVC5 = ['cvc5', '--tlimit=10000', '--fp-exp']


def fsort(f):
    return '(_ FloatingPoint %d %d)' % f


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed * 7919 + 17)
        self.formats = self.r.sample(FORMATS, self.r.choice([1, 1, 2]))
        # a third of the scripts also use the operators the interval
        # solver lowers
        self.extended = self.r.random() < 0.3
        self.decls = []
        self.vars = {}
        self.n = 0

    def pick(self, xs):
        return self.r.choice(xs)

    def chance(self, p):
        return self.r.random() < p

    def var(self, sort, prefix):
        vs = self.vars.setdefault(sort, [])
        if not vs or (len(vs) < 5 and self.chance(0.25)):
            self.n += 1
            name = '%s%d' % (prefix, self.n)
            vs.append(name)
            self.decls.append('(declare-fun %s () %s)' % (name, sort))
            return name
        return self.pick(vs)

    def rm(self):
        return self.var('RoundingMode', 'r') if self.chance(0.2) else self.pick(ROUNDING)

    def const(self, f):
        e, s = f
        k = self.r.random()
        if k < 0.35:
            return self.pick(['(_ +zero %d %d)', '(_ -zero %d %d)', '(_ +oo %d %d)', '(_ -oo %d %d)',
                              '(_ NaN %d %d)', '(_ +zero %d %d)']) % f
        if k < 0.7:
            bits = [self.r.randint(0, 1) for _ in range(e + s)]
            if self.chance(0.35):  # a subnormal (or a zero)
                for i in range(1, e + 1):
                    bits[i] = 0
            elif self.chance(0.3):  # near one, so that sums stay in range
                bits[1:e + 1] = [0] + [1] * (e - 1)
            b = ''.join(map(str, bits))
            return '(fp #b%s #b%s #b%s)' % (b[0], b[1:e + 1], b[e + 1:])
        # (a negative value as a negation: QF_FP has no real minus, and
        # cvc5 refuses it there)
        v = self.pick(['1.0', '0.5', '2.0', '3.0', '0.1', '1.5', '1.0', '0.25', '10.0', '0.3'])
        c = '((_ to_fp %d %d) %s %s)' % (e, s, self.rm(), v)
        return '(fp.neg %s)' % c if self.chance(0.3) else c

    def leaf(self, f):
        return self.var(fsort(f), 'x') if self.chance(0.75) else self.const(f)

    def term(self, f, d):
        if d <= 0 or self.chance(0.25):
            return self.leaf(f)
        t = lambda: self.term(f, d - 1)
        k = self.r.randrange(12 if not self.extended else 20)
        if k < 4:
            op = self.pick(['fp.add', 'fp.sub', 'fp.mul', 'fp.div', 'fp.add', 'fp.sub'])
            return '(%s %s %s %s)' % (op, self.rm(), t(), t())
        if k == 4:
            # x + 0, x - 0 (either zero)
            z = self.pick(['(_ +zero %d %d)', '(_ -zero %d %d)']) % f
            op = self.pick(['fp.add', 'fp.sub'])
            return '(%s %s %s %s)' % (op, self.rm(), t(), z) if self.chance(0.7) else \
                '(fp.add %s %s %s)' % (self.rm(), z, t())
        if k == 5:
            return '(fp.neg %s)' % t()
        if k == 6:
            g = self.pick(FORMATS)
            src = self.term(g, d - 1) if g in self.formats else self.const(g)
            return '((_ to_fp %d %d) %s %s)' % (f[0], f[1], self.rm(), src)
        if k < 12:
            return self.leaf(f)
        if k == 12:
            return '(fp.sqrt %s %s)' % (self.rm(), t())
        if k == 13:
            return '(fp.fma %s %s %s %s)' % (self.rm(), t(), t(), t())
        if k == 14:
            return '(fp.rem %s %s)' % (t(), t())
        if k == 15 and f[1] - 1 < (1 << (f[0] - 1)) - 1:
            return '(fp.roundToIntegral %s %s)' % (self.rm(), t())
        if k == 16:
            return '(%s %s %s)' % (self.pick(['fp.min', 'fp.max']), t(), t())
        if k == 17:
            return '(fp.abs %s)' % t()
        if k == 18:
            v = self.pick(['1.0', '(/ 1.0 3.0)', '2.5', '0.0', '1000000.0', '(/ 7.0 1024.0)'])
            return '((_ to_fp %d %d) %s %s)' % (f[0], f[1], self.rm(), v)
        w = self.r.randint(2, 8)
        op = self.pick(['to_fp', 'to_fp_unsigned'])
        return '((_ %s %d %d) %s #b%s)' % (op, f[0], f[1], self.rm(),
                                          ''.join(str(self.r.randint(0, 1)) for _ in range(w)))

    def atom(self, d):
        f = self.pick(self.formats)
        k = self.r.randrange(14)
        if k < 5:
            op = self.pick(['fp.lt', 'fp.leq', 'fp.gt', 'fp.geq', 'fp.eq', '=', 'fp.lt', 'fp.leq'])
            return '(%s %s %s)' % (op, self.term(f, d), self.term(f, d))
        if k < 7:
            op = self.pick(['fp.isNaN', 'fp.isInfinite', 'fp.isZero', 'fp.isSubnormal', 'fp.isNormal',
                            'fp.isNegative', 'fp.isPositive', 'fp.isNaN'])
            return '(%s %s)' % (op, self.term(f, d))
        if k == 7:
            return '(= %s %s)' % (self.rm(), self.rm())
        x, y = self.term(f, d - 1), self.term(f, d - 1)
        if k == 8:
            # a sum with zero between two ordered terms
            z = self.pick(['(_ +zero %d %d)', '(_ -zero %d %d)']) % f
            op = self.pick(['fp.add', 'fp.sub'])
            return '(and (fp.lt %s %s) (%s %s (%s %s %s %s)))' % (
                x, y, self.pick(['fp.lt', 'fp.leq']), y, op, self.rm(), x, z)
        if k == 9:
            # equal as numbers, different as values: the two zeros
            return '(and (not (= %s %s)) (fp.eq %s %s))' % (x, y, y, x)
        if k == 10:
            # neither below the other: a NaN
            op = self.pick(['fp.leq', 'fp.lt'])
            return '(and (not (%s %s %s)) (not (%s %s %s)))' % (op, x, y, op, y, x)
        if k == 11:
            return '(= %s %s)' % (x, y)
        return '(not %s)' % self.atom(d - 1) if d > 0 else '(fp.isNaN %s)' % x

    def formula(self, d):
        if d <= 0 or self.chance(0.55):
            return self.atom(2)
        op = self.pick(['and', 'or', '=>', 'not', 'or'])
        if op == 'not':
            return '(not %s)' % self.formula(d - 1)
        return '(%s %s %s)' % (op, self.formula(d - 1), self.formula(d - 1))

    def script(self):
        asserts = ['(assert %s)' % self.formula(2) for _ in range(self.r.randint(1, 4))]
        values = []
        for _ in range(self.r.randint(0, 2)):
            f = self.pick(self.formats)
            values.append(self.term(f, 1))
        logic = 'QF_FP' if not self.extended else 'QF_BVFP'
        cmds = ['(set-logic %s)' % logic, '(set-option :produce-models true)'] + self.decls + asserts
        cmds.append('(check-sat)')
        tail = ['(get-model)'] + (['(get-value (%s))' % ' '.join(values)] if values else [])
        return cmds, tail


def script_of(seed):
    cmds, tail = Gen(seed).script()
    return cmds + tail


def run(cmd, path, limit):
    """(output, seconds); output None past the limit."""
    start = time.time()
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=limit)
        return p.stdout + ('' if p.returncode == 0 else '\n(exit %d %s)' % (p.returncode, p.stderr.strip()[-200:])), \
            time.time() - start
    except subprocess.TimeoutExpired:
        return None, time.time() - start


def answer_of(out):
    items = parse_all(out or '')
    return items[0] if items else None, items


def oracle(path, limit):
    """z3's answer, cvc5's where z3 has none; and which said it."""
    out, _ = run(Z3, path, limit)
    a, _ = answer_of(out)
    if a in ('sat', 'unsat'):
        return a, 'z3'
    out, _ = run(CVC5, path, limit)
    b, _ = answer_of(out)
    if b in ('sat', 'unsat'):
        return b, 'cvc5'
    return None, 'z3 %s, cvc5 %s' % (a, b)


def model_check(work, name, decls, asserts, model, extra, limit):
    """z3 on the assertions (and extra equalities) with the model's
    define-funs in place of the declarations: 'sat' when it holds."""
    defined = {}
    if isinstance(model, list):
        for item in model[1:] if model and model[0] == 'model' else model:
            if isinstance(item, list) and item and item[0] == 'define-fun':
                defined[item[1]] = show(item)
    lines = ['(set-logic ALL)']
    for d in decls:
        e = parse_all(d)[0]
        lines.append(defined.get(e[1], d))
    lines += asserts + ['(assert %s)' % x for x in extra] + ['(check-sat)']
    path = os.path.join(work, name)
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    out, _ = run(Z3, path, limit)
    a, _ = answer_of(out)
    return a if a in ('sat', 'unsat') else 'no answer (%s)' % (out or 'time-out').strip()[:80]


def keep(out_dir, kind, name, seed, ref, who, lines, output):
    """A script that timed out or got unknown, under DIR/KIND."""
    d = os.path.join(out_dir, kind)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, '%s-%d.smt2' % (name, seed)), 'w') as f:
        f.write('; z3/cvc5: %s (%s)\n' % (ref, who) + ''.join('; ' + l + '\n' for l in (output or '').split('\n')[:3]
                                                              if output) + '\n'.join(lines) + '\n')


def one_round(args, seed):
    work = os.path.join(args.out, 'seed%d' % seed)
    os.makedirs(work, exist_ok=True)
    cmds, tail = Gen(seed).script()
    decls = [c for c in cmds if c.startswith('(declare-fun')]
    asserts = [c for c in cmds if c.startswith('(assert')]
    path = os.path.join(work, 'script.smt2')
    with open(path, 'w') as f:
        f.write('\n'.join(cmds + tail) + '\n')
    ref, who = oracle(path, 15)
    problems, logs, result = [], [], {}
    for name, opts in MODES:
        out, secs = run([args.smtlib_solve] + opts, path, args.timeout)
        logs.append('== %s (%.2f s)\n%s' % (name, secs, out))
        ans, items = answer_of(out)
        if out is None or ans == 'unknown':
            keep(args.out, 'timeouts' if out is None else 'unknown', name, seed, ref, who, cmds + tail, out)
        if out is None:
            result[name] = 'timeout'
            continue
        result[name] = ans if ans in ('sat', 'unsat', 'unknown') else 'other'
        if '(exit' in out and ans not in ('sat', 'unsat', 'unknown'):
            problems.append('%s: %s' % (name, out.strip()[-200:]))
            continue
        if ans not in ('sat', 'unsat', 'unknown'):
            problems.append('%s: answer %s' % (name, show(ans) if ans else ans))
            continue
        if ans == 'unknown':
            continue
        if ans == 'sat':
            model = items[1] if len(items) > 1 else None
            v = model_check(work, '%s-model.smt2' % name, decls, asserts, model, [], 20)
            if v != 'sat':
                problems.append('%s: sat, model judged %s by z3' % (name, v))
            elif ref == 'unsat':
                print('seed %d %s: sat, %s unsat, but z3 accepts the model: the oracle is wrong'
                      % (seed, name, who), flush=True)
            if len(tail) > 1:
                vals = items[2] if len(items) > 2 else None
                if not isinstance(vals, list) or any(not (isinstance(p, list) and len(p) == 2) for p in vals):
                    problems.append('%s: get-value answered %s' % (name, show(vals) if vals else vals))
                else:
                    eqs = ['(= %s %s)' % (show(p[0]), show(p[1])) for p in vals]
                    w = model_check(work, '%s-values.smt2' % name, decls, asserts, model, eqs, 20)
                    if w != 'sat':
                        problems.append('%s: get-value judged %s by z3' % (name, w))
            if len(items) > len(tail) + 1:
                problems.append('%s: extra output %s' % (name, show(items[len(tail) + 1])))
        elif ref == 'sat':
            problems.append('%s: unsat, %s sat' % (name, who))
        if ref is None:
            logs.append('oracles: %s' % who)
    return end_round(seed, work, problems, logs, result)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--show':
        print('\n'.join(script_of(int(sys.argv[2]))))
        return 0
    args = parse_args(__doc__, 'diff-fp-intervals-', ('smtlib-solve', 'build/bin/smtlib-solve'))
    tally = {}

    def count(result):
        for name, a in result.items():
            tally.setdefault(name, {}).setdefault(a, 0)
            tally[name][a] += 1
    findings = run_rounds(args, one_round, count)
    summary = '; '.join('%s: %s' % (name, ', '.join('%s %d' % kv for kv in sorted(t.items())))
                        for name, t in sorted(tally.items()))
    return finish(args, findings, summary)


if __name__ == '__main__':
    sys.exit(main())
