#!/usr/bin/env python3
"""Differential test of ic3-check on random transition systems written as
annotated SMT-LIB v2 (VMT), with what the Horn-clause generator never
writes: Boolean, integer and real state variables mixed (reals fed from
integers by to_real), state variables whose :next companion the transition
relation leaves free (inputs in the form of state variables), plain inputs,
:init absent, trivial or given in several parts, :trans in several parts,
next values bounded instead of fixed, and several :invar-property
annotations under scattered indices.

usage: diff_vmt.py [-n ROUNDS] [-s SEED] [-k DEPTH] [-j JOBS] [-t SECONDS]
                   [--ic3-check build/bin/ic3-check] [-o DIR]
                   [--slow SECONDS] [--times FILE] [--theory lira|bv] [--combos]

ic3-check answers with -w in modes 0, 1, 2, 3 and 5, by its portfolio and
once more in mode 0, 1 or 5 with a few engine options drawn at random.
Every verdict is judged on its own by z3: an unsafe one by replaying its
counterexample (the initial states, the transitions between its steps, the
values of each step and the property false in the last), a safe one of
modes 0, 1, 5 and the portfolio by checking its invariant (with the
property) inductive, and every safe one against z3's bounded search to
depth K (default 8) and Spacer on the system as Horn clauses. A verdict
that fails its check, an answer under an index the file does not give, an
error or a crash is a finding (the model and the answers are kept).

--theory bv writes systems over bit-vectors and Booleans instead (modes 1,
3, 4 and 5 and the portfolio; concrete IC3 and parameter synthesis refuse
them). --combos runs every mode once more, bounded model checking (mode 4)
among them, under a random combination of the keys that mode reads: every
key of its option sections and a few of the solver's, each drawn with
probability 0.45 (bounded model checking always gets a bound).

Every run is timed: the runs that took past --slow seconds (default 10)
are listed at the end with their seed, mode and options, and --times
writes one line per run (seed, run, options, seconds, processor seconds,
status) to a file. The processor time tells a run that worked that long
from one that waited for a loaded machine. A slow run's model is kept
under the findings folder as slow-SEED.vmt.
"""
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
from vmt_unroll import Unrolling, step_name  # noqa: E402

sys.path.insert(0, HERE)
from vmt_unroll import z3_readable  # noqa: E402

# Expressions are s-expressions as nested lists of strings; a variable is
# ["$", name, primed] until it is written for one step or another.


def num(c, sort):
    t = "%d" % abs(c) if sort == "Int" else "%d.0" % abs(c)
    return "(- %s)" % t if c < 0 else t


def render(e, name):
    if isinstance(e, str):
        return e
    if e and e[0] == "$":
        return name(e[1], e[2])
    return "(" + " ".join(render(x, name) for x in e) + ")"


class Model:
    def __init__(self, rng):
        self.rng = rng
        r = rng
        self.vars = {}  # name -> (sort, kind) with kind "state", "free" (free next) or "input"
        for i in range(r.randint(1, 4)):
            self.vars["x%d" % i] = (r.choice(["Int", "Int", "Real", "Bool"]), "state")
        for i in range(r.choice([0, 0, 1, 1, 2])):
            self.vars["f%d" % i] = (r.choice(["Int", "Real", "Bool"]), "free")
        for i in range(r.choice([0, 1, 1, 2])):
            self.vars["i%d" % i] = (r.choice(["Int", "Real", "Bool"]), "input")
        self.next_style = r.choice(["dot", "prime", "bar"])
        self.init = self.make_init()
        self.trans = self.make_trans()
        self.props = self.make_props()

    # -- pieces
    def of(self, sorts, kinds=("state", "free", "input")):
        return [v for v, (s, k) in self.vars.items() if s in sorts and k in kinds]

    def var(self, v, primed=False):
        return ["$", v, primed]

    def num_term(self, sort, kinds=("state", "free", "input")):
        """A variable of the sort, or an integer one converted to real."""
        r = self.rng
        same = self.of([sort], kinds)
        ints = self.of(["Int"], kinds) if sort == "Real" else []
        if ints and (not same or r.random() < 0.25):
            return ["to_real", self.var(r.choice(ints))]
        if same:
            return self.var(r.choice(same))
        return num(r.randint(-2, 4), sort)

    def atom(self, kinds=("state", "free", "input")):
        r = self.rng
        bools = self.of(["Bool"], kinds)
        if bools and r.random() < 0.35:
            b = self.var(r.choice(bools))
            return b if r.random() < 0.6 else ["not", b]
        nums = self.of(["Int", "Real"], kinds)
        if not nums:
            return r.choice(["true", "false"]) if not bools else self.var(r.choice(bools))
        v = r.choice(nums)
        sort = self.vars[v][0]
        op = r.choice(["<=", ">=", "<", ">", "="])
        if r.random() < 0.3:
            other = self.num_term(sort, kinds)
            return [op, self.var(v), other]
        if r.random() < 0.25:
            other = self.num_term(sort, kinds)
            return [op, ["+", self.var(v), other], num(r.randint(-3, 8), sort)]
        return [op, self.var(v), num(r.randint(-3, 8), sort)]

    def conj(self, parts):
        return "true" if not parts else parts[0] if len(parts) == 1 else ["and"] + parts

    def make_init(self):
        r = self.rng
        style = r.random()
        if style < 0.12:
            return None  # no :init
        if style < 0.22:
            return ["true"]
        parts = []
        for v, (s, k) in self.vars.items():
            if k == "input" or r.random() < 0.15:
                continue
            if s == "Bool":
                parts.append(self.var(v) if r.random() < 0.5 else ["not", self.var(v)])
            else:
                parts.append(self.init_value(v, s))
        if r.random() < 0.2:
            parts.append(self.atom(("state", "free")))
        if not parts:
            return ["true"]
        # one :init or several, conjoined by the reader
        if len(parts) > 1 and r.random() < 0.3:
            k = r.randint(1, len(parts) - 1)
            return [self.conj(parts[:k]), self.conj(parts[k:])]
        return [self.conj(parts)]

    def init_value(self, v, s):
        """An initial value or range of the numeric variable v."""
        r = self.rng
        if r.random() < 0.6:
            return ["=", self.var(v), num(r.randint(-1, 3), s)]
        lo = r.randint(-2, 2)
        return ["<=", num(lo, s), self.var(v), num(lo + r.randint(0, 3), s)]

    def update(self, v):
        """The next value of v as a constraint on v'."""
        r = self.rng
        s = self.vars[v][0]
        nv = self.var(v, True)
        if s == "Bool":
            choice = r.random()
            if choice < 0.3:
                val = ["not", self.var(v)]
            elif choice < 0.6:
                val = self.atom()
            elif choice < 0.8:
                val = ["ite", self.atom(), self.atom(), self.var(v)]
            else:
                val = self.var(v)
            return ["=", nv, val]
        choice = r.random()
        if choice < 0.35:
            val = ["+", self.var(v), num(r.choice([-2, -1, 1, 1, 2, 3]), s)]
        elif choice < 0.5:
            val = self.num_term(s)
        elif choice < 0.6:
            val = num(r.randint(-1, 2), s)
        elif choice < 0.72:
            val = ["+", self.var(v), self.num_term(s)]
        elif choice < 0.86:
            # bounded but not fixed
            lo = r.choice([-1, 0, 1])
            return ["and", ["<=", ["+", self.var(v), num(lo, s)], nv],
                    ["<=", nv, ["+", self.var(v), num(lo + r.randint(0, 2), s)]]]
        else:
            val = ["ite", self.atom(), ["+", self.var(v), num(1, s)], num(r.randint(-1, 1), s)]
        if r.random() < 0.25:
            val = ["ite", self.atom(), val, self.var(v)]
        return ["=", nv, val]

    def make_trans(self):
        r = self.rng
        states = self.of(["Int", "Real", "Bool"], ("state",))
        parts = []
        if r.random() < 0.35:
            # a choice between guarded steps
            steps = []
            for _ in range(r.randint(2, 3)):
                step = [self.atom() for _ in range(r.randint(0, 2))]
                step += [self.update(v) for v in states]
                steps.append(self.conj(step))
            parts.append(["or"] + steps)
        else:
            parts += [self.update(v) for v in states]
        # bounds on the inputs, sometimes on a free next value
        for v in self.of(["Int", "Real"], ("input",)):
            if r.random() < 0.6:
                s = self.vars[v][0]
                parts.append(["<=", num(r.randint(-2, 0), s), self.var(v), num(r.randint(0, 3), s)])
        for v in self.of(["Int", "Real"], ("free",)):
            if r.random() < 0.2:
                s = self.vars[v][0]
                parts.append([">=", self.var(v, True), num(r.randint(-2, 1), s)])
        if r.random() < 0.2:
            parts.append(self.atom())
        if not parts:
            parts = ["true"]
        if len(parts) > 1 and r.random() < 0.3:
            k = r.randint(1, len(parts) - 1)
            return [self.conj(parts[:k]), self.conj(parts[k:])]
        return [self.conj(parts)]

    def make_props(self):
        r = self.rng
        k = r.randint(1, 3)
        indices = r.sample(range(0, 9), k)
        props = []
        for idx in indices:
            a = self.prop_atom()
            if r.random() < 0.4:
                a = [r.choice(["or", "or", "and", "=>"]), a, self.prop_atom()]
            props.append((idx, a))
        return props

    def prop_atom(self):
        """An atom over the state that the initial states tend to satisfy: a
        bound away from the initial values, a relation of two variables."""
        r = self.rng
        nums = self.of(["Int", "Real"], ("state", "free"))
        if not nums or r.random() < 0.2:
            return self.atom(("state", "free"))
        v = r.choice(nums)
        s = self.vars[v][0]
        choice = r.random()
        if choice < 0.35:
            return ["<=", self.var(v), num(r.randint(2, 9), s)]
        if choice < 0.6:
            return [">=", self.var(v), num(r.randint(-4, -1), s)]
        if choice < 0.8:
            return [r.choice(["<=", ">=", "<", "distinct"]), self.var(v), self.num_term(s, ("state", "free"))]
        if choice < 0.9:
            # a term if-then-else, which the engines see as a constant of its own
            t = ["ite", self.atom(("state", "free")), self.var(v), self.num_term(s, ("state", "free"))]
            return [r.choice(["<=", ">="]), t, num(r.randint(-2, 6), s)]
        return ["<=", ["+", self.var(v), self.num_term(s, ("state", "free"))], num(r.randint(2, 12), s)]

    # -- writing
    def next_name(self, v):
        return {"dot": v + ".next", "prime": v + "'", "bar": v + "_n"}[self.next_style]

    def sym(self, name):
        return "|%s|" % name if "'" in name else name

    def vmt(self):
        r = self.rng
        logic = "(set-logic %s)\n" % r.choice(["QF_LIRA", "ALL", "QF_LRA"]) if r.random() < 0.7 else ""
        return logic + self.system()

    def system(self):
        """The declarations and the annotated definitions of the file."""
        out = []
        for v, (s, k) in self.vars.items():
            out.append("(declare-fun %s () %s)" % (v, s))
            if k != "input":
                out.append("(declare-fun %s () %s)" % (self.sym(self.next_name(v)), s))
        for v, (s, k) in self.vars.items():
            if k != "input":
                out.append("(define-fun .%s () %s (! %s :next %s))" % (v, s, v, self.sym(self.next_name(v))))

        def name(v, primed):
            return self.sym(self.next_name(v)) if primed else v

        for n, part in enumerate(self.init or []):
            out.append("(define-fun init%d () Bool (! %s :init true))" % (n, render(part, name)))
        for n, part in enumerate(self.trans):
            out.append("(define-fun trans%d () Bool (! %s :trans true))" % (n, render(part, name)))
        for idx, p in self.props:
            out.append("(define-fun prop%d () Bool (! %s :invar-property %d))" % (idx, render(p, name), idx))
        return "\n".join(out) + "\n"

    # -- the judges' scripts, over the unrolling of the file's system
    def unrolling(self):
        return Unrolling(self.system())

    @staticmethod
    def prop_at(p, j):
        """Property p over the variables of step j, named as the unrolling
        names them."""
        return render(p, lambda v, primed: step_name(v, j + 1 if primed else j))

    def horn(self, p):
        """The system and property p as Horn clauses over one predicate."""
        keep = [v for v, (_, k) in self.vars.items() if k != "input"]
        allv = list(self.vars)
        decl = " ".join("(%s %s) (%s_n %s)" % (v, self.vars[v][0], v, self.vars[v][0]) for v in allv)
        cur = lambda v, primed: v + "_n" if primed else v  # noqa: E731
        inv = lambda prim: "(Inv %s)" % " ".join(v + "_n" if prim else v for v in keep) if keep else "Inv"  # noqa: E731
        out = ["(set-logic HORN)",
               "(declare-fun Inv (%s) Bool)" % " ".join(self.vars[v][0] for v in keep)]
        out.append("(assert (forall (%s) (=> %s %s)))" % (decl, render(self.conj(self.init or []), cur), inv(False)))
        out.append("(assert (forall (%s) (=> (and %s %s) %s)))" % (decl, inv(False), render(self.conj(self.trans), cur),
                                                                  inv(True)))
        out.append("(assert (forall (%s) (=> (and %s (not %s)) false)))" % (decl, inv(False), render(p, cur)))
        out.append("(check-sat)")
        return "\n".join(out) + "\n"


class BvModel(Model):
    """A system over bit-vectors of one width (3 to 5 bits) and Booleans:
    wrap-around arithmetic, bitwise operations, shifts, unsigned division
    and remainder (by zero too), extractions and concatenations, signed
    and unsigned comparisons. Concrete IC3 and parameter synthesis refuse
    bit-vectors; the engines over predicates and bounded model checking
    take them."""

    def __init__(self, rng):
        self.rng = r = rng
        self.w = r.choice([3, 4, 4, 5])
        self.bv = "(_ BitVec %d)" % self.w
        self.vars = {}
        for i in range(r.randint(1, 3)):
            self.vars["x%d" % i] = (self.bv, "state")
        for i in range(r.choice([0, 0, 1])):
            self.vars["b%d" % i] = ("Bool", "state")
        for i in range(r.choice([0, 0, 1])):
            self.vars["f%d" % i] = (self.bv, "free")
        for i in range(r.choice([0, 1, 1])):
            self.vars["i%d" % i] = (r.choice([self.bv, "Bool"]), "input")
        self.next_style = r.choice(["dot", "prime", "bar"])
        self.init = self.make_init()
        self.trans = self.make_trans()
        self.props = self.make_props()

    def const(self, c):
        return "(_ bv%d %d)" % (c % (1 << self.w), self.w)

    def term(self, kinds=("state", "free", "input"), depth=1):
        r = self.rng
        vs = self.of([self.bv], kinds)
        if depth <= 0 or r.random() < 0.4:
            return self.var(r.choice(vs)) if vs and r.random() < 0.8 else self.const(r.randint(0, 7))
        choice = r.random()
        a = self.term(kinds, depth - 1)
        if choice < 0.55:
            op = r.choice(["bvadd", "bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvmul", "bvshl", "bvlshr", "bvashr",
                           "bvudiv", "bvurem"])
            return [op, a, self.term(kinds, depth - 1) if r.random() < 0.5 else self.const(r.randint(0, 3))]
        if choice < 0.7:
            return [r.choice(["bvnot", "bvneg"]), a]
        if choice < 0.85:
            # the high bits of a shifted down, zeros above
            k = r.randint(1, self.w - 1)
            return ["concat", "(_ bv0 %d)" % k, [["_", "extract", str(self.w - 1), str(k)], a]]
        return ["ite", self.atom(kinds, 0), a, self.term(kinds, depth - 1)]

    def atom(self, kinds=("state", "free", "input"), depth=1):
        r = self.rng
        bools = self.of(["Bool"], kinds)
        if bools and r.random() < 0.25:
            b = self.var(r.choice(bools))
            return b if r.random() < 0.6 else ["not", b]
        op = r.choice(["bvule", "bvult", "bvuge", "bvsle", "bvslt", "=", "distinct"])
        return [op, self.term(kinds, depth), self.term(kinds, 0) if r.random() < 0.5 else self.const(r.randint(0, 9))]

    def init_value(self, v, s):
        r = self.rng
        if r.random() < 0.65:
            return ["=", self.var(v), self.const(r.randint(0, 3))]
        return ["bvule", self.var(v), self.const(r.randint(0, 4))]

    def update(self, v):
        r = self.rng
        s = self.vars[v][0]
        nv = self.var(v, True)
        if s == "Bool":
            val = r.choice([["not", self.var(v)], self.atom(), self.var(v)])
            return ["=", nv, val]
        choice = r.random()
        if choice < 0.35:
            val = ["bvadd", self.var(v), self.const(r.choice([1, 1, 2, 3, -1]))]
        elif choice < 0.7:
            val = self.term(depth=2)
        elif choice < 0.82:
            # bounded but not fixed
            return ["and", ["bvule", self.var(v), nv], ["bvule", nv, ["bvadd", self.var(v), self.const(r.randint(1, 3))]]]
        else:
            val = ["ite", self.atom(), ["bvadd", self.var(v), self.const(1)], self.const(r.randint(0, 2))]
        if r.random() < 0.25:
            val = ["ite", self.atom(), val, self.var(v)]
        return ["=", nv, val]

    def make_trans(self):
        r = self.rng
        states = self.of([self.bv, "Bool"], ("state",))
        if r.random() < 0.3:
            steps = [self.conj([self.atom() for _ in range(r.randint(0, 1))] + [self.update(v) for v in states])
                     for _ in range(r.randint(2, 3))]
            parts = [["or"] + steps]
        else:
            parts = [self.update(v) for v in states]
        if r.random() < 0.2:
            parts.append(self.atom())
        return [self.conj(parts)]

    def prop_atom(self):
        r = self.rng
        vs = self.of([self.bv], ("state", "free"))
        if not vs or r.random() < 0.3:
            return self.atom(("state", "free"))
        v = self.var(r.choice(vs))
        choice = r.random()
        if choice < 0.4:
            return ["bvule", v, self.const(r.randint(2, (1 << self.w) - 2))]
        if choice < 0.6:
            return ["distinct", v, self.const(r.randint(2, (1 << self.w) - 1))]
        return [r.choice(["bvule", "bvsle", "distinct"]), self.term(("state", "free")), self.term(("state", "free"), 0)]

    def vmt(self):
        return ("(set-logic QF_BV)\n" if self.rng.random() < 0.6 else "") + self.system()


def z3(script, limit, args=()):
    # (the invariants of ic3-check may hold residue atoms, ((_ divisible k) t))
    try:
        p = subprocess.run(["z3", "-in"] + list(args), input=z3_readable(script), capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return ["timeout"]
    return p.stdout.split()


def bmc(model, depth, limit):
    """For each property, the length of its shortest counterexample up to the
    depth, None when there is none, "?" when z3 gave no answer."""
    u = model.unrolling()
    return {idx: u.bmc(idx, depth, limit) for idx, _ in model.props}


SYMBOL = re.compile(r"\|[^|]*\||[^\s()]+|[()]")


def rename(lit, names, j):
    return " ".join("%s@%d" % (t, j) if t in names else t for t in SYMBOL.findall(lit))


def parse_answers(text):
    """The verdicts of ic3-check -w: index -> (verdict, [lines of its witness])."""
    got, cur = {}, None
    for line in text.splitlines():
        m = re.fullmatch(r"(-?\d+) (safe|unsafe|unknown)", line.strip())
        if m:
            cur = int(m.group(1))
            got[cur] = (m.group(2), [])
        elif cur is not None and re.match(r"(clause|step) \d+:", line):
            got[cur][1].append(line.split(":", 1)[1].strip())
    return got


def literals(line):
    """The terms of a witness line, each a balanced s-expression."""
    out, depth, cur = [], 0, []
    for t in SYMBOL.findall(line):
        cur.append(t)
        depth += t == "("
        depth -= t == ")"
        if depth == 0:
            out.append(" ".join(cur).replace("( ", "(").replace(" )", ")"))
            cur = []
    return out


def check_cex(model, p, steps, limit):
    k = len(steps) - 1
    names = set(model.vars)
    u = model.unrolling()
    out = u.script(k) + ["(assert %s)" % u.conj(u.init, 0)]
    for j in range(k):
        out.append("(assert %s)" % u.conj(u.trans, j))
    for j, line in enumerate(steps):
        for lit in literals(line):
            out.append("(assert %s)" % rename(lit, names, j))
    out += ["(assert (not %s))" % model.prop_at(p, k), "(check-sat)"]
    a = z3("\n".join(out) + "\n", limit)
    return a[:1] == ["sat"], a


def check_inv(model, p, clauses, limit):
    """Whether the clauses with the property make an inductive invariant:
    a list of the checks that fail."""
    names = set(model.vars)

    def inv(j):
        cs = ["(or %s)" % " ".join(rename(lit, names, j) for lit in literals(c)) if literals(c) else "false"
              for c in clauses]
        return "(and %s %s)" % (model.prop_at(p, j), " ".join(cs))

    fails = []
    u = model.unrolling()
    for what, body in (("initiation", [u.conj(u.init, 0), "(not %s)" % inv(0)]),
                       ("consecution", [inv(0), u.conj(u.trans, 0), "(not %s)" % inv(1)])):
        script = u.script(1) + ["(assert %s)" % b for b in body] + ["(check-sat)"]
        a = z3("\n".join(script) + "\n", limit)
        if a[:1] != ["unsat"]:
            fails.append("%s of the invariant: z3 %s" % (what, " ".join(a[:1])))
    return fails


# options a round may add to one more run of mode 0, 1 or 5
OPTIONS = [("ic3core.short_cex", ["true"]), ("ic3core.use_ctg", ["true"]), ("ic3core.try_norelind", ["true"]),
           ("ic3core.genmodel_dr", ["true"]), ("ic3core.use_relind", ["false"]),
           ("ic3core.indgen_down_maxfail", ["0", "1"]), ("ic3smt.cube_semsub", ["false"]),
           ("ic3smt.preimage_use_qelim", ["false"]), ("ic3smt.preimage_split_eq", ["false"]),
           ("ic3smt.preimage_use_lw", ["true"]), ("ic3smt.cubegen_use_itp", ["false"]),
           ("tarmel.add_initial_reset", ["true"]), ("tarmel.make_simple_property", ["true"]),
           ("tarmel.refine_consider_trace", ["false"]), ("tarmel.refine_minimize_preds", ["false"]),
           ("tarmel.residue_preds", ["false"]), ("tarmel.order_preds", ["true"]), ("tarmel.max_init_preds", ["2"]),
           ("tarmel.refinement_mode", ["1", "2"]), ("ctigar.refine_caf_threshold", ["1"]),
           ("ctigar.refine_add_extra_preds", ["false"]), ("ctigar.use_lifting", ["false"]),
           ("ctigar.refine_max_steps", ["0"]), ("drevlin.theory.la.split_rat_eq", ["true"])]

# With --combos every mode runs once more under a combination of the keys
# it reads, each drawn with probability 0.45 from its values below; the
# solver's keys go with every mode.
COMBO_OPTIONS = {
    "ic3core": [("short_cex", ["true", "false"]), ("use_ctg", ["true", "false"]),
                ("try_norelind", ["true", "false"]), ("use_relind", ["true", "false"]),
                ("genmodel_dr", ["true", "false"]), ("genmodel_maxfail", ["0", "1", "5"]),
                ("genmodel_maxiter", ["0", "1", "4"]), ("solve_approx_limit", ["0", "1", "20"]),
                ("max_frames", ["0", "2", "6"]), ("indgen_down_maxfail", ["0", "1", "3"]),
                ("indgen_maxiter", ["0", "1", "2"])],
    "ic3smt": [("cube_semsub", ["true", "false"]), ("preimage_use_qelim", ["true", "false"]),
               ("preimage_split_eq", ["true", "false"]), ("preimage_qelim_maxpivots", ["0", "1", "5"]),
               ("preimage_use_lw", ["true", "false"]), ("cubegen_use_itp", ["true", "false"]),
               ("residue_lemmas", ["true", "false"])],
    "tarmel": [("add_initial_reset", ["true", "false"]), ("make_simple_property", ["true", "false"]),
               ("refine_consider_trace", ["true", "false"]), ("refine_minimize_preds", ["true", "false"]),
               ("residue_preds", ["true", "false"]), ("order_preds", ["true", "false"]),
               ("max_init_preds", ["0", "1", "3"]), ("refine_minimize_preds_maxiter", ["0", "1", "3"]),
               ("refine_minimize_preds_maxfail", ["0", "1", "3"]), ("refinement_mode", ["0", "1", "2"])],
    "ic3param": [("param_blk_ptrace", ["true", "false"]), ("param_blk_preg_qflush", ["true", "false"]),
                 ("param_blktrace_maxlen", ["0", "1", "3"]), ("param_blktrace_maxpiv", ["0", "1", "3"]),
                 ("param_minreg", ["true", "false"]), ("param_monotonic", ["false"])],
    "ctigar": [("refine_caf_threshold", ["1", "3", "6"]), ("refine_add_extra_preds", ["true", "false"]),
               ("use_lifting", ["true", "false"]), ("max_init_preds", ["0", "1", "3"]),
               ("refine_max_steps", ["0", "1", "2"])],
    "bmc": [("max_k", ["2", "5", "9"])],
    "drevlin": [("theory.la.split_rat_eq", ["true", "false"]), ("preprocessor.toplevel_propagation", ["true", "false"]),
                ("preprocessor.simplification", ["0", "1", "2"]), ("dpll.branching_random_frequency", ["0", "0.1"]),
                ("theory.la.laz_equality_elimination", ["true", "false"]),
                ("theory.la.pure_equality_filtering", ["true", "false"])],
}
COMBO_SECTIONS = {"0": ["ic3core", "ic3smt"], "1": ["ic3core", "ic3smt", "tarmel"], "2": ["ic3core", "ic3smt", "ic3param"],
                  "3": ["ic3core", "ic3smt", "tarmel", "ic3param"], "4": ["bmc"], "5": ["ic3core", "ic3smt", "ctigar"]}


def combination(rng, mode):
    """A random combination of the keys that mode reads, as -o arguments."""
    opts = []
    for section in COMBO_SECTIONS[mode] + ["drevlin"]:
        for key, values in COMBO_OPTIONS[section]:
            # (bounded model checking without a bound runs until the time
            # limit on a safe system)
            if rng.random() < 0.45 or (section == "bmc" and key == "max_k"):
                opts += ["-o", "%s.%s=%s" % (section, key, rng.choice(values))]
    return opts


MODES = (("m0", ["-m", "0"]), ("m1", ["-m", "1"]), ("m2", ["-m", "2"]), ("m3", ["-m", "3"]), ("m5", ["-m", "5"]),
         ("portfolio", []))
PARAMETRIC = ("m2", "m3")


def initially_false(model, p, limit):
    u = model.unrolling()
    script = u.script(0) + ["(assert %s)" % u.conj(u.init, 0), "(assert (not %s))" % model.prop_at(p, 0),
                            "(check-sat)"]
    return z3("\n".join(script) + "\n", limit)[:1] != ["unsat"]


def one_round(args, seed):
    rng = random.Random(seed)
    bv = args.theory == "bv"
    model = BvModel(rng) if bv else Model(rng)
    # Properties false in an initial state say little: most are replaced by
    # others until one holds there (a few tries).
    for k, (idx, p) in enumerate(model.props):
        for _ in range(6):
            if not initially_false(model, p, args.timeout) or rng.random() < 0.1:
                break
            p = model.prop_atom() if rng.random() < 0.6 else ["or", model.prop_atom(), model.prop_atom()]
        model.props[k] = (idx, p)
    work = tempfile.mkdtemp(prefix="diff_vmt_", dir=args.out)
    path = os.path.join(work, "model.vmt")
    with open(path, "w") as f:
        f.write("; generated by diff_vmt.py, seed %d\n" % seed + model.vmt())
    problems, logs = [], []
    found = bmc(model, args.depth, args.timeout)
    props = dict(model.props)
    spacer = {}

    def spacer_says(idx):
        if idx not in spacer:
            spacer[idx] = z3(model.horn(props[idx]), args.timeout, ["fp.engine=spacer"])[:1]
        return spacer[idx]

    result = {"bmc": found, "seed": seed}
    opts = []
    for key, values in rng.sample(OPTIONS, rng.randint(1, 4)):
        opts += ["-o", "%s=%s" % (key, rng.choice(values))]
    mode = rng.choice(["1", "5"] if bv else ["0", "1", "5"])
    times = []

    def took(name, extra, start, cpu, status):
        # (the run is this process's only child between the two readings)
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append((name, " ".join(extra), time.monotonic() - start, used.ru_utime + used.ru_stime - cpu, status))

    # (concrete IC3 and parameter synthesis refuse bit-vectors)
    runs = tuple(m for m in MODES if not bv or m[0] not in ("m0", "m2")) + (("m%s+options" % mode, ["-m", mode] + opts),)
    if args.combos:
        runs += tuple(("m%s+combo" % m, ["-m", m] + combination(rng, m)) for m in ("1345" if bv else "012345"))
    for name, extra in runs:
        start = time.monotonic()
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = used.ru_utime + used.ru_stime
        try:
            p = subprocess.run([args.ic3_check] + extra + ["-w", path], capture_output=True, text=True,
                               timeout=args.timeout)
        except subprocess.TimeoutExpired:
            took(name, extra, start, cpu, "timeout")
            result[name] = "timeout"
            continue
        took(name, extra, start, cpu, "status %d" % p.returncode)
        logs.append("== %s (status %d)\n%s%s" % (name, p.returncode, p.stdout, p.stderr))
        if p.returncode not in (0, 1, 2) or p.returncode < 0:
            problems.append("%s: status %d: %s" % (name, p.returncode, p.stderr.strip()[-300:]))
            continue
        got = parse_answers(p.stdout)
        result[name] = {i: v for i, (v, _) in got.items()}
        if sorted(got) != sorted(props):
            problems.append("%s: answers under %s, the file gives %s" % (name, sorted(got), sorted(props)))
        for idx, (verdict, wit) in got.items():
            if idx not in props:
                continue
            f = found.get(idx)
            if verdict == "unsafe":
                # (a state without values cannot be written in the witness,
                # whose empty run ends it: no step is one initial state)
                ok, a = check_cex(model, props[idx], wit or [""], args.timeout)
                if not ok:
                    problems.append("%s: property %d unsafe, the counterexample does not replay (%s; bmc %s)" %
                                    (name, idx, " ".join(a[:1]), f))
            elif verdict == "safe":
                if isinstance(f, int):
                    problems.append("%s: property %d safe, z3 finds a counterexample of length %d" % (name, idx, f))
                elif name.split("+")[0] not in PARAMETRIC + ("m4",):
                    for fail in check_inv(model, props[idx], wit, args.timeout):
                        problems.append("%s: property %d safe, %s (bmc %s)" % (name, idx, fail, f))
                if f is None and spacer_says(idx) == ["unsat"]:
                    problems.append("%s: property %d safe, Spacer refutes it" % (name, idx))
    result["times"] = times
    if any(t >= args.slow for _, _, t, _, _ in times):
        shutil.copy(path, os.path.join(args.out, "slow-%d.vmt" % seed))
    return end_round(seed, work, problems, logs, result)


def main():
    def extra(ap):
        ap.add_argument("--slow", type=float, default=10, help="seconds past which a run is listed as slow")
        ap.add_argument("--times", default=None, help="file for the time of every run")
        ap.add_argument("--theory", choices=["lira", "bv"], default="lira",
                        help="integers, reals and Booleans (default), or bit-vectors and Booleans")
        ap.add_argument("--combos", action="store_true",
                        help="run every mode 0-5 once more under a random combination of its options")

    args = parse_args(__doc__, "diff_vmt_", ("ic3-check", os.path.join(ROOT, "build", "bin", "ic3-check")), extra)
    tally = {}
    slow = []
    timings = open(args.times, "w") if args.times else None

    def count(result):
        seed = result.pop("seed")
        for name, options, seconds, cpu, status in result.pop("times"):
            if timings:
                timings.write("%d\t%s\t%s\t%.2f\t%.2f\t%s\n" % (seed, name, options, seconds, cpu, status))
            if seconds >= args.slow:
                slow.append("seed %d %s (%s): %.1f s (%.1f s of processor), %s" % (seed, name, options, seconds, cpu,
                                                                                 status))
        for name, got in result.items():
            if name == "bmc":
                for f in got.values():
                    key = "bmc none" if f is None else "bmc ?" if f == "?" else "bmc cex %s" % min(f, 3)
                    tally[key] = tally.get(key, 0) + 1
            elif not isinstance(got, dict):
                tally[got] = tally.get(got, 0) + 1
            else:
                for v in got.values():
                    tally[v] = tally.get(v, 0) + 1

    findings = run_rounds(args, one_round, count)
    if timings:
        timings.close()
    if slow:
        print("runs past %g s:\n  %s" % (args.slow, "\n  ".join(slow)))
    return finish(args, findings, "verdicts: %s; %d runs past %g s" % (tally, len(slow), args.slow))


if __name__ == "__main__":
    sys.exit(main())
