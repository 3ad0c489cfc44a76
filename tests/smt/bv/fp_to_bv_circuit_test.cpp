// The conversion of floating point into signed and unsigned bit-vectors as
// the word clausifiers build it with floating-point support on, judged on
// every value of (_ FloatingPoint 3 5) under every rounding mode against an
// exact reference: the circuit's clauses in a real engine must force the
// reference integer wherever the standard fixes it, and leave the result
// open (two different values possible) for NaN, the infinities and values
// out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bv_test_util.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/bv/dpll_clause_sink.h"
#include "smt/bv/fp_to_bv_circuit.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/utils/configuration.h"

using namespace bv_test;

namespace {

// The value of an (_ FloatingPoint 3 5) pattern (3 exponent bits, 4 stored
// significand bits) rounded to an integer under a rounding-mode code; false
// where the conversion to w bits is open.
bool reference_conversion(unsigned bits, unsigned code, unsigned w, bool is_signed, long &out)
{
    const bool sign = (bits >> 7) & 1;
    const unsigned exp = (bits >> 4) & 7, frac = bits & 15;
    if (exp == 7) return false; // NaN, infinities
    // the magnitude times 64 (the smallest subnormal is 2^-6)
    const long scaled = exp == 0 ? long(frac) : long(16 + frac) << (exp - 1);
    long q = scaled / 64;
    const long rem = scaled % 64;
    bool up = false;
    switch (code) {
    case 0: up = rem > 32 || (rem == 32 && (q & 1)); break; // ties to even
    case 1: break;                                           // toward zero
    case 2: up = rem > 0 && !sign; break;                    // toward +oo
    case 3: up = rem > 0 && sign; break;                     // toward -oo
    case 4: up = rem >= 32; break;                           // ties away
    }
    q += up;
    out = sign ? -q : q;
    const long lo = is_signed ? -(1L << (w - 1)) : 0, hi = is_signed ? (1L << (w - 1)) : (1L << w);
    return out >= lo && out < hi;
}

// The engine's sink, naming no term variables.
struct EngineSink : DpllClauseSink {
    using DpllClauseSink::DpllClauseSink;
    bool get_term_variable(const Term *, int &) override { return false; }
};

struct CircuitRig {
    Env env;
    Configuration config;
    DpllSolver engine{config.dpll, &env.tm};
    EngineSink sink{engine};
    std::unique_ptr<WordClausifierInterface> c;
    explicit CircuitRig(int kind)
    {
        if (kind == 0) {
            c = std::make_unique<WordClausifier>(env.tm);
        } else {
            c = std::make_unique<AigWordClausifier>(env.tm, kind == 2);
        }
        c->set_fp_enabled(true);
    }
    std::vector<int> bits(const Term *t)
    {
        c->bit_blast(t, sink);
        std::vector<int> out;
        EXPECT_TRUE(c->make_bit_copies(t, out, sink)) << term_head_to_string(t);
        return out;
    }
    static dpll::Lit lit(int l, bool value) { return dpll::mk_lit(dpll_var_of(l), !value); }
    // assumptions fixing the literals to the bits of v; false when a
    // constant literal already disagrees
    static bool fix(const std::vector<int> &lits, unsigned long v, std::vector<dpll::Lit> &out)
    {
        for (std::size_t i = 0; i < lits.size(); ++i) {
            const bool b = (v >> i) & 1;
            if (lits[i] == 1 || lits[i] == -1) {
                if ((lits[i] == 1) != b) return false;
                continue;
            }
            out.push_back(lit(lits[i], b));
        }
        return true;
    }
    bool value_of(int l) const
    {
        if (l == 1 || l == -1) return l == 1;
        const bool v = engine.var_value(dpll_var_of(l)) == dpll::l_True;
        return l < 0 ? !v : v;
    }
    unsigned long read(const std::vector<int> &lits) const
    {
        unsigned long v = 0;
        for (std::size_t i = 0; i < lits.size(); ++i) v |= (unsigned long)value_of(lits[i]) << i;
        return v;
    }
    // Whether the result can take a value other than v under the
    // assumptions: an activated clause asks for one differing bit.
    bool can_differ(const std::vector<int> &lits, unsigned long v, std::vector<dpll::Lit> assumptions)
    {
        const int a = engine.new_var();
        std::vector<dpll::Lit> clause{dpll::mk_lit(a, true)};
        for (std::size_t i = 0; i < lits.size(); ++i) {
            const bool b = (v >> i) & 1;
            if (lits[i] == 1 || lits[i] == -1) {
                if ((lits[i] == 1) != b) clause.push_back(dpll::mk_lit(a, false));
                continue;
            }
            clause.push_back(lit(lits[i], !b));
        }
        engine.add_clause(clause);
        assumptions.push_back(dpll::mk_lit(a, false));
        return engine.solve(assumptions);
    }
};

// in creation order (each clausifier walks in its own order)
void in_creation_order(std::vector<const Term *> &terms)
{
    std::sort(terms.begin(), terms.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
}

} // namespace

TEST(FpToBvCircuit, EveryValueAndRoundingModeAgreesWithTheReference)
{
    const unsigned w = 4;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE("clausifier " + std::to_string(kind));
        CircuitRig r(kind);
        TermManager &tm = r.env.tm;
        const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(3, 4)));
        const Term *rm = tm.make_constant(tm.make_symbol("rm", tm.get_fp_rounding_type()));
        const std::vector<int> xb = r.bits(x), rb = r.bits(rm);
        ASSERT_EQ(xb.size(), 8u);
        ASSERT_EQ(rb.size(), kRoundingModeBits);
        struct Conversion {
            const Term *t;
            bool is_signed;
            int code; // -1: the rounding-mode variable
        };
        std::vector<Conversion> conversions;
        for (bool is_signed : {true, false}) {
            auto make = [&](const Term *mode) {
                return is_signed ? tm.make_fp_to_bv(w, mode, x) : tm.make_fp_to_ubv(w, mode, x);
            };
            conversions.push_back({make(rm), is_signed, -1});
            for (unsigned code = 0; code < kRoundingModeCodes; ++code)
                conversions.push_back({make(tm.make_fprounding(code)), is_signed, int(code)});
        }
        std::vector<std::vector<int>> results;
        for (const Conversion &conv : conversions) results.push_back(r.bits(conv.t));
        // every value through the direct clausifier, every other one through
        // the graph's two clause forms; the constant modes in turn
        for (unsigned v = kind == 0 ? 0 : unsigned(kind - 1); v < 256; v += kind == 0 ? 1 : 2) {
            for (unsigned code = 0; code < kRoundingModeCodes; ++code) {
                std::vector<dpll::Lit> assume;
                ASSERT_TRUE(CircuitRig::fix(xb, v, assume));
                ASSERT_TRUE(CircuitRig::fix(rb, code, assume));
                for (std::size_t k = 0; k < conversions.size(); ++k) {
                    const Conversion &conv = conversions[k];
                    if (conv.code >= 0 && (unsigned(conv.code) != code || v % kRoundingModeCodes != code)) continue;
                    SCOPED_TRACE("value " + std::to_string(v) + " mode " + std::to_string(code) +
                                 (conv.is_signed ? " signed" : " unsigned") + (conv.code < 0 ? " variable" : ""));
                    ASSERT_TRUE(r.engine.solve(assume));
                    const unsigned long got = r.read(results[k]);
                    long want = 0;
                    if (reference_conversion(v, code, w, conv.is_signed, want)) {
                        EXPECT_EQ(got, (unsigned long)want & 15);
                        EXPECT_FALSE(r.can_differ(results[k], got, assume));
                    } else {
                        EXPECT_TRUE(r.can_differ(results[k], got, assume));
                    }
                }
            }
        }
    }
}

// The bit view of a float is its bits (not shared: the float is);
// rounding-mode constants are their codes, and a rounding-mode variable gets
// fresh bits, handed out as a shared term with the float and the conversion
// to an integer.
TEST(FpToBvCircuit, BitViewAndRoundingModeBits)
{
    Env env;
    TermManager &tm = env.tm;
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(3, 4)));
    const Term *rm = tm.make_constant(tm.make_symbol("rm", tm.get_fp_rounding_type()));
    const Term *view = tm.make_fp_as_ieeebv(x), *conv = tm.make_fp_to_bv(6, rm, x);
    const Term *atom = tm.make_equal(tm.make_bv_extract(5, 0, view), conv);
    // the code of each constant, index 0 first
    const unsigned codes[] = {0, 1, 2, 3, 4};
    {
        WordClausifier c(tm);
        c.set_fp_enabled(true);
        RecordingSink sink;
        c.clausify_atom(atom, sink);
        ASSERT_NE(c.find_bits(view), nullptr);
        EXPECT_EQ(*c.find_bits(view), *c.find_bits(x));
        EXPECT_EQ(c.find_bits(rm)->size(), kRoundingModeBits);
        std::vector<const Term *> shared;
        ASSERT_TRUE(c.take_new_fp_variables(shared));
        in_creation_order(shared);
        EXPECT_EQ(shared, (std::vector<const Term *>{x, rm, conv}));
        for (unsigned code : codes) {
            const Term *mode = tm.make_fprounding(code);
            c.bit_blast(mode, sink);
            EXPECT_EQ(*c.find_bits(mode), WordClausifier::rounding_mode_bits(code));
            const WordClausifier::Bits want{code & 1 ? 1 : -1, code & 2 ? 1 : -1, code & 4 ? 1 : -1};
            EXPECT_EQ(WordClausifier::rounding_mode_bits(code), want);
        }
        // constants are not shared
        EXPECT_FALSE(c.take_new_fp_variables(shared));
        EXPECT_EQ(WordClausifier::rounding_mode_bits(5), WordClausifier::Bits(kRoundingModeBits, 0));
    }
    for (bool structural : {false, true}) {
        AigWordClausifier c(tm, structural);
        c.set_fp_enabled(true);
        RecordingSink sink;
        c.clausify_atom(atom, sink);
        EXPECT_EQ(*c.find_bits(view), *c.find_bits(x));
        std::vector<const Term *> shared;
        ASSERT_TRUE(c.take_new_fp_variables(shared));
        in_creation_order(shared);
        EXPECT_EQ(shared, (std::vector<const Term *>{x, rm, conv}));
        const AigLiteral T = c.aig().true_literal(), F = c.aig().false_literal();
        for (unsigned code : codes) {
            const Term *mode = tm.make_fprounding(code);
            c.bit_blast(mode, sink);
            EXPECT_EQ(*c.find_bits(mode), (BitVector{code & 1 ? T : F, code & 2 ? T : F, code & 4 ? T : F}));
        }
        EXPECT_FALSE(c.take_new_fp_variables(shared));
    }
}
