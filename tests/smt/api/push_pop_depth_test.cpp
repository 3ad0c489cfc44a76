// Assertion scopes through smtlib-solve: random nested push/pop scripts over
// uninterpreted functions and integer arithmetic judged by z3, and deep
// scopes whose push and pop cost what each level holds.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <unistd.h>

#include "smt/la/la_test_util.h"
#include "smt/theory/theory_test_util.h"

namespace {

std::string ours(const std::string &script)
{
    const std::string path = la_test::script_file("pushpop-", script);
    return la_test::command_output("timeout 120 " + la_test::solver_path() + " " + path);
}

class PushPopDepth : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << la_test::solver_path() << " not built";
    }
};

// An atom over x, y, z, f and p: equalities through f (the e-graph keeps
// and retells them across levels), bounds and the Boolean.
std::string atom(std::mt19937 &rng)
{
    static const char *terms[] = {"x", "y", "z", "(f x)", "(f y)", "(f (f x))", "(f z)", "(+ x 1)"};
    auto t = [&] { return std::string(terms[rng() % 8]); };
    std::string a;
    switch (rng() % 5) {
    case 0: case 1: a = "(= " + t() + " " + t() + ")"; break;
    case 2: {
        const int k = int(rng() % 5) - 2;
        a = "(<= " + t() + " " + (k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k)) + ")";
        break;
    }
    case 3: a = "(< " + t() + " " + t() + ")"; break;
    default: a = "p"; break;
    }
    return rng() % 3 == 0 ? "(not " + a + ")" : a;
}

TEST_F(PushPopDepth, RandomScopesAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(59);
    for (int round = 0; round < 12; ++round) {
        std::string script = "(set-logic QF_UFLIA)\n(declare-fun x () Int)\n(declare-fun y () Int)\n"
                             "(declare-fun z () Int)\n(declare-fun p () Bool)\n(declare-fun f (Int) Int)\n";
        int depth = 0;
        for (int step = 0; step < 120; ++step) {
            const unsigned op = rng() % 10;
            if (op < 3) {
                const int k = 1 + int(rng() % 3);
                script += "(push " + std::to_string(k) + ")\n";
                depth += k;
            } else if (op < 5 && depth > 0) {
                const int k = 1 + int(rng() % unsigned(std::min(depth, 3)));
                script += "(pop " + std::to_string(k) + ")\n";
                depth -= k;
            } else if (op < 8) {
                script += "(assert " + (rng() % 2 ? atom(rng) : "(or " + atom(rng) + " " + atom(rng) + ")") + ")\n";
            } else {
                script += "(check-sat)\n";
            }
        }
        script += "(check-sat)\n";
        const std::vector<std::string> expected = theory_test::verdict_lines(la_test::oracle_output("z3", script));
        const std::string out = ours(script);
        EXPECT_EQ(theory_test::verdict_lines(out), expected) << "round " << round << "\n" << script << out;
    }
}

// 200,000 nested scopes with one assertion at the bottom and one at the top,
// an unsatisfiable check in the middle on the way down, an equality through f
// every 10,000 levels: every scope's push and pop used to walk every level
// below it.
TEST_F(PushPopDepth, DeepScopesCostWhatEachLevelHolds)
{
    const int n = 200000;
    std::string script = "(set-logic QF_UFLIA)\n(declare-fun x () Int)\n(declare-fun f (Int) Int)\n"
                         "(assert (> x 0))\n";
    for (int i = 1; i <= n; ++i) {
        script += "(push 1)\n";
        if (i % 10000 == 0) script += "(assert (= (f x) " + std::to_string(i) + "))\n(check-sat)\n";
    }
    script += "(assert (< x 0))\n(check-sat)\n";
    for (int i = n; i >= 1; --i) {
        script += "(pop 1)\n";
        if (i == 10001) script += "(check-sat)\n";
    }
    script += "(check-sat)\n";
    const auto start = std::chrono::steady_clock::now();
    const std::string out = ours(script);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // sat at level 10,000, unsat from 20,000 on (f x cannot be two numbers),
    // unsat at the top; sat again once popped to level 10,000, and at the end
    std::vector<std::string> expected{"sat"};
    for (int i = 2; i <= n / 10000; ++i) expected.push_back("unsat");
    expected.insert(expected.end(), {"unsat", "sat", "sat"});
    EXPECT_EQ(theory_test::verdict_lines(out), expected) << out.substr(0, 2000);
    EXPECT_LT(secs, 20.0);
}

} // namespace
