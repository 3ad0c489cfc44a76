// The clause preprocessor of one DPLL engine: bounded variable elimination
// with model extension, subsumption and strengthening, and removal of
// clauses satisfied under the current backtrack points.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/foundation.h"

namespace drev {

class DpllSolver;

class DpllPreprocessor {
public:
    using Lit = dpll::Lit;

    DpllPreprocessor(const DpllPreprocessorConfig &cfg, DpllSolver *solver);
    ~DpllPreprocessor();
    DpllPreprocessor(const DpllPreprocessor &) = delete;
    DpllPreprocessor &operator=(const DpllPreprocessor &) = delete;

    bool is_eliminated(int v) const { return v < int(elim_index_.size()) && elim_index_[v] != -1; }
    bool window_open() const { return window_first_ != -1; }
    // new clauses wait for a run (eliminated variables or pending units)
    bool needs_run() const
    {
        return window_open() || !pending_units_.empty() || !pending_level_units_.empty();
    }
    void set_frozen(int v, bool f) { frozen_[v] = f; }
    bool frozen(int v) const { return frozen_[v]; }
    void new_var();
    void remove_last_var();
    void push();
    void pop();
    void compact_steps();
    void clause_added(Clause *c);
    void clause_removed(Clause *c);
    bool preprocess();
    bool lemma_follow_up();
    // Brings eliminated variables back (assumptions must not be eliminated);
    // false when the clause set is unsatisfiable.
    bool restore_vars(const std::vector<int> &vars);
    void purge_clause_list();
    // whether the last false result came from literals false at level 0
    // (then it holds whatever the backtrack points); clears the note
    bool take_root_conflict()
    {
        bool r = root_conflict_;
        root_conflict_ = false;
        return r;
    }
    void extend_model();

    struct Statistics {
        uint64_t calls = 0, eliminated = 0, half = 0, full = 0, subsumptions = 0,
                 provisional = 0, strengthened = 0, resolvents_removed = 0, added = 0,
                 removed = 0, reeliminated = 0, not_reeliminated = 0, not_reappeared = 0,
                 reelim_calls = 0;
    };
    const Statistics &statistics() const { return stats_; }
    void print_statistics(bool unsat, double seconds);
    // the steps with their stored clauses and the set-aside lists
    void dump(std::ostream &os) const;
    void clear_statistics();

    class RewriteStep {
    public:
        virtual ~RewriteStep() = default;
        virtual int kind() const = 0;
        virtual void extend_model() = 0;
        bool active = true;
    };
    class VariableEliminationStep : public RewriteStep {
    public:
        VariableEliminationStep(DpllPreprocessor *p, int v) : owner(p), var(v) {}
        ~VariableEliminationStep() override;
        int kind() const override { return 2; }
        void extend_model() override;
        DpllPreprocessor *owner;
        int var;
        std::vector<Clause *> resolvents;
    };

    // Every live record held out of the engine's clause list: set aside
    // while satisfied, or stored with an eliminated variable.
    template <class F> void for_each_held_aside(F &&f) const
    {
        auto visit = [&](const std::vector<Clause *> &l) {
            for (Clause *c : l)
                if (c->pp_state() != Deleted) f(c);
        };
        for (const auto &l : set_aside_) visit(l);
        for (const auto &l : stored_pos_) visit(l);
        for (const auto &l : stored_neg_) visit(l);
    }

    // --- internals, public for tests ---
    int clause_status(Clause *c, int &level, Lit &unit);
    bool is_unit(Clause *c);
    bool satisfied_or_eliminated(Clause *c);
    bool has_pending_unit(int v);
    void add_occurrences(Clause *c);
    void forget_occurrences(Clause *c);
    void attach(Clause *c);
    // a clause held aside (set aside or stored) that leaves for good
    void drop_held(Clause *c);
    void add_resolvent(Clause *r);
    bool restore_clauses(int v);
    void queue_for_subsumption(Clause *c);
    void gather_touched();
    bool backward_subsumption();
    bool strengthen(Clause *c, Lit l);
    bool propagate_units();
    void drop_satisfied();
    bool eliminate();
    bool eliminate_var(int v);
    bool merge_size(Clause *p, Clause *n, int v, uint64_t &size);
    int merge(Clause *p, Clause *n, int v, std::vector<Lit> &out);
    bool reeliminate();
    bool reeliminate_step(VariableEliminationStep *s, bool restore, bool &conflict);
    void remove_obsolete_learnts();
    uint32_t n_occ(Lit p) const { return n_occ_[size_t(p)]; }
    int total(int v) const { return int(n_occ_[size_t(2 * v)] + n_occ_[size_t(2 * v + 1)]); }
    bool excluded(int v) const { return excluded_[v]; }

private:
    enum State : uint32_t { Active = 0, Eliminated = 1, Inactive = 2, InactiveLocked = 3, Deleted = 4 };

    struct OccList {
        std::vector<Clause *> clauses;
        bool dirty = false;
    };

    void clean(Lit p);
    void clean_dirty();
    void mark_dirty(Lit p);
    bool size_gate_refuses(const Clause *c) const;
    bool is_locked(const Clause *c) const;
    // A literal true at level 0 stays true while the clause set lives. Above
    // it (at the levels of open backtrack points) the trail is rebuilt by
    // every re-propagation from level 0 and every push after a solve, and a
    // literal implied there through a theory propagation or a learnt clause
    // removed meanwhile need not come back: a clause set aside or deleted
    // because of it would be lost for the rest of its point's lifetime.
    bool true_for_good(Lit x) const;
    void detach_if_attached(Clause *c);
    void order_for_watching(Clause *c);
    void set_aside(Clause *c, int level, bool locked);
    void delete_clause(Clause *c, bool release);
    void reactivate(Clause *c);
    void re_add(Clause *c, bool &all_false);
    int guarded_subsumption(Clause *c, Clause *d);
    uint64_t cost(int v) const { return uint64_t(n_occ_[size_t(2 * v)]) * n_occ_[size_t(2 * v + 1)]; }
    // elimination heap (min-heap by cost)
    void heap_up(size_t i);
    void heap_down(size_t i);
    bool heap_contains(int v) const { return v < int(heap_pos_.size()) && heap_pos_[v] >= 0; }
    void heap_update_or_insert(int v);
    void heap_insert(int v);
    int heap_remove_min();
    bool eligible(int v) const;
    bool generate_resolvents(std::vector<Clause *> &ps, std::vector<Clause *> &ns, int v,
                             VariableEliminationStep *step, bool &conflict);
    bool count_resolvents(std::vector<Clause *> &ps, std::vector<Clause *> &ns, int v,
                          uint64_t &count, uint64_t bound);
    void store_occurrences(int v, bool positive_first);

    const DpllPreprocessorConfig &cfg_;
    DpllSolver *s_;
    uint64_t clause_size_limit_, subsumption_size_limit_, grow_limit_;

    std::vector<OccList> occs_;
    std::vector<Lit> dirty_;
    std::vector<uint32_t> n_occ_;
    std::vector<char> frozen_, excluded_, touched_;
    std::vector<int> elim_index_;
    std::vector<std::vector<Clause *>> stored_pos_, stored_neg_;
    std::vector<int> heap_;
    std::vector<int64_t> heap_pos_;

    std::vector<Clause *> subsumption_queue_;
    std::vector<Clause *> pending_units_, pending_level_units_;
    std::vector<std::vector<Clause *>> set_aside_;
    std::vector<VariableEliminationStep *> steps_;
    std::vector<VariableEliminationStep *> trail_;

    int window_first_ = -1, window_last_ = -1;
    size_t win_lo_ = 0, win_hi_ = 0;
    int recent_mark_ = -1;
    bool root_conflict_ = false;
    bool false_at_root(const Clause *c) const;
    void add_pending(std::vector<Clause *> &list, Clause *c);
    void clear_pending(std::vector<Clause *> &list);
    size_t processed_trail_ = 0;
    Statistics stats_;
    std::vector<Lit> buf_;
};

} // namespace drev
