#!/usr/bin/env python3
"""Differential test of vamor's finite-state engines on random SMV models.

usage: diff_smv.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS] [-k BOUND]
                   [--vamor build/bin/vamor] [-o DIR] [--extended]

Each round writes a small random model: two to four state variables
(booleans, ranges 0..N, enumerations, unsigned words of two bits), now and
then an input, a DEFINE, ASSIGN with deterministic, case and set-valued
next values (some variables left free), and sometimes INIT, INVAR, TRANS and
FAIRNESS constraints, and in a quarter of the rounds one or two COMPASSION
pairs; then invariants, LTL properties (in a third of the rounds with the
past-time operators Y, Z, H, O, S and T over state formulas) and (without
compassion) CTL properties over it. The judge is an explicit
enumeration of the model's states written here from the same random
choices, independent of vamor: invariants over the reachable states, LTL
over the fair infinite paths (justice and compassion both: a Streett
search over the strongly connected parts), CTL by its fixpoints at the
initial states (under FAIRNESS its path quantifiers range over the fair
paths, and the initial states without one do not count). A property with past operators is judged on the model with
a monitor variable per past subformula, and its counterexamples are
lifted to that product by running the monitors along them.

vamor checks every property with the BDD engine (check_invar with each of
its strategies, check_ltlspec, check_ctlspec) and with the SAT engines
(check_invar_bmc classic and een-sorensson, check_invar_bmc_inc dual,
zigzag and falsification, check_ltlspec_bmc, check_ltlspec_bmc_inc,
check_ltlspec_sbmc_inc with and without the completeness check,
check_ltlspec_sbmc; SBMC stops on compassion as it says and is not run
then); the LTL properties without
past operators go once more, written in PSL (always, eventually!, next!,
until!, release as the dual of until!), through check_pslspec and its
three bounded kin. A verdict that
contradicts the judge is a finding (the bounded engines may only leave a
property open, or find no counterexample of a true one), and so is every
counterexample that does not replay on the judge's model: its first state
initial, each step a transition under the inputs shown, the invariant false
at its end, or a lasso through a fair loop on which the LTL property is
false. The bounded LTL engines are judged only on models without reachable
deadlock states, and so is CTL without FAIRNESS: on finite paths the bounded engines answer
what the BDD engine, which counts infinite paths only, does not, and the
BDD engine's CTL operators range over the states with an infinite path.
Last, the model that write_flat_model prints, and the one that
write_boolean_model prints, are read back and checked by the BDD engine,
whose verdicts must be the judge's again.

With --extended a round adds (drawn from a generator of its own, so that
the rounds without it stay as they were): a frozen variable now and then
(FROZENVAR, kept by every step), JUSTICE written for FAIRNESS, CTL with
the bounded operators EBF, ABF, EBG, ABG, E[. BU m..n .] and A[. BU m..n .]
also on models with deadlocks (the judge takes the BDD engine's view: the
path quantifiers range over the fair states, those with an infinite fair
path, and ex, eu, eg and the bounded operators are restricted to them),
LTL properties whose past operators hold future ones (judged by the
tableau with a truth bit per past subformula that follows the edges, and
on counterexamples by unrolling the loop as deep as the past operators
nest), COMPUTE MIN and MAX (the shortest path from an f-state to a g-state
over the fair reachable states, and the longest stay outside g from an
f-state; infinity, undefined), AG properties under "ag_only_search"
(judged as invariants: that search ignores fairness), check_invar -s
bdd-bmc with both switching heuristics, check_fsm, the number of
reachable states and _language_emptyness (also -a); and every check of the
round, the write_*_model read-backs included, runs under a random set of
options: cone of influence, partition method, dynamic reordering and its
method, static order, caching, single-value variables, forward Emerson-Lei
(which turns LTL counterexamples off), forward tableau search, CNF
conversion, inlining and the BMC tableau options. A trace under the cone of
influence shows the cone's variables only: some run of the model must
agree with it.
"""
import copy
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "ostrel"))
from aig_states import sccs  # noqa: E402
from diff_rounds import end_round, finish, parse_args, run_rounds, run_vamor  # noqa: E402

# ----------------------------------------------------------------------------
# Models: variables with finite domains, expressions as tuples.
#   ("var", name) ("next", name) ("const", value) ("not", e) (op, a, b) for
#   & | xor -> = != < ; ("add", e, c, modulus) ("case", [(cond, e)...])
#   ("set", [e...]) (only as an init or next value)


class Var:
    def __init__(self, name, kind, size):
        self.name, self.kind, self.size = name, kind, size
        if kind == "bool":
            self.domain = [False, True]
        elif kind == "range":
            self.domain = list(range(size))
        elif kind == "enum":
            self.domain = ["r", "g", "b"][:size]
        else:  # word
            self.domain = list(range(4))

    def decl(self):
        if self.kind == "enum":
            return "{%s}" % ", ".join(self.domain)
        return {"bool": "boolean", "range": "0..%d" % (self.size - 1), "word": "unsigned word[2]"}[self.kind]

    def lit(self, v):
        if self.kind == "bool":
            return "TRUE" if v else "FALSE"
        if self.kind == "word":
            return "0ud2_%d" % v
        return str(v)


class Gen:
    def __init__(self, rng):
        self.rng = rng
        kinds = ["bool", "bool", "range", "enum", "word"]
        n = rng.randint(2, 4)
        self.vars = []
        for k in range(n):
            kind = rng.choice(kinds)
            size = rng.randint(2, 4) if kind == "range" else rng.randint(2, 3) if kind == "enum" else 0
            self.vars.append(Var("v%d" % k, kind, size))
        self.inputs = [Var("i", "bool", 0)] if rng.random() < 0.5 else []
        self.byname = {v.name: v for v in self.vars + self.inputs}
        self.define = None
        self.past = False  # past-time operators in the LTL properties
        self.compassion = []  # (p, q): p infinitely often only with q infinitely often
        # (--extended only)
        self.frozen = set()  # FROZENVAR: no next value, kept by every step
        self.justice_word = "FAIRNESS"
        self.computes = []  # ("MIN" | "MAX", f, g)
        self.extended = False
        self.agonly = []  # AG p under "ag_only_search"
        self.options = []  # set before the model is built

    def of_kind(self, v, allow_inputs, nxt=False):
        """An expression with the type of variable v."""
        rng = self.rng
        pool = [w for w in self.vars if w.kind == v.kind and w.size == v.size]
        ref = ("next" if nxt else "var", rng.choice(pool).name)
        r = rng.random()
        if v.kind == "bool":
            return self.boolean(allow_inputs, 2)
        if v.kind in ("range", "word") and r < 0.5:
            mod = v.size if v.kind == "range" else 4
            return ("add", ref, rng.randint(1, mod - 1), mod)
        if r < 0.75:
            return ref
        return ("const", rng.choice(v.domain))

    def atom(self, allow_inputs, nxt=False):
        rng = self.rng
        pool = self.vars + (self.inputs if allow_inputs else [])
        v = rng.choice(pool)
        ref = ("next" if nxt and v not in self.inputs else "var", v.name)
        if v.kind == "bool":
            return ref if rng.random() < 0.6 else ("not", ref)
        op = rng.choice(["=", "=", "!=", "<"] if v.kind != "enum" else ["=", "!="])
        return (op, ref, ("const", rng.choice(v.domain)))

    def boolean(self, allow_inputs, depth, nxt=False):
        rng = self.rng
        if depth == 0 or rng.random() < 0.35:
            if self.define and rng.random() < 0.15 and not nxt:
                return ("var", "d")
            return self.atom(allow_inputs, nxt and rng.random() < 0.6)
        op = rng.choice(["&", "|", "xor", "->", "not"])
        if op == "not":
            return ("not", self.boolean(allow_inputs, depth - 1, nxt))
        return (op, self.boolean(allow_inputs, depth - 1, nxt), self.boolean(allow_inputs, depth - 1, nxt))

    def model(self):
        rng = self.rng
        if rng.random() < 0.4:
            self.define = self.boolean(False, 2)
        self.init, self.next = {}, {}
        for v in self.vars:
            r = rng.random()
            if r < 0.5:
                self.init[v.name] = ("const", rng.choice(v.domain))
            elif r < 0.7 and v.kind != "word":  # (no unions of words)
                self.init[v.name] = ("set", [("const", x) for x in rng.sample(v.domain, 2)])
            r = rng.random()
            if r < 0.45:
                self.next[v.name] = self.of_kind(v, True)
            elif r < 0.7:
                self.next[v.name] = ("case", [(self.boolean(True, 1), self.of_kind(v, True)),
                                              (("const", True), self.of_kind(v, True))])
            elif r < 0.85 and v.kind != "word":
                self.next[v.name] = ("set", [self.of_kind(v, True), self.of_kind(v, True)])
        self.init_c = self.boolean(False, 1) if rng.random() < 0.2 else None
        self.invar = self.boolean(False, 1) if rng.random() < 0.25 else None
        self.trans = self.boolean(True, 2, nxt=True) if rng.random() < 0.3 else None
        self.fair = [self.boolean(False, 1) for _ in range(rng.choice([0, 0, 0, 1, 2]))]
        self.invars = [self.boolean(False, 2) for _ in range(rng.randint(1, 3))]
        self.ltls = [self.ltl(2) for _ in range(rng.randint(1, 3))]
        self.ctls = [] if self.fair else [self.ctl(2) for _ in range(rng.randint(1, 3))]

    def ltl(self, depth):
        rng = self.rng
        if depth == 0 or rng.random() < 0.25:
            return self.boolean(False, 1)
        if self.past and rng.random() < 0.3:
            return self.past_formula(depth)
        op = rng.choice(["G", "F", "X", "U", "V", "&", "|", "not", "G", "F"])
        if op in ("G", "F", "X", "not"):
            return (op, self.ltl(depth - 1))
        return (op, self.ltl(depth - 1), self.ltl(depth - 1))

    def past_formula(self, depth):
        """A formula of the past-time operators over state atoms (no future
        operator inside, so that a monitor variable can follow it)."""
        rng = self.rng
        if depth == 0 or rng.random() < 0.2:
            return self.boolean(False, 1)
        op = rng.choice(["Y", "Z", "H", "O", "S", "T", "Y", "O", "H", "S", "&", "not"])
        if op in ("S", "T", "&"):
            return (op, self.past_formula(depth - 1), self.past_formula(depth - 1))
        return (op, self.past_formula(depth - 1))

    def ctl(self, depth, bounded=False):
        """A CTL formula; with bounded (--extended) the bounded operators
        come among the others (an empty range is a type error)."""
        rng = self.rng
        if depth == 0 or rng.random() < (0.2 if bounded else 0.25):
            return self.boolean(False, 1)
        ops = ("AG", "EF", "AF", "EG", "AX", "EX", "AU", "EU", "&", "not")
        op = rng.choice(BOUNDED_CTL + BOUNDED_CTL + ops if bounded else list(ops))
        if op in BOUNDED_CTL:
            m = rng.randint(0, 3)
            top = m + rng.randint(0, 2)
            args = (self.ctl(depth - 1, True),) + ((self.ctl(depth - 1, True),) if op in ("EBU", "ABU") else ())
            return (op,) + args + (m, top)
        if op in ("AU", "EU", "&"):
            return (op, self.ctl(depth - 1, bounded), self.ctl(depth - 1, bounded))
        return (op, self.ctl(depth - 1, bounded))

    # -- --extended ------------------------------------------------------------
    def ltl_mixed(self, depth):
        """An LTL formula whose past operators may hold future ones."""
        rng = self.rng
        if depth == 0 or rng.random() < 0.2:
            return self.boolean(False, 1)
        op = rng.choice(["G", "F", "X", "U", "V", "&", "|", "not"] + list(PAST) + ["Y", "O", "H", "S"])
        if op in ("U", "V", "&", "|", "S", "T"):
            return (op, self.ltl_mixed(depth - 1), self.ltl_mixed(depth - 1))
        return (op, self.ltl_mixed(depth - 1))

    def extend(self, rng):
        """What --extended adds to a drawn model: a variable or two frozen,
        JUSTICE for FAIRNESS, CTL with bounded operators (also on models with
        deadlocks), LTL mixing past and future, COMPUTE, and the options
        under which everything is checked."""
        own, self.rng = self.rng, rng
        self.extended = True
        for v in self.vars:
            if rng.random() < 0.2:
                self.frozen.add(v.name)
                self.next.pop(v.name, None)
        if rng.random() < 0.5:
            self.justice_word = "JUSTICE"
        if not self.compassion:
            self.ctls = [self.ctl(3, True) for _ in range(rng.randint(1, 3))]
        self.ltls = self.ltls + [self.ltl_mixed(3) for _ in range(rng.randint(1, 2))]
        self.computes = [(rng.choice(["MIN", "MAX"]), self.boolean(False, 1) if rng.random() < 0.7 else
                          self.ctl(1, True), self.boolean(False, 1)) for _ in range(rng.randint(1, 2))]
        self.agonly = [("AG", self.boolean(False, 2)) for _ in range(rng.randint(0, 2))]
        self.options = [o for o in EXTENDED_OPTIONS if rng.random() < 0.2]
        for name, values in EXTENDED_CHOICES:
            if rng.random() < 0.35:
                self.options.append("set %s %s" % (name, rng.choice(values)))
        self.rng = own

    # -- rendering ------------------------------------------------------------
    def show(self, e):
        t = e[0]
        if t == "var":
            return e[1]
        if t == "next":
            return "next(%s)" % e[1]
        if t == "const":
            v = e[1]
            if isinstance(v, bool):
                return "TRUE" if v else "FALSE"
            return None  # typed by context
        if t == "not":
            return "!(%s)" % self.show(e[1])
        if t in ("=", "!=", "<"):
            var = self.byname[e[1][1]]
            return "%s %s %s" % (self.show(e[1]), t, var.lit(e[2][1]))
        if t == "add":
            var = self.byname[e[1][1]]
            if var.kind == "word":
                return "(%s + 0ud2_%d)" % (self.show(e[1]), e[2])
            return "((%s + %d) mod %d)" % (self.show(e[1]), e[2], e[3])
        if t in ("G", "F", "X", "Y", "Z", "H", "O"):
            return "%s (%s)" % (t, self.show(e[1]))
        if t in ("U", "V", "S", "T"):
            return "((%s) %s (%s))" % (self.show(e[1]), t, self.show(e[2]))
        if t in ("AG", "EF", "AF", "EG", "AX", "EX"):
            return "%s (%s)" % (t, self.show(e[1]))
        if t in ("AU", "EU"):
            return "%s[(%s) U (%s)]" % (t[0], self.show(e[1]), self.show(e[2]))
        if t in BOUNDED_CTL:
            if t in ("EBU", "ABU"):
                return "%s[(%s) BU %d..%d (%s)]" % (t[0], self.show(e[1]), e[3], e[4], self.show(e[2]))
            return "%s %d..%d (%s)" % (t, e[2], e[3], self.show(e[1]))
        return "((%s) %s (%s))" % (self.show(e[1]), t, self.show(e[2]))

    def show_compute(self, c):
        return "%s[%s, %s]" % (c[0], self.show(c[1]), self.show(c[2]))

    def show_psl(self, e):
        """An LTL formula (without past) in the PSL syntax: always,
        eventually!, next!, until! and release as the dual of until!."""
        t = e[0]
        if t == "G":
            return "always (%s)" % self.show_psl(e[1])
        if t == "F":
            return "eventually! (%s)" % self.show_psl(e[1])
        if t == "X":
            return "next! (%s)" % self.show_psl(e[1])
        if t == "U":
            return "((%s) until! (%s))" % (self.show_psl(e[1]), self.show_psl(e[2]))
        if t == "V":
            return "(!((!(%s)) until! (!(%s))))" % (self.show_psl(e[1]), self.show_psl(e[2]))
        if t == "not":
            return "(!(%s))" % self.show_psl(e[1])
        if t in ("&", "|"):
            return "((%s) %s (%s))" % (self.show_psl(e[1]), t, self.show_psl(e[2]))
        return "(%s)" % self.show(e)

    def show_value(self, v, e):
        """A value expression for variable v (constants typed by v)."""
        t = e[0]
        if t == "const":
            return v.lit(e[1])
        if t == "set":
            return "{%s}" % ", ".join(self.show_value(v, x) for x in e[1])
        if t == "case":
            return "case %s esac" % " ".join("%s : %s;" % (self.show(c), self.show_value(v, x)) for c, x in e[1])
        return self.show(e)

    def text(self):
        out = ["MODULE main", "VAR"]
        out += ["  %s : %s;" % (v.name, v.decl()) for v in self.vars if v.name not in self.frozen]
        if self.frozen:
            out += ["FROZENVAR"] + ["  %s : %s;" % (v.name, v.decl()) for v in self.vars if v.name in self.frozen]
        if self.inputs:
            out += ["IVAR"] + ["  %s : boolean;" % v.name for v in self.inputs]
        if self.define:
            out += ["DEFINE", "  d := %s;" % self.show(self.define)]
        assigns = []
        for v in self.vars:
            if v.name in self.init:
                assigns.append("  init(%s) := %s;" % (v.name, self.show_value(v, self.init[v.name])))
            if v.name in self.next:
                assigns.append("  next(%s) := %s;" % (v.name, self.show_value(v, self.next[v.name])))
        if assigns:
            out += ["ASSIGN"] + assigns
        if self.init_c:
            out.append("INIT %s" % self.show(self.init_c))
        if self.invar:
            out.append("INVAR %s" % self.show(self.invar))
        if self.trans:
            out.append("TRANS %s" % self.show(self.trans))
        out += ["%s %s" % (self.justice_word, self.show(f)) for f in self.fair]
        out += ["COMPASSION (%s, %s)" % (self.show(p), self.show(q)) for p, q in self.compassion]
        out += ["INVARSPEC %s" % self.show(p) for p in self.invars]
        out += ["LTLSPEC %s" % self.show(p) for p in self.ltls]
        out += ["CTLSPEC %s" % self.show(p) for p in self.ctls]
        out += ["COMPUTE %s[%s, %s]" % (m, self.show(f), self.show(q)) for m, f, q in self.computes]
        return "\n".join(out) + "\n"


# ----------------------------------------------------------------------------
# The judge: explicit states.

class Judge:
    def __init__(self, g):
        self.g = g
        self.names = [v.name for v in g.vars]
        states = [dict(zip(self.names, vals)) for vals in itertools.product(*(v.domain for v in g.vars))]
        self.states = [s for s in states if g.invar is None or self.ev(g.invar, s)]
        self.key = lambda s: tuple(s[n] for n in self.names)
        self.index = {self.key(s): k for k, s in enumerate(self.states)}
        ins = [dict(zip([v.name for v in g.inputs], vals)) for vals in
               itertools.product(*(v.domain for v in g.inputs))]
        self.succ = [[] for _ in self.states]  # (input, target index)
        for k, s in enumerate(self.states):
            for i in ins:
                for t in self.successors(s, i):
                    self.succ[k].append((i, t))
        self.init = [k for k, s in enumerate(self.states) if self.initial(s)]
        self.reach = self._reachable()
        self.dead = [k for k in self.reach if not self.succ[k]]

    def ev(self, e, s, i=None, t=None):
        t_ = e[0]
        if t_ == "var":
            if e[1] == "d":
                return self.ev(self.g.define, s)
            return (i if e[1] in (i or {}) else s)[e[1]]
        if t_ == "next":
            return t[e[1]]
        if t_ == "const":
            return e[1]
        if t_ == "not":
            return not self.ev(e[1], s, i, t)
        if t_ == "add":
            return (self.ev(e[1], s, i, t) + e[2]) % e[3]
        if t_ == "case":
            for c, x in e[1]:
                if self.ev(c, s, i, t):
                    return self.ev(x, s, i, t)
            raise ValueError("no case")
        a, b = self.ev(e[1], s, i, t), self.ev(e[2], s, i, t)
        return {"&": lambda: a and b, "|": lambda: a or b, "xor": lambda: a != b, "->": lambda: (not a) or b,
                "=": lambda: a == b, "!=": lambda: a != b, "<": lambda: a < b}[t_]()

    def values(self, e, s, i=None):
        if e[0] == "set":
            return {self.ev(x, s, i) for x in e[1]}
        if e[0] == "case":
            for c, x in e[1]:
                if self.ev(c, s, i):
                    return self.values(x, s, i)
        return {self.ev(e, s, i)}

    def initial(self, s):
        g = self.g
        for v in g.vars:
            if v.name in g.init and s[v.name] not in self.values(g.init[v.name], s):
                return False
        return g.init_c is None or self.ev(g.init_c, s)

    def successors(self, s, i):
        g = self.g
        choices = []
        for v in g.vars:
            if v.name in g.frozen:
                choices.append([s[v.name]])
            elif v.name in g.next:
                choices.append(sorted(self.values(g.next[v.name], s, i), key=str))
            else:
                choices.append(v.domain)
        out = []
        for vals in itertools.product(*choices):
            t = dict(zip(self.names, vals))
            k = self.index.get(self.key(t))
            if k is None:
                continue  # INVAR false
            if g.trans is not None and not self.ev(g.trans, s, i, t):
                continue
            out.append(k)
        return out

    def _reachable(self):
        seen, todo = set(self.init), list(self.init)
        while todo:
            k = todo.pop()
            for _, t in self.succ[k]:
                if t not in seen:
                    seen.add(t)
                    todo.append(t)
        return seen

    def holds(self, e, k):
        return self.ev(e, self.states[k])

    def fair_states(self):
        """The states from which a fair infinite path starts."""
        if hasattr(self, "_fair"):
            return self._fair
        n = len(self.states)
        good = _fair_sccs(set(range(n)), lambda k: [t for _, t in self.succ[k]],
                          [lambda k, f=f: self.holds(f, k) for f in self.g.fair],
                          [(lambda k, p=p: self.holds(p, k), lambda k, q=q: self.holds(q, k))
                           for p, q in self.g.compassion])
        # and every state that reaches one
        changed = True
        while changed:
            changed = False
            for k in range(n):
                if k not in good and any(t in good for _, t in self.succ[k]):
                    good.add(k)
                    changed = True
        self._fair = good
        return good

    # -- invariants -----------------------------------------------------------
    def invariant(self, p):
        return all(self.holds(p, k) for k in self.reach)

    # -- CTL by fixpoints over every state ------------------------------------
    def ctl_set(self, e):
        n = len(self.states)
        t = e[0]
        if t not in ("AG", "EF", "AF", "EG", "AX", "EX", "AU", "EU", "&", "not"):
            return {k for k in range(n) if self.holds(e, k)}
        if t == "not" and e[1][0] not in ("AG", "EF", "AF", "EG", "AX", "EX", "AU", "EU", "&", "not"):
            return {k for k in range(n) if self.holds(e, k)}
        if t == "not":
            return set(range(n)) - self.ctl_set(e[1])
        if t == "&":
            return self.ctl_set(e[1]) & self.ctl_set(e[2])
        ex = lambda z: {k for k in range(n) if any(x in z for _, x in self.succ[k])}  # noqa: E731
        if t == "EX":
            return ex(self.ctl_set(e[1]))
        if t == "AX":
            return set(range(n)) - ex(set(range(n)) - self.ctl_set(e[1]))
        if t in ("EU", "EF", "AG"):
            p, q = (self.ctl_set(e[1]), self.ctl_set(e[2])) if t == "EU" else (set(range(n)), None)
            if t == "EF":
                q = self.ctl_set(e[1])
            if t == "AG":
                q = set(range(n)) - self.ctl_set(e[1])
            z = _fixpoint(lambda z: q | (p & ex(z)), set(q))
            return z if t != "AG" else set(range(n)) - z
        if t in ("EG", "AF"):
            p = self.ctl_set(e[1]) if t == "EG" else set(range(n)) - self.ctl_set(e[1])
            z = _fixpoint(lambda z: p & ex(z), set(p))
            return z if t == "EG" else set(range(n)) - z
        # AU: A[p U q] = !(E[!q U (!p & !q)] | EG !q)
        p, q = self.ctl_set(e[1]), self.ctl_set(e[2])
        nq = set(range(n)) - q
        z = _fixpoint(lambda z: (nq - p) | (nq & ex(z)), nq - p)
        g = _fixpoint(lambda g: nq & ex(g), set(nq))
        return set(range(n)) - (z | g)

    def ctl(self, e):
        # (with --extended also on models with deadlocks: the BDD engine's
        # path quantifiers range over the states with an infinite path, the
        # fair states of a model without FAIRNESS)
        if self.g.fair or self.g.extended:
            # (the initial states outside the fair states do not count)
            s = self.fair_ctl_set(e)
            return all(k in s for k in self.init if k in self.fair_states())
        s = self.ctl_set(e)
        return all(k in s for k in self.init)

    # -- CTL under FAIRNESS: the path quantifiers range over fair paths
    def fair_ctl_set(self, e):
        n = len(self.states)
        everything = set(range(n))
        fair = self.fair_states()
        t = e[0]
        ops = ("AG", "EF", "AF", "EG", "AX", "EX", "AU", "EU", "&", "not") + BOUNDED_CTL
        if t not in ops or (t == "not" and e[1][0] not in ops):
            return {k for k in range(n) if self.holds(e, k)}
        if t == "not":
            return everything - self.fair_ctl_set(e[1])
        if t == "&":
            return self.fair_ctl_set(e[1]) & self.fair_ctl_set(e[2])

        def ex(z):
            z = z & fair
            return {k for k in range(n) if any(x in z for _, x in self.succ[k])}

        def eu(p, q):
            return _fixpoint(lambda y: (q & fair) | (p & ex(y)), q & fair)

        def eg(p):
            # a fair path inside p: it reaches, inside p, a cycle inside p
            # that meets every fairness constraint
            core = _fair_sccs(p, lambda k: [x for _, x in self.succ[k]],
                              [lambda k, f=f: self.holds(f, k) for f in self.g.fair], [])
            return _fixpoint(lambda y: y | {k for k in p if any(x in y for _, x in self.succ[k])}, core)

        def ax(z):
            return everything - ex(everything - z)
        if t in BOUNDED_CTL:
            # by the bounds, from the first step: E[a BU m..n b] is a at the
            # steps before one in m..n where b holds (at a fair state);
            # EBG m..n a is a path whose steps m..n satisfy a; an empty
            # range gives FALSE for EBF, EBU and ABU, TRUE for EBG
            m, top = e[-2], e[-1]
            a = self.fair_ctl_set(e[1])
            b = self.fair_ctl_set(e[2]) if t in ("EBU", "ABU") else None
            if t == "ABF":
                return everything - self.fair_ctl_set(("EBG", ("not", e[1]), m, top))
            if t == "ABG":
                return everything - self.fair_ctl_set(("EBF", ("not", e[1]), m, top))
            if top < m or m < 0:
                return everything if t == "EBG" else set()
            if t == "EBF":
                t, a, b = "EBU", everything, a
            step = ax if t == "ABU" else ex

            def bu(lo, hi):
                if lo > 0:
                    return a & step(bu(lo - 1, hi - 1))
                here = b & fair
                return here if hi == 0 else here | (a & step(bu(0, hi - 1)))

            def bg(lo, hi):
                if lo > 0:
                    return ex(bg(lo - 1, hi - 1))
                here = a & fair
                return here if hi == 0 else here & ex(bg(0, hi - 1))
            return bg(m, top) if t == "EBG" else bu(m, top)
        sub = [self.fair_ctl_set(x) for x in e[1:]]
        if t == "EX":
            return ex(sub[0])
        if t == "AX":
            return everything - ex(everything - sub[0])
        if t == "EF":
            return eu(everything, sub[0])
        if t == "AG":
            return everything - eu(everything, everything - sub[0])
        if t == "EG":
            return eg(sub[0])
        if t == "AF":
            return everything - eg(everything - sub[0])
        if t == "EU":
            return eu(sub[0], sub[1])
        p, q = sub
        nq = everything - q
        return everything - (eu(nq, nq - p) | eg(nq))

    # -- COMPUTE over the fair reachable states: the shortest path from an
    # f-state to a g-state, or the longest stay outside g of a path from an
    # f-state; -1 for infinity, -2 for undefined
    def compute(self, kind, f, q):
        live = self.fair_states() & self.reach
        fs = self.fair_ctl_set(f) & live
        gs = self.fair_ctl_set(q) & live
        if kind == "MIN":
            layer, seen, k = set(fs), set(fs), 0
            while layer:
                if layer & gs:
                    return k
                layer = {x for s in layer for _, x in self.succ[s] if x in live} - seen
                seen |= layer
                k += 1
            return -1
        if not fs or not gs:
            return -2
        outside = live - gs
        longest = {}

        def stay(s, path):
            # the number of states of the longest path from s inside outside
            if s not in outside:
                return 0
            if s in path:
                return None  # a cycle outside g
            if s not in longest:
                path.add(s)
                best = 0
                for _, x in self.succ[s]:
                    r = stay(x, path)
                    if r is None:
                        path.discard(s)
                        return None
                    best = max(best, r)
                path.discard(s)
                longest[s] = best + 1
            return longest[s]
        best = 0
        for s in fs:
            r = stay(s, set())
            if r is None:
                return -1
            best = max(best, r)
        return best

    # -- LTL over fair infinite paths: a property holds when no fair path
    # satisfies its negation.
    def ltl(self, f):
        return not self.fair_path_with(("not", f))

    def fair_path_with(self, f):
        """Whether some fair infinite path from an initial state satisfies f:
        a generalised Buchi product of the states with the elementary sets
        of f (the classic tableau: a node is a state and a consistent set of
        the subformulas that hold there)."""
        subs = []

        def collect(e):
            if e[0] in ("G", "F", "X", "U", "V", "&", "|", "not") + PAST:
                for x in e[1:]:
                    collect(x)
            if e not in subs:
                subs.append(e)
        collect(f)
        temporal = [e for e in subs if e[0] in ("X", "U", "V", "G", "F") + PAST]

        def val(e, k, assign):
            t = e[0]
            if t in ("G", "F", "X", "U", "V") + PAST:
                return assign[e]
            if t == "not":
                return not val(e[1], k, assign)
            if t == "&":
                return val(e[1], k, assign) and val(e[2], k, assign)
            if t == "|":
                return val(e[1], k, assign) or val(e[2], k, assign)
            return self.holds(e, k)
        # a node: (state, truth of every temporal subformula), locally
        # consistent: G a = a & X G a, F a = a | X F a, a U b = b | (a & X(a U b)),
        # a V b = b & (a | X(a V b)); the X parts are promises on the successor
        nodes = []
        for k in range(len(self.states)):
            for bits in itertools.product([False, True], repeat=len(temporal)):
                nodes.append((k, dict(zip(temporal, bits))))

        def obligations(k, assign):
            """What the node asks of the next node: {X-argument: truth}, or
            None when it is inconsistent."""
            need = {}

            def want(e, v):
                if e in need and need[e] != v:
                    return False
                need[e] = v
                return True
            for e, v in assign.items():
                t = e[0]
                if t in PAST:
                    continue  # (checked along the edges, see past_step)
                if t == "X":
                    ok = want(("__now", e[1]), v)
                elif t == "G":
                    a = val(e[1], k, assign)
                    if v and not a:
                        return None
                    ok = want(e, True) if v else (a and want(e, False)) or not a
                elif t == "F":
                    a = val(e[1], k, assign)
                    if not v and a:
                        return None
                    ok = want(e, False) if not v else (a or want(e, True))
                elif t == "U":
                    a, b = val(e[1], k, assign), val(e[2], k, assign)
                    if v:
                        ok = b or (a and want(e, True))
                    else:
                        ok = not b and (not a or want(e, False))
                else:  # V
                    a, b = val(e[1], k, assign), val(e[2], k, assign)
                    if v:
                        ok = b and (a or want(e, True))
                    else:
                        ok = not b or (not a and want(e, False))
                if not ok:
                    return None
            return need
        good = {}
        for n, (k, assign) in enumerate(nodes):
            ob = obligations(k, assign)
            if ob is not None:
                good[n] = ob

        # a past subformula's truth at a node follows from the node before
        # (or, at the first node, from the node alone): Y a is a's truth
        # there, O a = a | Y O a, H a = a & Z H a, a S b = b | (a & Y(a S b)),
        # a T b = b & (a | Z(a T b))
        past = [e for e in temporal if e[0] in PAST]

        def past_step(n, n2):
            k2, assign2 = nodes[n2]
            for e in past:
                t, v2 = e[0], assign2[e]
                a2 = val(e[1], k2, assign2)
                if n is None:
                    want = {"Y": False, "Z": True}.get(t, a2 if t in ("H", "O") else None)
                    if t in ("S", "T"):
                        want = val(e[2], k2, assign2)
                else:
                    k1, assign1 = nodes[n]
                    v1 = assign1[e]
                    if t in ("Y", "Z"):
                        want = val(e[1], k1, assign1)
                    elif t == "O":
                        want = a2 or v1
                    elif t == "H":
                        want = a2 and v1
                    elif t == "S":
                        want = val(e[2], k2, assign2) or (a2 and v1)
                    else:
                        want = val(e[2], k2, assign2) and (a2 or v1)
                if v2 != want:
                    return False
            return True

        def meets(n2, ob):
            k2, assign2 = nodes[n2]
            for e, v in ob.items():
                if e[0] == "__now":
                    if val(e[1], k2, assign2) != v:
                        return False
                elif assign2[e] != v:
                    return False
            return True
        per_state = {}
        for n in good:
            per_state.setdefault(nodes[n][0], []).append(n)
        edges = {n: [n2 for _, t in self.succ[nodes[n][0]] for n2 in per_state.get(t, [])
                     if meets(n2, good[n]) and past_step(n, n2)]
                 for n in good}
        start = [n for n in good if nodes[n][0] in self.init and val(f, nodes[n][0], nodes[n][1])
                 and past_step(None, n)]
        seen, todo = set(start), list(start)
        while todo:
            n = todo.pop()
            for n2 in edges[n]:
                if n2 not in seen:
                    seen.add(n2)
                    todo.append(n2)
        # acceptance: the fairness constraints, and for every F a / a U b a
        # node where it is fulfilled (false or its goal true), for every
        # G-negation handled by F; infinitely often
        accept = [lambda n, fc=fc: self.holds(fc, nodes[n][0]) for fc in self.g.fair]
        for e in temporal:
            if e[0] == "F":
                accept.append(lambda n, e=e: not nodes[n][1][e] or val(e[1], nodes[n][0], nodes[n][1]))
            elif e[0] == "U":
                accept.append(lambda n, e=e: not nodes[n][1][e] or val(e[2], nodes[n][0], nodes[n][1]))
            elif e[0] == "G":
                accept.append(lambda n, e=e: nodes[n][1][e] or not val(e[1], nodes[n][0], nodes[n][1]))
            elif e[0] == "V":
                accept.append(lambda n, e=e: nodes[n][1][e] or not val(e[2], nodes[n][0], nodes[n][1]))
        compassion = [(lambda n, p=p: self.holds(p, nodes[n][0]), lambda n, q=q: self.holds(q, nodes[n][0]))
                      for p, q in self.g.compassion]
        return bool(_fair_sccs(seen, lambda n: edges[n], accept, compassion))

    # -- traces ---------------------------------------------------------------
    def replay(self, trace, kind, prop):
        """None when trace (states, inputs, loop starts or None) is a
        counterexample of prop."""
        states, inputs, loop = trace
        if not states:
            return "empty trace"
        missing = sorted({n for s in states for n in self.names if n not in s})
        if missing:
            # under the cone of influence a trace shows the cone's variables
            # only: some run of the model must agree with it
            if "set cone_of_influence 1" not in self.g.options:
                return "the trace does not show %s" % ", ".join(missing)
            return self._partial_run(states, inputs)
        ks = []
        for s in states:
            k = self.index.get(self.key(s))
            if k is None:
                return "state %s outside the model (INVAR or domain)" % s
            ks.append(k)
        if ks[0] not in self.init:
            return "first state not initial"
        for j in range(1, len(ks)):
            if not any(t == ks[j] and all(i.get(n) == v for n, v in inputs[j].items()) for i, t in self.succ[ks[j - 1]]):
                return "step %d is no transition" % j
        if kind == "invar":
            return None if not self.holds(prop, ks[-1]) else "the invariant holds at the last state"
        if loop is None:
            # a bounded witness without a loop: every infinite fair path
            # that starts with it must falsify the property
            if ks[-1] not in self.fair_states():
                return "the path ends in a state with no fair infinite continuation"
            try:
                if not _bounded_prefix(self, _nnf(("not", prop)), ks):
                    return "the prefix does not falsify the property for every continuation"
            except ValueError:
                pass  # (not judged)
            return None
        # every state equal to the last one is marked as a loop start: one of
        # them must close a fair loop on which the property fails
        why = None
        for start in loop:
            why = why or self._lasso(ks, start, prop)
            if self._lasso(ks, start, prop) is None:
                return None
        return why

    def _partial_run(self, states, inputs):
        def fits(k, s):
            return all(self.states[k][n] == v for n, v in s.items())
        cands = {k for k in self.init if fits(k, states[0])}
        for j in range(1, len(states)):
            cands = {t for k in cands for i, t in self.succ[k]
                     if fits(t, states[j]) and all(i.get(n) == v for n, v in inputs[j].items())}
            if not cands:
                return "no run of the model agrees with the trace up to step %d" % j
        return None if cands else "no initial state agrees with the trace"

    def _lasso(self, ks, loop, prop):
        if ks[-1] != ks[loop]:
            return "the loop does not close"
        cyc = ks[loop:-1] if len(ks) - 1 > loop else [ks[loop]]
        for fc in self.g.fair:
            if not any(self.holds(fc, k) for k in cyc):
                return "the loop is not fair"
        for p, q in self.g.compassion:
            if any(self.holds(p, k) for k in cyc) and not any(self.holds(q, k) for k in cyc):
                return "the loop breaks a compassion constraint"
        if _ltl_on_lasso(self, prop, ks[:-1], loop):
            return "the LTL property holds on the lasso"
        return None


PAST = ("Y", "Z", "H", "O", "S", "T")
BOUNDED_CTL = ("EBF", "ABF", "EBG", "ABG", "EBU", "ABU")
# --extended: options set before the model is built, each alone or with others
EXTENDED_OPTIONS = ["set cone_of_influence 1", "set dynamic_reorder 1", "set bdd_static_order_heuristics none",
                    "set enable_sexp2bdd_caching 0", "set keep_single_value_vars 1", "set ltl_tableau_forward_search 1",
                    "set oreg_justice_emptiness_bdd_algorithm EL_fwd", "set rbc_rbc2cnf_algorithm tseitin",
                    "unset rbc_inlining", "set sexp_inlining 1", "unset bmc_optimized_tableau",
                    "set bmc_force_pltl_tableau 1", "unset bmc_sbmc_gf_fg_opt", "set image_cluster_size 2"]
EXTENDED_CHOICES = [("partition_method", ["Monolithic", "Threshold", "Iwls95CP"]),
                    ("reorder_method", ["sift", "random", "window2", "window3_converge", "group_sift", "symmetry_sift"])]


def has_past(e):
    return isinstance(e, tuple) and (e[0] in PAST or any(has_past(x) for x in e[1:]))


class Monitored:
    """The judge of an LTL property with past-time operators: the model
    gets a Boolean monitor variable per past subformula, which a step sets
    to the subformula's value at the state it leaves (Y a: a; O a: m | a;
    H a: m & a; a S b: b | (a & m); a T b: b & (a | m); Y, O and S start
    FALSE, Z, H and T start TRUE), and the subformula becomes a state
    formula over the monitor. The judge of the product decides the
    property; a trace of the model is lifted to the product by running the
    monitors along it (a lasso's loop is unrolled until the monitors
    repeat)."""

    def __init__(self, g, f):
        gm = copy.copy(g)
        gm.vars, gm.init, gm.next, gm.byname = list(g.vars), dict(g.init), dict(g.next), dict(g.byname)
        self.monitors = []

        def rw(e):
            t = e[0]
            if t in ("G", "F", "X", "not"):
                return (t, rw(e[1]))
            if t in ("U", "V", "&", "|"):
                return (t, rw(e[1]), rw(e[2]))
            if t not in PAST:
                return e
            a = [rw(x) for x in e[1:]]
            name = "m%d" % len(self.monitors)
            m = ("var", name)
            now = {"Y": m, "Z": m, "O": ("|", m, a[0]), "H": ("&", m, a[0])}.get(t)
            if t == "S":
                now = ("|", a[1], ("&", a[0], m))
            if t == "T":
                now = ("&", a[1], ("|", a[0], m))
            v = Var(name, "bool", 0)
            gm.vars.append(v)
            gm.byname[name] = v
            gm.init[name] = ("const", t in ("Z", "H", "T"))
            gm.next[name] = a[0] if t in ("Y", "Z") else now
            self.monitors.append(name)
            return now
        self.formula = rw(f)
        self.g = gm
        self.judge = Judge(gm)

    def _run(self, states, inputs):
        lifted, mon = [], {n: self.g.init[n][1] for n in self.monitors}
        for k, st in enumerate(states):
            cur = dict(st, **mon)
            lifted.append(cur)
            inp = dict(inputs[k + 1]) if k + 1 < len(inputs) else {}
            mon = {n: self.judge.ev(self.g.next[n], cur, inp) for n in self.monitors}
        return lifted

    def replay(self, trace, kind, prop):
        """None when the trace of the model is a counterexample of the
        property with past operators: lifted to the product, checked there."""
        states, inputs, loops = trace
        if not loops:
            return self.judge.replay((self._run(states, inputs), inputs, None), kind, self.formula)
        why = None
        for start in loops:
            reps = 2 * len(self.monitors) + 2
            ext_states = states + states[start + 1:] * reps
            ext_inputs = inputs + inputs[start + 1:] * reps
            lifted = self._run(ext_states, ext_inputs)
            ends = [k for k in range(len(states) - 1, len(lifted) - 1) if lifted[k] == lifted[-1]]
            if not ends:
                why = why or "the monitors do not repeat around the loop"
                continue
            r = self.judge.replay((lifted, ext_inputs, ends), kind, self.formula)
            if r is None:
                return None
            why = why or r
        return why


def _past_depth(e):
    if not isinstance(e, tuple):
        return 0
    inner = max([_past_depth(x) for x in e[1:]] + [0])
    return inner + (e[0] in PAST)


def _ltl_on_lasso(j, f, ks, loop):
    # past operators: the loop unrolled as often as they nest, after which
    # every past subformula repeats with the loop
    d = _past_depth(f)
    if d:
        ks = ks[:loop] + ks[loop:] * (d + 1)
        loop += d * (len(ks) - loop) // (d + 1)
    n = len(ks)
    nxt = [i + 1 for i in range(n - 1)] + [loop]

    def ev(e):
        t = e[0]
        if t in PAST:
            a = ev(e[1])
            b = ev(e[2]) if t in ("S", "T") else None
            r = []
            for i in range(n):
                if t in ("Y", "Z"):
                    r.append(a[i - 1] if i else t == "Z")
                elif t == "H":
                    r.append(a[i] and (not i or r[i - 1]))
                elif t == "O":
                    r.append(a[i] or (i > 0 and r[i - 1]))
                elif t == "S":
                    r.append(b[i] or (a[i] and i > 0 and r[i - 1]))
                else:
                    r.append(b[i] and (a[i] or not i or r[i - 1]))
            return r
        if t == "not":
            return [not x for x in ev(e[1])]
        if t == "&":
            a, b = ev(e[1]), ev(e[2])
            return [x and y for x, y in zip(a, b)]
        if t == "|":
            a, b = ev(e[1]), ev(e[2])
            return [x or y for x, y in zip(a, b)]
        if t == "X":
            a = ev(e[1])
            return [a[nxt[i]] for i in range(n)]
        if t in ("F", "U"):
            a, b = ([True] * n, ev(e[1])) if t == "F" else (ev(e[1]), ev(e[2]))
            r = list(b)
            for _ in range(2 * n + 2):
                r = [b[i] or (a[i] and r[nxt[i]]) for i in range(n)]
            return r
        if t in ("G", "V"):
            a, b = ([False] * n, ev(e[1])) if t == "G" else (ev(e[1]), ev(e[2]))
            r = list(b)
            for _ in range(2 * n + 2):
                r = [b[i] and (a[i] or r[nxt[i]]) for i in range(n)]
            return r
        return [j.holds(e, k) for k in ks]
    return ev(f)[0]


def _nnf(e, neg=False):
    """Negation normal form over G F X U V & | (atoms keep a "not")."""
    t = e[0]
    if t == "not":
        return _nnf(e[1], not neg)
    dual = {"G": "F", "F": "G", "U": "V", "V": "U", "&": "|", "|": "&", "X": "X"}
    if t in dual:
        return ((dual[t] if neg else t),) + tuple(_nnf(x, neg) for x in e[1:])
    return ("not", e) if neg else ("atom", e)


def _has_future(e):
    return isinstance(e, tuple) and (e[0] in ("G", "F", "X", "U", "V") or any(_has_future(x) for x in e[1:]))


def _bounded_prefix(j, g, ks):
    """Whether NNF formula g holds at position 0 of every infinite path
    that begins with the states ks: the bounded semantics without a loop
    (G and the invariant part of V never hold on a prefix)."""
    n = len(ks)

    def now(e, i):
        # a state formula, or one of past operators over state formulas;
        # a future operator below a past one has no bounded reading here
        t = e[0]
        if _has_future(e):
            raise ValueError("a future operator below a past one")
        if not has_past(e):
            return j.holds(e, ks[i])
        if t not in PAST:
            if t == "not":
                return not now(e[1], i)
            a, b = now(e[1], i), now(e[2], i)
            return {"&": a and b, "|": a or b, "xor": a != b, "->": (not a) or b}[t]
        if t in ("Y", "Z"):
            return now(e[1], i - 1) if i else t == "Z"
        if t in ("H", "O"):
            vals = [now(e[1], m) for m in range(i + 1)]
            return all(vals) if t == "H" else any(vals)
        if t == "S":
            return any(now(e[2], m) and all(now(e[1], q) for q in range(m + 1, i + 1)) for m in range(i + 1))
        return all(now(e[2], m) or any(now(e[1], q) for q in range(m + 1, i + 1)) for m in range(i + 1))

    def at(e, i):
        t = e[0]
        if t == "atom":
            return now(e[1], i)
        if t == "not":
            return not now(e[1], i)
        if t == "&":
            return at(e[1], i) and at(e[2], i)
        if t == "|":
            return at(e[1], i) or at(e[2], i)
        if t == "X":
            return i + 1 < n and at(e[1], i + 1)
        if t == "G":
            return False
        if t == "F":
            return any(at(e[1], m) for m in range(i, n))
        if t == "U":
            return any(at(e[2], m) and all(at(e[1], q) for q in range(i, m)) for m in range(i, n))
        # V: b until (and including) a point where a and b
        return any(at(e[1], m) and at(e[2], m) and all(at(e[2], q) for q in range(i, m)) for m in range(i, n))
    return at(g, 0)


def _fair_sccs(nodes, succ, buchi, compassion):
    """The nodes, among the given ones, on a cycle inside them that meets
    every Buchi predicate and every compassion pair (p, q): p nowhere on
    it, or q somewhere. A strongly connected part that meets the Buchi
    predicates but breaks a pair may still hold such a cycle without the
    nodes of that pair's p: it is searched again without them."""
    good = set()
    for comp in sccs(list(nodes), lambda n: [x for x in succ(n) if x in nodes]):
        inside = set(comp)
        if not any(x in inside for n in comp for x in succ(n)):
            continue
        if not all(any(a(n) for n in inside) for a in buchi):
            continue
        broken = [p for p, q in compassion if any(p(n) for n in inside) and not any(q(n) for n in inside)]
        if not broken:
            good |= inside
            continue
        good |= _fair_sccs({n for n in inside if not any(p(n) for p in broken)}, succ, buchi, compassion)
    return good


def _fixpoint(step, z):
    """Iterates step from z until it no longer changes."""
    while True:
        z2 = step(z)
        if z2 == z:
            return z
        z = z2


# ----------------------------------------------------------------------------
# vamor's answers.

HEAD = re.compile(r"^-- (invariant|specification) (.*?)\s+is (true|false)\s*$")


def parse_answers(g, out):
    """[(verdict, trace or None)] in output order; a trace is (states,
    inputs, loop index or None) with the values shown carried forward."""
    answers = []
    lines = out.splitlines()
    k = 0
    varnames = {v.name for v in g.vars}
    innames = {v.name for v in g.inputs}
    while k < len(lines):
        m = HEAD.match(lines[k])
        k += 1
        if not m:
            continue
        verdict = m.group(3) == "true"
        trace = None
        # (the bounded engines say where the loop starts, or that there is none)
        while not verdict and k < len(lines) and (lines[k].strip() == "the execution has no loop" or
                                                  lines[k].strip().startswith("the loop starts at state")):
            k += 1
        if not verdict and k < len(lines) and lines[k].startswith("-- as demonstrated"):
            states, inputs, loops = [], [], []
            cur, cur_in, where = {}, {}, None
            pending_loop = False
            while k < len(lines) and not HEAD.match(lines[k]) and not lines[k].startswith("-- no "):
                ln = lines[k].strip()
                k += 1
                if ln.startswith("-- Loop starts here"):
                    pending_loop = True
                elif ln.startswith("-> State:"):
                    if pending_loop:
                        loops.append(len(states))
                        pending_loop = False
                    cur = dict(cur)
                    states.append(cur)
                    inputs.append(cur_in)
                    cur_in = dict(cur_in)
                    where = "state"
                elif ln.startswith("-> Input:"):
                    where = "input"
                elif " = " in ln and where:
                    name, val = ln.split(" = ", 1)
                    if where == "state" and name in varnames:
                        v = g.byname[name]
                        cur[name] = _value(v, val)
                    elif where == "input" and name in innames:
                        cur_in[name] = _value(g.byname[name], val)
            trace = (states, inputs, loops or None)
        answers.append((verdict, trace))
    return answers


COMPUTE_HEAD = re.compile(r"^-- the result of (.*?)\s*is (infinity|undefined|-?\d+)\s*$")


def parse_computes(out):
    """[(number, None)] of the COMPUTE results in output order: -1 for
    infinity, -2 for undefined."""
    answers = []
    for ln in out.splitlines():
        m = COMPUTE_HEAD.match(ln)
        if m:
            answers.append(({"infinity": -1, "undefined": -2}.get(m.group(2)) or int(m.group(2)), None))
    return answers


def _value(v, text):
    text = text.strip()
    if v.kind == "bool":
        return text == "TRUE"
    if v.kind == "word":
        return int(text.split("_")[-1])
    if v.kind == "range":
        return int(text)
    return text


INVAR_COMMANDS = [("check_invar -s forward", False), ("check_invar -s backward", False),
                  ("check_invar -s forward-backward -e zigzag", False),
                  ("check_invar -s forward-backward -e smallest", False),
                  ("check_invar_bmc -a classic", True), ("check_invar_bmc -a een-sorensson -k %d", True),
                  ("check_invar_bmc -a een-sorensson -e -k %d", True), ("check_invar_bmc_inc -a dual -s forward -k %d", True),
                  ("check_invar_bmc_inc -a zigzag -k %d", True), ("check_invar_bmc_inc -a falsification -k %d", True)]
LTL_COMMANDS = [("check_ltlspec", False), ("check_ltlspec_bmc -k %d", True), ("check_ltlspec_bmc_inc -k %d", True),
                ("check_ltlspec_sbmc_inc -c -k %d", True), ("check_ltlspec_sbmc -k %d", True),
                ("check_ltlspec_sbmc_inc -k %d", True)]
CTL_COMMANDS = [("check_ctlspec", False)]
# (--extended)
INVAR_EXTENDED = [("check_invar -s bdd-bmc -j steps -t 1 -k %d", True), ("check_invar -s bdd-bmc -j size -t 4 -k %d", True)]
COMPUTE_COMMANDS = [("check_compute", False)]
AGONLY_COMMANDS = [("check_ctlspec", False)]
PSL_COMMANDS = [("check_pslspec", False), ("check_pslspec_bmc -k %d", True), ("check_pslspec_bmc_inc -k %d", True),
                ("check_pslspec_sbmc_inc -c -k %d", True)]


def machine_facts(args, g, j, model, work, logs):
    """--extended: check_fsm, the number of reachable states and language
    emptiness (with -a: every initial state fair) against the judge. (Not
    under the cone of influence, which builds no machine for the whole
    model, nor with compassion, which the fair states leave out.)"""
    options = [o for o in g.options if o != "set cone_of_influence 1"]
    el_fwd = "set oreg_justice_emptiness_bdd_algorithm EL_fwd" in options
    lines = options + ["go", "check_fsm", "print_reachable_states", "_language_emptyness"] + \
        ([] if el_fwd else ["_language_emptyness -a"])
    rc, out = run_vamor(args.vamor, model, lines, args.timeout, work)
    logs.append("$ %s\n%s" % ("; ".join(lines), out[-3000:]))
    if rc is None:
        return []
    if rc != 0:
        return ["machine facts: status %s: %s" % (rc, out.strip()[-300:])]
    problems = []
    dead = "The transition relation is not deadlock-free" in out
    if dead != bool(j.dead):
        problems.append("check_fsm: deadlock %s, the judge says %s" % (dead, bool(j.dead)))
    m = re.search(r"reachable states: (\d+) ", out)
    if not m or int(m.group(1)) != len(j.reach):
        problems.append("print_reachable_states: %s, the judge says %d" % (m and m.group(1), len(j.reach)))
    if not g.compassion:
        fair = j.fair_states()
        want = [any(k in fair for k in j.init)] + ([] if el_fwd else [all(k in fair for k in j.init)])
        got = [ans == "not " for ans in re.findall(r"The language is (not )?empty", out)]
        if got != want:
            problems.append("_language_emptyness: not empty %s, the judge says %s" % (got, want))
    return problems


def one_round(args, seed):
    rng = random.Random(seed)
    g = Gen(rng)
    # (drawn apart, so that a round without past operators is the model
    # the same seed gave before they came)
    g.past = random.Random(seed * 7919 + 1).random() < 0.35
    g.model()
    own, g.rng = g.rng, random.Random(seed * 7919 + 2)
    if g.rng.random() < 0.25:
        g.compassion = [(g.boolean(False, 1), g.boolean(False, 1)) for _ in range(g.rng.randint(1, 2))]
        # (the CTL engine does not take compassion into account, as it warns)
        g.ctls = []
    own, g.rng = g.rng, random.Random(seed * 7919 + 3)
    if g.fair and not g.compassion:
        # (drawn apart as well: CTL under FAIRNESS came later)
        g.ctls = [g.ctl(2) for _ in range(g.rng.randint(1, 3))]
    g.rng = own
    if args.extended:
        g.extend(random.Random(seed * 7919 + 4))
    j = Judge(g)
    work = tempfile.mkdtemp(prefix="diff_smv_", dir=args.out)
    model = os.path.join(work, "model.smv")
    with open(model, "w") as f:
        f.write(g.text())
    problems, logs = [], []
    all_truths = {}
    groups = [("invar", g.invars, INVAR_COMMANDS, j.invariant), ("ltl", g.ltls, LTL_COMMANDS, j.ltl),
              ("ctl", g.ctls, CTL_COMMANDS, j.ctl),
              ("psl", [p for p in g.ltls if not has_past(p)], PSL_COMMANDS, j.ltl)]
    if g.extended:
        groups[0] = ("invar", g.invars, INVAR_COMMANDS + INVAR_EXTENDED, j.invariant)
        # (COMPUTE over an empty set of fair states is not judged: MAX then
        # leaves the fair states out, MIN keeps them; nor under compassion,
        # which its fair states do not take into account, as CTL's)
        judged_computes = g.computes if j.fair_states() & j.reach and not g.compassion else []
        groups += [("compute", judged_computes, COMPUTE_COMMANDS,
                    lambda c: j.compute(*c)),
                   ("agonly", g.agonly, AGONLY_COMMANDS, lambda p: j.invariant(p[1]))]
    for kind, props, commands, truth_of in groups:
        # (--extended judges past operators by the tableau, which also takes
        # future operators below past ones)
        monitored = {k: Monitored(g, p) for k, p in enumerate(props)
                     if kind == "ltl" and has_past(p) and not g.extended}
        truths = [monitored[k].judge.ltl(monitored[k].formula) if k in monitored else truth_of(p)
                  for k, p in enumerate(props)]
        all_truths[kind] = truths
        for cmd, bounded in commands:
            # (SBMC stops on compassion, as it says)
            if g.compassion and "sbmc" in cmd:
                continue
            cmd = cmd % args.depth if "%d" in cmd else cmd
            # the BDD engine checks the properties one after the other in one
            # run; a bounded engine prints a verdict only for what it decides,
            # so each property has a run of its own there
            batches = [props] if not bounded else [[p] for p in props]
            answers = []
            for batch in batches:
                lines = g.options + ["go_bmc" if bounded else "go"]
                if "bdd-bmc" in cmd:
                    lines = g.options + ["go", "build_boolean_model", "bmc_setup"]
                if kind == "agonly":
                    lines = g.options + ["set ag_only_search 1", "go"]
                show = g.show_psl if kind == "psl" else g.show_compute if kind == "compute" else g.show
                lines += ["%s -p \"%s\"" % (cmd, show(p)) for p in batch]
                rc, out = run_vamor(args.vamor, model, lines, args.timeout, work)
                logs.append("$ %s\n%s" % ("; ".join(lines), out[-3000:]))
                if rc is None:
                    answers += [None] * len(batch)
                    continue
                if rc != 0 or "aborting" in out:
                    problems.append("%s: status %s: %s" % (cmd, rc, out.strip()[-300:]))
                    answers += [None] * len(batch)
                    continue
                got = parse_answers(g, out) if kind != "compute" else parse_computes(out)
                if len(got) > len(batch) or (not bounded and len(got) != len(batch)):
                    problems.append("%s: %d answers for %d properties" % (cmd, len(got), len(batch)))
                    got = []
                answers += got + [None] * (len(batch) - len(got))
            for pk, (p, truth, ans) in enumerate(zip(props, truths, answers)):
                if ans is None:
                    continue
                verdict, trace = ans
                # (on a finite path the bounded engines answer where the BDD
                # engine, which counts infinite paths only, does not)
                if kind in ("ltl", "psl") and bounded and j.dead:
                    continue
                # (the CTL operators count paths through states that have an
                # infinite path only; the judge's fixpoints are plain ones)
                if kind == "ctl" and j.dead and not g.fair and not g.extended:
                    continue
                if verdict != truth:
                    problems.append("%s: %s %s, the judge says %s" % (cmd, show(p), verdict, truth))
                elif not verdict and kind in ("invar", "ltl", "psl"):
                    # (forward Emerson-Lei switches counterexamples off for
                    # the check, on models without compassion)
                    if trace is None and kind != "invar" and not bounded and not g.compassion and \
                            "set oreg_justice_emptiness_bdd_algorithm EL_fwd" in g.options:
                        continue
                    if trace is None:
                        problems.append("%s: %s false without a trace" % (cmd, g.show(p)))
                    else:
                        why = (monitored[pk] if pk in monitored else j).replay(trace, "invar" if kind == "invar"
                                                                               else "ltl", p)
                        if why:
                            problems.append("%s: %s: bad trace: %s" % (cmd, g.show(p), why))
    if g.extended:
        problems += machine_facts(args, g, j, model, work, logs)
    # The model as write_flat_model and write_boolean_model print it, read
    # back: the BDD engine must give the judge's verdicts there too, in the
    # order of the properties.
    expected = all_truths["invar"] + all_truths["ltl"] + all_truths["ctl"]
    # (as above: without FAIRNESS the judge's CTL is not the BDD engine's on
    # models with deadlocks)
    judged = len(expected) - (len(all_truths["ctl"]) if j.dead and not g.fair and not g.extended else 0)
    for writer in ("write_flat_model", "write_boolean_model"):
        written = os.path.join(work, writer + ".smv")
        lines = ["go"] + (["build_boolean_model"] if writer == "write_boolean_model" else [])
        rc, out = run_vamor(args.vamor, model, lines + ["%s -o %s" % (writer, written)], args.timeout, work)
        logs.append("$ %s\n%s" % (writer, out[-3000:]))
        if rc != 0 or not os.path.exists(written):
            problems.append("%s: status %s: %s" % (writer, rc, out.strip()[-300:]))
            continue
        # (properties in the order of the file, not by the size of their cones)
        rc, out = run_vamor(args.vamor, written, g.options + ["unset use_coi_size_sorting", "go", "check_invar",
                                                              "check_ltlspec", "check_ctlspec"] +
                            (["check_compute"] if all_truths.get("compute") else []), args.timeout, work)
        logs.append("$ %s read back: go; check_invar; check_ltlspec; check_ctlspec\n%s" % (writer, out[-3000:]))
        if rc is None:
            continue
        got = [a[0] for a in parse_answers(g, out)]
        if all_truths.get("compute"):
            computed = [a[0] for a in parse_computes(out)]
            if computed != all_truths["compute"]:
                problems.append("%s read back: COMPUTE gives %s, the judge says %s" % (
                    writer, computed, all_truths["compute"]))
        if rc != 0 or len(got) != len(expected) or got[:judged] != expected[:judged]:
            problems.append("%s read back: status %s, verdicts %s, the judge says %s" % (writer, rc, got, expected))
    if os.path.exists(os.path.join(work, "script.cmd")):
        os.remove(os.path.join(work, "script.cmd"))
    return end_round(seed, work, problems, logs, (len(j.reach), bool(j.dead)))


def main():
    args = parse_args(__doc__, "diff_smv_", ("vamor", os.path.join(ROOT, "build", "bin", "vamor")),
                      lambda ap: ap.add_argument("--extended", action="store_true",
                                                 help="frozen variables, JUSTICE, bounded CTL, CTL on models with "
                                                      "deadlocks, LTL mixing past and future, COMPUTE, AG-only "
                                                      "search, check_invar -s bdd-bmc, and options"))
    tally = {"rounds": 0, "deadlocks": 0}

    def count(result):
        tally["rounds"] += 1
        tally["deadlocks"] += result[1]

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "%d models with reachable deadlocks" % tally["deadlocks"])


if __name__ == "__main__":
    sys.exit(main())
