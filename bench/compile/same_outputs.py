#!/usr/bin/env python3
"""Runs two korlix binaries on the same models and scripts and reports every
difference in what they leave behind: standard output, standard error, exit
status and the files the scripts write (VMT model, flat model, trace).
Meant for changes that must not change any output (speed, memory).

usage: bench/compile/same_outputs.py OLD_KORLIX NEW_KORLIX [MODEL.smv ...]

Without models: every .smv under tests/ and examples/, and networks of one-
event processes of a few sizes (bench/compile/growth.py's family "procs").
Each model runs under several scripts, each of which stops at its first
failing command, so that a model the later steps refuse still has its
earlier steps compared. Exits 1 when anything differs."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import growth  # noqa: E402

SCRIPTS = {
    "compile": ["korlix_read_model -i m.smv", "korlix_compile_model", "korlix_show_property"],
    "vmt": ["korlix_read_model -i m.smv", "korlix_compile_model", "korlix_untime_network",
            "korlix_async2sync_network", "korlix_net2mono", "korlix_write_vmt_model -n 0 -o m.vmt"],
    "untime": ["korlix_read_model -i m.smv", "korlix_compile_model", "korlix_untime_network",
               "korlix_async2sync_network", "korlix_net2mono", "korlix_write_global_fsm -o flat.smv"],
    "bmc": ["korlix_read_model -i m.smv", "korlix_compile_model", "korlix_untime_network",
            "korlix_async2sync_network", "korlix_net2mono", "korlix_check_invar_bmc -k 4",
            "show_traces -v -o trace.txt", "korlix_show_property"],
}
OUTPUT_FILES = ["flat.smv", "m.vmt", "trace.txt"]


def run(binary, model_text, script, work):
    for f in os.listdir(work):
        os.remove(os.path.join(work, f))
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(model_text)
    with open(os.path.join(work, "run.cmd"), "w") as f:
        f.write("\n".join(script + ["quit", ""]))
    r = subprocess.run([binary, "-quiet", "-source", "run.cmd"], cwd=work, capture_output=True, timeout=600)
    files = {}
    for name in OUTPUT_FILES:
        path = os.path.join(work, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return r.returncode, r.stdout, r.stderr, files


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    models = []
    if len(sys.argv) > 3:
        models = [(p, open(p).read()) for p in sys.argv[3:]]
    else:
        for top in ("tests", "examples"):
            for d, _, names in sorted(os.walk(os.path.join(ROOT, top))):
                for n in sorted(names):
                    if n.endswith(".smv"):
                        p = os.path.join(d, n)
                        models.append((os.path.relpath(p, ROOT), open(p, errors="replace").read()))
        for n in (1, 2, 3, 50, 4000):
            models.append((f"procs-{n}", growth.model("procs", n)))
    # Untiming a large network takes long: the large ones are only compiled.
    large = {"procs-4000"}
    differ = 0
    runs = 0
    with tempfile.TemporaryDirectory(prefix="same-a-") as wa, tempfile.TemporaryDirectory(prefix="same-b-") as wb:
        for label, text in models:
            for sname, script in SCRIPTS.items():
                if label in large and sname != "compile":
                    continue
                a = run(old, text, script, wa)
                b = run(new, text, script, wb)
                runs += 1
                if a != b:
                    differ += 1
                    what = [k for k, x, y in zip(("status", "stdout", "stderr", "files"), a, b) if x != y]
                    print(f"DIFFERS {label} [{sname}]: {', '.join(what)}", flush=True)
    print(f"{runs} runs, {differ} differ")
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
