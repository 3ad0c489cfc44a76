// Non-linear arithmetic through smtlib-solve, judged by z3: the solver does
// not decide products of two non-constant terms, so over a non-linear logic
// it may answer unknown, but a sat must come with a model that z3 accepts
// (products included) and an unsat must agree with z3; a linear logic refuses
// the product as an error.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unistd.h>

#include "la_test_util.h"
#include "smt/dpll/dpll_test_util.h"

namespace {

using la_test::solver_path;

struct Answer {
    std::string verdict;
    std::string pins;    // the model as assertions, when sat
    std::string output;  // everything smtlib-solve printed
};

Answer solve(const std::string &script)
{
    const std::string path = la_test::script_file("nl-", script + "(check-sat)\n(get-model)\n");
    Answer a;
    a.output = la_test::command_output("timeout 60 " + solver_path() + " -o model_generation=true " + path);
    std::istringstream in(a.output);
    std::string line;
    while (std::getline(in, line)) {
        if (a.verdict.empty() && (line == "sat" || line == "unsat" || line == "unknown")) a.verdict = line;
        auto p = line.find("(define-fun ");
        if (p == std::string::npos) continue;
        std::string rest = line.substr(p + 12);
        std::string sym = rest.substr(0, rest.find(' '));
        if (rest.compare(sym.size(), 4, " () ") != 0) continue; // a function
        std::string after = rest.substr(rest.find(") ") + 2);
        std::string value = after.substr(after.find(' ') + 1);
        a.pins += "(assert (= " + sym + " " + value.substr(0, value.size() - 1) + "))\n";
    }
    return a;
}

// Our answer on the script must be unknown or z3's; a sat model must satisfy
// the script by z3's evaluation.
void judge(const std::string &script, const std::string &name)
{
    const Answer ours = solve(script);
    const std::string z3 = la_test::run_oracle("z3", script + "(check-sat)\n");
    ASSERT_TRUE(ours.verdict == "unknown" || ours.verdict == z3)
        << name << ": ours " << ours.verdict << ", z3 " << z3 << "\n" << script << ours.output;
    if (ours.verdict != "sat") return;
    ASSERT_FALSE(ours.pins.empty()) << name << "\n" << ours.output;
    EXPECT_EQ(la_test::run_oracle("z3", script + ours.pins + "(check-sat)\n"), "sat")
        << name << ": the model violates the script\n" << script << ours.output;
}

std::string ints(const std::string &logic, const std::string &body)
{
    return "(set-logic " + logic + ")\n(declare-fun x () Int)\n(declare-fun y () Int)\n(declare-fun z () Int)\n" +
           body;
}

} // namespace

class NonlinearDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << solver_path() << " not built";
    }
};

// Hand-made cases: the product with no integer solution (answered sat with
// x = y = 2 and x*y = 7 before), satisfiable products, squares, and
// contradictions a linear view of the products already proves.
TEST_F(NonlinearDifferential, HandMadeProducts)
{
    const std::vector<std::string> bodies = {
        "(assert (= (* x y) 7))\n(assert (> x 1))\n(assert (> y 1))\n",
        "(assert (= (* x y) 6))\n(assert (> x 1))\n(assert (> y 1))\n",
        "(assert (= (* x y) 7))\n(assert (= x 1))\n",
        "(assert (< (* x x) 0))\n",
        "(assert (= (* x x) 2))\n",
        "(assert (= (* x y) 3))\n(assert (= (* x y) 4))\n",
        "(assert (= (* x (* y z)) 30))\n(assert (> x 1))\n(assert (> y x))\n(assert (> z y))\n",
        "(assert (distinct (* x y) (* y x)))\n",
        // a square nested in another product, under a scope: the square's
        // value was read back as its own evaluation (sat with x * x = -1)
        "(assert (and (= y y) (distinct x (+ (* x x) y))))\n(push 1)\n"
        "(assert (>= (* 2 (* 0 x)) (* (- (+ x x) (- y x)) (* (* x x) 2))))\n(assert (< (* x x) 0))\n",
        "(assert (>= 0 (* (- (* 3 x) y) (* x x))))\n(assert (< (* x x) 0))\n",
    };
    for (const char *logic : {"QF_NIA", "ALL"}) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            judge(ints(logic, bodies[i]), std::string(logic) + " case " + std::to_string(i));
        }
    }
    judge("(set-logic QF_NRA)\n(declare-fun a () Real)\n(declare-fun b () Real)\n"
          "(assert (= (* a b) 1.0))\n(assert (> a 2.0))\n(assert (> b 1.0))\n",
          "QF_NRA product");
}

// Random small systems of products and linear constraints over bounded
// integers.
TEST_F(NonlinearDifferential, RandomBoundedProducts)
{
    std::mt19937 rng(59);
    const std::vector<std::string> v = {"x", "y", "z"};
    static const char *ops[] = {"=", "<=", ">=", "distinct"};
    for (int round = 0; round < 24; ++round) {
        std::string body;
        for (const std::string &n : v) body += "(assert (<= (- 4) " + n + " 4))\n";
        const int k = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) {
            const std::string p = "(* " + v[rng() % 3] + " " + v[rng() % 3] + ")";
            const std::string rhs = rng() % 2 ? std::to_string(rng() % 12) : "(+ " + v[rng() % 3] + " 1)";
            body += std::string("(assert (") + ops[rng() % 4] + " " + p + " " + rhs + "))\n";
        }
        judge(ints("QF_NIA", body), "round " + std::to_string(round));
    }
}

// A linear logic refuses a product of two non-constant terms when it is
// read, with the line, and the run fails; products with a numeral stay.
TEST_F(NonlinearDifferential, LinearLogicsRefuseProducts)
{
    for (const char *logic : {"QF_LIA", "QF_UFLIA", "QF_LRA", "QF_IDL"}) {
        const bool real = std::string(logic) == "QF_LRA";
        const std::string sort = real ? "Real" : "Int";
        const std::string script = std::string("(set-logic ") + logic + ")\n(declare-fun x () " + sort +
                                   ")\n(declare-fun y () " + sort + ")\n(assert (= (* x y) " +
                                   (real ? "7.0" : "7") + "))\n(check-sat)\n";
        const std::string path = la_test::script_file("nl-linear-", script);
        std::string out;
        const int status = dpll_test::run_program({"sh", "-c", solver_path() + " " + path + " 2>&1"}, &out);
        EXPECT_NE(status, 0) << logic << "\n" << out;
        EXPECT_NE(out.find("non-linear term (* x y) in logic " + std::string(logic) + " (line: 4)"), std::string::npos)
            << logic << "\n" << out;
        EXPECT_EQ(out.find("sat"), std::string::npos) << logic << "\n" << out;
    }
    const Answer linear = solve(ints("QF_LIA", "(assert (= (* 3 x) (+ (* x 2) 4)))\n(assert (= (* y 2) x))\n"));
    EXPECT_EQ(linear.verdict, "sat") << linear.output;
    EXPECT_EQ(la_test::run_oracle("z3", ints("QF_LIA", "(assert (= (* 3 x) (+ (* x 2) 4)))\n"
                                                       "(assert (= (* y 2) x))\n") +
                                            linear.pins + "(check-sat)\n"),
              "sat")
        << linear.output;
}
