#!/usr/bin/env python3
"""Differential test of korlix_synth_param on random parametric hybrid models.

Each round takes a random network of diff_engines.py and turns one constant
of process p (a bound of a mode invariant, of an event guard, or of one
property) into a frozen real parameter p.par with 0 <= par <= 8. korlix
synthesises the region of parameter values for which one property holds,
and the region is judged at sample values of par (the integers 0..8 and a few
halves): with par fixed at a sample, the network's semantics written directly
as Horn clauses (diff_engines.Network.horn, apart from korlix's untiming) is
given to z3's Spacer. A value inside the region whose network violates the
property, or a value outside whose network satisfies it (and has an initial
state: values that leave none are not of interest), is a finding; so
are a crash, an error and a region that cannot be read. A sample Spacer does
not decide within the limit is skipped.

usage: diff_param.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS] [-o DIR]
                     [--korlix build/bin/korlix]
"""
from fractions import Fraction
import os
import random
import re
import sys
import tempfile

import diff_engines as de

SAMPLES = [Fraction(i) for i in range(9)] + [Fraction(5, 2), Fraction(9, 2), Fraction(13, 2)]


class Param:
    """The parameter in a formula tree where a constant stands: printed as
    its name in korlix's model, as its sample value in the Horn clauses."""
    text = "par"
    value = None

    def __neg__(self):
        raise TypeError("the parameter only stands as a bound")


PARAM = Param()
_fr_smv, _fr_smt = de.fr_smv, de.fr_smt
de.fr_smv = lambda c: PARAM.text if c is PARAM else _fr_smv(c)
de.fr_smt = lambda c: _fr_smt(PARAM.value) if c is PARAM else _fr_smt(c)


def with_param(f):
    """f with its constant replaced by the parameter (f is a comparison)."""
    return ("lin", f[1], f[2], PARAM)


def place(rng, net):
    """Puts the parameter where one constant of p stood; returns which
    property to synthesise for."""
    p = net.procs[0]
    spots = []
    for i, f in enumerate(p.inv):
        if f[0] == "imp" and f[2][0] == "lin" and len(f[2][1]) == 1:
            spots.append(("inv", i))
    for k, ev in enumerate(p.events):
        for j, g in enumerate(ev[2]):
            if g[0] == "lin" and len(g[1]) == 1 and g[1][0][1][1] in p.vars:
                spots.append(("guard", k, j))
    prop = rng.randrange(len(net.props))
    f = net.props[prop]
    if f[0] == "lin" and len(f[1]) == 1 and f[1][0][1][0] == "p":
        spots.append(("prop",))
    if rng.random() < 0.35:
        # a bound on one of p's variables as the property itself
        v = (p.inst, rng.choice(p.vars), False)
        net.props[prop] = ("lin", [(1, v)], rng.choice(["<=", ">="]), Fraction(0))
        spots = [("prop",)]
    if not spots:
        return None
    s = rng.choice(spots)
    if s[0] == "inv":
        f = p.inv[s[1]]
        p.inv[s[1]] = ("imp", f[1], with_param(f[2]))
    elif s[0] == "guard":
        name, a, guard, b, resets = p.events[s[1]]
        guard = list(guard)
        guard[s[2]] = with_param(guard[s[2]])
        p.events[s[1]] = (name, a, guard, b, resets)
    else:
        net.props[prop] = with_param(net.props[prop])
    return prop, s[0]


def model_text(net):
    """The network with p.c declared frozen in [0, 8]: in module P the
    parameter is c, in main p.c."""
    PARAM.text = "par"
    lines = []
    for p in net.procs:
        t = p.text()
        if p is net.procs[0]:
            at = next(i for i, l in enumerate(t) if l.startswith("EVENT"))
            t.insert(at, "FROZENVAR par : real;")
            at = next(i for i, l in enumerate(t) if l.startswith("INIT"))
            t[at] += " & par >= 0 & par <= 8"
        lines += t
    PARAM.text = "p.par"
    lines.append("MODULE main")
    lines.append("VAR " + " ".join("%s : %s;" % (p.inst, p.module) for p in net.procs))
    if net.sync:
        lines.append("SYNC p, q EVENTS %s, %s;" % net.sync)
    lines += ["INVARSPEC " + de.smv(f, lambda v: "%s.%s" % (v[0], v[1])) for f in net.props]
    PARAM.text = "par"
    return "\n".join(lines) + "\n"


class Region:
    """Reads a printed region (TRUE, FALSE, comparisons of p.c with
    numbers, & | ! -> <->, parentheses) and evaluates it at a value."""

    TOKEN = re.compile(r"\s*(<->|->|<=|>=|!=|[()&|!<>=*+-]|f'-?[0-9]+/[0-9]+|[0-9]+(?:/[0-9]+)?(?:\.[0-9]+)?|[A-Za-z_][A-Za-z0-9_.]*)")

    def __init__(self, text):
        self.toks, pos = [], 0
        text = text.strip()
        while pos < len(text):
            m = self.TOKEN.match(text, pos)
            if not m:
                raise ValueError("cannot read %r at %d" % (text, pos))
            self.toks.append(m.group(1))
            pos = m.end()

    def eval(self, value):
        self.i, self.v = 0, value
        r = self.iff()
        if self.i != len(self.toks):
            raise ValueError("trailing %r" % self.toks[self.i:])
        return r

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def eat(self, t):
        if self.peek() == t:
            self.i += 1
            return True
        return False

    def iff(self):
        a = self.imp()
        while self.eat("<->"):
            a = a == self.imp()
        return a

    def imp(self):
        a = self.disj()
        if self.eat("->"):
            return (not a) or self.imp()
        return a

    def disj(self):
        a = self.conj()
        while self.eat("|"):
            b = self.conj()
            a = a or b
        return a

    def conj(self):
        a = self.unary()
        while self.eat("&"):
            b = self.unary()
            a = a and b
        return a

    def unary(self):
        if self.eat("!"):
            return not self.unary()
        if self.peek() == "(":
            # a parenthesised formula, or the start of a term: try the formula
            save = self.i
            self.i += 1
            try:
                r = self.iff()
                if self.eat(")") and isinstance(r, bool) and self.peek() not in ("<=", ">=", "<", ">", "=", "!=", "+", "-", "*"):
                    return r
            except ValueError:
                pass
            self.i = save
        if self.eat("TRUE"):
            return True
        if self.eat("FALSE"):
            return False
        a = self.sum()
        for op in ("<=", ">=", "!=", "=", "<", ">"):
            if self.eat(op):
                b = self.sum()
                return {"<=": a <= b, ">=": a >= b, "!=": a != b, "=": a == b, "<": a < b, ">": a > b}[op]
        raise ValueError("a comparison expected at %r" % self.toks[self.i:])

    def sum(self):
        a = self.product()
        while self.peek() in ("+", "-"):
            op = self.toks[self.i]
            self.i += 1
            b = self.product()
            a = a + b if op == "+" else a - b
        return a

    def product(self):
        a = self.atom()
        while self.eat("*"):
            a = a * self.atom()
        return a

    def atom(self):
        t = self.peek()
        if t is None:
            raise ValueError("unexpected end")
        self.i += 1
        if t == "-":
            return -self.atom()
        if t == "(":
            a = self.sum()
            if not self.eat(")"):
                raise ValueError("')' expected")
            return a
        if t == "p.par":
            return self.v
        if t.startswith("f'"):
            return Fraction(t[2:])
        if t[0].isdigit():
            return Fraction(t)
        raise ValueError("unknown name %r" % t)


def vacuous(args, net, v):
    """Whether the network has no initial state with the parameter at v
    (nothing reachable: the property false holds)."""
    net.props.append(("or", []))
    PARAM.value = v
    verdict = de.spacer(args, net.horn(len(net.props) - 1))
    PARAM.value = None
    net.props.pop()
    return verdict == "true"


def one_round(args, seed):
    rng = random.Random(seed)
    net = de.Network(rng)
    where = place(rng, net)
    if where is None:
        return seed, None, [], (0, None)
    prop, spot = where
    work = tempfile.mkdtemp(prefix="diff_param_", dir=args.out)
    path = os.path.join(work, "model.smv")
    with open(path, "w") as f:
        f.write("-- generated by diff_param.py, seed %d (parameter in a %s, property %d)\n" % (seed, spot, prop))
        f.write(model_text(net))
    script = de.pipeline(path) + "korlix_synth_param -n %d -a p.par\n" % prop
    code, out, err = de.run_korlix(args, script, work)
    problems, judged = [], 0
    m = re.search(r"Synthetized region\n(.*)\n", out)
    if code == "timeout":
        pass
    elif code != 0 or not m:
        problems.append("status %s, no region" % code)
    else:
        try:
            region = Region(m.group(1))
            for v in SAMPLES:
                inside = region.eval(v)
                PARAM.value = v
                verdict = de.spacer(args, net.horn(prop))
                PARAM.value = None
                if verdict == "unknown":
                    continue
                if verdict.startswith("error"):
                    problems.append("c = %s: Spacer %s" % (v, verdict))
                    continue
                judged += 1
                if inside and verdict == "F":
                    problems.append("c = %s lies in the region %s but the property fails" % (v, m.group(1)))
                # A value that leaves no initial state holds every property
                # but is not one of interest: the region may leave it out.
                if not inside and verdict == "true" and not vacuous(args, net, v):
                    problems.append("c = %s lies outside the region %s but the property holds" % (v, m.group(1)))
        except ValueError as e:
            problems.append("region %r: %s" % (m.group(1), e))
    logs = ["=== korlix (status %s)\n%s\n%s" % (code, out, err)]
    return de.end_round(seed, work, problems, logs, (judged, m.group(1) if m else None))


def main():
    # (-k is not used: synthesis is unbounded)
    args = de.parse_args(__doc__, "diff_param_", ("korlix", os.path.join(de.TOP, "build", "bin", "korlix")))
    judged = [0]
    kinds = {"TRUE": 0, "FALSE": 0, "other": 0, "none": 0}

    def count(result):
        judged[0] += result[0]
        kinds[result[1] if result[1] in ("TRUE", "FALSE") else "none" if result[1] is None else "other"] += 1

    findings = de.run_rounds(args, one_round, count)
    return de.finish(args, findings, "%d parameter values judged; regions: %d TRUE, %d FALSE, %d others, %d none" %
                     (judged[0], kinds["TRUE"], kinds["FALSE"], kinds["other"], kinds["none"]))


if __name__ == "__main__":
    sys.exit(main())
