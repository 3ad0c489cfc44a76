// The encodings of the SMT model manager and their witness builders:
// k-liveness counters, the initial reset, the simple property and the
// functional encoding; proofs of liveness properties by k-liveness and their
// refutation by lassos; witnesses of encoded models mapped back to the
// model's own variables.
#include <gtest/gtest.h>

#include <map>

#include "ic3_test_util.h"
#include "ic3engines/encodings.h"
#include "ic3engines/witness_builders.h"
#include "smt_models.h"

namespace {

using drev::Term;
using ic3_test::Session;

std::string name_of(const Term *t)
{
    return t->get_symbol()->get_name();
}

// A manager over a thermostat, preprocessed as the C interface does.
struct Model {
    drev_env env{};
    drev::TermManager *tm;
    std::unique_ptr<drev::ic3::SmtModelManager> m;
    const Term *x, *xn;

    explicit Model(int kind = 0)
    {
        drev_config cfg = drev_create_config();
        env = drev_create_env(cfg);
        drev_destroy_config(cfg);
        tm = drev::capi::tmgr(env);
        x = tm->make_constant(tm->make_symbol("x", tm->get_int_type()));
        xn = tm->make_constant(tm->make_symbol("x.next", tm->get_int_type()));
        m = std::make_unique<drev::ic3::SmtModelManager>(tm);
        const Term *zero = tm->make_number(0), *one = tm->make_number(1);
        const Term *init = tm->make_equal(x, zero);
        const Term *trans = tm->make_equal(xn, tm->make_plus(x, one));
        const Term *prop = tm->make_not(tm->make_leq(tm->make_number(5), x));
        m->preprocess({{x, xn}}, init, trans, {{prop, kind}});
    }
    ~Model()
    {
        m.reset();
        drev_destroy_env(env);
    }
};

TEST(KLiveEncoding, CounterOfTheViolationsAndItsRecord)
{
    Model md(1);
    drev::ic3::SmtModelManager &m = *md.m;
    EXPECT_FALSE(drev::ic3::get_klive_data(m, 7).initialized);
    EXPECT_EQ(drev::ic3::get_klive_data(m, 7).counter, nullptr);
    drev::ic3::encode_klive(m, 0, false, true);
    drev::ic3::KLiveData d = drev::ic3::get_klive_data(m, 0);
    ASSERT_TRUE(d.initialized);
    ASSERT_NE(d.counter, nullptr);
    EXPECT_EQ(d.time_copy, nullptr);
    EXPECT_EQ(d.bound, nullptr);
    EXPECT_EQ(name_of(d.counter).rfind(".{kz-K}", 0), 0u);
    EXPECT_EQ(d.counter->get_type(), md.tm->get_real_type());
    EXPECT_EQ(m.state_vars().size(), 2u);
    EXPECT_THROW(drev::ic3::encode_klive(m, 0, false, true), drev::Exception);
    EXPECT_THROW(drev::ic3::encode_klive(m, 3, false, true), drev::Exception);
    EXPECT_THROW(drev::ic3::set_kzeno_bound(m, 0, md.tm->make_number(1)), drev::Exception);
}

TEST(KLiveEncoding, KzenoNeedsABoundAndAStateTimeVariable)
{
    Model md(1);
    drev::ic3::SmtModelManager &m = *md.m;
    m.kzeno_time_var = md.x;
    try {
        drev::ic3::encode_klive(m, 0, true, false);
        FAIL();
    } catch (const drev::Exception &e) {
        EXPECT_EQ(e.message(), "no kzeno bound for the property");
    }
    Model inv(0);
    try {
        drev::ic3::set_kzeno_bound(*inv.m, 0, inv.tm->make_number(1));
        FAIL();
    } catch (const drev::Exception &e) {
        EXPECT_EQ(e.message(), "bad property index");
    }
    drev::ic3::set_kzeno_bound(m, 0, md.x);
    drev::ic3::encode_klive(m, 0, true, false);
    drev::ic3::KLiveData d = drev::ic3::get_klive_data(m, 0);
    ASSERT_NE(d.time_copy, nullptr);
    ASSERT_NE(d.bound_var, nullptr);
    ASSERT_NE(d.zeno_event, nullptr);
    // The bound over x is rewritten over x's copy.
    EXPECT_EQ(name_of(d.bound).rfind(".{kz-x}", 0), 0u);
}

TEST(ResetEncoding, TraceLosesTheResetStateAndInvariantItsClauses)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    drev::ic3::encode_initial_reset(m);
    const Term *r = m.reset_var;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(name_of(r), ".reset");
    EXPECT_EQ(m.init(), r);
    drev::TermManager *tm = md.tm;
    const Term *a = tm->make_equal(md.x, tm->make_number(0)), *b = tm->make_equal(md.x, tm->make_number(1));
    drev::ic3::CubeVector trace{{r, a}, {tm->make_not(r), a}, {tm->make_not(r), b}};
    drev::ic3::apply_witness_builders(m, false, trace);
    EXPECT_EQ(trace, (drev::ic3::CubeVector{{a}, {b}}));
    drev::ic3::CubeVector inv{{tm->make_not(r), a}, {r, b}, {a}};
    drev::ic3::apply_witness_builders(m, true, inv);
    EXPECT_EQ(inv, (drev::ic3::CubeVector{{b}, {a}}));
    // A second reset variable gets a fresh name.
    Model other;
    other.tm->make_symbol(".reset", other.tm->get_bool_type());
    drev::ic3::encode_initial_reset(*other.m);
    EXPECT_EQ(name_of(other.m->reset_var), ".reset_0");
}

TEST(SimplePropertyEncoding, PropertyVariableAndItsBuilder)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    drev::ic3::encode_simple_property(m, 0);
    const Term *p = m.properties()[0].formula;
    ASSERT_TRUE(m.is_state_var(p));
    EXPECT_EQ(name_of(p), ".prop0");
    size_t builders = m.witness_builders.size();
    drev::ic3::encode_simple_property(m, 0);
    EXPECT_EQ(m.witness_builders.size(), builders);
    drev::ic3::CubeVector w{{p}, {p, md.x}};
    drev::ic3::apply_witness_builders(m, false, w);
    EXPECT_EQ(w, (drev::ic3::CubeVector{{}, {md.x}}));
}

TEST(FunctionalEncoding, OneInputPerStateVariableOnce)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    size_t inputs = m.inputs().size();
    drev::ic3::encode_functional(m);
    ASSERT_EQ(m.inputs().size(), inputs + 1);
    EXPECT_EQ(name_of(m.inputs().back()), "x.input");
    EXPECT_TRUE(m.functional);
    size_t state = m.state_vars().size();
    drev::ic3::encode_functional(m);
    EXPECT_EQ(m.state_vars().size(), state);
}

// The encodings applied through the abstraction engine's options: the
// verdicts stay, invariants are judged over the model's own variables and
// no trace step names an auxiliary variable.
TEST(Encodings, WitnessesOfEncodedModelsMapBack)
{
    const char *opts[][2] = {{"tarmel.add_initial_reset", "true"}, {"tarmel.make_simple_property", "true"}};
    for (int both = 0; both < 3; ++both) {
        for (auto [vmt, verdict] : {std::pair{smt_models::counters(false), 0}, {smt_models::counters(true), 1}}) {
            SCOPED_TRACE(both);
            Session s(vmt);
            if (both != 1) {
                ASSERT_EQ(drev_ic3_set_option(s.h, opts[0][0], opts[0][1]), 0);
            }
            if (both != 0) {
                ASSERT_EQ(drev_ic3_set_option(s.h, opts[1][0], opts[1][1]), 0);
            }
            ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), verdict) << s.error();
            drev_term *w = drev_ic3_witness(s.h);
            ASSERT_NE(w, nullptr) << s.error();
            for (const auto &step : ic3_test::witness_steps(w)) {
                for (const Term *l : step) EXPECT_EQ(s.tm()->term_to_string(l).find("(. "), std::string::npos);
            }
            std::free(w);
            if (verdict == 0) {
                ic3_test::check_invariant(s, 0);
            } else {
                ic3_test::check_counterexample(s, 0);
            }
        }
    }
}

// x counts up to 5 and stays: the signal x >= 5 fails exactly five times,
// so FG (x >= 5) holds with the counter bounded by 5. In the variant that
// stops at 3 the signal stays false on the self-loop at x = 3, entered at
// depth 3: a lasso at depth 5.
std::string saturating(int top, int signal)
{
    std::string t = std::to_string(top);
    return smt_models::system({{"x", "Int"}}, {}, "(= x 0)", "(= x.next (ite (< x " + t + ") (+ x 1) x))", {},
                              {"(>= x " + std::to_string(signal) + ")"});
}


TEST(KLiveness, ProvesPersistenceWithBothEngines)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Session s(saturating(5, 5));
        ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
        // The invariant bounds the counter: it is not empty.
        drev_term *w = drev_ic3_witness(s.h);
        ASSERT_NE(w, nullptr) << s.error();
        EXPECT_FALSE(ic3_test::witness_steps(w).empty());
        std::free(w);
    }
    // A violated persistence property runs k up to its bound.
    Session s(saturating(3, 5));
    ASSERT_EQ(drev_ic3_set_option(s.h, "klive.max_k", "4"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
}

TEST(LassoBmc, SelfLoopEnteredAtDepthJIsFoundAtJPlusTwo)
{
    Session s(saturating(3, 5));
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "20"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 1) << s.error();
    EXPECT_EQ(smt_models::stats(s)["reached_k"], "5");
    Session ok(saturating(5, 5));
    ASSERT_EQ(drev_ic3_set_option(ok.h, "bmc.max_k", "12"), 0);
    ASSERT_EQ(drev_ic3_init(ok.h, 4), 0) << ok.error();
    EXPECT_EQ(drev_ic3_prove(ok.h, 0), -4);
}

// Counting mode: the counter of the stopping variant grows without end, so
// the bound rises once per satisfiable query until the depth bound.
TEST(KLivenessBmc, CounterBoundRisesWithEverySatisfiableQuery)
{
    Session s(saturating(3, 5));
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "8"), 0);
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.use_kliveness", "true"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
    auto m = smt_models::stats(s);
    EXPECT_EQ(m["reached_k"], "7");
    // The counter passes k at depth k + 1: bounds 0 .. 6 were passed.
    EXPECT_EQ(m["live_reached_k"], "7");
}

} // namespace
