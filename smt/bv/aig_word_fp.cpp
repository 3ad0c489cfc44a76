// Floating point in the AIG word clausifier, while floating-point support is
// on: floating-point and rounding-mode terms get graph inputs of their own,
// which the floating-point/bit-vector combination ties to the floating-point
// solver's encoding of the same terms; the IEEE bit view of a float is a copy
// of those bits, and the conversion of a float into an integer bit-vector is
// built as a circuit over them.
#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/fp_to_bv_circuit.h"

namespace drev::bv {

struct AigWordClausifier::FpGates {
    using Lit = AigLiteral;
    AigWordClausifier &c;

    Lit true_lit() const { return c.aig_.true_literal(); }
    Lit false_lit() const { return c.aig_.false_literal(); }
    Lit fresh() { return c.aig_.make_input(c.next_input_index_++); }
    Lit not_(Lit a) { return aig_not(a); }
    Lit and_(Lit a, Lit b) { return c.aig_.make_and(a, b); }
    Lit or_(Lit a, Lit b) { return aig_not(c.aig_.make_and(aig_not(a), aig_not(b))); }
    Lit xor_(Lit a, Lit b) { return aig_not(c.iff(a, b)); }
    Lit ite(Lit i, Lit t, Lit e) { return c.make_ite(i, t, e); }
    Lit equal(const BitVector &a, const BitVector &b) { return take(c.word_equal(a, b))[0]; }
    Lit ult(const BitVector &a, const BitVector &b) { return take(c.word_ult(a, b))[0]; }
    BitVector add(const BitVector &a, const BitVector &b) { return take(c.word_add(a, b)); }
    BitVector neg(const BitVector &a) { return take(c.word_neg(a)); }
    BitVector shl(const BitVector &x, const BitVector &s) { return take(c.word_shl_var(x, s)); }
    BitVector shr(const BitVector &x, const BitVector &s) { return take(c.word_shr_var(x, s, false)); }

    BitVector take(BitVector *bits)
    {
        BitVector v = *bits;
        c.recycle_bits(bits);
        return v;
    }
};

BitVector AigWordClausifier::rounding_mode_code(unsigned code) const
{
    return rounding_mode_code_bits(code, aig_.true_literal(), aig_.false_literal(), AigLiteral(0));
}

// The bits of a float the bit-vector side cannot compute: fresh inputs, and
// the term is handed out as a shared term, so the floating-point solver ties
// them to its encoding.
void AigWordClausifier::fp_variable(const Term *s)
{
    trace_hook("fp_variable ", s);
    std::uint64_t e = 0, m = 0;
    tm_.is_fp_type(s->get_symbol()->get_result_type(), &e, &m);
    BitVector *v = new_bits(e + m + 1);
    for (auto &bit : *v) {
        bit = aig_.make_input(next_input_index_++);
    }
    new_fp_variables_.push_back(s);
    store_bits(s, v);
}

// A rounding-mode constant is its code; any other rounding-mode term gets
// fresh inputs that, shared as for a float, the floating-point side keeps to
// the five codes.
void AigWordClausifier::fp_rounding_variable(const Term *s)
{
    trace_hook("fp_rounding_variable ", s);
    const int code = tm_.fprounding_code(s->get_symbol());
    BitVector *v = new_bits(kRoundingModeBits);
    if (code >= 0) {
        *v = rounding_mode_code(unsigned(code));
    } else {
        for (auto &bit : *v) {
            bit = aig_.make_input(next_input_index_++);
        }
        new_fp_variables_.push_back(s);
    }
    store_bits(s, v);
}

// The float's shared bits are its interchange pattern (the floating-point
// encoding has one NaN pattern, as the floating-point side's bit view does).
void AigWordClausifier::hook_fp_as_ieeebv(const Term *t)
{
    store_bits(t, copy_bits(bits_of(t->get_arg(0))));
}

void AigWordClausifier::hook_fp_to_bv(const Term *t)
{
    FpGates g{*this};
    BitVector *v = new_bits(0);
    *v = fp_to_bv_term_circuit(g, tm_, t, [this](const Term *a) -> decltype(auto) { return bits_of(a); });
    new_fp_variables_.push_back(t);
    store_bits(t, v);
}

} // namespace drev::bv
