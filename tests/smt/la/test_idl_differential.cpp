// Difference logic through smtlib-solve: placement problems made of many
// disequalities (each one split into two strict bounds), scheduling problems
// made of disjunctions of precedences, and random difference constraints.
// Decisions on these atoms follow the simplex values, so these families are
// where a wrong suggestion would show. Every answer agrees with z3 and cvc5,
// every model is integral (QF_IDL) and satisfies the input (checked by z3
// with the model's values asserted).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "la_test_util.h"

namespace {

using la_test::check_instance;
using la_test::Family;

std::string inum(long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }
std::string x(int i) { return "x" + std::to_string(i); }

std::string decls(int n, const char *sort)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "(declare-fun " + x(i) + " () " + sort + ")\n";
    return s;
}

class IdlDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    }
};

} // namespace

// n queens over differences to a reference variable: rows 1..n, no two
// queens in one row or diagonal. Unsatisfiable for n = 2 and 3, satisfiable
// from 4 on.
TEST_F(IdlDifferential, QueensByDisequalities)
{
    for (int n : {2, 3, 4, 6, 8}) {
        Family f{"QF_IDL", decls(n + 1, "Int"), {}};
        const std::string ref = x(n);
        for (int i = 0; i < n; ++i) {
            f.asserts.push_back("(>= (- " + x(i) + " " + ref + ") 1)");
            f.asserts.push_back("(<= (- " + x(i) + " " + ref + ") " + std::to_string(n) + ")");
        }
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const std::string d = "(- " + x(i) + " " + x(j) + ")";
                f.asserts.push_back("(not (= " + d + " 0))");
                f.asserts.push_back("(not (= " + d + " " + std::to_string(j - i) + "))");
                f.asserts.push_back("(not (= " + d + " " + inum(i - j) + "))");
            }
        }
        check_instance(f, "queens " + std::to_string(n), true);
    }
}

// Jobs on machines: each job is a chain of tasks, two tasks on one machine
// do not overlap (a disjunction of two precedences), everything ends by a
// horizon. Horizons below and above the optimum give both answers.
TEST_F(IdlDifferential, JobShopDisjunctions)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 6; ++round) {
        const int jobs = 3 + round % 2, machines = 3;
        const int n = jobs * machines;
        Family f{round % 3 == 2 ? "QF_RDL" : "QF_IDL", decls(n + 1, round % 3 == 2 ? "Real" : "Int"), {}};
        const std::string ref = x(n);
        std::vector<int> dur(static_cast<size_t>(n)), machine(static_cast<size_t>(n));
        int total = 0;
        for (int j = 0; j < jobs; ++j) {
            std::vector<int> order{0, 1, 2};
            std::shuffle(order.begin(), order.end(), rng);
            for (int k = 0; k < machines; ++k) {
                const int t = j * machines + k;
                dur[size_t(t)] = 1 + int(rng() % 4);
                machine[size_t(t)] = order[size_t(k)];
                total += dur[size_t(t)];
                f.asserts.push_back("(>= (- " + x(t) + " " + ref + ") 0)");
                if (k > 0)
                    f.asserts.push_back("(>= (- " + x(t) + " " + x(t - 1) + ") " +
                                        std::to_string(dur[size_t(t - 1)]) + ")");
            }
        }
        const int horizon = total / 2 + int(rng() % 4) - 1;
        for (int t = 0; t < n; ++t) {
            f.asserts.push_back("(<= (- " + x(t) + " " + ref + ") " + std::to_string(horizon - dur[size_t(t)]) + ")");
            for (int u = t + 1; u < n; ++u) {
                if (machine[size_t(t)] != machine[size_t(u)] || t / machines == u / machines) continue;
                f.asserts.push_back("(or (>= (- " + x(u) + " " + x(t) + ") " + std::to_string(dur[size_t(t)]) +
                                    ") (>= (- " + x(t) + " " + x(u) + ") " + std::to_string(dur[size_t(u)]) + "))");
            }
        }
        check_instance(f, "job shop round " + std::to_string(round), f.logic == "QF_IDL");
    }
}

// Random difference constraints: bounds, disjunctions of two differences and
// disequalities, dense enough that both answers occur.
TEST_F(IdlDifferential, RandomDifferences)
{
    std::mt19937 rng(29);
    for (int round = 0; round < 10; ++round) {
        const int n = 4 + round % 4;
        Family f{"QF_IDL", decls(n, "Int"), {}};
        auto diff = [&]() {
            int a = int(rng() % unsigned(n)), b = int(rng() % unsigned(n - 1));
            if (b >= a) ++b;
            return "(- " + x(a) + " " + x(b) + ")";
        };
        static const char *ops[] = {"<=", "<", ">=", ">"};
        for (int k = 0; k < 3 * n; ++k) {
            const long c = long(rng() % 9) - 4;
            switch (rng() % 3) {
            case 0: f.asserts.push_back(std::string("(") + ops[rng() % 4] + " " + diff() + " " + inum(c) + ")"); break;
            case 1:
                f.asserts.push_back("(or (" + std::string(ops[rng() % 4]) + " " + diff() + " " + inum(c) + ") (" +
                                    ops[rng() % 4] + " " + diff() + " " + inum(long(rng() % 9) - 4) + "))");
                break;
            default: f.asserts.push_back("(distinct " + diff() + " " + inum(c) + ")"); break;
            }
        }
        check_instance(f, "random differences round " + std::to_string(round), true);
    }
}

// Job shop with machine choice, as scheduling benchmarks encode it: each
// task picks a machine m_t in a range, and two tasks on one machine
// (m_t - m_u = 0) do not overlap. The equalities occur in both polarities and
// the precedences chain through many tasks, so most atoms are decided by the
// closure of the differences; solved with proofs off (the closure is not
// used under proofs), against z3 and cvc5, models pinned and checked.
TEST_F(IdlDifferential, MachineChoiceJobShop)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 6; ++round) {
        const int jobs = 3 + round % 2, steps = 2, machines = 2;
        const int n = jobs * steps;
        std::string d;
        for (int t = 0; t < n; ++t) d += "(declare-fun s" + std::to_string(t) + " () Int)\n";
        for (int t = 0; t < n; ++t) d += "(declare-fun m" + std::to_string(t) + " () Int)\n";
        Family f{"QF_IDL", d, {}};
        std::vector<int> dur(size_t(n), 0);
        int total = 0;
        for (int t = 0; t < n; ++t) {
            dur[size_t(t)] = 1 + int(rng() % 3);
            total += dur[size_t(t)];
        }
        const int horizon = total / machines + int(rng() % 3) - 1;
        auto s = [](int t) { return "s" + std::to_string(t); };
        auto m = [](int t) { return "m" + std::to_string(t); };
        for (int t = 0; t < n; ++t) {
            f.asserts.push_back("(>= " + s(t) + " 0)");
            f.asserts.push_back("(<= " + s(t) + " " + std::to_string(horizon - dur[size_t(t)]) + ")");
            f.asserts.push_back("(>= " + m(t) + " 1)");
            f.asserts.push_back("(<= " + m(t) + " " + std::to_string(machines) + ")");
            if (t % steps > 0)
                f.asserts.push_back("(>= (- " + s(t) + " " + s(t - 1) + ") " + std::to_string(dur[size_t(t - 1)]) + ")");
        }
        for (int t = 0; t < n; ++t) {
            for (int u = t + 1; u < n; ++u) {
                f.asserts.push_back("(or (not (= (- " + m(t) + " " + m(u) + ") 0)) (>= (- " + s(t) + " " + s(u) +
                                    ") " + std::to_string(dur[size_t(u)]) + ") (>= (- " + s(u) + " " + s(t) + ") " +
                                    std::to_string(dur[size_t(t)]) + "))");
            }
        }
        // the first two jobs start on one machine
        f.asserts.push_back("(= " + m(0) + " " + m(steps) + ")");
        check_instance(f, "machine choice round " + std::to_string(round), true, false);
    }
}

namespace {

// Rounds of scopes pushed and popped over a chain of precedences, each with
// a check; the answer to every check agrees with z3's. alt(i) is the other
// side of link i; with sums, the scoped atoms are over sums of three
// variables as well.
void scoped_rounds(unsigned seed, const char *logic, const std::function<std::string(int, int)> &alt, bool sums)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 6; ++round) {
        const int n = 6 + round;
        std::string script = std::string("(set-logic ") + logic + ")\n" + decls(n, "Int");
        for (int i = 0; i + 1 < n; ++i)
            script += "(assert (or (<= (- " + x(i) + " " + x(i + 1) + ") " + inum(long(rng() % 5) - 3) + ") " +
                      alt(i, n) + "))\n";
        if (sums) script += "(check-sat)\n";
        script += la_test::random_scopes(rng, 12, [&] {
            const int a = int(rng() % unsigned(n)), b = (a + 1 + int(rng() % unsigned(n - 1))) % n;
            static const char *ops[] = {"<=", "<", ">=", "=", "distinct"};
            std::string lhs = "(- " + x(a) + " " + x(b) + ")";
            if (sums && rng() % 2) lhs = "(+ " + lhs + " " + x((b + 1 + int(rng() % unsigned(n - 2))) % n) + ")";
            return std::string("(") + ops[rng() % 5] + " " + lhs + " " + inum(long(rng() % 9) - 4) + ")";
        });
        const std::string ours = la_test::run_ours(script, false);
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "round " << round << "\n" << script;
    }
}

} // namespace

// Incremental difference problems: the closure backtracks across checks.
TEST_F(IdlDifferential, ScopedChainsAgreeWithZ3)
{
    scoped_rounds(31, "QF_IDL", [](int i, int n) { return "(= " + x(i) + " " + x((i + 2) % n) + ")"; }, false);
}

// Scopes over a problem of differences alone, with no equality among them:
// the rows are kept as told for the difference graph. The scoped atoms then
// bring sums of three variables, equalities and disequalities, so the rows
// stop being all differences after the first check and the simplex works on
// the rows as they are.
TEST_F(IdlDifferential, ScopesOverKeptRowsAgreeWithZ3)
{
    scoped_rounds(37, "QF_LIA", [](int i, int n) { return "(< " + x((i + 2) % n) + " " + x(i) + ")"; }, true);
}

// Event orderings as a predictive race analysis writes them: threads as
// chains of events, messages across threads, and critical sections that must
// not overlap (a disjunction of the two orders). Sizes run past two hundred
// variables, and some rounds mix in atoms over sums of three variables, so the
// difference graph now decides the partial checks alone and now leaves them
// to the rows, within one search. Tight windows on some events make both
// answers occur; every answer agrees with z3 and cvc5, every model is checked.
TEST_F(IdlDifferential, EventOrderingsAgreeWithZ3)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 8; ++round) {
        const int threads = round < 4 ? 4 + round : 13 + round, events = 12;
        const bool sums = round % 2 == 1;
        auto ev = [&](int t, int i) { return "e" + std::to_string(t) + "_" + std::to_string(i); };
        std::string d;
        for (int t = 0; t < threads; ++t) {
            for (int i = 0; i < events; ++i) d += "(declare-fun " + ev(t, i) + " () Int)\n";
        }
        Family f{"QF_IDL", d, {}};
        if (sums) f.logic = "QF_LIA";
        for (int t = 0; t < threads; ++t) {
            for (int i = 0; i + 1 < events; ++i) f.asserts.push_back("(< " + ev(t, i) + " " + ev(t, i + 1) + ")");
            // a window on each thread's span: the events packed in some rounds
            f.asserts.push_back("(<= (- " + ev(t, events - 1) + " " + ev(t, 0) + ") " +
                                std::to_string(round % 4 == 0 ? events - 1 : events + 3 + int(rng() % 6)) + ")");
        }
        // messages from lower to higher threads (no cycle through them alone),
        // in both directions in the rounds with packed events
        for (int k = 0; k < 2 * threads; ++k) {
            int t = int(rng() % unsigned(threads)), u = int(rng() % unsigned(threads));
            if (t == u) continue;
            if (t > u && round % 4 != 0) std::swap(t, u);
            const int i = int(rng() % events), j = int(rng() % events);
            f.asserts.push_back("(<= (- " + ev(t, i) + " " + ev(u, j) + ") " + inum(long(rng() % 7) - 2) + ")");
        }
        for (int k = 0; k < 3 * threads * std::min(threads, 5); ++k) {
            const int t = int(rng() % unsigned(threads)), u = int(rng() % unsigned(threads));
            if (t == u) continue;
            const int i = int(rng() % (events - 1)), j = int(rng() % (events - 1));
            std::string alt = "(< " + ev(u, j + 1) + " " + ev(t, i) + ")";
            if (sums && k % 5 == 0)
                alt = "(<= (+ " + ev(u, j + 1) + " " + ev(t, i + 1) + " (- " + ev(t, 0) + ")) (* 2 " + ev(u, 0) + "))";
            f.asserts.push_back("(or (< " + ev(t, i + 1) + " " + ev(u, j) + ") " + alt + ")");
        }
        check_instance(f, "event orderings round " + std::to_string(round), true, false);
    }
}
