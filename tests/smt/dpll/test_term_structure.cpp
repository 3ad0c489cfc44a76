// The structure walker of the Tseitin generator: shapes that are one clause
// or an equivalence of literals, occurrence counts that come and go with the
// formulas, and random formulas whose "one clause" shape is checked against
// their truth table.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "smt/dpll/term_structure_walker.h"
#include "smt/terms/term_manager.h"

using drev::Term;
using drev::TermManager;
using drev::TermStructureWalker;

namespace {

struct Atoms {
    TermManager tm;
    std::vector<const Term *> v;
    explicit Atoms(int n)
    {
        for (int i = 0; i < n; ++i) {
            TermManager::TermVector none;
            v.push_back(tm.make_term(tm.make_symbol("a" + std::to_string(i), tm.get_bool_type()), none));
        }
    }
    bool shape(const Term *t)
    {
        TermStructureWalker w(&tm);
        TermStructureWalker::ShapeTable shapes;
        w.encode_structure(t, shapes);
        return shapes.at(t);
    }
};

} // namespace

TEST(TermStructure, Shapes)
{
    Atoms A(4);
    TermManager &tm = A.tm;
    const Term *a = A.v[0], *b = A.v[1], *c = A.v[2], *d = A.v[3];
    struct Case {
        const char *what;
        const Term *formula;
        bool one_clause;
    } cases[] = {
        {"a | ~b | (c | d)", tm.make_or(tm.make_or(a, tm.make_not(b)), tm.make_or(c, d)), true},
        {"~(a & b)", tm.make_not(tm.make_and(a, b)), true},
        {"~~a", tm.make_not(tm.make_not(a)), true},
        {"x <-> ~y", tm.make_iff(a, tm.make_not(b)), true},
        {"~(x <-> y)", tm.make_not(tm.make_iff(a, b)), true},
        {"x <-> (y | z)", tm.make_iff(a, tm.make_or(b, c)), false},
        {"a | (b & c)", tm.make_or(a, tm.make_and(b, c)), false},
        {"a & b", tm.make_and(a, b), false},
        {"a | true", tm.make_or(a, tm.get_true_term()), false},
        {"false", tm.get_false_term(), false},
        {"a | (b <-> c)", tm.make_or(a, tm.make_iff(b, c)), false},
        // the same conjunction under both polarities: opened under the
        // negative one, it is still no literal under the positive one
        {"~(a & b) | (a & b)", tm.make_or(tm.make_not(tm.make_and(a, b)), tm.make_and(a, b)), false},
        {"(a & b) | ~(a & b)", tm.make_or(tm.make_and(a, b), tm.make_not(tm.make_and(a, b))), false},
    };
    for (const Case &k : cases) EXPECT_EQ(A.shape(k.formula), k.one_clause) << k.what;
}

TEST(TermStructure, KnownClausesAreLeavesOnlyInPositivePolarity)
{
    Atoms A(3);
    TermManager &tm = A.tm;
    const Term *a = A.v[0], *b = A.v[1], *c = A.v[2];
    TermStructureWalker w(&tm);
    TermStructureWalker::ShapeTable shapes;
    const Term *ab = tm.make_or(a, b);
    w.encode_structure(ab, shapes);
    ASSERT_TRUE(shapes.at(ab));
    const Term *pos = tm.make_or(c, ab), *neg = tm.make_or(c, tm.make_not(ab));
    w.encode_structure(pos, shapes);
    w.encode_structure(neg, shapes);
    EXPECT_TRUE(shapes.at(pos));
    EXPECT_FALSE(shapes.at(neg));
    // an equivalence known as two clauses is no literal of a larger clause
    const Term *iff = tm.make_iff(a, b);
    w.encode_structure(iff, shapes);
    ASSERT_TRUE(shapes.at(iff));
    const Term *big = tm.make_or(c, iff);
    w.encode_structure(big, shapes);
    EXPECT_FALSE(shapes.at(big));
}

TEST(TermStructure, CountsComeAndGoWithTheFormulas)
{
    Atoms A(3);
    TermManager &tm = A.tm;
    const Term *a = A.v[0], *b = A.v[1], *c = A.v[2];
    TermStructureWalker w(&tm);
    TermStructureWalker::CountTable counts;
    const Term *ab = tm.make_and(a, b);
    const Term *f = tm.make_or(ab, tm.make_not(ab)); // ab fills two positions of distinct nodes
    const Term *g = tm.make_iff(ab, c);
    w.walk(f, counts, true);
    EXPECT_EQ(counts.at(ab), 2);
    EXPECT_EQ(counts.at(a), 1); // ab's node is visited once per walk
    EXPECT_EQ(counts.count(f), 0u);
    auto before = counts;
    w.walk(g, counts, true);
    EXPECT_EQ(counts.at(ab), 3);
    EXPECT_EQ(counts.at(c), 1);
    w.walk(g, counts, false);
    EXPECT_EQ(counts, before);
    w.walk(f, counts, false);
    EXPECT_TRUE(counts.empty());
    // an atom is a leaf: its arguments are not counted
    TermManager::TermVector none;
    const Term *x = tm.make_term(tm.make_symbol("x", tm.get_int_type()), none);
    const Term *le = tm.make_leq(x, tm.make_number(drev::Number(3)));
    w.walk(tm.make_or(le, a), counts, true);
    EXPECT_EQ(counts.count(x), 0u);
    EXPECT_EQ(counts.at(le), 1);
}

// A formula whose shape is "one clause" is equivalent to one disjunction of
// literals: its falsifying assignments form one cube (or none).
TEST(TermStructure, OneClauseShapesAreClausesByTruthTable)
{
    const int n = 4;
    int accepted = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        Atoms A(n);
        TermManager &tm = A.tm;
        std::vector<const Term *> pool = A.v;
        for (int k = 0; k < 6; ++k) {
            const Term *x = pool[rng() % pool.size()], *y = pool[rng() % pool.size()];
            switch (rng() % 5) {
            case 0: pool.push_back(tm.make_and(x, y)); break;
            case 1:
            case 2: pool.push_back(tm.make_or(x, y)); break;
            case 3: pool.push_back(tm.make_not(x)); break;
            default: pool.push_back(tm.make_iff(x, y)); break;
            }
        }
        const Term *f = pool.back();
        if (!A.shape(f) || f->get_symbol() == tm.get_iff_symbol() ||
            (f->get_symbol() == tm.get_not_symbol() && f->get_arg(0)->get_symbol() == tm.get_iff_symbol()))
            continue;
        ++accepted;
        std::function<bool(const Term *, uint32_t)> eval = [&](const Term *t, uint32_t m) -> bool {
            for (int i = 0; i < n; ++i)
                if (t == A.v[size_t(i)]) return (m >> i) & 1;
            const drev::Symbol *s = t->get_symbol();
            if (s == tm.get_not_symbol()) return !eval(t->get_arg(0), m);
            bool l = eval(t->get_arg(0), m), r = eval(t->get_arg(1), m);
            if (s == tm.get_and_symbol()) return l && r;
            if (s == tm.get_or_symbol()) return l || r;
            return l == r;
        };
        std::vector<uint32_t> falsifying;
        for (uint32_t m = 0; m < (1u << n); ++m)
            if (!eval(f, m)) falsifying.push_back(m);
        if (falsifying.empty()) continue;
        uint32_t fixed = (1u << n) - 1;
        for (uint32_t m : falsifying) fixed &= ~(m ^ falsifying[0]);
        int free_vars = n - __builtin_popcount(fixed);
        EXPECT_EQ(falsifying.size(), size_t(1) << free_vars) << "seed " << seed;
    }
    EXPECT_GT(accepted, 20);
}
