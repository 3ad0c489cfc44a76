#!/usr/bin/env python3
"""Untiming benchmark: Fischer's protocol with N processes (hybrid: one
clock per process, der(x) = 1) read, compiled, untimed, composed and made
monolithic by korlix; prints the wall time and peak memory of each run.

  run_fischer.py [--korlix build/bin/korlix] [--untime "-m timed"] [N ...]

The models come from bench/fischer/gen_fischer.py N --hybrid (default sizes
2, 4, 8, 16 and 32). Each size runs in one korlix process under
/usr/bin/time, which reports its peak resident memory.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run_one(korlix, n, untime_options, scratch):
    model = os.path.join(scratch, f"fischer{n}.smv")
    with open(model, "w") as f:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "fischer", "gen_fischer.py"), str(n), "--hybrid"],
                       stdout=f, check=True)
    mono = os.path.join(scratch, f"mono{n}.smv")
    script = os.path.join(scratch, f"run{n}.cmd")
    with open(script, "w") as f:
        f.write(f"korlix_read_model -i {model}\nkorlix_compile_model\nkorlix_untime_network {untime_options}\n"
                f"korlix_async2sync_network\nkorlix_net2mono\nkorlix_write_global_fsm -o {mono}\nquit\n")
    memory = os.path.join(scratch, f"mem{n}")
    start = time.monotonic()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory, korlix, "-quiet", "-source", script],
                          capture_output=True, text=True)
    elapsed = time.monotonic() - start
    with open(memory) as f:
        peak_kib = int(f.read().split()[-1])
    ok = proc.returncode == 0 and os.path.exists(mono) and "aborting" not in proc.stderr
    size = os.path.getsize(mono) if os.path.exists(mono) else 0
    return elapsed, peak_kib, ok, size, proc.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korlix", default=os.path.join(ROOT, "build", "bin", "korlix"))
    parser.add_argument("--untime", default="-m timed")
    parser.add_argument("sizes", nargs="*", type=int, default=[2, 4, 8, 16, 32])
    args = parser.parse_args()
    print(f"untime options: {args.untime}")
    print(f"{'N':>4} {'seconds':>9} {'peak MiB':>9} {'mono KiB':>9}  status")
    failed = False
    with tempfile.TemporaryDirectory(prefix="fischer_untime_") as scratch:
        for n in args.sizes:
            elapsed, peak, ok, size, err = run_one(args.korlix, n, args.untime, scratch)
            print(f"{n:>4} {elapsed:>9.2f} {peak / 1024:>9.1f} {size / 1024:>9.1f}  {'ok' if ok else 'FAILED'}",
                  flush=True)
            if not ok:
                failed = True
                sys.stderr.write(err)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
