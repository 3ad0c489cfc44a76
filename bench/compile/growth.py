#!/usr/bin/env python3
"""Families of inputs whose time or memory once grew out of bounds, each run
at growing sizes with the elapsed time and the peak resident memory (GNU
time), so that the growth can be read off the table.

usage: bench/compile/growth.py [-b BUILD_DIR] [-t SECONDS] [FAMILY...]

Families: procs (korlix compile of N one-event processes), untime (the same
untimed and composed), bools (N Boolean variables encoded), insts (N module
instances encoded), set (a set literal of N elements), defs (an SMT-LIB
chain of N definitions, each the sum of the one before with itself),
pushpop (N nested push levels), bvadd (a chain of N bit-vector additions
solved), distinct (distinct over N terms printed by smtlib-print), xnext (X
nested N deep checked on BDDs), gnext (the same under G), gimp (G (p -> X^N q)
over free p and q, false, checked on BDDs), rates (korlix untiming and BMC of
a process of N continuous variables, each rate a conjunct of its own),
hname (the same with one continuous variable of a name of N characters).
Each run is stopped after SECONDS (default
60) and reported as a time-out."""
import argparse
import os
import subprocess
import tempfile

FAMILIES = {
    "procs": ("korlix", [4000, 32000, 128000, 256000, 1000000]),
    "untime": ("korlix", [100, 200, 400, 1000]),
    "bools": ("vamor", [5000, 10000, 20000, 40000, 100000]),
    "insts": ("vamor", [5000, 10000, 20000, 100000, 1000000]),
    "set": ("vamor", [1000, 2000, 4000, 8000, 100000]),
    "defs": ("smtlib-solve", [10, 20, 31, 200]),
    "pushpop": ("smtlib-solve", [40000, 200000, 1000000]),
    "bvadd": ("smtlib-solve", [5000, 20000, 100000]),
    "distinct": ("smtlib-print", [250, 500, 1000, 2000, 20000, 100000]),
    "xnext": ("vamor", [250, 500, 1000, 2000, 20000, 100000]),
    "gnext": ("vamor", [250, 500, 1000, 2000, 20000, 100000]),
    "gimp": ("vamor", [125, 250, 500, 1000, 2000, 5000, 20000, 100000]),
    "rates": ("korlix", [1000, 2000, 4000, 8000, 16000]),
    "hname": ("korlix", [250000, 500000, 1000000, 2000000, 4000000]),
}


def model(family, n):
    if family in ("procs", "untime"):
        decls = "".join(f"  p{i} : P;\n" for i in range(n))
        return ("MODULE P\nVAR s : boolean;\nEVENT a;\nTRANS EVENT = a -> next(s) = !s\n\n"
                f"MODULE main\nVAR\n{decls}INVARSPEC p0.s | !p0.s\n")
    if family == "bools":
        return "MODULE main\nVAR\n" + "".join(f"  b{i} : boolean;\n" for i in range(n))
    if family == "insts":
        return "MODULE M\nVAR s : boolean;\nMODULE main\nVAR\n" + "".join(f"  m{i} : M;\n" for i in range(n))
    if family == "set":
        return f"MODULE main\nVAR x : 0..{n};\nINVAR x in {{{', '.join(str(i) for i in range(n))}}}\n"
    if family == "defs":
        lines = ["(set-logic QF_LIA)", "(declare-fun x () Int)", "(define-fun f0 () Int x)"]
        lines += [f"(define-fun f{i} () Int (+ f{i - 1} f{i - 1}))" for i in range(1, n + 1)]
        return "\n".join(lines + [f"(assert (> f{n} 0))", "(check-sat)", ""])
    if family == "bvadd":
        chain = "x"
        for _ in range(n):
            chain = f"(bvadd {chain} y)"
        return ("(set-logic QF_BV)\n(declare-fun x () (_ BitVec 32))\n(declare-fun y () (_ BitVec 32))\n"
                f"(assert (= {chain} #x00000001))\n(check-sat)\n")
    if family == "distinct":
        names = [f"x{i}" for i in range(n)]
        return ("(set-logic QF_LIA)\n" + "".join(f"(declare-fun {x} () Int)\n" for x in names) +
                f"(assert (distinct {' '.join(names)}))\n(check-sat)\n")
    if family in ("xnext", "gnext"):
        return ("MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\nLTLSPEC " +
                ("G " if family == "gnext" else "") + "X " * n + "p\n")
    if family == "gimp":
        return "MODULE main\nVAR p : boolean;\n    q : boolean;\nLTLSPEC G (p -> " + "X " * n + "q)\n"
    if family == "rates":
        xs = [f"x{i}" for i in range(n)]
        return ("MODULE P\nVAR\n" + "".join(f"  {x} : continuous;\n" for x in xs) +
                "INIT " + " & ".join(f"{x} = 0" for x in xs) + "\nTRANS next(x0) = x0\nFLOW " +
                " & ".join(f"der({x}) = 1" for x in xs) + "\nMODULE main\nVAR p : P;\nINVARSPEC p.x0 >= 0\n")
    if family == "hname":
        x = "x" + "a" * n
        return (f"MODULE P\nVAR {x} : continuous;\nINIT {x} = 0\nFLOW der({x}) = 1\nTRANS next({x}) = {x}\n"
                f"MODULE main\nVAR p : P;\nINVARSPEC p.{x} >= 0\n")
    if family == "pushpop":
        return ("(set-logic QF_LIA)\n(declare-fun x () Int)\n" + "(push 1)\n" * n +
                "(assert (> x 0))\n(check-sat)\n" + "(pop 1)\n" * n + "(check-sat)\n")
    raise ValueError(family)


def script(family):
    if family == "procs":
        return "korlix_read_model -i m.smv\nkorlix_compile_model\nquit\n"
    if family == "untime":
        return ("korlix_read_model -i m.smv\nkorlix_compile_model\nkorlix_untime_network\n"
                "korlix_async2sync_network\nquit\n")
    if family in ("rates", "hname"):
        return ("korlix_read_model -i m.smv\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 2 -n 0\nquit\n")
    if family in ("xnext", "gnext", "gimp"):
        return "read_model -i m.smv\ngo\ncheck_ltlspec\nquit\n"
    return "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nbuild_model\nquit\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("-b", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("-t", type=int, default=60)
    ap.add_argument("families", nargs="*", default=list(FAMILIES))
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="growth-") as work:
        for family in args.families:
            program, sizes = FAMILIES[family]
            binary = os.path.join(os.path.abspath(args.b), "bin", program)
            for n in sizes:
                smt = program.startswith("smtlib-")
                path = os.path.join(work, "m.smt2" if smt else "m.smv")
                with open(path, "w") as f:
                    f.write(model(family, n))
                cmd = [binary, path] if smt else [binary, "-quiet", "-source", os.path.join(work, "run.cmd")]
                if not smt:
                    with open(os.path.join(work, "run.cmd"), "w") as f:
                        f.write(script(family))
                timing = os.path.join(work, "time.txt")
                r = subprocess.run(["/usr/bin/time", "-o", timing, "-f", "%e %M", "timeout", str(args.t)] + cmd,
                                   cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if r.returncode == 124:
                    print(f"{family:8} {n:>8}  time-out after {args.t} s", flush=True)
                    break
                seconds, kib = open(timing).read().split()[-2:]
                print(f"{family:8} {n:>8}  {float(seconds):8.2f} s  {int(kib) / 1024:9.1f} MiB", flush=True)


if __name__ == "__main__":
    main()
