#!/usr/bin/env python3
"""Times smtlib-solve (eager bit-vectors in bit-blasting modes 0, 1 and 2, and
lazy bit-vectors in mode 0) against z3, cvc5 and boolector in the same run, on
generated QF_BV instances (gen_bv.py) and QF_AX/QF_ABV array instances
(gen_arr_families.py), checks that every answer agrees, and prints one line per
instance and the median time ratio of each of our settings to z3 per family.

Times are the CPU time (user + system) of each solver process, so that a
loaded machine does not blur the ratios; a run that hits the wall-clock
limit counts as a timeout. The sizes are chosen so that z3 needs about half
a second or more where the family allows it (mulcomm and distrib are settled
by z3's word-level rewriting at any width; they stay as a check of the
start-up cost).

The random families (factor, shifts) scatter widely from one instance to the
next: on factor z3 and we take anywhere from 0.1 s to half a minute at one
size, so the ratios of a single instance per size mostly measure search luck.
--seeds N runs each of their sizes with the generator seeds 1 to N; besides
the median ratio each family then gets the geometric mean of its ratios,
which a few lucky or unlucky instances move less.

With --itp the QF_BV families are measured for interpolation instead: the
assertions of each instance are split into two interpolation groups (the
first half A, the rest B; a lone (not (= L R)) is cut at a fresh word m),
and smtlib-solve with the lazy bit-vector solver (as the model checker's
interpolating engines configure it) answers check-sat alone and then
check-sat and get-interpolant (A), both with interpolation on, in each of the
five values of theory.bv.interpolation_mode. Per family and mode the report
gives the ratio of the summed CPU times; z3 judges every interpolant (A and
not I unsat, I and B unsat).

usage: bench_bv.py [--solver PATH] [--timeout S] [--repeat N] [--seeds N] [--only FAMILY...] [-o KEY=VALUE]...
                   [--itp]
"""
import argparse
import math
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile


def run_once(cmd, timeout):
    """Runs cmd; returns its first output line (or "timeout"/"error") and the
    CPU seconds it used."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        out = p.stdout.strip().splitlines()
        answer = out[0] if out else "error"
        if p.returncode not in (0, 10, 20) and answer not in ("sat", "unsat"):
            answer = "error"
    except subprocess.TimeoutExpired:
        answer = "timeout"
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return answer, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def run(cmd, timeout, repeat):
    """Runs cmd up to `repeat` times; returns the answer and the median CPU
    time of the runs. Single runs on a shared machine scatter by a third and
    more; the median of three or five steadies the ratios. Only answered runs
    are repeated, and a run whose answer differs from the first one's ends the
    repetition and is the one reported, so that the check of the answers
    sees it."""
    answer, t = run_once(cmd, timeout)
    times = [t]
    while len(times) < repeat and answer in ("sat", "unsat"):
        a, t = run_once(cmd, timeout)
        if a != answer:
            return a, t
        times.append(t)
    return answer, statistics.median(times)


HERE = os.path.dirname(os.path.abspath(__file__))
ITP_MODES = range(5)

# (family, sizes, generator, extra generator arguments); for gen_bv.py the
# argument is the seed, which only the random families read
RANDOM_FAMILIES = ("factor", "shifts")
PLAN = [
    ("mulcomm", [16, 32], "gen_bv.py", ["1"]),
    ("distrib", [16, 32], "gen_bv.py", ["1"]),
    ("mulshift", [8, 9, 10], "gen_bv.py", ["1"]),
    ("factor", [32, 36, 40], "gen_bv.py", ["1"]),
    ("shifts", [64, 80, 96], "gen_bv.py", ["1"]),
    ("guarded", [8, 16, 32], "gen_bv.py", ["1"]),
    ("swap", [5, 6, 7], "gen_arr_families.py", ["AX"]),
    ("storecomm", [40, 100, 200], "gen_arr_families.py", ["AX"]),
    ("ext", [200, 400, 800], "gen_arr_families.py", ["AX"]),
    ("swap", [4, 5, 6], "gen_arr_families.py", ["ABV"]),
    ("storecomm", [24, 40, 60], "gen_arr_families.py", ["ABV"]),
    ("ext", [200, 400, 800], "gen_arr_families.py", ["ABV"]),
]
SETTINGS = [
    ("ours(0)", ["-o", "theory.bv.bit_blast_mode=0"]),
    ("ours(1)", ["-o", "theory.bv.bit_blast_mode=1"]),
    ("ours(2)", ["-o", "theory.bv.bit_blast_mode=2"]),
    ("lazy(0)", ["-o", "theory.bv.eager=false", "-o", "theory.bv.bit_blast_mode=0"]),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--only", nargs="*", help="families to run (all by default)")
    ap.add_argument("--repeat", type=int, default=1, help="runs of each solver per instance; the median time counts")
    ap.add_argument("--seeds", type=int, default=1,
                    help="generator seeds 1..N for each size of the random families (%s)" % ", ".join(RANDOM_FAMILIES))
    ap.add_argument("-o", dest="options", action="append", default=[], metavar="KEY=VALUE",
                    help="a solver option added to each of our settings (repeatable)")
    ap.add_argument("--itp", action="store_true", help="interpolation time against solve time instead")
    args = ap.parse_args()
    extra_options = [x for kv in args.options for x in ("-o", kv)]
    if args.itp:
        return interpolation_report(args, extra_options)
    others = [(name, [name] if name != "z3" else ["z3"]) for name in ("z3", "cvc5", "boolector")
              if shutil.which(name)]
    ratios = {}
    wrong = 0
    print("%-18s %7s %s %s" % ("instance", "answer", " ".join("%9s" % n for n, _ in SETTINGS),
                                " ".join("%9s" % n for n, _ in others)))
    with tempfile.TemporaryDirectory() as tmp:
        for family, sizes, generator, extra in PLAN:
            if args.only and family not in args.only:
                continue
            label = family if generator == "gen_bv.py" else "%s-%s" % (family, extra[0])
            seeded = generator == "gen_bv.py" and family in RANDOM_FAMILIES
            instances = [(size, seed) for size in sizes for seed in (range(1, args.seeds + 1) if seeded else [None])]
            for size, seed in instances:
                name = "%s-%d" % (label, size) + ("" if seed is None or args.seeds == 1 else "-s%d" % seed)
                arguments = [str(seed)] if seed is not None else extra
                path = os.path.join(tmp, name + ".smt2")
                with open(path, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, generator), family, str(size)] + arguments,
                                   stdout=f, check=True)
                answers, times = [], []
                for _, options in SETTINGS:
                    a, t = run([args.solver] + options + extra_options + [path], args.timeout, args.repeat)
                    answers.append(a)
                    times.append(t)
                for _, cmd in others:
                    a, t = run(cmd + [path], args.timeout, args.repeat)
                    answers.append(a)
                    times.append(t)
                decided = {a for a in answers if a in ("sat", "unsat")}
                if len(decided) > 1:
                    wrong += 1
                answer = decided.pop() if len(decided) == 1 else "?"
                z3_time = times[len(SETTINGS)] if others and others[0][0] == "z3" else None
                if z3_time and answers[len(SETTINGS)] in ("sat", "unsat"):
                    for k, (setting, _) in enumerate(SETTINGS):
                        # a timeout counts at the limit, so it still weighs in the median
                        mine = times[k] if answers[k] in ("sat", "unsat") else args.timeout
                        ratios.setdefault((label, setting), []).append(mine / z3_time)
                print("%-18s %7s %s" % (name, answer, " ".join("%9.2f" % t if a in ("sat", "unsat") else "%9s" % a
                                                             for a, t in zip(answers, times))))
    for (family, setting), rs in ratios.items():
        line = "median ratio %s/z3 on %-14s %.2f" % (setting, family + ":", statistics.median(rs))
        if len(rs) > 3:
            line += "  (geometric mean %.2f over %d)" % (math.exp(sum(math.log(max(r, 1e-3)) for r in rs) / len(rs)), len(rs))
        print(line)
    print("disagreements: %d" % wrong)
    return 1 if wrong else 0


def sexp_args(form):
    """The arguments of one s-expression (a list of texts)."""
    out, depth, start = [], 0, None
    for i, ch in enumerate(form[1:-1], 1):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch in " \n" and depth == 0:
            if start is not None:
                out.append(form[start:i])
                start = None
        elif start is None:
            start = i
    if start is not None:
        out.append(form[start:-1])
    return out[1:]


def itp_pair(decls, a, b):
    """Two interpolation groups of an instance: the halves of its assertions;
    a lone (not (= L R)) is cut at a fresh word m into A: m = L and B: m != R."""
    decls = [d for d in decls if not d.startswith("(set-")]
    if a or len(b) != 1 or not b[0].startswith("(not (= "):
        return decls, a, b
    left, right = sexp_args(sexp_args(b[0])[0])
    sort = decls[0][decls[0].index("()") + 3:-1]
    return decls + ["(declare-fun itp_m () %s)" % sort], ["(= itp_m %s)" % left], ["(not (= itp_m %s))" % right]


def judge(script, timeout):
    """True when z3 finds the script unsat, False on another verdict, None
    when it gives none within the time limit."""
    try:
        p = subprocess.run(["z3", "-in", "-smt2"], input=script, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    first = p.stdout.strip().splitlines()[:1]
    return None if first not in (["unsat"], ["sat"]) else first == ["unsat"]


def interpolation_report(args, extra_options):
    from bench_itp_la import grouped, split_script
    totals = {}  # (family, mode) -> [solve seconds, interpolation seconds, unsat, judged]
    wrong = 0
    print("%-18s %7s %s" % ("instance", "answer", " ".join("  solve/itp(%d)" % m for m in ITP_MODES)))
    with tempfile.TemporaryDirectory() as tmp:
        for family, sizes, generator, extra in PLAN:
            if generator != "gen_bv.py" or (args.only and family not in args.only):
                continue
            seeds = range(1, args.seeds + 1) if family in RANDOM_FAMILIES else [1]
            for size in sizes:
                for seed in seeds:
                    name = "%s-%d" % (family, size) + ("" if args.seeds == 1 else "-s%d" % seed)
                    text = subprocess.run([sys.executable, os.path.join(HERE, generator), family, str(size), str(seed)],
                                          capture_output=True, text=True, check=True).stdout
                    decls, a, b = itp_pair(*split_script(text))
                    if not a:
                        continue
                    paths = []
                    for with_itp in (False, True):
                        paths.append(os.path.join(tmp, "%s_%d.smt2" % (name, with_itp)))
                        with open(paths[-1], "w") as f:
                            f.write(grouped(decls, a, b, "QF_BV", with_itp))
                    cells, answer = [], "?"
                    for mode in ITP_MODES:
                        options = ["-o", "theory.bv.eager=false", "-o", "theory.bv.interpolation_mode=%d" % mode]
                        options += extra_options
                        a0, t0 = run([args.solver] + options + [paths[0]], args.timeout, args.repeat)
                        lines, t1 = [], 0.0
                        try:
                            before = resource.getrusage(resource.RUSAGE_CHILDREN)
                            p = subprocess.run([args.solver] + options + [paths[1]], capture_output=True, text=True,
                                               timeout=args.timeout)
                            after = resource.getrusage(resource.RUSAGE_CHILDREN)
                            t1 = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
                            lines = p.stdout.strip().splitlines()
                        except subprocess.TimeoutExpired:
                            lines = ["timeout"]
                        answer = a0
                        if a0 != "unsat" or not lines or lines[0] != "unsat":
                            cells.append("%14s" % (a0 if a0 != "unsat" else "itp " + (lines[0] if lines else "error")))
                            continue
                        itp = lines[1] if len(lines) > 1 else ""
                        ok = bool(itp) and not itp.startswith("(error")
                        if ok:
                            # None: z3 gave no verdict within the time limit
                            body = "\n".join(decls)
                            ok = judge(body + "".join("(assert %s)" % f for f in a) +
                                       "(assert (not %s))(check-sat)" % itp, args.timeout)
                            if ok is not False:
                                second = judge(body + "".join("(assert %s)" % f for f in b) +
                                               "(assert %s)(check-sat)" % itp, args.timeout)
                                ok = second if ok is True or second is False else None
                        wrong += ok is False
                        tot = totals.setdefault((family, mode), [0.0, 0.0, 0, 0])
                        tot[0] += t0
                        tot[1] += t1
                        tot[2] += 1
                        tot[3] += ok is True
                        cells.append("%6.2f/%6.2f%s" % (t0, t1, "" if ok else "?" if ok is None else "!"))
                    print("%-18s %7s %s" % (name, answer, " ".join(cells)), flush=True)
    for (family, mode), (t0, t1, n, judged) in totals.items():
        print("interpolation mode %d on %-9s %d unsat, %d judged correct by z3; time with interpolation / without: %.2f" %
              (mode, family + ":", n, judged, t1 / t0 if t0 > 0 else 1.0))
    print("wrong interpolants: %d" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
