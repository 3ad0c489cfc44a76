// The abstract conflict-driven search over intervals: conflict-driven clause
// learning with bounds in place of Boolean literals. The trail is a list of
// bounds ("x >= v", "x <= v") applied to the interval domain; constraints
// (one per assumed literal, and learnt clauses of bounds) propagate new
// bounds; decisions split intervals; a conflict is explained backwards over
// the trail to a first unique implication point and learnt as a clause of
// negated bounds; the search backjumps and restarts on a geometric schedule.
//
// Every constraint carries a dependency record, so that a conflict at level
// 0 names the assumed literals it rests on.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "smt/fp/acdcl/fp_bound_chains.h"
#include "smt/fp/acdcl/fp_conflict_generalizer.h"
#include "smt/fp/acdcl/fp_interval.h"
#include "smt/fp/acdcl/fp_propagation.h"
#include "smt/utils/logger.h"

namespace drev::fp {

// Reference-counted record of what a constraint was derived from: a leaf
// names a literal constraint, a derived record its parents.
struct FpDependency {
    uint64_t references = 1;
    bool leaf = false;
    const FpConstraint *constraint = nullptr;
    std::vector<FpDependency *> parents;

    FpDependency *acquire()
    {
        ++references;
        return this;
    }
    // Drops one reference; the last one frees the record and releases its
    // parents (iteratively: derivations chain over thousands of conflicts).
    static void release(FpDependency *d);
};

// One propagation step of a constraint over the domain: the bounds of
// variables it implies, as pooled elements.
class FpConstraintPropagator {
public:
    FpConstraintPropagator(FpBoundPool &pool, int single_propagation_limit);
    void set_statistics(uint64_t *counters)
    {
        counters_ = counters;
        engine_.set_statistics(counters);
    }
    void set_rounding_mode(const Term *t, unsigned code) { engine_.set_rounding_mode(t, code); }
    bool propagate(FpValueDomain &domain, const FpConstraint *c, std::vector<FpBoundElement *> &out);

private:
    FpBoundPool &pool_;
    FpPropagationEngine engine_;
    uint64_t own_[3] = {0, 0, 0};
    uint64_t *counters_ = own_;
};

// The next decision: first NaN away, then the infinities, then a split at
// the midpoint, the variable round-robin after the last decision.
class FpDecisionHeuristic {
public:
    FpDecisionHeuristic(FpValueDomain &domain, const std::vector<const Term *> &order, size_t split)
        : domain_(domain), order_(order), split_(split)
    {
    }
    // Null when every variable is fixed.
    FpBoundElement *decide();
    bool is_fixed(const Term *x);

private:
    uint32_t random_below(uint32_t n);
    bool random_side();

    FpValueDomain &domain_;
    const std::vector<const Term *> &order_;
    size_t split_;
    uint64_t state_ = 42;
    std::vector<const Term *> candidates_;
    const Term *last_ = nullptr;
};

// A value strictly inside (low, high] counted in representable values,
// low below high: the lower half of a split ends just below it.
IEEEFloat split_point(const IEEEFloat &low, const IEEEFloat &high);

struct FpSearchCounters {
    uint64_t decisions = 0, conflicts = 0, propagations = 0, learnts = 0, restarts = 0;
};

class FpIntervalProofBuilder;

class FpAcdclSearch {
public:
    FpAcdclSearch(Logger *logger, FpValueDomain &domain, FpConstraintPropagator &propagator,
                  FpConflictGeneralizer &generalizer, FpDecisionHeuristic &heuristic, bool no_analysis,
                  TerminationTest *termination);
    ~FpAcdclSearch();
    FpAcdclSearch(const FpAcdclSearch &) = delete;
    FpAcdclSearch &operator=(const FpAcdclSearch &) = delete;

    // Records the proofs of the constraints and of the final conflict
    // (set before the first constraint is added; null: none).
    void set_proof_builder(FpIntervalProofBuilder *b) { proof_ = b; }
    // Told the number of trail bounds set at the root level.
    void set_chain_collector(FpBoundChainCollector *c) { chains_ = c; }
    // Takes the constraint and its record (one reference each).
    void add_constraint(FpConstraint *c, FpDependency *dep);
    // True: consistent, every variable fixed. False: inconsistent; the final
    // dependency then names the constraints behind it (null: all of them).
    bool search();
    FpDependency *final_dependency() const { return final_dep_; }
    const std::vector<FpConstraint *> &store() const { return store_; }
    FpDependency *dependency_of(const FpConstraint *c) const { return deps_.at(c); }
    const FpSearchCounters &counters() const { return counters_; }
    size_t levels() const { return level_starts_.size(); }

    // the steps, public for the tests
    void enqueue(FpBoundElement *b, const FpConstraint *reason);
    bool examine(const FpConstraint *c);
    void backtrack(size_t level);

private:
    void pop_bound();
    bool would_empty(const FpBoundElement &b);
    int analyze(std::vector<FpBoundElement *> &learnt, FpDependency *&dep);
    FpDependency *analyze_root();
    // exact: the explanation of the final conflict, at the root level
    void explain(const FpBoundElement *b, const FpConstraint *reason, bool exact, std::vector<FpBoundElement *> &out);
    void update_marking(const std::vector<FpBoundElement *> &expl, int &n, size_t &l);
    void clear_marking();
    // the proof step of the conflict itself, opening an analysis
    void begin_proof_analysis();
    // the proof of a learnt clause after simplify_clause dropped elements
    void record_simplifications(const std::vector<FpBoundElement *> &before,
                                const std::vector<FpBoundElement *> &after);
    size_t level_of(size_t position) const;

    Logger *logger_;
    FpValueDomain &domain_;
    FpBoundPool &pool_;
    FpConstraintPropagator &propagator_;
    FpConflictGeneralizer &generalizer_;
    FpDecisionHeuristic &heuristic_;
    bool no_analysis_;
    TerminationTest *termination_;

    std::vector<FpConstraint *> store_;
    std::unordered_map<const FpConstraint *, FpDependency *> deps_;
    std::unordered_map<const Term *, std::vector<const FpConstraint *>, TermIdHash> occurrences_;
    size_t head_ = 0;
    const FpConstraint *conflict_ = nullptr;
    std::vector<const FpConstraint *> reasons_;
    std::vector<size_t> level_starts_;
    // per variable, the trail positions of its bounds
    std::unordered_map<const Term *, std::vector<size_t>, TermIdHash> positions_;
    FpDependency *final_dep_ = nullptr;
    FpIntervalProofBuilder *proof_ = nullptr;
    FpBoundChainCollector *chains_ = nullptr;
    std::map<size_t, FpBoundElement *> marking_;
    std::vector<FpBoundElement *> learnt_, explanation_;
    FpSearchCounters counters_;
    bool skipped_ = false; // bounds left unpropagated since the last restart
};

} // namespace drev::fp
