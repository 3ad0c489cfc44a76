// Interruption and log lines of the preprocessing steps: a termination
// request leaves the term manager as it was, and the visible messages carry
// their section prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "preprocess_test_util.h"
#include "smt/dpll/foundation.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/utils/logger.h"

using namespace drev;
using namespace preprocess_test;

namespace {

// Asks to stop from the n-th check on.
struct StopAfter : TerminationTest {
    int remaining;
    explicit StopAfter(int n) : remaining(n) {}
    bool stop_requested() override { return remaining-- <= 0; }
};

TEST(PreprocessTermination, RequestsStopTheStepsAndLeaveTheManagerClean)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    const Term *x = fx.var("x", tm.get_int_type());
    const Term *y = fx.var("y", tm.get_int_type());
    const Term *c = fx.boolean("c");
    const Term *f = tm.make_and(tm.make_equal(x, tm.make_plus(y, fx.num(1))),
                                tm.make_leq(tm.make_term_ite(c, x, y), fx.num(3)));
    StopAfter stop(0);
    ToplevelPropagator tp(&tm, nullptr);
    tpsubst::make_default_rules(tp);
    tp.set_termination_test(&stop);
    EXPECT_THROW(tp.propagate(f, 0), TerminationTest::terminated);
    EXPECT_TRUE(tm.get_type_checking());

    ConstraintEncoder enc(tm, {}, 0);
    StopAfter later(0);
    enc.set_termination_test(&later);
    EXPECT_THROW(enc.encode(f), TerminationTest::terminated);
    const TermBits &marks = tm.get_term_marks();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 0) << "shared marks left set";
    // Without a request the same encoder still works.
    enc.set_termination_test(nullptr);
    EXPECT_NE(enc.encode(f), f);
}

TEST(PreprocessLog, MessagesCarryTheirSection)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    std::ostringstream out;
    Logger log;
    configure_logger(log, 2, {}, out);
    const Term *x = fx.bv("x", 4), *y = fx.bv("y", 4), *z = fx.bv("z", 4);
    ToplevelPropagator tp(&tm, nullptr);
    tpsubst::make_default_rules(tp);
    tp.set_logger(&log);
    tp.propagate(tm.make_and(tm.make_equal(x, fx.num(5, 4)), tm.make_bv_ult(x, z)), 0);
    FreeCoder fc(&tm, nullptr);
    fc.set_logger(&log);
    fc.begin_pass();
    fc.rewrite(tm.make_equal(tm.make_bv_add(y, z), fx.num(3, 4)));
    const std::string text = out.str();
    for (const char *line : {"TOPLEVELPROP - iter: 0\n", "TOPLEVELPROP - candidate: x --> 5_4\n",
                             "TOPLEVELPROP - subst: x --> 5_4\n", "FREECODER - We can replace 2 / ",
                             " is a free child responsible for this ..\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
}

} // namespace
