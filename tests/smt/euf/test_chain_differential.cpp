// Equality chains through smtlib-solve. A diamond of n links (x_i = y_i =
// x_{i+1} or x_i = z_i = x_{i+1}) with x_0 != x_n has 2^n paths, and without
// atoms for the links' consequences every path ends in its own conflict; the
// transitivity lemmas of the dynamic Ackermann expansion, which the driver
// turns on for logics with uninterpreted functions, give them. The answers
// are judged by z3 and cvc5, each instance in a few seconds at most.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

std::string diamond(int n, bool closed, bool functions)
{
    std::string s = "(set-logic QF_UF)\n(declare-sort U 0)\n";
    if (functions) s += "(declare-fun f (U) U)\n";
    auto v = [&](char c, int i) {
        std::string name = std::string(1, c) + std::to_string(i);
        return functions && c != 'x' ? "(f " + name + ")" : name;
    };
    for (int i = 0; i <= n; ++i) {
        for (char c : {'x', 'y', 'z'}) s += "(declare-fun " + std::string(1, c) + std::to_string(i) + " () U)\n";
    }
    for (int i = 0; i < n; ++i) {
        s += "(assert (or (and (= " + v('x', i) + " " + v('y', i) + ") (= " + v('y', i) + " " + v('x', i + 1) +
             ")) (and (= " + v('x', i) + " " + v('z', i) + ") (= " + v('z', i) + " " + v('x', i + 1) + "))))\n";
    }
    // open: the ends may be equal, only one side of the first link differs
    s += closed ? "(assert (not (= x0 x" + std::to_string(n) + ")))\n" : "(assert (not (= x0 y0)))\n";
    s += "(check-sat)\n";
    return s;
}

} // namespace

TEST(ChainDifferential, DiamondsAgreeWithZ3AndCvc5)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    for (int n : {3, 20, 45}) {
        for (bool functions : {false, true}) {
            const std::string script = diamond(n, true, functions);
            const std::string path = la_test::script_file("diamond-", script);
            ASSERT_FALSE(path.empty());
            // 45 links are 2^45 paths: only the lemmas make it an answer in time
            const std::string ours = la_test::command_output("timeout 20 " + la_test::solver_path() + " " + path);
            const std::string verdict = ours.substr(0, ours.find('\n'));
            EXPECT_EQ(verdict, "unsat") << "n " << n << " functions " << functions << "\n" << ours;
            for (const char *tool : {"z3", "cvc5"}) {
                if (la_test::have_tool(tool)) {
                    EXPECT_EQ(la_test::run_oracle(tool, script), "unsat") << tool;
                }
            }
        }
    }
    // a model exists when only one side of a link is excluded (with the
    // lemmas and without them: an explicit option wins over the logic's
    // settings)
    const std::string open = la_test::script_file("diamond-open-", diamond(20, false, false));
    for (const char *opt : {"", "-o theory.euf.dyn_ack=0 "}) {
        const std::string ours =
            la_test::command_output("timeout 20 " + la_test::solver_path() + " " + opt + open);
        EXPECT_EQ(ours.substr(0, ours.find('\n')), "sat") << opt;
    }
    EXPECT_EQ(la_test::run_oracle("z3", diamond(20, false, false)), "sat");
}

namespace {

// x_{i+1} + 1 = f(x_i) along a chain, all x_i >= 0: every x_i is an argument
// of f and an arithmetic term, so all of them are shared, and the arithmetic
// values make many of them alike (f(x3) = f(x5) makes x4 = x6). With x0 = x1
// the congruences make the whole chain equal, which contradicts
// x0 < x_{n-1}.
std::string application_chain(int n, bool closed)
{
    std::string s = "(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n";
    for (int i = 0; i < n; ++i) s += "(declare-fun x" + std::to_string(i) + " () Int)\n";
    for (int i = 0; i + 1 < n; ++i) {
        s += "(assert (= (f x" + std::to_string(i) + ") (+ x" + std::to_string(i + 1) + " 1)))\n";
        s += "(assert (<= 0 x" + std::to_string(i) + "))\n";
    }
    s += "(assert (or (= x0 x" + std::to_string(n - 1) + ") (< x0 3)))\n(assert (= (f x3) (f x5)))\n";
    if (closed) s += "(assert (= x0 x1))\n(assert (< x0 x" + std::to_string(n - 1) + "))\n";
    return s + "(check-sat)\n";
}

} // namespace

// The combination adds, per round, the equalities that join classes of
// shared terms the arithmetic holds equal, not one per pair of them: the
// pairs of 500 alike arguments once took hundreds of megabytes.
TEST(ChainDifferential, SharedApplicationChainsStaySmall)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    for (bool closed : {false, true}) {
        const std::string script = application_chain(500, closed);
        const std::string path = la_test::script_file("chain-", script);
        ASSERT_FALSE(path.empty());
        const std::string ours = la_test::command_output("timeout 30 " + la_test::solver_path() + " " + path);
        EXPECT_EQ(ours.substr(0, ours.find('\n')), closed ? "unsat" : "sat") << ours;
        // the largest child waited for so far: the diamonds and this run
        struct rusage ru;
        ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &ru), 0);
        EXPECT_LT(ru.ru_maxrss, 150 * 1024) << "peak KB of smtlib-solve";
        EXPECT_EQ(la_test::run_oracle("z3", script), closed ? "unsat" : "sat");
    }
}
