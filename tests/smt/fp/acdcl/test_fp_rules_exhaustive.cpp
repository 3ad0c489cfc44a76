// Every projection rule against exhaustive evaluation in the tiny format
// FP(3, 2) (59 values: one NaN, both zeros, subnormals, both infinities):
// for random operand intervals, the values of the target that some
// satisfying assignment takes (under every rounding mode the rule may not
// exclude) must all stay inside the narrowed interval, and a rule that
// empties its target must have no satisfying assignment. The operation
// tables come from the software IEEE arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <gmpxx.h>
#include <random>

#include "smt/fp/acdcl/fp_propagation.h"

namespace drev::fp {
namespace {

// With a bias of 3, this format has smallest subnormal 1/16, largest subnormal 3/16, smallest
// normal 1/4 and largest finite value 14. It has 64 bit patterns, few enough to enumerate pairs
// and triples of operands in full.
constexpr uint64_t E = 3, M = 2;

// Names a value of one format by its position in the interval order, so that an interval becomes a
// pair of ints and membership an int comparison. In FP(3, 2) the NaN is 0, -inf is 1, -0 is 29, +0
// is 30 and +inf is 58.
struct Universe {
    std::vector<IEEEFloat> values; // in the interval order
    explicit Universe(uint64_t e, uint64_t m)
    {
        // One sign bit is added to e and m. FP(3, 2) has 64 patterns, six of them NaNs of which
        // one is kept, so 59 values remain; FP(4, 3) has 256 patterns with 14 NaNs, so 243 remain.
        const uint64_t n = uint64_t(1) << (e + m + 1);
        const IEEEFloat nan = fp_nan(e, m);
        for (uint64_t p = 0; p < n; ++p) {
            IEEEFloat v;
            try {
                v = IEEEFloat::from_bits(Number(long(p)), e, m);
            } catch (const IEEEFloat::error &) {
                continue; // NaN patterns other than the one NaN
            }
            values.push_back(v);
        }
        // The loop visits raw bit patterns, where the negative values come after the positive
        // ones. Without the sort an index range would not be an interval of the domain's order.
        std::sort(values.begin(), values.end(), total_less);
        // NaN must be the lowest value, because the tests write an unrestricted interval as NaN up
        // to +inf. An ASSERT macro cannot be used here: it returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(same_value(values.front(), nan));
    }
    // Searches linearly by same_value, which tells -0 from +0. A miss records a failure and
    // returns -1; a table entry of -1 lies below any interval start, so the runners drop its
    // tuple.
    int index(const IEEEFloat &v) const
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (same_value(values[i], v)) return int(i);
        ADD_FAILURE() << "value outside the universe: " << v.to_string();
        return -1;
    }
    int size() const { return int(values.size()); }
};

// Holds the value lists, the operation tables and the runners that compare a rule with brute
// force. Googletest builds a new fixture object for each test, so the tables are recomputed and
// the random generator restarts from its seed whichever tests ran before.
class RulesExhaustive : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the term manager has to stay ahead of the
    // type, the variables and the rounding term, whose initialisers all call it.
    TermManager tm;
    Universe U{E, M};
    Universe W{4, 3}; // the wider format of the conversions
    const Type *T = tm.make_fp_type(E, M);
    const Term *x = var("x", T), *y = var("y", T), *z = var("z", T);
    const Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fp_rounding_type()));
    // The seed is fixed and draws are taken as rng() % n. The output of mt19937 is laid down by
    // the C++ standard, while that of the library distributions is not, so a failing interval
    // comes back on the next run and with another standard library.
    std::mt19937 rng{54};
    // op[o][mode][a][b]: index of a op b, o = add, sub, mul, div
    std::vector<int> table[4][4];

    const Term *var(const char *name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }

    // Fills the 16 tables of 59 * 59 = 3481 entries in advance, so that the runners look up a
    // result instead of computing it again in each random round.
    RulesExhaustive()
    {
        const int n = U.size();
        for (int o = 0; o < 4; ++o)
            for (unsigned mode = 0; mode < 4; ++mode) {
                table[o][mode].resize(size_t(n * n));
                for (int a = 0; a < n; ++a)
                    for (int b = 0; b < n; ++b) {
                        // The arithmetic works in place and rounds by the mode its left operand
                        // carries. Hence the copy, and hence the mode is set before the operation.
                        IEEEFloat v = U.values[size_t(a)];
                        v.set_rounding_mode(mode);
                        const IEEEFloat &w = U.values[size_t(b)];
                        if (o == 0) v.add(w);
                        if (o == 1) v.sub(w);
                        if (o == 2) v.mul(w);
                        if (o == 3) v.div(w);
                        v.set_rounding_mode(0);
                        // Row-major position: the left operand picks the row. The order matters
                        // for sub and div, and readers of the table must use the same a * n + b.
                        table[o][mode][size_t(a * n + b)] = U.index(v);
                    }
            }
    }

    // Returns an inclusive index pair with first <= second, so the starting interval is never
    // empty. One draw in six gives the full range, one a single value, one a run of up to four
    // values, and the other three an arbitrary ordered pair. The special shapes are drawn on
    // purpose, since two free ends would seldom produce them.
    std::pair<int, int> random_interval(const Universe &u)
    {
        const int n = u.size();
        switch (rng() % 6) {
        case 0:
            return {0, n - 1};
        case 1: {
            const int i = int(rng() % unsigned(n));
            return {i, i};
        }
        case 2: {
            const int i = int(rng() % unsigned(n));
            // The cap keeps the end inside the universe: with 59 values, start 57 and offset 3
            // give [57, 58] and not an index of 60.
            return {i, std::min(n - 1, i + int(rng() % 4))};
        }
        default: {
            int i = int(rng() % unsigned(n)), j = int(rng() % unsigned(n));
            if (j < i) std::swap(i, j);
            return {i, j};
        }
        }
    }

    // Replaces whatever domain the term had by one interval. Lower bound, upper bound and flag are
    // pushed together so that the three vectors keep equal length.
    static void set(FpDomainMap &map, const Term *t, const Universe &u, std::pair<int, int> iv)
    {
        FpVarDomain &d = map[t];
        d = FpVarDomain();
        d.lowers.push_back(u.values[size_t(iv.first)]);
        d.uppers.push_back(u.values[size_t(iv.second)]);
        d.flags.push_back(false);
    }

    // Runs the rule over the intervals and checks it against `feasible`,
    // which lists the satisfying value tuples (x, y, z indices).
    void check(FpPropagationEngine &eng, const FpRuleInstance &inst, const std::vector<const Term *> &terms,
               const std::vector<const Universe *> &universes, const std::vector<std::pair<int, int>> &ivs,
               const std::vector<std::vector<int>> &feasible, const std::string &what)
    {
        // The lists are parallel, and the loops run to terms.size(). The universes and the
        // feasible tuples may be longer than that: a unary literal passes pairs, and the table
        // test passes three universes for two terms. The extra entries are not read.
        FpDomainMap map;
        for (size_t k = 0; k < terms.size(); ++k) set(map, terms[k], *universes[k], ivs[k]);
        const Term *target = eng.apply_rule(map, inst);
        // Null means the rule narrowed nothing, which cannot cut off a solution. So this function
        // tests soundness and not strength: a rule that never fires would pass here, and the exact
        // outcomes are pinned by the RulesTable rows.
        if (!target) return;
        size_t k = 0;
        while (k < terms.size() && terms[k] != target) ++k;
        // The position of the target in terms is also its column in the feasible tuples and its
        // index in universes. A target that is not among the terms has no column to check against.
        ASSERT_LT(k, terms.size()) << what << ": rule narrowed a term it does not own";
        const FpVarDomain &d = eng.changed_domains.at(target);
        const Universe &u = *universes[k];
        std::ostringstream intervals;
        for (size_t j = 0; j < terms.size(); ++j)
            intervals << " [" << universes[j]->values[size_t(ivs[j].first)].to_string() << ", "
                      << universes[j]->values[size_t(ivs[j].second)].to_string() << "]";
        // An emptied target needs no case of its own. When its bounds are crossed, say lower +inf
        // and upper -inf, no value passes both comparisons, so the first feasible tuple fails the
        // assertion, and with no feasible tuple the loop has nothing to object to.
        for (const std::vector<int> &t : feasible) {
            const IEEEFloat &v = u.values[size_t(t[k])];
            ASSERT_TRUE(same_or_less(d.lower(), v) && same_or_less(v, d.upper()))
                << what << " over" << intervals.str() << " cuts off " << v.to_string() << " (narrowed to ["
                << d.lower().to_string() << ", " << d.upper().to_string() << "])";
        }
    }

    // Tests each rule of one literal over fresh random intervals for x and y. The caller's holds
    // must already include the literal's negation, since lit is used here just to fetch the rules
    // and to label failures.
    void run_literal(TLit lit, const std::function<bool(const IEEEFloat &, const IEEEFloat &)> &holds,
                     bool unary, int rounds)
    {
        FpPropagationEngine eng(tm, true);
        for (const FpRuleInstance &inst : eng.literal_rules(lit)) {
            for (int round = 0; round < rounds; ++round) {
                const auto ix = random_interval(U), iy = random_interval(U);
                std::vector<std::vector<int>> feasible;
                // For a unary atom the inner loop runs once with b = 0, which is the NaN; the
                // predicate ignores that operand. The tuple {a, 0} is still a pair, of which check
                // reads column 0.
                for (int a = ix.first; a <= ix.second; ++a)
                    for (int b = unary ? 0 : iy.first; b <= (unary ? 0 : iy.second); ++b)
                        if (holds(U.values[size_t(a)], U.values[size_t(b)])) feasible.push_back({a, b});
                if (unary)
                    check(eng, inst, {x}, {&U}, {ix}, feasible, term_to_string(tlit_atom(lit)));
                else
                    check(eng, inst, {x, y}, {&U, &U}, {ix, iy}, feasible,
                          std::string(tlit_negated(lit) ? "not " : "") + term_to_string(tlit_atom(lit)));
                // A failed ASSERT inside check returns from check alone. Without this test the
                // loops would carry on and repeat the failure for the remaining rounds.
                if (HasFatalFailure()) return;
            }
        }
    }

    // z = x op y under the modes the rounding term allows.
    void run_operator(const Term *app, int o, const std::vector<unsigned> &modes, int rounds)
    {
        FpPropagationEngine eng(tm, true);
        const int n = U.size();
        for (const FpRuleInstance &inst : eng.operator_rules(app)) {
            for (int round = 0; round < rounds; ++round) {
                const auto ix = random_interval(U), iy = random_interval(U), iz = random_interval(U);
                std::vector<std::vector<int>> feasible;
                for (int a = ix.first; a <= ix.second; ++a)
                    for (int b = iy.first; b <= iy.second; ++b)
                        for (unsigned mode : modes) {
                            const int c = table[o][mode][size_t(a * n + b)];
                            // Tuples whose result falls outside z's interval are no solutions. For
                            // 1 + 2 the result is 3, so with z in [5, 5] the pair adds nothing,
                            // and a rule may then empty its target if no other pair fits.
                            if (c >= iz.first && c <= iz.second) {
                                feasible.push_back({a, b, c});
                                break;
                            }
                        }
                check(eng, inst, {x, y, app}, {&U, &U, &U}, {ix, iy, iz}, feasible, term_to_string(app));
                if (HasFatalFailure()) return;
            }
        }
    }

    // z = x op x: the satisfying tuples are (x, z) with one value of x.
    void run_same_operand(const Term *app, int o, const std::vector<unsigned> &modes, int rounds)
    {
        FpPropagationEngine eng(tm, true);
        const int n = U.size();
        for (const FpRuleInstance &inst : eng.operator_rules(app)) {
            for (int round = 0; round < rounds; ++round) {
                const auto ix = random_interval(U), iz = random_interval(U);
                std::vector<std::vector<int>> feasible;
                for (int a = ix.first; a <= ix.second; ++a)
                    for (unsigned mode : modes) {
                        // Reads the diagonal of the table, where left and right operand have the
                        // same index.
                        const int c = table[o][mode][size_t(a * n + a)];
                        if (c >= iz.first && c <= iz.second) feasible.push_back({a, c});
                    }
                check(eng, inst, {x, app}, {&U, &U}, {ix, iz}, feasible, term_to_string(app));
                if (HasFatalFailure()) return;
            }
        }
    }
};

TEST_F(RulesExhaustive, ComparisonsAndEqualities)
{
    const auto lt = [](const IEEEFloat &a, const IEEEFloat &b) { return a < b; };
    const auto le = [](const IEEEFloat &a, const IEEEFloat &b) { return a <= b; };
    // The two equalities need separate predicates. fp.eq holds between -0 and +0, whereas
    // same_value keeps the zeros apart and holds for NaN with itself, as the Universe constructor
    // relies on.
    const auto fpeq = [](const IEEEFloat &a, const IEEEFloat &b) { return a.compare(b) == 0; };
    const auto eq = [](const IEEEFloat &a, const IEEEFloat &b) { return same_value(a, b); };
    struct Case {
        const Term *atom;
        std::function<bool(const IEEEFloat &, const IEEEFloat &)> holds;
    } cases[] = {{tm.make_fp_lt(x, y), lt}, {tm.make_fp_le(x, y), le}, {tm.make_fp_equal(x, y), fpeq},
                 {tm.make_equal(x, y), eq}};
    for (const Case &c : cases)
        for (bool neg : {false, true}) {
            // Comparing with neg flips the truth value for the negated literal. Swapping the
            // relation instead would be wrong for NaN: "not x < y" holds when x is NaN, but y <= x
            // does not.
            auto holds = [&](const IEEEFloat &a, const IEEEFloat &b) { return c.holds(a, b) != neg; };
            run_literal(make_tlit(c.atom, neg), holds, false, 1500);
            if (HasFatalFailure()) return;
        }
}

TEST_F(RulesExhaustive, Classifications)
{
    struct Case {
        const Term *atom;
        bool (*holds)(const IEEEFloat &);
    } cases[] = {{tm.make_fp_isnan(x), [](const IEEEFloat &v) { return v.is_nan(); }},
                 {tm.make_fp_isinf(x), [](const IEEEFloat &v) { return v.is_inf(); }},
                 {tm.make_fp_iszero(x), [](const IEEEFloat &v) { return v.is_zero(); }},
                 {tm.make_fp_issubnormal(x), [](const IEEEFloat &v) { return v.is_subnormal(); }}};
    for (const Case &c : cases)
        for (bool neg : {false, true}) {
            // The second operand is ignored, in step with the unary flag passed to run_literal
            // below.
            auto holds = [&](const IEEEFloat &a, const IEEEFloat &) { return c.holds(a) != neg; };
            run_literal(make_tlit(c.atom, neg), holds, true, 1500);
            if (HasFatalFailure()) return;
        }
}

TEST_F(RulesExhaustive, ArithmeticUnknownAndKnownRounding)
{
    // The order is tied to the mode numbers of the tables: entry k for k >= 1 is mode k - 1, so
    // nearest-even is 0, toward zero 1, toward +inf 2 and toward -inf 3. Entry 0 is the rounding
    // variable, which is paired with all four.
    const Term *modes[] = {r, tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf()};
    for (int k = 0; k < 5; ++k) {
        const std::vector<unsigned> allowed = k == 0 ? std::vector<unsigned>{0, 1, 2, 3} : std::vector<unsigned>{unsigned(k - 1)};
        // The order add, sub, mul, div must match the first index of the tables, because the loop
        // below uses the position as the operation number. The same holds for the list with equal
        // operands.
        const Term *apps[] = {tm.make_fp_add(modes[k], x, y), tm.make_fp_sub(modes[k], x, y),
                              tm.make_fp_mul(modes[k], x, y), tm.make_fp_div(modes[k], x, y)};
        // x - x, x * x and x / x narrow their results beyond the corners of
        // x's interval (a zero or a NaN, not negative, one or a NaN)
        const Term *same[] = {tm.make_fp_add(modes[k], x, x), tm.make_fp_sub(modes[k], x, x),
                              tm.make_fp_mul(modes[k], x, x), tm.make_fp_div(modes[k], x, x)};
        for (int o = 0; o < 4; ++o) {
            run_operator(apps[o], o, allowed, 700);
            if (HasFatalFailure()) return;
            run_same_operand(same[o], o, allowed, 1500);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(RulesExhaustive, NegationAndConversions)
{
    // negation: z = -x, the y slot unused
    const Term *neg = tm.make_fp_neg(x);
    FpPropagationEngine eng(tm, true);
    for (const FpRuleInstance &inst : eng.operator_rules(neg))
        for (int round = 0; round < 1500; ++round) {
            const auto ix = random_interval(U), iz = random_interval(U);
            std::vector<std::vector<int>> feasible;
            for (int a = ix.first; a <= ix.second; ++a) {
                IEEEFloat v = U.values[size_t(a)];
                v.negate();
                // Negation needs no table and no rounding mode. It reverses the order of the
                // non-NaN values, so x in [1, 2] gives a result in [-2, -1], with the ends
                // exchanged.
                const int c = U.index(v);
                if (c >= iz.first && c <= iz.second) feasible.push_back({a, c});
            }
            check(eng, inst, {x, neg}, {&U, &U}, {ix, iz}, feasible, "fp.neg");
            ASSERT_FALSE(HasFatalFailure());
        }
    // conversions both ways between FP(3, 2) and FP(4, 3)
    const Type *TW = tm.make_fp_type(4, 3);
    const Term *xw = var("xw", TW);
    const Term *rms[] = {r, tm.make_fprounding_even(), tm.make_fprounding_plus_inf()};
    for (int k = 0; k < 3; ++k) {
        const std::vector<unsigned> allowed = k == 0 ? std::vector<unsigned>{0, 1, 2, 3}
                                              : std::vector<unsigned>{k == 1 ? 0u : 2u};
        // One direction of the cast. The format e, m has to be that of the universe in to, or
        // index would not find the converted values.
        struct Dir {
            const Term *src;
            const Universe *from, *to;
            uint64_t e, m;
        } dirs[] = {{x, &U, &W, 4, 3}, {xw, &W, &U, E, M}};
        // Widening is exact, since FP(4, 3) holds each value of FP(3, 2), so there the modes
        // agree. Narrowing rounds and can overflow: 15 lies halfway between 14 and 16, so
        // nearest-even gives +inf while toward zero gives 14.
        for (const Dir &d : dirs) {
            const Term *cast = tm.make_fp_cast(d.e, d.m, rms[k], d.src);
            for (const FpRuleInstance &inst : eng.operator_rules(cast))
                for (int round = 0; round < 800; ++round) {
                    const auto ix = random_interval(*d.from), iz = random_interval(*d.to);
                    std::vector<std::vector<int>> feasible;
                    for (int a = ix.first; a <= ix.second; ++a)
                        for (unsigned mode : allowed) {
                            IEEEFloat v = d.from->values[size_t(a)];
                            // convert rounds by the mode the value carries, so the mode goes on
                            // the copy first, as for the arithmetic tables.
                            v.set_rounding_mode(mode);
                            v.convert(d.e, d.m);
                            v.set_rounding_mode(0);
                            const int c = d.to->index(v);
                            if (c >= iz.first && c <= iz.second) {
                                feasible.push_back({a, c});
                                break;
                            }
                        }
                    check(eng, inst, {d.src, cast}, {d.from, d.to}, {ix, iz}, feasible, term_to_string(cast));
                    ASSERT_FALSE(HasFatalFailure());
                }
        }
    }
}


// The edge cases of the rules as a table: each row runs one rule over given
// intervals, states the expected outcome ("none": nothing narrowed,
// "empty": the target emptied, or the target's new interval), and is
// checked for soundness by exhaustive evaluation like the random cases.
class RulesTable : public RulesExhaustive {
protected:
    // "nan", "+inf", "-inf", "+0", "-0", "s"/"-s" (smallest subnormal),
    // "S" (largest subnormal), "Nm" (smallest normal), "M" (largest finite),
    // or a decimal number
    IEEEFloat value(const std::string &t)
    {
        // NaN, the infinities and the zeros return early, with the sign read from the first
        // character. The remaining names and the numbers are built without their sign and negated
        // at the end, which is how "-s" and "-4" work.
        if (t == "nan") return fp_nan(E, M);
        if (t == "+inf" || t == "-inf") return fp_inf(E, M, t[0] == '-');
        if (t == "+0" || t == "-0") return fp_zero(E, M, t[0] == '-');
        const bool neg = t[0] == '-';
        const std::string u = neg ? t.substr(1) : t;
        IEEEFloat v;
        if (u == "s") {
            v = fp_zero(E, M, false);
            // One step up from +0 gives the smallest subnormal, 1/16. In the same way the smallest
            // normal, 1/4, is reached below by one step up from the largest subnormal, 3/16.
            v.next_value(true);
        } else if (u == "S") {
            v = max_subnormal(E, M);
        } else if (u == "Nm") {
            v = max_subnormal(E, M);
            v.step(true);
        } else if (u == "M") {
            v = largest_finite(E, M);
        } else {
            // The rows use whole numbers from 1 to 5, which FP(3, 2) holds exactly (5 is 1.25 *
            // 4), so an expected bound is the number as written and no rounding enters it.
            v = IEEEFloat(Number(mpq_class(std::stod(u))), E, M, 0);
        }
        if (neg) v.negate();
        return v;
    }
    std::pair<int, int> iv(const std::string &lo, const std::string &hi) { return {U.index(value(lo)), U.index(value(hi))}; }
};

TEST_F(RulesTable, EdgeCases)
{
    const Term *rne = tm.make_fprounding_even();
    using Holds = std::function<bool(const IEEEFloat &, const IEEEFloat &, const IEEEFloat &)>;
    const Holds le = [](auto &a, auto &b, auto &) { return a <= b; };
    const Holds lt = [](auto &a, auto &b, auto &) { return a < b; };
    const Holds not_lt = [](auto &a, auto &b, auto &) { return !(a < b); };
    const Holds neq = [](auto &a, auto &b, auto &) { return !same_value(a, b); };
    const Holds not_fpeq = [](auto &a, auto &b, auto &) { return a.compare(b) != 0; };
    const Holds isinf = [](auto &a, auto &, auto &) { return a.is_inf(); };
    const Holds iszero = [](auto &a, auto &, auto &) { return a.is_zero(); };
    const Holds not_issub = [](auto &a, auto &, auto &) { return !a.is_subnormal(); };
    // Builds the relation "c is a op b" from the tables. With any_mode it holds if some mode gives
    // c, which suits the rounding variable; otherwise mode 0 alone counts, which suits the
    // nearest-even term. The returned function captures o and any_mode by value because it
    // outlives this call.
    auto op = [&](int o, bool any_mode) {
        return Holds([this, o, any_mode](const IEEEFloat &a, const IEEEFloat &b, const IEEEFloat &c) {
            const int n = U.size();
            for (unsigned mode = 0; mode < 4; ++mode) {
                if (!any_mode && mode != 0) continue;
                if (table[o][mode][size_t(U.index(a) * n + U.index(b))] == U.index(c)) return true;
            }
            return false;
        });
    };
    const Holds negation = [](auto &a, auto &, auto &c) {
        IEEEFloat v = a;
        v.negate();
        return same_value(v, c);
    };
    // Holds the rules by value together with the position of the one to run. For the comparisons,
    // rule 0 narrows x and rule 1 narrows y; for the binary operators, rule 0 narrows the result
    // and rule 1 narrows x. A change in the order the engine lists its rules therefore changes
    // what a row tests.
    struct Row {
        const char *what;
        std::vector<FpRuleInstance> rules;
        size_t rule;
        Holds holds;
        const Term *z; // the application, or null for a literal
        std::vector<std::string> x, y, zi;
        std::string expect; // "none", "empty" or "lo hi"
    };
    FpPropagationEngine eng(tm, true);
    // NaN is the lowest value in the order, so this pair covers the whole universe.
    const std::vector<std::string> any{"nan", "+inf"};
    const Term *add = tm.make_fp_add(r, x, y), *add_rne = tm.make_fp_add(rne, x, y);
    const Term *mul = tm.make_fp_mul(r, x, y), *div = tm.make_fp_div(r, x, y), *neg = tm.make_fp_neg(x);
    // Examples of how the expectations arise. With x < y and y at most +0, both zeros leave x, as
    // neither is less than +0, and -s remains as the top. For "not x < y" with y in [1, 2], x may
    // be NaN or large; NaN is the lowest end, so one interval cannot drop the values between and
    // nothing is narrowed. The isInfinite row writes its empty result as crossed ends, +inf above
    // -inf. A unary row gives y a single value, which keeps the enumeration over y to one pass.
    const std::vector<Row> rows = {
        {"x <= y, y NaN: x emptied", eng.literal_rules(make_tlit(tm.make_fp_le(x, y), false)), 0, le, nullptr, any, {"nan", "nan"}, {}, "empty"},
        {"x <= y, x NaN: arg1 does nothing", eng.literal_rules(make_tlit(tm.make_fp_le(x, y), false)), 0, le, nullptr, {"nan", "nan"}, any, {}, "none"},
        {"x <= y, x NaN: arg2 empties y", eng.literal_rules(make_tlit(tm.make_fp_le(x, y), false)), 1, le, nullptr, {"nan", "nan"}, any, {}, "empty"},
        {"x < y, hi(y) = +0", eng.literal_rules(make_tlit(tm.make_fp_lt(x, y), false)), 0, lt, nullptr, any, {"nan", "+0"}, {}, "-inf -s"},
        {"x < y, lo(x) = -0", eng.literal_rules(make_tlit(tm.make_fp_lt(x, y), false)), 1, lt, nullptr, {"-0", "+inf"}, any, {}, "s +inf"},
        {"not x < y, x may be NaN", eng.literal_rules(make_tlit(tm.make_fp_lt(x, y), true)), 0, not_lt, nullptr, any, {"1", "2"}, {}, "none"},
        {"not x = y, y = -0", eng.literal_rules(make_tlit(tm.make_equal(x, y), true)), 0, neq, nullptr, {"-0", "4"}, {"-0", "-0"}, {}, "+0 4"},
        // fp.eq holds between the zeros: both leave x's end
        {"not fp.eq x y, y = -0", eng.literal_rules(make_tlit(tm.make_fp_equal(x, y), true)), 0, not_fpeq, nullptr, {"-0", "4"}, {"-0", "-0"}, {}, "s 4"},
        {"not fp.eq x y, y a zero, x below", eng.literal_rules(make_tlit(tm.make_fp_equal(x, y), true)), 0, not_fpeq, nullptr, {"-4", "+0"}, {"-0", "+0"}, {}, "-4 -s"},
        {"fp.isInfinite x in [1, 5]", eng.literal_rules(make_tlit(tm.make_fp_isinf(x), false)), 0, isinf, nullptr, {"1", "5"}, {"+0", "+0"}, {}, "+inf -inf"},
        {"fp.isZero x, full range", eng.literal_rules(make_tlit(tm.make_fp_iszero(x), false)), 0, iszero, nullptr, any, {"+0", "+0"}, {}, "-0 +0"},
        {"not fp.isSubnormal x in [s, 1]", eng.literal_rules(make_tlit(tm.make_fp_issubnormal(x), true)), 0, not_issub, nullptr, {"s", "1"}, {"+0", "+0"}, {}, "Nm 1"},
        {"+inf + -inf", eng.operator_rules(add), 0, op(0, true), add, {"+inf", "+inf"}, {"-inf", "-inf"}, any, "nan nan"},
        {"+inf + [1, 2]", eng.operator_rules(add), 0, op(0, true), add, {"+inf", "+inf"}, {"1", "2"}, any, "+inf +inf"},
        {"+inf * [-0, +0]", eng.operator_rules(mul), 0, op(2, true), mul, {"+inf", "+inf"}, {"-0", "+0"}, any, "nan nan"},
        {"+inf * [-3, -2]", eng.operator_rules(mul), 0, op(2, true), mul, {"+inf", "+inf"}, {"-3", "-2"}, any, "-inf -inf"},
        {"3 * -0", eng.operator_rules(mul), 0, op(2, true), mul, {"3", "3"}, {"-0", "-0"}, any, "-0 -0"},
        // an undefined corner (inf * 0, inf / inf) still bounds nothing from
        // above: x = 1 gives +0
        {"[-1, +inf] * +0", eng.operator_rules(mul), 0, op(2, true), mul, {"-1", "+inf"}, {"+0", "+0"}, any, "none"},
        {"[-1, +inf] / +inf", eng.operator_rules(div), 0, op(3, true), div, {"-1", "+inf"}, {"+inf", "+inf"}, any, "none"},
        {"[-inf, 1] * -0", eng.operator_rules(mul), 0, op(2, true), mul, {"-inf", "1"}, {"-0", "-0"}, any, "none"},
        {"+0 / +0", eng.operator_rules(div), 0, op(3, true), div, {"+0", "+0"}, {"+0", "+0"}, any, "nan nan"},
        {"[1, 2] / +0", eng.operator_rules(div), 0, op(3, true), div, {"1", "2"}, {"+0", "+0"}, any, "+inf +inf"},
        {"[1, 2] + [1, 2], mode unknown", eng.operator_rules(add), 0, op(0, true), add, {"1", "2"}, {"1", "2"}, any, "2 4"},
        {"1 + 2 to nearest", eng.operator_rules(add_rne), 0, op(0, false), add_rne, {"1", "1"}, {"2", "2"}, any, "3 3"},
        {"inverse over singles against z", eng.operator_rules(add_rne), 1, op(0, false), add_rne, {"1", "1"}, {"2", "2"}, {"5", "5"}, "empty"},
        {"x from +0 = x + 1", eng.operator_rules(add), 1, op(0, true), add, any, {"1", "1"}, {"+0", "+0"}, "-1 -1"},
        {"x from z = x * y, y may be zero", eng.operator_rules(mul), 1, op(2, true), mul, any, {"-1", "1"}, {"1", "2"}, "none"},
        {"-x, x may be NaN", eng.operator_rules(neg), 0, negation, neg, any, {"+0", "+0"}, any, "none"},
        {"-x, x in [1, 2]", eng.operator_rules(neg), 0, negation, neg, {"1", "2"}, {"+0", "+0"}, any, "-2 -1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The checked access throws if the engine lists fewer rules than the row expects, instead
        // of reading past the end.
        const FpRuleInstance &inst = row.rules.at(row.rule);
        std::vector<const Term *> terms{x, y};
        std::vector<std::pair<int, int>> ivs{iv(row.x[0], row.x[1]), iv(row.y[0], row.y[1])};
        // A literal has no result term, so its row leaves zi empty, and zi may be read just when z
        // is set.
        if (row.z) terms.push_back(row.z), ivs.push_back(iv(row.zi[0], row.zi[1]));
        FpDomainMap map;
        for (size_t k = 0; k < terms.size(); ++k) set(map, terms[k], U, ivs[k]);
        const Term *target = eng.apply_rule(map, inst);
        if (row.expect == "none") {
            EXPECT_EQ(target, nullptr);
        } else {
            // This has to be fatal, since the next line looks up the domain changed for this
            // target.
            ASSERT_NE(target, nullptr);
            const FpVarDomain &d = eng.changed_domains.at(target);
            if (row.expect == "empty") {
                EXPECT_TRUE(d.is_empty());
            } else {
                // The bounds are split at the first space, so neither bound may contain one. They
                // are compared by same_value, which makes "-0 +0" and "+0 +0" different outcomes.
                const size_t sp = row.expect.find(' ');
                EXPECT_TRUE(same_value(d.lower(), value(row.expect.substr(0, sp)))) << d.lower().to_string();
                EXPECT_TRUE(same_value(d.upper(), value(row.expect.substr(sp + 1)))) << d.upper().to_string();
            }
        }
        std::vector<std::vector<int>> feasible;
        const auto &[x0, x1] = ivs[0];
        const auto &[y0, y1] = ivs[1];
        // Takes all triples within the row's intervals. For a literal the innermost loop runs once
        // with c = 0, and the predicate ignores that operand.
        for (int a = x0; a <= x1; ++a)
            for (int b = y0; b <= y1; ++b)
                for (int c = row.z ? ivs[2].first : 0; c <= (row.z ? ivs[2].second : 0); ++c)
                    if (row.holds(U.values[size_t(a)], U.values[size_t(b)], U.values[size_t(c)]))
                        feasible.push_back({a, b, c});
        // Runs the same rule a second time, on a new map with the same intervals, to test
        // soundness apart from the stated outcome. An expectation that is too narrow would thus
        // still be caught here if the rule agreed with it.
        check(eng, inst, terms, {&U, &U, &U}, ivs, feasible, row.what);
    }
}

} // namespace
} // namespace drev::fp
