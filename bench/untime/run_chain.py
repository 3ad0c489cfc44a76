#!/usr/bin/env python3
"""Growth benchmark of the hybrid pipeline: a chain of N Booleans (next(b_i)
is b_(i-1) xor b_i) beside a small hybrid process (two continuous variables
and a clock reset by an event), read, compiled, untimed, composed, made
monolithic and checked by korlix_check_invar_bmc -k 3; prints the wall and
user time and the peak memory of each run.

  run_chain.py [--korlix build/bin/korlix] [--before OTHER_KORLIX] [--core C] [--write-model N] [N ...]

With --before, each size runs first with OTHER_KORLIX and then with --korlix,
one after the other on the same core (--core, default 2), and the two
outputs are compared byte for byte. --write-model N prints the model of size
N and ends. Default sizes: 10000, 30000 and 100000.
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def chain_model(n):
    lines = ["MODULE Timer",
             "VAR x : continuous; y : continuous; c : continuous;",
             "EVENT tick;",
             "INIT x = 0 & y = 0 & c = 0",
             "INVAR c <= 1",
             "FLOW der(x) = 1 & der(y) = 2 & der(c) = 1",
             "TRANS EVENT = tick -> (c >= 1 & next(c) = 0 & next(x) = x & next(y) = y)",
             "MODULE main",
             "VAR t : Timer;"]
    lines += [f"  b{i} : boolean;" for i in range(n)]
    lines.append("ASSIGN")
    lines += [f"  init(b{i}) := FALSE;" for i in range(n)]
    lines.append("  next(b0) := !b0;")
    lines += [f"  next(b{i}) := b{i - 1} xor b{i};" for i in range(1, n)]
    # b2 first holds after three steps; the second invariant holds.
    lines += [f"INVARSPEC !(b{min(n - 1, 2)} & t.x >= 0)", "INVARSPEC t.y <= 2 * t.x + 1"]
    return "\n".join(lines) + "\n"


def run_one(korlix, core, script, scratch, tag):
    out = os.path.join(scratch, f"out_{tag}")
    usage = os.path.join(scratch, f"usage_{tag}")
    with open(out, "w") as f:
        proc = subprocess.run(["/usr/bin/time", "-f", "%e %U %M", "-o", usage, "taskset", "-c", str(core), korlix,
                               "-quiet", "-source", script], stdout=f, stderr=subprocess.PIPE, text=True)
    with open(usage) as f:
        wall, user, peak_kib = f.read().split()[-3:]
    with open(out, "rb") as f:
        output = f.read()
    return float(wall), float(user), int(peak_kib), proc.returncode == 0, output, proc.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korlix", default=os.path.join(ROOT, "build", "bin", "korlix"))
    parser.add_argument("--before")
    parser.add_argument("--core", type=int, default=2)
    parser.add_argument("--write-model", type=int)
    parser.add_argument("sizes", nargs="*", type=int, default=[10000, 30000, 100000])
    args = parser.parse_args()
    if args.write_model:
        sys.stdout.write(chain_model(args.write_model))
        return
    binaries = ([("before", args.before)] if args.before else []) + [("korlix", args.korlix)]
    print(f"{'N':>7} {'binary':>7} {'wall s':>8} {'user s':>8} {'peak MiB':>9}  status")
    failed = False
    with tempfile.TemporaryDirectory(prefix="chain_untime_") as scratch:
        for n in args.sizes:
            model = os.path.join(scratch, f"chain{n}.smv")
            with open(model, "w") as f:
                f.write(chain_model(n))
            script = os.path.join(scratch, f"run{n}.cmd")
            with open(script, "w") as f:
                f.write(f"korlix_read_model -i {model}\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                        "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 3\nquit\n")
            outputs = []
            for tag, korlix in binaries:
                wall, user, peak, ok, output, err = run_one(korlix, args.core, script, scratch, tag)
                ok = ok and b"a counter-example of size 3 exists" in output
                outputs.append(output)
                print(f"{n:>7} {tag:>7} {wall:>8.2f} {user:>8.2f} {peak / 1024:>9.1f}  {'ok' if ok else 'FAILED'}",
                      flush=True)
                if not ok:
                    failed = True
                    sys.stderr.write(err)
            if len(outputs) == 2:
                same = outputs[0] == outputs[1]
                print(f"{n:>7} outputs {'identical' if same else 'DIFFER'}", flush=True)
                failed = failed or not same
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
