// The floating-point/bit-vector combination over a real engine: the bit
// variables of shared terms, which side hears of a term, and when the bits
// become decision variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bv_test_util.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/utils/configuration.h"

using namespace bv_test;

namespace {
// A side that records the terms it is told and reports fixed bit values.
struct FakeSide : FpBvCombListener {
    std::vector<const Term *> told;
    std::vector<dpll::lbool> values;
    void set_fpbv_combination(FpBvCombination *) override {}
    void add_fpbv_term(const Term *t) override { told.push_back(t); }
    void get_bit_values(const Term *, std::vector<dpll::lbool> &out) override { out = values; }
};

struct Rig {
    Env env;
    Configuration config;
    DpllSolver engine{config.dpll, &env.tm};
    FpBvDpllCombination comb{env.tm, engine, nullptr};
    FakeSide fp, bv;
    const Term *fp_var(const std::string &n, unsigned e, unsigned m)
    {
        return env.tm.make_constant(env.tm.make_symbol(n, env.tm.make_fp_type(e, m)));
    }
    bool decision(const Term *t, std::size_t i)
    {
        return engine.is_decision_var(engine.var_of_term(tlit_atom(comb.get_bit_term(t, i))));
    }
};
} // namespace

TEST(FpBvDpllCombination, BitVariablesAndTheSideThatHearsOfATerm)
{
    Rig r;
    r.comb.set_fp_listener(&r.fp);
    r.comb.set_bv_listener(&r.bv);
    const Term *f32 = r.fp_var("f", 8, 23), *f64 = r.fp_var("g", 11, 52), *b1 = r.env.var("b", 1);
    const Term *i = r.env.tm.make_constant(r.env.tm.make_symbol("i", r.env.tm.get_int_type()));
    // conversions of floating point into bit-vectors are the bit-vector
    // side's leaves, defined by the floating-point side: it hears of them
    const Term *rne = r.env.tm.make_fprounding_even();
    const Term *to_s = r.env.tm.make_fp_to_bv(8, rne, f32), *to_u = r.env.tm.make_fp_to_ubv(5, rne, f32);
    const Term *bits_of = r.env.tm.make_fp_as_ieeebv(f64);
    struct Case {
        const Term *t;
        std::size_t bits;
        FakeSide *side;
    } cases[] = {{f32, 32, &r.fp}, {f64, 64, &r.fp},   {b1, 1, &r.bv},       {i, 0, nullptr},
                 {to_s, 8, &r.fp}, {to_u, 5, &r.fp}, {bits_of, 64, &r.fp}};
    for (const Case &c : cases) {
        r.comb.tell_interface_term(c.t);
        std::vector<const Term *> bits;
        r.comb.get_bit_terms(c.t, bits);
        ASSERT_EQ(bits.size(), c.bits) << term_head_to_string(c.t);
        for (std::size_t k = 0; k < bits.size(); ++k) {
            EXPECT_EQ(std::string(bits[k]->get_symbol()->get_name()),
                      "." + std::to_string(c.t->get_id()) + "[" + std::to_string(k) + "]");
            EXPECT_EQ(tlit_atom(r.comb.get_bit_term(c.t, k)), bits[k]);
            EXPECT_TRUE(r.comb.is_interface_bit(bits[k]));
            EXPECT_FALSE(r.decision(c.t, k));
        }
        for (FakeSide *s : {&r.fp, &r.bv})
            EXPECT_EQ(!s->told.empty() && s->told.back() == c.t, s == c.side) << term_head_to_string(c.t);
    }
    // A term of another type reaches no side at all.
    EXPECT_EQ(r.fp.told.size() + r.bv.told.size(), 6u);
    // Retraction drops the entry; the engine keeps the variables.
    const int v = r.engine.var_of_term(tlit_atom(r.comb.get_bit_term(b1, 0)));
    r.comb.retract_interface_term(b1);
    std::vector<const Term *> bits;
    r.comb.get_bit_terms(b1, bits);
    EXPECT_TRUE(bits.empty());
    EXPECT_GE(v, 0);
    EXPECT_FALSE(r.engine.is_decision_var(v));
}

TEST(FpBvDpllCombination, InterfaceBitNames)
{
    Rig r;
    TermManager &tm = r.env.tm;
    struct Case {
        const char *name;
        bool engine_knows, expected;
    } cases[] = {{".12[3]", true, true},  {".12[3]_0", true, true}, {"12[3]", true, false},
                 {".1a[3]", true, false}, {".[3]", true, false},    {".12[]", true, false},
                 {".12[3", true, false},  {".13[4]", false, false}};
    for (const Case &c : cases) {
        const Term *t = tm.make_constant(tm.make_symbol(c.name, tm.get_bool_type()));
        int v = -1;
        if (c.engine_knows) r.engine.var_for_term(t, v);
        EXPECT_EQ(r.comb.is_interface_bit(t), c.expected) << c.name;
    }
}

// Activation: a term stays inactive while both sides give it the same
// defined bits, and is activated once (then reported as active) when the
// bit-vector side leaves a bit open or the sides differ, the floating-point
// side giving fewer values included.
TEST(FpBvDpllCombination, ActivationWhenTheSidesDisagree)
{
    using dpll::l_False;
    using dpll::l_True;
    using dpll::l_Undef;
    using V = std::vector<dpll::lbool>;
    struct Case {
        const char *name;
        V bv, fp;
        bool activated;
    } cases[] = {
        {"agreeing", {l_True, l_False, l_True}, {l_True, l_False, l_True}, false},
        {"bit-vector side without values", {}, {l_True, l_False, l_True}, false},
        {"an open bit-vector bit", {l_True, l_Undef, l_True}, {l_True, l_Undef, l_True}, true},
        {"differing", {l_True, l_False, l_True}, {l_True, l_True, l_True}, true},
        {"open floating-point bit", {l_True, l_False, l_True}, {l_True, l_Undef, l_True}, true},
        {"floating-point side without values", {l_True, l_False, l_True}, {}, true},
        {"floating-point side short", {l_True, l_False, l_True}, {l_True, l_False}, true},
    };
    for (const Case &c : cases) {
        Rig r;
        const Term *x = r.env.var("x", 3);
        // one side missing: nothing happens
        r.comb.set_bv_listener(&r.bv);
        r.comb.tell_interface_term(x);
        r.bv.values = c.bv;
        r.fp.values = c.fp;
        EXPECT_FALSE(r.comb.activate_interface_terms()) << c.name;
        r.comb.set_fp_listener(&r.fp);
        EXPECT_EQ(r.comb.activate_interface_terms(), c.activated) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.decision(x, i), c.activated) << c.name << " bit " << i;
        // an active term is not activated again
        EXPECT_FALSE(r.comb.activate_interface_terms()) << c.name;
        // retraction makes its bits non-decision again
        r.comb.retract_interface_term(x);
        std::vector<const Term *> none;
        r.comb.get_bit_terms(x, none);
        EXPECT_TRUE(none.empty());
    }
}

// The values the combination reports are the engine's values of the bits.
TEST(FpBvDpllCombination, BitValuesComeFromTheEngine)
{
    Rig r;
    const Term *x = r.env.var("x", 4);
    r.comb.tell_interface_term(x);
    std::vector<const Term *> bits;
    r.comb.get_bit_terms(x, bits);
    // x = 0b0110 by unit clauses
    for (std::size_t i = 0; i < bits.size(); ++i) {
        std::vector<dpll::Lit> unit{dpll::mk_lit(r.engine.var_of_term(bits[i]), !((6 >> i) & 1))};
        r.engine.add_clause(unit);
    }
    ASSERT_TRUE(r.engine.solve_no_assumptions());
    std::vector<dpll::lbool> values;
    r.comb.get_bit_values(x, values);
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(values[i], (6 >> i) & 1 ? dpll::l_True : dpll::l_False) << i;
}

// A pop forgets the terms told since the matching push (the engine drops
// the bit variables it made inside the scope), and keeps the older ones;
// a term told again after the pop gets bits anew.
TEST(FpBvDpllCombination, PopForgetsTheTermsOfTheScope)
{
    Rig r;
    r.comb.set_fp_listener(&r.fp);
    r.comb.set_bv_listener(&r.bv);
    const Term *old_term = r.env.var("a", 4), *inner = r.env.var("c", 4);
    r.comb.tell_interface_term(old_term);
    r.engine.push();
    r.comb.push();
    r.comb.tell_interface_term(inner);
    std::vector<const Term *> bits;
    r.comb.get_bit_terms(inner, bits);
    EXPECT_EQ(bits.size(), 4u);
    r.comb.pop();
    r.engine.pop();
    r.comb.get_bit_terms(inner, bits);
    EXPECT_TRUE(bits.empty());
    r.comb.get_bit_terms(old_term, bits);
    EXPECT_EQ(bits.size(), 4u);
    // nothing of the popped term is visited any more
    r.bv.values.assign(4, dpll::l_Undef);
    EXPECT_TRUE(r.comb.activate_interface_terms());
    r.comb.tell_interface_term(inner);
    r.comb.get_bit_terms(inner, bits);
    ASSERT_EQ(bits.size(), 4u);
    EXPECT_FALSE(r.decision(inner, 0));
    EXPECT_EQ(r.bv.told.size(), 3u);
    // a pop without a push forgets every term
    r.comb.pop();
    r.comb.get_bit_terms(old_term, bits);
    EXPECT_TRUE(bits.empty());
}

// With floating-point support on, both word clausifiers give the float
// below a conversion into bit-vectors fresh bits of its width and hand it
// out as a shared term (the floating-point side ties those bits to its
// encoding), and hand out the conversion to an integer as well: the
// floating-point side defines it too (where the standard leaves it open,
// only it does). The bit view is the float's bits, and a rounding-mode
// constant its code: neither is shared. Without support the conversions are
// unconstrained leaves no one is told of, and the float gets no bits.
TEST(FpBvDpllCombination, ClausifiersTakeConversionsForSharedLeaves)
{
    Env env;
    TermManager &tm = env.tm;
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(3, 4)));
    const Term *to_s = tm.make_fp_to_bv(8, tm.make_fprounding_zero(), x), *bits_of = tm.make_fp_as_ieeebv(x);
    const Term *atom = tm.make_equal(env.var("b", 8), tm.make_bv_add(to_s, tm.make_bv_zero_extend(0, bits_of)));
    for (int kind = 0; kind < 3; ++kind) {
        for (bool fp : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (fp ? " fp" : ""));
            std::unique_ptr<WordClausifierInterface> c;
            if (kind == 0) {
                c = std::make_unique<WordClausifier>(tm);
            } else {
                c = std::make_unique<AigWordClausifier>(tm, kind == 2);
            }
            c->set_fp_enabled(fp);
            RecordingSink sink;
            c->clausify_atom(atom, sink);
            std::vector<const Term *> shared;
            EXPECT_EQ(c->take_new_fp_variables(shared), fp);
            if (fp) {
                // in the order of each clausifier's walk
                std::sort(shared.begin(), shared.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
                std::vector<const Term *> want{x, to_s};
                std::sort(want.begin(), want.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
                EXPECT_EQ(shared, want);
                EXPECT_FALSE(c->take_new_fp_variables(shared));
            }
            std::vector<int> lits;
            EXPECT_EQ(c->get_bit_literals(x, lits), fp);
            if (fp) {
                EXPECT_EQ(lits.size(), 8u);
                EXPECT_TRUE(c->is_bit_blasted(to_s));
            } else {
                ASSERT_TRUE(c->get_bit_literals(to_s, lits));
                EXPECT_EQ(lits.size(), 8u);
            }
        }
    }
}
