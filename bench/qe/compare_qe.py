#!/usr/bin/env python3
"""Existential elimination on a generated family, beside z3's qe tactic.

Each formula has n linear constraints over m real variables (two or three
variables per constraint, small integer coefficients, satisfiable by a random
point); the first half of the variables is eliminated. Two shapes: a plain
conjunction ("conj", where Fourier-Motzkin is at its worst) and a conjunction
of two-literal clauses ("cnf2", Boolean structure). For each formula the
script runs bench_exist_elim with algorithm 0 (all-SMT enumeration with
Fourier-Motzkin projection) and 1 (model enumeration with virtual
substitution), and z3 on (assert (exists (...) F)) (apply qe), each under a
time limit, and prints times and result sizes (atom occurrences of the
result written as a tree, and distinct atoms); z3 checks each of our results
("ok": (not (= R (exists Y F))) is unsat).

usage: compare_qe.py BENCH_EXIST_ELIM [--timeout S] [--sizes n:m,...]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time


def gen(shape, n, m, seed):
    rng = random.Random(seed)
    point = [rng.randint(-5, 5) for _ in range(m)]

    def constraint():
        k = rng.choice([2, 3]) if m >= 3 else 2
        vs = rng.sample(range(m), min(k, m))
        cs = [rng.choice([-3, -2, -1, 1, 2, 3]) for _ in vs]
        value = sum(c * point[v] for c, v in zip(cs, vs))
        bound = value + rng.randint(0, 4)
        terms = " ".join("(* %s x%d)" % (num(c), v) for c, v in zip(cs, vs))
        rel = rng.choice(["<=", "<"]) if bound > value else "<="
        return "(%s (+ %s) %s)" % (rel, terms, num(bound))

    if shape == "conj":
        parts = [constraint() for _ in range(n)]
    else:
        parts = ["(or %s %s)" % (constraint(), constraint()) for _ in range(n // 2)]
    decls = "".join("(declare-fun x%d () Real)\n" % i for i in range(m))
    return decls, "(and %s)" % " ".join(parts)


def num(c):
    return "(- %d)" % -c if c < 0 else str(c)


def tokens(text):
    return text.replace("(", " ( ").replace(")", " ) ").split()


def parse(tok, i=0):
    if tok[i] == "(":
        out, i = [], i + 1
        while tok[i] != ")":
            e, i = parse(tok, i)
            out.append(e)
        return out, i + 1
    return tok[i], i + 1


def size(expr, env=None):
    """(atom occurrences as a tree, set of distinct atoms) of a formula."""
    env = env or {}
    if isinstance(expr, str):
        if expr in env:
            return size(env[expr][0], env[expr][1])
        return (0, set()) if expr in ("true", "false") else (1, {expr})
    head = expr[0]
    if head == "let":
        inner = dict(env)
        for name, value in expr[1]:
            inner[name] = (value, env)
        return size(expr[2], inner)
    if head in ("and", "or", "not", "=>") or (head == "=" and not is_arith(expr, env)):
        occ, atoms = 0, set()
        for e in expr[1:]:
            o, a = size(e, env)
            occ += o
            atoms |= a
        return occ, atoms
    return 1, {str(expand(expr, env))}


def is_arith(expr, env):
    return head_is_arith(expand(expr[1], env)) or head_is_arith(expand(expr[2], env))


def head_is_arith(e):
    if isinstance(e, str):
        return e.lstrip("-").replace("/", "").replace(".", "").isdigit() or e.startswith("x")
    return e[0] in ("+", "-", "*", "/")


def expand(expr, env):
    if isinstance(expr, str):
        return expand(*env[expr]) if expr in env else expr
    if expr[0] == "let":
        inner = dict(env)
        for name, value in expr[1]:
            inner[name] = (value, env)
        return expand(expr[2], inner)
    return [expand(e, env) for e in expr]


def formula_size(text):
    expr, _ = parse(tokens(text))
    occ, atoms = size(expr)
    return occ, len(atoms)


def run_ours(binary, path, algorithm, elim, timeout):
    start = time.time()
    try:
        r = subprocess.run([binary, path, str(algorithm), "2"] + elim, capture_output=True, text=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    wall = time.time() - start
    lines = r.stdout.split("\n", 1)
    if r.returncode != 0 or not lines[0].startswith("time "):
        return "error: " + r.stderr.strip()[:60]
    return float(lines[0].split()[1]), wall, formula_size(lines[1].strip()), lines[1].strip()


def verified(decls, formula, elim, result, timeout):
    """z3's answer to (not (= R (exists elim F))): unsat means R is right."""
    binders = " ".join("(%s Real)" % v for v in elim)
    script = "%s(assert (not (= %s (exists (%s) %s))))\n(check-sat)\n" % (decls, result, binders, formula)
    try:
        r = subprocess.run(["z3", "-in", "-smt2"], input=script, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "?"
    return {"unsat": "ok", "sat": "WRONG"}.get(r.stdout.strip(), "?")


def run_z3(decls, formula, elim, timeout):
    binders = " ".join("(%s Real)" % v for v in elim)
    script = "%s(assert (exists (%s) %s))\n(apply qe)\n" % (decls, binders, formula)
    start = time.time()
    try:
        r = subprocess.run(["z3", "-in", "-smt2"], input=script, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    wall = time.time() - start
    out = r.stdout.strip()
    # (goals (goal F1 F2 ... :precision precise :depth 1))
    expr, _ = parse(tokens(out))
    goal = expr[1]
    parts = []
    i = 1
    while i < len(goal):
        if isinstance(goal[i], str) and goal[i].startswith(":"):
            i += 2
            continue
        parts.append(goal[i])
        i += 1
    occ, atoms = size(["and"] + parts)
    return wall, (occ, len(atoms))


def cell(r):
    if r is None:
        return "timeout"
    if isinstance(r, str):
        return r
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--sizes", default="6:4,10:6,14:8,20:10,30:12,40:16")
    ap.add_argument("--seeds", type=int, default=2)
    args = ap.parse_args()
    print("%-5s %4s %3s %4s | %-30s | %-30s | %-22s" % ("shape", "n", "m", "seed", "alg 0 (cpu s, occ/atoms)",
                                                        "alg 1 (cpu s, occ/atoms)", "z3 qe (wall s, occ/atoms)"))
    with tempfile.TemporaryDirectory(prefix="korlix_qe_bench_") as d:
        for shape in ("conj", "cnf2"):
            for nm in args.sizes.split(","):
                n, m = map(int, nm.split(":"))
                for seed in range(1, args.seeds + 1):
                    decls, formula = gen(shape, n, m, seed * 1000 + n * 10 + m)
                    path = os.path.join(d, "f.smt2")
                    with open(path, "w") as f:
                        f.write(decls + "(assert %s)\n" % formula)
                    elim = ["x%d" % i for i in range(m // 2)]
                    cols = []
                    for alg in (0, 1):
                        r = run_ours(args.binary, path, alg, elim, args.timeout)
                        if r is None or isinstance(r, str):
                            cols.append(r)
                            continue
                        ok = verified(decls, formula, elim, r[3], args.timeout)
                        cols.append("%.3f (%.2f), %d/%d %s" % (r[0], r[1], r[2][0], r[2][1], ok))
                    z = run_z3(decls, formula, elim, args.timeout)
                    cols.append(z if z is None else "%.3f, %d/%d" % (z[0], z[1][0], z[1][1]))
                    print("%-5s %4d %3d %4d | %-30s | %-30s | %-22s" % (shape, n, m, seed, *(cell(c) or "timeout"
                                                                                           for c in cols)))
                    sys.stdout.flush()


if __name__ == "__main__":
    main()
