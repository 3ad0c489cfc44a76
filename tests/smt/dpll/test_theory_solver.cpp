// The theory-solver base: defaults, error texts, logger ownership; the
// equality dispatcher; combination proofs; structural type equality.
#include <gtest/gtest.h>

#include <sstream>

#include "smt/dpll/theory_solver.h"
#include "smt/terms/term_manager.h"

using namespace drev;

namespace {

class Bare : public TheorySolver {
public:
    using TheorySolver::TheorySolver;
    const char *get_name() const override { return "arr"; }
    Logger *current_logger() const { return logger_; }
    bool owns() const { return owns_logger_; }
};

class Recorder : public TheorySolver {
public:
    Recorder(TermManager *tm, bool answer) : TheorySolver(tm), answer(answer) {}
    bool assume_theory_eq(const TheoryEq &e) override
    {
        seen.push_back({e.lhs, e.rhs});
        return answer;
    }
    bool answer;
    std::vector<std::pair<const Term *, const Term *>> seen;
};

// A solver whose gate the test opens and closes, as a bit-vector solver's
// opens when a term is first shared.
class Gated : public Recorder {
public:
    Gated(TermManager *tm, bool answer) : Recorder(tm, answer) { set_theory_eq_gate(&open); }
    bool open = false;
};

template <class F>
std::string error_of(F f)
{
    try {
        f();
    } catch (const TheorySolver::error &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(DpllTheorySolver, DefaultsAndErrorTexts)
{
    TermManager tm;
    TermManager::TermVector none;
    const Term *p = tm.make_term(tm.make_symbol("p", tm.get_bool_type()), none);
    const Term *q = tm.make_term(tm.make_symbol("q", tm.get_bool_type()), none);
    Bare s(&tm);
    EXPECT_EQ(s.tell_atom(p), std::make_pair(false, false));
    EXPECT_EQ(s.get_next_implied(), tlit_Undef);
    EXPECT_TRUE(s.check(true));
    EXPECT_FALSE(s.has_lemma());
    EXPECT_EQ(s.get_model_value(p), nullptr);
    EXPECT_EQ(s.get_value_level(p), -1);
    EXPECT_TRUE(s.get_statistics().empty());
    std::vector<TLit> out;
    EXPECT_EQ(error_of([&] { s.retract_atom(p); }), "can't retract atom: " + term_head_to_string(p));
    EXPECT_EQ(error_of([&] { s.get_conflict(out); }), "can't be in conflict");
    EXPECT_EQ(error_of([&] { s.get_conflict_proof(); }), "can't produce proofs");
    EXPECT_EQ(error_of([&] { s.get_explanation(make_tlit(p, true), true, out); }), "can't explain");
    EXPECT_EQ(error_of([&] { s.get_next_lemma(out); }), "can't generate lemmas");
    EXPECT_EQ(error_of([&] { s.retract_lemma(1); }), "can't retract lemmas");
    EXPECT_EQ(error_of([&] { s.build_abstract_model(); }), "can't build abstract model");
    EXPECT_EQ(error_of([&] { s.model_values_equal(p, q); }),
              "can't check equality of " + term_head_to_string(p) + " and " + term_head_to_string(q));
    EXPECT_EQ(error_of([&] { s.is_alien_term(p); }), "can't detect alien terms");
    EXPECT_EQ(error_of([&] { s.get_interpolant(nullptr, nullptr); }), "arr: interpolation not supported");
    EXPECT_EQ(error_of([&] { s.split_proof(nullptr, nullptr, nullptr); }), "arr: proof splitting not supported");
    EXPECT_EQ(TheoryEq(p, q).to_string(), "Teq(= " + term_to_string(p) + " " + term_to_string(q) + ")");
}

TEST(DpllTheorySolver, LoggerOwnership)
{
    TermManager tm;
    Logger outside;
    std::ostringstream text;
    outside.out = &text;
    {
        Bare s(&tm);
        EXPECT_TRUE(s.owns());
        s.set_logger(&outside);
        EXPECT_FALSE(s.owns());
        s.set_logger(&outside); // deletes nothing
        EXPECT_EQ(s.current_logger(), &outside);
    }
    outside << "still alive"; // the solver did not delete it
}

TEST(DpllTheorySolver, DispatcherDeliveryAndDeferral)
{
    TermManager tm;
    TermManager::TermVector none;
    const Term *a = tm.make_term(tm.make_symbol("a", tm.get_bool_type()), none);
    const Term *b = tm.make_term(tm.make_symbol("b", tm.get_bool_type()), none);
    Recorder src(&tm, true), no(&tm, false), yes(&tm, true);
    TheoryEqDispatcher d;
    d.add_solver(&src);
    d.add_solver(&no);
    d.add_solver(&yes);
    // outside a backtrack: stops at the first false answer
    EXPECT_FALSE(d.propagate(&src, TheoryEq(b, a)));
    EXPECT_TRUE(src.seen.empty());
    EXPECT_EQ(no.seen.size(), 1u);
    EXPECT_TRUE(yes.seen.empty());
    // during a backtrack: queued (a clone ordered by id), then delivered to all
    d.begin_backtrack();
    EXPECT_TRUE(d.propagate(&src, TheoryEq(b, a)));
    EXPECT_EQ(d.pending(), 1u);
    EXPECT_FALSE(d.end_backtrack());
    EXPECT_EQ(no.seen.size(), 2u);
    ASSERT_EQ(yes.seen.size(), 1u);
    EXPECT_EQ(yes.seen[0].first, a->get_id() < b->get_id() ? a : b);
    EXPECT_EQ(d.pending(), 0u);
}

// The dispatcher keeps the first solver that refused an equality, for the
// caller that runs the solvers: a sender may drop the answer.
TEST(DpllTheorySolver, DispatcherKeepsTheRefusingSolver)
{
    TermManager tm;
    TermManager::TermVector none;
    const Term *a = tm.make_term(tm.make_symbol("a", tm.get_bool_type()), none);
    const Term *b = tm.make_term(tm.make_symbol("b", tm.get_bool_type()), none);
    Recorder src(&tm, true), yes(&tm, true), no1(&tm, false), no2(&tm, false);
    TheoryEqDispatcher d;
    for (TheorySolver *s : {static_cast<TheorySolver *>(&src), static_cast<TheorySolver *>(&yes),
                            static_cast<TheorySolver *>(&no1), static_cast<TheorySolver *>(&no2)})
        d.add_solver(s);
    EXPECT_EQ(d.take_refusal(), nullptr);
    EXPECT_TRUE(d.propagate(&no1, TheoryEq(a, b)) == false);
    // no1 sent it: no2 refused
    EXPECT_EQ(d.take_refusal(), &no2);
    EXPECT_EQ(d.take_refusal(), nullptr);
    EXPECT_FALSE(d.propagate(&src, TheoryEq(a, b)));
    // a refusal from before a backtrack concerns a level being left
    d.begin_backtrack();
    EXPECT_EQ(d.take_refusal(), nullptr);
    EXPECT_TRUE(d.propagate(&src, TheoryEq(a, b)));
    EXPECT_TRUE(d.propagate(&no2, TheoryEq(a, b)));
    EXPECT_FALSE(d.end_backtrack());
    // the first refusal of the delivery is kept, every solver was told
    EXPECT_EQ(d.take_refusal(), &no1);
    EXPECT_EQ(no2.seen.size(), 2u);
    EXPECT_EQ(yes.seen.size(), 4u);
    // a delivery everyone accepts leaves none
    Recorder only(&tm, true);
    TheoryEqDispatcher d2;
    d2.add_solver(&src);
    d2.add_solver(&only);
    d2.begin_backtrack();
    d2.propagate(&src, TheoryEq(a, b));
    EXPECT_TRUE(d2.end_backtrack());
    EXPECT_EQ(d2.take_refusal(), nullptr);
}

// A solver whose gate is closed is not called, so it can neither see nor
// refuse an equality; once the gate opens it is, in the dispatch and in the
// delivery after a backtrack alike. A solver without a gate takes all.
TEST(DpllTheorySolver, DispatcherSkipsSolversWhoseGateIsClosed)
{
    TermManager tm;
    TermManager::TermVector none;
    const Term *a = tm.make_term(tm.make_symbol("a", tm.get_bool_type()), none);
    const Term *b = tm.make_term(tm.make_symbol("b", tm.get_bool_type()), none);
    Recorder src(&tm, true), all(&tm, true);
    Gated gated(&tm, false);
    EXPECT_EQ(all.theory_eq_gate(), nullptr);
    TheoryEqDispatcher d;
    d.add_solver(&src);
    d.add_solver(&gated);
    d.add_solver(&all);
    EXPECT_TRUE(d.propagate(&src, TheoryEq(a, b)));
    EXPECT_TRUE(gated.seen.empty());
    EXPECT_EQ(all.seen.size(), 1u);
    EXPECT_EQ(d.take_refusal(), nullptr);
    d.begin_backtrack();
    d.propagate(&src, TheoryEq(a, b));
    EXPECT_TRUE(d.end_backtrack());
    EXPECT_TRUE(gated.seen.empty());
    EXPECT_EQ(all.seen.size(), 2u);
    gated.open = true;
    EXPECT_FALSE(d.propagate(&src, TheoryEq(a, b)));
    EXPECT_EQ(gated.seen.size(), 1u);
    EXPECT_EQ(d.take_refusal(), &gated);
    d.begin_backtrack();
    d.propagate(&src, TheoryEq(a, b));
    EXPECT_FALSE(d.end_backtrack());
    EXPECT_EQ(gated.seen.size(), 2u);
    EXPECT_EQ(all.seen.size(), 3u);
}

TEST(DpllTheorySolver, CombinationChainAndTypes)
{
    TermManager tm;
    TermManager::TermVector none;
    const Term *a = tm.make_term(tm.make_symbol("a", tm.get_bool_type()), none);
    auto *head = new dpll::proof::TheoryProof(nullptr, nullptr);
    auto *link = new dpll::proof::TheoryProof(nullptr, nullptr);
    link->retain();
    auto *chain = new proof::TheoryCombinationChain(head);
    chain->add_link(TheoryEq(a, a).clone(), link);
    proof::Proof::release(chain);
    EXPECT_EQ(link->refcount(), 1);
    proof::Proof::release(link);

    Type i(5, "Int", {}), r(6, "Real", {});
    Type f1(0, "f", {&i, &r}), f2(0, "g", {&i, &r}), f3(0, "h", {&i, &i});
    EXPECT_TRUE(types_equal(&i, &i));
    EXPECT_FALSE(types_equal(&i, &r));
    EXPECT_FALSE(types_equal(&i, &f1));
    EXPECT_TRUE(types_equal(&f1, &f2));
    EXPECT_FALSE(types_equal(&f1, &f3));
}
