// Interpolation groups: which asserted clauses, DPLL atoms and symbols came
// from which group, and, once the caller has named the A groups, the sides
// of clauses, atoms and terms under that A/B partition.
//
// Groups are numbered 0, 1, ... in creation order. Every clause and atom is
// recorded in the group current when its formula was converted; learnt
// clauses are never seen here (their partial interpolants come from the
// proof). Backtrack labels (one fresh variable per open push) count as A in
// every interpolation system.
//
// A group outlives the levels it was filled at: what a pushed level added
// to a group (clauses, atoms and their symbols) is undone by that level's
// pop, and what the group held before stays in it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <unordered_set>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/euf/sig_table.h"
#include "smt/terms/term.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev {

class DpllSolver;
class TermManager;

namespace itp {

class AtomClassifier {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    AtomClassifier() = default;
    AtomClassifier(const AtomClassifier &) = delete;
    AtomClassifier &operator=(const AtomClassifier &) = delete;
    virtual ~AtomClassifier();

    // The engine whose variables are classified (set right after
    // construction by the owner).
    void set_dpll(const DpllSolver *d) { dpll_ = d; }
    const DpllSolver *dpll() const { return dpll_; }

    int current_group() const { return current_group_; }
    void set_current_group(int g) { current_group_ = g; }
    int num_groups() const { return int(groups_.size()); }

    // ---- building the groups (a negative group: the current one)
    int create_group();
    // Holds one reference to c per group it is recorded in.
    void add_clause(Clause *c, int group = -1);
    void add_atom(int var, int group = -1);
    void copy_atom_groups(int new_var, int old_var);
    bool group_has_atom(int var, int group) const;
    std::vector<int> groups_covering(const Term *t);

    // ---- backtracking
    void push(int label) { labels_.insert(label); }
    // A level opens: the additions from here on are undone by pop_level,
    // newest first. Called while the level's atoms still have their terms
    // (before the engine forgets them), so that their symbols are uncounted.
    // With a guard (the level's backtrack label, for an engine that keeps
    // the level's clauses after the pop), the clauses free of the guard stay
    // in their groups with their atoms: they (definitions of subformulas)
    // remain usable, and so does what the engine learnt from them.
    void push_level() { level_marks_.push_back(level_records_.size()); }
    void pop_level(int guard = -1);
    void forget_atom(int var);
    void reset_group(int group);

    // ---- the A/B partition
    void set_a_groups(const std::vector<int> &groups);
    void set_a_groups_upto(int n);
    void add_a_atom(int var) { extra_a_atoms_.insert(var); }
    void add_b_atom(int var) { extra_b_atoms_.insert(var); }

    // ---- queries
    bool clause_in_a(const Clause *c) const;
    bool clause_in_b(const Clause *c) const;
    bool is_a_atom(int var) const;
    bool is_b_atom(int var) const;
    bool is_label(int var) const { return labels_.contains(var); }
    bool has_group(int var) const;
    bool in_a_symbols(const Term *t) { return covers(t, a_symbols_); }
    bool in_b_symbols(const Term *t) { return covers(t, b_symbols_); }
    bool in_neither_symbols(const Term *t) { return !in_a_symbols(t) && !in_b_symbols(t); }
    // 1 when the B symbols cover t, else 0 when the A symbols do, else 2
    virtual int term_side(const Term *t);
    bool is_mixed_atom(const Term *atom);
    bool term_has_group(const Term *t) const;
    bool is_common_symbol(const Symbol *s, bool flag) const;
    void reset_partition(bool purge);

    // The variables of a group's atoms, ascending (for dumps and tests).
    std::vector<int> atoms_of_group(int group) const;
    // The groups whose atoms hold var, ascending.
    std::vector<int> groups_of_var(int var) const;
    size_t clause_count(int group) const;
    bool group_has_clause(int group, const Clause *c) const;

    void dump(std::ostream &os) const;
    void dump() const;

private:
    struct Group {
        HashSet<int32_t> atoms;
        std::unordered_set<const Clause *> clauses;
        HashMap<const Symbol *, int32_t> symbol_counts;
    };
    using SymbolSet = HashSet<const Symbol *>;
    // One addition to a group at an open level: a clause, or an atom (whether
    // it was new to the group, whether its symbols were counted).
    struct LevelRecord {
        int32_t group;
        int32_t var;
        const Clause *clause;
        bool inserted;
        bool counted;
    };
    int resolve_group(int group, const char *what, const Clause *c, int var);
    void grow(int group);
    bool update_group_symbols(int group, int var, bool add);
    void update_partition();
    bool covers(const Term *t, const SymbolSet &symbols);
    bool covers_counts(const Term *t, const HashMap<const Symbol *, int32_t> &counts);
    template <class Set>
    bool covers_symbols(const Term *t, const Set &symbols);
    bool on_side(int var, int bit, const HashSet<int32_t> &extra, bool (AtomClassifier::*in_side)(int) const) const;
    bool is_a_group(int g) const;
    bool is_b_group(int g) const;
    bool is_boolean_connective(const Symbol *s) const;
    const TermManager *tm() const;

    std::vector<Group> groups_;
    HashSet<int32_t> labels_;
    HashSet<int32_t> extra_a_atoms_;
    HashSet<int32_t> extra_b_atoms_;
    HashSet<int32_t> a_groups_;
    int current_group_ = -1;
    bool partition_valid_ = false;
    SymbolSet a_symbols_;
    SymbolSet b_symbols_;
    std::vector<uint8_t> atom_sides_;
    std::vector<const Term *> scratch_stack_;
    // Whether the A (key 2 id) and the B (key 2 id + 1) symbols cover a
    // term, as found since the sets were last made: the interpolators ask
    // for every atom of no group of every lemma, the atoms of one
    // refutation again and again.
    euf::ScratchTable<uint8_t> covered_;
    const DpllSolver *dpll_ = nullptr;
    HashSet<int32_t> dropped_groups_;
    std::vector<LevelRecord> level_records_;
    std::vector<size_t> level_marks_;
};

} // namespace itp
} // namespace drev
