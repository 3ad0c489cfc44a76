#!/usr/bin/env python3
"""Differential test of vamor's word arithmetic on random word expressions.

usage: diff_words.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                     [--vamor build/bin/vamor] [--z3 z3] [-o DIR]

Each round draws a random expression over a few free state variables
(unsigned and signed words of one to four bits, a boolean, now and then an
integer range used as a shift amount): the bitwise operators, + - * / mod
(a divisor is or-ed with 1 so that it is never zero), << and >> by
constants, by an unsigned word or by the integer variable, ::, bit
selections, extend, resize, signed, unsigned, word1, bool, toint, count,
the relations and case. The value of the expression at every valuation of
its variables is computed here by the word semantics of the language, and
z3 judges that table: the expression written in SMT-LIB differing from the
table must be unsatisfiable, so a disagreement between this evaluator and
z3 is reported as a fault of the script, not of vamor.

The model states the table as the invariant e = T (and as LTL G, CTL AG),
and twice more inside the transition relation: a variable r1 that a step
sets to e over the present values (kept in copies of the variables for the
table) and a variable r2 constrained by TRANS to e over the next values
must equal the table too (both hold initially by INIT and are inductive).
vamor must find every one true with the BDD engine (check_invar forward and
backward, check_ltlspec, check_ctlspec), with the SAT engines
(check_invar_bmc classic and een-sorensson, check_invar_bmc_inc dual,
check_ltlspec_bmc) and with the BDD engine on the model that
write_boolean_model prints after booleanising the words. Any other
verdict, an error or a crash is a finding; a counterexample shows a
valuation at which vamor's value of e differs from the table.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from diff_rounds import end_round, finish, parse_args, run_rounds, run_vamor  # noqa: E402

# Types: ("u", w) and ("s", w) words, ("bool",), ("int",).
# Expressions: tuples (op, type, children...), leaves ("var", t, name) and
# ("const", t, value).


def mask(w):
    return (1 << w) - 1


def sval(x, w):
    return x - (1 << w) if x >> (w - 1) & 1 else x


def wlit(t, v):
    return "0%sb%d_%s" % (t[0], t[1], format(v, "0%db" % t[1]))


class Gen:
    def __init__(self, rng):
        self.rng = rng
        self.vars = []          # (name, type, domain)
        budget = rng.choice([5, 6, 7])
        names = iter("abcd")
        while True:
            w = rng.randint(1, 4)
            sg = "u" if w == 1 else rng.choice("us")
            if sum(t[1] for _, t, _ in self.vars if t[0] in "us") + w > budget:
                break
            self.vars.append((next(names), (sg, w), list(range(1 << w))))
            if len(self.vars) == 3:
                break
        self.vars.append(("p", ("bool",), [False, True]))
        self.kmax = None
        # (at most 256 valuations: the table is a case of one arm each)
        if rng.random() < 0.3 and sum(t[1] for _, t, _ in self.vars if t[0] in "us") <= 5:
            self.kmax = rng.randint(1, 3)
            self.vars.append(("k", ("int",), list(range(self.kmax + 1))))

    # -- generation
    def word_type(self):
        words = [t for _, t, _ in self.vars if t[0] in "us"]
        if words and self.rng.random() < 0.7:
            return self.rng.choice(words)
        w = self.rng.randint(1, 4)
        return ("u" if w == 1 else self.rng.choice("us"), w)

    def leaf(self, t):
        cands = [("var", t, n) for n, vt, _ in self.vars if vt == t]
        if cands and self.rng.random() < 0.75:
            return self.rng.choice(cands)
        if t[0] == "bool":
            return ("const", t, self.rng.random() < 0.5)
        if t[0] == "int":
            return ("const", t, self.rng.randint(-2, 4))
        return ("const", t, self.rng.randrange(1 << t[1]))

    def word(self, t, d):
        r = self.rng
        sg, w = t
        if d <= 0 or r.random() < 0.2:
            return self.leaf(t)
        c = r.randrange(15)
        if c == 0:
            return (r.choice(["not", "neg"]), t, self.word(t, d - 1))
        if c in (1, 2):
            return (r.choice(["+", "-", "*", "&", "|", "xor", "xnor", "->", "<->"]), t,
                    self.word(t, d - 1), self.word(t, d - 1))
        if c == 3:
            # a divisor that is never zero
            div = ("|", t, self.word(t, d - 1), ("const", t, 1))
            return (r.choice(["/", "mod"]), t, self.word(t, d - 1), div)
        if c == 4:
            op = r.choice(["<<", ">>"])
            amounts = [("const", ("int",), r.randint(0, w))]
            for n, vt, _ in self.vars:
                if vt[0] == "u" and (1 << vt[1]) - 1 <= w:
                    amounts.append(("var", vt, n))
            if self.kmax is not None and self.kmax <= w:
                amounts.append(("var", ("int",), "k"))
            if w >= 2 and r.random() < 0.3:
                amounts.append(("const", ("u", 2), r.randint(0, min(3, w))))
            return (op, t, self.word(t, d - 1), r.choice(amounts))
        if c == 5 and w >= 2:
            w1 = r.randint(1, w - 1)
            t1 = ("u" if w1 == 1 else r.choice("us"), w1)
            t2 = ("u" if w - w1 == 1 else r.choice("us"), w - w1)
            e = ("::", ("u", w), self.word(t1, d - 1), self.word(t2, d - 1))
            return e if sg == "u" else ("signed", t, e)
        if c == 6:
            wf = r.randint(w, min(w + 3, 6))
            tf = (sg if wf > 1 else "u", wf)
            lo = r.randint(0, wf - w)
            e = ("sel", ("u", w), self.word(tf, d - 1), lo + w - 1, lo)
            return e if sg == "u" else ("signed", t, e)
        if c == 7 and w >= (2 if sg == "u" else 3):
            w0 = r.randint(1 if sg == "u" else 2, w - 1)
            return ("extend", t, self.word((sg, w0), d - 1), w - w0)
        if c == 8:
            w0 = r.randint(2 if sg == "s" else 1, 5)
            if sg == "s" and w < 2:
                return self.leaf(t)
            return ("resize", t, self.word((sg, w0), d - 1), w)
        if c == 9 and w >= 2:
            other = ("s" if sg == "u" else "u", w)
            return ("signed" if sg == "s" else "unsigned", t, self.word(other, d - 1))
        if c == 10 and t == ("u", 1):
            return ("word1", t, self.boolean(d - 1))
        if c in (11, 12):
            return ("ite", t, self.boolean(d - 1), self.word(t, d - 1), self.word(t, d - 1))
        return self.leaf(t)

    def integer(self, d):
        r = self.rng
        c = r.randrange(4)
        if c == 0 or d <= 0:
            return self.leaf(("int",))
        if c == 1:
            return ("toint", ("int",), self.word(self.word_type(), d - 1))
        if c == 2:
            return ("count", ("int",), [self.boolean(d - 1) for _ in range(r.randint(1, 3))])
        return (r.choice(["i+", "i-"]), ("int",), self.integer(d - 1), self.integer(d - 1))

    def boolean(self, d):
        r = self.rng
        t = ("bool",)
        if d <= 0 or r.random() < 0.15:
            return self.leaf(t)
        c = r.randrange(8)
        if c in (0, 1, 2):
            wt = self.word_type()
            return (r.choice(["=", "!=", "<", "<=", ">", ">="]), t, self.word(wt, d - 1), self.word(wt, d - 1))
        if c == 3:
            return ("bool", t, self.word(("u", 1), d - 1))
        if c == 4:
            return (r.choice(["i=", "i<", "i<="]), t, self.integer(d - 1), self.integer(d - 1))
        if c == 5:
            return ("bnot", t, self.boolean(d - 1))
        return (r.choice(["&", "|", "xor", "->"]), t, self.boolean(d - 1), self.boolean(d - 1))

    def expression(self):
        d = self.rng.randint(2, 4)
        if self.rng.random() < 0.3:
            return self.boolean(d)
        return self.word(self.word_type(), d)


# -- the language's semantics

def ev(e, env):
    op, t = e[0], e[1]
    if op == "var":
        return env[e[2]]
    if op == "const":
        return e[2]
    a = [ev(x, env) for x in e[2:] if isinstance(x, tuple)]
    if t[0] in "us":
        w = t[1]
        m = mask(w)
        if op == "not":
            return ~a[0] & m
        if op == "neg":
            return -a[0] & m
        if op in ("+", "-", "*"):
            return {"+": a[0] + a[1], "-": a[0] - a[1], "*": a[0] * a[1]}[op] & m
        if op == "&":
            return a[0] & a[1]
        if op == "|":
            return a[0] | a[1]
        if op == "xor":
            return a[0] ^ a[1]
        if op in ("xnor", "<->"):
            return ~(a[0] ^ a[1]) & m
        if op == "->":
            return (~a[0] | a[1]) & m
        if op in ("/", "mod"):
            x, y = a
            if t[0] == "u":
                return (x // y if op == "/" else x % y) & m
            sx, sy = sval(x, w), sval(y, w)
            q = abs(sx) // abs(sy)
            if (sx < 0) != (sy < 0):
                q = -q
            return (q if op == "/" else sx - q * sy) & m
        if op in ("<<", ">>"):
            x = a[0]
            n = a[1]
            if op == "<<":
                return (x << n) & m
            if t[0] == "u":
                return x >> n
            return (sval(x, w) >> n) & m
        if op == "::":
            return (a[0] << e[3][1][1]) | a[1]
        if op == "sel":
            hi, lo = e[3], e[4]
            return (a[0] >> lo) & mask(hi - lo + 1)
        if op == "extend":
            w0 = e[2][1][1]
            return a[0] if t[0] == "u" else sval(a[0], w0) & m
        if op == "resize":
            w0 = e[2][1][1]
            x = a[0]
            if w >= w0:
                return x if t[0] == "u" else sval(x, w0) & m
            if t[0] == "u":
                return x & m
            return ((x >> (w0 - 1)) << (w - 1)) | (x & mask(w - 1))
        if op in ("signed", "unsigned"):
            return a[0]
        if op == "word1":
            return 1 if a[0] else 0
        if op == "ite":
            return a[1] if a[0] else a[2]
    if t[0] == "int":
        if op == "toint":
            wt = e[2][1]
            return a[0] if wt[0] == "u" else sval(a[0], wt[1])
        if op == "count":
            return sum(1 for b in e[2] if ev(b, env))
        if op == "i+":
            return a[0] + a[1]
        if op == "i-":
            return a[0] - a[1]
    if op in ("=", "!=", "<", "<=", ">", ">="):
        wt = e[2][1]
        x, y = a
        if wt[0] == "s":
            x, y = sval(x, wt[1]), sval(y, wt[1])
        return {"=": x == y, "!=": x != y, "<": x < y, "<=": x <= y, ">": x > y, ">=": x >= y}[op]
    if op == "bool":
        return a[0] == 1
    if op == "i=":
        return a[0] == a[1]
    if op == "i<":
        return a[0] < a[1]
    if op == "i<=":
        return a[0] <= a[1]
    if op == "bnot":
        return not a[0]
    if op == "&":
        return a[0] and a[1]
    if op == "|":
        return a[0] or a[1]
    if op == "xor":
        return a[0] != a[1]
    if op == "->":
        return (not a[0]) or a[1]
    raise ValueError(op)


# -- SMV text

def smv(e, name="%s"):
    """The expression in the model language, each variable v written as
    name % v (next(v) for the next-state form)."""
    op, t = e[0], e[1]
    if op == "var":
        return name % e[2]
    if op == "const":
        if t[0] == "bool":
            return "TRUE" if e[2] else "FALSE"
        if t[0] == "int":
            return str(e[2]) if e[2] >= 0 else "(%d)" % e[2]
        return wlit(t, e[2])
    s = [smv(x, name) for x in e[2:] if isinstance(x, tuple)]
    if op == "not" or op == "bnot":
        return "(!%s)" % s[0]
    if op == "neg":
        return "(-%s)" % s[0]
    if op in ("+", "-", "*", "&", "|", "xor", "xnor", "->", "<->", "/", "mod", "<<", ">>", "::",
              "=", "!=", "<", "<=", ">", ">="):
        return "(%s %s %s)" % (s[0], op, s[1])
    if op in ("i+", "i-", "i=", "i<", "i<="):
        return "(%s %s %s)" % (s[0], op[1:], s[1])
    if op == "sel":
        return "(%s[%d:%d])" % (s[0], e[3], e[4])
    if op in ("extend", "resize"):
        return "%s(%s, %d)" % (op, s[0], e[3])
    if op in ("signed", "unsigned", "word1", "bool", "toint"):
        return "%s(%s)" % (op, s[0])
    if op == "count":
        return "count(%s)" % ", ".join(smv(b, name) for b in e[2])
    if op == "ite":
        return "(case %s : %s; TRUE : %s; esac)" % tuple(s)
    raise ValueError(op)


# -- SMT-LIB text (z3)

def smt(e):
    op, t = e[0], e[1]
    if op == "var":
        return e[2]
    if op == "const":
        if t[0] == "bool":
            return "true" if e[2] else "false"
        if t[0] == "int":
            return str(e[2]) if e[2] >= 0 else "(- %d)" % -e[2]
        return "(_ bv%d %d)" % (e[2], t[1])
    s = [smt(x) for x in e[2:] if isinstance(x, tuple)]
    sg = t[0]
    if sg in "us":
        w = t[1]
        if op == "not":
            return "(bvnot %s)" % s[0]
        if op == "neg":
            return "(bvneg %s)" % s[0]
        simple = {"+": "bvadd", "-": "bvsub", "*": "bvmul", "&": "bvand", "|": "bvor", "xor": "bvxor",
                  "xnor": "bvxnor", "<->": "bvxnor"}
        if op in simple:
            return "(%s %s %s)" % (simple[op], s[0], s[1])
        if op == "->":
            return "(bvor (bvnot %s) %s)" % (s[0], s[1])
        if op in ("/", "mod"):
            f = {("u", "/"): "bvudiv", ("u", "mod"): "bvurem", ("s", "/"): "bvsdiv", ("s", "mod"): "bvsrem"}
            return "(%s %s %s)" % (f[(sg, op)], s[0], s[1])
        if op in ("<<", ">>"):
            n = e[3]
            if n[1][0] == "int":
                amt = "(_ bv%d %d)" % (n[2], w) if n[0] == "const" else "((_ int2bv %d) %s)" % (w, s[1])
            elif n[1][1] < w:
                amt = "((_ zero_extend %d) %s)" % (w - n[1][1], s[1])
            else:
                amt = s[1]
            f = "bvshl" if op == "<<" else ("bvlshr" if sg == "u" else "bvashr")
            return "(%s %s %s)" % (f, s[0], amt)
        if op == "::":
            return "(concat %s %s)" % (s[0], s[1])
        if op == "sel":
            return "((_ extract %d %d) %s)" % (e[3], e[4], s[0])
        if op == "extend":
            return "((_ %s %d) %s)" % ("zero_extend" if sg == "u" else "sign_extend", e[3], s[0])
        if op == "resize":
            w0 = e[2][1][1]
            if w == w0:
                return s[0]
            if w > w0:
                return "((_ %s %d) %s)" % ("zero_extend" if sg == "u" else "sign_extend", w - w0, s[0])
            if sg == "u":
                return "((_ extract %d 0) %s)" % (w - 1, s[0])
            if w == 1:
                return "((_ extract %d %d) %s)" % (w0 - 1, w0 - 1, s[0])
            return "(concat ((_ extract %d %d) %s) ((_ extract %d 0) %s))" % (w0 - 1, w0 - 1, s[0], w - 2, s[0])
        if op in ("signed", "unsigned"):
            return s[0]
        if op == "word1":
            return "(ite %s #b1 #b0)" % s[0]
        if op == "ite":
            return "(ite %s %s %s)" % tuple(s)
    if op == "toint":
        wt = e[2][1]
        if wt[0] == "u":
            return "(bv2nat %s)" % s[0]
        return "(- (bv2nat %s) (ite (= ((_ extract %d %d) %s) #b1) %d 0))" % (s[0], wt[1] - 1, wt[1] - 1, s[0],
                                                                              1 << wt[1])
    if op == "count":
        return "(+ 0 %s)" % " ".join("(ite %s 1 0)" % smt(b) for b in e[2])
    if op in ("i+", "i-"):
        return "(%s %s %s)" % (op[1], s[0], s[1])
    if op in ("i=", "i<", "i<="):
        return "(%s %s %s)" % (op[1:], s[0], s[1])
    if op in ("=", "!=", "<", "<=", ">", ">="):
        wt = e[2][1]
        if op == "=":
            return "(= %s %s)" % (s[0], s[1])
        if op == "!=":
            return "(not (= %s %s))" % (s[0], s[1])
        f = {"<": "lt", "<=": "le", ">": "gt", ">=": "ge"}[op]
        return "(bv%s%s %s %s)" % ("u" if wt[0] == "u" else "s", f, s[0], s[1])
    if op == "bool":
        return "(= %s #b1)" % s[0]
    if op == "bnot":
        return "(not %s)" % s[0]
    if op == "&":
        return "(and %s %s)" % (s[0], s[1])
    if op == "|":
        return "(or %s %s)" % (s[0], s[1])
    if op == "xor":
        return "(xor %s %s)" % (s[0], s[1])
    if op == "->":
        return "(=> %s %s)" % (s[0], s[1])
    raise ValueError(op)


def smt_sort(t):
    return {"bool": "Bool", "int": "Int"}.get(t[0]) or "(_ BitVec %d)" % t[1]


def smt_value(t, v):
    if t[0] == "bool":
        return "true" if v else "false"
    if t[0] == "int":
        return str(v) if v >= 0 else "(- %d)" % -v
    return "(_ bv%d %d)" % (v, t[1])


def smv_value(t, v):
    if t[0] == "bool":
        return "TRUE" if v else "FALSE"
    if t[0] == "int":
        return str(v)
    return wlit(t, v)


def valuations(g):
    envs = [{}]
    for n, _, dom in g.vars:
        envs = [dict(env, **{n: x}) for env in envs for x in dom]
    return envs


def z3_agrees(z3, g, e, table, limit):
    """Whether z3 finds no valuation at which the expression differs from
    the table: the check of this script's own semantics."""
    lines = ["(set-logic ALL)"]
    for n, t, dom in g.vars:
        lines.append("(declare-fun %s () %s)" % (n, smt_sort(t)))
        if t[0] == "int":
            lines.append("(assert (and (<= 0 %s) (<= %s %d)))" % (n, n, dom[-1]))
    tab = smt_value(e[1], table[-1][1])
    for env, v in reversed(table[:-1]):
        cond = " ".join("(= %s %s)" % (n, smt_value(t, env[n])) for n, t, _ in g.vars)
        tab = "(ite (and %s) %s %s)" % (cond, smt_value(e[1], v), tab)
    lines.append("(assert (not (= %s %s)))" % (smt(e), tab))
    lines.append("(check-sat)")
    p = subprocess.run([z3, "-in", "-T:%d" % int(limit)], input="\n".join(lines) + "\n", capture_output=True,
                       text=True)
    return p.stdout.strip() == "unsat", p.stdout.strip()


def smv_type(t, dom):
    return {"bool": "boolean", "int": "0..%d" % dom[-1]}.get(t[0]) or \
        "%s word[%d]" % ("unsigned" if t[0] == "u" else "signed", t[1])


def model_text(g, e, table):
    """The table as three invariants: of e itself; of r1, which a step sets
    to e over the variables' present values, kept in the copies c_v; and of
    r2, which a step sets to e over the variables' next values. The last
    two hold from the start by INIT and are inductive, so that the words
    are judged inside the transition relation too."""
    decl = []
    for n, t, dom in g.vars:
        decl.append("  %s : %s;" % (n, smv_type(t, dom)))
        decl.append("  c_%s : %s;" % (n, smv_type(t, dom)))
    rdom = [False, True] if e[1][0] == "bool" else [0, 1]
    decl.append("  r1 : %s;\n  r2 : %s;" % (smv_type(e[1], rdom), smv_type(e[1], rdom)))
    def cases(prefix):
        arms = []
        for env, v in table[:-1]:
            cond = " & ".join("%s%s = %s" % (prefix, n, smv_value(t, env[n])) for n, t, _ in g.vars)
            arms.append("    %s : %s;" % (cond, smv_value(e[1], v)))
        arms.append("    TRUE : %s;" % smv_value(e[1], table[-1][1]))
        return "\n".join(arms)
    copies = "\n".join("  next(c_%s) := %s;" % (n, n) for n, _, _ in g.vars)
    return ("MODULE main\nVAR\n%s\nDEFINE\n  e := %s;\n  table := case\n%s\n  esac;\n"
            "  ctable := case\n%s\n  esac;\n"
            "ASSIGN\n%s\n  next(r1) := e;\nTRANS next(r2) = %s\n"
            "INIT r1 = ctable & r2 = table\n"
            "INVARSPEC e = table\nINVARSPEC r1 = ctable\nINVARSPEC r2 = table\n"
            "LTLSPEC G (e = table)\nCTLSPEC AG (e = table)\n"
            % ("\n".join(decl), smv(e), cases(""), cases("c_"), copies, smv(e, "next(%s)")))


COMMANDS = [(["go", "check_invar -s forward"], "invariant"),
            (["go", "check_invar -s backward"], "invariant"),
            (["go", "check_ltlspec"], "specification"),
            (["go", "check_ctlspec"], "specification"),
            (["go_bmc", "check_invar_bmc -a classic"], "invariant"),
            (["go_bmc", "check_invar_bmc -a een-sorensson -k 2"], "invariant"),
            (["go_bmc", "check_invar_bmc_inc -a dual -k 2"], "invariant"),
            (["go_bmc", "check_ltlspec_bmc -k 0"], None)]


def verdicts(out):
    return [ln for ln in out.splitlines() if ln.startswith("-- ") and (" is true" in ln or " is false" in ln)]


def one_round(args, seed):
    rng = random.Random(seed)
    g = Gen(rng)
    e = g.expression()
    table = [(env, ev(e, env)) for env in valuations(g)]
    work = tempfile.mkdtemp(prefix="diff_words_", dir=args.out)
    problems, logs = [], []
    ok, said = z3_agrees(args.z3, g, e, table, args.timeout)
    if not ok:
        problems.append("script fault: z3 says %s to the table of %s" % (said, smv(e)))
        return end_round(seed, work, problems, logs, 0)
    model = os.path.join(work, "model.smv")
    with open(model, "w") as f:
        f.write(model_text(g, e, table))
    runs = list(COMMANDS)
    runs.append((["go", "build_boolean_model", "write_boolean_model -o bool.smv"], "write"))
    for lines, kind in runs:
        rc, out = run_vamor(args.vamor, model, lines, args.timeout, work, cwd=work)
        logs.append("$ %s\n%s" % ("; ".join(lines), out[-3000:]))
        if rc is None:
            problems.append("%s: timeout" % "; ".join(lines))
            continue
        if rc != 0 or "aborting" in out or "rror" in out:
            problems.append("%s: status %s: %s" % ("; ".join(lines), rc, out.strip()[-300:]))
            continue
        if kind == "write":
            continue
        got = verdicts(out)
        # (every invariant here is inductive: the classic induction must prove it)
        falses = [v for v in got if " is false" in v or "cannot prove" in v]
        if falses:
            problems.append("%s: %s" % ("; ".join(lines), falses[0][:200]))
        elif kind and not got:
            problems.append("%s: no verdict" % "; ".join(lines))
    boolean = os.path.join(work, "bool.smv")
    if os.path.exists(boolean):
        rc, out = run_vamor(args.vamor, boolean, ["go", "check_invar"], args.timeout, work, cwd=work)
        logs.append("$ bool.smv: go; check_invar\n%s" % out[-3000:])
        got = verdicts(out)
        if rc != 0 or not got or any(" is false" in v for v in got):
            problems.append("booleanised model: status %s: %s" % (rc, (got or [out.strip()[-300:]])[0][:200]))
    if problems:
        problems.insert(0, "e := %s" % smv(e))
    return end_round(seed, work, problems, logs, len(table))


def main():
    def extra(ap):
        ap.add_argument("--z3", default="z3")
    args = parse_args(__doc__, "diff_words_", ("vamor", os.path.join(ROOT, "build", "bin", "vamor")), extra)
    tally = {"points": 0}

    def count(result):
        tally["points"] += result

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "%d valuations judged" % tally["points"])


if __name__ == "__main__":
    sys.exit(main())
