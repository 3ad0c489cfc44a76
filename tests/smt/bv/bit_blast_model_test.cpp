// Values read back from bit-blasted terms: bits assembled from the engine's
// model, terms without bits evaluated over their arguments.
#include <gtest/gtest.h>

#include <map>

#include "smt/bv/bit_blast_model.h"
#include "smt/bv/bv_test_util.h"
#include "smt/simplify/std_term_simplifier.h"

using namespace bv_test;
using drev::bv::BitBlastModel;

namespace {
// Hands out fixed bits for chosen terms; everything else has none.
struct FixedBits : WordClausifierInterface {
    std::map<const Term *, std::vector<int>> bits;
    void set_logger(Logger *) override {}
    void set_termination_test(TerminationTest *) override {}
    bool is_bit_blasted(const Term *t) override { return bits.count(t) != 0; }
    bool get_bit_literals(const Term *t, std::vector<int> &out) override
    {
        auto it = bits.find(t);
        if (it == bits.end()) return false;
        out = it->second;
        return true;
    }
    int clausify_atom(const Term *, ClauseSink &) override { return 0; }
    void retract(const Term *) override {}
    bool encode_equality(int, const Term *, const Term *, ClauseSink &) override { return false; }
    void bit_blast(const Term *, ClauseSink &) override {}
    bool is_bit_blasting_leaf(const Term *t) override { return t->get_arity() == 0; }
    void set_fp_enabled(bool) override {}
    bool take_new_fp_variables(std::vector<const Term *> &) override { return false; }
    bool make_bit_copies(const Term *, std::vector<int> &, ClauseSink &) override { return false; }
};

std::int64_t as_int(TermManager &tm, const Term *t)
{
    Number n;
    std::int64_t v = -1;
    EXPECT_TRUE(t && tm.get_number(t->get_symbol(), &n) && n.get_int64(v));
    return v;
}
// An engine with one variable v, fixed by a unit clause to `value` and
// solved, over a term manager with the standard simplifier.
struct OneVariableModel {
    Env env;
    StdTermSimplifier simplifier{env.tm};
    Configuration config;
    DpllSolver engine{config.dpll, &env.tm};
    int v = 0;
    bool solved = false;
    explicit OneVariableModel(bool value)
    {
        env.tm.set_simplifier(&simplifier);
        v = engine.new_var();
        std::vector<dpll::Lit> unit{dpll::mk_lit(v, !value)};
        engine.add_clause(unit);
        solved = engine.solve_no_assumptions();
    }
};
} // namespace

TEST(BitBlastModel, BitsFromTheEngineAndEvaluation)
{
    for (bool v_true : {true, false}) {
        OneVariableModel m(v_true);
        ASSERT_TRUE(m.solved);
        Env &env = m.env;
        TermManager &tm = env.tm;
        DpllSolver &engine = m.engine;
        const int v = m.v;
        const int undefined = 100; // not a variable of the engine
        FixedBits clausifier;
        const Term *x = env.var("x", 4), *y = env.var("y", 4);
        // index 0 first: true, v, ¬v, false
        clausifier.bits[x] = {1, v + 2, -(v + 2), -1};
        // an engine variable without a value is 0 whichever its sign
        clausifier.bits[y] = {undefined + 2, -(undefined + 2), 0, 1};
        BitBlastModel model(tm, clausifier, engine);
        EXPECT_EQ(as_int(tm, model.value(x, true, false)), v_true ? 3 : 5);
        EXPECT_EQ(as_int(tm, model.value(y, true, false)), 8);
        // no value for other sorts; a numeral is its own value
        const Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        EXPECT_EQ(model.value(p, true, false), nullptr);
        EXPECT_EQ(model.value(env.num(9, 4), true, false), env.num(9, 4));
        // a leaf without bits has no value of its own
        EXPECT_EQ(model.value(env.var("z", 4), true, false), nullptr);
        // bvadd(x, 14) has no bits: evaluated, wrapped at the width, and the
        // manager's simplification switch left as it was
        tm.set_simplification_enabled(false);
        const Term *sum = tm.make_bv_add(x, env.num(14, 4));
        EXPECT_EQ(model.value(sum, false, false), nullptr) << "no evaluation when not asked";
        EXPECT_EQ(as_int(tm, model.value(sum, true, false)), ((v_true ? 3 : 5) + 14) % 16);
        EXPECT_FALSE(tm.get_simplification_enabled());
        // the current assignment instead of the stored model: the engine is
        // back at level 0, where only the unit is assigned
        EXPECT_EQ(as_int(tm, model.value(x, true, true)), v_true ? 3 : 5);
    }
}

// Whether two terms take one value, read from their bits where both have
// bits, must be what comparing the two values gives: every pair of a table
// of terms (bits through the engine, constant bits, undefined bits, another
// width, a numeral, a term without bits, a leaf without bits), in the stored
// model and in the current assignment.
TEST(BitBlastModel, ValuesEqualAsTheValuesCompare)
{
    for (bool v_true : {true, false}) {
        OneVariableModel m(v_true);
        ASSERT_TRUE(m.solved);
        Env &env = m.env;
        TermManager &tm = env.tm;
        DpllSolver &engine = m.engine;
        const int v = m.v;
        const int undefined = 100; // not a variable of the engine
        FixedBits clausifier;
        const Term *x = env.var("x", 4), *y = env.var("y", 4), *z = env.var("z", 4), *u = env.var("u", 4);
        const Term *narrow = env.var("n", 2), *narrow2 = env.var("m", 2);
        clausifier.bits[x] = {1, v + 2, -(v + 2), -1};
        // x's value whichever v takes: 3 or 5 spelt with other literals
        clausifier.bits[y] = {1, -(v + 2), v + 2, 0};
        clausifier.bits[z] = {1, 1, 0, -1};
        clausifier.bits[u] = {undefined + 2, -(undefined + 2), 0, 1};
        // 3 at width 2: the numeral of another sort than x's 3
        clausifier.bits[narrow] = {1, 1};
        clausifier.bits[narrow2] = {1, v + 2};
        const Term *sum = tm.make_bv_add(z, env.num(0, 4));
        const Term *terms[] = {x, y, z, u, narrow, narrow2, env.num(3, 4), env.num(8, 4), sum, env.var("w", 4)};
        for (bool current : {false, true})
            for (const Term *a : terms)
                for (const Term *b : terms) {
                    const Term *va = drev::bv::bit_blast_value(tm, clausifier, engine, a, current);
                    const bool expected = va != nullptr && va == drev::bv::bit_blast_value(tm, clausifier, engine, b, current);
                    EXPECT_EQ(drev::bv::bit_blast_values_equal(tm, clausifier, engine, a, b, current), expected)
                        << tm.term_to_string(a) << " " << tm.term_to_string(b) << " v=" << v_true
                        << " current=" << current;
                }
    }
}
