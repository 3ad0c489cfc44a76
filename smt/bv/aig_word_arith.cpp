// Arithmetic circuits of the AIG word clausifier: ripple-carry addition,
// two's-complement negation, shift-and-add multiplication and restoring
// division, with SMT-LIB semantics (division by zero included).
#include "smt/bv/aig_word_clausifier.h"

#include "smt/utils/number.h"

namespace drev::bv {

// The sum is a xor b xor c; the carry is (a AND b) OR ((a xor b) AND c), with the OR spelled as a
// complemented AND. With a = b = 1 and c = 0, x is 0, so carry is 1 and sum is 0. c is taken by
// value, which lets word_add pass one variable as both carry in and carry out: sum still reads the
// old carry after carry has been overwritten.
void AigWordClausifier::full_adder(AigLiteral a, AigLiteral b, AigLiteral c, AigLiteral &sum, AigLiteral &carry)
{
    if (log_visible(3)) {
        debug_log(3) << "full adder " << endl;
    }
    const AigLiteral x = aig_not(iff(a, b));
    carry = aig_not(aig_.make_and(aig_not(aig_.make_and(a, b)), aig_not(aig_.make_and(x, c))));
    sum = aig_not(iff(x, c));
}

// Ripple-carry from bit 0 upwards. The carry out of the top bit is dropped, so the result is
// modulo 2^w: 15 + 1 in four bits gives 0. The width is that of a, and b must have at least as
// many bits. The caller owns the returned vector and either stores or recycles it.
BitVector *AigWordClausifier::word_add(const BitVector &a, const BitVector &b)
{
    if (log_visible(3)) {
        debug_log(3) << "word_add " << endl;
    }
    BitVector *r = new_bits(a.size());
    AigLiteral carry = aig_.false_literal();
    for (std::size_t i = 0; i < a.size(); ++i) {
        full_adder(a[i], b[i], carry, (*r)[i], carry);
    }
    if (log_visible(4)) {
        debug_log(4) << print_bits(a) << " + " << print_bits(b) << " = " << print_bits(*r) << endl;
    }
    return r;
}

// Computes NOT x + 1. In four bits 3 (0011) becomes 1100 + 1 = 1101, which is -3; 0 and the
// smallest value (1000) map to themselves because the last carry is dropped.
BitVector *AigWordClausifier::word_neg(const BitVector &x)
{
    if (log_visible(3)) {
        debug_log(3) << "word_neg " << endl;
    }
    BitVector *t = new_bits(x.size());
    BitVector *one = new_bits(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        (*t)[i] = aig_not(x[i]);
        (*one)[i] = i == 0 ? aig_.true_literal() : aig_.false_literal();
    }
    BitVector *r = word_add(*t, *one);
    recycle_bits(t);
    recycle_bits(one);
    return r;
}

// Schoolbook multiplication: row k is a shifted left by k and masked by b[k], and the rows are
// summed into acc. Rows are cut at w bits, so the product is modulo 2^w. With w = 3, 3 * 5 adds 3
// (k = 0), 0 (k = 1) and 12 mod 8 = 4 (k = 2), giving 7 = 15 mod 8.
BitVector *AigWordClausifier::word_mul_generic(const Term *t)
{
    trace_hook("word mul generic ", t);
    const BitVector &a = bits_of(t->get_arg(0)), &b = bits_of(t->get_arg(1));
    const std::size_t w = width_of(t);
    BitVector *acc = new_bits(w);
    for (std::size_t i = 0; i < w; ++i) {
        (*acc)[i] = aig_.make_and(a[i], b[0]);
    }
    for (std::size_t k = 1; k < w; ++k) {
        BitVector *p = new_bits(w);
        for (std::size_t j = 0; j < w; ++j) {
            (*p)[j] = j < k ? aig_.false_literal() : aig_.make_and(b[k], a[j - k]);
        }
        // word_add returns a new vector, so the old accumulator and the row can go back once the
        // sum exists.
        BitVector *next = word_add(*acc, *p);
        recycle_bits(acc);
        recycle_bits(p);
        acc = next;
    }
    return acc;
}

// Expects the numeral as argument 0, as hook_bv_mul has checked. Just the set bits of the numeral
// cost an adder, and bit 0 costs none, since acc starts as a copy of x.
BitVector *AigWordClausifier::word_mul_by_const(const Term *t)
{
    trace_hook("word mul by c ", t);
    Number c;
    tm_.get_number(t->get_arg(0)->get_symbol(), &c);
    const BitVector &x = bits_of(t->get_arg(1));
    const std::size_t w = x.size();
    BitVector *acc = new_bits(w);
    for (auto &bit : *acc) {
        bit = aig_.false_literal();
    }
    if (c.is_zero()) {
        return acc;
    }
    if (c.test_bit(0)) {
        *acc = x;
        c.set_bit(0, false);
    }
    // Bits of the numeral at or above the width contribute nothing modulo
    // 2^w; the loop stops at the width.
    for (std::size_t k = 1; k < w && !c.is_zero(); ++k) {
        if (!c.test_bit(k)) {
            continue;
        }
        BitVector *s = new_bits(w);
        for (std::size_t j = 0; j < w; ++j) {
            (*s)[j] = j < k ? aig_.false_literal() : x[j - k];
        }
        BitVector *next = word_add(*acc, *s);
        recycle_bits(acc);
        recycle_bits(s);
        acc = next;
        c.set_bit(k, false);
    }
    return acc;
}

// Restoring division, one quotient bit per stage from the top. For 7 / 2 in three bits the
// remainder goes 1 (2 does not fit), 3 - 2 = 1, 3 - 2 = 1, so q = 011 and r = 1. With b = 0 the
// comparison holds at each stage and 0 is subtracted, which yields q all ones and r = a, as
// SMT-LIB asks. r is cleared first and b is read at each stage, so r must not share storage with a
// or b, nor q with b.
void AigWordClausifier::word_udiv(const BitVector &a, const BitVector &b, BitVector &q, BitVector &r)
{
    if (log_visible(3)) {
        debug_log(3) << "word_udiv " << endl;
    }
    if (log_visible(4)) {
        debug_log(4) << print_bits(a) << " /u " << print_bits(b) << endl;
    }
    const std::size_t w = a.size();
    for (auto &bit : r) {
        bit = aig_.false_literal();
    }
    for (std::size_t i = w; i-- > 0;) {
        if (log_visible(4)) {
            debug_log(4) << "stage = " << static_cast<std::uint64_t>(i) << endl;
            debug_log(4) << "   quotient (before) = " << print_bits(q) << endl;
            debug_log(4) << "   remainder (before) = " << print_bits(r) << endl;
        }
        // Moves from the top down so that each bit takes its neighbour's old value. The bit
        // shifted out is 0 in value: before stage i the remainder is at most the number formed by
        // the w - 1 - i dividend bits already taken in.
        for (std::size_t j = w; j-- > 1;) {
            r[j] = r[j - 1];
        }
        r[0] = a[i];
        BitVector *ge = word_ule(b, r);
        const AigLiteral g = (*ge)[0];
        recycle_bits(ge);
        q[i] = g;
        // Subtracts b AND g, that is b where it fits and 0 where it does not. The circuit is the
        // same in both cases, as g is a literal whose value is not known here.
        BitVector *mask = new_bits(w);
        for (auto &bit : *mask) {
            bit = g;
        }
        word_and(b, *mask, *mask);
        BitVector *neg = word_neg(*mask);
        BitVector *diff = word_add(r, *neg);
        r = *diff;
        recycle_bits(mask);
        recycle_bits(neg);
        recycle_bits(diff);
        if (log_visible(4)) {
            debug_log(4) << "   quotient (after) = " << print_bits(q) << endl;
            debug_log(4) << "   remainder (after) = " << print_bits(r) << endl;
        }
    }
}

// Divides the magnitudes and then repairs the signs: the quotient is negated when the signs
// differ, the remainder when the dividend is negative. In four bits -7 / 2 divides 7 by 2 and
// gives q = -3, r = -1. For b = 0 this yields q = -1 for a non-negative a, q = 1 for a negative
// one, and r = a. The width must be at least 1, since the sign is read at w - 1.
void AigWordClausifier::word_sdiv(const BitVector &a, const BitVector &b, BitVector &q, BitVector &r)
{
    if (log_visible(3)) {
        debug_log(3) << "word_sdiv simple " << endl;
    }
    const std::size_t w = a.size();
    const AigLiteral sa = a[w - 1], sb = b[w - 1];
    BitVector *na = word_neg(a), *nb = word_neg(b);
    BitVector *ma = new_bits(w), *mb = new_bits(w);
    // The magnitude of the smallest value is its own bit pattern, read as unsigned by word_udiv:
    // in four bits -8 / -1 divides 8 by 1, and the quotient 1000 wraps to -8.
    for (std::size_t i = 0; i < w; ++i) {
        (*ma)[i] = make_ite(sa, (*na)[i], a[i]);
        (*mb)[i] = make_ite(sb, (*nb)[i], b[i]);
    }
    word_udiv(*ma, *mb, q, r);
    recycle_bits(ma);
    recycle_bits(mb);
    recycle_bits(na);
    recycle_bits(nb);
    BitVector *nr = word_neg(r);
    for (std::size_t i = 0; i < w; ++i) {
        r[i] = make_ite(sa, (*nr)[i], r[i]);
    }
    recycle_bits(nr);
    BitVector *nq = word_neg(q);
    const AigLiteral differ = aig_not(iff(sa, sb));
    for (std::size_t i = 0; i < w; ++i) {
        q[i] = make_ite(differ, (*nq)[i], q[i]);
    }
    recycle_bits(nq);
    if (log_visible(4)) {
        debug_log(4) << "Final signed quotient = " << print_bits(q) << endl;
        debug_log(4) << "Final signed remainder = " << print_bits(r) << endl;
    }
}

void AigWordClausifier::hook_bv_neg(const Term *t)
{
    trace_hook("word_neg ", t);
    store_bits(t, word_neg(bits_of(t->get_arg(0))));
}

void AigWordClausifier::hook_bv_add(const Term *t)
{
    trace_hook("word_add ", t);
    store_bits(t, word_add(bits_of(t->get_arg(0)), bits_of(t->get_arg(1))));
}

// a - b is built as a + (-b); in four bits 2 - 5 is 2 + 11 = 13, the pattern of -3. The negated
// operand is an intermediate without a term of its own, so it is recycled instead of stored.
void AigWordClausifier::hook_bv_sub(const Term *t)
{
    trace_hook("word_sub ", t);
    BitVector *nb = word_neg(bits_of(t->get_arg(1)));
    store_bits(t, word_add(bits_of(t->get_arg(0)), *nb));
    recycle_bits(nb);
}

// Looks for a numeral in argument 0 alone; a product with its numeral in argument 1 takes the
// generic circuit.
void AigWordClausifier::hook_bv_mul(const Term *t)
{
    trace_hook("word_mul ", t);
    const bool by_const = tm_.get_number(t->get_arg(0)->get_symbol(), nullptr);
    store_bits(t, by_const ? word_mul_by_const(t) : word_mul_generic(t));
}

// The four division hooks: divide, keep one part, give the other back.
void AigWordClausifier::hook_division(const Term *t, const char *text, bool is_signed, bool keep_quotient)
{
    trace_hook(text, t);
    const BitVector &a = bits_of(t->get_arg(0)), &b = bits_of(t->get_arg(1));
    BitVector *q = new_bits(a.size()), *r = new_bits(a.size());
    if (is_signed) {
        word_sdiv(a, b, *q, *r);
    } else {
        word_udiv(a, b, *q, *r);
    }
    // The stored vector now belongs to the cache and must not be recycled as well. The other half
    // is not remembered, so a quotient and a remainder over the same operands each run the
    // division.
    store_bits(t, keep_quotient ? q : r);
    recycle_bits(keep_quotient ? r : q);
}

void AigWordClausifier::hook_bv_udiv(const Term *t) { hook_division(t, "word_udiv ", false, true); }
void AigWordClausifier::hook_bv_urem(const Term *t) { hook_division(t, "word_urem ", false, false); }
void AigWordClausifier::hook_bv_sdiv(const Term *t) { hook_division(t, "word_sdiv ", true, true); }
void AigWordClausifier::hook_bv_srem(const Term *t) { hook_division(t, "word_srem ", true, false); }

} // namespace drev::bv
