#!/usr/bin/env python3
"""Writes a scenario of N cycles over one of the hybrid test models
(tests/e2e/korlix/bmc). Every cycle is possible, so each scenario is
reachable.

  tg       train_gate_h.smv: the train approaches, enters and leaves N times,
           the gate lowers, closes and raises N times (approach/lower and
           leave/raise synchronise): 6 N events.
  fischer  fischer2_h.smv: p1 tries, sets, enters and leaves N times with the
           lock's free1, set1, is1, reset1; p2 stays idle: 8 N events.

With "bad" the last event of the first process needs its clock below 0
(train.t < 0, p1.x < 0), so no run has the scenario, which the solver
learns only at the end of the scenario, and the bounded search goes to its
bound.

usage: gen_tg_scenario.py N [tg|fischer] [bad] > s.scn"""
import sys


def ms(name, process, events, last_condition="TRUE"):
    lines = ["MS NAME %s {" % name, "  INVAR TRUE"]
    for i, e in enumerate(events):
        cond = last_condition if i == len(events) - 1 else "TRUE"
        lines.append("  ; { EVENT := %s; EVENT_CONDITION := %s }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE" % (e, cond))
    lines.append("} IN %s" % process)
    return "\n".join(lines)


def main():
    n = int(sys.argv[1])
    family = sys.argv[2] if len(sys.argv) > 2 else "tg"
    bad = len(sys.argv) > 3 and sys.argv[3] == "bad"
    if family == "tg":
        print("-- %d train-gate cycles, %d events" % (n, 6 * n))
        print(ms("train_ms", "train", ["approach", "enter", "leave"] * n, "t < 0" if bad else "TRUE"))
        print(ms("gate_ms", "gate", ["lower", "closed", "raise"] * n))
        print("MSC NAME c { train_ms && gate_ms };")
    elif family == "fischer":
        print("-- %d Fischer cycles of p1, %d events" % (n, 8 * n))
        print(ms("p1_ms", "p1", ["try", "set", "enter", "leave"] * n, "x < 0" if bad else "TRUE"))
        print("MS NAME p2_ms { INVAR loc = idle } IN p2")
        print(ms("lock_ms", "lock", ["free1", "set1", "is1", "reset1"] * n))
        print("MSC NAME c { lock_ms && p1_ms && p2_ms };")
    else:
        sys.exit("unknown family " + family)
    print("ESMC NAME e { TRUE; c; TRUE }")


if __name__ == "__main__":
    main()
