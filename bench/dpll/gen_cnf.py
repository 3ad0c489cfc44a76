#!/usr/bin/env python3
"""Generates the DIMACS corpus of the DPLL benchmark: random 3-SAT at the
threshold, pigeonhole, parity chains and counter BMC unrollings."""
import random
import sys


def rand3(n, ratio, seed):
    r = random.Random(seed)
    cls = []
    for _ in range(int(n * ratio)):
        vs = r.sample(range(1, n + 1), 3)
        cls.append([v if r.random() < 0.5 else -v for v in vs])
    return n, cls


def php(h):
    p = h + 1
    var = lambda i, j: i * h + j + 1
    cls = [[var(i, j) for j in range(h)] for i in range(p)]
    for j in range(h):
        for a in range(p):
            for b in range(a + 1, p):
                cls.append([-var(a, j), -var(b, j)])
    return p * h, cls


def parity(n, seed):
    """Two xor chains over the same inputs in different orders claim
    different parities: unsatisfiable, hard for resolution."""
    r = random.Random(seed)
    cls = []
    nv = [n]

    def xor_def(o, a, b):
        cls.extend([[-o, a, b], [-o, -a, -b], [o, -a, b], [o, a, -b]])

    def chain(order):
        acc = order[0]
        for x in order[1:]:
            nv[0] += 1
            xor_def(nv[0], acc, x)
            acc = nv[0]
        return acc

    order = list(range(1, n + 1))
    r1 = chain(order)
    r.shuffle(order)
    r2 = chain(order)
    cls.append([r1])
    cls.append([-r2])
    return nv[0], cls


def bmc_mult(w, k, seed):
    """A w-bit register updated by x' = x * 3 + input, k steps unrolled; the
    bad state is a random target value."""
    r = random.Random(seed)
    cls = []
    nv = [0]

    def fresh():
        nv[0] += 1
        return nv[0]

    def full_add(a, b, c):
        s, co = fresh(), fresh()
        # s = a xor b xor c
        for x in range(8):
            bits = [(x >> i) & 1 for i in range(3)]
            val = bits[0] ^ bits[1] ^ bits[2]
            lits = [(-l if bits[i] else l) for i, l in enumerate((a, b, c))]
            cls.append(lits + [s if val else -s])
            maj = 1 if sum(bits) >= 2 else 0
            cls.append(lits + [co if maj else -co])
        return s, co

    state = [fresh() for _ in range(w)]
    for v in state:
        cls.append([-v])
    for _ in range(k):
        inp = [fresh() for _ in range(w)]
        # 2x = shift left
        shifted = [None] + state[:-1]
        zero = fresh()
        cls.append([-zero])
        shifted[0] = zero
        carry = zero
        tmp = []
        for i in range(w):
            s, carry = full_add(state[i], shifted[i], carry)
            tmp.append(s)
        carry = zero
        nxt = []
        for i in range(w):
            s, carry = full_add(tmp[i], inp[i], carry)
            nxt.append(s)
        state = nxt
    target = r.getrandbits(w)
    for i, v in enumerate(state):
        cls.append([v if (target >> i) & 1 else -v])
    return nv[0], cls


def write(path, n, cls):
    with open(path, "w") as f:
        f.write("p cnf %d %d\n" % (n, len(cls)))
        for c in cls:
            f.write(" ".join(map(str, c)) + " 0\n")


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[-1]
    args = sys.argv[2:-1]
    if kind == "rand":
        n, c = rand3(int(args[0]), float(args[1]), int(args[2]))
    elif kind == "php":
        n, c = php(int(args[0]))
    elif kind == "parity":
        n, c = parity(int(args[0]), int(args[1]))
    elif kind == "bmc":
        n, c = bmc_mult(int(args[0]), int(args[1]), int(args[2]))
    else:
        sys.exit("unknown kind " + kind)
    write(out, n, c)
