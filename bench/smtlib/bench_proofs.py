#!/usr/bin/env python3
"""Measures what proof production costs: smtlib-solve on generated
QF_UF, QF_LRA and QF_LIA instances with and without proof_generation, in
the same run, and prints per family the ratio of the summed processor times
and the largest ratio of peak memory (resident set). Then, on random 3-CNF
instances split into two interpolation groups, the size of the interpolant
against the size of the proof (proof-graph nodes, interpolant term nodes).

usage: bench_proofs.py [--solver PATH] [--quick]
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

PLAN = [
    ("QF_UF", "gen_euf.py", [["diamond", "14"], ["pigeon", "7"], ["fdiamond", "12"]]),
    ("QF_LRA", "gen_lra.py", [["diamond", "10", "1"], ["cnf", "14", "2"], ["dense", "20", "1"]]),
    ("QF_LIA", "gen_lia.py", [["pigeon", "6", "1"], ["jobshop", "5", "2"], ["bounded", "14", "2"]]),
]


def run(solver, path, options):
    """(cpu seconds, peak RSS in KiB, stdout) of one run."""
    cmd = ["/usr/bin/time", "-f", "%U %S %M", solver] + sum((["-o", o] for o in options), []) + [path]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    last = p.stderr.strip().splitlines()[-1].split()
    return float(last[0]) + float(last[1]), int(last[2]), p.stdout


def generate(gen, args, path):
    with open(path, "w") as f:
        subprocess.run([sys.executable, os.path.join(HERE, gen)] + args, stdout=f, check=True)


def cnf_script(seed, nvars, nclauses):
    import random
    rng = random.Random(seed)
    out = ["(set-option :produce-interpolants true)"]
    out += [f"(declare-fun x{i} () Bool)" for i in range(1, nvars + 1)]
    for k in range(nclauses):
        lits = rng.sample(range(1, nvars + 1), 3)
        c = " ".join(f"x{v}" if rng.random() < 0.5 else f"(not x{v})" for v in lits)
        group = "A" if k < nclauses // 2 else "B"
        out.append(f"(assert (! (or {c}) :interpolation-group {group}))")
    out += ["(check-sat)", "(get-proof)", "(get-interpolant (A))"]
    return "\n".join(out) + "\n"


def term_nodes(text):
    """The operators of the printed term: its let bindings print every
    shared node once, so this is about the size of the term's DAG."""
    return len(re.findall(r"\((and|or|not) ", text))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--quick", action="store_true")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        for logic, gen, instances in PLAN:
            if a.quick:
                instances = instances[:1]
            t0 = t1 = 0.0
            worst_mem = 0.0
            for args in instances:
                path = os.path.join(tmp, "i.smt2")
                generate(gen, args, path)
                c0, m0, o0 = run(a.solver, path, [])
                c1, m1, o1 = run(a.solver, path, ["proof_generation=true"])
                v0, v1 = o0.split()[:1], o1.split()[:1]
                if v0 != v1:
                    print(f"{logic} {' '.join(args)}: answers differ {v0} {v1}")
                    return 1
                t0 += c0
                t1 += c1
                worst_mem = max(worst_mem, m1 / m0)
                print(f"  {logic} {' '.join(args):14} {v0[0]:6} {c0:7.2f}s {c1:7.2f}s  {m0 / 1024:7.1f}MiB {m1 / 1024:7.1f}MiB")
            print(f"{logic}: time ratio {t1 / max(t0, 1e-9):.2f}, worst memory ratio {worst_mem:.2f}")
        for seed in ([1] if a.quick else [1, 2, 3]):
            path = os.path.join(tmp, "c.smt2")
            with open(path, "w") as f:
                f.write(cnf_script(seed, 60, 300))
            _, _, out = run(a.solver, path, [])
            lines = out.splitlines()
            if not lines or lines[0] != "unsat":
                print(f"cnf seed {seed}: {lines[:1]}")
                continue
            proof_nodes = sum(1 for l in lines if l.startswith(" (@"))
            itp = lines[-1]
            print(f"random 3-CNF 60/300 seed {seed}: proof {proof_nodes} nodes, interpolant about {term_nodes(itp)} term nodes, {len(itp)} characters")
    return 0


if __name__ == "__main__":
    sys.exit(main())
