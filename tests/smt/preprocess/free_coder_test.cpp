// Free-input coding: the replacements of the free-coding examples, the
// comparisons that must be refused, arrays, restoration and backtracking,
// and generated formulas judged by z3 with the values of the free inputs
// rebuilt by the value calculators.
#include <gtest/gtest.h>

#include <algorithm>

#include "calculator_model.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/toplevel_propagator.h"

using namespace drev;
using namespace preprocess_test;

namespace {

TermSet conjuncts(TermManager &tm, const Term *f)
{
    TermSet out;
    for (std::vector<const Term *> stack{f}; !stack.empty();) {
        const Term *t = stack.back();
        stack.pop_back();
        if (t->get_symbol() == tm.get_and_symbol()) {
            stack.push_back(t->get_arg(0));
            stack.push_back(t->get_arg(1));
        } else {
            out.insert(t);
        }
    }
    return out;
}

struct FreeCoderFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;
    RewriteStepList steps;
    FreeCoder fc{&fx.tm, &steps};
    const Term *x = fx.bv("x", 4);
    const Term *y = fx.bv("y", 4);
    const Term *z = fx.bv("z", 4);

    const Term *pass(const Term *f)
    {
        fc.begin_pass();
        const Term *g = fc.rewrite(f);
        const Term *restored = nullptr;
        fc.restore_constraints(restored);
        return tm.make_and(g, restored);
    }
    const Term *fresh(const Term *t)
    {
        const Symbol *s = tm.get_signature()->find((".free_" + std::to_string(t->id) + "_").c_str());
        return s ? tm.make_constant(s) : nullptr;
    }
};

TEST_F(FreeCoderFixture, SumOfFreeInputsBecomesOneBooleanVariable)
{
    const Term *sum = tm.make_bv_add(x, y);
    const Term *eq = tm.make_equal(sum, fx.num(3, 4));
    const Term *g = pass(eq);
    ASSERT_NE(fresh(sum), nullptr);
    ASSERT_NE(fresh(eq), nullptr);
    EXPECT_EQ(g, fresh(eq));
    EXPECT_EQ(fc.definition_of(fresh(sum)), sum);
    EXPECT_EQ(fc.definition_of(fresh(eq)), tm.make_equal(fresh(sum), fx.num(3, 4)));
    EXPECT_TRUE(fc.is_free_coded(x));
    // The model rebuilds x and y so that the sum is 3.
    TestModel model(tm);
    model.values[fresh(eq)] = tm.get_true_term();
    model.replay(steps, &fc);
    model.concretize(eq, *std::make_unique<uint64_t>(0));
    EXPECT_EQ(evaluate(tm, eq, model.values), tm.get_true_term());
}

TEST_F(FreeCoderFixture, ASumOfAVariableWithItselfIsNeverFree)
{
    const Term *f = tm.make_equal(tm.make_bv_add(x, x), fx.num(3, 4));
    EXPECT_EQ(pass(f), f);
}

TEST_F(FreeCoderFixture, ARepeatedVariableIsNotAFreeChild)
{
    // x occurs under the sum and under the comparison: only y is free, the
    // sum is replaced (y absorbs it), and then x occurs once and the
    // comparison's other side was replaced: the comparison goes as well.
    const Term *f = tm.make_and(tm.make_equal(tm.make_bv_add(x, y), z), tm.make_bv_ult(x, fx.num(5, 4)));
    const Term *g = pass(f);
    EXPECT_NE(g, f);
    EXPECT_TRUE(fc.is_free_coded(y));
}

// Comparisons whose answer is fixed by an extreme numeral (or by comparing
// a variable with itself) must stay: replacing them by a fresh Boolean
// would let the search pick the impossible answer.
TEST_F(FreeCoderFixture, ComparisonsWithOneAnswerAreRefused)
{
    struct Case {
        const char *name;
        const Term *atom;
        bool replaceable;
    };
    const Term *umax = fx.num(15, 4), *zero = fx.num(0, 4), *smin = fx.num(8, 4), *smax = fx.num(7, 4);
    const Term *five = fx.num(5, 4);
    // As asserted: the simplifier would fold or rewrite some of them first.
    tm.set_simplification_enabled(false);
    const std::vector<Case> cases = {
        {"x <u 0", tm.make_bv_ult(x, zero), false},
        {"MAX <u x", tm.make_bv_ult(umax, x), false},
        {"x <s MIN", tm.make_bv_slt(x, smin), false},
        {"MAX <s x", tm.make_bv_slt(smax, x), false},
        {"x <=u MAX", tm.make_bv_ule(x, umax), false},
        {"0 <=u x", tm.make_bv_ule(zero, x), false},
        {"x <=s MAX", tm.make_bv_sle(x, smax), false},
        {"MIN <=s x", tm.make_bv_sle(smin, x), false},
        {"x <u x", tm.make_bv_ult(x, x), false},
        {"x <=s x", tm.make_bv_sle(x, x), false},
        {"x <u 5", tm.make_bv_ult(x, five), true},
        {"0 <u x", tm.make_bv_ult(zero, x), true},
        {"x <s 0", tm.make_bv_slt(x, zero), true},
        {"x <=u 0", tm.make_bv_ule(x, zero), true},
        {"MAX <=u x", tm.make_bv_ule(umax, x), true},
        {"x <=s MIN", tm.make_bv_sle(x, smin), true},
        {"x <u y", tm.make_bv_ult(x, y), true},
    };
    tm.set_simplification_enabled(true);
    Z3Batch z3(tm);
    for (const Case &c : cases) {
        RewriteStepList s;
        FreeCoder coder(&tm, &s);
        for (const Term *demand : {c.atom, tm.make_not(c.atom)}) {
            coder.begin_pass();
            const Term *g = coder.rewrite(demand);
            const Term *restored = nullptr;
            coder.restore_constraints(restored);
            EXPECT_EQ(g != demand, c.replaceable) << c.name;
            // Whatever it did, the answer must stay (free-input coding on and off).
            z3.check_same({demand}, {tm.make_and(g, restored)}, c.name);
            coder.pop();
        }
    }
    z3.run();
}

TEST_F(FreeCoderFixture, ArrayReadsAndWritesAreNotFreeCoded)
{
    const Term *a = fx.var("a", tm.make_array_type(tm.make_bv_type(4), tm.make_bv_type(4)));
    const Term *read = tm.make_array_read(a, x);
    const Term *f = tm.make_equal(read, fx.num(5, 4));
    EXPECT_EQ(pass(f), f);
    const Term *write = tm.make_array_write(a, x, y);
    const Term *g = tm.make_equal(tm.make_array_read(write, z), fx.num(5, 4));
    EXPECT_EQ(pass(g), g);
}

TEST_F(FreeCoderFixture, AnInputMetAgainBringsItsEquationBack)
{
    const Term *sum = tm.make_bv_add(x, y);
    fc.push();
    pass(tm.make_bv_ult(sum, z));
    ASSERT_NE(fresh(sum), nullptr);
    RewriteStep *step = nullptr;
    for (RewriteStep *s : steps) {
        if (s->get_var() == fresh(sum)) {
            step = s;
        }
    }
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->is_active());
    fc.push();
    const Term *g = pass(tm.make_equal(x, fx.num(3, 4)));
    // x is constrained now: the sum's equation is back in the problem.
    const Term *equation = tm.make_equal(sum, fresh(sum));
    EXPECT_TRUE(conjuncts(tm, g).contains(equation)) << term_to_string(g);
    EXPECT_FALSE(step->is_active());
    fc.pop();
    EXPECT_TRUE(step->is_active());
    fc.pop();
    EXPECT_EQ(fc.definition_of(fresh(sum)), nullptr);
    // After the pops nothing is settled: the same formula is free again.
    steps.pop_to_mark();
    const Term *ult = tm.make_bv_ult(sum, z);
    EXPECT_EQ(pass(ult), fresh(ult));
}

// A variable constrained where the coder cannot see it (an assumed literal,
// the definition added for one) is settled: an input absorbed before gets
// its equation back, and one met for the first time is never absorbed in a
// later pass, until the pop of its level.
TEST_F(FreeCoderFixture, SettledVariablesAreNeverFreeInputs)
{
    const Term *sum = tm.make_bv_add(x, y);
    const Term *ult = tm.make_bv_ult(sum, z);
    fc.push();
    const Term *coded = pass(ult);
    ASSERT_NE(fresh(sum), nullptr);
    EXPECT_EQ(coded, fresh(ult));
    // x occurs in an assumption: the sum and the comparison come back
    const Term *restored = fc.settle(tm.make_equal(x, fx.num(3, 4)));
    EXPECT_TRUE(conjuncts(tm, restored).contains(tm.make_equal(sum, fresh(sum)))) << term_to_string(restored);
    EXPECT_TRUE(conjuncts(tm, restored).contains(tm.make_iff(fc.definition_of(fresh(ult)), fresh(ult))))
        << term_to_string(restored);
    // nothing new to restore the second time
    EXPECT_EQ(fc.settle(x), tm.get_true_term());
    fc.pop();
    steps.pop_to_mark();

    const Term *w = fx.bv("w", 4);
    const Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    fc.push();
    EXPECT_EQ(fc.settle(tm.make_iff(p, tm.make_equal(w, fx.num(3, 4)))), tm.get_true_term());
    // w and p occur once each below, yet neither is a free input
    const Term *f = tm.make_or(p, tm.make_not(tm.make_equal(w, fx.num(3, 4))));
    EXPECT_EQ(pass(f), f);
    fc.pop();
    steps.pop_to_mark();
    // after the pop the same formula is coded again
    EXPECT_NE(pass(f), f);
}

// y is absorbed by a sum in the first pass; in the second, top-level
// propagation substitutes x := y * 3 and y vanishes from the formula, but
// the model must evaluate y * 3 before the sum's step would choose y: the
// sum's equation has to come back.
TEST_F(FreeCoderFixture, AnInputTakenIntoASubstitutionBringsItsEquationBack)
{
    ToplevelPropagator tp(&tm, &steps);
    tpsubst::make_default_rules(tp);
    const Term *sum = tm.make_bv_add(x, y);
    pass(tp.propagate(tm.make_bv_ult(sum, z), 0));
    ASSERT_NE(fresh(sum), nullptr);
    const Term *w = fx.bv("w", 4);
    fc.begin_pass();
    const Term *g = fc.rewrite(tp.propagate(tm.make_equal(w, tm.make_bv_mul(y, fx.num(3, 4))), 0));
    const Term *restored = nullptr;
    fc.restore_constraints(restored);
    EXPECT_EQ(g, tm.get_true_term());
    EXPECT_NE(tp.lookup(w), nullptr);
    EXPECT_TRUE(conjuncts(tm, restored).contains(tm.make_equal(sum, fresh(sum)))) << term_to_string(restored);
}

// Generated bit-vector formulas: the free coder's result must be
// equisatisfiable, and every z3 model of the result, completed by the
// calculators, must satisfy the input.
void judge_free_coding(Logic logic, unsigned first_seed, int count, int &replaced)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    Z3Batch z3(tm);
    std::vector<const Term *> inputs, outputs;
    std::vector<std::vector<const Term *>> constants;
    std::vector<std::unique_ptr<RewriteStepList>> step_lists;
    std::vector<std::unique_ptr<FreeCoder>> coders;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = first_seed + unsigned(i);
        Generator gen(fx, logic, seed);
        const Term *f = gen.formula();
        step_lists.push_back(std::make_unique<RewriteStepList>());
        coders.push_back(std::make_unique<FreeCoder>(&tm, step_lists.back().get()));
        FreeCoder &fc = *coders.back();
        fc.begin_pass();
        const Term *g = fc.rewrite(f);
        const Term *restored = nullptr;
        fc.restore_constraints(restored);
        g = tm.make_and(g, restored);
        replaced += g != f;
        z3.check_same({f}, {g}, std::string(logic_name(logic)) + " seed " + std::to_string(seed));
        inputs.push_back(f);
        outputs.push_back(g);
        constants.emplace_back();
        if (logic == Logic::BV) {
            collect_constants(tm, g, constants.back());
        }
    }
    z3.run();
    if (logic != Logic::BV) {
        return;
    }
    std::vector<Z3Model> models = z3_models(tm, outputs, constants);
    int rebuilt = 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (models[i].sat) {
            TestModel model(tm);
            model.values = models[i].values;
            std::string why;
            EXPECT_TRUE(model.extends_to(inputs[i], *step_lists[i], coders[i].get(), why))
                << "seed " << first_seed + i << ": " << why;
            ++rebuilt;
        }
    }
    EXPECT_GT(rebuilt, count / 4);
}

// Several passes over formulas that share their variables, with a level
// pushed and popped in between: inputs absorbed by one pass and met again
// later bring their equations back. The conjunction of the passes' results
// must stay equisatisfiable with the conjunction of what was asserted, and
// its models must extend to models of the assertions.
TEST(FreeCoderDifferential, IncrementalPassesAgainstZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    Fixture fx;
    TermManager &tm = fx.tm;
    Z3Batch z3(tm);
    std::vector<const Term *> inputs, outputs;
    std::vector<std::vector<const Term *>> constants;
    std::vector<std::unique_ptr<RewriteStepList>> step_lists;
    std::vector<std::unique_ptr<FreeCoder>> coders;
    int restored = 0;
    for (unsigned seed = 6000; seed < 6080; ++seed) {
        Generator gen(fx, Logic::BV, seed);
        step_lists.push_back(std::make_unique<RewriteStepList>());
        coders.push_back(std::make_unique<FreeCoder>(&tm, step_lists.back().get()));
        RewriteStepList &steps = *step_lists.back();
        FreeCoder &fc = *coders.back();
        const Term *asserted = tm.get_true_term(), *rewritten = tm.get_true_term();
        auto pass = [&](const Term *f, const Term *&in, const Term *&out) {
            fc.begin_pass();
            const Term *g = fc.rewrite(f);
            const Term *r = nullptr;
            fc.restore_constraints(r);
            restored += r != tm.get_true_term();
            in = tm.make_and(in, f);
            out = tm.make_and(out, tm.make_and(g, r));
        };
        pass(gen.formula(), asserted, rewritten);
        pass(gen.formula(), asserted, rewritten);
        // A level whose formula is taken back again.
        fc.push();
        steps.push_mark();
        const Term *in_level = asserted, *out_level = rewritten;
        pass(gen.formula(), in_level, out_level);
        z3.check_same({in_level}, {out_level}, "seed " + std::to_string(seed) + " inside the level");
        fc.pop();
        steps.pop_to_mark();
        pass(gen.formula(), asserted, rewritten);
        z3.check_same({asserted}, {rewritten}, "seed " + std::to_string(seed) + " after the level");
        inputs.push_back(asserted);
        outputs.push_back(rewritten);
        constants.emplace_back();
        collect_constants(tm, rewritten, constants.back());
    }
    z3.run();
    EXPECT_GT(restored, 10) << "the passes should bring equations back";
    std::vector<Z3Model> models = z3_models(tm, outputs, constants);
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (models[i].sat) {
            TestModel model(tm);
            model.values = models[i].values;
            std::string why;
            EXPECT_TRUE(model.extends_to(inputs[i], *step_lists[i], coders[i].get(), why))
                << "seed " << 6000 + i << ": " << why;
        }
    }
}

TEST(FreeCoderDifferential, GeneratedFormulasAgainstZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    int replaced = 0;
    judge_free_coding(Logic::BV, 1000, 150, replaced);
    EXPECT_GT(replaced, 40) << "the generator should give the free coder work";
    judge_free_coding(Logic::UF, 2000, 40, replaced);
    judge_free_coding(Logic::LIA, 3000, 40, replaced);
    judge_free_coding(Logic::LRA, 4000, 40, replaced);
}

} // namespace
