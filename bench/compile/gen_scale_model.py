#!/usr/bin/env python3
"""Writes a large SMV model for the flattening benchmark.

The model has INSTANCES module instances of VARS_PER_INSTANCE variables
each, a DEFINE chain of depth CHAIN, and an array of ARRAY elements that a
variable indexes (so flattening builds an if-then-else chain over all of
them).  Usage: gen_scale_model.py OUT.smv [instances vars chain array]"""
import sys

out = sys.argv[1]
instances, per, chain, size = (int(a) for a in (sys.argv[2:6] if len(sys.argv) > 5 else (1000, 50, 10000, 100000)))

with open(out, "w") as f:
    f.write("MODULE cell(inp)\nVAR\n")
    for k in range(per):
        f.write(f"  v{k} : boolean;\n")
    f.write("ASSIGN\n  init(v0) := FALSE;\n  next(v0) := inp;\n")
    for k in range(1, per):
        f.write(f"  next(v{k}) := v{k - 1};\n")
    f.write("\nMODULE main\nVAR\n  go : boolean;\n")
    for i in range(instances):
        f.write(f"  c{i} : cell({'go' if i == 0 else f'c{i - 1}.v{per - 1}'});\n")
    f.write(f"  arr : array 0..{size - 1} of boolean;\n  idx : 0..{size - 1};\n")
    f.write("DEFINE\n  d0 := go;\n")
    for k in range(1, chain):
        f.write(f"  d{k} := d{k - 1} & c{k % instances}.v{k % per};\n")
    f.write(f"  pick := arr[idx];\n")
    f.write("ASSIGN\n  next(go) := !go;\n  next(idx) := (idx + 1) mod %d;\n" % size)
    f.write(f"INVARSPEC d{chain - 1} -> pick\n")
