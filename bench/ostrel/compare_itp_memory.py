#!/usr/bin/env python3
"""Compares the memory of the interpolation provers of ostrel-proof (itp, dar,
avy) with berkeley-abc's `int` at equal CPU time.

usage: compare_itp_memory.py [--limit CPU_SECONDS] [--cores A,B]
                             [--algorithm ALG[,ALG...]] [--marks S[,S...]]
                             [--ostrel-proof PATH] [--abc PATH]
                             [--args "OSTREL OPTIONS"] [MODEL ...]

For each model (default: exit.5.prop1-func-interl.aig and
lamport_nonatomic.5.prop1-func-interl.aig of ../shared/bench/aiger-hard) and
each algorithm, runs `ostrel-proof -a ALG MODEL` and
`berkeley-abc -c "read_aiger MODEL; int -v"` side by side, abc pinned to core A
and ours to core B, and samples every 0.5 s the resident memory of each
process tree and its CPU time (user and system).  Each is stopped (SIGKILL)
when its CPU time reaches the limit (default 300 s).  The runs of one model and
algorithm are taken together, the pairs one after the other.

The table gives per pair the resident memory (MB) of abc and of ours when
their CPU time first reached each mark (default 50, 100, 200, 300 s), the
ratio ours/abc at each mark, the peaks (the kernel's maximum resident set of
the process when it ended, which the samples may miss) and the verdicts with
the CPU time at the end.  A process that ended by itself before a mark keeps
its last sampled figure there (its peak when it ended before the first
sample; shown with a star); past the limit a mark has
no figure ("-").  A verdict of ours that differs from abc's, or from the
model's expected one (VERDICTS.tsv beside the model), is flagged, and the exit
status is then 1.  Runs are measured on a shared machine: compare only the
two columns of one run.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_MODELS = ["exit.5.prop1-func-interl.aig", "lamport_nonatomic.5.prop1-func-interl.aig"]
TICK = os.sysconf("SC_CLK_TCK")


def tree(pid):
    """The pid and its descendants (those alive now)."""
    out = [pid]
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            for c in f.read().split():
                out += tree(int(c))
    except OSError:
        pass
    return out


def usage_of(pid):
    """(CPU seconds, resident MB) of the process tree of pid; resident 0 when
    it could not be read (the process has ended)."""
    cpu, rss = 0.0, 0.0
    for q in tree(pid):
        try:
            with open("/proc/%d/stat" % q) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += (int(fields[11]) + int(fields[12])) / TICK
            with open("/proc/%d/status" % q) as f:
                for ln in f:
                    if ln.startswith("VmRSS:"):
                        rss += int(ln.split()[1]) / 1024
        except (OSError, IndexError, ValueError):
            pass
    return cpu, rss


class Run:
    """One measured process: pinned to a core, in its own process group,
    output to a file."""

    def __init__(self, cmd, core, limit, out_path):
        self.limit = limit
        self.samples = []  # (CPU seconds, resident MB)
        self.killed = False
        self.status = None  # exit status when it ended by itself
        self.cpu = 0.0
        self.maxrss = 0.0
        self.out_path = out_path
        self.out = open(out_path, "w")
        self.p = subprocess.Popen(cmd, stdout=self.out, stderr=subprocess.STDOUT, start_new_session=True,
                                  preexec_fn=lambda: os.sched_setaffinity(0, {core}))
        self.done = False

    def sample(self):
        if self.done:
            return
        cpu, rss = usage_of(self.p.pid)
        if rss > 0:
            self.samples.append((cpu, rss))
        if cpu >= self.limit and not self.killed:
            self.killed = True
            try:
                os.killpg(self.p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.reap(os.WNOHANG)

    def reap(self, flags):
        pid, status, ru = os.wait4(self.p.pid, flags)
        if not pid:
            return
        self.done = True
        self.p.returncode = os.waitstatus_to_exitcode(status)
        # a process that ended by itself keeps its status; one stopped at the limit has none
        if not self.killed:
            self.status = self.p.returncode
        self.cpu = ru.ru_utime + ru.ru_stime
        self.maxrss = ru.ru_maxrss / 1024  # KiB on Linux
        self.out.close()

    def stop(self):
        if not self.done:
            self.killed = True
            try:
                os.killpg(self.p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.reap(0)

    def at(self, mark):
        """(MB, carried): the resident memory when the CPU time first reached
        mark; a process that ended by itself before it keeps its last figure
        (carried); None past the limit or without any sample."""
        for cpu, rss in self.samples:
            if cpu >= mark:
                return rss, False
        if self.killed or not self.done:
            return None
        if self.samples:
            return self.samples[-1][1], True
        return (self.maxrss, True) if self.maxrss else None

    def peak(self):
        return max([self.maxrss] + [r for _, r in self.samples])

    def output(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()


def abc_verdict(run):
    if run.killed:
        return "limit"
    out = run.output()
    if "Property proved" in out:
        return "safe"
    if "was asserted in frame" in out:
        return "unsafe"
    return "unknown"


def ours_verdict(run):
    if run.killed:
        return "limit"
    return {0: "safe", 1: "unsafe", 2: "unknown"}.get(run.status, "error")


def expected_verdicts(models):
    exp = {}
    for d in {os.path.dirname(m) for m in models}:
        path = os.path.join(d, "VERDICTS.tsv")
        if os.path.exists(path):
            with open(path) as f:
                for ln in f:
                    parts = ln.split()
                    if len(parts) >= 2 and parts[1] in ("safe", "unsafe"):
                        exp[os.path.join(d, parts[0])] = parts[1]
    return exp


def figure(v):
    if v is None:
        return "%8s" % "-"
    return "%7.1f%s" % (v[0], "*" if v[1] else " ")


def main():
    ap = argparse.ArgumentParser(description="memory of ostrel-proof's interpolation provers against abc's int")
    ap.add_argument("--limit", type=float, default=300.0, help="CPU seconds per process (default 300)")
    ap.add_argument("--cores", default="0,1", help="A,B: abc on core A, ours on core B (default 0,1)")
    ap.add_argument("--algorithm", default="itp,dar,avy", help="comma-separated, of itp, dar, avy")
    ap.add_argument("--marks", default="50,100,200,300", help="CPU seconds at which memory is compared")
    ap.add_argument("--interval", type=float, default=0.5, help="seconds between samples")
    ap.add_argument("--ostrel-proof", default=os.path.join(ROOT, "build", "bin", "ostrel-proof"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--args", default="", help="extra ostrel-proof options")
    ap.add_argument("models", nargs="*")
    a = ap.parse_args()
    try:
        cores = [int(c) for c in a.cores.split(",")]
        marks = [float(m) for m in a.marks.split(",")]
    except ValueError:
        ap.error("--cores and --marks take comma-separated numbers")
    if len(cores) != 2:
        ap.error("--cores takes two cores, A,B")
    algorithms = a.algorithm.split(",")
    for alg in algorithms:
        if alg not in ("itp", "dar", "avy"):
            ap.error("unknown algorithm %s (itp, dar or avy)" % alg)
    if a.limit <= 0 or a.interval <= 0:
        ap.error("--limit and --interval must be positive")
    if not os.access(a.ostrel_proof, os.X_OK):
        ap.error("no executable %s (--ostrel-proof)" % a.ostrel_proof)
    models = a.models
    if not models:
        shared = [os.path.join(ROOT, *[".."] * up, "shared", "bench", "aiger-hard") for up in (1, 2)]
        d = next((d for d in shared if os.path.isdir(d)), shared[0])
        models = [os.path.normpath(os.path.join(d, m)) for m in DEFAULT_MODELS]
    for m in models:
        if not os.path.isfile(m):
            ap.error("no model %s" % m)
    expected = expected_verdicts(models)
    extra = a.args.split()

    print("abc on core %d, ours on core %d, limit %.0f s of CPU each; MB of resident memory at the CPU marks"
          % (cores[0], cores[1], a.limit))
    print("%-34s %-4s %-5s" % ("model", "alg", "") + "".join("%8s" % ("%g s" % m) for m in marks) +
          "%9s  %-8s %8s  %s" % ("peak", "verdict", "cpu s", ""))
    flagged = []
    with tempfile.TemporaryDirectory(prefix="itp_mem_") as tmp:
        for m in models:
            for alg in algorithms:
                runs = {}
                try:
                    runs["abc"] = Run([a.abc, "-c", "read_aiger %s; int -v" % m], cores[0], a.limit,
                                      os.path.join(tmp, "abc.out"))
                    runs["ours"] = Run([a.ostrel_proof, "-a", alg] + extra + [m], cores[1], a.limit,
                                       os.path.join(tmp, "ours.out"))
                    # the first sample after one interval: one taken at once
                    # sees a process still loading
                    while not all(r.done for r in runs.values()):
                        time.sleep(a.interval)
                        for r in runs.values():
                            r.sample()
                finally:
                    for r in runs.values():
                        r.stop()
                va, vo = abc_verdict(runs["abc"]), ours_verdict(runs["ours"])
                flag = ""
                exp = expected.get(m)
                if vo in ("safe", "unsafe") and ((va in ("safe", "unsafe") and va != vo) or (exp and exp != vo)):
                    flag = "DIFFERS (abc %s, expected %s)" % (va, exp or "?")
                    flagged.append("%s %s" % (os.path.basename(m), alg))
                elif vo == "error":
                    flag = "ERROR (status %s)" % runs["ours"].status
                    flagged.append("%s %s" % (os.path.basename(m), alg))
                name = os.path.basename(m)[:34]
                for who, v in (("abc", va), ("ours", vo)):
                    r = runs[who]
                    print("%-34s %-4s %-5s" % (name if who == "abc" else "", alg if who == "abc" else "", who) +
                          "".join(figure(r.at(mk)) for mk in marks) +
                          "%8.1f   %-8s %8.1f  %s" % (r.peak(), v, r.cpu, flag if who == "ours" else ""))
                cells = ""
                for mk in marks:
                    fa, fo = runs["abc"].at(mk), runs["ours"].at(mk)
                    cells += "%8s" % ("%.2f " % (fo[0] / fa[0]) if fa and fo and fa[0] > 0 else "- ")
                pa, po = runs["abc"].peak(), runs["ours"].peak()
                print("%-34s %-4s %-5s" % ("", "", "ratio") + cells +
                      "%8s" % ("%.2f" % (po / pa) if pa > 0 else "-"), flush=True)
    print("* ended before the mark: its last figure")
    if flagged:
        print("flagged: " + ", ".join(flagged))
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
