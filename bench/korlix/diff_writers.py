#!/usr/bin/env python3
"""Differential test of korlix's VMT writer against outside solvers.

Each round writes a random network of hybrid automata (the generator of
diff_engines.py), runs korlix's bounded model checker on its invariants and
writes each property's transition system with korlix_write_vmt_model. The
written file is judged outside korlix:

  parse   z3 and cvc5 read the file without errors or warnings
  bmc     z3 on the file's unrolling (bench/ic3engines/vmt_unroll.py) finds
          a counterexample of the length korlix's BMC reports for a false
          property, and none up to the depth where korlix found none
  text    the numbers are standard SMT-LIB: a negative constant written as
          (- n), a real constant with a decimal point or as a fraction

A refused file, a different verdict or a different length is a finding:
the round's folder keeps the model, the files and the outputs.

With --smtlib DIR the script judges the SMT-LIB v2 printer instead: every
.smt2 file below DIR is printed back by smtlib-print, and z3 and cvc5 must
read the printed script without errors and answer what z3 answers on the
original (files z3 does not decide and files our reader reports as outside
its language are skipped).

usage: diff_writers.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [-t SECONDS] [-o DIR]
                       [--korlix build/bin/korlix] [--smtlib DIR [--printer build/bin/smtlib-print]]
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TOP, "bench", "ic3engines"))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
from diff_engines import UNTIMINGS, VERDICT, Network, pipeline, round_model, run_korlix, verdicts  # noqa: E402
from vmt_unroll import Unrolling  # noqa: E402

# A minus sign glued to a digit, or a numeral with a trailing or leading
# point, is no SMT-LIB constant.
BAD_NUMBER = re.compile(r"(?<![\w.|@$])(-[0-9]|[0-9]+\.(?![0-9])|(?<![0-9])\.[0-9])")


def outside(cmd, path, limit):
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=limit)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", ""


def strip_quoted(text):
    """The text without quoted symbols, strings and comments."""
    return re.sub(r"\|[^|]*\||\"(?:[^\"]|\"\")*\"|;[^\n]*", " ", text)


# What the solvers may say about a VMT file that is no fault of the file:
# z3 does not know the transition-system attributes, cvc5 warns that a
# script without set-logic gets every logic.
ATTRS = r"(next|init|trans|invar-property|live-property|kzeno-bound)"
TOLERATED = re.compile(r"^(WARNING: unknown attribute :%s|.*warning: Attribute ':%s' not supported.*|"
                       r".*(No set-logic command was given|cvc5 will make all|Consider setting a stricter logic|"
                       r"To suppress this warning).*)$" % (ATTRS, ATTRS))


def judge(args, vmt, korlix_verdict, limit):
    problems = []
    with open(vmt) as f:
        text = f.read()
    renamed = cvc5_copy(vmt[:-4] + ".cvc5.smt2", text)
    for name, cmd, path in (("z3", ["z3", "-smt2"], vmt), ("cvc5", ["cvc5", "--lang=smt2"], renamed)):
        code, out = outside(cmd, path, limit)
        said = "\n".join(line for line in out.split("\n") if not TOLERATED.match(line))
        if code not in (0, "timeout") or re.search(r"error|warning", said, re.I):
            problems.append("%s refuses the file (status %s): %s" % (name, code, said.strip()[:400]))
    m = BAD_NUMBER.search(strip_quoted(text))
    if m:
        problems.append("a constant that is no SMT-LIB numeral: %r" % text[max(0, m.start() - 20):m.end() + 20])
    if problems:
        return problems, "error"
    u = Unrolling(text)
    if 0 not in u.props:
        return ["no :invar-property 0 in the file"], "error"
    got = u.bmc(0, args.depth, limit)
    if got == "?":
        return [], "?"
    if korlix_verdict.startswith("F"):
        size = int(korlix_verdict[1:])
        if got != size:
            problems.append("korlix's BMC refutes with size %d, z3 on the written file finds %s" % (size, got))
    elif korlix_verdict == "true" and got is not None:
        problems.append("korlix proves the invariant, z3 on the written file refutes it at length %d" % got)
    elif korlix_verdict == "unknown" and got is not None:
        problems.append("korlix's BMC finds nothing up to %d, z3 on the written file refutes at length %d" %
                        (args.depth, got))
    return problems, "F%d" % got if got is not None else "none"


def cvc5_copy(path, text):
    """A copy of the script for cvc5: the shared subterms are named .def_N,
    a prefix SMT-LIB reserves for solvers, which cvc5 refuses."""
    with open(path, "w") as f:
        f.write(re.sub(r"(?<![\w.|])\.def_", "_def_", text))
    return path


def answers(out):
    return [w for w in out.split() if w in ("sat", "unsat", "unknown")]


def judge_printed(args, source, work, limit):
    """smtlib-print on one script, judged by z3 and cvc5 against z3's
    answers on the original; (problems, judged)."""
    code, out = outside(["z3", "-smt2"], source, limit)
    expected = answers(out)
    if code == "timeout" or not expected or "unknown" in expected:
        return [], False
    printed = os.path.join(work, os.path.basename(source)[:-5] + ".printed.smt2")
    try:
        p = subprocess.run([args.printer, source], capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return ["%s: smtlib-print runs past %ss" % (source, limit)], True
    if p.returncode == 1 and "(line: " in p.stderr:
        # what our reader does not take (quantifiers, say) is no fault of
        # the printer
        return [], False
    if p.returncode != 0:
        return ["%s: smtlib-print fails: %s" % (source, p.stderr.strip()[:300])], True
    with open(printed, "w") as f:
        f.write(p.stdout)
    problems = []
    copy = cvc5_copy(printed[:-5] + ".cvc5.smt2", p.stdout)
    # (cvc5 takes push and pop only when told the script is incremental)
    for name, cmd, path in (("z3", ["z3", "-smt2"], printed),
                            ("cvc5", ["cvc5", "--lang=smt2", "--incremental"], copy)):
        code, out = outside(cmd, path, limit)
        if code == "timeout":
            continue
        said = [line for line in out.split("\n") if line and not TOLERATED.match(line)]
        errors = [line for line in said if re.search(r"error|warning", line, re.I)
                  and "model generation is enabled" not in line]
        got = answers(out)
        if errors:
            problems.append("%s: %s refuses the printed script: %s" % (source, name, errors[0][:300]))
        elif "unknown" not in got and got != expected:
            problems.append("%s: %s answers %s on the printed script, z3 %s on the original" %
                            (source, name, got, expected))
    return problems, True


def printer_rounds(args):
    sources = sorted(os.path.join(d, f) for d, _, fs in os.walk(args.smtlib) for f in fs if f.endswith(".smt2"))
    work = tempfile.mkdtemp(prefix="printer_", dir=args.out)
    judged, findings = 0, 0
    for source in sources:
        problems, counted = judge_printed(args, source, work, args.timeout)
        judged += counted
        if problems:
            findings += 1
            print("\n  ".join(problems), flush=True)
    print("%d scripts, %d judged, %d with findings; printed scripts in %s" % (len(sources), judged, findings, work))
    return 1 if findings else 0


def one_round(args, seed):
    rng = random.Random(seed)
    net = Network(rng)
    nprops = len(net.props)
    work, path = round_model(args, "diff_writers", seed, net.text())
    untime = random.Random(seed * 7919 + 1).choice(UNTIMINGS)
    script = pipeline(path, untime) + "korlix_check_invar_bmc -k %d\n" % args.depth
    script += "".join("korlix_write_vmt_model -n %d -o p%d.vmt\n" % (i, i) for i in range(nprops))
    code, out, err = run_korlix(args, script, work)
    logs = ["=== korlix (status %s, untime %s)\n%s\n%s" % (code, untime, out, err)]
    problems, result = [], []
    bmc = verdicts(out)
    if code != 0 or len(bmc) != nprops:
        problems.append("korlix: status %s, %d verdicts of %d" % (code, len(bmc), nprops))
        return end_round(seed, work, problems, logs, result)
    for i in range(nprops):
        vmt = os.path.join(work, "p%d.vmt" % i)
        if not os.path.exists(vmt):
            problems.append("property %d: no file written" % i)
            continue
        # Each file carries one property, numbered 0.
        p, got = judge(args, vmt, bmc[i], args.timeout)
        problems += ["property %d: %s" % (i, q) for q in p]
        result.append((bmc[i], got))
    return end_round(seed, work, problems, logs, result)


def main():
    def extra(ap):
        ap.add_argument("--smtlib", default=None, help="judge smtlib-print on the .smt2 files below this folder")
        ap.add_argument("--printer", default=os.path.join(TOP, "build", "bin", "smtlib-print"))

    args = parse_args(__doc__, "diff_writers_", ("korlix", os.path.join(TOP, "build", "bin", "korlix")), extra)
    if args.smtlib:
        return printer_rounds(args)
    tally = {"files": 0, "false": 0, "none": 0, "unknown": 0}

    def count(result):
        for k, got in result:
            tally["files"] += 1
            tally["false" if got.startswith("F") else "none" if got == "none" else "unknown"] += 1

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "VMT files judged: %(files)d (refuted %(false)d, none up to the depth %(none)d, "
                  "z3 undecided or refused %(unknown)d)" % tally)


if __name__ == "__main__":
    sys.exit(main())
