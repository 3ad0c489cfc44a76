// Random bit-vector formulas at width 8, built once without and once with
// simplification; z3 proves the two forms equivalent.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "eval_util.h"
#include "z3_util.h"

using namespace drev;
using drev::test::SimplFixture;

namespace {

// Builds random formulas over words of W bits. W must match the width of the variables in vars and
// be at least 8, since term cuts up to seven bits off a word and picks bit positions up to 7.
struct RandomBv : ::testing::Test, SimplFixture {
    std::vector<const Term *> vars;
    std::vector<const Term *> conds;
    std::mt19937 rng;
    uint64_t W = 8;

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    const Term *leaf()
    {
        if (pick(2)) {
            return vars[pick(static_cast<int>(vars.size()))];
        }
        Number top = Number::pow2(W - 1), all = Number::pow2(W) - 1;
        // The special values sit where carries and signs change. At width 8 the last four are 127,
        // 128, 255 and 254; two of three numerals come from this list, the rest from 0 to 255 at
        // any width.
        const Number special[] = {0, 1, 2, 3, 7, 8, top - 1, top, all, all - 1};
        Number v = pick(3) ? special[pick(10)] : Number(pick(256));
        return tm.make_bv_number(v, W);
    }

    // The result has width W in each case. Cases that cut bits off put the same number back, so
    // that any two results can be operands of one operator.
    const Term *term(int depth)
    {
        if (depth == 0) {
            return leaf();
        }
        using Bin = const Term *(TermManager::*)(const Term *, const Term *);
        static const Bin bins[] = {&TermManager::make_bv_add,  &TermManager::make_bv_sub,  &TermManager::make_bv_mul,
                                   &TermManager::make_bv_udiv, &TermManager::make_bv_sdiv, &TermManager::make_bv_urem,
                                   &TermManager::make_bv_srem, &TermManager::make_bv_and,  &TermManager::make_bv_or,
                                   &TermManager::make_bv_xor,  &TermManager::make_bv_lshl, &TermManager::make_bv_lshr,
                                   &TermManager::make_bv_ashr};
        switch (pick(10)) {
        case 0: return leaf();
        case 1:
        case 2:
        case 3: {
            // The bound has to equal the number of entries in the table; a larger one would read
            // past its end, a smaller one would leave operators untested.
            Bin op = bins[pick(13)];
            const Term *a = term(depth - 1), *b = term(depth - 1);
            return (tm.*op)(a, b);
        }
        case 4: return pick(2) ? tm.make_bv_neg(term(depth - 1)) : tm.make_bv_not(term(depth - 1));
        case 5: {
            // Amounts up to 19 go past a width of 8, so rotations by more than a full turn are
            // covered: 19 acts like 3.
            uint64_t n = static_cast<uint64_t>(pick(20));
            return pick(2) ? tm.make_bv_rotate_left(n, term(depth - 1)) : tm.make_bv_rotate_right(n, term(depth - 1));
        }
        case 6: {
            uint64_t k = static_cast<uint64_t>(pick(8));
            // Drops the top k bits and fills them in again. With W = 8 and k = 3, bits 4 to 0 are
            // extended by 3; for k = 0 there is nothing to extend.
            const Term *e = tm.make_bv_extract(W - 1 - k, 0, term(depth - 1));
            return k == 0 ? e : (pick(2) ? tm.make_bv_zero_extend(k, e) : tm.make_bv_sign_extend(k, e));
        }
        case 7: {
            // k is at least 1 and below W, so neither half of the split is empty. The high part
            // has W - k bits and the low part k.
            uint64_t k = static_cast<uint64_t>(pick(7)) + 1;
            const Term *hi = tm.make_bv_extract(W - 1, k, term(depth - 1));
            const Term *lo = tm.make_bv_extract(k - 1, 0, term(depth - 1));
            return tm.make_bv_concat(hi, lo);
        }
        case 8: {
            const Term *c = formula(depth - 1), *a = term(depth - 1), *b = term(depth - 1);
            return tm.make_term_ite(c, a, b);
        }
        default: {
            uint64_t k = static_cast<uint64_t>(pick(8));
            uint64_t l = static_cast<uint64_t>(pick(static_cast<int>(k) + 1));
            const Term *e = tm.make_bv_extract(k, l, term(depth - 1));
            // The slice from k down to l has k - l + 1 bits. For k = 5 and l = 2 that is 4,
            // leaving 4 zero bits to add at width 8.
            return tm.make_bv_zero_extend(W - (k - l + 1), e);
        }
        }
    }

    const Term *formula(int depth)
    {
        using Cmp = const Term *(TermManager::*)(const Term *, const Term *);
        static const Cmp cmps[] = {&TermManager::make_equal, &TermManager::make_bv_ult, &TermManager::make_bv_ule,
                                   &TermManager::make_bv_slt, &TermManager::make_bv_sle};
        // At depth 0 only a comparison of two leaves is possible. Elsewhere comparisons take two
        // cases of five, and their operands keep the full depth, since term lowers it before it
        // asks for a formula again.
        switch (depth > 0 ? pick(5) : 0) {
        case 0:
        case 1: {
            Cmp op = cmps[pick(5)];
            const Term *a = term(depth), *b = term(depth);
            return (tm.*op)(a, b);
        }
        case 2: return tm.make_not(formula(depth - 1));
        case 3: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_and(a, b);
        }
        default: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_or(a, b);
        }
        }
    }
};

// Writes a term as SMT-LIB text, arguments first and then the operator around them, for example
// (bvadd a8 (_ bv1 8)).
std::string smt2(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (s == tm.get_true_symbol()) return "true";
    if (s == tm.get_false_symbol()) return "false";
    uint64_t w = 0;
    // For a Boolean term w is of no use; it is read only for numerals, which SMT-LIB writes with
    // their width.
    tm.is_bv_type(t->get_type(), &w);
    Number n;
    if (tm.get_number(s, &n)) {
        return "(_ bv" + n.to_str() + " " + std::to_string(w) + ")";
    }
    if (t->get_arity() == 0) return s->name;
    std::string args;
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        // The space in front of each argument separates it from the operator, which is put before
        // the whole string at the end.
        args += " " + smt2(tm, t->get_arg(i));
    }
    uint64_t p1 = 0, p2 = 0, p3 = 0;
    std::string op;
    switch (tm.symbol_tag(s)) {
    case SymbolTag::NOT: op = "not"; break;
    case SymbolTag::AND: op = "and"; break;
    case SymbolTag::OR: op = "or"; break;
    case SymbolTag::IFF:
    case SymbolTag::EQ: op = "="; break;
    case SymbolTag::ITE: op = "ite"; break;
    case SymbolTag::BV_NOT: op = "bvnot"; break;
    case SymbolTag::BV_NEG: op = "bvneg"; break;
    case SymbolTag::BV_AND: op = "bvand"; break;
    case SymbolTag::BV_OR: op = "bvor"; break;
    case SymbolTag::BV_XOR: op = "bvxor"; break;
    case SymbolTag::BV_ADD: op = "bvadd"; break;
    case SymbolTag::BV_SUB: op = "bvsub"; break;
    case SymbolTag::BV_MUL: op = "bvmul"; break;
    case SymbolTag::BV_UDIV: op = "bvudiv"; break;
    case SymbolTag::BV_SDIV: op = "bvsdiv"; break;
    case SymbolTag::BV_UREM: op = "bvurem"; break;
    case SymbolTag::BV_SREM: op = "bvsrem"; break;
    // SMT-LIB calls the left shift bvshl, without the second l that the tag has.
    case SymbolTag::BV_LSHL: op = "bvshl"; break;
    case SymbolTag::BV_LSHR: op = "bvlshr"; break;
    case SymbolTag::BV_ASHR: op = "bvashr"; break;
    case SymbolTag::BV_ULT: op = "bvult"; break;
    case SymbolTag::BV_ULE: op = "bvule"; break;
    case SymbolTag::BV_SLT: op = "bvslt"; break;
    case SymbolTag::BV_SLE: op = "bvsle"; break;
    case SymbolTag::BV_COMP: op = "bvcomp"; break;
    case SymbolTag::BV_CONCAT: op = "concat"; break;
    case SymbolTag::BV_EXTRACT:
        // p1 is printed first, as the high bit, and p2 second, as the low bit, in the order
        // SMT-LIB expects.
        tm.is_bv_extract(s, &p1, &p2, &p3);
        op = "(_ extract " + std::to_string(p1) + " " + std::to_string(p2) + ")";
        break;
    case SymbolTag::BV_ZEXT:
        // SMT-LIB counts the bits that are added, not the final width, so p1 alone goes into the
        // text. The same holds for the sign extension below.
        tm.is_bv_zext(s, &p1, &p2);
        op = "(_ zero_extend " + std::to_string(p1) + ")";
        break;
    case SymbolTag::BV_SEXT:
        tm.is_bv_sext(s, &p1, &p2);
        op = "(_ sign_extend " + std::to_string(p1) + ")";
        break;
    case SymbolTag::BV_ROL:
        tm.is_bv_rol(s, &p1, &p2);
        op = "(_ rotate_left " + std::to_string(p1) + ")";
        break;
    case SymbolTag::BV_ROR:
        tm.is_bv_ror(s, &p1, &p2);
        op = "(_ rotate_right " + std::to_string(p1) + ")";
        break;
    default: throw std::logic_error("no SMT-LIB text for " + tm.term_to_string(t));
    }
    return "(" + op + args + ")";
}

// Call this once per fixture: the variables are appended to fx.vars, and a second width would mix
// words of different sizes in one operator.
void check_width(RandomBv &fx, uint64_t w, int count)
{
    fx.W = w;
    std::string sort = "(_ BitVec " + std::to_string(w) + ")";
    std::ostringstream decls;
    decls << "(set-logic QF_BV)\n";
    for (const char *n : {"a", "b", "c"}) {
        // The width is part of the name, as in a8 or b70, and the same string goes into the term
        // and its declaration.
        std::string name = std::string(n) + std::to_string(w);
        fx.vars.push_back(fx.var(name, fx.tm.make_bv_type(w)));
        decls << "(declare-fun " << name << " () " << sort << ")\n";
    }
    drev::test::expect_equivalent_for_z3(fx, decls.str(), count, 1, 3,
                                         [&](const Term *t) { return smt2(fx.tm, t); });
}

TEST_F(RandomBv, SimplifiedFormulasAreEquivalentForZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    check_width(*this, 8, 400);
}

// Values above 64 bits take the arbitrary-precision paths of the folds.
TEST_F(RandomBv, WideFormulasAreEquivalentForZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    // At width 70 the numerals near the sign bit and the all-ones value no longer fit a machine
    // word. The formulas are fewer than at width 8.
    check_width(*this, 70, 80);
}

// Sums and multiples by numerals of few variables, so that multiples of one
// term meet in a sum at every depth, before and after simplification.
struct RandomSums : ::testing::Test, SimplFixture {
    std::vector<const Term *> vars;
    std::mt19937 rng;
    uint64_t W = 8;

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    const Term *numeral()
    {
        // Most of these meet at wraparound: 255 is -1 at width 8, 128 + 128 is 0, and 1 + 255
        // makes two multiples of the same term cancel.
        const long special[] = {0, 1, 2, 3, 127, 128, 254, 255};
        return tm.make_bv_number(Number(pick(2) ? special[pick(8)] : pick(256)), W);
    }

    const Term *term(int depth)
    {
        if (depth == 0 || pick(5) == 0) {
            // Three of four leaves are variables, which keeps sums rich in repeated terms instead
            // of folding into plain numerals.
            return pick(4) ? vars[pick(static_cast<int>(vars.size()))] : numeral();
        }
        // Half of the draws are additions; the negation and the subtraction supply the multiples
        // that cancel against them.
        switch (pick(6)) {
        case 0:
        case 1:
        case 2: {
            const Term *a = term(depth - 1), *b = term(depth - 1);
            return tm.make_bv_add(a, b);
        }
        case 3: {
            const Term *c = numeral(), *a = term(depth - 1);
            // The numeral stands on either side, so gathering must recognise the multiple in both
            // orders.
            return pick(2) ? tm.make_bv_mul(c, a) : tm.make_bv_mul(a, c);
        }
        case 4: return tm.make_bv_neg(term(depth - 1));
        default: {
            const Term *a = term(depth - 1), *b = term(depth - 1);
            return tm.make_bv_sub(a, b);
        }
        }
    }

    const Term *formula(int depth)
    {
        const Term *a = term(depth), *b = term(depth);
        return pick(2) ? tm.make_equal(a, b) : tm.make_bv_ult(a, b);
    }
};

TEST_F(RandomSums, GatheredMultiplesAreEquivalentForZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    std::ostringstream decls;
    decls << "(set-logic QF_BV)\n";
    for (const char *n : {"p", "q"}) {
        // Two variables are enough for the same one to meet itself often. The declaration spells
        // out width 8, so it has to change together with W.
        vars.push_back(var(n, tm.make_bv_type(W)));
        decls << "(declare-fun " << n << " () (_ BitVec 8))\n";
    }
    drev::test::expect_equivalent_for_z3(*this, decls.str(), 300, 1, 5, [&](const Term *t) { return smt2(tm, t); });
}

// A term added n times to a word is one multiple of it, and its multiples
// vanish at 2^w: the chain's sum never grows with its length.
TEST_F(RandomSums, ChainOfAdditionsOfOneTermIsOneMultiple)
{
    const Term *x = var("x", tm.make_bv_type(8)), *y = var("y", tm.make_bv_type(8));
    // The lengths surround the wrap at 256: 255 leaves 255*y, 256 leaves x alone, and 1000 leaves
    // 232*y.
    for (int n : {1, 2, 3, 255, 256, 1000}) {
        const Term *left = x, *right = x;
        for (int i = 0; i < n; ++i) {
            left = tm.make_bv_add(left, y);
            // The right chain adds in mirrored order and must still end in the very same term as
            // the left one.
            right = tm.make_bv_add(y, right);
        }
        // A factor of 0 drops y and a factor of 1 leaves plain y without a product, so only the
        // other lengths expect a multiplication: n = 2 gives x + 2*y.
        const Term *expected = n % 256 == 0 ? x
                               : n % 256 == 1 ? tm.make_bv_add(x, y)
                                              : tm.make_bv_add(x, tm.make_bv_mul(bv(n % 256, 8), y));
        EXPECT_EQ(left, expected) << n << ": " << tm.term_to_string(left);
        EXPECT_EQ(right, expected) << n << ": " << tm.term_to_string(right);
    }
}

} // namespace
