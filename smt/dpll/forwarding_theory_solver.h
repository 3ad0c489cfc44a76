// A theory solver that hands every operation to the solver it owns: the
// face a theory shows the theory manager while its configuration picks the
// solver doing the work.
#pragma once

#include <memory>

#include "smt/dpll/theory_solver.h"

namespace drev {

// Keeps no solving state of its own besides the owned pointer: literals, levels, conflicts,
// lemmas, proofs and models live in inner_, and results come back unchanged. A derived class has
// to fill inner_ before the first call, since each override dereferences it without a test. The
// one thing not forwarded is the theory equality gate, which the base class stores.
// follow_inner_theory_eq_gate() copies it once, so it has to run after inner_ is set and again if
// the inner solver's gate changes.
class ForwardingTheorySolver : public TheorySolver {
public:
    // Leaves inner_ null. The derived constructor installs the solver, and until then even
    // get_name() has nothing to dereference.
    explicit ForwardingTheorySolver(TermManager *tm) : TheorySolver(tm) {}
    const char *get_name() const override { return inner_->get_name(); }
    void set_logger(Logger *l) override { inner_->set_logger(l); }
    void set_termination_test(TerminationTest *t) override { inner_->set_termination_test(t); }
    std::pair<bool, bool> tell_atom(const Term *a) override { return inner_->tell_atom(a); }
    void retract_atom(const Term *a) override { inner_->retract_atom(a); }
    void note_input_atom(const Term *a) override { inner_->note_input_atom(a); }
    void new_decision_level() override { inner_->new_decision_level(); }
    // The level number goes through untranslated. That works because new_decision_level() is
    // forwarded one for one, so both sides count the same levels as long as inner_ is in place
    // from level 0 on.
    void backtrack(unsigned level) override { inner_->backtrack(level); }
    void push() override { inner_->push(); }
    void pop() override { inner_->pop(); }
    bool assume_literal(TLit l) override { return inner_->assume_literal(l); }
    bool assume_theory_eq(const TheoryEq &eq) override { return inner_->assume_theory_eq(eq); }
    bool check(bool approx) override { return inner_->check(approx); }
    void get_conflict(std::vector<TLit> &out) override { inner_->get_conflict(out); }
    proof::Proof *get_conflict_proof() override { return inner_->get_conflict_proof(); }
    TLit get_next_implied() override { return inner_->get_next_implied(); }
    bool get_explanation(TLit implied, bool force, std::vector<TLit> &out) override
    {
        return inner_->get_explanation(implied, force, out);
    }
    proof::Proof *get_explanation_proof(TLit implied) override { return inner_->get_explanation_proof(implied); }
    bool has_lemma() override { return inner_->has_lemma(); }
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override { return inner_->get_next_lemma(clause); }
    // The handle is passed on as it is and has a meaning only for the solver that issued it, so
    // inner_ must not be replaced while handles are still in use.
    proof::Proof *get_lemma_proof(uint64_t handle) override { return inner_->get_lemma_proof(handle); }
    void retract_lemma(uint64_t handle) override { inner_->retract_lemma(handle); }
    void build_model() override { inner_->build_model(); }
    const Term *get_model_value(const Term *t) override { return inner_->get_model_value(t); }
    int get_value_level(const Term *t) override { return inner_->get_value_level(t); }
    void build_abstract_model() override { inner_->build_abstract_model(); }
    bool model_values_equal(const Term *a, const Term *b) override { return inner_->model_values_equal(a, b); }
    bool model_values_differ(const Term *a, const Term *b) override { return inner_->model_values_differ(a, b); }
    ValueKey model_value_key(const Term *t) override { return inner_->model_value_key(t); }
    bool is_alien_term(const Term *t) override { return inner_->is_alien_term(t); }
    void add_interface_term(const Term *t) override { inner_->add_interface_term(t); }
    void remove_interface_term(const Term *t) override { inner_->remove_interface_term(t); }
    bool wants_interface_eq(const Term *a, const Term *b) override { return inner_->wants_interface_eq(a, b); }
    bool may_want_interface_eq(const Term *t) override { return inner_->may_want_interface_eq(t); }
    std::vector<std::pair<std::string, std::string>> get_statistics() override { return inner_->get_statistics(); }
    void set_atom_classifier(itp::AtomClassifier *c) override { inner_->set_atom_classifier(c); }
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override
    {
        return inner_->get_interpolant(partition, p);
    }
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *partition, proof::Proof *p,
                                                          itp::EqItpMap *splits) override
    {
        return inner_->split_proof(partition, p, splits);
    }

    // the solver doing the work
    TheorySolver &inner() { return *inner_; }

protected:
    // after inner_ is set: the dispatcher reads the inner solver's gate
    void follow_inner_theory_eq_gate() { set_theory_eq_gate(inner_->theory_eq_gate()); }
    // Sole owner of the inner solver, which is destroyed with this object. References obtained
    // through inner() end at that moment, or earlier if a derived class resets the pointer.
    std::unique_ptr<TheorySolver> inner_;
};

} // namespace drev
