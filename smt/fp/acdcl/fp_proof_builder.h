// Records the proofs of one interval search while it runs: a proof of every
// constraint in the store (a hypothesis for an assumed literal, the
// analysis that derived it for a learnt clause), and a resolution chain for
// every conflict analysis, whose clause is the learnt clause: the negations
// of the bounds the analysis keeps.
//
// The search calls, in each analysis: begin_analysis; add_analysis_step for
// the conflict, then for every trail position it resolves (newest first);
// add_marking_step whenever the bound it needs at a position changes (the
// weakening is applied when the chain reaches that position, or at the end
// for positions left unresolved); end_analysis. Lemmas are shared through a
// cache keyed by their literal sequence.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "smt/fp/acdcl/fp_interval_proof.h"

namespace drev::fp {

class FpIntervalProofBuilder {
public:
    FpIntervalProofBuilder(TermManager &tm, FpBoundPool &pool) : tm_(tm), pool_(pool) {}
    ~FpIntervalProofBuilder();
    FpIntervalProofBuilder(const FpIntervalProofBuilder &) = delete;
    FpIntervalProofBuilder &operator=(const FpIntervalProofBuilder &) = delete;

    FpIntervalLit make_literal(const FpBoundElement &e, bool negated) const { return element_literal(tm_, e, negated); }
    // [not p, q] for p at least as tight as q; one reference for the caller
    FpIntervalLemma *make_implication_lemma(const FpBoundElement &p, const FpBoundElement &q);
    // [not t, not a1 ... not ak, b] (b left out when it is the pool's false
    // element), the literals after the first in literal order
    FpIntervalLemma *make_rule_lemma(const FpBoundElement &b, const std::vector<FpBoundElement *> &antecedents,
                                     TLit t);

    // Registers the proof of a constraint entering the store: a new
    // hypothesis for a literal, the pending analysis result otherwise.
    void set_constraint_proof(const FpConstraint *c);
    FpIntervalProof *get_constraint_proof(const FpConstraint *c) const;

    void begin_analysis();
    // position: trail position resolved (the trail length for the conflict);
    // trail element and needed element (both the false element for the
    // conflict); the reason; the bounds the reason deduces the needed
    // element from.
    void add_analysis_step(size_t position, const FpBoundElement &trail_element, const FpBoundElement &needed,
                           const FpConstraint *reason, const std::vector<FpBoundElement *> &antecedents);
    // the analysis needed q at the position and now needs p there (p at
    // least as tight as q, same term and side). When the chain reaches the
    // position (or at the end), every bound needed there is weakened into
    // the tightest one, each once: the needs may change several times and
    // in either direction, and a step per change could meet a literal that
    // an earlier step already replaced.
    void add_marking_step(size_t position, const FpBoundElement &p, const FpBoundElement &q);
    void end_analysis();
    // p dropped from the pending clause in favour of the weaker q
    void record_simplification(const FpBoundElement &p, const FpBoundElement &q);
    void take_final_proof();
    // no new reference
    FpIntervalProof *get_final_proof() const { return final_proof_; }
    // the proof of the clause just derived (no new reference)
    FpIntervalProof *pending() const { return pending_; }

private:
    FpIntervalLemma *cached_lemma(std::vector<FpIntervalLit> lits);
    void drop_chain();

    TermManager &tm_;
    FpBoundPool &pool_;
    std::vector<FpResolutionStep> chain_;
    // ordered by position, so that the steps left at the end come in a
    // fixed order
    struct Needs {
        FpBoundElement tightest;
        std::vector<FpBoundElement> weaker;
    };
    std::map<size_t, Needs> needs_;
    void weaken_into_tightest(const Needs &n);
    std::unordered_map<const FpConstraint *, FpIntervalProof *> constraint_proofs_;
    FpIntervalProof *pending_ = nullptr;
    FpIntervalProof *final_proof_ = nullptr;
    std::unordered_multimap<uint64_t, FpIntervalLemma *> lemma_cache_;
};

} // namespace drev::fp
