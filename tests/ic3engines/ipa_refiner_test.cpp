// The refiner of implicit abstraction judges abstract counterexamples on
// the concrete system: a trace of cubes is real only when a concrete path
// from an initial state runs through its cubes into a state that violates
// the property. Each verdict here is argued on the counter below, whose
// reachable values are 0, 1, 2, ...
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ic3_test_util.h"
#include "ic3engines/ipa_refiner.h"

namespace {

using drev::Term;
using drev::ic3::SmtCube;

// x from 0 by 1, with the property x < 5, preprocessed as the C interface
// does, and the refiner over it.
struct RefinerCounter {
    drev_env env{};
    drev::TermManager *tm;
    std::unique_ptr<drev::ic3::SmtModelManager> m;
    std::unique_ptr<drev::ic3::SmtSystem> sys;
    std::unique_ptr<drev::ic3::SmtAbstractor> abs;
    drev::ic3::OptionsManager options;
    std::unique_ptr<drev::ic3::SmtItpAbsRefiner> refiner;
    const Term *x;

    RefinerCounter()
    {
        drev_config cfg = drev_create_config();
        env = drev_create_env(cfg);
        drev_destroy_config(cfg);
        tm = drev::capi::tmgr(env);
        x = tm->make_constant(tm->make_symbol("x", tm->get_int_type()));
        const Term *xn = tm->make_constant(tm->make_symbol("x.next", tm->get_int_type()));
        m = std::make_unique<drev::ic3::SmtModelManager>(tm);
        const Term *init = tm->make_equal(x, tm->make_number(0));
        const Term *trans = tm->make_equal(xn, tm->make_plus(x, tm->make_number(1)));
        const Term *prop = tm->make_not(tm->make_leq(tm->make_number(5), x));
        drev::ic3::ModelManager::StateVarMap sv;
        sv[x] = xn;
        m->preprocess(sv, init, trans, {{prop, 0}});
        sys = std::make_unique<drev::ic3::SmtSystem>(*m);
        abs = std::make_unique<drev::ic3::SmtAbstractor>(*sys);
        refiner = std::make_unique<drev::ic3::SmtItpAbsRefiner>(*sys, *abs, *m, options);
        refiner->set_model(m->to_term(m->properties()[0].formula));
        refiner->initial_predicates();
    }
    ~RefinerCounter()
    {
        refiner.reset();
        abs.reset();
        sys.reset();
        m.reset();
        drev_destroy_env(env);
    }
    // The cube k <= x.
    SmtCube at_least(int k) { return {drev::ic3::smt_lit(tm->make_leq(tm->make_number(k), x))}; }
    // Whether the refiner takes the trace for a real counterexample; a
    // refinement that finds no predicate (an error) is no such verdict.
    bool real(const std::vector<SmtCube> &trace)
    {
        try {
            return !refiner->refine(trace);
        } catch (const drev::Exception &) {
            return false;
        }
    }
};

TEST(IpaRefiner, RealOnlyWithAPathFromInitIntoABadState)
{
    {
        // One cube: x >= 3 meets no initial state.
        RefinerCounter c;
        EXPECT_FALSE(c.real({c.at_least(3)}));
    }
    {
        // x = 0 then x = 1 runs through both cubes, but x = 1 is no
        // violation.
        RefinerCounter c;
        EXPECT_FALSE(c.real({c.at_least(0), c.at_least(1)}));
    }
    {
        // Six steps reach x = 5: real, and the counterexample ends there.
        RefinerCounter c;
        EXPECT_TRUE(c.real(std::vector<SmtCube>(6, c.at_least(0))));
        std::vector<drev::ic3::TermCube> cex;
        ASSERT_TRUE(c.refiner->get_counterexample(cex));
        ASSERT_EQ(cex.size(), 6u);
        const Term *five = c.tm->make_equal(c.x, c.tm->make_number(5));
        EXPECT_NE(std::find(cex.back().begin(), cex.back().end(), five), cex.back().end());
    }
}

// A spurious trace given again and again, as an engine whose abstraction
// keeps finding it would: each refinement registers predicates of the
// candidates its concrete path gives (the atoms of the refutation's
// interpolants, of interpolants chained cut by cut, of the model's moves),
// none of which change from one round to the next, so that after a few
// rounds none is new. The refiner then gives up with the refinement
// failure, the engines' code -5, and leaves the predicates as they were.
// The trace: x >= 0 for three steps, x >= 5 at the end, which the counter
// (x = 0, 1, 2) cannot reach; the rounds do not rest on a search path,
// every query being the same in each.
TEST(IpaRefiner, ExhaustedCandidatesEndInTheRefinementFailure)
{
    for (uint32_t mode : {0u, 1u, 2u})
        for (bool minimizing : {true, false}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (minimizing ? ", minimizing" : ""));
            RefinerCounter c;
            c.options.set_option("tarmel", "refinement_mode", std::to_string(mode));
            c.options.set_option("tarmel", "refine_minimize_preds", minimizing ? "true" : "false");
            const std::vector<SmtCube> trace{c.at_least(0), c.at_least(0), c.at_least(5)};
            size_t rounds = 0, known = c.refiner->all_predicates().size();
            int code = 0;
            std::string what;
            for (; rounds < 8 && code == 0; ++rounds) {
                try {
                    ASSERT_TRUE(c.refiner->refine(trace)) << "taken for a real counterexample";
                    EXPECT_FALSE(c.refiner->new_predicates().empty());
                    EXPECT_EQ(c.refiner->all_predicates().size(), known + c.refiner->new_predicates().size());
                    known = c.refiner->all_predicates().size();
                } catch (const drev::ic3::Prover::error &e) {
                    code = e.code();
                    what = e.what();
                }
            }
            EXPECT_EQ(code, -5) << "no failure within " << rounds << " rounds";
            EXPECT_EQ(what, "refinement failure");
            EXPECT_GT(rounds, 1u);
            EXPECT_EQ(c.refiner->all_predicates().size(), known);
        }
}

} // namespace
