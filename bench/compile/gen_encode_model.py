#!/usr/bin/env python3
"""Writes the model of the encoding benchmark: BOOLS Boolean and WORDS
unsigned word[16] state variables (defaults 10,000 and 2,000), Boolean
shift-register assignments, word counters, and comparisons that link
neighbouring words (so the static order builds clusters of words).
Usage: gen_encode_model.py OUT.smv [bools words]"""
import sys

out = sys.argv[1]
bools, words = (int(a) for a in (sys.argv[2:4] if len(sys.argv) > 3 else (10000, 2000)))

with open(out, "w") as f:
    f.write("MODULE main\nVAR\n")
    for i in range(bools):
        f.write(f"  b{i} : boolean;\n")
    for j in range(words):
        f.write(f"  w{j} : unsigned word[16];\n")
    f.write("ASSIGN\n  init(b0) := TRUE;\n  next(b0) := !b0;\n")
    for i in range(1, bools):
        f.write(f"  next(b{i}) := b{i - 1} xor b{i};\n")
    for j in range(words):
        f.write(f"  next(w{j}) := w{j} + 0ud16_1;\n")
    for j in range(0, words - 1, 2):
        f.write(f"INVAR w{j} <= w{j + 1} | b{j % bools}\n")
