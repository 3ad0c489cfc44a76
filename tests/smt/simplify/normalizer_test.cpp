/*
 * Checks the rewriting of terms from single rules up to whole formulas, along with the number
 * functions under it. Rules are registered in a TermNormalizer, rewrite_root takes one step at the
 * root of a term, and normalize repeats steps through the whole term and remembers the results.
 * Expected and actual terms are compared by pointer, which relies on the term manager giving equal
 * terms the same address. Tests that need a term exactly as written switch simplification off
 * before building it, since the make functions could otherwise fold it at once.
 */
#include <gtest/gtest.h>

#include "eval_util.h"
#include "smt/simplify/bv_numbers.h"

#include <set>
#include <sstream>
#include <functional>
#include <typeinfo>

using namespace drev;
using drev::test::SimplFixture;

namespace {

struct Norm : ::testing::Test, SimplFixture {};

// A rule that rewrites every application of one declared function symbol,
// or reports a match without changing anything.
class TestRule : public TermNormalizer::norm_fun {
public:
    // A null replacement makes a rule that matches but hands back the term itself. The counter
    // belongs to the caller and can be shared by several rules.
    TestRule(const Symbol *from, const Term *to, int *calls) : from_(from), to_(to), calls_(calls) {}
    // The test rules all give this same tag, so it does not separate f from g; apply does that by
    // comparing the symbol.
    SymbolTag root_tag() const override { return SymbolTag::UNKNOWN; }
    bool apply(TermManager &, const Term *t, const Term *&out) override
    {
        // The count goes up before the match is tested, so it measures attempts rather than
        // rewrites. That lets a test see whether rules were consulted at all.
        ++*calls_;
        if (t->get_symbol() != from_) {
            return false;
        }
        out = to_ ? to_ : t;
        return true;
    }
    std::string text() const override { return "test rule"; }

private:
    const Symbol *from_;
    const Term *to_;
    int *calls_;
};

TEST_F(Norm, RuleOrderAndSelfRewrites)
{
    // With simplification on, the terms could be rewritten while they are built, and the rules
    // would have nothing predictable to match.
    tm.set_simplification_enabled(false);
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({Int}, Int));
    const Symbol *g = tm.make_symbol("g", tm.make_function_type({Int}, Int));
    const Term *x = var("x", Int), *y = var("y", Int);
    std::vector<const Term *> a{x};
    const Term *fx = tm.make_term(f, a);
    // The vector is filled again so that the second make_term does not depend on what the first
    // call left in it.
    a = {x};
    const Term *gx = tm.make_term(g, a);
    TermNormalizer n(tm);
    int calls = 0;
    n.add_rule(new TestRule(f, nullptr, &calls)); // matches, changes nothing
    n.add_rule(new TestRule(f, gx, &calls));      // first real rewrite wins
    n.add_rule(new TestRule(f, y, &calls));
    n.add_rule(new TestRule(g, y, &calls));       // then g(x) becomes y
    EXPECT_EQ(n.rewrite_root(x), x);
    // A single step gives g(x), not y. The first rule matched without changing anything and so did
    // not end the search, and the third rule for f was never reached with effect.
    EXPECT_EQ(n.rewrite_root(fx), gx);
    // The whole-formula pass rewrites to the fixpoint; a second pass is
    // answered from the cache.
    const Term *p = tm.make_equal(fx, var("z", Int));
    const Term *r = n.normalize(p);
    // Here the steps are chained: f(x) becomes g(x), which the last rule turns into y.
    EXPECT_EQ(r->get_arg(0), y);
    int before = calls;
    EXPECT_EQ(n.normalize(p), r);
    // An unchanged counter shows that the second pass tried none of the test rules.
    EXPECT_EQ(calls, before);
    // The cache holds the final form for f(x), not the intermediate g(x).
    EXPECT_EQ(n.cache_lookup(fx), y);
}

TEST_F(Norm, CacheSurvivesNoStaleEntriesAfterCollection)
{
    const Term *x = var("x", tm.make_bv_type(8));
    const Term *r = tm.make_bv_sub(x, x);
    EXPECT_EQ(r, bv(0, 8));
    // Only x is handed to the collection, so r must not be used after this line. A result
    // remembered for a dead term could otherwise be returned for a new term at the same address,
    // which the checks on y would expose.
    tm.collect_garbage({x}, {}, {});
    const Term *y = var("y", tm.make_bv_type(8));
    EXPECT_EQ(tm.make_bv_sub(y, y), bv(0, 8));
    EXPECT_EQ(tm.make_bv_neg(tm.make_bv_neg(y)), y);
}

TEST_F(Norm, LongChainsDoNotExhaustTheStack)
{
    // A recursive walk over terms nested this deep could overflow the call stack, so merely
    // finishing is a large part of the test.
    const int n = 100000;
    const Term *acc = num(1);
    const Term *bacc = bv(1, 16);
    const Term *bmul = var("m", tm.make_bv_type(16));
    const Term *iacc = var("i", Int);
    for (int k = 0; k < n; ++k) {
        const Term *x = var("x" + std::to_string(k), Int);
        // Alternating the side on which the old sum is placed covers nesting to the left and to
        // the right.
        acc = k % 2 ? tm.make_plus(acc, x) : tm.make_plus(x, acc);
        iacc = tm.make_times(iacc, num(2));
        const Term *b = var("b" + std::to_string(k), tm.make_bv_type(16));
        bacc = k % 2 ? tm.make_bv_add(bacc, b) : tm.make_bv_add(b, bacc);
        bmul = tm.make_bv_mul(b, bmul);
        // Numerals between the summands and factors are gathered at the front.
        bacc = tm.make_bv_add(bacc, bv(k % 7 + 1, 16));
        bmul = tm.make_bv_mul(bmul, bv(3, 16));
    }
    Number c;
    // The sum's numeral is 399996 mod 65536 = 6780 and so does not vanish. The product's numeral
    // is a power of 3 that is neither 0 nor 1 mod 65536, so it must stay in front too.
    ASSERT_TRUE(tm.get_number(bacc->get_arg(0)->get_symbol(), &c));
    ASSERT_TRUE(tm.get_number(bmul->get_arg(0)->get_symbol(), &c));
    // The relations walk the whole sum.
    const Term *le = tm.make_leq(acc, num(0));
    // The sum started from the numeral 1, so 1 + s <= 0 has to become s <= -1 with the numeral
    // moved to the right.
    EXPECT_EQ(le->get_arg(1), num(-1));
    const Term *fl = tm.make_floor(tm.make_plus(acc, tm.make_number(Number(1, 2))));
    EXPECT_EQ(fl->get_type(), Int);
    // The form of the result is left open; what counts is that comparing two such deep terms
    // returns.
    EXPECT_NE(tm.make_equal(bacc, bmul), nullptr);
    EXPECT_NE(tm.make_leq(iacc, num(3)), nullptr);
}

TEST(BvNumbers, IntegerFunctions)
{
    // Negative numbers map to their two's complement value: -1 at width 8 is 255, while 200 is in
    // range and stays as it is.
    EXPECT_EQ(bv_unsigned(Number(-1), 8), Number(255));
    EXPECT_EQ(bv_unsigned(Number(200), 8), Number(200));
    EXPECT_TRUE(number_greater(Number(5), 0));
    EXPECT_FALSE(number_greater(Number(0), 0));
    EXPECT_EQ(Number::pow2(64) - 1, bv_all_ones(64));
    Number q, r;
    Number::pow2(70).divmod(Number(3), q, r);
    // 2 is -1 modulo 3 and the exponent is even, so the remainder is 1.
    EXPECT_EQ(r, Number(1));
    EXPECT_EQ(q * 3 + r, Number::pow2(70));
    EXPECT_EQ(Number(255) >> 4, Number(15));
    // Shifting out a whole 64-bit word must give 0; a native shift by 64 would be undefined for a
    // 64-bit integer.
    EXPECT_EQ(Number(255) >> 64, Number(0));
    EXPECT_EQ(Number::pow2(100) >> 99, Number(2));
    // 3 * 2^61 still fits a signed 64-bit integer, whereas 4 * 2^61 = 2^63 is the first power of
    // two that does not. The two shifts sit on either side of that limit.
    EXPECT_EQ(Number(3) << 61, Number(3) * Number::pow2(61));
    EXPECT_EQ(Number(4) << 61, Number::pow2(63));
    EXPECT_EQ(bv_and(Number(12), Number(10)), Number(8));
    EXPECT_EQ(bv_or(Number(12), Number(10)), Number(14));
    EXPECT_EQ(bv_xor(Number::pow2(64) + 1, Number(1)), Number::pow2(64));
    // Both operands exceed 64 bits. The high bit 2^80 is common to them and the low parts give 6 &
    // 3 = 2.
    EXPECT_EQ(bv_and(Number::pow2(80) + 6, Number::pow2(80) + 3), Number::pow2(80) + 2);
    EXPECT_EQ(bv_truncate(Number::pow2(70) + 5, 8), Number(5));
    TermNumberMap m;
    TermManager tm;
    const Term *t = tm.make_constant(tm.make_symbol("t", tm.get_int_type()));
    // Looking up a term that was never stored yields 0, so sums can be accumulated without a prior
    // insert.
    EXPECT_EQ(m[t], Number(0));
}

} // namespace


namespace {

TEST(GeneratedRules, TextsTagsAndClassNames)
{
    std::vector<TermNormalizer::norm_fun *> s, e;
    make_simplifier_rules(s);
    make_environment_rules(e);
    // These counts are pinned together with the two set sizes below, 181 + 22 = 203. Adding or
    // removing a rule means changing them all, and a repeated text or class name makes a set
    // smaller than its count.
    EXPECT_EQ(s.size(), 181u);
    EXPECT_EQ(e.size(), 22u);
    std::set<std::string> texts, names;
    for (auto *r : s) {
        texts.insert(r->text());
        // typeid on the dereferenced pointer gives the dynamic class of the rule. The form of the
        // name depends on the compiler, which is why has_class searches for a substring.
        names.insert(typeid(*r).name());
    }
    for (auto *r : e) {
        texts.insert(r->text());
        names.insert(typeid(*r).name());
    }
    EXPECT_EQ(texts.size(), 203u);
    EXPECT_EQ(names.size(), 203u);
    auto has_class = [&](const std::string &cls) {
        for (const std::string &n : names) {
            if (n.find(cls) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    for (const char *cls : {"GeneratedRewriteRule_bvneg_ite_t1_t2_t3___WITH__TO_ite_t1_bvneg_t2__bvneg_t3__",
                            "GeneratedRewriteRule_bvult_t_t_0__WITH_t_ID_t_0_TO_FALSE",
                            "GeneratedRewriteRule__bvor_c1_t__EQ_c2__WITH____TO_FALSE",
                            "GeneratedRewriteRule_bvadd_t_t_0__WITH_t_ID_t_0__TO_bvmul_2_t_",
                            "GeneratedRewriteRule_bvand_ALL1_t__WITH__TO_t",
                            "GeneratedRewriteRule__extract_m_l_bvlshr_t_c1___EQ_1__WITH______TO_FALSE"}) {
        EXPECT_TRUE(has_class(cls)) << cls;
    }
    EXPECT_TRUE(texts.count("rewrite(bvneg(bvneg(t)), ) >> t"));
    // This rewrite would be wrong for t = 0, since SMT-LIB defines division of zero by zero as all
    // ones and not 1.
    EXPECT_FALSE(texts.count("rewrite(bvsdiv(t, t_0), identity(t, t_0)) >> 1"));
    // The rules come as raw pointers that this test frees itself. The checks above are EXPECTs,
    // which do not leave the function, so the loops run even after a failure.
    for (auto *r : s) delete r;
    for (auto *r : e) delete r;
}

TEST(NormLog, RewritesAreLoggedInTheNormSection)
{
    TermManager tm;
    StdTermSimplifier simp(tm);
    std::ostringstream out;
    Logger log;
    configure_logger(log, 3, {"NORM"}, out);
    simp.set_logger(&log);
    tm.set_simplifier(&simp);
    tm.set_simplification_enabled(true);
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_bv_type(8)));
    tm.make_bv_neg(tm.make_bv_neg(x));
    // The manager is declared before the simplifier and so outlives it; detaching here keeps it
    // from holding a pointer to a destroyed object.
    tm.set_simplifier(nullptr);
    EXPECT_NE(out.str().find("TermNormalizer - normalizing with rewrite(bvneg(bvneg(t)), ) >> t\n"), std::string::npos)
        << out.str();
}

} // namespace

namespace {

// The first rule (in registration order) that rewrites t when every rule of
// t's operator is tried, as the normaliser did before it picked the rules
// by the classes of the arguments; t when none does.
const Term *rewrite_trying_every_rule(TermNormalizer &n, TermManager &tm, const Term *t)
{
    // There may be no rule list for an operator, and a term without arguments is returned as it
    // is.
    const auto *rules = n.rules_for(tm.symbol_tag(t->get_symbol()));
    if (!rules || t->get_arity() == 0) {
        return t;
    }
    for (TermNormalizer::norm_fun *r : *rules) {
        const Term *out = nullptr;
        // A rule counts only if it matches, sets a result and changes the term, so one that
        // returns its input does not hide the rules after it.
        if (r->apply(tm, t, out) && out && out != t) {
            return out;
        }
    }
    return t;
}

// Terms of every operator that has rules, over arguments drawn from
// literals, variables and one level of the operators the patterns name
// (including the same argument twice, which the identity guards ask for):
// the rules the dispatch picks rewrite each term exactly as trying every
// rule does.
TEST_F(Norm, RuleDispatchRewritesAsTryingEveryRule)
{
    tm.set_simplification_enabled(false);
    TermNormalizer n(tm);
    std::vector<TermNormalizer::norm_fun *> rules;
    make_simplifier_rules(rules);
    make_environment_rules(rules);
    for (auto *r : rules) {
        n.add_rule(r);
    }
    // At four bits 15 is the all-ones value, and the extracts below split a word into two halves
    // of two bits.
    const uint64_t w = 4;
    const Type *B = tm.make_bv_type(w);
    const Term *x = var("x", B), *y = var("y", B), *c = var("c", Bool);
    std::vector<const Term *> leaves = {x, y, bv(0, w), bv(1, w), bv(15, w), bv(3, w)};
    // The leaves come first in args, so an index below leaves.size() marks a leaf in the loops
    // below.
    std::vector<const Term *> args = leaves;
    for (const Term *a : {x, bv(0, w), bv(15, w)}) {
        for (const Term *b : {y, bv(1, w), bv(3, w)}) {
            args.push_back(tm.make_bv_add(a, b));
            args.push_back(tm.make_bv_mul(a, b));
            args.push_back(tm.make_bv_or(a, b));
            args.push_back(tm.make_bv_and(a, b));
            args.push_back(tm.make_bv_lshr(a, b));
            args.push_back(tm.make_term_ite(c, a, b));
        }
        args.push_back(tm.make_bv_neg(a));
        args.push_back(tm.make_bv_not(a));
        args.push_back(tm.make_bv_add(a, tm.make_bv_neg(y)));
        args.push_back(tm.make_bv_mul(a, tm.make_bv_mul(x, y)));
        // Two slices of two bits make four again, which keeps all the arguments at one width and
        // lets any two of them be combined.
        args.push_back(tm.make_bv_concat(tm.make_bv_extract(1, 0, a), tm.make_bv_extract(3, 2, y)));
    }
    using Make = std::function<const Term *(const Term *, const Term *)>;
    std::vector<std::pair<const char *, Make>> roots = {
        {"=", [&](const Term *a, const Term *b) { return tm.make_equal(a, b); }},
        {"bvult", [&](const Term *a, const Term *b) { return tm.make_bv_ult(a, b); }},
        {"bvule", [&](const Term *a, const Term *b) { return tm.make_bv_ule(a, b); }},
        {"bvslt", [&](const Term *a, const Term *b) { return tm.make_bv_slt(a, b); }},
        {"bvadd", [&](const Term *a, const Term *b) { return tm.make_bv_add(a, b); }},
        {"bvmul", [&](const Term *a, const Term *b) { return tm.make_bv_mul(a, b); }},
        {"bvand", [&](const Term *a, const Term *b) { return tm.make_bv_and(a, b); }},
        {"bvor", [&](const Term *a, const Term *b) { return tm.make_bv_or(a, b); }},
        {"bvxor", [&](const Term *a, const Term *b) { return tm.make_bv_xor(a, b); }},
        {"bvsub", [&](const Term *a, const Term *b) { return tm.make_bv_sub(a, b); }},
        {"bvudiv", [&](const Term *a, const Term *b) { return tm.make_bv_udiv(a, b); }},
        {"bvurem", [&](const Term *a, const Term *b) { return tm.make_bv_urem(a, b); }},
        {"bvlshl", [&](const Term *a, const Term *b) { return tm.make_bv_lshl(a, b); }},
        {"bvlshr", [&](const Term *a, const Term *b) { return tm.make_bv_lshr(a, b); }},
        {"bvashr", [&](const Term *a, const Term *b) { return tm.make_bv_ashr(a, b); }},
        {"extract", [&](const Term *a, const Term *) { return tm.make_bv_extract(2, 1, a); }},
        {"extract-top", [&](const Term *a, const Term *) { return tm.make_bv_extract(3, 3, a); }},
        {"concat", [&](const Term *a, const Term *b) { return tm.make_bv_concat(a, b); }},
        {"neg", [&](const Term *a, const Term *) { return tm.make_bv_neg(a); }},
        {"ite", [&](const Term *a, const Term *b) { return tm.make_term_ite(c, a, b); }},
    };
    int rewritten = 0;
    for (const auto &[name, make] : roots) {
        // every pair with a leaf or twice one argument, a seventh of the others
        for (size_t i = 0; i < args.size(); ++i) {
            for (size_t j = 0; j < args.size(); ++j) {
                // Trying all pairs of compound arguments for each operator would be slow. Of these
                // pairs the equal ones stay, and the others only if the index sum is divisible by
                // 7: indices 6 and 8 are kept, 6 and 7 are skipped.
                if (i >= leaves.size() && j >= leaves.size() && i != j && (i + j) % 7 != 0) {
                    continue;
                }
                const Term *t = make(args[i], args[j]);
                const Term *expected = rewrite_trying_every_rule(n, tm, t);
                ASSERT_EQ(n.rewrite_root(t), expected) << name << ": " << tm.term_to_string(t);
                // The comparison adds 1 for each term that some rule changed, so the final bound
                // shows that the agreement is not just between unchanged terms.
                rewritten += expected != t;
            }
        }
    }
    // the table reaches the rules: a dispatch that dropped rules it should
    // try would show as a difference above
    EXPECT_GT(rewritten, 1000);
}

} // namespace
