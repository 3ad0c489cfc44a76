// The simplex core on its own: rows and bounds told by hand, verdicts checked
// against z3, conflicts re-checked as unsat, models re-evaluated exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "la_test_util.h"
#include "smt/la/simplex.h"

using namespace drev;
using namespace drev::la;

namespace {

// A linear constraint sum a_j x_j OP b over problem variables 1..n.
struct Lin {
    std::vector<std::pair<int, Number>> terms;
    int op; // 1 <=, 0 <, 4 >=, 5 >, 2 =, 3 !=
    Number b;
};

const char *op_text(int op)
{
    switch (op) {
    case 0:
        return "<";
    case 1:
        return "<=";
    case 2:
        return "=";
    case 4:
        return ">=";
    case 5:
        return ">";
    default:
        return "distinct";
    }
}

std::string num_smt(const Number &n)
{
    std::string s;
    mpz_class num = n.get_num(), den = n.get_den();
    std::string a = num < 0 ? "(- " + mpz_class(-num).get_str() + ")" : num.get_str();
    if (den == 1) return a;
    return "(/ " + a + " " + den.get_str() + ")";
}

std::string lin_smt(const Lin &c)
{
    std::string sum = "(+ 0";
    for (auto &[v, a] : c.terms) sum += " (* " + num_smt(a) + " x" + std::to_string(v) + ")";
    sum += ")";
    return std::string("(") + op_text(c.op) + " " + sum + " " + num_smt(c.b) + ")";
}

std::string script(int n, const std::vector<const Lin *> &cs)
{
    std::string s = "(set-logic QF_LRA)\n";
    for (int i = 1; i <= n; ++i) s += "(declare-fun x" + std::to_string(i) + " () Real)\n";
    for (auto *c : cs) s += "(assert " + lin_smt(*c) + ")\n";
    return s + "(check-sat)\n";
}

// Feeds constraints to a core through hand-made slack rows (slack n+1+i for
// constraint i, row id -(i+1)); single-variable constraints bound directly.
struct Harness {
    int n;
    Solver core;
    std::vector<Lin> cs;
    Harness(int n, bool proofs) : n(n), core(proofs, 0) { core.deduction_level = 2; }

    int add(const Lin &c)
    {
        int id = static_cast<int>(cs.size()) + 1;
        cs.push_back(c);
        int var = n + id;
        LinearCombination row;
        for (auto &[v, a] : c.terms) row.add_term(v, a);
        row.add_term(var, Number(-1));
        row.mark_solved(var);
        core.tell_equation(-id, row);
        switch (c.op) {
        case 0:
            core.tell_upper_bound(id, var, DeltaValue::make(c.b, -1));
            break;
        case 1:
            core.tell_upper_bound(id, var, DeltaValue::make(c.b, 0));
            break;
        case 2:
            core.tell_equality(id, var, DeltaValue::make(c.b, 0));
            break;
        case 3:
            core.tell_disequality(id, var, DeltaValue::make(c.b, 0));
            break;
        case 4:
            core.tell_lower_bound(id, var, DeltaValue::make(c.b, 0));
            break;
        case 5:
            core.tell_lower_bound(id, var, DeltaValue::make(c.b, 1));
            break;
        }
        return id;
    }

    // The core's verdict on `asserted` against z3's: a model must satisfy
    // every constraint, a conflict must be unsat on its own.
    void judge(bool ok, const std::vector<const Lin *> &asserted, const std::string &where)
    {
        const std::string expected = la_test::run_oracle("z3", script(n, asserted));
        ASSERT_EQ(ok ? "sat" : "unsat", expected) << where;
        if (ok) {
            core.build_model({});
            for (auto *c : asserted) EXPECT_TRUE(holds(*c, core.model)) << where << " " << lin_smt(*c);
        } else {
            std::vector<const Lin *> sub;
            for (int id : core.conflict) sub.push_back(&cs[static_cast<size_t>(id - 1)]);
            EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat") << where;
        }
    }

    bool holds(const Lin &c, const std::unordered_map<int32_t, Number> &m) const
    {
        Number s;
        for (auto &[v, a] : c.terms) {
            auto it = m.find(v);
            if (it != m.end()) s += a * it->second;
        }
        int cmp = s.compare(c.b);
        switch (c.op) {
        case 0:
            return cmp < 0;
        case 1:
            return cmp <= 0;
        case 2:
            return cmp == 0;
        case 3:
            return cmp != 0;
        case 4:
            return cmp >= 0;
        default:
            return cmp > 0;
        }
    }
};

Lin lin(std::vector<std::pair<int, Number>> t, int op, Number b) { return Lin{std::move(t), op, std::move(b)}; }

} // namespace

// Beale's classic example: with a largest-coefficient rule the simplex cycles
// through six degenerate bases. The feasibility form below asks for the
// optimum value (sat) and for anything below it (unsat); both must end, with
// the greedy rule switching to Bland's rule and with Bland's rule throughout.
TEST(SimplexCore, BealeDegenerateExampleTerminates)
{
    const Number q(3, 4), f50(1, 50), f25(1, 25), f4(1, 4), f2(1, 2);
    for (int64_t option : {0, 1, 1000000}) {
        for (bool strict : {false, true}) {
            Harness h(4, true);
            h.core.greedy_threshold_option = option == 1000000 ? 0 : option;
            std::vector<int> ids;
            ids.push_back(h.add(lin({{1, f4}, {2, Number(-60)}, {3, -f25}, {4, Number(9)}}, 1, 0)));
            ids.push_back(h.add(lin({{1, f2}, {2, Number(-90)}, {3, -f50}, {4, Number(3)}}, 1, 0)));
            ids.push_back(h.add(lin({{3, Number(1)}}, 1, 1)));
            for (int v = 1; v <= 4; ++v) ids.push_back(h.add(lin({{v, Number(1)}}, 4, 0)));
            // objective -3/4 x1 + 150 x2 - 1/50 x3 + 6 x4, optimum -1/20
            ids.push_back(h.add(lin({{1, -q}, {2, Number(150)}, {3, -f50}, {4, Number(6)}}, strict ? 0 : 1,
                                    Number(-1, 20))));
            bool ok = true;
            for (int id : ids) ok = ok && h.core.assert_constraint(id);
            if (ok) ok = h.core.solve(false);
            EXPECT_EQ(ok, !strict) << "option " << option;
            if (ok) {
                h.core.build_model({});
                for (auto &c : h.cs) EXPECT_TRUE(h.holds(c, h.core.model));
            } else {
                std::vector<const Lin *> sub;
                for (int id : h.core.conflict) sub.push_back(&h.cs[static_cast<size_t>(id - 1)]);
                if (la_test::have_tool("z3")) {
                    EXPECT_EQ(la_test::run_oracle("z3", script(4, sub)), "unsat");
                }
            }
        }
    }
}

// Random dense systems asserted incrementally: every verdict agrees with z3,
// every conflict is unsat under z3, every model satisfies all constraints.
TEST(SimplexCore, RandomDenseSystemsAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(7);
    for (int round = 0; round < 24; ++round) {
        const int n = 2 + round % 4;
        const int m = 3 + round % 6;
        Harness h(n, round % 2 == 0);
        std::vector<int> ids;
        for (int i = 0; i < m; ++i) {
            Lin c;
            for (int v = 1; v <= n; ++v) {
                int a = static_cast<int>(rng() % 7) - 3;
                if (a != 0) c.terms.push_back({v, Number(a)});
            }
            if (c.terms.empty()) c.terms.push_back({1, Number(1)});
            static const int ops[] = {0, 1, 4, 5, 2, 3, 1, 4};
            c.op = ops[rng() % 8];
            c.b = Number(static_cast<long>(rng() % 11) - 5, static_cast<long>(1 + rng() % 3));
            ids.push_back(h.add(c));
        }
        bool ok = true;
        size_t asserted = 0;
        for (int id : ids) {
            ok = h.core.assert_constraint(id) && h.core.solve(false);
            ++asserted;
            if (!ok) break;
        }
        std::vector<const Lin *> prefix;
        for (size_t i = 0; i < asserted; ++i) prefix.push_back(&h.cs[i]);
        h.judge(ok, prefix, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
        // Every implied constraint follows from its reasons.
        for (size_t k = 0; k < h.core.implication_count && ok; ++k) {
            const auto &rec = h.core.implications[k];
            std::vector<const Lin *> sub;
            for (int id : rec.reasons) sub.push_back(&h.cs[static_cast<size_t>(id - 1)]);
            Lin neg = h.cs[static_cast<size_t>(rec.constraint_id - 1)];
            static const int negate[] = {4, 5, 3, 2, 0, 1};
            neg.op = negate[neg.op];
            sub.push_back(&neg);
            EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat") << "round " << round;
        }
        // Popping everything gives back the empty state.
        while (!h.core.get_trail().empty()) h.core.pop_constraint();
        EXPECT_TRUE(h.core.solve(false));
        EXPECT_EQ(h.core.asserted_count, 0);
    }
}

// Tableaux past a hundred rows pick their pivots differently over the reals
// after checks that needed many pivots (the largest violation first; the
// average starts high enough to last the round) than with integer variables
// (the shortest row first): both must answer as z3 does, over bounded variables, with
// rows of a few terms that pivoting fills in, and after backtracking half of
// the assertions and asserting them again; every model must satisfy what is
// asserted and every conflict must be unsat to z3.
TEST(SimplexCore, LargeSparseSystemsAgreeWithZ3UnderBothPivotRules)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        const int n = 40;
        const int m = 60;
        Harness h(n, false);
        h.core.integer_vars = round % 2 == 1;
        h.core.recent_pivots = round % 2 == 1 ? 0 : 1e30;
        std::vector<int> ids;
        for (int v = 1; v <= n; ++v) {
            ids.push_back(h.add(lin({{v, Number(1)}}, 4, Number(-10 - static_cast<long>(rng() % 5)))));
            ids.push_back(h.add(lin({{v, Number(1)}}, 1, Number(10 + static_cast<long>(rng() % 5)))));
        }
        std::vector<int> rows;
        for (int i = 0; i < m; ++i) {
            Lin c;
            std::set<int> used;
            const int k = 3 + static_cast<int>(rng() % 4);
            while (static_cast<int>(used.size()) < k) used.insert(1 + static_cast<int>(rng() % n));
            for (int v : used) {
                int a = static_cast<int>(rng() % 9) - 4;
                if (a == 0) a = 5;
                c.terms.push_back({v, Number(a)});
            }
            static const int ops[] = {1, 4, 0, 5};
            c.op = ops[rng() % 4];
            // The first three quarters keep the origin inside (a bound of
            // the right sign), the rest cut anywhere near it.
            const long off = static_cast<long>(rng() % 13) - 6;
            if (i < 3 * m / 4) {
                const long mag = 1 + static_cast<long>(rng() % 30);
                c.b = Number(c.op == 1 || c.op == 0 ? mag : -mag, 1 + static_cast<long>(rng() % 2));
            } else {
                c.b = Number(off, 1 + static_cast<long>(rng() % 2));
            }
            rows.push_back(h.add(c));
        }
        auto assert_all = [&](const std::vector<int> &list, size_t from, size_t &asserted) {
            for (size_t i = from; i < list.size(); ++i) {
                ++asserted;
                if (!(h.core.assert_constraint(list[i]) && h.core.solve(false))) return false;
            }
            return true;
        };
        std::vector<int> order = ids;
        order.insert(order.end(), rows.begin(), rows.end());
        size_t asserted = 0;
        bool ok = assert_all(order, 0, asserted);
        EXPECT_GE(h.core.tableau.row_count(), Solver::furthest_first_rows) << "round " << round;
        // Back to half, then on again: the tableau stays as pivoted.
        const size_t half = asserted / 2;
        while (h.core.get_trail().size() > 0 && static_cast<size_t>(h.core.asserted_count) > half) {
            h.core.pop_constraint();
        }
        asserted = static_cast<size_t>(h.core.asserted_count);
        ASSERT_TRUE(h.core.solve(false)) << "round " << round;
        ok = assert_all(order, asserted, asserted);
        std::vector<const Lin *> prefix;
        for (size_t i = 0; i < asserted; ++i) prefix.push_back(&h.cs[static_cast<size_t>(order[i] - 1)]);
        h.judge(ok, prefix, "round " + std::to_string(round) + " after " + std::to_string(asserted));
        if (HasFatalFailure()) return;
    }
}

// When several rows of a large real tableau cannot be repaired at once, the
// conflict is the shortest of them: with every variable fixed at 0, a long
// row that must reach 5 (the largest violation, so the check meets it first)
// and a row of two variables that must reach 1 both fail, and the conflict
// names the two-variable row, its bounds and nothing of the long one. A
// conflict must also be unsat to z3, and a row that is not violated (the
// three-variable row below holds) is never taken for one.
TEST(SimplexCore, LargeRealTableauConflictIsTheShortestFailingRow)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const int n = 60;
    Harness h(n, false);
    h.core.recent_pivots = 1e30;
    // The variables' own bounds, not rows of their own.
    std::vector<int> fixed;
    for (int v = 1; v <= n; ++v) {
        for (int op : {4, 1}) {
            const int id = static_cast<int>(h.cs.size()) + 1;
            h.cs.push_back(lin({{v, Number(1)}}, op, Number(0)));
            if (op == 4) {
                h.core.tell_lower_bound(id, v, DeltaValue::make(Number(0), 0));
            } else {
                h.core.tell_upper_bound(id, v, DeltaValue::make(Number(0), 0));
            }
            fixed.push_back(id);
        }
    }
    // Rows that hold, for the tableau's size.
    for (int v = 1; v < n; ++v) {
        fixed.push_back(h.add(lin({{v, Number(1)}, {v + 1, Number(1)}}, 1, Number(2))));
        fixed.push_back(h.add(lin({{v, Number(1)}, {v + 1, Number(2)}}, 1, Number(3))));
    }
    Lin longest;
    for (int v = 1; v <= 50; ++v) longest.terms.push_back({v, Number(1)});
    longest.op = 4;
    longest.b = Number(5);
    const int holds = h.add(lin({{51, Number(1)}, {52, Number(1)}, {53, Number(-1)}}, 1, Number(0)));
    const int long_row = h.add(longest);
    const int short_row = h.add(lin({{58, Number(1)}, {59, Number(2)}}, 4, Number(1)));
    std::vector<const Lin *> asserted;
    for (int id : fixed) {
        ASSERT_TRUE(h.core.assert_constraint(id));
        asserted.push_back(&h.cs[static_cast<size_t>(id - 1)]);
    }
    ASSERT_TRUE(h.core.solve(false));
    ASSERT_GE(h.core.tableau.row_count(), Solver::furthest_first_rows);
    bool ok = true;
    for (int id : {holds, long_row, short_row}) {
        ASSERT_TRUE(h.core.assert_constraint(id));
        asserted.push_back(&h.cs[static_cast<size_t>(id - 1)]);
    }
    ok = h.core.solve(false);
    ASSERT_FALSE(ok);
    std::vector<int> c = h.core.conflict;
    EXPECT_EQ(std::count(c.begin(), c.end(), long_row), 0);
    EXPECT_EQ(std::count(c.begin(), c.end(), short_row), 1);
    EXPECT_LE(c.size(), 3u);
    h.judge(ok, asserted, "two failing rows");
}

// The largest violation first (a large real tableau whose recent checks
// pivoted much) is looked for among the rows of up to 255 terms and those at
// most about four times as long as the shortest violated row; a wide tableau
// takes any row. Every variable lies in [0, 1] at 0; a long row over the
// first variables must reach 5 and a short row over the others must reach 1
// (the smaller violation); filler rows over neighbouring pairs of the long
// row's variables hold and set the tableau's height. Which of the two rows
// left the basis first is read at the check's second iteration; the answer
// and its model are judged by z3.
TEST(SimplexCore, LargestViolationAmongRowsOfComparableLength)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    struct Case {
        const char *name;
        int long_len, short_len, fillers;
        bool long_first;
    };
    const Case cases[] = {
        {"both short", 100, 2, 120, true},
        {"long against short", 300, 2, 100, false},
        {"long against half as long", 520, 300, 250, true},
        {"long against a fifth as long", 1300, 256, 450, false},
        {"wide", 1300, 2, 100, true},
    };
    for (const Case &c : cases) {
        const int n = c.long_len + c.short_len;
        Harness h(n, false);
        std::vector<int> first;
        for (int v = 1; v <= n; ++v) {
            for (int op : {4, 1}) {
                const int id = static_cast<int>(h.cs.size()) + 1;
                h.cs.push_back(lin({{v, Number(1)}}, op, Number(op == 4 ? 0 : 1)));
                if (op == 4) {
                    h.core.tell_lower_bound(id, v, DeltaValue::make(Number(0), 0));
                } else {
                    h.core.tell_upper_bound(id, v, DeltaValue::make(Number(1), 0));
                }
                first.push_back(id);
            }
        }
        for (int i = 0; i < c.fillers; ++i) {
            const int a = 1 + i % c.long_len, b = 1 + (i + 1) % c.long_len;
            first.push_back(h.add(lin({{a, Number(1)}, {b, Number(1 + i / c.long_len)}}, 1, Number(5))));
        }
        Lin long_row, short_row;
        for (int v = 1; v <= c.long_len; ++v) long_row.terms.push_back({v, Number(1)});
        for (int v = c.long_len + 1; v <= n; ++v) short_row.terms.push_back({v, Number(1)});
        long_row.op = short_row.op = 4;
        long_row.b = Number(5);
        short_row.b = Number(1);
        const int long_id = h.add(long_row), short_id = h.add(short_row);
        std::vector<const Lin *> asserted;
        for (int id : first) {
            ASSERT_TRUE(h.core.assert_constraint(id)) << c.name;
            asserted.push_back(&h.cs[static_cast<size_t>(id - 1)]);
        }
        ASSERT_TRUE(h.core.solve(false)) << c.name;
        ASSERT_GE(h.core.tableau.row_count(), Solver::furthest_first_rows) << c.name;
        EXPECT_EQ(h.core.wide_real_tableau(), std::string(c.name) == "wide") << c.name;
        h.core.recent_pivots = 1e30;
        for (int id : {long_id, short_id}) {
            ASSERT_TRUE(h.core.assert_constraint(id)) << c.name;
            asserted.push_back(&h.cs[static_cast<size_t>(id - 1)]);
        }
        // slack n + id, as the harness makes them
        struct FirstLeaving : TerminationTest {
            Solver *core;
            int32_t long_slack, short_slack;
            int calls = 0;
            int32_t left = 0;
            bool stop_requested() override
            {
                if (++calls == 2) {
                    if (!core->tableau.is_basic(long_slack)) left = long_slack;
                    if (!core->tableau.is_basic(short_slack)) left = short_slack;
                }
                return false;
            }
        } probe;
        probe.core = &h.core;
        probe.long_slack = n + long_id;
        probe.short_slack = n + short_id;
        h.core.termination_test = &probe;
        const bool ok = h.core.solve(false);
        h.core.termination_test = nullptr;
        EXPECT_EQ(probe.left, c.long_first ? probe.long_slack : probe.short_slack) << c.name;
        h.judge(ok, asserted, c.name);
        if (HasFatalFailure()) return;
    }
}

// A fixed-charge supply system: depots that deliver to customers only when
// open (the fixed cost then paid, the deliveries under a capacity; closed,
// no cost and nothing delivered), every demand met, the total cost under a
// bound. Its tableau is few rows over many columns, with one row (the cost)
// over every variable: over the reals every check picks the largest
// violation first, with integer variables the shortest row. The depots are
// opened or closed one by one, a choice that conflicts is undone and the
// other one tried, both kept as the search goes on: every conflict must be
// unsat to z3, and the final state sat with a model meeting every assertion.
// Each fixed cost lies in [0, cost], and the bound "f < cost" that says its
// depot cannot open is told too: over the reals the cost row implies it for
// some depots once others are open (the budget they leave is short of the
// cost); with integer variables (a tableau of 19 rows) the row implies
// nothing onto its non-basic variables. z3 refutes the reasons of such
// implications with the implied bound negated.
TEST(SimplexCore, FixedChargeSystemsAgreeWithZ3UnderBothPivotRules)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(23);
    const int depots = 12, customers = 6;
    const int n = depots * customers + depots;
    auto ship = [&](int i, int j) { return 1 + i * customers + j; };
    auto fixed = [&](int i) { return 1 + depots * customers + i; };
    size_t real_implications = 0;
    for (int round = 0; round < 6; ++round) {
        Harness h(n, false);
        h.core.integer_vars = round % 3 == 2;
        int next_slack = n + 1;
        int next_row = 0;
        auto bound = [&](const Lin &c, int var) {
            const int id = static_cast<int>(h.cs.size()) + 1;
            h.cs.push_back(c);
            const DeltaValue b = DeltaValue::make(c.b, 0);
            if (c.op == 0) h.core.tell_upper_bound(id, var, DeltaValue::make(c.b, -1));
            if (c.op == 1) h.core.tell_upper_bound(id, var, b);
            if (c.op == 4) h.core.tell_lower_bound(id, var, b);
            if (c.op == 2) h.core.tell_equality(id, var, b);
            return id;
        };
        // A row of its own slack, bounded by each of the constraints given.
        auto row = [&](std::vector<std::pair<int, Number>> terms, std::vector<std::pair<int, long>> bounds) {
            const int slack = next_slack++;
            LinearCombination r;
            for (auto &[v, a] : terms) r.add_term(v, a);
            r.add_term(slack, Number(-1));
            r.mark_solved(slack);
            h.core.tell_equation(-(++next_row), r);
            std::vector<int> ids;
            for (auto &[op, b] : bounds) ids.push_back(bound(lin(terms, op, Number(b)), slack));
            return ids;
        };
        std::vector<int> base;
        std::vector<std::array<int, 4>> choice(depots); // open: f = cost, sum <= cap; closed: f = 0, sum <= 0
        std::vector<std::pair<int, Number>> cost;
        std::vector<int> closed_bound(depots); // f < cost, told only
        long demand = 0;
        for (int i = 0; i < depots; ++i) {
            const long fixed_cost = 20 + static_cast<long>(rng() % 41), cap = 10 + static_cast<long>(rng() % 21);
            std::vector<std::pair<int, Number>> total;
            for (int j = 0; j < customers; ++j) {
                base.push_back(bound(lin({{ship(i, j), Number(1)}}, 4, Number(0)), ship(i, j)));
                total.push_back({ship(i, j), Number(1)});
                cost.push_back({ship(i, j), Number(1 + static_cast<long>(rng() % 9))});
            }
            cost.push_back({fixed(i), Number(1)});
            base.push_back(bound(lin({{fixed(i), Number(1)}}, 4, Number(0)), fixed(i)));
            base.push_back(bound(lin({{fixed(i), Number(1)}}, 1, Number(fixed_cost)), fixed(i)));
            closed_bound[static_cast<size_t>(i)] = bound(lin({{fixed(i), Number(1)}}, 0, Number(fixed_cost)), fixed(i));
            const std::vector<int> sums = row(total, {{1, cap}, {1, 0}});
            choice[static_cast<size_t>(i)] = {bound(lin({{fixed(i), Number(1)}}, 2, Number(fixed_cost)), fixed(i)),
                                              sums[0],
                                              bound(lin({{fixed(i), Number(1)}}, 2, Number(0)), fixed(i)), sums[1]};
        }
        for (int j = 0; j < customers; ++j) {
            const long d = 5 + static_cast<long>(rng() % 11);
            demand += d;
            std::vector<std::pair<int, Number>> served;
            for (int i = 0; i < depots; ++i) served.push_back({ship(i, j), Number(1)});
            base.push_back(row(served, {{4, d}})[0]);
        }
        // Near the optimum, from a little under to a little over.
        base.push_back(row(cost, {{1, demand * 2 + 20 * (round % 3) + 10}})[0]);
        std::vector<int> asserted;
        // implications of "f < cost" from other bounds than the depot's own
        // f = 0 (which implies it alone), with their reasons
        std::set<std::pair<int, std::vector<int32_t>>> onto_fixed;
        auto assert_ids = [&](const std::vector<int> &ids) {
            for (int id : ids) {
                asserted.push_back(id);
                if (!h.core.assert_constraint(id)) return false;
            }
            if (!h.core.solve(false)) return false;
            for (size_t k = 0; k < h.core.implication_count; ++k) {
                const auto &rec = h.core.implications[k];
                if (rec.reasons.size() > 1 &&
                    std::find(closed_bound.begin(), closed_bound.end(), rec.constraint_id) != closed_bound.end())
                    onto_fixed.insert({rec.constraint_id, rec.reasons});
            }
            return true;
        };
        auto judge = [&](bool ok, const std::string &where) {
            std::vector<const Lin *> on;
            for (int id : asserted) on.push_back(&h.cs[static_cast<size_t>(id - 1)]);
            h.judge(ok, on, "round " + std::to_string(round) + " " + where);
        };
        bool ok = assert_ids(base);
        if (!h.core.integer_vars) {
            ASSERT_TRUE(h.core.wide_real_tableau()) << "round " << round;
        }
        if (!ok) {
            judge(ok, "before the depots");
            continue;
        }
        for (int i = 0; i < depots; ++i) {
            const bool open_first = rng() % 2 == 0;
            for (int attempt = 0; attempt < 2; ++attempt) {
                const bool open = open_first == (attempt == 0);
                const auto &c = choice[static_cast<size_t>(i)];
                const size_t trail = h.core.get_trail().size(), mark = asserted.size();
                if (assert_ids(open ? std::vector<int>{c[0], c[1]} : std::vector<int>{c[2], c[3]})) break;
                judge(false, "depot " + std::to_string(i) + (open ? " open" : " closed"));
                if (HasFatalFailure()) return;
                while (h.core.get_trail().size() > trail) h.core.pop_constraint();
                asserted.resize(mark);
                ASSERT_TRUE(h.core.solve(false)) << "round " << round << " depot " << i;
            }
        }
        judge(true, "at the end");
        if (HasFatalFailure()) return;
        size_t judged = 0;
        for (const auto &[id, reasons] : onto_fixed) {
            if (++judged > 20) break;
            std::vector<const Lin *> sub;
            for (int r : reasons) sub.push_back(&h.cs[static_cast<size_t>(r - 1)]);
            Lin neg = h.cs[static_cast<size_t>(id - 1)];
            neg.op = 4;
            sub.push_back(&neg);
            EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat")
                << "round " << round << " implied " << lin_smt(h.cs[static_cast<size_t>(id - 1)]);
        }
        if (h.core.integer_vars) {
            EXPECT_EQ(onto_fixed.size(), 0u) << "round " << round;
        } else {
            real_implications += onto_fixed.size();
        }
    }
    EXPECT_GT(real_implications, 0u);
}

// Cycles x1 < x2 < ... < xn < x1 are unsat and every strict link is needed.
TEST(SimplexCore, StrictChainCycleConflictUsesEveryLink)
{
    for (int n : {2, 5, 12}) {
        Harness h(n, true);
        std::vector<int> ids;
        for (int i = 1; i <= n; ++i) {
            int j = i % n + 1;
            ids.push_back(h.add(lin({{i, Number(1)}, {j, Number(-1)}}, 0, 0)));
        }
        bool ok = true;
        for (int id : ids) ok = ok && h.core.assert_constraint(id) && h.core.solve(false);
        EXPECT_FALSE(ok);
        std::vector<int> c = h.core.conflict;
        std::sort(c.begin(), c.end());
        EXPECT_EQ(c, ids);
        // Without the last link the chain is satisfiable.
        h.core.pop_constraint();
        EXPECT_TRUE(h.core.solve(false));
    }
}

TEST(SimplexCore, BoundAssertionsAndTrail)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(3), 0));
    s.tell_lower_bound(2, 1, DeltaValue::make(Number(2), 0));
    s.tell_upper_bound(3, 1, DeltaValue::make(Number(1), 0));
    s.tell_upper_bound(4, 2, DeltaValue::make(Number(1), -1));
    s.tell_lower_bound(5, 2, DeltaValue::make(Number(1), 0));
    s.tell_upper_bound(6, 3, DeltaValue::make(Number(1), 0));
    s.tell_lower_bound(7, 3, DeltaValue::make(Number(1), 0));
    EXPECT_TRUE(s.assert_constraint(1));
    EXPECT_TRUE(s.assert_constraint(2));
    EXPECT_EQ(s.bounds[1].size(), 2u);
    EXPECT_EQ(s.get_trail().back().var, -1);
    EXPECT_FALSE(s.assert_constraint(3));
    EXPECT_EQ(s.conflict, (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(s.is_inconsistent());
    s.pop_constraint();
    EXPECT_FALSE(s.is_inconsistent());
    s.pop_constraint();
    s.pop_constraint();
    EXPECT_EQ(s.bounds[1].size(), 1u);
    // strict x2 < 1 with x2 >= 1 conflicts; x3 <= 1 with x3 >= 1 does not
    EXPECT_TRUE(s.assert_constraint(4));
    EXPECT_FALSE(s.assert_constraint(5));
    s.pop_constraint();
    s.pop_constraint();
    EXPECT_TRUE(s.assert_constraint(6));
    EXPECT_TRUE(s.assert_constraint(7));
    EXPECT_TRUE(s.solve(false));
}

TEST(SimplexCore, EqualityLeavesTwoTrailEntries)
{
    Solver s(false, 0);
    s.tell_upper_bound(1, 1, DeltaValue::make(Number(0), 0));
    s.tell_equality(2, 1, DeltaValue::make(Number(5), 0));
    EXPECT_TRUE(s.assert_constraint(1));
    EXPECT_FALSE(s.assert_constraint(2));
    EXPECT_EQ(s.get_trail().size(), 3u);
    EXPECT_EQ(s.pop_constraint(), 2);
    EXPECT_EQ(s.get_trail().size(), 1u);
}

TEST(SimplexCore, TrivialImplications)
{
    Solver s(false, 0);
    s.deduction_level = 1;
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(5), 0));
    s.tell_lower_bound(2, 1, DeltaValue::make(Number(3), 0));
    s.tell_disequality(3, 1, DeltaValue::make(Number(4), 0));
    s.tell_upper_bound(4, 1, DeltaValue::make(Number(7), 0));
    EXPECT_TRUE(s.assert_constraint(1));
    ASSERT_EQ(s.implication_count, 2u);
    EXPECT_EQ(s.implications[0].constraint_id, 2);
    EXPECT_EQ(s.implications[1].constraint_id, 3);
    EXPECT_EQ(s.implications[0].reasons, std::vector<int32_t>{1});
    size_t before = s.get_trail().size();
    EXPECT_TRUE(s.assert_constraint(2));
    EXPECT_EQ(s.get_trail().size(), before + 1);
    EXPECT_EQ(s.get_trail().back().var, -1);
    s.pop_constraint();
    s.pop_constraint();
    EXPECT_EQ(s.implication_count, 0u);
}

// An equality is asserted as two halves that ask the same questions of the
// constraints on its variable without proofs: the first half that pushes a
// bound asks them, the other half need not. A bound already at the value
// makes a half a no-op (then the other half must ask), and under proofs each
// half asks for one direction only (the upper bounds first). Told on x1: 2 x = 5 (asserted), 3 x >= 3,
// 4 x <= 7, 5 x != 4, 6 x != 6, 7 x = 5, 8 x >= 6, 9 x != 5, 10 x >= 5 and
// 11 x <= 5; 10 or 11 may be asserted before the equality.
TEST(SimplexCore, EqualityImpliesTheSameWhicheverHalfPushesABound)
{
    struct Case {
        const char *name;
        bool proofs;
        std::vector<int32_t> before;   // asserted ahead of the equality
        std::vector<int32_t> implied;  // implied in the end, in order
    };
    const Case cases[] = {
        {"equality alone", false, {}, {3, 4, 5, 6, 7, 10, 11}},
        {"lower bound at the value first: the upper half asks", false, {10}, {3, 5, 4, 6, 7, 11}},
        {"upper bound at the value first: the lower half asks", false, {11}, {4, 6, 3, 5, 7, 10}},
        {"under proofs each half asks for one direction", true, {}, {4, 11, 3, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Solver s(c.proofs, 0);
        s.deduction_level = 1;
        auto at = [](int n) { return DeltaValue::make(Number(n), 0); };
        s.tell_equality(2, 1, at(5));
        s.tell_lower_bound(3, 1, at(3));
        s.tell_upper_bound(4, 1, at(7));
        s.tell_disequality(5, 1, at(4));
        s.tell_disequality(6, 1, at(6));
        s.tell_equality(7, 1, at(5));
        s.tell_lower_bound(8, 1, at(6));
        s.tell_disequality(9, 1, at(5));
        s.tell_lower_bound(10, 1, at(5));
        s.tell_upper_bound(11, 1, at(5));
        for (int32_t id : c.before) ASSERT_TRUE(s.assert_constraint(id));
        const size_t by_bounds = s.implication_count;
        ASSERT_TRUE(s.assert_constraint(2));
        std::vector<int32_t> implied;
        for (size_t k = 0; k < s.implication_count; ++k) {
            implied.push_back(s.implications[k].constraint_id);
            if (k >= by_bounds) {
                EXPECT_EQ(s.implications[k].reasons, std::vector<int32_t>{2}) << "implication " << k;
            }
        }
        EXPECT_EQ(implied, c.implied);
        while (!s.get_trail().empty()) s.pop_constraint();
        EXPECT_EQ(s.implication_count, 0u);
    }
}

// An implication lasts as long as the assertions that imply it: popping a
// later constraint keeps those of the constraint now on top (their reasons
// are all still asserted), popping the implying one drops them. Each case
// asserts its implying constraints, expects the implied ones, asserts an
// unrelated bound on x9 and pops it.
TEST(SimplexCore, PoppingALaterConstraintKeepsTheImplicationsBelowIt)
{
    const DeltaValue five = DeltaValue::make(Number(5), 0), three = DeltaValue::make(Number(3), 0);
    struct Case {
        const char *name;
        // tells constraints 1..k on the solver and returns those to assert
        std::function<std::vector<int32_t>(Solver &)> tell;
        bool check;                    // whether a check follows the assertions
        std::vector<int32_t> implied;  // the constraints implied, in order
    };
    const Case cases[] = {
        {"weaker bound", [&](Solver &s) {
             s.tell_lower_bound(1, 1, five);
             s.tell_lower_bound(2, 1, three);
             return std::vector<int32_t>{1};
         }, false, {2}},
        {"excluded disequality", [&](Solver &s) {
             s.tell_upper_bound(1, 1, three);
             s.tell_disequality(2, 1, five);
             return std::vector<int32_t>{1};
         }, false, {2}},
        {"bounds of an equality (two trail entries)", [&](Solver &s) {
             s.tell_equality(1, 1, five);
             s.tell_lower_bound(2, 1, three);
             s.tell_upper_bound(3, 1, DeltaValue::make(Number(7), 0));
             return std::vector<int32_t>{1};
         }, false, {2, 3}},
        {"range of a row", [&](Solver &s) {
             LinearCombination row;  // x3 = x1 + x2
             row.add_term(1, Number(1));
             row.add_term(2, Number(1));
             row.add_term(3, Number(-1));
             row.mark_solved(3);
             s.tell_equation(-1, row);
             s.tell_lower_bound(1, 1, three);
             s.tell_lower_bound(2, 2, three);
             s.tell_lower_bound(3, 3, five);
             return std::vector<int32_t>{1, 2};
         }, true, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Solver s(false, 0);
        s.deduction_level = 2;
        const std::vector<int32_t> asserted = c.tell(s);
        s.tell_lower_bound(9, 9, five);
        for (int32_t id : asserted) ASSERT_TRUE(s.assert_constraint(id));
        if (c.check) {
            ASSERT_TRUE(s.solve(false));
        }
        auto implied = [&] {
            std::vector<int32_t> out;
            for (size_t k = 0; k < s.implication_count; ++k) out.push_back(s.implications[k].constraint_id);
            return out;
        };
        ASSERT_EQ(implied(), c.implied);
        const size_t trail = s.get_trail().size();
        ASSERT_TRUE(s.assert_constraint(9));
        ASSERT_TRUE(s.solve(false));
        s.pop_constraint();
        ASSERT_EQ(s.get_trail().size(), trail);
        EXPECT_EQ(implied(), c.implied) << "implications of the constraints still asserted were dropped";
        // still implied: asserting one is the cheap step of an implied bound
        ASSERT_TRUE(s.assert_constraint(c.implied[0]));
        EXPECT_EQ(s.get_trail().back().var, -1);
        s.pop_constraint();
        // the implying constraints popped, nothing is implied any more
        while (!s.get_trail().empty()) s.pop_constraint();
        EXPECT_EQ(s.implication_count, 0u);
    }
}

TEST(SimplexCore, DisequalityConflictIsSortedUnionWithProof)
{
    Solver s(true, 0);
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(0), 0));
    s.tell_upper_bound(2, 1, DeltaValue::make(Number(0), 0));
    s.tell_disequality(3, 1, DeltaValue::make(Number(0), 0));
    EXPECT_TRUE(s.assert_constraint(3));
    EXPECT_TRUE(s.assert_constraint(1));
    EXPECT_TRUE(s.assert_constraint(2));
    EXPECT_TRUE(s.solve(true)); // the disequality test is skipped
    EXPECT_FALSE(s.solve(false));
    EXPECT_EQ(s.conflict, (std::vector<int32_t>{1, 2, 3}));
    Proof *p = s.get_conflict_proof();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<LaNeq *>(p), nullptr);
    Proof::release(p);
    // the conflict stays until a pop
    EXPECT_FALSE(s.solve(true));
    s.pop_constraint();
    EXPECT_TRUE(s.solve(false));
}

TEST(SimplexCore, ModelSeparatesStrictBounds)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(1), 0));
    s.tell_lower_bound(2, 2, DeltaValue::make(Number(0), 1));
    EXPECT_TRUE(s.assert_constraint(1));
    EXPECT_TRUE(s.assert_constraint(2));
    EXPECT_TRUE(s.solve(false));
    s.build_model({});
    Number x, y;
    ASSERT_TRUE(s.get_model_value(1, x));
    ASSERT_TRUE(s.get_model_value(2, y));
    EXPECT_EQ(x, Number(1));
    EXPECT_EQ(y, Number(1, 2));
}

// Model construction pushes temporary bounds for disequalities; when it is
// left by an exception (a stop request here, the iteration limit otherwise)
// they must not stay behind for later checks to obey.
TEST(SimplexCore, InterruptedModelAdjustmentLeavesNoTemporaryBounds)
{
    struct StopNow : TerminationTest {
        bool stop_requested() override { return true; }
    } stop;
    Solver s(false, 0);
    s.tell_lower_bound(1, 2, DeltaValue::make(Number(-1), 0));
    s.tell_upper_bound(2, 2, DeltaValue::make(Number(1), 0));
    s.tell_disequality(3, 2, DeltaValue::make(Number(0), 0));
    for (int id : {1, 2, 3}) EXPECT_TRUE(s.assert_constraint(id));
    EXPECT_TRUE(s.solve(false));
    const auto before = s.bounds[2].size();
    const auto level = s.deduction_level;
    s.termination_test = &stop;
    EXPECT_THROW(s.build_model({}), TerminationTest::terminated);
    s.termination_test = nullptr;
    EXPECT_EQ(s.bounds[2].size(), before);
    EXPECT_EQ(s.deduction_level, level);
    // y may take any value of [-1, 0) as well.
    s.tell_upper_bound(4, 2, DeltaValue::make(Number(-1, 2), 0));
    EXPECT_TRUE(s.assert_constraint(4));
    EXPECT_TRUE(s.solve(false));
    s.build_model({});
    Number y;
    ASSERT_TRUE(s.get_model_value(2, y));
    EXPECT_LE(y, Number(-1, 2));
    EXPECT_GE(y, Number(-1));
}

TEST(SimplexCore, ValueFloor)
{
    Solver s(false, 0);
    struct Case {
        Number r;
        int d;
        Number floor;
    } cases[] = {{Number(3), -1, Number(2)}, {Number(3), 1, Number(3)}, {Number(7, 2), 0, Number(3)},
                 {Number(-7, 2), 0, Number(-4)}};
    for (auto &c : cases) {
        s.values.resize(2);
        s.values[1] = DeltaValue::make(c.r, c.d);
        Number out;
        s.get_value_floor(1, out);
        EXPECT_EQ(out, c.floor);
    }
}

// A row told while a conflict is pending still ties its slack: the bounds on
// the slack asserted after the backtrack must see it.
TEST(SimplexCore, RowToldDuringConflictIsKept)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(2), 0));
    s.tell_upper_bound(2, 1, DeltaValue::make(Number(1), 0));
    EXPECT_TRUE(s.assert_constraint(1));
    EXPECT_FALSE(s.assert_constraint(2));
    // s3 = x1 + x2 told now, with s3 <= 0 and x2 >= 0
    LinearCombination row;
    row.add_term(1, Number(1));
    row.add_term(2, Number(1));
    row.add_term(3, Number(-1));
    row.mark_solved(3);
    s.tell_equation(-1, row);
    s.tell_upper_bound(3, 3, DeltaValue::make(Number(0), 0));
    s.tell_lower_bound(4, 2, DeltaValue::make(Number(0), 0));
    s.pop_constraint();
    EXPECT_TRUE(s.solve(false));
    // x1 >= 2, x2 >= 0 and x1 + x2 <= 0 are inconsistent
    EXPECT_TRUE(s.assert_constraint(4));
    EXPECT_TRUE(s.assert_constraint(3) ? !s.solve(false) : true);
}

namespace {
// Tells the row s = x1 + sign * x2 of slack s under the given row id.
void tell_row_over_x1_x2(Solver &s, int32_t id, int32_t slack, int sign)
{
    LinearCombination row;
    row.add_term(1, Number(1));
    row.add_term(2, Number(sign));
    row.add_term(slack, Number(-1));
    row.mark_solved(slack);
    s.tell_equation(id, row);
}
} // namespace

// A row told between an assertion that moved a variable and the check that
// fails over it: the failed check goes back to the values of the last
// successful one, and the new row's slack must go back with them. Its saved
// value was once taken from the moved values, so that after the restore
// s4 = x1 - x2 held 5 while x1 and x2 were 0, and a later bound s4 >= 5
// looked met: the model broke it.
TEST(SimplexCore, RowToldBeforeFailedCheckKeepsItsSlackOnTheRow)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DeltaValue::make(Number(5), 0));
    s.tell_lower_bound(2, 2, DeltaValue::make(Number(0), 0));
    auto tell_row = [&](int32_t id, int32_t slack, int sign) { tell_row_over_x1_x2(s, id, slack, sign); };
    tell_row(-1, 3, 1); // s3 = x1 + x2
    s.tell_upper_bound(3, 3, DeltaValue::make(Number(3), 0));
    ASSERT_TRUE(s.assert_constraint(2));
    ASSERT_TRUE(s.solve(false));
    ASSERT_TRUE(s.assert_constraint(1)); // x1 moves to 5, not yet checked
    tell_row(-2, 4, -1);                 // s4 = x1 - x2
    s.tell_lower_bound(4, 4, DeltaValue::make(Number(5), 0));
    // x1 >= 5, x2 >= 0 and x1 + x2 <= 3 fail
    EXPECT_FALSE(s.assert_constraint(3) && s.solve(false));
    s.pop_constraint();
    s.pop_constraint();
    EXPECT_TRUE(s.assert_constraint(4));
    ASSERT_TRUE(s.solve(false));
    DeltaValue x1, x2, s3, s4;
    ASSERT_TRUE(s.get_value(1, x1) && s.get_value(2, x2) && s.get_value(3, s3) && s.get_value(4, s4));
    EXPECT_EQ(s3, x1 + x2);
    EXPECT_EQ(s4, x1 - x2);
    s.build_model({});
    EXPECT_GE(s.model[1] - s.model[2], Number(5));
}

// The row of a slack whose only constraints are internal (equalities the
// adaptor takes from other solvers) leaves the tableau once backtracking
// pops its bound, and must come back, with its value, whenever the equality
// is asserted again: x1 >= 3, x2 = 2 and s3 = x1 - x2 = 0 fail in every
// round, and s3 read while its row is aside is x1 - x2. A slack with a
// constraint of an atom (s4 = x1 + x2 <= 100) keeps its row; once the
// bounds on x1 and x2 are gone the equality holds, in the values and in the
// model, and the model keeps s3 on its row once the equality is popped.
TEST(SimplexCore, FreeRowsOfInternalEqualitiesLeaveAndComeBack)
{
    Solver s(false, 0);
    s.set_aside_free_rows = true;
    auto tell_row = [&](int32_t id, int32_t slack, int sign) { tell_row_over_x1_x2(s, id, slack, sign); };
    tell_row(-1, 3, -1); // s3 = x1 - x2
    tell_row(-2, 4, 1);  // s4 = x1 + x2
    s.tell_equality(1, 3, DeltaValue::make(Number(0), 0));
    s.set_internal_flag(1, true);
    s.tell_upper_bound(2, 4, DeltaValue::make(Number(100), 0));
    s.tell_lower_bound(3, 1, DeltaValue::make(Number(3), 0));
    s.tell_upper_bound(4, 2, DeltaValue::make(Number(2), 0));
    s.tell_lower_bound(5, 2, DeltaValue::make(Number(2), 0));
    ASSERT_TRUE(s.initialize());
    // x2 = 2 and x1 at its bound: the row fails without a pivot, and s3
    // stays basic
    ASSERT_TRUE(s.assert_constraint(3) && s.assert_constraint(4) && s.assert_constraint(5) && s.solve(false));
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(s.assert_constraint(1) && s.solve(false)) << round;
        s.pop_constraint();
        ASSERT_TRUE(s.solve(false)) << round;
        EXPECT_TRUE(s.tableau.is_eliminated(3)) << round;
        EXPECT_TRUE(s.tableau.is_basic(4)) << round;
        DeltaValue x1, x2, s3;
        ASSERT_TRUE(s.get_value(1, x1) && s.get_value(2, x2) && s.get_value(3, s3));
        EXPECT_EQ(s3, x1 - x2) << round;
        EXPECT_GE(x1, DeltaValue::make(Number(3), 0)) << round;
    }
    s.pop_constraint();
    s.pop_constraint();
    s.pop_constraint();
    ASSERT_TRUE(s.assert_constraint(1) && s.assert_constraint(2) && s.solve(false));
    DeltaValue x1, x2, s3;
    ASSERT_TRUE(s.get_value(1, x1) && s.get_value(2, x2) && s.get_value(3, s3));
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(s3, DeltaValue::make(Number(0), 0));
    s.build_model({});
    EXPECT_EQ(s.model[1], s.model[2]);
    s.pop_constraint();
    s.pop_constraint();
    ASSERT_TRUE(s.solve(false));
    s.build_model({});
    EXPECT_EQ(s.model[3], s.model[1] - s.model[2]);
}

// Broken invariants end in the core's internal-error exception, never in a
// stop of the program or text on standard output.
TEST(SimplexCore, UnknownConstraintKindIsAnInternalError)
{
    Solver s(false, 0);
    testing::internal::CaptureStdout();
    EXPECT_THROW(s.assert_constraint(42), Solver::error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Difference constraints propagate through their closure: a chain
// x1 - x2 <= 1, ..., x(n-1) - xn <= 1 implies x1 - xn <= n - 1 (and not
// n - 2) with every link as a reason, popping a link takes the implication
// back, and a bound closing a negative cycle fails at its assertion. The
// closure's matrix has a row per node (sixteen at least), also for a node
// count that is no power of two.
TEST(SimplexCore, DifferenceClosureImpliesChainSums)
{
    for (int n : {3, 6, 20}) {
        Harness h(n, false);
        h.core.enable_difference_graph(64);
        std::vector<int> links;
        for (int i = 1; i < n; ++i) links.push_back(h.add(lin({{i, Number(1)}, {i + 1, Number(-1)}}, 1, 1)));
        const int sum = h.add(lin({{1, Number(1)}, {n, Number(-1)}}, 1, n - 1));
        const int tighter = h.add(lin({{1, Number(1)}, {n, Number(-1)}}, 0, n - 1));
        const int strict_sum = h.add(lin({{1, Number(1)}, {n, Number(-1)}}, 0, n));
        const int closing = h.add(lin({{n, Number(1)}, {1, Number(-1)}}, 0, 1 - n));
        for (int id : links) ASSERT_TRUE(h.core.assert_constraint(id));
        const size_t rows = std::max<size_t>(16, h.core.difference_graph()->num_nodes());
        EXPECT_EQ(h.core.difference_graph()->num_cells(), rows * rows) << n;
        std::map<int, std::vector<int32_t>> implied;
        for (size_t k = 0; k < h.core.implication_count; ++k) {
            implied[h.core.implications[k].constraint_id] = h.core.implications[k].reasons;
        }
        ASSERT_TRUE(implied.count(sum)) << n;
        ASSERT_TRUE(implied.count(strict_sum)) << n;
        EXPECT_FALSE(implied.count(tighter)) << n;
        std::vector<int32_t> reasons = implied[sum];
        std::sort(reasons.begin(), reasons.end());
        EXPECT_EQ(reasons, std::vector<int32_t>(links.begin(), links.end())) << n;
        // x_n - x_1 < 1 - n against x_1 - x_n <= n - 1
        EXPECT_FALSE(h.core.assert_constraint(closing)) << n;
        std::vector<int32_t> conflict = h.core.conflict;
        std::sort(conflict.begin(), conflict.end());
        std::vector<int32_t> expected(links.begin(), links.end());
        expected.push_back(closing);
        EXPECT_EQ(conflict, expected) << n;
        h.core.pop_constraint();
        h.core.pop_constraint();
        bool still = false;
        for (size_t k = 0; k < h.core.implication_count; ++k) still |= h.core.implications[k].constraint_id == sum;
        EXPECT_FALSE(still) << n;
        EXPECT_TRUE(h.core.assert_constraint(closing)) << n;
        EXPECT_TRUE(h.core.solve(false)) << n;
    }
}

// Bounds on one difference x1 - x2 share one list of the graph: of 12 (more
// than it holds inline, read through its least and greatest weights) or 40
// (more than the length it keeps sorted). After retractions of some of them,
// the newest first and then some from the middle, and one retracted id told
// again with a stronger bound (ids come back after retractions), a bound
// asserted on the difference implies exactly the weaker bounds left: none
// retracted, and not the id told again, which an entry left behind with the
// old weight would imply.
TEST(SimplexCore, DifferenceGraphKeepsTheBoundsLeftOnAPairAfterRetractions)
{
    struct Case {
        int n, tight, again;
        std::set<int> gone;
    };
    const Case cases[] = {{12, 6, 9, {12, 11, 7, 9}}, {40, 15, 30, {40, 39, 38, 37, 36, 21, 12, 30, 20, 22}}};
    for (const Case &c : cases)
    for (bool strict : {false, true}) {
        Harness h(2, false);
        h.core.enable_difference_graph(64);
        std::vector<int> ids; // ids[w - 1]: x1 - x2 <= w (or < w)
        for (int w = 1; w <= c.n; ++w) ids.push_back(h.add(lin({{1, Number(1)}, {2, Number(-1)}}, strict ? 0 : 1, w)));
        // the graph makes its lists at the first assertion
        const int loose = h.add(lin({{2, Number(1)}, {1, Number(-1)}}, 1, 100));
        ASSERT_TRUE(h.core.assert_constraint(loose));
        h.core.pop_constraint();
        for (int w : c.gone) h.core.retract_constraint(ids[size_t(w - 1)]);
        const int again = ids[size_t(c.again - 1)];
        h.core.tell_upper_bound(again, h.n + again, DeltaValue::make(Number(2), 0));
        const int tight = h.add(lin({{1, Number(1)}, {2, Number(-1)}}, 1, c.tight));
        ASSERT_TRUE(h.core.assert_constraint(tight));
        std::set<int32_t> implied;
        for (size_t k = 0; k < h.core.implication_count; ++k) implied.insert(h.core.implications[k].constraint_id);
        EXPECT_FALSE(implied.count(again)) << c.n << " " << strict;
        for (int w = 1; w <= c.n; ++w) {
            if (w == c.tight || w == c.again) continue;
            EXPECT_EQ(implied.count(ids[size_t(w - 1)]), size_t(w > c.tight && !c.gone.count(w)))
                << c.n << " " << strict << " w " << w;
        }
    }
}

// Past its lower limit of nodes the graph stays on only for dense difference
// logic, judged at the first assertion: differences over all pairs of twelve
// variables keep it, a chain over them does not, and a row that is no
// difference turns it off at once. The closure's matrix is made only for a
// graph that stays on: the atoms told before make none.
TEST(SimplexCore, DifferenceGraphPastTheLowerLimit)
{
    struct Case {
        const char *name;
        bool all_pairs, longer_row, kept;
    };
    for (const Case &c : {Case{"all pairs", true, false, true}, Case{"chain", false, false, false},
                          Case{"all pairs and a longer row", true, true, false}}) {
        const int n = 12;
        Harness h(n, false);
        h.core.enable_difference_graph(8, 16);
        int first = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j = i + 1; j <= (c.all_pairs ? n : std::min(i + 1, n)); ++j) {
                const int id = h.add(lin({{i, Number(1)}, {j, Number(-1)}}, 1, 1));
                if (!first) first = id;
            }
        }
        if (c.longer_row) h.add(lin({{1, Number(1)}, {2, Number(1)}, {3, Number(-1)}}, 1, 0));
        EXPECT_EQ(h.core.difference_graph()->num_cells(), 0u) << c.name;
        ASSERT_TRUE(h.core.assert_constraint(first)) << c.name;
        EXPECT_EQ(h.core.difference_graph()->enabled(), c.kept) << c.name;
        EXPECT_EQ(h.core.difference_graph()->num_cells() >= size_t((n + 1) * (n + 1)), c.kept) << c.name;
        EXPECT_TRUE(h.core.solve(false)) << c.name;
    }
}

// A closure whose assertions tighten thousands of cells each and imply
// nothing the core lacks (a bound closing a cycle over a chain of links,
// taken back and made again, as a search redoes its decisions after a
// learned unit) is dropped beside a row that is no difference once its work
// passes a floor, and the rows decide what follows; below the floor it
// stays, and with every row a difference (the graph then decides alone) it
// stays whatever it yields. The verdicts after the rounds are z3's, the
// model satisfies every bound, the conflict is unsat on its own.
TEST(SimplexCore, DifferenceGraphDroppedWhenItsWorkBuysNothing)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const int n = 150;
    for (bool longer : {false, true}) {
        const std::string name = longer ? "beside a longer row" : "differences only";
        Harness h(n, false);
        h.core.enable_difference_graph(256);
        std::vector<int> links;
        for (int i = 1; i < n; ++i) links.push_back(h.add(lin({{i, Number(1)}, {i + 1, Number(-1)}}, 1, 1)));
        // x_n - x_1 <= 1000 joins every pair; x_n - x_1 <= -n contradicts the chain
        const int around = h.add(lin({{n, Number(1)}, {1, Number(-1)}}, 1, 1000));
        const int against = h.add(lin({{n, Number(1)}, {1, Number(-1)}}, 1, -n));
        if (longer) h.add(lin({{1, Number(1)}, {2, Number(1)}, {3, Number(-1)}}, 1, 5 * n));
        for (int id : links) ASSERT_TRUE(h.core.assert_constraint(id)) << name;
        const DifferenceGraph &g = *h.core.difference_graph();
        int rounds = 0;
        for (; rounds < 600 && g.enabled(); ++rounds) {
            ASSERT_TRUE(h.core.assert_constraint(around)) << name;
            h.core.pop_constraint();
        }
        EXPECT_GT(rounds, 20) << name << ": dropped below the floor";
        EXPECT_EQ(g.enabled(), !longer) << name << " after " << rounds << " rounds";
        std::map<std::string, std::string> stats;
        h.core.get_statistics(stats);
        EXPECT_EQ(stats.count("difference graph dropped after cells"), longer ? 1u : 0u) << name;
        std::vector<const Lin *> asserted;
        for (int id : links) asserted.push_back(&h.cs[size_t(id - 1)]);
        ASSERT_TRUE(h.core.assert_constraint(around)) << name;
        asserted.push_back(&h.cs[size_t(around - 1)]);
        h.judge(h.core.solve(false), asserted, name + ", the cycle closed");
        h.core.pop_constraint();
        asserted.back() = &h.cs[size_t(against - 1)];
        const bool ok = h.core.assert_constraint(against) && h.core.solve(false);
        h.judge(ok, asserted, name + ", against the chain");
    }
}

// With the rows kept for the graph, a difference's slack stays basic, and an
// assertion leaves its value behind until the rows are checked: the phase
// reads it moved onto the asserted bound. With a row that is no difference
// the elimination runs and the phase reads the value as it is.
TEST(SimplexCore, PhaseValueOfAKeptRow)
{
    for (bool longer : {false, true}) {
        Harness h(3, false);
        h.core.enable_difference_graph(64);
        const int c = h.add(lin({{1, Number(1)}, {2, Number(-1)}}, 4, 5));
        if (longer) h.add(lin({{1, Number(1)}, {2, Number(1)}, {3, Number(-1)}}, 1, 0));
        ASSERT_TRUE(h.core.assert_constraint(c));
        DeltaValue v;
        ASSERT_TRUE(h.core.phase_value(3 + c, v));
        EXPECT_EQ(v >= DeltaValue::make(Number(5), Number(0)), !longer || !h.core.tableau.is_basic(3 + c))
            << longer;
    }
}

// The closure grows its matrix when atoms on new variables are told, also
// while assertions are on the trail; backtracking then restores the cells
// those assertions changed at their places in the grown matrix (cells that
// were unbounded, and bounds with a strict part, which are kept in full):
// popping a link drops exactly the bounds that went through it.
TEST(SimplexCore, DifferenceClosureBacktracksAcrossGrowth)
{
    const int n = 70;
    Harness h(n, false);
    h.core.enable_difference_graph(128);
    auto link = [&](int i, int op, int w) { return h.add(lin({{i, Number(1)}, {i + 1, Number(-1)}}, op, w)); };
    // x1 - x2 <= 1, x2 - x3 < 2, x3 - x4 <= 3
    const int l1 = link(1, 1, 1), l2 = link(2, 0, 2), l3 = link(3, 1, 3);
    ASSERT_TRUE(h.core.assert_constraint(l1));
    ASSERT_TRUE(h.core.assert_constraint(l2));
    const DifferenceGraph &g = *h.core.difference_graph();
    DifferenceGraph::Weight w;
    ASSERT_TRUE(g.bound_of(1, 3, w));
    EXPECT_EQ(w.r, 3);
    EXPECT_EQ(w.k, -1);
    // twice past the matrix's size while l1 and l2 are on the trail
    std::vector<int> far;
    for (int i = 5; i < n; ++i) far.push_back(link(i, 1, 1));
    const int tight = h.add(lin({{1, Number(1)}, {3, Number(-1)}}, 1, 1));
    ASSERT_EQ(g.num_nodes(), size_t(n + 1));
    ASSERT_TRUE(h.core.assert_constraint(l3));
    ASSERT_TRUE(h.core.assert_constraint(far.back()));
    ASSERT_TRUE(g.bound_of(1, 4, w));
    EXPECT_EQ(w.r, 6);
    EXPECT_EQ(w.k, -1);
    // x1 - x3 <= 1 tightens the strict bounds through l2, popping it restores them
    ASSERT_TRUE(h.core.assert_constraint(tight));
    ASSERT_TRUE(g.bound_of(1, 4, w));
    EXPECT_EQ(w.r, 4);
    EXPECT_EQ(w.k, 0);
    h.core.pop_constraint();
    ASSERT_TRUE(g.bound_of(1, 4, w));
    EXPECT_EQ(w.r, 6);
    EXPECT_EQ(w.k, -1);
    h.core.pop_constraint();
    h.core.pop_constraint();
    EXPECT_FALSE(g.bound_of(1, 4, w));
    EXPECT_FALSE(g.bound_of(n - 1, n, w));
    ASSERT_TRUE(g.bound_of(1, 3, w));
    EXPECT_EQ(w.k, -1);
    h.core.pop_constraint();
    EXPECT_FALSE(g.bound_of(1, 3, w));
    EXPECT_FALSE(g.bound_of(2, 3, w));
    ASSERT_TRUE(g.bound_of(1, 2, w));
    EXPECT_EQ(w.r, 1);
    h.core.pop_constraint();
    EXPECT_FALSE(g.bound_of(1, 2, w));
    EXPECT_TRUE(g.bound_of(1, 1, w));
}

namespace {

// r + k·δ, ordered as the difference graph orders its weights
struct PathWeight {
    long r = 0, k = 0;
    bool operator<(const PathWeight &o) const { return r < o.r || (r == o.r && k < o.k); }
};
// Per pair of nodes 1..n: whether a path joins them and its least weight.
using PathMatrix = std::vector<std::vector<std::pair<bool, PathWeight>>>;
struct PathEdge {
    int i, j; // x_i - x_j <= w
    PathWeight w;
};

// The shortest paths over the edges by Floyd-Warshall: the reference the
// closure is judged by.
PathMatrix shortest_paths(int n, const std::vector<PathEdge> &edges)
{
    const size_t m = size_t(n) + 1;
    PathMatrix d(m, std::vector<std::pair<bool, PathWeight>>(m, {false, PathWeight{}}));
    for (size_t a = 1; a < m; ++a) d[a][a] = {true, PathWeight{}};
    for (const PathEdge &e : edges) {
        auto &c = d[size_t(e.i)][size_t(e.j)];
        if (!c.first || e.w < c.second) c = {true, e.w};
    }
    for (size_t k = 1; k < m; ++k)
        for (size_t a = 1; a < m; ++a) {
            if (!d[a][k].first) continue;
            for (size_t b = 1; b < m; ++b) {
                if (!d[k][b].first) continue;
                const PathWeight s{d[a][k].second.r + d[k][b].second.r, d[a][k].second.k + d[k][b].second.k};
                if (!d[a][b].first || s < d[a][b].second) d[a][b] = {true, s};
            }
        }
    return d;
}

// A random bound x_i - x_j <= w (or < w) over n variables, i != j, with w
// drawn from [low, low + span).
struct DifferenceBound {
    int i, j, w;
    bool strict;
};
DifferenceBound random_difference_bound(std::mt19937 &rng, int n, int span, int low)
{
    DifferenceBound b;
    b.i = 1 + int(rng() % n);
    b.j = 1 + int(rng() % n);
    if (b.j == b.i) b.j = b.i % n + 1;
    b.w = int(rng() % unsigned(span)) + low;
    b.strict = rng() % 3 == 0;
    return b;
}

// A bound told to the core: its constraint, and whether the paths implied
// it already when it was told (as the search tells the halves of a split
// equality).
struct ToldBound : DifferenceBound {
    int id;
    bool late;
};

// The shortest paths over the bounds on the trail (indices into told).
PathMatrix trail_paths(int n, const std::vector<ToldBound> &told, const std::vector<size_t> &on_trail)
{
    std::vector<PathEdge> edges;
    for (size_t t : on_trail) edges.push_back({told[t].i, told[t].j, {told[t].w, told[t].strict ? -1 : 0}});
    return shortest_paths(n, edges);
}

bool implied_by(const PathMatrix &d, const DifferenceBound &b)
{
    const auto &c = d[size_t(b.i)][size_t(b.j)];
    return c.first && !(PathWeight{b.w, b.strict ? -1 : 0} < c.second);
}

// Whether an assertion that took the paths from before to now must have
// flagged bound b implied: the paths imply it now and did not before, or it
// was told late and the assertion tightened its pair.
bool newly_implied(const PathMatrix &before, const PathMatrix &now, const ToldBound &b)
{
    if (!implied_by(now, b)) return false;
    const auto &was = before[size_t(b.i)][size_t(b.j)], &is = now[size_t(b.i)][size_t(b.j)];
    const bool tightened = !was.first || is.second < was.second;
    return !implied_by(before, b) || (b.late && tightened);
}

// The closure's bound on x_a - x_b against the shortest path between them.
testing::AssertionResult bound_is_path(const DifferenceGraph &g, int a, int b, const std::pair<bool, PathWeight> &path)
{
    DifferenceGraph::Weight w;
    const bool known = g.bound_of(a, b, w);
    if (known != path.first) return testing::AssertionFailure() << (known ? "a bound without a path" : "no bound");
    if (known && (w.r != path.second.r || w.k != path.second.k))
        return testing::AssertionFailure() << "bound " << w.r << " + " << w.k << "d, path " << path.second.r << " + "
                                           << path.second.k << "d";
    return testing::AssertionSuccess();
}

// The graph's potentials by variable (fails when it gives none).
using Potentials = std::map<int, DifferenceGraph::Weight>;
testing::AssertionResult potentials_of(const DifferenceGraph &g, Potentials &val)
{
    std::vector<std::pair<int32_t, DifferenceGraph::Weight>> pots;
    if (!g.potentials(pots)) return testing::AssertionFailure() << "no potentials";
    for (const auto &[var, w] : pots) val[var] = w;
    return testing::AssertionSuccess();
}

// x_i - x_j by the potentials
PathWeight difference(Potentials &val, int i, int j)
{
    return PathWeight{long(val[i].r - val[j].r), long(val[i].k - val[j].k)};
}

// The told bounds off the trail.
std::vector<size_t> off_trail(size_t told, const std::vector<size_t> &on_trail)
{
    std::vector<size_t> open;
    for (size_t t = 0; t < told; ++t)
        if (std::find(on_trail.begin(), on_trail.end(), t) == on_trail.end()) open.push_back(t);
    return open;
}

} // namespace

// The closure against shortest paths recomputed from the edges on the trail,
// after every assertion and every pop of random difference bounds (strict and
// not) over enough variables that a row of the closure's reachability bits
// spans two words: every bound the closure knows must be
// the shortest path, and every path must be known. An assertion closing a
// negative cycle must find one among the edges.
TEST(SimplexCore, DifferenceClosureIsTheShortestPaths)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const int n = 90;
        Harness h(n, false);
        h.core.enable_difference_graph(256);
        std::mt19937 rng(seed);
        // x_i - x_j op w, clustered so that paths form within and across blocks
        std::vector<DifferenceBound> told;
        std::vector<int> ids;
        for (int c = 0; c < 600; ++c) {
            const DifferenceBound b = random_difference_bound(rng, n, 21, -4);
            told.push_back(b);
            ids.push_back(h.add(lin({{b.i, Number(1)}, {b.j, Number(-1)}}, b.strict ? 0 : 1, b.w)));
        }
        const DifferenceGraph &g = *h.core.difference_graph();
        std::vector<size_t> on_trail;
        auto judge = [&](const char *what) {
            std::vector<PathEdge> edges;
            for (size_t k : on_trail) edges.push_back({told[k].i, told[k].j, {told[k].w, told[k].strict ? -1 : 0}});
            const PathMatrix d = shortest_paths(n, edges);
            const size_t m = size_t(n) + 1;
            for (size_t a = 1; a < m; ++a)
                for (size_t b = 1; b < m; ++b) {
                    DifferenceGraph::Weight w;
                    const bool known = g.bound_of(int32_t(a), int32_t(b), w);
                    ASSERT_EQ(known, d[a][b].first) << what << " seed " << seed << " x" << a << " - x" << b;
                    if (!known) continue;
                    EXPECT_EQ(w.r, d[a][b].second.r) << what << " seed " << seed << " x" << a << " - x" << b;
                    EXPECT_EQ(w.k, d[a][b].second.k) << what << " seed " << seed << " x" << a << " - x" << b;
                }
        };
        size_t next = 0, conflicts = 0;
        for (int step = 0; step < 160 && next < told.size(); ++step) {
            if (!on_trail.empty() && rng() % 4 == 0) {
                h.core.pop_constraint();
                on_trail.pop_back();
                judge("after a pop");
                continue;
            }
            const size_t k = next++;
            if (!h.core.assert_constraint(ids[k])) {
                // the cycle: the failing bound and edges on the trail
                ++conflicts;
                std::set<int32_t> trail_ids;
                for (size_t t : on_trail) trail_ids.insert(ids[t]);
                trail_ids.insert(ids[k]);
                for (int32_t c : h.core.conflict) EXPECT_TRUE(trail_ids.count(c)) << "seed " << seed << " " << c;
                h.core.pop_constraint();
                continue;
            }
            on_trail.push_back(k);
            judge("after an assertion");
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(on_trail.size() + conflicts, size_t(0));
    }
}

// The graph's implications against shortest paths recomputed from the
// edges on the trail, through random assertions and pops of difference
// bounds: after every assertion each bound off the trail that the paths
// imply and did not imply before it must be flagged implied. A bound told
// after the first assertion (as the search tells the halves of a split
// equality) while the paths imply it already must be flagged at the next
// assertion that tightens its pair. The graph compares weights without
// their δ parts while no bound has one: so the bounds are strict now and
// then throughout, never, or from midway on (the first told while edges are
// on the trail). Over 4 variables each pair has twenty bounds and more,
// which the graph reads by weight.
TEST(SimplexCore, DifferenceGraphImpliesWhatThePathsImply)
{
    enum Strict { THROUGHOUT, NEVER, MIDWAY };
    for (int n : {24, 4})
    for (Strict mode : {THROUGHOUT, NEVER, MIDWAY})
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Harness h(n, false);
        h.core.enable_difference_graph(256);
        std::mt19937 rng(seed);
        std::vector<ToldBound> told;
        int step = 0;
        auto tell = [&](bool late) {
            DifferenceBound b = random_difference_bound(rng, n, 17, -3);
            if (mode == NEVER || (mode == MIDWAY && step < 100)) b.strict = false;
            told.push_back({b, h.add(lin({{b.i, Number(1)}, {b.j, Number(-1)}}, b.strict ? 0 : 1, b.w)), late});
        };
        for (int c = 0; c < 260; ++c) tell(false);
        std::vector<size_t> on_trail;
        auto paths = [&]() { return trail_paths(n, told, on_trail); };
        PathMatrix before = paths();
        size_t checked = 0;
        for (step = 0; step < 200; ++step) {
            if (!on_trail.empty() && rng() % 4 == 0) {
                h.core.pop_constraint();
                on_trail.pop_back();
                before = paths();
                continue;
            }
            if (step > 0 && (rng() % 3 == 0 || (mode == MIDWAY && step == 100))) {
                tell(false);
                told.back().late = implied_by(before, told.back());
            }
            const std::vector<size_t> open = off_trail(told.size(), on_trail);
            const size_t k = open[rng() % open.size()];
            if (!h.core.assert_constraint(told[k].id)) {
                h.core.pop_constraint();
                continue;
            }
            on_trail.push_back(k);
            const PathMatrix now = paths();
            for (size_t t : off_trail(told.size(), on_trail)) {
                const ToldBound &b = told[t];
                if (!newly_implied(before, now, b)) continue;
                ++checked;
                EXPECT_TRUE(h.core.constraints[b.id].flags & Solver::IMPLIED)
                    << "n " << n << " mode " << mode << " seed " << seed << " step " << step << ": x" << b.i << " - x" << b.j
                    << (b.strict ? " < " : " <= ") << b.w;
            }
            if (HasFailure()) return;
            before = now;
        }
        EXPECT_GT(checked, size_t(0)) << "n " << n << " mode " << mode << " seed " << seed;
    }
}

// Clusters of variables that meet only at shared variables (a chain of
// clusters, each sharing one variable with the next): the closure keeps the
// pairs within the blocks only. Random bounds and equalities within the
// clusters are asserted and popped; after each step every pair's bound
// (summed across blocks) must be the shortest path, the potentials must meet
// every edge on the trail, and every bound or equality off the trail that
// the step made implied must be flagged implied (and none that the paths do
// not imply). Midway a bound that joins
// two clusters, or one on a variable the graph had not seen, is told while
// assertions are on the trail: the closure then keeps every pair, the edges
// on the trail taken again, and pops back past that point must restore the
// cells as they were.
TEST(SimplexCore, DifferenceClosureByBlocks)
{
    const int clusters = 4, size = 8, n = clusters * (size - 1) + 2;
    const int fresh = n; // in no cluster: its first bound is told late
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Harness h(n, false);
        h.core.enable_difference_graph(256);
        std::mt19937 rng(seed);
        struct Bound {
            int i, j, w, op; // x_i - x_j op w: 0 <, 1 <=, 2 =
            int id;
        };
        std::vector<Bound> told;
        auto tell = [&](int i, int j) {
            const int op = int(rng() % 5 == 0 ? 2 : rng() % 2);
            const int w = int(rng() % 15) - 3;
            told.push_back({i, j, w, op, h.add(lin({{i, Number(1)}, {j, Number(-1)}}, op, w))});
        };
        auto in_cluster = [&](int c) { return 1 + c * (size - 1) + int(rng() % unsigned(size)); };
        for (int k = 0; k < 120; ++k) {
            const int c = int(rng() % clusters);
            const int i = in_cluster(c);
            int j = in_cluster(c);
            if (j == i) j = i == 1 + c * (size - 1) ? i + 1 : i - 1;
            tell(i, j);
        }
        const DifferenceGraph &g = *h.core.difference_graph();
        std::vector<size_t> on_trail;
        bool fresh_told = false;
        auto paths = [&]() {
            std::vector<PathEdge> edges;
            for (size_t t : on_trail) {
                const Bound &b = told[t];
                edges.push_back({b.i, b.j, {b.w, b.op == 0 ? -1 : 0}});
                if (b.op == 2) edges.push_back({b.j, b.i, {-b.w, 0}});
            }
            return shortest_paths(n, edges);
        };
        auto implied = [](const PathMatrix &d, const Bound &b) {
            const auto &c = d[size_t(b.i)][size_t(b.j)];
            const bool upper = c.first && !(PathWeight{b.w, b.op == 0 ? -1 : 0} < c.second);
            if (b.op != 2) return upper;
            const auto &r = d[size_t(b.j)][size_t(b.i)];
            return upper && r.first && !(PathWeight{-b.w, 0} < r.second);
        };
        auto judge = [&](const char *what, const PathMatrix &d) {
            for (int a = 1; a <= n; ++a)
                for (int b = 1; b <= n; ++b) {
                    if (!fresh_told && (a == fresh || b == fresh)) continue;
                    ASSERT_TRUE(bound_is_path(g, a, b, d[size_t(a)][size_t(b)]))
                        << what << " seed " << seed << " x" << a << " - x" << b;
                }
            Potentials val;
            ASSERT_TRUE(potentials_of(g, val)) << what;
            for (size_t t : on_trail) {
                const Bound &b = told[t];
                const PathWeight diff = difference(val, b.i, b.j);
                const PathWeight bound{b.w, b.op == 0 ? -1 : 0};
                EXPECT_FALSE(bound < diff) << what << " seed " << seed << " x" << b.i << " - x" << b.j;
                if (b.op == 2) {
                    EXPECT_EQ(diff.r, b.w) << what << " seed " << seed;
                }
            }
        };
        PathMatrix before = paths();
        size_t checked = 0, late_at = 0;
        const bool join = seed % 2 == 1;
        for (int step = 0; step < 240; ++step) {
            if (step == 1) {
                EXPECT_TRUE(g.keeps_blocks_only()) << "seed " << seed;
            }
            if (step == 100) {
                // a bound across the clusters, or on the fresh variable
                tell(join ? in_cluster(0) : fresh, in_cluster(join ? 2 : 1));
                fresh_told |= !join;
                EXPECT_FALSE(g.keeps_blocks_only()) << "seed " << seed;
                late_at = on_trail.size();
            }
            if (!on_trail.empty() && rng() % 4 == 0) {
                h.core.pop_constraint();
                on_trail.pop_back();
                before = paths();
                judge("after a pop", before);
                if (HasFatalFailure()) return;
                continue;
            }
            std::vector<size_t> open;
            for (size_t t = 0; t < told.size(); ++t) {
                if (std::find(on_trail.begin(), on_trail.end(), t) == on_trail.end()) open.push_back(t);
            }
            // the late bound is asserted soon after it is told
            const size_t k = step > 100 && step < 110 && open.back() == told.size() - 1 ? open.back()
                                                                                          : open[rng() % open.size()];
            if (!h.core.assert_constraint(told[k].id)) {
                h.core.pop_constraint();
                continue;
            }
            on_trail.push_back(k);
            const PathMatrix now = paths();
            judge("after an assertion", now);
            if (HasFatalFailure()) return;
            for (size_t t = 0; t < told.size(); ++t) {
                const Bound &b = told[t];
                if (std::find(on_trail.begin(), on_trail.end(), t) != on_trail.end()) continue;
                // and nothing flagged that the paths do not imply
                if (h.core.constraints[b.id].flags & Solver::IMPLIED) {
                    EXPECT_TRUE(implied(now, b)) << "seed " << seed << " step " << step << ": x" << b.i << " - x"
                                                 << b.j << " op " << b.op << " " << b.w;
                }
                if (!implied(now, b) || implied(before, b)) continue;
                if (t == told.size() - 1 && step >= 100) continue; // told late, as a split's halves are
                ++checked;
                EXPECT_TRUE(h.core.constraints[b.id].flags & Solver::IMPLIED)
                    << "seed " << seed << " step " << step << ": x" << b.i << " - x" << b.j << " op " << b.op << " "
                    << b.w;
            }
            if (HasFailure()) return;
            before = now;
        }
        EXPECT_GT(checked, size_t(0)) << "seed " << seed;
        EXPECT_GT(late_at, size_t(0)) << "seed " << seed;
    }
}

// Nodes that come one by one after the first assertion, while edges are on
// the trail (as the atoms over fresh reads of an array problem come): the
// matrix grows past rows of 16, 32 and 64 cells with every bound and every
// list of atoms of the nodes before carried over, and the cells of the
// nodes to come are made when they come. After every step each pair's bound
// must be the shortest path over the edges on the trail, the potentials must
// meet those edges, every bound off the trail that the step made implied
// must be flagged implied (and none the paths do not imply), and pops past
// a growth restore the cells as before.
TEST(SimplexCore, DifferenceClosureGrowsWithLateNodes)
{
    const int n = 80;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Harness h(n, false);
        h.core.enable_difference_graph(256);
        std::mt19937 rng(seed);
        std::vector<ToldBound> told;
        int nodes = 3; // variables 1..nodes told so far
        std::vector<size_t> on_trail;
        auto paths = [&]() { return trail_paths(n, told, on_trail); };
        auto tell = [&](int i, int j, const PathMatrix *now) {
            DifferenceBound b = random_difference_bound(rng, nodes, 15, -3);
            b.i = i;
            b.j = j;
            told.push_back({b, h.add(lin({{i, Number(1)}, {j, Number(-1)}}, b.strict ? 0 : 1, b.w)), false});
            if (now) told.back().late = implied_by(*now, told.back());
        };
        for (int c = 0; c < 6; ++c) {
            const int i = 1 + int(rng() % 3);
            tell(i, i % 3 + 1, nullptr);
        }
        const DifferenceGraph &g = *h.core.difference_graph();
        auto judge = [&](const char *what, int step, const PathMatrix &d) {
            for (int a = 1; a <= nodes; ++a)
                for (int b = 1; b <= nodes; ++b)
                    ASSERT_TRUE(bound_is_path(g, a, b, d[size_t(a)][size_t(b)]))
                        << what << " seed " << seed << " step " << step << " x" << a << " - x" << b;
            Potentials val;
            ASSERT_TRUE(potentials_of(g, val)) << what;
            for (size_t t : on_trail) {
                const ToldBound &b = told[t];
                EXPECT_FALSE((PathWeight{b.w, b.strict ? -1 : 0} < difference(val, b.i, b.j)))
                    << what << " seed " << seed << " step " << step;
            }
        };
        PathMatrix before = paths();
        size_t checked = 0;
        for (int step = 0; step < 400; ++step) {
            if (step > 0 && nodes < n && step % 4 == 0) {
                // a fresh variable, tied to two told ones in either direction
                ++nodes;
                for (int c = 0; c < 2; ++c) {
                    const int other = 1 + int(rng() % unsigned(nodes - 1));
                    if (rng() % 2) {
                        tell(nodes, other, &before);
                    } else {
                        tell(other, nodes, &before);
                    }
                }
            } else if (step > 0 && rng() % 3 == 0) {
                // a bound between told variables, perhaps implied already
                const int i = 1 + int(rng() % unsigned(nodes));
                tell(i, i % nodes + 1, &before);
            }
            if (!on_trail.empty() && rng() % 4 == 0) {
                h.core.pop_constraint();
                on_trail.pop_back();
                before = paths();
                judge("after a pop", step, before);
                if (HasFatalFailure()) return;
                continue;
            }
            const std::vector<size_t> open = off_trail(told.size(), on_trail);
            // the bounds of the newest variable are asserted more often
            const size_t k = rng() % 2 ? open.back() : open[rng() % open.size()];
            if (!h.core.assert_constraint(told[k].id)) {
                h.core.pop_constraint();
                continue;
            }
            on_trail.push_back(k);
            const PathMatrix now = paths();
            judge("after an assertion", step, now);
            if (HasFatalFailure()) return;
            for (size_t t : off_trail(told.size(), on_trail)) {
                const ToldBound &b = told[t];
                if (h.core.constraints[b.id].flags & Solver::IMPLIED) {
                    EXPECT_TRUE(implied_by(now, b))
                        << "seed " << seed << " step " << step << ": x" << b.i << " - x" << b.j;
                }
                if (!newly_implied(before, now, b)) continue;
                ++checked;
                EXPECT_TRUE(h.core.constraints[b.id].flags & Solver::IMPLIED)
                    << "seed " << seed << " step " << step << ": x" << b.i << " - x" << b.j
                    << (b.strict ? " < " : " <= ") << b.w;
            }
            if (HasFailure()) return;
            before = now;
        }
        EXPECT_EQ(g.num_nodes(), size_t(n) + 1) << "seed " << seed;
        EXPECT_GT(checked, size_t(0)) << "seed " << seed;
    }
}

namespace {

// Asserts ids in order, popping the last one when pop_draw says so and
// skipping one when skip_draw does (either null for never); judges every
// conflict, the final verdict, the model and every implication with z3
// (an implication: its reasons with the implied constraint negated are
// unsatisfiable). Returns the number of implications judged.
size_t assert_and_judge(Harness &h, int n, const std::vector<int> &ids, int round,
                        const std::function<bool()> &pop_draw, const std::function<bool()> &skip_draw)
{
    static const int negate[] = {4, 5, 3, 2, 0, 1};
    std::vector<int> asserted;
    bool ok = true;
    for (int id : ids) {
        if (!asserted.empty() && pop_draw()) {
            h.core.pop_constraint();
            asserted.pop_back();
            ok = true;
        }
        if (!ok || (skip_draw && skip_draw())) continue;
        ok = h.core.assert_constraint(id) && h.core.solve(false);
        asserted.push_back(id);
        if (!ok) {
            std::vector<const Lin *> sub;
            for (int c : h.core.conflict) sub.push_back(&h.cs[size_t(c - 1)]);
            EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat") << "round " << round;
        }
    }
    std::vector<const Lin *> prefix;
    for (int id : asserted) prefix.push_back(&h.cs[size_t(id - 1)]);
    EXPECT_EQ(ok ? "sat" : "unsat", la_test::run_oracle("z3", script(n, prefix))) << "round " << round;
    if (!ok) return 0;
    h.core.build_model({});
    for (auto *c : prefix) EXPECT_TRUE(h.holds(*c, h.core.model)) << "round " << round << " " << lin_smt(*c);
    for (size_t k = 0; k < h.core.implication_count; ++k) {
        const auto &rec = h.core.implications[k];
        std::vector<const Lin *> sub;
        for (int id : rec.reasons) sub.push_back(&h.cs[size_t(id - 1)]);
        Lin neg = h.cs[size_t(rec.constraint_id - 1)];
        neg.op = negate[neg.op];
        sub.push_back(&neg);
        EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat")
            << "round " << round << " implied " << lin_smt(h.cs[size_t(rec.constraint_id - 1)]);
    }
    return h.core.implication_count;
}

} // namespace

// Random difference constraints (and a few rows that are not differences),
// asserted and popped in random order with the closure on: every verdict
// agrees with z3, every conflict is unsatisfiable, every implication follows
// from its reasons (z3 refutes the reasons with the implied constraint
// negated), and every model satisfies what is asserted.
TEST(SimplexCore, DifferenceClosureAgreesWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(41);
    for (int round = 0; round < 16; ++round) {
        const int n = 3 + round % 4;
        Harness h(n, false);
        h.core.enable_difference_graph(64);
        std::vector<int> ids;
        for (int i = 0; i < 4 * n; ++i) {
            Lin c;
            const int a = 1 + int(rng() % unsigned(n));
            int b = 1 + int(rng() % unsigned(n - 1));
            if (b >= a) ++b;
            switch (rng() % 6) {
            case 0: c.terms = {{a, Number(1)}}; break;
            case 1: c.terms = {{a, Number(2)}, {b, Number(-1)}}; break;
            case 2: c.terms = {{a, Number(-1)}, {b, Number(1)}}; break;
            default: c.terms = {{a, Number(1)}, {b, Number(-1)}}; break;
            }
            static const int ops[] = {0, 1, 4, 5, 2, 1, 4};
            c.op = ops[rng() % 7];
            c.b = Number(long(rng() % 9) - 4);
            ids.push_back(h.add(c));
        }
        assert_and_judge(h, n, ids, round, [&] { return rng() % 4 == 0; }, nullptr);
        EXPECT_GT(h.core.difference_graph()->num_nodes(), 1u);
    }
}

namespace {

// The row x3 = x1 + x2, with row propagation on.
void tell_sum_row(Solver &s)
{
    s.deduction_level = 2;
    LinearCombination row;
    row.add_term(1, Number(1));
    row.add_term(2, Number(1));
    row.add_term(3, Number(-1));
    row.mark_solved(3);
    s.tell_equation(-1, row);
}

// The implied constraint ids, each with its sorted reasons.
std::map<int32_t, std::vector<int32_t>> implications_by_id(const Solver &s)
{
    std::map<int32_t, std::vector<int32_t>> out;
    for (size_t k = 0; k < s.implication_count; ++k) {
        std::vector<int32_t> r = s.implications[k].reasons;
        std::sort(r.begin(), r.end());
        out[s.implications[k].constraint_id] = r;
    }
    return out;
}

} // namespace

// Implications of the row x3 = x1 + x2, one case per line:
// - x3 <= 4 and x1 >= 3 bound the non-basic x2 from above: x2 <= 1 and the
//   weaker x2 <= 2 follow from exactly those two; x2 <= 0, x2 < 1 and any
//   lower bound of x2 do not;
// Popping the last reason takes the implications back.
TEST(SimplexCore, RowBoundsImplyAtoms)
{
    struct Told {
        int32_t id, var;
        bool upper;
        long bound;
        int delta;
    };
    struct Case {
        const char *name;
        std::vector<Told> told;
        std::map<int32_t, std::vector<int32_t>> implied;
        std::vector<int32_t> not_implied;
    };
    const std::vector<Case> cases = {
        {"onto a non-basic variable",
         {{1, 3, true, 4, 0}, {2, 1, false, 3, 0}, {3, 2, true, 1, 0}, {4, 2, true, 2, 0}, {5, 2, true, 0, 0},
          {6, 2, false, -9, 0}, {7, 2, true, 1, -1}},
         {{3, {1, 2}}, {4, {1, 2}}},
         {5, 6, 7}},
    };
    for (const Case &c : cases) {
        Solver s(false, 0);
        s.column_implication_rows = 0;
        tell_sum_row(s);
        for (const Told &t : c.told) s.tell_bound(t.id, t.var, DeltaValue::make(Number(t.bound), t.delta), t.upper ? Solver::UPPER : Solver::LOWER);
        ASSERT_TRUE(s.assert_constraint(1)) << c.name;
        ASSERT_TRUE(s.assert_constraint(2)) << c.name;
        ASSERT_TRUE(s.solve(false)) << c.name;
        EXPECT_EQ(s.pivot_count, 0) << c.name;
        const std::map<int32_t, std::vector<int32_t>> implied = implications_by_id(s);
        for (const auto &[id, reasons] : c.implied) {
            ASSERT_EQ(implied.count(id), 1u) << c.name << ": " << id;
            EXPECT_EQ(implied.at(id), reasons) << c.name << ": " << id;
        }
        for (int32_t id : c.not_implied) EXPECT_EQ(implied.count(id), 0u) << c.name << ": " << id;
        s.pop_constraint();
        for (const auto &[id, reasons] : implications_by_id(s)) EXPECT_EQ(c.implied.count(id), 0u) << c.name << ": " << id;
    }
}

// Random rows of two to four terms with small coefficients over bounded
// variables, asserted and popped in random order with row propagation on:
// verdicts agree with z3, conflicts are unsatisfiable, every implication
// follows from its reasons (z3 refutes the reasons with the implied
// constraint negated), and models satisfy what is asserted.
TEST(SimplexCore, RowPropagationAgreesWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(53);
    size_t implications = 0;
    for (int round = 0; round < 14; ++round) {
        const int n = 4 + round % 4;
        Harness h(n, false);
        // (small tableaux: implications onto non-basic variables asked for
        // at every size)
        h.core.column_implication_rows = 0;
        std::vector<int> ids;
        // Boxes first, so that rows have finite ranges to propagate.
        for (int v = 1; v <= n; ++v) {
            ids.push_back(h.add(lin({{v, Number(1)}}, 4, Number(-long(rng() % 4)))));
            ids.push_back(h.add(lin({{v, Number(1)}}, 1, Number(long(rng() % 5)))));
        }
        for (int i = 0; i < 3 * n; ++i) {
            Lin c;
            const int len = 1 + int(rng() % 4);
            std::vector<int> used;
            for (int k = 0; k < len; ++k) {
                const int v = 1 + int(rng() % unsigned(n));
                if (std::find(used.begin(), used.end(), v) != used.end()) continue;
                used.push_back(v);
                long a = long(rng() % 7) - 3;
                if (a == 0) a = 1;
                c.terms.push_back({v, Number(a)});
            }
            static const int ops[] = {0, 1, 4, 5, 1, 4};
            c.op = ops[rng() % 6];
            c.b = Number(long(rng() % 13) - 6, 1 + long(rng() % 2));
            ids.push_back(h.add(c));
        }
        std::shuffle(ids.begin() + 2 * n, ids.end(), rng);
        implications += assert_and_judge(h, n, ids, round, [&] { return rng() % 5 == 0; },
                                         [&] { return rng() % 3 == 0; });
    }
    EXPECT_GT(implications, 10u);
}


namespace {

// A bound on problem variable v told directly on it (no row), recorded in
// the harness so that the oracle sees it.
int tell_direct(Harness &h, int v, int op, const Number &b)
{
    const int id = static_cast<int>(h.cs.size()) + 1;
    h.cs.push_back(lin({{v, Number(1)}}, op, b));
    switch (op) {
    case 0:
        h.core.tell_upper_bound(id, v, DeltaValue::make(b, -1));
        break;
    case 1:
        h.core.tell_upper_bound(id, v, DeltaValue::make(b, 0));
        break;
    case 2:
        h.core.tell_equality(id, v, DeltaValue::make(b, 0));
        break;
    case 4:
        h.core.tell_lower_bound(id, v, DeltaValue::make(b, 0));
        break;
    default:
        h.core.tell_lower_bound(id, v, DeltaValue::make(b, 1));
        break;
    }
    return id;
}

} // namespace

// A row conflict may name weaker bounds than those in force, as long as the
// row still cannot reach its bound. Over y1 + y2 >= 5 (level 0) with the
// bounds below, the bounds in force are y1 <= 2 (level 2) and y2 = 1 (level
// 3), a slack of 2: y2's equality gives way to the inequality y2 <= 1 of its
// level; y1's bound of level 1 replaces that of level 2 when it is weaker
// by less than the slack (3.5 and the strict 4, not 4). A row shorter than
// the core's threshold keeps the bounds in force.
TEST(SimplexCore, RowConflictNamesWeakerBoundsOfLowerLevels)
{
    struct Case {
        const char *name;
        int weak_op;
        long weak_num, weak_den;
        bool weaken;
        bool expect_weak; // the conflict names the level-1 bound of y1
    };
    const Case cases[] = {
        {"weaker by the whole slack", 1, 4, 1, true, false},
        {"weaker by less than the slack", 1, 7, 2, true, true},
        {"strict, weaker by less than the slack", 0, 4, 1, true, true},
        {"row shorter than the threshold", 1, 7, 2, false, false},
    };
    for (const Case &c : cases) {
        Harness h(2, false);
        h.core.deduction_level = 1;
        h.core.weaken_conflicts = true;
        h.core.weaken_min_row_terms = c.weaken ? 0 : 4; // the row has three terms with its slack
        const int row = h.add(lin({{1, Number(1)}, {2, Number(1)}}, 4, Number(5)));
        const int weak = tell_direct(h, 1, c.weak_op, Number(c.weak_num, c.weak_den));
        const int strong = tell_direct(h, 1, 1, Number(2));
        const int eq = tell_direct(h, 2, 2, Number(1));
        const int ineq = tell_direct(h, 2, 1, Number(1));
        // one check per level, after the level's assertions (y2 <= 1 comes
        // with its equality, as a propagated literal would)
        const std::vector<std::vector<int>> levels = {{row}, {weak}, {strong}, {eq, ineq}};
        std::vector<const Lin *> asserted;
        bool ok = true;
        for (size_t l = 0; l < levels.size() && ok; ++l) {
            h.core.assert_level = uint32_t(l);
            for (int id : levels[l]) {
                ok = h.core.assert_constraint(id) && ok;
                asserted.push_back(&h.cs[size_t(id - 1)]);
            }
            ok = ok && h.core.solve(false);
        }
        ASSERT_FALSE(ok) << c.name;
        std::vector<int> got = h.core.conflict;
        std::sort(got.begin(), got.end());
        std::vector<int> want = {row, c.expect_weak ? weak : strong, c.weaken ? ineq : eq};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.name;
        if (la_test::have_tool("z3")) h.judge(ok, asserted, c.name);
    }
}

// Random rows and several bounds per variable, asserted level by level into
// two cores that differ only in weakening: both keep the same state, so each
// conflict and each implication of the weakening core is the other's with
// some bounds replaced. A conflict must be unsat to z3, an implication must
// follow from its reasons, both may name asserted constraints only, and no
// replacement in a conflict may come from a higher level (the sorted levels
// of the weakened conflict stay at or below the plain one's).
TEST(SimplexCore, WeakenedConflictsAreUnsatAndOfNoHigherLevels)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(29);
    int conflicts = 0, weakened = 0, weakened_implications = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = 3 + round % 3;
        Harness a(n, false), b(n, false);
        b.core.weaken_conflicts = false;
        // implications onto non-basic variables at every size, reasons
        // weakened too
        a.core.column_implication_rows = b.core.column_implication_rows = 0;
        a.core.weaken_min_row_terms = 0;
        std::vector<std::pair<int, uint32_t>> steps;
        auto both_direct = [&](int v, int op, const Number &c, uint32_t level) {
            const int id = tell_direct(a, v, op, c);
            EXPECT_EQ(tell_direct(b, v, op, c), id);
            steps.push_back({id, level});
        };
        for (int i = 0; i < 2 * n; ++i) {
            Lin c;
            for (int v = 1; v <= n; ++v) {
                const long k = long(rng() % 5) - 2;
                if (k != 0) c.terms.push_back({v, Number(k)});
            }
            if (c.terms.empty()) c.terms.push_back({1 + i % n, Number(1)});
            c.op = rng() % 2 ? 4 : 1;
            c.b = Number(long(rng() % 9) - 4);
            const int id = a.add(c);
            EXPECT_EQ(b.add(c), id);
            // rows of the later levels stay open for implications
            steps.push_back({id, uint32_t(rng() % 7)});
        }
        for (int k = 0; k < 6 * n; ++k) {
            static const int ops[] = {0, 1, 2, 4, 5, 1, 4};
            const int v = 1 + int(rng() % unsigned(n)), op = ops[rng() % 7];
            const Number c(long(rng() % 11) - 5, 1 + long(rng() % 2));
            const uint32_t level = uint32_t(1 + rng() % 6);
            both_direct(v, op, c, level);
            // an equality with one of the inequalities it implies, as
            // propagation would assert it
            if (op == 2) both_direct(v, rng() % 2 ? 1 : 4, c, level);
        }
        std::stable_sort(steps.begin(), steps.end(), [](auto &x, auto &y) { return x.second < y.second; });
        std::vector<const Lin *> asserted;
        std::map<int, uint32_t> level_of;
        bool oka = true, okb = true;
        // one check per level, after the level's assertions
        for (size_t i = 0; i < steps.size() && oka; ++i) {
            const auto [id, level] = steps[i];
            a.core.assert_level = b.core.assert_level = level;
            level_of[id] = level;
            asserted.push_back(&a.cs[size_t(id - 1)]);
            oka = a.core.assert_constraint(id);
            okb = b.core.assert_constraint(id);
            ASSERT_EQ(oka, okb) << "round " << round;
            if (oka && (i + 1 == steps.size() || steps[i + 1].second != level)) {
                oka = a.core.solve(false);
                okb = b.core.solve(false);
                ASSERT_EQ(oka, okb) << "round " << round;
                // every implication follows from its (weakened) reasons, all asserted
                for (size_t r = 0; oka && r < a.core.implication_count; ++r) {
                    const auto &rec = a.core.implications[r];
                    ASSERT_EQ(rec.constraint_id, b.core.implications[r].constraint_id) << "round " << round;
                    if (rec.reasons == b.core.implications[r].reasons) continue;
                    ++weakened_implications;
                    std::vector<const Lin *> sub;
                    for (int q : rec.reasons) {
                        ASSERT_TRUE(level_of.count(q)) << "round " << round << ": reason " << q << " not asserted";
                        sub.push_back(&a.cs[size_t(q - 1)]);
                    }
                    Lin neg = a.cs[size_t(rec.constraint_id - 1)];
                    static const int negate[] = {4, 5, 3, 2, 0, 1};
                    neg.op = negate[neg.op];
                    sub.push_back(&neg);
                    EXPECT_EQ(la_test::run_oracle("z3", script(n, sub)), "unsat") << "round " << round;
                }
            }
            if (oka) continue;
            ++conflicts;
            a.judge(oka, asserted, "round " + std::to_string(round));
            std::vector<uint32_t> la, lb;
            for (int c : a.core.conflict) {
                ASSERT_TRUE(level_of.count(c)) << "round " << round << ": " << c << " not asserted";
                la.push_back(level_of[c]);
            }
            for (int c : b.core.conflict) lb.push_back(level_of[c]);
            ASSERT_EQ(la.size(), lb.size()) << "round " << round;
            std::sort(la.begin(), la.end());
            std::sort(lb.begin(), lb.end());
            for (size_t i = 0; i < la.size(); ++i) EXPECT_LE(la[i], lb[i]) << "round " << round;
            if (a.core.conflict != b.core.conflict) ++weakened;
            break;
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(conflicts, 30);
    EXPECT_GT(weakened, 2);
    EXPECT_GT(weakened_implications, 8);
}

// The test whether integral values leave every disequality room pins the
// integer variables; one that the tableau had set aside (i, unconstrained,
// read from s = x + i) comes back for it and is set aside again afterwards,
// where it stayed in the tableau for good. With s in [0, 5] x != v has
// room whatever i is; with s fixed the pin of i fixes x at v.
TEST(SimplexCore, PinnedDisequalityTestLeavesTheTableauAsItWas)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "s fixed" : "s in [0, 5]");
        Solver s(false, 0);
        tell_row_over_x1_x2(s, -1, 3, 1);
        s.tell_lower_bound(1, 3, DeltaValue::make(Number(fixed ? 2 : 0), 0));
        s.tell_upper_bound(2, 3, DeltaValue::make(Number(fixed ? 2 : 5), 0));
        s.tell_lower_bound(4, 1, DeltaValue::make(Number(-10), 0));
        for (int id : {1, 2, 4}) EXPECT_TRUE(s.assert_constraint(id));
        ASSERT_TRUE(s.solve(false));
        ASSERT_TRUE(s.tableau.is_eliminated(2));
        DeltaValue x;
        ASSERT_TRUE(s.get_value(1, x));
        s.tell_disequality(3, 1, x);
        EXPECT_TRUE(s.assert_constraint(3));
        // over the rationals i moves and x with it
        ASSERT_TRUE(s.solve(false));
        DeltaValue now;
        ASSERT_TRUE(s.get_value(1, now));
        ASSERT_EQ(now, x);
        const auto is_int = [](int32_t v) { return v == 2; };
        EXPECT_EQ(s.disequality_unmet_with_pinned(is_int), fixed ? 3 : 0);
        EXPECT_TRUE(s.tableau.is_eliminated(2));
        EXPECT_EQ(s.bounds[2].size(), size_t(1));
        EXPECT_TRUE(s.solve(false));
    }
}
