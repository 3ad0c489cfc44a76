// The rules of the arithmetic interpolator on proofs made by hand: one table
// per rule family (Farkas combinations, disequality splits, equality-split
// lemmas, integer equations and branch-and-bound lemmas), the mapper's own
// ids, the export to the proof graph and the numbering of the check dumps;
// and the equality interpolator on the lemma of a dynamic Ackermann pair.
// Each case names the partition of its atoms; the interpolants are compared
// with the exact terms the rules build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "../../temp_dir.h"
#include "itp_test_util.h"
#include "smt/euf/egraph.h"
#include "smt/euf/euf_interpolator.h"
#include "smt/itp/interpolator.h"
#include "smt/itp/la_interpolator.h"
#include "smt/parsers/smtlib1_parser.h"
#include "smt/proof/proof_graph.h"
#include "smt/terms/term_manager.h"

namespace {

using drev::Number;
using drev::Term;
using drev::TermManager;
using drev::TLit;
using namespace drev::la;
namespace itp = drev::itp;

// Atoms recorded on a side, other terms by the side of their symbols.
class TableClassifier : public itp::TermClassifier {
public:
    TableClassifier(TermManager &tm) : tm(tm) {}
    void add_a_formula(const Term *t) override { recorded[t] |= 1; }
    void add_b_formula(const Term *t) override { recorded[t] |= 2; }
    void add_atom(int) override {}
    itp::Partition classify(const Term *t, bool) override
    {
        int side = 3;
        std::vector<const Term *> stack{t};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (!tm.is_interpreted(u->get_symbol()) && u->get_arity() == 0) {
                auto it = symbols.find(u->get_symbol()->get_name());
                side &= it == symbols.end() ? 0 : it->second;
            }
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
        }
        return of(side);
    }
    itp::Partition classify_recorded(const Term *t) override
    {
        auto it = recorded.find(t);
        return it == recorded.end() ? itp::UNKNOWN : of(it->second);
    }
    static itp::Partition of(int side)
    {
        return side == 1 ? itp::A_LOCAL : side == 2 ? itp::B_LOCAL : side == 3 ? itp::AB_COMMON : itp::AB_MIXED;
    }
    TermManager &tm;
    std::map<std::string, int> symbols; // 1 A, 2 B, 3 both
    std::map<const Term *, int> recorded;
};

struct LaItpRules : public ::testing::Test {
    TermManager tm;
    LinearTermMapper linear{&tm};
    LaItpMapper mapper{&tm, &linear, nullptr};
    TableClassifier classifier{tm};

    const Term *var(const std::string &n, int side, bool ints = false)
    {
        classifier.symbols[n] = side;
        return tm.make_constant(tm.make_symbol(n, ints ? tm.get_int_type() : tm.get_real_type()));
    }
    const Term *num(long n) { return tm.make_number(Number(n)); }
    // registers a literal as an atom of a side and gives its constraint id
    int32_t atom(const Term *t, bool negated, int side)
    {
        classifier.recorded[t] |= side;
        return linear.register_literal(t, negated, nullptr, true);
    }
    LaHyp *hyp(int32_t id, int32_t half = 0) { return new LaHyp(static_cast<uint32_t>(id), half); }
    std::string text(const Term *t) { return t ? tm.term_to_string(t) : "null"; }
    const Term *interpolant(drev::proof::Proof *p, int mode = 0)
    {
        Interpolator itp(&tm, nullptr, &mapper, mode, true);
        const Term *t = itp.get_interpolant(&classifier, p);
        drev::proof::Proof::release(p);
        return t;
    }
    std::string interpolate(drev::proof::Proof *p, int mode = 0) { return text(interpolant(p, mode)); }
    // 0 <= k*v as the rules build it
    const Term *nonneg(long k, const Term *v)
    {
        tm.set_simplification_enabled(false);
        const Term *s = tm.make_times(num(k), v);
        tm.set_simplification_enabled(true);
        return tm.make_leq(num(0), s);
    }
};

// x <= 0 as A's hypothesis, x >= 0 by B, and the variations of the
// partial-interpolant rules.
TEST_F(LaItpRules, FarkasCombinationsByPartition)
{
    const Term *x = var("x", 3), *y = var("y", 3), *a = var("a", 1);
    const Term *zero = num(0);
    const Term *x_le_0 = tm.make_leq(x, zero), *zero_le_x = tm.make_leq(zero, x), *one_le_x = tm.make_leq(num(1), x);
    const Term *x_le_a = tm.make_leq(x, a), *a_le_0 = tm.make_leq(a, zero), *y_le_0 = tm.make_leq(y, zero);
    const Term *xy_le_0 = tm.make_leq(tm.make_plus(x, y), zero), *one_le_y = tm.make_leq(num(1), y);
    // each case names the sides of its atoms afresh
    auto sides = [&](std::initializer_list<std::pair<const Term *, int>> s) {
        classifier.recorded.clear();
        for (auto [t, side] : s) classifier.recorded[t] = side;
    };
    auto id = [&](const Term *t, bool negated) { return linear.register_literal(t, negated, nullptr, true); };

    sides({{x_le_0, 1}, {one_le_x, 2}});
    EXPECT_EQ(interpolate(new LaComb(nullptr, hyp(id(x_le_0, false)), nullptr, hyp(id(one_le_x, false)))),
              "(`<=_rat` 0 (`*_rat` -1 x))");
    sides({{x_le_0, 2}, {one_le_x, 2}});
    EXPECT_EQ(interpolate(new LaComb(nullptr, hyp(id(x_le_0, false)), nullptr, hyp(id(one_le_x, false)))), "`true`");
    // A: x < 0, B: x >= 0: the strict bound through the infinitesimal
    sides({{zero_le_x, 1}, {x_le_0, 2}});
    EXPECT_EQ(interpolate(new LaComb(nullptr, hyp(id(zero_le_x, true)), nullptr, hyp(id(x_le_0, true)))),
              "(`not` (`<=_rat` (`*_rat` -1 x) 0))");
    // a, local to A, cancels in the sum of the two A hypotheses
    sides({{x_le_a, 1}, {a_le_0, 1}, {x_le_0, 2}});
    EXPECT_EQ(interpolate(new LaComb(nullptr,
                                     new LaComb(nullptr, hyp(id(x_le_a, false)), nullptr, hyp(id(a_le_0, false))),
                                     nullptr, hyp(id(x_le_0, true)))),
              "(`<=_rat` 0 (`*_rat` -1 x))");
    // A: x <= 0 and y <= 0, B: x + y > 0: one atom, or a conjunction when
    // symmetric
    sides({{x_le_0, 1}, {y_le_0, 1}, {xy_le_0, 2}});
    auto two = [&]() {
        return new LaComb(nullptr, new LaComb(nullptr, hyp(id(x_le_0, false)), nullptr, hyp(id(y_le_0, false))),
                          nullptr, hyp(id(xy_le_0, true)));
    };
    EXPECT_EQ(interpolate(two(), itp::ITP_MCMILLAN), "(`<=_rat` 0 (`+_rat` (`*_rat` -1 x) (`*_rat` -1 y)))");
    const Term *sym = interpolant(two(), itp::ITP_SYMMETRIC);
    const Term *t = tm.get_true_term();
    EXPECT_TRUE(sym == tm.make_and(tm.make_and(t, nonneg(-1, x)), nonneg(-1, y)) ||
                sym == tm.make_and(tm.make_and(t, nonneg(-1, y)), nonneg(-1, x)))
        << text(sym);
    // inverse: the negation of the interpolant with the sides exchanged
    // (B's x + y > 0 is then the A side)
    EXPECT_EQ(interpolate(two(), itp::ITP_INVERSE_MCMILLAN),
              "(`not` (`not` (`<=_rat` (`+_rat` (`*_rat` 1 x) (`*_rat` 1 y)) 0)))");
    // a coefficient 3 on the second premise weighs its hypothesis three times
    sides({{one_le_y, 2}, {y_le_0, 1}});
    EXPECT_EQ(interpolate(new LaComb(new Number(3), hyp(id(one_le_y, false)), new Number(3), hyp(id(y_le_0, false)))),
              "(`<=_rat` 0 (`*_rat` -3 y))");
    // the trivial hypothesis adds nothing
    sides({{x_le_0, 1}, {one_le_x, 2}});
    EXPECT_EQ(interpolate(new LaComb(nullptr, new LaComb(nullptr, hyp(-1), nullptr, hyp(id(x_le_0, false))), nullptr,
                                     hyp(id(one_le_x, false)))),
              "(`<=_rat` 0 (`*_rat` -1 x))");
}

TEST_F(LaItpRules, RuleErrors)
{
    const Term *x = var("x", 3), *b = var("b", 2), *a = var("a", 1);
    const int32_t mixed = linear.register_literal(tm.make_leq(a, b), false, nullptr, true);
    const int32_t x_le_0 = atom(tm.make_leq(x, num(0)), false, 1);
    Interpolator itp(&tm, nullptr, &mapper, 0, true);
    auto message = [&](drev::proof::Proof *p) {
        std::string m = "no error";
        try {
            itp.get_interpolant(&classifier, p);
        } catch (const Interpolator::error &e) {
            m = e.what();
        }
        drev::proof::Proof::release(p);
        return m;
    };
    EXPECT_EQ(message(nullptr).rfind("Unrecognized proof rule: ", 0), 0u);
    EXPECT_EQ(message(hyp(mixed)), "AB-mixed term in LaHyp");
    EXPECT_EQ(message(hyp(4711)), "unknown constraint in LaHyp");
    // a hypothesis alone that refutes nothing
    EXPECT_EQ(message(new LaComb(nullptr, hyp(x_le_0), nullptr, hyp(x_le_0))), "LA proof does not refute its hypotheses");
}

// A step used by two combinations (the proofs are DAGs): its hypotheses
// count once per use, with the coefficients of each way down to them.
TEST_F(LaItpRules, FarkasSumThroughASharedStep)
{
    const Term *x = var("x", 3), *a = var("a", 1), *b = var("b", 2);
    const Term *zero = num(0);
    const Term *x_le_a = tm.make_leq(x, a), *a_le_0 = tm.make_leq(a, zero), *x_le_0 = tm.make_leq(x, zero);
    const Term *b_le_x = tm.make_leq(b, x), *one_le_b = tm.make_leq(num(1), b);
    auto id = [&](const Term *t, bool negated) { return linear.register_literal(t, negated, nullptr, true); };
    classifier.recorded = {{x_le_a, 1}, {a_le_0, 1}, {x_le_0, 2}, {b_le_x, 2}, {one_le_b, 2}};
    // A: x <= a, a <= 0 summed once and used twice (2x <= 0); B: x > 0 twice
    auto twice = [&](int32_t b_coeff) {
        auto *shared = new LaComb(nullptr, hyp(id(x_le_a, false)), nullptr, hyp(id(a_le_0, false)));
        shared->retain();
        auto *doubled = new LaComb(nullptr, shared, nullptr, shared);
        return new LaComb(nullptr, doubled, new Number(b_coeff), hyp(id(x_le_0, true)));
    };
    EXPECT_EQ(interpolate(twice(2)), "(`<=_rat` 0 (`*_rat` -2 x))");
    // B's share through a chain of its own: b <= x, b >= 1 under A's x <= 0;
    // the constant of A's bound is dropped where B's share leaves room
    auto *a_part = new LaComb(nullptr, hyp(id(x_le_a, false)), nullptr, hyp(id(a_le_0, false)));
    auto *b_part = new LaComb(nullptr, hyp(id(b_le_x, false)), nullptr, hyp(id(one_le_b, false)));
    EXPECT_EQ(interpolate(new LaComb(nullptr, a_part, nullptr, b_part)), "(`<=_rat` 0 (`*_rat` -1 x))");
}

// The root case split of a disequality: the two halves' interpolants are
// joined by or for an A disequality and by and for a B or shared one.
TEST_F(LaItpRules, DisequalitySplitJoinsTheHalves)
{
    const Term *x = var("x", 3), *a = var("a", 1), *b = var("b", 2);
    for (int side : {1, 2}) {
        SCOPED_TRACE(side);
        const Term *d = side == 1 ? a : b, *o = side == 1 ? b : a;
        // d != x, with x = o... as bounds: o <= x <= o in the other side
        const int32_t neq = atom(tm.make_equal(d, x), true, side);
        const int32_t lo = atom(tm.make_leq(x, d), false, 3 - side);
        const int32_t hi = atom(tm.make_leq(d, x), false, 3 - side);
        auto *p = new LaNeq(neq, new LaComb(nullptr, hyp(neq, -1), nullptr, hyp(lo)),
                            new LaComb(nullptr, hyp(neq, 1), nullptr, hyp(hi)));
        (void)o;
        const std::string s = interpolate(p);
        EXPECT_EQ(s.rfind(side == 1 ? "(`or`" : "(`and`", 0), 0u) << s;
    }
}

TEST_F(LaItpRules, EqualitySplitLemmaTable)
{
    const Term *x = var("x", 3), *y = var("y", 3);
    const Term *eq = tm.make_equal(x, y), *le = tm.make_leq(x, y), *ge = tm.make_leq(y, x);
    const std::string expected[8] = {"`false`", text(tm.make_not(ge)), text(tm.make_not(le)), text(tm.make_not(eq)),
                                     text(eq),  text(le),               text(ge),               "`true`"};
    for (int pattern = 0; pattern < 8; ++pattern) {
        classifier.recorded.clear();
        classifier.recorded[eq] = pattern & 4 ? 2 : 1;
        classifier.recorded[le] = pattern & 2 ? 2 : 1;
        classifier.recorded[ge] = pattern & 1 ? 2 : 1;
        EXPECT_EQ(interpolate(new LaEqSplitLemma(eq, le, ge)), expected[pattern]) << pattern;
    }
}

// L = 0 over the integers as a term: the B part's sum against what the
// other coefficients' gcd leaves.
TEST_F(LaItpRules, EquationToTermOutputs)
{
    const Term *x = var("x", 1, true), *y = var("y", 1, true), *z = var("z", 3, true);
    const int32_t vx = linear.var_of_term(x, false), vy = linear.var_of_term(y, false), vz = linear.var_of_term(z, false);
    Interpolator itp(&tm, nullptr, &mapper, 0, true);
    drev::proof::Proof *lemma = new LaEqSplitLemma(tm.make_equal(x, x), tm.make_leq(x, x), tm.make_leq(x, x));
    itp.get_interpolant(&classifier, lemma);
    drev::proof::Proof::release(lemma);
    auto eq = [&](std::vector<std::pair<int32_t, long>> terms, long k) {
        LinearCombination l;
        for (auto [v, c] : terms) l.add_term(v, Number(c));
        if (k) l.add_to_constant(Number(k));
        return text(itp.equation_to_term(l));
    };
    EXPECT_EQ(eq({{vx, 2}, {vy, 4}}, -3), "`false`");
    EXPECT_EQ(eq({{vx, 2}, {vy, 4}}, -6), "`true`");
    EXPECT_EQ(eq({}, 0), "`true`");
    EXPECT_EQ(eq({}, 5), "`false`");
    EXPECT_EQ(eq({{vx, 3}, {vz, 1}}, 7), text(tm.make_int_modular_congruence(Number(3), tm.make_times(num(1), z), num(-1))));
    EXPECT_EQ(eq({{vx, 3}, {vz, 1}}, -7), text(tm.make_int_modular_congruence(Number(3), tm.make_times(num(1), z), num(1))));
    EXPECT_EQ(eq({{vz, 2}}, -4), text(tm.make_equal(tm.make_times(num(2), z), num(4))));
}

TEST_F(LaItpRules, BranchAndBoundLemmaTable)
{
    const Term *x = var("x", 3, true), *a = var("a", 1, true), *b = var("b", 2, true);
    const Term *p = tm.make_leq(x, num(2)), *q = tm.make_leq(num(3), x);
    const Term *pa = tm.make_leq(a, num(2)), *qb = tm.make_leq(num(3), b), *m = tm.make_leq(a, b);
    const Term *pa2 = tm.make_leq(a, num(5));
    classifier.recorded[pa] = classifier.recorded[pa2] = 1;
    classifier.recorded[qb] = 2;
    auto lemma = [&](const Term *l0, const Term *l1, const Term *l2) {
        return new drev::laz::LaZBBLemma(drev::make_tlit(l0, false), drev::make_tlit(l1, false),
                                         l2 ? drev::make_tlit(l2, true) : drev::tlit_Undef);
    };
    EXPECT_EQ(interpolate(lemma(p, q, nullptr)), "`true`");        // both shared: B
    EXPECT_EQ(interpolate(lemma(qb, qb, nullptr)), "`true`");      // both B
    EXPECT_EQ(interpolate(lemma(pa, qb, nullptr)), text(tm.make_not(pa)));
    EXPECT_EQ(interpolate(lemma(pa, pa2, qb)), text(tm.make_not(qb))); // l2 itself: (not qb)
    EXPECT_EQ(interpolate(lemma(pa, p, qb)), text(tm.make_not(pa)));   // the shared p counts as B
    EXPECT_EQ(interpolate(lemma(qb, qb, pa)), text(pa));             // only l2 on A: the atom of not pa
    Interpolator itp(&tm, nullptr, &mapper, 0, true);
    auto *mixed = lemma(pa, m, nullptr);
    EXPECT_THROW(itp.get_interpolant(&classifier, mixed), Interpolator::error);
    drev::proof::Proof::release(mixed);
}

// A tightening whose sources lie on both sides, with floor terms: A's
// 2x + y >= 1 and B's y >= 1 add up to 2x + 2y - 2 >= 0, divided by 2; A's
// share (2x + y - 1) / 2 keeps x and takes the rest into one floor term over
// the shared y. With A's x <= 0 and B's y <= 0 the interpolant is that floor
// term alone, at least 0.
TEST_F(LaItpRules, TighteningWithFloorTakesTheSharedRestIntoAFloor)
{
    const Term *x = var("x", 1, true), *y = var("y", 3, true);
    const int32_t a1 = atom(tm.make_leq(num(1), tm.make_plus(tm.make_times(num(2), x), y)), false, 1);
    const int32_t b1 = atom(tm.make_leq(num(1), y), false, 2);
    const int32_t a2 = atom(tm.make_leq(x, num(0)), false, 1);
    const int32_t b2 = atom(tm.make_leq(y, num(0)), false, 2);
    auto proof = [&]() {
        auto *t = new drev::laz::LaZTighteningProof({a1, b1}, {Number(1), Number(1)}, Number(2), -100);
        return new LaComb(nullptr, new LaComb(nullptr, t, nullptr, hyp(a2)), nullptr, hyp(b2));
    };
    tm.set_simplification_enabled(false);
    const Term *fl = tm.make_floor(tm.make_times(tm.make_number(Number(1, 2)), tm.make_plus(tm.make_times(num(1), y), num(-1))));
    const Term *s = tm.make_times(num(1), fl);
    tm.set_simplification_enabled(true);
    EXPECT_EQ(interpolate(proof()), text(tm.make_leq(num(0), s)));
    EXPECT_EQ(tm.get_simplification_enabled(), true);
    // without floor terms B's share, over the shared y alone, becomes a
    // premise of the interpolant
    Interpolator itp(&tm, nullptr, &mapper, 0, false);
    drev::proof::Proof *p = proof();
    const Term *conditional = itp.get_interpolant(&classifier, p);
    drev::proof::Proof::release(p);
    ASSERT_EQ(tm.symbol_tag(conditional->get_symbol()), drev::SymbolTag::OR);
    EXPECT_EQ(tm.symbol_tag(conditional->get_arg(0)->get_symbol()), drev::SymbolTag::NOT);
    std::vector<const Term *> stack{conditional};
    while (!stack.empty()) {
        const Term *u = stack.back();
        stack.pop_back();
        EXPECT_NE(tm.symbol_tag(u->get_symbol()), drev::SymbolTag::FLOOR);
        for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
    }
}

// A dynamic Ackermann lemma (= s t) -> (= f(s) f(t)) is interpolated as the
// refutation of its conflict: the congruence over the argument equality.
TEST_F(LaItpRules, DynamicAckermannLemmaAsACongruence)
{
    const Term *sv = var("s", 3), *t = var("t", 3);
    const drev::Symbol *f = tm.make_symbol("f", tm.make_function_type({tm.get_real_type()}, tm.get_real_type()));
    TermManager::TermVector as{sv}, at{t};
    const Term *fs = tm.make_uninterpreted_function(f, as), *ft = tm.make_uninterpreted_function(f, at);
    const Term *args = tm.make_equal(sv, t), *apps = tm.make_equal(fs, ft);
    drev::euf::Solver egraph(&tm);
    drev::euf::Interpolator itp(&tm, &egraph);
    drev::euf::EqDynAck lemma(fs, ft);
    // the conflict: the arguments equal, the applications apart; each
    // literal on the side of its atom (f, s and t are shared)
    for (int sides = 0; sides < 4; ++sides) {
        const int args_side = sides & 1 ? 2 : 1, apps_side = sides & 2 ? 2 : 1;
        SCOPED_TRACE(std::to_string(args_side) + std::to_string(apps_side));
        classifier.recorded.clear();
        classifier.recorded[args] = args_side;
        classifier.recorded[apps] = apps_side;
        drev::euf::EqProof *r = lemma.refutation(&tm);
        ASSERT_NE(r, nullptr);
        const Term *i = itp.get_interpolant(&classifier, r);
        drev::proof::Proof::release(r);
        if (!drev::test::have_z3()) continue;
        std::vector<const Term *> a, b;
        (args_side == 1 ? a : b).push_back(args);
        (apps_side == 1 ? a : b).push_back(tm.make_not(apps));
        a.push_back(tm.make_not(i));
        b.push_back(i);
        EXPECT_EQ(itp_test::z3_verdict(&tm, a), "unsat") << "A does not imply " << itp_test::script(&tm, {i});
        EXPECT_EQ(itp_test::z3_verdict(&tm, b), "unsat") << "consistent with B: " << itp_test::script(&tm, {i});
    }
    // a lemma between applications of different symbols has no such reading
    EXPECT_EQ(drev::euf::EqDynAck(fs, sv).refutation(&tm), nullptr);
}

// The other lemmas of the expansion, read with their premises: a predicate
// lemma (= s t) -> (p(s) -> p(t)) in both orientations, and transitivity
// lemmas r1, r2 -> (= a c), also between applications of one function
// (which a congruence would misread, needing arguments the lemma does not
// have) and between numerals. For every placement of the conflict's
// literals on the two sides, z3 judges the interpolant.
TEST_F(LaItpRules, DynamicAckermannPredicateAndTransitivityLemmas)
{
    const Term *sv = var("s", 3), *t = var("t", 3), *x = var("x", 3), *y = var("y", 3), *z = var("z", 3);
    const drev::Type *r = tm.get_real_type();
    const drev::Symbol *p = tm.make_symbol("p", tm.make_function_type({r}, tm.get_bool_type()));
    const drev::Symbol *f = tm.make_symbol("f", tm.make_function_type({r}, r));
    auto app = [&](const drev::Symbol *s, const Term *a) {
        TermManager::TermVector args{a};
        return tm.make_uninterpreted_function(s, args);
    };
    const Term *ps = app(p, sv), *pt = app(p, t), *fx = app(f, x), *fy = app(f, y);
    const Term *low = ps->get_id() < pt->get_id() ? ps : pt, *high = low == ps ? pt : ps;
    const Term *args = tm.make_equal(low->get_arg(0), high->get_arg(0));
    const Term *one = tm.make_number(Number(1)), *two = tm.make_number(Number(2));
    struct Case {
        const char *name;
        const Term *a, *b, *r1, *r2;        // the lemma's pair, its premises
        std::vector<const Term *> conflict; // the literals the lemma refutes
    };
    std::vector<Case> cases = {
        {"predicate, low to high", low, high, nullptr, nullptr, {args, low, tm.make_not(high)}},
        {"predicate, high to low", high, low, nullptr, nullptr, {args, high, tm.make_not(low)}},
        {"transitivity", x, z, tm.make_equal(x, y), tm.make_equal(y, z),
         {tm.make_equal(x, y), tm.make_equal(y, z), tm.make_not(tm.make_equal(x, z))}},
        {"transitivity, premises reversed", x, z, tm.make_equal(z, y), tm.make_equal(y, x),
         {tm.make_equal(z, y), tm.make_equal(y, x), tm.make_not(tm.make_equal(x, z))}},
        {"transitivity between applications", fx, fy, tm.make_equal(fx, z), tm.make_equal(z, fy),
         {tm.make_equal(fx, z), tm.make_equal(z, fy), tm.make_not(tm.make_equal(fx, fy))}},
        {"transitivity between numerals", one, two, tm.make_equal(one, z), tm.make_equal(z, two),
         {tm.make_equal(one, z), tm.make_equal(z, two)}},
    };
    // the numerals' equality is a literal of the lemma unless it is false
    if (const Term *e = tm.make_equal(one, two); e != tm.get_false_term()) cases.back().conflict.push_back(tm.make_not(e));
    drev::euf::Solver egraph(&tm);
    drev::euf::Interpolator itp(&tm, &egraph);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const drev::euf::EqDynAck lemma = c.r1 ? drev::euf::EqDynAck(c.a, c.b, c.r1, c.r2) : drev::euf::EqDynAck(c.a, c.b);
        const size_t n = c.conflict.size();
        for (unsigned sides = 0; sides < (1u << n); ++sides) {
            classifier.recorded.clear();
            std::vector<const Term *> a, b;
            for (size_t i = 0; i < n; ++i) {
                const Term *lit = c.conflict[i];
                const Term *atom = tm.symbol_tag(lit->get_symbol()) == drev::SymbolTag::NOT ? lit->get_arg(0) : lit;
                const bool in_b = sides >> i & 1;
                classifier.recorded[atom] = in_b ? 2 : 1;
                (in_b ? b : a).push_back(lit);
            }
            drev::euf::EqProof *proof = lemma.refutation(&tm);
            ASSERT_NE(proof, nullptr);
            const Term *i = nullptr;
            try {
                i = itp.get_interpolant(&classifier, proof);
            } catch (const std::exception &x) {
                ADD_FAILURE() << sides << ": " << x.what();
            }
            drev::proof::Proof::release(proof);
            if (!i || !drev::test::have_z3()) continue;
            a.push_back(tm.make_not(i));
            b.push_back(i);
            EXPECT_EQ(itp_test::z3_verdict(&tm, a), "unsat") << sides << ": A does not imply " << tm.term_to_string(i);
            EXPECT_EQ(itp_test::z3_verdict(&tm, b), "unsat") << sides << ": consistent with B: " << tm.term_to_string(i);
        }
    }
    // premises that do not chain the two ends have no reading
    EXPECT_EQ(drev::euf::EqDynAck(x, z, tm.make_equal(x, y), tm.make_equal(sv, z)).refutation(&tm), nullptr);
}

TEST_F(LaItpRules, MapperOwnIds)
{
    const Term *x = var("x", 3);
    const Term *e = tm.make_leq(x, num(1));
    const TLit l = drev::make_tlit(e, false);
    EXPECT_EQ(mapper.new_constraint_id(l), -2);
    EXPECT_EQ(mapper.new_constraint_id(l), -3);
    EXPECT_EQ(mapper.atom_of_id(-2), l);
    EXPECT_EQ(mapper.atom_of_id(-3), l);
    EXPECT_EQ(mapper.id_of_atom(l), -2);
    const int32_t solver_id = linear.register_literal(e, false, nullptr, true);
    EXPECT_EQ(mapper.id_of_atom(l), solver_id) << "the solver's id comes first";
    const int32_t v = mapper.var_for_term(x);
    EXPECT_LT(v, -1);
    EXPECT_EQ(mapper.var_for_term(x), v);
    EXPECT_EQ(mapper.term_of_var(v), x);
    EXPECT_EQ(mapper.var_of_term(x, true), v) << "the mapper's own variable when the solver has none";
    const int32_t sv = linear.var_of_term(x, false);
    EXPECT_EQ(mapper.var_of_term(x, true), sv) << "the solver's variable comes first";
    EXPECT_EQ(mapper.var_for_term(x), v) << "the solver's variable is not consulted";
    EXPECT_EQ(mapper.delta_var(), -1);
    EXPECT_EQ(mapper.trivial_constraint_id(), -1);
    EXPECT_EQ(mapper.atom_of_id(999), drev::tlit_Undef);
    EXPECT_THROW(mapper.constraint_of_id(999), Interpolator::error);
}

TEST_F(LaItpRules, ExportToTheProofGraph)
{
    const Term *x = var("x", 3), *y = var("y", 3);
    const Term *eq = tm.make_equal(x, y), *le = tm.make_leq(x, num(0));
    const int32_t e_id = atom(eq, false, 1), l_id = atom(le, false, 1), nl_id = atom(le, true, 2);
    Interpolator itp(&tm, nullptr, &mapper, 0, true);
    drev::proof::ProofGraph pm(&tm, nullptr, nullptr, nullptr);
    LaHyp *shared = hyp(l_id);
    shared->retain();
    auto *comb = new LaComb(nullptr, shared, nullptr, shared);
    drev::ProofNode *n = itp.export_proof(&pm, comb);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "la-comb");
    ASSERT_EQ(n->arity(), 4u);
    EXPECT_EQ(n->child(0)->term, num(1));
    EXPECT_EQ(n->child(2)->term, num(1));
    EXPECT_EQ(n->child(1), n->child(3)) << "one node for the shared hypothesis";
    EXPECT_EQ(itp.export_proof(&pm, comb), n) << "converting again gives the same node";
    EXPECT_GE(n->child(1)->id, 1u);
    auto *eq_hyp = hyp(e_id, 1);
    drev::ProofNode *h = itp.export_proof(&pm, eq_hyp);
    EXPECT_STREQ(h->name, "la-hyp-eq");
    EXPECT_EQ(h->child(0)->term, num(1));
    EXPECT_EQ(h->child(1)->term, eq);
    // an implied negative literal: the inner hypothesis is on its atom
    auto *imp = new LaCombImp(nl_id, 1, hyp(l_id));
    drev::ProofNode *i = itp.export_proof(&pm, imp);
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->child(1)->name, "la-hyp-eq");
    EXPECT_EQ(i->child(1)->child(0)->term, num(-1));
    EXPECT_EQ(i->child(1)->child(1)->term, le);
    auto *fake = new LaFakeHyp(l_id, 0, new LinearCombination());
    EXPECT_EQ(itp.export_proof(&pm, fake), nullptr) << "no rule for the splitter's hypotheses";
    auto *dioph = new drev::laz::LaZEqSubProof({e_id}, {Number(2)});
    drev::ProofNode *d = itp.export_proof(&pm, dioph);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "la-dioph");
    for (drev::proof::Proof *p : std::vector<drev::proof::Proof *>{comb, eq_hyp, imp, fake, dioph})
        drev::proof::Proof::release(p);
}

// Each dump of one interpolator takes the next number for its five files; a
// second interpolator starts again at 001. The files are SMT-LIB v1
// benchmarks our reader reads back.
TEST_F(LaItpRules, CheckDumpsAreNumberedPerInterpolator)
{
    const Term *x = var("x", 3);
    const int32_t x_le_0 = atom(tm.make_leq(x, num(0)), false, 1);
    const int32_t x_ge_1 = atom(tm.make_leq(num(1), x), false, 2);
    const std::string dir = test_util::test_scratch_dir();
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    struct Back {
        std::filesystem::path p;
        ~Back() { std::filesystem::current_path(p); }
    } back{cwd};
    auto *p = new LaComb(nullptr, hyp(x_le_0), nullptr, hyp(x_ge_1));
    for (int round = 0; round < 2; ++round) {
        Interpolator itp(&tm, nullptr, &mapper, 0, true);
        const Term *i = itp.get_interpolant(&classifier, p);
        itp.dump_itp_check(p, i);
        itp.dump_itp_check(p, i);
        EXPECT_EQ(itp.get_dump_counter(), 3);
    }
    for (const char *stem : {"la_a_imp_itp", "la_b_and_itp", "la_a", "la_b", "la_itp"}) {
        for (const char *n : {"001", "002"}) {
            const std::string name = std::string(stem) + "." + n + ".smt";
            std::ifstream in(name);
            ASSERT_TRUE(in.good()) << name;
            TermManager reader_tm;
            drev::SmtLib1Parser reader(&reader_tm);
            const Term *f = reader.parse(in);
            EXPECT_NE(f, nullptr) << name;
            EXPECT_EQ(reader.get_logic(), "QF_LRA") << name;
        }
        EXPECT_FALSE(std::filesystem::exists(std::string(stem) + ".003.smt"));
    }
    drev::proof::Proof::release(p);
}

} // namespace
