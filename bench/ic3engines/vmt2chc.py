#!/usr/bin/env python3
"""Turns an annotated SMT-LIB v2 transition system (VMT, as korlix and the
IC3 driver write it) with one invariant property into Horn clauses for
z3's Spacer: one invariant predicate over the state variables, a rule for
the initial states, one for the transitions and a query for the property.

Every definition of the model becomes a function of all the model's
variables (state, next-state and inputs), so that the rules can quantify
over them.

usage: vmt2chc.py MODEL.vmt [PROPERTY_INDEX] > model.smt2
"""
import sys


def tokens(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == ";":
            while i < n and text[i] != "\n":
                i += 1
        elif c in "()":
            out.append(c)
            i += 1
        elif c == "|":
            j = text.index("|", i + 1)
            out.append(text[i:j + 1])
            i = j + 1
        else:
            j = i
            while j < n and text[j] not in " \t\r\n()":
                j += 1
            out.append(text[i:j])
            i = j
    return out


def parse(toks):
    stack, cur = [], []
    for t in toks:
        if t == "(":
            stack.append(cur)
            cur = []
        elif t == ")":
            done, cur = cur, stack.pop()
            cur.append(done)
        else:
            cur.append(t)
    return cur


def show(e):
    return e if isinstance(e, str) else "(" + " ".join(show(x) for x in e) + ")"


def main():
    model = parse(tokens(open(sys.argv[1]).read()))
    want = sys.argv[2] if len(sys.argv) > 2 else "0"
    # Several :init (or :trans) annotations are one conjunction; with none
    # every state is initial (every pair of states is a step).
    consts, defs, nexts, init, trans, prop = [], [], [], [], [], None
    for cmd in model:
        if not isinstance(cmd, list) or not cmd:
            continue
        if cmd[0] == "declare-fun" and cmd[2] == []:
            consts.append((cmd[1], cmd[3]))
        elif cmd[0] == "define-fun":
            name, body = cmd[1], cmd[4]
            if isinstance(body, list) and body and body[0] == "!":
                attrs = body[2:]
                body = body[1]
                for k in range(0, len(attrs) - 1, 2):
                    key, val = attrs[k], attrs[k + 1]
                    if key == ":next":
                        nexts.append((body, val))
                    elif key == ":init":
                        init.append(name)
                    elif key == ":trans":
                        trans.append(name)
                    elif key == ":invar-property" and val == want:
                        prop = name
            defs.append((name, cmd[3], body))
    if prop is None:
        sys.exit("vmt2chc: no invariant property " + want)
    names = {n for n, _, _ in defs}
    params = " ".join(f"({c} {show(s)})" for c, s in consts)
    args = " ".join(c for c, _ in consts)

    def apply(e):
        if isinstance(e, str):
            return f"({e} {args})" if e in names else e
        return [apply(x) for x in e]

    out = ["(set-logic HORN)"]
    for name, sort, body in defs:
        out.append(f"(define-fun {name} ({params}) {show(sort)} {show(apply(body))})")
    sorts = {c: s for c, s in consts}
    state = [s for s, _ in nexts]
    out.append("(declare-fun Inv (" + " ".join(show(sorts[s]) for s in state) + ") Bool)")
    cur = "(Inv " + " ".join(state) + ")"
    nxt = "(Inv " + " ".join(n for _, n in nexts) + ")"

    def conj(parts):
        terms = [f"({p} {args})" for p in parts]
        return "true" if not terms else terms[0] if len(terms) == 1 else "(and %s)" % " ".join(terms)

    out.append(f"(assert (forall ({params}) (=> {conj(init)} {cur})))")
    out.append(f"(assert (forall ({params}) (=> (and {cur} {conj(trans)}) {nxt})))")
    out.append(f"(assert (forall ({params}) (=> (and {cur} (not ({prop} {args}))) false)))")
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
