#!/usr/bin/env python3
"""Long shell sessions of vamor and korlix: does a verdict depend on what
ran before it in the same process?

usage: diff_sessions.py {vamor,korlix} [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS] [-k BOUND]
                        [-o DIR] [--vamor build/bin/vamor] [--korlix build/bin/korlix]

Each round is one session of 10 to 40 commands, piped into the shell: one to
three random models (those of mc/diff_smv.py for vamor, of
korlix/diff_network.py for korlix) read, built step by step or at once,
checked with several engines on the model's properties, on properties
given with -p and on property indices, with options set and unset between
the checks (cone of influence, bounds, strategies, dynamic reordering,
untimings, ...), commands that fail on purpose (a bad option value, a
check before the model is built, a property that does not parse or names
nothing, a file that does not exist, a step done twice), reset, the same
or another model read again, a model written and read back, traces shown,
picked, simulated and executed again.

The judges, for every command of the session:
  - every verdict printed equals the explicit judge of diff_smv.py (vamor)
    or the z3 unrolling of diff_network.py (korlix), with the exceptions
    those scripts make (bounded LTL and CTL on models with deadlocks), and
    none under the cone of influence on a model with deadlocks or without
    initial states (the cone leaves out constraints on other variables);
  - every counterexample printed replays on the model (the replay code of
    those scripts);
  - every check given a property with -p gives the verdict the same check
    gives in a fresh process with the options then in effect;
  - a command that must fail prints an error and the session goes on to its
    last command; a check that must answer answers;
  - trace numbers count up from one after each model read (a trace read
    back with read_trace takes the next), a trace shown again (show_traces
    N) has the states printed when it was made, and execute_traces runs a
    trace through exactly when it is a run of the model read now (the
    explicit judge), also a trace written in XML under another model.
Where the cone of influence was on, or go_bmc left the BDD variables out,
the stage a command finds is not foretold: such commands are judged by
their verdicts alone. The last line counts the commands, the verdicts
judged, the counterexamples replayed and the checks run again in a fresh
process.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "mc"))
sys.path.insert(0, os.path.join(HERE, "korlix"))
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402
import diff_smv as dsmv  # noqa: E402
import diff_network as dnet  # noqa: E402

MARK = "@@ command %d done @@"
MARK_RE = re.compile(r"@@ command (\d+) done @@ ?\n")


def run_shell(binary, lines, limit, cwd):
    """The commands piped into an interactive shell, each followed by an echo
    of its number; (status, [output of each command]) with both streams in
    one pipe, or (None, partial outputs) past the time limit."""
    text = "".join("%s\necho %s\n" % (c, MARK % k) for k, c in enumerate(lines)) + "quit\n"
    try:
        p = subprocess.run([binary, "-quiet", "-int"], input=text, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=limit, cwd=cwd)
        status, out = p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        status, out = None, e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
    parts = MARK_RE.split(out)
    chunks, k = [""] * len(lines), 1
    # parts: [out0, "0", out1, "1", ...]; a command's output is what comes
    # before its mark
    chunks_by = {}
    prev = parts[0]
    while k < len(parts):
        chunks_by[int(parts[k])] = prev
        prev = parts[k + 1] if k + 1 < len(parts) else ""
        k += 2
    for n in range(len(lines)):
        chunks[n] = re.sub(r"(Vamor|korlix) > ", "", chunks_by.get(n, ""))
    reached = max(chunks_by) + 1 if chunks_by else 0
    return status, chunks, reached


def norm(text):
    return re.sub(r"[\s()]", "", text)


ERROR_WORDS = re.compile(r"rror|must be|cannot|not valid|invalid|[Uu]nknown|[Ww]rong|usage|Usage|not compatible|"
                         r"already|No such|undefined|Undefined|not found|expected|refused|does not|illegal|"
                         r"[Nn]o trace|out of range|not a |is not|failed|Cannot|ERROR|not yet|requires|delayed|unsound", re.S)


# ----------------------------------------------------------------------------
# vamor sessions over the models of diff_smv.py

V_OPTIONS = [
    ("cone_of_influence", ["0", "1"]), ("forward_search", ["0", "1"]), ("ltl_tableau_forward_search", ["0", "1"]),
    ("use_coi_size_sorting", ["0", "1"]), ("check_invar_strategy", ["forward", "backward", "forward-backward"]),
    ("check_invar_forward_backward_heuristic", ["zigzag", "smallest"]),
    ("partition_method", ["Monolithic", "Threshold", "Iwls95CP"]), ("image_cluster_size", ["1", "1000"]),
    ("bmc_length", ["1", "3", "8"]), ("bmc_invar_alg", ["classic", "een-sorensson"]),
    ("bmc_inc_invar_alg", ["dual", "zigzag", "falsification"]), ("bmc_optimized_tableau", ["0", "1"]),
    ("bmc_force_pltl_tableau", ["0", "1"]), ("rbc_inlining", ["0", "1"]),
    ("rbc_rbc2cnf_algorithm", ["sheridan", "tseitin"]), ("daggifier_enabled", ["0", "1"]),
    ("sexp_inlining", ["0", "1"]), ("enable_sexp2bdd_caching", ["0", "1"]), ("keep_single_value_vars", ["0", "1"]),
    ("oreg_justice_emptiness_bdd_algorithm", ["EL_bwd", "EL_fwd"]), ("ltl2smv_single_justice", ["0", "1"]),
    ("bmc_sbmc_gf_fg_opt", ["0", "1"]), ("counter_examples", ["0", "1"]),
]
V_BAD_OPTIONS = ["set bmc_length abc", "set check_invar_strategy sideways", "set partition_method Bogus",
                 "set sat_solver NoSuchSolver", "set rbc_rbc2cnf_algorithm nope", "set bmc_inc_invar_alg nope"]

# (command, kind, needs: "bdd" or "bmc", bounded)
V_CHECKS = [(c, "invar", "bmc" if b else "bdd", b) for c, b in dsmv.INVAR_COMMANDS] + \
    [(c, "ltl", "bmc" if b else "bdd", b) for c, b in dsmv.LTL_COMMANDS] + \
    [(c, "ctl", "bdd", False) for c, _ in dsmv.CTL_COMMANDS] + \
    [(c, "psl", "bmc" if b else "bdd", b) for c, b in dsmv.PSL_COMMANDS] + \
    [("check_invar", "invar", "bdd", False), ("check_invar -s bdd-bmc -k %d", "invar", "both", True),
     ("check_ltlspec_bmc_onepb -k %d", "ltl", "bmc", True)]
V_BAD_PROPS = ["v0 = = 1", "undefined_name", "(v0", "TRUE &", "next(next(v0))"]
V_BAD_CHECKS = ["check_invar -s bogus", "check_ltlspec_bmc -k abc", "check_ltlspec_bmc -k -3", "check_invar -n 999",
                "check_ctlspec -n -1", "check_invar_bmc -a nosuch", "check_ltlspec -x", "check_invar_bmc_inc -a nope"]


class VModel:
    def __init__(self, path, g, j):
        self.path, self.g, self.j = path, g, j
        self.truth = {}
        self.monitored = {}
        self.bytext = {}
        for p in g.ctls:
            self.known("ctl", p)
        for p in g.ltls:
            self.known("ltl", p)
        for p in g.invars:
            self.known("invar", p)

    def known(self, kind, p):
        text = self.g.show_psl(p) if kind == "psl" else self.g.show(p)
        self.bytext.setdefault(norm(text), set()).add((kind, p))
        if kind == "ltl":
            # (a release or a trigger in a model's property is printed as the
            # dual until or since)
            self.bytext.setdefault(norm(self.g.show(_no_release(p))), set()).add((kind, p))
        return text

    def verdict(self, kind, p):
        key = (kind, p)
        if key not in self.truth:
            if kind == "invar":
                self.truth[key] = self.j.invariant(p)
            elif kind == "ctl":
                self.truth[key] = self.j.ctl(p)
            elif dsmv.has_past(p):
                m = self.monitored.setdefault(p, dsmv.Monitored(self.g, p))
                self.truth[key] = m.judge.ltl(m.formula)
            else:
                self.truth[key] = self.j.ltl(p)
        return self.truth[key]

    def replay(self, kind, p, trace):
        who = self.monitored.setdefault(p, dsmv.Monitored(self.g, p)) if kind in ("ltl", "psl") and \
            dsmv.has_past(p) else self.j
        return who.replay(trace, "invar" if kind == "invar" else "ltl", p)


def _no_release(e):
    if not isinstance(e, tuple) or e[0] in ("var", "next", "const"):
        return e
    if e[0] in ("V", "T"):
        dual = {"V": "U", "T": "S"}[e[0]]
        return ("not", (dual, ("not", _no_release(e[1])), ("not", _no_release(e[2]))))
    return (e[0],) + tuple(_no_release(x) for x in e[1:])


V_BAD_MODELS = ["MODULE main\nVAR v0 : 0..3;\nASSIGN next(v0) := v0 + ;\n",
                "MODULE main\nVAR v0 : boolean;\nASSIGN next(v0) := 3;\nINVARSPEC v0\nLTLSPEC G v0\n"]
K_BAD_MODELS = ["MODULE main\nVAR x : continuous;\nFLOW der(x) = ;\n",
                "MODULE main\nVAR x : continuous; m : 0..1;\nINIT m = 0 & x = 0\nFLOW der(x) = 1\n"
                "INVARSPEC x <= 3\n"]


def write_bad_models(work, texts):
    """The models that fail on purpose, written into the round's folder:
    their paths."""
    paths = []
    for k, text in enumerate(texts):
        paths.append(os.path.join(work, "bad%d.smv" % k))
        with open(paths[-1], "w") as f:
            f.write(text)
    return paths


def vamor_models(seed, work):
    models = []
    for k in range(random.Random(seed).randint(1, 3)):
        rng = random.Random(seed * 1009 + k)
        g = dsmv.Gen(rng)
        g.past = rng.random() < 0.3
        g.model()
        path = os.path.join(work, "m%d.smv" % k)
        with open(path, "w") as f:
            f.write(g.text())
        models.append(VModel(path, g, dsmv.Judge(g)))
    return models


class Session:
    """A random session: the commands and what each must do, as a list of
    (command, expectation dict); the subclasses draw the commands of their
    shell (read, moves, reset)."""

    def __init__(self, rng, models, args, work):
        self.rng, self.models, self.args, self.work = rng, models, args, work
        self.cur = None  # the model read
        self.db = []  # the current model's properties
        self.cmds = []

    def add(self, text, **exp):
        self.cmds.append((text, exp))

    def reset(self):
        self.add("reset")
        self.cur, self.db = None, []

    def build(self):
        n = self.rng.randint(10, 40)
        while len(self.cmds) < n:
            if self.cur is None:
                self.read()
                continue
            r = self.rng.random()
            next(move for bound, move in self.moves() if r < bound)()
        return self.cmds


def new_tally():
    """What a session judged: commands run, verdicts judged, counterexamples
    replayed, checks compared with a fresh process."""
    return {"commands": 0, "verdicts": 0, "replayed": 0, "fresh": 0}


def run_session(binary, cmds, limit, work, problems, logs):
    """The session's commands through the shell; the output of each command
    and how many were reached. A session that does not reach its end, or
    ends with a status other than 0, is a finding."""
    status, outs, reached = run_shell(binary, [c for c, _ in cmds], limit, work)
    logs.append("$ session (status %s)\n%s" % (status, "".join("> %s\n%s" % (c, o) for (c, _), o in zip(cmds, outs))))
    if status is None:
        problems.append("the session ran past %s s (reached command %d)" % (limit, reached))
    elif status != 0 or reached != len(cmds):
        problems.append("the session ended with status %s after command %d of %d" % (status, reached, len(cmds)))
    return outs[:reached]


def fresh_output(binary, script, cache, limit, work, logs):
    """The output of the last command of the script in a fresh shell (None
    when the shell did not reach it), run once per script."""
    key = tuple(script)
    if key not in cache:
        _, outs, reached = run_shell(binary, script, limit, work)
        cache[key] = outs[-1] if reached == len(script) else None
        logs.append("$ fresh: %s\n%s" % ("; ".join(script), cache[key]))
    return cache[key]


def judge_command(where, exp, out, verdict_re, problems):
    """What every command must do: no internal error, and when it must
    fail, an error message and no verdict."""
    if "internal error" in out.lower() or "reached invalid code" in out or "aborting" in out:
        problems.append("%s: %s" % (where, out.strip()[-300:]))
    if exp.get("fail"):
        if not ERROR_WORDS.search(out):
            problems.append("%s should fail, printed: %r" % (where, out.strip()[-200:]))
        if verdict_re.search(out):
            problems.append("%s should fail but gave a verdict" % where)


class VSession(Session):
    """The random session and what each command must do: a list of
    (command, expectation); an expectation is a dict with "fail" (the
    command must fail), "check" (kind, property or None, bounded, needs),
    "fresh" (the fresh-process script that must give the same verdicts)."""

    def __init__(self, rng, models, args, work):
        super().__init__(rng, models, args, work)
        self.stage = set()
        self.opts = {}  # option -> value, as set in the session
        self.order = None  # dynamic reordering method enabled
        self.written = []  # (path, model, properties) written by write_flat_model
        self.xml = []  # traces written in XML
        self.coi = False  # the cone of influence on
        # the cone of influence on at some time since the model was read, or
        # the BDD variables left out: which stages a command finds is unsure
        self.unsure = False

    def moves(self):
        # (a model not built yet is built more often than checked: a check
        # before the build is one of the failures on purpose)
        build = 0.08 if self.stage & {"bdd", "bmc"} else 0.3
        return [(build, self.building), (0.55, self.check), (0.68, self.option), (0.78, self.failing),
                (0.84, self.reset), (0.9, self.traces), (0.94, self.write), (1.0, lambda: self.add("show_property"))]

    def reset(self):
        super().reset()
        self.stage = set()

    def read(self):
        rng = self.rng
        r = rng.random()
        if r < 0.08:
            self.add("read_model -i %s" % os.path.join(self.work, "missing.smv"), fail=True)
            return
        if r < 0.14:
            self.add("check_invar -p \"TRUE\"", fail=True)
            return
        if r < 0.2:
            # a model the reader refuses, or one the flattening refuses (a
            # type error): the next model read must not see anything of it
            bad = write_bad_models(self.work, V_BAD_MODELS)
            if r < 0.17:
                self.add("read_model -i %s" % bad[0], fail=True)
            else:
                self.add("read_model -i %s" % bad[1])
                self.add("go", fail=True)
            return
        if self.written and r < 0.35:
            path, m, db = rng.choice(self.written)
        else:
            m = rng.choice(self.models)
            path = m.path
            db = [("ctl", p) for p in m.g.ctls] + [("ltl", p) for p in m.g.ltls] + [("invar", p) for p in m.g.invars]
        self.add("read_model -i %s" % path)
        self.cur = m
        self.stage = {"read"}
        self.unsure = self.coi
        # (the database takes a model's properties by type)
        self.db = sorted(db, key=lambda e: ["ctl", "ltl", "psl", "invar"].index(e[0]))

    def building(self):
        rng = self.rng
        st = self.stage
        r = rng.random()
        if self.unsure:
            name = rng.choice(["go", "go_bmc", "flatten_hierarchy", "encode_variables", "build_model",
                               "build_boolean_model", "bmc_setup", "build_model -f", "build_boolean_model -f"])
            self.add(name, maybe=True)
            st |= {"flat", "enc"} if name.startswith("go") else set()
            return
        if r < 0.35:
            self.add("go")
            st |= {"flat", "enc", "bdd"}
        elif r < 0.6:
            self.add("go_bmc")
            if "enc" not in st:
                # (go_bmc encodes without the BDD variables, which a BDD
                # model may still need or not, by the variables' types)
                self.unsure = True
            st |= {"flat", "enc", "bool", "bmc"}
        else:
            steps = [("flatten_hierarchy", "flat", set()), ("encode_variables", "enc", {"flat"}),
                     ("build_model", "bdd", {"enc"}), ("build_boolean_model", "bool", {"enc"}),
                     ("bmc_setup", "bmc", {"bool"})]
            name, gives, needs = rng.choice(steps)
            if gives in st:
                self.add(name, fail=True)
            elif needs <= st:
                self.add(name)
                st.add(gives)
            else:
                self.add(name, fail=True)

    def prop_for(self, kind):
        """A property for a check of this kind: one of the model's, or a new
        one drawn by the model's generator."""
        m, rng = self.cur, self.rng
        g = m.g
        base = {"invar": g.invars, "ltl": g.ltls, "ctl": g.ctls, "psl": [p for p in g.ltls if not dsmv.has_past(p)]}
        pool = base[kind]
        if pool and rng.random() < 0.5:
            return rng.choice(pool)
        saved, g.rng = g.rng, random.Random(rng.random())
        try:
            if kind == "invar":
                p = g.boolean(False, 2)
            elif kind == "ctl":
                p = g.ctl(2)
            else:
                past = g.past
                g.past = g.past and kind == "ltl"
                p = g.ltl(2)
                g.past = past
        finally:
            g.rng = saved
        return p

    def check(self):
        rng, m = self.rng, self.cur
        needed = {"bdd": {"bdd"}, "bmc": {"bmc"}, "both": {"bdd", "bmc"}}
        # (mostly an engine the stage reached allows; now and then any)
        allowed = [c for c in V_CHECKS if needed[c[2]] <= self.stage]
        cmd, kind, needs, bounded = rng.choice(allowed if allowed and rng.random() < 0.85 else V_CHECKS)
        cmd = cmd % self.args.depth if "%d" in cmd else cmd
        ready = needed[needs] <= self.stage
        how = rng.random()
        if how < 0.7:
            p = self.prop_for(kind)
            text = m.known(kind, p)
            full = "%s -p \"%s\"" % (cmd, text)
            exp = dict(check=(kind, p, bounded), fresh=ready)
            if ready:
                self.db.append((kind, p))
        elif how < 0.85 and self.db:
            idx = rng.randrange(len(self.db) + 1)
            full = "%s -n %d" % (cmd, idx)
            exp = dict(check=(kind, None, bounded))
            if idx >= len(self.db) or self.db[idx][0] != kind:
                exp["fail"] = ready
                exp.pop("check")
        else:
            full = cmd
            exp = dict(check=(kind, None, bounded))
            if not any(kd == kind for kd, _ in self.db):
                ready = True  # (nothing to check: no stage is needed)
        if not ready:
            exp = dict(fail=True)
            if full.startswith("check_pslspec -p ") and "enc" in self.stage:
                # (check_pslspec adds the formula before it looks at the model)
                self.db.append((kind, p))
        if self.unsure:
            # The cone of influence delays the construction of the models,
            # and each command relaxes its stage check its own way: the
            # command is judged by its verdicts alone.
            exp = dict(check=exp.get("check", (kind, None, bounded)), maybe=True, fresh=exp.get("fresh"))
        exp["needs"] = needs
        self.add(full, **exp)

    def option(self):
        rng = self.rng
        r = rng.random()
        if r < 0.15:
            method = rng.choice(["sift", "random", "window2", "window3", "group_sift", "sift_converge"])
            if "enc" in self.stage and rng.random() < 0.6:
                self.add("dynamic_var_ordering -e %s" % method)
                self.order = method
            elif "enc" in self.stage:
                self.add("dynamic_var_ordering -f %s" % method)
            else:
                self.add("dynamic_var_ordering -e %s" % method)
            return
        if r < 0.2 and self.order:
            self.add("dynamic_var_ordering -d")
            self.order = None
            return
        name, values = rng.choice(V_OPTIONS)
        if rng.random() < 0.25 and name in self.opts:
            self.add("unset %s" % name)
            del self.opts[name]
            v = "0"
        else:
            v = rng.choice(values)
            self.add("set %s %s" % (name, v))
            self.opts[name] = v
        if name == "cone_of_influence":
            self.coi = v == "1"
            self.unsure = self.unsure or (self.coi and self.cur is not None)

    def failing(self):
        rng = self.rng
        r = rng.random()
        if r < 0.3:
            self.add(rng.choice(V_BAD_OPTIONS), fail=True)
        elif r < 0.6 and self.cur:
            cmd, kind, needs, bounded = rng.choice(V_CHECKS)
            cmd = cmd % self.args.depth if "%d" in cmd else cmd
            bad = [b for b in V_BAD_PROPS if kind != "psl" or "next" not in b]
            self.add("%s -p \"%s\"" % (cmd, rng.choice(bad)), fail=True)
        elif r < 0.85:
            self.add(rng.choice(V_BAD_CHECKS), fail=True)
        else:
            self.add("read_model -i %s" % self.cur.path if self.cur else "read_model -i /nonexistent.smv",
                     fail=True)

    def traces(self):
        rng = self.rng
        r = rng.random()
        if r < 0.3 and "bdd" in self.stage:
            self.add("pick_state -r", pick=True)
            self.add("simulate -r -k 3", simulate=True)
        elif r < 0.6:
            self.add("show_traces", show=True)
        elif r < 0.8:
            self.add("show_traces %d" % rng.randint(1, 4), show=True)
        elif r < 0.85:
            self.add("execute_traces %d" % rng.randint(1, 4), execute=True)
        elif r < 0.93:
            path = os.path.join(self.work, "t%d.xml" % len(self.cmds))
            self.add("show_traces -p 4 -o %s %d" % (path, rng.randint(1, 4)), xml=path)
            self.xml.append(path)
        elif self.xml:
            self.add("read_trace %s" % rng.choice(self.xml), read_trace=True)

    def write(self):
        if "enc" not in self.stage:
            self.add("write_flat_model -o %s" % os.path.join(self.work, "never.smv"),
                     fail="flat" not in self.stage and not self.unsure)
            return
        path = os.path.join(self.work, "w%d.smv" % len(self.written))
        self.add("write_flat_model -o %s" % path)
        # (the writer writes the model's own properties, not those given with -p)
        g = self.cur.g
        self.written.append((path, self.cur, [("ctl", p) for p in g.ctls] + [("ltl", p) for p in g.ltls] +
                             [("invar", p) for p in g.invars]))


HEAD = re.compile(r"^-- (invariant|specification) (.*?)\s+is (true|false)\s*$", re.M)
STATE_LABEL = re.compile(r"-> State: (\d+)\.(\d+) <-")


def v_answers(m, out):
    """[(property text, verdict, trace)] of a command's output."""
    heads = [(x.group(2), x.group(3) == "true") for x in HEAD.finditer(out)]
    got = dsmv.parse_answers(m.g, out)
    return [(t, v, tr) for (t, v), (_, tr) in zip(heads, got)]


def option_lines(opts):
    """The commands that give a fresh shell the session's options (None:
    unset there)."""
    return [("set %s %s" % (k, v)) if v is not None else "unset %s" % k for k, v in sorted(opts.items())]


def option_on(opts, name):
    """Whether a Boolean option that is on by default is on."""
    return opts.get(name, "1") == "1"


def fresh_script(s_opts, order, needs, cmd):
    lines = option_lines(s_opts)
    lines += {"bdd": ["go"], "bmc": ["go_bmc"], "both": ["go", "go_bmc"]}[needs]
    if order:
        lines.append("dynamic_var_ordering -e %s" % order)
    return lines + [cmd]


def one_round(args, seed):
    """A session of the shell; a judge that fails is a finding with its
    traceback, so that a campaign goes on."""
    try:
        return (vamor_round if args.shell == "vamor" else korlix_round)(args, seed)
    except Exception:
        import traceback
        return seed, None, ["the judge failed: " + traceback.format_exc()[-800:]], new_tally()


def vamor_round(args, seed):
    work = tempfile.mkdtemp(prefix="vamor_session_", dir=args.out)
    models = vamor_models(seed, work)
    sess = VSession(random.Random(seed * 7 + 3), models, args, work)
    cmds = sess.build()
    problems, logs = [], []
    tally = new_tally()
    outs = run_session(args.vamor, cmds, args.timeout, work, problems, logs)
    # replay the session's model state to judge each command
    cur, trace_no, traces, fresh_cache = None, 0, {}, {}
    opts, order = {}, None
    parsed, files = {}, {}  # trace number -> (states, inputs, loops) or None; XML file -> the same
    for k, ((cmd, exp), out) in enumerate(zip(cmds, outs)):
        where = "command %d (%s)" % (k, cmd)
        judge_command(where, exp, out, HEAD, problems)
        if cmd.startswith("read_model") and not exp.get("fail"):
            path = cmd.split()[-1]
            # (None: a model that fails on purpose)
            cur = ([m for m in models if m.path == path] + [w[1] for w in sess.written if w[0] == path] + [None])[0]
            trace_no, traces, parsed = 0, {}, {}
        if cmd == "reset":
            cur, trace_no, traces, parsed = None, 0, {}, {}
        if cmd.startswith("set ") and not exp.get("fail"):
            _, name, val = cmd.split(" ", 2)
            opts[name] = val
        if cmd.startswith("unset "):
            opts[cmd.split()[1]] = None
        if cmd.startswith("dynamic_var_ordering -e"):
            order = cmd.split()[-1]
        if cmd == "dynamic_var_ordering -d":
            order = None
        # trace numbers
        if exp.get("pick") and not ERROR_WORDS.search(out):
            trace_no += 1
            traces[trace_no] = None
        if exp.get("read_trace"):
            m = re.search(r"Trace is stored at (\d+) index", out)
            if m:
                n = int(m.group(1))
                if n != trace_no + 1:
                    problems.append("%s: trace %d read after trace %d" % (where, n, trace_no))
                trace_no = max(trace_no, n)
                traces[n] = None
                parsed[n] = files.get(cmd.split()[-1])
        if exp.get("xml"):
            n = int(cmd.split()[-1])
            files[exp["xml"]] = parsed.get(n) if os.path.exists(exp["xml"]) else None
        labels = [(int(a), int(b)) for a, b in STATE_LABEL.findall(out)]
        news = sorted({a for a, b in labels if b == 1 and not exp.get("show")})
        for n in news:
            if n != trace_no + 1:
                problems.append("%s: trace %d made after trace %d" % (where, n, trace_no))
            trace_no = max(trace_no, n)
        if not exp.get("show"):
            for n in news:
                traces[n] = _states_of(out, n)
        else:
            for n in sorted({a for a, _ in labels}):
                if traces.get(n) is not None and _states_of(out, n) != traces[n]:
                    problems.append("%s: trace %d shown otherwise than when it was made" % (where, n))
                if n not in traces:
                    problems.append("%s: shows trace %d, which this model's session never made" % (where, n))
        if exp.get("execute") and cur is not None and parsed.get(int(cmd.split()[-1])) is not None:
            # a trace executes when it is a run of the model read now
            n = int(cmd.split()[-1])
            tr = parsed[n]
            if all(name in st for st in tr[0] for name in cur.j.names) and \
                    all(set(st) <= set(cur.j.names) for st in tr[0]):
                run = cur.j.replay(tr, "invar", ("const", False)) is None
                if "completed successfully" in out and not run:
                    problems.append("%s: trace %d executes but is no run of the model" % (where, n))
                if "execution failed" in out and run:
                    problems.append("%s: trace %d, a run of the model, does not execute" % (where, n))
        if "check" not in exp or cur is None:
            continue
        kind, prop, bounded = exp["check"]
        ans = v_answers(cur, out)
        if not exp.get("fail") and not exp.get("maybe") and prop is not None and not bounded and len(ans) != 1:
            problems.append("%s: %d verdicts for one property: %r" % (where, len(ans), out.strip()[-300:]))
        skip = (kind in ("ltl", "psl") and bounded and cur.j.dead) or (kind == "ctl" and cur.j.dead and not cur.g.fair)
        # (the cone of influence leaves out the constraints of the variables
        # outside it: where they leave a state without successor, or no
        # initial state at all, the reduced model has runs the model has not)
        skip = skip or (opts.get("cone_of_influence") == "1" and (cur.j.dead or not cur.j.init))
        # the counterexamples' traces, by the numbers they were given
        made = [n for n in news if n not in parsed]
        shown = [a[2] for a in ans if not a[1] and a[2] is not None]
        for i, n in enumerate(made):
            # (a failed induction's trace has no verdict line: then none is known)
            parsed[n] = shown[i] if len(shown) == len(made) else None
        for text, verdict, trace in ans:
            cands = cur.bytext.get(norm(text), set())
            cands = {(kd, p) for kd, p in cands if (kd == kind or {kd, kind} <= {"ltl", "psl"})}
            if prop is not None:
                cands = {(kind, prop)}
            if not cands:
                # (a model written back names shared subexpressions __exprN)
                if "__expr" not in text:
                    problems.append("%s: verdict on %r, a property the session never gave" % (where, text))
                continue
            truths = {cur.verdict(kd, p) for kd, p in cands}
            if len(truths) > 1 or skip:
                continue
            truth = truths.pop()
            tally["verdicts"] += 1
            if verdict != truth:
                problems.append("%s: %s is %s, the judge says %s" % (where, text, verdict, truth))
            elif not verdict and kind != "ctl" and option_on(opts, "counter_examples") and \
                    (bounded or kind == "invar" or opts.get("oreg_justice_emptiness_bdd_algorithm") != "EL_fwd"):
                # (forward Emerson-Lei gives no counterexample)
                if trace is None:
                    problems.append("%s: %s false without a trace" % (where, text))
                    continue
                if any(n not in st for st in trace[0] for n in cur.j.names):
                    # (the cone of influence leaves the other variables out)
                    if opts.get("cone_of_influence") != "1":
                        problems.append("%s: %s: a trace without some variables" % (where, text))
                    continue
                tally["replayed"] += 1
                whys = [cur.replay(kd, p, trace) for kd, p in cands]
                if all(whys):
                    problems.append("%s: %s: bad trace: %s" % (where, text, whys[0]))
        if exp.get("fresh") and prop is not None and (ans or not exp.get("maybe")):
            script = ["read_model -i %s" % cur.path] + fresh_script(opts, order, exp["needs"], cmd)
            fo = fresh_output(args.vamor, script, fresh_cache, args.timeout, work, logs)
            if fo is None:
                problems.append("%s: the fresh process did not reach the check" % where)
                continue
            tally["fresh"] += 1
            fa = [v for _, v, _ in v_answers(cur, fo)]
            sa = [v for _, v, _ in ans]
            if fa != sa and (fa or not exp.get("maybe")):
                problems.append("%s: verdicts %s in the session, %s in a fresh process" % (where, sa, fa))
    tally["commands"] = len(cmds)
    return end_round(seed, work, problems, logs, tally)


def _states_of(out, n):
    """The lines of trace n's states in a command's output."""
    lines, on = [], False
    for ln in out.splitlines():
        m = STATE_LABEL.search(ln)
        if m:
            on = int(m.group(1)) == n
        elif not ln.startswith("    "):
            if on and ln.strip() and not ln.strip().startswith("-- Loop"):
                on = False
            continue
        if on:
            lines.append(ln.strip())
    return lines


def main():
    def extra(ap):
        ap.add_argument("shell", choices=["vamor", "korlix"])
        ap.add_argument("--korlix", default=os.path.join(ROOT, "build", "bin", "korlix"))

    args = parse_args(__doc__, "diff_sessions_", ("vamor", os.path.join(ROOT, "build", "bin", "vamor")), extra)
    args.korlix = os.path.abspath(args.korlix)
    tally = new_tally()

    def count(result):
        for key in tally:
            tally[key] += result[key]

    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "%d commands, %d verdicts judged, %d counterexamples replayed, %d checks compared with "
                  "a fresh process" % (tally["commands"], tally["verdicts"], tally["replayed"], tally["fresh"]))


# ----------------------------------------------------------------------------
# korlix sessions over the networks of diff_network.py

K_OPTIONS = [("daggifier_enabled", ["0", "1"]), ("rbc_inlining", ["0", "1"]), ("sexp_inlining", ["0", "1"]),
             ("counter_examples", ["0", "1"]), ("rbc_rbc2cnf_algorithm", ["sheridan", "tseitin"]),
             ("keep_single_value_vars", ["0", "1"]), ("boolean_conversion_uses_predicate_normalization", ["0", "1"]),
             ("use_coi_size_sorting", ["0", "1"]), ("bmc_length", ["2", "10"])]
K_BAD = ["korlix_check_invar_bmc -k abc", "korlix_check_invar_bmc -k -1", "korlix_check_invar_bmc -n 99",
         "korlix_check_invar_ic3 -v x", "korlix_untime_network -m bogus", "korlix_check_ltl -k -2",
         "korlix_check_invar_ic3 -n 99", "korlix_check_invar_bmc_cegarwa -n 99", "korlix_check_invar_bmc -z"]
K_BAD_PROPS = ["p.x <=", "zz.x <= 1", "p.x <= 1 /", "p.nothing = 1"]
K_STEPS = ["korlix_read_model", "korlix_compile_model", "korlix_untime_network", "korlix_async2sync_network",
           "korlix_net2mono"]
K_REPLAYED = ("shortest", "replay", "steps", "alt", "local", "local-a", "le")


class KModel:
    def __init__(self, path, net, args):
        self.path, self.net, self.args = path, net, args
        self.shortest = {}
        glob = lambda v: "%s.%s" % (v[0], v[1])
        self.text = lambda f: dnet.smv(f, glob)

    def alone(self, f):
        """The network with f as its only property (for the judge and the
        replay, which read the properties by index)."""
        import copy
        n = copy.copy(self.net)
        n.props = [f]
        return n

    def judge(self, f):
        key = repr(f)
        if key not in self.shortest:
            self.shortest[key] = dnet.judge(self.alone(f), self.args.depth, self.args.timeout)[0]
        return self.shortest[key]


def knorm(text):
    return norm(text).replace("f'", "")


def korlix_models(seed, work):
    models = []
    for k in range(random.Random(seed).randint(1, 2)):
        net = dnet.Network(random.Random(seed * 1009 + k))
        path = os.path.join(work, "n%d.smv" % k)
        with open(path, "w") as f:
            f.write(net.text())
        models.append(net)
    return models


def k_engines(net):
    out = []
    for name, cmd, u, a, n, check in dnet.ENGINES:
        if name == "nl":
            continue  # (the outside solver's settings)
        if name == "reach" and any(g[0] == "weak" for g in net.groups):
            continue  # (incremental reachability refuses weak synchronisations)
        if "timestamps" in u and net.shared:
            continue  # (local time refuses constraints of the main module)
        if "timestamps" in u and "-a" in u.split() and any(g[0] == "weak" for g in net.groups):
            continue  # (local time's alternation refuses weak synchronisations)
        out.append((name, cmd, u, a, n, check))
    return out


class KSession(Session):
    def __init__(self, rng, models, args, work):
        super().__init__(rng, models, args, work)
        self.stage, self.config = [], None

    def moves(self):
        return ([(0.45, self.step)] if len(self.stage) < 5 else []) + [
            (0.6, self.check), (0.7, self.option), (0.8, self.failing), (0.86, self.reset),
            (0.92, lambda: self.add("show_traces %d" % self.rng.randint(1, 4), show=True)),
            (0.96, lambda: self.add("korlix_show_property")), (1.0, self.check)]

    def reset(self):
        super().reset()
        self.stage, self.config = [], None

    def read(self):
        rng = self.rng
        if rng.random() < 0.1:
            self.add("korlix_read_model -i %s" % os.path.join(self.work, "missing.smv"), fail=True)
            return
        if rng.random() < 0.1:
            self.add("korlix_compile_model", fail=True)
            return
        if rng.random() < 0.1:
            # a model the reader refuses, or one the compiler refuses
            bad = write_bad_models(self.work, K_BAD_MODELS)
            if rng.random() < 0.5:
                self.add("korlix_read_model -i %s" % bad[0], fail=True)
            else:
                self.add("korlix_read_model -i %s" % bad[1])
                self.add("korlix_compile_model", fail=True)
            return
        k = rng.randrange(len(self.models))
        self.add("korlix_read_model -i %s" % self.models[k].path)
        self.cur = self.models[k]
        self.stage = ["read"]
        self.config = rng.choice(k_engines(self.cur.net))[2:5]
        self.db = list(self.cur.net.props)

    def step(self):
        """The next step of the pipeline, with the options of the
        configuration drawn at the read; now and then a step out of turn."""
        rng = self.rng
        u, a, n = self.config
        if rng.random() < 0.1 and len(self.stage) < 4:
            self.add(K_STEPS[len(self.stage) + 1], fail=True)
            return
        if rng.random() < 0.05 and len(self.stage) > 1:
            self.add(K_STEPS[len(self.stage) - 1] + ({2: " " + u, 3: a and " " + a, 4: n and " " + n}.get(
                len(self.stage) - 1, "")), fail=True)
            return
        name = K_STEPS[len(self.stage)]
        arg = {2: " " + u, 3: a and " " + a, 4: n and " " + n}.get(len(self.stage), "")
        self.add(name + arg)
        self.stage.append(name)

    def check(self):
        rng = self.rng
        net = self.cur.net
        engine = rng.choice(k_engines(net))
        cmd = engine[1].format(k=self.args.depth)
        ready = len(self.stage) == 5
        if engine[0] == "reach":
            # (reachability works on the network in local time, from the
            # untiming on)
            ready = len(self.stage) >= 3 and "timestamps" in self.config[0]
        if ready and "-a" in cmd.split() and self.config and "timestamps" in self.config[0]:
            ready = False  # (fixed alternation is refused in local time)
        if ready and "-a" in cmd.split() and self.config and "-r" in (self.config[1] or "").split():
            ready = False  # (and without global stuttering events, async2sync -r)
        how = rng.random()
        if how < 0.5:
            f = dnet.Network.atom(net, random.Random(rng.random())) if rng.random() < 0.5 else rng.choice(net.props)
            cmd += " -p \"%s\"" % self.cur.text(f)
            exp = dict(props=[f], fresh=ready)
            if ready:
                self.db.append(f)
        elif how < 0.8:
            i = rng.randrange(len(self.db) + 1)
            cmd += " -n %d" % i
            exp = dict(props=[self.db[i]], fresh=ready) if i < len(self.db) else dict(fail=True)
        else:
            exp = dict(props=list(self.db))
        if "-n" in cmd and "props" in exp and i >= len(net.props):
            # (a fresh process has the model's properties only)
            exp["fresh_cmd"] = engine[1].format(k=self.args.depth) + " -p \"%s\"" % self.cur.text(self.db[i])
        if not ready:
            # (a refused check leaves the database as it was)
            exp = dict(fail=True)
        exp["engine"] = engine
        self.add(cmd, **exp)

    def option(self):
        rng = self.rng
        name, values = rng.choice(K_OPTIONS)
        if rng.random() < 0.25:
            self.add("unset %s" % name)
        else:
            self.add("set %s %s" % (name, rng.choice(values)))

    def failing(self):
        rng = self.rng
        if rng.random() < 0.5:
            self.add(rng.choice(K_BAD), fail=True)
        else:
            engine = rng.choice(k_engines(self.cur.net))
            self.add("%s -p \"%s\"" % (engine[1].format(k=self.args.depth), rng.choice(K_BAD_PROPS)), fail=True)


def k_answers(out):
    # (an engine on the abstraction of the flows prints a candidate
    # counterexample with its unknown: "cand", a verdict left unjudged whose
    # trace is printed)
    return [(t, "true" if v == "true" else "cand" if "CANDIDATE" in v else "unknown" if v == "unknown" else "F" + s)
            for t, v, s in dnet.VERDICT.findall(out)]


def k_pipeline(path, config, opts):
    u, a, n = config
    return option_lines(opts) + [
        "korlix_read_model -i %s" % path, "korlix_compile_model", "korlix_untime_network %s" % u,
        ("korlix_async2sync_network %s" % a).strip(), ("korlix_net2mono %s" % n).strip()]


def korlix_round(args, seed):
    work = tempfile.mkdtemp(prefix="korlix_session_", dir=args.out)
    nets = korlix_models(seed, work)
    models = [KModel(os.path.join(work, "n%d.smv" % k), net, args) for k, net in enumerate(nets)]
    sess = KSession(random.Random(seed * 7 + 3), models, args, work)
    cmds = sess.build()
    problems, logs = [], []
    tally = new_tally()
    outs = run_session(args.korlix, cmds, args.timeout * 4, work, problems, logs)
    cur, config, opts, trace_no, traces, fresh = None, [], {}, 0, {}, {}
    silent = False  # (a trace made without counter_examples is not printed)
    for k, ((cmd, exp), out) in enumerate(zip(cmds, outs)):
        where = "command %d (%s)" % (k, cmd)
        judge_command(where, exp, out, dnet.VERDICT, problems)
        words = cmd.split()
        if words[0] == "korlix_read_model" and not exp.get("fail"):
            cur = next((m for m in models if m.path == words[-1]), None)
            config, trace_no, traces, silent = [], 0, {}, False
        elif words[0] in ("korlix_untime_network", "korlix_async2sync_network", "korlix_net2mono") and \
                not exp.get("fail"):
            config.append(" ".join(words[1:]))
        elif cmd == "reset":
            cur, config, trace_no, traces = None, [], 0, {}
        elif words[0] == "set":
            opts[words[1]] = words[2]
        elif words[0] == "unset":
            opts[words[1]] = None
        silent = silent or ("props" in exp and not option_on(opts, "counter_examples"))
        labels = [(int(a), int(b)) for a, b in STATE_LABEL.findall(out)]
        if exp.get("show"):
            for n in sorted({a for a, _ in labels}):
                if n > trace_no and not silent:
                    problems.append("%s: shows trace %d, which this model's session never made" % (where, n))
                elif n in traces and _states_of(out, n) != traces[n]:
                    problems.append("%s: trace %d shown otherwise than when it was made" % (where, n))
        else:
            for n in sorted({a for a, b in labels if b == 1}):
                # (a property checked before prints its verdict and trace
                # again; without counter_examples a trace is made but not
                # printed)
                if n <= trace_no and traces.get(n) == _states_of(out, n):
                    continue
                if n != trace_no + 1 and (n <= trace_no or not silent):
                    problems.append("%s: trace %d made after trace %d" % (where, n, trace_no))
                trace_no = max(trace_no, n)
                traces[n] = _states_of(out, n)
        if "props" not in exp or cur is None or exp.get("fail"):
            continue
        name, _, eu, ea, en, check = exp["engine"]
        ans = k_answers(out)
        props = exp["props"]
        u, a, n = (config + ["", "", ""])[:3]
        if not ans and (u, a, n) != (eu, ea, en) and ERROR_WORDS.search(out):
            continue  # (an engine may refuse the translation of another configuration)
        if len(ans) != len(props):
            problems.append("%s: %d verdicts for %d properties: %r" % (where, len(ans), len(props), out.strip()[-300:]))
            continue
        bytext = {}
        for f in props:
            bytext.setdefault(knorm(cur.text(f)), f)
        trs = dnet.parse_traces(out)
        falses = [v for _, v in ans if v.startswith("F") or v == "cand"]
        with_traces = check != "" and option_on(opts, "counter_examples")
        if with_traces and len(trs) != len(falses):
            problems.append("%s: %d counterexamples printed for %d refutations" % (where, len(trs), len(falses)))
            with_traces = False
        shown = iter(trs if with_traces else [])
        for pk, (text, v) in enumerate(ans):
            tr = next(shown) if (v.startswith("F") or v == "cand") and with_traces else None
            if v == "cand":
                continue
            f = props[pk] if len(props) == 1 else bytext.get(knorm(text))
            if f is None:
                continue  # (printed otherwise than written)
            j = cur.judge(f)
            if j == "unknown":
                continue
            tally["verdicts"] += 1
            if v == "true" and isinstance(j, int):
                problems.append("%s: %s proved, the judge violates it in %d steps" % (where, text, j))
            if v.startswith("F"):
                size = int(v[1:])
                if j is None and size <= args.depth:
                    problems.append("%s: %s refuted with size %d, the judge finds none up to %d" %
                                    (where, text, size, args.depth))
                # (a property decided before keeps the size its engine
                # found: sizes are judged on a formula given with -p alone)
                if (u, a, n) == (eu, ea, en) and isinstance(j, int) and " -p " in cmd:
                    if check == "shortest" and size != j or check in ("le", "steps") and size > j or \
                            check in ("replay", "local", "local-a") and size < j:
                        problems.append("%s: %s refuted with size %d, the judge's shortest is %d" %
                                        (where, text, size, j))
                if tr is not None:
                    tally["replayed"] += 1
                    net = cur.alone(f)
                    if len(tr) != size + 1:
                        problems.append("%s: %s: a trace of %d states for size %d" % (where, text, len(tr), size))
                    elif "timestamps" in u:
                        why = dnet.replay_local(net, tr, 0, args.timeout, "-a" in u)
                    elif "-a" in u.split():
                        why = dnet.alternation(net, tr) or dnet.replay(net, tr, 0, args.timeout)
                    else:
                        why = dnet.replay(net, tr, 0, args.timeout, "-s" in a.split())
                    if len(tr) == size + 1 and why:
                        problems.append("%s: %s: the counterexample does not replay: %s" % (where, text, why))
        if exp.get("fresh"):
            script = k_pipeline(cur.path, (u, a, n), opts) + [exp.get("fresh_cmd", cmd)]
            fo = fresh_output(args.korlix, script, fresh, args.timeout, work, logs)
            if fo is None:
                problems.append("%s: the fresh process did not reach the check" % where)
                continue
            tally["fresh"] += 1
            fa = [v for _, v in k_answers(fo)]
            sa = [v for _, v in ans]
            # A property decided before keeps its verdict (and the size its
            # engine found): a fresh process may leave it unknown, but never
            # decide it otherwise, nor decide what the session leaves open.
            if len(fa) != len(sa) or any(x != y and (x[0] != "u" and y[0] != "u" and x[0] != y[0] or
                                                     x[0] != "u" and y[0] == "u")
                                         for x, y in zip(fa, sa)):
                problems.append("%s: verdicts %s in the session, %s in a fresh process" % (where, sa, fa))
    tally["commands"] = len(cmds)
    return end_round(seed, work, problems, logs, tally)



if __name__ == "__main__":
    sys.exit(main())
