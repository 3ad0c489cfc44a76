#!/usr/bin/env python3
"""Mutation fuzzing of the command-line tools on real seeds.

usage: bench/fuzz_tools.py BIN_DIR TOOL N SEED OUTDIR [EXTRA_SEED...]
  TOOL: smtlib-solve smtlib-print dimacs-solve ostrel ostrel-proof ic3-check
        vamor korlix (a mutated model read, compiled and checked in a
        session), vamor-shell korlix-shell (a mutated sequence of shell
        commands, then a fixed tail that resets, reads a good model and
        checks it: its output must equal the tail's in a fresh session).

Seeds: tests/fuzz/seeds, tests/fuzz/faults, tests/e2e models and the shared
benchmarks ($KORLIX_SHARED_BENCH, default /work/shared/bench); EXTRA_SEED
files are added (e.g. VMT files written by korlix_write_vmt_model).
Mutations: byte flips, token deletions, duplications and swaps, lines
deleted, moved or repeated, nesting 1,000 or 100,000 deep, numerals of
a million digits and values at 2^31, 2^32, 2^63, identifiers of up to a
million characters, NUL bytes and invalid UTF-8, truncation.
Every run has 10 s (30 s for a shell script) and 2 GB of address space. A
finding is a signal, an exit status of 128 or more, a timeout, a message of
an internal error, an uncaught exception or a sanitizer, an out-of-memory
report, a session that does not reach its last command, or a tail that
answers otherwise than in a fresh session; each is kept in OUTDIR with a
log. A timeout may be a hard problem the mutation made (a solver search):
check whether the reader alone (smtlib-print) finishes on it.
"""
import glob, os, random, re, resource, signal, subprocess, sys, time

BIN, TOOL, N, SEED, OUT = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
EXTRA = sys.argv[6:]
rnd = random.Random(SEED)
os.makedirs(OUT, exist_ok=True)
SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SB = os.environ.get('KORLIX_SHARED_BENCH', '/work/shared/bench')


def small(paths, limit=20000):
    return [p for p in paths if os.path.getsize(p) <= limit]


SEEDS = {
 'smtlib-solve': small(glob.glob(SRC+'/tests/fuzz/seeds/smtlib2/*.smt2') + glob.glob(SB+'/smt2-real/*/*.smt2')),
 'smtlib-print': small(glob.glob(SRC+'/tests/fuzz/seeds/smtlib2/*.smt2') + glob.glob(SRC+'/tests/fuzz/seeds/smtlib1/*.smt') + glob.glob(SB+'/smt2-real/*/*.smt2')),
 'dimacs-solve': small(glob.glob(SRC+'/tests/fuzz/seeds/dimacs/*.cnf') + glob.glob(SRC+'/tests/**/*.cnf', recursive=True)),
 'ostrel': small(glob.glob(SRC+'/tests/fuzz/seeds/aiger/*.aag') + glob.glob(SRC+'/tests/fuzz/seeds/aiger/*.aig') + glob.glob(SB+'/aiger/*.aig'), 5000),
 'ostrel-proof': small(glob.glob(SRC+'/tests/fuzz/seeds/aiger/*.aag') + glob.glob(SRC+'/tests/fuzz/seeds/aiger/*.aig') + glob.glob(SB+'/aiger/*.aig'), 5000),
 'ic3-check': [SB+'/chc/'+f for f in ['xslia__const_mod_1.smt2','xslia__dillig02_m.smt2','llreve__faulty__nested-while!.smt2','aevalunsafe__s_split_14.smt2','sally-misc__fourslot.smt2','hcai__array_fill2_abstracted.smt2'] if os.path.exists(SB+'/chc/'+f)] + EXTRA,
 'vamor': small(glob.glob(SRC+'/tests/fuzz/seeds/smv/*.smv') + glob.glob(SRC+'/tests/fuzz/seeds/mc/*.smv') + glob.glob(SRC+'/tests/e2e/compile/*.smv') + glob.glob(SRC+'/tests/e2e/*.smv')),
 'korlix': small(glob.glob(SRC+'/tests/fuzz/seeds/hybrid/*.smv') + glob.glob(SRC+'/tests/e2e/korlix/*/*.smv') + [SRC+'/examples/heater.smv']),
}
EXT = {'smtlib-solve': '.smt2', 'smtlib-print': '.smt2', 'dimacs-solve': '.cnf', 'ostrel': None, 'ostrel-proof': None,
       'ic3-check': None, 'vamor': '.smv', 'korlix': '.smv'}


TOK = re.compile(rb'[A-Za-z_][A-Za-z0-9_.$#\-\[\]]*|[0-9]+(?:\.[0-9]+)?|\s+|.', re.S)

def mutate(data, depth=0):
    toks = TOK.findall(data)
    k = rnd.randrange(14)
    binary = b'\0' in data[:200] or (len(data) > 3 and data[:3] == b'aig')
    if k == 0 and data:  # byte flips
        b = bytearray(data)
        for _ in range(rnd.randint(1, 4)):
            i = rnd.randrange(len(b)); b[i] ^= 1 << rnd.randrange(8)
        return bytes(b)
    if k == 1 and toks:  # token delete
        for _ in range(rnd.randint(1, 3)):
            if toks: del toks[rnd.randrange(len(toks))]
        return b''.join(toks)
    if k == 2 and toks:  # token duplicate
        i = rnd.randrange(len(toks)); toks.insert(i, toks[i]); return b''.join(toks)
    if k == 3 and toks:  # token swap with another token
        i, j = rnd.randrange(len(toks)), rnd.randrange(len(toks)); toks[i] = toks[j]; return b''.join(toks)
    if k == 4:  # deep nesting
        depth = rnd.choice([1000, 100000])
        o, c = rnd.choice([(b'(', b')'), (b'[', b']'), (b'{', b'}'), (b'!', b''), (b'-', b''), (b'next(', b')')])
        nums = [i for i, t in enumerate(toks) if t[:1].isalnum()]
        if nums:
            i = rnd.choice(nums); toks[i] = o * depth + toks[i] + c * depth
            return b''.join(toks)
    if k == 5:  # huge numeral
        nums = [i for i, t in enumerate(toks) if t[:1].isdigit()]
        if nums:
            i = rnd.choice(nums); toks[i] = rnd.choice([b'9' * 1000000, b'4294967296', b'2147483648', b'18446744073709551617', b'-1', b'0', b'1' + b'0' * 30])
            return b''.join(toks)
    if k == 6:  # long identifier
        ids = [i for i, t in enumerate(toks) if t[:1].isalpha()]
        if ids:
            i = rnd.choice(ids); toks[i] = toks[i] + b'x' * rnd.choice([300, 100000, 1000000]); return b''.join(toks)
    if k == 7 and data:  # NUL / invalid UTF-8
        i = rnd.randrange(len(data) + 1)
        return data[:i] + rnd.choice([b'\0', b'\xff\xfe', b'\xc3', b'\xed\xa0\x80', b'\x80']) + data[i:]
    if k == 8 and data:  # truncate
        return data[:rnd.randrange(len(data))]
    if k == 9 and toks:  # splice a random line elsewhere
        lines = data.split(b'\n')
        i, j = rnd.randrange(len(lines)), rnd.randrange(len(lines)); lines.insert(j, lines[i]); return b'\n'.join(lines)
    if k == 10:  # delete a line
        lines = data.split(b'\n')
        if len(lines) > 1: del lines[rnd.randrange(len(lines))]
        return b'\n'.join(lines)
    if k == 11:  # repeat a line many times
        lines = data.split(b'\n')
        i = rnd.randrange(len(lines)); lines[i:i+1] = [lines[i]] * rnd.choice([10, 1000])
        return b'\n'.join(lines)
    if k == 12 and toks:  # number tweak
        nums = [i for i, t in enumerate(toks) if t.isdigit()]
        if nums:
            i = rnd.choice(nums); v = int(toks[i]); toks[i] = str(rnd.choice([v + 1, v - 1, v * 2, v + 1000, 0, 1, 2**31, 2**32 - 1, 2**63])).encode()
            return b''.join(toks)
    # two stacked mutations, a few levels at most: deeper stacks of line repeats grow without bound
    if depth >= 3:
        return data
    return mutate(mutate(data, depth + 1), depth + 1)

def limits():
    resource.setrlimit(resource.RLIMIT_AS, (2000000 * 1024, 2000000 * 1024))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    os.setsid()


def run(args, stdin, seconds):
    p = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=limits, cwd=OUT)
    try:
        out, err = p.communicate(stdin, timeout=seconds)
        return p.returncode, out, err, False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return p.returncode, out, err, True


def command(tool, path):
    if tool == 'vamor':
        script = f'read_model -i {path}\nflatten_hierarchy\nencode_variables\nbuild_model\ncheck_invar\ncheck_ctlspec\necho @@alive\nquit\n'
        return [BIN + '/vamor', '-quiet', '-int'], script
    if tool == 'korlix':
        script = f'korlix_read_model -i {path}\nkorlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 3\necho @@alive\nquit\n'
        return [BIN + '/korlix', '-quiet', '-int'], script
    if tool == 'ostrel':
        return [BIN + '/ostrel', '-a', rnd.choice(['ic3', 'bmc', 'ind']), path], None
    if tool == 'ic3-check':
        return [BIN + '/ic3-check', '-m', rnd.choice(['0', '4']), path], None
    return [BIN + '/' + tool, path], None

BAD = [b'internal error', b'terminate called', b'AddressSanitizer', b'runtime error:', b'Segmentation', b'Aborted',
       b'std::bad_alloc', b'Assertion', b'reached invalid code', b'stack overflow']


def keep(kind, n, ext, data, log):
    stats[kind] = stats.get(kind, 0) + 1
    if kind == 'timeout' and stats[kind] > 30:
        return
    with open(f'{OUT}/{kind}-{SEED}-{n}{ext}', 'wb') as f:
        f.write(data)
    with open(f'{OUT}/{kind}-{SEED}-{n}{ext}.log', 'wb') as f:
        f.write(log)


def classify(rc, out, err, timed_out):
    if timed_out:
        return 'timeout'
    if rc < 0:
        return 'signal%d' % -rc
    if rc >= 128:
        return 'status%d' % rc
    for b in BAD:
        if b in err or b in out:
            return re.sub(r'[^A-Za-z_]', '', b.decode().replace(' ', '_'))
    low = err.lower()
    if b'out of memory' in low or b'memory exhausted' in low or b'cannot allocate' in low:
        return 'oom-msg'
    return None


def fuzz_files():
    seeds = SEEDS[TOOL]
    datas = [open(p, 'rb').read() for p in seeds]
    for n in range(N):
        si = rnd.randrange(len(seeds))
        m = mutate(datas[si])
        while len(m) > 4000000:
            m = mutate(datas[si])
        ext = EXT[TOOL] or os.path.splitext(seeds[si])[1]
        path = f'{OUT}/cur{SEED}{ext}'
        with open(path, 'wb') as f:
            f.write(m)
        args, stdin = command(TOOL, path)
        rc, out, err, timed_out = run(args, stdin.encode() if stdin else None, 10)
        kind = classify(rc, out, err, timed_out)
        if kind is None and TOOL in ('vamor', 'korlix') and b'@@alive' not in out:
            kind = 'session-died'
        if kind:
            keep(kind, n, ext, m, b'seed: ' + seeds[si].encode() + b'\nargs: ' + ' '.join(args).encode() +
                 b'\nrc=%d\n' % (rc or 0) + err[-3000:] + b'\n--out--\n' + out[-2000:])


def shell_config(tool):
    if tool == 'vamor':
        MODELS = [SRC + '/tests/fuzz/seeds/mc/counter_invariants.smv', SRC + '/tests/fuzz/seeds/mc/two_modules.smv', SRC + '/tests/fuzz/seeds/smv/modules.smv']
        BASE = ['read_model -i M', 'flatten_hierarchy', 'encode_variables', 'build_model', 'check_invar', 'check_ctlspec',
                'check_ltlspec', 'go_bmc', 'check_invar_bmc -k 3', 'check_ltlspec_bmc -k 3', 'pick_state -r', 'simulate -k 3',
                'show_traces -v', 'compute_reachable', 'print_reachable_states', 'write_flat_model -o f.smv', 'write_boolean_model -o b.smv',
                'go', 'reset', 'show_vars', 'show_property', 'bmc_setup', 'check_invar_bmc_inc -k 2', 'check_pslspec', 'build_boolean_model',
                'write_order -o o.ord', 'read_model -i M2', 'process_model', 'add_property -i -p "TRUE"', 'check_property',
                'execute_traces', 'read_trace t.xml', 'show_traces -p 4 -o t.xml', 'dynamic_var_ordering -e sift', 'print_bdd_stats',
                'goto_state 1.2', 'print_current_state -v', 'gen_invar_bmc -o x.dimacs', 'convert_property_to_invar -n 0', 'check_fsm',
                'compute -n 0', 'check_compute', 'print_fsm_stats', 'dump_fsm -o d.dot', 'hrc_write_model -o h.smv', 'write_coi_model -o c.smv',
                'set bmc_length 5', 'unset bmc_length', 'set input_file M', 'time', 'history', 'bmc_simulate -k 3', 'bmc_pick_state']
        TAIL = 'echo @@tail\nreset\nread_model -i ' + MODELS[0] + '\ngo\ncheck_invar\ncheck_ctlspec\necho @@alive\nquit\n'
        ARGV = [BIN + '/vamor', '-quiet', '-int']
    else:
        MODELS = [SRC + '/examples/heater.smv', SRC + '/tests/fuzz/seeds/hybrid/two_proc.smv', SRC + '/tests/e2e/korlix/bmc/train_gate_d.smv']
        BASE = ['korlix_read_model -i M', 'korlix_compile_model', 'korlix_untime_network -m timed', 'korlix_untime_network -m timestamps',
                'korlix_async2sync_network', 'korlix_net2mono', 'korlix_check_invar_bmc -k 3', 'korlix_check_invar_ic3 -n 0',
                'korlix_check_ltl_bmc -k 2', 'korlix_check_ltl', 'korlix_check_reachability_incr -k 3 -n 0', 'korlix_show_property',
                'korlix_write_vmt_model -n 0 -o v.vmt', 'korlix_write_global_fsm -o g.smv', 'korlix_check_invar_bmc_cegarwa -k 2',
                'korlix_check_invar_nonlinear', 'korlix_synth_param', 'korlix_check_scenario -s s.scn', 'korlix_compile_monitor_scenario -s s.scn',
                'korlix_read_model -i M2', 'reset', 'echo x', 'time',
                'korlix_check_invar_bmc -k 2 -p "room.x >= 19"', 'korlix_check_invar_ic3 -p "TRUE"', 'history']
        TAIL = ('echo @@tail\nreset\nkorlix_read_model -i ' + MODELS[0] + '\nkorlix_compile_model\nkorlix_untime_network -m timed\n'
                'korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 3\necho @@alive\nquit\n')
        ARGV = [BIN + '/korlix', '-quiet', '-int']
    JUNK = ['-k', '-n', '-p', '-o', '-i', '-m', '-x', '-h', '--', '-k -1', '-k 99999999999999999999', '-n 1000000', '-p "(("',
            '-p "x +"', '-i /nonexistent', '-i .', '-o /nonexistent/dir/f', '-k abc', '-e', '-r', '-v', '"', "'", '\\',
            '-p "' + '(' * 100000 + 'TRUE' + ')' * 100000 + '"', 'x' * 100000, '\x00', '\xff', '-m nosuch', '-s', '-t 0']
    return MODELS, BASE, TAIL, ARGV, JUNK


def fuzz_shell():
    MODELS, BASE, TAIL, ARGV, JUNK = shell_config(TOOL[:-len('-shell')])

    def script():
        m1, m2 = rnd.sample(MODELS, 2)
        cmds = [c.replace('M2', m2).replace(' M', ' ' + m1) for c in rnd.sample(BASE, rnd.randint(3, 12))]
        for _ in range(rnd.randint(0, 4)):
            k = rnd.randrange(4)
            i = rnd.randrange(len(cmds))
            if k == 0:
                cmds[i] += ' ' + rnd.choice(JUNK)
            elif k == 1:
                cmds.insert(i, cmds[i])
            elif k == 2:
                del cmds[i]
            else:
                w = cmds[i].split(' ')
                if len(w) > 1:
                    del w[rnd.randrange(1, len(w))]
                cmds[i] = ' '.join(w)
            if not cmds:
                cmds = ['echo empty']
        return '\n'.join(cmds) + '\n'

    def tail_of(out):
        at = out.rfind(b'@@tail')
        return out[at:].replace(b'korlix > ', b'').replace(b'Vamor > ', b'') if at >= 0 else b''

    rc, ref, err, _ = run(ARGV, TAIL.encode(), 30)
    ref = tail_of(ref)
    assert b'@@alive' in ref, err
    for n in range(N):
        s = script().encode('utf-8', 'surrogateescape')
        rc, out, err, timed_out = run(ARGV, s + TAIL.encode(), 30)
        kind = classify(rc, out, err, timed_out)
        if kind is None and tail_of(out) != ref:
            kind = 'tail-differs'
        if kind:
            keep(kind, n, '.cmd', s, b'rc=%d\n' % (rc or 0) + err[-4000:] + b'\n--out--\n' + out[-4000:])


stats = {}
t0 = time.time()
if TOOL.endswith('-shell'):
    fuzz_shell()
else:
    fuzz_files()
print(TOOL, 'inputs', N, 'findings', stats, 'seconds %.0f' % (time.time() - t0), flush=True)
