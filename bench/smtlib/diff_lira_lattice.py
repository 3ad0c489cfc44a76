#!/usr/bin/env python3
"""Differential test of smtlib-solve on small mixed integer/real problems
whose equations tie real variables to integer ones.

usage: diff_lira_lattice.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS] [--shared]
                            [--smtlib-solve build/bin/smtlib-solve] [-o DIR]

Each round makes a QF_LIRA problem over 5 to 10 variables: rows with
rational coefficients that define real variables from integer ones and from
each other (r = k + c1 z1 + ... + d r'), some of them behind a Boolean way
out, bounds (strict and not) on the variables and on sums, disjunctions and
disequalities. With --shared, one or two real variables each get one or two
more rows besides (a·r = k + c1 z1 + ..., a scaled to keep it from being a
definition), so that two or three rows tie one real variable to integers:
together they put it on a coarser lattice than any of them alone, or leave
integer equations without integer solution; a bound pair on such a variable
is always among the bounds. smtlib-solve answers it three times: with proofs
off (and a model), with :produce-proofs (and a get-proof after unsat), and
with :produce-interpolants (the assertions split at random in two groups, a
get-interpolant of the first after unsat). The answers must agree and be
z3's; every model satisfies the problem (z3 evaluates the problem with the
model's definitions in place of the declarations), and every interpolant
is implied by its group, inconsistent with the other and over their shared
symbols only (z3 judges). z3's default arithmetic does not end on many of
these problems: its former arithmetic solver (smt.arith.solver=2) judges
then, and cvc5 after it; where none ends, the question is asked again with
the integer variables within [-20, 20] (a sat answer there holds, an unsat
one is a necessary condition). A time-out of ours is counted apart from
the findings, and so is a question no oracle decides.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402


def rat(rng, den_choices=(1, 1, 2, 3, 4, 6)):
    """A small rational as an SMT-LIB real term."""
    d = rng.choice(den_choices)
    n = rng.randint(-3 * d, 3 * d)
    text = "%d.0" % abs(n) if d == 1 else "(/ %d.0 %d.0)" % (abs(n), d)
    return ("(- %s)" % text if n < 0 else text), n / d


def generate(rng, shared=False):
    """(declarations, assertions) of one problem; shared: some real
    variables on two or three rows."""
    n_int = rng.randint(2, 4)
    n_real = rng.randint(3, 6)
    ints = ["z%d" % i for i in range(n_int)]
    reals = ["r%d" % i for i in range(n_real)]
    decls = ["(declare-fun %s () Int)" % z for z in ints] + ["(declare-fun %s () Real)" % r for r in reals]
    decls += ["(declare-fun p%d () Bool)" % i for i in range(2)]
    term = {z: "(to_real %s)" % z for z in ints}
    term.update({r: r for r in reals})
    asserts = []
    # the right-hand side of each real variable's row (one without a way out)
    defined = {}

    def linear(names):
        parts = []
        for x in names:
            c, v = rat(rng)
            if v != 0:
                parts.append("(* %s %s)" % (c, term[x]))
        return "(+ %s)" % " ".join(parts) if len(parts) > 1 else (parts[0] if parts else "0.0")

    # the rows: each real variable from integers and earlier reals
    for k, r in enumerate(reals):
        if rng.random() < 0.2:
            continue
        src = rng.sample(ints, rng.randint(1, len(ints))) + rng.sample(reals[:k], rng.randint(0, min(2, k)))
        k0, _ = rat(rng)
        rhs = "(+ %s %s)" % (k0, linear(src))
        row = "(= %s %s)" % (r, rhs)
        if rng.random() < 0.3:
            row = "(or (and p%d (= %s %s)) %s)" % (rng.randint(0, 1), r, rng.choice(reals), row)
        else:
            defined[r] = rhs
        asserts.append(row)
    # more rows on one or two real variables: over integers alone, or (half
    # of them, where the variable has a row without a way out) a times that
    # row plus an integer combination, which then sums to zero: the
    # integers keep a solution, on a coarser lattice
    targets = rng.sample(reals, rng.randint(1, 2)) if shared else []
    for r in targets:
        for _ in range(rng.randint(1, 2)):
            a = rng.choice(["2.0", "3.0", "4.0", "(/ 3.0 2.0)", "(/ 2.0 3.0)", "6.0"])
            src = rng.sample(ints, rng.randint(1, min(2, len(ints))))
            if r in defined and rng.random() < 0.5:
                rhs = "(+ (* %s %s) %s)" % (a, defined[r], linear(src))
            else:
                k0, _ = rat(rng)
                rhs = "(+ %s %s)" % (k0, linear(src))
            row = "(= (* %s %s) %s)" % (a, r, rhs)
            if rng.random() < 0.2:
                row = "(or p%d %s)" % (rng.randint(0, 1), row)
            asserts.append(row)
    # bounds, a sum bounded on both sides, disjunctions, disequalities
    for n in range(rng.randint(1, 3)):
        x = targets[0] if n == 0 and targets else rng.choice(reals + reals + ints)
        lo, _ = rat(rng, (1, 2, 3, 5, 10))
        width = rng.choice(["(/ 1.0 10.0)", "(/ 3.0 10.0)", "(/ 1.0 2.0)", "1.0", "(/ 3.0 2.0)", "2.0", "5.0"])
        asserts.append("(%s %s %s)" % (rng.choice(["<", "<="]), lo, term[x]))
        asserts.append("(%s %s (+ %s %s))" % (rng.choice(["<", "<="]), term[x], lo, width))
    if rng.random() < 0.5:
        a, b = rng.sample(reals + ints, 2)
        s = "(+ %s %s)" % (term[a], term[b])
        lo, _ = rat(rng, (1, 2, 3))
        asserts.append("(< %s %s)" % (lo, s))
        asserts.append("(< %s (+ %s 1.0))" % (s, lo))
    for _ in range(rng.randint(0, 2)):
        a, b = rng.sample(reals + ints, 2)
        c1, _ = rat(rng)
        c2, _ = rat(rng)
        asserts.append("(or (< %s %s) (> %s %s))" % (term[a], c1, term[b], c2))
    for _ in range(rng.randint(0, 2)):
        a = rng.choice(reals)
        c1, _ = rat(rng, (1, 2, 3))
        asserts.append("(not (= %s %s))" % (a, c1))
    if rng.random() < 0.5:
        asserts.append("(not p%d)" % rng.randint(0, 1))
    rng.shuffle(asserts)
    return decls, asserts


def run(cmd, path, limit):
    """What the command prints on path, None past the limit."""
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    return p.stdout + p.stderr


def write(work, name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def first_line(out):
    return out.strip().split("\n")[0].strip() if out and out.strip() else ""


def oracle(work, name, text, limit):
    """z3's answer, its former arithmetic's, then cvc5's: "sat", "unsat" or
    "" when none decides."""
    path = write(work, name, text)
    for cmd in (["z3", "-T:%d" % max(1, int(limit / 2))], ["z3", "smt.arith.solver=2", "-T:%d" % int(limit)],
                ["cvc5", "--lang", "smt2", "--tlimit=%d" % int(limit * 1000)]):
        a = first_line(run(cmd, path, limit + 5))
        if a in ("sat", "unsat"):
            return a
    return ""


def boxed(text, ints):
    """The script with every integer variable within [-20, 20]: the oracles
    end on it where they do not on the unbounded one. Its sat answers hold
    for the unbounded script, its unsat answers are necessary conditions."""
    box = "".join("(assert (<= (- 20) %s 20))\n" % z for z in ints)
    at = text.rindex("(check-sat)")
    return text[:at] + box + text[at:]


def judged(work, name, text, ints, limit, result):
    """The oracle's answer to the script, from the boxed one where the
    oracles do not decide ("" when neither, "boxed unsat" for an unsat box)."""
    a = oracle(work, name, text, limit)
    if a:
        return a
    a = oracle(work, "boxed-" + name, boxed(text, ints), limit)
    if a:
        result["boxed"] += 1
        return a if a == "sat" else "boxed unsat"
    return ""


def one_round(args, seed):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="round%d-" % seed, dir=args.out)
    decls, asserts = generate(rng, args.shared)
    ints = [d.split()[1] for d in decls if d.endswith("Int)")]
    problems, logs, verdicts = [], [], []
    result = dict.fromkeys(COUNTS, 0)
    body = "(set-logic QF_LIRA)\n" + "\n".join(decls) + "\n" + "".join("(assert %s)\n" % a for a in asserts)
    expected = judged(work, "oracle.smt2", body + "(check-sat)\n", ints, args.timeout, result)

    def answer(name, script):
        """Our output on the script (None past the time limit); its first
        line joins the verdicts."""
        out = run([args.smtlib_solve], write(work, name + ".smt2", script), args.timeout)
        if out is None:
            result["timeouts"] += 1
            logs.append(name + ": time-out")
            return None
        verdicts.append((name, first_line(out)))
        logs.append(name + ":\n" + out[:4000])
        return out

    # 1: proofs off, with a model that z3 evaluates
    out = answer("plain", "(set-option :produce-models true)\n" + body + "(check-sat)\n(get-model)\n")
    if out is not None and first_line(out) == "sat":
        defined = {}
        for m in re.finditer(r"\(define-fun (\S+) \(\) (Int|Real|Bool) ([^\n]*)", out):
            defined[m.group(1)] = m.group(0).rstrip()
        model = "(set-logic QF_LIRA)\n" + "".join(defined.get(d.split()[1], d) + "\n" for d in decls)
        model += "".join("(assert %s)\n" % a for a in asserts) + "(check-sat)\n"
        if oracle(work, "model.smt2", model, args.timeout) != "sat":
            problems.append("the model does not satisfy the problem")
    # 2: proofs on, the proof asked for after unsat
    out = answer("proofs", "(set-option :produce-proofs true)\n" + body + "(check-sat)\n(get-proof)\n")
    if out is not None and first_line(out) == "unsat" and "(error" in out:
        problems.append("proofs: an error after unsat")
    # 3: interpolants of a random split
    # (neither group empty: a get-interpolant names a group with assertions)
    in_a = [k == 0 or (k < len(asserts) - 1 and rng.random() < 0.5) for k in range(len(asserts))]
    group_a = [a for a, x in zip(asserts, in_a) if x]
    group_b = [a for a, x in zip(asserts, in_a) if not x]
    script = "(set-option :produce-interpolants true)\n(set-logic QF_LIRA)\n" + "\n".join(decls) + "\n"
    script += "".join("(assert (! %s :interpolation-group A))\n" % a for a in group_a)
    script += "".join("(assert (! %s :interpolation-group B))\n" % a for a in group_b)
    out = answer("itp", script + "(check-sat)\n(get-interpolant (A))\n")
    if out is not None and first_line(out) == "unsat":
        itp = out.strip().split("\n", 1)[1].strip() if "\n" in out.strip() else ""
        if not itp or itp.startswith("(error"):
            problems.append("itp: no interpolant: " + itp[:200])
        else:
            result["itp"] += 1
            problems += judge_interpolant(work, decls, ints, group_a, group_b, itp, args.timeout, result)
    for name, v in verdicts:
        if v not in ("sat", "unsat"):
            problems.append("%s: answer %r" % (name, v))
        elif expected in ("sat", "unsat") and v != expected:
            problems.append("%s: %s where the oracle says %s" % (name, v, expected))
    if len({v for _, v in verdicts}) > 1:
        problems.append("the answers differ: %s" % verdicts)
    if not expected:
        result["undecided"] += 1
    elif verdicts:
        result[verdicts[0][1] if verdicts[0][1] in ("sat", "unsat") else "undecided"] += 1
    return end_round(seed, work, problems, logs, result)


COUNTS = ["sat", "unsat", "itp", "timeouts", "undecided", "boxed"]


def symbols(text):
    return set(re.findall(r"\b([zr]\d+|p\d)\b", text))


def judge_interpolant(work, decls, ints, group_a, group_b, itp, limit, result):
    """A implies I, I and B are inconsistent, I over shared symbols."""
    problems = []
    head = "(set-logic QF_LIRA)\n" + "\n".join(decls) + "\n"
    sa = set().union(*[symbols(a) for a in group_a]) if group_a else set()
    sb = set().union(*[symbols(b) for b in group_b]) if group_b else set()
    extra = symbols(itp) - (sa & sb)
    if extra:
        problems.append("itp: not over the shared symbols: %s" % sorted(extra))
    for name, side, claim, what in (("itp-a.smt2", group_a, "(not %s)" % itp, "not implied by A"),
                                    ("itp-b.smt2", group_b, itp, "consistent with B")):
        text = head + "".join("(assert %s)\n" % f for f in side) + "(assert %s)\n(check-sat)\n" % claim
        a = judged(work, name, text, ints, limit, result)
        if a == "sat":
            problems.append("itp: " + what)
        elif not a:
            result["undecided"] += 1
    return problems


def main():
    def extra(ap):
        ap.add_argument("--shared", action="store_true",
                        help="put one or two real variables on two or three rows each")

    args = parse_args(__doc__, "diff-lira-lattice-",
                      ("smtlib-solve", os.path.join(ROOT, "build", "bin", "smtlib-solve")), extra)
    totals = dict.fromkeys(COUNTS, 0)

    def count(r):
        for k in totals:
            totals[k] += r[k]

    findings = run_rounds(args, one_round, count)
    summary = ("%(sat)d sat, %(unsat)d unsat, %(itp)d interpolants judged, %(timeouts)d runs of ours timed out, "
               "%(undecided)d questions no oracle decided, %(boxed)d judged with the integers boxed" % totals)
    return finish(args, findings, summary)


if __name__ == "__main__":
    sys.exit(main())
