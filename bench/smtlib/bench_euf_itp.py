#!/usr/bin/env python3
"""Measures equality interpolation: smtlib-solve on QF_UF problems split into
two interpolation groups (diamonds, unrolled function chains, random
literal sets): as a plain solve, as a solve in groups with interpolation on,
and with (get-interpolant (A)) after it; prints per family the ratios of the
summed processor times. Where cvc5 computes an interpolant of the same pair (cvc5
--produce-interpolants, (get-interpolant I (not B))), the sizes of the two
interpolants are compared as term DAGs (distinct subterms after let
expansion), as the ratio ours / cvc5's.

usage: bench_euf_itp.py [--solver PATH] [--quick] [--cvc5-timeout S]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def diamonds(n, k):
    decls = [f"(declare-fun x{i} () U)" for i in range(n + 1)]
    decls += [f"(declare-fun {p}{i} () U)" for i in range(n) for p in "yz"]
    a, b = [], []
    for i in range(n):
        d = f"(or (and (= x{i} y{i}) (= y{i} x{i + 1})) (and (= x{i} z{i}) (= z{i} x{i + 1})))"
        (a if i < k else b).append(d)
    b.append(f"(not (= x0 x{n}))")
    return decls, a, b


def chains(n, k):
    decls = ["(declare-fun f (U) U)", "(declare-fun g (U U) U)", "(declare-fun ka () U)", "(declare-fun kb () U)"]
    decls += [f"(declare-fun {p}{i} () U)" for i in range(n + 1) for p in "xy"]
    a, b = ["(= x0 y0)"], []
    for i in range(n):
        side = a if i < k else b
        c = "ka" if i < k else "kb"
        for p in "xy":
            step = f"(g {p}{i} {c})" if i % 3 == 2 else f"(f {p}{i})"
            side.append(f"(= {p}{i + 1} {step})")
    b.append(f"(not (= x{n} y{n}))")
    return decls, a, b


def random_uf(seed, lits):
    rng = random.Random(seed)
    decls = ["(declare-fun f (U) U)", "(declare-fun g (U U) U)", "(declare-fun ha (U) U)", "(declare-fun hb (U) U)"]
    decls += [f"(declare-fun c{i} () U)" for i in range(4)] + ["(declare-fun a () U)", "(declare-fun b () U)"]

    def term(side, d):
        k = rng.randrange(3 if d == 0 else 6)
        if k < 2:
            return f"c{rng.randrange(4)}"
        if k == 2:
            return side
        if k == 3:
            return f"(f {term(side, d - 1)})"
        if k == 4:
            return f"(g {term(side, d - 1)} {term(side, d - 1)})"
        return f"(h{side} {term(side, d - 1)})"

    def literal(side):
        e = f"(= {term(side, 2)} {term(side, 1)})"
        return f"(not {e})" if rng.randrange(3) == 0 else e

    out = []
    for side in "ab":
        part = []
        for _ in range(lits):
            l = literal(side)
            if rng.randrange(3) == 0:
                l = f"(or {l} {literal(side)})"
            part.append(l)
        out.append(part)
    return decls, out[0], out[1]


def plan(quick):
    fams = [
        ("diamonds", [diamonds(16, 8), diamonds(18, 5)] if not quick else [diamonds(12, 6)]),
        ("function chains", [chains(n, n // 2) for n in (300, 600, 1200)] if not quick else [chains(30, 15)]),
        ("random", [random_uf(s, 12) for s in range(1, 41 if not quick else 11)]),
    ]
    return fams


def script(decls, a, b, itp, query=True):
    out = ["(set-logic QF_UF)"]
    if itp:
        out.append("(set-option :produce-interpolants true)")
    out.append("(declare-sort U 0)")
    out += decls
    for side, fs in (("A", a), ("B", b)):
        for f in fs:
            out.append(f"(assert (! {f} :interpolation-group {side}))" if itp else f"(assert {f})")
    out.append("(check-sat)")
    if itp and query:
        out.append("(get-interpolant (A))")
    return "\n".join(out) + "\n"


def run(cmd, timeout=600):
    p = subprocess.run(["/usr/bin/time", "-f", "%U %S"] + cmd, capture_output=True, text=True, timeout=timeout)
    last = p.stderr.strip().splitlines()[-1].split()
    return float(last[0]) + float(last[1]), p.stdout


def tokens(text):
    return re.findall(r"\(|\)|[^\s()]+", text)


def parse(toks, i=0):
    if toks[i] != "(":
        return toks[i], i + 1
    i += 1
    items = []
    while toks[i] != ")":
        x, i = parse(toks, i)
        items.append(x)
    return tuple(items), i + 1


def dag_size(text):
    """Distinct subterms of a term after let expansion (shared once)."""
    term, _ = parse(tokens(text))
    seen = set()

    def walk(t, env):
        if isinstance(t, str):
            t = env.get(t, t)
            if isinstance(t, str):
                seen.add(t)
                return t
            return t
        if t and t[0] == "let":
            env2 = dict(env)
            for name, val in t[1]:
                env2[name] = walk(val, env)
            return walk(t[2], env2)
        r = (t[0],) + tuple(walk(x, env) for x in t[1:])
        seen.add(r)
        return r

    walk(term, {})
    return len(seen)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--cvc5-timeout", type=float, default=20)
    opt = ap.parse_args()
    cvc5 = shutil.which("cvc5")
    with tempfile.TemporaryDirectory() as tmp:
        p0, p1, p2, pc = (os.path.join(tmp, n) for n in ("plain.smt2", "itp.smt2", "solve.smt2", "cvc5.smt2"))
        all_ratios = []
        for name, instances in plan(opt.quick):
            t0 = t1 = t2 = 0.0
            unsat = 0
            ratios = []
            for decls, a, b in instances:
                with open(p0, "w") as f:
                    f.write(script(decls, a, b, False))
                with open(p1, "w") as f:
                    f.write(script(decls, a, b, True))
                with open(p2, "w") as f:
                    f.write(script(decls, a, b, True, False))
                c0, o0 = run([opt.solver, p0])
                c1, o1 = run([opt.solver, p1])
                c2, _ = run([opt.solver, p2])
                if o0.split()[:1] != ["unsat"]:
                    continue
                unsat += 1
                lines = o1.splitlines()
                if lines[:1] != ["unsat"] or len(lines) < 2 or lines[1].startswith("(error"):
                    print(f"  {name}: no interpolant: {lines[:2]}")
                    return 1
                t0 += c0
                t1 += c1
                t2 += c2
                ours = dag_size(lines[1])
                if cvc5:
                    conj_b = "(and " + " ".join(b) + ")" if len(b) > 1 else b[0]
                    body = ["(set-logic QF_UF)", "(set-option :produce-interpolants true)", "(declare-sort U 0)"]
                    body += decls + [f"(assert {f})" for f in a] + [f"(get-interpolant I (not {conj_b}))"]
                    with open(pc, "w") as f:
                        f.write("\n".join(body) + "\n")
                    try:
                        _, oc = run([cvc5, pc], timeout=opt.cvc5_timeout)
                        m = re.match(r"\(define-fun I \(\) Bool (.*)\)\s*$", oc.strip(), re.S)
                        if m:
                            ratios.append(ours / max(1, dag_size(m.group(1))))
                    except subprocess.TimeoutExpired:
                        pass
            if unsat == 0:
                continue
            # a sum below the timer's resolution gives no ratio
            def ratio(x, y):
                return f"{x / y:.2f}" if y >= 0.01 else "n/a"
            line = (f"{name}: {unsat} unsat problems, plain solve {t0:.2f}s, solve in groups {t2:.2f}s, "
                    f"and the interpolant {t1:.2f}s: ratios {ratio(t1, t0)} to the plain solve, "
                    f"{ratio(t1, t2)} to the solve in groups")
            if ratios:
                line += f"; size ours/cvc5 over {len(ratios)}: mean {sum(ratios) / len(ratios):.2f}, worst {max(ratios):.2f}"
                all_ratios += ratios
            print(line)
        if all_ratios:
            print(f"all: size ours/cvc5 mean {sum(all_ratios) / len(all_ratios):.2f} over {len(all_ratios)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
