// Floating point in the direct word clausifier, while floating-point support
// is on: floating-point and rounding-mode terms get bits of their own, which
// the floating-point/bit-vector combination ties to the floating-point
// solver's encoding of the same terms; the IEEE bit view of a float is a
// copy of those bits, and the conversion of a float into an integer
// bit-vector is built as a circuit over them.
#include "smt/bv/direct_word_clausifier.h"
#include "smt/bv/fp_to_bv_circuit.h"

namespace drev::bv {

namespace {
constexpr int T = 1;
constexpr int F = -1;
} // namespace

struct WordClausifier::FpGates {
    using Lit = int;
    WordClausifier &c;
    ClauseSink &sink;

    Lit true_lit() const { return T; }
    Lit false_lit() const { return F; }
    Lit fresh() { return sink.new_variable(); }
    Lit not_(Lit a) { return c.bit_not(a); }
    Lit and_(Lit a, Lit b) { return c.bit_and(sink, a, b); }
    Lit or_(Lit a, Lit b) { return c.bit_or(sink, a, b); }
    Lit xor_(Lit a, Lit b) { return c.bit_xor(sink, a, b); }
    Lit ite(Lit i, Lit t, Lit e) { return c.bit_ite(sink, i, t, e); }
    Lit equal(const Bits &a, const Bits &b) { return c.word_equal(sink, a, b, 0); }
    Lit ult(const Bits &a, const Bits &b) { return take(c.word_ult_target(sink, a, b, 0))[0]; }
    Bits add(const Bits &a, const Bits &b) { return take(c.word_add(sink, a, b)); }
    Bits neg(const Bits &a) { return take(c.word_neg(sink, a)); }
    Bits shl(const Bits &x, const Bits &s) { return take(c.shift_left_barrel(sink, x, s)); }
    Bits shr(const Bits &x, const Bits &s) { return take(c.shift_right_barrel(sink, x, s, false)); }

    Bits take(Bits *bits)
    {
        Bits v = *bits;
        c.recycle(bits);
        return v;
    }
};

WordClausifier::Bits WordClausifier::rounding_mode_bits(unsigned code)
{
    return rounding_mode_code_bits(code, T, F, 0);
}

// The bits of a float the bit-vector side cannot compute: fresh variables,
// and the term is handed out as a shared term, so the floating-point
// solver ties them to its encoding.
void WordClausifier::bitblast_fp_variable(ClauseSink &sink, const Term *t)
{
    trace("fp_variable ", t);
    std::uint64_t e = 0, m = 0;
    tm_.is_fp_type(t->get_symbol()->get_result_type(), &e, &m);
    Bits *r = new_bits(e + m + 1);
    for (auto &bit : *r) {
        bit = sink.new_variable();
    }
    pending_fp_.push_back(t);
    store(t, r);
}

// A rounding-mode constant is its code; any other rounding-mode term gets
// fresh bits that, shared as for a float, the floating-point side keeps to
// the five codes.
void WordClausifier::bitblast_fp_rounding_variable(ClauseSink &sink, const Term *t)
{
    trace("fp_rounding_variable ", t);
    const int code = tm_.fprounding_code(t->get_symbol());
    Bits *r = new_bits(kRoundingModeBits);
    if (code >= 0) {
        *r = rounding_mode_bits(unsigned(code));
    } else {
        for (auto &bit : *r) {
            bit = sink.new_variable();
        }
        pending_fp_.push_back(t);
    }
    store(t, r);
}

// The float's shared bits are its interchange pattern (the floating-point
// encoding has one NaN pattern, as the floating-point side's bit view does).
void WordClausifier::bitblast_fp_as_ieeebv(ClauseSink &, const Term *t)
{
    Bits *r = new_bits(0);
    *r = bits_of(t->get_arg(0));
    store(t, r);
}

void WordClausifier::bitblast_fp_to_bv(ClauseSink &sink, const Term *t)
{
    FpGates g{*this, sink};
    Bits *r = new_bits(0);
    *r = fp_to_bv_term_circuit(g, tm_, t, [this](const Term *a) -> decltype(auto) { return bits_of(a); });
    pending_fp_.push_back(t);
    store(t, r);
}

} // namespace drev::bv
