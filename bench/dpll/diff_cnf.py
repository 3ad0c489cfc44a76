#!/usr/bin/env python3
"""Differential test of dimacs-solve on random CNF.

usage: diff_cnf.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                   [--dimacs-solve build/bin/dimacs-solve] [-o DIR]

Each round writes a small random DIMACS file of one of these kinds: mixed
clause lengths near the satisfiability threshold; the same with unit clauses,
repeated clauses, repeated literals inside a clause, tautologies and now and
then an empty clause; systems of parity constraints (each fully encoded as
clauses, in shuffled order, over overlapping variables) mixed with ordinary
clauses, and parity encodings that lack one clause or carry an extra literal
(they are no parity constraints, and must not be read as one); few
variables used under a large declared count. dimacs-solve runs with a
random choice of its options (preprocessing, restarts, parity reasoning
on and off); cadical and minisat decide the same file. An answer that
differs from theirs, a model that falsifies a clause or gives no value to
a declared variable, an exit status that is not 10 or 20, or an error is a
finding; the file and the outputs are kept.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402

OPTION_SETS = [
    [], ["--xor", "0"], ["--preprocess", "0"], ["--preprocess", "1"], ["--preprocess", "2"],
    ["--restart", "0"], ["--restart", "1"], ["--restart", "2"], ["--restart-initial", "1"],
    ["--random-freq", "0.5", "--random-polarity", "1"], ["--mode-switch", "10"], ["--stable-unit", "1"],
    ["--rephase", "5"], ["--reduce-lbd", "0"], ["--reduce-lbd", "3", "--reduce-lbd-inc", "1"],
]


def xor_clauses(vs, parity, rng, n, damage=None):
    """The clauses of x1 ^ ... ^ xk = parity: every sign pattern with an
    odd number of negations (for parity 1: even) is excluded once.
    damage "drop" leaves out one clause, "widen" adds a literal to one."""
    k = len(vs)
    cls = []
    for m in range(1 << k):
        negs = bin(m).count("1")
        # the clause with negated literals where m has bits is false exactly
        # on the assignment with those variables true and the others false,
        # whose parity is negs: exclude the assignments of wrong parity
        if negs % 2 != parity:
            cls.append([-v if m >> i & 1 else v for i, v in enumerate(vs)])
    if damage == "drop" and len(cls) > 1:
        cls.pop(rng.randrange(len(cls)))
    elif damage == "widen":
        c = rng.randrange(len(cls))
        free = [v for v in range(1, n + 1) if v not in vs]
        if not free:
            return cls
        extra = rng.choice(free)
        cls[c] = cls[c] + [extra if rng.random() < 0.5 else -extra]
    return cls


def formula(rng):
    """(variable count, clauses, kind)."""
    kind = rng.choice(["random", "messy", "xor", "xor", "sparse"])
    n = rng.randint(3, 60) if kind != "random" else rng.randint(20, 160)
    cls = []
    if kind in ("random", "messy", "sparse"):
        k = rng.choice([2, 3, 3, 4, 5])
        ratio = {2: 1.0, 3: 4.26, 4: 9.9, 5: 21.1}[k] * rng.uniform(0.8, 1.2)
        for _ in range(int(n * ratio)):
            width = max(1, k + rng.choice([0, 0, 0, -1, 1]))
            vs = rng.sample(range(1, n + 1), min(width, n))
            cls.append([v if rng.random() < 0.5 else -v for v in vs])
    if kind == "messy":
        for _ in range(rng.randint(1, 8)):
            r = rng.random()
            v = rng.randint(1, n)
            if r < 0.3:
                cls.append([v if rng.random() < 0.5 else -v])  # unit
            elif r < 0.5 and cls:
                cls.append(list(rng.choice(cls)))  # repeated clause
            elif r < 0.7 and any(cls):
                c = list(rng.choice([c for c in cls if c]))
                cls.append(c + [rng.choice(c)])  # repeated literal
            elif r < 0.9:
                w = rng.randint(1, n)
                cls.append([v, -v, w if rng.random() < 0.5 else -w])  # tautology
            elif rng.random() < 0.3:
                cls.append([])  # empty clause
        rng.shuffle(cls)
    if kind == "xor":
        for _ in range(rng.randint(1, max(1, n // 2))):
            vs = rng.sample(range(1, n + 1), min(n, rng.randint(2, 4)))
            damage = rng.choice([None, None, None, None, "drop", "widen"])
            for c in xor_clauses(vs, rng.randint(0, 1), rng, n, damage):
                rng.shuffle(c)
                cls.append(c)
        for _ in range(rng.randint(0, n)):
            vs = rng.sample(range(1, n + 1), min(n, rng.randint(1, 3)))
            cls.append([v if rng.random() < 0.5 else -v for v in vs])
        rng.shuffle(cls)
    if kind == "sparse":
        # the clauses' variables spread over a large declared range
        big = rng.randint(n + 1, 200000)
        names = sorted(rng.sample(range(1, big + 1), n))
        names[-1] = big if rng.random() < 0.5 else names[-1]
        cls = [[(names[abs(x) - 1]) * (1 if x > 0 else -1) for x in c] for c in cls]
        n = big
    return n, cls, kind


def render(n, cls, rng):
    out = ["c random CNF", "p cnf %d %d" % (n, len(cls))]
    for c in cls:
        if len(c) > 3 and rng.random() < 0.1:
            half = len(c) // 2  # a clause over two lines
            out.append(" ".join(map(str, c[:half])))
            out.append(" ".join(map(str, c[half:])) + " 0")
        else:
            out.append(" ".join(map(str, c + [0])))
    return "\n".join(out) + "\n"


def reference(cmd, path, limit):
    """10, 20 or None (undecided)."""
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    return p.returncode if p.returncode in (10, 20) else None


def judge_model(n, cls, out):
    """None when the printed model assigns every variable once and
    satisfies every clause, else why not."""
    vals = {}
    for ln in out.splitlines():
        if not ln.startswith("v"):
            continue
        for tok in ln[1:].split():
            x = int(tok)
            if x == 0:
                continue
            if abs(x) in vals:
                return "variable %d given twice" % abs(x)
            if abs(x) > n:
                return "value for undeclared variable %d" % abs(x)
            vals[abs(x)] = x > 0
    if len(vals) != n:
        return "%d of %d variables given" % (len(vals), n)
    for c in cls:
        if not any(vals[abs(x)] == (x > 0) for x in c):
            return "clause %s falsified" % c
    return None


def one_round(args, seed):
    rng = random.Random(seed)
    n, cls, kind = formula(rng)
    text = render(n, cls, rng)
    opts = rng.choice(OPTION_SETS)
    work = tempfile.mkdtemp(prefix="diff_cnf_", dir=args.out)
    path = os.path.join(work, "problem.cnf")
    with open(path, "w") as f:
        f.write(text)
    problems, logs = [], []
    refs = {}
    for name, cmd in (("cadical", ["cadical", "-q"]), ("minisat", ["minisat", "-verb=0"])):
        if shutil.which(cmd[0]):
            r = reference(cmd, path, args.timeout)
            if r is not None:
                refs[name] = r
    if len(set(refs.values())) > 1:
        problems.append("the references disagree: %s" % refs)
    cmd = [args.dimacs_solve] + opts + [path]
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return end_round(seed, work, [], [], (kind, "timeout"))
    logs.append("$ %s\nstatus %d\n%s\n%s" % (" ".join(cmd), p.returncode, p.stdout[-3000:], p.stderr[-2000:]))
    if p.returncode not in (10, 20):
        problems.append("%s: status %d %s" % (" ".join(opts), p.returncode, p.stderr.strip()[-200:]))
    else:
        line = "s SATISFIABLE" if p.returncode == 10 else "s UNSATISFIABLE"
        if line not in p.stdout.splitlines():
            problems.append("%s: status %d without '%s'" % (" ".join(opts), p.returncode, line))
        for name, r in refs.items():
            if r != p.returncode:
                problems.append("%s: answer %d, %s answers %d" % (" ".join(opts), p.returncode, name, r))
        if p.returncode == 10:
            why = judge_model(n, cls, p.stdout)
            if why:
                problems.append("%s: bad model: %s" % (" ".join(opts), why))
    return end_round(seed, work, problems, logs, (kind, p.returncode))


def main():
    args = parse_args(__doc__, "diff_cnf_", ("dimacs-solve", os.path.join(ROOT, "build", "bin", "dimacs-solve")))
    tally = {}

    def count(result):
        tally[result] = tally.get(result, 0) + 1

    findings = run_rounds(args, one_round, count)
    summary = ", ".join("%s %s: %d" % (k, {10: "sat", 20: "unsat"}.get(r, r), c) for (k, r), c in sorted(
        tally.items(), key=str))
    return finish(args, findings, summary)


if __name__ == "__main__":
    sys.exit(main())
