// A pop retracting an equality between a real and a heavily shared
// floating-point term: the sum x_{i+1} = x_i + x_i, 60 steps deep, is a DAG
// of 60 nodes whose printed form has 2^60 leaves. Nothing may print it when
// no log asks, so the script must be answered within a small memory limit.
// Verdicts are judged by z3.
#include <gtest/gtest.h>

#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

using la_test::solver_path;

// The doubling chain and a pushed frame tying r to its value by `relation`.
std::string script(const std::string &relation)
{
    const int depth = 60;
    std::string s = "(set-logic ALL)\n(declare-fun x0 () (_ FloatingPoint 4 4))\n(declare-fun r () Real)\n";
    for (int i = 0; i < depth; ++i)
        s += "(define-fun x" + std::to_string(i + 1) + " () (_ FloatingPoint 4 4) (fp.add RNE x" +
             std::to_string(i) + " x" + std::to_string(i) + "))\n";
    const std::string last = "x" + std::to_string(depth);
    s += "(push 1)\n(assert (not (fp.isNaN " + last + ")))\n(assert (not (fp.isInfinite " + last + ")))\n";
    s += "(assert (= r (fp.to_real " + last + ")))\n(assert " + relation + ")\n(check-sat)\n(pop 1)\n(check-sat)\n";
    return s;
}

TEST(SharedTermPop, PopOfAnEqualityOverADeepDagStaysSmall)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << solver_path() << " not built";
    struct Case {
        const char *relation;
        std::vector<std::string> expected;
    };
    // 2^60 * x0 is finite only for a zero x0, so r is 0 in the frame, and
    // the pop takes the frame's bound away again
    const Case cases[] = {
        {"(> r 1.0)", {"unsat", "sat"}},
        {"(< r (- 1.0))", {"unsat", "sat"}},
    };
    for (const Case &c : cases) {
        const std::string text = script(c.relation);
        EXPECT_EQ(la_test::verdicts(la_test::oracle_output("z3", text)), c.expected) << "z3 on " << c.relation;
        const std::string path = la_test::script_file("shared-pop-", text);
        ASSERT_FALSE(path.empty());
        // the unguarded message took more than a gigabyte before the pop ended
        const std::string out =
            la_test::command_output("ulimit -v 1000000 && timeout 60 " + solver_path() + " " + path);
        EXPECT_EQ(la_test::verdicts(out), c.expected) << c.relation << "\n" << out;
    }
}

} // namespace
