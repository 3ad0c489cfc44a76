#!/usr/bin/env python3
"""Literal filters, off and on, judged against z3.

Runs smtlib-solve with a filter off and on (--filter: "dpll.ghost_filtering",
the default; "theory.pure_literal_filtering"; "theory.la.pure_equality_filtering";
or both polarity filters) on generated
scripts of QF_UF, QF_LRA, QF_UFLRA, QF_LIA, QF_UFLIA, QF_AX and QF_AUFLIA
(the generators of this folder), each both as one check and as an
incremental script: the assertions spread over nested push/pop frames with a
check after each frame, and the random incremental array scripts of
fuzz_smt.py (check-sat-assuming among them). Every answer is compared with
z3's; every sat answer's model is pinned into the assertions in force at
that check and judged by z3 (fuzz_smt.Judge). Prints one line per script
and, per logic, the scripts, the models checked (both settings), the
literals the filter kept from the theories (a third, logged run) and the
total and median times of the two settings.

With a polarity filter the plan also holds the scripts of gen_polarity.py,
whose atoms occur with one sign until later frames give them the other, and
the random incremental arithmetic scripts of fuzz_smt.py.

usage: ghost_diff.py [--solver PATH] [--timeout S] [--seeds N] [--quick]
                     [--large] [--logic L]... [--keep DIR] [--scratch DIR]
                     [--filter ghost|pure|pure-eq|polarity]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fuzz_smt  # noqa: E402
from fuzz_smt import Judge, oracle, parse_all, show  # noqa: E402

# (logic, generator, arguments with {seed}); a generator None draws a random
# incremental script of fuzz_smt.py for the logic named in the arguments
PLAN = [
    ("QF_UF", "gen_euf.py", ["diamond", "8"]),
    ("QF_UF", "gen_euf.py", ["pigeon", "5"]),
    ("QF_UF", "gen_euf.py", ["random", "{seed}", "6", "3", "80"]),
    ("QF_UF", "gen_euf.py", ["fdiamond", "6"]),
    ("QF_LRA", "gen_lra.py", ["cnf", "10", "{seed}"]),
    ("QF_LRA", "gen_lra.py", ["dense", "12", "{seed}"]),
    ("QF_LRA", "gen_lra.py", ["diamond", "6", "{seed}"]),
    ("QF_UFLRA", "gen_lra.py", ["uf", "30", "{seed}"]),
    ("QF_LIA", "gen_lia.py", ["bounded", "12", "{seed}"]),
    ("QF_LIA", "gen_lia.py", ["pigeon", "4", "{seed}"]),
    ("QF_LIA", "gen_lia.py", ["jobshop", "4", "{seed}"]),
    ("QF_UFLIA", "gen_comb.py", ["uflia", "14", "{seed}"]),
    ("QF_AX", "gen_arr.py", ["AX", "{seed}"]),
    ("QF_AX", "gen_arr_families.py", ["storecomm", "5", "AX"]),
    ("QF_AUFLIA", "gen_arr.py", ["AUFLIA", "{seed}", "--small-indices"]),
    ("QF_AUFLIA", "gen_comb.py", ["auflia", "12", "{seed}"]),
    ("QF_AX", None, ["AX"]),
    ("QF_AUFLIA", None, ["AUFLIA"]),
]

# --large: instances of a second or more, for the timing effect
LARGE = [
    ("QF_UF", "gen_euf.py", ["diamond", "20"]),
    ("QF_UF", "gen_euf.py", ["pigeon", "7"]),
    ("QF_UF", "gen_euf.py", ["random", "{seed}", "6", "3", "120"]),
    ("QF_LRA", "gen_lra.py", ["cnf", "13", "{seed}"]),
    ("QF_LRA", "gen_lra.py", ["dense", "20", "{seed}"]),
    ("QF_LRA", "gen_lra.py", ["diamond", "11", "{seed}"]),
    ("QF_UFLRA", "gen_lra.py", ["uf", "50", "{seed}"]),
    ("QF_LIA", "gen_lia.py", ["bounded", "20", "{seed}"]),
    ("QF_LIA", "gen_lia.py", ["jobshop", "6", "{seed}"]),
    ("QF_UFLIA", "gen_comb.py", ["uflia", "40", "{seed}"]),
    ("QF_AX", "gen_arr_families.py", ["storecomm", "9", "AX"]),
    ("QF_AUFLIA", "gen_comb.py", ["auflia", "30", "{seed}"]),
]

# scripts that give the polarity filters work: atoms of one sign, the other
# sign in later frames, assumptions
POLARITY_PLAN = [
    ("QF_LRA", "gen_polarity.py", ["QF_LRA", "8", "{seed}"]),
    ("QF_LIA", "gen_polarity.py", ["QF_LIA", "8", "{seed}"]),
    ("QF_UFLRA", "gen_polarity.py", ["QF_UFLRA", "8", "{seed}"]),
    ("QF_UFLIA", "gen_polarity.py", ["QF_UFLIA", "8", "{seed}"]),
    ("QF_AUFLIA", "gen_polarity.py", ["QF_AUFLIA", "6", "{seed}"]),
    ("QF_LRA", None, ["LRA"]),
    ("QF_LIA", None, ["LIA"]),
    ("QF_UFLRA", None, ["UFLRA"]),
    ("QF_UFLIA", None, ["UFLIA"]),
]

FILTERS = {
    "ghost": ("dpll.ghost_filtering=false", "dpll.ghost_filtering=true"),
    "pure": ("theory.pure_literal_filtering=false", "theory.pure_literal_filtering=true"),
    "pure-eq": ("theory.la.pure_equality_filtering=false", "theory.la.pure_equality_filtering=true"),
    "polarity": ("theory.pure_literal_filtering=false theory.la.pure_equality_filtering=false",
                 "theory.pure_literal_filtering=true theory.la.pure_equality_filtering=true"),
}
SETTINGS = (("off", FILTERS["ghost"][0]), ("on", FILTERS["ghost"][1]))


def commands(text):
    """The script's commands, one text each."""
    return [show(e) for e in parse_all(text)]


def one_check(cmds):
    """The script with one check and a model request at its end."""
    body = [c for c in cmds if not c.startswith(("(check-sat", "(get-model", "(get-value", "(exit"))]
    return body + ["(check-sat)", "(get-model)"]


def incremental(cmds, seed):
    """The assertions spread over nested frames: a third at the base, the
    rest in chunks, each pushed, checked and sometimes popped again before
    the next (so that later checks see earlier frames undone), the last
    check over every assertion."""
    rng = random.Random(seed)
    head = [c for c in cmds if not c.startswith(("(assert", "(check-sat", "(get-model", "(get-value", "(exit"))]
    asserts = [c for c in cmds if c.startswith("(assert")]
    base = len(asserts) // 3
    out = head + asserts[:base] + ["(check-sat)", "(get-model)"]
    rest = asserts[base:]
    depth, i = 0, 0
    while i < len(rest):
        k = max(1, rng.randint(1, max(1, len(rest) // 3)))
        chunk = rest[i:i + k]
        out += ["(push 1)"] + chunk + ["(check-sat)", "(get-model)"]
        depth += 1
        if rng.random() < 0.4 and i + k < len(rest):
            # undone: asserted again further on
            out.append("(pop 1)")
            depth -= 1
            out += ["(push 1)"] + chunk
            depth += 1
        i += k
    out += ["(check-sat)", "(get-model)"]
    for _ in range(depth):
        out += ["(pop 1)", "(check-sat)", "(get-model)"]
    return out


def prefix_of_checks(cmds, n):
    """The script up to its n-th check and the model request after it."""
    out, seen = [], 0
    for c in cmds:
        if seen == n and not c.startswith("(get-model"):
            break
        out.append(c)
        seen += c.startswith("(check-sat")
    return out


class TimedJudge(Judge):
    """fuzz_smt's judge, keeping the time and the output of our last run."""

    def ours(self, cmds, opts):
        start = time.monotonic()
        rc, out, err = super().ours(cmds, opts)
        self.seconds = self.timeout if rc == "timeout" else time.monotonic() - start
        self.out = out
        return rc, out, err


def scripts(plan, seeds):
    for logic, gen, gargs in plan:
        seeded = gen is None or any("{seed}" in a for a in gargs)
        for seed in (seeds if seeded else [0]):
            if gen is None:
                name = "fuzz-%s-%d" % (gargs[0], seed)
                yield logic, name, fuzz_smt.generate(gargs[0], seed)
                continue
            a = [x.replace("{seed}", str(seed)) for x in gargs]

            def make(extra):
                text = subprocess.run([sys.executable, os.path.join(HERE, gen)] + a + extra, capture_output=True,
                                      text=True, check=True).stdout
                return commands(text)

            cmds = make([])
            name = "-".join([gen[4:-3]] + [x for x in a if not x.startswith("--")])
            yield logic, name, one_check(cmds)
            # the polarity scripts make their own frames
            inc = make(["--inc"]) if gen == "gen_polarity.py" else incremental(cmds, seed)
            yield logic, name + "-inc", inc


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("--seeds", type=int, default=6)
    ap.add_argument("--quick", action="store_true", help="two seeds")
    ap.add_argument("--large", action="store_true", help="the larger instances")
    ap.add_argument("--logic", action="append", help="only these logics")
    ap.add_argument("--keep", help="write each failing script into this folder")
    ap.add_argument("--scratch", help="make the scratch folder inside this one")
    ap.add_argument("--filter", choices=sorted(FILTERS), default="ghost")
    args = ap.parse_args()
    global SETTINGS
    SETTINGS = (("off", FILTERS[args.filter][0]), ("on", FILTERS[args.filter][1]))
    if args.scratch:
        tempfile.tempdir = args.scratch
    seeds = range(1, 3 if args.quick else args.seeds + 1)
    plan = LARGE if args.large else PLAN
    if args.filter != "ghost" and not args.large:
        plan = plan + POLARITY_PLAN
    plan = [p for p in plan if not args.logic or p[0] in args.logic]
    tmp = fuzz_smt.scratch("ghost_diff_")
    judge = TimedJudge(args.solver, tmp, args.timeout, cvc5=False)
    stats = {}
    bad = 0
    print("%-30s %-9s %5s %6s %8s %8s %8s  %s" % ("script", "logic", "checks", "models", "filtered", "off", "on",
                                                  "result"))
    for logic, name, cmds in scripts(plan, seeds):
        expected = oracle("z3", cmds, tmp, args.timeout)
        if expected is None:
            print("%-30s %-9s  z3 gave no verdict" % (name, logic))
            continue
        # z3's time limit holds for the whole script: the checks after the
        # last one it answered are left out
        answered = 0
        while answered < len(expected) and expected[answered] in ("sat", "unsat"):
            answered += 1
        if answered < sum(1 for c in cmds if c.startswith("(check-sat")):
            if answered == 0:
                print("%-30s %-9s  z3 gave no verdict" % (name, logic))
                continue
            cmds, expected = prefix_of_checks(cmds, answered), expected[:answered]
            name += "-first%d" % answered
        row, times, notes = stats.setdefault(logic, {"n": 0, "models": 0, "off": [], "on": []}), {}, []
        models = 0
        for label, opts in SETTINGS:
            fails = judge.failures(cmds, opts, expected=expected, cvc5=[])
            times[label] = judge.seconds
            if fails is None:
                notes.append("%s: unjudged" % label)
                continue
            models += sum(1 for x in parse_all(judge.out) if x == "sat")
            for kind, check, detail in fails:
                notes.append("%s: %s at check %d %s" % (label, kind, check, detail[:160]))
        # the filter at work: literals the theories were not told
        judge.ours(cmds, SETTINGS[1][1] + " verbosity=2 debug.log_sections=TMANAGER")
        filtered = judge.out.count("filtering out ")
        row["filtered"] = row.get("filtered", 0) + filtered
        row["n"] += 1
        row["models"] += models
        row["off"].append(times["off"])
        row["on"].append(times["on"])
        # a timeout is no wrong answer, but it is reported
        failed = any("timeout" not in n for n in notes)
        bad += failed
        if failed and args.keep:
            os.makedirs(args.keep, exist_ok=True)
            fuzz_smt.write(os.path.join(args.keep, name + ".smt2"), cmds)
        print("%-30s %-9s %5d %6d %8d %8.2f %8.2f  %s" % (name, logic, len(expected), models, filtered, times["off"],
                                                          times["on"], "; ".join(notes) if notes else "ok"))
        sys.stdout.flush()
    print()
    print("%-9s %5s %7s %9s %10s %10s %10s %10s" % ("logic", "n", "models", "filtered", "total off", "total on",
                                                    "median off", "median on"))
    for logic, row in stats.items():
        print("%-9s %5d %7d %9d %10.2f %10.2f %10.3f %10.3f" % (
            logic, row["n"], row["models"], row["filtered"], sum(row["off"]), sum(row["on"]),
            statistics.median(row["off"]), statistics.median(row["on"])))
    print("failing scripts: %d" % bad)
    shutil.rmtree(tmp, True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
