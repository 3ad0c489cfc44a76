// Whole scripts through smtlib-solve (reader, DPLL engine, theory manager,
// arithmetic and equality solvers) on generated QF_LRA and QF_UFLRA families:
// every answer agrees with z3 and cvc5, every model satisfies the input
// (checked by z3 on the script with the model's values asserted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <unistd.h>

#include "la_test_util.h"

namespace {

std::string num(long v)
{
    std::string s = std::to_string(v < 0 ? -v : v) + ".0";
    return v < 0 ? "(- " + s + ")" : s;
}

std::string lin(std::mt19937 &rng, const std::vector<std::string> &names, int k)
{
    std::string s = "(+";
    for (int i = 0; i < k; ++i) {
        long c = static_cast<long>(rng() % 9) - 4;
        if (c == 0) c = 1;
        s += " (* " + num(c) + " " + names[rng() % names.size()] + ")";
    }
    return s + " 0.0)";
}

} // namespace

using la_test::check_instance;
using la_test::Family;
using la_test::solver_path;

class SmtlibDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << solver_path() << " not built";
    }
};

TEST_F(SmtlibDifferential, RandomDenseQfLra)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 8; ++round) {
        Family f{"QF_LRA", "", {}};
        const int n = 3 + round % 4;
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            names.push_back("x" + std::to_string(i));
            f.decls += "(declare-fun x" + std::to_string(i) + " () Real)\n";
        }
        static const char *ops[] = {"<=", "<", ">=", ">", "=", "distinct"};
        for (int k = 0; k < 2 * n; ++k) {
            std::string a = std::string("(") + ops[rng() % 6] + " " + lin(rng, names, n) + " " +
                            num(static_cast<long>(rng() % 21) - 10) + ")";
            if (rng() % 3 == 0) {
                a = "(or " + a + " " + std::string("(") + ops[rng() % 4] + " " + lin(rng, names, 2) + " " +
                    num(static_cast<long>(rng() % 7) - 3) + "))";
            }
            f.asserts.push_back(a);
        }
        check_instance(f, "dense round " + std::to_string(round));
    }
}

TEST_F(SmtlibDifferential, StrictChains)
{
    for (int n : {2, 5, 20}) {
        for (bool closed : {true, false}) {
            Family f{"QF_LRA", "", {}};
            for (int i = 1; i <= n; ++i) f.decls += "(declare-fun x" + std::to_string(i) + " () Real)\n";
            for (int i = 1; i < n; ++i) {
                f.asserts.push_back("(< x" + std::to_string(i) + " x" + std::to_string(i + 1) + ")");
            }
            f.asserts.push_back(std::string(closed ? "(< x" : "(<= x") + std::to_string(n) +
                                (closed ? " x1)" : " (+ x1 100.0))"));
            check_instance(f, "chain " + std::to_string(n) + (closed ? " closed" : " open"));
        }
    }
}

TEST_F(SmtlibDifferential, UflraCombination)
{
    const std::string decls = "(declare-fun x () Real)\n(declare-fun y () Real)\n(declare-fun f (Real) Real)\n";
    const std::vector<std::vector<std::string>> cases = {
        // unsat only through the interface equality x = y
        {"(not (= (f x) (f y)))", "(<= x y)", "(<= y x)"},
        {"(= (- (f x) (f y)) 1.0)", "(= x y)"},
        // satisfiable neighbours
        {"(not (= (f x) (f y)))", "(<= x y)"},
        {"(= (- (f x) (f y)) 1.0)", "(< x y)"},
        {"(= (f x) (+ x 1.0))", "(= (f y) (+ y 1.0))", "(<= x y)", "(<= y x)", "(> (f x) 3.0)"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        check_instance(Family{"QF_UFLRA", decls, cases[i]}, "uflra case " + std::to_string(i));
    }
}

TEST_F(SmtlibDifferential, RandomUflraClauses)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 7; ++round) {
        Family f{"QF_UFLRA", "(declare-fun f (Real) Real)\n(declare-fun g (Real Real) Real)\n", {}};
        const int n = 3 + round % 3;
        std::vector<std::string> terms;
        for (int i = 0; i < n; ++i) {
            std::string x = "x" + std::to_string(i);
            f.decls += "(declare-fun " + x + " () Real)\n";
            terms.push_back(x);
            terms.push_back("(f " + x + ")");
        }
        terms.push_back("(g x0 x1)");
        auto lit = [&]() {
            switch (rng() % 3) {
            case 0:
                return "(= " + terms[rng() % terms.size()] + " " + terms[rng() % terms.size()] + ")";
            case 1:
                return "(not (= " + terms[rng() % terms.size()] + " " + terms[rng() % terms.size()] + "))";
            default:
                return "(<= " + lin(rng, terms, 2) + " " + num(static_cast<long>(rng() % 7) - 3) + ")";
            }
        };
        for (int k = 0; k < 3 * n; ++k) f.asserts.push_back("(or " + lit() + " " + lit() + ")");
        check_instance(f, "uflra round " + std::to_string(round));
    }
}

// Fixed-charge supply, the shape of MIP relaxations: depots deliver only when
// open (a Boolean that fixes the depot's cost to its charge or to 0 through
// equalities), every demand is met, and the total cost is bounded near the
// optimum, from below it (unsat) to above it (sat). The equalities give the
// bound atoms of one variable that imply each other; the answers turn on
// the open/closed combinations.
TEST_F(SmtlibDifferential, FixedChargeSupply)
{
    std::mt19937 rng(11);
    // The last rounds are wide, 16 to 20 depots and 8 customers: a tableau of
    // many more columns than rows, where every check picks the largest
    // violation first.
    for (int round = 0; round < 11; ++round) {
        const bool wide = round >= 8;
        const int depots = wide ? 16 + 2 * (round - 8) : 3 + round % 4, customers = wide ? 8 : 2 + round % 2;
        Family f{"QF_LRA", "", {}};
        std::string cost = "(+";
        for (int i = 0; i < depots; ++i) {
            const std::string d = std::to_string(i);
            f.decls += "(declare-fun o" + d + " () Bool)\n(declare-fun f" + d + " () Real)\n";
            std::string total = "(+";
            for (int j = 0; j < customers; ++j) {
                const std::string s = "s" + d + "_" + std::to_string(j);
                f.decls += "(declare-fun " + s + " () Real)\n";
                f.asserts.push_back("(>= " + s + " 0.0)");
                total += " " + s;
                cost += " (* " + num(1 + static_cast<long>(rng() % 9)) + " " + s + ")";
            }
            total += ")";
            const long charge = 20 + static_cast<long>(rng() % 41), cap = 10 + static_cast<long>(rng() % 21);
            f.asserts.push_back("(=> o" + d + " (and (= f" + d + " " + num(charge) + ") (<= " + total + " " +
                                num(cap) + ")))");
            f.asserts.push_back("(=> (not o" + d + ") (and (= f" + d + " 0.0) (<= " + total + " 0.0)))");
            cost += " f" + d;
        }
        long demand = 0;
        for (int j = 0; j < customers; ++j) {
            const long need = 5 + static_cast<long>(rng() % 11);
            demand += need;
            std::string sum = "(+";
            for (int i = 0; i < depots; ++i) sum += " s" + std::to_string(i) + "_" + std::to_string(j);
            f.asserts.push_back("(>= " + sum + ") " + num(need) + ")");
        }
        // from well below the optimum to well above it
        const long budget = demand * (2 + round % 3) + 25 * (round % 4);
        f.asserts.push_back("(<= " + cost + ") " + num(budget) + ")");
        check_instance(f, "charge round " + std::to_string(round));
        // again with the short explanations built as clauses right away
        check_instance(f, "charge round " + std::to_string(round) + " eager", false, true,
                       "-o theory.la.lazy_expl_threshold=10");
    }
}

namespace {

// The conflicts of ours on a script, from the statistics (-s), or -1.
long conflicts_of(const std::string &script)
{
    const std::string path = la_test::script_file("count-", script);
    const std::string out = la_test::command_output("timeout 60 " + solver_path() + " -s " + path + " 2>&1");
    const auto at = out.find("\nconflicts: ");
    return at == std::string::npos ? -1 : std::stol(out.substr(at + 12));
}

} // namespace

// Counters stepped by guards, as unrollings write them: v(i+1) = v(i) + 1
// when guard i holds, v(i+1) = v(i) otherwise. Each step keeps v(i+1) >= v(i)
// whichever way its guard goes, and the bound atoms that the equalities are
// split into say so; a conflict that named the steps' equalities instead
// ruled out one combination of the guards at a time (27,800 conflicts for 20
// steps where the closing bound needs none of the guards). The guards are
// Booleans or equalities between applications (each argument its own
// image), the counters reals or integers; verdicts and models are judged by
// z3 and cvc5, and the conflicts must stay near the number of steps.
TEST_F(SmtlibDifferential, GuardedCountersConflictOverTheStepsNotTheGuards)
{
    const struct {
        const char *name;
        const char *sort;
        bool applications;
        // the closing constraint on the last counter, over its name
        std::string (*close)(const std::string &last, int steps);
    } cases[] = {
        {"below the start, real", "Real", false, [](const std::string &v, int) { return "(< " + v + " 0.0)"; }},
        {"below the start, integer", "Int", false, [](const std::string &v, int) { return "(< " + v + " 0)"; }},
        {"past the steps, integer", "Int", false,
         [](const std::string &v, int n) { return "(> " + v + " " + std::to_string(n) + ")"; }},
        {"below the start, guarded by applications", "Real", true,
         [](const std::string &v, int) { return "(< " + v + " 0.0)"; }},
        {"all but one step taken, real (sat)", "Real", false,
         [](const std::string &v, int n) { return "(>= " + v + " " + std::to_string(n - 1) + ".0)"; }},
        {"all but one step taken, by applications (sat)", "Real", true,
         [](const std::string &v, int n) { return "(>= " + v + " " + std::to_string(n - 1) + ".0)"; }},
    };
    const int steps = 20;
    for (const auto &c : cases) {
        const std::string sort = c.sort;
        const bool real = sort == "Real";
        Family f{c.applications ? "QF_UFLRA" : real ? "QF_LRA" : "QF_LIA", "", {}};
        if (c.applications) f.decls += "(declare-fun base (Real) Real)\n";
        for (int i = 0; i <= steps; ++i) f.decls += "(declare-fun v" + std::to_string(i) + " () " + sort + ")\n";
        for (int i = 0; i < steps; ++i) {
            const std::string k = std::to_string(i);
            std::string guard = "p" + k;
            if (c.applications) {
                f.decls += "(declare-fun a" + k + " () Real)(declare-fun b" + k + " () Real)\n";
                f.asserts.push_back("(= a" + k + " (base a" + k + "))");
                f.asserts.push_back("(= b" + k + " (base b" + k + "))");
                guard = "(= (base a" + k + ") (base b" + k + "))";
            } else {
                f.decls += "(declare-fun p" + k + " () Bool)\n";
            }
            const std::string v = "v" + k, next = "v" + std::to_string(i + 1);
            f.asserts.push_back("(ite " + guard + " (= " + next + " (+ " + v + (real ? " 1.0" : " 1") + ")) (= " +
                                next + " " + v + "))");
        }
        f.asserts.push_back(real ? "(= v0 0.0)" : "(= v0 0)");
        f.asserts.push_back(c.close("v" + std::to_string(steps), steps));
        check_instance(f, c.name, !real, false);
        const long n = conflicts_of(f.script(false) + "(check-sat)\n");
        EXPECT_GE(n, 0) << c.name;
        EXPECT_LE(n, 4 * steps) << c.name;
    }
}

namespace {

// Guards as program verifiers write them: bounds that imply disequalities of
// sums, applications of a binary function kept off numerals or bounded by a
// variable unless equal to their second argument plus a step, and a chain of
// applications, each above the next. The search decides the guards' atoms
// although their clauses are satisfied already, and a learned unit sends it
// back to the first level, where the same decisions come again.
la_test::Family guards(std::mt19937 &rng, int n)
{
    la_test::Family f{"QF_UFLIA", "(declare-fun h (Int Int) Int)\n", {}};
    auto x = [](int i) { return "x" + std::to_string(i); };
    for (int i = 0; i < n; ++i) f.decls += "(declare-fun " + x(i) + " () Int)\n";
    auto pick = [&]() { return x(int(rng() % unsigned(n))); };
    const char *bounds[] = {"0", "1", "10000", "65536"};
    for (int k = 0; k < 3 * n; ++k) {
        std::string a = pick(), b = pick(), c = pick();
        while (b == a) b = pick();
        while (c == a || c == b) c = pick();
        switch (rng() % 3) {
        case 0:
            f.asserts.push_back("(=> (<= " + a + " " + bounds[rng() % 4] + ") (not (= (+ " + b + " " +
                                std::to_string(1 + rng() % 4) + ") " + a + ")))");
            break;
        case 1:
            f.asserts.push_back("(not (= " + std::to_string(1 + rng() % 999) + " (h " + a + " " +
                                std::to_string(rng() % 4) + ")))");
            break;
        default: {
            const std::string app = "(h " + b + " " + c + ")";
            f.asserts.push_back("(or (<= " + app + " " + a + ") (= " + app + " (+ " + c + " " +
                                std::to_string(rng() % 3) + ")))");
        }
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        f.asserts.push_back("(>= (h " + x(i) + " 0) (+ (h " + x(i + 1) + " 0) 1))");
    return f;
}

} // namespace

// On the guards the difference graph's closure tightens tens of cells per
// decision for few implications the search lacks, and is dropped midway
// (the statistics say so: the instances are sized to pass the floor). The
// verdicts before and after are judged by z3: one check with the model
// pinned, and an incremental script whose later checks run on the rows
// alone (the chain's ends made one argument is unsat, the scope popped sat
// again).
TEST_F(SmtlibDifferential, GuardsOverAChainOfApplications)
{
    const int n = 60;
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 rng(seed);
        const la_test::Family f = guards(rng, n);
        const std::string name = "guards, seed " + std::to_string(seed);
        check_instance(f, name, true, false, "", true);
        const std::string once = f.script(false) + "(check-sat)\n";
        const std::string stats = la_test::command_output("timeout 60 " + solver_path() + " -s " +
                                                          la_test::script_file("stats-", once));
        EXPECT_NE(stats.find("difference graph dropped after cells"), std::string::npos) << name;
        const std::string steps = f.script(false) + "(check-sat)\n(push 1)\n(assert (= x0 x" +
                                  std::to_string(n - 1) + "))\n(check-sat)\n(pop 1)\n(assert (<= x1 x2))\n" +
                                  "(check-sat)\n";
        const std::string ours = la_test::command_output("timeout 60 " + solver_path() + " " +
                                                         la_test::script_file("steps-", steps));
        EXPECT_EQ(ours, "sat\nunsat\nsat\n") << name;
        EXPECT_EQ(ours, la_test::oracle_output("z3", steps)) << name;
    }
}
