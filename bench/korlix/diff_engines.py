#!/usr/bin/env python3
"""Differential test of korlix's invariant engines on random hybrid models.

Each round writes a small network of hybrid automata (one or two processes,
a mode variable, one or two continuous variables with fixed or bounded rates,
mode invariants, guarded events with resets, sometimes a synchronisation) and
a few invariant properties, runs every engine that decides invariants of
hybrid models on it and compares the verdicts:

  bmc     korlix_check_invar_bmc -k K        (shortest counterexample)
  ind     korlix_check_invar_bmc -k K -i     (k-induction)
  ic3c    korlix_check_invar_ic3 -c          (IC3 over the concrete system)
  ic3     korlix_check_invar_ic3             (IC3, implicit predicate abstraction)
  nl      korlix_check_invar_nonlinear -k K  (the BMC for non-linear models)
  spacer  z3's Spacer on the property's transition system written by
          korlix_write_vmt_model (an independent solver; --spacer)
  direct  z3's Spacer on the network's semantics written as Horn clauses
          here (--spacer), and ic3-check's Horn reader on the same clauses
          (its portfolio, modes 0 and 1: horn, horn0, horn1)

A property proved by one engine and refuted by another, a counterexample
shorter than the one BMC calls shortest, a counterexample within BMC's depth
that BMC did not find, a crash, an error or a timeout is a finding: the model
is kept in the output folder with the engines' outputs.

usage: diff_engines.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [--spacer [--ic3-check PATH]]
                       [-t SECONDS] [-o DIR] [--korlix build/bin/korlix]
"""
from fractions import Fraction
import os
import random
import re
import subprocess
import sys
import tempfile


HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, horn_answer, parse_args, run_rounds  # noqa: E402

VERDICT = re.compile(r"-- invariant .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n")
LTL_VERDICT = re.compile(r"-- LTL specification .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n")


# Formulas are small trees, written both as SMV and as SMT-LIB:
#   ("lin", [(coef, var), ...], op, c)  a linear comparison (coef is 1 or -1)
#   ("and"|"or", [f, ...]), ("not", f), ("imp", f, g)
# A variable is (process, name, primed); `name` maps it to its text.
def fr_smv(c):
    # (n/d between integers is integer division: a fraction is written f'n/d)
    if c.denominator == 1:
        return "%d" % c.numerator
    return ("-" if c < 0 else "") + "f'%d/%d" % (abs(c.numerator), c.denominator)


def fr_smt(c):
    n = "%d" % abs(c.numerator) if c.denominator == 1 else "(/ %d %d)" % (abs(c.numerator), c.denominator)
    return "(- %s)" % n if c < 0 else n


def smv(f, name):
    k = f[0]
    if k == "lin":
        text = ""
        for i, (coef, var) in enumerate(f[1]):
            text += (" - " if coef < 0 else (" + " if i else "")) + name(var)
        return "%s %s %s" % (text.lstrip(" +"), f[2], fr_smv(f[3]))
    if k in ("and", "or"):
        if not f[1]:
            return "TRUE" if k == "and" else "FALSE"
        return "(" + (" & " if k == "and" else " | ").join(smv(g, name) for g in f[1]) + ")"
    if k == "not":
        return "!(" + smv(f[1], name) + ")"
    return "(" + smv(f[1], name) + " -> " + smv(f[2], name) + ")"


def smt(f, name):
    k = f[0]
    if k == "lin":
        terms = [name(v) if coef > 0 else "(- %s)" % name(v) for coef, v in f[1]]
        lhs = terms[0] if len(terms) == 1 else "(+ %s)" % " ".join(terms)
        op = f[2]
        if op == "!=":
            return "(not (= %s %s))" % (lhs, fr_smt(f[3]))
        return "(%s %s %s)" % (op, lhs, fr_smt(f[3]))
    if k in ("and", "or"):
        return "(%s %s)" % (k, " ".join(smt(g, name) for g in f[1])) if f[1] else ("true" if k == "and" else "false")
    if k == "not":
        return "(not %s)" % smt(f[1], name)
    return "(=> %s %s)" % (smt(f[1], name), smt(f[2], name))


def lin(var, op, c, other=None):
    terms = [(1, var)] + ([(-1, other)] if other else [])
    return ("lin", terms, op, Fraction(c))


def const(rng, lo, hi):
    """An integer of [lo, hi], or now and then a half of one of [2 lo, 2 hi]."""
    if rng.random() < 0.2:
        return Fraction(rng.randint(2 * lo, 2 * hi), 2)
    return Fraction(rng.randint(lo, hi))


class Proc:
    """One process: a mode m in 0..modes-1, continuous variables, per mode
    invariants and rates (an interval [lo, hi] per variable), urgency of a
    mode, and events (source mode, guard, target mode, resets)."""

    def __init__(self, rng, inst, module, events, with_y):
        self.inst, self.module = inst, module
        self.modes = rng.choice([2, 2, 3])
        # a discrete counter k in 0..2 beside the mode, now and then
        self.ints = ["m", "k"] if rng.random() < 0.35 else ["m"]
        self.vars = ["x", "y"] if with_y else ["x"]
        self.init = {v: rng.randint(0, 3) for v in self.vars}
        m = (inst, "m", False)
        self.inv = []
        for i in range(self.modes):
            for v in self.vars:
                r = rng.random()
                if r < 0.35:
                    self.inv.append(("imp", lin(m, "=", i), lin((inst, v, False), "<=", const(rng, 2, 8))))
                elif r < 0.55:
                    self.inv.append(("imp", lin(m, "=", i), lin((inst, v, False), ">=", rng.randint(-3, 1))))
        self.rates = {}
        for i in range(self.modes):
            for v in self.vars:
                if rng.random() < 0.7:
                    r = rng.choice([-2, -1, 0, 1, 1, 2])
                    self.rates[i, v] = (r, r)
                else:
                    lo = rng.choice([-2, -1, 0, 1])
                    self.rates[i, v] = (lo, lo + rng.choice([0, 1, 2]))
        # (urgency is a condition on discrete variables only)
        self.urgent = rng.randrange(self.modes) if rng.random() < 0.3 else None
        self.events = []
        for e in events:
            a, b = rng.randrange(self.modes), rng.randrange(self.modes)
            v = (inst, rng.choice(self.vars), False)
            g = rng.random()
            guard = []
            if g < 0.4:
                guard.append(lin(v, ">=", const(rng, 0, 6)))
            elif g < 0.6:
                guard.append(lin(v, "<=", const(rng, 0, 6)))
            elif g < 0.7 and len(self.vars) > 1:
                guard.append(lin((inst, "x", False), rng.choice(["<=", ">="]), rng.randint(-2, 2), (inst, "y", False)))
            resets = {}
            for w in self.vars:
                r = rng.random()
                resets[w] = (0 if r < 0.55 else None if r < 0.8 else rng.choice([-1, 1, 2])) if r < 0.95 else "free"
            if "k" in self.ints:
                r = rng.random()
                k = (inst, "k", False)
                if r < 0.3:
                    guard.append(lin(k, "<=", 1))
                    resets["k"] = 1
                elif r < 0.5:
                    guard.append(lin(k, "=", rng.randint(0, 2)))
                    resets["k"] = 0
                else:
                    resets["k"] = rng.choice([0, 0, None, "free"])
            self.events.append((e, a, guard, b, resets))

    def step(self, e):
        """Event e as a formula over this process's current and next state."""
        _, a, guard, b, resets = next(ev for ev in self.events if ev[0] == e)
        parts = [lin((self.inst, "m", False), "=", a)] + guard + [lin((self.inst, "m", True), "=", b)]
        for w, r in resets.items():
            if r == "free":
                continue  # the step leaves w free
            if r is None:
                parts.append(lin((self.inst, w, True), "=", 0))
            else:
                parts.append(("lin", [(1, (self.inst, w, True)), (-1, (self.inst, w, False))], "=", Fraction(r)))
        return ("and", parts)

    def text(self):
        local = lambda v: ("next(%s)" % v[1]) if v[2] else v[1]
        lines = ["MODULE %s" % self.module, "VAR m : 0 .. %d;" % (self.modes - 1)]
        if "k" in self.ints:
            lines.append("    k : 0 .. 2;")
        lines += ["    %s : continuous;" % v for v in self.vars]
        lines.append("EVENT %s;" % ", ".join(e[0] for e in self.events))
        lines.append("INIT " + " & ".join("%s = 0" % v for v in self.ints) +
                     "".join(" & %s = %d" % (v, c) for v, c in self.init.items()))
        if self.inv:
            lines.append("INVAR " + " & ".join(smv(f, local) for f in self.inv))
        flow = []
        for (i, v), (lo, hi) in self.rates.items():
            rate = "der(%s) = %d" % (v, lo) if lo == hi else "der(%s) >= %d & der(%s) <= %d" % (v, lo, v, hi)
            flow.append("(m = %d -> (%s))" % (i, rate))
        lines.append("FLOW " + " & ".join(flow))
        if self.urgent is not None:
            lines.append("URGENT m = %d" % self.urgent)
        for ev in self.events:
            lines.append("TRANS EVENT = %s -> %s" % (ev[0], smv(self.step(ev[0]), local)))
        return lines


def atom(rng, procs):
    p = rng.choice(procs)
    v = (p.inst, rng.choice(p.vars), False)
    m = (p.inst, "m", False)
    r = rng.random()
    if "k" in p.ints and r < 0.15:
        k = (p.inst, "k", False)
        return lin(k, "<=", 1) if r < 0.07 else ("imp", lin(k, "=", 2), lin(v, "<=", rng.randint(1, 8)))
    if r < 0.3:
        return lin(v, "<=", const(rng, 1, 9))
    if r < 0.5:
        return lin(v, ">=", rng.randint(-3, 2))
    if r < 0.7:
        return ("imp", lin(m, "=", rng.randrange(p.modes)), lin(v, "<=", rng.randint(1, 8)))
    if r < 0.85 and len(procs) > 1:
        a, b = procs
        return lin((a.inst, rng.choice(a.vars), False), "<=", rng.randint(0, 5), (b.inst, rng.choice(b.vars), False))
    return ("not", lin(m, "=", rng.randrange(p.modes)))


class Network:
    def __init__(self, rng):
        self.procs = [Proc(rng, "p", "P", ["a", "b", "c"][: rng.choice([2, 3])], rng.random() < 0.4)]
        if rng.random() < 0.5:
            self.procs.append(Proc(rng, "q", "Q", ["d", "e"], rng.random() < 0.4))
        self.sync = None
        if len(self.procs) == 2 and rng.random() < 0.4:
            self.sync = (rng.choice(self.procs[0].events)[0], rng.choice(self.procs[1].events)[0])
            if rng.random() < 0.5:
                self.rendezvous(Fraction(rng.randint(1, 7), 2))
        self.props = []
        for _ in range(rng.randint(2, 4)):
            a = atom(rng, self.procs)
            if rng.random() < 0.25:
                a = ("or", [a, atom(rng, self.procs)])
            self.props.append(a)

    def rendezvous(self, c):
        """Both synchronised events can happen only at time c (a fraction
        now and then): in each process x starts at 0 and rises at rate 1 in
        the event's source mode, which x may not leave above c, and the event
        needs x >= c. Mode 0 is the source, so the meeting is the first."""
        for p, e in zip(self.procs, self.sync):
            k = next(i for i, ev in enumerate(p.events) if ev[0] == e)
            name, _, guard, b, resets = p.events[k]
            x = (p.inst, "x", False)
            p.events[k] = (name, 0, [g for g in guard if all(v[1] != "x" for _, v in g[1])] + [lin(x, ">=", c)], b, resets)
            p.init["x"] = 0
            p.rates[0, "x"] = (1, 1)
            p.inv = [f for f in p.inv if not (f[0] == "imp" and f[1] == lin((p.inst, "m", False), "=", 0)
                                              and f[2][1][0][1][1] == "x")]
            p.inv.append(("imp", lin((p.inst, "m", False), "=", 0), lin(x, "<=", c)))

    def text(self, ltl=False):
        """The network with its invariants (with ltl: as G p properties, which
        the local-time untiming refuses)."""
        kind = "LTLSPEC G " if ltl else "INVARSPEC "
        return network_text(self.procs, self.sync,
                            [kind + smv(f, lambda v: "%s.%s" % (v[0], v[1])) for f in self.props])

    def horn(self, prop):
        """The network's semantics written directly as Horn clauses, apart
        from korlix: a state is every process's mode and variables; a step
        is a time elapse (delta >= 0, each variable moves by a rate of its
        mode's interval times delta, none in an urgent mode unless delta = 0)
        or one event (both events of the synchronisation together), the
        other processes unchanged; every state satisfies the invariants
        (convex in a mode, so holding at both ends of an elapse suffices)."""
        state = [(p.inst, v) for p in self.procs for v in p.ints + p.vars]
        sort = lambda v: "Int" if v[1] in ("m", "k") else "Real"
        nm = lambda v: "%s_%s%s" % (v[0], v[1], "_n" if v[2] else "")
        cur = ["%s_%s" % v for v in state]
        nxt = ["%s_%s_n" % v for v in state]
        out = ["(set-logic HORN)", "(declare-fun Reach (%s) Bool)" % " ".join(sort(v) for v in state)]

        def inv(primed):
            parts = []
            for p in self.procs:
                m = (p.inst, "m", primed)
                parts.append(lin(m, ">=", 0))
                parts.append(lin(m, "<=", p.modes - 1))
                if "k" in p.ints:
                    parts += [lin((p.inst, "k", primed), ">=", 0), lin((p.inst, "k", primed), "<=", 2)]
                for f in p.inv:
                    parts.append(prime(f) if primed else f)
            return ("and", parts)

        def same(p):
            return [lin((p.inst, v, True), "=", 0, (p.inst, v, False)) for v in p.ints + p.vars]

        def forall(body, names):
            decl = " ".join("(%s %s)" % (n, "Int" if n.split("_")[1] in ("m", "k") else "Real") for n in names)
            # (delta_r: a Real like the continuous variables)
            return "(assert (forall (%s) %s))" % (decl, body)

        init = ["and", [inv(False)]]
        for p in self.procs:
            init[1] += [lin((p.inst, v, False), "=", 0) for v in p.ints]
            init[1] += [lin((p.inst, v, False), "=", c) for v, c in p.init.items()]
        out.append(forall("(=> %s (Reach %s))" % (smt(tuple(init), nm), " ".join(cur)), cur))
        steps = []
        # time elapse
        d = "delta_r"
        elapse = ["(>= %s 0)" % d]
        for p in self.procs:
            m = "%s_m" % p.inst
            elapse += ["(= %s_%s_n %s_%s)" % (p.inst, v, p.inst, v) for v in p.ints]
            if p.urgent is not None:
                elapse.append("(=> (= %s %d) (= %s 0))" % (m, p.urgent, d))
            for (i, v), (lo, hi) in p.rates.items():
                x = "%s_%s" % (p.inst, v)
                diff = "(- %s_n %s)" % (x, x)
                elapse.append("(=> (= %s %d) (and (<= (* %s %s) %s) (<= %s (* %s %s))))" %
                              (m, i, fr_smt(Fraction(lo)), d, diff, diff, fr_smt(Fraction(hi)), d))
        steps.append("(and %s)" % " ".join(elapse))
        for k, p in enumerate(self.procs):
            for ev in p.events:
                if self.sync and ev[0] in self.sync:
                    continue
                parts = [p.step(ev[0])]
                for o in self.procs:
                    if o is not p:
                        parts += same(o)
                steps.append(smt(("and", parts), nm))
        if self.sync:
            a, b = self.procs
            steps.append(smt(("and", [a.step(self.sync[0]), b.step(self.sync[1])]), nm))
        trans = "(and (Reach %s) %s %s (or %s))" % (" ".join(cur), smt(inv(False), nm), smt(inv(True), nm), " ".join(steps))
        out.append(forall("(=> %s (Reach %s))" % (trans, " ".join(nxt)), cur + nxt + ["delta_r"]))
        out.append(forall("(=> (and (Reach %s) (not %s)) false)" % (" ".join(cur), smt(self.props[prop], nm)), cur))
        out.append("(check-sat)")
        return "\n".join(out) + "\n"


def network_text(procs, sync, specs):
    """The model of the processes (each with a text()), their main module with
    the synchronisation of two events (or none) and the property lines."""
    lines = []
    for p in procs:
        lines += p.text()
    lines.append("MODULE main")
    lines.append("VAR " + " ".join("%s : %s;" % (p.inst, p.module) for p in procs))
    if sync:
        lines.append("SYNC p, q EVENTS %s, %s;" % sync)
    return "\n".join(lines + specs) + "\n"


def prime(f):
    k = f[0]
    if k == "lin":
        return ("lin", [(c, (v[0], v[1], True)) for c, v in f[1]], f[2], f[3])
    if k in ("and", "or"):
        return (k, [prime(g) for g in f[1]])
    if k == "not":
        return ("not", prime(f[1]))
    return ("imp", prime(f[1]), prime(f[2]))


UNTIMINGS = ["-m timed", "-m timed", "-m timed -d", "-m timed -a", "-m timed -n", "-m timestamps"]


def pipeline(path, untime="-m timed", a2s="", n2m=""):
    """The translation of the model down to one machine, with the options
    of the untiming, the synchronous and the monolithic step."""
    return ("reset\nset daggifier_enabled 0\nkorlix_read_model -i %s\nkorlix_compile_model\n"
            "korlix_untime_network %s\nkorlix_async2sync_network%s\nkorlix_net2mono%s\n" %
            (path, untime, a2s and " " + a2s, n2m and " " + n2m))


def run_korlix(args, script, cwd):
    try:
        p = subprocess.run([args.korlix, "-quiet", "-int"], input=script + "quit\n", capture_output=True,
                           text=True, timeout=args.timeout, cwd=cwd)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        text = lambda b: b.decode(errors="replace") if isinstance(b, bytes) else (b or "")
        return "timeout", text(e.stdout), text(e.stderr)


def verdicts(out, pattern=VERDICT):
    return ["F" + m.group(2) if m.group(2) else m.group(1) for m in pattern.finditer(out)]


def spacer_verdicts(args, path, nprops, cwd):
    """Spacer's verdict per property on the transition system korlix writes."""
    result = []
    for i in range(nprops):
        vmt = os.path.join(cwd, "p%d.vmt" % i)
        code, out, err = run_korlix(args, pipeline(path) + "korlix_write_vmt_model -n %d -o %s\n" % (i, vmt), cwd)
        if code != 0 or not os.path.exists(vmt):
            result.append("error")
            continue
        chc = subprocess.run([sys.executable, os.path.join(TOP, "bench", "ic3engines", "vmt2chc.py"), vmt],
                             capture_output=True, text=True)
        if chc.returncode != 0:
            result.append("error")
            continue
        result.append(spacer(args, chc.stdout))
    return result


def spacer(args, clauses):
    """z3's Spacer on Horn clauses: sat (the clauses have a model) means the
    invariant holds."""
    try:
        z = subprocess.run(["z3", "fp.engine=spacer", "-in"], input=clauses, capture_output=True, text=True,
                           timeout=args.timeout)
        a = z.stdout.strip().split("\n")[0] if z.stdout else ""
    except subprocess.TimeoutExpired:
        a = "timeout"
    return {"sat": "true", "unsat": "F"}.get(a, "unknown" if a == "timeout" else "error: " + a)


def horn_check(args, clauses, mode, cwd):
    """ic3-check on Horn clauses: sat (an invariant exists) means the
    property holds."""
    path = os.path.join(cwd, "direct.smt2")
    with open(path, "w") as f:
        f.write(clauses)
    a = horn_answer([args.ic3_check] + (["-m", mode] if mode else []), path, args.timeout)
    return {"sat": "true", "unsat": "F", "unknown": "unknown", "timeout": "unknown"}.get(a, a)


ENGINES = [
    ("bmc", "korlix_check_invar_bmc -k {k}"),
    ("ind", "korlix_check_invar_bmc -k {k} -i"),
    ("ic3c", "korlix_check_invar_ic3 -c"),
    ("ic3", "korlix_check_invar_ic3"),
    # (z3 as the outside solver, through the query file it is given; an
    # unknown ends the command's list: one property per command)
    ("nl", "set Z3_PATH z3\nset Z3_FILE_NAME_PATH nl_query\nkorlix_check_invar_nonlinear -k {k} -n {i} -s z3nlsat"),
]
# Bounded engines on the round's untiming: they must find BMC's shortest
# counterexample, with its size.
BOUNDED = ("nl",)
# Engines on the round's untiming compare counterexample sizes with BMC's;
# IC3 on global time compares only its verdicts (sizes differ across
# untimings).
BASELINE = ("ic3@timed", "korlix_check_invar_ic3")
# Engines with an untiming of their own; their counterexample sizes count
# other steps, so only their verdicts are compared.
OTHERS = [
    ("reach", "korlix_check_reachability_incr -k {k}", "-m timestamps"),
    ("cegar", "korlix_check_invar_bmc_cegarwa -k {k}", "-m timed"),
]
# G p over the runs where time diverges: an invariant that holds makes G p
# hold; G p refuted makes the invariant fail (not the other way round: a
# state reached only by runs that cannot let time diverge violates the
# invariant but no such run counts for LTL).
# (each property by its own command: a K-zeno check that reaches its bound
# prints no verdict)
LTL_ENGINES = [
    ("ltl", "korlix_check_ltl -k {k} -n {i}", "-m timed -d"),
    ("ltlbmc", "korlix_check_ltl_bmc -k {k} -n {i}", "-m timed -n"),
]
MARK = "@@ next property @@"


def round_model(args, script, seed, text):
    """A work directory of its own for the round and its model written there
    as model.smv, headed by the script and the seed that made it."""
    work = tempfile.mkdtemp(prefix=script + "_", dir=args.out)
    path = os.path.join(work, "model.smv")
    with open(path, "w") as f:
        f.write("-- generated by %s.py, seed %d\n" % (script, seed) + text)
    return work, path


def one_round(args, seed):
    rng = random.Random(seed)
    net = Network(rng)
    nprops = len(net.props)
    work, path = round_model(args, "diff_engines", seed, net.text())
    ltl_path = os.path.join(work, "model_ltl.smv")
    with open(ltl_path, "w") as f:
        f.write("-- generated by diff_engines.py, seed %d\n" % seed + net.text(ltl=True))
    rng = random.Random(seed * 7919 + 1)
    untime = rng.choice(UNTIMINGS)
    got, logs, problems = {}, [], []
    runs = [(n, c, untime) for n, c in ENGINES]
    if untime != "-m timed":
        runs.append(BASELINE + ("-m timed",))
    runs += OTHERS
    runs = [r + (path, VERDICT) for r in runs] + [r + (ltl_path, LTL_VERDICT) for r in LTL_ENGINES]
    for name, cmd, u, model_path, pattern in runs:
        if "{i}" in cmd:
            script = "".join(cmd.format(k=args.depth, i=i) + "\necho %s\n" % MARK for i in range(nprops))
        else:
            script = cmd.format(k=args.depth) + "\n"
        code, out, err = run_korlix(args, pipeline(model_path, u) + script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (name, code, out, err))
        if "{i}" in cmd:
            # A K-zeno check may run on for ever where a violation has no
            # lasso (a clock that grows without bound): past the time limit
            # the properties not reached count as unknown.
            parts = out.split(MARK)
            if code == "timeout":
                parts = parts[:-1] + [""] * (nprops + 1 - len(parts))
                code = 0
            v = [(verdicts(t, pattern) or ["unknown"])[0] for t in parts[:nprops]] if len(parts) >= nprops else []
        else:
            v = verdicts(out, pattern)
        if code != 0 or len(v) != nprops:
            problems.append("%s: status %s, %d verdicts of %d" % (name, code, len(v), nprops))
            continue
        got[name] = v
    if args.spacer:
        got["spacer"] = spacer_verdicts(args, path, nprops, work)
        got["direct"] = [spacer(args, net.horn(i)) for i in range(nprops)]
        # the same clauses through ic3-check's Horn reader: its portfolio and
        # both SMT IC3 modes
        if args.ic3_check:
            for mode in (None, "0", "1"):
                got["horn" + (mode or "")] = [horn_check(args, net.horn(i), mode, work) for i in range(nprops)]
    ltl = {n: got.pop(n) for n, _, _ in LTL_ENGINES if n in got}
    for i in range(nprops):
        held = [n for n, v in got.items() if v[i] == "true"]
        for n, v in ltl.items():
            if v[i].startswith("F") and held:
                problems.append("property %d: G p refuted by %s (%s) but the invariant proved by %s" % (i, n, v[i], held))
        if any(v[i] == "true" for v in ltl.values()) and any(v[i].startswith("F") for v in ltl.values()):
            problems.append("property %d: LTL engines disagree: %s" % (i, {n: v[i] for n, v in ltl.items()}))
    for i in range(nprops):
        vs = {n: v[i] for n, v in got.items()}
        proved = [n for n, v in vs.items() if v == "true"]
        refuted = {n: v for n, v in vs.items() if v.startswith("F")}
        problems += ["property %d: %s answered %s" % (i, n, v) for n, v in vs.items() if v.startswith("error")]
        if proved and refuted:
            problems.append("property %d (untimed %s): proved by %s, refuted by %s" % (i, untime, proved, refuted))
        shortest = vs.get("bmc")
        for n, v in refuted.items():
            if n in ("spacer", "direct", BASELINE[0]) or n.startswith("horn") or n in dict((o[0], 0) for o in OTHERS):
                continue
            size = int(v[1:])
            if shortest and shortest.startswith("F") and size < int(shortest[1:]):
                problems.append("property %d: %s refutes with size %d, BMC's shortest is %s" % (i, n, size, shortest))
            if shortest == "unknown" and size <= args.depth:
                problems.append("property %d: %s refutes with size %d, BMC found none up to %d" %
                                (i, n, size, args.depth))
        for n in BOUNDED:
            if shortest and shortest.startswith("F") and n in vs and vs[n] != shortest:
                problems.append("property %d: BMC refutes with size %s, %s answers %s" % (i, shortest[1:], n, vs[n]))
        # Reachability bounds the moves of each process: a run of BMC's size
        # n <= K moves no process more than n times, so -k K finds it.
        if shortest and shortest.startswith("F") and int(shortest[1:]) <= args.depth and vs.get("reach") == "unknown":
            problems.append("property %d: BMC refutes with size %s, reachability finds nothing up to %d" %
                            (i, shortest[1:], args.depth))
    return end_round(seed, work, problems, logs, got)


def tally_verdicts(tally, verdicts):
    for v in verdicts:
        tally["F" if v.startswith("F") else v if v in tally else "unknown"] += 1


def main():
    def extra(ap):
        ap.add_argument("--spacer", action="store_true", help="also ask z3's Spacer")
        ap.add_argument("--ic3-check", default=os.path.join(TOP, "build", "bin", "ic3-check"),
                        help="with --spacer: ic3-check on the direct Horn clauses ('' to skip)")

    args = parse_args(__doc__, "diff_engines_", ("korlix", os.path.join(TOP, "build", "bin", "korlix")), extra)
    tally = {"true": 0, "F": 0, "unknown": 0}
    findings = run_rounds(args, one_round, lambda got: tally_verdicts(tally, got.get("direct", got.get("ic3", []))))
    return finish(args, findings, "verdicts (direct encoding, else IC3): %d true, %d false, %d unknown" %
                  (tally["true"], tally["F"], tally["unknown"]))


if __name__ == "__main__":
    sys.exit(main())
