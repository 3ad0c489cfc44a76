// The tableau under long random sequences of pivots, removals, eliminations
// and new rows: every row must stay a true equation (checked with GMP against
// one fixed solution of the original system), mention no other basic
// variable, and the column index must list exactly the rows each variable is
// in, each once, each entry leading to the variable's term in its row. The pivot's row visitor must see every other row of the entering column
// with its coefficient before the rewrite.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "smt/la/tableau.h"

using namespace drev;
using namespace drev::la;

namespace {

mpq_class to_q(const Number &n)
{
    mpq_class q(n.get_num(), n.get_den());
    q.canonicalize();
    return q;
}

struct Visit {
    std::vector<std::pair<int32_t, mpq_class>> seen;
};

class Model {
public:
    explicit Model(unsigned seed, int32_t var_limit = 400) : rng(seed), var_limit(var_limit) {}

    std::mt19937 rng;
    int32_t var_limit; // every variable is below it
    std::map<int32_t, mpq_class> value; // one solution of every row ever added

    long pick(long n) { return static_cast<long>(rng() % static_cast<unsigned>(n)); }

    // A row for the fresh basic variable b over some of `over`, with small
    // coefficients; b's value is set so that the row holds.
    LinearCombination make_row(int32_t b, const std::vector<int32_t> &over)
    {
        LinearCombination lc;
        mpq_class sum = 0;
        const long k = 1 + pick(std::min<long>(4, static_cast<long>(over.size())));
        for (long i = 0; i < k; ++i) {
            const int32_t v = over[static_cast<size_t>(pick(static_cast<long>(over.size())))];
            long c = pick(7) - 3;
            if (c == 0) c = 2;
            const Number coeff = pick(3) == 0 ? Number(c, 2 + pick(3)) : Number(c);
            if (!lc.coeff_of(v).is_zero()) continue;
            lc.add_term(v, coeff);
            sum += to_q(coeff) * value.at(v);
        }
        lc.add_term(b, Number(-1));
        lc.mark_solved(b);
        value[b] = sum;
        return lc;
    }

    // Variables 1..n with random values, then rows of fresh basic
    // variables over them, in a tableau made ready; answers the next id.
    int32_t fill(Tableau &t, int32_t n, int rows, std::vector<int32_t> &originals)
    {
        for (int32_t v = 1; v <= n; ++v) {
            originals.push_back(v);
            value[v] = mpq_class(static_cast<long>(pick(41)) - 20, 1 + pick(5));
        }
        int32_t next = n + 1;
        for (int i = 0; i < rows; ++i) {
            LinearCombination r = make_row(next++, originals);
            t.add_row(r, false, nullptr);
        }
        t.ensure_initialized();
        return next;
    }

    void check(const Tableau &t, const std::string &where)
    {
        std::map<int32_t, std::set<int32_t>> want_cols;
        for (int32_t b : t.basic_vars()) {
            const LinearCombination *row = t.row(b);
            ASSERT_NE(row, nullptr) << where;
            ASSERT_EQ(row->solved_var(), b) << where;
            // the choice rules read a row's length without reading the row
            EXPECT_EQ(t.row_length(b), row->terms.size()) << where << " row " << b;
            mpq_class sum = 0;
            bool own = false;
            for (size_t i = 0; i < row->terms.size(); ++i) {
                const auto &term = row->terms[i];
                if (i > 0) {
                    ASSERT_LT(row->terms[i - 1].var, term.var) << where;
                }
                ASSERT_FALSE(term.coeff.is_zero()) << where << " row " << b;
                sum += to_q(term.coeff) * value.at(term.var);
                if (term.var == b) {
                    own = true;
                    EXPECT_TRUE(term.coeff == -1) << where;
                    continue;
                }
                EXPECT_FALSE(t.is_basic(term.var)) << where << ": x" << term.var << " basic in row " << b;
                want_cols[term.var].insert(b);
            }
            EXPECT_TRUE(own) << where;
            // the values are built without canonical form: a zero may come
            // out as 0/3, which compares unequal to 0
            sum.canonicalize();
            EXPECT_EQ(sum, 0) << where << ": row " << b << " is no longer an equation: "
                              << print_linear_combination(*row, true);
        }
        size_t columns = 0;
        for (int32_t v = 1; v < var_limit; ++v) {
            if (!t.is_basic(v)) {
                EXPECT_EQ(t.row_length(v), 0u) << where << ": x" << v << " is not basic";
            }
            const Tableau::Column *c = t.column(v);
            auto it = want_cols.find(v);
            if (it == want_cols.end()) {
                EXPECT_EQ(c, nullptr) << where << ": stale column of x" << v;
                EXPECT_EQ(t.column_live(v), 0) << where;
                continue;
            }
            ++columns;
            ASSERT_NE(c, nullptr) << where << ": missing column of x" << v;
            std::set<int32_t> live;
            for (size_t k = 0; k < c->entries.size(); ++k) {
                const Tableau::Column::Entry &e = c->entries[k];
                // each entry must lead to v's term in its row: the moves read
                // the coefficient through it
                const LinearCombination *in = t.row(e.row);
                ASSERT_NE(in, nullptr) << where << ": column of x" << v << " lists non-row " << e.row;
                ASSERT_GE(e.at, 0) << where;
                ASSERT_LT(static_cast<size_t>(e.at), in->terms.size()) << where;
                EXPECT_EQ(in->terms[static_cast<size_t>(e.at)].var, v)
                    << where << ": entry of row " << e.row << " in the column of x" << v << " points elsewhere";
                EXPECT_TRUE(t.column_coeff(*c, k) == in->coeff_of(v))
                    << where << ": entry of row " << e.row << " in the column of x" << v << " points elsewhere";
                EXPECT_TRUE(live.insert(e.row).second) << where << ": row " << e.row << " twice in the column of x"
                                                       << v;
            }
            EXPECT_EQ(live, it->second) << where << ": column of x" << v;
            EXPECT_EQ(c->live, static_cast<int32_t>(c->entries.size())) << where;
        }
        EXPECT_EQ(t.column_count(), columns) << where;
        EXPECT_EQ(t.size(), t.row_count() + columns) << where;
        std::vector<int32_t> all = t.all_vars();
        EXPECT_EQ(all.size(), t.row_count() + columns) << where;
    }
};

} // namespace

TEST(Tableau, RandomPivotsKeepRowsAndColumnsExact)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Model m(seed);
        Tableau t;
        std::vector<int32_t> originals;
        int32_t next = m.fill(t, 12, 20, originals);
        m.check(t, "seed " + std::to_string(seed) + " start");
        for (int step = 0; step < 250; ++step) {
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const long what = m.pick(20);
            std::vector<int32_t> basic = t.basic_vars();
            if (what == 0 && next < 390) {
                // A new row over any variables, basic and eliminated ones too.
                std::vector<int32_t> over;
                for (int32_t v = 1; v < next; ++v) {
                    if (m.value.count(v)) over.push_back(v);
                }
                LinearCombination r = m.make_row(next++, over);
                std::vector<int32_t> restored;
                t.add_row(r, true, &restored);
                for (int32_t e : restored) EXPECT_FALSE(t.is_eliminated(e)) << where;
            } else if (what == 1 && !basic.empty()) {
                const int32_t x = basic[static_cast<size_t>(m.pick(static_cast<long>(basic.size())))];
                t.eliminate_vars({x});
                EXPECT_TRUE(t.is_eliminated(x)) << where;
            } else if (!basic.empty()) {
                const int32_t xi = basic[static_cast<size_t>(m.pick(static_cast<long>(basic.size())))];
                const LinearCombination *row = t.row(xi);
                std::vector<int32_t> cands;
                for (const auto &term : row->terms) {
                    if (term.var != xi) cands.push_back(term.var);
                }
                if (cands.empty()) continue;
                const int32_t xj = cands[static_cast<size_t>(m.pick(static_cast<long>(cands.size())))];
                // What the visitor must see: every other row of xj's column.
                std::vector<std::pair<int32_t, mpq_class>> want;
                if (const Tableau::Column *c = t.column(xj)) {
                    for (const Tableau::Column::Entry &e : c->entries) {
                        if (e.row == xi) continue;
                        want.push_back({e.row, to_q(t.row(e.row)->coeff_of(xj))});
                    }
                }
                Visit visit;
                t.pivot(xi, xj, [](void *ctx, int32_t r, const Number &a) {
                    static_cast<Visit *>(ctx)->seen.push_back({r, to_q(a)});
                }, &visit);
                // in the column's order, which the test does not fix
                std::sort(visit.seen.begin(), visit.seen.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(visit.seen, want) << where;
                EXPECT_TRUE(t.is_basic(xj)) << where;
                EXPECT_FALSE(t.is_basic(xi)) << where;
            }
            m.check(t, where);
            if (HasFailure()) return;
        }
    }
}

// Rows set aside and brought back in any order, interleaved with pivots and
// with removals of variables (a removal first brings back the rows set
// aside that hold the variable, as the simplex does): every row, in the
// tableau or set aside, must stay a true equation and name no removed
// variable (its id may be given to a new one), and the set-aside list must
// hold exactly the variables set aside, also after it is refitted.
TEST(Tableau, RowsSetAsideComeBackExact)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Model m(seed);
        Tableau t;
        std::vector<int32_t> originals;
        m.fill(t, 30, 150, originals);
        std::set<int32_t> aside;
        size_t removed = 0, brought_back = 0;
        for (int step = 0; step < 1000; ++step) {
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const long what = m.pick(10);
            std::vector<int32_t> basic = t.basic_vars();
            if (what < 4 && !basic.empty()) {
                const int32_t x = basic[static_cast<size_t>(m.pick(static_cast<long>(basic.size())))];
                t.set_aside(x);
                aside.insert(x);
            } else if (what < 7 && !aside.empty()) {
                auto it = aside.begin();
                std::advance(it, m.pick(static_cast<long>(aside.size())));
                std::vector<int32_t> restored;
                t.restore_eliminated(*it, &restored);
                aside.erase(it);
                for (int32_t e : restored) aside.erase(e);
                ++brought_back;
            } else if (what == 7 && m.value.size() > 40) {
                // remove a variable, basic, non-basic or set aside
                auto it = m.value.begin();
                std::advance(it, m.pick(static_cast<long>(m.value.size())));
                const int32_t z = it->first;
                std::vector<int32_t> users;
                t.take_eliminated_rows_with(z, users);
                for (int32_t e : users) {
                    // one brought back may bring back another of the list
                    if (!t.is_eliminated(e)) continue;
                    std::vector<int32_t> restored;
                    t.restore_eliminated(e, &restored);
                    aside.erase(e);
                    for (int32_t r : restored) aside.erase(r);
                }
                t.remove_var(z);
                aside.erase(z);
                m.value.erase(z);
                EXPECT_FALSE(t.is_eliminated(z)) << where;
                ++removed;
            } else if (!basic.empty()) {
                const int32_t xi = basic[static_cast<size_t>(m.pick(static_cast<long>(basic.size())))];
                std::vector<int32_t> cands;
                for (const auto &term : t.row(xi)->terms) {
                    if (term.var != xi) cands.push_back(term.var);
                }
                if (!cands.empty()) t.pivot(xi, cands[static_cast<size_t>(m.pick(static_cast<long>(cands.size())))]);
            }
            m.check(t, where);
            std::vector<int32_t> listed = t.eliminated_vars();
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, std::vector<int32_t>(aside.begin(), aside.end())) << where;
            for (int32_t x : listed) {
                const LinearCombination *row = t.eliminated_row(x);
                ASSERT_NE(row, nullptr) << where;
                EXPECT_FALSE(t.is_basic(x)) << where;
                mpq_class sum = 0;
                for (const auto &term : row->terms) {
                    ASSERT_TRUE(m.value.count(term.var)) << where << ": the row set aside of x" << x
                                                         << " names the removed x" << term.var;
                    sum += to_q(term.coeff) * m.value.at(term.var);
                }
                sum.canonicalize();
                EXPECT_EQ(sum, 0) << where << ": the row set aside of x" << x << " is no longer an equation";
            }
            if (HasFailure()) return;
        }
        // the sequence went through every kind of step, and through refits
        // of the list (more than 64 entries, most of them dropped)
        EXPECT_GT(removed, 20u);
        EXPECT_GT(brought_back, 100u);
    }
}

// A tableau large enough to be refitted to its contents now and then (which
// moves rows and columns into blocks of their own) under thousands of
// pivots: rows and columns must come through every refit exact. The rows
// are built in small blocks over variables of their own, so that pivots
// keep them short.
TEST(Tableau, PivotsThroughRefitsOfALargeTableauKeepRowsAndColumnsExact)
{
    constexpr int32_t blocks = 800, block_vars = 4, block_rows = 3;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        Model m(seed, blocks * (block_vars + block_rows) + 1);
        Tableau t;
        int32_t next = 1;
        for (int32_t k = 0; k < blocks; ++k) {
            std::vector<int32_t> own;
            for (int32_t i = 0; i < block_vars; ++i) {
                own.push_back(next);
                m.value[next++] = mpq_class(static_cast<long>(m.pick(41)) - 20, 1 + m.pick(5));
            }
            for (int32_t i = 0; i < block_rows; ++i) {
                LinearCombination r = m.make_row(next++, own);
                t.add_row(r, false, nullptr);
            }
        }
        t.ensure_initialized();
        ASSERT_GE(t.size(), 4096u);
        for (int step = 1; step <= 8000; ++step) {
            std::vector<int32_t> basic = t.basic_vars();
            const int32_t xi = basic[static_cast<size_t>(m.pick(static_cast<long>(basic.size())))];
            std::vector<int32_t> cands;
            for (const auto &term : t.row(xi)->terms) {
                if (term.var != xi) cands.push_back(term.var);
            }
            if (!cands.empty()) t.pivot(xi, cands[static_cast<size_t>(m.pick(static_cast<long>(cands.size())))]);
            if (step % 2000 == 0) {
                m.check(t, "seed " + std::to_string(seed) + " step " + std::to_string(step));
                if (HasFailure()) return;
            }
        }
    }
}

TEST(LinearCombination, SubstituteAtReportsFillInsAndCancellations)
{
    // row: x1 + 2 x3 + x5 - x9 (solved for 9); def: x3 = -1/2 x1 + x4 + x7
    LinearCombination row;
    row.add_term(1, Number(1));
    row.add_term(3, Number(2));
    row.add_term(5, Number(1));
    row.add_term(9, Number(-1));
    row.mark_solved(9);
    LinearCombination def;
    def.add_term(1, Number(-1, 2));
    def.add_term(3, Number(-1));
    def.add_term(4, Number(1));
    def.add_term(7, Number(1));
    def.mark_solved(3);
    std::vector<int32_t> cancelled, added;
    std::vector<LinearCombination::Term> scratch;
    row.substitute_at(row.lower_bound(3), def, &cancelled, scratch, &added);
    EXPECT_EQ(print_linear_combination(row, true), "2*x4 + 1*x5 + 2*x7 + -1*x9 = 0");
    EXPECT_EQ(cancelled, std::vector<int32_t>{1});
    EXPECT_EQ(added, (std::vector<int32_t>{4, 7}));
}

TEST(LinearCombination, SubstitutionsKeepTheRowsBlockAndLeaveTheScratchEmpty)
{
    // One scratch serves every rewrite, as the tableau's does: each leaves it
    // empty, and a result that fits the row's block stays in that block.
    struct Case {
        std::vector<std::pair<int32_t, Number>> row, def;
        int32_t v;
        const char *expected;
        bool fits;
    };
    const std::vector<Case> cases = {
        // x1 cancels: three terms where there were four
        {{{1, 1}, {3, 2}, {5, 1}, {9, -1}}, {{1, Number(-1, 2)}, {3, -1}, {4, 1}}, 3,
         "2*x4 + 1*x5 + -1*x9 = 0", true},
        // two fill-ins outgrow a block of two terms
        {{{2, 1}, {9, -1}}, {{2, -1}, {4, 3}, {6, -5}}, 2, "3*x4 + -5*x6 + -1*x9 = 0", false},
        // a factor other than 1 or -1, a fill-in and a cancellation
        {{{1, 3}, {4, 2}, {7, 1}, {8, -1}}, {{1, Number(-3, 2)}, {4, -1}, {5, 1}}, 4, "2*x5 + 1*x7 + -1*x8 = 0", true},
        // a big coefficient
        {{{1, Number::pow2(80)}, {6, -1}}, {{1, -1}, {2, 1}, {3, 1}}, 1,
         "1208925819614629174706176*x2 + 1208925819614629174706176*x3 + -1*x6 = 0", false},
    };
    std::vector<LinearCombination::Term> scratch;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        LinearCombination row, def;
        row.terms.reserve(c.row.size());
        for (const auto &[v, n] : c.row) row.add_term(v, n);
        row.mark_solved(c.row.back().first);
        for (const auto &[v, n] : c.def) def.add_term(v, n);
        def.mark_solved(c.v);
        const auto *block = row.terms.data();
        row.substitute(c.v, def, nullptr, scratch);
        EXPECT_EQ(print_linear_combination(row, true), c.expected) << k;
        EXPECT_TRUE(scratch.empty()) << k;
        if (c.fits) {
            EXPECT_EQ(row.terms.data(), block) << k;
        }
    }
    // Results past the move-back limit take the scratch's block instead (the
    // row's old one is the scratch's then): x2 := -3/2 x4 + 7 (fill-ins)
    // cancels x4, whether the result fits the row's block or outgrows it,
    // and the scratch is left empty for the next rewrite.
    for (const int32_t fill : {0, 3}) {
        LinearCombination row, def;
        const int32_t n = int32_t(LinearCombination::move_back_limit) + 6;
        for (int32_t v = 1; v <= n; ++v) row.add_term(2 * v, Number(v % 5 + 1));
        row.mark_solved(2 * n);
        def.add_term(2, Number(-1));
        def.add_term(4, Number(-3, 2));
        for (int32_t j = 0; j < fill; ++j) def.add_term(2 * n + 3 + 2 * j, Number(7));
        def.mark_solved(2);
        row.substitute(2, def, nullptr, scratch);
        ASSERT_EQ(row.terms.size(), size_t(n - 2 + fill)) << fill;
        for (int32_t v = 3; v <= n; ++v) EXPECT_EQ(row.coeff_of(2 * v), Number(v % 5 + 1)) << fill << " x" << 2 * v;
        for (int32_t j = 0; j < fill; ++j) EXPECT_EQ(row.coeff_of(2 * n + 3 + 2 * j), Number(14)) << fill;
        EXPECT_TRUE(row.coeff_of(2).is_zero() && row.coeff_of(4).is_zero()) << fill;
        for (size_t i = 1; i < row.terms.size(); ++i) EXPECT_LT(row.terms[i - 1].var, row.terms[i].var) << fill;
        EXPECT_TRUE(scratch.empty()) << fill;
    }
}

TEST(Tableau, ManyRowsSetAsideOverOneVariableAreAllFound)
{
    // x_i = z + y_i for 40 rows, set aside and brought back in rounds: the
    // rows set aside that hold z are found, each once, whatever the rounds
    // left in z's list.
    const int32_t n = 40, z = 1;
    auto x = [](int32_t i) { return 2 + n + i; };
    Tableau t;
    for (int32_t i = 0; i < n; ++i) {
        LinearCombination row;
        row.add_term(z, Number(1));
        row.add_term(2 + i, Number(1));
        row.add_term(x(i), Number(-1));
        row.mark_solved(x(i));
        t.add_row(row, false, nullptr);
    }
    t.ensure_initialized();
    std::mt19937 rng(7);
    std::set<int32_t> aside;
    for (int round = 0; round < 200; ++round) {
        const int32_t i = static_cast<int32_t>(rng() % n);
        if (aside.count(x(i))) {
            t.restore_eliminated(x(i), nullptr);
            aside.erase(x(i));
        } else {
            t.set_aside(x(i));
            aside.insert(x(i));
        }
        if (round % 50 == 49) {
            std::vector<int32_t> found;
            t.take_eliminated_rows_with(z, found);
            EXPECT_EQ(found, std::vector<int32_t>(aside.begin(), aside.end())) << round;
            // taken: every row comes back, and each is set aside again
            for (int32_t e : found) t.restore_eliminated(e, nullptr);
            for (int32_t e : found) t.set_aside(e);
        }
    }
}
