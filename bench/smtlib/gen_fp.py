#!/usr/bin/env python3
"""Generates QF_FP and QF_BVFP instances in binary32 or binary64.

usage: gen_fp.py FAMILY SIZE FORMAT [SEED]
  FORMAT is 32 or 64. The families:
  chain      x0 in [1, 2]; x(i+1) = x(i) * c(i) + d(i) (RNE) for SIZE steps;
             asks for a final value above a bound the chain reaches (sat)
  chainub    the same chain asked for a value beyond the largest one the
             interval arithmetic of the exact reals allows (unsat)
  assoc      (x + y) + z differs from x + (y + z), the operands in [1, 2^SIZE]
             (sat: addition is not associative)
  mulmono    x <= y, both in [1, 2^SIZE], and x * c > y * c for c > 0 (unsat:
             rounding is monotone)
  roundtrip  a binary32 value converted to binary64 and back differs from
             itself, not NaN, plus SIZE equations between sums (unsat)
  intconv    a SIZE-bit integer converted to the format and back under RTZ
             differs from itself while it fits the significand (unsat)
  cmpsum     SIZE variables in [-8, 8] whose RNE sum lies in (0.5, 0.75) and
             that are pairwise ordered (sat)
  bitsabs    SIZE values read from bit-vectors, none NaN, one of whose
             absolute values differs from the value of its bits with the
             sign bit cleared (unsat)
  ubvtrip    a SIZE-bit unsigned integer converted to the format (RNE) and
             back with fp.to_ubv differs from itself (unsat while SIZE fits
             the significand, sat beyond)
  random     SIZE random assertions over every operator of the theory
             (square roots, fused multiply-adds and remainders with the
             four arithmetic operations, negation, absolute value, min and
             max, comparisons and classes), the five rounding-mode
             constants and a rounding-mode variable, special values; FORMAT may also be 16
             (Float16); the status is open (the campaign of bench_fp.py)
  randomreal the same in QF_FPLRA, with comparisons of fp.to_real values,
             real variables q0, q1 and to_fp of real terms (the variables,
             sums, multiples and fp.to_real values) under any rounding mode
"""
import random
import sys

FORMATS = {"16": (5, 11), "32": (8, 24), "64": (11, 53)}


def header(logic, fmt, names):
    e, s = FORMATS[fmt]
    out = ["(set-logic %s)" % logic]
    sort = "(_ FloatingPoint %d %d)" % (e, s)
    out += ["(declare-fun %s () %s)" % (n, sort) for n in names]
    return out, sort


def lit(fmt, value):
    e, s = FORMATS[fmt]
    return "((_ to_fp %d %d) RNE %s)" % (e, s, value)


def dec(v):
    """A decimal literal with at least one digit after the point."""
    t = ("%.6f" % v).rstrip("0")
    return t + "0" if t.endswith(".") else t


def random_script(rng, size, fmt, real=False):
    e, s = FORMATS[fmt]
    sort = "(_ FloatingPoint %d %d)" % (e, s)
    names = ["x%d" % i for i in range(rng.randint(1, 3))]
    rm_var = rng.random() < 0.5
    lines = ["(set-logic %s)" % ("QF_FPLRA" if real else "QF_FP")] + ["(declare-fun %s () %s)" % (n, sort) for n in names]
    if rm_var:
        lines.append("(declare-fun r () RoundingMode)")
    reals = ["q0", "q1"] if real else []
    lines += ["(declare-fun %s () Real)" % q for q in reals]

    def bits(n):
        return "#b" + "".join(rng.choice("01") for _ in range(n))

    def literal():
        k = rng.randrange(8)
        if k == 0:
            return "(fp %s #b%s #b%s)" % (bits(1), "0" * e, "0" * (s - 1))
        if k == 1:
            return "(_ %s %d %d)" % (rng.choice(["+oo", "-oo"]), e, s)
        if k == 2:
            return "(_ NaN %d %d)" % (e, s)
        if k == 3:
            return "(fp %s #b%s %s)" % (bits(1), "0" * e, bits(s - 1))
        if k == 4:
            return "((_ to_fp %d %d) RNE %s)" % (e, s, rng.choice(["1.0", "2.0", "0.5", "3.0", "0.1", "10.0"]))
        return "(fp %s %s %s)" % (bits(1), bits(e), bits(s - 1))

    def rm():
        if rm_var and rng.random() < 0.3:
            return "r"
        return rng.choice(["RNE", "RTZ", "RTP", "RTN", "RNA"])

    def real_term(depth):
        k = rng.randrange(6)
        if k == 0 and depth > 0:
            return "(fp.to_real %s)" % term(depth - 1)
        if k == 1:
            return "(+ %s %s)" % (rng.choice(reals), rng.choice(["0.5", "(- 1.0)", "65504.0", "(/ 1.0 3.0)"]))
        if k == 2:
            return "(* %s %s)" % (rng.choice(["2.0", "(- 0.5)", "1000000.0", "(/ 1.0 1024.0)"]), rng.choice(reals))
        return rng.choice(reals)

    def term(depth):
        if reals and rng.random() < 0.15:
            return "((_ to_fp %d %d) %s %s)" % (e, s, rm(), real_term(depth))
        if depth == 0 or rng.random() < 0.2:
            return literal() if rng.random() < 0.25 else rng.choice(names)
        k = rng.randrange(12)
        d = depth - 1
        if k < 4:
            return "(%s %s %s %s)" % (["fp.add", "fp.sub", "fp.mul", "fp.div"][k], rm(), term(d), term(d))
        if k == 4:
            return "(fp.sqrt %s %s)" % (rm(), term(d))
        if k == 5:
            return "(fp.fma %s %s %s %s)" % (rm(), term(d), term(d), term(d))
        if k == 6:
            return "(fp.rem %s %s)" % (term(d), term(d))
        if k == 7:
            return "(%s %s)" % (rng.choice(["fp.neg", "fp.abs"]), term(d))
        if k == 8:
            return "(%s %s %s)" % (rng.choice(["fp.min", "fp.max"]), term(d), term(d))
        if k == 9:
            return "(fp.roundToIntegral %s %s)" % (rm(), term(d))
        if k == 10:
            return "(ite %s %s %s)" % (pred(d), term(d), term(d))
        return "(fp.neg %s)" % term(d)

    def pred(depth):
        k = rng.randrange(6 if real else 4)
        if k == 5:
            # a real variable against a bound or another real term
            return "(%s %s %s)" % (rng.choice(["<", "<=", "=", ">"]), rng.choice(reals),
                                   real_term(depth) if rng.random() < 0.5 else
                                   rng.choice(["0.0", "1.0", "(- 3.5)", "0.1", "70000.0", "(/ 1.0 100000000.0)"]))
        if k == 4:
            # the real value of a term against a decimal or another's
            other = "(fp.to_real %s)" % term(depth) if rng.random() < 0.5 else rng.choice(["0.0", "1.5", "(- 0.25)", "100.0"])
            return "(%s (fp.to_real %s) %s)" % (rng.choice(["<", "<=", "=", ">"]), term(depth), other)
        if k <= 1:
            op = rng.choice(["fp.lt", "fp.leq", "fp.gt", "fp.geq", "fp.eq", "="])
            return "(%s %s %s)" % (op, term(depth), term(depth))
        if k == 2:
            op = rng.choice(["fp.isNaN", "fp.isInfinite", "fp.isZero", "fp.isSubnormal", "fp.isNormal",
                             "fp.isNegative", "fp.isPositive"])
            return "(%s %s)" % (op, term(depth))
        return "(not %s)" % pred(depth - 1) if depth > 0 else "(fp.isNaN %s)" % term(0)

    for _ in range(size):
        lines.append("(assert %s)" % pred(rng.randint(1, 3)))
    return lines


def main():
    family, size, fmt = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    lines = []
    if family in ("chain", "chainub"):
        names = ["x%d" % i for i in range(size + 1)]
        lines, _ = header("QF_FP", fmt, names)
        lines.append("(assert (and (fp.leq %s x0) (fp.leq x0 %s)))" % (lit(fmt, "1.0"), lit(fmt, "2.0")))
        lo, hi = 1.0, 2.0
        for i in range(size):
            c = rng.choice([1.5, 0.75, 1.25, 0.5, 2.0, 1.125])
            d = rng.choice([0.5, 1.0, 0.25, 2.0])
            lines.append("(assert (= x%d (fp.add RNE (fp.mul RNE x%d %s) %s)))" % (i + 1, i, lit(fmt, dec(c)), lit(fmt, dec(d))))
            lo, hi = lo * c + d, hi * c + d
        bound = (lo + 0.9 * (hi - lo)) if family == "chain" else hi * 1.01 + 1
        lines.append("(assert (fp.gt x%d %s))" % (size, lit(fmt, dec(bound))))
    elif family == "assoc":
        lines, _ = header("QF_FP", fmt, ["x", "y", "z"])
        for v in "xyz":
            lines.append("(assert (and (fp.leq %s %s) (fp.leq %s %s)))" % (lit(fmt, "1.0"), v, v, lit(fmt, dec(2.0 ** size))))
        lines.append("(assert (not (fp.eq (fp.add RNE (fp.add RNE x y) z) (fp.add RNE x (fp.add RNE y z)))))")
    elif family == "mulmono":
        lines, _ = header("QF_FP", fmt, ["x", "y", "c"])
        for v in "xy":
            lines.append("(assert (and (fp.leq %s %s) (fp.leq %s %s)))" % (lit(fmt, "1.0"), v, v, lit(fmt, dec(2.0 ** size))))
        lines.append("(assert (fp.gt c %s))" % lit(fmt, "0.0"))
        lines.append("(assert (fp.leq x y))")
        lines.append("(assert (fp.gt (fp.mul RNE x c) (fp.mul RNE y c)))")
    elif family == "roundtrip":
        names = ["a%d" % i for i in range(size + 1)]
        lines = ["(set-logic QF_FP)"] + ["(declare-fun %s () (_ FloatingPoint 8 24))" % n for n in names]
        lines.append("(assert (not (fp.isNaN a0)))")
        for i in range(size):
            lines.append("(assert (fp.eq a%d (fp.add RNE a%d %s)))" % (i + 1, i, "((_ to_fp 8 24) RNE 1.0)"))
        lines.append("(assert (not (= a%d ((_ to_fp 8 24) RNE ((_ to_fp 11 53) RNE a%d)))))" % (size, size))
    elif family == "intconv":
        e, s = FORMATS[fmt]
        w = min(size, s)
        lines = ["(set-logic QF_BVFP)", "(declare-fun b () (_ BitVec %d))" % w]
        lines.append("(assert (not (= b ((_ fp.to_sbv %d) RTZ ((_ to_fp %d %d) RNE b)))))" % (w, e, s))
    elif family == "cmpsum":
        names = ["v%d" % i for i in range(size)]
        lines, _ = header("QF_FP", fmt, names)
        for v in names:
            lines.append("(assert (and (fp.leq %s %s) (fp.leq %s %s)))" % ("(fp.neg %s)" % lit(fmt, "8.0"), v, v, lit(fmt, "8.0")))
        total = names[0]
        for v in names[1:]:
            total = "(fp.add RNE %s %s)" % (total, v)
        lines.append("(assert (and (fp.lt %s %s) (fp.lt %s %s)))" % (lit(fmt, "0.5"), total, total, lit(fmt, "0.75")))
        for a, b in zip(names, names[1:]):
            lines.append("(assert (fp.lt %s %s))" % (a, b))
    elif family == "bitsabs":
        e, s = FORMATS[fmt]
        w = e + s
        names = ["b%d" % i for i in range(size)]
        lines = ["(set-logic QF_BVFP)"] + ["(declare-fun %s () (_ BitVec %d))" % (n, w) for n in names]
        mask = "#x" + "7" + "f" * (w // 4 - 1)
        same = []
        for n in names:
            x = "((_ to_fp %d %d) %s)" % (e, s, n)
            lines.append("(assert (not (fp.isNaN %s)))" % x)
            same.append("(= (fp.abs %s) ((_ to_fp %d %d) (bvand %s %s)))" % (x, e, s, n, mask))
        lines.append("(assert (not (and %s)))" % " ".join(same) if len(same) > 1 else "(assert (not %s))" % same[0])
    elif family == "ubvtrip":
        e, s = FORMATS[fmt]
        lines = ["(set-logic QF_BVFP)", "(declare-fun b () (_ BitVec %d))" % size]
        lines.append("(assert (not (= b ((_ fp.to_ubv %d) RNE ((_ to_fp_unsigned %d %d) RNE b)))))" % (size, e, s))
    elif family in ("random", "randomreal"):
        lines = random_script(rng, size, fmt, family == "randomreal")
    else:
        sys.exit("unknown family " + family)
    lines.append("(check-sat)")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
