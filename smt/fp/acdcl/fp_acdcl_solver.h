// The floating-point theory solver by abstract conflict-driven search over
// intervals ("theory.fp.mode" 2). Each full check builds a fresh search
// over the assumed literals (smt/fp/acdcl/fp_acdcl_search.h) and reads its
// answer: a consistent check leaves a model of every floating-point
// variable, an inconsistent one the assumed literals the conflict rests on.
//
// Rounding-mode literals are decided on the side: the equalities between
// rounding-mode terms form classes; a class that holds a rounding constant
// gives its terms that mode, any other class leaves them free, and the
// interval rules then bracket every mode (lower bounds rounded toward
// -infinity, upper ones toward +infinity); so does the mode rounding ties
// away from zero, constant or not, which the rules are not written for. A
// free term is never assumed to be one of the constants: a model gives it
// one of the five modes only to be checked.
//
// Before a search, literals that close a cycle of the order (x < y < x + 0)
// or give a negated equality of terms of one real value are refuted
// directly, and literals the search would settle one representable value
// at a time (a negated comparison whose operand may be a NaN, a disequality
// of terms of one real value) are handed to the main search as clauses of
// their cases first (not where proofs are recorded: the clauses have none).
//
// A consistent answer is only given when every assumed literal evaluates
// to true under the model with the software IEEE arithmetic; otherwise the
// check raises an error (the solve then answers unknown).
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/fp/acdcl/fp_acdcl_search.h"
#include "smt/utils/configuration.h"

namespace drev::fp {

// Proofs are recorded when asked for, or when the configuration the
// floating-point record belongs to generates proofs or interpolants.
bool fp_proofs_wanted(const FpConfig &cfg, bool asked);

// The order of decisions: variables that no active equality defines first,
// and a variable before those whose active definitions use it.
class FpDefinitionIndex {
public:
    explicit FpDefinitionIndex(TermManager &tm) : tm_(tm) {}
    void register_atom(const Term *atom);
    void collect_fp_variables(const Term *t, std::vector<const Term *> &out) const;
    bool depends_on(const Term *x, const Term *y) const;
    void compute_decision_order();

    std::unordered_map<TLit, bool> active_literals;
    std::vector<const Term *> decision_order;
    size_t first_defined = 0;

private:
    TermManager &tm_;
    // defined variable -> (definitional atom -> variables of the definition)
    std::unordered_map<const Term *, std::vector<std::pair<const Term *, std::vector<const Term *>>>, TermIdHash>
        definitions_;
    std::vector<const Term *> fp_variables_;
    std::unordered_map<const Term *, bool, TermIdHash> known_;
};

// Whether the interval solver decides the term: its floating-point and
// rounding-mode parts are declared constants, numerals, the rounding
// constants, negation, the four arithmetic operations and conversions
// between formats, under the comparison and classification predicates
// and equalities. Null when it does; else the first subterm it does not.
const Term *fp_acdcl_unsupported_subterm(const TermManager &tm, const Term *t);
// The same test of the term's own head.
bool fp_acdcl_supported_head(const TermManager &tm, const Term *t);

class FpIntervalInterpolator;

class FpAcdclSolver : public TheorySolver {
public:
    FpAcdclSolver(const FpConfig &cfg, bool proof_generation, TermManager *tm);
    ~FpAcdclSolver() override;

    const char *get_name() const override { return "fp"; }
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *) override {}
    void new_decision_level() override;
    void backtrack(unsigned level) override;
    bool assume_literal(TLit l) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TLit> &out) override { out = conflict_; }
    // With proofs on: the proof of the last conflict, handed over (an
    // FpIntervalProof: the interval proof, wrapped with the rounding
    // equalities it rests on, or the proof of a rounding conflict).
    proof::Proof *get_conflict_proof() override;
    // The proof as proof-graph nodes: "fp-hyp", "fp-icp-lemma",
    // "fp-acdcl-res", "fp-rounding-proof", "fp-rounding-eqproof".
    ProofNode *export_proof(ProofManager *pm, proof::Proof *p) override;
    // The interpolant of a conflict proof of this solver for the partition
    // ("theory.fp.interpolation_mode" selects the method).
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override;
    const Term *get_model_value(const Term *t) override;
    bool model_values_equal(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override { return value_term_key(get_model_value(t)); }
    bool is_alien_term(const Term *t) override;
    void build_abstract_model() override {}
    // Case splits the search needs from the main search (clauses over the
    // literals it would settle one value a step); a lemma's handle is the
    // literal it splits.
    bool has_lemma() override;
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    void retract_lemma(uint64_t handle) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

private:
    struct RoundingClasses;
    // false: the rounding literals contradict each other (conflict set)
    bool decide_rounding(RoundingClasses &rc);
    // one search under the given modes of rounding terms: 1 consistent
    // (model verified), 0 inconsistent, -1 a model that fails evaluation
    int run_search(const std::vector<TLit> &literals, const std::unordered_map<const Term *, unsigned, TermIdHash> &modes,
                   bool modes_are_choices);
    bool verify_model(const std::vector<TLit> &literals,
                      const std::unordered_map<const Term *, unsigned, TermIdHash> &modes);

    void set_conflict_proof(proof::Proof *p);

    const FpConfig &cfg_;
    bool proof_generation_;
    proof::Proof *conflict_proof_ = nullptr;
    std::unique_ptr<FpIntervalInterpolator> interpolator_;
    std::vector<TLit> trail_; // 0 marks a level start
    unsigned levels_ = 0;
    int status_ = 2;          // 0 consistent, 1 inconsistent, 2 unknown
    std::vector<TLit> conflict_;
    std::unordered_map<const Term *, IEEEFloat, TermIdHash> model_;
    std::unordered_map<const Term *, unsigned, TermIdHash> rounding_model_;
    FpDefinitionIndex index_;
    FpSearchCounters search_stats_;
    uint64_t propagation_stats_[3] = {0, 0, 0};
    FpGeneralizationCounters generalization_stats_;
    uint64_t checks_ = 0;
    // checks refuted by a strict cycle of order literals
    uint64_t order_cycles_ = 0;
    // literals split, and the clauses still to hand over
    std::unordered_set<TLit> split_made_;
    std::vector<std::pair<TLit, std::vector<TLit>>> pending_splits_;
    uint64_t case_splits_ = 0;
};

} // namespace drev::fp
