"""The unrolling of an annotated SMT-LIB v2 transition system (VMT) for z3:
every definition of the model instantiated at each step, the state
variables of step j+1 in the place of the next-state variables of step j,
the inputs one copy a step. The differential scripts use it to judge a
model that a tool wrote by bounded search outside the tool.

  Unrolling(text).bmc(index, depth, limit) -> shortest counterexample length,
  None (none up to depth) or "?" (z3 gave no answer)
  z3_readable(script) -> the script with every ((_ divisible k) t) written
  as (= (mod t k) 0), which z3 reads
"""
import subprocess

from vmt2chc import parse, show, tokens


def without_divisible(e):
    """The expression with every ((_ divisible k) t) written as
    (= (mod t k) 0): the same over the integers."""
    if not isinstance(e, list):
        return e
    e = [without_divisible(x) for x in e]
    head = e[0] if e else None
    if isinstance(head, list) and len(head) == 3 and head[:2] == ["_", "divisible"] and len(e) == 2:
        return ["=", ["mod", e[1], head[2]], "0"]
    return e


def z3_readable(script):
    """A script for z3, which rejects the indexed divisibility predicate of
    SMT-LIB (the invariants of ic3-check hold residue atoms written so)."""
    if "divisible" not in script:
        return script
    return "\n".join(show(without_divisible(c)) for c in parse(tokens(script))) + "\n"


def step_name(name, j):
    """The copy of a symbol at step j (a quoted symbol stays quoted)."""
    if name.startswith("|"):
        return "|%s@%d|" % (name[1:-1], j)
    return "%s@%d" % (name, j)


class Unrolling:
    def __init__(self, text):
        self.consts, self.defs, self.nexts = {}, [], {}
        self.init, self.trans, self.props = [], [], {}
        for cmd in parse(tokens(text)):
            if not isinstance(cmd, list) or not cmd:
                continue
            if cmd[0] == "declare-fun" and cmd[2] == []:
                self.consts[cmd[1]] = cmd[3]
            elif cmd[0] == "define-fun" and cmd[2] == []:
                name, body = cmd[1], cmd[4]
                if isinstance(body, list) and body and body[0] == "!":
                    attrs, body = body[2:], body[1]
                    for k in range(0, len(attrs) - 1, 2):
                        key, val = attrs[k], attrs[k + 1]
                        if key == ":next":
                            self.nexts[val] = body
                        elif key == ":init":
                            self.init.append(name)
                        elif key == ":trans":
                            self.trans.append(name)
                        elif key == ":invar-property":
                            self.props[int(val)] = name
                self.defs.append((name, cmd[3], body))
        self.names = {n for n, _, _ in self.defs}

    def at(self, e, j):
        if isinstance(e, list):
            return [self.at(x, j) for x in e]
        if e in self.nexts:
            return step_name(self.nexts[e], j + 1)
        if e in self.consts or e in self.names:
            return step_name(e, j)
        return e

    def script(self, depth):
        """Declarations and definitions of steps 0..depth (the next-state
        variables of the last step are those of step depth+1)."""
        out = []
        for j in range(depth + 2):
            out += ["(declare-fun %s () %s)" % (step_name(c, j), show(s))
                    for c, s in self.consts.items() if c not in self.nexts]
        for j in range(depth + 1):
            out += ["(define-fun %s () %s %s)" % (step_name(n, j), show(s), show(self.at(b, j)))
                    for n, s, b in self.defs]
        return out

    def conj(self, names, j):
        return "(and true %s)" % " ".join(step_name(n, j) for n in names)

    def bmc(self, index, depth, limit):
        out = self.script(depth) + ["(assert %s)" % self.conj(self.init, 0)]
        prop = self.props[index]
        for j in range(depth + 1):
            out += ["(push 1)", "(assert (not %s))" % step_name(prop, j), "(check-sat)", "(pop 1)"]
            if j < depth:
                out.append("(assert %s)" % self.conj(self.trans, j))
        try:
            p = subprocess.run(["z3", "-in"], input=z3_readable("\n".join(out) + "\n"), capture_output=True, text=True,
                               timeout=limit)
        except subprocess.TimeoutExpired:
            return "?"
        answers = p.stdout.split()
        for j in range(depth + 1):
            a = answers[j] if j < len(answers) else "?"
            if a == "sat":
                return j
            if a != "unsat":
                return "?"
        return None
