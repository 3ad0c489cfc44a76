// Bit-vectors decided apart from the main search: every bit-vector atom is
// bit-blasted into an inner DPLL engine of the solver's own, the main search
// assigns the atoms as theory literals only, and a complete check solves the
// inner engine under the assumed literals. An unsatisfiable answer becomes a
// conflict made of the assumptions the inner engine names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "smt/bv/dpll_clause_sink.h"
#include "smt/bv/bv_atoms.h"
#include "smt/bv/fpbv_combination.h"
#include "smt/bv/word_clausifier.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/theory_solver.h"
#include "smt/utils/configuration.h"
#include "smt/utils/hash_table.h"

namespace drev::bv::lazy {

class Interpolator;

// The inner engine knows no terms: every atom gets fresh variables.
class LazyClauseSink : public DpllClauseSink {
public:
    explicit LazyClauseSink(DpllSolver &engine) : DpllClauseSink(engine) {}
    bool get_term_variable(const Term *, int &) override { return false; }
};

// The proof of a bit-vector conflict: the conflict's literals.
class BvProof : public proof::Proof {
public:
    explicit BvProof(std::vector<TLit> conflict) : conflict(std::move(conflict)) {}
    std::vector<TLit> conflict;
};

// Which inner literal stands for each registered atom, both ways.
class AtomTable {
public:
    // Records the atom's literal; an atom already present with another
    // literal is reported on the standard output and left as it was.
    void insert_atom(const Term *atom, int literal);
    void erase_atom(const Term *atom);
    // 0 when the atom is not registered
    int literal_of(const Term *atom) const;
    // the atom standing on an inner variable, or null
    const Term *atom_of(int var) const;
    bool empty() const { return literals_.empty(); }

private:
    HashMap<const Term *, int> literals_;
    HashMap<int, const Term *> atoms_;
};

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    LazyBVSolverInterface(BvConfig &config, TermManager *tm);
    ~LazyBVSolverInterface() override;

    const char *get_name() const override { return "bv"; }
    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void new_decision_level() override;
    void backtrack(unsigned level) override;
    void push() override;
    void pop() override;
    bool assume_literal(TLit l) override;
    bool assume_theory_eq(const TheoryEq &eq) override;
    bool check(bool approx) override;
    void get_conflict(std::vector<TLit> &out) override;
    proof::Proof *get_conflict_proof() override;
    void build_model() override {}
    const Term *get_model_value(const Term *t) override { return model_value(t, true); }
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override { return value_term_key(model_value(t, true)); }
    bool model_values_differ(const Term *a, const Term *b) override;
    bool is_alien_term(const Term *t) override;
    void add_interface_term(const Term *t) override;
    void remove_interface_term(const Term *t) override { interface_.removed(t); }
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    void set_fpbv_combination(FpBvCombination *c) override;
    void add_fpbv_term(const Term *t) override;
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;

    // Used by a floating-point solver that encodes into bit-vectors lazily.
    void set_log_section(const std::string &name, Logger *l);
    void set_accept_connectives(int on) { accept_connectives_ = on; }
    bool has_interface_bits() const { return !bit_owner_.empty(); }
    // Registers the literal's atom and asserts the literal permanently.
    void assert_formula(TLit l);

    // Whether a term is an atom this solver takes.
    bool is_accepted_atom(const Term *t) const;
    DpllSolver &inner_engine() { return *inner_; }
    // How many learnt clauses the inner engine may keep from one check to
    // the next: a third of its problem clauses, and at least 1000.
    std::size_t learnt_limit() const;
    // The inner variables the engine now branches on first (the inputs' bits
    // after a run of refuted checks), empty while it branches by activity.
    const std::vector<int> &preferred_inputs() const { return preferred_inputs_; }
    const AtomTable &atom_table() const { return atoms_; }

    // Interpolation of this solver's conflicts (the interpolator is made on
    // first use and lives as long as the solver).
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *partition, proof::Proof *p,
                                                          itp::EqItpMap *splits) override;

private:
    Interpolator &interpolator();
    void register_atom(const Term *a);
    // gives bits again to the shared terms a pop took them from
    void rebit_blast_shared_terms();
    void tell_new_fp_variables();
    void record_bit_copies(const Term *t);
    // the atom of an equality on the trail, registered again when it lost
    // its literal
    const Term *equality_atom(const TheoryEq &eq);
    // appends the assumption for x, false when x is false outright
    bool add_assumption(TLit x);
    void force_bits(bool logging);
    bool solve_inner();
    void bound_learnts();
    void note_inputs(const Term *atom);
    void prefer_inputs();
    const Term *model_value(const Term *t, bool complete);
    Logger &say(int level) { return log(level, log_section_.c_str()); }
    bool proofs_on() const;

    BvConfig &config_;
    std::unique_ptr<WordClausifierInterface> clausifier_;
    Configuration inner_config_;
    std::unique_ptr<DpllSolver> inner_;
    LazyClauseSink sink_;
    AtomTable atoms_;
    std::unique_ptr<Interpolator> interpolator_;
    std::vector<TLit> trail_;
    // Atoms in the order they got inner literals, and where each open
    // backtrack point began in it: the inner engine drops the variables of a
    // popped point, so the atoms registered since then must be forgotten too.
    std::vector<const Term *> registered_;
    std::vector<std::size_t> scope_marks_;
    std::vector<std::size_t> level_marks_;
    std::vector<dpll::Lit> assumptions_;
    std::vector<TLit> conflict_;
    TheoryEq *pending_conflict_ = nullptr;
    proof::Proof *conflict_proof_ = nullptr;
    HashMap<const Term *, TheoryEq *> eq_records_;
    std::vector<TheoryEq *> pending_eqs_;
    InterfaceTermMarker interface_;
    int accept_connectives_ = 0;
    HashMap<const Term *, std::vector<int>> bit_copies_;
    std::vector<const Term *> bit_copy_order_;
    HashMap<int, const Term *> bit_owner_;
    FpBvCombination *combination_ = nullptr;
    // Branching on the inputs once checks keep being refuted (solve_inner):
    // the bit-vector variables met below the registered atoms, in the order
    // met, the terms already walked, the length of the current run of
    // refuted checks, and whether the inner engine's preferred variables
    // are the inputs' bits and whether those bits may have changed since.
    std::vector<const Term *> inputs_;
    HashSet<const Term *> walked_;
    unsigned refuted_run_ = 0;
    bool inputs_preferred_ = false;
    bool inputs_changed_ = false;
    std::vector<int> preferred_inputs_;
    std::string log_section_ = "BV";
};

} // namespace drev::bv::lazy
