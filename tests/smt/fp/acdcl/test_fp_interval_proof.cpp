// Proofs of the interval search: the literal encoding, the checker, the
// recorder, and the solver's proofs of random inconsistent conjunctions in
// a tiny format. Every final proof must derive the empty clause, rest only
// on assumed literals, and every lemma in it must be valid for z3.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "smt/api/api_tracer.h"
#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/fp/acdcl/fp_interval_interpolator.h"
#include "smt/fp/acdcl/fp_interval_proof.h"
#include "smt/fp/acdcl/fp_lazy_bv_interpolator.h"
#include "smt/fp/acdcl/fp_proof_builder.h"
#include "smt/fp/acdcl/fp_relax_arith.h"
#include "smt/parsers/term_printer.h"
#include "smt/sides_classifier.h"
#include "smt/theory/theory_test_util.h"
#include "smt/fp/acdcl/z3_batch.h"
#include "temp_dir.h"

namespace drev::fp {
namespace {

class IntervalProof : public ::testing::Test {
protected:
    TermManager tm;
    const uint64_t E = 3, M = 4;
    const Type *F = tm.make_fp_type(E, M);
    const Term *x = var("x"), *y = var("y");
    FpBoundPool pool{tm};

    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    IEEEFloat value(double d)
    {
        return IEEEFloat::from_rational(Number(mpq_class(d)), E, M, 0);
    }
    FpBoundElement bound(const Term *t, bool lower, const IEEEFloat &v)
    {
        FpBoundElement e;
        e.word = bound_word(t, lower);
        e.value = v;
        return e;
    }
    FpIntervalLit lit(const Term *t, bool lower, const IEEEFloat &v, bool negated = false)
    {
        return element_literal(tm, bound(t, lower, v), negated);
    }
};

TEST_F(IntervalProof, UpperBoundsAreNegatedLowerBounds)
{
    // x <= v is not (x >= next v), word for word, across the zeros, at the
    // ends of the order and in the middle
    const std::vector<IEEEFloat> values = {fp_nan(E, M),           fp_inf(E, M, true),  value(-1.5),
                                           fp_zero(E, M, true),     fp_zero(E, M, false), value(2.0),
                                           largest_finite(E, M)};
    for (const IEEEFloat &v : values) {
        const IEEEFloat n = order_next(v);
        EXPECT_EQ(lit(x, false, v), lit(x, true, n, true)) << v.to_string();
        EXPECT_EQ(lit(x, false, v, true), lit(x, true, n)) << v.to_string();
        // and negating the element gives the negated literal
        FpBoundElement e = bound(x, false, v);
        ASSERT_TRUE(negate_element(e));
        EXPECT_EQ(element_literal(tm, e, false), lit(x, false, v, true)) << v.to_string();
        FpBoundElement l = bound(x, true, n);
        ASSERT_TRUE(negate_element(l));
        EXPECT_EQ(element_literal(tm, l, false), lit(x, true, n, true)) << n.to_string();
    }
    // x <= -0 is the negated bound x >= +0; x <= +infinity always holds,
    // as x >= NaN does
    EXPECT_EQ(lit(x, false, fp_zero(E, M, true)), lit(x, true, fp_zero(E, M, false), true));
    EXPECT_EQ(lit(x, false, fp_inf(E, M, false)), lit(x, true, fp_nan(E, M)));
}

TEST_F(IntervalProof, FormulasOfBoundLiterals)
{
    auto num = [&](const IEEEFloat &v) { return tm.make_fp_number(v.get_bits(), E, M); };
    const Term *t = tm.get_true_term();
    EXPECT_EQ(lit(x, true, fp_nan(E, M)).to_term(tm), reinterpret_cast<uintptr_t>(t));
    EXPECT_EQ(lit(x, true, fp_nan(E, M), true).to_term(tm), reinterpret_cast<uintptr_t>(t) | 1);
    const Term *le0 = tm.make_fp_le(num(fp_zero(E, M, false)), x);
    EXPECT_EQ(lit(x, true, fp_zero(E, M, true)).to_formula(tm), le0);
    EXPECT_EQ(lit(x, true, fp_zero(E, M, false)).to_formula(tm),
              tm.make_and(le0, tm.make_not(tm.make_equal(x, num(fp_zero(E, M, true))))));
    EXPECT_EQ(lit(x, true, value(2.0)).to_formula(tm), tm.make_fp_le(num(value(2.0)), x));
    EXPECT_EQ(lit(x, true, value(2.0), true).to_formula(tm), tm.make_not(tm.make_fp_le(num(value(2.0)), x)));
}

TEST_F(IntervalProof, CheckerAndPrintedForms)
{
    const Term *a = tm.make_fp_isnan(y);
    const TLit t = make_tlit(a, false);
    // a lone hypothesis does not refute anything
    auto *hyp = new FpIntervalHyp(t);
    std::ostringstream os;
    EXPECT_FALSE(check_proof(hyp, nullptr, os));
    EXPECT_EQ(os.str(), "ERROR, expected: <empty>, GOT: " + std::to_string(a->get_id()) + " \n\n");
    // {not t, not b1, b2} resolved with t on t gives {not b1, b2}, in any
    // order of the expected clause
    const FpIntervalLit b1 = lit(x, true, value(1.0)), b2 = lit(y, true, value(2.0));
    hyp->retain();
    auto *lemma = new FpIntervalLemma({~theory_literal(t), ~b1, b2});
    auto *res = new FpIntervalRes(lemma, theory_literal(t), hyp);
    std::vector<FpIntervalLit> expected = {b2, ~b1};
    EXPECT_TRUE(check_proof(res, &expected));
    EXPECT_EQ(expected, (std::vector<FpIntervalLit>{~b1, b2})); // normalised: negated first
    std::ostringstream printed;
    res->print(printed, 0, false);
    EXPECT_EQ(printed.str(), "(RES\n (LEMMA ~" + std::to_string(a->get_id()) + " " + (~b1).ids_text() + " " +
                                 b2.ids_text() + ") " + std::to_string(a->get_id()) + "\n (HYP " +
                                 std::to_string(a->get_id()) + "))");
    // a pivot met positively in the clause so far fails, so does an
    // antecedent without the pivot
    hyp->retain();
    auto *wrong = new FpIntervalRes(hyp, theory_literal(t), new FpIntervalLemma({b1}));
    std::ostringstream werr;
    EXPECT_FALSE(check_proof(wrong, nullptr, werr));
    EXPECT_NE(werr.str().find("ERROR, expected: <empty>, GOT: "), std::string::npos);
    // normalisation: one copy, negated literals first
    std::vector<FpIntervalLit> c = {b2, ~b1, b2};
    normalize_clause(c);
    EXPECT_EQ(c, (std::vector<FpIntervalLit>{~b1, b2}));
    proof::Proof::release(wrong);
    proof::Proof::release(res);
    EXPECT_EQ(hyp->refcount(), 1);
    proof::Proof::release(hyp);
}

// The recorder on the analysis of a hand-made trail: b3 at position 2, b5
// at position 5 deduced by literal t1 from b3; literal t0 conflicts with b5
// and b1 (position 1). The result proves {not b1, not b3}, and a needed
// bound weaker than the trail's is weakened by an implication lemma.
TEST_F(IntervalProof, RecorderExample)
{
    FpIntervalProofBuilder builder(tm, pool);
    FpTLitConstraint t0(make_tlit(tm.make_fp_lt(x, y), false)), t1(make_tlit(tm.make_fp_le(y, x), false));
    builder.set_constraint_proof(&t0);
    builder.set_constraint_proof(&t1);
    FpBoundElement *b1 = pool.allocate(x, true, value(1.0));
    FpBoundElement *b3 = pool.allocate(y, false, value(0.5));
    FpBoundElement *b5 = pool.allocate(x, false, value(0.5));
    FpBoundElement *b5weak = pool.allocate(x, false, value(0.75));
    builder.begin_analysis();
    builder.add_analysis_step(6, pool.false_element, pool.false_element, &t0, {b1, b5weak});
    // the trail holds x <= 0.5 where x <= 0.75 is needed: a marking step
    builder.add_marking_step(5, *b5, *b5weak);
    builder.add_analysis_step(5, *b5, *b5, &t1, {b3});
    builder.end_analysis();
    std::vector<FpIntervalLit> expected = {builder.make_literal(*b1, true), builder.make_literal(*b3, true)};
    EXPECT_TRUE(check_proof(builder.pending(), &expected));
    // the same implication lemma is one cached lemma
    FpIntervalLemma *l1 = builder.make_implication_lemma(*b5, *b5weak), *l2 = builder.make_implication_lemma(*b5, *b5weak);
    EXPECT_EQ(l1, l2);
    proof::Proof::release(l1);
    proof::Proof::release(l2);
    // the clause's "x < 1" (x <= the value below 1) dropped for the weaker
    // x <= 2: the clause becomes {x <= 2, not b3}
    FpBoundElement tight = *b1;
    ASSERT_TRUE(negate_element(tight));
    FpBoundElement *weaker = pool.allocate(x, false, value(2.0));
    builder.record_simplification(tight, *weaker);
    expected = {builder.make_literal(*weaker, false), builder.make_literal(*b3, true)};
    EXPECT_TRUE(check_proof(builder.pending(), &expected));
    builder.take_final_proof();
    EXPECT_EQ(builder.pending(), nullptr);
    EXPECT_NE(builder.get_final_proof(), nullptr);
    for (FpBoundElement *e : {b1, b3, b5, b5weak, weaker}) pool.release(e);
}

TEST_F(IntervalProof, DumpsOfProofsAndLemmas)
{
    const Term *a = tm.make_fp_isnan(y);
    const TLit t = make_tlit(a, false);
    auto *hyp = new FpIntervalHyp(t);
    testing::internal::CaptureStdout();
    dump_proof(hyp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "BEGIN PROOF\n(HYP " + std::to_string(a->get_id()) + ")\nEND PROOF\n");
    const std::string dir = test_util::test_scratch_dir();
    EXPECT_EQ(dump_lemmas(tm, hyp, dir), 0u);
    EXPECT_NE(access((dir + "/iclemma_0.smt2").c_str(), F_OK), 0);
    // one lemma under two chains: one file, whose script refutes the
    // lemma's negation
    auto *lemma = new FpIntervalLemma({~theory_literal(t), lit(x, true, value(1.0))});
    lemma->retain();
    hyp->retain();
    auto *left = new FpIntervalRes(lemma, theory_literal(t), hyp);
    auto *both = new FpIntervalRes(left, lit(x, true, value(1.0), true), lemma);
    EXPECT_EQ(collect_lemmas(both).size(), 1u);
    EXPECT_EQ(dump_lemmas(tm, both, dir), 1u);
    std::ifstream in(dir + "/iclemma_0.smt2");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind(";; lemma: 0x", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("(check-sat)"), std::string::npos);
    proof::Proof::release(both);
    proof::Proof::release(hyp);
}

// The colour rules on a hand-made refutation: A asserts isNaN(z) (z shared),
// B asserts not isNaN(z) and isNaN(y) (y local to B).
TEST_F(IntervalProof, InterpolationColours)
{
    const Term *z = var("z");
    const Term *nz = tm.make_fp_isnan(z), *ny = tm.make_fp_isnan(y);
    test_util::Sides sides(tm);
    sides.symbols = {{z->get_symbol(), 3}, {y->get_symbol(), 2}, {x->get_symbol(), 1}};
    sides.add_a_formula(nz);
    sides.add_b_formula(nz);
    sides.add_b_formula(ny);
    // a hypothesis of A whose atom is shared: mode 1 keeps the literal,
    // mode 5 gives false; one of B: true, and the negated literal
    test_util::Sides only_a(tm);
    only_a.symbols = sides.symbols;
    only_a.add_a_formula(nz);
    auto *hyp = new FpIntervalHyp(make_tlit(nz, false));
    EXPECT_EQ(FpIntervalInterpolator(tm, 1).get_interpolant(&only_a, hyp), nz);
    EXPECT_EQ(FpIntervalInterpolator(tm, 5).get_interpolant(&only_a, hyp), tm.get_false_term());
    test_util::Sides only_b(tm);
    only_b.symbols = sides.symbols;
    only_b.add_b_formula(nz);
    EXPECT_EQ(FpIntervalInterpolator(tm, 1).get_interpolant(&only_b, hyp), tm.get_true_term());
    EXPECT_EQ(FpIntervalInterpolator(tm, 5).get_interpolant(&only_b, hyp), tm.make_not(nz));
    // with equality inlining a hypothesis of both sides is a fact of each;
    // the errors carry their fixed texts
    auto expect_error = [&](itp::TermClassifier *c, const proof::Proof *p, int mode, const char *text) {
        try {
            FpIntervalInterpolator(tm, mode).get_interpolant(c, p);
            ADD_FAILURE() << "no error, expected " << text;
        } catch (const FpIntervalInterpolator::error &e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    // a lemma of an A literal over a B-local bound is mixed
    auto *mixed = new FpIntervalLemma({~theory_literal(make_tlit(nz, false)), lit(y, true, value(1.0))});
    hyp->retain();
    auto *res = new FpIntervalRes(mixed, theory_literal(make_tlit(nz, false)), hyp);
    expect_error(&only_a, res, 1, "mixed lemma");
    // a lemma whose theory literal was never a hypothesis
    auto *lone = new FpIntervalLemma({~theory_literal(make_tlit(ny, false))});
    expect_error(&sides, lone, 1, "uncolored lit");
    expect_error(&sides, nullptr, 1, "unknown proof step");
    proof::Proof::release(lone);
    proof::Proof::release(res);
    proof::Proof::release(hyp);
}

// ---- relaxation of explanations ----

TEST(RelaxArithmetic, Midpoints)
{
    auto f = [](double d) { return IEEEFloat::from_rational(Number(mpq_class(d)), 8, 23, 0); };
    auto same = [](const IEEEFloat &a, const IEEEFloat &b) { return same_value(a, b); };
    EXPECT_TRUE(same(relax_midpoint(f(1.0), f(3.0)), f(2.0)));
    EXPECT_TRUE(same(relax_midpoint(f(3.0), f(1.0)), f(2.0)));
    IEEEFloat half = largest_finite(8, 23);
    half.set_rounding_mode(3);
    half.div(f(2.0));
    EXPECT_TRUE(same(relax_midpoint(fp_inf(8, 23, false), f(0.0)), half));
    EXPECT_TRUE(same(relax_midpoint(fp_inf(8, 23, false), fp_inf(8, 23, true)), fp_zero(8, 23, false)));
    IEEEFloat next = f(1.0);
    next.next_value(true);
    EXPECT_TRUE(same(bits_midpoint(f(1.0), f(1.0)), next));
    EXPECT_TRUE(same(bits_midpoint(fp_zero(8, 23, false), fp_zero(8, 23, true)), fp_zero(8, 23, false)));
    EXPECT_TRUE(same(bits_midpoint(fp_zero(8, 23, true), fp_zero(8, 23, false)), fp_zero(8, 23, false)));
    const IEEEFloat below = bits_midpoint(f(-1.0), fp_nan(8, 23));
    EXPECT_TRUE(below.is_negative() && !below.is_nan() && total_less(below, f(-1.0))) << below.to_string();
    EXPECT_TRUE(bits_midpoint(fp_inf(8, 23, true), fp_nan(8, 23)).is_nan());
    EXPECT_EQ(largest_finite(8, 23).to_string(), IEEEFloat::from_bits(Number(0x7F7FFFFFL), 8, 23).to_string());
    // across zero: strictly between, in both directions
    for (const auto &[a, b] : {std::pair{f(-3.0), f(5.0)}, std::pair{f(5.0), f(-3.0)}}) {
        const IEEEFloat v = bits_midpoint(a, b);
        EXPECT_TRUE(total_less(a, b) ? total_less(a, v) && total_less(v, b) : total_less(b, v) && total_less(v, a));
    }
    Number q(7L);
    divide_by_integer(q, -2);
    EXPECT_EQ(q, Number(-7L, 2L));
}

// x >= -6, then x >= 5 on the trail; the literal x < 0.5 conflicts. The
// explanation is relaxed from x >= 5: to the earlier -6 it cannot go (no
// conflict), by bisection it goes down to 0.5 exactly; cheap relaxation
// only tries the earlier value and keeps 5.
TEST_F(IntervalProof, ExplanationsAreRelaxed)
{
    const Term *half = tm.make_fp_number(value(0.5).get_bits(), E, M);
    FpTLitConstraint t(make_tlit(tm.make_fp_lt(x, half), false));
    for (bool cheap : {true, false}) {
        FpValueDomain domain(pool);
        domain.push_bound(pool.allocate(x, true, value(-6.0)));
        domain.push_bound(pool.allocate(x, true, value(5.0)));
        FpConflictGeneralizer g(nullptr, pool, true, false, cheap, 0, false);
        std::vector<FpBoundElement *> out;
        g.explain(domain, &pool.false_element, &t, false, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->to_string(), bound(x, true, cheap ? value(5.0) : value(0.5)).to_string()) << cheap;
        // every accepted relaxation is counted (none in cheap mode here)
        EXPECT_EQ(g.counters().generalizations > 0, !cheap);
        // a clause x <= 1 or y >= 2 with x >= 5 and y < 2: the premise of
        // x is x >= next(1), weaker than x >= 5, a syntactic generalisation
        std::vector<FpBoundElement *> c1{pool.allocate(x, false, value(1.0)), pool.allocate(y, true, value(2.0))};
        FpBoundsConstraint *clause = make_bounds_constraint(c1);
        for (FpBoundElement *e : c1) pool.release(e);
        const uint64_t before = g.counters().syntactic;
        FpBoundElement deduced = bound(y, true, value(2.0));
        g.explain(domain, &deduced, clause, false, out);
        EXPECT_EQ(g.counters().syntactic, before + 1);
        delete clause;
        for (FpBoundElement *e : out) pool.release(e);
        while (!domain.trail().empty()) pool.release(domain.pop_bound());
    }
}

// Lower bounds of x at trail positions 5 and 9 above the root (values a and
// b), upper bounds of x only at the root, y without bounds.
TEST_F(IntervalProof, BoundChains)
{
    FpValueDomain domain(pool);
    const Term *z = var("z");
    auto push = [&](const Term *t, bool lower, double v) { domain.push_bound(pool.allocate(t, lower, value(v))); };
    push(x, false, 8.0); // 1, root
    push(x, false, 6.0); // 2, root
    push(z, true, 0.0);  // 3, root
    push(z, true, 1.0);  // 4
    push(x, true, 1.0);  // 5: a
    push(z, true, 2.0);  // 6
    push(z, false, 3.0); // 7
    push(z, true, 2.5);  // 8
    push(x, true, 2.0);  // 9: b
    FpBoundChainCollector collector(domain);
    collector.set_root_bound_count(3);
    std::vector<FpBoundChain> &chains = collector.collect({x, y});
    ASSERT_EQ(chains.size(), 2u); // y has none, z is not asked for
    const FpBoundChain &up = chains[0].is_lower() ? chains[1] : chains[0];
    const FpBoundChain &low = chains[0].is_lower() ? chains[0] : chains[1];
    // the upper side: only root bounds, the newest one is the base
    ASSERT_EQ(up.steps.size(), 1u);
    EXPECT_EQ(up.steps[0].first, -1);
    EXPECT_TRUE(same_value(up.steps[0].second, value(6.0)));
    EXPECT_FALSE(up.base_is_trivial());
    // the lower side: (-1, NaN), (5, NaN), (9, a), value b
    ASSERT_EQ(low.steps.size(), 3u);
    EXPECT_EQ(low.steps[0].first, -1);
    EXPECT_TRUE(low.steps[0].second.is_nan());
    EXPECT_EQ(low.steps[1].first, 5);
    EXPECT_TRUE(low.steps[1].second.is_nan());
    EXPECT_EQ(low.steps[2].first, 9);
    EXPECT_TRUE(same_value(low.steps[2].second, value(1.0)));
    EXPECT_TRUE(same_value(low.value, value(2.0)));
    EXPECT_TRUE(low.base_is_trivial());
    EXPECT_NE(low.to_string().find(", 9, 3, 0]"), std::string::npos) << low.to_string();
    FpBoundChain bare;
    bare.bound = bound_word(x, true);
    bare.value = value(1.0);
    EXPECT_NE(bare.to_string().find("), 0, 0]"), std::string::npos) << bare.to_string();
    while (!domain.trail().empty()) pool.release(domain.pop_bound());
    // sort_pairs: both sizes of input sort by the given order
    for (size_t n : {7u, 40u}) {
        std::vector<std::pair<uintptr_t, uintptr_t>> v;
        for (size_t i = 0; i < n; ++i) v.push_back({(i * 37) % 11, i});
        sort_pairs(v, [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 1; i < n; ++i) EXPECT_LE(v[i - 1].first, v[i].first);
    }
}

// ---- the solver's proofs ----

// Requests the stop a fifth of a second after it was made: x < y < x
// converges one value at a time.
struct StopSoon : TerminationTest {
    explicit StopSoon(int ms = 200) : end(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    std::chrono::steady_clock::time_point end;
    bool stop_requested() override { return std::chrono::steady_clock::now() > end; }
};


class SolverProofs : public ::testing::Test {
protected:
    Configuration config;
    TermManager tm;
    const uint64_t E = 3, M = 4;
    const Type *F = tm.make_fp_type(E, M);
    std::vector<const Term *> vars;
    const Term *rm_var = tm.make_constant(tm.make_symbol("r", tm.get_fp_rounding_type()));
    std::mt19937 rng;

    unsigned pick(unsigned n) { return rng() % n; }
    const Term *rounding()
    {
        switch (pick(5)) {
        case 0: return tm.make_fprounding_even();
        case 1: return tm.make_fprounding_zero();
        case 2: return tm.make_fprounding_plus_inf();
        case 3: return tm.make_fprounding_minus_inf();
        default: return rm_var;
        }
    }
    const Term *numeral()
    {
        const unsigned bits = pick(1u << (E + M + 1));
        const bool nan = ((bits >> M) & ((1u << E) - 1)) == (1u << E) - 1 && (bits & ((1u << M) - 1)) != 0;
        const IEEEFloat v = nan ? fp_nan(E, M) : IEEEFloat::from_bits(Number(long(bits)), E, M);
        return tm.make_fp_number(v.get_bits(), E, M);
    }
    const Term *term(int depth)
    {
        const unsigned k = pick(depth > 0 ? 9 : 4);
        if (k < 3) return vars[pick(unsigned(vars.size()))];
        if (k == 3) return numeral();
        const Term *a = term(depth - 1), *b = term(depth - 1);
        switch (k) {
        case 4: return tm.make_fp_add(rounding(), a, b);
        case 5: return tm.make_fp_sub(rounding(), a, b);
        case 6: return tm.make_fp_mul(rounding(), a, b);
        case 7: return tm.make_fp_div(rounding(), a, b);
        default: return tm.make_fp_neg(a);
        }
    }
    TLit literal()
    {
        const Term *a = term(2);
        const Term *atom;
        switch (pick(8)) {
        case 0: atom = tm.make_fp_lt(a, term(2)); break;
        case 1: atom = tm.make_fp_le(a, term(2)); break;
        case 2: atom = tm.make_fp_equal(a, term(1)); break;
        case 3: atom = tm.make_equal(vars[pick(unsigned(vars.size()))], term(2)); break;
        case 4: atom = tm.make_fp_isnan(a); break;
        case 5: atom = tm.make_fp_isinf(a); break;
        case 6: atom = tm.make_fp_iszero(a); break;
        default: atom = tm.make_fp_issubnormal(a); break;
        }
        return make_tlit(atom, pick(3) == 0);
    }
};

const FpIntervalProof *interval_part(const proof::Proof *p)
{
    if (const auto *s = dynamic_cast<const FpIntervalSymbolicRounding *>(p)) return s->interval_proof;
    return dynamic_cast<const FpIntervalProof *>(p);
}

// Hypotheses of a proof.
void hypotheses(const FpIntervalProof *p, std::vector<TLit> &out)
{
    std::vector<const FpIntervalProof *> stack{p};
    std::unordered_map<const FpIntervalProof *, bool> seen;
    while (!stack.empty()) {
        const FpIntervalProof *n = stack.back();
        stack.pop_back();
        if (!n || !seen.emplace(n, true).second) continue;
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) out.push_back(h->literal);
        if (const auto *r = dynamic_cast<const FpIntervalRes *>(n)) {
            stack.push_back(r->first);
            for (const FpResolutionStep &s : r->steps) stack.push_back(s.antecedent);
        }
    }
}

TEST_F(SolverProofs, EveryRefutationChecksAndItsLemmasAreValid)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0;
    ASSERT_FALSE(test_util::test_scratch_dir().empty());
    Z3Batch batch{tm};
    size_t lemma_count = 0, refutations = 0, wrapped = 0;
    std::unordered_map<const FpIntervalLemma *, bool> written;
    const int generalizations[] = {1, 2, 3, 0};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        rng.seed(seed);
        vars.clear();
        for (const char *n : {"x", "y", "z"}) vars.push_back(tm.make_constant(tm.make_symbol(n, F)));
        std::vector<TLit> lits;
        for (unsigned i = 0, n = 2 + pick(4); i < n; ++i) lits.push_back(literal());
        // now and then a mode for r
        if (pick(3) == 0) lits.push_back(make_tlit(tm.make_equal(rm_var, tm.make_fprounding_even()), false));
        config.theory.fp.acdcl_conflict_generalization = generalizations[seed % 4];
        // now and then the premises relaxed in the order found
        config.theory.fp.acdcl_generalization_fair = seed % 3 != 0;
        FpAcdclSolver s(config.theory.fp, true, &tm);
        StopSoon stop;
        s.set_termination_test(&stop);
        bool told = true;
        for (TLit l : lits) told = told && s.tell_atom(tlit_atom(l)).first;
        ASSERT_TRUE(told);
        for (TLit l : lits) s.assume_literal(l);
        bool consistent;
        try {
            consistent = s.check(false);
        } catch (const TheorySolver::error &) {
            continue; // a problem the solver gives up on
        } catch (const TerminationTest::terminated &) {
            continue;
        }
        if (consistent) continue;
        std::vector<TLit> conflict;
        s.get_conflict(conflict);
        proof::Proof *p = s.get_conflict_proof();
        ASSERT_NE(p, nullptr) << "seed " << seed;
        if (dynamic_cast<FpRoundingEqProof *>(p)) {
            proof::Proof::release(p);
            continue;
        }
        ++refutations;
        const bool symbolic = dynamic_cast<FpIntervalSymbolicRounding *>(p) != nullptr;
        wrapped += symbolic;
        const FpIntervalProof *ip = interval_part(p);
        std::ostringstream err;
        EXPECT_TRUE(check_proof(ip, nullptr, err)) << "seed " << seed << "\n" << err.str();
        // the proof rests on literals of the conflict, which are assumed
        std::vector<TLit> hyps;
        hypotheses(ip, hyps);
        for (TLit h : hyps) EXPECT_NE(std::find(conflict.begin(), conflict.end(), h), conflict.end()) << seed;
        for (TLit c : conflict) EXPECT_NE(std::find(lits.begin(), lits.end(), c), lits.end()) << seed;
        // a lemma is valid by itself unless it rests on the mode of r
        if (!symbolic)
            for (const FpIntervalLemma *l : collect_lemmas(ip)) {
                if (!written.emplace(l, true).second) continue;
                batch.add(tm.make_not(lemma_formula(tm, *l)), "@lemma of seed " + std::to_string(seed));
                ++lemma_count;
            }
        proof::Proof::release(p);
    }
    std::cout << refutations << " refutations (" << wrapped << " under rounding equalities), " << lemma_count
              << " lemmas\n";
    EXPECT_GT(refutations, 30u);
    EXPECT_GT(wrapped, 0u);
    if (!z3) GTEST_SKIP() << "z3 not installed";
    batch.expect_all_unsat();
}


// A over x and the shared z, B over y and z: every interpolant of every
// mode is implied by A, contradicts B (both judged by z3) and speaks of z
// alone; so do the check queries the interpolator writes of it, and the
// interpolants of the lazy solver's interpolator.
TEST_F(SolverProofs, InterpolantsOfEveryMode)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0;
    ASSERT_FALSE(test_util::test_scratch_dir().empty());
    Z3Batch batch{tm};
    const Term *x = tm.make_constant(tm.make_symbol("x", F)), *y = tm.make_constant(tm.make_symbol("y", F));
    const Term *z = tm.make_constant(tm.make_symbol("z", F));
    size_t problems = 0, interpolants = 0, refused = 0, symbolic = 0;
    bool dumped = false;
    unsigned last_dump = 0;
    for (unsigned seed = 1; seed <= 600 && problems < 90; ++seed) {
        rng.seed(seed);
        std::vector<TLit> a, b;
        vars = {x, z};
        for (unsigned i = 0, n = 1 + pick(3); i < n; ++i) a.push_back(literal());
        vars = {y, z};
        for (unsigned i = 0, n = 1 + pick(3); i < n; ++i) b.push_back(literal());
        bool rounding_var = false;
        for (TLit l : a) walk_terms(tlit_atom(l), [&](const Term *t) { return !(rounding_var |= t == rm_var); });
        for (TLit l : b) walk_terms(tlit_atom(l), [&](const Term *t) { return !(rounding_var |= t == rm_var); });
        // the mode of r, shared, given by one side
        if (rounding_var) (seed % 2 ? a : b).push_back(make_tlit(tm.make_equal(rm_var, tm.make_fprounding_even()), false));
        config.theory.fp.acdcl_conflict_generalization = 2;
        FpAcdclSolver s(config.theory.fp, true, &tm);
        StopSoon stop;
        s.set_termination_test(&stop);
        std::vector<TLit> all = a;
        all.insert(all.end(), b.begin(), b.end());
        for (TLit l : all) ASSERT_TRUE(s.tell_atom(tlit_atom(l)).first);
        for (TLit l : all) s.assume_literal(l);
        try {
            if (s.check(false)) continue;
        } catch (const std::exception &) {
            continue;
        }
        proof::Proof *p = s.get_conflict_proof();
        ASSERT_NE(p, nullptr);
        ++problems;
        symbolic += dynamic_cast<FpIntervalSymbolicRounding *>(p) != nullptr;
        const Term *fa = tm.get_true_term(), *fb = tm.get_true_term();
        test_util::Sides sides(tm);
        sides.symbols = {{x->get_symbol(), 1}, {y->get_symbol(), 2}, {z->get_symbol(), 3}, {rm_var->get_symbol(), 3}};
        for (TLit l : a) {
            fa = tm.make_and(fa, tlit_negated(l) ? tm.make_not(tlit_atom(l)) : tlit_atom(l));
            sides.add_a_formula(tlit_atom(l));
        }
        for (TLit l : b) {
            fb = tm.make_and(fb, tlit_negated(l) ? tm.make_not(tlit_atom(l)) : tlit_atom(l));
            sides.add_b_formula(tlit_atom(l));
        }
        for (int mode = 0; mode < 6; ++mode) {
            FpIntervalInterpolator itp(tm, mode);
            const Term *i;
            try {
                i = itp.get_interpolant(&sides, p);
            } catch (const FpIntervalInterpolator::error &e) {
                // a literal of both sides with equality inlining on
                ++refused;
                continue;
            }
            ASSERT_NE(i, nullptr);
            ++interpolants;
            const std::string label = "@seed " + std::to_string(seed) + " mode " + std::to_string(mode);
            batch.add(tm.make_and(fa, tm.make_not(i)), label + ": A implies I");
            batch.add(tm.make_and(fb, i), label + ": I and B");
            walk_terms(i, [&](const Term *t) {
                EXPECT_TRUE(t != x && t != y) << label << " " << term_to_string(i);
                return true;
            });
            // one mode a problem, in turn: the interpolator's own check
            // queries, numbered pair by pair, and the interpolator of the
            // lazy bit-blasting solver on the conflict as a list of literals
            if (mode != int(problems % 6)) continue;
            const std::string &dir = test_util::test_scratch_dir();
            const unsigned n = itp.dump_check_queries(p, i, dir);
            if (dumped) {
                EXPECT_EQ(n, last_dump + 1);
            }
            dumped = true;
            last_dump = n;
            const std::string a_file = dir + "/a_impl_itp_" + std::to_string(n) + ".smt2";
            const std::string b_file = dir + "/b_and__itp_" + std::to_string(n) + ".smt2";
            batch.add_file(a_file, label + " (dump " + std::to_string(n) + "): A implies I");
            batch.add_file(b_file, label + " (dump " + std::to_string(n) + "): I and B");
            std::remove(a_file.c_str());
            std::remove(b_file.c_str());
            // a refutation found already: a loaded machine must not cut
            // its second search short
            StopSoon again(10000);
            const Term *j = FpLazyBvInterpolator(tm, mode).get_interpolant(&sides, all, &again);
            batch.add(tm.make_and(fa, tm.make_not(j)), label + " (lazy): A implies I");
            batch.add(tm.make_and(fb, j), label + " (lazy): I and B");
            walk_terms(j, [&](const Term *t) {
                EXPECT_TRUE(t != x && t != y) << label << " " << term_to_string(j);
                return true;
            });
        }
        proof::Proof::release(p);
    }
    // literals the interval solver finds consistent have no interpolant
    test_util::Sides sides(tm);
    sides.symbols = {{x->get_symbol(), 1}, {z->get_symbol(), 3}};
    const Term *lt = tm.make_fp_lt(x, z);
    sides.add_a_formula(lt);
    try {
        FpLazyBvInterpolator(tm, 1).get_interpolant(&sides, {make_tlit(lt, false)});
        ADD_FAILURE() << "an interpolant of a consistent conflict";
    } catch (const FpLazyBvInterpolator::error &e) {
        EXPECT_STREQ(e.what(), "Impossible to get an unsat proof with ACDCL");
    }
    std::cout << problems << " problems (" << symbolic << " under the mode of r), " << interpolants
              << " interpolants, " << refused << " refused\n";
    EXPECT_GT(problems, 20u);
    EXPECT_GT(symbolic, 0u);
    EXPECT_EQ(refused, 0u);
    if (!z3) GTEST_SKIP() << "z3 not installed";
    batch.expect_all_unsat();
}

// The calls a tracer receives, as text.
struct RecordingTracer : ApiTracer {
    std::vector<std::string> &calls;
    explicit RecordingTracer(std::vector<std::string> &c) : calls(c) {}
    void trace_declare_type(const Type *) override {}
    void trace_declare_function(const Symbol *) override {}
    void trace_push() override { calls.push_back("push"); }
    void trace_pop() override { calls.push_back("pop"); }
    void trace_assert_formula(const Term *f) override { calls.push_back("assert " + term_to_string(f)); }
    void trace_solve() override { calls.push_back("solve"); }
    void trace_all_sat(const std::vector<const Term *> &) override { calls.push_back("all-sat"); }
    void trace_solve_with_assumptions(const std::vector<uintptr_t> &) override { calls.push_back("assumptions"); }
    void trace_reset() override { calls.push_back("reset"); }
    void trace_create_itp_group() override {}
    void trace_set_itp_group(int g) override { calls.push_back("group " + std::to_string(g)); }
    void trace_get_interpolant(const std::vector<int> &g) override
    {
        calls.push_back("interpolant of " + std::to_string(g.size()) + ": " + std::to_string(g.at(0)));
    }
    void trace_get_unsat_core() override { calls.push_back("core"); }
    void trace_get_unsat_assumptions() override { calls.push_back("unsat assumptions"); }
    void trace_get_model() override { calls.push_back("model"); }
    void trace_get_model_value(const Term *) override { calls.push_back("value"); }
};

// A: x = 2 and x < z; B: z < 1. The query trace of the refutation puts
// the two A literals in group 1, the B literal in group 2, then a check and
// the request of group 1's interpolant.
TEST_F(SolverProofs, QueryTraceOfARefutation)
{
    const Term *x = tm.make_constant(tm.make_symbol("x", F)), *z = tm.make_constant(tm.make_symbol("z", F));
    auto num = [&](double d) {
        return tm.make_fp_number(IEEEFloat::from_rational(Number(mpq_class(d)), E, M, 0).get_bits(), E, M);
    };
    const Term *a1 = tm.make_equal(x, num(2.0)), *a2 = tm.make_fp_lt(x, z), *b1 = tm.make_fp_lt(z, num(1.0));
    FpAcdclSolver s(config.theory.fp, true, &tm);
    for (const Term *t : {a1, a2, b1}) {
        ASSERT_TRUE(s.tell_atom(t).first);
        s.assume_literal(make_tlit(t, false));
    }
    ASSERT_FALSE(s.check(false));
    proof::Proof *p = s.get_conflict_proof();
    ASSERT_NE(p, nullptr);
    test_util::Sides sides(tm);
    sides.symbols = {{x->get_symbol(), 1}, {z->get_symbol(), 3}};
    sides.add_a_formula(a1);
    sides.add_a_formula(a2);
    sides.add_b_formula(b1);
    FpIntervalInterpolator itp(tm, 1);
    ASSERT_NE(itp.get_interpolant(&sides, p), nullptr);
    std::vector<std::string> calls;
    const std::string file = test_util::test_scratch_dir() + "/query.smt2";
    itp.dump_query_trace(p, file, [&](std::ostream &) { return std::make_unique<RecordingTracer>(calls); });
    std::remove(file.c_str());
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], "group 1");
    const std::set<std::string> group1 = {calls[1], calls[2]};
    EXPECT_EQ(group1, (std::set<std::string>{"assert " + term_to_string(a1), "assert " + term_to_string(a2)}));
    EXPECT_EQ(calls[3], "group 2");
    EXPECT_EQ(calls[4], "assert " + term_to_string(b1));
    EXPECT_EQ(calls[5], "solve");
    EXPECT_EQ(calls[6], "interpolant of 1: 1");
    proof::Proof::release(p);
}

} // namespace
} // namespace drev::fp
