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
//
// References: every occurrence of a record in a list holds one reference
// (counted inside the record), and so does every record in the deferred set.
// The filter frees a record whose count it brings to zero; the engine keeps
// its own reference for as long as it holds a clause.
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

    // Indexes c under each of its literals.
    void add_clause(Clause *c);
    // Takes c out of the index; inside a level the record stays allocated
    // (deferred) until a pop settles it.
    void remove_clause(Clause *c);
    // The clauses holding the literal, or null beyond the table.
    const std::vector<Clause *> *get_occurrences(dpll::Lit l) const;
    void push();
    // Undoes the level's unfilterable variables and takes the clauses the
    // level added out of the index. kept (when given) receives those that
    // were still indexed and stay allocated through other references: the
    // engine indexes again the ones that outlive the level.
    void pop(std::vector<Clause *> *kept = nullptr);
    void add_unfilterable_var(int v);
    // lit is true under the engine's assignment.
    bool is_ghost_literal(dpll::Lit lit, bool honour_unfilterable) const;
    // v is unassigned: every clause holding it, in either sign, is satisfied.
    bool is_var_satisfied(int v) const;
    // c has an occurrence in the list of its first literal.
    bool is_indexed(const Clause *c) const;

    // for tests
    bool is_unfilterable(int v) const { return unfilterable_vars.contains(int32_t(v)); }
    size_t deferred_count() const { return deferred_clauses.size(); }
    bool is_deferred(const Clause *c) const { return deferred_clauses.contains(const_cast<Clause *>(c)); }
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
    // Removes every occurrence of c from the lists of its literals, keeping
    // the order of the others; the number removed.
    uint32_t unlist(const Clause *c);
    static void release(Clause *c, uint32_t n);

    const DpllSolver *engine;
    std::vector<std::vector<Clause *>> occurrences;
    HashSet<int32_t> unfilterable_vars;
    HashSet<Clause *, ClauseIdHash, ClauseSame> deferred_clauses;
    // how many entries of the open levels name each record: a record must
    // stay allocated while one does
    HashMap<Clause *, uint32_t, ClauseIdHash, ClauseSame> level_entries;
    // 1 = level marker; 2v = variable v made unfilterable inside the level;
    // a record's address with bit 0 set = clause added inside the level
    std::vector<uint64_t> level_trail;
};

} // namespace drev
