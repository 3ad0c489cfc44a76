#!/usr/bin/env python3
"""smtlib-solve on real SMT-LIB files with the options that produce
models, unsat cores and proofs, each result judged by z3.

usage: real_options.py [--smtlib-solve build/bin/smtlib-solve] [-t SECONDS]
                       [-j JOBS] FILE...

Each file runs three times: with :produce-models and a (get-model) after
each sat (z3 then solves the file with every declared constant and function
defined as the model says: it must be sat), with :produce-unsat-cores
(every assertion split into its top-level conjuncts, each named, and a
(get-unsat-core) after each unsat: z3 must find the core's conjuncts
unsatisfiable by themselves) and with :produce-proofs (the answers alone).
The answers must agree with z3's (or the file's :status). A wrong answer, a
model or core that fails its check, an error or a crash is printed; the
exit status is 1 when there is one.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fuzz_smt import parse_all, show  # noqa: E402

DECLS = ("declare-fun", "declare-const")


def run(cmd, text, limit):
    try:
        p = subprocess.run(cmd, input=text, capture_output=True, text=True, timeout=limit)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def z3(lines, limit):
    code, out, err = run(["z3", "-T:%d" % limit, "-in"], "\n".join(lines) + "\n", limit + 5)
    return [x for x in out.split() if x in ("sat", "unsat", "unknown", "timeout")] or ["?"]


def conjuncts(e):
    if isinstance(e, list) and e and e[0] == "and":
        return [c for x in e[1:] for c in conjuncts(x)]
    return [e]


def check_file(args, path):
    cmds = parse_all(open(path).read())
    cmds = [c for c in cmds if isinstance(c, list) and c and c[0] not in ("exit", "get-model", "get-value", "set-info")]
    base = [c for c in cmds if c[0] != "set-option"]
    expected = z3([show(c) for c in base], args.timeout)
    problems = []
    ours_of = {}

    def ours(name, lines):
        with tempfile.NamedTemporaryFile("w", suffix=".smt2", delete=False, dir=args.tmp) as f:
            f.write("\n".join(lines) + "\n")
        code, out, err = run([args.smtlib_solve, f.name], "", args.timeout)
        os.unlink(f.name)
        if code == "timeout":
            ours_of[name] = "timeout"
            return None
        items = parse_all(out)
        # (an error response right after unknown is no fault: no model or
        # core exists then)
        errors, last = [], None
        for x in items:
            if x in ("sat", "unsat", "unknown"):
                last = x
            elif isinstance(x, list) and x and x[0] == "error" and last != "unknown":
                errors.append(x)
        if code not in (0, 1) or errors or (code == 1 and last != "unknown"):
            problems.append("%s: status %s %s %s" % (name, code, out.strip()[-200:], err.strip()[-200:]))
            return None
        answers = [x for x in items if x in ("sat", "unsat", "unknown")]
        ours_of[name] = " ".join(answers)
        for k, (a, b) in enumerate(zip(answers, expected)):
            if a != b and "unknown" not in (a, b) and b in ("sat", "unsat"):
                problems.append("%s: check %d answered %s, z3 %s" % (name, k, a, b))
        return items

    # models
    lines = ["(set-option :produce-models true)"]
    k = 0
    for c in cmds:
        lines.append(show(c))
        if c[0].startswith("check-sat"):
            if k < len(expected) and expected[k] == "sat":
                lines.append("(get-model)")
            k += 1
    items = ours("models", lines)
    if items:
        k = -1
        for x in items:
            if x in ("sat", "unsat", "unknown"):
                k += 1
            elif isinstance(x, list) and x and x[0] == "model" and k < len(expected):
                defs = {d[1]: d for d in x[1:] if isinstance(d, list) and d and d[0] == "define-fun"}
                judged = []
                checks = 0
                for c in base:
                    if c[0] in DECLS and c[1] in defs:
                        judged.append(show(defs[c[1]]))
                    elif c[0].startswith("check-sat"):
                        if checks == k:
                            judged.append(show(c))
                            break
                        checks += 1
                    else:
                        judged.append(show(c))
                a = z3(judged, args.timeout)
                if a[-1] == "unsat":
                    problems.append("models: the model of check %d falsifies the assertions (z3)" % k)
    # unsat cores
    named, formulas, n = ["(set-option :produce-unsat-cores true)"], {}, 0
    for c in cmds:
        if c[0] == "assert":
            for f in conjuncts(c[1]):
                name = "|core conjunct %d|" % n
                n += 1
                formulas[name] = show(f)
                named.append("(assert (! %s :named %s))" % (show(f), name))
        else:
            named.append(show(c))
            if c[0].startswith("check-sat"):
                if sum(1 for x in named if x.startswith("(check-sat")) <= len(expected) and \
                        expected[sum(1 for x in named if x.startswith("(check-sat")) - 1] == "unsat":
                    named.append("(get-unsat-core)")
    if "unsat" in expected and "(push" not in " ".join(named):
        items = ours("cores", [x for x in named])
        if items:
            answers = [x for x in items if x in ("sat", "unsat", "unknown")]
            for x in items:
                if isinstance(x, list) and all(isinstance(y, str) for y in x) and x and x[0] != "error":
                    judged = [show(c) for c in base if c[0] not in ("assert",) and not c[0].startswith("check-sat")]
                    judged += ["(assert %s)" % formulas[y] for y in x if y in formulas] + ["(check-sat)"]
                    if any(y not in formulas for y in x):
                        problems.append("cores: the core names %s" % [y for y in x if y not in formulas])
                    elif z3(judged, args.timeout)[-1] == "sat":
                        problems.append("cores: a core of %d of %d conjuncts is satisfiable (z3)" % (len(x), n))
            if "unsat" in answers and not any(isinstance(x, list) for x in items):
                problems.append("cores: no core")
    # proofs
    ours("proofs", ["(set-option :produce-proofs true)"] + [show(c) for c in cmds])
    return path, expected, ours_of, problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="+")
    ap.add_argument("--smtlib-solve", default=os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "bin",
                                                           "smtlib-solve"))
    ap.add_argument("-t", dest="timeout", type=int, default=60)
    ap.add_argument("-j", type=int, default=2)
    args = ap.parse_args()
    args.tmp = tempfile.mkdtemp(prefix="real_options_")
    # (the terms of real files nest deeply: the readers recurse)
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 << 20)
    bad = 0
    with ThreadPoolExecutor(max_workers=args.j) as pool:
        for path, expected, ours_of, problems in pool.map(lambda p: check_file(args, p), args.files):
            print("%s: z3 %s, ours %s" % (os.path.basename(path), " ".join(expected), ours_of), flush=True)
            for p in problems:
                print("  " + p, flush=True)
            bad += bool(problems)
    os.rmdir(args.tmp)
    print("%d files, %d with findings" % (len(args.files), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
