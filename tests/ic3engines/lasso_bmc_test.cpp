// Lassos of purely Boolean systems: bounded model checking of liveness
// properties (the signal must eventually hold for ever) in lasso mode, and
// the Boolean IC3 engine's k-liveness with its lasso search ("klive.bmc").
// Every lasso is replayed by z3: initial first state, each step a
// transition, the last state equal to an earlier one, the signal false in
// the loop between them.
#include <gtest/gtest.h>

#include "ic3_test_util.h"
#include "smt_models.h"

namespace {

using ic3_test::Session;

std::string bit(int i) { return "c" + std::to_string(i); }

// A 3-bit counter from 0 that counts up to `top` and stays there: a
// self-loop entered at depth `top`. The signal is "the counter equals
// `signal`", so the liveness property holds exactly when signal = top.
std::string stopping_counter(int top, int signal)
{
    auto equals = [](int v) {
        std::string s = "(and";
        for (int i = 0; i < 3; ++i) s += (v >> i) & 1 ? " " + bit(i) : " (not " + bit(i) + ")";
        return s + ")";
    };
    std::vector<smt_models::Var> state;
    std::string init = "(and", trans = "(and", carry = "true";
    for (int i = 0; i < 3; ++i) {
        state.push_back({bit(i), "Bool"});
        init += " (not " + bit(i) + ")";
        trans += " (= " + bit(i) + ".next (ite " + equals(top) + " " + bit(i) + " (xor " + bit(i) + " " + carry +
                 ")))";
        carry = "(and " + bit(i) + " " + carry + ")";
    }
    return smt_models::system(state, {}, init + ")", trans + ")", {}, {equals(signal)});
}

// x flips whenever the input en is set. x = true for ever holds on no path
// that keeps en low from the start: a self-loop at depth 0.
const std::string toggle = smt_models::system({{"x", "Bool"}}, {{"en", "Bool"}}, "(not x)", "(= x.next (xor x en))",
                                              {"(not (and x (not x)))"}, {"x", "(or x (not x))"});

int prove_bmc(Session &s, int prop, int bound)
{
    EXPECT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", std::to_string(bound).c_str()), 0);
    EXPECT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    return drev_ic3_prove(s.h, prop);
}

// A self-loop entered at depth j is reported at depth j + 2: depths 0 and 1
// never close a loop on which the signal fails.
TEST(BooleanLassoBmc, SelfLoopEnteredAtDepthJIsFoundAtJPlusTwo)
{
    for (int top : {0, 1, 3, 6}) {
        SCOPED_TRACE("top " + std::to_string(top));
        Session s(stopping_counter(top, 7));
        ASSERT_EQ(prove_bmc(s, 0, 20), 1) << s.error();
        EXPECT_EQ(smt_models::stats(s)["reached_k"], std::to_string(top + 2));
        ic3_test::check_lasso(s.h, s.tm(), 0);
    }
    // The signal holds on the self-loop at 7: no lasso, unknown at the bound.
    Session ok(stopping_counter(7, 7));
    EXPECT_EQ(prove_bmc(ok, 0, 14), -4);
    EXPECT_EQ(smt_models::stats(ok)["reached_k"], "13");
}

// A bound N checks the depths 0 to N - 1; the loop of the toggle closes at
// depth 2, so a bound of 2 leaves it unknown and 3 finds it.
TEST(BooleanLassoBmc, BoundChecksTheDepthsBelowIt)
{
    for (auto [bound, verdict, reached] : {std::tuple{1, -4, "0"}, {2, -4, "1"}, {3, 1, "2"}}) {
        SCOPED_TRACE("bound " + std::to_string(bound));
        Session s(toggle);
        EXPECT_EQ(prove_bmc(s, 1, bound), verdict) << s.error();
        auto st = smt_models::stats(s);
        EXPECT_EQ(st["reached_k"], reached);
        EXPECT_EQ(st.count("live_reached_k"), 0u);
        if (verdict == 1) ic3_test::check_lasso(s.h, s.tm(), 1);
    }
}

// One prover for several properties in turn answers as fresh provers do:
// the invariant holds (unknown), x fails on a lasso, the tautology holds.
TEST(BooleanLassoBmc, PropertiesInTurnAnswerAsFreshProvers)
{
    Session s(toggle);
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "8"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    const int props[] = {0, 1, 2, 1}, expected[] = {-4, 1, -4, 1};
    for (int round = 0; round < 4; ++round) {
        const int prop = props[round];
        SCOPED_TRACE("property " + std::to_string(prop));
        Session fresh(toggle);
        EXPECT_EQ(prove_bmc(fresh, prop, 8), expected[round]);
        EXPECT_EQ(drev_ic3_prove(s.h, prop), expected[round]);
        if (expected[round] == 1) ic3_test::check_lasso(s.h, s.tm(), prop);
    }
}

// The Boolean IC3 engine refutes a liveness property by the lasso that its
// bounded model checker finds beside k-liveness, and proves the one that
// holds. Without the lasso search a violated property only raises k; the
// counter's latches are part of every bad cube (a cube over the signal
// alone would be blocked by the initial states and "prove" the property).
TEST(BooleanLassoBmc, KLivenessWithLassoSearchDecidesBothWays)
{
    for (int signal : {5, 3}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        Session s(stopping_counter(3, signal));
        ASSERT_EQ(drev_ic3_set_option(s.h, "klive.bmc", "true"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        const int r = drev_ic3_prove(s.h, 0);
        if (signal == 3) {
            EXPECT_EQ(r, 0) << s.error();
            continue;
        }
        ASSERT_EQ(r, 1) << s.error();
        ic3_test::check_lasso(s.h, s.tm(), 0);
    }
    for (const std::string &m : {stopping_counter(3, 5), toggle}) {
        Session plain(m);
        ASSERT_EQ(drev_ic3_set_option(plain.h, "klive.max_k", "4"), 0);
        ASSERT_EQ(drev_ic3_init(plain.h, 0), 0) << plain.error();
        EXPECT_EQ(drev_ic3_prove(plain.h, m == toggle ? 1 : 0), -4);
    }
}

// Counting mode needs the integer counter of the SMT encodings: on a
// Boolean model the bounded model checker refuses it.
TEST(BooleanLassoBmc, CountingModeIsRefused)
{
    Session s(stopping_counter(3, 7));
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.use_kliveness", "true"), 0);
    EXPECT_EQ(prove_bmc(s, 0, 8), -1);
    EXPECT_EQ(s.error(), "k-liveness not supported");
}

} // namespace
