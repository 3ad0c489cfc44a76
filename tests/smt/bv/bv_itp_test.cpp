// Bit-level interpolation of bit-vector conflicts, judged by z3: for every
// conflict split into A and B literals, A implies the interpolant, the
// interpolant and B are unsatisfiable together, and it uses only symbols
// both sides share.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "../itp/itp_test_util.h"
#include "smt/bv/bv_itp_bitlevel.h"
#include "smt/bv/bv_itp_interpolator.h"
#include "smt/bv/bv_itp_lia.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/theory/itp_services.h"

namespace {

using namespace drev;
using bv::lazy::BitLevelMethod;
using bv::lazy::BvProof;
using itp::Partition;

// Classifies a term by the uninterpreted symbols it uses.
class SymbolClassifier : public itp::TermClassifier {
public:
    explicit SymbolClassifier(TermManager *tm) : tm_(tm) {}
    void add_a_formula(const Term *t) override { itp_test::symbols_of(tm_, t, a_); }
    void add_b_formula(const Term *t) override { itp_test::symbols_of(tm_, t, b_); }
    void add_atom(int) override {}
    Partition classify(const Term *t, bool) override
    {
        std::set<const Symbol *> s;
        itp_test::symbols_of(tm_, t, s);
        // The verdict rests on symbols alone. A term without symbols, such as a comparison of
        // numerals, leaves both flags true and so counts as AB_COMMON.
        bool all_a = true, all_b = true;
        for (const Symbol *x : s) {
            all_a &= a_.contains(x);
            all_b &= b_.contains(x);
        }
        // Has to be tested first: a term over shared symbols also passes the next test and would
        // be reported as A_LOCAL.
        if (all_a && all_b) return itp::AB_COMMON;
        if (all_a) return itp::A_LOCAL;
        if (all_b) return itp::B_LOCAL;
        // Reached when neither side knows all the symbols: x = y with x seen in A alone and y in B
        // alone, or a term using a symbol registered for neither side.
        return itp::AB_MIXED;
    }
    std::set<const Symbol *> a_, b_;

private:
    TermManager *tm_;
};

struct Fixture {
    // Has to stay ahead of tm, which is a reference into this object; members are initialised in
    // declaration order.
    itp_test::Env e{{{"interpolation", "true"}}};
    TermManager &tm = e.tm;
    const Term *bv(const std::string &name, unsigned w)
    {
        return tm.make_constant(tm.make_symbol(name, tm.make_bv_type(w)));
    }
    const Term *num(unsigned v, unsigned w) { return tm.make_bv_number(Number(v), w); }
    const Term *conj(const std::vector<TLit> &lits)
    {
        // Starting from true gives an empty literal list the meaning true, so a side without
        // literals adds no constraint.
        const Term *c = tm.get_true_term();
        for (TLit l : lits) c = tm.make_and(c, tlit_negated(l) ? tm.make_not(tlit_atom(l)) : tlit_atom(l));
        return c;
    }

    // Interpolates A against B and has z3 judge the answer.
    void check(const std::vector<TLit> &a, const std::vector<TLit> &b, const std::string &what)
    {
        SCOPED_TRACE(what);
        SymbolClassifier cls(&tm);
        // Both sides are registered before any literal is classified. With B still missing, a
        // literal over shared symbols would look A_LOCAL.
        cls.add_a_formula(conj(a));
        cls.add_b_formula(conj(b));
        std::vector<TLit> all = a;
        all.insert(all.end(), b.begin(), b.end());
        // a literal over shared symbols only counts for B
        std::vector<TLit> a_local, b_side;
        // Regroups by classification, not by the list a literal came in. A literal from a whose
        // symbols all occur in b too is AB_COMMON and moves to b_side; one from b can't be
        // A_LOCAL, as its symbols are all in b_. fa and fb must follow this split, because cls
        // gives the method the same one.
        for (TLit l : all) (cls.classify(tlit_atom(l), false) == itp::A_LOCAL ? a_local : b_side).push_back(l);
        const Term *fa = conj(a_local), *fb = conj(b_side);
        BvProof conflict(all);
        BitLevelMethod method(tm, nullptr, false);
        const Term *itp = method.interpolate(&cls, &conflict);
        ASSERT_NE(itp, nullptr);
        EXPECT_EQ(itp_test::z3_verdict(&tm, {fa, tm.make_not(itp)}), "unsat") << tm.term_to_string(itp);
        EXPECT_EQ(itp_test::z3_verdict(&tm, {fb, itp}), "unsat") << tm.term_to_string(itp);
        std::set<const Symbol *> s;
        itp_test::symbols_of(&tm, itp, s);
        for (const Symbol *x : s)
            EXPECT_TRUE(cls.a_.contains(x) && cls.b_.contains(x)) << "non-shared symbol " << x->get_name();
    }
};

// Cuts the chain x0 = 0, x(i+1) = x(i) + 1, x6 = 9 at a moving point k. The two sides then share
// x[k] and nothing else. For k = 2, A forces x2 = 2, from which B's four steps lead to 6, not 9.
TEST(BvBitLevelItp, UnrolledCountersSplitAtEveryStep)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture f;
    const unsigned w = 4, n = 6;
    std::vector<const Term *> x;
    for (unsigned i = 0; i <= n; ++i) x.push_back(f.bv("x" + std::to_string(i), w));
    for (unsigned k = 1; k < n; ++k) {
        std::vector<TLit> a{make_tlit(f.tm.make_equal(x[0], f.num(0, w)), false)}, b;
        for (unsigned i = 0; i < n; ++i) {
            TLit step = make_tlit(f.tm.make_equal(x[i + 1], f.tm.make_bv_add(x[i], f.num(1, w))), false);
            (i < k ? a : b).push_back(step);
        }
        // the counter never reaches 9 in six steps
        b.push_back(make_tlit(f.tm.make_equal(x[n], f.num(9, w)), false));
        f.check(a, b, "counter split at " + std::to_string(k));
    }
}

TEST(BvBitLevelItp, AddersAndFactoring)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture f;
    TermManager &tm = f.tm;
    // The words change roles between conflicts. In the first, s occurs in A alone, so the answer
    // has to do without the partial sum. In the second, s is the one shared word: a < 10 gives s =
    // a + 3 <= 12 without wrapping at 64, which contradicts not (s < 13).
    const Term *a = f.bv("a", 6), *b = f.bv("b", 6), *c = f.bv("c", 6), *s = f.bv("s", 6), *t = f.bv("t", 6);
    // (a + b) + c against a + (b + c), the partial sum local to A
    f.check({make_tlit(tm.make_equal(s, tm.make_bv_add(a, b)), false),
             make_tlit(tm.make_equal(t, tm.make_bv_add(s, c)), false)},
            {make_tlit(tm.make_equal(t, tm.make_bv_add(a, tm.make_bv_add(b, c))), true)}, "associativity");
    // a ripple of increments against a bound
    f.check({make_tlit(tm.make_bv_ult(a, f.num(10, 6)), false),
             make_tlit(tm.make_equal(s, tm.make_bv_add(a, f.num(3, 6))), false)},
            {make_tlit(tm.make_bv_ult(s, f.num(13, 6)), true)}, "bounded increment");
    // 13 has no factors above 1 among 4-bit words
    const Term *x = f.bv("fx", 4), *y = f.bv("fy", 4), *p = f.bv("fp", 8);
    // Widening to 8 bits keeps the product exact, as 15 * 15 = 225 is below 256. In 4-bit
    // arithmetic the conflict would vanish: 3 * 15 = 45 is 13 modulo 16.
    const Term *prod = tm.make_bv_mul(tm.make_bv_zero_extend(4, x), tm.make_bv_zero_extend(4, y));
    // x is local to A, while y occurs in A's product as well as in B, so the interpolant may use y
    // and p.
    f.check({make_tlit(tm.make_equal(p, prod), false), make_tlit(tm.make_bv_ult(f.num(1, 4), x), false)},
            {make_tlit(tm.make_bv_ult(f.num(1, 4), y), false), make_tlit(tm.make_equal(p, f.num(13, 8)), false)},
            "factoring 13");
}

TEST(BvBitLevelItp, RandomWordConstraints)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture f;
    TermManager &tm = f.tm;
    const unsigned w = 3;
    // The rx words go to A literals, the rz words to B literals and the ry words to either, which
    // makes ry the sole source of shared symbols.
    const Term *xs[2] = {f.bv("rx0", w), f.bv("rx1", w)};
    const Term *ys[2] = {f.bv("ry0", w), f.bv("ry1", w)};
    const Term *zs[2] = {f.bv("rz0", w), f.bv("rz1", w)};
    std::mt19937 rng(7);
    auto operand = [&](const Term *const *local) {
        switch (rng() % 3) {
        case 0: return local[rng() % 2];
        case 1: return ys[rng() % 2];
        default: return f.num(unsigned(rng() % 8), w);
        }
    };
    auto literal = [&](const Term *const *local) -> TLit {
        for (;;) {
            // Separate declarators are evaluated left to right, so the random draws keep a fixed
            // order. As arguments of one call, their order would be left to the compiler.
            const Term *l = operand(local), *r = operand(local), *o = operand(local);
            const Term *lhs = nullptr;
            switch (rng() % 5) {
            case 0: lhs = tm.make_bv_add(l, r); break;
            case 1: lhs = tm.make_bv_and(l, r); break;
            case 2: lhs = tm.make_bv_xor(l, r); break;
            case 3: lhs = tm.make_bv_mul(l, r); break;
            default: lhs = l; break;
            }
            const Term *atom = rng() % 2 ? tm.make_equal(lhs, o) : tm.make_bv_ult(lhs, o);
            if (atom == tm.get_true_term() || atom == tm.get_false_term()) continue;
            return make_tlit(atom, rng() % 4 == 0);
        }
    };
    int checked = 0;
    for (int round = 0; round < 60 && checked < 12; ++round) {
        std::vector<TLit> a, b;
        for (int i = 0; i < 4; ++i) a.push_back(literal(xs));
        for (int i = 0; i < 4; ++i) b.push_back(literal(zs));
        // An interpolant exists just for an unsatisfiable pair, so satisfiable rounds and rounds
        // z3 can't decide are passed over.
        if (itp_test::z3_verdict(&tm, {f.conj(a), f.conj(b)}) != "unsat") continue;
        f.check(a, b, "random round " + std::to_string(round));
        ++checked;
    }
    // Without a floor the test would pass even if no round had produced a conflict.
    EXPECT_GE(checked, 5) << "too few unsatisfiable random conflicts to judge";
}

TEST(BvBitLevelItp, TrivialSidesAndBadClassification)
{
    Fixture f;
    TermManager &tm = f.tm;
    const Term *x = f.bv("tx", 4), *y = f.bv("ty", 4);
    SymbolClassifier cls(&tm);
    const Term *e0 = tm.make_equal(x, f.num(1, 4)), *e1 = tm.make_equal(x, f.num(2, 4));
    cls.add_a_formula(tm.make_and(e0, e1));
    BitLevelMethod method(tm, nullptr, false);
    // A alone is contradictory: its clauses already refute it
    BvProof only_a({make_tlit(e0, false), make_tlit(e1, false)});
    // With no B literals, false is the proper answer: A implies it, and it contradicts any B.
    EXPECT_EQ(method.interpolate(&cls, &only_a), tm.get_false_term());
    // an atom over symbols of both sides is AB_MIXED
    cls.add_b_formula(tm.make_equal(y, f.num(0, 4)));
    BvProof mixed({make_tlit(tm.make_equal(x, y), false)});
    try {
        method.interpolate(&cls, &mixed);
        ADD_FAILURE() << "mixed atom accepted";
    } catch (const Exception &err) {
        EXPECT_NE(std::string(err.what()).find("Bad classification for lit "), std::string::npos);
        EXPECT_NE(std::string(err.what()).find(": AB_MIXED"), std::string::npos);
    }
}

} // namespace

namespace {

using bv::lazy::Interpolator;

TEST(BvInterpolator, ModesChooseTheMethods)
{
    struct Case {
        int32_t option;
        uint32_t mode;
        bool lia, eq;
    };
    // Options 0 to 4 become modes 0, 3, 4, 1 and 2, and option 7, which is not among them, gives
    // mode 0. Mode 3 keeps the integer method alone, mode 2 the substitution method alone, mode 4
    // neither.
    const Case cases[] = {{0, 0, true, true}, {1, 3, true, false}, {2, 4, false, false},
                          {3, 1, true, true}, {4, 2, false, true},  {7, 0, true, true}};
    Fixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        Interpolator itp(f.tm, nullptr, Interpolator::internal_mode(c.option), false);
        EXPECT_EQ(itp.mode(), c.mode);
        EXPECT_EQ(itp.has_lia_method(), c.lia);
        EXPECT_EQ(itp.has_eq_subst_method(), c.eq);
    }
}

TEST(BvInterpolator, TrivialSidesAndSplitOfMixedEqualities)
{
    Fixture f;
    TermManager &tm = f.tm;
    const Term *x = f.bv("sx", 4), *y = f.bv("sy", 4), *m = f.bv("sm", 4);
    SymbolClassifier cls(&tm);
    const Term *ax = tm.make_equal(x, f.num(3, 4)), *by = tm.make_equal(y, f.num(4, 4));
    // m = 0 is added to both formulas to register m as a shared symbol; x stays local to A and y
    // to B.
    cls.add_a_formula(tm.make_and(ax, tm.make_equal(m, f.num(0, 4))));
    cls.add_b_formula(tm.make_and(by, tm.make_equal(m, f.num(0, 4))));
    for (int32_t option : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("option " + std::to_string(option));
        Interpolator itp(tm, nullptr, Interpolator::internal_mode(option), false);
        // only B literals: true; only A literals: false
        BvProof only_b({make_tlit(by, false), make_tlit(by, true)});
        // An empty A implies true, and B's own contradiction, by and not by, does the refuting.
        // The answer has to be the same for all five options.
        EXPECT_EQ(itp.get_interpolant(&cls, &only_b), tm.get_true_term());
        BvProof only_a({make_tlit(ax, false), make_tlit(ax, true)});
        EXPECT_EQ(itp.get_interpolant(&cls, &only_a), tm.get_false_term());
    }
    Interpolator itp(tm, nullptr, 0, false);
    const Term *mixed = tm.make_equal(x, y);
    itp::EqItpMap splits(&tm);
    // The table maps the mixed equality x = y to its A term x, its B term y and the shared term m
    // between them; from x = m and y = m the original equality follows.
    splits.insert(mixed, {x, y, m});
    BvProof conflict({make_tlit(ax, true), make_tlit(mixed, false), make_tlit(by, false)});
    BvProof *split = itp.split_mixed_proof(&cls, &conflict, &splits);
    ASSERT_EQ(split->conflict.size(), 4u);
    EXPECT_EQ(split->conflict[0], make_tlit(ax, true));
    EXPECT_EQ(tlit_atom(split->conflict[1]), tm.make_equal(x, m));
    EXPECT_EQ(tlit_atom(split->conflict[2]), tm.make_equal(y, m));
    EXPECT_EQ(split->conflict[3], make_tlit(by, false));
    proof::Proof::release(split);
    // without table atoms the literals are kept as they are
    BvProof plain({make_tlit(ax, true), make_tlit(by, false)});
    // The result belongs to the caller even when nothing was split, which is why it is released
    // here while plain, a local object, isn't.
    BvProof *same = itp.split_mixed_proof(&cls, &plain, &splits);
    EXPECT_EQ(same->conflict, plain.conflict);
    proof::Proof::release(same);
    // A disequality can't be replaced by a pair of equalities through m, so the negated literal
    // throws although its atom is in the table.
    BvProof negated({make_tlit(mixed, true)});
    EXPECT_THROW(itp.split_mixed_proof(&cls, &negated, &splits), Interpolator::error);
    BvProof unsplit({make_tlit(tm.make_equal(x, tm.make_bv_add(y, f.num(1, 4))), false)});
    EXPECT_THROW(itp.split_mixed_proof(&cls, &unsplit, &splits), Interpolator::error);
}

} // namespace

namespace {

// The LA(Z) route on its own: every answer it gives is checked by z3, and on
// linear counters it must give answers rather than leave them all to the
// bit-level method.
TEST(BvLiaItp, CountersAndIncrementsThroughIntegers)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture f;
    TermManager &tm = f.tm;
    const unsigned w = 4, n = 5;
    std::vector<const Term *> x;
    for (unsigned i = 0; i <= n; ++i) x.push_back(f.bv("lx" + std::to_string(i), w));
    // solve may return null, and such a split is skipped; the final expectation asks for at least
    // one answer among the four splits.
    int answered = 0;
    for (unsigned k = 1; k < n; ++k) {
        SCOPED_TRACE("split at " + std::to_string(k));
        std::vector<TLit> a{make_tlit(tm.make_equal(x[0], f.num(0, w)), false)}, b;
        for (unsigned i = 0; i < n; ++i)
            (i < k ? a : b).push_back(make_tlit(tm.make_equal(x[i + 1], tm.make_bv_add(x[i], f.num(1, w))), false));
        b.push_back(make_tlit(tm.make_equal(x[n], f.num(9, w)), false));
        SymbolClassifier cls(&tm);
        cls.add_a_formula(f.conj(a));
        cls.add_b_formula(f.conj(b));
        std::vector<TLit> all = a;
        all.insert(all.end(), b.begin(), b.end());
        BvProof conflict(all);
        bv::lazy::LiaMethod method(tm);
        // Has to come before solve, which takes no arguments and works on the classifier and
        // conflict given here. Both are rebuilt per split, since the symbol sets change with k.
        method.prepare(&cls, &conflict);
        const Term *itp = method.solve();
        if (!itp) continue;
        ++answered;
        // The sides need no regrouping as in Fixture::check: x[k] is the one shared word and no
        // literal is over x[k] alone, so none changes sides.
        EXPECT_EQ(itp_test::z3_verdict(&tm, {f.conj(a), tm.make_not(itp)}), "unsat") << tm.term_to_string(itp);
        EXPECT_EQ(itp_test::z3_verdict(&tm, {f.conj(b), itp}), "unsat") << tm.term_to_string(itp);
        std::set<const Symbol *> s;
        itp_test::symbols_of(&tm, itp, s);
        for (const Symbol *y : s) EXPECT_TRUE(cls.a_.contains(y) && cls.b_.contains(y)) << y->get_name();
    }
    EXPECT_GT(answered, 0);
}

} // namespace

// Signed division, remainder and arithmetic shift by numerals are encoded
// exactly, negative divisors included: the integer interpolant of each
// conflict passes the bit-vector check, and z3 judges it again.
TEST(BvLiaItp, SignedOperationsByNumeralsThroughIntegers)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture f;
    TermManager &tm = f.tm;
    const unsigned w = 4;
    const Term *a = f.bv("sa", w), *y = f.bv("sy", w);
    auto lit = [&](const Term *t) { return make_tlit(t, false); };
    struct Case {
        std::string name;
        std::vector<TLit> a, b;
    };
    // Numerals are 4-bit two's complement patterns: 10 is -6, 15 is -1, 14 is -2, 9 is -7 and 12
    // is -4. Division truncates toward zero, so 1 sdiv 3 is 0. The remainder takes the dividend's
    // sign, so -7 srem 3 is -1, the pattern 15, and 7 srem -4 is 3. A shift by 2 turns the
    // negative patterns 8 to 15 into 14 or 15; a shift by 5, past the width, leaves copies of the
    // sign bit, 15.
    const std::vector<Case> cases = {
        {"y = -6 sdiv 3 against 0 <=s y", {lit(tm.make_equal(a, f.num(10, w))), lit(tm.make_equal(y, tm.make_bv_sdiv(a, f.num(3, w))))},
         {lit(tm.make_bv_sle(f.num(0, w), y))}},
        {"y = 3 sdiv -1 against y <u 10", {lit(tm.make_equal(a, f.num(3, w))), lit(tm.make_equal(y, tm.make_bv_sdiv(a, f.num(15, w))))},
         {lit(tm.make_bv_ult(y, f.num(10, w)))}},
        {"y = -8 sdiv -2 against y != 4", {lit(tm.make_equal(a, f.num(8, w))), lit(tm.make_equal(y, tm.make_bv_sdiv(a, f.num(14, w))))},
         {make_tlit(tm.make_equal(y, f.num(4, w)), true)}},
        {"y = 1 sdiv 3 against y != 0", {lit(tm.make_equal(a, f.num(1, w))), lit(tm.make_equal(y, tm.make_bv_sdiv(a, f.num(3, w))))},
         {make_tlit(tm.make_equal(y, f.num(0, w)), true)}},
        {"y = -7 srem 3 against y <=u 2", {lit(tm.make_equal(a, f.num(9, w))), lit(tm.make_equal(y, tm.make_bv_srem(a, f.num(3, w))))},
         {lit(tm.make_bv_ule(y, f.num(2, w)))}},
        {"y = 7 srem -4 against y != 3", {lit(tm.make_equal(a, f.num(7, w))), lit(tm.make_equal(y, tm.make_bv_srem(a, f.num(12, w))))},
         {make_tlit(tm.make_equal(y, f.num(3, w)), true)}},
        {"y = -6 srem 3 against y != 0", {lit(tm.make_equal(a, f.num(10, w))), lit(tm.make_equal(y, tm.make_bv_srem(a, f.num(3, w))))},
         {make_tlit(tm.make_equal(y, f.num(0, w)), true)}},
        {"y = a ashr 2, a <s 0 against y <u 8", {lit(tm.make_bv_slt(a, f.num(0, w))), lit(tm.make_equal(y, tm.make_bv_ashr(a, f.num(2, w))))},
         {lit(tm.make_bv_ult(y, f.num(8, w)))}},
        {"y = a ashr 5, a <s 0 against y != 15", {lit(tm.make_bv_slt(a, f.num(0, w))), lit(tm.make_equal(y, tm.make_bv_ashr(a, f.num(5, w))))},
         {make_tlit(tm.make_equal(y, f.num(15, w)), true)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SymbolClassifier cls(&tm);
        cls.add_a_formula(f.conj(c.a));
        cls.add_b_formula(f.conj(c.b));
        std::vector<TLit> all = c.a;
        all.insert(all.end(), c.b.begin(), c.b.end());
        // Confirms that the case really is a conflict, so that a failure below points at the
        // method and not at the table.
        ASSERT_EQ(itp_test::z3_verdict(&tm, {f.conj(all)}), "unsat");
        BvProof conflict(all);
        bv::lazy::LiaMethod method(tm);
        method.prepare(&cls, &conflict);
        const Term *itp = method.solve();
        ASSERT_NE(itp, nullptr) << "no integer interpolant";
        EXPECT_EQ(itp_test::z3_verdict(&tm, {f.conj(c.a), tm.make_not(itp)}), "unsat") << tm.term_to_string(itp);
        EXPECT_EQ(itp_test::z3_verdict(&tm, {f.conj(c.b), itp}), "unsat") << tm.term_to_string(itp);
        std::set<const Symbol *> s;
        itp_test::symbols_of(&tm, itp, s);
        for (const Symbol *x : s) EXPECT_TRUE(cls.a_.contains(x) && cls.b_.contains(x)) << x->get_name();
    }
}
