#!/usr/bin/env python3
"""Writes N trains, each at a crossing with a gate of its own, as a hybrid
korlix model on standard output (the train and the gate of
tests/e2e/korlix/bmc/train_gate_h.smv, N times over).

  gen_train_gate.py N [--unsafe]

A train's approach makes its gate start lowering (synchronised); the gate
is down within 2 time units. The train may enter `min_wait` time units
after its approach. The invariant: every train inside has its gate down.
It holds with min_wait = 5 (safe) and is violated with min_wait = 1 (the
gate may still be lowering when the train enters).
"""
import sys


def model(n, min_wait):
    out = [f"-- {n} trains and gates, min_wait = {min_wait}.",
           "MODULE Train(min_wait)",
           "VAR pos : {far, near, inside}; t : continuous;",
           "EVENT approach, enter, leave;",
           "INIT pos = far & t = 0",
           "FLOW der(t) = 1",
           "TRANS EVENT = approach -> (pos = far & next(pos) = near & next(t) = 0)",
           "TRANS EVENT = enter -> (pos = near & t >= min_wait & next(pos) = inside & next(t) = t)",
           "TRANS EVENT = leave -> (pos = inside & next(pos) = far & next(t) = 0)",
           "MODULE Gate",
           "VAR g : {up, lowering, down}; c : continuous;",
           "EVENT lower, closed, raise;",
           "INIT g = up & c = 0",
           "INVAR g = lowering -> c <= 2",
           "FLOW der(c) = 1",
           "TRANS EVENT = lower -> (g = up & next(g) = lowering & next(c) = 0)",
           "TRANS EVENT = closed -> (g = lowering & next(g) = down & next(c) = c)",
           "TRANS EVENT = raise -> (g = down & next(g) = up & next(c) = 0)",
           "MODULE main"]
    out.append("VAR " + " ".join(f"train{i} : Train({min_wait}); gate{i} : Gate;" for i in range(1, n + 1)))
    for i in range(1, n + 1):
        out.append(f"SYNC train{i}, gate{i} EVENTS approach, lower;")
        out.append(f"SYNC train{i}, gate{i} EVENTS leave, raise;")
    out.append("INVARSPEC " + " & ".join(f"(train{i}.pos = inside -> gate{i}.g = down)" for i in range(1, n + 1)))
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    if not args or not args[0].isdigit() or int(args[0]) < 1:
        sys.exit(__doc__)
    sys.stdout.write(model(int(args[0]), 1 if "--unsafe" in args else 5))


if __name__ == "__main__":
    main()
