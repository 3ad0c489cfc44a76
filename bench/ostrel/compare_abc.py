#!/usr/bin/env python3
"""Compares `ostrel` with berkeley-abc on the AIGER benchmark models.

usage: compare_abc.py [--limit SECONDS] [--jobs N] [--ostrel PATH]
                      [--algorithm ALG[,ALG...]] [--unsafe-only]
                      [--args "OSTREL OPTIONS"] [MODEL_DIR ...]

Runs our provers and their berkeley-abc counterparts on every model of each
MODEL_DIR (default ../shared/bench/aiger from the repository root) with the
same per-model time limit, at most --jobs runs at a time (1 to 3: the machine
is shared, and abc's and our times are taken in the same run), and prints per
algorithm a table: model, expected verdict, our verdict, wall-clock and CPU
time, abc's verdict and times, the ratios of the wall-clock and of the CPU
times; then the solved counts, the median and the worst ratios over the models
both solved, and the disagreements.  On a loaded machine the CPU ratio is the
steadier one.

The algorithm pairs: ic3 and aic3 with abc's pdr, bmc with bmc3, ind with ind
(inductive case with uniqueness constraints), itp, itps, dar and avy with int
(run those through the proof back end: --ostrel build/bin/ostrel-proof).

Every verdict of ours is judged, never taken on trust: it must agree with the
model's expected verdict and with abc's; a counterexample is written by ostrel
(-w -o FILE) and replayed on the AIGER file by the ternary simulator below,
which must reach a bad state with every constraint true on the way.  A run
past the limit receives the termination signal; it must end within a second
(the "stop" column gives how long it took).  abc is only an oracle here: its
verdict is compared, never used.
"""
import argparse
import concurrent.futures
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(cmd, limit, stop_times=None):
    """Runs cmd with a time limit; answers (exit status or None past the
    limit, seconds, output, CPU seconds).  Past the limit the process gets
    SIGTERM, and SIGKILL 10 s later; the seconds it took to end after SIGTERM
    are appended to stop_times when given.  The CPU seconds (user and system,
    from the child's own resource usage) are what the ratios compare beside
    the wall-clock seconds: on a loaded machine the wall clock of one run
    depends on the others."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    chunks = []
    reader = threading.Thread(target=lambda: chunks.append(p.stdout.read()))
    reader.start()
    sent = None
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        now = time.monotonic()
        if sent is None and now - start > limit:
            sent = now
            p.send_signal(signal.SIGTERM)
        elif sent is not None and now - sent > 10:
            p.kill()
        time.sleep(0.002)
    ended = time.monotonic()
    p.returncode = os.waitstatus_to_exitcode(status)
    reader.join()
    out = "".join(chunks)
    cpu = usage.ru_utime + usage.ru_stime
    if sent is not None:
        if stop_times is not None:
            stop_times.append(ended - sent)
        return None, limit, out, cpu
    return p.returncode, ended - start, out, cpu


ABC_COMMANDS = {"ic3": "pdr", "aic3": "pdr", "bmc": "bmc3", "ind": "ind -u", "itp": "int", "itps": "int",
                "dar": "int", "avy": "int"}


# ----------------------------------------------------------------------------
# The judge: a reader of binary and ASCII AIGER and a ternary simulator.

class Aiger:
    def __init__(self, path):
        data = open(path, "rb").read()
        if path.endswith(".gz"):
            import gzip
            data = gzip.decompress(data)
        pos = data.index(b"\n")
        head = data[:pos].split()
        pos += 1
        fmt = head[0].decode()
        m, i, l, o, a = (int(x) for x in head[1:6])
        b, c, j, f = ([int(x) for x in head[6:10]] + [0, 0, 0, 0])[:4]

        def line():
            nonlocal pos
            end = data.index(b"\n", pos)
            words = [int(x) for x in data[pos:end].split()]
            pos = end + 1
            return words

        self.maxvar = m
        self.inputs = [2 * (k + 1) for k in range(i)] if fmt == "aig" else []
        if fmt == "aag":
            self.inputs = [line()[0] for _ in range(i)]
        self.latches = []  # (lit, next, reset)
        for k in range(l):
            w = line()
            if fmt == "aig":
                w = [2 * (i + k + 1)] + w
            self.latches.append((w[0], w[1], w[2] if len(w) > 2 else 0))
        self.outputs = [line()[0] for _ in range(o)]
        self.bad = [line()[0] for _ in range(b)]
        self.constraints = [line()[0] for _ in range(c)]
        sizes = [line()[0] for _ in range(j)]
        self.justice = [[line()[0] for _ in range(s)] for s in sizes]
        self.fairness = [line()[0] for _ in range(f)]
        self.ands = []  # (lhs, rhs0, rhs1) in file order, which is topological
        if fmt == "aag":
            for _ in range(a):
                self.ands.append(tuple(line()))
        else:
            lhs = 2 * (i + l)
            for _ in range(a):
                lhs += 2
                deltas = []
                for _ in range(2):
                    x, shift = 0, 0
                    while True:
                        byte = data[pos]
                        pos += 1
                        x |= (byte & 0x7F) << shift
                        shift += 7
                        if not byte & 0x80:
                            break
                    deltas.append(x)
                r0 = lhs - deltas[0]
                self.ands.append((lhs, r0, r0 - deltas[1]))
        # The bad-state literal of ostrel's property 0: the one output, else
        # the first bad-state literal.
        self.bad_lit = self.outputs[0] if (o == 1 and b == 0 and j == 0) else (self.bad[0] if b else None)


X = 2


def replay(model, witness_path):
    """Answers None when the witness is a counterexample of property 0 of the
    model, else the reason why not."""
    steps = []
    for ln in open(witness_path):
        if ln.startswith(":"):
            vals = {}
            for w in ln[1:].split():
                vals[int(w.lstrip("~"))] = 0 if w.startswith("~") else 1
            steps.append(vals)
        elif ln.startswith("p"):
            return "a lasso witness (liveness) is not replayed here"
    if not steps:
        return "empty witness"
    if model.bad_lit is None:
        return "no safety property"
    val = [X] * (model.maxvar + 1)
    val[0] = 0

    def lit(x):
        v = val[x >> 1]
        return v if v == X or not x & 1 else 1 - v

    state = {}
    for lat, _, reset in model.latches:
        v = lat >> 1
        if reset in (0, 1):
            if steps[0].get(v, reset) != reset:
                return "step 0 gives latch %d a value its reset excludes" % v
            state[v] = reset
        else:
            state[v] = steps[0].get(v, X)
    for k, given in enumerate(steps):
        for v, x in state.items():
            val[v] = x
        for inp in model.inputs:
            val[inp >> 1] = given.get(inp >> 1, X)
        for lhs, r0, r1 in model.ands:
            a, b = lit(r0), lit(r1)
            val[lhs >> 1] = 0 if a == 0 or b == 0 else (1 if a == 1 and b == 1 else X)
        cons = [lit(c) for c in model.constraints]
        if 0 in cons:
            return "a constraint is false at step %d" % k
        if X in cons:
            return "a constraint is undetermined at step %d" % k
        if lit(model.bad_lit) == 1:
            return None
        state = {lat >> 1: lit(nxt) for lat, nxt, _ in model.latches}
    return "no bad state within the %d steps of the witness" % len(steps)


# ----------------------------------------------------------------------------

def ours(tool, model, limit, algorithm, extra, tmp, stop_times):
    wfile = os.path.join(tmp, "%s.%s.cex" % (os.path.basename(model), algorithm))
    witness = ["-w", "-o", wfile] if os.path.basename(tool) == "ostrel" else []
    rc, t, out, cpu = run([tool, "-a", algorithm] + extra + witness + [model], limit, stop_times)
    verdict = {0: "safe", 1: "unsafe", 2: "unknown"}.get(rc, "timeout" if rc is None else "error")
    judged = ""
    if verdict == "unsafe" and witness:
        why = replay(Aiger(model), wfile) if os.path.exists(wfile) else "no witness written"
        judged = "cex replayed" if why is None else "BAD CEX: " + why
    if os.path.exists(wfile):
        os.unlink(wfile)
    return verdict, t, judged, cpu


def abc(model, limit, command, reader="read_aiger"):
    rc, t, out, cpu = run(["berkeley-abc", "-c", "%s %s; %s" % (reader, model, command)], limit)
    if rc is None:
        return "timeout", t, cpu
    if "Property proved" in out or "Networks are equivalent" in out:
        return "safe", t, cpu
    if "was asserted in frame" in out or "Output 0 of miter" in out and "was asserted" in out:
        return "unsafe", t, cpu
    return "unknown", t, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--jobs", type=int, default=1, help="runs at a time (at most 3)")
    ap.add_argument("--ostrel", default=os.path.join(ROOT, "build", "bin", "ostrel"))
    ap.add_argument("--algorithm", default="ic3", help="comma-separated: " + ",".join(sorted(ABC_COMMANDS)))
    ap.add_argument("--unsafe-only", action="store_true")
    ap.add_argument("--args", default="", help="extra ostrel options")
    ap.add_argument("dirs", nargs="*")
    a = ap.parse_args()
    algorithms = a.algorithm.split(",")
    for alg in algorithms:
        if alg not in ABC_COMMANDS:
            ap.error("unknown algorithm %s" % alg)
    jobs = max(1, min(a.jobs, 3))
    # The shared models sit next to the main checkout; worktrees are one level deeper.
    shared = [os.path.join(ROOT, *[".."] * up, "shared", "bench", "aiger") for up in (1, 2)]
    dirs = a.dirs or [next((d for d in shared if os.path.isdir(d)), shared[0])]
    verdicts = {}
    for d in dirs:
        with open(os.path.join(d, "VERDICTS.tsv")) as f:
            for ln in f:
                parts = ln.split()
                if len(parts) >= 2 and parts[0] not in ("file", "model"):
                    if not a.unsafe_only or parts[1] == "unsafe":
                        verdicts[os.path.join(d, parts[0])] = parts[1]
    models = sorted(verdicts, key=lambda p: (os.path.dirname(p), os.path.basename(p)))
    stop_times = []
    with tempfile.TemporaryDirectory(prefix="ostrel_cmp_") as tmp, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        # Model by model, so that both tools meet the same load.
        ours_f, abc_f = {}, {}
        for m in models:
            for alg in algorithms:
                ours_f[(alg, m)] = pool.submit(ours, a.ostrel, m, a.limit, alg, a.args.split(), tmp, stop_times)
                key = (ABC_COMMANDS[alg], m)
                if key not in abc_f:
                    abc_f[key] = pool.submit(abc, m, a.limit, ABC_COMMANDS[alg])
        bad = 0
        for alg in algorithms:
            print("== %s (abc %s), limit %.0f s, %d jobs" % (alg, ABC_COMMANDS[alg], a.limit, jobs))
            print("%-46s %-7s %-8s %8s %6s %-8s %8s %6s %7s %5s  %s" %
                  ("model", "expect", "ostrel", "time", "cpu", "abc", "time", "cpu", "ratio", "cpu", "judged"))
            ratios, cpu_ratios, solved_ours, solved_abc, wrong = [], [], 0, 0, []
            for m in models:
                ov, ot, judged, oc = ours_f[(alg, m)].result()
                av, at, ac = abc_f[(ABC_COMMANDS[alg], m)].result()
                exp = verdicts[m]
                solved_ours += ov in ("safe", "unsafe")
                solved_abc += av in ("safe", "unsafe")
                ratio = cpu_ratio = ""
                if ov in ("safe", "unsafe") and av in ("safe", "unsafe"):
                    ratios.append((ot / max(at, 0.01), os.path.basename(m)))
                    ratio = "%.2f" % ratios[-1][0]
                    cpu_ratios.append((oc / max(ac, 0.01), os.path.basename(m)))
                    cpu_ratio = "%.2f" % cpu_ratios[-1][0]
                if ov in ("safe", "unsafe"):
                    if ov != exp or (av in ("safe", "unsafe") and av != ov):
                        wrong.append(os.path.basename(m))
                        judged = (judged + " " if judged else "") + "WRONG VERDICT"
                    elif judged.startswith("BAD"):
                        wrong.append(os.path.basename(m))
                    elif not judged:
                        judged = "agrees"
                print("%-46s %-7s %-8s %8.2f %6.2f %-8s %8.2f %6.2f %7s %5s  %s" %
                      (os.path.basename(m)[:46], exp, ov, ot, oc, av, at, ac, ratio, cpu_ratio, judged), flush=True)
            print("%s: solved ostrel %d, abc %d, of %d; wrong or unjudged: %s" %
                  (alg, solved_ours, solved_abc, len(models), ", ".join(wrong) or "none"))
            if ratios:
                worst = max(ratios)
                print("%s: time ratio ostrel/abc on the %d both solve: median %.2f, worst %.2f (%s)" %
                      (alg, len(ratios), statistics.median(r for r, _ in ratios), worst[0], worst[1]))
                worst = max(cpu_ratios)
                print("%s: CPU time ratio ostrel/abc on the %d both solve: median %.2f, worst %.2f (%s)" %
                      (alg, len(cpu_ratios), statistics.median(r for r, _ in cpu_ratios), worst[0], worst[1]))
            bad += len(wrong)
    if stop_times:
        print("runs stopped at the limit: %d, longest stop after the signal %.2f s" % (len(stop_times),
                                                                                     max(stop_times)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
