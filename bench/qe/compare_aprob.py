#!/usr/bin/env python3
"""The SMT engine of the quantifier-elimination add-on on a growing family of
".aprob" problems, beside z3's qe tactic.

Shapes (n linear constraints over m real variables, two or three variables
per constraint, small coefficients, satisfiable by a random point):
  conj    a conjunction; the first half of the variables is eliminated
  guarded each constraint under its own Boolean guard (g_k -> c_k), the
          constraints satisfied by one of two points; every
          real variable is eliminated, the guards are kept (so the model
          enumeration "allsmt" can run as well). Half-spaces meet easily:
          the projection is mostly TRUE
  pairs   guarded too, the constraints in pairs over one linear term, one
          bounding it from above near one point, the other from below near
          the other: a pair of guards whose points lie apart cannot both
          hold, and the projection is a non-trivial formula over the guards
For each problem bench_qe_aprob runs with each engine of --engines: the SMT
sub-engines fm (0), lw (1), allsmt (2); "hybrid" with the letters of its
searches after a colon (P partitioned, T threshold clusters, G D'Agostino,
J backjumping); "structural" with the letters of its options after a colon
(H hybrid core, E the SMT core with lw, A conjunct clusters, ...). Engines
that keep only Boolean variables (allsmt, hybrid, structural with the hybrid
core or allsmt) run on "guarded" only. z3 runs (apply qe) on the same problem. Each run
has a time limit. Printed: CPU time in ms and result size (atom occurrences)
of each, and whether z3 proves our result equivalent to the projection ("ok"),
finds them different ("WRONG") or gives no answer in time ("?"); then,
per engine, the geometric means of the ratios to z3 of time and of size over
the problems both finished (a ratio below 1: smaller or faster than z3; z3's
start-up is taken off its times, a time counts as one millisecond at least
and a size as one atom at least).

usage: compare_aprob.py BENCH_QE_APROB [--timeout S] [--sizes n:m,...] [--seeds K] [--engines e,e,...]
                       [--shapes conj,guarded,pairs]
"""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import time


def gen(shape, n, m, seed):
    rng = random.Random(seed)
    # a conjunction is satisfied by one point; guarded constraints by one of
    # two points, so that not every set of guards is consistent
    points = [[rng.randint(-5, 5) for _ in range(m)] for _ in range(2)]
    cons_a, cons_s = [], []
    for k in range(n):
        point = points[0] if shape == "conj" else points[k % 2]
        if shape != "pairs" or k % 2 == 0:
            vs = rng.sample(range(m), min(rng.choice([2, 3]), m))
            cs = [rng.choice([-3, -2, -1, 1, 2, 3]) for _ in vs]
        value = sum(c * point[v] for c, v in zip(cs, vs))
        op, bound = "<=", value + rng.randint(0, 4)
        if shape == "pairs":
            # the first of a pair bounds the term from above near the lower
            # of the two points' values, the second from below near the upper
            a, b = sorted(sum(c * p[v] for c, v in zip(cs, vs)) for p in points)
            op, bound = ("<=", a + rng.randint(0, 1)) if k % 2 == 0 else (">=", b - rng.randint(0, 1))
        term_a = " + ".join("%d * x%d" % (c, v) for c, v in zip(cs, vs))
        term_s = "(+ %s)" % " ".join("(* %s x%d)" % (num(c), v) for c, v in zip(cs, vs))
        cons_a.append("%s %s %d" % (term_a, op, bound))
        cons_s.append("(%s %s %s)" % (op, term_s, num(bound)))
    reals = ["x%d" % i for i in range(m)]
    if shape == "conj":
        bound_vars, bools = reals[: m // 2], []
        body_a, body_s = " & ".join(cons_a), "(and %s)" % " ".join(cons_s)
    else:
        bound_vars, bools = reals, ["g%d" % k for k in range(n)]
        body_a = " & ".join("(g%d -> %s)" % (k, c) for k, c in enumerate(cons_a))
        body_s = "(and %s)" % " ".join("(=> g%d %s)" % (k, c) for k, c in enumerate(cons_s))
    aprob = "".join("VAR %s : real;\n" % v for v in reals) + "".join("VAR %s : boolean;\n" % b for b in bools)
    aprob += "\nABSTRACT\nexists %s : (%s);\n" % (", ".join(bound_vars), body_a)
    decls = "".join("(declare-fun %s () Real)\n" % v for v in reals)
    decls += "".join("(declare-fun %s () Bool)\n" % b for b in bools)
    binders = " ".join("(%s Real)" % v for v in bound_vars)
    projection = "(exists (%s) %s)" % (binders, body_s)
    return aprob, decls, projection


def num(c):
    return "(- %d)" % -c if c < 0 else str(c)


def run(cmd, timeout, stdin=None):
    start = time.time()
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, timeout
    return p, time.time() - start


def atoms_of_z3(text):
    return len(re.findall(r"\((?:<=|>=|<|>|=) ", text)) + len(re.findall(r"\bg\d+\b", text))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--sizes", default="4:4,8:6,12:8,16:10,24:12")
    ap.add_argument("--seeds", type=int, default=2)
    ap.add_argument("--shapes", default="conj,guarded,pairs")
    ap.add_argument("--engines", default="0,1,2,hybrid,hybrid:P,hybrid:PJ,structural:H,structural:HA,structural:EA")
    args = ap.parse_args()
    engines = args.engines.split(",")
    ratios = {e: [] for e in engines}
    # z3 is timed from outside: its start-up (the fastest of a few empty
    # runs) is taken off, our times being those of the elimination alone
    startup = min(run(["z3", "-in"], args.timeout, "(check-sat)\n")[1] for _ in range(5))
    print("%-8s %6s %4s | %s | %-14s" % ("shape", "n:m", "seed", " ".join("%-18s" % e for e in engines), "z3 qe ms/size"))
    print("(cells: CPU ms / result atoms / z3's check)")
    with tempfile.TemporaryDirectory(prefix="qe_aprob_bench") as tmp:
        for shape in args.shapes.split(","):
            for size in args.sizes.split(","):
                n, m = map(int, size.split(":"))
                for seed in range(args.seeds):
                    aprob, decls, projection = gen(shape, n, m, seed)
                    path = os.path.join(tmp, "p.aprob")
                    with open(path, "w") as f:
                        f.write(aprob)
                    cells = []
                    script = decls + "(assert %s)\n(apply qe)\n" % projection
                    z, t = run(["z3", "-in"], args.timeout, script)
                    z_ms, z_size = (None, None) if z is None else (1000 * max(t - startup, 0.0), atoms_of_z3(z.stdout))
                    for sub in engines:
                        booleans_only = sub == "2" or sub.startswith("hybrid") or (
                            sub.startswith("structural") and "E" not in sub.split(":", 1)[-1])
                        if booleans_only and shape == "conj":
                            cells.append("-")
                            continue
                        p, _ = run([args.bench, path, sub], args.timeout)
                        if p is None:
                            cells.append("timeout")
                            continue
                        if p.returncode != 0:
                            cells.append("error")
                            continue
                        out = dict(line.split(" ", 1) for line in p.stdout.splitlines() if " " in line)
                        check = decls + "(assert (not (= %s %s)))\n(check-sat)\n" % (out["result"], projection)
                        judge, _ = run(["z3", "-in", "-T:%d" % int(args.timeout)], args.timeout + 5, check)
                        # sat: a wrong result; no answer in time: not judged
                        answer = judge.stdout.strip() if judge is not None else ""
                        ok = "ok" if answer == "unsat" else "WRONG" if answer == "sat" else "?"
                        cells.append("%s/%s/%s" % (out["time_ms"], out["size"], ok))
                        if z_ms is not None and ok == "ok":
                            # a millisecond at least on both sides, an atom at least
                            ratios[sub].append((max(float(out["time_ms"]), 1.0) / max(z_ms, 1.0),
                                                max(int(out["size"]), 1) / max(z_size, 1)))
                    zc = "timeout" if z is None else "%d/%d" % (z_ms, z_size)
                    print("%-8s %6s %4d | %s | %-14s" % (shape, size, seed, " ".join("%-18s" % c for c in cells), zc))
                    sys.stdout.flush()
    print("\nz3 start-up taken off its times: %d ms" % (1000 * startup))
    print("ratios to z3's qe (geometric means over the problems both finished and judged ok):")
    print("%-18s %8s %10s %10s" % ("engine", "problems", "time", "size"))
    for e in engines:
        rs = ratios[e]
        if not rs:
            print("%-18s %8d %10s %10s" % (e, 0, "-", "-"))
            continue
        gt = math.exp(sum(math.log(r[0]) for r in rs) / len(rs))
        gs = math.exp(sum(math.log(r[1]) for r in rs) / len(rs))
        print("%-18s %8d %10.2f %10.2f" % (e, len(rs), gt, gs))


if __name__ == "__main__":
    main()
