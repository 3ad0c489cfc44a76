// The engine's ghost-literal filter: an occurrence index over the clauses
// registered with it, answering from the engine's assignment whether a true
// literal can be kept from the theory solvers (a ghost) and whether a
// variable need not be decided at all.
//
// A literal is a ghost when every clause holding it already has another true
// literal that was assigned before it. The earliest true literal of a clause
// is then never a ghost, so the literals that do reach the theories keep
// every indexed clause satisfied whatever values the theories give the
// ghosts: the ordering is what makes filtering sound, since two literals
// that each satisfy a clause "thanks to the other" could otherwise both be
// dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/utils/hash_table.h"

namespace drev {

class DpllSolver;

class GhostFilter {
public:
    explicit GhostFilter(const DpllSolver *engine);
    ~GhostFilter();
    GhostFilter(const GhostFilter &) = delete;
    GhostFilter &operator=(const GhostFilter &) = delete;

    // Indexes c under each of its literals; each entry holds a reference.
    void add_clause(Clause *c);
    // Takes c out of the index. While a level entry names the record it is
    // kept alive until the pop that takes the last such entry.
    void remove_clause(Clause *c);
    // The clauses holding the literal, or null beyond the table.
    const std::vector<Clause *> *get_occurrences(dpll::Lit l) const;
    void push();
    // Undoes the unfilterable variables added since the matching push and
    // settles the records its clause entries kept alive.
    void pop();
    void add_unfilterable_var(int v);
    // lit is true under the engine's assignment.
    bool is_ghost_literal(dpll::Lit lit, bool honour_unfilterable) const;
    // v is unassigned: every clause holding it, in either sign, is satisfied.
    bool is_var_satisfied(int v) const;

    // for tests
    bool is_unfilterable(int v) const { return unfilterable_vars.contains(int32_t(v)); }
    size_t deferred_count() const { return deferred_clauses.size(); }
    bool level_open() const { return !level_trail.empty(); }

private:
    // Records are hashed by their id (never by address, so that nothing
    // depends on where the arena put them) and compared by identity.
    struct ClauseIdHash {
        uint64_t operator()(const Clause *c) const { return uint64_t(c->id()); }
    };
    struct ClauseSame {
        bool operator()(const Clause *a, const Clause *b) const { return a == b; }
    };

    bool true_before(dpll::Lit l, int pos) const;

    const DpllSolver *engine;
    std::vector<std::vector<Clause *>> occurrences;
    HashSet<int32_t> unfilterable_vars;
    HashSet<Clause *, ClauseIdHash, ClauseSame> deferred_clauses;
    // how many level entries name each record
    HashMap<Clause *, uint32_t, ClauseIdHash, ClauseSame> level_entries;
    // 1 = level marker; 2v = variable v made unfilterable inside the level;
    // a record's address with bit 0 set = clause added inside the level
    std::vector<uint64_t> level_trail;
};

} // namespace drev
