// let in SMT-LIB v2 scripts through smtlib-solve, judged by z3: a let binds
// all its names at once (every value is read in the scope outside the let),
// and its names may hide declared constants, definitions and the names of
// enclosing lets.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

using la_test::solver_path;
using la_test::verdicts;

std::string ours(const std::string &script)
{
    const std::string path = la_test::script_file("let-", script);
    return la_test::command_output("timeout 60 " + solver_path() + " " + path);
}

// A random Int term with its value: numbers, the names in scope, sums,
// differences, ites and lets of one to three bindings over the names a, b, c
// and the declared x. `scope` maps each visible name to its value.
struct Generator {
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}

    std::pair<std::string, long> term(int depth, const std::map<std::string, long> &scope)
    {
        const unsigned pick = depth <= 0 ? rng() % 2 : rng() % 6;
        if (pick == 0) {
            const long k = static_cast<long>(rng() % 7);
            return {std::to_string(k), k};
        }
        if (pick == 1) {
            auto it = scope.begin();
            std::advance(it, rng() % scope.size());
            return {it->first, it->second};
        }
        if (pick == 2 || pick == 3) {
            auto [ta, va] = term(depth - 1, scope);
            auto [tb, vb] = term(depth - 1, scope);
            const bool plus = pick == 2;
            return {std::string("(") + (plus ? "+ " : "- ") + ta + " " + tb + ")", plus ? va + vb : va - vb};
        }
        if (pick == 4) {
            auto [ta, va] = term(depth - 1, scope);
            auto [tb, vb] = term(depth - 1, scope);
            auto [tc, vc] = term(depth - 1, scope);
            auto [td, vd] = term(depth - 1, scope);
            return {"(ite (< " + ta + " " + tb + ") " + tc + " " + td + ")", va < vb ? vc : vd};
        }
        // a let: the values are read in the outer scope, then all names bound
        std::vector<std::string> names = {"a", "b", "c", "x"};
        std::shuffle(names.begin(), names.end(), rng);
        names.resize(1 + rng() % 3);
        std::map<std::string, long> inner = scope;
        std::string text = "(let (";
        for (const std::string &n : names) {
            auto [t, v] = term(depth - 1, scope);
            text += "(" + n + " " + t + ")";
            inner[n] = v;
        }
        auto [body, value] = term(depth - 1, inner);
        return {text + ") " + body + ")", value};
    }
};

} // namespace

class LetDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << solver_path() << " not built";
    }
};

// Each case once as written; every verdict must be z3's, which is given
// with it as the expectation (z3 is asked as well).
TEST_F(LetDifferential, ParallelBindingAndShadowing)
{
    const std::string head = "(set-logic QF_UFLIA)\n(declare-fun x () Int)\n(declare-fun p () Bool)\n"
                             "(define-fun d () Int 7)\n(assert (= x 3))\n";
    const std::pair<const char *, const char *> cases[] = {
        // the names swap
        {"(let ((a 1) (b 2)) (let ((a b) (b a)) (and (= a 2) (= b 1))))", "sat"},
        {"(let ((a 1) (b 2)) (let ((a b) (b a)) (= a 1)))", "unsat"},
        // a later value sees the outer binding, not the one beside it
        {"(let ((a 1)) (let ((a 2) (b a)) (= b 1)))", "sat"},
        {"(let ((a 1)) (let ((a 2) (b a)) (= b 2)))", "unsat"},
        // a let name hides a declared constant, in its body only
        {"(let ((x 5)) (= x 5))", "sat"},
        {"(let ((x (+ x 1))) (= x 4))", "sat"},
        {"(let ((x (+ x 1))) (= x 3))", "unsat"},
        {"(and (let ((x 1)) (= x 1)) (= x 3))", "sat"},
        {"(let ((x 1) (y x)) (= y 3))", "sat"},
        // ... a definition, and a Boolean constant
        {"(let ((d 1)) (= d 1))", "sat"},
        {"(let ((d (+ d 1))) (= d 8))", "sat"},
        {"(let ((p (= x 4))) p)", "unsat"},
        {"(let ((p true) (q false)) (let ((p q) (q p)) (and q (not p))))", "sat"},
    };
    for (const auto &[body, expected] : cases) {
        const std::string script = head + "(assert " + body + ")\n(check-sat)\n";
        EXPECT_EQ(la_test::run_oracle("z3", script), expected) << "z3 on " << body;
        EXPECT_EQ(verdicts(ours(script)), std::vector<std::string>{expected}) << body << "\n" << ours(script);
    }
}

// Two names bound in one let are an error, reported with the line; the run
// fails.
TEST_F(LetDifferential, NameTwiceInOneLet)
{
    const std::string out = ours("(set-logic QF_LIA)\n(declare-fun x () Int)\n(assert (let ((y 1) (y 2)) (= y x)))\n"
                                 "(check-sat)\n");
    EXPECT_NE(out.find("symbol `y' already defined (line: 3)"), std::string::npos) << out;
    EXPECT_TRUE(verdicts(out).empty()) << out;
}

// Random nested lets with shadowing: each term, with x = 0, equals the value
// the generator computed under parallel binding and differs from any other;
// z3 and ours must both say so.
TEST_F(LetDifferential, RandomNestedLets)
{
    Generator gen(59);
    for (int round = 0; round < 6; ++round) {
        std::string script = "(set-logic QF_LIA)\n(declare-fun x () Int)\n(assert (= x 0))\n";
        std::vector<std::string> expected;
        for (int i = 0; i < 8; ++i) {
            auto [t, v] = gen.term(4 + i % 3, {{"x", 0}});
            const std::string value = v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
            script += "(push 1)\n(assert (= " + t + " " + value + "))\n(check-sat)\n(pop 1)\n";
            script += "(push 1)\n(assert (distinct " + t + " " + value + "))\n(check-sat)\n(pop 1)\n";
            expected.push_back("sat");
            expected.push_back("unsat");
        }
        EXPECT_EQ(verdicts(la_test::oracle_output("z3", script)), expected) << "z3, round " << round << "\n" << script;
        const std::string out = ours(script);
        EXPECT_EQ(verdicts(out), expected) << "round " << round << "\n" << script << out;
    }
}
