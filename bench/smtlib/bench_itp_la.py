#!/usr/bin/env python3
"""What interpolation costs and how large its interpolants are.

Generated QF_LRA, QF_LIA, QF_UF, QF_UFLRA, QF_UFLIA and QF_BV instances
(gen_lra.py, gen_lia.py, gen_euf.py, gen_comb.py, gen_bv.py; unsatisfiable
ones chosen for the families that are mostly satisfiable) have their
assertions split in two interpolation groups, the first half A and the rest
B. smtlib-solve runs each twice: answering check-sat alone (with
interpolation on, so the same proofs are made), and answering check-sat and
then get-interpolant (A). The report gives per family the ratio of the
summed processor times; for every unsat instance z3 judges the interpolant
(A and not I unsat, I and B unsat). Where cvc5 (--produce-interpolants)
answers for the same pair within the time limit, the ratio of the sizes of
the two interpolants (applications in the printed term, each let-bound term
counted once) is reported too.

usage: bench_itp_la.py [--solver PATH] [--quick] [--cvc5-timeout S] [--logic L]...
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

from bench_real import commands_of as top_level_forms

HERE = os.path.dirname(os.path.abspath(__file__))

PLAN = [
    ("QF_LRA", "gen_lra.py", [["diamond", "10", "1"], ["dense", "30", "2"], ["diamond", "12", "1"],
                              ["diamond", "14", "1"], ["dense", "30", "5"]]),
    ("QF_LIA", "gen_lia.py", [["jobshop", "5", "1"], ["pigeon", "5", "1"], ["jobshop", "6", "1"],
                              ["pigeon", "6", "1"], ["jobshop", "7", "1"], ["strips", "16", "1"],
                              ["strips", "24", "2"], ["strips", "32", "1"]]),
    ("QF_UF", "gen_euf.py", [["diamond", "8"], ["fdiamond", "6"], ["chains", "3", "5", "2"], ["diamond", "12"],
                             ["chains", "4", "6", "4"], ["table", "1", "3", "4"], ["table", "3", "4", "6"],
                             ["table", "4", "4", "6"]]),
    ("QF_UFLRA", "gen_comb.py", [["addr", "8", "4"], ["addr", "8", "5"], ["addr", "8", "8"], ["addr", "12", "2"],
                                 ["addr", "12", "3"], ["addr", "12", "8"]]),
    ("QF_UFLIA", "gen_comb.py", [["uflia", "8", "2"], ["tags", "8", "4"], ["guards", "8", "1"], ["uflia", "12", "1"],
                                 ["tags", "12", "2"], ["guards", "12", "4"], ["guards", "8", "5"]]),
    ("QF_BV", "gen_bv.py", [["steps", "6", "2"], ["wide", "8", "2"], ["steps", "8", "4"], ["wide", "10", "4"],
                            ["steps", "12", "6"], ["wide", "12", "6"]]),
]


def split_script(text):
    """(declarations, A assertions, B assertions) of a generated script."""
    forms = top_level_forms(text)
    decls = [f for f in forms if f.startswith("(declare") or f.startswith("(define")]
    asserts = [f[len("(assert "):-1] for f in forms if f.startswith("(assert")]
    half = len(asserts) // 2
    return decls, asserts[:half], asserts[half:]


def grouped(decls, a, b, logic, with_itp):
    out = ["(set-option :produce-interpolants true)", "(set-logic %s)" % logic] + decls
    out += ["(assert (! %s :interpolation-group A))" % f for f in a]
    out += ["(assert (! %s :interpolation-group B))" % f for f in b]
    out.append("(check-sat)")
    if with_itp:
        out.append("(get-interpolant (A))")
    return "\n".join(out) + "\n"


def cpu_run(cmd, timeout):
    p = subprocess.run(["/usr/bin/time", "-f", "%U %S"] + cmd, capture_output=True, text=True, timeout=timeout)
    last = p.stderr.strip().splitlines()[-1].split()
    return float(last[0]) + float(last[1]), p.stdout


def z3_unsat(script, logic):
    """z3's verdict; cvc5's when z3 gives none (large interpolants can
    exhaust it)."""
    p = subprocess.run(["z3", "-in", "-smt2"], input=script, capture_output=True, text=True, timeout=300)
    first = p.stdout.strip().splitlines()[:1]
    if first in (["unsat"], ["sat"]):
        return first == ["unsat"]
    p = subprocess.run(["cvc5", "--lang=smt2"], input="(set-logic %s)\n" % logic + script, capture_output=True,
                       text=True, timeout=300)
    return p.stdout.strip().splitlines()[:1] == ["unsat"]


def _tokens(text):
    return re.findall(r"\|[^|]*\||\(|\)|[^\s()]+", text)


def _parse(toks):
    stack = [[]]
    for t in toks:
        if t == "(":
            stack.append([])
        elif t == ")":
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(t)
    return stack[0]


def _numeral(t):
    return isinstance(t, str) and re.fullmatch(r"[0-9]+(\.[0-9]+)?", t) is not None


def size(text):
    """Applications in a printed term (a define-fun's body, or a term), each
    let-bound term counted once and the let itself as one: constants such as
    (- 5), (/ 1 3) and (_ bv5 8) are no applications."""
    n, stack = 0, list(_parse(_tokens(text)))
    while stack:
        t = stack.pop()
        if isinstance(t, str) or not t:
            continue
        head = t[0]
        if head == "define-fun":
            stack.append(t[-1])
        elif head == "let":
            n += 1
            stack.extend(b[1] for b in t[1] if len(b) == 2)
            stack.append(t[2])
        elif head == "_" or (head in ("-", "/") and all(_numeral(x) for x in t[1:])):
            continue
        else:
            n += 1
            stack.extend(t[1:])
    return n


def cvc5_interpolant(decls, a, b, logic, timeout):
    script = ["(set-logic %s)" % logic, "(set-option :produce-interpolants true)"] + decls
    script += ["(assert %s)" % f for f in a]
    script.append("(get-interpolant I (not (and true %s)))" % " ".join(b))
    try:
        p = subprocess.run(["cvc5", "--produce-interpolants", "--lang=smt2"], input="\n".join(script) + "\n",
                           capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    out = p.stdout.strip()
    if not out.startswith("(define-fun I"):
        return None
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--cvc5-timeout", type=float, default=20)
    ap.add_argument("--logic", action="append")
    args = ap.parse_args()
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for logic, gen, instances in PLAN:
            if args.logic and logic not in args.logic:
                continue
            solve_t = itp_t = 0.0
            ratios, checked, unsat = [], 0, 0
            for inst in instances[:2] if args.quick else instances:
                text = subprocess.run([sys.executable, os.path.join(HERE, gen)] + inst, capture_output=True,
                                      text=True, check=True).stdout
                decls, a, b = split_script(text)
                paths = []
                for with_itp in (False, True):
                    path = os.path.join(tmp, "%s_%s_%d.smt2" % (logic, "_".join(inst), with_itp))
                    with open(path, "w") as f:
                        f.write(grouped(decls, a, b, logic, with_itp))
                    paths.append(path)
                t0, out0 = cpu_run([args.solver, paths[0]], 600)
                t1, out1 = cpu_run([args.solver, paths[1]], 600)
                lines = out1.strip().splitlines()
                if not lines or lines[0] != "unsat":
                    print("  %-24s %s" % (" ".join(inst), lines[0] if lines else "no answer"))
                    continue
                unsat += 1
                solve_t += t0
                itp_t += t1
                itp = lines[1] if len(lines) > 1 else ""
                ok = itp and not itp.startswith("(error")
                if ok:
                    body = "\n".join(decls)
                    ok = z3_unsat(body + "".join("(assert %s)" % f for f in a) + "(assert (not %s))(check-sat)" % itp,
                                  logic) \
                        and z3_unsat(body + "".join("(assert %s)" % f for f in b) + "(assert %s)(check-sat)" % itp, logic)
                checked += ok
                mine = size(itp)
                theirs = cvc5_interpolant(decls, a, b, logic, args.cvc5_timeout)
                note = ""
                if theirs is not None and size(theirs) > 0:
                    ratios.append(mine / size(theirs))
                    note = "size %d vs cvc5 %d" % (mine, size(theirs))
                print("  %-24s solve %.2fs  +itp %.2fs  %s  %s" % (" ".join(inst), t0, t1,
                                                                 "z3-checked" if ok else "NOT CHECKED: " + itp[:80], note))
            ratio = itp_t / solve_t if solve_t > 0 else 1.0
            worst = max(worst, ratio)
            mean = sum(ratios) / len(ratios) if ratios else float("nan")
            print("%s: %d unsat, %d interpolants judged correct; time with interpolation / without: %.2f; "
                  "size / cvc5 (mean of %d): %.2f" % (logic, unsat, checked, ratio, len(ratios), mean))
    print("largest time ratio: %.2f" % worst)


if __name__ == "__main__":
    main()
