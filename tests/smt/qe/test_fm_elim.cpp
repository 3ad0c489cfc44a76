// The Fourier-Motzkin projection on small models whose projections are known:
// each case lists the model's literals, the variables to eliminate and the
// expected result literals (as normalised constraints, in any order).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "qe_test_util.h"
#include "smt/qe/fm_elim.h"

using namespace qe_test;
using drev::existelim::FMElim;

namespace {

// The model is a function rather than a list of literals because the table is shared by all cases,
// while terms belong to the QeEnv that each case creates for itself.
struct FmCase {
    const char *name;
    std::function<std::vector<Literal>(QeEnv &)> model;
    std::vector<std::string> elim;
    std::vector<Normal> expected;
    bool split_equalities = false;
};

// Keeps order and duplicates, so a literal that was written twice still shows up in the
// comparison.
std::vector<Normal> normals(QeEnv &q, const std::vector<Literal> &lits)
{
    std::vector<Normal> out;
    for (Literal l : lits) out.push_back(normal(q.tm, l));
    return out;
}

// Compares regardless of order but with multiplicity: each match is erased from the local copy b,
// so {p, p} and {p, q} differ although both have two entries.
bool same_set(std::vector<Normal> a, std::vector<Normal> b)
{
    if (a.size() != b.size()) return false;
    for (const Normal &n : a) {
        auto it = std::find(b.begin(), b.end(), n);
        if (it == b.end()) return false;
        b.erase(it);
    }
    return true;
}

std::string text(const std::vector<Normal> &ns)
{
    std::ostringstream os;
    for (const Normal &n : ns) os << "[" << n << "] ";
    return os.str();
}

const std::vector<FmCase> &fm_cases()
{
    // In the expected rows the second argument of make_normal tells the relation: 0 for <, 1 for
    // <=, 2 for =. The third is the right-hand side, so ({x: 1}, 1, 3) reads x <= 3.
    static const std::vector<FmCase> cases = {
        {"upper bound through a chain",
         [](QeEnv &q) { return std::vector<Literal>{q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)), q.lit(q.leq({{"y", 1}}, 3))}; },
         {"y"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"a strict input gives a strict result",
         [](QeEnv &q) { return std::vector<Literal>{q.lt_lit({{"x", 1}, {"y", -1}}, 0), q.lit(q.leq({{"y", 1}}, 3))}; },
         {"y"},
         {make_normal({{"x", 1}}, 0, 3)}},
        {"strict and non-strict chain",
         [](QeEnv &q) {
             // x - y < 0 plus y - z <= 0 cancels y and gives x - z < 0: one strict premise is
             // enough to make the sum strict.
             return std::vector<Literal>{q.lt_lit({{"x", 1}, {"y", -1}}, 0), q.lit(q.leq({{"y", 1}, {"z", -1}}, 0))};
         },
         {"y"},
         {make_normal({{"x", 1}, {"z", -1}}, 0, 0)}},
        {"non-strict chain",
         [](QeEnv &q) {
             // The same sum with both premises non-strict, so the expected relation changes from 0
             // to 1.
             return std::vector<Literal>{q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)), q.lit(q.leq({{"y", 1}, {"z", -1}}, 0))};
         },
         {"y"},
         {make_normal({{"x", 1}, {"z", -1}}, 1, 0)}},
        {"scaled combination 3y <= x, -2y <= -z",
         [](QeEnv &q) {
             // Twice 3y - x <= 0 plus three times -2y + z <= 0 cancels y and leaves -2x + 3z <= 0.
             // The normal form divides by 2, hence -x + 3/2 z <= 0.
             return std::vector<Literal>{q.lit(q.leq({{"y", 3}, {"x", -1}}, 0)), q.lit(q.leq({{"y", -2}, {"z", 1}}, 0))};
         },
         {"y"},
         {make_normal({{"x", -1}, {"z", Number(3) / Number(2)}}, 1, 0)}},
        {"a >= input enters as its mirror",
         [](QeEnv &q) {
             // y - x >= 0 written as 0 <= y - x
             return std::vector<Literal>{q.lit(q.tm.make_leq(q.num(0), q.sum({{"y", 1}, {"x", -1}}))),
                                         q.lit(q.leq({{"y", 1}}, 3))};
         },
         {"y"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"bounds of one side only leave nothing",
         [](QeEnv &q) {
             // Both literals bound y from above. A small enough y satisfies them for any x, so the
             // projection is true, which is the empty list.
             return std::vector<Literal>{q.lit(q.leq({{"y", 1}, {"x", -1}}, 0)), q.lit(q.leq({{"y", 1}}, 3))};
         },
         {"y"},
         {}},
        {"an equality is substituted",
         [](QeEnv &q) { return std::vector<Literal>{q.lit(q.eq({{"x", 1}, {"y", -1}}, 1)), q.lit(q.leq({{"y", 1}}, 3))}; },
         {"y"},
         {make_normal({{"x", 1}}, 1, 4)}},
        {"an equality left over kept variables is written",
         [](QeEnv &q) {
             // Putting y = x into y - z - x = 0 leaves -z = 0, expected as the equality z = 0.
             return std::vector<Literal>{q.lit(q.eq({{"y", 1}, {"x", -1}}, 0)),
                                         q.lit(q.eq({{"y", 1}, {"z", -1}, {"x", -1}}, 0))};
         },
         {"y"},
         {make_normal({{"z", 1}}, 2, 0)}},
        {"the same equality split into two bounds",
         [](QeEnv &q) {
             // With the last field set to true, each equality acts as two bounds on y. y <= x with
             // y >= z + x gives z <= 0, and y >= x with y <= z + x gives -z <= 0, so the equality
             // comes back as a pair.
             return std::vector<Literal>{q.lit(q.eq({{"y", 1}, {"x", -1}}, 0)),
                                         q.lit(q.eq({{"y", 1}, {"z", -1}, {"x", -1}}, 0))};
         },
         {"y"},
         {make_normal({{"z", 1}}, 1, 0), make_normal({{"z", -1}}, 1, 0)},
         true},
        {"a part without kept variables is dropped",
         [](QeEnv &q) {
             // u <= w mentions eliminated variables alone and says nothing about x, while x <= v
             // and v <= 3 combine to x <= 3.
             return std::vector<Literal>{q.lit(q.leq({{"u", 1}, {"w", -1}}, 0)), q.lit(q.leq({{"x", 1}, {"v", -1}}, 0)),
                                         q.lit(q.leq({{"v", 1}}, 3))};
         },
         {"u", "w", "v"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"a survivor implied by a kept literal is dropped",
         [](QeEnv &q) {
             // Eliminating y derives x <= 5, which the kept x <= 3 already implies.
             return std::vector<Literal>{q.lit(q.leq({{"x", 1}}, 3)), q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)),
                                         q.lit(q.leq({{"y", 1}}, 5))};
         },
         {"y"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"two derivations of one bound give one literal",
         [](QeEnv &q) {
             // The routes through y and through w both end in x <= 3. A second copy would fail the
             // size test in same_set.
             return std::vector<Literal>{q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)), q.lit(q.leq({{"y", 1}}, 3)),
                                         q.lit(q.leq({{"x", 1}, {"w", -1}}, 0)), q.lit(q.leq({{"w", 1}}, 3))};
         },
         {"y", "w"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"an equality that substitution empties is dropped",
         [](QeEnv &q) {
             // With y = x the second equality becomes 0 = 0 and must leave no literal behind,
             // while y <= 3 turns into x <= 3.
             return std::vector<Literal>{q.lit(q.eq({{"y", 1}, {"x", -1}}, 0)), q.lit(q.eq({{"y", 2}, {"x", -2}}, 0)),
                                         q.lit(q.leq({{"y", 1}}, 3))};
         },
         {"y"},
         {make_normal({{"x", 1}}, 1, 3)}},
        {"an equality without a unit coefficient is solved with fractions",
         [](QeEnv &q) {
             // Solving for u gives u = 3 - 3/2 v, so u <= x becomes 3 - 3/2 v <= x. Adding 3/2
             // times v <= z cancels v and leaves -x - 3/2 z <= -3.
             return std::vector<Literal>{q.lit(q.eq({{"u", 2}, {"v", 3}}, 6)), q.lit(q.leq({{"u", 1}, {"x", -1}}, 0)),
                                         q.lit(q.leq({{"v", 1}, {"z", -1}}, 0))};
         },
         {"u", "v"},
         {make_normal({{"x", -1}, {"z", Number(-3) / Number(2)}}, 1, -3)}},
        {"disequalities never reach the result",
         [](QeEnv &q) {
             // The second argument of lit negates, so this is x != 2. It is dropped although x is
             // kept and nothing is eliminated, so the result can be weaker than the model's
             // literals.
             return std::vector<Literal>{q.lit(q.eq({{"x", 1}}, 2), true), q.lit(q.leq({{"x", 1}}, 7))};
         },
         {},
         {make_normal({{"x", 1}}, 1, 7)}},
    };
    return cases;
}

TEST(FmElim, ProjectionsOfKnownModels)
{
    for (const FmCase &c : fm_cases()) {
        QeEnv q;
        std::vector<const Term *> vars;
        // Has to name the same constants as the literals that c.model builds later in this
        // environment, or there would be nothing to eliminate.
        for (const std::string &v : c.elim) vars.push_back(q.real(v));
        FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), vars, c.split_equalities);
        std::vector<Literal> result;
        fm.project(c.model(q), result);
        std::vector<Normal> got = normals(q, result);
        EXPECT_TRUE(same_set(got, c.expected)) << c.name << ": got " << text(got) << " expected " << text(c.expected);
    }
}

TEST(FmElim, StrictResultIsANegatedLiteral)
{
    QeEnv q;
    FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {q.real("y")}, false);
    std::vector<Literal> result;
    fm.project({q.lt_lit({{"x", 1}, {"y", -1}}, 0), q.lit(q.leq({{"y", 1}}, 3))}, result);
    // An ASSERT, because the next line reads result[0].
    ASSERT_EQ(result.size(), 1u);
    // x < 3 is expected as the negation of a bound such as 3 <= x, so code that reads the atom
    // without its sign would see the opposite bound.
    EXPECT_TRUE(drev::existelim::literal_negated(result[0]));
}

// Whether a projection is also the one over the integers: integer variables
// solved with unit coefficients are; one solved with a fraction (y = 2*i
// gives true, the odd y too) or combined out of bounds is not.
TEST(FmElim, IntegerExactnessIsTold)
{
    QeEnv q;
    TermManager &tm = q.tm;
    // QeEnv::real is no use here: the variables must have integer type for the exactness question
    // to arise.
    auto var = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
    auto sum = [&](std::vector<std::pair<const char *, int>> cs) {
        const Term *s = q.num(0);
        for (auto [v, c] : cs) s = tm.make_plus(s, tm.make_times(q.num(c), var(v)));
        return s;
    };
    // In "unit", i = x + 1 turns i <= 3 into x <= 2 without loss. In "bounds", x <= y happens to
    // be right over the integers as well, yet false is expected: a combination of bounds is enough
    // to give up the claim, so false means "not known to be exact".
    struct Case {
        const char *name;
        std::vector<Literal> lits;
        bool exact;
    } cases[] = {
        {"unit", {q.lit(tm.make_equal(sum({{"i", 1}, {"x", -1}}), q.num(1))), q.lit(tm.make_leq(var("i"), q.num(3)))},
         true},
        {"doubled", {q.lit(tm.make_equal(var("y"), sum({{"i", 2}})))}, false},
        {"bounds", {q.lit(tm.make_leq(var("x"), var("i"))), q.lit(tm.make_leq(var("i"), var("y")))}, false},
        {"disequality", {q.lit(tm.make_equal(var("x"), var("i")), true)}, false},
    };
    for (const Case &c : cases) {
        FMElim fm(&tm, &q.env->get_logger(), tm.get_true_term(), {var("i")}, false);
        std::vector<Literal> result;
        fm.project(c.lits, result);
        // The answer is about the projection just made, so it is read after project.
        EXPECT_EQ(fm.integer_exact(), c.exact) << c.name;
    }
}

TEST(FmElim, BooleanLiterals)
{
    QeEnv q;
    const Term *b = q.boolean("b"), *c = q.boolean("c");
    FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {b}, false);
    std::vector<Literal> result;
    fm.project({q.lit(b, true), q.lit(c, true), q.lit(q.leq({{"x", 1}}, 1))}, result);
    // the eliminated b goes, c and the kept arithmetic literal stay in order
    ASSERT_EQ(result.size(), 2u);
    // Unlike the table test, this compares the literals themselves and their positions.
    EXPECT_EQ(result[0], q.lit(c, true));
    EXPECT_EQ(result[1], q.lit(q.leq({{"x", 1}}, 1)));
    // Reuses both the eliminator and the filled vector: the two earlier literals must be gone, and
    // b alone leaves nothing.
    fm.project({q.lit(b, false)}, result);
    EXPECT_TRUE(result.empty());
}

// Ids for combinations and tests go back after each projection; variable ids
// of the solver's slacks too. A second projection registers nothing new.
TEST(FmElim, IdCountersAreRestored)
{
    QeEnv q;
    FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {q.real("y"), q.real("w")}, false);
    // Both eliminations have work to do: x <= y and y + 2w <= 3 give x + 2w <= 3, which with z - 1
    // <= w gives x + 2z <= 5. The last literal has kept variables alone.
    const std::vector<Literal> model = {q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)), q.lit(q.leq({{"y", 1}, {"w", 2}}, 3)),
                                        q.lit(q.leq({{"w", -1}, {"z", 1}}, 1)), q.lit(q.leq({{"x", 1}, {"z", 3}}, 8))};
    // Read after construction, so that ids taken by the constructor don't enter the count.
    const int32_t ids_before = fm.mapper().next_constraint_id;
    std::vector<Literal> first, second;
    fm.project(model, first);
    // two ids (one per sign) for each of the four new literals
    EXPECT_EQ(fm.mapper().next_constraint_id, ids_before + 8);
    const int32_t ids_after = fm.mapper().next_constraint_id;
    const int32_t vars_after = fm.mapper().next_var;
    fm.project(model, second);
    EXPECT_EQ(fm.mapper().next_constraint_id, ids_after);
    EXPECT_EQ(fm.mapper().next_var, vars_after);
    // Compares the literals in order, so a repeated projection has to reproduce the sequence too.
    EXPECT_EQ(first, second);
    // Without this, two empty results would pass as equal.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(fm.active_solver(), nullptr);
}

TEST(FmElim, EmptyModelGivesEmptyResult)
{
    QeEnv q;
    FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {q.real("y")}, false);
    // The leftover literal shows that project replaces the contents of the vector even when the
    // model is empty.
    std::vector<Literal> result{q.lit(q.boolean("stale"))};
    fm.project({}, result);
    EXPECT_TRUE(result.empty());
}

} // namespace

namespace {

// A termination test that stops the projection at its k-th poll.
struct StopAfter : drev::TerminationTest {
    int left;
    explicit StopAfter(int k) : left(k) {}
    // The first k polls answer false and the next one true, so StopAfter(0) stops at the very
    // first poll. Later polls keep answering true.
    bool stop_requested() override { return --left < 0; }
};

TEST(FmElim, TerminationTestStopsTheProjection)
{
    QeEnv q;
    // Two lower bounds on y, x and z - 1, meet the one upper bound 3, so there are two
    // combinations: x <= 3 and z <= 4.
    const std::vector<Literal> model = {q.lit(q.leq({{"x", 1}, {"y", -1}}, 0)), q.lit(q.leq({{"y", 1}}, 3)),
                                        q.lit(q.leq({{"z", 1}, {"y", -1}}, 1))};
    int polls = 0;
    {
        // counts the polls of a full projection
        struct Count : drev::TerminationTest {
            // A reference, because the total is read after this object has gone out of scope.
            int &n;
            explicit Count(int &c) : n(c) {}
            bool stop_requested() override
            {
                ++n;
                return false;
            }
        } count(polls);
        FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {q.real("y")}, false);
        fm.set_hook(&count);
        std::vector<Literal> result;
        fm.project(model, result);
        EXPECT_FALSE(result.empty());
    }
    // one per combination, one before the redundancy checks, one per check
    EXPECT_GE(polls, 4);
    // Stops once at every poll the full run made. This relies on the projection polling at the
    // same places each time; otherwise a late k might never throw.
    for (int k = 0; k < polls; ++k) {
        StopAfter stop(k);
        // A new eliminator for each k: in a used one the three literals would already have their
        // ids, and the count of 6 below would not come out.
        FMElim fm(&q.tm, &q.env->get_logger(), q.tm.get_true_term(), {q.real("y")}, false);
        fm.set_hook(&stop);
        std::vector<Literal> result;
        const int32_t ids_before = fm.mapper().next_constraint_id;
        EXPECT_THROW(fm.project(model, result), drev::TerminationTest::terminated) << k;
        // only the ids of the three new literals (one per sign) stay taken
        EXPECT_EQ(fm.mapper().next_constraint_id, ids_before + 6) << k;
        // The exception has to clear the solver pointer just as a normal return does.
        EXPECT_EQ(fm.active_solver(), nullptr);
    }
}

} // namespace
