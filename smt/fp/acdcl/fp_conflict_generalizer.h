// Conflict generalisation over the interval domain.
//
// The analysis of a conflict replaces each deduced bound by an explanation:
// bounds that, together with the deduction's reason, entail it (for the
// conflict itself, entail a contradiction). The plain explanation is the
// current bounds of the terms the reason mentions. The generaliser makes
// explanations weaker, and so learnt clauses more general: it drops premise
// bounds and relaxes the others toward earlier, weaker values that the same
// bound had on the trail, and keeps a change only when one pass of interval
// propagation of the reason over the weakened premises and the negated
// deduction still ends in a conflict.
//
// Every test runs over one small scratch table of intervals; the bounds of
// an attempt are pushed on the intervals' histories and popped through an
// undo stack afterwards, so that no table is copied per attempt.
#pragma once

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/fp/acdcl/fp_bound_chains.h"
#include "smt/fp/acdcl/fp_interval.h"
#include "smt/fp/acdcl/fp_propagation.h"
#include "smt/utils/logger.h"

namespace drev::fp {

// calls, search attempts, search generalisations (bounds dropped or
// relaxed), syntactic generalisations (clause premises weaker than the
// current bounds), and the processor time spent generalising
struct FpGeneralizationCounters {
    uint64_t calls = 0, attempts = 0, generalizations = 0, syntactic = 0;
    double time = 0;
};

// One premise bound under relaxation: its side and term, the value it has
// now, the last value that was seen to keep the conflict, and the values
// its bound had on the trail (oldest first: the bound in force at the root
// level, or the unbounded end of the side, then one per later bound, each
// with its 1-based trail position; -1 for the root entry). The score is the
// number of bisection steps left, -1 for no limit.
struct FpRelaxCandidate {
    uintptr_t word = 0;
    IEEEFloat value;
    IEEEFloat last_good;
    std::deque<std::pair<int32_t, IEEEFloat>> targets;
    int32_t score = -1;
    // the value nearest to `value` seen to lose the conflict, if any
    bool has_failed = false;
    IEEEFloat failed;

    const Term *term() const { return reinterpret_cast<const Term *>(word & ~uintptr_t(1)); }
    bool is_lower() const { return word & 1; }
    FpBoundElement element() const
    {
        FpBoundElement e;
        e.word = word;
        e.value = value;
        return e;
    }
};

// The candidate's oldest value is no bound at all (NaN below, +infinity
// above): it may be left out of the explanation altogether.
bool droppable(const FpRelaxCandidate &c);

// The candidates of the given terms from the chains of the trail.
std::vector<FpRelaxCandidate> build_candidates(FpBoundChainCollector &chains,
                                               const std::unordered_set<const Term *, TermIdHash> &terms);

class FpConflictGeneralizer {
public:
    // enabled: generalise explanations asked as not exact; relax_exact:
    // those asked as exact too; cheap_mode: relax each premise to each
    // earlier value in turn, not by bisection; single_generalization_limit:
    // bisection steps per earlier value of a premise (0: no limit); unfair:
    // relax the premises in the order found, not the most recently set
    // first.
    FpConflictGeneralizer(Logger *logger, FpBoundPool &pool, bool enabled, bool relax_exact, bool cheap_mode,
                          int single_generalization_limit, bool unfair);
    FpConflictGeneralizer(const FpConflictGeneralizer &) = delete;
    FpConflictGeneralizer &operator=(const FpConflictGeneralizer &) = delete;

    // Counts into the given record from now on (null: its own).
    void set_statistics(FpGeneralizationCounters *c) { counters_ = c ? c : &own_counters_; }
    const FpGeneralizationCounters &counters() const { return *counters_; }
    void set_rounding_mode(const Term *t, unsigned code) { engine_.set_rounding_mode(t, code); }
    // The history of the trail's bounds, with the root level of the search.
    // Without one every bound on the trail counts as set above the root.
    void set_chain_collector(FpBoundChainCollector *c) { chains_ = c; }

    // Appends the explanation of the deduced element (the pool's false
    // element for a conflict) by its reason to out, as pooled elements.
    void explain(FpValueDomain &domain, const FpBoundElement *deduced, const FpConstraint *reason, bool exact,
                 std::vector<FpBoundElement *> &out);

private:
    const std::vector<const Term *> &relevant_terms(const Term *atom);
    void relax_clause_reason(FpValueDomain &domain, const FpBoundsConstraint &clause);
    void relax_literal_reason(FpValueDomain &domain, bool exact);
    void try_relax(std::vector<FpRelaxCandidate *> &cands);
    bool premises_conflict(const std::vector<FpRelaxCandidate *> &cands);

    // the scratch table S and its undo stack (null entries mark attempts)
    FpVarDomain &scratch_entry(const Term *x);
    void assert_bound(const FpBoundElement &e);
    void assert_all_but(const std::vector<FpRelaxCandidate *> &cands, size_t skip);
    void push_mark() { undo_stack_.push_back(nullptr); }
    void undo_to_mark();
    // one pass of propagation of the reason over S: a conflict?
    bool scratch_conflict();

    Logger *logger_;
    FpBoundPool &pool_;
    TermManager &tm_;
    bool enabled_;
    bool relax_exact_;
    int passes_ = 1;
    bool cheap_mode_;
    int single_generalization_limit_;
    bool unfair_;
    FpPropagationEngine engine_;
    std::unordered_map<const Term *, std::vector<const Term *>, TermIdHash> relevant_;
    std::vector<const Term *> scratch_terms_;
    FpDomainMap working_table_;
    const FpConstraint *reason_ = nullptr;
    const FpBoundElement *deduced_ = nullptr;
    FpDomainMap scratch_;
    std::vector<const Term *> undo_stack_;
    FpBoundChainCollector *chains_ = nullptr;
    FpGeneralizationCounters own_counters_;
    FpGeneralizationCounters *counters_ = &own_counters_;
};

} // namespace drev::fp
