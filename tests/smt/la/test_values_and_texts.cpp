// Linear combinations, delta values, the tableau and the core's statistics:
// operations and the texts they print.
#include <gtest/gtest.h>

#include <sstream>

#include "smt/la/linear_combination.h"
#include "smt/la/simplex.h"

using namespace drev;
using namespace drev::la;

namespace {
// Adds the terms through add_term in the order given, so the tests list variables in ascending
// order, the order rows are kept in. The result is not solved for any variable: a test that needs
// a solved row calls mark_solved or solve_for on it afterwards.
LinearCombination lc_of(std::initializer_list<std::pair<int, Number>> terms)
{
    LinearCombination lc;
    for (auto &[v, a] : terms) lc.add_term(v, a);
    return lc;
}
} // namespace

TEST(LinearCombination, Texts)
{
    LinearCombination a = lc_of({{1, Number(2)}, {4, Number(-1, 3)}});
    a.add_to_constant(Number(5));
    LinearCombination b;
    b.add_to_constant(Number(5));
    LinearCombination zero_const = lc_of({{2, Number(1)}});
    // A zero added where there is no constant is still recorded, so the text gets "+ 0". It
    // differs from a constant that is cancelled by its opposite, which leaves no constant at all.
    zero_const.add_to_constant(Number(0));
    LinearCombination solved = lc_of({{1, Number(2)}, {3, Number(4)}});
    // Solving divides the whole row by minus the coefficient of x3: 2*x1 + 4*x3 over -4 gives
    // -1/2*x1 - 1*x3. The solved variable is left with coefficient -1.
    solved.solve_for(3);
    LinearCombination big = lc_of({{1, Number::from_str("123456789012345678901234567890")}});
    struct Case {
        const LinearCombination *lc;
        bool all;
        const char *text;
    } cases[] = {
        {&a, true, "2*x1 + -1/3*x4 + 5 = 0"},
        {&b, true, "5 = 0"},
        {&zero_const, true, "1*x2 + 0 = 0"},
        {&solved, true, "-1/2*x1 + -1*x3 = 0"},
        {&solved, false, "-1/2*x1 = 0"},
        {&big, true, "123456789012345678901234567890*x1 = 0"},
    };
    // With `all` false the solved variable's own term is left out, which is why the same row
    // prints with and without -1*x3.
    for (auto &c : cases) EXPECT_EQ(print_linear_combination(*c.lc, c.all), c.text);
    EXPECT_EQ(print_linear_combination(LinearCombination(), true), "EMPTY");
}

TEST(LinearCombination, SolveSubstituteAndUnitVars)
{
    LinearCombination r = lc_of({{1, Number(2)}, {3, Number(4)}});
    r.solve_for(3);
    EXPECT_EQ(r.solved_var(), 3);
    LinearCombination copy = r;
    r.scale(Number(5));
    r.solve_for(3); // already solved: unchanged even after rescaling
    // The row is still marked as solved for x3, so solve_for returns at once and the -1 scaled by
    // 5 stays -5. A solved mark alone therefore does not prove that the coefficient is -1 once a
    // row has been scaled.
    EXPECT_EQ(r.coeff_of(3), Number(-5));
    // substitute: every common variable cancels, reported once in order
    for (Number c : {Number(1), Number(-1), Number(3)}) {
        // Traced for c = 3: the definition reads x5 = -1/3*x2 - 2/3*x7 + x9. Three times it adds
        // -1 to the 1 of x2 and -2 to the 2 of x7, so both vanish, and x9 enters with 3. Left is
        // -1*x6 + 3*x9. The factors 1 and -1 are run as well as a general one, and x5 itself is
        // not reported as cancelled.
        LinearCombination row = lc_of({{2, Number(1)}, {5, c}, {6, Number(-1)}, {7, Number(2)}});
        LinearCombination def = lc_of({{2, -Number(1) / c}, {5, Number(-1)}, {7, -Number(2) / c}, {9, Number(1)}});
        def.mark_solved(5);
        std::vector<int32_t> cancelled;
        row.substitute(5, def, &cancelled);
        EXPECT_EQ(cancelled, (std::vector<int32_t>{2, 7}));
        ASSERT_EQ(row.terms.size(), 2u);
        EXPECT_EQ(row.terms[0].var, 6);
        EXPECT_EQ(row.terms[1].var, 9);
        EXPECT_EQ(row.terms[1].coeff, c);
    }
    LinearCombination u = lc_of({{7, Number(-1)}});
    EXPECT_TRUE(u.is_unit_monomial());
    EXPECT_FALSE(lc_of({{7, Number(2)}}).is_unit_monomial());
    EXPECT_FALSE(lc_of({{7, Number(1)}, {8, Number(1)}}).is_unit_monomial());
    LinearCombination f = lc_of({{1, Number(1)}, {2, Number(-1)}, {3, Number(1)}});
    // x1 has coefficient 1 and comes first, but x2 already has -1, the form a solved variable
    // needs, and is preferred.
    EXPECT_EQ(f.find_unit_var(0), 2);
    EXPECT_EQ(f.find_unit_var(2), -1);
    LinearCombination g = lc_of({{1, Number(1)}, {2, Number(2)}});
    EXPECT_EQ(g.find_unit_var(0), 1);
    // No coefficient of g is -1, so x1 with its 1 is taken and the combination is negated to make
    // it fit: the 2 of x2 becomes -2. The search can thus change the combination it is called on.
    EXPECT_EQ(g.coeff_of(2), Number(-2));
    // add_to_constant of -k removes the constant
    LinearCombination k;
    k.add_to_constant(Number(4));
    k.add_to_constant(Number(-4));
    // A head of 0 means neither a constant nor a solved variable, so a sum of zero must put the
    // head back and not leave a stored 0 behind.
    EXPECT_EQ(k.head, 0u);
}

TEST(LinearCombination, HashAndEqualityIgnoreHeadAndForm)
{
    LinearCombination a = lc_of({{1, Number(2)}, {2, Number(-3)}});
    LinearCombination b = a;
    // Only the head changes here, the terms do not. Equality and hash must agree on ignoring it,
    // or a hash lookup could miss a row with the same terms.
    b.mark_solved(2);
    EXPECT_TRUE(LinearCombinationEqual()(a, b));
    EXPECT_EQ(LinearCombinationHash()(a), LinearCombinationHash()(b));
    LinearCombination c = a;
    c.scale(Number(-1)).scale(Number(-1));
    EXPECT_TRUE(LinearCombinationEqual()(a, c));
    // the same value held in the arbitrary-precision form
    LinearCombination d = a;
    // Equal values must hash alike in both forms, since a hash table compares only entries whose
    // hashes lead to the same place.
    d.terms[0].coeff.to_gmp();
    EXPECT_TRUE(LinearCombinationEqual()(a, d));
    EXPECT_EQ(LinearCombinationHash()(a), LinearCombinationHash()(d));
    EXPECT_FALSE(LinearCombinationEqual()(a, lc_of({{1, Number(2)}})));
}

// The opposite of a combination is hashed and compared without being made
// (the slack manager finds the slack of -lc so): the hash must be the one
// -lc has and the comparison that with -lc, whatever form the coefficients
// are held in, 2^63 and -2^63 (a small value's negation in the other form)
// among them.
TEST(LinearCombination, NegatedHashAndEqualityAreThoseOfTheOpposite)
{
    Number big = Number::pow2(63), gmp_two(2), gmp_zero(0);
    gmp_two.to_gmp();
    gmp_zero.to_gmp();
    Number min = big;
    min.negate();
    const std::vector<LinearCombination> cases = {
        lc_of({{1, Number(1)}, {2, Number(-1)}}),
        lc_of({{3, Number(-2, 7)}, {9, Number(5)}}),
        lc_of({{1, gmp_two}, {4, Number(1, 3)}}),
        lc_of({{2, big}, {5, Number(-1)}}),
        lc_of({{2, min}}),
        lc_of({{1, Number::pow2(90)}, {2, Number(3, 2)}}),
        lc_of({{6, gmp_zero}}),
        lc_of({}),
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const LinearCombination &a = cases[k];
        // The opposite is really built here, as the reference for the calls that only pretend to
        // negate.
        LinearCombination opposite = a;
        opposite.scale(Number(-1));
        EXPECT_EQ(hash_terms(a, true), LinearCombinationHash()(opposite)) << k;
        EXPECT_EQ(hash_terms(a), LinearCombinationHash()(a)) << k;
        // Both argument orders are tried, since the negated flag must give the same answer
        // whichever side is the stored combination.
        EXPECT_TRUE(equal_terms(opposite, a, true)) << k;
        EXPECT_TRUE(equal_terms(a, opposite, true)) << k;
        for (size_t j = 0; j < cases.size(); ++j) {
            // against the others: negated equality holds only with the opposite
            LinearCombination other = cases[j];
            other.scale(Number(-1));
            // The expected answer is computed and not assumed false off or true on any position:
            // the empty combination, for one, is its own opposite and so matches itself.
            EXPECT_EQ(equal_terms(a, cases[j], true), LinearCombinationEqual()(a, other)) << k << " " << j;
        }
    }
}

// add_product over shared values: a zero product (in either form) leaves
// the value, and a product that changes it changes only the holder's copy,
// whatever products came before; infinities pass through.
TEST(DeltaValue, AddProductLeavesOtherHoldersAlone)
{
    Number big_zero(0);
    big_zero.to_gmp();
    struct Step {
        DeltaValue d;
        Number a;
        const char *after;
    };
    // The steps build on each other, so `after` is the running value and their order matters. From
    // <3,1>: 2 times <1,0> gives <5,1>, 3 times <0,-1> gives <5,-2>, and -2 times <1/2,1> gives
    // <4,-4>. Once infinite, the value stays so when a finite product is added.
    const std::vector<Step> steps = {
        {DeltaValue::make(Number(0), 0), Number(5), "<3,1>"},
        {DeltaValue::make(big_zero, big_zero), Number(7), "<3,1>"},
        {DeltaValue(), Number(2), "<3,1>"},
        {DeltaValue::make(Number(1), 0), Number(2), "<5,1>"},
        {DeltaValue::make(Number(0), -1), Number(3), "<5,-2>"},
        {DeltaValue::make(Number(1, 2), 1), Number(-2), "<4,-4>"},
        {DeltaValue::make(Number(0), 0), Number(0), "<4,-4>"},
        {DeltaValue::plus_infinity(), Number(1), "+INF"},
        {DeltaValue::make(Number(1), 0), Number(1), "+INF"},
    };
    const DeltaValue a = DeltaValue::make(Number(3), 1);
    DeltaValue b = a;
    std::vector<DeltaValue> held; // each value b had, still held
    for (size_t k = 0; k < steps.size(); ++k) {
        // This gives the current value a second holder just before the product, so a change made
        // in place would show in held.back().
        held.push_back(b);
        const std::string before = b.to_string();
        b.add_product(steps[k].d, steps[k].a);
        EXPECT_EQ(b.to_string(), steps[k].after) << k;
        EXPECT_EQ(held.back().to_string(), before) << k;
        EXPECT_EQ(a.to_string(), "<3,1>") << k;
    }
}

// Every pair of a ladder of values against their ranks: infinities, equal
// values held in distinct handles, numbers in either form, over equal and
// different denominators, and deltas deciding between equal reals.
TEST(DeltaValue, OrderOfEveryPair)
{
    // Takes its argument by value, so only the copy changes form.
    auto big = [](Number n) {
        n.to_gmp();
        return n;
    };
    // Rungs of equal rank must compare equal. A delta counts only between equal reals: <5/3,-1>
    // stays above <3/2,0> despite its negative delta, while <2,-1> is below <2,0>.
    struct Rung {
        DeltaValue v;
        int rank;
    } ladder[] = {
        {DeltaValue::minus_infinity(), 0},
        {DeltaValue::make(Number(-1000), 0), 1},
        {DeltaValue::make(big(Number(-1000)), 0), 1},
        {DeltaValue::make(Number(-5, 3), 1), 2},
        {DeltaValue::make(Number(-3, 2), 0), 3},
        {DeltaValue(), 4},
        {DeltaValue::make(Number(0), 0), 4},
        {DeltaValue::make(Number(3, 2), -1), 5},
        {DeltaValue::make(Number(3, 2), 0), 6},
        {DeltaValue::make(big(Number(3, 2)), 0), 6},
        {DeltaValue::make(Number(5, 3), big(Number(-1))), 7},
        {DeltaValue::make(Number(2), -1), 8},
        {DeltaValue::make(Number(2), 0), 9},
        {DeltaValue::make(Number(2), 1), 10},
        {DeltaValue::make(Number(2), 1), 10},
        {DeltaValue::make(Number::pow2(70), 0), 11},
        {DeltaValue::plus_infinity(), 12},
    };
    for (const Rung &a : ladder) {
        for (const Rung &b : ladder) {
            // Gives exactly -1, 0 or 1, and compare is held to these numbers, not just to their
            // sign.
            const int want = (a.rank > b.rank) - (a.rank < b.rank);
            const std::string ctx = a.v.to_string() + " vs " + b.v.to_string();
            EXPECT_EQ(DeltaValue::compare(a.v, b.v), want) << ctx;
            // The form with false is asked about finite pairs only; nothing is checked about its
            // answer for infinities.
            if (!a.v.is_infinite() && !b.v.is_infinite()) {
                EXPECT_EQ(DeltaValue::compare(a.v, b.v, false), want) << ctx;
            }
            EXPECT_EQ(a.v < b.v, want < 0) << ctx;
            EXPECT_EQ(a.v == b.v, want == 0) << ctx;
        }
    }
}

TEST(DeltaValue, TextsAndOrder)
{
    struct Case {
        DeltaValue v;
        const char *text;
    } cases[] = {
        {DeltaValue::minus_infinity(), "-INF"},
        {DeltaValue::plus_infinity(), "+INF"},
        {DeltaValue::make(Number(3, 2), -1), "<3/2,-1>"},
        {DeltaValue::make(Number(-5, 3), 1), "<-5/3,1>"},
        {DeltaValue(), "<0,0>"},
        {DeltaValue::make_static(1, 0, true), "+INF"},
        {DeltaValue::make_static(7, 0, true), "-INF"},
    };
    for (auto &c : cases) EXPECT_EQ(c.v.to_string(), c.text);
    std::ostringstream os;
    os << DeltaValue::make(Number(2), 1);
    EXPECT_EQ(os.str(), "<2,1>");
    const DeltaValue m1000 = DeltaValue::make(Number(-1000), 0);
    EXPECT_LT(DeltaValue::minus_infinity(), m1000);
    EXPECT_GT(DeltaValue::plus_infinity(), m1000);
    EXPECT_LT(DeltaValue::make(Number(2), -1), DeltaValue::make(Number(2), 0));
    EXPECT_LT(DeltaValue::make(Number(2), 0), DeltaValue::make(Number(2), 1));
    // arithmetic: infinities pass through unchanged
    EXPECT_EQ((DeltaValue::minus_infinity() + DeltaValue::make(Number(5), 0)).to_string(), "-INF");
    // A negative factor does not turn +INF into -INF, so code that negates a bound cannot rely on
    // this operator to swap the infinities.
    EXPECT_EQ((DeltaValue::plus_infinity() * Number(-1)).to_string(), "+INF");
    DeltaValue r = DeltaValue::make(Number(1), 1);
    DeltaValue shared = r;
    // The sum is <1 + 1/2, 1 - 1>. Since `shared` holds the same value, += must give r storage of
    // its own first.
    r += DeltaValue::make(Number(1, 2), -1);
    EXPECT_EQ(r.to_string(), "<3/2,0>");
    EXPECT_EQ(shared.to_string(), "<1,1>");
    // the shared zero survives any number of releases
    for (int i = 0; i < 3; ++i) {
        DeltaValue z;
        DeltaValue z2 = z;
    }
    EXPECT_EQ(DeltaValue().to_string(), "<0,0>");
    EXPECT_EQ(DeltaValue::pool_chunk_size(), 16384u);
}

TEST(DeltaValue, ReleasedStorageIsReusedFirst)
{
    uintptr_t word;
    {
        DeltaValue v = DeltaValue::make(Number(-5, 3), 1);
        // Only the word is kept, not a handle, so the storage is released when v goes out of
        // scope. No other value may be made before w, or it would take the storage first.
        word = v.word();
    }
    DeltaValue w = DeltaValue::make(Number(1), 0);
    EXPECT_EQ(w.word(), word);
}

TEST(Tableau, DumpPivotAndColumns)
{
    Tableau t;
    // x3 = x1 + 2 x2 ; x4 = x1 - x2
    LinearCombination r1 = lc_of({{1, Number(1)}, {2, Number(2)}, {3, Number(-1)}});
    r1.mark_solved(3);
    LinearCombination r2 = lc_of({{1, Number(1)}, {2, Number(-1)}, {4, Number(-1)}});
    r2.mark_solved(4);
    t.add_row(r1, false, nullptr);
    t.add_row(r2, false, nullptr);
    // Rows added before ensure_initialized are not yet in the tableau's rows and columns, so the
    // dump is empty.
    EXPECT_EQ(t.to_string(), "ROWS:\n\nCOLS:\n");
    t.ensure_initialized();
    EXPECT_EQ(t.to_string(), "ROWS:\n3: 3 <--> 1*x1 + 2*x2 = 0\n4: 4 <--> 1*x1 + -1*x2 = 0\n\nCOLS:\n");
    EXPECT_EQ(t.column_live(1), 2);
    // Row 3 solved for x1 gives x1 = -2*x2 + x3. Put into x4 = x1 - x2, it gives x4 = -3*x2 + x3.
    // Now x1 is basic and loses its column, and x3 gets one with both rows in it.
    t.pivot(3, 1);
    EXPECT_TRUE(t.is_basic(1));
    EXPECT_FALSE(t.is_basic(3));
    EXPECT_EQ(t.to_string(), "ROWS:\n1: 1 <--> -2*x2 + 1*x3 = 0\n4: 4 <--> -3*x2 + 1*x3 = 0\n\nCOLS:\n");
    EXPECT_EQ(t.column(1), nullptr);
    EXPECT_EQ(t.column_live(3), 2);
    // Basic variables come first, then those with a column.
    EXPECT_EQ(t.all_vars(), (std::vector<int32_t>{1, 4, 2, 3}));
    // a variable in no row: removing it drops nothing else
    t.remove_var(9);
    EXPECT_EQ(t.row_count(), 2u);
    // x4 is basic, so its row goes with it; the row of x1 does not mention it and stays.
    t.remove_var(4);
    EXPECT_EQ(t.row_count(), 1u);
}

TEST(Tableau, EliminatedRowsComeBackWhenMentioned)
{
    Tableau t;
    LinearCombination r1 = lc_of({{1, Number(1)}, {2, Number(1)}, {3, Number(-1)}});
    r1.mark_solved(3);
    t.add_row(r1, false, nullptr);
    t.ensure_initialized();
    t.eliminate_vars({3});
    EXPECT_TRUE(t.is_eliminated(3));
    EXPECT_EQ(t.row_count(), 0u);
    LinearCombination r2 = lc_of({{3, Number(2)}, {5, Number(-1)}});
    r2.mark_solved(5);
    std::vector<int32_t> restored;
    // r2 says x5 = 2*x3, and x3 was eliminated. Its row x3 = x1 + x2 is brought back first,
    // reported in `restored`, and then substituted, giving x5 = 2*x1 + 2*x2.
    t.add_row(r2, true, &restored);
    EXPECT_EQ(restored, std::vector<int32_t>{3});
    EXPECT_FALSE(t.is_eliminated(3));
    // the new row is over non-basic variables only
    EXPECT_EQ(print_linear_combination(*t.row(5), true), "2*x1 + 2*x2 + -1*x5 = 0");
}

TEST(SimplexStatistics, NamesReportAndDump)
{
    Solver s(false, 0);
    std::map<std::string, std::string> stats;
    s.get_statistics(stats);
    // Without rows there is nothing to average over, so the entry is left out instead of being
    // reported as zero.
    EXPECT_EQ(stats.count("avg tableau row length"), 0u);
    EXPECT_EQ(stats.at("num tableau rows"), "0");
    std::ostringstream empty;
    s.print_statistics(empty);
    EXPECT_EQ(empty.str(), "Num of rows in the tableau: 0\nNum of variables: 0\n");
    // rows of lengths 2, 3 and 4 over 6 variables
    LinearCombination a = lc_of({{1, Number(1)}, {4, Number(-1)}});
    a.mark_solved(4);
    LinearCombination b = lc_of({{1, Number(1)}, {2, Number(1)}, {5, Number(-1)}});
    b.mark_solved(5);
    LinearCombination c = lc_of({{1, Number(1)}, {2, Number(1)}, {3, Number(1)}, {6, Number(-1)}});
    c.mark_solved(6);
    // No bounds are told in this test. The flag is cleared before initialize so that all three
    // rows stay in the tableau to be counted.
    s.remove_unconstrained = false;
    s.tell_equation(-1, a);
    s.tell_equation(-2, b);
    s.tell_equation(-3, c);
    s.initialize();
    s.pivot_count = 5;
    // Entries of the first call would otherwise still be in the map and could hide a name the
    // second call fails to write.
    stats.clear();
    s.get_statistics(stats);
    std::vector<std::string> names;
    for (auto &[k, v] : stats) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"avg tableau row length", "max tableau row length",
                                               "num pivot operations", "num tableau rows",
                                               "num tableau variables"}));
    EXPECT_EQ(stats["num tableau rows"], "3");
    // The lengths include the solved variable's term: (2 + 3 + 4) / 3 = 3.
    EXPECT_EQ(stats["avg tableau row length"], "3");
    EXPECT_EQ(stats["max tableau row length"], "4");
    EXPECT_EQ(stats["num tableau variables"], "6");
    std::ostringstream report;
    s.print_statistics(report);
    // Nine terms in a table of 3 rows by 6 variables: 9 / 18 = 0.5.
    EXPECT_NE(report.str().find("Problem density: 0.5\n"), std::string::npos);
    EXPECT_NE(report.str().find("Num of pivot operations: 5\n"), std::string::npos);
    EXPECT_EQ(Solver::bounds_to_string({{-1, 0, DeltaValue::minus_infinity(), DeltaValue::plus_infinity()}}),
              "{ <-1,0,-INF,+INF> } ");
    // Makes index 4 valid before it is written. Only the current value is set, so the saved one
    // still prints as <0,0>.
    s.values.resize(8);
    s.values[4] = DeltaValue::make(Number(1), 0);
    std::ostringstream dump;
    s.print_debug_status(dump);
    EXPECT_NE(dump.str().find("x4: <1,0>, saved: <0,0>\n"), std::string::npos);
    EXPECT_NE(dump.str().find("LA SOLVER, BEGIN DEBUG STATUS"), std::string::npos);
}
