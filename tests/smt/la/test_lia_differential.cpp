// Integer problems through smtlib-solve: the integer layer's integrality
// test, equational check and branch-and-bound lemmas on whole scripts. Every
// answer agrees with z3 and cvc5, every model is integral and satisfies the
// input (checked by z3 with the model's values asserted).
#include <gtest/gtest.h>

#include <numeric>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>

#include "la_test_util.h"

namespace {

using la_test::check_instance;
using la_test::Family;

using la_test::inum;

std::string decls(int n) { return la_test::int_decls(n); }

// A random integer combination of k of the n variables.
std::string combination(std::mt19937 &rng, int n, int k)
{
    std::string s = "(+";
    for (int i = 0; i < k; ++i) {
        long c = static_cast<long>(rng() % 11) - 5;
        if (c == 0) c = 2;
        s += " (* " + inum(c) + " x" + std::to_string(rng() % n) + ")";
    }
    return s + " 0)";
}


// Rows with coefficients in [-2, 2] over n free variables and rows that
// combine them with larger coefficients: an unbounded cone, where the integer
// layer's lemmas cut along the combined rows.
Family unbounded_cone(std::mt19937 &rng, int n)
{
    Family f{"QF_LIA", decls(n), {}};
    std::vector<std::vector<long>> small;
    auto row = [&](const std::vector<long> &c, long bound) {
        std::string s = "(<= " + inum(bound) + " (+";
        for (int i = 0; i < n; ++i)
            if (c[static_cast<size_t>(i)] != 0) s += " (* " + inum(c[static_cast<size_t>(i)]) + " x" + std::to_string(i) + ")";
        return s + " 0))";
    };
    for (int k = 0; k < n - 1; ++k) {
        std::vector<long> c(static_cast<size_t>(n));
        static const long small_coefficients[] = {-2, -2, -1, 0, 1, 2, 2};
        for (long &a : c) a = small_coefficients[rng() % 7];
        small.push_back(c);
        f.asserts.push_back(row(c, static_cast<long>(rng() % 30) - 18));
    }
    for (int k = 0; k < n / 2 + 1; ++k) {
        std::vector<long> mix(static_cast<size_t>(n), 0);
        for (int j = 0; j < 3; ++j) {
            const auto &c = small[rng() % small.size()];
            const long m = static_cast<long>(rng() % 9) - 3;
            for (size_t i = 0; i < mix.size(); ++i) mix[i] += m * c[i];
        }
        for (long &a : mix) a += static_cast<long>(rng() % 5) - 2;
        f.asserts.push_back(row(mix, static_cast<long>(rng() % 200) - 80));
    }
    return f;
}

class LiaDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    }
};

} // namespace

// Problems with rational solutions only, and satisfiable neighbours.
TEST_F(LiaDifferential, RationalButNotIntegral)
{
    const std::vector<std::vector<std::string>> cases = {
        // no multiple of 3 between 1 and 2
        {"(>= (* 3 x0) 1)", "(<= (* 3 x0) 2)"},
        // 2x - 4y is even: refused by the equational check
        {"(= (- (* 2 x0) (* 4 x1)) 1)"},
        // unbounded variables, a multiple of 3 between 1 and 2: must end
        {"(<= 1 (- (* 3 x0) (* 3 x1)))", "(<= (- (* 3 x0) (* 3 x1)) 2)"},
        // two equalities that only combine to a contradiction
        {"(= (+ (* 3 x0) (* 5 x1)) 7)", "(= (- (* 6 x0) (* 2 x1) (* 4 x2)) 3)"},
        {"(< 0 (* 2 x0))", "(< (* 2 x0) 2)"},
        // the row has gcd 1 until the fixed x2 is substituted: must end
        {"(<= 1 (+ (* 3 x0) (* (- 3) x1) x2))", "(<= (+ (* 3 x0) (* (- 3) x1) x2) 2)", "(= x2 0)"},
        {"(<= 1 (+ (* 3 x0) (* (- 3) x1) x2))", "(<= (+ (* 3 x0) (* (- 3) x1) x2) 2)", "(= (* 2 x2) (+ x0 x1))"},
        // satisfiable neighbours
        {"(>= (* 3 x0) 1)", "(<= (* 3 x0) 4)"},
        {"(= (- (* 2 x0) (* 4 x1)) 6)", "(> x0 100)"},
        {"(<= 1 (- (* 3 x0) (* 3 x1)))", "(<= (- (* 3 x0) (* 3 x1)) 3)", "(>= x1 7)", "(<= x0 8)"},
        {"(< (+ (* 2 x0) x1) 3)", "(> (+ (* 2 x0) (* 3 x1)) 5)", "(>= x0 0)"},
        {"(= (+ (* 2 x0) (* 2 x1)) 5)"},
        {"(<= 1 (+ (* 3 x0) (* (- 3) x1) x2))", "(<= (+ (* 3 x0) (* (- 3) x1) x2) 2)", "(= x2 4)"},
        {"(distinct x0 x1 x2)", "(<= 0 x0 2)", "(<= 0 x1 2)", "(<= 0 x2 2)", "(< x0 x1)"},
        {"(distinct x0 x1 x2)", "(<= 0 x0 1)", "(<= 0 x1 1)", "(<= 0 x2 1)"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        check_instance(Family{"QF_LIA", decls(3), cases[i]}, "case " + std::to_string(i), true);
    }
}

// Random systems over bounded variables, with clauses and disequalities.
TEST_F(LiaDifferential, RandomBoundedSystems)
{
    std::mt19937 rng(11);
    static const char *ops[] = {"<=", "<", ">=", ">", "=", "distinct"};
    for (int round = 0; round < 24; ++round) {
        const int n = 2 + round % 4;
        Family f{"QF_LIA", decls(n), {}};
        for (int i = 0; i < n; ++i) {
            f.asserts.push_back("(<= (- 8) x" + std::to_string(i) + " 8)");
        }
        for (int k = 0; k < n + 1; ++k) {
            std::string a = std::string("(") + ops[rng() % 6] + " " + combination(rng, n, 2 + rng() % 2) + " " +
                            inum(static_cast<long>(rng() % 15) - 7) + ")";
            if (rng() % 3 == 0) {
                a = "(or " + a + " (" + ops[rng() % 5] + " " + combination(rng, n, 2) + " " +
                    inum(static_cast<long>(rng() % 9) - 4) + "))";
            }
            f.asserts.push_back(a);
        }
        check_instance(f, "bounded round " + std::to_string(round), true);
    }
}

// Knapsack equations with three- and four-digit coefficients over boxed
// variables, sometimes two of them, and a clause that fixes one variable on
// either side: the Diophantine solution chains many splits, and the rows
// fixed by branches come and go with the search. Right sides near the middle
// and just off a multiple of the gcd give both verdicts.
TEST_F(LiaDifferential, KnapsackEquations)
{
    std::mt19937 rng(58);
    int unsat = 0;
    for (int round = 0; round < 14; ++round) {
        const int n = 4 + round % 4;
        Family f{"QF_LIA", decls(n), {}};
        for (int i = 0; i < n; ++i) f.asserts.push_back("(<= 0 x" + std::to_string(i) + " 4)");
        for (int e = 0; e < 1 + round % 2; ++e) {
            std::string sum;
            long total = 0, g = 0;
            for (int i = 0; i < n; ++i) {
                const long a = 2 * (100 + static_cast<long>(rng() % 4900)) * (round % 3 == 0 ? 3 : 1);
                total += a;
                g = std::gcd(g, a);
                sum += " (* " + inum(a) + " x" + std::to_string(i) + ")";
            }
            long rhs = total * 2 + static_cast<long>(rng() % 60);
            if (round % 5 == 4) rhs = (rhs / g) * g + 1;
            f.asserts.push_back("(= (+" + sum + ") " + inum(rhs) + ")");
        }
        f.asserts.push_back("(or (= x0 2) (= x1 " + std::to_string(rng() % 5) + "))");
        check_instance(f, "knapsack round " + std::to_string(round), true);
        unsat += la_test::run_oracle("z3", f.script(false) + "(check-sat)\n") == "unsat";
    }
    EXPECT_GT(unsat, 0);
}

// Unbounded variables: the rational model is unbounded in every direction,
// so only the equational check and branching on small systems decide.
TEST_F(LiaDifferential, RandomUnboundedSystems)
{
    std::mt19937 rng(23);
    static const char *ops[] = {"<=", ">=", "="};
    for (int round = 0; round < 16; ++round) {
        const int n = 2 + round % 3;
        Family f{"QF_LIA", decls(n), {}};
        for (int k = 0; k < 1 + round % 3; ++k) {
            f.asserts.push_back(std::string("(") + ops[rng() % 3] + " " + combination(rng, n, 2 + rng() % 2) + " " +
                                inum(static_cast<long>(rng() % 15) - 7) + ")");
        }
        check_instance(f, "unbounded round " + std::to_string(round), true);
    }
}

// Integer and real variables mixed in unbounded rows, with disequalities
// that the integer layer receives as such (equalities over the rationals are
// not split): its internal search leaves them out of its private problem and
// may only answer with a model that keeps them apart. Verdicts against z3
// and cvc5, models re-checked by z3.
TEST_F(LiaDifferential, MixedRowsWithDisequalities)
{
    std::mt19937 rng(37);
    static const char *ops[] = {"<=", "<", ">=", ">"};
    auto term = [&](int i) {
        return i % 2 == 0 ? "(to_real x" + std::to_string(i / 2) + ")" : "r" + std::to_string(i / 2);
    };
    auto rnum = [&](long num, long den) {
        const std::string s = "(/ " + std::to_string(num < 0 ? -num : num) + ".0 " + std::to_string(den) + ".0)";
        return num < 0 ? "(- " + s + ")" : s;
    };
    auto sum = [&](int n, int k) {
        std::string t = "(+";
        for (int j = 0; j < k; ++j) {
            long c = static_cast<long>(rng() % 9) - 4;
            if (c == 0) c = 3;
            t += " (* " + rnum(c, 1) + " " + term(static_cast<int>(rng() % unsigned(2 * n))) + ")";
        }
        return t + " 0.0)";
    };
    for (int round = 0; round < 14; ++round) {
        const int n = 2 + round % 2;
        std::string d;
        for (int i = 0; i < n; ++i) d += "(declare-fun x" + std::to_string(i) + " () Int)\n";
        for (int i = 0; i < n; ++i) d += "(declare-fun r" + std::to_string(i) + " () Real)\n";
        Family f{"QF_LIRA", d, {}};
        for (int k = 0; k < 2 + round % 3; ++k) {
            f.asserts.push_back(std::string("(") + ops[rng() % 4] + " " + sum(n, 2 + static_cast<int>(rng() % 2)) + " " +
                                rnum(static_cast<long>(rng() % 15) - 7, 1 + static_cast<long>(rng() % 3)) + ")");
        }
        for (int k = 0; k < 1 + round % 2; ++k) {
            f.asserts.push_back("(distinct " + sum(n, 1 + static_cast<int>(rng() % 2)) + " " +
                                rnum(static_cast<long>(rng() % 9) - 4, 1 + static_cast<long>(rng() % 2)) + ")");
        }
        check_instance(f, "mixed round " + std::to_string(round), false, true, "-o theory.la.split_rat_eq=false");
    }
}

// Real disequalities that the simplex core keeps as such (the settings of
// the IC3 engines: no equality solver, rational equalities not split), over
// rows that integer variables share with real ones. The core meets a
// disequality over the rationals, by moves that may take an integer
// variable off its integral value: models gave Int constants fractions, and
// where only such a move met the disequalities the answer was sat. Each
// script is the smallest of its kind; verdicts against z3 and cvc5, models
// re-checked by z3 with every Int value integral.
TEST_F(LiaDifferential, RealDisequalitiesKeepIntegerValuesIntegral)
{
    struct Case {
        const char *name;
        const char *decls;
        std::vector<std::string> asserts;
    };
    const Case cases[] = {
        // a step y = x + i with an Int input i (i = 2/3 was the model)
        {"step with an integer input",
         "(declare-fun i () Int)(declare-fun x () Real)(declare-fun y () Real)",
         {"(= y (+ x (to_real i)))", "(< x (/ 2.0 3.0))", "(not (= y 0.0))"}},
        // integers without bounds beside a real (j = -1/2)
        {"free integers in the row of a real",
         "(declare-fun i () Int)(declare-fun j () Int)(declare-fun x () Real)",
         {"(<= (+ x (to_real i) (* 2.0 (to_real j))) 6.0)", "(not (= x 0.0))"}},
        // x = i + j: x != 2 and x != 3 leave i = 2 only (i = 1/2 was taken)
        {"one integral value leaves room",
         "(declare-fun i () Int)(declare-fun j () Int)(declare-fun x () Real)",
         {"(<= x (+ (to_real i) (to_real j)))", "(>= x (+ (to_real i) (to_real j)))", "(<= 0 i 2)", "(= j 2)",
          "(not (= x 2.0))", "(not (= x 3.0))"}},
        // the same with i in [0, 1]: unsatisfiable, answered sat
        {"no integral value leaves room",
         "(declare-fun i () Int)(declare-fun j () Int)(declare-fun x () Real)",
         {"(<= x (+ (to_real i) (to_real j)))", "(>= x (+ (to_real i) (to_real j)))", "(<= 0 i 1)", "(= j 2)",
          "(not (= x 2.0))", "(not (= x 3.0))"}},
        // disequalities between reals whose difference is an integer
        {"difference of reals an integer, room at 2",
         "(declare-fun i () Int)(declare-fun x () Real)(declare-fun y () Real)",
         {"(<= (- y x) (to_real i))", "(>= (- y x) (to_real i))", "(<= 0 i 2)", "(distinct x y)",
          "(distinct (- y x) 1.0)"}},
        {"difference of reals an integer, no room",
         "(declare-fun i () Int)(declare-fun x () Real)(declare-fun y () Real)",
         {"(<= (- y x) (to_real i))", "(>= (- y x) (to_real i))", "(<= 0 i 1)", "(distinct x y)",
          "(distinct (- y x) 1.0)"}},
    };
    for (const Case &c : cases) {
        Family f{"QF_LIRA", c.decls, c.asserts};
        check_instance(f, c.name, false, true, "-o theory.euf.enabled=false -o theory.la.split_rat_eq=false");
    }
}

// Assertions added between checks: branch atoms, lemmas and conflicts of
// earlier checks stay with the solver and must not mislead later ones. One
// answer per check, each equal to z3's on the same script. (The script reader
// does not take push and pop.)
TEST_F(LiaDifferential, IncrementalChecks)
{
    std::mt19937 rng(31);
    static const char *ops[] = {"<=", "<", ">=", ">", "=", "distinct"};
    for (int round = 0; round < 8; ++round) {
        const int n = 3;
        std::string script = "(set-logic QF_LIA)\n" + decls(n);
        for (int i = 0; i < n; ++i) script += "(assert (<= (- 9) x" + std::to_string(i) + " 9))\n";
        for (int step = 0; step < 8; ++step) {
            std::string a = std::string("(") + ops[rng() % 6] + " " + combination(rng, n, 2) + " " +
                            inum(static_cast<long>(rng() % 11) - 5) + ")";
            if (rng() % 2 == 0) {
                a = "(or " + a + " (" + ops[rng() % 5] + " " + combination(rng, n, 2) + " " +
                    inum(static_cast<long>(rng() % 9) - 4) + "))";
            }
            script += "(assert " + a + ")\n(check-sat)\n";
        }
        const std::string ours = la_test::run_ours(script);
        EXPECT_NE(ours.find("sat"), std::string::npos) << script << ours;
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "incremental round " << round << "\n" << script;
    }
}

// Integer arithmetic with an uninterpreted function: interface equalities
// between integer terms meet the integer layer. Verdicts against z3.
TEST_F(LiaDifferential, RandomUflia)
{
    std::mt19937 rng(41);
    std::vector<std::string> terms;
    for (int i = 0; i < 3; ++i) {
        terms.push_back("x" + std::to_string(i));
        terms.push_back("(f x" + std::to_string(i) + ")");
    }
    auto pick = [&]() { return terms[rng() % terms.size()]; };
    auto lit = [&]() {
        switch (rng() % 4) {
        case 0:
            return "(= " + pick() + " " + pick() + ")";
        case 1:
            return "(not (= " + pick() + " " + pick() + "))";
        case 2:
            return "(<= (+ (* " + inum(static_cast<long>(rng() % 7) - 3) + " " + pick() + ") (* " +
                   inum(static_cast<long>(rng() % 7) - 3) + " " + pick() + ")) " +
                   inum(static_cast<long>(rng() % 9) - 4) + ")";
        default:
            return "(= (+ (* " + inum(1 + static_cast<long>(rng() % 3)) + " " + pick() + ") (* " +
                   inum(-1 - static_cast<long>(rng() % 3)) + " " + pick() + ")) " +
                   inum(static_cast<long>(rng() % 9) - 4) + ")";
        }
    };
    // The models too: the integer layer's model must agree with the
    // arrangement of the interface terms that the combination settled on.
    for (int round = 0; round < 12; ++round) {
        Family f{"QF_UFLIA", "(declare-fun f (Int) Int)\n" + decls(3), {}};
        for (int k = 0; k < 2 + round % 6; ++k) f.asserts.push_back("(or " + lit() + " " + lit() + ")");
        check_instance(f, "uflia round " + std::to_string(round), true);
    }
}

// Equalities between an uninterpreted application and another integer term:
// the arithmetic side maps and splits them, so both sides are shared terms
// whose values the two solvers must agree on. Each of these once answered sat
// and then failed its own model check (x0 and x1 equal in the integer model,
// f(x0) and f(x1) apart in the congruence closure).
TEST_F(LiaDifferential, UfliaEqualitiesOverApplications)
{
    const std::vector<std::vector<std::string>> cases = {
        {"(or (= (+ (* 1 (f x1)) (* (- 1) (f x2))) (- 4)) (not (= x0 x2)))",
         "(or (not (= (f x2) (f x0))) (not (= (f x2) x0)))"},
        {"(or (= (f x2) (f x1)) (= (f x0) x1))", "(or (= (f x2) x2) (= (f x1) (f x1)))",
         "(or (= (+ (* 3 x1) (* (- 1) (f x2))) 1) (not (= x2 x0)))", "(or (= x1 (f x2)) (= x1 x1))",
         "(or (= x0 (f x0)) (= x2 x2))"},
        {"(or (not (= (f x2) (f x2))) (= (f x0) x2))", "(or (<= (+ (* (- 3) (f x2)) (* 0 (f x2))) (- 2)) (= (f x1) x1))"},
        {"(or (not (= x2 x1)) (not (= x0 (f x1))))", "(or (= (f x3) x2) (= x0 x3))"},
        // the internal search's model with a one-sided variable inside a
        // disequality of the combination (answered unknown: the model
        // building step could not keep the two sides apart)
        {"(or (<= (+ (* 0 (f x0)) (* 2 x2)) 0) (<= (+ (* (- 2) (f x2)) (* (- 1) x0)) 2))",
         "(or (= (f x1) (f x3)) (= (+ (* 3 x0) (* (- 2) x3)) 1))", "(or (not (= x1 x0)) (not (= x2 x3)))",
         "(or (not (= (f x2) (f x2))) (= (+ (* 3 (f x2)) (* (- 3) x1)) 3))",
         "(or (= (+ (* 3 x3) (* (- 3) (f x1))) 3) (= (+ (* 1 x1) (* (- 1) x2)) 4))",
         "(or (not (= x2 (f x1))) (<= (+ (* 1 (f x2)) (* 1 (f x0))) 2))", "(or (not (= (f x1) x3)) (= x3 (f x1)))",
         "(or (= x2 x0) (<= (+ (* 3 (f x3)) (* 2 (f x2))) 3))", "(or (<= (+ (* 0 x2) (* 1 (f x0))) (- 3)) (not (= (f x2) (f x2))))",
         "(or (= (+ (* 3 x3) (* (- 1) (f x1))) 3) (not (= x1 (f x0))))",
         "(or (= (+ (* 2 (f x1)) (* (- 3) (f x1))) 2) (<= (+ (* (- 1) x3) (* (- 2) (f x1))) (- 4)))"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        check_instance(Family{"QF_UFLIA", "(declare-fun f (Int) Int)\n" + decls(4), cases[i]},
                       "application case " + std::to_string(i), true);
    }
}

// Thin strips in unbounded variables whose intersection holds rational points
// without end but often no integer point: plain branching on variables never
// ends on these. Each must be decided, as z3 and cvc5 decide it.
TEST_F(LiaDifferential, ThinStripsWithoutEnd)
{
    const std::vector<std::vector<std::string>> fixed = {
        {"(<= (- 1) (+ (* 3 x0) (* 3 x1) (* 2 x2) (* (- 3) x3)) (- 1))",
         "(<= (- 6) (+ (* (- 3) x1) (* (- 7) x2) (* 2 x3) (* 6 x4)) (- 5))",
         "(<= (- 1) (+ (* 3 x0) (* (- 3) x1) (* (- 2) x2) (* (- 2) x3) (* 6 x4)) 0)",
         "(<= (- 2) (+ (* 2 x0) (* 6 x1) (* 6 x2) (* 7 x3) (* 6 x4)) (- 1))", "(>= x0 (- 2))"},
        {"(<= (- 4) (+ (* 2 x0) (* (- 7) x1) (* 2 x2) (* 3 x3) (* 6 x4)) (- 3))",
         "(<= (- 8) (+ (* (- 7) x0) (* (- 1) x1) (* (- 1) x2) (* 3 x3) (* (- 5) x4)) (- 7))",
         "(<= (- 8) (+ (* (- 7) x0) x1 (* 7 x2) (* (- 4) x3) (* (- 7) x4)) (- 8))",
         "(<= 2 (+ (* 7 x0) (* 6 x1) (* 6 x2) (* 2 x3) x4) 3)"},
    };
    for (size_t i = 0; i < fixed.size(); ++i) {
        check_instance(Family{"QF_LIA", decls(5), fixed[i]}, "strips " + std::to_string(i), true);
    }
    std::mt19937 rng(53);
    const int rounds = std::getenv("KORLIX_SLOW") ? 150 : 12;
    for (int round = 0; round < rounds; ++round) {
        const int n = 3 + round % 3;
        Family f{"QF_LIA", decls(n), {}};
        for (int k = 0; k < n - 2 + static_cast<int>(rng() % 3); ++k) {
            std::string t = "(+";
            for (int i = 0; i < n; ++i) t += " (* " + inum(static_cast<long>(rng() % 15) - 7) + " x" + std::to_string(i) + ")";
            const long lo = static_cast<long>(rng() % 21) - 10;
            f.asserts.push_back("(<= " + inum(lo) + " " + t + " 0) " + inum(lo + static_cast<long>(rng() % 2)) + ")");
        }
        if (rng() % 2) f.asserts.push_back("(>= x0 " + inum(static_cast<long>(rng() % 11) - 5) + ")");
        check_instance(f, "strips round " + std::to_string(round), true);
    }
}

// Thin strips again, one of them written as an equation. Preprocessing solves
// an equation with a unit coefficient into a substitution, which leaves only
// strips of width one (two bounds one apart) with larger coefficients in the
// other unbounded variables: there the variable branches ran along the strips
// for ever and the cuts grew. The first case is the second fixed one of
// ThinStripsWithoutEnd with its third strip as an equation; the second ran
// past a minute as well (as did 7 in 300 of its kind, all unsatisfiable); the
// last is satisfiable, for its model.
TEST_F(LiaDifferential, ThinStripsWithAnEquation)
{
    const std::vector<std::vector<std::string>> cases = {
        {"(<= (- 4) (+ (* 2 x0) (* (- 7) x1) (* 2 x2) (* 3 x3) (* 6 x4)) (- 3))",
         "(<= (- 8) (+ (* (- 7) x0) (* (- 1) x1) (* (- 1) x2) (* 3 x3) (* (- 5) x4)) (- 7))",
         "(= (+ (* (- 7) x0) x1 (* 7 x2) (* (- 4) x3) (* (- 7) x4)) (- 8))",
         "(<= 2 (+ (* 7 x0) (* 6 x1) (* 6 x2) (* 2 x3) x4) 3)"},
        {"(= (+ (* (- 4) x0) x1 (* (- 4) x2) (* 2 x3) x4) (- 7))",
         "(<= 4 (+ (* 5 x0) (* 7 x1) (* (- 5) x2) (* (- 6) x3) (* (- 7) x4)) 5)",
         "(<= 5 (+ (* 7 x0) (* 6 x1) (* (- 2) x2) x3 (* (- 2) x4)) 6)",
         "(<= (- 1) (+ (* (- 2) x0) x1 (* (- 1) x2) (* 4 x3) (* 5 x4)) 0)"},
        {"(= (+ (* 3 x0) x1 (* (- 6) x2) (* 5 x3) (* (- 7) x4)) 2)",
         "(<= 1 (+ (* 6 x0) (* (- 3) x1) (* 4 x2) (* 7 x3) x4) 2)",
         "(<= (- 9) (+ (* (- 5) x0) (* 2 x1) (* 7 x2) (* (- 4) x3) (* 6 x4)) (- 8))"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        check_instance(Family{"QF_LIA", decls(5), cases[i]}, "strips with an equation " + std::to_string(i), true);
}

// Scripts with push and pop: what the integer layer learnt (branch atoms,
// rewrites, the internal search's model) must not outlive the scope it was
// learnt in. The whole output is compared with z3's.
TEST_F(LiaDifferential, PushPopScripts)
{
    std::mt19937 rng(61);
    static const char *ops[] = {"<=", ">=", "=", "distinct"};
    for (int round = 0; round < 6; ++round) {
        const int n = 4;
        std::string script = "(set-logic QF_LIA)\n" + decls(n) + la_test::random_scopes(rng, 10, [&] {
                                 std::string t = "(+";
                                 for (int i = 0; i < n; ++i)
                                     t += " (* " + inum(static_cast<long>(rng() % 9) - 4) + " x" + std::to_string(i) + ")";
                                 return std::string("(") + ops[rng() % 4] + " " + t + " 0) " +
                                        inum(static_cast<long>(rng() % 9) - 4) + ")";
                             });
        const std::string ours = la_test::run_ours(script);
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "push/pop round " << round << "\n" << script;
    }
}

// An unbounded cone, then scopes that each add one constraint. Each scope
// alone takes a few hundredths of a second; in one run, the internal search
// of a later scope, starting from what the earlier scopes left (random
// draws, branch records, phases), gave up, and a refutation in between set
// its branch limit back to the base one: the searches gave up again and
// again while the lemmas grew, and the fifth check ran past a minute. The whole run stays within run_ours' time
// bound, every verdict equals z3's and every model satisfies its scope.
TEST_F(LiaDifferential, ScopesOverAnUnboundedCone)
{
    static const char *base[] = {
        "(<= 7 (+ (* 2 x0) (* (- 2) x1) (* (- 1) x2) (* (- 2) x4) (* 1 x7) 0))",
        "(<= 3 (+ (* (- 2) x0) (* 2 x1) (* (- 2) x2) (* 2 x3) (* 1 x5) (* (- 2) x6) (* (- 2) x7) 0))",
        "(<= 7 (+ (* 2 x2) (* 2 x4) (* (- 1) x5) (* (- 2) x7) 0))",
        "(<= 3 (+ (* 2 x0) (* 2 x1) (* 2 x2) (* (- 1) x3) (* 2 x5) (* (- 2) x6) (* (- 1) x7) 0))",
        "(<= (- 5) (+ (* 2 x0) (* 2 x1) (* (- 2) x2) (* 1 x3) (* (- 2) x6) (* 2 x7) 0))",
        "(<= (- 8) (+ (* 2 x0) (* 1 x1) (* (- 2) x2) (* (- 1) x3) (* (- 2) x4) (* (- 1) x5) (* (- 2) x7) 0))",
        "(<= (- 2) (+ (* (- 2) x0) (* 1 x1) (* 2 x2) (* (- 2) x3) (* 2 x4) (* (- 2) x5) (* 2 x7) 0))",
        "(<= 56 (+ (* 20 x0) (* 11 x1) (* (- 10) x3) (* (- 12) x4) (* 2 x5) (* (- 7) x6) (* (- 13) x7) 0))",
        "(<= 67 (+ (* (- 9) x0) (* (- 6) x1) (* 6 x2) (* (- 1) x3) (* 2 x4) (* 9 x6) (* (- 7) x7) 0))",
        "(<= 26 (+ (* 4 x0) (* (- 2) x1) (* 1 x2) (* (- 3) x3) (* (- 3) x5) (* 2 x6) (* 2 x7) 0))",
        "(<= (- 50) (+ (* 6 x0) (* 10 x1) (* (- 7) x2) (* 5 x3) (* (- 1) x4) (* (- 2) x5) (* (- 8) x6) (* 8 x7) 0))",
        "(<= (- 49) (+ (* (- 5) x0) (* (- 2) x1) (* 8 x2) (* (- 13) x3) (* 7 x4) (* (- 13) x5) (* 7 x6) (* 15 x7) 0))",
    };
    const std::vector<std::string> scopes = {
        "(or (not (<= 5 (+ (+ (+ (+ (+ (* (- 1) x6) (* 6 x3)) (* (- 9) x2)) (* (- 4) x1)) (* (- 3) x0)) (* (- 5) x4)))) (not (<= (+ (* 6 x0) (+ (* (- 2) x1) (+ (* (- 3) x3) (* 5 x2)))) 13)))",
        "(or (not (<= (+ (* 6 x0) (+ (* (- 2) x1) (+ (* (- 3) x3) (* 5 x2)))) 13)) (<= (+ (* 6 x0) (+ (* (- 2) x1) (+ (* (- 3) x3) (* 5 x2)))) 13))",
        "(<= 14 (+ (* 6 x0) (+ (* (- 2) x1) (+ (* (- 3) x3) (* 5 x2)))))",
        "(or (not (<= (+ (+ (+ (+ (+ (* (- 1) x6) (* 6 x3)) (* (- 9) x2)) (* (- 4) x1)) (* (- 3) x0)) (* (- 5) x4)) 4)) (<= (+ (+ (* 6 x0) (+ (+ (* (- 7) x3) (* 9 x2)) (* 4 x1))) (* 4 x4)) 14))",
        "(or (not (<= 15 (+ (+ (* 6 x0) (+ (+ (* (- 7) x3) (* 9 x2)) (* 4 x1))) (* 4 x4)))) (not (<= 14 (+ (* 6 x0) (+ (* (- 2) x1) (+ (* (- 3) x3) (* 5 x2)))))))",
        "(not (<= (+ (+ (* 6 x0) (+ (+ (* (- 7) x3) (* 9 x2)) (* 4 x1))) (* 4 x4)) 14))",
    };
    const std::string vars = "(x0 x1 x2 x3 x4 x5 x6 x7)";
    std::string script = "(set-logic QF_LIA)\n" + decls(8);
    std::string base_asserts;
    for (const char *row : base) base_asserts += std::string("(assert ") + row + ")\n";
    script += base_asserts + "(check-sat)\n";
    for (const std::string &s : scopes)
        script += "(push 1)\n(assert " + s + ")\n(check-sat)\n(get-value " + vars + ")\n(pop 1)\n";
    script = "(set-option :produce-models true)\n" + script;
    // The verdict lines of an output, and the get-value answers.
    auto verdicts = [](const std::string &out) {
        std::string v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line == "sat" || line == "unsat" || line == "unknown") v += line + "\n";
        return v;
    };
    const std::string z3 = verdicts(la_test::oracle_output("z3", script));
    std::string all_sat;
    for (size_t i = 0; i <= scopes.size(); ++i) all_sat += "sat\n";
    ASSERT_EQ(z3, all_sat);
    // Twice: run_ours turns proofs on for every second run.
    for (int run = 0; run < 2; ++run) {
        const std::string ours = la_test::run_ours(script);
        EXPECT_EQ(verdicts(ours), z3) << "run " << run << "\n" << ours;
        const std::regex value(R"(\((x\d) ((?:\(- \d+\))|\d+)\))");
        size_t scope = 0, at = 0;
        while (scope < scopes.size() && (at = ours.find("((x0 ", at)) != std::string::npos) {
            const size_t end = ours.find("(x7 ", at);
            ASSERT_NE(end, std::string::npos) << ours;
            const std::string block = ours.substr(at, ours.find('\n', end) - at);
            std::string pinned;
            int n = 0;
            for (std::sregex_iterator it(block.begin(), block.end(), value), stop; it != stop; ++it, ++n)
                pinned += "(assert (= " + (*it)[1].str() + " " + (*it)[2].str() + "))\n";
            EXPECT_EQ(n, 8) << block;
            const std::string check = "(set-logic QF_LIA)\n" + decls(8) + base_asserts + "(assert " + scopes[scope] +
                                      ")\n" + pinned + "(check-sat)\n";
            EXPECT_EQ(la_test::run_oracle("z3", check), "sat") << "run " << run << ", scope " << scope << "\n" << block;
            ++scope;
            at = end;
        }
        EXPECT_EQ(scope, scopes.size()) << "run " << run << "\n" << ours;
    }
}

// The equations of fixed rows stay with the integer layer from check to
// check; each leaves with the constraint that fixed its row. An equation (or a
// rewrite made over it) that outlived its scope would refute the later
// assertions: every script below is satisfiable at its last check, and each
// check's answer must equal z3's. The bounds 2·x >= 1 keep the rational model
// fractional, so that the equational check runs at every check.
TEST_F(LiaDifferential, PoppedEquationsLeaveTheEquationalCheck)
{
    const std::vector<std::vector<std::string>> cases = {
        // x0 - 2x1 = 1 popped, then x0 = 4: 2x1 = 3 only with the stale one
        {"(push 1)", "(assert (= (- x0 (* 2 x1)) 1))", "(assert (>= (* 2 x2) 1))", "(check-sat)", "(pop 1)",
         "(assert (= x0 4))", "(assert (>= (* 3 x3) 1))", "(check-sat)"},
        // the row fixed by two bounds from two scopes
        {"(assert (>= (- x0 (* 2 x1)) 1))", "(push 1)", "(assert (<= (- x0 (* 2 x1)) 1))", "(assert (>= (* 2 x2) 1))",
         "(check-sat)", "(pop 1)", "(assert (= x0 4))", "(assert (<= (- x0 (* 2 x1)) 2))", "(check-sat)"},
        // a bound rewritten over x2 = 3 (to x0 <= 1), then x2 = 0 and x0 = 3
        {"(assert (<= (+ x0 x2) 4))", "(assert (>= (* 2 x3) 1))", "(push 1)", "(assert (= x2 3))", "(check-sat)",
         "(pop 1)", "(assert (= x2 0))", "(assert (= x0 3))", "(check-sat)"},
        // nested scopes: the inner equation goes, the outer one stays
        {"(assert (= (- (* 3 x0) x1) 2))", "(assert (>= (* 2 x3) 1))", "(push 1)", "(assert (= (+ x0 x2) 5))",
         "(check-sat)", "(push 1)", "(assert (= (- x1 (* 2 x2)) 1))", "(check-sat)", "(pop 1)", "(check-sat)",
         "(pop 1)", "(assert (= x2 7))", "(assert (= x1 1))", "(check-sat)"},
        // a refuted system: its conflict must not outlive the scope either
        {"(assert (>= (* 2 x3) 1))", "(push 1)", "(assert (= (- (* 2 x0) (* 4 x1)) 2))", "(assert (= x0 (+ (* 2 x2) 1)))",
         "(check-sat)", "(pop 1)", "(assert (= (- (* 2 x0) (* 4 x1)) 2))", "(check-sat)", "(assert (= x0 3))",
         "(check-sat)"},
        // the same row fixed again, with another value, after its pop
        {"(assert (>= (* 2 x3) 1))", "(push 1)", "(assert (= (+ x0 (* 3 x1)) 4))", "(assert (= x1 1))", "(check-sat)",
         "(pop 1)", "(push 1)", "(assert (= (+ x0 (* 3 x1)) 5))", "(assert (= x0 2))", "(check-sat)", "(pop 1)",
         "(assert (= (+ x0 (* 3 x1)) 7))", "(assert (= x1 2))", "(check-sat)"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string script = "(set-logic QF_LIA)\n" + decls(4);
        for (const std::string &line : cases[i]) script += line + "\n";
        const std::string ours = la_test::run_ours(script);
        const std::string z3 = la_test::oracle_output("z3", script);
        EXPECT_EQ(ours, z3) << "case " << i << "\n" << script;
        // The last check of every case is satisfiable.
        ASSERT_GE(z3.size(), 4u);
        EXPECT_EQ(z3.substr(z3.size() - 4), "sat\n") << "case " << i << " (oracle)\n" << script;
    }
    // A fresh variable of a popped equation was released while a pop wound
    // the term mapper's counter back; the mapper gave its id to a new term,
    // and the next equations took the same id as a fresh variable: the
    // last check answered unsat. Run twice: once with proofs, once without.
    const std::string reused =
        "(set-logic QF_LIA)\n" + decls(5) +
        "(push 1)\n(assert (< (+ (* (- 1) x4) 0) 5))\n(assert (distinct (+ (* (- 6) x2) 0) 3))\n(check-sat)\n"
        "(push 1)\n(assert (<= (+ (* (- 4) x0) (* 1 x4) (* (- 2) x4) 0) (- 4)))\n(check-sat)\n(pop 1)\n"
        "(assert (= (+ (* (- 6) x3) (* 4 x2) (* (- 3) x4) 0) (- 5)))\n"
        "(assert (or (>= (+ (* 4 x4) (* 3 x1) 0) (- 6)) (<= x2 (- 3))))\n(check-sat)\n(pop 1)\n"
        "(assert (>= (+ (* 6 x1) (* 2 x2) (* 3 x0) 0) (- 6)))\n(check-sat)\n"
        "(push 1)\n(assert (< (+ (* 6 x1) 0) 4))\n(check-sat)\n(pop 1)\n"
        "(assert (<= (+ (* (- 1) x1) 0) 6))\n(assert (distinct (+ (* (- 4) x3) 0) (- 4)))\n(check-sat)\n"
        "(push 1)\n(assert (>= (+ (* (- 4) x4) 0) 6))\n(assert (or (< (+ (* 4 x3) (* 3 x3) 0) 1) (<= x2 2)))\n"
        "(check-sat)\n(push 1)\n(assert (= (+ (* (- 3) x4) (* 4 x4) (* (- 3) x2) 0) 3))\n"
        "(assert (= (+ (* (- 3) x0) (* (- 1) x4) (* (- 2) x2) 0) (- 2)))\n(check-sat)\n";
    const std::string reused_z3 = la_test::oracle_output("z3", reused);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(la_test::run_ours(reused), reused_z3) << "run " << run << "\n" << reused;
    // Random scopes of equations with small coefficients: equations and
    // their rewrites come and go while the rational model stays fractional.
    std::mt19937 rng(97);
    const int rounds = std::getenv("KORLIX_SLOW") ? 60 : 12;
    for (int round = 0; round < rounds; ++round) {
        const int n = 4;
        std::string script = "(set-logic QF_LIA)\n" + decls(n) + "(assert (>= (* 2 x3) 1))\n" +
                             la_test::random_scopes(rng, 12, [&] {
                                 const char *op = rng() % 3 == 0 ? "<=" : "=";
                                 return std::string("(") + op + " " + combination(rng, 3, 2) + " " +
                                        inum(static_cast<long>(rng() % 7) - 3) + ")";
                             });
        const std::string ours = la_test::run_ours(script);
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "round " << round << "\n" << script;
    }
}

// Systems with large coefficients over unbounded variables: the lemmas cut on
// combinations of the tight rows, and the internal search runs without the
// lemmas' bounds. Verdicts against z3, models checked.
TEST_F(LiaDifferential, LargeCoefficientSystems)
{
    std::mt19937 rng(57);
    auto coeff = [&] {
        const long c = 50 + static_cast<long>(rng() % 950);
        return rng() % 2 ? c : -c;
    };
    for (int round = 0; round < 10; ++round) {
        const int n = 4 + round % 3;
        Family f{"QF_LIA", decls(n), {}};
        for (int k = 0; k < n; ++k) {
            std::string s = "(+";
            for (int i = 0; i < n; ++i) s += " (* " + inum(coeff()) + " x" + std::to_string(i) + ")";
            const long b = static_cast<long>(rng() % 2001) - 1000;
            const char *op = k % 2 ? "<=" : ">=";
            s += ")";
            f.asserts.push_back(std::string("(") + op + " " + s + " " + inum(b) + ")");
            if (k == 0) f.asserts.push_back(std::string("(") + (k % 2 ? ">=" : "<=") + " " + s + " " + inum(b + 60) + ")");
        }
        check_instance(f, "large coefficients round " + std::to_string(round), true);
    }
}

// Bounds asserted after a check on the very atoms that its branch lemmas made:
// the internal search leaves the lemmas' bounds out, and a model it finds must
// still keep the bounds that are now the user's. Answers equal z3's.
TEST_F(LiaDifferential, UserBoundsOnBranchAtoms)
{
    std::mt19937 rng(59);
    for (int round = 0; round < 8; ++round) {
        const int n = 3;
        std::string script = "(set-logic QF_LIA)\n" + decls(n);
        script += "(assert (<= 1 (+ (* 3 x0) (* 5 x1) (* (- 7) x2))))\n";
        script += "(assert (<= (+ (* 3 x0) (* 5 x1) (* (- 7) x2)) 2))\n";
        script += "(assert (= (* 2 x0) (+ (* 3 x1) 1)))\n(check-sat)\n";
        for (int step = 0; step < 6; ++step) {
            const int v = static_cast<int>(rng() % n);
            const long k = static_cast<long>(rng() % 7) - 3;
            const std::string x = "x" + std::to_string(v);
            script += std::string("(assert ") + (rng() % 2 ? "(<= " + x + " " + inum(k) + ")" : "(<= " + inum(k) + " " + x + ")") +
                      ")\n(check-sat)\n";
        }
        const std::string ours = la_test::run_ours(script);
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "user bounds round " << round << "\n" << script;
    }
}

// Unbounded cones: rows with coefficients in [-2, 2] and rows that combine
// them with larger coefficients, all variables free. With a small branch
// limit the internal search gives up at first, the lemmas cut along the
// combined rows, and the later searches run without those cut rows; a model
// they find is taken even where it lies on the other side of a cut, so every
// model is judged against the input by z3.
TEST_F(LiaDifferential, UnboundedConesWithCuts)
{
    std::mt19937 rng(58);
    for (int round = 0; round < 12; ++round) {
        const int n = 7 + round % 4;
        const std::string limit =
            round % 3 == 2 ? "" : "-o theory.la.laz_internal_branch_and_bound_limit=" + std::to_string(2 + round % 3);
        const Family f = unbounded_cone(rng, n);
        check_instance(f, "unbounded cone round " + std::to_string(round), true, true, limit);
    }
}

// The inequality atoms over several variables that our integer layer's
// lemmas made (cuts, extended branch lemmas) on a script, in SMT-LIB: the
// atoms the log shows told to the arithmetic solver after the input's own.
static std::vector<std::string> lemma_row_atoms(const Family &f, const std::string &options)
{
    const std::string log = la_test::run_ours(f.script(false) + "(check-sat)\n", false, "-o verbosity=4 " + options);
    static const std::string told = "LA - tell_atom: ";
    std::vector<std::string> atoms;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(told, 0) != 0) continue;
        std::string a = line.substr(told.size());
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"`<=_int`", "<="}, {"`+_int`", "+"}, {"`*_int`", "*"}})
            for (size_t p; (p = a.find(from)) != std::string::npos;) a.replace(p, from.size(), to);
        a = std::regex_replace(a, std::regex(R"(-(\d+))"), "(- $1)");
        if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    }
    atoms.erase(atoms.begin(), atoms.begin() + static_cast<long>(std::min(atoms.size(), f.asserts.size())));
    // single-variable bounds stay in the search anyway; deep terms the log
    // elides (with _) cannot be read back
    atoms.erase(std::remove_if(atoms.begin(), atoms.end(),
                               [](const std::string &a) {
                                   return a.find("(+") == std::string::npos || a.find(" _") != std::string::npos;
                               }),
                atoms.end());
    return atoms;
}

// The script's check, then each formula in a scope of its own with a check:
// every answer equals z3's and every model satisfies the scope's assertions
// (judged by z3 with the values pinned).
static void check_user_scopes(const Family &f, int n, const std::vector<std::string> &formulas, const std::string &name)
{
    std::string vars;
    for (int i = 0; i < n; ++i) vars += " x" + std::to_string(i);
    std::string ours_script = f.script(true) + "(check-sat)\n", z3_script = f.script(false) + "(check-sat)\n";
    for (const std::string &g : formulas) {
        const std::string scope = "(push 1)\n(assert " + g + ")\n(check-sat)\n";
        ours_script += scope + "(get-value (" + vars + "))\n(pop 1)\n";
        z3_script += scope + "(pop 1)\n";
    }
    const std::string ours = la_test::run_ours(ours_script, false);
    const std::string z3 = la_test::oracle_output("z3", z3_script);
    std::vector<std::string> our_verdicts, z3_verdicts;
    for (auto [text, out] : {std::pair{&ours, &our_verdicts}, std::pair{&z3, &z3_verdicts}}) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);)
            if (line == "sat" || line == "unsat" || line == "unknown") out->push_back(line);
    }
    ASSERT_EQ(our_verdicts, z3_verdicts) << name << "\n" << ours_script << ours;
    static const std::regex value(R"(\((x\d+) ((?:\(- \d+\))|\d+)\))");
    size_t at = 0;
    for (size_t k = 0; k < formulas.size(); ++k) {
        if (our_verdicts[k + 1] != "sat") continue;
        at = ours.find("((x", at);
        ASSERT_NE(at, std::string::npos) << name << "\n" << ours;
        size_t end = at;
        for (int depth = 0; end < ours.size(); ++end) {
            depth += ours[end] == '(' ? 1 : ours[end] == ')' ? -1 : 0;
            if (depth == 0) break;
        }
        const std::string values = ours.substr(at, end - at + 1);
        at = end;
        std::string pinned;
        for (std::sregex_iterator it(values.begin(), values.end(), value), stop; it != stop; ++it)
            pinned += "(assert (= " + (*it)[1].str() + " " + (*it)[2].str() + "))\n";
        EXPECT_EQ(la_test::run_oracle("z3", f.script(false) + "(assert " + formulas[k] + ")\n" + pinned + "(check-sat)\n"),
                  "sat")
            << name << ", scope " << k << ": the model breaks an assertion\n"
            << ours_script << ours;
    }
}

// Formulas asserted after a check on the very rows that the check's lemmas
// made: the internal search leaves the lemmas' own rows out, and the atoms
// are shared terms, so a row the user's formula now names must stay in. The
// later checks run at the default limit, where the searches succeed.
TEST_F(LiaDifferential, UserFormulasOnCutRows)
{
    std::mt19937 rng(60);
    size_t rows_seen = 0;
    for (int round = 0; round < 40; ++round) {
        const int n = 7 + round % 4;
        const std::string limit = "-o theory.la.laz_internal_branch_and_bound_limit=" + std::to_string(2 + round % 2);
        const Family f = unbounded_cone(rng, n);
        std::vector<std::string> atoms = lemma_row_atoms(f, limit);
        if (atoms.empty()) continue;
        rows_seen += atoms.size();
        std::shuffle(atoms.begin(), atoms.end(), rng);
        std::vector<std::string> formulas;
        for (size_t k = 0; k < std::min<size_t>(atoms.size(), 6); ++k) {
            std::string lit = rng() % 2 ? atoms[k] : "(not " + atoms[k] + ")";
            if (rng() % 2) lit = "(or " + lit + " (not " + atoms[rng() % atoms.size()] + "))";
            formulas.push_back(lit);
        }
        check_user_scopes(f, n, formulas, "round " + std::to_string(round));
    }
    // the scripts reached what they are about
    EXPECT_GT(rows_seen, 0u);
}

// A scope's model came back in the next scope: the search's model was kept
// while the asserted constraints' ids were the same, and after the pop the
// next scope's constraints had the popped ones' ids. The two scopes bound one
// row of a cone from either side.
TEST_F(LiaDifferential, NextScopeGetsItsOwnModel)
{
    Family f{"QF_LIA", decls(9), {}};
    f.asserts = {
        "(<= (- 18) (+ (* (- 2) x0) (* (- 1) x1) (* (- 2) x2) (* 2 x3) (* (- 2) x6) (* (- 2) x7) (* (- 2) x8) 0))",
        "(<= (- 7) (+ (* 1 x1) (* (- 1) x2) (* 2 x3) (* 2 x4) (* (- 2) x5) (* (- 2) x6) (* 1 x7) (* 1 x8) 0))",
        "(<= 2 (+ (* (- 1) x0) (* 2 x1) (* (- 2) x2) (* 2 x3) (* (- 2) x4) (* (- 1) x5) (* (- 2) x6) (* (- 2) x7) (* 2 x8) 0))",
        "(<= 9 (+ (* 2 x0) (* (- 1) x1) (* 2 x2) (* (- 1) x3) (* (- 2) x4) (* (- 2) x5) (* (- 1) x6) (* (- 1) x7) (* 2 x8) 0))",
        "(<= (- 6) (+ (* 2 x0) (* 2 x1) (* 2 x2) (* (- 1) x3) (* (- 2) x4) (* 2 x5) (* 1 x6) (* (- 1) x7) (* 2 x8) 0))",
        "(<= (- 1) (+ (* 1 x0) (* (- 2) x1) (* (- 2) x2) (* (- 2) x3) (* (- 1) x5) (* (- 2) x6) (* 2 x7) (* 2 x8) 0))",
        "(<= (- 2) (+ (* 2 x0) (* (- 1) x1) (* (- 2) x2) (* (- 1) x3) (* 1 x4) (* 2 x5) (* (- 1) x6) (* 2 x7) (* 2 x8) 0))",
        "(<= (- 9) (+ (* (- 2) x0) (* 1 x3) (* (- 1) x4) (* (- 2) x7) (* (- 2) x8) 0))",
        "(<= 82 (+ (* (- 6) x0) (* (- 7) x1) (* (- 2) x2) (* (- 2) x3) (* (- 2) x4) (* (- 1) x5) (* 1 x6) (* (- 1) x7) (* (- 12) x8) 0))",
        "(<= (- 20) (+ (* 2 x0) (* 1 x1) (* (- 8) x2) (* 1 x3) (* (- 5) x4) (* 1 x5) (* (- 6) x6) (* 8 x8) 0))",
        "(<= (- 41) (+ (* 3 x0) (* 4 x1) (* (- 6) x2) (* 3 x3) (* 5 x4) (* (- 7) x5) (* (- 6) x6) (* 6 x7) (* 10 x8) 0))",
        "(<= (- 69) (+ (* (- 7) x0) (* 2 x1) (* 5 x2) (* 5 x3) (* (- 4) x4) (* (- 4) x5) (* 4 x6) (* (- 8) x7) (* (- 6) x8) 0))",
        "(<= 72 (+ (* 1 x0) (* (- 9) x1) (* (- 7) x2) (* (- 4) x3) (* 3 x4) (* (- 8) x5) (* (- 8) x6) (* 6 x7) (* 1 x8) 0))",
    };
    const std::string row = "(+ (* (- 1) x0) (+ (* 2 x1) (+ (* 2 x3) (+ (* (- 2) x7) (* (- 1) x4)))))";
    check_user_scopes(f, 9, {"(<= " + row + " 1)", "(<= 2 " + row + ")"}, "two scopes");
}
