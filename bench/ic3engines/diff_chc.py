#!/usr/bin/env python3
"""Differential test of ic3-check's Horn path on random linear CHC problems.

usage: diff_chc.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                   [--ic3-check build/bin/ic3-check] [-o DIR]

Each round writes a random system of constrained Horn clauses over 1-3
predicates of 2-4 integer or real arguments: facts (a box of initial
values, sometimes an argument fixed), steps from one predicate to itself or
to another (guards, increments, copies, resets, a fresh value, an argument
kept by every step), and one query (a bound on a sum or a difference of
arguments). ic3-check answers by its portfolio, by its SMT IC3 modes 0
and 1, by mode 3 (parameter synthesis inside implicit abstraction), by
CTIGAR (mode 5), and by mode 1 from a reset state with the portfolio's
solver setting; z3's Spacer is the reference. A contradicting answer, an error or a
crash is a finding (the clauses and the answers are kept).

With --combos every mode 0-5 answers once more under a random combination
of the options it reads (those of diff_vmt.py --combos) and a random
optimization level of the translation from Horn clauses.
"""
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, horn_answer, parse_args, run_rounds  # noqa: E402

sys.path.insert(0, HERE)
from diff_vmt import combination  # noqa: E402


def num(c):
    return "(- %d)" % -c if c < 0 else "%d" % c


def problem(rng):
    sort = rng.choice(["Int", "Int", "Real"])
    preds = []
    for p in range(rng.randint(1, 3)):
        preds.append(("P%d" % p, rng.randint(2, 4)))
    out = ["(set-logic HORN)"]
    out += ["(declare-fun %s (%s) Bool)" % (n, " ".join([sort] * a)) for n, a in preds]
    width = max(a for _, a in preds)
    xs = ["x%d" % i for i in range(width)]
    ys = ["y%d" % i for i in range(width)]

    def clause(vars_, body, head):
        decl = " ".join("(%s %s)" % (v, sort) for v in vars_)
        return "(assert (forall (%s) (=> %s %s)))" % (decl, body, head)

    def conj(parts):
        return "true" if not parts else parts[0] if len(parts) == 1 else "(and %s)" % " ".join(parts)

    def app(pred, args):
        return "(%s %s)" % (pred[0], " ".join(args[: pred[1]]))

    kept = rng.randrange(width)  # an argument every step keeps (when it has it)
    # facts
    for pred in preds[: rng.randint(1, len(preds))]:
        parts = []
        for i in range(pred[1]):
            lo = rng.randint(-2, 3)
            if rng.random() < 0.4:
                parts.append("(= %s %s)" % (xs[i], num(lo)))
            else:
                parts.append("(<= %s %s %s)" % (num(lo), xs[i], num(lo + rng.randint(0, 4))))
        out.append(clause(xs[: pred[1]], conj(parts), app(pred, xs)))
    # steps
    for _ in range(rng.randint(2, 5)):
        src, dst = rng.choice(preds), rng.choice(preds)
        guard = []
        for _ in range(rng.randint(0, 2)):
            i = rng.randrange(src[1])
            if rng.random() < 0.3 and src[1] > 1:
                j = (i + 1) % src[1]
                guard.append("(%s %s %s)" % (rng.choice(["<=", ">=", "<"]), xs[i], xs[j]))
            else:
                guard.append("(%s %s %s)" % (rng.choice(["<=", ">=", "<", ">"]), xs[i], num(rng.randint(-3, 8))))
        upd = []
        for i in range(dst[1]):
            src_i = i if i < src[1] else rng.randrange(src[1])
            r = rng.random()
            if i == kept and i < src[1]:
                upd.append("(= %s %s)" % (ys[i], xs[i]))
            elif r < 0.35:
                upd.append("(= %s (+ %s %s))" % (ys[i], xs[src_i], num(rng.choice([-2, -1, 1, 1, 2, 3]))))
            elif r < 0.55:
                upd.append("(= %s %s)" % (ys[i], xs[src_i]))
            elif r < 0.7:
                upd.append("(= %s %s)" % (ys[i], num(rng.randint(-1, 2))))
            elif r < 0.85 and src[1] > 1:
                j = (src_i + 1) % src[1]
                upd.append("(= %s (+ %s %s))" % (ys[i], xs[src_i], xs[j]))
            # else: a fresh value
        body = conj([app(src, xs)] + guard + upd)
        out.append(clause(xs[: src[1]] + ys[: dst[1]], body, app(dst, ys)))
    # the query
    pred = rng.choice(preds)
    i = rng.randrange(pred[1])
    if rng.random() < 0.5 and pred[1] > 1:
        j = (i + 1) % pred[1]
        bad = "(%s (%s %s %s) %s)" % (rng.choice([">", ">=", "<"]), rng.choice(["+", "-"]), xs[i], xs[j],
                                      num(rng.randint(-4, 12)))
    else:
        bad = "(%s %s %s)" % (rng.choice([">", "<"]), xs[i], num(rng.randint(-4, 12)))
    out.append(clause(xs[: pred[1]], "(and %s %s)" % (app(pred, xs), bad), "false"))
    out.append("(check-sat)")
    return "\n".join(out) + "\n"


def one_round(args, seed):
    rng = random.Random(seed)
    text = problem(rng)
    work = tempfile.mkdtemp(prefix="diff_chc_", dir=args.out)
    path = os.path.join(work, "problem.smt2")
    with open(path, "w") as f:
        f.write("; generated by diff_chc.py, seed %d\n" % seed + text)
    got = {"spacer": horn_answer(["z3", "fp.engine=spacer"], path, args.timeout)}
    # The prover from the reset state alone as the portfolio runs it (its
    # solvers splitting rational equalities): the portfolio answers with
    # whichever prover ends first, so its answers alone may never show it.
    reset_split = ["-m", "1", "-o", "tarmel.add_initial_reset=true", "-o", "drevlin.theory.la.split_rat_eq=true"]
    runs = (("portfolio", []), ("mode0", ["-m", "0"]), ("mode1", ["-m", "1"]), ("mode3", ["-m", "3"]),
            ("mode5", ["-m", "5"]), ("mode1-reset-split", reset_split))
    if args.combos:
        runs += tuple(("mode%s-combo %s" % (m, " ".join(opts[1::2])), ["-m", m] + opts)
                      for m, opts in ((m, combination(rng, m) + ["-o", "horn.optimization_level=%d" % rng.randint(0, 2)])
                                      for m in "012345"))
    for name, extra in runs:
        got[name] = horn_answer([args.ic3_check] + extra, path, args.timeout)
    problems = ["%s: %s" % (n, a) for n, a in got.items() if a.startswith("error")]
    decided = {n: a for n, a in got.items() if a in ("sat", "unsat")}
    if len(set(decided.values())) > 1:
        problems.append("answers disagree: %s" % got)
    return end_round(seed, work, problems, [], got)


def main():
    def extra(ap):
        ap.add_argument("--combos", action="store_true",
                        help="run every mode 0-5 once more under a random combination of its options")

    args = parse_args(__doc__, "diff_chc_", ("ic3-check", os.path.join(ROOT, "build", "bin", "ic3-check")), extra)
    tally = {}

    def count(got):
        tally[got["spacer"]] = tally.get(got["spacer"], 0) + 1

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "Spacer: %s" % tally)


if __name__ == "__main__":
    sys.exit(main())
