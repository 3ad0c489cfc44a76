#!/usr/bin/env python3
"""Ratio of smtlib-solve to z3 over the generated benchmark families.

  survey_gaps.py [--solver BIN] [--limit SECONDS] [--zmax SECONDS]
                 [--family NAME]... [--seeds K] [--size N] [--opt K=V]...

For each family (a generator command with a size ladder) the sizes are walked
upwards, z3 and ours run one after the other on each file, until z3 takes
more than --zmax seconds (default 5) or either tool passes --limit (60). With
--seeds K each rung is run for K instance seeds of the generator (or, for a
generator without one, K random seeds of ours). A line per rung gives the
times (medians over the seeds), the answers and ours/z3, and with several
seeds each seed's ours/z3 times; an answer of ours that differs from z3's is
marked WRONG. --size N runs only rung N.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def g(script, *args):
    return [sys.executable, os.path.join(HERE, script)] + list(args)


# name -> (argv builder of (n, seed), size ladder, the builder takes a seed)
FAMILIES = {
    'euf.diamond': (lambda n, s: g('gen_euf.py', 'diamond', str(n)), [20, 40, 80, 160, 320], False),
    'euf.fdiamond': (lambda n, s: g('gen_euf.py', 'fdiamond', str(n)), [20, 40, 80, 160, 320], False),
    'euf.pigeon': (lambda n, s: g('gen_euf.py', 'pigeon', str(n)), [7, 8, 9, 10, 11], False),
    'euf.random': (lambda n, s: g('gen_euf.py', 'random', str(s), str(n), '3', str(4 * n)),
                   [50, 100, 200, 400, 800], True),
    'euf.chains': (lambda n, s: g('gen_euf.py', 'chains', '4', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'euf.table': (lambda n, s: g('gen_euf.py', 'table', str(s), str(n), str(n)), [4, 5, 6, 7, 8], True),
    'lia.bounded': (lambda n, s: g('gen_lia.py', 'bounded', str(n), str(s)), [10, 20, 30, 40, 60], True),
    'lia.strips': (lambda n, s: g('gen_lia.py', 'strips', str(n), str(s)), [6, 8, 10, 12, 14], True),
    'lia.pigeon': (lambda n, s: g('gen_lia.py', 'pigeon', str(n), str(s)), [6, 7, 8, 9, 10], True),
    'lia.jobshop': (lambda n, s: g('gen_lia.py', 'jobshop', str(n), str(s)), [4, 6, 8, 10, 12], True),
    'lia.knapsack': (lambda n, s: g('gen_lia.py', 'knapsack', str(n), str(s)), [10, 15, 20, 25, 30], True),
    'lia.queens': (lambda n, s: g('gen_lia.py', 'queens', str(n), str(s)), [8, 12, 16, 20, 24], True),
    'lia.superq': (lambda n, s: g('gen_lia.py', 'superq', str(n), str(s)), [12, 20, 30, 40, 60], True),
    'lia.idlshop': (lambda n, s: g('gen_lia.py', 'idlshop', str(n), str(s)), [4, 6, 8, 10, 12], True),
    'lia.machshop': (lambda n, s: g('gen_lia.py', 'machshop', str(n), str(s)), [3, 4, 5, 6, 8], True),
    'lia.traces': (lambda n, s: g('gen_lia.py', 'traces', str(n), str(s)), [10, 20, 30, 40, 60], True),
    'lra.cnf': (lambda n, s: g('gen_lra.py', 'cnf', str(n), str(s)), [20, 30, 40, 50, 60], True),
    'lra.diamond': (lambda n, s: g('gen_lra.py', 'diamond', str(n), str(s)), [10, 20, 40, 80, 160], True),
    'lra.dense': (lambda n, s: g('gen_lra.py', 'dense', str(n), str(s)), [10, 20, 30, 40, 60], True),
    'lra.charge': (lambda n, s: g('gen_lra.py', 'charge', str(n), str(s)), [5, 10, 15, 20, 30], True),
    'lra.uf': (lambda n, s: g('gen_lra.py', 'uf', str(n), str(s)), [20, 40, 60, 80, 120], True),
    'bv.mulcomm': (lambda n, s: g('gen_bv.py', 'mulcomm', str(n), str(s)), [8, 10, 12, 14, 16], True),
    'bv.distrib': (lambda n, s: g('gen_bv.py', 'distrib', str(n), str(s)), [6, 8, 10, 12, 14], True),
    'bv.mulshift': (lambda n, s: g('gen_bv.py', 'mulshift', str(n), str(s)), [8, 10, 12, 14, 16], True),
    'bv.factor': (lambda n, s: g('gen_bv.py', 'factor', str(n), str(s)), [24, 32, 40, 48, 56], True),
    'bv.shifts': (lambda n, s: g('gen_bv.py', 'shifts', str(n), str(s)), [10, 20, 40, 80, 160], True),
    'bv.wide': (lambda n, s: g('gen_bv.py', 'wide', str(n), str(s)), [16, 32, 48, 64], True),
    'bv.guarded': (lambda n, s: g('gen_bv.py', 'guarded', str(n), str(s)), [4, 8, 16, 32, 64], True),
    'rounds.offset_eq': (lambda n, s: g('gen_rounds.py', 'offset_eq', str(n), str(s)), [100, 200, 400, 700, 1000],
                         True),
    'rounds.offset_pred': (lambda n, s: g('gen_rounds.py', 'offset_pred', str(n), str(s)), [25, 50, 100, 200, 400],
                           True),
    'comb.uflia': (lambda n, s: g('gen_comb.py', 'uflia', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.auflia': (lambda n, s: g('gen_comb.py', 'auflia', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.addr': (lambda n, s: g('gen_comb.py', 'addr', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.guards': (lambda n, s: g('gen_comb.py', 'guards', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.tags': (lambda n, s: g('gen_comb.py', 'tags', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.types': (lambda n, s: g('gen_comb.py', 'types', str(n), str(s)), [20, 40, 80, 160, 320], True),
    'comb.ites': (lambda n, s: g('gen_comb.py', 'ites', str(n), str(s)), [10, 20, 30, 40, 60], True),
    'arr.swap': (lambda n, s: g('gen_arr_families.py', 'swap', str(n), 'AX'), [10, 20, 40, 80, 160], False),
    'arr.swaporder': (lambda n, s: g('gen_arr_families.py', 'swaporder', str(n), 'AX'),
                      [10, 20, 40, 80, 160], False),
    'arr.storecomm': (lambda n, s: g('gen_arr_families.py', 'storecomm', str(n), 'AX'),
                      [10, 20, 40, 80, 160], False),
    'arr.storeread': (lambda n, s: g('gen_arr_families.py', 'storeread', str(n), 'AX'),
                      [10, 20, 40, 80, 160], False),
    'arr.ext': (lambda n, s: g('gen_arr_families.py', 'ext', str(n), 'AX'), [10, 20, 40, 80, 160], False),
    'arr.storenum': (lambda n, s: g('gen_arr_families.py', 'storenum', str(n), 'AUFLIA'),
                     [10, 20, 40, 80, 160], False),
    'arr.swapbv': (lambda n, s: g('gen_arr_families.py', 'swap', str(n), 'ABV'), [10, 20, 40, 80, 160], False),
    'arr.swapmem': (lambda n, s: g('gen_arr_families.py', 'swapmem', str(n), 'ABV'), [4, 8, 16, 24, 32], False),
    'arr.bmc': (lambda n, s: g('gen_arr_bmc.py', str(n), 'sat', str(s)), [4, 6, 8, 10, 12], True),
    'pol.uflia': (lambda n, s: g('gen_polarity.py', 'QF_UFLIA', str(n), str(s)), [20, 40, 80, 160], True),
    'pol.auflia': (lambda n, s: g('gen_polarity.py', 'QF_AUFLIA', str(n), str(s)), [20, 40, 80, 160], True),
    'pol.lra': (lambda n, s: g('gen_polarity.py', 'QF_LRA', str(n), str(s)), [20, 40, 80, 160], True),
}


def run(cmd, limit):
    t = time.time()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=limit)
        out = p.stdout.split()
        ans = out[0] if out and out[0] in ('sat', 'unsat', 'unknown') else 'error'
    except subprocess.TimeoutExpired:
        return limit, 'timeout'
    return time.time() - t, ans


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--solver', default=os.path.join(HERE, '../../build/bin/smtlib-solve'))
    ap.add_argument('--limit', type=float, default=60)
    ap.add_argument('--zmax', type=float, default=5)
    ap.add_argument('--family', action='append')
    ap.add_argument('--seeds', type=int, default=1)
    ap.add_argument('--size', type=int)
    ap.add_argument('--opt', action='append', default=[])
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix='survey')
    for name in a.family or FAMILIES:
        build, ladder, seeded = FAMILIES[name]
        for n in ([a.size] if a.size else ladder):
            zs, os_, answers = [], [], set()
            for k in range(a.seeds):
                path = os.path.join(tmp, 'f.smt2')
                with open(path, 'w') as f:
                    subprocess.run(build(n, k + 1 if seeded else 1), stdout=f, check=True)
                opts = sum((['-o', o] for o in a.opt), [])
                if not seeded and k:
                    opts += ['-o', 'random_seed=%d' % k]
                zt, za = run(['z3', path], a.limit)
                ot, oa = run([a.solver] + opts + [path], a.limit)
                zs.append(zt)
                os_.append(ot)
                bad = za in ('sat', 'unsat') and oa in ('sat', 'unsat') and za != oa
                answers.add('WRONG' if bad else oa if oa == za else '%s/%s' % (oa, za))
            zm, om = statistics.median(zs), statistics.median(os_)
            each = '' if a.seeds == 1 else '  [%s]' % ' '.join(
                '%.2f/%.2f' % (o, z) for o, z in zip(os_, zs))
            print('%-14s %4d  z3 %7.2f  ours %7.2f  ratio %6.2f  %s%s'
                  % (name, n, zm, om, om / max(zm, 0.01), ','.join(sorted(answers)), each), flush=True)
            if max(zs) > a.zmax or max(os_) >= a.limit:
                break
    shutil.rmtree(tmp)


if __name__ == '__main__':
    main()
