#!/usr/bin/env python3
"""Writes a train-gate scenario of N cycles (tests/e2e/korlix/bmc/train_gate_h.smv):
the train approaches, enters and leaves N times, the gate lowers, closes and
raises N times (approach/lower and leave/raise synchronise). Every cycle is
possible, so the scenario is reachable; it has 6 N events.

usage: gen_tg_scenario.py N > tg_N.scn"""
import sys


def ms(name, process, events):
    lines = ["MS NAME %s {" % name, "  INVAR TRUE"]
    for e in events:
        lines.append("  ; { EVENT := %s; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE" % e)
    lines.append("} IN %s" % process)
    return "\n".join(lines)


def main():
    n = int(sys.argv[1])
    print("-- %d train-gate cycles, %d events" % (n, 6 * n))
    print(ms("train_ms", "train", ["approach", "enter", "leave"] * n))
    print(ms("gate_ms", "gate", ["lower", "closed", "raise"] * n))
    print("MSC NAME c { train_ms && gate_ms };")
    print("ESMC NAME e { TRUE; c; TRUE }")


if __name__ == "__main__":
    main()
