// CTIGAR (mode 5) on the arithmetic transition systems of the SMT engine
// tests: its verdicts agree with concrete IC3 (mode 0, where that finishes
// in test time) and with IC3 with implicit abstraction (mode 1), every
// invariant is judged inductive by z3 and every counterexample replayed by
// z3; and the engine's own refusals and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ic3_test_util.h"
#include "smt_models.h"

namespace {

using ic3_test::Session;

struct System {
    const char *name;
    std::string vmt;
    bool concrete; // concrete IC3 decides it in test time
};

std::vector<System> systems()
{
    using namespace smt_models;
    return {{"thermostat", thermostat(10, 10), true},  {"thermostat_unsafe", thermostat(10, 9), true},
            {"heater", heater("11"), true},            {"heater_unsafe", heater("10.5"), true},
            {"counters", counters(false), true},       {"counters_unsafe", counters(true), true},
            {"racing_counters", racing_counters(), true}, {"accumulator", accumulator(), true},
            {"fischer", fischer("1", "2"), false},     {"fischer_unsafe", fischer("2", "1"), false}};
}

int verdict(const std::string &vmt, int mode, const char *key = nullptr, const char *value = nullptr)
{
    Session s(vmt);
    EXPECT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
    if (key) {
        EXPECT_EQ(drev_ic3_set_option(s.h, key, value), 0) << s.error();
    }
    EXPECT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    int r = drev_ic3_prove(s.h, 0);
    EXPECT_TRUE(r == 0 || r == 1) << s.error();
    if (mode == 5 && r == 0) {
        ic3_test::check_invariant(s, 0);
    } else if (mode == 5 && r == 1) {
        ic3_test::check_counterexample(s, 0);
    }
    return r;
}

class Ctigar : public ::testing::TestWithParam<size_t> {};

TEST_P(Ctigar, AgreesWithTheOtherEnginesAndIsJudged)
{
    const System c = systems()[GetParam()];
    int r = verdict(c.vmt, 5);
    EXPECT_EQ(r, verdict(c.vmt, 1));
    if (c.concrete) {
        EXPECT_EQ(r, verdict(c.vmt, 0));
    }
    // Without lifting, and with consecution failures counted but never
    // refined, the verdict stays the same.
    EXPECT_EQ(r, verdict(c.vmt, 5, "ctigar.use_lifting", "false"));
    EXPECT_EQ(r, verdict(c.vmt, 5, "ctigar.refine_caf_threshold", "0"));
    EXPECT_EQ(r, verdict(c.vmt, 5, "ctigar.refine_caf_threshold", "1"));
    // Refining every cut of a spurious counterexample, not only the first
    // one that gives predicates, changes the predicates, not the verdict.
    EXPECT_EQ(r, verdict(c.vmt, 5, "ctigar.refine_max_steps", "0"));
}

INSTANTIATE_TEST_SUITE_P(Systems, Ctigar, ::testing::Range<size_t>(0, systems().size()),
                         [](const auto &info) { return std::string(systems()[info.param].name); });

// Fischer's protocol with three processes and every consecution failure
// refined at once: the interpolant of a concrete query may cut a clock at
// the cube's own value, the next concrete cube then lay just inside the cut
// (c2 at -3/2, -5/4, -9/8, ... towards -1), and the refinement added one
// predicate per obligation without end. ic3-check, a child under a time
// limit, ends with the verdict; the invariant, proved again here, is
// judged by z3.
TEST(Ctigar, ConsecutionRefinementEndsOverClocks)
{
    const std::string vmt = smt_models::fischer(3, "1", "2");
    const std::string path = test_util::test_scratch_dir() + "/ctigar_fischer3.vmt";
    std::ofstream(path) << vmt;
    std::string out;
    EXPECT_EQ(dpll_test::run_program({"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", "5", "-o",
                                      "ic3core.max_frames=60", "-o", "ctigar.refine_caf_threshold=1", path},
                                     &out),
              0)
        << out;
    ASSERT_EQ(out.rfind("0 safe\n", 0), 0u) << out;
    Session s(vmt);
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
    ASSERT_EQ(drev_ic3_set_option(s.h, "ctigar.refine_caf_threshold", "1"), 0) << s.error();
    ASSERT_EQ(drev_ic3_init(s.h, 5), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    ic3_test::check_invariant(s, 0);
}

// Proves (unsafe false) or refutes the model in mode 5; z3 judges the
// invariant or replays the counterexample.
void decide_judged(const std::string &vmt, bool unsafe)
{
    Session s(vmt);
    ASSERT_EQ(drev_ic3_init(s.h, 5), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), unsafe ? 1 : 0) << s.error();
    if (unsafe) {
        ic3_test::check_counterexample(s, 0);
    } else {
        ic3_test::check_invariant(s, 0);
    }
}

// An uninterpreted function keeps the equality solver in the engine's
// queries (pure arithmetic goes without it): y follows f of the counter x,
// either of its new value (safe) or of its old one (unsafe at depth 1).
TEST(Ctigar, UninterpretedFunctionsAreDecided)
{
    for (bool unsafe : {false, true}) {
        SCOPED_TRACE(unsafe);
        decide_judged("(declare-fun f (Int) Int)\n" +
                          smt_models::system({{"x", "Int"}, {"y", "Int"}}, {}, "(and (= x 0) (= y (f x)))",
                                             std::string("(and (= x.next (ite (> x 3) 0 (+ x 1))) (= y.next (f ") +
                                                 (unsafe ? "x" : "x.next") + ")))",
                                             {"(= y (f x))"}),
                      unsafe);
    }
}

// Bit-vector states: the values of a lifted state are equalities (a
// bit-vector has no bounds the solver takes), where two bounds once ended
// the check with a type error. w steps by 2 from 0 and never meets 7 (safe)
// or meets 6 (unsafe at depth 3); c counts while its input is high and
// stops at 40 (safe) or wraps and meets 50 (unsafe at depth 50).
TEST(Ctigar, BitVectorsAreDecided)
{
    for (bool unsafe : {false, true}) {
        SCOPED_TRACE(unsafe);
        decide_judged(smt_models::system({{"w", "(_ BitVec 4)"}}, {}, "(= w #x0)", "(= w.next (bvadd w #x2))",
                                         {unsafe ? "(not (= w #x6))" : "(not (= w #x7))"}),
                      unsafe);
        const std::string counts = unsafe ? "i" : "(and i (bvult c (_ bv40 6)))";
        decide_judged(smt_models::system({{"c", "(_ BitVec 6)"}}, {{"i", "Bool"}}, "(= c #b000000)",
                                         "(= c.next (ite " + counts + " (bvadd c #b000001) c))",
                                         {"(not (= c (_ bv50 6)))"}),
                      unsafe);
    }
}

TEST(Ctigar, RefusesLivenessAndReportsItsStatistics)
{
    std::string live = "(declare-fun x () Int)\n(declare-fun x.next () Int)\n"
                       "(define-fun sv () Int (! x :next x.next))\n"
                       "(define-fun i () Bool (! (= x 0) :init true))\n"
                       "(define-fun t () Bool (! (= x.next (+ x 1)) :trans true))\n"
                       "(define-fun p () Bool (! (> x 5) :live-property 0))\n";
    Session s(live);
    ASSERT_EQ(drev_ic3_init(s.h, 5), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -1);
    EXPECT_EQ(s.error(), "liveness not yet supported by CTIGAR");

    Session t(smt_models::counters(false));
    ASSERT_EQ(drev_ic3_init(t.h, 5), 0) << t.error();
    ASSERT_EQ(drev_ic3_prove(t.h, 0), 0) << t.error();
    char **st = drev_ic3_get_stats(t.h);
    ASSERT_NE(st, nullptr);
    std::vector<std::string> names;
    for (size_t k = 0; st[k]; k += 2) {
        names.push_back(st[k]);
        std::free(st[k]);
        std::free(st[k + 1]);
    }
    std::free(st);
    std::vector<std::string> tail{"num_predicates",
                                  "num_refinements",
                                  "refinement_time",
                                  "num_lifting_abstraction_successes",
                                  "num_lifting_abstraction_failures",
                                  "num_consecution_abstraction_failures"};
    // The engine's entries follow the core's; the interface adds its own
    // after them.
    auto at = std::find(names.begin(), names.end(), tail[0]);
    ASSERT_LE(size_t(names.end() - at), names.size());
    ASSERT_GE(size_t(names.end() - at), tail.size());
    EXPECT_EQ(std::vector<std::string>(at, at + tail.size()), tail);
}

} // namespace
