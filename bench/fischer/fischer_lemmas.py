#!/usr/bin/env python3
"""The shape of the inductive invariants that IC3 finds for Fischer's protocol.

  fischer_lemmas.py [--build build] [--from 4] [--to 6] [-m 1] [-o section.key=value]... [--value-preds]

For each N the safe hybrid model is written as the transition system that
korlix_check_invar_ic3 proves (fischer_unrolling --vmt) and proved by
ic3-check in the given mode (1, implicit abstraction, with the options
korlix sets for it: ic3core.try_norelind and tarmel.order_preds; 0 for
concrete IC3). Its invariant (-w) is then described: the number of lemmas,
their sizes, how many read the bits of the lock's value, how many processes
each reads, and the number of lemmas left once the copies of one another
under a renaming of the processes count once (a lemma over the lock's bits
renames the processes only, not the values the bits encode, so that count
is an upper bound on the lemmas a symmetric search would need). The
search's query and lemma counts (-s) and the live lemmas of each frame at
the fixpoint (-v 3) come beside it.

With --value-preds the abstraction also gets, as predicates, every
valuation of the bits of each process's location and of the lock (the
equalities of these scalars with their values, and the combinations no
value takes): the lemmas can then name values where they name bits.
"""
import argparse
import collections
import itertools
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KORLIX_IA_OPTIONS = ["ic3core.try_norelind=true", "tarmel.order_preds=true"]


def literals(clause):
    """The literals of a clause line: parenthesised terms and bare atoms."""
    out, depth, cur = [], 0, ""
    for ch in clause:
        if ch == "(":
            depth += 1
        if depth > 0 or not ch.isspace():
            cur += ch
        elif cur:
            out.append(cur)
            cur = ""
        if ch == ")":
            depth -= 1
            if depth == 0:
                out.append(cur)
                cur = ""
    if cur.strip():
        out.append(cur)
    return [x for x in out if x.strip()]


def add_value_predicates(vmt):
    """Appends to the model file one predicate per valuation of the bits of
    each location and of the lock."""
    with open(vmt) as f:
        text = f.read()
    bits = collections.defaultdict(list)
    for m in re.finditer(r"\(declare-fun ((lock\.id|p\d+\.loc)\.\d+__AT0) \(\) Bool\)", text):
        bits[m.group(2)].append(m.group(1))
    lines, k = [], 0
    for var_bits in bits.values():
        for values in itertools.product([False, True], repeat=len(var_bits)):
            lits = " ".join(b if v else f"(not {b})" for b, v in zip(var_bits, values))
            lines.append(f"(define-fun .value{k} () Bool (! (and {lits}) :predicate true))")
            k += 1
    with open(vmt, "a") as f:
        f.write("\n".join(lines) + "\n")


def renamed(lits, perm):
    return tuple(sorted(re.sub(r"\bp(\d+)\.", lambda m: "P%d." % perm[int(m.group(1))], l) for l in lits))


def describe(clauses, n):
    sizes = collections.Counter()
    procs = collections.Counter()
    lock = 0
    orbits = set()
    # Every renaming is tried: beyond seven processes that takes too long.
    perms = [dict(zip(range(1, n + 1), p)) for p in itertools.permutations(range(1, n + 1))] if n <= 7 else []
    for c in clauses:
        lits = literals(c)
        sizes[len(lits)] += 1
        procs[len(set(re.findall(r"\bp(\d+)\.", c)))] += 1
        lock += "lock.id" in c
        if perms:
            orbits.add(min(renamed(lits, p) for p in perms))
    total = len(clauses)
    mean = sum(k * v for k, v in sizes.items()) / total if total else 0.0
    return total, mean, dict(sorted(sizes.items())), lock, dict(sorted(procs.items())), len(orbits) if perms else "?"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--from", dest="lo", type=int, default=4)
    ap.add_argument("--to", dest="hi", type=int, default=6)
    ap.add_argument("-m", dest="mode", type=int, default=1)
    ap.add_argument("-o", dest="options", action="append", default=[])
    ap.add_argument("--limit", type=int, default=600)
    ap.add_argument("--value-preds", action="store_true")
    a = ap.parse_args()
    check = os.path.join(a.build, "bin", "ic3-check")
    unroll = os.path.join(a.build, "bin", "fischer_unrolling")
    options = (KORLIX_IA_OPTIONS if a.mode == 1 else []) + a.options
    with tempfile.TemporaryDirectory() as tmp:
        for n in range(a.lo, a.hi + 1):
            model, vmt = os.path.join(tmp, f"fischer{n}.smv"), os.path.join(tmp, f"fischer{n}.vmt")
            with open(model, "w") as f:
                f.write(subprocess.run([sys.executable, os.path.join(HERE, "gen_fischer.py"), str(n), "--hybrid"],
                                       capture_output=True, text=True, check=True).stdout)
            subprocess.run([unroll, model, "--vmt", vmt], check=True, capture_output=True, timeout=a.limit)
            if a.value_preds:
                add_value_predicates(vmt)
            cmd = [check, "-m", str(a.mode), "-v", "3", "-w", "-s"] + sum((["-o", o] for o in options), []) + [vmt]
            run = subprocess.run(cmd, capture_output=True, text=True, timeout=a.limit)
            out = run.stdout
            # The live lemmas of every frame after the last propagation.
            frames = re.findall(r"^\d+:((?: \d+)+)$", run.stderr, re.M)
            if not out.startswith("0 safe"):
                print(f"N = {n}: {out.splitlines()[0] if out else 'no answer'}")
                continue
            clauses = [l.split(":", 1)[1].strip() for l in out.splitlines() if l.startswith("clause")]
            stats = dict(re.findall(r"^\s+(\w+) (\S+)$", out, re.M))
            total, mean, sizes, lock, procs, orbits = describe(clauses, n)
            print(f"N = {n}: {total} lemmas, mean size {mean:.2f}, sizes {sizes}, {lock} read the lock's bits, "
                  f"processes read {procs}, {orbits} up to renaming the processes; "
                  f"{stats.get('num_added_cubes')} lemmas learnt, {stats.get('num_solve_calls')} queries, "
                  f"{stats.get('prove_time')} s; frames at the fixpoint:{frames[-1] if frames else ' ?'}", flush=True)


if __name__ == "__main__":
    main()
