#!/usr/bin/env python3
"""Generates QF_BV benchmark scripts: gen_bv.py FAMILY SIZE SEED.

Families:
  mulcomm  x*y = y*x fails, at width SIZE (unsatisfiable; multiplier equivalence)
  distrib  x*(y+z) = x*y + x*z fails, at width SIZE (unsatisfiable)
  mulshift x*y differs from the shift-and-add product over the bits of y, at
           width SIZE (unsatisfiable; multiplier equivalence that word-level
           rewriting does not settle)
  factor   x*y = p*q with 1 < x, y < 2^(SIZE/2), for two random primes p, q
           of SIZE/2 bits, at width SIZE (satisfiable; arithmetic puzzle)
  wide     three words of width SIZE and three equations of products
           x*y + c*z + w = d whose sides a hidden random assignment fixes
           (satisfiable), even seeds adding that x*(x+1) is odd
           (unsatisfiable; the low bit settles it, the rest must agree)
  shifts   a chain of SIZE rotations and shifts by variable amounts that must
           give back its input on a masked slice (mixed answers)
  steps    SIZE 8-bit words, each the last one added to, multiplied by (odd)
           or xored with a constant, the first below 4, and the last unequal
           to every value the chain gives it (unsatisfiable; odd seeds leave
           one value out, satisfiable): one assertion per step, so that
           halves of them share a word
"""
import random
import sys


def is_prime(n):
    if n < 2:
        return False
    i = 2
    while i * i <= n:
        if n % i == 0:
            return False
        i += 1
    return True


def prime_of_bits(rng, bits):
    while True:
        p = rng.randrange(1 << (bits - 1), 1 << bits)
        if is_prime(p):
            return p


def main():
    family, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed * 1000 + size)
    out = ["(set-logic QF_BV)"]
    bv = "(_ BitVec %d)" % size
    if family in ("mulcomm", "distrib"):
        for v in "xyz":
            out.append("(declare-fun %s () %s)" % (v, bv))
        if family == "mulcomm":
            out.append("(assert (not (= (bvmul x y) (bvmul y x))))")
        else:
            out.append("(assert (not (= (bvmul x (bvadd y z)) (bvadd (bvmul x y) (bvmul x z)))))")
    elif family == "mulshift":
        for v in "xy":
            out.append("(declare-fun %s () %s)" % (v, bv))
        zero = "(_ bv0 %d)" % size
        total = zero
        for i in range(size):
            total = "(bvadd %s (ite (= ((_ extract %d %d) y) #b1) (bvshl x (_ bv%d %d)) %s))" % (
                total, i, i, i, size, zero)
        out.append("(assert (not (= (bvmul x y) %s)))" % total)
    elif family == "factor":
        half = size // 2
        n = prime_of_bits(rng, half) * prime_of_bits(rng, half)
        for v in "xy":
            out.append("(declare-fun %s () %s)" % (v, bv))
            out.append("(assert (bvugt %s (_ bv1 %d)))" % (v, size))
            out.append("(assert (bvult %s (_ bv%d %d)))" % (v, 1 << half, size))
        out.append("(assert (= (bvmul x y) (_ bv%d %d)))" % (n, size))
    elif family == "wide":
        mask = (1 << size) - 1
        val = {v: rng.getrandbits(size) for v in "xyz"}
        for v in "xyz":
            out.append("(declare-fun %s () %s)" % (v, bv))
        for _ in range(3):
            a, b, c, w = rng.choice("xyz"), rng.choice("xyz"), rng.choice("xyz"), rng.choice("xyz")
            k = rng.getrandbits(size) | 1
            d = (val[a] * val[b] + k * val[c] + val[w]) & mask
            out.append("(assert (= (bvadd (bvadd (bvmul %s %s) (bvmul (_ bv%d %d) %s)) %s) (_ bv%d %d)))"
                       % (a, b, k, size, c, w, d, size))
        if seed % 2 == 0:
            out.append("(assert (= ((_ extract 0 0) (bvmul x (bvadd x (_ bv1 %d)))) #b1))" % size)
    elif family == "shifts":
        w = 32
        bvw = "(_ BitVec %d)" % w
        out.append("(declare-fun x0 () %s)" % bvw)
        term = "x0"
        for i in range(size):
            out.append("(declare-fun s%d () %s)" % (i, bvw))
            out.append("(assert (bvult s%d (_ bv%d %d)))" % (i, rng.randrange(2, 8), w))
            op = rng.choice(["bvshl", "bvlshr"])
            term = "(%s ((_ rotate_left %d) %s) s%d)" % (op, rng.randrange(1, w), term, i)
        out.append("(assert (= ((_ extract 7 0) %s) ((_ extract 7 0) (bvadd x0 (_ bv%d %d)))))"
                   % (term, rng.randrange(1, 1 << 8), w))
    elif family == "steps":
        w, mask = 8, 255
        ops = [(rng.choice(["bvadd", "bvmul", "bvxor"]), rng.randrange(1, 256) | 1) for _ in range(size)]
        for i in range(size + 1):
            out.append("(declare-fun x%d () (_ BitVec %d))" % (i, w))
        out.append("(assert (bvult x0 (_ bv4 %d)))" % w)
        for i, (op, c) in enumerate(ops):
            out.append("(assert (= x%d (%s x%d (_ bv%d %d))))" % (i + 1, op, i, c, w))
        images = []
        for v in range(4):
            for op, c in ops:
                v = (v + c if op == "bvadd" else v * c if op == "bvmul" else v ^ c) & mask
            images.append(v)
        if seed % 2 == 1:
            images = images[1:]
        out.append("(assert (and %s))" % " ".join("(not (= x%d (_ bv%d %d)))" % (size, v, w) for v in images))
    elif family == "guarded":
        # size products of sign-extended 32-bit words, each asserted below d,
        # and a disjunction of their complements: unsat on the Boolean
        # structure alone once the asserted comparisons are known
        w = 32
        out.append("(declare-fun d () (_ BitVec %d))" % w)
        for i in range(size + 1):
            out.append("(declare-fun x%d () (_ BitVec %d))" % (i, w))
        prods = ["((_ extract 47 16) (bvmul ((_ sign_extend 16) x%d) ((_ sign_extend 16) x%d)))" % (i, i + 1)
                 for i in range(size)]
        out.append("(assert (and %s))" % " ".join("(bvslt %s d)" % p for p in prods))
        out.append("(assert (or %s))" % " ".join("(bvsle d %s)" % p for p in prods))
    else:
        sys.exit("unknown family " + family)
    out.append("(check-sat)")
    out.append("(exit)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
