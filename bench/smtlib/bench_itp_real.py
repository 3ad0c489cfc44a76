#!/usr/bin/env python3
"""Interpolants of real SMT-LIB files, judged by z3 and sized against cvc5's.

  bench_itp_real.py [--solver build/bin/smtlib-solve] [--dir DIR] [--logic L]...
                    [--timeout S] [--judge-timeout S] [--cvc5-timeout S]

Every unsatisfiable file of the quantifier-free LIA, LRA, UF, UFLRA, UFLIA and
BV logics under DIR (default the shared real set) whose assertions at its
first check-sat are two or more is split in halves: the first half of the
assertions is group A, the rest B. A file with one assertion whose body is
a conjunction (under let bindings, which both halves keep) is split at its
conjuncts the same way. smtlib-solve answers check-sat alone (interpolation
on, so the same proofs are made) and then check-sat and get-interpolant (A).
z3 judges each interpolant (A and not I unsat, I and B unsat), within
--judge-timeout seconds per query; where z3 gives no verdict cvc5 is asked.
cvc5 (--produce-interpolants) computes an interpolant of the same pair where
it can within --cvc5-timeout; sizes are the operators of the printed terms,
each let-bound term counted once.

Prints a line per file and a summary: files interpolated, judged correct,
wrong, undecided; per logic the ratio of the time with interpolation to the
time without, and the size against cvc5's. Exit status 1 when an interpolant
is wrong or ends in an error.
"""
import argparse
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from bench_itp_la import cvc5_interpolant, grouped, size
from bench_real import commands_of

HERE = os.path.dirname(os.path.abspath(__file__))
LOGICS = ["QF_LIA", "QF_LRA", "QF_UF", "QF_UFLRA", "QF_UFLIA", "QF_BV"]


def sexp_items(form):
    """The top-level items of a parenthesised form, as texts."""
    items, depth, start, in_bar = [], 0, None, False
    inner = form.strip()[1:-1]
    for i, ch in enumerate(inner):
        if in_bar:
            in_bar = ch != "|"
            continue
        if ch == "|":
            in_bar = True
            if start is None and depth == 0:
                start = i
            continue
        if ch == "(":
            if depth == 0 and start is None:
                start = i
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0 and start is not None:
                items.append(inner[start:i + 1])
                start = None
        elif ch.isspace():
            if depth == 0 and start is not None:
                items.append(inner[start:i])
                start = None
        elif start is None:
            start = i
    if start is not None:
        items.append(inner[start:])
    return items


HOLE = "\x00"


def conjuncts(body):
    """(wrap, parts): body is (and parts...) at the HOLE of wrap, under its
    let bindings, or None when it is no conjunction."""
    lets = []
    while body.startswith("(let "):
        items = sexp_items(body)
        lets.append(items[1])
        body = items[2]
    if not body.startswith("(and "):
        return None
    parts = sexp_items(body)[1:]
    wrap = HOLE
    for binding in lets:
        wrap = wrap.replace(HOLE, "(let %s %s)" % (binding, HOLE))
    return wrap, parts


def split_file(text):
    """(logic, declarations, A, B, how) of the assertions at the first
    check-sat, or None when they are fewer than two."""
    forms = commands_of(text)
    logic, decls, stack = None, [], [[]]
    for f in forms:
        if f.startswith("(set-logic"):
            logic = f.split()[1].rstrip(")")
        elif f.startswith("(declare") or f.startswith("(define"):
            decls.append(f)
        elif f.startswith("(push"):
            stack.append([])
        elif f.startswith("(pop"):
            stack.pop()
        elif f.startswith("(assert"):
            stack[-1].append(f[len("(assert "):-1].strip())
        elif f.startswith("(check-sat"):
            break
    asserted = [a for level in stack for a in level]
    if len(asserted) >= 2:
        half = len(asserted) // 2
        return logic, decls, asserted[:half], asserted[half:], "%d assertions" % len(asserted)
    if len(asserted) == 1:
        c = conjuncts(asserted[0])
        if c and len(c[1]) >= 2:
            wrap, parts = c
            half = len(parts) // 2
            a = wrap.replace(HOLE, "(and %s)" % " ".join(parts[:half]))
            b = wrap.replace(HOLE, "(and %s)" % " ".join(parts[half:]))
            return logic, decls, [a], [b], "%d conjuncts" % len(parts)
    return None


def cpu_run(cmd, timeout):
    """(processor seconds, output) of cmd, run under GNU time in a session
    of its own, so that a timeout takes the solver down with its timer."""
    p = subprocess.Popen(["/usr/bin/time", "-f", "%U %S"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, start_new_session=True)
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise
    last = err.strip().splitlines()[-1].split()
    return float(last[0]) + float(last[1]), out


def verdict(script, logic, timeout):
    """'unsat', 'sat' or None: z3's, else cvc5's."""
    for cmd in (["z3", "-T:%d" % timeout, "-in", "-smt2"], ["cvc5", "--lang=smt2", "--tlimit=%d" % (timeout * 1000)]):
        try:
            p = subprocess.run(cmd, input="(set-logic %s)\n" % logic + script, capture_output=True, text=True,
                               timeout=timeout + 10)
        except subprocess.TimeoutExpired:
            continue
        first = p.stdout.strip().splitlines()[:1]
        if first in (["unsat"], ["sat"]):
            return first[0]
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--dir", default="/work/shared/bench/smt2-real")
    ap.add_argument("--logic", action="append")
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--judge-timeout", type=int, default=60)
    ap.add_argument("--cvc5-timeout", type=float, default=60)
    args = ap.parse_args()
    totals = {}
    counts = {"interpolated": 0, "correct": 0, "wrong": 0, "undecided": 0, "failed": 0}
    with tempfile.TemporaryDirectory() as tmp:
        for logic_dir in args.logic or LOGICS:
            for path in sorted(glob.glob(os.path.join(args.dir, logic_dir, "*.smt2"))):
                text = open(path).read()
                # a file known satisfiable has no interpolant to ask for
                if re.search(r":status\s+sat\b", text):
                    continue
                split = split_file(text)
                name = os.path.basename(path)
                if not split:
                    continue
                logic, decls, a, b, how = split
                decls = [d for d in decls if not d.startswith("(set-")]
                files = []
                for with_itp in (False, True):
                    files.append(os.path.join(tmp, "%s_%d.smt2" % (name, with_itp)))
                    with open(files[-1], "w") as f:
                        f.write(grouped(decls, a, b, logic, with_itp))
                try:
                    t0, out0 = cpu_run([args.solver, files[0]], args.timeout)
                    t1, out1 = cpu_run([args.solver, files[1]], args.timeout)
                except subprocess.TimeoutExpired:
                    print("%-60s %s: timeout" % (name, how), flush=True)
                    counts["failed"] += 1
                    continue
                lines = out1.strip().splitlines()
                if not lines or lines[0] != "unsat":
                    # a satisfiable split has no interpolant
                    if lines and lines[0] == "sat":
                        continue
                    print("%-60s %s: %s" % (name, how, lines[:1]), flush=True)
                    counts["failed"] += 1
                    continue
                itp = lines[1] if len(lines) > 1 else ""
                if not itp or itp.startswith("(error"):
                    print("%-60s %s: %s" % (name, how, itp[:120]), flush=True)
                    counts["failed"] += 1
                    continue
                counts["interpolated"] += 1
                body = "\n".join(decls)
                first = verdict(body + "".join("(assert %s)" % f for f in a) +
                                "(assert (not %s))(check-sat)" % itp, logic, args.judge_timeout)
                second = verdict(body + "".join("(assert %s)" % f for f in b) +
                                 "(assert %s)(check-sat)" % itp, logic, args.judge_timeout)
                if first == "sat" or second == "sat":
                    judged = "WRONG"
                    counts["wrong"] += 1
                elif first == "unsat" and second == "unsat":
                    judged = "correct"
                    counts["correct"] += 1
                else:
                    judged = "undecided"
                    counts["undecided"] += 1
                mine = size(itp)
                theirs = cvc5_interpolant(decls, a, b, logic, args.cvc5_timeout)
                theirs_size = size(theirs) if theirs else None
                tot = totals.setdefault(logic, [0.0, 0.0, [], 0])
                tot[0] += t0
                tot[1] += t1
                tot[3] += 1
                if theirs_size:
                    tot[2].append(mine / theirs_size)
                print("%-60s %s: solve %.2fs, with interpolant %.2fs, %s, size %d%s" %
                      (name, how, t0, t1, judged, mine,
                       ", cvc5 %d" % theirs_size if theirs_size else ", cvc5 none"), flush=True)
    for logic, (t0, t1, ratios, n) in sorted(totals.items()):
        mean = "%.2f" % (sum(ratios) / len(ratios)) if ratios else "-"
        print("%s: %d interpolated; time with interpolant / without %.2f; size / cvc5 %s (%d compared)" %
              (logic, n, t1 / t0 if t0 > 0 else 1.0, mean, len(ratios)))
    print("interpolated %(interpolated)d: correct %(correct)d, wrong %(wrong)d, undecided %(undecided)d; "
          "failed %(failed)d" % counts)
    return 1 if counts["wrong"] or counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
