#!/usr/bin/env python3
"""Differential test of smtlib-solve with the options that the fuzz grid
leaves off: unsat cores, failed assumptions, proofs and interpolants.

usage: diff_cores.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                     [--smtlib-solve build/bin/smtlib-solve] [-o DIR]
                     [--logic LOGIC ...]

Each round takes a random incremental script of fuzz_smt.py (push, pop,
declarations in scopes, check-sat-assuming) and z3's answers to it, and
runs it three times: with :produce-unsat-cores and :produce-unsat-assumptions
(every assertion named, a (get-unsat-core) after each check z3 calls unsat
and a (get-unsat-assumptions) after each such check-sat-assuming), with
:produce-proofs (a (get-proof) after each unsat), and with
:produce-interpolants on the arithmetic and uninterpreted-function logics
(the assertions of each scope split at random between a group and the
rest, a (get-interpolant) of the group after each unsat check-sat). The
answers must be z3's; z3 then judges every core (its assertions with the
assumptions alone are unsat), every set of failed assumptions (with all
the assertions in force it is unsat, and it is a subset of the
assumptions) and every interpolant (implied by its side, inconsistent with
the other, over their shared symbols only). A wrong answer, a core or
interpolant that fails its check, an error response after unsat, a crash or
a time-out is a finding (the scripts and outputs are kept).
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
from fuzz_smt import generate, oracle, parse_all, show  # noqa: E402

LOGICS = ["LIA", "LRA", "UFLIA", "UFLRA", "IDL", "RDL", "AUFLIA", "BV", "ABV", "AX", "LIA+def", "BV+let"]
# interpolation: the arithmetic and uninterpreted-function logics
ITP_LOGICS = ("LIA", "LRA", "UFLIA", "UFLRA", "IDL", "RDL")
ARRAY_LOGICS = ("AUFLIA", "ABV", "AX", "AUF2", "KA", "AA")
DECLS = ("declare-fun", "declare-const", "declare-sort", "define-fun", "define-const", "define-sort")


def strip_names(e):
    """The formula of an assertion without its annotations, and its name."""
    if isinstance(e, list) and e and e[0] == "!":
        name = None
        for k in range(2, len(e) - 1, 2):
            if e[k] == ":named":
                name = e[k + 1]
        inner, inner_name = strip_names(e[1])
        return inner, name or inner_name
    return e, None


class Script:
    """The commands of a script and, for each check, what is in force."""

    def __init__(self, cmds):
        self.cmds = cmds
        self.checks = []  # (command index, decls, [(name, formula)], assumptions or None)
        frames = [([], [])]
        fresh = 0
        self.named = []  # the commands with every assertion named
        for i, c in enumerate(cmds):
            e = parse_all(c)[0]
            head = e[0]
            if head in DECLS:
                frames[-1][0].append(c)
            elif head == "assert":
                f, name = strip_names(e[1])
                if name is None:
                    name = "a_%d" % fresh
                    fresh += 1
                frames[-1][1].append((name, show(f)))
                c = "(assert (! %s :named %s))" % (show(f), name)
            elif head == "push":
                for _ in range(int(e[1])):
                    frames.append(([], []))
            elif head == "pop":
                for _ in range(int(e[1])):
                    if len(frames) > 1:
                        frames.pop()
            elif head in ("check-sat", "check-sat-assuming"):
                decls = [d for fr in frames for d in fr[0]]
                asserts = [a for fr in frames for a in fr[1]]
                assumed = [show(x) for x in e[1]] if head == "check-sat-assuming" else None
                self.checks.append((i, decls, asserts, assumed))
            self.named.append(c)


def z3_says(lines, limit):
    try:
        p = subprocess.run(["z3", "-T:%d" % limit, "-in"], input="\n".join(lines) + "\n", capture_output=True,
                           text=True, timeout=limit + 5)
    except subprocess.TimeoutExpired:
        return "timeout"
    out = p.stdout.split()
    return out[0] if out else "error: " + p.stderr[-200:]


def ours(args, work, name, lines):
    path = os.path.join(work, name + ".smt2")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    try:
        p = subprocess.run([args.smtlib_solve, path], capture_output=True, text=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return "timeout", [], ""
    return p.returncode, parse_all(p.stdout), p.stdout + p.stderr


def with_option(script, named, option, after_unsat, expected):
    """The named commands with the option at their top and, after each check
    z3 calls unsat, the commands after_unsat(check) gives."""
    out = [option]
    k = 0
    for c in named:
        out.append(c)
        if c.startswith("(check-sat"):
            if k < len(expected) and expected[k] == "unsat":
                out += after_unsat(script.checks[k])
            k += 1
    return out


def responses(items):
    """Our answers, and per check the responses that follow it."""
    answers, after = [], []
    for x in items:
        if x in ("sat", "unsat", "unknown"):
            answers.append(x)
            after.append([])
        elif after:
            after[-1].append(x)
    return answers, after


def is_error(x):
    return isinstance(x, list) and x and x[0] == "error"


def symbols(text, declared):
    return {t for t in re.findall(r"\|[^|]*\||[^\s()]+", text) if t in declared}


def declared_names(decls):
    names = set()
    for d in decls:
        e = parse_all(d)[0]
        if e[0] in ("declare-fun", "declare-const", "define-fun", "define-const"):
            names.add(e[1])
    return names


def one_round(args, seed):
    rng = random.Random(seed)
    logic = args.logic[seed % len(args.logic)]
    cmds = [c for c in generate(logic, seed) if not c.startswith(("(get-model", "(get-value"))]
    work = tempfile.mkdtemp(prefix="diff_cores_", dir=args.out)
    problems, logs = [], []
    expected = oracle("z3", cmds, work, args.timeout)
    if expected is not None and logic.split("+")[0] in ARRAY_LOGICS:
        # z3 4.8 misjudges some equalities of store chains over constant
        # arrays: a check the two ways of z3 answer differently is left out
        expanded = oracle("z3-expand", cmds, work, args.timeout) or []
        expected = [a if k < len(expanded) and expanded[k] == a else "unknown" for k, a in enumerate(expected)]
    result = {"logic": logic, "unsat": 0}
    if expected is None:
        result["skipped"] = True
        return end_round(seed, work, [], [], result)
    script = Script(cmds)
    result["unsat"] = expected.count("unsat")

    def run_variant(name, option, after_unsat, named=script.named):
        lines = with_option(script, named, option, after_unsat, expected)
        code, items, text = ours(args, work, name, lines)
        logs.append("== %s (status %s)\n%s" % (name, code, text[-3000:]))
        if code == "timeout":
            problems.append("%s: time-out" % name)
            return None
        answers, after = responses(items)
        # (an error response right after unknown is no fault: there is no
        # core, proof or interpolant then)
        errors, last = [], None
        for x in items:
            if x in ("sat", "unsat", "unknown"):
                last = x
            elif is_error(x) and last != "unknown":
                errors.append(x)
        if code not in (0, 1) or errors:
            problems.append("%s: status %s %s" % (name, code, show(errors[0]) if errors else text.strip()[-300:]))
            return None
        if len(answers) != len(expected):
            problems.append("%s: %d answers, z3 gives %d" % (name, len(answers), len(expected)))
            return None
        for k, (a, b) in enumerate(zip(answers, expected)):
            if a != b and "unknown" not in (a, b):
                problems.append("%s: check %d answered %s, z3 %s" % (name, k, a, b))
        return answers, after

    # unsat cores and failed assumptions
    def core_cmds(check):
        return ["(get-unsat-core)"] + (["(get-unsat-assumptions)"] if check[3] is not None else [])

    got = run_variant("cores", "(set-option :produce-unsat-cores true)\n(set-option :produce-unsat-assumptions true)",
                      core_cmds)
    if got:
        answers, after = got
        for k, (_, decls, asserts, assumed) in enumerate(script.checks):
            if expected[k] != "unsat" or answers[k] != "unsat":
                continue
            resp = after[k]
            if not resp or not isinstance(resp[0], list):
                problems.append("cores: check %d gives no core: %s" % (k, resp))
                continue
            core = resp[0]
            by_name = dict(asserts)
            strangers = [n for n in core if n not in by_name]
            if strangers:
                problems.append("cores: check %d: the core names %s, not in force" % (k, strangers))
                continue
            lines = ["(set-logic ALL)"] + decls + ["(assert %s)" % by_name[n] for n in core]
            lines += ["(assert %s)" % a for a in assumed or []] + ["(check-sat)"]
            a = z3_says(lines, args.timeout)
            if a == "sat":
                problems.append("cores: check %d: the core %s is satisfiable (z3)" % (k, show(core)))
            if assumed is not None:
                failed = resp[1] if len(resp) > 1 and isinstance(resp[1], list) else None
                if failed is None:
                    problems.append("cores: check %d gives no failed assumptions: %s" % (k, resp))
                    continue
                strangers = [show(x) for x in failed if show(x) not in assumed]
                if strangers:
                    problems.append("cores: check %d: failed assumptions %s not assumed" % (k, strangers))
                lines = ["(set-logic ALL)"] + decls + ["(assert %s)" % f for _, f in asserts]
                lines += ["(assert %s)" % show(x) for x in failed] + ["(check-sat)"]
                if z3_says(lines, args.timeout) == "sat":
                    problems.append("cores: check %d: the failed assumptions %s are consistent with the "
                                    "assertions (z3)" % (k, show(failed)))

    # proofs
    got = run_variant("proofs", "(set-option :produce-proofs true)", lambda check: ["(get-proof)"])
    if got:
        answers, after = got
        for k in range(len(expected)):
            if expected[k] == "unsat" and answers[k] == "unsat" and not after[k]:
                problems.append("proofs: check %d gives no proof" % k)

    # interpolants
    if logic in ITP_LOGICS:
        groups = {}
        for _, _, asserts, _ in script.checks:
            for n, _ in asserts:
                groups.setdefault(n, rng.random() < 0.5)
        renamed = [re.sub(r":named ([^\s()]+)\)\)$", lambda m: ":named %s%s))" % (
            m.group(1), " :interpolation-group ga" if groups.get(m.group(1)) else ""), c) for c in script.named]

        def itp_cmds(check):
            if check[3] is not None:
                return []
            a = [n for n, _ in check[2] if groups.get(n)]
            return ["(get-interpolant (ga))"] if a and len(a) < len(check[2]) else []

        got = run_variant("itp", "(set-option :produce-interpolants true)", itp_cmds, renamed)
        if got:
            answers, after = got
            for k, (_, decls, asserts, assumed) in enumerate(script.checks):
                if expected[k] != "unsat" or answers[k] != "unsat" or not itp_cmds(script.checks[k]):
                    continue
                resp = after[k]
                if not resp:
                    problems.append("itp: check %d gives no interpolant" % k)
                    continue
                result["interpolants"] = result.get("interpolants", 0) + 1
                itp = show(resp[0])
                side_a = [f for n, f in asserts if groups.get(n)]
                side_b = [f for n, f in asserts if not groups.get(n)]
                base = ["(set-logic ALL)"] + decls
                for what, body in (("implied by its side", side_a + ["(not %s)" % itp]),
                                   ("inconsistent with the other side", side_b + [itp])):
                    if z3_says(base + ["(assert %s)" % f for f in body] + ["(check-sat)"], args.timeout) == "sat":
                        problems.append("itp: check %d: the interpolant %s is not %s (z3)" % (k, itp[:300], what))
                names = declared_names(decls)
                shared = symbols(" ".join(side_a), names) & symbols(" ".join(side_b), names)
                foreign = symbols(itp, names) - shared
                if foreign:
                    problems.append("itp: check %d: the interpolant %s speaks of %s" % (k, itp[:300], sorted(foreign)))
    return end_round(seed, work, problems, logs, result)


def main():
    def extra(ap):
        ap.add_argument("--logic", nargs="+", default=LOGICS)

    args = parse_args(__doc__, "diff_cores_", ("smtlib-solve", os.path.join(ROOT, "build", "bin", "smtlib-solve")),
                      extra)
    tally = {"unsat checks": 0, "interpolants": 0, "skipped": 0}

    def count(result):
        tally["unsat checks"] += result["unsat"]
        tally["interpolants"] += result.get("interpolants", 0)
        tally["skipped"] += 1 if result.get("skipped") else 0

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, ", ".join("%s %d" % kv for kv in tally.items()))


if __name__ == "__main__":
    sys.exit(main())
