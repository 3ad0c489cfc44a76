// Bitwise, structural, shift, rotation, comparison and Boolean circuits of
// the AIG word clausifier.
#include "smt/bv/aig_word_clausifier.h"

#include "smt/utils/number.h"

namespace drev::bv {

namespace {
// Selects the gate word_bitwise builds for each bit. The values travel as a plain int, because the
// header declares that parameter without knowing this file-local type.
enum BitwiseOp { op_not, op_and, op_or, op_xor };
}

// Fills a vector the caller supplies instead of taking one from the pool, so o must already hold
// at least a.size() entries and b must be no shorter than a. Position i is written only after a[i]
// and b[i] are read, so o may be one of the operands, though the level-4 line then prints the
// result in that operand's place.
BitVector &AigWordClausifier::word_and(const BitVector &a, const BitVector &b, BitVector &o)
{
    if (log_visible(3)) {
        debug_log(3) << "word_and " << endl;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        o[i] = aig_.make_and(a[i], b[i]);
    }
    if (log_visible(4)) {
        debug_log(4) << print_bits(a) << " & " << print_bits(b) << " = " << print_bits(o) << endl;
    }
    return o;
}

// Chains one AND per bit onto the constant true, so two empty words compare equal. The one-bit
// result is a pool vector the caller must store or recycle. convert_equality relies on the shape
// built here, so a change to the chain has to be checked against it.
BitVector *AigWordClausifier::word_equal(const BitVector &a, const BitVector &b)
{
    BitVector *r = new_bits(1);
    AigLiteral e = aig_.true_literal();
    for (std::size_t i = 0; i < a.size(); ++i) {
        e = aig_.make_and(e, iff(a[i], b[i]));
    }
    (*r)[0] = e;
    return r;
}

// Least significant bit first: where a_i and b_i differ the result so far is
// replaced by b_i, so the most significant differing bit decides.
BitVector *AigWordClausifier::word_compare(const BitVector &a, const BitVector &b, bool or_equal)
{
    // The seed is the answer for equal words, since no differing bit ever replaces it: true for
    // <=, false for <.
    AigLiteral c = or_equal ? aig_.true_literal() : aig_.false_literal();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // For a = 01 and b = 10, bit 0 differs and sets c to b's 0, then bit 1 differs and sets c
        // to b's 1, giving 1 < 2.
        c = make_ite(iff(a[i], b[i]), c, b[i]);
    }
    BitVector *r = new_bits(1);
    (*r)[0] = c;
    return r;
}

BitVector *AigWordClausifier::word_ule(const BitVector &a, const BitVector &b)
{
    if (log_visible(3)) {
        debug_log(3) << "word_ule " << endl;
    }
    if (log_visible(4)) {
        debug_log(4) << print_bits(a) << " <=u " << print_bits(b) << endl;
    }
    return word_compare(a, b, true);
}

BitVector *AigWordClausifier::word_ult(const BitVector &a, const BitVector &b)
{
    if (log_visible(3)) {
        debug_log(3) << "wordt ult " << endl;
    }
    if (log_visible(4)) {
        debug_log(4) << print_bits(a) << " < " << print_bits(b) << endl;
    }
    return word_compare(a, b, false);
}

// Barrel shifter: stage i moves the word by 2^i places when s[i] is set, and the stages add up to
// the full amount. An amount of w or more leaves only zeros. Every bit of s takes part, including
// those worth more than the width.
BitVector *AigWordClausifier::word_shl_var(const BitVector &x, const BitVector &s)
{
    const std::size_t w = x.size();
    BitVector *r = copy_bits(x);
    bool saturated = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Once 2^i reaches the width, this and all later stages clear the whole word. With w = 8,
        // bits 0 to 2 of s shift by 1, 2 and 4, and bit 3 onwards saturates. Testing i >= 63 first
        // keeps the 64-bit shift within its defined range.
        saturated = saturated || i >= 63 || (std::uint64_t(1) << i) >= w;
        const std::size_t d = saturated ? w : std::size_t(1) << i;
        // Going downwards lets the stage work in place: position j reads j - d, which must still
        // hold the previous stage's value.
        for (std::size_t j = w; j-- > 0;) {
            const AigLiteral shifted = (saturated || j < d) ? aig_.false_literal() : (*r)[j - d];
            (*r)[j] = make_ite(s[i], shifted, (*r)[j]);
        }
    }
    return r;
}

// The mirror image of word_shl_var, with vacated positions taking the sign bit or zero. For the
// 4-bit arithmetic shift of 1000 by 3, stage 0 gives 1100 and stage 1 gives 1111, which is -8 >> 3
// = -1. The arithmetic form needs at least one bit in x.
BitVector *AigWordClausifier::word_shr_var(const BitVector &x, const BitVector &s, bool arithmetic)
{
    const std::size_t w = x.size();
    const AigLiteral fill = arithmetic ? x[w - 1] : aig_.false_literal();
    BitVector *r = copy_bits(x);
    bool saturated = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        saturated = saturated || i >= 63 || (std::uint64_t(1) << i) >= w;
        const std::size_t d = saturated ? w : std::size_t(1) << i;
        // Upwards here, because position j reads the higher position j + d, which this stage must
        // not have overwritten yet.
        for (std::size_t j = 0; j < w; ++j) {
            const AigLiteral shifted = (saturated || j + d >= w) ? fill : (*r)[j + d];
            (*r)[j] = make_ite(s[i], shifted, (*r)[j]);
        }
    }
    return r;
}

// A constant amount only rewires the operand's literals and adds no gates; any other amount goes
// through the barrel shifter.
BitVector *AigWordClausifier::word_shift_right(const Term *t, bool arithmetic)
{
    trace_hook("word_sr ", t);
    const BitVector &x = bits_of(t->get_arg(0));
    const std::size_t w = x.size();
    Number c;
    if (!tm_.get_number(t->get_arg(1)->get_symbol(), &c)) {
        return word_shr_var(x, bits_of(t->get_arg(1)), arithmetic);
    }
    const AigLiteral fill = arithmetic ? x[w - 1] : aig_.false_literal();
    BitVector *r = new_bits(w);
    // The comparison is made on the Number, so only an amount below the width is converted to 64
    // bits. When all is set, k stays 0 and the loop never uses it.
    const bool all = c >= Number(static_cast<long>(w));
    std::int64_t k = 0;
    if (!all) {
        c.get_int64(k);
    }
    // With w = 8 and k = 3, r[0] is x[3], r[4] is x[7], and r[5] to r[7] are the fill.
    for (std::size_t i = 0; i < w; ++i) {
        (*r)[i] = (all || i + static_cast<std::size_t>(k) >= w) ? fill : x[i + static_cast<std::size_t>(k)];
    }
    return r;
}

BitVector *AigWordClausifier::word_rotate(const Term *t, bool left)
{
    std::uint64_t amount = 0, w = 0;
    if (left) {
        tm_.is_bv_rol(t->get_symbol(), &amount, &w);
    } else {
        tm_.is_bv_ror(t->get_symbol(), &amount, &w);
    }
    const BitVector &x = bits_of(t->get_arg(0));
    // The operand's real length replaces the width read from the symbol, so the indices below stay
    // inside x.
    w = x.size();
    // The amount is reduced modulo the width, as SMT-LIB defines rotation.
    const std::uint64_t k = w == 0 ? 0 : amount % w;
    BitVector *r = new_bits(w);
    // Adding w before subtracting k keeps the unsigned index from wrapping below zero. For w = 8
    // and a left rotation by 3, r[0] is x[5] and r[3] is x[0].
    for (std::uint64_t i = 0; i < w; ++i) {
        (*r)[i] = left ? x[(i + w - k) % w] : x[(i + k) % w];
    }
    return r;
}

// Words with equal sign bits order the same way signed and unsigned, so the unsigned result
// stands. With different signs, a is smaller exactly when it is the negative one, so its sign bit
// is the answer. For 4 bits, 1111 against 0001 is false unsigned (15 < 1) but true signed (-1 <
// 1). Both words need at least one bit.
BitVector *AigWordClausifier::word_signed_compare(const Term *t, bool or_equal)
{
    const BitVector &a = bits_of(t->get_arg(0)), &b = bits_of(t->get_arg(1));
    BitVector *u = or_equal ? word_ule(a, b) : word_ult(a, b);
    const AigLiteral sa = a[a.size() - 1], sb = b[b.size() - 1];
    (*u)[0] = make_ite(iff(sa, sb), (*u)[0], sa);
    return u;
}

BitVector *AigWordClausifier::word_bitwise(const Term *t, int op)
{
    const BitVector &a = bits_of(t->get_arg(0));
    // Negation has a single argument, so the second one is looked up only for the binary
    // operations.
    const BitVector *b = op == op_not ? nullptr : &bits_of(t->get_arg(1));
    BitVector *r = new_bits(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        switch (op) {
        case op_not:
            (*r)[i] = aig_not(a[i]);
            break;
        case op_and:
            (*r)[i] = aig_.make_and(a[i], (*b)[i]);
            break;
        // The graph has only AND nodes and negated literals, so OR is built by De Morgan's law.
        case op_or:
            (*r)[i] = aig_not(aig_.make_and(aig_not(a[i]), aig_not((*b)[i])));
            break;
        // Exclusive or, the one operation left, is the negated equivalence of the two bits.
        default:
            (*r)[i] = aig_not(iff(a[i], (*b)[i]));
            break;
        }
    }
    return r;
}

// ---- Boolean connectives over one-bit vectors ----

void AigWordClausifier::hook_not(const Term *t)
{
    // A Boolean term is held as a one-bit vector, so this hook and the three after it touch only
    // index 0.
    BitVector *r = new_bits(1);
    (*r)[0] = aig_not(bits_of(t->get_arg(0))[0]);
    store_bits(t, r);
}

// Only arguments 0 and 1 are read, so a conjunction has to arrive here in binary form; hook_or and
// hook_iff expect the same.
void AigWordClausifier::hook_and(const Term *t)
{
    BitVector *r = new_bits(1);
    (*r)[0] = aig_.make_and(bits_of(t->get_arg(0))[0], bits_of(t->get_arg(1))[0]);
    store_bits(t, r);
}

void AigWordClausifier::hook_or(const Term *t)
{
    BitVector *r = new_bits(1);
    (*r)[0] = aig_not(aig_.make_and(aig_not(bits_of(t->get_arg(0))[0]), aig_not(bits_of(t->get_arg(1))[0])));
    store_bits(t, r);
}

void AigWordClausifier::hook_iff(const Term *t)
{
    BitVector *r = new_bits(1);
    (*r)[0] = iff(bits_of(t->get_arg(0))[0], bits_of(t->get_arg(1))[0]);
    store_bits(t, r);
}

// ---- words ----

void AigWordClausifier::hook_bv_comp(const Term *t)
{
    trace_hook("word equal ", t);
    // The one-bit vector from word_equal already has the form of the term's value, so it is stored
    // unchanged.
    store_bits(t, word_equal(bits_of(t->get_arg(0)), bits_of(t->get_arg(1))));
}

void AigWordClausifier::hook_bv_concat(const Term *t)
{
    trace_hook("word_concat ", t);
    const BitVector &hi = bits_of(t->get_arg(0)), &lo = bits_of(t->get_arg(1));
    // Starts empty and appends the low part first, because bit 0 comes first while argument 0 is
    // the high part. Concatenating 10 with 01 stores 1, 0, 0, 1 from bit 0 up, which reads 1001.
    BitVector *r = new_bits(0);
    r->insert(r->end(), lo.begin(), lo.end());
    r->insert(r->end(), hi.begin(), hi.end());
    store_bits(t, r);
}

void AigWordClausifier::hook_bv_extract(const Term *t)
{
    trace_hook("word_sel ", t);
    std::uint64_t msb = 0, lsb = 0;
    tm_.is_bv_extract(t->get_symbol(), &msb, &lsb);
    const BitVector &x = bits_of(t->get_arg(0));
    // Both bounds are inclusive: msb = 5 and lsb = 2 give four bits, from x[2] to x[5]. The
    // literals are shared with the operand, so no gates are added.
    BitVector *r = new_bits(msb - lsb + 1);
    for (std::uint64_t i = lsb; i <= msb; ++i) {
        (*r)[i - lsb] = x[i];
    }
    store_bits(t, r);
}

void AigWordClausifier::hook_bv_not(const Term *t)
{
    trace_hook("word_not ", t);
    store_bits(t, word_bitwise(t, op_not));
}

void AigWordClausifier::hook_bv_and(const Term *t)
{
    trace_hook("word_and ", t);
    store_bits(t, word_bitwise(t, op_and));
}

void AigWordClausifier::hook_bv_or(const Term *t)
{
    trace_hook("word_or ", t);
    store_bits(t, word_bitwise(t, op_or));
}

void AigWordClausifier::hook_bv_xor(const Term *t)
{
    trace_hook("word_xor ", t);
    store_bits(t, word_bitwise(t, op_xor));
}

void AigWordClausifier::hook_bv_ult(const Term *t)
{
    trace_hook("word ult ", t);
    store_bits(t, word_ult(bits_of(t->get_arg(0)), bits_of(t->get_arg(1))));
}

void AigWordClausifier::hook_bv_ule(const Term *t)
{
    trace_hook("word_ule ", t);
    if (log_visible(4)) {
        debug_log(4) << term_head_to_string(t) << endl;
    }
    store_bits(t, word_ule(bits_of(t->get_arg(0)), bits_of(t->get_arg(1))));
}

void AigWordClausifier::hook_bv_slt(const Term *t)
{
    trace_hook("word_slt ", t);
    if (log_visible(4)) {
        debug_log(4) << term_head_to_string(t) << endl;
        debug_log(4) << print_bits(bits_of(t->get_arg(0))) << " <s " << print_bits(bits_of(t->get_arg(1))) << endl;
    }
    store_bits(t, word_signed_compare(t, false));
}

void AigWordClausifier::hook_bv_sle(const Term *t)
{
    trace_hook("word_sle ", t);
    store_bits(t, word_signed_compare(t, true));
}

void AigWordClausifier::hook_bv_lshl(const Term *t)
{
    trace_hook("word_lsl", t);
    const BitVector &x = bits_of(t->get_arg(0));
    const std::size_t w = x.size();
    Number c;
    if (!tm_.get_number(t->get_arg(1)->get_symbol(), &c)) {
        store_bits(t, word_shl_var(x, bits_of(t->get_arg(1))));
        return;
    }
    BitVector *r = new_bits(w);
    const bool all = c >= Number(static_cast<long>(w));
    std::int64_t k = 0;
    if (!all) {
        c.get_int64(k);
    }
    // With w = 8 and k = 3, r[0] to r[2] are false and r[3] is x[0].
    for (std::size_t i = 0; i < w; ++i) {
        (*r)[i] = (all || i < static_cast<std::size_t>(k)) ? aig_.false_literal() : x[i - static_cast<std::size_t>(k)];
    }
    store_bits(t, r);
}

void AigWordClausifier::hook_bv_lshr(const Term *t)
{
    trace_hook("word_lsr", t);
    store_bits(t, word_shift_right(t, false));
}

void AigWordClausifier::hook_bv_ashr(const Term *t)
{
    trace_hook("word_asr ", t);
    store_bits(t, word_shift_right(t, true));
}

void AigWordClausifier::hook_bv_rol(const Term *t)
{
    trace_hook("word_rol:", t);
    store_bits(t, word_rotate(t, true));
}

void AigWordClausifier::hook_bv_ror(const Term *t)
{
    trace_hook("word_ror ", t);
    store_bits(t, word_rotate(t, false));
}

void AigWordClausifier::hook_bv_zext(const Term *t)
{
    trace_hook("word_zext ", t);
    BitVector *r = copy_bits(bits_of(t->get_arg(0)));
    // Growing the vector appends at its most significant end, so the value is unchanged. The
    // result width must not be below the operand's, or resize would drop high bits.
    r->resize(width_of(t), aig_.false_literal());
    store_bits(t, r);
}

void AigWordClausifier::hook_bv_sext(const Term *t)
{
    trace_hook("word_sext ", t);
    const BitVector &x = bits_of(t->get_arg(0));
    BitVector *r = copy_bits(x);
    // The last element is the sign bit, so 1010 widened to 8 bits becomes 11111010. The operand
    // must not be empty.
    r->resize(width_of(t), x.back());
    store_bits(t, r);
}

} // namespace drev::bv
