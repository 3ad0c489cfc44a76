// The SMT engines on arithmetic transition systems: concrete IC3 (mode 0),
// IC3 with implicit predicate abstraction (mode 1) and bounded model
// checking (mode 4). Every invariant is judged inductive by z3 and every
// counterexample replayed by z3; BMC's depths are the shortest ones the
// models' comments derive, and IC3's shortest counterexamples agree.
#include <gtest/gtest.h>

#include <map>

#include "ic3_test_util.h"
#include "smt_models.h"

namespace {

using ic3_test::Session;

struct Case {
    const char *name;
    std::string vmt;
    int verdict; // 0 safe, 1 unsafe
    int depth;   // shortest violation, -1 when safe
};

std::vector<Case> systems()
{
    using namespace smt_models;
    return {
        {"thermostat", thermostat(10, 10), 0, -1},
        {"thermostat_unsafe", thermostat(10, 9), 1, 10},
        {"heater", heater("11"), 0, -1},
        {"heater_unsafe", heater("10.5"), 1, 11},
        {"counters", counters(false), 0, -1},
        {"counters_unsafe", counters(true), 1, 6},
        {"racing_counters", racing_counters(), 0, -1},
        {"fischer", fischer("1", "2"), 0, -1},
        {"fischer_unsafe", fischer("2", "1"), 1, 8},
    };
}

void judge(Session &s, int verdict)
{
    if (verdict == 0) {
        ic3_test::check_invariant(s, 0);
    } else {
        ic3_test::check_counterexample(s, 0);
    }
}


size_t trace_length(Session &s)
{
    drev_term *w = drev_ic3_witness(s.h);
    if (!w) return 0;
    size_t n = ic3_test::witness_steps(w).size();
    std::free(w);
    return n;
}

class SmtEngines : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(SmtEngines, VerdictIsJudgedByZ3)
{
    auto [mode, index] = GetParam();
    const Case c = systems()[index];
    Session s(c.vmt);
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
    judge(s, c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Systems, SmtEngines, ::testing::Combine(::testing::Values(0, 1), ::testing::Range<size_t>(0, 9)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == 0 ? "Concrete_" : "Abstract_") +
                                    systems()[std::get<1>(info.param)].name;
                         });

// BMC reports the shortest depth of each violation, and IC3 asked for
// shortest counterexamples gives traces of that many steps.
TEST(SmtBmc, ShortestDepthsAgreeWithIC3)
{
    for (const Case &c : systems()) {
        if (c.verdict == 0) continue;
        SCOPED_TRACE(c.name);
        Session b(c.vmt);
        ASSERT_EQ(drev_ic3_init(b.h, 4), 0) << b.error();
        ASSERT_EQ(drev_ic3_prove(b.h, 0), 1) << b.error();
        EXPECT_EQ(smt_models::stats(b)["reached_k"], std::to_string(c.depth));
        EXPECT_EQ(trace_length(b), static_cast<size_t>(c.depth + 1));
        judge(b, 1);
        for (int mode : {0, 1}) {
            Session s(c.vmt);
            ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.short_cex", "true"), 0);
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), 1) << s.error();
            EXPECT_EQ(trace_length(s), static_cast<size_t>(c.depth + 1)) << "mode " << mode;
        }
    }
}

TEST(SmtBmc, SafeSystemsStopAtTheBound)
{
    Session s(smt_models::counters(false));
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "5"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
    EXPECT_EQ(smt_models::stats(s)["reached_k"], "4");
}

TEST(SmtIC3, StatisticsEndWithTheFourSmtEntries)
{
    Session s(smt_models::counters(false));
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    char **st = drev_ic3_get_stats(s.h);
    ASSERT_NE(st, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; st[i]; i += 2) {
        names.push_back(st[i]);
        std::free(st[i]);
        std::free(st[i + 1]);
    }
    std::free(st);
    auto at = std::find(names.begin(), names.end(), "num_smt_generalizations");
    ASSERT_NE(at, names.end());
    std::vector<std::string> tail(at, std::min(at + 4, names.end()));
    EXPECT_EQ(tail, (std::vector<std::string>{"num_smt_generalizations", "smt_generalization_time",
                                              "num_smt_preimages", "smt_preimage_time"}));
    EXPECT_NE(std::find(names.begin(), at, "prove_time"), at);
}

// Without the relational predicate x = y in the model the abstraction
// starts from the property's atoms and must refine; the predicate count and
// the refinements move, and the invariant holds.
TEST(ImplicitAbstraction, RefinementAddsPredicates)
{
    Session s(smt_models::racing_counters());
    ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    ic3_test::check_invariant(s, 0);
    auto m = smt_models::stats(s);
    EXPECT_GT(std::stoi(m["num_refinements"]), 0);
    EXPECT_GT(std::stoi(m["num_predicates"]), 1);
}

} // namespace
