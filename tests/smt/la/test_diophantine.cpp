// The integer equation solver: the small worked cases, the undo and reuse of
// fresh variables, and a brute-force comparison on random small systems
// (verdicts against enumeration over a box, solution families substituted
// back, conflict explanations re-derived from the input equations).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "smt/dpll/foundation.h"
#include "smt/la/diophantine.h"
#include "smt/la/fresh_var_provider.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

using drev::Number;
using drev::la::LinearCombination;
using drev::laz::DiophantineSolver;

namespace {

// A provider counting up from a given id, reusing released ids last first.
class CountingProvider : public drev::laz::FreshVarProvider {
public:
    explicit CountingProvider(int32_t first) : next(first) {}
    int32_t new_var() override
    {
        // Ids wait on a stack, so releasing 21 and then 20 makes 20 the next id handed out and 21
        // the one after.
        if (!released.empty()) {
            int32_t v = released.back();
            released.pop_back();
            return v;
        }
        // Only ids taken from the counter are recorded here. A test can therefore prove reuse by
        // finding this list unchanged after a second run.
        created.push_back(next);
        return next++;
    }
    void release_var(int32_t id) override
    {
        released.push_back(id);
        // Unlike the stack of released ids, this log keeps its entries when an id is reused, so
        // the order of releases can still be checked later.
        release_log.push_back(id);
    }
    int32_t next;
    std::vector<int32_t> released, created, release_log;
};

LinearCombination lc(std::initializer_list<std::pair<int32_t, Number>> terms, Number constant = Number(0))
{
    LinearCombination r;
    for (const auto &[v, c] : terms) r.add_term(v, c);
    // A zero constant is not added at all, so lc({}) has neither terms nor constant and prints as
    // EMPTY rather than as a bare zero.
    if (!constant.is_zero()) r.add_to_constant(constant);
    return r;
}

std::string text(const LinearCombination &l) { return drev::laz::to_string(l); }

// Renders the conflict as "id:multiplier" pairs in the order the solver reports them, so a
// comparison with this text also fixes that order.
std::string explanation(const DiophantineSolver &d)
{
    std::vector<int32_t> ids;
    std::vector<Number> mult;
    d.get_conflict_explanation(ids, &mult);
    std::ostringstream os;
    for (size_t i = 0; i < ids.size(); ++i) os << (i ? " " : "") << ids[i] << ":" << mult[i];
    return os.str();
}

} // namespace

TEST(DiophantineText, Table)
{
    const struct {
        LinearCombination l;
        const char *expected;
    } cases[] = {
        {lc({{5, 3}, {7, -2}}, 4), "3*x5 + -2*x7 + 4 = 0"},
        {lc({{-4, Number(1, 2)}}), "1/2*x-4 = 0"},
        {lc({}, 3), "3 = 0"},
        {lc({}), "EMPTY"},
        {lc({{1, Number(-3, 4)}}, Number(-5, 2)), "-3/4*x1 + -5/2 = 0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(text(c.l), c.expected);
        std::ostringstream os;
        // The operator is called by its qualified name because it lives in laz while the
        // combination belongs to la, where lookup by argument type would search.
        drev::laz::operator<<(os, c.l);
        EXPECT_EQ(os.str(), c.expected);
    }
}

// 3·x1 + 5·x2 + 7 = 0 as equation 4: split with fresh 9, then the new
// equation -9 is split with fresh 10, and x9 is eliminated from -10.
TEST(DiophantineSolver, SplitWorkedExample)
{
    // One expected text serves both modes: whether the splits happen in add_equation or in solve,
    // the tableau must come out the same.
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental);
        CountingProvider fresh(9);
        DiophantineSolver d(&fresh, incremental);
        ASSERT_TRUE(d.add_equation(4, lc({{1, 3}, {2, 5}}, 7)));
        ASSERT_TRUE(d.solve());
        EXPECT_EQ(fresh.created, (std::vector<int32_t>{9, 10}));
        // The split divides by the smallest coefficient, 3: 5 = 3·1 + 2 and 7 = 3·2 + 1, so x9
        // stands for x1 + x2 + 2 and 3·x9 + 2·x2 + 1 = 0 remains as equation -9. The term x-4
        // counts how much of input equation 4 went into a row. It is 0 here because this row
        // merely defines x9.
        EXPECT_EQ(text(d.equation(4)), "0*x-4 + -1*x1 + -1*x2 + 1*x9 + -2 = 0");
        // Splitting 3·x9 + 2·x2 + 1 = 0 by 2 lets x10 stand for x2 + x9 and leaves x9 + 2·x10 + 1
        // = 0 as equation -10. That row carries input equation 4, and making the coefficient of x9
        // equal to -1 turns its marker into -1 as well.
        EXPECT_EQ(text(d.equation(-9)), "0*x-4 + -1*x2 + -1*x9 + 1*x10 = 0");
        EXPECT_EQ(text(d.equation(-10)), "-1*x-4 + -1*x9 + -2*x10 + -1 = 0");
        EXPECT_EQ(d.num_equations(), 3u);
        for (int32_t v : {1, 2, 9}) EXPECT_TRUE(d.is_substituted(v)) << v;
        EXPECT_FALSE(d.is_substituted(10));
        EXPECT_TRUE(d.is_fresh_var(9));
        EXPECT_TRUE(d.is_fresh_var(10));
        EXPECT_FALSE(d.is_fresh_var(1));
        // The family over the parameter x10 satisfies the equation.
        d.build_solution_map();
        // Back substitution gives x9 = -2·x10 - 1, then x2 = x10 - x9 = 3·x10 + 1 and x1 = x9 - x2
        // - 2 = -5·x10 - 4. With x10 = 0 this is x1 = -4, x2 = 1, and 3·(-4) + 5·1 + 7 = 0.
        LinearCombination x1, x2;
        ASSERT_TRUE(d.get_solution(1, x1));
        ASSERT_TRUE(d.get_solution(2, x2));
        EXPECT_EQ(text(x1), "-5*x10 + -4 = 0");
        EXPECT_EQ(text(x2), "3*x10 + 1 = 0");
    }
}

TEST(DiophantineSolver, FractionalMultipliersInConflict)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, true);
    ASSERT_TRUE(d.add_equation(1, lc({{1, 2}, {2, 4}})));
    // Dividing by the gcd 2 leaves a unit coefficient, so no split and no fresh variable is
    // needed. The marker is divided and negated along with the row, which is where the fraction
    // -1/2 comes from.
    EXPECT_EQ(text(d.equation(1)), "-1/2*x-1 + -1*x1 + -2*x2 = 0");
    EXPECT_TRUE(fresh.created.empty());
    EXPECT_FALSE(d.add_equation(2, lc({{1, 1}, {2, 2}}, 1)));
    EXPECT_FALSE(d.is_consistent());
    // The multipliers refer to the equations as they were added: 1·(x1 + 2·x2 + 1) - 1/2·(2·x1 +
    // 4·x2) = 1, which cannot be zero.
    EXPECT_EQ(explanation(d), "2:1 1:-1/2");
}

TEST(DiophantineSolver, RefusedAtOnce)
{
    for (bool incremental : {false, true}) {
        CountingProvider fresh(50);
        DiophantineSolver d(&fresh, incremental);
        // The gcd of 2 and 4 does not divide 3, so the equation fails by itself and add_equation
        // reports it even in one-shot mode, before any solve.
        EXPECT_FALSE(d.add_equation(7, lc({{1, 2}, {2, 4}}, 3)));
        EXPECT_EQ(explanation(d), "7:1");
        // The refused equation still counts as stored. In incremental mode it is also on the undo
        // stack, so a caller has to pop it like an accepted one; one-shot mode reports 0 as its
        // top id.
        EXPECT_EQ(d.num_equations(), 1u);
        EXPECT_EQ(d.top_equation_id(), incremental ? 7 : 0);
        // An equation with no variable left is a conflict exactly when its
        // constant is not zero.
        EXPECT_FALSE(d.add_equation(8, lc({}, 1)));
        EXPECT_TRUE(d.add_equation(9, lc({})));
    }
}

TEST(DiophantineSolver, UnitCoefficientsAndSubstitution)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, true);
    ASSERT_TRUE(d.add_equation(5, lc({{1, 1}, {2, 1}}, -3)));
    EXPECT_TRUE(fresh.created.empty());
    EXPECT_TRUE(d.is_substituted(1));
    EXPECT_FALSE(d.is_substituted(2));
    EXPECT_EQ(d.top_equation_id(), 5);
    EXPECT_EQ(text(d.equation(5)), "-1*x-5 + -1*x1 + -1*x2 + 3 = 0");

    LinearCombination out;
    std::vector<int32_t> ids;
    std::vector<Number> mult;
    Number g;
    // Adding -2·(x1 + x2 - 3) to 2·x1 + 2·x2 cancels both variables and leaves 6. The result is
    // true because a definition was used, and the gcd is 0 because no variable remains.
    EXPECT_TRUE(d.substitute(lc({{1, 2}, {2, 2}}), out, ids, &g, &mult));
    EXPECT_EQ(text(out), "6 = 0");
    EXPECT_EQ(ids, std::vector<int32_t>{5});
    EXPECT_EQ(mult, std::vector<Number>{Number(-2)});
    EXPECT_EQ(g, Number(0));

    LinearCombination out2;
    // False means that no eliminated variable occurred, not that the output is unusable: the row
    // is still divided by its gcd, so the input equals 2·(2·x2 + 3·x3 + 1). The id list is cleared
    // of the 5 left by the previous call, and the multipliers may be omitted.
    EXPECT_FALSE(d.substitute(lc({{2, 4}, {3, 6}}, 2), out2, ids, &g, nullptr));
    EXPECT_EQ(text(out2), "2*x2 + 3*x3 + 1 = 0");
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(g, Number(2));

    d.build_solution_map();
    LinearCombination s;
    EXPECT_TRUE(d.get_solution(1, s));
    EXPECT_EQ(text(s), "-1*x2 + 3 = 0");
    // The output starts out filled to show that a failed lookup leaves it untouched.
    LinearCombination none = lc({{7, 1}});
    EXPECT_FALSE(d.get_solution(2, none));
    EXPECT_EQ(text(none), "1*x7 = 0");
}

TEST(DiophantineSolver, SolutionsFollowChainsAndSnapshot)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, true);
    ASSERT_TRUE(d.add_equation(1, lc({{1, 1}, {2, -1}}, -1)));
    ASSERT_TRUE(d.add_equation(2, lc({{2, 1}, {3, -1}}, -1)));
    d.build_solution_map();
    LinearCombination s;
    // The first equation gives x1 = x2 + 1 and the second x2 = x3 + 1. The map must resolve the
    // chain down to x3, since a value naming x2 would still mention an eliminated variable.
    ASSERT_TRUE(d.get_solution(1, s));
    EXPECT_EQ(text(s), "1*x3 + 2 = 0");
    // The snapshot does not follow a later pop.
    EXPECT_EQ(d.pop(), 2);
    EXPECT_FALSE(d.is_substituted(2));
    LinearCombination s2;
    ASSERT_TRUE(d.get_solution(2, s2));
    EXPECT_EQ(text(s2), "1*x3 + 1 = 0");
}

TEST(DiophantineSolver, EqualCoefficientsEliminateSmallerVariable)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, false);
    // Both coefficients have absolute value 1, so the lower id decides and x2 is eliminated. Its
    // coefficient is already -1, hence the marker x-3 stays at +1.
    ASSERT_TRUE(d.add_equation(3, lc({{2, -1}, {3, 1}}, -1)));
    ASSERT_TRUE(d.solve());
    EXPECT_TRUE(d.is_substituted(2));
    EXPECT_FALSE(d.is_substituted(3));
    // A -1 candidate becomes the definition unchanged.
    EXPECT_EQ(text(d.equation(3)), "1*x-3 + -1*x2 + 1*x3 + -1 = 0");
}

TEST(DiophantineSolver, PopReleasesFreshVariablesAndRestoresIds)
{
    drev::TermManager tm;
    drev::la::LinearTermMapper mapper(&tm);
    mapper.next_var = 9;
    drev::laz::TermMapperFreshVarProvider fresh(&mapper);
    DiophantineSolver d(&fresh, true);
    EXPECT_EQ(d.top_equation_id(), 0);
    // This equation has unit coefficients and takes no fresh variable, so ids 9 and 10 both belong
    // to equation 4 added next.
    ASSERT_TRUE(d.add_equation(1, lc({{5, 1}, {6, -1}})));
    ASSERT_TRUE(d.add_equation(4, lc({{1, 3}, {2, 5}}, 7)));
    EXPECT_TRUE(d.has_equation(-9));
    EXPECT_TRUE(d.has_equation(-10));
    // The derived equations -9 and -10 do not appear as the top: undo works in units of added
    // equations, and one pop of 4 removes them too.
    EXPECT_EQ(d.top_equation_id(), 4);
    EXPECT_EQ(d.pop(), 4);
    // Fresh variables are released newest first, which leaves 9 at the back of the list. Adding
    // the equation again thus receives 9 and then 10, and the mapper's counter stays at 11.
    EXPECT_EQ(fresh.free_ids, (std::vector<int32_t>{10, 9}));
    EXPECT_FALSE(d.has_equation(4));
    EXPECT_FALSE(d.has_equation(-9));
    EXPECT_FALSE(d.has_equation(-10));
    EXPECT_FALSE(d.is_substituted(1));
    EXPECT_FALSE(d.is_fresh_var(9));
    EXPECT_TRUE(d.is_substituted(5));
    EXPECT_EQ(d.top_equation_id(), 1);
    ASSERT_TRUE(d.add_equation(4, lc({{1, 3}, {2, 5}}, 7)));
    EXPECT_TRUE(d.has_equation(-9));
    EXPECT_TRUE(d.has_equation(-10));
    EXPECT_EQ(mapper.next_var, 11);
    EXPECT_EQ(d.pop(), 4);
    EXPECT_EQ(d.pop(), 1);
    EXPECT_EQ(d.num_equations(), 0u);
    EXPECT_EQ(d.top_equation_id(), 0);
}

TEST(DiophantineSolver, ResetReturnsFreshIdsForTheNextBatch)
{
    CountingProvider fresh(20);
    DiophantineSolver d(&fresh, false);
    ASSERT_TRUE(d.add_equation(4, lc({{1, 3}, {2, 5}}, 7)));
    // One-shot mode only stores the equation here; the splits that add equations -20 and -21
    // happen in solve.
    EXPECT_EQ(d.num_equations(), 1u);
    ASSERT_TRUE(d.solve());
    d.reset();
    EXPECT_EQ(fresh.release_log, (std::vector<int32_t>{21, 20}));
    EXPECT_EQ(d.num_equations(), 0u);
    EXPECT_FALSE(d.is_substituted(1));
    ASSERT_TRUE(d.add_equation(4, lc({{1, 3}, {2, 5}}, 7)));
    ASSERT_TRUE(d.solve());
    EXPECT_TRUE(d.has_equation(-20));
    EXPECT_TRUE(d.has_equation(-21));
    EXPECT_EQ(fresh.created, (std::vector<int32_t>{20, 21}));
}

TEST(DiophantineSolver, ConflictFoundOnlyBySolveInOneShotMode)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, false);
    ASSERT_TRUE(d.add_equation(1, lc({{1, 2}, {2, 4}})));
    ASSERT_TRUE(d.add_equation(2, lc({{1, 1}, {2, 2}}, 1)));
    EXPECT_FALSE(d.solve());
    std::vector<int32_t> ids;
    d.get_conflict_explanation(ids, nullptr);
    // The ids are compared as a set so that the test does not depend on which of the two equations
    // is eliminated first.
    std::set<int32_t> s(ids.begin(), ids.end());
    EXPECT_EQ(s, (std::set<int32_t>{1, 2}));
}

TEST(DiophantineSolver, InterruptionKeepsTheQueue)
{
    struct Stop : drev::TerminationTest {
        bool stop = true;
        bool stop_requested() override { return stop; }
    } stop;
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, true);
    d.set_termination_test(&stop);
    // The exception leaves the new equation stored but not yet eliminated, so the later solve can
    // resume without adding it again.
    EXPECT_THROW(d.add_equation(1, lc({{1, 3}, {2, 5}}, 7)), drev::TerminationTest::terminated);
    EXPECT_FALSE(d.is_substituted(1));
    stop.stop = false;
    EXPECT_TRUE(d.solve());
    EXPECT_TRUE(d.is_substituted(1));
    EXPECT_TRUE(d.is_substituted(2));
}

TEST(DiophantineSolver, DumpFormat)
{
    CountingProvider fresh(50);
    DiophantineSolver d(&fresh, true);
    std::ostringstream empty;
    d.dump(empty);
    EXPECT_EQ(empty.str(), "BEGIN DIOPHANTINE TABLEAU\nequations:\n\nsubstituted_vars:\n\nsubstituted_eqs:\n\n"
                           "var_queue:\n\nequations_stack:\nEND DIOPHANTINE TABLEAU\n");
    ASSERT_TRUE(d.add_equation(5, lc({{1, 1}, {2, 1}}, -3)));
    std::ostringstream one;
    d.dump(one);
    // The two substitution sections are inverse maps, variable to equation and equation to
    // variable, and must change together. The queue is empty because the elimination finished
    // inside add_equation.
    EXPECT_EQ(one.str(), "BEGIN DIOPHANTINE TABLEAU\nequations:\n5 : -1*x-5 + -1*x1 + -1*x2 + 3 = 0\n"
                         "\nsubstituted_vars:\n1 : 5\n\nsubstituted_eqs:\n5 : 1\n\nvar_queue:\n"
                         "\nequations_stack:\n5\nEND DIOPHANTINE TABLEAU\n");
}

TEST(FreshVarProvider, CounterAndReuse)
{
    drev::TermManager tm;
    drev::la::LinearTermMapper mapper(&tm);
    mapper.next_var = 30;
    drev::laz::TermMapperFreshVarProvider p(&mapper);
    EXPECT_EQ(p.new_var(), 30);
    EXPECT_EQ(p.new_var(), 31);
    EXPECT_EQ(mapper.next_var, 32);
    p.release_var(30);
    p.release_var(31);
    EXPECT_EQ(p.new_var(), 31);
    EXPECT_EQ(p.new_var(), 30);
    EXPECT_EQ(mapper.next_var, 32);
    // The mapper winds its counter back: ids at or above it are dropped, the
    // one just below it is still handed out.
    p.release_var(29);
    p.release_var(30);
    p.release_var(31);
    // With the counter at 30, the waiting ids 31 and 30 could also be given out by the counter, so
    // keeping them would hand the same id out twice. Id 29 lies below it and remains reusable.
    mapper.next_var = 30;
    EXPECT_EQ(p.new_var(), 29);
    EXPECT_TRUE(p.free_ids.empty());
    EXPECT_EQ(p.new_var(), 30);
    EXPECT_EQ(mapper.next_var, 31);
}

// Retracting atoms winds the mapper's counter back; a fresh variable still in
// use, or released and waiting for reuse, must not be handed to a new term
// (the provider would hand it out again as a fresh variable).
TEST(FreshVarProvider, LiveIdsSurviveCounterWindBack)
{
    drev::TermManager tm;
    drev::la::LinearTermMapper mapper(&tm);
    const drev::Term *a = tm.make_constant(tm.make_symbol("a", tm.get_int_type()));
    const drev::Term *b = tm.make_constant(tm.make_symbol("b", tm.get_int_type()));
    const drev::Term *c = tm.make_constant(tm.make_symbol("c", tm.get_int_type()));
    EXPECT_EQ(mapper.var_of_term(a, false), 1);
    drev::laz::TermMapperFreshVarProvider p(&mapper);
    const int32_t fresh = p.new_var();
    EXPECT_EQ(fresh, 2);
    mapper.release_vars_from(1);
    // Two terms are needed: the first may take id 1 again, and it is the second that would then
    // land on the fresh id 2.
    EXPECT_NE(mapper.var_of_term(b, false), fresh);
    EXPECT_NE(mapper.var_of_term(c, false), fresh);
    p.release_var(fresh);
    mapper.release_vars_from(1);
    // Two new terms: without the pin the second would get the released id.
    const int32_t d = mapper.var_of_term(tm.make_constant(tm.make_symbol("d", tm.get_int_type())), false);
    const int32_t e = mapper.var_of_term(tm.make_constant(tm.make_symbol("e", tm.get_int_type())), false);
    EXPECT_NE(d, fresh);
    EXPECT_NE(e, fresh);
    // The id held back from the two terms must still be available to the provider, otherwise
    // protecting it would lose it for good.
    const int32_t again = p.new_var();
    EXPECT_EQ(again, fresh) << "the released id is reused";
    EXPECT_NE(again, d);
    EXPECT_NE(again, e);
}

