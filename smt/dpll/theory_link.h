// What the DPLL engine needs of the theory side: the theory manager's
// operations and the all-SAT hook.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/proof.h"

namespace drev {

namespace dpll {

// The operations of the theory manager that the engine calls. The theory
// manager implements them; tests drive the engine with their own theory.
class TheoryManagerInterface {
public:
    virtual ~TheoryManagerInterface() = default;
    virtual void new_decision_level() = 0;
    virtual void backtrack(int level) = 0;
    // Before push makes its backtrack point: the theories may make the atoms
    // of lemmas still to come, so that those lemmas do not die with the point.
    virtual void before_push() {}
    virtual void push() = 0;
    virtual void pop() = 0;
    // whether the variable concerns a theory (covered by the manager's
    // per-variable mark and not marked as concerning no theory)
    virtual bool is_theory_var(int var) const = 0;
    virtual void tell(Lit p) = 0;
    virtual void check_partial() = 0;
    virtual void check_complete() = 0;
    virtual bool has_conflict() const = 0;
    // true literals whose conjunction the theories reject
    virtual void get_conflict(std::vector<Lit> &out) = 0;
    // lit_Undef when none
    virtual Lit next_implied_literal() = 0;
    virtual bool get_explanation(Lit p, bool force, std::vector<Lit> &out) = 0;
    virtual bool has_lemma() = 0;
    // returns the lemma handle (non-zero)
    virtual int get_next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent) = 0;
    virtual void retract_lemma(int handle) = 0;
    virtual drev::proof::Proof *lemma_proof(int) { return nullptr; }
    virtual drev::proof::Proof *conflict_proof() { return nullptr; }
    virtual drev::proof::Proof *explanation_proof(Lit) { return nullptr; }
    virtual void add_atom(const Term *, int) {}
    virtual void remove_atom(const Term *, int) {}
    // The variable's atom stands in a problem clause or an assumption.
    virtual void note_input_atom(int) {}
    // combination check at a complete assignment: a level to backtrack to,
    // or a negative value
    virtual int check() { return -1; }
    virtual void build_model() {}
    // The polarity the theories' current values give the variable's atom
    // when the engine decides it: 1 true, -1 false, 0 no preference.
    virtual int suggest_phase(int) { return 0; }
};

} // namespace dpll

// Hook of all-SAT enumeration. A term literal is a term pointer with bit 0
// set for negation.
class AllSatModelFoundHook {
public:
    virtual ~AllSatModelFoundHook() = default;
    virtual bool model_found(const std::vector<uintptr_t> &) { return true; }
    virtual bool has_lemma() { return false; }
    virtual void get_lemma(std::vector<uintptr_t> &) {}
};

} // namespace drev
