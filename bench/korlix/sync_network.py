#!/usr/bin/env python3
"""Writes a network of n processes synchronised on their events and, with
--korlix, times korlix from reading it to the monolithic model.

Shapes: chain (p1-p2, p2-p3, ...), ring (a chain closed by pn-p1), star
(every process with p1), tree (pi with p(i/2)) and random (about 1.5 n
links between random processes on random events, some with a condition,
some WEAK, drawn from --seed). With --events k each
process has the events e0..e(k-1), each linked along the shape on its own;
--cond puts an equality of the processes' counters on every link
(CONDITION c, c), so that the closure derives the equalities of the links
it adds; --weak makes every third link a WEAK one.

  sync_network.py --shape chain -n 400 -o chain400.smv
  taskset -c 13 sync_network.py --shape chain -n 400 --korlix build/bin/korlix
  sync_network.py ... --korlix BIN --write mono.smv   (also writes the model)
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time


def links(shape, n):
    if shape == "chain":
        return [(i, i + 1) for i in range(1, n)]
    if shape == "ring":
        return [(i, i + 1) for i in range(1, n)] + ([(n, 1)] if n > 2 else [])
    if shape == "star":
        return [(1, i) for i in range(2, n + 1)]
    if shape == "tree":
        return [(i // 2, i) for i in range(2, n + 1)]
    raise SystemExit("unknown shape " + shape)


def random_links(n, events, seed):
    """(p, q, event of p, event of q, kind): no pair of processes links one
    event of either twice, so that korlix takes every link."""
    rnd = random.Random(seed)
    used, out = set(), []
    for _ in range(3 * n // 2):
        p, q = rnd.sample(range(1, n + 1), 2)
        e, f = "e%d" % rnd.randrange(events), "e%d" % rnd.randrange(events)
        if (p, q, e) in used or (q, p, f) in used:
            continue
        used |= {(p, q, e), (q, p, f)}
        out.append((p, q, e, f, rnd.choice(["sync", "sync", "cond", "weak"])))
    return out


def network(shape, n, events, cond, weak, seed=0):
    names = ["e%d" % k for k in range(events)]
    lines = ["MODULE P", "VAR c : 0..3;", "EVENT %s, idle;" % ", ".join(names), "INIT c = 0"]
    for k, e in enumerate(names):
        lines.append("TRANS EVENT = %s -> next(c) = (c + %d) mod 4" % (e, k + 1))
    lines += ["TRANS EVENT = idle -> next(c) = c", "", "MODULE main", "VAR"]
    lines += ["  p%d : P;" % i for i in range(1, n + 1)]
    count = 0
    for (p, q, e, f, kind) in random_links(n, events, seed) if shape == "random" else []:
        if kind == "weak":
            lines.append("WEAK p%d, p%d CAN_DO (%s, %s, c < 2, c > 0);" % (p, q, e, f))
        else:
            lines.append("SYNC p%d, p%d EVENTS %s, %s%s;" % (p, q, e, f, " CONDITION c, c" if kind == "cond" else ""))
    for e in names if shape != "random" else []:
        for (p, q) in links(shape, n):
            count += 1
            if weak and count % 3 == 0:
                lines.append("WEAK p%d, p%d CAN_DO (%s, %s, c < 2, TRUE);" % (p, q, e, e))
            else:
                tail = " CONDITION c, c" if cond else ""
                lines.append("SYNC p%d, p%d EVENTS %s, %s%s;" % (p, q, e, e, tail))
    lines.append("INVARSPEC p1.c = p%d.c" % n)
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shape", default="chain")
    ap.add_argument("-n", type=int, default=200)
    ap.add_argument("--events", type=int, default=1)
    ap.add_argument("--cond", action="store_true")
    ap.add_argument("--weak", action="store_true")
    ap.add_argument("--seed", type=int, default=0, help="of the random shape")
    ap.add_argument("-o", help="model file (default: stdout, or a temporary file with --korlix)")
    ap.add_argument("--korlix", help="korlix binary to time on the model")
    ap.add_argument("--write", help="with --korlix: file to write the monolithic model to")
    args = ap.parse_args()
    text = network(args.shape, args.n, args.events, args.cond, args.weak, args.seed)
    if args.korlix is None:
        if args.o:
            with open(args.o, "w") as f:
                f.write(text)
        else:
            sys.stdout.write(text)
        return
    with tempfile.TemporaryDirectory() as tmp:
        model = args.o or os.path.join(tmp, "m.smv")
        with open(model, "w") as f:
            f.write(text)
        script = ("korlix_read_model -i %s\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                  "korlix_async2sync_network\nkorlix_net2mono\n" % model)
        if args.write:
            script += "korlix_write_global_fsm -o %s\n" % os.path.abspath(args.write)
        script += "quit\n"
        start = time.monotonic()
        r = subprocess.run([args.korlix, "-quiet", "-int"], input=script, capture_output=True, text=True, cwd=tmp)
        seconds = time.monotonic() - start
        if r.returncode != 0 or r.stderr.strip():
            sys.stderr.write(r.stderr[:2000])
            raise SystemExit("korlix failed (status %d)" % r.returncode)
        print("%s n=%d events=%d%s%s: %.2f s" % (args.shape, args.n, args.events, " cond" if args.cond else "",
                                                 " weak" if args.weak else "", seconds))


if __name__ == "__main__":
    main()
