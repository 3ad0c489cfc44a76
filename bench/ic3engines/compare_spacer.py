#!/usr/bin/env python3
"""SMT IC3 against z3's Spacer on families of arithmetic transition systems.

Each system is written twice: as an annotated SMT-LIB v2 transition system
for `ic3-check` and as Horn clauses (an invariant predicate over the state
variables) for `z3 fp.engine=spacer`. Both run with the same limit of CPU
seconds (on a loaded machine a wall-clock limit would stop runs that have
had a fraction of their time, differently from run to run);
the script prints one line per system (verdicts and CPU seconds), then the
solved counts and the median time ratio over the systems both solved.

Families: Fischer's protocol for N processes (safe with A < B, unsafe with
A >= B), thermostats counting to a growing top, and two counters that must
stay equal up to a growing bound.

With --base OTHER a second ic3-check (say the main branch's build) runs on
each system in the same run, right after the first: its verdicts and times
join each line, and its own solved count and median ratio are printed too.

usage: compare_spacer.py IC3_CHECK [--base OTHER] [--mode M] [--timeout S] [--max-fischer N]
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def fischer(n, a, b):
    state = [("lock", "Int")]
    for i in range(1, n + 1):
        state += [(f"pc{i}", "Int"), (f"c{i}", "Real")]
    inputs = [("who", "Int"), ("delta", "Real")]
    init = "(and (= lock 0) " + " ".join(f"(= pc{i} 0) (= c{i} 0)" for i in range(1, n + 1)) + ")"

    def keep(names):
        return " ".join(f"(= {v}.next {v})" for v in names)

    elapse = ["(= who 0)", "(>= delta 0)", keep(["lock"])]
    for i in range(1, n + 1):
        elapse += [f"(= c{i}.next (+ c{i} delta))", keep([f"pc{i}"]), f"(or (not (= pc{i} 1)) (<= c{i}.next {a}))"]
    moves = ["(and " + " ".join(elapse) + ")"]
    for i in range(1, n + 1):
        others = keep([f"pc{j}" for j in range(1, n + 1) if j != i] + [f"c{j}" for j in range(1, n + 1) if j != i])
        pc, c = f"pc{i}", f"c{i}"
        alts = [
            f"(and (= {pc} 0) (= lock 0) (= {pc}.next 1) (= {c}.next 0) (= lock.next lock))",
            f"(and (= {pc} 1) (<= {c} {a}) (= {pc}.next 2) (= {c}.next 0) (= lock.next {i}))",
            f"(and (= {pc} 2) (> {c} {b}) (= lock {i}) (= {pc}.next 3) (= {c}.next {c}) (= lock.next lock))",
            f"(and (= {pc} 2) (not (= lock {i})) (= {pc}.next 0) (= {c}.next {c}) (= lock.next lock))",
            f"(and (= {pc} 3) (= {pc}.next 0) (= lock.next 0) (= {c}.next {c}))",
        ]
        moves.append(f"(and (= who {i}) {others} (or {' '.join(alts)}))")
    trans = "(or " + " ".join(moves) + ")"
    pairs = [f"(and (= pc{i} 3) (= pc{j} 3))" for i in range(1, n + 1) for j in range(i + 1, n + 1)]
    prop = "(not (or false " + " ".join(pairs) + "))"
    return state, inputs, init, trans, prop


def thermostat(top, limit):
    return ([("x", "Int")], [], "(= x 0)",
            f"(or (and (< x {top}) (= x.next (+ x 1))) (and (>= x {top}) (= x.next 0)))", f"(<= x {limit})")


def counters(bound, broken):
    ycond = f"(and inc (< y {bound}))" if broken else "inc"
    step = lambda c, v: f"(or (and {c} (= {v}.next (+ {v} 1))) (and (not {c}) (= {v}.next {v})))"
    return ([("x", "Int"), ("y", "Int")], [("inc", "Bool")], "(and (= x 0) (= y 0))",
            f"(and {step('inc', 'x')} {step(ycond, 'y')})", "(= x y)")


def vmt(system):
    state, inputs, init, trans, prop = system
    out = []
    for v, s in state:
        out.append(f"(declare-fun {v} () {s})\n(declare-fun {v}.next () {s})\n"
                   f"(define-fun .s_{v} () {s} (! {v} :next {v}.next))")
    for v, s in inputs:
        out.append(f"(declare-fun {v} () {s})")
    out.append(f"(define-fun .init () Bool (! {init} :init true))")
    out.append(f"(define-fun .trans () Bool (! {trans} :trans true))")
    out.append(f"(define-fun .p0 () Bool (! {prop} :invar-property 0))")
    return "\n".join(out) + "\n"


def chc(system):
    state, inputs, init, trans, prop = system
    sorts = " ".join(s for _, s in state)
    cur = " ".join(v for v, _ in state)
    nxt = " ".join(f"{v}.next" for v, _ in state)
    bind_cur = " ".join(f"({v} {s})" for v, s in state)
    bind_all = bind_cur + " " + " ".join(f"({v}.next {s})" for v, s in state) + " " + \
        " ".join(f"({v} {s})" for v, s in inputs)
    return (f"(set-logic HORN)\n(declare-fun Inv ({sorts}) Bool)\n"
            f"(assert (forall ({bind_cur}) (=> {init} (Inv {cur}))))\n"
            f"(assert (forall ({bind_all}) (=> (and (Inv {cur}) {trans}) (Inv {nxt}))))\n"
            f"(assert (forall ({bind_cur}) (=> (and (Inv {cur}) (not {prop})) false)))\n(check-sat)\n")


def run(cmd, timeout):
    """Output and CPU seconds of the child, which gets `timeout` CPU seconds
    (and ten times as many wall-clock seconds, against a run that waits)."""
    limit = max(1, int(timeout + 0.999))

    def cpu_limit():
        resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1))

    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=10 * timeout, preexec_fn=cpu_limit)
        # Stopped at the CPU limit (SIGXCPU, or SIGKILL past the hard one):
        # whatever it printed is no answer.
        out = p.stdout if p.returncode >= 0 else ""
    except subprocess.TimeoutExpired:
        out = ""
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("ic3_check")
    ap.add_argument("--base", default=None)
    ap.add_argument("--mode", default="1")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--max-fischer", type=int, default=6)
    args = ap.parse_args()
    systems = []
    for n in range(2, args.max_fischer + 1):
        systems.append((f"fischer{n}", fischer(n, 1, 2)))
        systems.append((f"fischer{n}_unsafe", fischer(n, 2, 1)))
    for top in (10, 50, 200):
        systems.append((f"thermostat{top}", thermostat(top, top)))
        systems.append((f"thermostat{top}_unsafe", thermostat(top, top - 1)))
    for bound in (5, 20, 80):
        systems.append((f"counters{bound}_unsafe", counters(bound, True)))
    systems.append(("counters", counters(0, False)))
    binaries = [args.ic3_check] + ([args.base] if args.base else [])
    solved = [0] * len(binaries)
    theirs_solved = 0
    ratios = [[] for _ in binaries]  # (ratio, name) per binary
    with tempfile.TemporaryDirectory() as tmp:
        for name, system in systems:
            v, h = os.path.join(tmp, name + ".vmt"), os.path.join(tmp, name + ".smt2")
            with open(v, "w") as f:
                f.write(vmt(system))
            with open(h, "w") as f:
                f.write(chc(system))
            answers = []
            for b in binaries:
                out, t = run([b, "-m", args.mode, v], args.timeout)
                answers.append(("safe" if "0 safe" in out else "unsafe" if "0 unsafe" in out else None, t))
            out, t_z3 = run(["z3", "fp.engine=spacer", h], args.timeout)
            first = out.strip().splitlines()[0] if out.strip() else ""
            theirs = "safe" if first == "sat" else "unsafe" if first == "unsat" else None
            theirs_solved += theirs is not None
            line = f"{name:24}"
            for k, (ours, t) in enumerate(answers):
                if ours and theirs and ours != theirs:
                    print(f"DISAGREE {name}: {binaries[k]} {ours}, spacer {theirs}")
                solved[k] += ours is not None
                if ours and theirs:
                    ratios[k].append((max(t, 1e-3) / max(t_z3, 1e-3), name))
                line += f" {'ours' if k == 0 else 'base'} {ours or '-':7} {t:8.3f}s  "
            print(f"{line} spacer {theirs or '-':7} {t_z3:8.3f}s", flush=True)
    for k, b in enumerate(binaries):
        who = "ours" if k == 0 else "base"
        print(f"{who} ({b}): solved {solved[k]}, spacer {theirs_solved} of {len(systems)}")
        if ratios[k]:
            print(f"  median time ratio ({who} / spacer): {statistics.median(r for r, _ in ratios[k]):.3f}")
            worst, name = max(ratios[k])
            print(f"  worst time ratio: {worst:.3f} ({name})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
