// The engine's own ghost-literal filter: an occurrence index over the
// clauses registered with it, answering whether the value of a variable
// matters to any of them under the current assignment.
#pragma once

#include <unordered_map>
#include <vector>

#include "smt/dpll/theory_link.h"

namespace drev {

class DpllSolver;

namespace dpll {

class ClauseGhostFilter : public GhostLiteralFilter {
public:
    explicit ClauseGhostFilter(const DpllSolver *s) : s_(s) {}
    ~ClauseGhostFilter() override;
    ClauseGhostFilter(const ClauseGhostFilter &) = delete;
    ClauseGhostFilter &operator=(const ClauseGhostFilter &) = delete;

    // Registering keeps a reference to the clause until it is forgotten, so
    // the index never points at a freed record; registering twice is a no-op.
    void register_clause(Clause *c) override;
    void forget_clause(Clause *c) override;
    // p is true: ghost when every registered clause with p or its negation
    // has a true literal on another variable
    bool is_ghost_lit(Lit p) override;
    // v is unassigned: ghost when every registered clause with either
    // literal of v is satisfied
    bool is_ghost_var(int v) override;
    const std::vector<Clause *> &occurrences(Lit p) override;
    std::vector<int> &requeue() override { return requeue_; }
    // clauses added under a backtrack point carry its guard and leave through
    // the engine's removal, which forgets them; nothing else to undo
    void push() override {}
    void pop() override {}

    void set_never_ghost(int v);
    size_t registered() const { return lits_.size(); }

private:
    bool satisfied_without(const Clause *c, int v) const;
    bool var_irrelevant(int v);

    const DpllSolver *s_;
    // literal code -> registered clauses containing it, in registration order
    std::vector<std::vector<Clause *>> occ_;
    // the literals each clause had when registered (its occurrence entries)
    std::unordered_map<const Clause *, std::vector<Lit>> lits_;
    std::vector<char> never_ghost_;
    std::vector<int> requeue_;
};

} // namespace dpll
} // namespace drev
