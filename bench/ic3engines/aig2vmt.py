#!/usr/bin/env python3
"""Converts an AIGER model (binary "aig" or ASCII "aag") into an annotated
SMT-LIB v2 transition system for ic3-check.

usage: aig2vmt.py IN.aig [OUT.vmt]      (OUT defaults to standard output)

Latches become state variables l<k> with next-state variables l<k>.next,
primary inputs become inputs i<k>, each AND gate one define-fun. The single
property is the negation of the first bad-state literal (or, without bad
states, of the first output). Invariant constraints are conjoined with the
transition relation in the current state and with the bad condition. A
property must speak of states only: when the bad condition reads inputs, a
latch .bad (initially false) takes it as its next value and the property is
(not .bad), which lengthens counterexamples by one step. Justice and
fairness properties are refused.
"""
import sys


def read_aiger(data):
    pos = 0

    def line():
        nonlocal pos
        end = data.index(b"\n", pos)
        text = data[pos:end].decode()
        pos = end + 1
        return text

    head = line().split()
    if head[0] not in ("aig", "aag") or len(head) < 6:
        raise ValueError("not an AIGER file")
    nums = [int(x) for x in head[1:]] + [0] * 4
    m, ni, nl, no, na, nb, nc, nj, nf = nums[:9]
    if nj or nf:
        raise ValueError("justice and fairness properties are not supported")
    binary = head[0] == "aig"
    inputs = [2 * (k + 1) for k in range(ni)] if binary else []
    if not binary:
        inputs = [int(line().split()[0]) for _ in range(ni)]
    latches = []
    for k in range(nl):
        f = [int(x) for x in line().split()]
        if binary:
            cur, nxt, reset = 2 * (ni + k + 1), f[0], (f[1] if len(f) > 1 else 0)
        else:
            cur, nxt, reset = f[0], f[1], (f[2] if len(f) > 2 else 0)
        latches.append((cur, nxt, reset))
    outputs = [int(line().split()[0]) for _ in range(no)]
    bads = [int(line().split()[0]) for _ in range(nb)]
    constraints = [int(line().split()[0]) for _ in range(nc)]
    ands = []
    if binary:
        def delta():
            nonlocal pos
            x, shift = 0, 0
            while True:
                b = data[pos]
                pos += 1
                x |= (b & 0x7F) << shift
                if not b & 0x80:
                    return x
                shift += 7
        for k in range(na):
            lhs = 2 * (ni + nl + k + 1)
            r0 = lhs - delta()
            r1 = r0 - delta()
            ands.append((lhs, r0, r1))
    else:
        for _ in range(na):
            ands.append(tuple(int(x) for x in line().split()))
    return inputs, latches, outputs, bads, constraints, ands


def convert(data):
    inputs, latches, outputs, bads, constraints, ands = read_aiger(data)
    props = bads or outputs
    if not props:
        raise ValueError("no property")
    name = {}
    for k, v in enumerate(inputs):
        name[v] = "i%d" % k
    for k, (cur, _, _) in enumerate(latches):
        name[cur] = "l%d" % k
    for lhs, _, _ in ands:
        name[lhs] = "g%d" % (lhs // 2)

    def lit(x):
        if x < 2:
            return "true" if x == 1 else "false"
        base = name[x & ~1]
        return "(not %s)" % base if x & 1 else base

    out = []
    for v in inputs:
        out.append("(declare-fun %s () Bool)" % name[v])
    for cur, _, _ in latches:
        out.append("(declare-fun %s () Bool)" % name[cur])
        out.append("(declare-fun %s.next () Bool)" % name[cur])
    for lhs, r0, r1 in ands:
        out.append("(define-fun %s () Bool (and %s %s))" % (name[lhs], lit(r0), lit(r1)))
    for k, (cur, _, _) in enumerate(latches):
        out.append("(define-fun .s%d () Bool (! %s :next %s.next))" % (k, name[cur], name[cur]))
    init = []
    for cur, _, reset in latches:
        if reset == 0:
            init.append("(not %s)" % name[cur])
        elif reset == 1:
            init.append(name[cur])
    trans = ["(= %s.next %s)" % (name[cur], lit(nxt)) for cur, nxt, _ in latches]
    trans += [lit(c) for c in constraints]
    conj = lambda xs: "true" if not xs else xs[0] if len(xs) == 1 else "(and %s)" % " ".join(xs)
    # A property must speak of states only. When the bad literal or the
    # constraints read inputs, a latch records the bad condition and the
    # property is its negation: every counterexample gets one step more,
    # verdicts stay the same.
    gates = {lhs: (r0, r1) for lhs, r0, r1 in ands}
    input_set = set(inputs)

    def reads_inputs(roots):
        seen, stack = set(), [r & ~1 for r in roots]
        while stack:
            x = stack.pop()
            if x in seen:
                continue
            seen.add(x)
            if x in input_set:
                return True
            if x in gates:
                stack.extend(c & ~1 for c in gates[x])
        return False

    bad = lit(props[0])
    if constraints:
        bad = "(and %s %s)" % (conj([lit(c) for c in constraints]), bad)
    if reads_inputs([props[0]] + constraints):
        out.insert(len(inputs) + 2 * len(latches), "(declare-fun .bad () Bool)\n(declare-fun .bad.next () Bool)")
        out.append("(define-fun .sbad () Bool (! .bad :next .bad.next))")
        init.append("(not .bad)")
        trans.append("(= .bad.next %s)" % bad)
        bad = ".bad"
    out.append("(define-fun .init () Bool (! %s :init true))" % conj(init))
    out.append("(define-fun .trans () Bool (! %s :trans true))" % conj(trans))
    out.append("(define-fun .p0 () Bool (! (not %s) :invar-property 0))" % bad)
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 3
    with open(sys.argv[1], "rb") as f:
        text = convert(f.read())
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
