// Separation of model values: relevant variables that share a value move,
// one by one, to the nearest free value above theirs that keeps every bound
// and the integrality of the integer variables around them; the model of the
// integer layer's internal search is separated on its own simplex.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "adaptor_fixture.h"
#include "int_layer_capture.h"
#include "la_test_util.h"
#include "smt/la/simplex.h"

using namespace drev;
using la::DeltaValue;

namespace {

DeltaValue val(long n, long d = 1, int32_t delta = 0) { return DeltaValue::make(Number(n, d), delta); }

// A simplex with hand-set values: variables 1..9, bounds as given.
struct Values {
    la::Solver s{false, 0};
    int32_t next_id = 1;
    std::set<int32_t> ints;

    void bound(int32_t v, uint8_t kind, const DeltaValue &b)
    {
        s.tell_bound(next_id, v, b, kind);
        EXPECT_TRUE(s.assert_constraint(next_id++));
    }
    void between(int32_t v, long lo, long hi)
    {
        bound(v, la::Solver::LOWER, val(lo));
        bound(v, la::Solver::UPPER, val(hi));
    }
    // Values are set after the check, on non-basic variables.
    void set(int32_t v, const DeltaValue &x) { s.update(v, x, s.values); }
    DeltaValue get(int32_t v)
    {
        DeltaValue x;
        EXPECT_TRUE(s.get_value(v, x));
        return x;
    }
    void separate(const std::vector<int32_t> &relevant)
    {
        for (int32_t v : relevant) s.interface_vars.insert(v);
        s.separate_values([this](int32_t v) { return ints.count(v) != 0; });
    }
};

} // namespace

TEST(Separation, TableOfCases)
{
    {
        // Alone at its value: stays. Sharing 3 with a fixed variable, an
        // integer variable in [2, 5] passes 4 (held) and ends at 5.
        Values t;
        t.ints = {1, 2, 3, 4};
        t.between(1, 2, 5);
        t.between(2, 4, 4);
        t.between(3, 3, 3);
        t.between(4, -9, 9);
        ASSERT_TRUE(t.s.solve(true));
        t.set(1, val(3));
        t.set(2, val(4));
        t.set(3, val(3));
        t.set(4, val(-7));
        t.separate({1, 2, 3, 4});
        EXPECT_EQ(t.get(1), val(5));
        EXPECT_EQ(t.get(2), val(4));
        EXPECT_EQ(t.get(3), val(3));
        EXPECT_EQ(t.get(4), val(-7)) << "a value no other variable holds is kept";
    }
    {
        // A rational variable with both ends moves by an infinitesimal.
        Values t;
        t.between(1, 0, 10);
        t.between(2, 1, 1);
        ASSERT_TRUE(t.s.solve(true));
        t.set(1, val(1));
        t.set(2, val(1));
        t.separate({1, 2});
        EXPECT_EQ(t.get(1), val(1, 1, 1));
        EXPECT_EQ(t.get(2), val(1));
    }
    for (bool bounded : {true, false}) {
        // b = x/2 is an integer: x = 3 would make it 3/2, so x, sharing 2
        // with w, goes on to 4. Unbounded, b is taken out of the tableau
        // and its value follows from its row.
        Values t;
        t.ints = {1, 2, 3};
        la::LinearCombination row;
        row.add_term(1, Number(1, 2));
        row.add_term(3, Number(-1));
        row.mark_solved(3);
        t.s.tell_equation(-1, row);
        t.between(1, 0, 10);
        t.between(2, 2, 2);
        if (bounded) t.between(3, -100, 100);
        ASSERT_TRUE(t.s.solve(true));
        ASSERT_FALSE(t.s.is_basic(1));
        ASSERT_EQ(t.s.tableau.is_eliminated(3), !bounded);
        t.set(1, val(2));
        t.set(2, val(2));
        t.separate({1, 2});
        EXPECT_EQ(t.get(1), val(4)) << bounded;
        EXPECT_EQ(t.get(3), val(2)) << bounded;
    }
    {
        // Five variables at 2, where only the ones at their upper bound with
        // a lower one cannot move: at its lower bound, an integer goes up
        // to 3 and a rational by an infinitesimal; at its upper bound
        // without a lower one, it goes below every value (to 1); at their
        // upper bounds over [0, 2] and [2, 2], two stay.
        Values t;
        t.ints = {1, 3, 4, 5};
        t.between(1, 2, 6);
        t.between(2, 2, 6);
        t.bound(3, la::Solver::UPPER, val(2));
        t.between(4, 0, 2);
        t.between(5, 2, 2);
        ASSERT_TRUE(t.s.solve(true));
        for (int32_t v = 1; v <= 5; ++v) t.set(v, val(2));
        t.separate({1, 2, 3, 4, 5});
        EXPECT_EQ(t.get(1), val(3));
        EXPECT_EQ(t.get(2), val(2, 1, 1));
        EXPECT_EQ(t.get(3), val(1));
        EXPECT_EQ(t.get(4), val(2));
        EXPECT_EQ(t.get(5), val(2));
    }
    for (bool lower_end : {false, true}) {
        // Relevant values 5/2, 5/2 and 29/4: L = 2, G = 8. Without a lower
        // end the variable is tried at L - 1 = 1; with a lower end and no
        // upper end at G + 1 = 9.
        Values t;
        t.bound(1, lower_end ? la::Solver::LOWER : la::Solver::UPPER, val(lower_end ? 0 : 100));
        t.between(2, 2, 3);
        t.between(3, 7, 8);
        ASSERT_TRUE(t.s.solve(true));
        t.set(1, val(5, 2));
        t.set(2, val(5, 2));
        t.set(3, val(29, 4));
        t.separate({1, 2, 3});
        EXPECT_EQ(t.get(1), lower_end ? val(9) : val(1)) << lower_end;
        EXPECT_EQ(t.get(2), val(5, 2));
    }
}

// The internal search's model (the layer's state 3) is separated on the
// search's own simplex: afterwards the values of the interface terms are
// pairwise apart where nothing ties them, still integral, and still satisfy
// every assumed literal; the adaptor's comparisons agree with the values.
TEST_F(AdaptorFixture, InternalSearchModelIsSeparated)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    laz_test::IntLayerCapture capture;
    int_numerals = true;
    for (int i = 0; i < 6; ++i) var("s" + std::to_string(i), tm.get_int_type());
    auto lin = [&](std::vector<long> c) {
        const Term *s = nullptr;
        for (size_t i = 0; i < c.size(); ++i) {
            if (c[i] == 0) continue;
            const Term *t = tm.make_times(num(c[i]), vars[i]);
            s = s ? tm.make_plus(s, t) : t;
        }
        return s;
    };
    // A strip that the rational model leaves fractional, with unbounded
    // variables: decided by the internal search. s3, s4, s5 are tied to
    // s0 only through s0 <= s3 + s4 + s5.
    const std::vector<const Term *> atoms = {
        tm.make_leq(num(1), lin({3, 5, 7})), tm.make_leq(lin({3, 5, 7}), num(1)), tm.make_leq(num(2), lin({2, -4, 0})),
        tm.make_leq(lin({1, 0, 0, -1, -1, -1}), num(0))};
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    for (const Term *a : atoms) {
        la.tell_atom(a);
        lits.push_back(make_tlit(a, false));
    }
    for (const Term *v : vars) la.add_interface_term(v);
    la.new_decision_level();
    for (TLit l : lits) ASSERT_TRUE(la.assume_literal(l));
    ASSERT_TRUE(la.check(false));
    ASSERT_FALSE(la.has_lemma());
    ASSERT_NE(capture.layer, nullptr);
    ASSERT_EQ(capture.layer->integrality_state, 3u) << "the internal search did not decide";
    la.build_abstract_model();
    la.build_model();
    std::map<Number, int> seen;
    for (const Term *v : vars) {
        const Number x = eval(la, v);
        EXPECT_TRUE(x.is_integer()) << smt(v);
        ++seen[x];
        for (const Term *w : vars) {
            EXPECT_EQ(la.model_values_equal(v, w), x == eval(la, w)) << smt(v) << " " << smt(w);
        }
    }
    for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << lit_smt(l);
    // s3, s4, s5 only need a large enough sum: nothing forces two of the six
    // values to meet.
    EXPECT_EQ(seen.size(), vars.size());
}

// With alien equalities held back (delay_alien), f(x) = y is asserted only
// for the duration of a complete check. The values the check leaves meet
// it, and they must go on meeting it through the separation before the
// combination's questions, the next complete check and the model. Moving
// f(x) apart from y (they shared a value, and no asserted bound tied f(x)
// to y) let the combination settle on values that the next complete check
// put back together, and the model gave f two values at one argument. Over
// the integers (through the integer layer) and the reals, with y fixed at 0
// and 0 <= f(x) <= 4; z, an interface term that nothing ties, keeps its
// value (while equalities are held back nothing is separated), and the
// comparisons agree with the model's values.
TEST_F(AdaptorFixture, HeldBackAlienEqualitiesBindSeparationAndModel)
{
    cfg.theory.la.delay_alien = true;
    for (const Type *type : {tm.get_int_type(), tm.get_real_type()}) {
        SCOPED_TRACE(type == tm.get_int_type() ? "Int" : "Real");
        vars.clear();
        const std::string n = type == tm.get_int_type() ? "i" : "r";
        const Term *x = var("x" + n, type), *y = var("y" + n, type), *z = var("z" + n, type);
        const Symbol *f = tm.make_symbol("f" + n, tm.make_function_type({type}, type));
        std::vector<const Term *> args{x};
        const Term *fx = tm.make_uninterpreted_function(f, args);
        const std::vector<const Term *> atoms = {tm.make_equal(fx, y),   tm.make_leq(num(0), y), tm.make_leq(y, num(0)),
                                                 tm.make_leq(num(0), fx), tm.make_leq(fx, num(4)), tm.make_leq(num(0), z),
                                                 tm.make_leq(z, num(4))};
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        for (const Term *a : atoms) {
            la.tell_atom(a);
            lits.push_back(make_tlit(a, false));
        }
        for (const Term *t : {fx, x, y, z}) la.add_interface_term(t);
        la.new_decision_level();
        for (TLit l : lits) ASSERT_TRUE(la.assume_literal(l));
        ASSERT_TRUE(la.check(false));
        // only the split of f(x) = y, which the assumed equality satisfies
        for (std::vector<TLit> clause; la.has_lemma(); clause.clear()) {
            la.get_next_lemma(clause);
            EXPECT_EQ(clause.front(), lits.front()) << lit_smt(clause.front());
        }
        la.build_abstract_model();
        EXPECT_TRUE(la.model_values_equal(fx, y)) << "separated across the held equality";
        const bool z_apart = !la.model_values_equal(z, y);
        // the check after the last questions keeps the values they saw
        ASSERT_TRUE(la.check(false));
        EXPECT_TRUE(la.model_values_equal(fx, y));
        EXPECT_EQ(!la.model_values_equal(z, y), z_apart);
        la.build_model();
        EXPECT_EQ(eval(la, fx), eval(la, y));
        EXPECT_EQ(eval(la, z) != eval(la, y), z_apart);
        for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << lit_smt(l);
    }
}

// An interface term that no constraint holds (an array index that only the
// arrays see, shared after the first check sized the simplex's values) may
// have no value in the simplex; it takes 0 in the model then. Its key and
// comparisons must agree with the model's values: keyed as valueless, it was
// paired with no term, and two indices the arrays held apart (w and x, x
// fixed at 0) both took 0 in the model ("Invalid model"). Over the integers
// and the reals, with alien equalities asserted at once and held back.
TEST_F(AdaptorFixture, InterfaceTermNoConstraintHoldsComparesAsItsModelValue)
{
    for (const bool delay : {false, true}) {
        cfg.theory.la.delay_alien = delay;
        for (const Type *type : {tm.get_int_type(), tm.get_real_type()}) {
            SCOPED_TRACE(std::string(type == tm.get_int_type() ? "Int" : "Real") + (delay ? ", held back" : ""));
            vars.clear();
            const std::string n = (type == tm.get_int_type() ? "i" : "r") + std::to_string(delay);
            const Term *x = var("x" + n, type), *y = var("y" + n, type), *w = var("w" + n, type);
            const Term *sum = tm.make_plus(x, y);
            const std::vector<const Term *> atoms = {tm.make_leq(num(0), x), tm.make_leq(x, num(0)),
                                                     tm.make_leq(num(1), sum), tm.make_leq(sum, num(3))};
            LaSolverInterface la(cfg.theory.la, &tm);
            std::vector<TLit> lits;
            for (const Term *a : atoms) {
                la.tell_atom(a);
                lits.push_back(make_tlit(a, false));
            }
            for (const Term *t : {x, y}) la.add_interface_term(t);
            la.new_decision_level();
            for (TLit l : lits) ASSERT_TRUE(la.assume_literal(l));
            ASSERT_TRUE(la.check(false));
            la.add_interface_term(w);
            la.build_abstract_model();
            const std::vector<const Term *> terms = {x, y, w};
            std::vector<TheorySolver::ValueKey> keys;
            std::vector<std::vector<bool>> equal(terms.size(), std::vector<bool>(terms.size()));
            for (size_t i = 0; i < terms.size(); ++i) {
                keys.push_back(la.model_value_key(terms[i]));
                EXPECT_EQ(keys[i].kind, TheorySolver::ValueKey::KEY) << smt(terms[i]);
                for (size_t j = 0; j < terms.size(); ++j) {
                    equal[i][j] = la.model_values_equal(terms[i], terms[j]);
                    EXPECT_NE(equal[i][j], la.model_values_differ(terms[i], terms[j]));
                    EXPECT_EQ(equal[i][j], keys[i].key == la.model_value_key(terms[j]).key);
                }
            }
            la.build_model();
            for (size_t i = 0; i < terms.size(); ++i)
                for (size_t j = 0; j < terms.size(); ++j)
                    EXPECT_EQ(equal[i][j], eval(la, terms[i]) == eval(la, terms[j]))
                        << smt(terms[i]) << " " << smt(terms[j]) << ": " << eval(la, terms[i]) << " "
                        << eval(la, terms[j]);
            for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << lit_smt(l);
        }
    }
}

// With alien equalities held back (delay_alien) but none held at the moment,
// the values are separated as without the option: the adaptor keeps a mark
// for every decision level beside the held equalities, and reading any
// entry as a held equality left every value above level 0 unseparated, so
// that the combination asked about every pair of interface terms that
// shared one. Three interface terms in [0, 4] that nothing ties, over the
// integers and the reals: apart after the separation and in the model.
TEST_F(AdaptorFixture, NothingHeldBackSeparatesAboveLevelZero)
{
    cfg.theory.la.delay_alien = true;
    for (const Type *type : {tm.get_int_type(), tm.get_real_type()}) {
        SCOPED_TRACE(type == tm.get_int_type() ? "Int" : "Real");
        vars.clear();
        const std::string n = type == tm.get_int_type() ? "i" : "r";
        std::vector<const Term *> terms, atoms;
        for (const char *name : {"u", "v", "w"}) {
            const Term *t = var(name + n + "_level", type);
            terms.push_back(t);
            atoms.push_back(tm.make_leq(num(0), t));
            atoms.push_back(tm.make_leq(t, num(4)));
        }
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        for (const Term *a : atoms) {
            la.tell_atom(a);
            lits.push_back(make_tlit(a, false));
        }
        for (const Term *t : terms) la.add_interface_term(t);
        la.new_decision_level();
        la.new_decision_level();
        for (TLit l : lits) ASSERT_TRUE(la.assume_literal(l));
        ASSERT_TRUE(la.check(false));
        la.build_abstract_model();
        for (size_t i = 0; i < terms.size(); ++i)
            for (size_t j = i + 1; j < terms.size(); ++j)
                EXPECT_FALSE(la.model_values_equal(terms[i], terms[j])) << smt(terms[i]) << " " << smt(terms[j]);
        ASSERT_TRUE(la.check(false));
        la.build_model();
        std::set<Number> seen;
        for (const Term *t : terms) seen.insert(eval(la, t));
        EXPECT_EQ(seen.size(), terms.size());
        for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << lit_smt(l);
    }
}
