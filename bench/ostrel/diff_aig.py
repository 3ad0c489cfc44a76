#!/usr/bin/env python3
"""Differential test of the AIGER provers on random sequential circuits.

usage: diff_aig.py [-n ROUNDS] [-s SEED] [-j JOBS] [-t SECONDS]
                   [--ostrel build/bin/ostrel] [--ic3-check build/bin/ic3-check]
                   [-o DIR] [--props [--combos] | --params]

Each round writes a random binary AIGER model (2-5 inputs, 3-10 latches with
reset 0, 1 or free, 6-40 AND gates over earlier literals, one bad-state
output, now and then an invariant constraint) and checks it with every
ostrel algorithm that decides safety (ic3, aic3, ind, bmc; itp, itps, dar
and avy through ostrel-proof) and with ic3-check's Boolean IC3 on the model converted to VMT; abc's
pdr is the reference. A verdict that contradicts another, a counterexample
of ostrel that does not replay on the circuit (ternary simulation from the
reset state, constraints true on the way), an error or a crash is a finding;
the model and the outputs are kept. The circuits are built so that bad
states are often several steps deep: latches form shift chains and
counters, and the bad output is a conjunction of a few latch literals.

With --props the models are AIGER 1.9 ones with several properties: 1-3
bad-state literals, 0-2 invariant constraints, now and then justice
properties (1-2 literals each) and a fairness constraint, over at most 4
inputs and 9 latches. The judge is then the explicit enumeration of the
reachable states (aig_states.py), which decides every property exactly;
ostrel proves all of them in one run, with every algorithm and with a
random choice among its options (simplification, temporal decomposition,
the generalisation switches of IC3, the other SAT back end), and its
verdict of each property and its counterexample (a path or a lasso) are
judged; abc's pdr judges the first bad-state literal beside it.

With --combos as well, each algorithm runs under two to five of those
option sets at once (and a few more: the iterative generalisation's limit,
approximated SAT checks, solver resets, the bad window of itp, the depth
bound), and aic3 also proves the justice properties: refinement by IC3
(-z 0) together with -ic3-unroll or K-liveness is where single options
found nothing.

With --params the models have one bad-state literal and one to three
parameters (latches that keep a free initial value), and paramic3,
parambmc and parambmcic3 synthesise them under a random choice of IC3 and
BMC options and depth bounds: the judge enumerates the reachable states
under each valuation, so "holds" is wrong when every valuation with an
initial state fails, "violated" when one is safe, and a counterexample
must replay. (parambmc blocked the last bad valuation and went on over an
empty solver, and parambmcic3 then proved the property over no valuation.)
"""
import itertools
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
sys.path.append(os.path.join(ROOT, "bench", "ic3engines"))  # (after ours: both have a compare_abc)
import aig2vmt  # noqa: E402
from compare_abc import Aiger, abc, ours, run  # noqa: E402
import aig_states  # noqa: E402
from diff_rounds import end_round, finish, parse_args, run_rounds  # noqa: E402

ALGORITHMS = ["ic3", "aic3", "ind", "bmc"]
# (interpolation runs through the proof back end)
PROOF_ALGORITHMS = ["itp", "itps", "dar", "avy"]


def varint(x):
    out = bytearray()
    while x >= 0x80:
        out.append((x & 0x7F) | 0x80)
        x >>= 7
    out.append(x)
    return bytes(out)


class Skeleton:
    """The inputs, latches and AND gates of a random circuit, and the next
    state of each latch: latches form shift chains, toggle under a
    condition, now and then (with `constants`) take a constant, else read
    a random literal."""

    def __init__(self, rng, ni, nl, gates, constants=False):
        self.rng, self.ni, self.nl = rng, ni, nl
        self.lits = [2 * (k + 1) for k in range(ni + nl)]
        self.latches = self.lits[ni:]
        self.ands = []  # (rhs0, rhs1) with rhs0 >= rhs1, lhs implied by position
        for _ in range(rng.randint(*gates)):
            self.gate(self.pick(self.lits), self.pick(self.lits))
        self.nexts = []
        for k, lat in enumerate(self.latches):
            r = rng.random()
            if r < 0.3 and k > 0:
                self.nexts.append(self.latches[k - 1] ^ rng.randint(0, 1))  # a shift chain
            elif r < 0.45:
                self.nexts.append(self.gate(lat ^ 1, self.pick(self.lits)))  # toggles under a condition
            elif constants and r < 0.5:
                self.nexts.append(rng.randint(0, 1))
            else:
                self.nexts.append(self.pick(self.lits))

    def pick(self, pool):
        return self.rng.choice(pool) ^ self.rng.randint(0, 1)

    def gate(self, a, b):
        a, b = max(a, b), min(a, b)
        lhs = 2 * (self.ni + self.nl + len(self.ands) + 1)
        self.ands.append((a, b))
        self.lits.append(lhs)
        return lhs


def circuit(rng):
    """A random binary AIGER model with one output and maybe a constraint."""
    ni, nl = rng.randint(2, 5), rng.randint(3, 10)
    sk = Skeleton(rng, ni, nl, (6, 40))
    lits, latches, ands, nexts, pick, gate = sk.lits, sk.latches, sk.ands, sk.nexts, sk.pick, sk.gate
    resets = [rng.choice([0, 0, 0, 1, "free"]) for _ in latches]
    bad = latches[rng.randrange(nl)] ^ rng.randint(0, 1)
    for _ in range(rng.randint(1, 4)):
        bad = gate(bad, latches[rng.randrange(nl)] ^ rng.randint(0, 1))
    constraint = pick(lits) if rng.random() < 0.15 else None
    m = ni + nl + len(ands)
    head = "aig %d %d %d %d %d" % (m, ni, nl, 0 if constraint is not None else 1, len(ands))
    if constraint is not None:
        head += " 1 1"  # one bad-state literal, one constraint
    out = [head]
    for lat, nxt, rst in zip(latches, nexts, resets):
        out.append("%d %d" % (nxt, lat if rst == "free" else rst) if rst != 0 else "%d" % nxt)
    out.append("%d" % bad)
    if constraint is not None:
        out.append("%d" % constraint)
    data = ("\n".join(out) + "\n").encode()
    for k, (a, b) in enumerate(ands):
        lhs = 2 * (ni + nl + k + 1)
        data += varint(lhs - a) + varint(a - b)
    return data


def one_round(args, seed):
    rng = random.Random(seed)
    data = circuit(rng)
    work = tempfile.mkdtemp(prefix="diff_aig_", dir=args.out)
    model = os.path.join(work, "model.aig")
    with open(model, "wb") as f:
        f.write(data)
    problems, got = [], {}
    # (abc's plain reader takes free resets for 0: the & reader keeps them;
    # a constraint is read as an output and folded into the latches)
    ref, _, _ = abc(model, args.timeout, "&put; fold; pdr", reader="&r")
    if ref in ("safe", "unsafe"):
        got["abc"] = ref
    runs = [(args.ostrel, a) for a in ALGORITHMS] + [(args.ostrel + "-proof", a) for a in PROOF_ALGORITHMS]
    for tool, alg in runs:
        # (BMC on a safe circuit with a trivial cone runs through millions
        # of bounds a second, and its memory grows with them: bounded)
        verdict, _, judged, _ = ours(tool, model, args.timeout, alg, ["-k", "60"] if alg == "bmc" else [], work,
                                     None)
        if alg == "bmc" and verdict == "unknown":
            continue
        if verdict == "error":
            problems.append("%s -a %s: error" % (os.path.basename(tool), alg))
        if judged.startswith("BAD"):
            problems.append("%s -a %s: %s" % (os.path.basename(tool), alg, judged))
        if verdict in ("safe", "unsafe"):
            got[alg] = verdict
    if args.ic3_check:
        vmt = os.path.join(work, "model.vmt")
        with open(vmt, "w") as f:
            f.write(aig2vmt.convert(data))
        try:
            p = subprocess.run([args.ic3_check, vmt], capture_output=True, text=True, timeout=args.timeout)
            if p.returncode in (0, 1):
                got["ic3-check"] = "safe" if p.returncode == 0 else "unsafe"
            elif p.returncode != 2:
                problems.append("ic3-check: status %d %s" % (p.returncode, p.stderr.strip()[-200:]))
        except subprocess.TimeoutExpired:
            pass
    if len(set(got.values())) > 1:
        problems.append("verdicts disagree: %s" % got)
    return end_round(seed, work, problems, [], got)


# ----------------------------------------------------------------------------
# Models with several properties, judged by their explicit states.

SAFETY_ALGORITHMS = ["ic3", "aic3", "ind", "bmc"]
LIVENESS_ALGORITHMS = ["ic3", "bmc", "ind", "l2s-ic3", "l2s-ind", "l2s-aic3"]
LIVENESS_COMBO_ALGORITHMS = LIVENESS_ALGORITHMS + ["aic3"]
# (through ostrel-proof, which proves property 0 of a file: one file a property)
SAFETY_PROOF_ALGORITHMS = ["itp", "itps", "dar", "avy"]
LIVENESS_PROOF_ALGORITHMS = ["l2s-itp", "l2s-itps", "l2s-dar", "l2s-avy"]
OPTION_SETS = [
    [], ["-p", "1"], ["-t", "3"], ["-p", "1", "-t", "2", "-d", "1"], ["-s", "minisat-core"], ["-c", "1"],
    ["-P", "0"], ["-G", "0"], ["-C", "0"], ["-I", "0"], ["-g", "0"], ["-D", "0"], ["-X", "1"], ["-O", "0"],
    ["-O", "2", "-S", "7"], ["-m", "3"], ["-i", "0"], ["-x", "1"], ["-r", "2"], ["-u", "2"], ["-B", "0"],
    ["-b", "2"], ["-U", "0"], ["-z", "0"], ["-L", "0"], ["-e", "1"], ["-l2s-kind", "1"], ["-l2s-kind", "2"],
]
COMBO_OPTION_SETS = OPTION_SETS[1:] + [
    ["-J", "2"], ["-A", "3"], ["-r", "0"], ["-D", "1"], ["-X", "3"], ["-B", "1"], ["-B", "5"], ["-u", "1"],
    ["-ic3-klive-max", "3"], ["-E", "2"], ["-F", "50"], ["-k", "3"], ["-k", "12"], ["-z", "0"], ["-z", "0"],
]


def option_combination(rng):
    """Two to five option sets, each option once."""
    opts = []
    for o in rng.sample(COMBO_OPTION_SETS, rng.randint(2, 5)):
        if not any(x in opts[::2] for x in o[::2]):
            opts += o
    return opts


def props_circuit(rng):
    """(AIGER 1.9 binary text, the text of the model with only its first
    bad-state literal as its one output, for abc, and the texts of the
    model with one property each, in the order of the properties)."""
    ni, nl = rng.randint(1, 4), rng.randint(2, 9)
    sk = Skeleton(rng, ni, nl, (4, 30), constants=True)
    lits, latches, ands, nexts, pick, gate = sk.lits, sk.latches, sk.ands, sk.nexts, sk.pick, sk.gate
    resets = [rng.choice([0, 0, 0, 1, "free"]) for _ in latches]
    bads = []
    for _ in range(rng.randint(1, 3)):
        bad = latches[rng.randrange(nl)] ^ rng.randint(0, 1)
        for _ in range(rng.randint(0, 3)):
            bad = gate(bad, pick(latches if rng.random() < 0.8 else lits))
        bads.append(bad)
    constraints = [pick(lits) for _ in range(rng.choice([0, 0, 0, 1, 2]))]
    justice, fairness = [], []
    if rng.random() < 0.5:
        justice = [[pick(lits if rng.random() < 0.3 else latches) for _ in range(rng.randint(1, 2))]
                   for _ in range(rng.randint(1, 2))]
        if rng.random() < 0.3:
            fairness = [pick(lits)]
    m = ni + nl + len(ands)

    def render(outputs, bad, cons, just, fair):
        head = "aig %d %d %d %d %d" % (m, ni, nl, len(outputs), len(ands))
        tail = [len(bad), len(cons), len(just), len(fair)]
        while tail and tail[-1] == 0:
            tail.pop()
        head += "".join(" %d" % x for x in tail)
        out = [head]
        for lat, nxt, rst in zip(latches, nexts, resets):
            out.append("%d %d" % (nxt, lat if rst == "free" else rst) if rst != 0 else "%d" % nxt)
        out += ["%d" % x for x in outputs + bad + cons]
        out += ["%d" % len(j) for j in just]
        out += ["%d" % x for j in just for x in j]
        out += ["%d" % x for x in fair]
        data = ("\n".join(out) + "\n").encode()
        for k, (a, b) in enumerate(ands):
            lhs = 2 * (ni + nl + k + 1)
            data += varint(lhs - a) + varint(a - b)
        return data

    each = [render([], [b], constraints, [], []) for b in bads] + \
        [render([], [], constraints, [j], fairness) for j in justice]
    return render([], bads, constraints, justice, fairness), render([bads[0]], [], constraints, [], []), each


def read_witness(path):
    """(steps as {variable: value}, loop step or None)."""
    steps, loop = [], None
    for ln in open(path):
        if ln.startswith("p"):
            loop = int(ln.split()[1])
        elif ln.startswith(":"):
            vals = {}
            for w in ln[1:].split():
                vals[int(w.lstrip("~"))] = 0 if w.startswith("~") else 1
            steps.append(vals)
    return steps, loop


def props_round(args, seed):
    rng = random.Random(seed)
    data, single, each = props_circuit(rng)
    opts = option_combination(rng) if args.combos else rng.choice(OPTION_SETS)
    work = tempfile.mkdtemp(prefix="diff_aig_", dir=args.out)
    model = os.path.join(work, "model.aig")
    with open(model, "wb") as f:
        f.write(data)
    aig = Aiger(model)
    judge = aig_states.Judge(aig)
    truth = ["unsafe" if judge.bad_depth(b) is not None else "safe" for b in aig.bad]
    for j in aig.justice:
        truth.append("unsafe" if judge.fair_lasso(aig.fairness + j) else "safe")
    problems, logs = [], []
    # abc on the first bad-state literal: a check of the judge itself
    first = os.path.join(work, "first.aig")
    with open(first, "wb") as f:
        f.write(single)
    ref, _, _ = abc(first, args.timeout, "&put; fold; pdr", reader="&r")
    if ref in ("safe", "unsafe") and ref != truth[0]:
        problems.append("the explicit judge says %s of property 0, abc %s" % (truth[0], ref))
    os.remove(first)
    algorithms = (LIVENESS_COMBO_ALGORITHMS if args.combos else LIVENESS_ALGORITHMS) if aig.justice \
        else SAFETY_ALGORITHMS
    for alg in algorithms:
        extra = opts + (["-k", "40"] if alg == "bmc" else [])
        wfile = os.path.join(work, "%s.cex" % alg)
        cmd = [args.ostrel, "-a", alg] + extra + ["-w", "-o", wfile, model]
        rc, _, out, _ = run(cmd, args.timeout)
        name = " ".join(["-a", alg] + extra)
        logs.append("$ %s\nstatus %s\n%s" % (" ".join(cmd), rc, out[-2000:]))
        if rc is None:
            continue
        if rc not in (0, 1, 2):
            problems.append("%s: status %d: %s" % (name, rc, out.strip()[-300:]))
            continue
        said = {}
        for ln in out.splitlines():
            w = ln.split()
            if len(w) == 3 and w[0] == "property" and w[1].endswith(":"):
                said[int(w[1][:-1])] = w[2]
        if sorted(said) != list(range(len(truth))):
            problems.append("%s: verdicts for properties %s of %d" % (name, sorted(said), len(truth)))
            continue
        expect = 1 if "violated" in said.values() else 2 if "unknown" in said.values() else 0
        if rc != expect:
            problems.append("%s: status %d with verdicts %s" % (name, rc, said))
        for p, v in sorted(said.items()):
            if v == "holds" and truth[p] == "unsafe" or v == "violated" and truth[p] == "safe":
                problems.append("%s: property %d %s, the explicit judge says %s" % (name, p, v, truth[p]))
        violated = [p for p, v in sorted(said.items()) if v == "violated"]
        if violated:
            p = violated[0]
            if not os.path.exists(wfile):
                problems.append("%s: no witness written for property %d" % (name, p))
                continue
            steps, loop = read_witness(wfile)
            nb = len(aig.bad)
            if p < nb:
                why = "a lasso for a safety property" if loop is not None else judge.replay(steps, None, aig.bad[p])
            else:
                why = "a path for a justice property" if loop is None else \
                    judge.replay(steps, loop, aig.fairness + aig.justice[p - nb])
            if why and not why.startswith("unjudged"):
                problems.append("%s: BAD CEX of property %d: %s" % (name, p, why))
            os.remove(wfile)
    for p, text in enumerate(each):
        one = os.path.join(work, "property%d.aig" % p)
        with open(one, "wb") as f:
            f.write(text)
        for alg in SAFETY_PROOF_ALGORITHMS if p < len(aig.bad) else LIVENESS_PROOF_ALGORITHMS:
            # (the proof back end is the point of ostrel-proof: no other solver)
            popts = [] if "-s" in opts else opts
            cmd = [args.ostrel + "-proof", "-a", alg] + popts + [one]
            rc, _, out, _ = run(cmd, args.timeout)
            name = " ".join(["ostrel-proof", "-a", alg] + popts + ["property%d.aig" % p])
            logs.append("$ %s\nstatus %s\n%s" % (" ".join(cmd), rc, out[-2000:]))
            if rc is None or rc == 2:
                continue
            if rc not in (0, 1):
                problems.append("%s: status %d: %s" % (name, rc, out.strip()[-300:]))
            elif ("safe", "unsafe")[rc] != truth[p]:
                problems.append("%s: %s, the explicit judge says %s" % (name, ("holds", "violated")[rc], truth[p]))
    return end_round(seed, work, problems, logs, truth)


# ----------------------------------------------------------------------------
# Parameter synthesis, judged valuation by valuation.

class FixedJudge(aig_states.Judge):
    """The explicit judge with some latches' initial values fixed."""

    def __init__(self, model, fixed):
        super().__init__(model)
        self.fixed = fixed

    def initial_states(self):
        return [s for s in super().initial_states() if all(s[i] == v for i, v in self.fixed.items())]


def params_circuit(rng):
    """(binary AIGER text with one bad-state literal, the variables of the
    parameters): the first latches keep their free initial value."""
    ni, nl = rng.randint(1, 3), rng.randint(3, 9)
    npar = rng.randint(1, min(3, nl - 1))
    sk = Skeleton(rng, ni, nl, (4, 30), constants=True)
    latches = sk.latches
    for k in range(npar):
        sk.nexts[k] = latches[k]
    resets = ["free" if k < npar else rng.choice([0, 0, 0, 1, "free"]) for k in range(nl)]
    bad = latches[rng.randrange(nl)] ^ rng.randint(0, 1)
    for _ in range(rng.randint(1, 3)):
        bad = sk.gate(bad, sk.pick(latches if rng.random() < 0.7 else sk.lits))
    constraints = [sk.pick(sk.lits) for _ in range(rng.choice([0, 0, 0, 1]))]
    head = "aig %d %d %d 0 %d 1" % (ni + nl + len(sk.ands), ni, nl, len(sk.ands))
    if constraints:
        head += " %d" % len(constraints)
    out = [head]
    for lat, nxt, rst in zip(latches, sk.nexts, resets):
        out.append("%d %d" % (nxt, lat if rst == "free" else rst) if rst != 0 else "%d" % nxt)
    out += ["%d" % bad] + ["%d" % c for c in constraints]
    data = ("\n".join(out) + "\n").encode()
    for k, (a, b) in enumerate(sk.ands):
        lhs = 2 * (ni + nl + k + 1)
        data += varint(lhs - a) + varint(a - b)
    return data, [p >> 1 for p in latches[:npar]]


PARAM_OPTION_SETS = [["-c", "1"], ["-u", "1"], ["-u", "2"], ["-G", "0"], ["-g", "0"], ["-x", "1"],
                     ["-s", "minisat-core"], ["-O", "2"], ["-r", "3"], ["-i", "0"], ["-C", "0"], ["-U", "0"],
                     ["-b", "1"], ["-I", "0"]]


def params_round(args, seed):
    rng = random.Random(seed)
    data, params = params_circuit(rng)
    work = tempfile.mkdtemp(prefix="diff_aig_", dir=args.out)
    model = os.path.join(work, "model.aig")
    with open(model, "wb") as f:
        f.write(data)
    aig = Aiger(model)
    index = {lat >> 1: i for i, (lat, _, _) in enumerate(aig.latches)}
    # per valuation: the depth of its shortest counterexample, None (safe)
    # or "no start" (no initial state meets the constraints)
    depths = {}
    for vals in itertools.product((0, 1), repeat=len(params)):
        j = FixedJudge(aig, {index[p]: v for p, v in zip(params, vals)})
        starts = any(j._eval(s)[1] for s in j.initial_states())
        depths[vals] = j.bad_depth(aig.bad[0]) if starts else "no start"
    full = aig_states.Judge(aig)
    problems, logs = [], []
    for r in range(3):
        alg = rng.choice(["paramic3", "parambmc", "parambmcic3"])
        opts = ["-paramic3-params-list", " ".join(str(p) for p in params)]
        for o in rng.sample(PARAM_OPTION_SETS, rng.randint(0, 3)):
            opts += o
        if alg != "paramic3" or rng.random() < 0.3:
            opts += ["-k", str(rng.randint(1, 12))]
        wfile = os.path.join(work, "w%d.cex" % r)
        cmd = [args.ostrel, "-a", alg] + opts + ["-w", "-o", wfile, model]
        rc, _, out, _ = run(cmd, args.timeout)
        logs.append("$ %s\nstatus %s\n%s" % (" ".join(cmd), rc, out[-1500:]))
        name = " ".join(cmd[1:-4])
        if rc is None:
            continue
        if rc not in (0, 1, 2):
            problems.append("%s: status %d: %s" % (name, rc, out.strip()[-300:]))
            continue
        said = None
        for ln in out.splitlines():
            if ln.startswith("property 0: "):
                said = ln.split()[2]
        if said == "holds" and all(isinstance(d, int) for d in depths.values()):
            problems.append("%s: holds, but every valuation fails: %s" % (name, depths))
        if said == "holds" and alg == "parambmc":
            problems.append("%s: parambmc proved the property" % name)
        if said == "violated" and any(d is None for d in depths.values()):
            problems.append("%s: violated, but a valuation is safe: %s" % (name, depths))
        if said == "violated":
            if not os.path.exists(wfile):
                problems.append("%s: no witness written" % name)
                continue
            steps, _ = read_witness(wfile)
            why = full.replay(steps, None, aig.bad[0])
            if why and not why.startswith("unjudged"):
                problems.append("%s: BAD CEX: %s" % (name, why))
            os.remove(wfile)
    return end_round(seed, work, problems, logs, depths)


def main():
    def extra(ap):
        ap.add_argument("--ic3-check", default=os.path.join(ROOT, "build", "bin", "ic3-check"))
        ap.add_argument("--props", action="store_true", help="several properties, justice, the explicit judge")
        ap.add_argument("--combos", action="store_true", help="with --props: several options at once")
        ap.add_argument("--params", action="store_true", help="parameter synthesis, the explicit judge")

    args = parse_args(__doc__, "diff_aig_", ("ostrel", os.path.join(ROOT, "build", "bin", "ostrel")), extra)
    tally = {"safe": 0, "unsafe": 0, "undecided": 0}

    def count(got):
        tally[got.get("abc", "undecided")] += 1

    if args.params:
        def count_params(depths):
            tally["safe" if any(d is None for d in depths.values()) else "unsafe"] += 1
        findings = run_rounds(args, params_round, count_params)
        return finish(args, findings, "%d with a safe valuation, %d without" % (tally["safe"], tally["unsafe"]))
    if args.props:
        def count_props(got):
            for v in got:
                tally[v] += 1
        findings = run_rounds(args, props_round, count_props)
        return finish(args, findings, "properties: %d hold, %d violated" % (tally["safe"], tally["unsafe"]))
    findings = run_rounds(args, one_round, count)
    return finish(args, findings, "abc: %d safe, %d unsafe, %d undecided" %
                  (tally["safe"], tally["unsafe"], tally["undecided"]))


if __name__ == "__main__":
    sys.exit(main())
