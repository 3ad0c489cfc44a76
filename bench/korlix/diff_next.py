#!/usr/bin/env python3
"""Differential test of korlix's invariant engines on invariants that speak
of next states (INVARSPEC P(s, next(s)): P holds of every step from a
reachable state), which diff_engines.py never writes.

usage: diff_next.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [-t SECONDS]
                    [-o DIR] [--korlix build/bin/korlix] [--vamor build/bin/vamor]

Half the rounds take a hybrid network of diff_engines.py, untimed with
global time (with or without alternation, delta variable or time
variable), the other half a discrete network written here (ranges, a
Boolean, an enumeration, events with guards and updates, some values left
free, updates that can leave a range, mode invariants, a synchronisation),
compiled with -d. The properties mix invariants over pairs of states with
plain ones, some in the model, some given on the command line. Every
invariant engine of korlix checks them: BMC, k-induction of each step
kind, alternating BMC and k-induction, IC3 with and without implicit
abstraction, CEGAR and the non-linear BMC. The judges: z3's bounded search
on the transition system korlix writes for each property (its own
unrolling, outside korlix's engines) and Spacer on it as Horn clauses; on
discrete networks also vamor's BDD engine on the monolithic machine korlix
writes. A property proved by one and refuted by another, a counterexample
within the depth that BMC did not find or shorter than BMC's, a crash or an
error is a finding.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TOP, "bench", "ic3engines"))
import diff_engines as de  # noqa: E402
from vmt_unroll import Unrolling  # noqa: E402

# ----------------------------------------------------------------- discrete networks


class DProc:
    """A discrete process: a mode (a range or an enumeration), a counter
    0..N, a Boolean; events with guards and updates."""

    def __init__(self, rng, inst, module, events):
        self.inst, self.module = inst, module
        self.enum = rng.random() < 0.4
        self.modes = rng.choice([2, 3])
        self.mode_names = ["s%d" % i for i in range(self.modes)]
        self.n = rng.choice([2, 3, 4])
        self.has_b = rng.random() < 0.6
        self.init = {"m": 0, "k": rng.randint(0, 1), "b": rng.random() < 0.5}
        self.invar = None
        if rng.random() < 0.4:
            self.invar = "(%s -> k <= %d)" % (self.mode(rng.randrange(self.modes)), rng.randint(1, self.n))
        self.events = []
        for e in events:
            parts = []
            a = rng.randrange(self.modes)
            if rng.random() < 0.8:
                parts.append(self.mode(a))
            g = rng.random()
            if g < 0.3:
                parts.append("k %s %d" % (rng.choice(["<", ">=", "<=", "="]), rng.randint(0, self.n)))
            elif g < 0.45 and self.has_b:
                parts.append(rng.choice(["b", "!b"]))
            b = rng.randrange(self.modes)
            r = rng.random()
            if r < 0.8:
                parts.append("next(%s)" % self.mode(b))
            elif r < 0.9:
                parts.append("next(m) = m")
            r = rng.random()
            if r < 0.3:
                parts.append("next(k) = k + 1")  # may leave the range: no such step then
            elif r < 0.45:
                parts.append("next(k) = (k < %d ? k + 1 : 0)" % self.n)
            elif r < 0.6:
                parts.append("next(k) = 0")
            elif r < 0.75:
                parts.append("next(k) = k")
            elif r < 0.85:
                parts.append("next(k) <= k")
            # else: k free
            if self.has_b:
                r = rng.random()
                if r < 0.3:
                    parts.append("next(b) = !b")
                elif r < 0.6:
                    parts.append("next(b) = b")
                elif r < 0.75:
                    parts.append("next(b) = (k >= %d)" % rng.randint(0, self.n))
            self.events.append((e, " & ".join(parts) if parts else "TRUE"))

    def mode(self, i, who=""):
        return "%sm = %s" % (who, self.mode_names[i] if self.enum else str(i))

    def text(self):
        lines = ["MODULE %s" % self.module,
                 "VAR m : %s;" % ("{%s}" % ", ".join(self.mode_names) if self.enum else "0 .. %d" % (self.modes - 1)),
                 "    k : 0 .. %d;" % self.n]
        if self.has_b:
            lines.append("    b : boolean;")
        lines.append("EVENT %s;" % ", ".join(e for e, _ in self.events))
        init = [self.mode(0), "k = %d" % self.init["k"]]
        if self.has_b:
            init.append("b" if self.init["b"] else "!b")
        lines.append("INIT " + " & ".join(init))
        if self.invar:
            lines.append("INVAR " + self.invar)
        for e, body in self.events:
            lines.append("TRANS EVENT = %s -> (%s)" % (e, body))
        return lines


class DNetwork:
    def __init__(self, rng):
        self.procs = [DProc(rng, "p", "P", ["ea", "eb", "ec"][: rng.choice([2, 3])])]
        if rng.random() < 0.5:
            self.procs.append(DProc(rng, "q", "Q", ["ed", "ee"]))
        self.sync = None
        if len(self.procs) == 2 and rng.random() < 0.5:
            self.sync = (rng.choice(self.procs[0].events)[0], rng.choice(self.procs[1].events)[0])

    def atom(self, rng, primed):
        p = rng.choice(self.procs)
        nx = (lambda s: "next(%s)" % s) if primed else (lambda s: s)
        v = "%s.%s" % (p.inst, rng.choice(["k", "m", "b"] if p.has_b else ["k", "m"]))
        r = rng.random()
        if v.endswith(".b"):
            return ("" if r < 0.5 else "!") + nx(v)
        if v.endswith(".m"):
            i = rng.randrange(p.modes)
            return "%s %s %s" % (nx(v), rng.choice(["=", "!="]), p.mode_names[i] if p.enum else i)
        if r < 0.3:
            return "%s %s %s.k" % (nx(v), rng.choice(["<=", ">=", "=", "!="]), p.inst)
        return "%s %s %d" % (nx(v), rng.choice(["<=", ">=", "<", ">"]), rng.randint(0, p.n))

    def text(self, props):
        return de.network_text(self.procs, self.sync, ["INVARSPEC " + f for f in props])


def next_formula(rng, atom):
    """An invariant over pairs (now and then over states only)."""
    r = rng.random()
    if r < 0.15:
        return atom(rng, False)
    if r < 0.4:
        return atom(rng, True)
    if r < 0.75:
        return "(%s -> %s)" % (atom(rng, False), atom(rng, True))
    if r < 0.9:
        return "(%s | %s)" % (atom(rng, True), atom(rng, True))
    return "(%s -> %s)" % (atom(rng, True), atom(rng, False))


def hybrid_atom(net):
    """Atoms of a hybrid network, next-state ones among them."""
    def atom(rng, primed):
        a = de.atom(rng, net.procs)
        if primed:
            a = de.prime(a)
            if rng.random() < 0.4:
                # a relation of a variable's next value to its value now
                p = rng.choice(net.procs)
                v = rng.choice(p.vars)
                return "next(%s.%s) %s %s.%s" % (p.inst, v, rng.choice(["<=", ">=", "="]), p.inst, v)
        return de.smv(a, lambda v: ("next(%s.%s)" if v[2] else "%s.%s") % (v[0], v[1]))
    return atom


# ----------------------------------------------------------------- the engines

ENGINES = [
    ("bmc", "korlix_check_invar_bmc -k {k}"),
    ("ind", "korlix_check_invar_bmc -k {k} -i"),
    ("indboth", "korlix_check_invar_bmc -k {k} -i -s both"),
    ("indfwd", "korlix_check_invar_bmc -k {k} -i -s fwd"),
    ("abmc", "korlix_check_invar_bmc -k {k} -a"),
    ("aind", "korlix_check_invar_bmc -k {k} -a -i"),
    ("ic3", "korlix_check_invar_ic3"),
    ("ic3c", "korlix_check_invar_ic3 -c"),
    ("cegar", "korlix_check_invar_bmc_cegarwa -k {k}"),
    ("nl", "set Z3_PATH z3\nset Z3_FILE_NAME_PATH nl_query\nkorlix_check_invar_nonlinear -k {k} -s z3nlsat"),
]
# counterexamples of the same steps as BMC's (alternation counts others)
SAME_STEPS = ("bmc", "ind", "indboth", "indfwd", "nl")
BOUNDED = ("bmc", "abmc", "nl")
ALTERNATING = ("abmc", "aind")
UNTIMINGS = ["-m timed", "-m timed", "-m timed -d", "-m timed -n"]


def pipeline(path, discrete, untime):
    if discrete:
        return ("reset\nset daggifier_enabled 0\nkorlix_read_model -i %s\nkorlix_compile_model -d\n"
                "korlix_async2sync_network\nkorlix_net2mono\n" % path)
    return de.pipeline(path, untime)


def bdd_verdicts(args, work, props):
    """vamor's BDD engine on the monolithic machine with each property."""
    mono = open(os.path.join(work, "mono.smv")).read()
    # (the machine keeps the model's properties: the new one comes after them)
    index = len(re.findall(r"^INVARSPEC", mono, re.M))
    out = []
    for i, p in enumerate(props):
        judge = os.path.join(work, "judge%d.smv" % i)
        with open(judge, "w") as f:
            f.write(mono + "\nINVARSPEC\n" + p + "\n")
        try:
            r = subprocess.run([args.vamor, "-quiet", "-int"], input="read_model -i %s\ngo\ncheck_invar -n %d\nquit\n" % (judge, index),
                               capture_output=True, text=True, timeout=args.timeout, cwd=work)
        except subprocess.TimeoutExpired:
            out.append("unknown")
            continue
        if " is true\n" in r.stdout:
            out.append("true")
        elif " is false\n" in r.stdout:
            out.append("F%d" % (r.stdout.count("-> State: ") - 1))
        else:
            out.append("error: " + (r.stdout + r.stderr).strip()[-200:])
    return out


def one_round(args, seed):
    rng = random.Random(seed)
    discrete = seed % 2 == 0
    if discrete:
        net = DNetwork(rng)
        atom = net.atom
    else:
        net = de.Network(rng)
        atom = hybrid_atom(net)
    in_model = [next_formula(rng, atom) for _ in range(rng.randint(1, 3))]
    given = [next_formula(rng, atom) for _ in range(rng.randint(0, 2))]
    props = in_model + given
    untime = rng.choice(UNTIMINGS)
    work = tempfile.mkdtemp(prefix="diff_next_", dir=args.out)
    path = os.path.join(work, "model.smv")
    if discrete:
        text = net.text(in_model)
    else:
        net.props = []
        text = net.text() + "".join("INVARSPEC %s\n" % f for f in in_model)
    with open(path, "w") as f:
        f.write("-- generated by diff_next.py, seed %d\n" % seed + text)
    pre = pipeline(path, discrete, untime)
    got, logs, problems = {}, [], []
    for name, cmd in ENGINES:
        if discrete and " -a" in cmd:
            continue  # (alternation is for continuous models only)
        if not discrete and name == "indfwd":
            continue  # (the longest simple path never ends in dense time)
        c = cmd.format(k=args.depth)
        # the model's properties by index, the others on the command line
        script = "".join(pre + "%s -n %d\n" % (c, i) for i in range(len(in_model)))
        script += "".join(pre + '%s -p "%s"\n' % (c, p) for p in given)
        code, out, err = de.run_korlix(args, script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (name, code, out, err))
        v = de.verdicts(out)
        if code != 0 or len(v) != len(props) or "rror" in err:
            problems.append("%s: status %s, %d verdicts of %d%s" % (name, code, len(v), len(props),
                                                                   ", " + err.strip()[-200:] if err.strip() else ""))
            continue
        got[name] = v
    # the transition system of each property, as korlix writes it
    vmt_found = []
    for i, p in enumerate(props):
        vmt = os.path.join(work, "p%d.vmt" % i)
        code, out, err = de.run_korlix(args, pre + 'korlix_write_vmt_model -i "%s" -o %s\n' % (p, vmt), work)
        if code != 0 or not os.path.exists(vmt):
            problems.append("write_vmt of property %d: status %s %s" % (i, code, err.strip()[-200:]))
            vmt_found.append("?")
            continue
        u = Unrolling(open(vmt).read())
        vmt_found.append(u.bmc(0, args.depth + 1, args.timeout))
        chc = subprocess.run([sys.executable, os.path.join(TOP, "bench", "ic3engines", "vmt2chc.py"), vmt],
                             capture_output=True, text=True)
        got.setdefault("spacer", []).append(de.spacer(args, chc.stdout) if chc.returncode == 0 else "error")
    got["vmtbmc"] = ["unknown" if f in (None, "?") else "F%d" % f for f in vmt_found]
    if discrete:
        code, out, err = de.run_korlix(args, pre + "korlix_write_global_fsm -o mono.smv\n", work)
        if code == 0 and os.path.exists(os.path.join(work, "mono.smv")):
            got["bdd"] = bdd_verdicts(args, work, props)
        else:
            problems.append("write_global_fsm: status %s %s" % (code, err.strip()[-200:]))
    for i in range(len(props)):
        vs = {n: v[i] for n, v in got.items() if i < len(v)}
        problems += ["property %d: %s answered %s" % (i, n, v) for n, v in vs.items() if v.startswith("error")]
        # Alternating time elapses and discrete steps makes pairs of states of
        # its own (an elapse is followed by an event, never by an elapse):
        # on pairs those engines are compared among themselves.
        # (over states alone the reachable states are the same either way)
        groups = (ALTERNATING, None) if "next(" in props[i] else (None,)
        for group in groups:
            member = (lambda n: n in group) if group else (lambda n: "next(" in props[i] and n not in ALTERNATING
                                                           or "next(" not in props[i])
            proved = [n for n, v in vs.items() if v == "true" and member(n)]
            refuted = {n: v for n, v in vs.items() if v.startswith("F") and member(n)}
            if proved and refuted:
                problems.append("property %d (%s): proved by %s, refuted by %s" % (i, props[i], proved, refuted))
        for n in BOUNDED:
            if vs.get(n) == "true":
                problems.append("property %d: the bounded %s proves it" % (i, n))
        shortest = vs.get("bmc")
        for n in SAME_STEPS + ("bdd",):
            v = vs.get(n, "")
            if not v.startswith("F") or not shortest:
                continue
            if shortest.startswith("F") and int(v[1:]) < int(shortest[1:]):
                problems.append("property %d: %s refutes with size %s, BMC's shortest is %s" % (i, n, v[1:], shortest))
            if shortest == "unknown" and int(v[1:]) <= args.depth:
                problems.append("property %d: %s refutes with size %s, BMC found none up to %d" %
                                (i, n, v[1:], args.depth))
        if shortest and shortest.startswith("F") and vs.get("bdd", "").startswith("F") and vs["bdd"] != shortest:
            problems.append("property %d: BMC's shortest %s, the BDD engine's %s" % (i, shortest, vs["bdd"]))
        if shortest and shortest.startswith("F") and vmt_found[i] is None:
            problems.append("property %d: BMC refutes (%s), z3 finds nothing on the written system to %d" %
                            (i, shortest, args.depth + 1))
    return de.end_round(seed, work, problems, logs, got)


def main():
    def extra(ap):
        ap.add_argument("--vamor", default=os.path.join(TOP, "build", "bin", "vamor"))

    args = de.parse_args(__doc__, "diff_next_", ("korlix", os.path.join(TOP, "build", "bin", "korlix")), extra)
    args.vamor = os.path.abspath(args.vamor)
    tally = {"true": 0, "F": 0, "unknown": 0}
    findings = de.run_rounds(args, one_round, lambda got: de.tally_verdicts(tally, got.get("ic3", [])))
    return de.finish(args, findings, "IC3 verdicts: %d true, %d false, %d unknown" %
                     (tally["true"], tally["F"], tally["unknown"]))


if __name__ == "__main__":
    sys.exit(main())
