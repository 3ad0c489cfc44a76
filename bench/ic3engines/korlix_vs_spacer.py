#!/usr/bin/env python3
"""korlix_check_invar_ic3 on hybrid models against z3's Spacer on the same
property's transition system, as korlix writes it (korlix_write_vmt_model)
and vmt2chc.py turns it into Horn clauses.

Models: Fischer's protocol for N processes (bench/fischer/gen_fischer.py
--hybrid, safe and unsafe), N trains at crossings of their own
(bench/fischer/gen_train_gate.py, safe and unsafe) and the train-gate
fixtures. Each korlix run
goes through the pipeline (read, compile, untime with global time,
async2sync, net2mono); the time of the check is that of the run with the
check minus that of the run that only writes the model. One line per model
(verdicts, seconds, peak memory of the korlix run and of z3), then the
solved counts and the median time ratio korlix / Spacer over the models both
solved.

usage: korlix_vs_spacer.py BIN_DIR [--timeout S] [--max-n N] [--flags F]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))


def run(cmd, timeout, stdin=None):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, timeout
    return p.stdout + p.stderr, time.monotonic() - start


def korlix_script(model, tail):
    return (f"korlix_read_model -i {model}\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
            f"korlix_async2sync_network\nkorlix_net2mono\n{tail}\nquit\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--max-n", type=int, default=6)
    ap.add_argument("--flags", default="")
    a = ap.parse_args()
    korlix = os.path.join(a.bin_dir, "korlix")
    tmp = tempfile.mkdtemp(prefix="korlix_vs_spacer_")
    models = []
    for n in range(2, a.max_n + 1):
        for unsafe in (False, True):
            name = f"fischer{n}" + ("_unsafe" if unsafe else "")
            path = os.path.join(tmp, name + ".smv")
            args = [sys.executable, os.path.join(SRC, "bench/fischer/gen_fischer.py"), str(n), "--hybrid"]
            with open(path, "w") as f:
                subprocess.run(args + (["--unsafe"] if unsafe else []), stdout=f, check=True)
            models.append((name, path))
        name = f"train_gate{n}"
        for unsafe in (False, True):
            path = os.path.join(tmp, name + ("_unsafe" if unsafe else "") + ".smv")
            args = [sys.executable, os.path.join(SRC, "bench/fischer/gen_train_gate.py"), str(n)]
            with open(path, "w") as f:
                subprocess.run(args + (["--unsafe"] if unsafe else []), stdout=f, check=True)
            models.append((os.path.basename(path)[:-4], path))
    for name in ("train_gate_h", "train_gate_unsafe_h"):
        models.append((name, os.path.join(SRC, "tests/e2e/korlix/bmc", name + ".smv")))
    ratios, ours_solved, theirs_solved = [], 0, 0
    for name, path in models:
        vmt = os.path.join(tmp, name + ".vmt")
        out, base = run([korlix, "-quiet", "-int"], a.timeout,
                        korlix_script(path, f"korlix_write_vmt_model -n 0 -o {vmt}"))
        # The peak resident size of the run with the check, from time(1).
        out, total = run(["/usr/bin/time", "-f", "maxrss %M", korlix, "-quiet", "-int"], a.timeout,
                         korlix_script(path, f"korlix_check_invar_ic3 -n 0 {a.flags}"))
        found = re.findall(r"maxrss (\d+)", out or "")
        mem = int(found[-1]) if found else 0
        ours = "timeout"
        if out is not None:
            ours = "safe" if "  is true" in out else "unsafe" if "  is false" in out else "unknown"
        ours_t = max(total - base, 0.001)
        chc = os.path.join(tmp, name + ".smt2")
        with open(chc, "w") as f:
            subprocess.run([sys.executable, os.path.join(HERE, "vmt2chc.py"), vmt], stdout=f, check=True)
        zout, theirs_t = run(["/usr/bin/time", "-f", "maxrss %M", "z3", "fp.engine=spacer", chc], a.timeout)
        found = re.findall(r"maxrss (\d+)", zout or "")
        zmem = int(found[-1]) if found else 0
        theirs = "timeout"
        if zout is not None:
            answers = [l for l in zout.strip().splitlines() if not l.startswith("maxrss")]
            last = answers[-1] if answers else ""
            theirs = {"sat": "safe", "unsat": "unsafe"}.get(last, "unknown")
        ok_ours = ours in ("safe", "unsafe")
        ok_theirs = theirs in ("safe", "unsafe")
        ours_solved += ok_ours
        theirs_solved += ok_theirs
        if ok_ours and ok_theirs and ours != theirs:
            print(f"DISAGREEMENT on {name}: korlix {ours}, spacer {theirs}")
        if ok_ours and ok_theirs:
            ratios.append(ours_t / max(theirs_t, 0.001))
        print(f"{name:24s} korlix {ours:8s}{ours_t:8.3f}s  (peak {mem // 1024} MB)   "
              f"spacer {theirs:8s}{theirs_t:8.3f}s  (peak {zmem // 1024} MB)", flush=True)
    print(f"solved: korlix {ours_solved}/{len(models)}, spacer {theirs_solved}/{len(models)}")
    if ratios:
        print(f"median time ratio korlix/spacer: {statistics.median(ratios):.2f}")
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
