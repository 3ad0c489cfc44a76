// Constant folding of the bit-vector operators, with the SMT-LIB meaning at
// the edges (division by zero, shift amounts at or above the width).
#include "smt/simplify/simplifiers.h"

namespace drev::termsimpl {

namespace {

// Values of all arguments when every one is a numeral.
bool values2(const TermManager &tm, const Args &args, Number &a, Number &b)
{
    return numeral_value(tm, args[0], a) && numeral_value(tm, args[1], b);
}

const Term *boolean(const TermManager &tm, bool v) { return v ? tm.get_true_term() : tm.get_false_term(); }

Number neg_value(const Number &a, uint64_t w) { return a.is_zero() ? Number(0) : Number::pow2(w) - a; }

Number udiv_value(const Number &a, const Number &b, uint64_t w)
{
    if (b.is_zero()) {
        return bv_all_ones(w);
    }
    Number q, r;
    a.divmod(b, q, r);
    return q;
}

Number urem_value(const Number &a, const Number &b)
{
    if (b.is_zero()) {
        return a;
    }
    Number q, r;
    a.divmod(b, q, r);
    return r;
}

Number lshr_value(const Number &a, const Number &s, uint64_t w)
{
    if (!(s < Number(w))) {
        return Number(0);
    }
    std::int64_t k = 0;
    s.get_int64(k);
    return a >> static_cast<std::size_t>(k);
}

// Signed order of two encodings at width w: a < b (strict) or a <= b.
bool signed_less(const Number &a, const Number &b, uint64_t w, bool or_equal)
{
    bool sa = a.test_bit(w - 1), sb = b.test_bit(w - 1);
    if (sa != sb) {
        return sa;
    }
    return or_equal ? a <= b : a < b;
}

uint64_t width_of_first(const TermManager &tm, const Args &args) { return bv_width(tm, args[0]); }

Number rotate_left_value(const Number &a, uint64_t n, uint64_t w)
{
    n %= w;
    if (n == 0) {
        return a;
    }
    return bv_truncate(a << n, w) + (a >> (w - n));
}

} // namespace

#define BV_BINARY_FOLD(Class, recog, expr)                                                                             \
    const Term *Class::simplify(TermManager &tm, const Symbol *f, Args &args)                                          \
    {                                                                                                                  \
        uint64_t w = 0;                                                                                                \
        tm.recog(f, &w);                                                                                               \
        Number a, b;                                                                                                   \
        if (!values2(tm, args, a, b)) {                                                                                \
            return tm.intern_term(f, args);                                                                            \
        }                                                                                                              \
        return expr;                                                                                                   \
    }

BV_BINARY_FOLD(BVSubSimpl, is_bv_sub, tm.make_bv_number(bv_unsigned(a - b, w), w))
BV_BINARY_FOLD(BVMulSimpl, is_bv_mul, tm.make_bv_number(bv_truncate(a * b, w), w))
BV_BINARY_FOLD(BVUdivSimpl, is_bv_udiv, tm.make_bv_number(udiv_value(a, b, w), w))
BV_BINARY_FOLD(BVUremSimpl, is_bv_urem, b.is_zero() ? args[0] : tm.make_bv_number(urem_value(a, b), w))
BV_BINARY_FOLD(BVUltSimpl, is_bv_ult, boolean(tm, a < b))
BV_BINARY_FOLD(BVUleSimpl, is_bv_ule, boolean(tm, a <= b))
BV_BINARY_FOLD(BVCompSimpl, is_bv_comp, tm.make_bv_number(Number(a == b ? 1 : 0), 1))
BV_BINARY_FOLD(BVAndSimpl, is_bv_and, tm.make_bv_number(bv_and(a, b), w))
BV_BINARY_FOLD(BVOrSimpl, is_bv_or, tm.make_bv_number(bv_or(a, b), w))
BV_BINARY_FOLD(BVLslSimpl, is_bv_lshl,
               tm.make_bv_number(b < Number(w) ? bv_truncate(a << static_cast<std::size_t>(b.get_num().get_ui()), w)
                                               : Number(0),
                                 w))

#undef BV_BINARY_FOLD

namespace {

// A term as a multiple of another: c * s for (bvmul c s) or (bvmul s c)
// with c a numeral, 2^n * s for (bvlshl s n) with n a numeral below the
// width (the form multiplications by powers of two are rewritten to), 1 * t
// otherwise.
struct Multiple {
    const Term *term;
    Number times;
};

Multiple multiple_of(const TermManager &tm, const Term *t, uint64_t w)
{
    Number c;
    if (tm.is_bv_lshl(t->get_symbol()) && t->get_arity() == 2 && numeral_value(tm, t->get_arg(1), c) &&
        c < Number(w) && !is_numeral(tm, t->get_arg(0))) {
        std::int64_t n = 0;
        c.get_int64(n);
        return {t->get_arg(0), Number::pow2(static_cast<uint64_t>(n))};
    }
    if (tm.is_bv_mul(t->get_symbol()) && t->get_arity() == 2) {
        if (numeral_value(tm, t->get_arg(0), c) && !is_numeral(tm, t->get_arg(1))) {
            return {t->get_arg(1), c};
        }
        if (numeral_value(tm, t->get_arg(1), c) && !is_numeral(tm, t->get_arg(0))) {
            return {t->get_arg(0), c};
        }
    }
    return {t, Number(1)};
}

// a + b as one multiple of their common term, when they are multiples of
// one term; null otherwise.
const Term *add_multiples(TermManager &tm, const Term *a, const Term *b, uint64_t w)
{
    const Multiple x = multiple_of(tm, a, w), y = multiple_of(tm, b, w);
    if (x.term != y.term || is_numeral(tm, x.term)) {
        return nullptr;
    }
    const Number c = bv_truncate(x.times + y.times, w);
    if (c.is_zero()) {
        return tm.make_bv_number(Number(0), w);
    }
    return c == Number(1) ? x.term : tm.make_bv_mul(tm.make_bv_number(c, w), x.term);
}

} // namespace

// Besides folding numerals, a sum gathers the multiples of one term that
// meet in it, also one level down: (t + y) + y is t + 2 * y. A chain of n
// additions of one term to a word, which the bit-blaster otherwise turns
// into n adders (a gigabyte of clauses per 30,000 links of 32 bits), is
// then one sum and one multiplication by a constant, made of shifts and
// as many adders as the constant has set bits.
const Term *BVAddSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_bv_add(f, &w);
    Number a, b;
    if (values2(tm, args, a, b)) {
        return tm.make_bv_number(bv_truncate(a + b, w), w);
    }
    if (args.size() != 2) {
        return tm.intern_term(f, args);
    }
    if (const Term *m = add_multiples(tm, args[0], args[1], w)) {
        return m;
    }
    for (int side = 0; side < 2; ++side) {
        const Term *sum = args[side], *other = args[1 - side];
        if (!tm.is_bv_add(sum->get_symbol()) || sum->get_arity() != 2) {
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            if (const Term *m = add_multiples(tm, sum->get_arg(k), other, w)) {
                return tm.make_bv_add(sum->get_arg(1 - k), m);
            }
        }
    }
    return tm.intern_term(f, args);
}

// Besides folding numerals, an exclusive-or cancels a term it meets twice at
// the top: x ^ x is 0, x ^ (x ^ y) and (y ^ x) ^ x are y. The swap of two
// words with three exclusive-ors (u ^= v; v ^= u; u ^= v) leaves v and u
// as the terms they are, and a store of them back where they were read from
// is seen to change nothing.
const Term *BVXorSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_bv_xor(f, &w);
    Number a, b;
    if (values2(tm, args, a, b)) {
        return tm.make_bv_number(bv_xor(a, b), w);
    }
    if (args.size() != 2) {
        return tm.intern_term(f, args);
    }
    const Term *x = args[0], *y = args[1];
    if (x == y) {
        return tm.make_bv_number(Number(0), w);
    }
    for (int side = 0; side < 2; ++side) {
        const Term *other = side ? x : y, *inner = side ? y : x;
        if (inner->get_symbol() == f && inner->get_arity() == 2) {
            if (inner->get_arg(0) == other) return inner->get_arg(1);
            if (inner->get_arg(1) == other) return inner->get_arg(0);
        }
    }
    return tm.intern_term(f, args);
}

const Term *BVSltSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number a, b;
    if (!values2(tm, args, a, b)) {
        return tm.intern_term(f, args);
    }
    return boolean(tm, signed_less(a, b, width_of_first(tm, args), false));
}

const Term *BVSleSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number a, b;
    if (!values2(tm, args, a, b)) {
        return tm.intern_term(f, args);
    }
    return boolean(tm, signed_less(a, b, width_of_first(tm, args), true));
}

const Term *BVNegSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_bv_neg(f, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(neg_value(a, w), w);
}

const Term *BVNotSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_bv_not(f, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(bv_unsigned(-a - 1, w), w);
}

namespace {

// Both operands of a signed division as sign bits and magnitudes.
struct SignedOperands {
    uint64_t w = 0;
    bool sa = false, sb = false;
    Number ma, mb;

    bool read(const TermManager &tm, const Args &args)
    {
        Number a, b;
        if (!values2(tm, args, a, b)) {
            return false;
        }
        w = bv_width(tm, args[0]);
        sa = a.test_bit(w - 1);
        sb = b.test_bit(w - 1);
        ma = sa ? neg_value(a, w) : a;
        mb = sb ? neg_value(b, w) : b;
        return true;
    }
};

} // namespace

const Term *BVSdivSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    SignedOperands op;
    if (!op.read(tm, args)) {
        return tm.intern_term(f, args);
    }
    Number q = udiv_value(op.ma, op.mb, op.w);
    return tm.make_bv_number(op.sa != op.sb ? neg_value(q, op.w) : q, op.w);
}

const Term *BVSremSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    SignedOperands op;
    if (!op.read(tm, args)) {
        return tm.intern_term(f, args);
    }
    // The sign of the remainder follows the dividend.
    Number r = urem_value(op.ma, op.mb);
    return tm.make_bv_number(op.sa ? neg_value(r, op.w) : r, op.w);
}

const Term *BVLsrSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number a, b;
    if (!values2(tm, args, a, b)) {
        return tm.intern_term(f, args);
    }
    uint64_t w = width_of_first(tm, args);
    return tm.make_bv_number(lshr_value(a, b, w), w);
}

const Term *BVAsrSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_bv_ashr(f, &w);
    Number a, s;
    if (!values2(tm, args, a, s)) {
        return tm.intern_term(f, args);
    }
    Number v = lshr_value(a, s, w);
    if (a.test_bit(w - 1)) {
        uint64_t k = w;
        std::int64_t sk = 0;
        if (s < Number(w) && s.get_int64(sk)) {
            k = static_cast<uint64_t>(sk);
        }
        // Sign fill of the top k bits.
        v += Number::pow2(w) - Number::pow2(w - k);
    }
    return tm.make_bv_number(v, w);
}

const Term *BVRolSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t n = 0, w = 0;
    tm.is_bv_rol(f, &n, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        // A rotation by more than twice the width is reduced here at once:
        // the rewrite rule takes off one width per step, each step nested
        // in the creation of the next.
        if (w > 0 && n >= 2 * w) {
            return tm.make_bv_rotate_left(n % w, args[0]);
        }
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(rotate_left_value(a, n, w), w);
}

const Term *BVRorSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t n = 0, w = 0;
    tm.is_bv_ror(f, &n, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        // A rotation by more than twice the width is reduced here at once:
        // the rewrite rule takes off one width per step, each step nested
        // in the creation of the next.
        if (w > 0 && n >= 2 * w) {
            return tm.make_bv_rotate_right(n % w, args[0]);
        }
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(rotate_left_value(a, w - n % w, w), w);
}

const Term *BVConcatSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w1 = 0, w2 = 0;
    tm.is_bv_concat(f, &w1, &w2);
    Number a, b;
    if (!values2(tm, args, a, b)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number((a << w2) + b, w1 + w2);
}

const Term *BVSelectSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t msb = 0, lsb = 0, w = 0;
    tm.is_bv_extract(f, &msb, &lsb, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(bv_truncate(a >> lsb, msb - lsb + 1), msb - lsb + 1);
}

const Term *BVZextSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t n = 0, w = 0;
    tm.is_bv_zext(f, &n, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(a, w + n);
}

const Term *BVSextSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t n = 0, w = 0;
    tm.is_bv_sext(f, &n, &w);
    Number a;
    if (!numeral_value(tm, args[0], a)) {
        return tm.intern_term(f, args);
    }
    uint64_t aw = bv_width(tm, args[0]);
    if (n > 0 && a.test_bit(aw - 1)) {
        a += (Number::pow2(n) - 1) * Number::pow2(aw);
    }
    return tm.make_bv_number(a, aw + n);
}

} // namespace drev::termsimpl
