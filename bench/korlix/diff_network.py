#!/usr/bin/env python3
"""Differential test of korlix's network semantics against a bounded
unrolling written here and decided by z3.

Each round writes a small network of two or three hybrid processes: a mode
m, one or two clocks with rational rates per mode (now and then a rate
interval, or none, which leaves the clock free while time passes), convex mode invariants, an urgent mode, guarded events with
resets, and groups of events synchronised across two or three processes
(written as a chain of SYNC constraints, so that three-process groups rest
on the closure of the links; a two-process group sometimes with an equality
CONDITION, or as a WEAK synchronisation). The judge reads the model by its
own account of the semantics: a step is

  - a time elapse by one delta >= 0 for all processes together, each clock
    moving by its mode's rate times delta, none while a process is in an
    urgent mode, the modes unchanged;
  - a local event of one process, every other process keeping its state;
  - a synchronised group, every member taking its event together, the
    others keeping their state; a weak pair (CAN_DO x1, x2, x2 telling when
    the second process follows the first's event, x1 the converse) moves
    either event alone when the other process does not follow it, and both
    together when each follows the other;

with every process's invariant in every state (convex, so holding at both
ends of an elapse suffices). z3 unrolls this to the depth and gives the
length of the shortest counterexample of each invariant. Then:

  - korlix's BMC must find a counterexample of exactly that length (on
    global time), and none where z3 finds none;
  - every counterexample korlix prints (BMC, k-induction, IC3) is replayed
    step by step in the judge's semantics: each step is the elapse or the
    move its events name, checked by z3 on the values of the trace (under
    step semantics, -s, a step joins moves of disjoint processes; under
    the untiming with -a the timed and untimed steps alternate too, and a
    counterexample is no shorter than the judge's shortest and no longer
    than twice that less one; in local time each process elapses alone by
    the difference of its own clock, a synchronised group moves at one
    clock value and the last state has every clock equal);
  - a property proved by an engine (k-induction, IC3 over the concrete or
    the abstract system, the local-time reachability, CEGAR) must have no
    counterexample in the unrolling; one refuted by an engine must have one;
  - G p refuted by the K-zeno check (korlix_check_ltl) while an engine
    proves the invariant p and the unrolling has no violation is a finding
    (a run that lets time diverge and violates p violates the invariant);
    its lasso is replayed: every step legal, some state violating p, the
    last state equal to a marked loop start (modes and clocks) and a time
    elapse in the loop that can take a positive delta. The check runs with
    its default bound on time and with the static guesses of its factor
    (-t, and -c with concrete IC3), which must not contradict it;
  - random LTL formulas over the invariants (F p, G F p, p U q, G (p -> X
    q), ...) are checked on the network with a restart event per process
    (back to its initial state, so that lassos abound) by the LTL BMC
    (korlix_check_ltl_bmc, tableau and SBMC) and K-zeno: no formula is
    proved by one and refuted by another, and every LTL BMC lasso replays:
    every step legal, the last state equal to a marked loop start, the run
    that repeats the loop violating the formula (evaluated here on the
    trace's values) and letting a positive delta pass in the loop.

With --scenarios a round also writes a scenario of the network (one MS per
process, the projection of a run that z3 finds, now and then changed, with
random invariants and event conditions) and checks it with
korlix_check_scenario (incremental search, with local invariants, inductive
search over the concrete and the discrete abstraction and over the
predicates of the scenario's conditions), judged by the same
unrolling with a counter per process of the events of its MS done: a
scenario proved unreachable must have no run, one found reachable must have
one, and one with a run of n <= K steps must be found with bound K (a run
of n steps gives no segment more than n local steps).

With --alike the processes p1, p2, p3 are instances of one module (one
random process), now and then with a lock process l whose mode is 0 or
the number k of the process that set it last (l.s<k> synchronised with
an event of p<k>, l.c<k>, holding k, with another one), the way of
Fischer's protocol; half the properties are symmetric in the processes
(mutual exclusion of a mode, one bound on every process's clock). The
engines then take the processes for candidates of a symmetry (IC3 with
implicit abstraction proves the swaps and closes its predicates under
them), which networks of distinct processes never reach.

usage: diff_network.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [-t SECONDS] [-o DIR] [--scenarios |
                       --only-scenarios] [--alike] [--korlix build/bin/korlix]
"""
from fractions import Fraction
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
sys.path.insert(0, HERE)
from diff_engines import fr_smt, fr_smv, lin as cmp, pipeline, round_model, run_korlix, smt, smv  # noqa: E402

# (an engine on an abstraction of the flows, -z, tells a counterexample it
# found there as a candidate: an unknown)
VERDICT = re.compile(r"-- invariant (.*?)  is (true|false, a counter-example of size ([0-9]+) exists|"
                     r"unknown(?:, but a CANDIDATE counter-example of size [0-9]+ exists )?)\n")
RATES = [Fraction(0), Fraction(1), Fraction(1), Fraction(1, 2), Fraction(3, 2), Fraction(2), Fraction(-1),
         Fraction(1, 3), Fraction(5, 2)]

# Formulas are those of diff_engines.py: ("lin", [(coef, var)...], op, c),
# ("and"|"or", [...]), ("not", f), ("imp", f, g); a variable is (process,
# name, primed).
TRUE, FALSE = ("and", []), ("or", [])


class Proc:
    def __init__(self, rng, inst, events, module=None):
        self.inst, self.module = inst, module or inst.upper()
        self.modes = rng.choice([2, 3, 3])
        self.vars = ["x", "y"] if rng.random() < 0.4 else ["x"]
        self.init = {v: Fraction(rng.randint(0, 2)) for v in self.vars}
        m = (inst, "m", False)
        self.inv = []
        for i in range(self.modes):
            for v in self.vars:
                r = rng.random()
                if r < 0.4:
                    c = Fraction(rng.randint(3, 14), 2)
                    self.inv.append(("imp", cmp(m, "=", i), cmp((inst, v, False), "<=", c)))
                elif r < 0.5:
                    self.inv.append(("imp", cmp(m, "=", i), cmp((inst, v, False), ">=", rng.randint(-2, 0))))
        self.rates = {}
        for i in range(self.modes):
            for v in self.vars:
                r = rng.random()
                if r < 0.8:
                    c = rng.choice(RATES)
                    self.rates[i, v] = (c, c)
                elif r < 0.95:
                    lo = rng.choice(RATES)
                    self.rates[i, v] = (lo, lo + rng.choice([Fraction(1, 2), Fraction(1)]))
                # else no flow: the clock is free while time passes
        self.urgent = rng.randrange(1, self.modes) if rng.random() < 0.4 else None
        if self.urgent is not None:
            if rng.random() < 0.7:
                # a clock that would rise there if time could pass
                self.rates[self.urgent, self.vars[0]] = (Fraction(1), Fraction(1))
            else:
                # no flow at all: no time passes, nothing moves the clocks
                for v in self.vars:
                    self.rates.pop((self.urgent, v), None)
        self.events = {}
        for n, e in enumerate(events):
            # mostly a cycle through the modes, so that most modes are reached
            a = n % self.modes if rng.random() < 0.6 else rng.randrange(self.modes)
            b = (a + 1) % self.modes if rng.random() < 0.6 else rng.randrange(self.modes)
            guard = []
            v = (inst, rng.choice(self.vars), False)
            g = rng.random()
            if g < 0.45:
                guard.append(cmp(v, ">=", Fraction(rng.randint(0, 10), 2)))
            elif g < 0.65:
                guard.append(cmp(v, "<=", Fraction(rng.randint(0, 10), 2)))
            elif g < 0.72:
                guard.append(cmp(v, "=", Fraction(rng.randint(1, 8), 2)))
            elif g < 0.8 and len(self.vars) > 1:
                guard.append(cmp((inst, "x", False), rng.choice(["<=", ">="]), rng.randint(-2, 2), (inst, "y", False)))
            resets = {}
            for w in self.vars:
                r = rng.random()
                resets[w] = 0 if r < 0.5 else None if r < 0.9 else (rng.choice([1, 2]) if r < 0.97 else "free")
            self.events[e] = (a, guard, b, resets)

    def step(self, e):
        """Event e as a formula over this process's current and next state."""
        a, guard, b, resets = self.events[e]
        source = [] if a is None else [cmp((self.inst, "m", False), "=", a)]
        parts = source + guard + [cmp((self.inst, "m", True), "=", b)]
        for w, r in resets.items():
            if r == "free":
                continue
            if r is None:
                parts.append(("lin", [(1, (self.inst, w, True)), (-1, (self.inst, w, False))], "=", Fraction(0)))
            else:
                parts.append(cmp((self.inst, w, True), "=", r))
        return ("and", parts)

    def text(self):
        local = lambda v: ("next(%s)" % v[1]) if v[2] else v[1]
        lines = ["MODULE %s" % self.module, "VAR m : 0 .. %d;" % (self.modes - 1)]
        lines += ["    %s : continuous;" % v for v in self.vars]
        lines.append("EVENT %s;" % ", ".join(self.events))
        lines.append("INIT m = 0" + "".join(" & %s = %s" % (v, fr_smv(c)) for v, c in self.init.items()))
        if self.inv:
            lines.append("INVAR " + " & ".join(smv(f, local) for f in self.inv))
        flow = []
        for (i, v), (lo, hi) in sorted(self.rates.items()):
            rate = ("der(%s) = %s" % (v, fr_smv(lo)) if lo == hi else
                    "der(%s) >= %s & der(%s) <= %s" % (v, fr_smv(lo), v, fr_smv(hi)))
            flow.append("(m = %d -> (%s))" % (i, rate))
        if flow:
            lines.append("FLOW " + " & ".join(flow))
        if self.urgent is not None:
            lines.append("URGENT m = %d" % self.urgent)
        for e in self.events:
            lines.append("TRANS EVENT = %s -> %s" % (e, smv(self.step(e), local)))
        return lines


class Lock(Proc):
    """The lock of alike processes p1 .. pn, in the way of Fischer's
    protocol: its mode is 0 (free) or the number k of the process that set
    it last; s<k> sets it to k from any mode (synchronised with an event
    of p<k>), c<k> checks it holds k (synchronised with another event of
    p<k>), f frees it on its own. A clock x that never moves keeps the
    process like the others (every process has a clock)."""

    def __init__(self, n, free):
        self.inst, self.module = "l", "LOCK"
        self.modes, self.vars, self.init = n + 1, ["x"], {"x": Fraction(0)}
        self.inv, self.rates, self.urgent = [], {(i, "x"): (Fraction(0), Fraction(0)) for i in range(n + 1)}, None
        self.events = {}
        for k in range(1, n + 1):
            self.events["s%d" % k] = (None, [], k, {"x": None})
            self.events["c%d" % k] = (k, [], k, {"x": None})
        if free:
            self.events["f"] = (None, [], 0, {"x": None})


class Network:
    def __init__(self, rng, alike=False):
        if alike:
            self.make_alike(rng)
            return
        n = rng.choice([2, 3, 3])
        names = ["p", "q", "r"][:n]
        evnames = {"p": ["a", "b", "c"], "q": ["d", "e", "f"], "r": ["g", "h", "i"]}
        self.procs = [Proc(rng, p, evnames[p][:rng.choice([2, 3])]) for p in names]
        self.by = {p.inst: p for p in self.procs}
        # groups of synchronised events: one event per member, no event in
        # two groups; each group is ("sync", [(proc, event)...], v) with
        # v the variable of a pair's CONDITION v, v (p's v equals q's when
        # they synchronise) or None, or ("weak", [(p, e1), (q, e2)], (x1, x2))
        free = {p.inst: list(p.events) for p in self.procs}
        for p in free.values():
            rng.shuffle(p)
        self.groups = []
        for _ in range(rng.choice([1, 1, 2])):
            avail = [p for p in names if free[p]]
            if len(avail) < 2:
                break
            size = 3 if len(avail) == 3 and rng.random() < 0.5 else 2
            members = rng.sample(avail, size)
            pairs = [(p, free[p].pop()) for p in members]
            r = rng.random()
            if size == 2 and r < 0.25:
                self.groups.append(("sync", pairs, rng.choice(["m", "x"])))
            elif size == 2 and r < 0.5:
                self.groups.append(("weak", pairs, (self.cando(rng, pairs[0][0]), self.cando(rng, pairs[1][0]))))
            else:
                self.groups.append(("sync", pairs, None))
        # now and then an invariant of the main module coupling two processes
        # clocks: a state constraint of the whole network
        self.shared = []
        if rng.random() < 0.25:
            a, b = rng.sample(self.procs, 2)
            self.shared.append(cmp((a.inst, "x", False), "<=", rng.randint(1, 4), (b.inst, "x", False)))
        self.props = []
        for _ in range(rng.randint(2, 4)):
            a = self.atom(rng)
            if rng.random() < 0.3:
                a = ("or", [a, self.atom(rng)])
            self.props.append(a)

    def make_alike(self, rng):
        """Two or three instances p1, p2, p3 of one module (the same
        random process), now and then with a lock that the processes set
        and check by synchronised events, Fischer's protocol's way; half
        the properties are symmetric in the processes (mutual exclusion of
        a mode, a bound on every process's clock), which lets the engines'
        symmetry of alike processes take hold."""
        n = rng.choice([2, 3, 3])
        names = ["p%d" % k for k in range(1, n + 1)]
        events = ["a", "b", "c"][:rng.choice([2, 3])]
        seed = rng.randrange(1 << 30)
        self.procs = [Proc(random.Random(seed), p, events, "P") for p in names]
        self.groups, self.shared = [], []
        if rng.random() < 0.7:
            lock = Lock(n, rng.random() < 0.5)
            self.procs.append(lock)
            setter = rng.choice(events)
            checker = rng.choice([e for e in events if e != setter] + [None])
            for k, p in enumerate(names, 1):
                self.groups.append(("sync", [(p, setter), ("l", "s%d" % k)], None))
                if checker:
                    self.groups.append(("sync", [(p, checker), ("l", "c%d" % k)], None))
        elif rng.random() < 0.5:
            # one group of all processes on the same event
            e = rng.choice(events)
            self.groups.append(("sync", [(p, e) for p in names], None))
        self.by = {p.inst: p for p in self.procs}
        alike = self.procs[:n]
        self.props = []
        for _ in range(rng.randint(2, 4)):
            r = rng.random()
            if r < 0.3:
                k = rng.randrange(alike[0].modes)
                self.props.append(("and", [("not", ("and", [cmp((a.inst, "m", False), "=", k),
                                                           cmp((b.inst, "m", False), "=", k)]))
                                           for i, a in enumerate(alike) for b in alike[i + 1:]]))
            elif r < 0.5:
                v, c = rng.choice(alike[0].vars), Fraction(rng.randint(2, 16), 2)
                self.props.append(("and", [cmp((a.inst, v, False), "<=", c) for a in alike]))
            elif r < 0.6 and len(self.procs) > n:
                # the lock holds only the number of a process in a mode
                k, j = rng.randrange(1, n + 1), rng.randrange(alike[0].modes)
                self.props.append(("imp", cmp(("l", "m", False), "=", k), cmp(("p%d" % k, "m", False), "=", j)))
            else:
                self.props.append(self.atom(rng))

    def cando(self, rng, inst):
        p = self.by[inst]
        r = rng.random()
        if r < 0.3:
            return TRUE
        if r < 0.45:
            return FALSE
        return cmp((inst, "m", False), "=", rng.randrange(p.modes))

    def atom(self, rng):
        p = rng.choice(self.procs)
        v = (p.inst, rng.choice(p.vars), False)
        m = (p.inst, "m", False)
        r = rng.random()
        if p.urgent is not None and r < 0.3:
            # no time passes in the urgent mode
            return ("imp", cmp(m, "=", p.urgent), cmp((p.inst, p.vars[0], False), "<=", Fraction(rng.randint(0, 6), 2)))
        if r < 0.25:
            return cmp(v, "<=", Fraction(rng.randint(2, 16), 2))
        if r < 0.4:
            return cmp(v, ">=", rng.randint(-2, 1))
        if r < 0.6:
            return ("imp", cmp(m, "=", rng.randrange(p.modes)), cmp(v, "<=", Fraction(rng.randint(1, 12), 2)))
        if r < 0.8:
            o = rng.choice([x for x in self.procs if x is not p])
            return cmp(v, rng.choice(["<=", ">="]), rng.randint(-3, 3), (o.inst, rng.choice(o.vars), False))
        o = rng.choice([x for x in self.procs if x is not p])
        return ("not", ("and", [cmp(m, "=", rng.randrange(p.modes)), cmp((o.inst, "m", False), "=", rng.randrange(o.modes))]))

    def text(self, ltl=False):
        """The model with its invariants (with ltl: as G p properties)."""
        lines, written = [], set()
        for p in self.procs:
            if p.module not in written:
                written.add(p.module)
                lines += p.text()
        lines.append("MODULE main")
        lines.append("VAR " + " ".join("%s : %s;" % (p.inst, p.module) for p in self.procs))
        local = lambda v: v[1]
        for kind, pairs, cond in self.groups:
            if kind == "weak":
                (p, e1), (q, e2) = pairs
                lines.append("WEAK %s, %s CAN_DO (%s, %s, %s, %s);" % (p, q, e1, e2, smv(cond[0], local), smv(cond[1], local)))
                continue
            for (p, e1), (q, e2) in zip(pairs, pairs[1:]):
                c = " CONDITION %s, %s" % (cond, cond) if cond else ""
                lines.append("SYNC %s, %s EVENTS %s, %s%s;" % (p, q, e1, e2, c))
        glob = lambda v: "%s.%s" % (v[0], v[1])
        lines += ["INVAR " + smv(f, glob) for f in self.shared]
        lines += [("LTLSPEC G " if ltl else "INVARSPEC ") + smv(f, glob) for f in self.props]
        return "\n".join(lines) + "\n"

    # --- the judge's semantics -------------------------------------------
    def moves(self):
        """Every discrete move: (name, {proc: event}, condition formula),
        the condition over the current state (and the processes that do not
        move keep their state)."""
        synced = {}
        out = []
        for kind, pairs, cond in self.groups:
            for p, e in pairs:
                synced[p, e] = True
            ev = dict(pairs)
            if kind == "sync":
                c = TRUE
                if cond:
                    # CONDITION v, v: the two values are equal when the pair moves
                    (p, _), (q, _) = pairs
                    c = ("lin", [(1, (p, cond, False)), (-1, (q, cond, False))], "=", Fraction(0))
                out.append(("+".join("%s.%s" % pe for pe in pairs), ev, c))
            else:
                (p, e1), (q, e2) = pairs
                # x2 tells when q follows p's e1, x1 when p follows q's e2:
                # each moves alone when the other does not follow it, and
                # both move together only when each follows the other (the
                # pair taken as p's move needs x2, as q's move needs x1)
                out.append(("%s.%s+%s.%s" % (p, e1, q, e2), ev, ("and", [cond[1], cond[0]])))
                out.append(("%s.%s" % (p, e1), {p: e1}, ("not", cond[1])))
                out.append(("%s.%s" % (q, e2), {q: e2}, ("not", cond[0])))
        for p in self.procs:
            for e in p.events:
                if (p.inst, e) not in synced:
                    out.append(("%s.%s" % (p.inst, e), {p.inst: e}, TRUE))
        return out

    def state_vars(self):
        return [(p.inst, v) for p in self.procs for v in ["m"] + p.vars]

    def decls(self, i):
        return "".join("(declare-const %s_%s_%d %s)\n" % (p, v, i, "Int" if v == "m" else "Real")
                       for p, v in self.state_vars()) + "(declare-const delta_%d Real)\n" % i

    def inv(self, i):
        parts = []
        for p in self.procs:
            m = (p.inst, "m", False)
            parts += [cmp(m, ">=", 0), cmp(m, "<=", p.modes - 1)] + p.inv
        return smt(("and", parts + self.shared), namer(i))

    def init(self):
        parts = []
        for p in self.procs:
            parts.append(cmp((p.inst, "m", False), "=", 0))
            parts += [cmp((p.inst, v, False), "=", c) for v, c in p.init.items()]
        return smt(("and", parts), namer(0))

    def elapse(self, i):
        d = "delta_%d" % i
        parts = ["(>= %s 0)" % d]
        for p in self.procs:
            parts += self.proc_elapse(p, i, d)
        return "(and %s)" % " ".join(parts)

    def proc_elapse(self, p, i, d):
        """Process p's part of a time elapse by d from state i: its mode
        kept, no time in its urgent mode, its clocks by their rates."""
        m = "%s_m_%d" % (p.inst, i)
        parts = ["(= %s_m_%d %s)" % (p.inst, i + 1, m)]
        if p.urgent is not None:
            parts.append("(=> (= %s %d) (= %s 0))" % (m, p.urgent, d))
        for (k, v), (lo, hi) in p.rates.items():
            x0, x1 = "%s_%s_%d" % (p.inst, v, i), "%s_%s_%d" % (p.inst, v, i + 1)
            diff = "(- %s %s)" % (x1, x0)
            parts.append("(=> (= %s %d) (and (<= (* %s %s) %s) (<= %s (* %s %s))))" %
                         (m, k, fr_smt(lo), d, diff, diff, fr_smt(hi), d))
        # A clock without a rate in a mode is free while time passes but
        # keeps its value when none does (an urgent mode among others).
        parts += ["(=> (= %s 0) (= %s_%s_%d %s_%s_%d))" % (d, p.inst, v, i + 1, p.inst, v, i) for v in p.vars]
        return parts

    def move(self, i, mv):
        _, ev, cond = mv
        parts = [smt(cond, namer(i))]
        for p in self.procs:
            if p.inst in ev:
                parts.append(smt(p.step(ev[p.inst]), namer(i)))
            else:
                parts += ["(= %s_%s_%d %s_%s_%d)" % (p.inst, v, i + 1, p.inst, v, i) for v in ["m"] + p.vars]
        return "(and %s)" % " ".join(parts)

    def step(self, i):
        return "(or %s %s)" % (self.elapse(i), " ".join(self.move(i, mv) for mv in self.moves()))

    def random_run(self, rng):
        """The moves of a run found by z3 (a time elapse before every move),
        with as many moves as it finds up to a random number; None when the
        network has no move from its initial states."""
        moves = self.moves()
        for n in range(rng.randint(1, 4), 0, -1):
            out = ["(set-logic QF_LIRA)", "(set-option :smt.random_seed %d)" % rng.randint(0, 10 ** 6),
                   self.decls(0), "(assert %s)" % self.init(), "(assert %s)" % self.inv(0)]
            for i in range(2 * n):
                out += [self.decls(i + 1), "(declare-const sel_%d Int)" % i, "(assert %s)" % self.inv(i + 1)]
                if i % 2 == 0:
                    out.append("(assert %s)" % self.elapse(i))
                else:
                    out.append("(assert (or %s))" % " ".join("(and (= sel_%d %d) %s)" % (i, k, self.move(i, mv))
                                                           for k, mv in enumerate(moves)))
            out += ["(check-sat)", "(get-value (%s))" % " ".join("sel_%d" % i for i in range(1, 2 * n, 2))]
            ans = z3("\n".join(out) + "\n", 60)
            if ans and ans[0] == "sat":
                sel = [int(x) for x in re.findall(r"sel_\d+ (\d+)", " ".join(ans))]
                return [moves[k] for k in sel]
        return None

    def bmc_script(self, depth):
        """One z3 script: for each property and each bound k, whether a run
        of k steps reaches a violation."""
        out = ["(set-logic QF_LIRA)", self.decls(0), "(assert %s)" % self.init(), "(assert %s)" % self.inv(0)]
        for k in range(depth + 1):
            if k:
                out += [self.decls(k), "(assert %s)" % self.step(k - 1), "(assert %s)" % self.inv(k)]
            for f in self.props:
                out += ["(push 1)", "(assert (not %s))" % smt(f, namer(k)), "(check-sat)", "(pop 1)"]
        return "\n".join(out) + "\n"


def namer(i):
    return lambda v: "%s_%s_%d" % (v[0], v[1], i + (1 if v[2] else 0))


def z3(script, timeout):
    try:
        p = subprocess.run(["z3", "-in", "-T:%d" % int(timeout)], input=script, capture_output=True, text=True,
                           timeout=timeout + 10)
    except subprocess.TimeoutExpired:
        return None
    return p.stdout.split()


def judge(net, depth, timeout):
    """Per property, the length of the shortest violating run up to depth
    (None: none up to depth, "unknown" when z3 failed)."""
    ans = z3(net.bmc_script(depth), timeout)
    nprops = len(net.props)
    if ans is None or len(ans) != nprops * (depth + 1) or any(a not in ("sat", "unsat") for a in ans):
        return ["unknown"] * nprops
    res = []
    for i in range(nprops):
        ks = [k for k in range(depth + 1) if ans[k * nprops + i] == "sat"]
        res.append(ks[0] if ks else None)
    return res


# --- traces ------------------------------------------------------------------
def parse_value(s):
    s = s.strip()
    if s in ("TRUE", "FALSE"):
        return s == "TRUE"
    m = re.fullmatch(r"(-?)f'(\d+)/(\d+)", s)
    if m:
        return Fraction(int(m.group(2)), int(m.group(3))) * (-1 if m.group(1) else 1)
    m = re.fullmatch(r"-?\d+(/\d+)?", s)
    if m:
        return Fraction(s)
    m = re.fullmatch(r"-?\d+\.\d+", s)
    if m:
        return Fraction(s)
    return s


def parse_traces(out, loops=None):
    """Every trace in the output, in order: a list of (inputs, state) pairs
    of full valuations (a trace prints only what changed since the step
    before, inputs as well as states). With loops a list, the indices of the
    states each trace marks as loop starts are appended to it, one list per
    trace."""
    traces, sections, marks, marked = [], None, [], False
    for line in out.split("\n"):
        if line.startswith("Trace Description"):
            sections = []
            traces.append(sections)
            marks.append([])
            continue
        if sections is None:
            continue
        if line.strip() == "-- Loop starts here":
            marked = True
            continue
        m = re.match(r"  -> (State|Input): \d+\.\d+ <-", line)
        if m:
            if m.group(1) == "State":
                if marked:
                    marks[-1].append(sum(1 for k, _ in sections if k == "State"))
                marked = False
            sections.append((m.group(1), {}))
            continue
        m = re.match(r"    (\S+) = (.*)$", line)
        if m and sections:
            sections[-1][1][m.group(1)] = parse_value(m.group(2))
            continue
        if not line.startswith(" ") and not line.startswith("Trace Type"):
            sections = None
    result = []
    for sections in traces:
        vals, ins, steps = {}, {}, []
        for kind, values in sections:
            if kind == "Input":
                ins.update(values)
            else:
                vals.update(values)
                steps.append((dict(ins), dict(vals)))
        result.append(steps)
    if loops is not None:
        loops.extend(marks)
    return result


def step_checks(net, trace, steps=False):
    """The checks of a trace in the judge's semantics, as (name, formula)
    pairs over the trace's values (asserted by trace_lines): the first
    state is initial, every state satisfies the invariants, each step is
    the move its events name (or the elapse when all are timed, by the
    difference of the time variable when the trace shows it). With steps
    (step semantics, no interleaving) a step may join several moves of
    disjoint processes: every process takes its event or stutters, each
    synchronised group moves whole or not at all. A text in place of the
    list tells why the trace is no run at all."""
    moves = net.moves()
    checks = [("initial state", net.init())]
    for i in range(len(trace)):
        checks.append(("invariant in state %d" % (i + 1), net.inv(i)))
    for i in range(1, len(trace)):
        ins = trace[i][0]
        evs = {p.inst: ins.get("%s.EVENT" % p.inst) for p in net.procs}
        if any(e is None for e in evs.values()):
            return "step %d: events missing: %s" % (i, evs)
        if all(e == "timed" for e in evs.values()):
            # the elapse by the clocks' common delta (every process keeps a clock)
            t0, t1 = trace[i - 1][1].get("%s.time" % net.procs[0].inst), trace[i][1].get("%s.time" % net.procs[0].inst)
            f = net.elapse(i - 1)
            if isinstance(t0, Fraction) and isinstance(t1, Fraction):
                f = "(and %s (= delta_%d %s))" % (f, i - 1, fr_smt(t1 - t0))
            checks.append(("step %d (time elapse)" % i, f))
            continue
        moving = {p: e for p, e in evs.items() if e != "stutter"}
        if not moving:
            # every process stutters: nothing changes
            checks.append(("step %d (stutter)" % i, "(and %s)" % " ".join(
                "(= %s_%s_%d %s_%s_%d)" % (p, v, i, p, v, i - 1) for p, v in net.state_vars())))
            continue
        if steps:
            why = joint_step(net, i, moving)
            if isinstance(why, str):
                return why
            checks.append(why)
            continue
        mv = [m for m in moves if m[1] == moving]
        if not mv or "timed" in moving.values():
            return "step %d: the events %s are no move of the network" % (i, moving)
        checks.append(("step %d (%s)" % (i, mv[0][0]), net.move(i - 1, mv[0])))
    return checks


def joint_step(net, i, moving):
    """Step i of a trace under step semantics as a check: each group's
    members that take its events make one of the group's moves (with its
    condition), the other processes take local events or keep their state;
    a group that moves in a way none of its moves allows, or an elapse
    beside an event, is no step (a text tells which)."""
    if "timed" in moving.values():
        return "step %d: an elapse beside events: %s" % (i, moving)
    left, parts = dict(moving), []
    group_moves = [mv for mv in net.moves() if any(set(mv[1].items()) <= set(pairs) for _, pairs, _ in net.groups)]
    for _, pairs, _ in net.groups:
        taken = {p: e for p, e in pairs if moving.get(p) == e}
        if not taken:
            continue
        mv = [m for m in group_moves if m[1] == taken]
        if not mv:
            return "step %d: the group %s moves in part: %s" % (i, pairs, moving)
        parts.append(smt(mv[0][2], namer(i - 1)))
        for p in taken:
            del left[p]
    synced = {pe for _, pairs, _ in net.groups for pe in pairs}
    if any(pe in synced for pe in left.items()):
        return "step %d: a synchronised event alone: %s" % (i, left)
    for p in net.procs:
        if p.inst in moving:
            parts.append(smt(p.step(moving[p.inst]), namer(i - 1)))
        else:
            parts += ["(= %s_%s_%d %s_%s_%d)" % (p.inst, v, i, p.inst, v, i - 1) for v in ["m"] + p.vars]
    return ("step %d (%s)" % (i, "+".join("%s.%s" % pe for pe in sorted(moving.items()))), "(and %s)" % " ".join(parts))


def trace_lines(net, trace):
    """The declarations of the trace's states with their values asserted,
    or a text telling which value is missing."""
    lines = ["(set-logic QF_LIRA)"]
    for i, (ins, st) in enumerate(trace):
        lines.append(net.decls(i))
        for p, v in net.state_vars():
            key = "%s.%s" % (p, v)
            if key not in st or not isinstance(st[key], Fraction):
                return "state %d: no value of %s" % (i + 1, key)
            lines.append("(assert (= %s_%s_%d %s))" % (p, v, i, fr_smt(st[key])))
    return lines


def decide(lines, checks, timeout):
    """None when z3 finds every check satisfiable on the trace's values,
    else what fails."""
    for name, f in checks:
        lines += ["(push 1)", "(assert %s)" % f, "(check-sat)", "(pop 1)"]
    ans = z3("\n".join(lines) + "\n", timeout)
    if ans is None or len(ans) != len(checks):
        return "z3 failed on the replay: %s" % ans
    bad = [name for (name, _), a in zip(checks, ans) if a != "sat"]
    return ("fails: " + ", ".join(bad)) if bad else None


def replay(net, trace, prop, timeout, steps=False):
    """Checks a counterexample in the judge's semantics: every step legal
    (step_checks), the last state violates the property. Returns None when
    it replays, else what fails."""
    lines, checks = trace_lines(net, trace), step_checks(net, trace, steps)
    for why in (lines, checks):
        if isinstance(why, str):
            return why
    checks.append(("violation in the last state", "(not %s)" % smt(net.props[prop], namer(len(trace) - 1))))
    return decide(lines, checks, timeout)


def alternation(net, trace, local=False):
    """None when the trace's timed and untimed steps alternate (the untiming
    with -a), else the first step that breaks it. In global time a step is
    timed when the first process's event is; in local time each process's
    own moves (its stutters left out) alternate between its elapses and its
    events."""
    if not local:
        ev = "%s.EVENT" % net.procs[0].inst
        kinds = [trace[i][0].get(ev) == "timed" for i in range(1, len(trace))]
        for i in range(1, len(kinds)):
            if kinds[i] == kinds[i - 1]:
                return "steps %d and %d are both %s" % (i, i + 1, "timed" if kinds[i] else "untimed")
        return None
    for p in net.procs:
        ev = "%s.EVENT" % p.inst
        own = [(i, trace[i][0].get(ev) == "timed") for i in range(1, len(trace)) if trace[i][0].get(ev) != "stutter"]
        for (i, a), (j, b) in zip(own, own[1:]):
            if a == b:
                return "process %s: its steps %d and %d are both %s" % (p.inst, i, j, "timed" if a else "untimed")
    return None


def replay_local(net, trace, prop, timeout, alternate=False):
    """Checks a counterexample of the local-time untiming (every process with
    its own clock P.time): the first state initial with every clock at 0,
    the invariants in every state, each step a time elapse of one process
    alone by the difference of its clock (the others keeping their states
    and clocks) or a move of the network in which no clock changes and the
    processes of a synchronised group agree on their clocks, and the last
    state synchronised (every clock equal) and violating the property. With
    alternate (-a) each process's elapses and events alternate."""
    lines = trace_lines(net, trace)
    if isinstance(lines, str):
        return lines
    clock = lambda p, i: "%s_time_%d" % (p, i)
    for i, (_, st) in enumerate(trace):
        for p in net.procs:
            t = st.get("%s.time" % p.inst)
            if not isinstance(t, Fraction):
                return "state %d: no value of %s.time" % (i + 1, p.inst)
            lines += ["(declare-const %s Real)" % clock(p.inst, i), "(assert (= %s %s))" % (clock(p.inst, i), fr_smt(t))]
    if alternate:
        why = alternation(net, trace, local=True)
        if why:
            return why
    keep = lambda p, i: ["(= %s_%s_%d %s_%s_%d)" % (p.inst, v, i, p.inst, v, i - 1) for v in ["m"] + p.vars]
    keep_clock = lambda p, i: "(= %s %s)" % (clock(p.inst, i), clock(p.inst, i - 1))
    checks = [("initial state", "(and %s %s)" % (net.init(), " ".join("(= %s 0)" % clock(p.inst, 0) for p in net.procs)))]
    for i in range(len(trace)):
        checks.append(("invariant in state %d" % (i + 1), net.inv(i)))
    moves = net.moves()
    for i in range(1, len(trace)):
        ins = trace[i][0]
        evs = {p.inst: ins.get("%s.EVENT" % p.inst) for p in net.procs}
        if any(e is None for e in evs.values()):
            return "step %d: events missing: %s" % (i, evs)
        moving = {p: e for p, e in evs.items() if e != "stutter"}
        if "timed" in moving.values():
            if len(moving) > 1:
                return "step %d: a local elapse beside other moves: %s" % (i, moving)
            p = net.by[next(iter(moving))]
            d = "(- %s %s)" % (clock(p.inst, i), clock(p.inst, i - 1))
            parts = ["(>= %s 0)" % d] + net.proc_elapse(p, i - 1, d)
            for o in net.procs:
                if o is not p:
                    parts += keep(o, i) + [keep_clock(o, i)]
            checks.append(("step %d (%s elapses)" % (i, p.inst), "(and %s)" % " ".join(parts)))
            continue
        if not moving:
            parts = [f for p in net.procs for f in keep(p, i) + [keep_clock(p, i)]]
            checks.append(("step %d (stutter)" % i, "(and %s)" % " ".join(parts)))
            continue
        mv = [m for m in moves if m[1] == moving]
        if not mv:
            return "step %d: the events %s are no move of the network" % (i, moving)
        parts = [net.move(i - 1, mv[0])] + [keep_clock(p, i) for p in net.procs]
        members = sorted(moving)
        parts += ["(= %s %s)" % (clock(a, i - 1), clock(b, i - 1)) for a, b in zip(members, members[1:])]
        checks.append(("step %d (%s)" % (i, mv[0][0]), "(and %s)" % " ".join(parts)))
    n = len(trace) - 1
    checks.append(("synchronised last state", "(and %s)" % " ".join(
        "(= %s %s)" % (clock(a.inst, n), clock(b.inst, n)) for a, b in zip(net.procs, net.procs[1:]))))
    checks.append(("violation in the last state", "(not %s)" % smt(net.props[prop], namer(n))))
    return decide(lines, checks, timeout)


# LTL formulas over the network's state formulas: ("ap", f), ("not", l),
# ("and", l, m), ("or", l, m), ("X", l), ("F", l), ("G", l), ("U", l, m).
LTL_TEMPLATES = [("F", 1), ("GF", 1), ("FG", 1), ("U", 2), ("G->F", 2), ("G->X", 2), ("X", 1), ("G|F", 2), ("G", 1)]


def ltl_formula(rng, net):
    """A random LTL formula of the templates over the network's state
    formulas (its invariants), negated now and then."""
    t, n = rng.choice(LTL_TEMPLATES)
    a = [("ap", rng.choice(net.props)) for _ in range(n)]
    l = {"F": lambda: ("F", a[0]), "GF": lambda: ("G", ("F", a[0])), "FG": lambda: ("F", ("G", a[0])),
         "U": lambda: ("U", a[0], a[1]), "G->F": lambda: ("G", ("or", ("not", a[0]), ("F", a[1]))),
         "G->X": lambda: ("G", ("or", ("not", a[0]), ("X", a[1]))), "X": lambda: ("X", a[0]),
         "G|F": lambda: ("or", ("G", a[0]), ("F", a[1])), "G": lambda: ("G", a[0])}[t]()
    return ("not", l) if rng.random() < 0.25 else l


def ltl_smv(l):
    glob = lambda v: "%s.%s" % (v[0], v[1])
    k = l[0]
    if k == "ap":
        return "(%s)" % smv(l[1], glob)
    if k in ("and", "or"):
        return "(%s %s %s)" % (ltl_smv(l[1]), "&" if k == "and" else "|", ltl_smv(l[2]))
    if k == "U":
        return "(%s U %s)" % (ltl_smv(l[1]), ltl_smv(l[2]))
    return "%s%s" % ("!" if k == "not" else k + " ", ltl_smv(l[1]))


def state_holds(f, state):
    """The state formula f on a state's values (a map "p.v" -> Fraction)."""
    k = f[0]
    if k == "lin":
        lhs = sum(coef * state["%s.%s" % (v[0], v[1])] for coef, v in f[1])
        return {"<=": lhs <= f[3], ">=": lhs >= f[3], "=": lhs == f[3], "!=": lhs != f[3], "<": lhs < f[3],
                ">": lhs > f[3]}[f[2]]
    if k == "and":
        return all(state_holds(g, state) for g in f[1])
    if k == "or":
        return any(state_holds(g, state) for g in f[1])
    if k == "not":
        return not state_holds(f[1], state)
    return not state_holds(f[1], state) or state_holds(f[2], state)


def ltl_on_lasso(l, states, j):
    """Whether the run states[0 .. n-1] followed forever by states[j .. n-1]
    (n = len(states), the last state of a trace being the loop's return to
    state j, left out) satisfies l at its start: each subformula's truth at
    every position, the untils as least fixpoints along the successors."""
    n = len(states)
    succ = [i + 1 if i + 1 < n else j for i in range(n)]

    def at(l):
        k = l[0]
        if k == "ap":
            return [state_holds(l[1], st) for st in states]
        if k == "not":
            return [not v for v in at(l[1])]
        if k in ("and", "or"):
            a, b = at(l[1]), at(l[2])
            return [(x and y) if k == "and" else (x or y) for x, y in zip(a, b)]
        if k == "X":
            a = at(l[1])
            return [a[succ[i]] for i in range(n)]
        if k == "G":
            return [not v for v in at(("F", ("not", l[1])))]
        a, b = ([True] * n, at(l[1])) if k == "F" else (at(l[1]), at(l[2]))
        u = [False] * n
        for _ in range(n):
            u = [b[i] or (a[i] and u[succ[i]]) for i in range(n)]
        return u

    return at(l)[0]


def replay_lasso(net, trace, starts, formula, timeout):
    """Checks a lasso counterexample of the LTL formula (from the K-zeno
    check or the LTL BMC): every step legal, and the last state closes the
    loop on one of the marked loop starts (the same modes and the same
    clocks) such that the run that repeats the loop violates the formula
    and has a time elapse in the loop that can take a positive delta (a
    loop in which no time passes is a Zeno run, which both checks exclude;
    an elapse's delta, when the trace shows it, is the one taken)."""
    lines, checks = trace_lines(net, trace), step_checks(net, trace)
    for why in (lines, checks):
        if isinstance(why, str):
            return why
    n = len(trace) - 1
    last = trace[n][1]
    same = [j for j in starts if j < n and all(
        trace[j][1].get("%s.%s" % pv) == last.get("%s.%s" % pv) for pv in net.state_vars())]
    if not same:
        return "no loop: the last state equals no marked loop start (%s)" % starts
    states = [st for _, st in trace[:n]]
    violating = [j for j in same if not ltl_on_lasso(formula, states, j)]
    if not violating:
        return "the formula holds on the lasso of every loop start (%s)" % same
    timed = lambda i: all(trace[i][0].get("%s.EVENT" % p.inst) == "timed" for p in net.procs)

    def elapse(i):
        shown = {trace[i][0].get("%s.delta" % p.inst) for p in net.procs} - {None}
        if len(shown) > 1:
            return "false"
        d = "(= delta_%d %s)" % (i - 1, fr_smt(shown.pop())) if shown else "true"
        return "(and %s %s (> delta_%d 0))" % (net.elapse(i - 1), d, i - 1)

    loops = []
    for j in violating:
        elapses = [elapse(i) for i in range(j + 1, n + 1) if timed(i)]
        loops.append("(or %s)" % " ".join(elapses) if elapses else "false")
    checks.append(("time passing in the loop", "(or %s)" % " ".join(loops)))
    return decide(lines, checks, timeout)


# --- korlix -------------------------------------------------------------------
# (name, command, untiming, options of the synchronous and of the monolithic
# step, what is checked of a counterexample: "shortest" replayed, of the
# judge's shortest length; "replay" replayed; "le" no longer than the
# judge's shortest (several processes move in one step); "steps" replayed
# under step semantics and no longer than the judge's shortest; "alt"
# replayed with its timed and untimed steps alternating (-a), between the
# judge's shortest and twice that less one; "local" replayed in local time
# (each process elapsing alone, "local-a" with each process's elapses and
# events alternating), no shorter than the judge's shortest (a global run
# needs no more elapses than a local one has); "" the verdict only). Every
# engine's verdicts are compared with the judge's.
ENGINES = [
    ("bmc", "korlix_check_invar_bmc -k {k}", "-m timed", "", "", "shortest"),
    ("bmc-d", "korlix_check_invar_bmc -k {k}", "-m timed -d", "", "", "shortest"),
    ("bmc-n", "korlix_check_invar_bmc -k {k}", "-m timed -n", "", "", "le"),
    ("bmc-r", "korlix_check_invar_bmc -k {k}", "-m timed", "-r", "", "shortest"),
    ("bmc-disj", "korlix_check_invar_bmc -k {k}", "-m timed", "", "-d", "shortest"),
    ("bmc-s", "korlix_check_invar_bmc -k {k}", "-m timed", "-s", "", "steps"),
    ("bmc-alt", "korlix_check_invar_bmc -k {k} -a", "-m timed", "", "", ""),
    ("bmc-b", "korlix_check_invar_bmc -k {k} -b", "-m timed", "", "", ""),
    ("bmc-at", "korlix_check_invar_bmc -k {k}", "-m timed -a", "", "", "alt"),
    ("ind", "korlix_check_invar_bmc -k {k} -i", "-m timed", "", "", "replay"),
    ("ind-d", "korlix_check_invar_bmc -k {k} -i -s both", "-m timed -d", "", "-d", "replay"),
    ("ic3c", "korlix_check_invar_ic3 -c", "-m timed", "", "", "replay"),
    ("ic3", "korlix_check_invar_ic3", "-m timed", "", "", "replay"),
    ("ic3-d", "korlix_check_invar_ic3", "-m timed -d", "-r", "-d", "replay"),
    ("ic3-ts", "korlix_check_invar_ic3", "-m timestamps", "", "", "local"),
    ("ic3c-ts", "korlix_check_invar_ic3 -c", "-m timestamps", "", "", "local"),
    ("bmc-ts", "korlix_check_invar_bmc -k {k}", "-m timestamps", "", "", "local"),
    ("ind-ts", "korlix_check_invar_bmc -k {k} -i", "-m timestamps -a", "", "", "local-a"),
    ("reach", "korlix_check_reachability_incr -k {k}", "-m timestamps", "", "", ""),
    ("cegar", "korlix_check_invar_bmc_cegarwa -k {k}", "-m timed", "", "", ""),
    ("cegar-ts", "korlix_check_invar_bmc_cegarwa -k {k}", "-m timestamps", "", "", ""),
    # (the time-aware relational abstraction of the flows: its proofs hold
    # of the network, its counterexamples are candidates)
    ("ic3-z", "korlix_check_invar_ic3", "-m timed -z 1,2,1", "", "", ""),
    ("ind-z", "korlix_check_invar_bmc -k {k} -i", "-m timed -z 1,2,1", "", "", ""),
    # (z3 as the outside solver; an unknown ends the command's list, so one
    # property per command)
    ("nl", "set Z3_PATH z3\nset Z3_FILE_NAME_PATH nl_query\nkorlix_check_invar_nonlinear -k {k} -n {i} -s z3nlsat",
     "-m timed", "", "", "shortest"),
]


class Scenario:
    """A scenario of the network: one MS per process, the projection of a
    random sequence of moves (so that synchronised events line up), with
    random invariants between the events and conditions on them; now and
    then one MS loses or swaps events of its own (local ones, so the
    synchronisations stay covered)."""

    def __init__(self, rng, net):
        self.net = net
        moves = net.moves()
        self.ms = {p.inst: [] for p in net.procs}
        for _, ev, _ in net.random_run(rng) or [rng.choice(moves) for _ in range(rng.randint(1, 3))]:
            for p, e in ev.items():
                self.ms[p].append(e)
        synced = {(p, e) for _, pairs, _ in net.groups for p, e in pairs}
        for p in net.procs:
            evs = self.ms[p.inst]
            if evs and rng.random() < 0.1 and all((p.inst, e) not in synced for e in evs):
                rng.shuffle(evs)
            if rng.random() < 0.1:
                evs.append(rng.choice([e for e in p.events if (p.inst, e) not in synced] or [None]))
                if evs[-1] is None:
                    evs.pop()
        # per process: invariants 0..n (state formulas), event conditions and
        # next-event conditions (over the current and the next state)
        self.inv, self.cond, self.ncond = {}, {}, {}
        for p in net.procs:
            n = len(self.ms[p.inst])
            self.inv[p.inst] = [self.state_formula(rng, p) for _ in range(n + 1)]
            self.cond[p.inst] = [self.step_formula(rng, p) for _ in range(n)]
            self.ncond[p.inst] = [self.step_formula(rng, p) for _ in range(n)]

    def state_formula(self, rng, p):
        r = rng.random()
        v = (p.inst, rng.choice(p.vars), False)
        if r < 0.8:
            return TRUE
        if r < 0.88:
            return cmp(v, "<=", Fraction(rng.randint(1, 12), 2))
        if r < 0.94:
            return cmp(v, ">=", Fraction(rng.randint(0, 6), 2))
        return ("not", cmp((p.inst, "m", False), "=", rng.randrange(p.modes)))

    def step_formula(self, rng, p):
        r = rng.random()
        v = rng.choice(p.vars)
        if r < 0.8:
            return TRUE
        if r < 0.88:
            return cmp((p.inst, v, True), "<=", Fraction(rng.randint(0, 10), 2))
        if r < 0.94:
            return cmp((p.inst, v, False), ">=", Fraction(rng.randint(0, 8), 2))
        return cmp((p.inst, "m", True), "=", rng.randrange(p.modes))

    def text(self):
        local = lambda v: ("next(%s)" % v[1]) if v[2] else v[1]
        out = []
        for p in self.net.procs:
            i = p.inst
            body = "INVAR %s" % smv(self.inv[i][0], local)
            for k, e in enumerate(self.ms[i]):
                body += ";\n  { EVENT := %s; EVENT_CONDITION := %s }; NEXT_EVENT_CONDITION %s;\n  INVAR %s" % (
                    e, smv(self.cond[i][k], local), smv(self.ncond[i][k], local), smv(self.inv[i][k + 1], local))
            out.append("MS NAME %s_ms {\n  %s\n} IN %s" % (i, body, i))
        out.append("MSC NAME c { %s };" % " && ".join("%s_ms" % p.inst for p in self.net.procs))
        out.append("ESMC NAME e { TRUE; c; TRUE }")
        return "\n".join(out) + "\n"

    def feasibility_script(self, depth):
        """One z3 script: for each length, whether a run of that many steps
        performs every MS: pos_p counts the events of p's MS done; a local
        event may advance it or not, a synchronised group advances all its
        members; the MS invariant of the current segment holds in every
        state."""
        net = self.net

        def decls(i):
            return net.decls(i) + "".join("(declare-const pos_%s_%d Int)\n" % (p.inst, i) for p in net.procs)

        def state(i):
            parts = [net.inv(i)]
            for p in net.procs:
                n = len(self.ms[p.inst])
                parts.append("(<= 0 pos_%s_%d %d)" % (p.inst, i, n))
                parts += ["(=> (= pos_%s_%d %d) %s)" % (p.inst, i, k, smt(f, namer(i)))
                          for k, f in enumerate(self.inv[p.inst])]
            return "(and %s)" % " ".join(parts)

        def keep(p, i):
            return "(= pos_%s_%d pos_%s_%d)" % (p, i + 1, p, i)

        def advance(p, e, i):
            opts = ["(and (= pos_%s_%d %d) (= pos_%s_%d %d) %s %s)" % (
                p, i, k, p, i + 1, k + 1, smt(self.cond[p][k], namer(i)), smt(self.ncond[p][k], namer(i)))
                for k, f in enumerate(self.ms[p]) if f == e]
            return "(or %s)" % " ".join(opts) if opts else "false"

        def step(i):
            options = ["(and %s %s)" % (net.elapse(i), " ".join(keep(p.inst, i) for p in net.procs))]
            for mv in net.moves():
                _, ev, _ = mv
                parts = [net.move(i, mv)]
                for p in net.procs:
                    if p.inst not in ev:
                        parts.append(keep(p.inst, i))
                    elif len(ev) == 1:
                        parts.append("(or %s %s)" % (keep(p.inst, i), advance(p.inst, ev[p.inst], i)))
                    else:
                        parts.append(advance(p.inst, ev[p.inst], i))
                options.append("(and %s)" % " ".join(parts))
            return "(or %s)" % " ".join(options)

        done = lambda i: "(and %s)" % " ".join("(= pos_%s_%d %d)" % (p.inst, i, len(self.ms[p.inst])) for p in net.procs)
        out = ["(set-logic QF_LIRA)", decls(0), "(assert %s)" % net.init(), "(assert %s)" % state(0)]
        out += ["(assert (and %s))" % " ".join("(= pos_%s_0 0)" % p.inst for p in net.procs)]
        for k in range(depth + 1):
            if k:
                out += [decls(k), "(assert %s)" % step(k - 1), "(assert %s)" % state(k)]
            out += ["(push 1)", "(assert %s)" % done(k), "(check-sat)", "(pop 1)"]
        return "\n".join(out) + "\n"

    def shortest(self, depth, timeout):
        ans = z3(self.feasibility_script(depth), timeout)
        if ans is None or len(ans) != depth + 1 or any(a not in ("sat", "unsat") for a in ans):
            return "unknown"
        ks = [k for k, a in enumerate(ans) if a == "sat"]
        return ks[0] if ks else None


# (the inductive search over the concrete system tells a reachable scenario
# without its local steps)
SCENARIO = re.compile(r"-- (The scenario is reachable with k local steps (\d+)|The scenario is reachable!|"
                      r"The scenario is unreachable!|The inductive step failed up to the max bound!|"
                      r"The scenario is feasible in the abstraction!)")
# korlix_check_scenario's searches: the incremental one (every segment one
# local step more per call) and the inductive one over the concrete system
SCENARIO_CHECKS = [("scn", "-k {k}"), ("scn-a", "-k {k} -i"), ("scn-l", "-k {k} -l"), ("scn-ld", "-k {k} -l -z discrete"),
                   ("scn-lm", "-k {k} -l -z msc_pred")]


def scenario_round(args, net, rng, work, logs, problems, got):
    """Checks a random scenario of the network with korlix_check_scenario
    and compares with the judge's bounded search: a scenario korlix finds
    reachable must have a run (searched to a depth that covers its local
    steps), one it proves unreachable must have none, and one with a run of
    n steps must be found by the incremental search with bound n."""
    sc = Scenario(rng, net)
    path = os.path.join(work, "scenario.scn")
    with open(path, "w") as f:
        f.write(sc.text())
    with open(os.path.join(work, "scenario.smt2"), "w") as f:
        f.write(sc.feasibility_script(args.depth))
    j = sc.shortest(args.depth, args.timeout)
    got["scenario-judge"] = [j]
    nseg = sum(len(v) + 1 for v in sc.ms.values())
    for name, opts in SCENARIO_CHECKS:
        script = ("reset\nset daggifier_enabled 0\nkorlix_read_model -i model.smv\nkorlix_compile_model\n"
                  "korlix_untime_network -m timestamps\nkorlix_check_scenario -s scenario.scn %s\n" %
                  opts.format(k=args.depth))
        code, out, err = run_korlix(args, script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (name, code, out, err))
        m = SCENARIO.search(err + out)
        if code != 0 or ("No counterexample found for the scenario" not in err + out and not m):
            problems.append("scenario %s: status %s, no verdict" % (name, code))
            continue
        v = ("undecided" if not m else "reachable" if m.group(2) or m.group(1) == "The scenario is reachable!" else
             "unreachable" if "unreachable" in m.group(1) else "undecided")
        got[name] = [v]
        if v == "unreachable" and isinstance(j, int):
            problems.append("scenario %s: unreachable, the judge performs it in %d steps" % (name, j))
        if v == "reachable" and j is None:
            # a run whose segments take at most k local steps has at most
            # (segments) * (k + 1) steps; look that far before reporting
            # (an answer without its local steps: as far as the judge looks)
            k = int(m.group(2)) if m.group(2) else None
            far = min(nseg * (k + 1), 3 * args.depth) if k is not None else 3 * args.depth
            jf = sc.shortest(far, args.timeout * 3) if far > args.depth else None
            if jf is None:
                problems.append("scenario %s: reachable%s, the judge finds no run up to %d" %
                                (name, "" if k is None else " with %d local steps" % k, max(far, args.depth)))
        if v == "undecided" and name == "scn" and isinstance(j, int) and j <= args.depth:
            problems.append("scenario %s: nothing found with bound %d, the judge performs it in %d steps" %
                            (name, args.depth, j))


LTL_VERDICT = re.compile(r"-- LTL specification .*  is (true|false|unknown)")
# K-zeno with the default bound on time and with the static guesses of
# its factor (from the bounds of the invariants and guards, and from the
# constants alone, with concrete IC3)
LTL_CHECKS = [("ltl", ""), ("ltl-t", " -t"), ("ltl-ci", " -c -i")]
MARK = "@@ next property @@"


def ltl_round(args, net, work, logs, problems, got):
    """G p over the runs in which time diverges (the K-zeno check): refuted,
    the invariant p must fail too, so an invariant that some engine proved
    and the judge does not violate up to the depth makes it a finding."""
    path = os.path.join(work, "model_ltl.smv")
    with open(path, "w") as f:
        f.write(net.text(ltl=True))
    nprops = len(net.props)
    for key, opts in LTL_CHECKS:
        # (one property per command: a check that reaches its bound prints no verdict)
        script = "".join("korlix_check_ltl -k %d -n %d%s\necho %s\n" % (args.depth, i, opts, MARK) for i in range(nprops))
        code, out, err = run_korlix(args, pipeline(path, "-m timed -d") + script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (key, code, out, err))
        parts = out.split(MARK)
        if code == "timeout":
            parts = parts[:-1] + [""] * (nprops + 1 - len(parts))
        elif code != 0 or len(parts) < nprops:
            problems.append("%s: status %s" % (key, code))
            continue
        v = [(LTL_VERDICT.findall(t) or ["unknown"])[0] for t in parts[:nprops]]
        got[key] = v
        for i, a in enumerate(v):
            if a == "false":
                starts = []
                traces = parse_traces(parts[i], starts)
                if not traces:
                    problems.append("property %d: G p refuted by %s with no counterexample" % (i, key))
                else:
                    why = replay_lasso(net, traces[0], starts[0], ("G", ("ap", net.props[i])), args.timeout)
                    got["lassos"] = got.get("lassos", 0) + 1
                    if why:
                        problems.append("property %d: the lasso of %s does not replay: %s" % (i, key, why))
            proved = [n for n, w in got.items() if n not in ("judge", "replayed", "replayed-alt", "replayed-local",
                                                             "lassos") and not n.startswith("ltl") and w[i] == "true"]
            if a == "false" and got["judge"][i] is None and proved:
                problems.append("property %d: G p refuted by %s, the invariant proved by %s" % (i, key, proved))
            # (the checks differ in their bound on time only: they agree)
            if {a, got.get("ltl", v)[i]} == {"true", "false"}:
                problems.append("property %d: G p is %s by %s and %s by ltl" % (i, a, key, got["ltl"][i]))


# The LTL BMC (tableau and SBMC) on the network without a time variable,
# and the K-zeno check on the same formulas.
LTL_BMC_CHECKS = [("ltlbmc", "korlix_check_ltl_bmc -k {k} -n {i}", "-m timed -n"),
                  ("ltlsbmc", "korlix_check_ltl_bmc -k {k} -n {i} -t sbmc", "-m timed -n"),
                  ("ltl-kz", "korlix_check_ltl -k {k} -n {i}", "-m timed -d")]


def with_restarts(net):
    """A copy of the network in which every process may also go back to its
    initial state by a local event of its own (z_<module>): random networks
    seldom return to a state they left (a clock that is never reset), so
    that lassos, and runs in which time diverges, are few without it."""
    import copy
    net = copy.deepcopy(net)
    for p in net.procs:
        p.events["z_" + p.module.lower()] = (None, [], 0, {v: int(c) for v, c in p.init.items()})
    return net


def ltl_bmc_round(args, net, rng, work, logs, problems, got):
    """LTL formulas over the network's invariants, on the network with
    restarts: every lasso the LTL BMC prints is replayed (replay_lasso),
    and no formula is refuted by one check and proved by K-zeno."""
    net = with_restarts(net)
    formulas = [ltl_formula(rng, net) for _ in range(3)]
    text = [l for l in net.text().split("\n") if not l.startswith("INVARSPEC")]
    path = os.path.join(work, "model_ltl_bmc.smv")
    with open(path, "w") as f:
        f.write("\n".join(text) + "".join("LTLSPEC %s\n" % ltl_smv(l) for l in formulas))
    verdicts = {}
    for key, cmd, untime in LTL_BMC_CHECKS:
        script = "".join(cmd.format(k=args.depth, i=i) + "\necho %s\n" % MARK for i in range(len(formulas)))
        code, out, err = run_korlix(args, pipeline(path, untime) + script, work)
        logs.append("=== %s (status %s)\n%s\n%s" % (key, code, out, err))
        parts = out.split(MARK)
        if code == "timeout":
            parts = parts[:-1] + [""] * (len(formulas) + 1 - len(parts))
        elif code != 0 or len(parts) < len(formulas) or "rror" in err:
            problems.append("%s: status %s" % (key, code))
            continue
        v = verdicts[key] = [(LTL_VERDICT.findall(t) or ["unknown"])[0] for t in parts[: len(formulas)]]
        for i, a in enumerate(v):
            if a != "false" or key == "ltl-kz":
                continue
            starts = []
            traces = parse_traces(parts[i], starts)
            if not traces:
                problems.append("LTL %d: refuted by %s with no counterexample" % (i, key))
                continue
            why = replay_lasso(net, traces[0], starts[0], formulas[i], args.timeout)
            got["ltl-lassos"] = got.get("ltl-lassos", 0) + 1
            if why:
                problems.append("LTL %d (%s): the lasso of %s does not replay: %s" % (i, ltl_smv(formulas[i]), key, why))
    for i in range(len(formulas)):
        said = {key: v[i] for key, v in verdicts.items()}
        if "true" in said.values() and "false" in said.values():
            problems.append("LTL %d (%s): %s" % (i, ltl_smv(formulas[i]), said))


def one_round(args, seed):
    rng = random.Random(seed)
    net = Network(rng, args.alike)
    nprops = len(net.props)
    work, path = round_model(args, "diff_network", seed, net.text())
    with open(os.path.join(work, "judge.smt2"), "w") as f:
        f.write(net.bmc_script(args.depth))
    shortest = [] if args.only_scenarios else judge(net, args.depth, args.timeout)
    got, logs, problems = {"judge": shortest}, [], []
    for name, cmd, untime, a2s, n2m, check in [] if args.only_scenarios else ENGINES:
        if name == "reach" and any(g[0] == "weak" for g in net.groups):
            continue  # (incremental reachability refuses weak synchronisations)
        if "timestamps" in untime and net.shared:
            continue  # (local time refuses constraints of the main module)
        if "timestamps" in untime and "-a" in untime.split() and any(g[0] == "weak" for g in net.groups):
            continue  # (local time's alternation refuses weak synchronisations)
        script = "".join(cmd.format(k=args.depth, i=i) + "\n" for i in range(nprops if "{i}" in cmd else 1))
        code, out, err = run_korlix(args, pipeline(path, untime, a2s, n2m) + script, work)
        logs.append("=== %s (%s, status %s)\n%s\n%s" % (name, untime, code, out, err))
        found = VERDICT.findall(out)
        if code != 0 or len(found) != nprops:
            problems.append("%s: status %s, %d verdicts of %d" % (name, code, len(found), nprops))
            continue
        v = ["F" + s if s else t.split(",")[0] for _, t, s in found]
        got[name] = v
        traces = parse_traces(out)
        ti = 0
        for i, a in enumerate(v):
            j = shortest[i]
            if a.startswith("F"):
                size = int(a[1:])
                if check in ("shortest", "replay", "steps", "alt", "local", "local-a"):
                    if ti >= len(traces):
                        problems.append("property %d: %s prints no counterexample" % (i, name))
                    else:
                        if len(traces[ti]) != size + 1:
                            problems.append("property %d: %s's trace has %d states for size %d" %
                                            (i, name, len(traces[ti]), size))
                        if check.startswith("local"):
                            why = replay_local(net, traces[ti], i, args.timeout, check == "local-a")
                        else:
                            why = (check == "alt" and alternation(net, traces[ti]) or
                                   replay(net, traces[ti], i, args.timeout, check == "steps"))
                        got["replayed"] = got.get("replayed", 0) + 1
                        if check in ("alt", "local", "local-a"):
                            kind = "replayed-alt" if check == "alt" else "replayed-local"
                            got[kind] = got.get(kind, 0) + 1
                        if why:
                            problems.append("property %d: %s's counterexample does not replay: %s" % (i, name, why))
                if ti < len(traces):
                    ti += 1
                # (under step semantics a step moves each process at most
                # once: a run of n steps interleaves into n * processes)
                if j is None and size * (len(net.procs) if check == "steps" else 1) <= args.depth:
                    problems.append("property %d: %s refutes with size %d, the judge finds none up to %d" %
                                    (i, name, size, args.depth))
                if isinstance(j, int) and (size != j if check == "shortest" else size > j if check in ("le", "steps") else False):
                    problems.append("property %d: %s refutes with size %d, the judge's shortest is %d" % (i, name, size, j))
                if isinstance(j, int) and check == "alt" and not j <= size <= max(0, 2 * j - 1):
                    # (a run of j steps alternates once zero elapses part its
                    # consecutive moves and its consecutive elapses are joined)
                    problems.append("property %d: %s refutes with size %d, the judge's shortest is %d (alternating: "
                                    "%d to %d)" % (i, name, size, j, j, max(0, 2 * j - 1)))
                if isinstance(j, int) and check in ("replay", "local", "local-a") and size < j:
                    problems.append("property %d: %s refutes with size %d, shorter than the judge's shortest %d" %
                                    (i, name, size, j))
            elif a == "true":
                if isinstance(j, int):
                    problems.append("property %d: proved by %s, the judge violates it in %d steps" % (i, name, j))
            elif isinstance(j, int) and (check in ("shortest", "le", "steps") or
                                         check == "alt" and 2 * j - 1 <= args.depth):
                problems.append("property %d: %s finds nothing up to %d, the judge violates it in %d steps" %
                                (i, name, args.depth, j))
    ltl_round(args, net, work, logs, problems, got)
    ltl_bmc_round(args, net, random.Random(seed * 17 + 3), work, logs, problems, got)
    if args.scenarios and not any(g[0] == "weak" for g in net.groups) and not net.shared:
        scenario_round(args, net, random.Random(seed * 31 + 7), work, logs, problems, got)
    return end_round(seed, work, problems, logs, got)


def main():
    def extra(ap):
        ap.add_argument("--scenarios", action="store_true", help="also check a random scenario per round")
        ap.add_argument("--only-scenarios", action="store_true", help="check the scenarios alone")
        ap.add_argument("--alike", action="store_true",
                        help="networks of alike processes (one module), with a lock now and then")

    args = parse_args(__doc__, "diff_network_", ("korlix", os.path.join(TOP, "build", "bin", "korlix")), extra)
    args.scenarios = args.scenarios or args.only_scenarios
    tally = {"judge-false": 0, "judge-none": 0, "compared": 0, "replayed": 0, "replayed-alt": 0,
             "replayed-local": 0, "lassos": 0, "ltl-lassos": 0, "scenarios": 0, "scenario-run": 0,
             "scenario-none": 0}

    def count(got):
        for j in got.get("judge", []):
            tally["judge-false" if isinstance(j, int) else "judge-none"] += 1
        tally["compared"] += sum(len(v) for n, v in got.items() if n not in ("judge", "replayed", "replayed-alt",
                                                                           "replayed-local", "lassos", "ltl-lassos") and
                                 not n.startswith("sc"))
        for k in ("replayed", "replayed-alt", "replayed-local"):
            tally[k] += got.get(k, 0)
        tally["lassos"] += got.get("lassos", 0)
        tally["ltl-lassos"] += got.get("ltl-lassos", 0)
        for n, v in got.items():
            if n.startswith("scn"):
                tally["scenarios"] += 1
                tally[v[0]] = tally.get(v[0], 0) + 1
        for j in got.get("scenario-judge", []):
            tally["scenario-run" if isinstance(j, int) else "scenario-none"] += 1

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "%d engine verdicts compared, %d counterexamples (%d alternating, %d in local time), %d K-zeno lassos "
                  "and %d LTL BMC lassos replayed; judge: %d violated, "
                  "%d none up to the depth; %d scenario verdicts (%d reachable, %d unreachable, %d undecided) on %d "
                  "scenarios the judge performs and %d it does not" % (
                      tally["compared"], tally["replayed"], tally["replayed-alt"], tally["replayed-local"], tally["lassos"], tally["ltl-lassos"], tally["judge-false"], tally["judge-none"],
                      tally["scenarios"], tally.get("reachable", 0), tally.get("unreachable", 0),
                      tally.get("undecided", 0), tally["scenario-run"], tally["scenario-none"]))


if __name__ == "__main__":
    sys.exit(main())
