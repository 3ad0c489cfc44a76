// The steps in the order of the environment's preprocessing (top-level
// propagation, free-input coding, constraint encoding) over two passes of
// generated bit-vector formulas that share variables; one step list records
// both kinds of removal. z3 judges the result, and its models, completed
// backwards through the step list, must satisfy what was asserted.
#include <gtest/gtest.h>

#include "calculator_model.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/toplevel_propagator.h"

using namespace drev;
using namespace preprocess_test;

namespace {

// Each of 100 seeds gets its own step list, propagator, free coder and encoder, while all share
// one term manager. Two passes per seed build up two conjunctions, what was asserted and what the
// steps handed on, and these are compared once both passes are done.
TEST(PreprocessingPipeline, PropagationFreeCodingAndEncodingTogether)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    Fixture fx;
    TermManager &tm = fx.tm;
    Z3Batch z3(tm);
    // Kept until the models are replayed, long after the loop that fills it. The propagator and
    // the coder are given a raw pointer to the step list, so the list sits on the heap, where
    // moving a Run leaves its address alone, and is declared first so that it is destroyed last.
    struct Run {
        std::unique_ptr<RewriteStepList> steps = std::make_unique<RewriteStepList>();
        std::unique_ptr<ToplevelPropagator> tp;
        std::unique_ptr<FreeCoder> fc;
        const Term *asserted;
        const Term *handed_on;
    };
    std::vector<Run> runs;
    std::vector<const Term *> outputs;
    std::vector<std::vector<const Term *>> constants;
    for (unsigned seed = 9000; seed < 9100; ++seed) {
        Generator gen(fx, Logic::BV, seed);
        Run run;
        run.tp = std::make_unique<ToplevelPropagator>(&tm, run.steps.get());
        tpsubst::make_default_rules(*run.tp);
        run.fc = std::make_unique<FreeCoder>(&tm, run.steps.get());
        ConstraintEncoder::Options options;
        options.term_ite_simplification = true;
        ConstraintEncoder enc(tm, options, 0);
        run.asserted = tm.get_true_term();
        run.handed_on = tm.get_true_term();
        for (int pass = 0; pass < 2; ++pass) {
            const Term *f = gen.formula();
            run.asserted = tm.make_and(run.asserted, f);
            run.fc->begin_pass();
            f = run.tp->propagate(f, 0);
            f = run.fc->rewrite(f);
            const Term *restored = nullptr;
            run.fc->restore_constraints(restored);
            // An input absorbed in the first pass can turn up again in the second; its equation
            // then comes back through restored and must join the formula, or the handed-on
            // conjunction would no longer tie the fresh variable to its sum or comparison.
            f = enc.encode(tm.make_and(f, restored));
            run.handed_on = tm.make_and(run.handed_on, f);
        }
        z3.check_same({run.asserted}, {run.handed_on}, "seed " + std::to_string(seed));
        // outputs, constants and runs grow together, so index i means the same seed in each of
        // them and in models.
        outputs.push_back(run.handed_on);
        constants.emplace_back();
        collect_constants(tm, run.handed_on, constants.back());
        runs.push_back(std::move(run));
    }
    z3.run();
    std::vector<Z3Model> models = z3_models(tm, outputs, constants);
    int checked = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // An unsatisfiable result has no model to complete.
        if (models[i].sat) {
            TestModel model(tm);
            model.values = models[i].values;
            std::string why;
            EXPECT_TRUE(model.extends_to(runs[i].asserted, *runs[i].steps, runs[i].fc.get(), why))
                << "seed " << 9000 + i << ": " << why;
            ++checked;
        }
    }
    // Keeps the test from passing when hardly any seed gave a model to replay.
    EXPECT_GT(checked, 20);
}

} // namespace
