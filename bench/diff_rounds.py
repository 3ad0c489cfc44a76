"""What the differential scripts share: their options, the rounds run in
processes, a round's folder kept with its findings or removed, the summary."""
import argparse
import functools
import os
import subprocess
import tempfile
from concurrent.futures import ProcessPoolExecutor


def end_round(seed, work, problems, logs, result):
    """Keeps a round's folder with its findings and the engines' outputs,
    or removes it; returns (seed, folder or None, problems, result)."""
    if problems:
        with open(os.path.join(work, "findings.txt"), "w") as f:
            f.write("\n".join(problems) + "\n\n" + "\n".join(logs))
        return seed, work, problems, result
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)
    return seed, None, [], result


def run_vamor(vamor, model, commands, limit, work, cwd=None):
    """vamor on model under a script of commands written into work (quitting
    on the first failure): (exit status, output), (None, "") past limit
    seconds."""
    script = os.path.join(work, "script.cmd")
    with open(script, "w") as f:
        f.write("set on_failure_script_quits 1\n" + "\n".join(commands) + "\nquit\n")
    try:
        p = subprocess.run([vamor, "-source", script, model], capture_output=True, text=True, timeout=limit,
                           cwd=cwd)
    except subprocess.TimeoutExpired:
        return None, ""
    return p.returncode, p.stdout + p.stderr


def parse_args(doc, prefix, default_tool, extra=None):
    """The options every differential script takes (rounds, seed, depth,
    jobs, time limit, findings folder, korlix binary) and its own."""
    ap = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", type=int, default=50, help="rounds")
    ap.add_argument("-s", type=int, default=1, help="first seed")
    ap.add_argument("-k", dest="depth", type=int, default=8, help="bound of the bounded engines")
    ap.add_argument("-j", type=int, default=2, help="parallel rounds")
    ap.add_argument("-t", dest="timeout", type=float, default=60, help="seconds per run")
    ap.add_argument("-o", dest="out", default=None, help="folder for findings (default: a new temporary one)")
    if default_tool:
        ap.add_argument("--" + default_tool[0], default=default_tool[1])
    if extra:
        extra(ap)
    args = ap.parse_args()
    if default_tool:
        key = default_tool[0].replace("-", "_")
        setattr(args, key, os.path.abspath(getattr(args, key)))
    # The tools run inside each round's folder, so a relative findings folder
    # would name a path below it: keep it absolute.
    args.out = os.path.abspath(args.out or tempfile.mkdtemp(prefix=prefix))
    os.makedirs(args.out, exist_ok=True)
    return args


def finish(args, findings, summary):
    """Prints the summary, removes an empty findings folder; the exit status."""
    print("%d rounds, %d with findings; %s; findings in %s" % (args.n, findings, summary, args.out))
    if findings == 0:
        try:
            os.rmdir(args.out)
        except OSError:
            pass
    return 1 if findings else 0


def run_rounds(args, one_round, count):
    """Runs one_round(args, seed) for every seed in processes, prints each
    round with findings and gives every round's result to count; returns
    the number of rounds with findings."""
    findings = 0
    with ProcessPoolExecutor(max_workers=args.j) as pool:
        for seed, work, problems, result in pool.map(functools.partial(one_round, args),
                                                     range(args.s, args.s + args.n)):
            count(result)
            if problems:
                findings += 1
                print("seed %d: %s\n  %s" % (seed, work, "\n  ".join(problems)), flush=True)
    return findings


def horn_answer(cmd, path, limit):
    """A Horn solver's answer to the clauses in path: "sat", "unsat",
    "unknown" (also from a run that ended normally undecided), "timeout", or
    "error: " with what it printed."""
    try:
        p = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return "timeout"
    a = p.stdout.strip().split("\n")[0] if p.stdout.strip() else ""
    if a in ("sat", "unsat") or (a == "unknown" and p.returncode in (0, 2)):
        return a
    return "error: %s %s" % (a, p.stderr.strip()[-200:])
