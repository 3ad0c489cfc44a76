// The encodings of the SMT model manager and their witness builders:
// k-liveness counters, the initial reset, the simple property and the
// functional encoding; proofs of liveness properties by k-liveness and their
// refutation by lassos; witnesses of encoded models mapped back to the
// model's own variables.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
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

// A manager over a counter x from 0 by 1, with the property x < 5 (of the
// given kind), preprocessed as the C interface does.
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
        drev::ic3::ModelManager::StateVarMap sv;
        sv[x] = xn;
        m->preprocess(sv, init, trans, {{prop, kind}});
    }
    ~Model()
    {
        m.reset();
        drev_destroy_env(env);
    }
    drev::AigLiteral lit(const Term *t) { return m->to_aig(t); }
    const Term *prop() { return m->to_term(m->properties()[0].formula); }
};

std::string message_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const drev::Exception &e) {
        return e.message();
    }
    return "";
}

TEST(KLiveEncoding, CounterOfTheViolationsAndItsRecord)
{
    Model md(1);
    drev::ic3::SmtModelManager &m = *md.m;
    EXPECT_FALSE(drev::ic3::get_klive_data(m, 7).initialized);
    EXPECT_EQ(drev::ic3::get_klive_data(m, 7).counter, nullptr);
    size_t vars = m.state_terms.size();
    drev::ic3::encode_klive(m, 0, false, true);
    drev::ic3::KLiveData d = drev::ic3::get_klive_data(m, 0);
    ASSERT_TRUE(d.initialized);
    ASSERT_NE(d.counter, nullptr);
    EXPECT_EQ(d.time_copy, nullptr);
    EXPECT_EQ(d.bound, nullptr);
    EXPECT_EQ(name_of(d.counter).rfind(".{kz-K}", 0), 0u);
    EXPECT_EQ(d.counter->get_type(), md.tm->get_real_type());
    EXPECT_EQ(m.state_terms.size(), vars + 1);
    EXPECT_EQ(message_of([&] { drev::ic3::encode_klive(m, 0, false, true); }),
              "klive data already initialized for property");
    EXPECT_EQ(message_of([&] { drev::ic3::encode_klive(m, 3, false, true); }), "invalid klive property index");
    EXPECT_EQ(message_of([&] { drev::ic3::set_kzeno_bound(m, 0, md.tm->make_number(1)); }),
              "property already initialized, can't set kzeno bound");
}

TEST(KLiveEncoding, KzenoNeedsABoundOverStateVariables)
{
    Model md(1);
    drev::ic3::SmtModelManager &m = *md.m;
    m.kzeno_time_var = md.x;
    EXPECT_EQ(message_of([&] { drev::ic3::encode_klive(m, 0, true, false); }), "no kzeno bound for the property");
    Model inv(0);
    EXPECT_EQ(message_of([&] { drev::ic3::set_kzeno_bound(*inv.m, 0, inv.tm->make_number(1)); }),
              "bad property index");
    drev::ic3::set_kzeno_bound(m, 0, md.x);
    drev::ic3::encode_klive(m, 0, true, false);
    drev::ic3::KLiveData d = drev::ic3::get_klive_data(m, 0);
    ASSERT_NE(d.time_copy, nullptr);
    ASSERT_NE(d.bound_var, nullptr);
    EXPECT_NE(d.zeno_event, 0u);
    // The bound over x is rewritten over x's copy.
    EXPECT_EQ(name_of(d.bound).rfind(".{kz-x}", 0), 0u);
}

// Runs the model's builders as recording a result does.
drev::ic3::CubeVector built(drev::ic3::SmtModelManager &m, bool holds, drev::ic3::CubeVector w)
{
    m.set_property_result(0, holds, w);
    return w;
}

TEST(ResetEncoding, TraceLosesTheResetStateAndInvariantItsClauses)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    drev::ic3::encode_initial_reset(m);
    drev::AigLiteral r = m.reset_lit();
    ASSERT_NE(r, 0u);
    EXPECT_EQ(name_of(m.to_term(r)), ".reset");
    EXPECT_EQ(m.get_init(), r);
    drev::TermManager *tm = md.tm;
    drev::AigLiteral a = md.lit(tm->make_equal(md.x, tm->make_number(0)));
    drev::AigLiteral b = md.lit(tm->make_equal(md.x, tm->make_number(1)));
    drev::AigLiteral nr = drev::aig_not(r);
    EXPECT_EQ(built(m, false, {{r, a}, {nr, a}, {nr, b}}), (drev::ic3::CubeVector{{a}, {b}}));
    EXPECT_EQ(built(m, false, {{r, a}}), drev::ic3::CubeVector{});
    EXPECT_EQ(built(m, true, {{nr, a}, {r, b}, {a}}), (drev::ic3::CubeVector{{b}, {a}}));
    // An invariant that only the reset state satisfies (no initial state)
    // is false, however many clauses are dropped beside it.
    drev::AigLiteral f = m.aig().false_literal();
    EXPECT_EQ(built(m, true, {{nr, a}, {r}}), (drev::ic3::CubeVector{{f}}));
    EXPECT_EQ(built(m, true, {{r}}), (drev::ic3::CubeVector{{f}}));
    // The name is taken: the next reset variable gets a fresh one.
    Model other;
    other.tm->make_symbol(".reset", other.tm->get_bool_type());
    drev::ic3::encode_initial_reset(*other.m);
    EXPECT_EQ(name_of(other.m->to_term(other.m->reset_lit())), ".reset_0");
}

TEST(SimplePropertyEncoding, PropertyVariableAndItsBuilder)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    drev::ic3::encode_simple_property(m, 0);
    const Term *p = md.prop();
    ASSERT_TRUE(m.is_state_term(p));
    EXPECT_EQ(name_of(p), ".prop0");
    size_t vars = m.state_terms.size();
    drev::ic3::encode_simple_property(m, 0);
    EXPECT_EQ(m.state_terms.size(), vars);
    drev::AigLiteral pl = md.lit(p), xl = md.lit(md.tm->make_equal(md.x, md.tm->make_number(2)));
    EXPECT_EQ(built(m, false, {{pl}, {pl, xl}}), (drev::ic3::CubeVector{{}, {xl}}));
}

TEST(FunctionalEncoding, OneInputPerStateVariableOnce)
{
    Model md;
    drev::ic3::SmtModelManager &m = *md.m;
    size_t inputs = m.input_terms.size();
    drev::ic3::encode_functional(m);
    ASSERT_EQ(m.input_terms.size(), inputs + 1);
    EXPECT_EQ(name_of(m.input_terms.back()), "x.input");
    EXPECT_TRUE(m.is_functional());
    EXPECT_TRUE(m.get_features() & drev::ic3::FEATURE_FUNCTIONAL);
    size_t state = m.state_terms.size();
    drev::ic3::encode_functional(m);
    EXPECT_EQ(m.state_terms.size(), state);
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
    return smt_models::system({{"x", "Int"}}, {}, "(= x 0)", smt_models::step_if("(< x " + t + ")", "x", "1"), {},
                              {"(>= x " + std::to_string(signal) + ")"});
}


// With implicit abstraction the counter's bounds become predicates as k
// grows. (Concrete IC3 blocks the real-valued counter one value at a time.)
TEST(KLiveness, ProvesPersistence)
{
    {
        Session s(saturating(5, 5));
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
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
    ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
}

std::string time_model()
{
    return smt_models::system({{"t", "Real"}}, {{"delta", "Real"}}, "(= t 0)",
                              "(and (>= delta 0) (= t.next (+ t delta)))", {}, {"(>= t 10)"}) +
           "(define-fun .tv () Real (! t :kzeno-time-var true))\n(define-fun .b () Real (! 1.0 :kzeno-bound 0))\n";
}

// Time t advances by delta >= 0 at every step; FG (t >= 10) fails only on
// runs whose time converges (Zeno runs). K-zeno counts the steps entered
// after time passed the last counted one by more than 1: at most 10 of them
// before t >= 10, so the property holds on every run whose time diverges.
TEST(KZeno, ProvesAPropertyOfNonZenoRuns)
{
    std::string m = time_model();
    Session s(m);
    ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    // Without k-zeno the Zeno run that never reaches 10 refutes every k.
    Session plain(m);
    ASSERT_EQ(drev_ic3_set_option(plain.h, "klive.use_kzeno", "false"), 0);
    ASSERT_EQ(drev_ic3_set_option(plain.h, "klive.max_k", "3"), 0);
    ASSERT_EQ(drev_ic3_init(plain.h, 1), 0) << plain.error();
    EXPECT_EQ(drev_ic3_prove(plain.h, 0), -4);
}

// Raising the bound at every extension with increment 2: the multipliers
// of the bound run 1, 3, 5 (read off the engine's log).
TEST(KZeno, BoundMultipliersGrowByTheIncrement)
{
    std::string m = time_model();
    Session s(m);
    for (auto [k, v] : {std::pair{"klive.kzeno_increment_frequency", "0"}, {"klive.kzeno_increment", "2"},
                        {"klive.max_k", "4"}}) {
        ASSERT_EQ(drev_ic3_set_option(s.h, k, v), 0);
    }
    ASSERT_EQ(drev_ic3_set_verbosity(s.h, 1), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
    std::ostringstream log;
    std::streambuf *old = std::cerr.rdbuf(log.rdbuf());
    int r = drev_ic3_prove(s.h, 0);
    std::cerr.rdbuf(old);
    EXPECT_EQ(r, 0) << s.error();
    std::vector<std::string> mult;
    for (const std::string &l : ic3_test::lines(log.str())) {
        if (l.rfind("k-zeno bound multiplier ", 0) == 0) mult.push_back(l.substr(24));
    }
    EXPECT_EQ(mult, (std::vector<std::string>{"1", "3", "5"}));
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
