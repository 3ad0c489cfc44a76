#!/usr/bin/env python3
"""smtlib-solve against z3 and cvc5 on real SMT-LIB files, per logic.

  bench_real.py [--solver build/bin/smtlib-solve] [--limit SECONDS] [--jobs N]
                [--dir DIR]... [--file FILE]... [--no-cvc5] [--logic L]...
                [--option KEY=VALUE]... [--models] [--baseline SOLVER]
                [--repeat N] [--short-repeat N] [--seeds]

Runs every .smt2 file under the given directories (default: the shared real
set /work/shared/bench/smt2-real) with the three solvers in the same run: the
three runs of one file are queued together, so every file is measured under
the same load. Each run has a wall-clock limit; its time and peak resident
memory are taken from the child's own resource usage.

Prints one line per file (times, memory, answers, ratio ours/z3) and then per
logic: files solved by each tool, median and worst time ratio against z3 and
the median peak memory ratio, over the files both we and z3 solved, and the
median time ratio against cvc5 over the files both we and cvc5 solved. The peak
memory of a run is taken by GNU time (/usr/bin/time) between this script and
the solver: a child of this script starts with this script's own peak
resident memory (the kernel keeps a process's peak across exec), which is
some 20 MB once the pool of runs is going and hid every smaller solver run;
the launcher's own peak is about 2 MB. Without GNU time the child's own
figure is taken, with that floor. An answer
of ours that contradicts the file's :status or z3 is reported as wrong and
makes the exit status 1. With --models every sat answer of ours is judged
again: the script runs once more with model generation and a (get-model)
after each check, and z3 must find the assertions in force at the check
satisfiable with the model's definitions in place of the declarations
(functions included: each declared symbol must be defined by the model);
a refused model counts as a wrong answer.
With --baseline, another build of smtlib-solve (with the same options) is
queued with the other runs of each file: its time, our ratio against it, its
peak memory and, per logic, the median and worst of these ratios and the
median of its memory against z3's are printed too, and an
answer of ours that differs from its solved one counts as wrong.
With --repeat N every run is made N times, in N rounds over all files (so
the repeats of one run are spread over the whole benchmark, not back to
back); a run's time and peak memory are the medians of its N, its answers
those of its repeats when they agree. Repeats that answer differently give
the run no answer ("timeout" when one of them timed out, else "varies").
Sub-second files swing by 20-30 % between single runs on a loaded machine,
which moves the medians of logics with one or two files past 1.0 and back.
Files that every run of the first rounds finished in under half a second
are run --short-repeat times in all (default 11), in further rounds over those
files: their times are mostly start-up and the load of the moment.
With --seeds the N repeats run at random seeds 1..N of every solver (ours
and the baseline -o random_seed=K, z3 smt.random_seed=K and
sat.random_seed=K, cvc5 --seed=K): the search of a satisfiable file can take
three to five times the conflicts at one seed as at another, in every
solver, so one seed says little about a search change.
"""
import argparse
import concurrent.futures
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import fuzz_smt

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = "/work/shared/bench/smt2-real"


class MeasuredPopen(subprocess.Popen):
    """A Popen that records the peak resident memory of its child from wait4."""

    def _try_wait(self, wait_flags):
        try:
            pid, sts, usage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            return (self.pid, 0)
        if pid == self.pid:
            self._peak_mb = usage.ru_maxrss / 1024.0
        return (pid, sts)


GNU_TIME = "/usr/bin/time"
SHORT_RUN = 0.5


def run(cmd, limit):
    """Runs cmd with a wall limit; returns (seconds, peak MB, answers)."""
    launcher = os.path.exists(GNU_TIME)
    peak_file = None
    if launcher:
        fd, peak_file = tempfile.mkstemp(prefix="bench_real_peak_")
        os.close(fd)
        cmd = [GNU_TIME, "-q", "-f", "%M", "-o", peak_file] + list(cmd)
    start = time.monotonic()
    p = MeasuredPopen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=limit)
        timed_out = False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        timed_out = True
    elapsed = time.monotonic() - start
    mem = getattr(p, "_peak_mb", None)
    if peak_file:
        # the launcher's report of the solver alone (none when it was killed)
        try:
            with open(peak_file) as f:
                kb = [l.strip() for l in f if l.strip().isdigit()]
            mem = int(kb[-1]) / 1024.0 if kb else None
        except OSError:
            pass
        os.unlink(peak_file)
    answers = [l.strip() for l in out.splitlines() if l.strip() in ("sat", "unsat", "unknown")]
    if timed_out:
        answers = ["timeout"]
    elif not answers:
        answers = ["error"]
    return elapsed, mem, answers


def file_status(path):
    with open(path, errors="replace") as f:
        text = f.read()
    return re.findall(r":status\s+(sat|unsat|unknown)", text)


def smt2_files(paths):
    """The files given and the .smt2 files below the folders given, sorted."""
    out = []
    for p in paths:
        if os.path.isfile(p):
            out.append(p)
            continue
        for root, _, names in os.walk(p):
            out += [os.path.join(root, n) for n in names if n.endswith(".smt2")]
    return sorted(out)


def logic_of(path):
    with open(path, errors="replace") as f:
        m = re.search(r"\(set-logic\s+([A-Za-z_]+)\)", f.read())
    return m.group(1) if m else "?"


def commands(path, solver, options, with_cvc5, baseline=None, seed=None):
    opts = sum((["-o", o] for o in options), [])
    ours_seed = ["-o", "random_seed=%d" % seed] if seed else []
    z3_seed = ["smt.random_seed=%d" % seed, "sat.random_seed=%d" % seed] if seed else []
    cvc5_seed = ["--seed=%d" % seed] if seed else []
    cmds = {"ours": [solver] + opts + ours_seed + [path], "z3": ["z3"] + z3_seed + [path]}
    if baseline:
        cmds["base"] = [baseline] + opts + ours_seed + [path]
    if with_cvc5:
        cmds["cvc5"] = ["cvc5", "--incremental"] + cvc5_seed + [path]
    return cmds


def commands_of(text):
    """The top-level commands of a script as they are written (comments
    dropped): real benchmarks nest too deeply to be printed again."""
    out, depth, start, i, n = [], 0, 0, 0, len(text)
    while i < n:
        ch = text[i]
        if ch == ";":
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if ch in "|\"":
            j = text.find(ch, i + 1)
            while ch == '"' and j >= 0 and text[j + 1:j + 2] == '"':
                j = text.find(ch, j + 2)
            i = n if j < 0 else j + 1
            continue
        if ch == "(":
            if depth == 0:
                start = i
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                out.append(text[start:i + 1])
        i += 1
    return out


def bad_models(path, solver, options, limit):
    """The checks whose model z3 refuses (see --models), as text; None when
    the model run or a judgement ran out of time."""
    with open(path, errors="replace") as f:
        cmds = commands_of(f.read())
    script = []
    for c in cmds:
        if c.startswith(("(get-model", "(get-value", "(set-option", "(exit")):
            continue
        script.append(c)
        if c.startswith("(check-sat"):
            script.append("(get-model)")
    with tempfile.TemporaryDirectory() as tmp:
        mine = os.path.join(tmp, "models.smt2")
        fuzz_smt.write(mine, script)
        cmd = [solver, "-o", "model_generation=true"] + sum((["-o", o] for o in options), []) + [mine]
        rc, out, _ = fuzz_smt.run(cmd, limit)
        if rc == "timeout":
            return None
        items = fuzz_smt.parse_all(out)
        checks = fuzz_smt.states(script)
        bad, k, last = [], -1, None
        for x in items:
            if x in ("sat", "unsat", "unknown"):
                k, last = k + 1, x
            elif isinstance(x, list) and x and x[0] == "model" and last == "sat" and k < len(checks):
                judged = os.path.join(tmp, "judged.smt2")
                try:
                    lines = fuzz_smt.substituted(checks[k], x)
                except ValueError as e:
                    bad.append("check %d: %s" % (k + 1, e))
                    continue
                # the script's own logic: under ALL a numeral 0 is no Real
                lines.insert(0, next((c for c in script if c.startswith("(set-logic")), "(set-logic ALL)"))
                # z3 knows constant arrays under no array logic but ALL, where
                # integer numerals are still integers
                if "(as const" in "\n".join(lines) and not re.search(r"R(A|DL)", lines[0]):
                    lines[0] = "(set-logic ALL)"
                fuzz_smt.write(judged, lines)
                rc, verdict, _ = fuzz_smt.run(["z3", judged], limit)
                if rc == "timeout":
                    return None
                if verdict.strip() != "sat":
                    bad.append("check %d: %s" % (k + 1, verdict.strip()[:80]))
        return bad


def solved(answers):
    return answers and all(a in ("sat", "unsat") for a in answers)


def combined(repeats):
    """One run's (seconds, peak MB, answers) from its repeats: the median time
    and memory, and the answers when every repeat gave the same ones."""
    times = [r[0] for r in repeats]
    mems = [r[1] for r in repeats if r[1] is not None]
    answers = {tuple(r[2]) for r in repeats}
    if len(answers) == 1:
        agreed = list(answers.pop())
    else:
        agreed = ["timeout"] if any(r[2] == ["timeout"] for r in repeats) else ["varies"]
    return statistics.median(times), (statistics.median(mems) if mems else None), agreed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=os.path.join(HERE, "..", "..", "build", "bin", "smtlib-solve"))
    ap.add_argument("--limit", type=float, default=120.0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--dir", action="append", default=[])
    ap.add_argument("--file", action="append", default=[])
    ap.add_argument("--logic", action="append", default=[])
    ap.add_argument("--option", action="append", default=[])
    ap.add_argument("--no-cvc5", action="store_true")
    ap.add_argument("--models", action="store_true")
    ap.add_argument("--baseline", help="another smtlib-solve to compare with")
    ap.add_argument("--repeat", type=int, default=1, help="runs per file and tool (medians)")
    ap.add_argument("--short-repeat", type=int, default=11,
                    help="runs per file and tool for files every run of which took under %.1f s" % SHORT_RUN)
    ap.add_argument("--seeds", action="store_true",
                    help="the repeats run at the solvers' random seeds 1..N instead of the default one")
    args = ap.parse_args()

    files = smt2_files(args.file + (args.dir or ([] if args.file else [DEFAULT_DIR])))
    if args.logic:
        files = [f for f in files if logic_of(f) in args.logic]

    rounds = max(1, args.repeat)

    def queue(rep_range, of_files):
        jobs = []
        for rep in rep_range:
            seed = rep % rounds + 1 if args.seeds else None
            for f in of_files:
                for tool, cmd in commands(f, args.solver, args.option, not args.no_cvc5, args.baseline,
                                          seed).items():
                    jobs.append((f, tool, cmd))
        return jobs

    runs = {}

    def measure(jobs):
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futs = {pool.submit(run, cmd, args.limit): (f, tool) for f, tool, cmd in jobs}
            for fut in concurrent.futures.as_completed(futs):
                runs.setdefault(futs[fut], []).append(fut.result())

    measure(queue(range(rounds), files))
    # Runs of a few hundredths of a second are decided by the load of the
    # moment: files that every tool finished quickly get more rounds.
    short = [f for f in files
             if all(max(r[0] for r in rs) < SHORT_RUN for (g, _), rs in runs.items() if g == f)]
    if short and args.short_repeat > rounds:
        measure(queue(range(rounds, args.short_repeat), short))
    results = {key: combined(rs) for key, rs in runs.items()}

    tools = ["ours", "z3"] + ([] if args.no_cvc5 else ["cvc5"]) + (["base"] if args.baseline else [])
    refused = {}
    if args.models:
        sat_files = [f for f in files if "sat" in results[(f, "ours")][2]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futs = {pool.submit(bad_models, f, args.solver, args.option, args.limit): f for f in sat_files}
            for fut in concurrent.futures.as_completed(futs):
                bad = fut.result()
                if bad:
                    refused[futs[fut]] = bad
    per_logic = {}
    wrong = []
    bhead = f" {'base':>7} {'/base':>6} {'memB':>6}" if args.baseline else ""
    print(f"{'file':60} {'ours':>7} {'z3':>7} {'ratio':>7} {'memO':>6} {'memZ':>6}{bhead}  answers")
    for f in files:
        logic = logic_of(f)
        r = {t: results[(f, t)] for t in tools}
        expected = file_status(f)
        a_ours, a_z3 = r["ours"][2], r["z3"][2]
        if solved(a_ours):
            ref = expected if expected and "unknown" not in expected else (a_z3 if solved(a_z3) else [])
            if ref and len(ref) == len(a_ours) and ref != a_ours:
                wrong.append(f)
            elif args.baseline and solved(r["base"][2]) and r["base"][2] != a_ours:
                wrong.append(f + " (differs from the baseline)")
        if f in refused:
            wrong.append(f + " (model: " + "; ".join(refused[f]) + ")")
        entry = per_logic.setdefault(logic, {"solved": {t: 0 for t in tools}, "ratio": [], "mem": [], "n": 0,
                                             "base": [], "base_mem": [], "cvc5": []})
        entry["n"] += 1
        for t in tools:
            if solved(r[t][2]):
                entry["solved"][t] += 1
        if "cvc5" in r and solved(a_ours) and solved(r["cvc5"][2]):
            entry["cvc5"].append(r["ours"][0] / max(r["cvc5"][0], 0.01))
        ratio = None
        if solved(a_ours) and solved(a_z3):
            ratio = r["ours"][0] / max(r["z3"][0], 0.01)
            entry["ratio"].append(ratio)
            if r["ours"][1] and r["z3"][1]:
                entry["mem"].append(r["ours"][1] / r["z3"][1])
        bcol = ""
        if args.baseline:
            bratio = None
            if solved(a_ours) and solved(r["base"][2]):
                bratio = r["ours"][0] / max(r["base"][0], 0.01)
                entry["base"].append(bratio)
            if solved(r["base"][2]) and solved(a_z3) and r["base"][1] and r["z3"][1]:
                entry["base_mem"].append(r["base"][1] / r["z3"][1])
            bcol = (f" {r['base'][0]:7.2f} " + (f"{bratio:6.2f}" if bratio is not None else "     -")
                    + f" {(r['base'][1] or 0):6.0f}")
        name = os.path.relpath(f, os.path.commonpath(files) if len(files) > 1 else os.path.dirname(f))
        print(f"{name[:60]:60} {r['ours'][0]:7.2f} {r['z3'][0]:7.2f} "
              f"{(f'{ratio:7.2f}' if ratio is not None else '      -')} "
              f"{(r['ours'][1] or 0):6.0f} {(r['z3'][1] or 0):6.0f}{bcol}  "
              + "/".join(",".join(r[t][2]) for t in tools))
    print()
    head = f"{'logic':10} {'files':>5} " + " ".join(f"{t:>5}" for t in tools)
    cvc5_head = "" if args.no_cvc5 else f" {'/cvc5':>7}"
    print(head + f" {'median':>7} {'worst':>7} {'mem med':>7}" + cvc5_head
          + (f" {'/base':>7} {'worst':>7} {'memB med':>8}" if args.baseline else ""))
    for logic in sorted(per_logic):
        e = per_logic[logic]
        med = f"{statistics.median(e['ratio']):7.2f}" if e["ratio"] else "      -"
        worst = f"{max(e['ratio']):7.2f}" if e["ratio"] else "      -"
        mem = f"{statistics.median(e['mem']):7.2f}" if e["mem"] else "      -"
        bcols = ""
        if args.baseline:
            bcols = (f" {statistics.median(e['base']):7.2f} {max(e['base']):7.2f}" if e["base"] else
                     "       -       -")
            bcols += f" {statistics.median(e['base_mem']):8.2f}" if e["base_mem"] else "        -"
        ccol = "" if args.no_cvc5 else (f" {statistics.median(e['cvc5']):7.2f}" if e["cvc5"] else "       -")
        print(f"{logic:10} {e['n']:5} " + " ".join(f"{e['solved'][t]:5}" for t in tools) + f" {med} {worst} {mem}"
              + ccol + bcols)
    if args.models:
        print("models judged: %d sat files" % sum(1 for f in files if "sat" in results[(f, "ours")][2]))
    print("wrong answers: " + (", ".join(wrong) if wrong else "none"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
