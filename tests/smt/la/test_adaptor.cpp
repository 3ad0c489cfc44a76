// The arithmetic adaptor driven directly, as the theory manager would: atoms
// told, literals assumed, checks run; verdicts compared with z3, conflicts
// and explanations re-checked as unsat under z3, models re-evaluated exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "adaptor_fixture.h"
#include "la_test_util.h"
#include "smt/la/la_solver_interface.h"
#include "smt/terms/term_manager.h"

using namespace drev;


TEST_F(AdaptorFixture, RandomConjunctionsAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(11);
    for (int i = 0; i < 4; ++i) var("x" + std::to_string(i), tm.get_real_type());
    for (bool split : {false, true}) {
        for (int round = 0; round < 15; ++round) {
            cfg.theory.la.split_rat_eq = split;
            cfg.proof_generation = round % 3 == 0;
            LaSolverInterface la(cfg.theory.la, &tm);
            std::vector<TLit> lits;
            const int m = 3 + round % 6;
            for (int k = 0; k < m; ++k) {
                const Term *lhs = random_sum(rng);
                const Term *rhs = num(static_cast<long>(rng() % 9) - 4, static_cast<long>(1 + rng() % 2));
                const bool eq = rng() % 4 == 0;
                const Term *atom = eq ? tm.make_equal(lhs, rhs) : tm.make_leq(lhs, rhs);
                EXPECT_EQ(la.tell_atom(atom), std::make_pair(true, true));
                lits.push_back(make_tlit(atom, rng() % 2 == 0));
            }
            la.new_decision_level();
            for (TLit l : lits) la.assume_literal(l);
            // With splitting, a negated equality is left to the split lemma:
            // the adaptor answers for the rest.
            std::vector<TLit> decided;
            for (TLit l : lits) {
                if (!(split && tlit_negated(l) && tm.is_equality(tlit_atom(l)->get_symbol()))) decided.push_back(l);
            }
            const bool sat = la.check(false);
            ASSERT_EQ(sat ? "sat" : "unsat", la_test::run_oracle("z3", script(decided))) << "round " << round;
            if (!sat) {
                std::vector<TLit> conflict;
                la.get_conflict(conflict);
                EXPECT_EQ(la_test::run_oracle("z3", script(conflict)), "unsat") << "round " << round;
                if (cfg.proof_generation) {
                    proof::Proof *p = la.get_conflict_proof();
                    EXPECT_NE(p, nullptr);
                    if (p) proof::Proof::release(p);
                }
            } else {
                for (TLit l = la.get_next_implied(); l != tlit_Undef; l = la.get_next_implied()) {
                    std::vector<TLit> expl;
                    ASSERT_TRUE(la.get_explanation(l, true, expl));
                    expl.push_back(l ^ 1);
                    EXPECT_EQ(la_test::run_oracle("z3", script(expl)), "unsat") << "round " << round;
                }
                la.build_model();
                for (TLit l : decided) EXPECT_TRUE(holds(la, l)) << "round " << round << " " << lit_smt(l);
            }
            la.backtrack(0);
            for (auto it = lits.rbegin(); it != lits.rend(); ++it) la.retract_atom(tlit_atom(*it));
        }
    }
}

TEST_F(AdaptorFixture, ChainCycleIsUnsatWithEveryLink)
{
    for (int n : {3, 8}) {
        vars.clear();
        std::vector<const Term *> xs;
        for (int i = 0; i < n; ++i) xs.push_back(var("c" + std::to_string(n) + "_" + std::to_string(i), tm.get_real_type()));
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        for (int i = 0; i < n; ++i) {
            // xi < x(i+1) as not (x(i+1) <= xi)
            const Term *atom = tm.make_leq(xs[static_cast<size_t>((i + 1) % n)], xs[static_cast<size_t>(i)]);
            la.tell_atom(atom);
            lits.push_back(make_tlit(atom, true));
        }
        la.new_decision_level();
        for (TLit l : lits) la.assume_literal(l);
        EXPECT_FALSE(la.check(false));
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        std::sort(conflict.begin(), conflict.end());
        std::vector<TLit> all = lits;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(conflict, all);
    }
}

TEST_F(AdaptorFixture, EqualitySplitLemma)
{
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *eq = tm.make_equal(x, y);
    la.tell_atom(eq);
    ASSERT_TRUE(la.has_lemma());
    std::vector<TLit> clause;
    TheoryLemmaInfo info = la.get_next_lemma(clause);
    EXPECT_EQ(info.flags, 15);
    EXPECT_EQ(info.term, eq);
    ASSERT_EQ(clause.size(), 3u);
    EXPECT_EQ(clause[0], make_tlit(eq, false));
    EXPECT_EQ(clause[1], make_tlit(tm.make_leq(x, y), true));
    EXPECT_EQ(clause[2], make_tlit(tm.make_leq(y, x), true));
    EXPECT_FALSE(la.has_lemma());
    EXPECT_EQ(la.get_statistics().front(), std::make_pair(std::string("num equalities split"), std::string("1")));
    // retracting the lemma hands it out again
    la.retract_lemma(info.handle);
    EXPECT_TRUE(la.has_lemma());
    // a trivially decided atom comes first as a unit lemma
    const Term *triv = tm.make_leq(tm.make_plus(x, num(1)), x);
    la.tell_atom(triv);
    info = la.get_next_lemma(clause);
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(clause, std::vector<TLit>{make_tlit(triv, true)});
}

// The adaptor's work structures: a split is queued once, can be queued again
// after it was served; unit lemmas come last in, first out; the integer layer
// exists only once an integer atom was told and the layer is enabled.
TEST_F(AdaptorFixture, WorkQueues)
{
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    {
        la::UniqueStack st;
        st.push(x);
        st.push(y);
        st.push(x);
        EXPECT_EQ(st.size(), 2u);
        EXPECT_EQ(st.pop(), y);
        st.push(y);
        EXPECT_EQ(st.size(), 2u);
        st.erase(x);
        EXPECT_FALSE(st.contains(x));
        EXPECT_EQ(st.pop(), y);
        EXPECT_TRUE(st.empty());
        st.erase(y); // not there: nothing happens
        EXPECT_TRUE(st.empty());
    }
    {
        LaSolverInterface la(cfg.theory.la, &tm);
        const Term *eq = tm.make_equal(x, y);
        la.tell_atom(eq);
        // a negated split equality schedules nothing new: it is queued already
        la.new_decision_level();
        la.assume_literal(make_tlit(eq, true));
        EXPECT_EQ(la.pending_splits(), 1u);
        std::vector<TLit> clause;
        TheoryLemmaInfo info = la.get_next_lemma(clause);
        EXPECT_EQ(info.flags, 15);
        EXPECT_EQ(la.pending_splits(), 0u);
        la.retract_lemma(info.handle);
        la.retract_lemma(info.handle);
        EXPECT_EQ(la.pending_splits(), 1u);
        // two atoms decided by their constants, served in reverse order
        const Term *holds = tm.make_leq(x, tm.make_plus(x, num(3)));  // 0 <= 3
        const Term *fails = tm.make_leq(tm.make_plus(x, num(3)), x);  // 3 <= 0
        la.tell_atom(holds);
        la.tell_atom(fails);
        ASSERT_TRUE(la.has_lemma());
        la.get_next_lemma(clause);
        EXPECT_EQ(clause, std::vector<TLit>{make_tlit(fails, true)});
        la.get_next_lemma(clause);
        EXPECT_EQ(clause, std::vector<TLit>{make_tlit(holds, false)});
        info = la.get_next_lemma(clause);
        EXPECT_EQ(info.flags, 15);
        EXPECT_EQ(info.term, eq);
    }
    const Term *i = var("i", tm.get_int_type());
    for (bool enabled : {false, true}) {
        cfg.theory.la.laz_enabled = enabled;
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(tm.make_leq(x, y));
        la.ensure_int_solver();
        EXPECT_FALSE(la.has_int_solver()) << "no integer atom yet";
        la.tell_atom(tm.make_leq(i, num(3)));
        la.ensure_int_solver();
        EXPECT_EQ(la.has_int_solver(), enabled);
    }
    cfg.theory.la.laz_enabled = true;
}

// A pop drops the split lemma made in its scope for an equality that stays:
// the split is made again once, whether the halves are the input's atoms
// (they stay) or the lemma's own (they go with the scope, which also leaves
// the equality waiting for its next falsity: that must not split it twice).
TEST_F(AdaptorFixture, SplitDroppedByAPopIsMadeAgainOnce)
{
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *eq = tm.make_equal(x, y);
    const Term *le = tm.make_leq(x, y), *ge = tm.make_leq(y, x);
    const std::vector<TLit> split = {make_tlit(eq, false), make_tlit(le, true), make_tlit(ge, true)};
    for (bool input_halves : {true, false}) {
        const std::string what = input_halves ? "halves from the input" : "halves made by the lemma";
        LaSolverInterface la(cfg.theory.la, &tm);
        if (input_halves) {
            la.tell_atom(le);
            la.tell_atom(ge);
        }
        la.tell_atom(eq);
        std::vector<TLit> clause;
        auto take_split = [&] {
            EXPECT_EQ(la.pending_splits(), 1u) << what;
            TheoryLemmaInfo info = la.get_next_lemma(clause);
            EXPECT_EQ(info.flags, 15) << what;
            EXPECT_EQ(clause, split) << what;
            if (!input_halves) {
                la.tell_atom(le);
                la.tell_atom(ge);
            }
            return info.handle;
        };
        la.push();
        const uint64_t handle = take_split();
        // the pop, as the engine makes it: the lemma goes, then the atoms
        // told in the scope, last first
        la.retract_lemma(handle);
        if (!input_halves) {
            la.retract_atom(ge);
            la.retract_atom(le);
        }
        la.pop();
        take_split();
        la.new_decision_level();
        la.assume_literal(make_tlit(eq, true));
        EXPECT_EQ(la.pending_splits(), 0u) << what << ": split already";
        EXPECT_FALSE(la.has_lemma()) << what;
    }
}

// While the adaptor defers its work, assumptions and level marks wait; the
// flush replays them in order, each mark closing a level where it would have
// closed without deferral (backtracking then pops exactly those levels).
TEST_F(AdaptorFixture, DeferredAssertionsReplayInOrder)
{
    cfg.theory.la.detect_euf_fragment = true;
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *z = var("z", tm.get_real_type());
    LaSolverInterface la(cfg.theory.la, &tm);
    ASSERT_TRUE(la.in_euf_mode());
    const Term *e1 = tm.make_equal(x, y), *e2 = tm.make_equal(y, z);
    la.tell_atom(e1);
    la.tell_atom(e2);
    la.new_decision_level();
    la.assume_literal(make_tlit(e1, false));
    la.new_decision_level();
    la.assume_literal(make_tlit(e2, false));
    EXPECT_TRUE(la.get_simplex().get_trail().empty()) << "nothing asserted while deferred";
    // x <= z - 1 needs arithmetic: the deferral ends and the queue is replayed
    const Term *lt = tm.make_leq(x, tm.make_plus(z, num(-1)));
    la.tell_atom(lt);
    ASSERT_FALSE(la.in_euf_mode());
    la.new_decision_level();
    la.assume_literal(make_tlit(lt, false));
    EXPECT_FALSE(la.check(false)); // x = y = z and x <= z - 1
    la.backtrack(2);
    EXPECT_TRUE(la.check(false));
    la.backtrack(1);
    la.new_decision_level();
    la.assume_literal(make_tlit(lt, false));
    EXPECT_TRUE(la.check(false)) << "the second equality left with its level";
    cfg.theory.la.detect_euf_fragment = false;
}

// The flush that ends the deferral schedules the splits of the equalities
// told meanwhile, except those that occur only positively: those are split
// only once the search makes them false. One made false during the deferral
// was passed over then, so the flush splits it whatever its polarity.
TEST_F(AdaptorFixture, FlushSkipsSplitsOfPositiveEqualities)
{
    cfg.theory.la.detect_euf_fragment = true;
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *z = var("z", tm.get_real_type());
    const Term *e1 = tm.make_equal(x, y), *e2 = tm.make_equal(y, z), *e3 = tm.make_equal(x, z);
    struct Case {
        bool with_polarity;
        std::vector<const Term *> served; // split lemmas in serving order
    };
    const std::vector<Case> cases = {
        {false, {e3, e2, e1}},
        // e1 and e3 occur only positively; e3 was made false while deferred
        {true, {e3, e2}},
    };
    for (const Case &c : cases) {
        LaSolverInterface la(cfg.theory.la, &tm);
        if (c.with_polarity) {
            la.set_polarity_source([&](const Term *t) { return t == e2 ? 3 : 2; });
        }
        for (const Term *e : {e1, e2, e3}) la.tell_atom(e);
        la.new_decision_level();
        la.assume_literal(make_tlit(e3, true));
        EXPECT_EQ(la.pending_splits(), 0u) << "nothing scheduled while deferred";
        la.tell_atom(tm.make_leq(x, tm.make_plus(z, num(-1))));
        ASSERT_FALSE(la.in_euf_mode());
        ASSERT_TRUE(la.check(false));
        std::vector<const Term *> served;
        std::vector<TLit> clause;
        while (la.pending_splits() > 0) {
            const TheoryLemmaInfo info = la.get_next_lemma(clause);
            EXPECT_EQ(info.flags, 15);
            served.push_back(info.term);
        }
        EXPECT_EQ(served, c.served) << "polarity " << c.with_polarity;
        // A skipped equality keeps its status: made false now, it is split.
        la.new_decision_level();
        la.assume_literal(make_tlit(e1, true));
        EXPECT_EQ(la.pending_splits(), c.with_polarity ? 1u : 0u) << "polarity " << c.with_polarity;
    }
    cfg.theory.la.detect_euf_fragment = false;
}

// With a filter of negated equalities on, an equality that occurs only
// positively is split neither when it is told nor when it is made false:
// the formulas are monotone in it. Once it has the negative sign as well (a
// lemma or the theory combination gave it), the next complete check
// schedules the split it was spared.
TEST_F(AdaptorFixture, PositiveEqualitiesStayUnsplitUnderTheFilter)
{
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *e = tm.make_equal(x, y);
    struct Case {
        bool pure_eq, pure_lit;
        int polarity;
        size_t told, negated; // splits scheduled after telling, after the negation
    };
    const std::vector<Case> cases = {
        {false, false, 2, 1, 1}, // no filter: split at once
        {true, false, 2, 0, 0},  {false, true, 2, 0, 0}, {true, true, 2, 0, 0},
        {true, false, 3, 1, 1},  // both signs: the filter does not apply
        {true, true, 0, 1, 1},   // nothing recorded: nor here
    };
    for (const Case &c : cases) {
        cfg.theory.la.pure_equality_filtering = c.pure_eq;
        cfg.theory.pure_literal_filtering = c.pure_lit;
        LaSolverInterface la(cfg.theory.la, &tm);
        int polarity = c.polarity;
        la.set_polarity_source([&](const Term *) { return polarity; });
        const std::string what = "filters " + std::to_string(c.pure_eq) + std::to_string(c.pure_lit) + " polarity " +
                                 std::to_string(c.polarity);
        la.tell_atom(e);
        EXPECT_EQ(la.pending_splits(), c.told) << what;
        la.new_decision_level();
        la.assume_literal(make_tlit(e, true));
        EXPECT_EQ(la.pending_splits(), c.negated) << what;
        ASSERT_TRUE(la.check(false)) << what;
        EXPECT_EQ(la.pending_splits(), c.negated) << what << ": the polarity has not changed";
        polarity = 3;
        ASSERT_TRUE(la.check(true)) << what;
        EXPECT_EQ(la.pending_splits(), c.negated) << what << ": a partial check leaves it";
        ASSERT_TRUE(la.check(false)) << what;
        EXPECT_EQ(la.pending_splits(), 1u) << what << ": the negative sign came";
    }
    cfg.theory.la.pure_equality_filtering = false;
    cfg.theory.pure_literal_filtering = false;
}

namespace {
// f(x) and f(y) over real variables x and y, with f(x) <= 0 and 1 <= f(y):
// inconsistent exactly when f(x) = f(y) is known
struct ApartReads {
    const Term *x, *y, *fx, *fy, *low, *high;
    explicit ApartReads(AdaptorFixture &t)
    {
        TermManager &tm = t.tm;
        x = t.var("x", tm.get_real_type());
        y = t.var("y", tm.get_real_type());
        const Symbol *f = tm.make_symbol("f", tm.make_function_type({tm.get_real_type()}, tm.get_real_type()));
        std::vector<const Term *> ax{x}, ay{y};
        fx = tm.make_uninterpreted_function(f, ax);
        fy = tm.make_uninterpreted_function(f, ay);
        low = tm.make_leq(fx, t.num(0));
        high = tm.make_leq(t.num(1), fy);
    }
};
// An equality from another theory explained by one literal (as the
// equality solver would explain f(x) = f(y) by x = y), or no longer at all.
struct Derived : TheoryEq {
    Derived(const Term *a, const Term *b, TLit w, bool can) : TheoryEq(a, b), why(w), can(can) {}
    bool explain(std::vector<TLit> &out, proof::Proof **) const override
    {
        if (!can) return false;
        out.assign(1, why);
        return true;
    }
    TheoryEq *clone() const override { return new Derived(lhs, rhs, why, can); }
    TLit why;
    bool can;
};
} // namespace

// A constraint assumed at one decision level stays assumed for as long as
// that level does, whether or not a check asserted it before a backtrack: the
// engine backtracks to the current level (after adding a lemma) and may open
// levels before the next check, and an equality from another theory is
// received only once. f(x) <= 0 and 1 <= f(y) hold from level 0; the queued
// constraint is f(x) = f(y), received as an equality or assumed as a literal.
TEST_F(AdaptorFixture, AssumptionsStayWhileTheirLevelStays)
{
    const ApartReads r(*this);
    const Term *fx = r.fx, *fy = r.fy, *low = r.low, *high = r.high, *same = tm.make_equal(fx, fy);
    const struct {
        const char *name;
        bool received; // an equality from another theory, else a literal
        unsigned queued_at, opened_before_check, backtrack_to;
        bool kept;
    } cases[] = {
        {"equality, backtrack to its own level before a check", true, 0, 0, 0, true},
        {"equality at level 2, backtrack to level 2", true, 2, 0, 2, true},
        {"equality asserted one level late, backtrack to its level", true, 1, 1, 1, true},
        {"equality asserted two levels late, backtrack between", true, 1, 2, 2, true},
        {"equality leaves with its level", true, 2, 0, 1, false},
        {"equality asserted late leaves with its level", true, 2, 1, 1, false},
        {"literal, backtrack to its own level before a check", false, 0, 0, 0, true},
        {"literal asserted one level late, backtrack to its level", false, 1, 1, 1, true},
        {"literal leaves with its level", false, 1, 1, 0, false},
    };
    for (const auto &c : cases) {
        cfg.theory.la.split_rat_eq = false;
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(low);
        la.tell_atom(high);
        // a received equality whose atom the adaptor knows is left to that atom
        if (!c.received) la.tell_atom(same);
        la.assume_literal(make_tlit(low, false));
        la.assume_literal(make_tlit(high, false));
        ASSERT_TRUE(la.check(true)) << c.name;
        for (unsigned l = 0; l < c.queued_at; ++l) la.new_decision_level();
        if (c.received) {
            ASSERT_TRUE(la.assume_theory_eq(TheoryEq(fx, fy))) << c.name;
        } else {
            la.assume_literal(make_tlit(same, false));
        }
        if (c.opened_before_check > 0) {
            for (unsigned l = 0; l < c.opened_before_check; ++l) la.new_decision_level();
            EXPECT_FALSE(la.check(true)) << c.name << ": f(x) = f(y) asserted late";
        }
        la.backtrack(c.backtrack_to);
        EXPECT_EQ(la.check(false), !c.kept) << c.name;
        // and once more after a second backtrack to the same level
        la.backtrack(c.backtrack_to);
        EXPECT_EQ(la.check(false), !c.kept) << c.name << " (again)";
    }
    cfg.theory.la.split_rat_eq = true;
}

// A conflict through an equality received from another theory cites what
// that theory gives as its explanation; when it cannot give one (its own
// state no longer has the equality), nothing on the trail stands for it and
// the adaptor reports an error rather than a clause citing some other term.
TEST_F(AdaptorFixture, ConflictsCiteOnlyAssumedLiterals)
{
    const ApartReads r(*this);
    const Term *fx = r.fx, *fy = r.fy, *low = r.low, *high = r.high, *why = tm.make_equal(r.x, r.y);
    for (bool explainable : {true, false}) {
        cfg.theory.la.split_rat_eq = false;
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(low);
        la.tell_atom(high);
        const std::vector<TLit> assumed{make_tlit(low, false), make_tlit(high, false), make_tlit(why, false)};
        la.assume_literal(assumed[0]);
        la.assume_literal(assumed[1]);
        la.new_decision_level();
        ASSERT_TRUE(la.assume_theory_eq(Derived(fx, fy, assumed[2], explainable)));
        ASSERT_FALSE(la.check(true));
        std::vector<TLit> conflict;
        if (!explainable) {
            EXPECT_THROW(la.get_conflict(conflict), TheorySolver::error);
            continue;
        }
        la.get_conflict(conflict);
        EXPECT_EQ(std::set<TLit>(conflict.begin(), conflict.end()), std::set<TLit>(assumed.begin(), assumed.end()));
    }
    cfg.theory.la.split_rat_eq = true;
}

// An equality received while no constraint has an alien term is not lost:
// once f(x) and f(y) occur in constraints, it holds there, for as long as the
// level it came at stays.
TEST_F(AdaptorFixture, EqualitiesReceivedBeforeTheirTermsOccurAreKept)
{
    const ApartReads r(*this);
    const Term *bound = tm.make_leq(r.x, num(5)), *why = tm.make_equal(r.x, r.y);
    const struct {
        const char *name;
        unsigned received_at, backtrack_to;
        bool kept;
    } cases[] = {
        {"received at level 0", 0, 0, true},
        {"received at level 1, that level stays", 1, 1, true},
        {"received at level 2, a backtrack to level 1", 2, 1, false},
    };
    for (const auto &c : cases) {
        cfg.theory.la.split_rat_eq = false;
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(bound);
        la.assume_literal(make_tlit(bound, false));
        ASSERT_TRUE(la.check(true)) << c.name;
        for (unsigned l = 0; l < c.received_at; ++l) la.new_decision_level();
        ASSERT_TRUE(la.assume_theory_eq(Derived(r.fx, r.fy, make_tlit(why, false), true))) << c.name;
        la.backtrack(c.backtrack_to);
        // the reads become shared: atoms over them arrive (a lemma's, say)
        la.tell_atom(r.low);
        la.tell_atom(r.high);
        la.assume_literal(make_tlit(r.low, false));
        la.assume_literal(make_tlit(r.high, false));
        EXPECT_EQ(la.check(false), !c.kept) << c.name;
        if (!c.kept) continue;
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        const std::set<TLit> expected{make_tlit(r.low, false), make_tlit(r.high, false), make_tlit(why, false)};
        EXPECT_EQ(std::set<TLit>(conflict.begin(), conflict.end()), expected) << c.name;
    }
    cfg.theory.la.split_rat_eq = true;
}

TEST_F(AdaptorFixture, ExplanationsBeyondTheThresholdNeedForce)
{
    // x0 + ... + x11 >= 11 implied by xi >= 1 for all twelve: 12 reasons
    std::vector<const Term *> xs;
    for (int i = 0; i < 12; ++i) xs.push_back(var("e" + std::to_string(i), tm.get_real_type()));
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    for (const Term *x : xs) {
        const Term *atom = tm.make_leq(num(1), x);
        la.tell_atom(atom);
        lits.push_back(make_tlit(atom, false));
    }
    const Term *sum = xs[0];
    for (size_t i = 1; i < xs.size(); ++i) sum = tm.make_plus(sum, xs[i]);
    const Term *target = tm.make_leq(num(11), sum);
    la.tell_atom(target);
    la.new_decision_level();
    for (TLit l : lits) la.assume_literal(l);
    ASSERT_TRUE(la.check(true));
    TLit implied = tlit_Undef;
    for (TLit l = la.get_next_implied(); l != tlit_Undef; l = la.get_next_implied()) {
        if (tlit_atom(l) == target) implied = l;
        std::vector<TLit> expl;
        if (tlit_atom(l) == target) {
            EXPECT_FALSE(la.get_explanation(l, false, expl));
            EXPECT_TRUE(la.get_explanation(l, true, expl));
            EXPECT_EQ(expl.size(), 12u);
        }
    }
    EXPECT_EQ(implied, make_tlit(target, false));
    EXPECT_EQ(la.get_next_implied(), tlit_Undef);
}

// Literals the engine has told and the adaptor has not asserted yet are on
// the engine's trail: the difference graph keeps them from the implied
// literals it hands out. What it hands out cites only told literals and is
// implied by them (judged by z3); a backtrack that undoes the links lets the
// sums that were told (and implied without a word) be handed out when they
// are not told the next time.
TEST_F(AdaptorFixture, ToldLiteralsAreNotHandedOutAsImplied)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const int n = 6;
    std::vector<const Term *> xs;
    for (int i = 0; i < n; ++i) xs.push_back(var("q" + std::to_string(i), tm.get_int_type()));
    auto diff_leq = [&](int a, int b, long k) {
        return tm.make_leq(tm.make_plus(xs[size_t(a)], tm.make_times(num(-1), xs[size_t(b)])), num(k));
    };
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> links, sums;
    for (int i = 0; i + 1 < n; ++i) {
        const Term *a = diff_leq(i, i + 1, 1);
        la.tell_atom(a);
        links.push_back(make_tlit(a, false));
    }
    for (int k = 2; k < n; ++k) {
        const Term *a = diff_leq(0, k, k);
        la.tell_atom(a);
        sums.push_back(make_tlit(a, false));
    }
    int_numerals = true;
    for (size_t round = 0; round < 2; ++round) {
        // the links and every other sum, told in one batch
        la.new_decision_level();
        std::set<TLit> told;
        for (TLit l : links) told.insert(l);
        for (size_t s = round; s < sums.size(); s += 2) told.insert(sums[s]);
        for (TLit l : links) la.assume_literal(l);
        for (size_t s = round; s < sums.size(); s += 2) la.assume_literal(sums[s]);
        ASSERT_TRUE(la.check(true));
        std::set<TLit> handed;
        for (TLit l = la.get_next_implied(); l != tlit_Undef; l = la.get_next_implied()) {
            EXPECT_FALSE(told.count(l)) << round << " " << lit_smt(l);
            handed.insert(l);
            std::vector<TLit> expl;
            ASSERT_TRUE(la.get_explanation(l, true, expl));
            for (TLit r : expl) EXPECT_TRUE(told.count(r)) << round << " " << lit_smt(r);
            expl.push_back(l ^ 1);
            EXPECT_EQ(la_test::run_oracle("z3", script(expl, "QF_LIA")), "unsat") << lit_smt(l);
        }
        for (size_t s = 1 - round; s < sums.size(); s += 2)
            EXPECT_TRUE(handed.count(sums[s])) << round << " " << lit_smt(sums[s]);
        la.backtrack(0);
    }
}

// Variable ids are a stack, but an interface term may take an id above an
// atom that a pop retracts; that id must not go to another term afterwards.
TEST_F(AdaptorFixture, PopKeepsIdsOfInterfaceTerms)
{
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *w = var("w", tm.get_real_type());
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({tm.get_real_type()}, tm.get_real_type()));
    std::vector<const Term *> args{x};
    const Term *fx = tm.make_uninterpreted_function(f, args);
    LaSolverInterface la(cfg.theory.la, &tm);
    la.push();
    const Term *a = tm.make_leq(tm.make_plus(x, y), num(3)); // x, y and a slack
    la.tell_atom(a);
    la.add_interface_term(fx);
    const int32_t vf = la.get_mapper().var_of_term(fx, true);
    ASSERT_GT(vf, 0);
    // pop: the atom goes, the interface term stays
    la.retract_atom(a);
    la.pop();
    EXPECT_EQ(la.get_mapper().var_of_term(fx, true), vf);
    const Term *b = tm.make_leq(w, num(0));
    la.tell_atom(b);
    const int32_t vw = la.get_mapper().var_of_term(w, true);
    EXPECT_NE(vw, vf);
    EXPECT_TRUE(la.get_simplex().interface_vars.contains(vf));
    // f(x) = 5 and w <= 0 with w = f(x) must be unsat, which needs both ids apart
    const Term *c = tm.make_equal(fx, num(5));
    const Term *d = tm.make_leq(fx, w);
    cfg.theory.la.split_rat_eq = false;
    la.tell_atom(c);
    la.tell_atom(d);
    la.new_decision_level();
    la.assume_literal(make_tlit(b, false));
    la.assume_literal(make_tlit(c, false));
    la.assume_literal(make_tlit(d, false));
    EXPECT_FALSE(la.check(false));
    std::vector<TLit> conflict;
    la.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 3u);
}

TEST_F(AdaptorFixture, AlienTermsAndInterestingEqualities)
{
    const Term *x = var("x", tm.get_real_type());
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({tm.get_real_type()}, tm.get_real_type()));
    const Symbol *g = tm.make_symbol("g", tm.make_function_type({tm.get_real_type(), tm.get_real_type()},
                                                                tm.get_real_type()));
    std::vector<const Term *> a1{x}, a2{x, x};
    const Term *fx = tm.make_uninterpreted_function(f, a1);
    const Term *gx = tm.make_uninterpreted_function(g, a2);
    LaSolverInterface la(cfg.theory.la, &tm);
    EXPECT_FALSE(la.is_alien_term(x));
    EXPECT_TRUE(la.is_alien_term(fx));
    // The adaptor maps and splits every arithmetic equality, so it owns one
    // over alien sides too (the sides then become shared terms); an equality
    // of another sort stays alien.
    EXPECT_FALSE(la.is_alien_term(tm.make_equal(fx, x)));
    const Type *bv8 = tm.make_bv_type(8);
    const Symbol *h = tm.make_symbol("h", tm.make_function_type({tm.get_real_type()}, bv8));
    const Term *hx = tm.make_uninterpreted_function(h, a1);
    EXPECT_TRUE(la.is_alien_term(tm.make_equal(hx, var("b", bv8))));
    EXPECT_FALSE(la.is_alien_term(tm.make_leq(fx, x)));
    EXPECT_TRUE(la.wants_interface_eq(num(3), fx));
    EXPECT_FALSE(la.wants_interface_eq(num(3), gx));
    EXPECT_FALSE(la.wants_interface_eq(num(3), num(4)));
    // never seen: no value; a sum as interface term makes no variable
    EXPECT_EQ(la.get_model_value(fx), nullptr);
    la.add_interface_term(tm.make_plus(x, x));
    EXPECT_TRUE(la.get_simplex().interface_vars.empty());
}

namespace {
// An integer layer that records what the adaptor asks of it.
struct FakeIntLayer : laz::Solver {
    static inline FakeIntLayer *last = nullptr;
    std::vector<std::string> calls;
    std::vector<const Term *> lemma;
    FakeIntLayer() { last = this; }
    void set_logger(Logger *) override {}
    void set_termination_test(TerminationTest *) override {}
    void notify_asserted(int32_t id) override { calls.push_back("asserted " + std::to_string(id)); }
    void notify_popped(int32_t id) override { calls.push_back("popped " + std::to_string(id)); }
    void add_constraint(int32_t, const la::Constraint &) override {}
    void remove_constraint(int32_t id) override { calls.push_back("removed " + std::to_string(id)); }
    bool get_conflict(std::vector<int32_t> &) override { return false; }
    proof::Proof *conflict_proof() override { return nullptr; }
    bool quick_check() override { return false; }
    bool first_check() override { return true; }
    laz::Tribool substitution_check(const std::unordered_set<const Term *> &, bool, itp::AtomClassifier *) override
    {
        return laz::Tribool::Undefined;
    }
    bool branch_and_bound(std::unordered_set<const Term *> &, itp::AtomClassifier *) override { return true; }
    bool take_lemma(std::vector<const Term *> &out, bool &) override
    {
        if (lemma.empty()) return false;
        out = lemma;
        lemma.clear();
        return true;
    }
    void build_model(const std::vector<la::LinearCombination> &, const std::vector<la::LinearCombination> &) override
    {
        calls.push_back("build_model");
    }
    int32_t unmet_disequality() override { return 0; }
    void build_abstract_model(const std::unordered_set<const Term *> &, bool) override {}
    bool get_value(int32_t, Number &out) override
    {
        out = 0;
        return true;
    }
    bool get_delta_value(int32_t, la::DeltaValue &) override { return false; }
    bool values_equal(int32_t, int32_t) override { return false; }
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) override
    {
        out.push_back({"fake", "1"});
    }
};

laz::Solver *make_fake(LaConfig &, TermManager *, Logger *, la::Solver *, la::LinearTermMapper *,
                       la::SlackManager *)
{
    return new FakeIntLayer();
}
} // namespace

// With a lemma of the integer layer pending, the complete check answers
// without evaluating non-linear terms: that would build the layer's model
// before it has looked at the assignment.
TEST_F(AdaptorFixture, PendingIntegerLemmaSkipsNonlinearEvaluation)
{
    const laz::SolverFactory previous = laz::get_solver_factory();
    laz::set_solver_factory(make_fake);
    struct Reset {
        laz::SolverFactory previous;
        ~Reset() { laz::set_solver_factory(previous); }
    } reset{previous};
    const Term *x = var("ix", tm.get_int_type());
    const Term *y = var("iy", tm.get_int_type());
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *atom = tm.make_leq(tm.make_times(x, y), num(4));
    const Term *bound = tm.make_leq(x, num(2));
    const Term *bound_y = tm.make_leq(y, num(3));
    la.tell_atom(atom);
    la.tell_atom(bound);
    la.tell_atom(bound_y);
    la.new_decision_level();
    la.assume_literal(make_tlit(atom, false));
    la.assume_literal(make_tlit(bound, false));
    la.assume_literal(make_tlit(bound_y, false));
    ASSERT_TRUE(la.check(true));
    ASSERT_NE(FakeIntLayer::last, nullptr);
    FakeIntLayer &fake = *FakeIntLayer::last;
    fake.lemma = {tm.make_leq(x, num(1)), tm.make_leq(num(2), x)};
    EXPECT_TRUE(la.check(false));
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "build_model"), 0);
    std::vector<TLit> clause;
    ASSERT_TRUE(la.has_lemma());
    TheoryLemmaInfo info = la.get_next_lemma(clause);
    EXPECT_EQ(info.flags, 11);
    EXPECT_EQ(clause.size(), 2u);
    // without a lemma the complete check runs branch and bound and then
    // evaluates the non-linear terms, building the layer's model
    EXPECT_TRUE(la.check(false));
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "build_model"), 1);
    la.backtrack(0);
    EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "popped 1"), fake.calls.end());
    auto stats = la.get_statistics();
    EXPECT_EQ(stats.back(), std::make_pair(std::string("fake"), std::string("1")));
}

// Without an integer layer a fractional model of integer variables is never
// reported as satisfiable.
TEST_F(AdaptorFixture, IntegerProblemsWithoutTheLayerAreRefusedNotMisanswered)
{
    struct Reset {
        laz::SolverFactory previous = laz::get_solver_factory();
        ~Reset() { laz::set_solver_factory(previous); }
    } reset;
    laz::set_solver_factory(nullptr);
    const Term *x = var("jx", tm.get_int_type());
    LaSolverInterface la(cfg.theory.la, &tm);
    // 2x = 1 has a rational solution only
    const Term *atom = tm.make_equal(tm.make_times(num(2), x), num(1));
    la.tell_atom(atom);
    la.new_decision_level();
    la.assume_literal(make_tlit(atom, false));
    EXPECT_THROW(la.check(false), TheorySolver::error);
}


// The integer layer's answers on single checks: every conflict is unsat over
// the integers and every branch-and-bound lemma is valid there (its negation
// unsat), both judged by z3; a fractional rational model never passes.
TEST_F(AdaptorFixture, IntegerConflictsAndLemmasAreSound)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    for (int i = 0; i < 3; ++i) var("z" + std::to_string(i), tm.get_int_type());
    // Without the internal search every fractional model ends in a lemma;
    // with it, most end in a model or a conflict of the search.
    for (const bool internal : {false, true}) {
        cfg.theory.la.laz_internal_branch_and_bound = internal;
        std::mt19937 rng(17);
        int conflicts = 0, lemmas = 0, models = 0;
        for (int round = 0; round < (internal ? 20 : 40); ++round) {
            LaSolverInterface la(cfg.theory.la, &tm);
            std::vector<TLit> lits;
            std::vector<const Term *> atoms;
            if (round == 0) {
                // x - 2y = 1 (as two bounds) and x <= 4, 4 <= x: only the
                // equational check refuses it
                const Term *d = tm.make_plus(vars[0], tm.make_times(num(-2), vars[1]));
                atoms = {tm.make_leq(d, num(1)), tm.make_leq(num(1), d), tm.make_leq(vars[0], num(4)),
                         tm.make_leq(num(4), vars[0])};
            } else {
                for (int k = 0; k < 2 + round % 3; ++k) {
                    const Term *lhs = random_sum(rng);
                    const Term *rhs = num(static_cast<long>(rng() % 9) - 4);
                    // equalities come as two bounds: an equality atom would first
                    // ask the search for its split lemma
                    atoms.push_back(tm.make_leq(lhs, rhs));
                    if (rng() % 3 == 0) atoms.push_back(tm.make_leq(rhs, lhs));
                }
            }
            for (const Term *a : atoms) {
                if (a == tm.get_true_term() || a == tm.get_false_term()) continue;
                la.tell_atom(a);
                lits.push_back(make_tlit(a, false));
            }
            la.new_decision_level();
            bool ok = true;
            for (TLit l : lits) ok = la.assume_literal(l) && ok;
            int_numerals = true; // z3 can stall on integer problems with real numerals
            const std::string logic = "QF_LIA";
            if (!ok || !la.check(false)) {
                std::vector<TLit> conflict;
                la.get_conflict(conflict);
                ASSERT_FALSE(conflict.empty()) << round;
                EXPECT_TRUE(ok || round != 0) << "refused by the rational core";
                EXPECT_EQ(la_test::run_oracle("z3", script(conflict, logic)), "unsat") << script(conflict, logic);
                if (round == 0) {
                    EXPECT_EQ(conflict.size(), 4u);
                }
                ++conflicts;
            } else if (la.has_lemma()) {
                std::vector<TLit> clause;
                la.get_next_lemma(clause);
                ASSERT_EQ(clause.size(), 2u) << round;
                EXPECT_NE(round, 0) << "x - 2y = 1, x = 4 must be refused at once";
                std::vector<TLit> negation;
                for (TLit l : clause) negation.push_back(make_tlit(tlit_atom(l), !tlit_negated(l)));
                EXPECT_EQ(la_test::run_oracle("z3", script(negation, logic)), "unsat") << script(negation, logic);
                // the lemma cuts off the current rational model
                la.build_model();
                for (TLit l : clause) EXPECT_FALSE(holds(la, l)) << script(clause, logic);
                ++lemmas;
            } else {
                EXPECT_NE(round, 0) << "x - 2y = 1, x = 4 must be refused at once";
                la.build_model();
                for (const Term *v : vars) {
                    if (la.get_model_value(v) == nullptr) continue;
                    Number n;
                    tm.get_number(la.get_model_value(v)->get_symbol(), &n);
                    EXPECT_TRUE(n.is_integer()) << round;
                }
                for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << script(lits, logic);
                ++models;
            }
        }
        EXPECT_GT(conflicts, 0);
        EXPECT_GT(internal ? models : lemmas, 0);
    }
    cfg.theory.la.laz_internal_branch_and_bound = true;
}

// While arithmetic shares a term with other solvers, a split equality is
// decided as the values have it: positive when the bounds in force give its
// sides one value, negated when they keep them apart (either way round).
// Before, it gets no suggestion.
TEST_F(AdaptorFixture, SplitEqualityTakesTheSignOfTheValues)
{
    const Term *x = var("x", tm.get_real_type()), *y = var("y", tm.get_real_type());
    const Term *eq = tm.make_equal(x, y);
    const struct {
        const Term *first, *second;
        int phase;
    } cases[] = {
        {tm.make_leq(x, y), tm.make_leq(y, x), 1},
        {tm.make_leq(tm.make_plus(x, num(1)), y), nullptr, -1},
        {tm.make_leq(tm.make_plus(y, num(1, 2)), x), tm.make_leq(x, num(3)), -1},
        {tm.make_leq(x, num(2)), tm.make_leq(num(3), y), -1},
    };
    for (const auto &c : cases) {
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(eq);
        ASSERT_EQ(la.suggest_phase(eq), 0) << "no term shared yet";
        la.add_interface_term(c.phase > 0 ? x : y);
        la.new_decision_level();
        for (const Term *a : {c.first, c.second}) {
            if (!a) continue;
            la.tell_atom(a);
            la.assume_literal(make_tlit(a, false));
        }
        ASSERT_TRUE(la.check(false)) << smt(c.first);
        const int s = la.suggest_phase(eq);
        EXPECT_EQ(s, c.phase) << smt(c.first) << (c.second ? " " + smt(c.second) : "");
        // the suggested sign is one the values meet
        if (s > 0) {
            la.assume_literal(make_tlit(eq, false));
            EXPECT_TRUE(la.check(false)) << smt(c.first);
        }
    }
}

// Decision phases follow the simplex values: deciding the suggested polarity
// of every open atom asserts bounds the values already meet, so the problem
// stays consistent and the simplex makes no pivot. Split equalities of
// arithmetic alone and atoms the adaptor does not know get no suggestion.
TEST_F(AdaptorFixture, SuggestedPhasesHoldUnderTheValues)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 3; ++i) var("p" + std::to_string(i), tm.get_real_type());
    auto pivots = [](LaSolverInterface &la) {
        for (const auto &[k, v] : la.get_statistics()) {
            if (k == "num pivot operations") return v;
        }
        return std::string("?");
    };
    int checked = 0;
    for (int round = 0; round < 30; ++round) {
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<const Term *> atoms;
        for (int k = 0; k < 8; ++k) {
            const Term *a = tm.make_leq(random_sum(rng), num(static_cast<long>(rng() % 11) - 5));
            if (std::find(atoms.begin(), atoms.end(), a) != atoms.end() || a == tm.get_true_term() ||
                a == tm.get_false_term())
                continue;
            la.tell_atom(a);
            atoms.push_back(a);
        }
        const Term *eq = tm.make_equal(vars[0], vars[1]);
        la.tell_atom(eq);
        EXPECT_EQ(la.suggest_phase(eq), 0);
        EXPECT_EQ(la.suggest_phase(tm.make_leq(vars[0], num(100))), 0) << "an atom never told";
        la.new_decision_level();
        const size_t assumed = atoms.size() / 2;
        for (size_t k = 0; k < assumed; ++k) la.assume_literal(make_tlit(atoms[k], rng() % 2 == 0));
        if (!la.check(false)) {
            la.backtrack(0);
            continue;
        }
        const std::string before = pivots(la);
        for (size_t k = assumed; k < atoms.size(); ++k) {
            const int s = la.suggest_phase(atoms[k]);
            ASSERT_NE(s, 0) << round << " " << smt(atoms[k]);
            la.new_decision_level();
            la.assume_literal(make_tlit(atoms[k], s < 0));
            ASSERT_TRUE(la.check(false)) << "round " << round << ": " << smt(atoms[k]) << " suggested " << s;
        }
        EXPECT_EQ(pivots(la), before) << "round " << round;
        ++checked;
        la.backtrack(0);
    }
    EXPECT_GT(checked, 10);
}
