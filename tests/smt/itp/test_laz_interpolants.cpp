// Integer interpolants where the rational one is no interpolant: residues,
// parities and bounds between which no multiple lies, refuted by tightening
// steps whose sources lie on both sides. Both settings of
// theory.la.interpolation_laz_use_floor (floor terms, or case splits over
// what rounding takes from the A side), every interpolation system. z3 judges every
// interpolant (A and not I unsatisfiable, I and B unsatisfiable), the queries
// of one problem in one z3 run; the symbols are checked here.
#include <array>

#include "itp_test_util.h"

using namespace itp_test;

namespace {

using Maker = std::function<Split(Arith &)>;

bool has_tag(const TermManager &tm, const Term *t, drev::SymbolTag tag)
{
    bool found = false;
    for_each_subterm(t, [&](const Term *u) { found |= tm.symbol_tag(u->get_symbol()) == tag; });
    return found;
}

// The interpolant with each floor term floor(P / D) (P an integer sum) as a
// fresh integer f, and the definitions D f <= P <= D f + D - 1 apart: z3
// reads its own to_int of a rational product slowly.
const Term *without_floors(TermManager &tm, const Term *itp, std::vector<const Term *> &defs)
{
    TermManager::TermVector from, to;
    for_each_subterm(itp, [&](const Term *u) {
        if (tm.symbol_tag(u->get_symbol()) != drev::SymbolTag::FLOOR) return;
        const Term *e = u->get_arg(0);
        drev::Number q;
        const Term *f = tm.make_constant(tm.make_fresh_symbol("fl", tm.get_int_type()));
        if (tm.symbol_tag(e->get_symbol()) == drev::SymbolTag::TIMES && tm.get_number(e->get_arg(0)->get_symbol(), &q) &&
            q.get_num() == 1) {
            const Term *p = e->get_arg(1), *d = tm.make_number(q.reciprocal());
            const Term *df = tm.make_times(d, f);
            defs.push_back(tm.make_leq(df, p));
            defs.push_back(tm.make_leq(p, tm.make_plus(df, tm.make_number(q.reciprocal() - drev::Number(1)))));
        } else {
            defs.push_back(tm.make_leq(f, e));
            defs.push_back(tm.make_not(tm.make_leq(tm.make_plus(f, tm.make_number(drev::Number(1))), e)));
        }
        from.push_back(u);
        to.push_back(f);
    });
    return from.empty() ? itp : tm.substitute(itp, from, to);
}

struct Shapes {
    bool floor = false, congruence = false;
};

// Solves the split in every system with the given options and checks each
// interpolant of A and of B; the z3 queries go out in one script. Returns
// what the interpolants of A contained.
Shapes judge(const Maker &make, bool use_floor, bool eliminate)
{
    Shapes seen;
    InterpolantQueries q;
    for (int mode = 0; mode < 3; ++mode) {
        drev::Configuration config =
            make_config({{"interpolation", "true"},
                         {"dpll.interpolation_mode", std::to_string(mode)},
                         {"theory.la.interpolation_laz_use_floor", use_floor ? "true" : "false"},
                         {"theory.la.laz_equality_elimination", eliminate ? "true" : "false"}});
        drev::Environment env(config);
        TermManager &tm = *env.get_term_manager();
        Arith ar(tm, true);
        const Split s = make(ar);
        const std::string context = s.name + ", mode " + std::to_string(mode) + (use_floor ? ", floor" : ", splits") +
                                    (eliminate ? "" : ", no elimination");
        Solved r = solve_split(env, tm, s);
        EXPECT_EQ(r.answer, 0) << context;
        if (r.answer != 0) continue;
        for (int side = 0; side < 2; ++side) {
            const Term *itp = interpolant_of(env, side ? r.gb : r.ga, context);
            if (!itp) continue;
            const std::vector<const Term *> &mine = side ? s.b : s.a, &theirs = side ? s.a : s.b;
            if (side == 0 && mode == 0) {
                seen.floor |= has_tag(tm, itp, drev::SymbolTag::FLOOR);
                seen.congruence |= has_tag(tm, itp, drev::SymbolTag::INT_MOD_CONGR);
            }
            std::vector<const Term *> defs;
            const Term *plain = without_floors(tm, itp, defs);
            q.add(tm, mine, theirs, itp, context + (side ? ", B's" : ", A's"), plain, defs);
        }
    }
    q.judge();
    return seen;
}

// A residue of a shared variable that A fixes with a local multiple and B
// bounds away from: the rational interpolants (bounds on x) do not separate.
const Maker multiple_of_three = [](Arith &ar) {
    const Term *x = ar.var("x"), *a = ar.var("a");
    return Split{"x = 3a against 1 <= x <= 2", {ar.eq(x, ar.lin({{3, a}}, 0))}, {ar.leq(ar.num(1), x), ar.leq(x, ar.num(2))}};
};

// The same through a B-local variable, so that B's share of each tightening
// is not over shared symbols alone.
const Maker multiple_through_b = [](Arith &ar) {
    const Term *x = ar.var("x"), *a = ar.var("a"), *b = ar.var("b");
    const Term *s = ar.lin({{1, x}, {3, b}}, 0);
    return Split{"x = 3a against 1 <= x + 3b <= 2", {ar.eq(x, ar.lin({{3, a}}, 0))}, {ar.leq(ar.num(1), s), ar.leq(s, ar.num(2))}};
};

const std::vector<Maker> &table()
{
    static const std::vector<Maker> makers = {
        multiple_of_three,
        multiple_through_b,
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a");
            const Term *s = ar.lin({{1, x}, {1, y}}, 0);
            return Split{"x + y = 4a against 1 <= x + y <= 3", {ar.eq(s, ar.lin({{4, a}}, 0))},
                         {ar.leq(ar.num(1), s), ar.leq(s, ar.num(3))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *a = ar.var("a"), *b = ar.var("b");
            return Split{"x <= 2a, 2a <= x against 2b + 1 <= x, x <= 2b + 1",
                         {ar.leq(x, ar.lin({{2, a}}, 0)), ar.leq(ar.lin({{2, a}}, 0), x)},
                         {ar.leq(ar.lin({{2, b}}, 1), x), ar.leq(x, ar.lin({{2, b}}, 1))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a"), *b = ar.var("b");
            return Split{"2x = 2a + y against y = 2b + 1", {ar.eq(ar.lin({{2, x}}, 0), ar.lin({{2, a}, {1, y}}, 0))},
                         {ar.eq(y, ar.lin({{2, b}}, 1))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a");
            return Split{"x = 2a + 6y against x = 3", {ar.eq(x, ar.lin({{2, a}, {6, y}}, 0))},
                         {ar.leq(ar.num(3), x), ar.leq(x, ar.num(3))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a"), *b = ar.var("b");
            return Split{"x = 4a + 2y against 1 <= x - 2y + 4b <= 3",
                         {ar.eq(x, ar.lin({{4, a}, {2, y}}, 0))},
                         {ar.leq(ar.num(1), ar.lin({{1, x}, {-2, y}, {4, b}}, 0)),
                          ar.leq(ar.lin({{1, x}, {-2, y}, {4, b}}, 0), ar.num(3))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a"), *b = ar.var("b");
            // two residues at once: x and y even in A
            return Split{"x = 2a, y = 2c against x + y = 2b + 1",
                         {ar.eq(x, ar.lin({{2, a}}, 0)), ar.eq(y, ar.lin({{2, ar.var("a2")}}, 0))},
                         {ar.eq(ar.lin({{1, x}, {1, y}}, 0), ar.lin({{2, b}}, 1))}};
        },
    };
    return makers;
}

} // namespace

TEST(LazInterpolants, FloorTermsAndCaseSplitsJudgedByZ3)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const Maker &m : table())
        for (bool floor : {true, false}) judge(m, floor, true);
}

// A row fixed by a lower and an upper bound enters the refutation of an
// equation as both bounds with one multiplier, standing for the equation once
// (counted twice it gave A an equation it does not imply); the branches fix
// x0 by an A bound and a branch atom over x0 alone, which B takes. Knapsack
// rows that generated scripts found wrong.
TEST(LazInterpolants, RowsFixedByTwoBoundsEnterEquationsOnce)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::vector<std::array<int, 4>> rows = {{33, 37, 17, 95}, {36, 21, 5, 85}};
    for (const auto &w : rows) {
        const Maker knapsack = [&w](Arith &ar) {
            const Term *x0 = ar.var("x0"), *x1 = ar.var("x1"), *x2 = ar.var("x2");
            const Term *zero = ar.num(0), *three = ar.num(3);
            return Split{"0 <= x0, x1 <= 3 against 0 <= x2 <= 3, " + std::to_string(w[0]) + " x0 + " +
                             std::to_string(w[1]) + " x1 + " + std::to_string(w[2]) + " x2 = " + std::to_string(w[3]),
                         {ar.leq(zero, x0), ar.leq(x0, three), ar.leq(zero, x1), ar.leq(x1, three)},
                         {ar.leq(zero, x2), ar.leq(x2, three),
                          ar.eq(ar.lin({{w[0], x0}, {w[1], x1}, {w[2], x2}}, 0), ar.num(w[3]))}};
        };
        judge(knapsack, true, true);
    }
}

// The option decides the form: a floor term over the shared variable, or a
// case split over its residues (congruences, the disjuncts that the
// environment's simplification leaves).
TEST(LazInterpolants, TheOptionChoosesFloorOrCaseSplit)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const Shapes with_floor = judge(multiple_through_b, true, true);
    EXPECT_TRUE(with_floor.floor);
    const Shapes without = judge(multiple_through_b, false, true);
    EXPECT_FALSE(without.floor);
    EXPECT_TRUE(without.congruence);
    // a B share over shared symbols alone makes the interpolant conditional on
    // it instead of splitting
    const Shapes shared = judge(multiple_of_three, false, true);
    EXPECT_FALSE(shared.floor);
    EXPECT_FALSE(shared.congruence);
    EXPECT_TRUE(judge(multiple_of_three, true, true).floor);
}
