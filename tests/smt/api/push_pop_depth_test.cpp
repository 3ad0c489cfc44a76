// Assertion scopes through smtlib-solve: random nested push/pop scripts over
// uninterpreted functions and integer arithmetic judged by z3, deep scopes
// whose push and pop cost what each level holds, and rounds of scopes over a
// base whose facts the theories are told once.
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

// Rounds of (push 1), a query, a check and (pop 1) over a base of n facts,
// in the shapes the model checkers use, and scopes that deepen by one bound
// per check (each level is a base for the ones above it). The base's facts are told to the
// theories once each, however many rounds follow: the count of literals
// handed to the theories over the whole script stays a small multiple of
// the atoms (each case has at most 4n). Told again in every round, n facts
// over n rounds came to n^2 (40,000 for 200), and each round cost as much
// as the whole base so far.
TEST_F(PushPopDepth, RoundsTellTheBaseToTheTheoriesOnce)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const int n = 200;
    auto bound = [](int i) { return "(assert (< x " + std::to_string(100000 - i) + "))\n"; };
    auto round = [](int i, const std::string &query) {
        return "(push 1)\n(assert (> x " + std::to_string(i) + "))\n" + query + "(check-sat)\n(pop 1)\n";
    };
    std::string base_first, interleaved, in_scope, assumed, through_q, deepening;
    for (int i = 0; i < n; ++i) {
        base_first += bound(i);
        deepening += "(push 1)\n" + bound(i) + "(check-sat)\n";
        interleaved += round(i, "") + bound(i);
        through_q += "(assert (q (+ x " + std::to_string(i) + ")))\n";
    }
    in_scope = "(push 1)\n" + base_first;
    through_q = base_first + through_q;
    for (int i = 0; i < n; ++i) {
        base_first += round(i, "");
        in_scope += round(i, "");
        assumed += "(push 1)\n(assert (=> p (> x " + std::to_string(i) + ")))\n(check-sat-assuming (p))\n(pop 1)\n";
        through_q += round(i, "(assert (not (q (+ x " + std::to_string(n + 7 * i % n) + "))))\n");
    }
    assumed = base_first.substr(0, base_first.find("(push 1)")) + assumed;
    const std::string head = "(set-logic QF_UFLIA)\n(declare-fun x () Int)\n(declare-fun p () Bool)\n"
                             "(declare-fun q (Int) Bool)\n";
    const struct {
        const char *name;
        std::string body;
    } cases[] = {
        {"the base, then the rounds", base_first},
        {"a bound after each round", interleaved},
        {"the base inside a scope", in_scope},
        {"rounds under an assumption", assumed},
        {"a predicate over the base's terms", through_q},
        {"a scope more and a bound in it per check", deepening},
    };
    for (const auto &c : cases) {
        const std::string script = head + c.body;
        const std::string out = la_test::command_output("timeout 120 " + la_test::solver_path() + " -s " +
                                                        la_test::script_file("rounds-", script));
        const std::vector<std::string> expected = theory_test::verdict_lines(la_test::oracle_output("z3", script));
        ASSERT_EQ(expected.size(), size_t(n)) << c.name;
        EXPECT_EQ(theory_test::verdict_lines(out), expected) << c.name;
        // the statistics after the last check count the whole script
        const auto at = out.rfind("theory assertions: ");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << out.substr(0, 2000);
        const long told = std::stol(out.substr(at + 19));
        EXPECT_LT(told, 6 * n) << c.name;
    }
}

} // namespace
