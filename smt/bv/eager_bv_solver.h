// Bit-vectors decided by the main search: every bit-vector atom the engine
// registers is bit-blasted into the main DPLL engine at once, tied to the
// engine's own variable of the atom, so the search decides the bits. What is
// left to the solver is combination: interface equalities between shared
// bit-vector terms become fresh variables tied to the bitwise equality.
#pragma once

#include <deque>
#include <map>
#include <tuple>
#include <memory>
#include <vector>

#include "smt/bv/dpll_clause_sink.h"
#include "smt/bv/bv_atoms.h"
#include "smt/bv/fpbv_combination.h"
#include "smt/bv/word_clausifier.h"
#include "smt/dpll/assumption_queue.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/theory_solver.h"
#include "smt/utils/configuration.h"
#include "smt/utils/hash_table.h"

namespace drev::bv::eager {

// Feeds the main engine and names the engine's own variables of atoms.
class EagerClauseSink : public DpllClauseSink {
public:
    explicit EagerClauseSink(DpllSolver &engine) : DpllClauseSink(engine) {}

    // Bits stay in the engine's clause set: their values are read during the
    // search (interface equalities, model comparisons) and for the model,
    // and an eliminated variable has no value on the trail.
    int new_variable() override
    {
        const int v = engine_.new_var();
        engine_.set_frozen(v, true);
        if (bits_last_) {
            engine_.set_branch_last(v);
        } else {
            made_.push_back(v);
        }
        return v + 2;
    }

    // Left out of the branching only while the engine keeps every clause as
    // given: variable elimination may take the defining bits' clauses out of
    // the set (a Boolean term among the operands is not kept from it) and
    // leave resolvents from which propagation need not value the variable.
    int new_defined_variable() override
    {
        const int n = new_variable();
        if (!engine_.preprocessor()) engine_.set_decision_var(n - 2, false);
        return n;
    }

    // Once the bits are branched on last, the Tseitin conversion's gates are
    // left to propagation like the defined variables: on array indices that
    // a distinct constraint separates, deciding them took six times the
    // decisions and twice the time of the cut-based conversion, which makes
    // no such gates. Before that (pure bit-vector problems) they are decided:
    // deciding gates measured several times faster on multiplier
    // equivalence.
    int new_gate_variable() override { return bits_last_ ? new_defined_variable() : new_variable(); }

    // From now on the search branches on bits and gate variables only once
    // every atom and Boolean variable has a value; the variables made so far
    // are marked too. Called once bit-vector terms are shared with another
    // theory: the other theories then work on the atoms, and deciding bits
    // among them fixes values of terms that only equalities relate (array
    // indices and elements); each conflict among the atoms undoes them and
    // the search decides them again (three times the decisions on swapped
    // array contents). Without sharing the bits are the problem itself and
    // interleave with the atoms by activity (deciding every atom first cost
    // seven times as much on multiplier equivalence).
    void branch_bits_last()
    {
        if (bits_last_) {
            return;
        }
        bits_last_ = true;
        for (int v : made_) {
            if (v < engine_.num_vars()) {
                engine_.set_branch_last(v);
            }
        }
        made_.clear();
        made_.shrink_to_fit();
    }

    // The engine's own variable of a Boolean atom (made on first request),
    // unless term lookup is switched off.
    bool get_term_variable(const Term *t, int &literal) override;
    void set_lookup_terms(bool on) { lookup_terms_ = on; }

private:
    bool lookup_terms_ = true;
    bool bits_last_ = false;
    // variables made before bits_last_ was set
    std::vector<int> made_;
};

class EagerBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    EagerBVSolverInterface(BvConfig &config, TermManager *tm, DpllSolver *engine);
    ~EagerBVSolverInterface() override;

    const char *get_name() const override { return "bv"; }
    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override { clausifier_->set_termination_test(t); }
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void new_decision_level() override { backtracking_from_ = -1; }
    void backtrack(unsigned level) override;
    void push() override;
    void pop() override;
    bool assume_theory_eq(const TheoryEq &eq) override;
    bool check(bool approx) override;
    void get_conflict(std::vector<TLit> &out) override;
    TLit get_next_implied() override;
    bool get_explanation(TLit implied, bool force, std::vector<TLit> &out) override;
    bool has_lemma() override { return !unit_lemmas_.empty(); }
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    proof::Proof *get_lemma_proof(uint64_t handle) override;
    void retract_lemma(uint64_t) override {}
    void build_model() override { engine_->build_model(); }
    const Term *get_model_value(const Term *t) override { return model_value(t, false); }
    int get_value_level(const Term *t) override;
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    // only bit-vector terms have values here: the numeral of the current
    // value (model_values_equal compares just these, bit by bit)
    ValueKey model_value_key(const Term *t) override;
    bool model_values_differ(const Term *a, const Term *b) override;
    bool is_alien_term(const Term *t) override;
    void add_interface_term(const Term *t) override;
    void remove_interface_term(const Term *t) override { interface_.removed(t); }

    void set_fpbv_combination(FpBvCombination *c) override;
    void add_fpbv_term(const Term *t) override;
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;

    // Whether a term is an atom this solver bit-blasts.
    bool is_bv_atom(const Term *t) const;
    WordClausifierInterface &clausifier() { return *clausifier_; }

private:
    const Term *model_value(const Term *t, bool current);
    // the decision level an equality received now holds at
    int receiving_level() const;
    // whether the variable is false at that level
    bool false_on_arrival(int var) const;
    void set_pending_conflict(const TheoryEq &eq, TLit literal);
    void clear_pending_conflict();
    void tell_new_fp_variables();
    // ties the term's bits to the combination's bit variables
    void link_bits(const Term *t);

    // An equality x + c = y + d of two words with numerals c and d (either
    // side may be a bare word or a numeral) holds exactly when x - y = d - c:
    // the pair of words and that difference are its key.
    using DifferenceKey = std::tuple<const Term *, const Term *, uint64_t>;
    bool difference_key(const Term *eq, DifferenceKey &key) const;
    // ties the literal of a newly bit-blasted equality to that of the first
    // equality of its key
    void tie_same_difference(const Term *eq, int literal);

    BvConfig &config_;
    DpllSolver *engine_;
    std::unique_ptr<WordClausifierInterface> clausifier_;
    EagerClauseSink sink_;
    // The equality behind each equality literal, kept after the literal was
    // handed over: a backtrack that undoes the literal's assignment but keeps
    // the equality's level hands it over again.
    HashMap<const Term *, TheoryEq *> implications_;
    // equality literals to hand to the engine, with the decision level they
    // were received at
    AssumptionQueue<const Term *> implied_queue_;
    TheoryEq *pending_conflict_ = nullptr;
    // the decision level the pending conflict was found at: it stands while
    // backtracks keep that level
    int pending_level_ = 0;
    // the engine's level when the last backtrack began, until the next
    // decision level (-1: none), and the level it went to
    int backtracking_from_ = -1;
    int backtracking_to_ = 0;
    HashMap<const Term *, const Term *> eq_vars_;
    // interface equalities the simplifier decided (true or false): the
    // simplifier runs once per pair, not at every assertion of the pair
    HashMap<const Term *, bool> decided_eqs_;
    HashMap<const Term *, std::vector<TLit>> explanations_;
    TLit pending_conflict_literal_ = tlit_Undef;
    std::deque<TLit> unit_lemmas_;
    InterfaceTermMarker interface_;
    FpBvCombination *combination_ = nullptr;
    // the first bit-blasted equality of each key and its literal; the keys
    // in the order they came, and where each open scope began among them
    std::map<DifferenceKey, std::pair<const Term *, int>> differences_;
    std::vector<DifferenceKey> difference_order_;
    std::vector<size_t> difference_scopes_;
};

} // namespace drev::bv::eager
