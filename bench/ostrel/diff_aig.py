#!/usr/bin/env python3
"""Differential test of the AIGER provers on random sequential circuits.

usage: diff_aig.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                   [--ostrel build/bin/ostrel] [--ic3-check build/bin/ic3-check]
                   [-o DIR]

Each round writes a random binary AIGER model (2-5 inputs, 3-10 latches with
reset 0, 1 or free, 6-40 AND gates over earlier literals, one bad-state
output, now and then an invariant constraint) and checks it with every
ostrel algorithm that decides safety (ic3, aic3, ind, bmc; itp, itps, dar
and avy through ostrel-proof) and with ic3-check's Boolean IC3 on the model converted to VMT; abc's
pdr is the reference. A verdict that contradicts another, a counterexample
of ostrel that does not replay on the circuit (ternary simulation from the
reset state, constraints true on the way), an error or a crash is a finding;
the model and the outputs are kept. The circuits are built so that bad
states are often several steps deep: latches form shift chains and
counters, and the bad output is a conjunction of a few latch literals.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
sys.path.append(os.path.join(ROOT, "bench", "ic3engines"))  # (after ours: both have a compare_abc)
import aig2vmt  # noqa: E402
from compare_abc import abc, ours  # noqa: E402
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402

ALGORITHMS = ["ic3", "aic3", "ind", "bmc"]
# (interpolation runs through the proof back end)
PROOF_ALGORITHMS = ["itp", "itps", "dar", "avy"]


def varint(x):
    out = bytearray()
    while x >= 0x80:
        out.append((x & 0x7F) | 0x80)
        x >>= 7
    out.append(x)
    return bytes(out)


def circuit(rng):
    """A random binary AIGER model with one output and maybe a constraint."""
    ni, nl = rng.randint(2, 5), rng.randint(3, 10)
    lits = [2 * (k + 1) for k in range(ni + nl)]
    latches = lits[ni:]
    ands = []  # (rhs0, rhs1) with rhs0 >= rhs1, lhs implied by position

    def pick(pool):
        return rng.choice(pool) ^ rng.randint(0, 1)

    def gate(a, b):
        a, b = max(a, b), min(a, b)
        lhs = 2 * (ni + nl + len(ands) + 1)
        ands.append((a, b))
        lits.append(lhs)
        return lhs

    for _ in range(rng.randint(6, 40)):
        gate(pick(lits), pick(lits))
    nexts = []
    for k, lat in enumerate(latches):
        r = rng.random()
        if r < 0.3 and k > 0:
            nexts.append(latches[k - 1] ^ rng.randint(0, 1))  # a shift chain
        elif r < 0.45:
            nexts.append(gate(lat ^ 1, pick(lits)))  # toggles under a condition
        else:
            nexts.append(pick(lits))
    resets = [rng.choice([0, 0, 0, 1, "free"]) for _ in latches]
    bad = latches[rng.randrange(nl)] ^ rng.randint(0, 1)
    for _ in range(rng.randint(1, 4)):
        bad = gate(bad, latches[rng.randrange(nl)] ^ rng.randint(0, 1))
    constraint = pick(lits) if rng.random() < 0.15 else None
    m = ni + nl + len(ands)
    head = "aig %d %d %d %d %d" % (m, ni, nl, 0 if constraint is not None else 1, len(ands))
    if constraint is not None:
        head += " 1 1"  # one bad-state literal, one constraint
    out = [head]
    for lat, nxt, rst in zip(latches, nexts, resets):
        out.append("%d %d" % (nxt, lat if rst == "free" else rst) if rst != 0 else "%d" % nxt)
    out.append("%d" % bad)
    if constraint is not None:
        out.append("%d" % constraint)
    data = ("\n".join(out) + "\n").encode()
    for k, (a, b) in enumerate(ands):
        lhs = 2 * (ni + nl + k + 1)
        data += varint(lhs - a) + varint(a - b)
    return data


def one_round(args, seed):
    rng = random.Random(seed)
    data = circuit(rng)
    work = tempfile.mkdtemp(prefix="diff_aig_", dir=args.out)
    model = os.path.join(work, "model.aig")
    with open(model, "wb") as f:
        f.write(data)
    problems, got = [], {}
    # (abc's plain reader takes free resets for 0: the & reader keeps them;
    # a constraint is read as an output and folded into the latches)
    ref, _, _ = abc(model, args.timeout, "&put; fold; pdr", reader="&r")
    if ref in ("safe", "unsafe"):
        got["abc"] = ref
    runs = [(args.ostrel, a) for a in ALGORITHMS] + [(args.ostrel + "-proof", a) for a in PROOF_ALGORITHMS]
    for tool, alg in runs:
        # (BMC on a safe circuit with a trivial cone runs through millions
        # of bounds a second, and its memory grows with them: bounded)
        verdict, _, judged, _ = ours(tool, model, args.timeout, alg, ["-k", "60"] if alg == "bmc" else [], work,
                                     None)
        if alg == "bmc" and verdict == "unknown":
            continue
        if verdict == "error":
            problems.append("%s -a %s: error" % (os.path.basename(tool), alg))
        if judged.startswith("BAD"):
            problems.append("%s -a %s: %s" % (os.path.basename(tool), alg, judged))
        if verdict in ("safe", "unsafe"):
            got[alg] = verdict
    if args.ic3_check:
        vmt = os.path.join(work, "model.vmt")
        with open(vmt, "w") as f:
            f.write(aig2vmt.convert(data))
        try:
            p = subprocess.run([args.ic3_check, vmt], capture_output=True, text=True, timeout=args.timeout)
            if p.returncode in (0, 1):
                got["ic3-check"] = "safe" if p.returncode == 0 else "unsafe"
            elif p.returncode != 2:
                problems.append("ic3-check: status %d %s" % (p.returncode, p.stderr.strip()[-200:]))
        except subprocess.TimeoutExpired:
            pass
    if len(set(got.values())) > 1:
        problems.append("verdicts disagree: %s" % got)
    return end_round(seed, work, problems, [], got)


def main():
    args = parse_args(__doc__, "diff_aig_", ("ostrel", os.path.join(ROOT, "build", "bin", "ostrel")),
                      lambda ap: ap.add_argument("--ic3-check", default=os.path.join(ROOT, "build", "bin", "ic3-check")))
    tally = {"safe": 0, "unsafe": 0, "undecided": 0}

    def count(got):
        tally[got.get("abc", "undecided")] += 1

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "abc: %d safe, %d unsafe, %d undecided" %
                  (tally["safe"], tally["unsafe"], tally["undecided"]))


if __name__ == "__main__":
    sys.exit(main())
