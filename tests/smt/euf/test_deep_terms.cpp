// Terms nested 100,000 deep through smtlib-solve (they overflowed the stack
// in the e-graph's node construction and its explanations): a chain of
// uninterpreted applications, sat and unsat, and the value of a deep sum
// asked with get-value.
#include <gtest/gtest.h>

#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

std::string nested(const std::string &open, const std::string &inner, int depth)
{
    std::string s;
    s.reserve((open.size() + 1) * static_cast<size_t>(depth) + inner.size());
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    s.append(static_cast<size_t>(depth), ')');
    return s;
}

std::string run(const std::string &script)
{
    const std::string path = la_test::script_file("deep-", script);
    return la_test::command_output("timeout 120 " + la_test::solver_path() + " " + path + "; echo status $?");
}

} // namespace

TEST(DeepTerms, ChainsAndDeepSumsAreAnswered)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const int depth = 100000;
    const std::string uf = "(set-logic QF_UF)\n(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun a () U)\n";
    // f^100000(a) may differ from a, but not from itself
    EXPECT_EQ(run(uf + "(assert (distinct " + nested("(f ", "a", depth) + " a))\n(check-sat)\n"), "sat\nstatus 0\n");
    EXPECT_EQ(run(uf + "(assert (= a (f a)))\n(assert (distinct " + nested("(f ", "a", depth) + " a))\n(check-sat)\n"),
              "unsat\nstatus 0\n");
    const std::string sum = nested("(+ 1 ", "x", depth);
    const std::string out = run("(set-logic QF_LIA)\n(set-option :produce-models true)\n(declare-fun x () Int)\n"
                                "(assert (= x 1))\n(check-sat)\n(get-value (" + sum + "))\n");
    EXPECT_EQ(out.substr(0, 4), "sat\n") << out.substr(0, 200);
    EXPECT_NE(out.find(" 100001))\nstatus 0\n"), std::string::npos) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
}
