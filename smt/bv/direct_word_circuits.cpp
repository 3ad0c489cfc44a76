// Word-level circuits of the direct word clausifier: bitwise logic,
// equality and comparators (which can define a given target literal),
// shifts, rotations, structure, and arithmetic over one constant-folding
// ripple-carry adder.
#include "smt/bv/direct_word_clausifier.h"

#include "smt/utils/number.h"

namespace drev::bv {

namespace {
// The two constants are each other's negation, so writing -a stays right in the circuits below
// even when a is T or F.
constexpr int T = 1;
constexpr int F = -1;

} // namespace

// Reads a[i] and b[i] before writing out[i] and touches no other index in that step, so out may be
// the same word as an input; word_udiv_urem relies on this to mask a word in place. Both b and out
// must be at least as long as a.
WordClausifier::Bits &WordClausifier::word_and(ClauseSink &sink, Bits &out, const Bits &a, const Bits &b)
{
    trace("word_and ");
    for (std::size_t i = 0; i < a.size(); ++i) {
        out[i] = bit_and(sink, a[i], b[i]);
    }
    if (log_visible(4)) {
        debug_log(4) << bits_text(a) << " & " << bits_text(b) << " = " << bits_text(out) << endl;
    }
    return out;
}

// Walks up from bit 0 with e meaning that the bits so far agree; an empty word gives T. The
// clauses define target only if the last pair is two variables that are neither equal nor
// opposite. With x = [a, T] and y = [b, c], bit 1 goes through bit_and and target stays undefined,
// so a caller must compare the returned literal with target and tie the two if they differ.
int WordClausifier::word_equal(ClauseSink &sink, const Bits &x, const Bits &y, int target)
{
    trace("word equal ");
    int e = T;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int a = x[i], b = y[i];
        if (a == T) {
            e = bit_and(sink, b, e);
        } else if (a == F) {
            e = bit_and(sink, -b, e);
        } else if (b == T) {
            e = bit_and(sink, a, e);
        } else if (b == F) {
            e = bit_and(sink, -a, e);
        } else if (b == a) {
            // unchanged
        } else if (b == -a) {
            e = F;
        } else {
            // Here u stands for e ∧ (a ↔ b). The first two clauses make u imply a ↔ b, the others
            // give the rest of the equivalence. At bit 0 e is still T, so the clauses can leave it
            // out.
            const int u = (i + 1 == n && target != 0) ? target : sink.new_variable();
            sink.add_three_literal_clause(-a, b, -u);
            sink.add_three_literal_clause(a, -b, -u);
            if (i == 0) {
                sink.add_three_literal_clause(-a, -b, u);
                sink.add_three_literal_clause(a, b, u);
            } else {
                sink.add_two_literal_clause(e, -u);
                sink.add_four_literal_clause(-a, -b, -e, u);
                sink.add_four_literal_clause(a, b, -e, u);
            }
            e = u;
        }
    }
    return e;
}

// Scans from the least significant bit up, so a higher pair overrides the verdict v of the lower
// ones: where the bits differ, y's bit decides, and where they agree, v is kept. For x = 2 and y =
// 1 in two bits, bit 0 gives T (0 < 1) and bit 1 turns it into F (1 > 0). The clauses define
// target only if both top bits are variables. The one-bit result is the caller's to store or
// recycle.
WordClausifier::Bits *WordClausifier::word_ult_target(ClauseSink &sink, const Bits &x, const Bits &y, int target)
{
    trace("wordt ult ");
    if (log_visible(4)) {
        debug_log(4) << bits_text(x) << " < " << bits_text(y) << endl;
    }
    // With no bits compared the words are equal, hence not less; this start value makes equal
    // words end in F.
    int v = F;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int a = x[i], b = y[i];
        int u;
        // The constant cases are the rule u = (a ↔ b) ? v : b with one bit fixed: for a = F it
        // shrinks to b ? T : v.
        if (a == F) {
            u = bit_ite(sink, b, T, v);
        } else if (a == T) {
            u = bit_ite(sink, b, v, F);
        } else if (b == F) {
            u = bit_ite(sink, -a, v, F);
        } else if (b == T) {
            u = bit_ite(sink, a, v, T);
        } else {
            u = (i + 1 == n && target != 0) ? target : sink.new_variable();
            // The four-literal clauses copy v to u when a and b agree; the three-literal ones set
            // u to b when they differ.
            sink.add_four_literal_clause(a, b, v, -u);
            sink.add_four_literal_clause(a, b, -v, u);
            sink.add_three_literal_clause(a, -b, u);
            sink.add_three_literal_clause(-a, b, -u);
            sink.add_four_literal_clause(-a, -b, v, -u);
            sink.add_four_literal_clause(-a, -b, -v, u);
        }
        if (log_visible(4)) {
            // In this log line w is the verdict coming in from the lower bits and v the one going
            // out.
            debug_log(4) << "i = " << static_cast<std::uint64_t>(i) << " x = " << a << " y = " << b << " w = " << v
                         << " v = " << u << endl;
        }
        v = u;
    }
    Bits *r = new_bits(1);
    (*r)[0] = v;
    return r;
}

WordClausifier::Bits *WordClausifier::word_ule(ClauseSink &sink, const Bits &x, const Bits &y, int target)
{
    trace("word_ule ");
    if (log_visible(4)) {
        debug_log(4) << bits_text(x) << " <=u " << bits_text(y) << endl;
    }
    // Starting from T instead of F is what separates this scan from the strict one: equal words
    // keep the start value to the end.
    int v = T;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int a = x[i], b = y[i];
        int u;
        // When a is T, x stays at or below y only if b is set too and the lower bits agree to it;
        // when a is F, either b or the lower verdict is enough. The cases for b mirror this with a
        // negated.
        if (a == T) {
            u = bit_and(sink, b, v);
        } else if (a == F) {
            u = bit_or(sink, b, v);
        } else if (b == T) {
            u = bit_or(sink, -a, v);
        } else if (b == F) {
            u = bit_and(sink, -a, v);
        } else {
            u = (i + 1 == n && target != 0) ? target : sink.new_variable();
            sink.add_four_literal_clause(-a, -b, -v, u);
            sink.add_four_literal_clause(-a, -b, v, -u);
            sink.add_three_literal_clause(-a, b, -u);
            sink.add_three_literal_clause(a, -b, u);
            sink.add_four_literal_clause(a, b, -v, u);
            sink.add_four_literal_clause(a, b, v, -u);
        }
        v = u;
    }
    Bits *r = new_bits(1);
    (*r)[0] = v;
    return r;
}

// Stage i shifts the whole word by 2^i if s[i] is set, so the stages add up to the amount in s. At
// width 5 the first three stages shift by 1, 2 and 4, and a set bit from stage 3 on (8 or more)
// clears the word.
WordClausifier::Bits *WordClausifier::shift_left_barrel(ClauseSink &sink, const Bits &x, const Bits &s)
{
    const std::size_t n = x.size();
    Bits *r = new_bits(n);
    *r = x;
    bool full = false;
    for (std::size_t i = 0; i < n && i < s.size(); ++i) {
        // Once a stage distance reaches the width, all later ones do too, so full stays set. The
        // test on 63 and the short circuit also keep the shift of the 64-bit one within its
        // defined range.
        full = full || i >= 63 || (std::uint64_t(1) << i) >= n;
        const std::size_t d = full ? n : std::size_t(1) << i;
        // Going down from the top leaves position j - d with the value of the previous stage until
        // it has been read; going up would shift some bits twice.
        for (std::size_t j = n; j-- > 0;) {
            (*r)[j] = bit_ite(sink, s[i], (full || j < d) ? F : (*r)[j - d], (*r)[j]);
        }
    }
    return r;
}

WordClausifier::Bits *WordClausifier::shift_right_barrel(ClauseSink &sink, const Bits &x, const Bits &s, bool arithmetic)
{
    const std::size_t n = x.size();
    // The fill is read once from the untouched input, so each stage shifts in the original sign.
    // This needs a width of at least one.
    const int fill = arithmetic ? x[n - 1] : F;
    Bits *r = new_bits(n);
    *r = x;
    bool full = false;
    for (std::size_t i = 0; i < n && i < s.size(); ++i) {
        full = full || i >= 63 || (std::uint64_t(1) << i) >= n;
        const std::size_t d = full ? n : std::size_t(1) << i;
        // The source now lies above j, so the loop runs upwards to read each bit before it is
        // overwritten.
        for (std::size_t j = 0; j < n; ++j) {
            (*r)[j] = bit_ite(sink, s[i], (full || j + d >= n) ? fill : (*r)[j + d], (*r)[j]);
        }
    }
    return r;
}

// A numeral amount only rewires literals and adds no clauses; any other amount takes the barrel
// circuit. An arithmetic shift of a 4-bit word by 1 gives a1, a2, a3, a3 from the low end.
WordClausifier::Bits *WordClausifier::word_shift_right(ClauseSink &sink, const Term *t, bool arithmetic)
{
    trace("word_sr ", t);
    const Bits &a = bits_of(t->get_arg(0));
    const std::size_t n = a.size();
    const int fill = arithmetic ? a[n - 1] : F;
    Number k;
    if (!tm_.get_number(t->get_arg(1)->get_symbol(), &k)) {
        return shift_right_barrel(sink, a, bits_of(t->get_arg(1)), arithmetic);
    }
    Bits *r = new_bits(n);
    // The amount is compared with the width as a Number first, so one too large for 64 bits never
    // reaches get_int64; from the width on, the whole result is fill.
    const bool all = k >= Number(static_cast<long>(n));
    std::int64_t shift = 0;
    if (!all) {
        k.get_int64(shift);
    }
    for (std::size_t i = 0; i < n; ++i) {
        (*r)[i] = (all || i + static_cast<std::size_t>(shift) >= n) ? fill : a[i + static_cast<std::size_t>(shift)];
    }
    return r;
}

// ---- hooks of word logic, comparisons, shifts, structure ----

void WordClausifier::bitblast_bv_not(ClauseSink &, const Term *t)
{
    trace("word_not ", t);
    const Bits &a = bits_of(t->get_arg(0));
    Bits *r = new_bits(a.size());
    // Negation flips literals in place of adding a gate, which is why the sink is unused.
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_not(a[i]);
    }
    store(t, r);
}

void WordClausifier::bitblast_bv_and(ClauseSink &sink, const Term *t)
{
    trace("word_and B..", t);
    const Bits &a = bits_of(t->get_arg(0));
    Bits *r = new_bits(a.size());
    word_and(sink, *r, a, bits_of(t->get_arg(1)));
    store(t, r);
}

void WordClausifier::bitblast_bv_or(ClauseSink &sink, const Term *t)
{
    trace("word_or ", t);
    const Bits &a = bits_of(t->get_arg(0)), &b = bits_of(t->get_arg(1));
    Bits *r = new_bits(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_or(sink, a[i], b[i]);
    }
    store(t, r);
}

void WordClausifier::bitblast_bv_xor(ClauseSink &sink, const Term *t)
{
    trace("word_xor ", t);
    const Bits &a = bits_of(t->get_arg(0)), &b = bits_of(t->get_arg(1));
    Bits *r = new_bits(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_xor(sink, a[i], b[i]);
    }
    store(t, r);
}

// Lets the comparison circuit define the term's own variable k directly when it can, which saves a
// variable and the two linking clauses.
void WordClausifier::bitblast_unsigned_compare(ClauseSink &sink, const Term *t, bool or_equal)
{
    const Bits &x = bits_of(t->get_arg(0)), &y = bits_of(t->get_arg(1));
    int k = 0;
    if (!sink.get_term_variable(t, k)) {
        k = 0;
    }
    Bits *r = or_equal ? word_ule(sink, x, y, k) : word_ult_target(sink, x, y, k);
    // The circuit did not end in k, for instance because a top bit was constant. The two clauses
    // state k ↔ result, and k is stored so that the term keeps a single literal. If the result is
    // constant T, the first clause forces k.
    if (k != 0 && (*r)[0] != k) {
        sink.add_two_literal_clause(-(*r)[0], k);
        sink.add_two_literal_clause(-k, (*r)[0]);
        (*r)[0] = k;
    }
    store(t, r);
}

// Compares the words as unsigned numbers and corrects the verdict by the signs. For 4-bit x = 1111
// (-1) and y = 0001, the unsigned test 15 < 1 fails, but b = 1 and c = 0 make f true. Both words
// need at least one bit, since the top one is read.
void WordClausifier::bitblast_signed_compare(ClauseSink &sink, const Term *t, bool or_equal)
{
    const Bits &x = bits_of(t->get_arg(0)), &y = bits_of(t->get_arg(1));
    const int b = x.back(), c = y.back();
    // Target 0 is passed because this verdict is an intermediate; the term's variable must be
    // defined by the sign clauses below, not by the unsigned order.
    Bits *r = or_equal ? word_ule(sink, x, y, 0) : word_ult_target(sink, x, y, 0);
    const int e = (*r)[0];
    int f = 0;
    // A term without a variable, or with the undefined literal 0, gets a fresh one, so the clauses
    // below have a real literal to define.
    if (!sink.get_term_variable(t, f) || f == 0) {
        f = sink.new_variable();
    }
    // f ↔ (b ∧ ¬c) ∨ ((b ↔ c) ∧ e): with equal signs the unsigned order
    // decides, otherwise the negative operand is the smaller.
    sink.add_four_literal_clause(-b, -c, -e, f);
    sink.add_four_literal_clause(-b, -c, e, -f);
    sink.add_four_literal_clause(b, c, -e, f);
    sink.add_four_literal_clause(b, c, e, -f);
    sink.add_three_literal_clause(-b, c, f);
    sink.add_three_literal_clause(b, -c, -f);
    (*r)[0] = f;
    store(t, r);
}

void WordClausifier::bitblast_bv_ult(ClauseSink &sink, const Term *t)
{
    trace("word ult ", t);
    bitblast_unsigned_compare(sink, t, false);
}

void WordClausifier::bitblast_bv_ule(ClauseSink &sink, const Term *t)
{
    trace("word_ule B..", t);
    if (log_visible(4)) {
        debug_log(4) << term_head_to_string(t) << endl;
    }
    bitblast_unsigned_compare(sink, t, true);
}

void WordClausifier::bitblast_bv_slt(ClauseSink &sink, const Term *t)
{
    trace("word_slt ", t);
    if (log_visible(4)) {
        debug_log(4) << term_head_to_string(t) << endl;
        debug_log(4) << bits_text(bits_of(t->get_arg(0))) << " <s " << bits_text(bits_of(t->get_arg(1))) << endl;
    }
    bitblast_signed_compare(sink, t, false);
}

void WordClausifier::bitblast_bv_sle(ClauseSink &sink, const Term *t)
{
    trace("word_sle ", t);
    bitblast_signed_compare(sink, t, true);
}

void WordClausifier::bitblast_bv_lshl(ClauseSink &sink, const Term *t)
{
    trace("word_lsl", t);
    const Bits &a = bits_of(t->get_arg(0));
    const std::size_t n = a.size();
    Number k;
    if (!tm_.get_number(t->get_arg(1)->get_symbol(), &k)) {
        store(t, shift_left_barrel(sink, a, bits_of(t->get_arg(1))));
        return;
    }
    Bits *r = new_bits(n);
    // Checked before the conversion to 64 bits, as for right shifts: an amount of the width or
    // more clears the word whatever its size.
    const bool all = k >= Number(static_cast<long>(n));
    std::int64_t shift = 0;
    if (!all) {
        k.get_int64(shift);
    }
    // The low shift positions become F and the rest come from below: a 4-bit word shifted by 1
    // gives F, a0, a1, a2.
    for (std::size_t i = 0; i < n; ++i) {
        (*r)[i] = (all || i < static_cast<std::size_t>(shift)) ? F : a[i - static_cast<std::size_t>(shift)];
    }
    store(t, r);
}

void WordClausifier::bitblast_bv_lshr(ClauseSink &sink, const Term *t)
{
    trace("word_lsr..", t);
    store(t, word_shift_right(sink, t, false));
}

void WordClausifier::bitblast_bv_ashr(ClauseSink &sink, const Term *t)
{
    trace("word_asr ", t);
    store(t, word_shift_right(sink, t, true));
}

void WordClausifier::bitblast_rotation(const Term *t, bool left)
{
    std::uint64_t amount = 0;
    if (left) {
        tm_.is_bv_rol(t->get_symbol(), &amount);
    } else {
        tm_.is_bv_ror(t->get_symbol(), &amount);
    }
    const Bits &a = bits_of(t->get_arg(0));
    const std::uint64_t n = a.size();
    // Amounts beyond the width are reduced modulo it, as SMT-LIB defines.
    const std::uint64_t k = n == 0 ? 0 : amount % n;
    Bits *r = new_bits(n);
    // Adding n before subtracting k keeps the unsigned index from wrapping below zero. At width 4
    // and k = 1, a left rotation puts a3 in bit 0, a right one puts a1 there.
    for (std::uint64_t i = 0; i < n; ++i) {
        (*r)[i] = left ? a[(i + n - k) % n] : a[(i + k) % n];
    }
    store(t, r);
}

void WordClausifier::bitblast_bv_rol(ClauseSink &, const Term *t)
{
    trace("word_rol..:", t);
    bitblast_rotation(t, true);
}

void WordClausifier::bitblast_bv_ror(ClauseSink &, const Term *t)
{
    trace("word_ror ", t);
    bitblast_rotation(t, false);
}

void WordClausifier::bitblast_bv_concat(ClauseSink &, const Term *t)
{
    trace("word_concat ", t);
    const Bits &p = bits_of(t->get_arg(0)), &q = bits_of(t->get_arg(1));
    // Index 0 is the least significant bit, so the second argument goes in first and the first one
    // ends up on top: 10 joined with 01 gives 1001.
    Bits *r = new_bits(0);
    r->insert(r->end(), q.begin(), q.end());
    r->insert(r->end(), p.begin(), p.end());
    store(t, r);
}

void WordClausifier::bitblast_bv_extract(ClauseSink &, const Term *t)
{
    trace("word_sel ", t);
    std::uint64_t msb = 0, lsb = 0;
    tm_.is_bv_extract(t->get_symbol(), &msb, &lsb);
    const Bits &a = bits_of(t->get_arg(0));
    // Both bounds are inclusive: msb = 5 and lsb = 2 take the four literals a2 to a5. It needs lsb
    // ≤ msb < the argument's width.
    Bits *r = new_bits(msb - lsb + 1);
    for (std::uint64_t i = 0; i + lsb <= msb; ++i) {
        (*r)[i] = a[lsb + i];
    }
    store(t, r);
}

void WordClausifier::bitblast_bv_zext(ClauseSink &, const Term *t)
{
    trace("word_zext ", t);
    // The argument's literals are copied, since the word kept for the argument must not grow with
    // this one.
    Bits *r = new_bits(0);
    *r = bits_of(t->get_arg(0));
    r->resize(width_of(t), F);
    store(t, r);
}

void WordClausifier::bitblast_bv_sext(ClauseSink &, const Term *t)
{
    trace("word_sext ", t);
    const Bits &a = bits_of(t->get_arg(0));
    Bits *r = new_bits(0);
    *r = a;
    // The new high positions repeat the sign literal itself, so no clauses are needed; the
    // argument must have at least one bit.
    r->resize(width_of(t), a.back());
    store(t, r);
}

// ---- arithmetic ----

WordClausifier::Bits *WordClausifier::word_add(ClauseSink &sink, const Bits &x, const Bits &y)
{
    trace("word_add ");
    // Ripple-carry adder that makes clauses only where unknown inputs meet. The result is a new
    // word of x's width, so callers may recycle the operands afterwards; y must be at least as
    // long as x.
    const std::size_t w = x.size();
    Bits *r = new_bits(w);
    int c = F;
    for (std::size_t i = 0; i < w; ++i) {
        if (log_visible(5)) {
            debug_log(5) << "sum_consts " << endl;
        }
        const int in[3] = {x[i], y[i], c};
        // Splits the three inputs of this position into k, the number of true constants, and the
        // nv non-constant literals. False inputs add nothing and are dropped.
        int k = 0, vars[3], nv = 0;
        for (int l : in) {
            if (l == T) {
                ++k;
            } else if (l != F) {
                vars[nv++] = l;
            }
        }
        int sum, carry;
        if (nv == 0) {
            sum = (k % 2) ? T : F;
            carry = k >= 2 ? T : F;
        } else if (nv == 1) {
            // With one unknown v the position adds v + k. For k = 1 that is sum ¬v and carry v;
            // for k = 2 it is sum v and carry T.
            const int v = vars[0];
            sum = k == 1 ? -v : v;
            carry = k == 0 ? F : k == 1 ? v : T;
        } else if (nv == 2) {
            const int v = vars[0], u = vars[1];
            // Equal literals add up to 2v, so the carry is v and the sum is just the constant k.
            if (v == u) {
                sum = k == 1 ? T : F;
                carry = u;
            } else if (k == 0) {
                sum = bit_xor(sink, v, u);
                carry = bit_and(sink, v, u);
            } else {
                // With a constant one added, the sum is the negated exclusive or and the carry is
                // set as soon as either input is.
                sum = -bit_xor(sink, v, u);
                carry = bit_or(sink, v, u);
            }
        } else {
            // None of the three is constant here, so c is a literal as well. Eight clauses fix s
            // as the parity, one for each input combination; six fix co as the majority.
            const int a = x[i], b = y[i];
            const int s = sink.new_variable();
            sink.add_four_literal_clause(-a, -b, -c, s);
            sink.add_four_literal_clause(-a, -b, c, -s);
            sink.add_four_literal_clause(-a, b, -c, -s);
            sink.add_four_literal_clause(a, -b, -c, -s);
            sink.add_four_literal_clause(-a, b, c, s);
            sink.add_four_literal_clause(a, -b, c, s);
            sink.add_four_literal_clause(a, b, -c, s);
            sink.add_four_literal_clause(a, b, c, -s);
            const int co = sink.new_variable();
            sink.add_three_literal_clause(-a, -b, co);
            sink.add_three_literal_clause(-a, -c, co);
            sink.add_three_literal_clause(-b, -c, co);
            sink.add_three_literal_clause(a, b, -co);
            sink.add_three_literal_clause(a, c, -co);
            sink.add_three_literal_clause(c, b, -co);
            sum = s;
            carry = co;
        }
        if (log_visible(4)) {
            debug_log(4) << "i = " << static_cast<std::uint64_t>(i) << " x = " << x[i] << " y = " << y[i]
                         << " cin = " << c << endl;
            debug_log(4) << "   sum = " << sum << " = " << carry << endl;
        }
        (*r)[i] = sum;
        // The carry out of the top position is dropped when the loop ends, which gives addition
        // modulo 2^w: in two bits 3 + 1 is 0.
        c = carry;
    }
    if (log_visible(4)) {
        debug_log(4) << bits_text(x) << " + " << bits_text(y) << " = " << bits_text(*r) << endl;
    }
    return r;
}

// Two's complement as ¬x + 1. Because the added word is constant, bit 0 folds back to x[0] and the
// higher positions have at most two unknowns, so no full adder is built. Zero stays zero, and the
// smallest signed value maps to itself: 1000 flips to 0111, plus one is 1000.
WordClausifier::Bits *WordClausifier::word_neg(ClauseSink &sink, const Bits &x)
{
    trace("word_neg ");
    Bits *flipped = new_bits(x.size()), *one = new_bits(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        (*flipped)[i] = -x[i];
        (*one)[i] = i == 0 ? T : F;
    }
    Bits *r = word_add(sink, *flipped, *one);
    recycle(flipped);
    recycle(one);
    return r;
}

WordClausifier::Bits *WordClausifier::word_mul_generic(ClauseSink &sink, const Term *t)
{
    trace("word mul generic ", t);
    const Bits &x = bits_of(t->get_arg(0)), &y = bits_of(t->get_arg(1));
    const std::size_t w = width_of(t);
    Bits *acc = new_bits(w);
    // Row 0 of the shift-and-add product: x masked by the lowest bit of y.
    for (std::size_t i = 0; i < w; ++i) {
        (*acc)[i] = bit_and(sink, x[i], y[0]);
    }
    // Row j is x shifted up by j and masked by y[j]; bits pushed past the width are not built. At
    // width 32 that makes 528 bit_and calls with row 0 included, and 31 adders, so this circuit
    // grows with the square of the width.
    for (std::size_t j = 1; j < w; ++j) {
        Bits *p = new_bits(w);
        for (std::size_t i = 0; i < w; ++i) {
            (*p)[i] = i < j ? F : bit_and(sink, y[j], x[i - j]);
        }
        Bits *next = word_add(sink, *acc, *p);
        // word_add has already written its sum to a separate word, so both operands can be given
        // back now.
        recycle(acc);
        recycle(p);
        acc = next;
    }
    return acc;
}

WordClausifier::Bits *WordClausifier::word_mul_const(ClauseSink &sink, const Term *t)
{
    trace("word mul by c ", t);
    Number c;
    tm_.get_number(t->get_arg(0)->get_symbol(), &c);
    const Bits &y = bits_of(t->get_arg(1));
    const std::size_t w = bits_of(t->get_arg(0)).size();
    // The sum starts as constant F, so the first shifted copy added to it folds away without new
    // variables.
    Bits *acc = new_bits(w);
    for (auto &bit : *acc) {
        bit = F;
    }
    if (c.is_zero()) {
        return acc;
    }
    if (c.test_bit(0)) {
        *acc = y;
        // Used bits are cleared in the local copy of the constant, so the loop can stop once none
        // are left. For c = 10 it adds y shifted by 1 and by 3, then ends.
        c.set_bit(0, false);
    }
    // Set bits at or above the width vanish modulo 2^w.
    for (std::size_t k = 1; k < w && !c.is_zero(); ++k) {
        if (!c.test_bit(k)) {
            continue;
        }
        Bits *s = new_bits(w);
        for (std::size_t i = 0; i < w; ++i) {
            (*s)[i] = i < k ? F : y[i - k];
        }
        Bits *next = word_add(sink, *acc, *s);
        recycle(acc);
        recycle(s);
        acc = next;
        c.set_bit(k, false);
    }
    return acc;
}

// Long division from the top bit: r takes in the next bit of a, and d is subtracted if it fits.
// For 7 / 2 in three bits r goes 1, then 3 - 2 = 1, then 3 - 2 = 1, giving q = 3 and r = 1. With d
// = 0 each test holds and nothing is subtracted, so q is all ones and r is a, as SMT-LIB defines.
// Neither q nor r may share storage with a or d.
void WordClausifier::word_udiv_urem(ClauseSink &sink, const Bits &a, const Bits &d, Bits &q, Bits &r)
{
    trace("word_udiv ");
    if (log_visible(4)) {
        debug_log(4) << bits_text(a) << " /u " << bits_text(d) << endl;
    }
    const std::size_t w = a.size();
    for (auto &bit : r) {
        bit = F;
    }
    for (std::size_t i = w; i-- > 0;) {
        if (log_visible(4)) {
            debug_log(4) << "stage = " << static_cast<std::uint64_t>(i) << endl;
            debug_log(4) << "   quotient (before) = " << bits_text(q) << endl;
            debug_log(4) << "   remainder (before) = " << bits_text(r) << endl;
        }
        // Moves from the top down so that each bit is read before it is overwritten. The bit
        // dropped at the top is zero: before a step r is no larger than the part of a already
        // taken in, which has at most w - 1 bits.
        for (std::size_t j = w; j-- > 1;) {
            r[j] = r[j - 1];
        }
        r[0] = a[i];
        Bits *ge_bits = word_ule(sink, d, r, 0);
        const int ge = (*ge_bits)[0];
        recycle(ge_bits);
        q[i] = ge;
        // Masking d with ge lets one subtraction serve both outcomes: r - d if it fits, r - 0 if
        // not.
        Bits *m = new_bits(w);
        for (auto &bit : *m) {
            bit = ge;
        }
        word_and(sink, *m, d, *m);
        Bits *n = word_neg(sink, *m);
        Bits *diff = word_add(sink, r, *n);
        // Copies the literals into the caller's word, so diff can be recycled below.
        r = *diff;
        recycle(m);
        recycle(n);
        recycle(diff);
        if (log_visible(4)) {
            debug_log(4) << "   quotient (after) = " << bits_text(q) << endl;
            debug_log(4) << "   remainder (after) = " << bits_text(r) << endl;
        }
    }
}

// Divides the absolute values and then restores the signs, truncating towards zero: -7 / 2 gives 3
// and 1 first, then -3 and -1. A zero divisor gives quotient -1 for a non-negative dividend and 1
// for a negative one, with the dividend as remainder. In four bits -8 / -1 wraps to -8.
void WordClausifier::word_sdiv_srem(ClauseSink &sink, const Bits &a, const Bits &d, Bits &q, Bits &r)
{
    trace("word_sdiv simple ");
    const std::size_t w = a.size();
    const int sa = a[w - 1], sd = d[w - 1];
    Bits *na = word_neg(sink, a), *nd = word_neg(sink, d);
    Bits *ma = new_bits(w), *md = new_bits(w);
    for (std::size_t i = 0; i < w; ++i) {
        (*ma)[i] = bit_ite(sink, sa, (*na)[i], a[i]);
        (*md)[i] = bit_ite(sink, sd, (*nd)[i], d[i]);
    }
    word_udiv_urem(sink, *ma, *md, q, r);
    recycle(md);
    recycle(ma);
    recycle(nd);
    recycle(na);
    // The remainder takes the sign of the dividend; the negated word is built in full before r is
    // overwritten bit by bit.
    Bits *nr = word_neg(sink, r);
    for (std::size_t i = 0; i < w; ++i) {
        r[i] = bit_ite(sink, sa, (*nr)[i], r[i]);
    }
    recycle(nr);
    Bits *nq = word_neg(sink, q);
    // The quotient is negated just when the operand signs differ.
    const int s = bit_xor(sink, sa, sd);
    for (std::size_t i = 0; i < w; ++i) {
        q[i] = bit_ite(sink, s, (*nq)[i], q[i]);
    }
    recycle(nq);
    if (log_visible(4)) {
        debug_log(4) << "Final signed quotient = " << bits_text(q) << endl;
        debug_log(4) << "Final signed remainder = " << bits_text(r) << endl;
    }
}

void WordClausifier::bitblast_bv_neg(ClauseSink &sink, const Term *t)
{
    trace("word_neg B..", t);
    store(t, word_neg(sink, bits_of(t->get_arg(0))));
}

void WordClausifier::bitblast_bv_add(ClauseSink &sink, const Term *t)
{
    trace("word_add B..", t);
    store(t, word_add(sink, bits_of(t->get_arg(0)), bits_of(t->get_arg(1))));
}

void WordClausifier::bitblast_bv_sub(ClauseSink &sink, const Term *t)
{
    trace("word_sub ", t);
    // Subtraction is x + (-y) modulo 2^w: in four bits 3 - 5 becomes 3 + 11 = 14, which reads as
    // -2.
    Bits *n = word_neg(sink, bits_of(t->get_arg(1)));
    store(t, word_add(sink, bits_of(t->get_arg(0)), *n));
    recycle(n);
}

void WordClausifier::bitblast_bv_mul(ClauseSink &sink, const Term *t)
{
    trace("word_mul ", t);
    // Only the first factor is tested, so a numeral in second place goes through the generic
    // circuit.
    const bool by_const = tm_.get_number(t->get_arg(0)->get_symbol(), nullptr);
    store(t, by_const ? word_mul_const(sink, t) : word_mul_generic(sink, t));
}

// Both results come out of the same circuit and one is kept. A quotient term and a remainder term
// over the same operands therefore each build a full division.
void WordClausifier::bitblast_division(ClauseSink &sink, const Term *t, const char *text, bool is_signed,
                                       bool keep_quotient)
{
    trace(text, t);
    const Bits &a = bits_of(t->get_arg(0)), &d = bits_of(t->get_arg(1));
    Bits *q = new_bits(a.size()), *r = new_bits(a.size());
    if (is_signed) {
        word_sdiv_srem(sink, a, d, *q, *r);
    } else {
        word_udiv_urem(sink, a, d, *q, *r);
    }
    store(t, keep_quotient ? q : r);
    // The stored word now belongs to the term, so only the other one goes back for reuse.
    recycle(keep_quotient ? r : q);
}

// The two flags are is_signed and keep_quotient, in that order.
void WordClausifier::bitblast_bv_udiv(ClauseSink &s, const Term *t) { bitblast_division(s, t, "word_udiv ", false, true); }
void WordClausifier::bitblast_bv_urem(ClauseSink &s, const Term *t) { bitblast_division(s, t, "word_urem ", false, false); }
void WordClausifier::bitblast_bv_sdiv(ClauseSink &s, const Term *t) { bitblast_division(s, t, "word_sdiv B..", true, true); }
void WordClausifier::bitblast_bv_srem(ClauseSink &s, const Term *t) { bitblast_division(s, t, "word_srem B..", true, false); }

} // namespace drev::bv
