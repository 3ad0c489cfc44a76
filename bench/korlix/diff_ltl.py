#!/usr/bin/env python3
"""Differential test of korlix's LTL engines on random hybrid models.

Each round takes a random network of diff_engines.py and gives it LTL
properties built from its atoms (F a, G F a, F G a, a U b, G (a -> F b),
G (a -> X b), X a, G a | F b, and their negations now and then; with
--next the atoms speak of next states too, as next(p.x) >= p.x). Every
property is checked by K-zeno (korlix_check_ltl, which proves and refutes
over the runs where time diverges) and by LTL BMC (korlix_check_ltl_bmc,
which refutes by lassos up to its bound). A property that one proves and
the other refutes is a finding; so are a crash and an error. K-zeno is
asked under two untimings (local clocks and global time) and must agree
with itself.

usage: diff_ltl.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [-t SECONDS]
                   [-o DIR] [--korlix build/bin/korlix] [--next]
"""
import os
import random
import sys

import diff_engines as de

TEMPLATES = ["F %s", "G F %s", "F G %s", "%s U %s", "G (%s -> F %s)", "G (%s -> X %s)", "X %s",
             "(G %s | F %s)", "G (%s -> (%s U %s))"]

ENGINES = [
    ("kzeno", "korlix_check_ltl -k {k} -n {i}", "-m timed -d"),
    ("kzeno@timed", "korlix_check_ltl -k {k} -n {i}", "-m timed"),
    ("ltlbmc", "korlix_check_ltl_bmc -k {k} -n {i}", "-m timed -n"),
]


def formula(rng, net, with_next=False):
    t = rng.choice(TEMPLATES)
    name = lambda v: "%s.%s" % (v[0], v[1])
    if with_next:
        # atoms over next states too (next(p.x) >= p.x, ...)
        from diff_next import hybrid_atom
        atom = hybrid_atom(net)
        atoms = tuple(atom(rng, rng.random() < 0.5) for _ in range(t.count("%s")))
        f = t % atoms
        return "!(%s)" % f if rng.random() < 0.25 else f
    atoms = tuple(de.smv(de.atom(rng, net.procs), name) for _ in range(t.count("%s")))
    f = t % atoms
    return "!(%s)" % f if rng.random() < 0.25 else f


def one_round(args, seed):
    rng = random.Random(seed)
    net = de.Network(rng)
    props = [formula(rng, net, args.next) for _ in range(rng.randint(2, 4))]
    text = [l for l in net.text().split("\n") if not l.startswith("INVARSPEC")]
    work, path = de.round_model(args, "diff_ltl", seed, "\n".join(text) + "".join("LTLSPEC %s\n" % p for p in props))
    got, logs, problems = {}, [], []
    for name, cmd, untime in ENGINES:
        script = "".join(cmd.format(k=args.depth, i=i) + "\necho %s\n" % de.MARK for i in range(len(props)))
        code, out, err = de.run_korlix(args, de.pipeline(path, untime) + script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (name, code, out, err))
        parts = out.split(de.MARK)
        if code == "timeout":
            # (past the limit the properties not reached count as unknown)
            parts = parts[:-1] + [""] * (len(props) + 1 - len(parts))
            code = 0
        if code != 0 or len(parts) < len(props) or "rror" in err:
            problems.append("%s: status %s%s" % (name, code, ", " + err.strip().split("\n")[-1] if err.strip() else ""))
            continue
        got[name] = [(de.verdicts(t, de.LTL_VERDICT) or ["unknown"])[0] for t in parts[: len(props)]]
    for i in range(len(props)):
        vs = {n: v[i] for n, v in got.items()}
        proved = [n for n, v in vs.items() if v == "true"]
        refuted = [n for n, v in vs.items() if v.startswith("F")]
        if proved and refuted:
            problems.append("property %d (%s): proved by %s, refuted by %s" % (i, props[i], proved, refuted))
    return de.end_round(seed, work, problems, logs, got)


def main():
    def extra(ap):
        ap.add_argument("--next", action="store_true", help="atoms over next states too")

    args = de.parse_args(__doc__, "diff_ltl_", ("korlix", os.path.join(de.TOP, "build", "bin", "korlix")), extra)
    tally = {"true": 0, "F": 0, "unknown": 0}
    findings = de.run_rounds(args, one_round, lambda got: de.tally_verdicts(tally, got.get("kzeno", [])))
    return de.finish(args, findings, "K-zeno verdicts: %d true, %d false, %d unknown" %
                     (tally["true"], tally["F"], tally["unknown"]))


if __name__ == "__main__":
    sys.exit(main())
