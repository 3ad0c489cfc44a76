// The Boolean and arithmetic simplifiers against brute-force evaluation: the
// same random formula is built once without and once with simplification,
// and both are evaluated on every assignment of small values.
#include <gtest/gtest.h>

#include <random>

#include "eval_util.h"

using namespace drev;
using drev::test::Assignment;
using drev::test::Evaluator;
using drev::test::SimplFixture;

namespace {

// Builds random formulas whose shape depends only on the generator's state and the number of
// variables. The vectors of variables must be filled before the first formula, because pick
// divides by their size.
struct RandomArith : ::testing::Test, SimplFixture {
    std::vector<const Term *> ints, reals, bools;
    std::mt19937 rng;

    // Returns 0 to n - 1, and n must be positive.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // With integer set, only Int terms come out. Otherwise Int variables and numerals are mixed in
    // as well, which exercises sums and comparisons across the two types.
    const Term *arith(bool integer, int depth)
    {
        // At depth 0 only the first two cases remain, a variable or a numeral, which ends the
        // recursion.
        int k = pick(depth > 0 ? 7 : 2);
        switch (k) {
        case 0: {
            if (integer || pick(2)) {
                return ints[pick(static_cast<int>(ints.size()))];
            }
            return reals[pick(static_cast<int>(reals.size()))];
        }
        case 1: {
            // n runs from -3 to 3; in the real case half of the numerals are n/2, for example
            // -3/2.
            long n = pick(7) - 3;
            return integer || pick(2) ? num(n) : tm.make_number(Number(n, 2));
        }
        case 2:
        case 3: {
            // The operands are drawn in separate declarators, which C++ evaluates from left to
            // right. As direct call arguments their order would be up to the compiler, and a seed
            // would no longer name one formula.
            const Term *a = arith(integer, depth - 1), *b = arith(integer, depth - 1);
            return tm.make_plus(a, b);
        }
        case 4: {
            // One factor is a numeral, placed on either side, so both argument orders reach the
            // simplifier.
            const Term *a = num(pick(7) - 3), *b = arith(integer, depth - 1);
            return pick(2) ? tm.make_times(a, b) : tm.make_times(b, a);
        }
        case 5: {
            // Integers also get products of two arbitrary terms, which need not be linear. Reals
            // get a floor instead, which brings an Int term into a real context.
            if (integer) {
                const Term *a = arith(true, depth - 1), *b = arith(true, depth - 1);
                return tm.make_times(a, b);
            }
            return tm.make_floor(arith(false, depth - 1));
        }
        default: {
            // The condition is a formula again, so arith and formula call each other; the depth
            // drops here, which keeps that mutual recursion finite.
            const Term *c = formula(depth - 1), *a = arith(integer, depth - 1), *b = arith(integer, depth - 1);
            return tm.make_term_ite(c, a, b);
        }
        }
    }

    const Term *atom(int depth)
    {
        bool integer = pick(3) != 0;
        const Term *a = arith(integer, depth), *b = arith(integer, depth);
        switch (pick(4)) {
        case 0: return tm.make_equal(a, b);
        case 1:
            if (integer) {
                // The modulus is 2, 3 or 4, never 0. Congruence is built for integers only, and a
                // real atom that draws this case becomes an inequality instead.
                return tm.make_int_modular_congruence(Number(pick(3) + 2), a, b);
            }
            [[fallthrough]];
        default: return tm.make_leq(a, b);
        }
    }

    const Term *formula(int depth)
    {
        int k = pick(depth > 0 ? 7 : 2);
        switch (k) {
        case 0: return bools[pick(static_cast<int>(bools.size()))];
        // The depth is passed on undiminished, which is harmless because arith lowers it before it
        // can come back to formula.
        case 1: return atom(depth);
        case 2: return tm.make_not(formula(depth - 1));
        case 3: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_and(a, b);
        }
        case 4: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_or(a, b);
        }
        case 5: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_iff(a, b);
        }
        default: {
            const Term *a = formula(depth - 1);
            // The same subformula appears twice or next to true, so the result is equivalent to
            // false or to a itself. Independent random operands would rarely offer such a
            // simplification.
            return tm.make_and(a, pick(2) ? tm.make_not(a) : tm.get_true_term());
        }
        }
    }
};

TEST_F(RandomArith, SimplifiedFormulasKeepTheirValue)
{
    for (const char *n : {"x", "y", "z"}) {
        ints.push_back(var(n, Int));
    }
    reals.push_back(var("r", Real));
    reals.push_back(var("s", Real));
    bools.push_back(var("p", Bool));
    bools.push_back(var("q", Bool));
    Evaluator ev(tm);
    const long int_vals[] = {-2, -1, 0, 1, 3};
    const Number real_vals[] = {Number(-3, 2), Number(0), Number(1, 3), Number(2)};
    int changed = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        // The generator is seeded again before each build, so both runs make the same draws and
        // differ only in whether simplification is on. A draw that depended on the terms built so
        // far would break this pairing.
        rng.seed(seed);
        tm.set_simplification_enabled(false);
        const Term *raw = formula(4);
        rng.seed(seed);
        tm.set_simplification_enabled(true);
        const Term *simp_f = formula(4);
        // Both terms come from the same manager, so different pointers mean that simplification
        // had an effect.
        changed += raw != simp_f;
        // The values offer 5^3 * 4^2 * 2^2 = 8000 assignments, of which 200 are drawn per formula.
        // They continue the seeded sequence, so a reported seed brings back the failing assignment
        // too.
        for (int k = 0; k < 200; ++k) {
            Assignment a;
            for (const Term *t : ints) a[t].num = Number(int_vals[pick(5)]);
            for (const Term *t : reals) a[t].num = real_vals[pick(4)];
            for (const Term *t : bools) a[t].bits = static_cast<uint64_t>(pick(2));
            ASSERT_EQ(ev.eval(raw, a).bits, ev.eval(simp_f, a).bits)
                << "seed " << seed << "\n" << tm.term_to_string(raw) << "\n" << tm.term_to_string(simp_f);
        }
    }
    // If simplification did nothing, the comparisons above would hold trivially; this bound rules
    // that out.
    EXPECT_GT(changed, 1000);
}

} // namespace

#include <sstream>

#include "z3_util.h"

namespace {

// SMT-LIB text of a Boolean/arithmetic term, for the z3 cross-check.
std::string smt2(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (s == tm.get_true_symbol()) return "true";
    if (s == tm.get_false_symbol()) return "false";
    Number n;
    if (tm.get_number(s, &n)) {
        Number a = n.abs();
        // SMT-LIB literals carry no sign, so the magnitude is printed first and the minus is
        // wrapped around it. -3/2 becomes (- (/ 3.0 2.0)), and 2 is written 2.0 when its type is
        // Real but 2 when it is Int.
        std::string body = a.is_integer() ? a.to_str() + (t->get_type() == tm.get_real_type() ? ".0" : "")
                                          : "(/ " + a.numerator().to_str() + ".0 " + a.denominator().to_str() + ".0)";
        return n.sign() < 0 ? "(- " + body + ")" : body;
    }
    // Variables print under their own names, which must therefore match the declarations sent
    // along with the formula.
    if (t->get_arity() == 0) return s->name;
    auto arg = [&](int i) { return smt2(tm, t->get_arg(i)); };
    switch (tm.symbol_tag(s)) {
    case SymbolTag::NOT: return "(not " + arg(0) + ")";
    case SymbolTag::AND: return "(and " + arg(0) + " " + arg(1) + ")";
    case SymbolTag::OR: return "(or " + arg(0) + " " + arg(1) + ")";
    case SymbolTag::IFF:
    case SymbolTag::EQ: return "(= " + arg(0) + " " + arg(1) + ")";
    case SymbolTag::LEQ: return "(<= " + arg(0) + " " + arg(1) + ")";
    case SymbolTag::PLUS: return "(+ " + arg(0) + " " + arg(1) + ")";
    case SymbolTag::TIMES: return "(* " + arg(0) + " " + arg(1) + ")";
    // to_int rounds toward minus infinity, as a floor does, so negative reals agree as well.
    case SymbolTag::FLOOR: return "(to_int " + arg(0) + ")";
    case SymbolTag::ITE: return "(ite " + arg(0) + " " + arg(1) + " " + arg(2) + ")";
    case SymbolTag::INT_MOD_CONGR: {
        Number m;
        tm.is_int_mod_congr(s, &m);
        // Congruence becomes divisibility of the difference: with m = 3, the arguments 7 and 1
        // give (7 - 1) mod 3 = 0.
        return "(= (mod (- " + arg(0) + " " + arg(1) + ") " + m.to_str() + ") 0)";
    }
    // An operator without a translation stops the test here instead of sending z3 a formula that
    // means something else.
    default: throw std::logic_error("no SMT-LIB text for " + tm.term_to_string(t));
    }
}

TEST_F(RandomArith, SimplifiedFormulasAreEquivalentForZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    // The names appear twice, as terms here and as declarations below, and the two lists must
    // agree in both names and sorts.
    for (const char *n : {"x", "y", "z"}) ints.push_back(var(n, Int));
    reals.push_back(var("r", Real));
    reals.push_back(var("s", Real));
    bools.push_back(var("p", Bool));
    bools.push_back(var("q", Bool));
    std::ostringstream decls;
    decls << "(set-logic ALL)\n";
    for (const char *n : {"x", "y", "z"}) decls << "(declare-fun " << n << " () Int)\n";
    for (const char *n : {"r", "s"}) decls << "(declare-fun " << n << " () Real)\n";
    for (const char *n : {"p", "q"}) decls << "(declare-fun " << n << " () Bool)\n";
    drev::test::expect_equivalent_for_z3(*this, decls.str(), 300, 5001, 4,
                                         [&](const Term *t) { return smt2(tm, t); });
}

} // namespace
