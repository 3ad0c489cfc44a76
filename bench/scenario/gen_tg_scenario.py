#!/usr/bin/env python3
"""Writes a scenario of N cycles over one of the hybrid test models
(tests/e2e/korlix/bmc). Every cycle is possible, so each scenario is
reachable.

  tg       train_gate_h.smv: the train approaches, enters and leaves N times,
           the gate lowers, closes and raises N times (approach/lower and
           leave/raise synchronise): 6 N events.
  fischer  fischer2_h.smv: p1 tries, sets, enters and leaves N times with the
           lock's free1, set1, is1, reset1; p2 stays idle: 8 N events.

With "bad" the second process takes its first two events in the wrong
order (the gate closes before it lowers, the lock is set before it is
free), so no run has the scenario and the bounded search goes to its bound.

usage: gen_tg_scenario.py N [tg|fischer] [bad] > s.scn"""
import sys


def ms(name, process, events, first="TRUE"):
    lines = ["MS NAME %s {" % name, "  INVAR %s" % first]
    for e in events:
        lines.append("  ; { EVENT := %s; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE" % e)
    lines.append("} IN %s" % process)
    return "\n".join(lines)


def main():
    n = int(sys.argv[1])
    family = sys.argv[2] if len(sys.argv) > 2 else "tg"
    bad = len(sys.argv) > 3 and sys.argv[3] == "bad"

    def cycles(events):
        seq = events * n
        if bad:
            seq[0], seq[1] = seq[1], seq[0]
        return seq

    if family == "tg":
        print("-- %d train-gate cycles, %d events" % (n, 6 * n))
        print(ms("train_ms", "train", ["approach", "enter", "leave"] * n))
        print(ms("gate_ms", "gate", cycles(["lower", "closed", "raise"])))
        print("MSC NAME c { train_ms && gate_ms };")
    elif family == "fischer":
        print("-- %d Fischer cycles of p1, %d events" % (n, 8 * n))
        print(ms("p1_ms", "p1", ["try", "set", "enter", "leave"] * n))
        print("MS NAME p2_ms { INVAR loc = idle } IN p2")
        print(ms("lock_ms", "lock", cycles(["free1", "set1", "is1", "reset1"])))
        print("MSC NAME c { lock_ms && p1_ms && p2_ms };")
    else:
        sys.exit("unknown family " + family)
    print("ESMC NAME e { TRUE; c; TRUE }")


if __name__ == "__main__":
    main()
