#!/usr/bin/env python3
"""Writes Fischer's mutual-exclusion protocol for N processes as a korlix
model on standard output.

  gen_fischer.py N [--unsafe] [--hybrid]

Each process goes idle -> req (when the lock is free) -> wait (writing its
number into the lock within `a` time units of the request) -> cs (when, at
least `b` time units after writing, the lock still holds its number) and
back to idle, freeing the lock. Mutual exclusion holds when a < b: a process
that reads its own number after waiting b knows every other writer has
written before. The safe model has a = 1, b = 2; the unsafe one a = b = 2.

The discrete model counts time in ticks that all processes take together;
the hybrid one has a clock per process (der(x) = 1) and the timed event.
The lock is a process of its own whose events the others synchronise with.
"""
import sys


def lock_and_main(n, a, b, timed_lock):
    """The lock process, the processes and their synchronisations."""
    out = ["MODULE Lock", f"VAR id : 0 .. {n};"]
    # One event of the lock per process and operation: two synchronisations
    # on one event of the lock would make the two processes move together.
    evs = (["tick"] if timed_lock else [])
    for op in ("free", "set", "is", "reset"):
        evs += [f"{op}{i}" for i in range(1, n + 1)]
    out.append("EVENT " + ", ".join(evs) + ";")
    out.append("INIT id = 0")
    if timed_lock:
        out.append("TRANS EVENT = tick -> next(id) = id")
    for i in range(1, n + 1):
        out.append(f"TRANS EVENT = free{i} -> (id = 0 & next(id) = id)")
        out.append(f"TRANS EVENT = set{i} -> next(id) = {i}")
        out.append(f"TRANS EVENT = is{i} -> (id = {i} & next(id) = id)")
        out.append(f"TRANS EVENT = reset{i} -> next(id) = 0")
    out.append("MODULE main")
    out.append("VAR lock : Lock;")
    for i in range(1, n + 1):
        out.append(f"    p{i} : Proc({a}, {b});")
    for i in range(1, n + 1):
        out.append(f"SYNC p{i}, lock EVENTS try, free{i};")
        out.append(f"SYNC p{i}, lock EVENTS set, set{i};")
        out.append(f"SYNC p{i}, lock EVENTS enter, is{i};")
        out.append(f"SYNC p{i}, lock EVENTS leave, reset{i};")
    if timed_lock:
        # Every process takes the tick together: a chain of synchronisations.
        out.append("SYNC lock, p1 EVENTS tick, tick;")
        for i in range(1, n):
            out.append(f"SYNC p{i}, p{i + 1} EVENTS tick, tick;")
    mutex = " & ".join(f"!(p{i}.loc = crit & p{j}.loc = crit)" for i in range(1, n + 1) for j in range(i + 1, n + 1))
    out.append(f"INVARSPEC {mutex}")
    return out


def process(a, b, hybrid):
    out = ["MODULE Proc(a, b)"]
    if hybrid:
        out.append("VAR loc : {idle, req, wait, crit}; x : continuous;")
        out.append("EVENT try, set, enter, leave;")
    else:
        out.append(f"VAR loc : {{idle, req, wait, crit}}; x : 0 .. {b + 1};")
        out.append("EVENT try, set, enter, leave, tick;")
    out.append("INIT loc = idle & x = 0")
    if hybrid:
        # A request must be followed by the write within a.
        out.append("INVAR loc = req -> x <= a")
        out.append("FLOW der(x) = 1")
    out.append("TRANS EVENT = try -> (loc = idle & next(loc) = req & next(x) = 0)")
    out.append("TRANS EVENT = set -> (loc = req & x <= a & next(loc) = wait & next(x) = 0)")
    out.append("TRANS EVENT = enter -> (loc = wait & x >= b & next(loc) = crit & next(x) = x)")
    out.append("TRANS EVENT = leave -> (loc = crit & next(loc) = idle & next(x) = 0)")
    if not hybrid:
        # Time waits for a pending write.
        out.append(f"TRANS EVENT = tick -> (!(loc = req & x >= a) & next(loc) = loc & "
                   f"next(x) = (x < {b + 1} ? x + 1 : {b + 1}))")
    return out


def model(n, a, b, hybrid):
    time = "dense" if hybrid else "discrete"
    out = [f"-- Fischer's protocol, {n} processes, {time} time, a = {a}, b = {b}.",
           f"-- INVARSPEC [0] mutual exclusion: {'holds' if a < b else 'is violated'}."]
    out += process(a, b, hybrid) + lock_and_main(n, a, b, not hybrid)
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    if not args or not args[0].isdigit():
        sys.exit(__doc__)
    n = int(args[0])
    a, b = (2, 2) if "--unsafe" in args else (1, 2)
    sys.stdout.write(model(n, a, b, "--hybrid" in args))


if __name__ == "__main__":
    main()
