// The CDCL engine of DPLL(T).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/foundation.h"
#include "smt/dpll/orders.h"
#include "smt/dpll/proof.h"
#include "smt/dpll/proof_table.h"
#include "smt/dpll/theory_link.h"
#include "smt/dpll/watch_list.h"
#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/memory.h"

namespace drev {

class DpllPreprocessor;
class GhostFilter;

class DpllSolver {
public:
    using Lit = dpll::Lit;
    using lbool = dpll::lbool;
    // The list of problem clauses: bit-blasting grows it to hundreds of
    // thousands of entries, and past 1 MiB its storage is taken in huge
    // pages, so that each doubling faults in a few pages instead of one per
    // 4 KiB.
    using ClauseList = LargeVector<Clause *>;

    class interrupted : public Exception {
    public:
        using Exception::Exception;
    };

    struct Stats {
        uint64_t checks = 0;
        uint64_t restarts = 0;
        uint64_t decisions = 0;
        uint64_t random_decisions = 0;
        uint64_t propagations = 0;
        uint64_t theory_propagations = 0;
        // literals handed to the theories (each time one is told again
        // after a backtrack undid it in them)
        uint64_t theory_assertions = 0;
        uint64_t watched_visits = 0;
        uint64_t binary_visits = 0;
        uint64_t conflicts = 0;
        uint64_t theory_conflicts = 0;
        // switches between the focused and the stable mode, resets of the
        // phase cache (see DpllConfig::mode_switch_initial)
        uint64_t mode_switches = 0;
        uint64_t rephases = 0;
        uint64_t reductions = 0;
        // of those by activity (reduce_db), the ones that removed no clause
        uint64_t idle_reductions = 0;
        // the literals and the LBDs of the clauses learnt from conflicts,
        // summed (before they are stored)
        uint64_t learnt_literals = 0;
        uint64_t learnt_lbds = 0;
    };

    DpllSolver(const DpllConfig &cfg, TermManager *tm = nullptr);
    virtual ~DpllSolver();
    DpllSolver(const DpllSolver &) = delete;
    DpllSolver &operator=(const DpllSolver &) = delete;

    // --- virtual operations ---
    virtual bool var_for_term(const Term *t, int &var);
    // The literals may be reordered in the vector, and extended by the
    // literal of the open backtrack point; during a search repeated ones
    // are dropped from it.
    virtual Clause *add_clause(std::vector<Lit> &lits, bool theory = false, bool ghost = false);
    virtual bool solve_no_assumptions();
    virtual int push();
    virtual int pop();
    virtual void build_model();
    virtual void set_frozen(int var, bool frozen);
    virtual int new_var();
    // Room for n variables in every per-variable table, for a caller that
    // knows how many it makes: they then come without regrowing the tables.
    void reserve_vars(int n);
    virtual int remove_last_var();
    virtual bool assign_implied_literals();
    virtual int add_theory_lemmas();
    virtual void backtrack_to_level(int level);
    virtual bool solve(const std::vector<Lit> &assumptions);
    virtual void remove_clauses_containing(int var);

    // --- other operations ---
    void set_theory_manager(dpll::TheoryManagerInterface *tm) { theory_ = tm; }
    void set_termination_test(TerminationTest *t) { termination_ = t; }
    void set_logger(Logger *l, const std::string &section, const std::string &prefix);
    // replaces the filter the engine created (if any) by one it does not own
    void set_ghost_filter(GhostFilter *f);
    GhostFilter *ghost_filter() const { return ghost_; }
    int solve_with_budget(const std::vector<Lit> &assumptions, uint64_t conflicts,
                          uint64_t propagations, uint64_t decisions);
    // The next solve_with_budget also stops (answer 2) once its conflicts have
    // made this many resolution steps (0: no such bound); read by that call.
    void set_proof_step_budget(uint64_t steps) { budget_proof_steps_ = steps; }
    int var_of_term(const Term *t) const;
    TermManager *term_manager() const { return tm_; }
    const Term *term_of_var(int v) const { return v < int(var_term_.size()) ? var_term_[v] : nullptr; }
    lbool var_value(int var) const
    {
        return var >= 0 && var < int(model_.size()) ? model_[var] : dpll::l_Undef;
    }
    const std::vector<lbool> &model() const { return model_; }
    void set_var_flag(int v, bool f)
    {
        if (f && !(atom_mark_[v] & 1)) flag_trail_.push_back(v);
        atom_mark_[v] = char((atom_mark_[v] & ~1) | (f ? 1 : 0));
    }
    bool get_var_flag(int v) const { return atom_mark_[v] & 1; }
    // The variables whose flag was set, in order: a backtrack point's pop
    // clears the flags set since the point, those of atoms made before it
    // and declared again after it too.
    size_t var_flag_trail_size() const { return flag_trail_.size(); }
    void clear_var_flags_since(size_t mark)
    {
        for (size_t i = mark; i < flag_trail_.size(); ++i)
            if (flag_trail_[i] < num_vars()) atom_mark_[size_t(flag_trail_[i])] &= char(~1);
        if (mark < flag_trail_.size()) flag_trail_.resize(mark);
    }
    void set_decision_var(int v, bool d);
    // The variable is branched on only while no unmarked decision variable
    // is unassigned (activity still orders the marked ones among themselves).
    void set_branch_last(int v);
    // Conflicts whose backjump would undo more than this many levels go back
    // one level only (chronological backtracking); 0 turns that off.
    void set_chrono_backtrack_levels(int n) { chrono_levels_ = n; }
    bool is_branch_last(int v) const { return branch_last_[v] != 0; }
    void link_decision_var(int new_var, int existing);
    void add_preferred_var(int v) { preferred_.push_back(v); }
    void clear_preferred_vars() { preferred_.clear(); }
    Stats get_statistics() const { return stats_; }
    proof::Proof *get_proof();
    // Lets go of the proof of the last unsatisfiable answer (which the
    // engine holds until the next search otherwise).
    void forget_proof() { clear_proof(); }
    // The chains and resolution steps of the proofs the engine still holds
    // (those of its clauses and of the last refutation), each counted once
    // however many proofs share it; the walk takes time in their number.
    struct ProofSize {
        uint64_t chains = 0, steps = 0;
    };
    ProofSize live_proof_size() const;
    // The resolution steps of every chain the engine made since it was built,
    // freed since or not.
    uint64_t proof_steps_made() const { return proof_steps_made_; }
    // The proof simplifier used by get_proof when proof simplification is
    // configured: takes the proof (the engine keeps its reference) and
    // returns a new proof with one reference handed over, or the same one.
    using ProofSimplifierFn = std::function<proof::Proof *(proof::Proof *)>;
    void set_proof_simplifier(ProofSimplifierFn f) { proof_simplifier_ = std::move(f); }
    // With proof generation on and a labeller set (before the first clause
    // comes in), every clause's proof is a LabelledProof: its label made as
    // the clause is read in or derived, and no chain of steps kept.
    void set_proof_labeller(dpll::proof::ProofLabeller *l) { labeller_ = l; }
    // Bounds the reasons the minimisation of a learnt clause walks through
    // to show that one of its literals follows from the others (0: no
    // bound); a literal whose walk would go further stays in the clause.
    // With proofs kept, every reason walked for a literal dropped is a
    // resolution step of the clause's chain.
    void set_minimize_walk_bound(uint32_t n) { minimize_walk_bound_ = n; }
    bool labelled_proofs() const { return proof_logging_ && labeller_; }
    // With labelled proofs: the clause the last refutation ends in (the
    // complements of assumptions that were not resolved away).
    const std::vector<Lit> &refutation_clause() const { return refutation_clause_; }
    // Gives every label held (of the clauses' proofs and the last
    // refutation's) as f(label) and puts what f returns in its place.
    void map_proof_labels(const std::function<uint64_t(uint64_t)> &f);
    // The same with each label's clause: f(label, literals, count, learnt)
    // for the label of every clause held, the last refutation's forgotten
    // first. False, with nothing changed, when a label held is of no
    // clause the engine lists (a labeller that needs the clause cannot
    // then remake every label), or when the clauses contradict each other
    // at the base level.
    bool map_clause_labels(const std::function<uint64_t(uint64_t, const Lit *, uint32_t, bool)> &f);
    // After a drop of learnt clauses: the labeller may collect the labels
    // no longer held (ProofLabeller::after_reduction).
    void labels_after_reduction()
    {
        if (labelled_proofs()) labeller_->after_reduction([this](const auto &f) { map_proof_labels(f); });
    }
    void print_proof(std::ostream &os);
    int all_sat(AllSatModelFoundHook *hook, const std::vector<int> &important);
    int remove_learnt_clauses();
    int remove_clauses(const std::unordered_set<Clause *> &set);
    const ClauseList &clauses() const { return clauses_; }
    const std::vector<Clause *> &learnts() const { return learnts_; }
    const std::vector<Clause *> &units() const { return units_; }
    const std::vector<Clause *> &tlemmas() const { return tlemmas_; }
    const std::vector<Lit> &conflict() const { return conflict_; }
    int num_vars() const { return int(assigns_.size()); }
    int decision_level() const { return int(trail_lim_.size()); }
    int base_level() const { return int(bt_points_.size()); }
    int top_level_conflict() const { return top_conflict_level_; }
    lbool value(Lit p) const { return assigns_[dpll::var(p)] ^ lbool(p & 1); }
    lbool value_var(int v) const { return assigns_[v]; }
    int level_of(int v) const { return level_[v]; }
    Clause *reason_of(int v) const { return reason_[v]; }
    int trail_index_of(int v) const { return trail_index_[v]; }
    const LargeVector<Lit> &trail() const { return trail_; }
    bool is_decision_var(int v) const { return decision_[v]; }
    const std::vector<Lit> &backtrack_points() const { return bt_points_; }
    void set_fixed_phase(int v, lbool b) { fixed_phase_[v] = b; }
    void set_phase(int v, lbool b) { phase_[v] = b; }
    lbool phase(int v) const { return phase_[v]; }
    double activity(int v) const { return activity_[v]; }
    const DpllConfig &config() const { return cfg_; }
    DpllPreprocessor *preprocessor() const { return prep_; }
    uint64_t next_clause_id() const { return next_clause_id_; }
    uint64_t take_clause_id() { return next_clause_id_++; }
    const std::vector<Clause *> &pending() const { return pending_; }
    ClauseList &clauses_mut() { return clauses_; }
    size_t order_heap_size() const { return heap_.size(); }
    bool in_order_heap(int v) const { return heap_.contains(v); }
    void heap_insert(int v) { heap_.insert(v); }
    // the order heap's layout, group 0 (unmarked) or 1 (branched on last)
    const LargeVector<int> &order_heap_group(int g) const { return heap_.group(g); }
    // rebuilds the heap from the unassigned decision variables
    void rebuild_order_heap();
    bool has_pending_lemma();

    // Literal code to text for logs and the trail dump (term text or empty).
    virtual std::string term_text(int var) const;
    std::ostream &log(int level, bool prefix = true);
    bool log_visible(int level);
    Logger &logger() { return *logger_; }
    void print_trail(std::ostream &os, bool terms_only);
    void print_trail(bool terms_only);

    // --- search (public for tests and the preprocessor) ---
    int search();
    int search_until_restart();
    Clause *propagate();
    void enqueue(Lit p, Clause *reason);
    // enqueue at a level below the current one (see lowered_)
    void enqueue_lowered(Lit p, Clause *reason, int level);
    void new_decision_level();
    // Tells the theory side, once per variable, of the atoms of a problem
    // clause or of the assumptions: they stand in the input, not only in
    // the theories' own lemmas.
    void note_input_lits(const std::vector<Lit> &lits);
    bool add_clause_at_base(std::vector<Lit> &lits, Clause *&stored, bool simplify);
    // sorts the literals and drops repeated ones; true for a tautology
    static bool drop_repeats(std::vector<Lit> &lits);
    bool process_pending();
    int settle_pending_in_place();
    // Brings back or eliminates again the variables that clauses added since
    // the last run name although the preprocessor had eliminated them;
    // false when the clause set is unsatisfiable.
    bool settle_eliminated_vars();
    bool simplify_db();
    int reduce_db();
    // Learnt clauses kept by their literal block distance (LBD) instead of
    // their activity: with interval > 0 the database is reduced after
    // `interval` conflicts of a call and then every interval + k x
    // increment (k counting the reductions of the call). A clause of LBD 1
    // or 2 stays for good, one learnt or used by an analysis since the last
    // reduction stays that once, and of the others the half with the highest
    // LBD goes (the least active first among equal ones). Analysis lowers
    // the LBD of a learnt clause it resolves with when its literals now lie
    // on fewer levels. 0 (the default): the reduction by activity with its
    // own schedule. A driver's setting, as the chronological backtracking's.
    void set_lbd_reduction(int interval, int increment)
    {
        lbd_reduce_interval_ = interval;
        lbd_reduce_increment_ = increment;
    }
    bool reducing_by_lbd() const { return lbd_reduce_interval_ > 0; }
    // The reduction by activity on a schedule of the driver's: the first
    // after `first` conflicts of a call, the intervals growing by `increment`
    // at each, and besides whenever the learnt clauses outnumber `first`
    // (that bound grows by a tenth at each such reduction of the call). Without
    // it (first = 0, the default) the first reduction comes after as many
    // conflicts of a call as there are clauses, and the bound is a multiple of
    // that count: an unrolling of 100,000 clauses keeps every clause it
    // learns within a query of as many conflicts.
    void set_reduction_schedule(uint64_t first, uint64_t increment)
    {
        reduce_first_ = first;
        reduce_first_increment_ = increment;
    }
    int reduce_db_by_lbd();
    // whether the learnt clause was learnt or used since the last reduction
    // by LBD
    bool clause_used(const Clause *c) const
    {
        const uint64_t id = uint64_t(c->id());
        return id / 64 < used_bits_.size() && (used_bits_[id / 64] >> (id % 64) & 1);
    }
    // detached: the caller has taken the clause's watches off already
    bool remove_clause(Clause *c, bool tell, bool detached = false);
    void attach_clause(Clause *c);
    bool detach_clause(Clause *c);
    // takes a detached clause's literals off the literal counts
    void uncount_lits(const Clause *c);
    // detach_clause for many clauses at once: each list they are watched in
    // is swept once (the entries left keep their order)
    void detach_clauses(const std::vector<Clause *> &cs);
    bool locked(const Clause *c) const;
    Lit pick_branch_literal();
    void sort_lits(std::vector<Lit> &lits);
    void sort_lits(Lit *lits, size_t n);
    bool analyze_conflict(Clause *confl);
    void analyze(Clause *confl, std::vector<Lit> &out, int &bt_level);
    void analyze_final(Lit p, std::vector<Lit> &out);
    int assume_backtrack_points();
    // the levels of the backtrack points below `end`, each propagated (see push)
    void open_point_levels(size_t end);
    // The proof of the refutation from conflict clause c; the variable
    // `resolved` (if any) is taken as already resolved away.
    void final_conflict(Clause *c, int resolved = -1);
    void final_conflict_assumption(Lit p);
    int add_unit_reason(Lit p);
    Clause *theory_conflict_clause();
    Clause *explain_implied(Lit p, bool force);
    void tell_theory(bool partial);
    // assigns what the theories imply at the current level, whatever it is
    bool take_implied_literals();
    // tells the theories the trail at a level below the base and assigns
    // what they imply there; the conflict found, if any
    Clause *settle_level_for_theories();
    int next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent);
    int minimize_model();
    bool minimize_allsat_model();
    void dump_boolean_model();
    Clause *placeholder() const { return placeholder_; }
    static uint32_t luby(uint32_t i);
    double restart_limit() const { return restart_limit_; }
    void start_restarts();
    void next_restart();
    void next_run();
    double agility() const { return agility_; }
    void set_agility_for_test(double a) { agility_ = a; }
    int luby_unit() const { return luby_unit_; }
    bool restart_due(uint64_t period_conflicts) const;
    void push_lbd(unsigned b);
    void set_restart_call_conflicts_for_test(uint64_t c) { call_conflicts_ = c; }
    bool stable_mode() const { return stable_; }
    // the value of the longest conflict-free trail of the stable mode
    // (l_Undef when none has held the variable)
    lbool target_phase(int v) const { return target_phase_[v]; }
    // A local search over the problem clauses from the values in
    // `assignment` (one per variable) that visits about `budget` literal
    // occurrences and leaves there the assignment with the fewest false
    // clauses it met, variables fixed at level 0 with their values; answers
    // that number.
    size_t walk(uint64_t budget, std::vector<lbool> &assignment);

protected:
    // takes back link_decision_var(nv, existing) when a backtrack point goes
    void unlink_decision_var(int nv, int existing);
    friend class DpllPreprocessor;

    // One 64-bit word: the blocker and the clause's arena reference, with
    // bit 31 set for a two-literal clause.
    struct Watcher {
        Lit blocker;
        dpll::CRef cref;
        static constexpr dpll::CRef binary_bit = dpll::CRef(1) << 31;
        Clause *clause() const { return dpll::ClauseArena::clause(cref & ~binary_bit); }
        bool binary() const { return cref & binary_bit; }
    };
    using WatchList = dpll::WatchList<Watcher>;
    static void add_watcher(WatchList &ws, Watcher w) { ws.push_back(w); }

    void update_agility(Lit p);
    bool switching_modes() const { return cfg_.mode_switch_initial > 0; }
    void switch_mode();
    // records the trail below the conflict's level as the target phases
    // when it is the longest since they were last reset
    void note_conflict_free_trail();
    void rephase();
    uint64_t walk_mark_ = 0; // watched visits and propagations at the last walk
    // a model a walk found, for the phase cache once the restart it asked
    // for has cached the trail's values (empty: none)
    std::vector<lbool> walk_model_;
    void backtrack_theory(int target);
    void requeue_postponed();
    void note_late_unit(Clause *c);
    void requeue_late_units(int target);
    void forget_late_unit(Clause *c);
    bool budget_reached() const;
    int theory_check(bool partial);
    bool left_open_since(uint64_t first_id);
    bool model_needs(Lit true_lit) const;
    void bump_var(int v);
    void bump_clause(Clause *c);
    void rescale_clause_activities();
    bool lit_redundant(Lit p, uint32_t abstract_levels);
    bool explain_below_conflict(int v);
    uint32_t abstract_level(int v) const { return 1u << (level_[v] & 31); }
    unsigned compute_lbd(const Lit *lits, size_t n);
    template <class List>
    void remove_satisfied(List &list, int v);
    void record_proof(Clause *c, proof::Proof *p);
    // The proof node of an input clause; a chain opened at the proof of its
    // first clause, a step added to it, and the chain closed (counted).
    proof::Proof *hyp_proof(Clause *c);
    proof::Proof *open_chain(proof::Proof *first);
    void chain_step(proof::Proof *chain, Lit pivot, proof::Proof *antecedent);
    void close_chain(proof::Proof *chain);
    proof::Proof *proof_of(Clause *c);
    void drop_proof(Clause *c);
    void explain_placeholders_above(int trail_pos);
    void repair_level0_trail(int var_removed, std::vector<std::pair<Lit, Clause *>> &taken);
    int max_learnts_formula() const;
    bool theory_on() const { return theory_ != nullptr; }
    bool is_theory_atom(const Term *t) const;
    void clear_proof();

    const DpllConfig &cfg_; // outlives the engine
    // from the whole configuration record
    bool proof_generation_ = false, model_generation_ = false;
    int unsat_core_generation_ = 0;
    TermManager *tm_;
    dpll::TheoryManagerInterface *theory_ = nullptr;
    TerminationTest *termination_ = nullptr;
    Logger *logger_;
    bool owns_logger_ = true;
    std::string section_ = "DPLL";
    std::string prefix_;
    GhostFilter *ghost_ = nullptr;
    bool owns_ghost_ = false;
    // variables that branching skipped because the ghost filter found them
    // satisfied: back into the order heap at the next backtrack or lemma
    std::vector<int> postponed_;
    // Clauses whose one true literal was assigned above the level where all
    // their other literals were false, with that literal's variable (see
    // note_late_unit); each holds a reference to its clause.
    struct LateUnit {
        int var;
        Clause *clause;
    };
    std::vector<LateUnit> late_units_;
    // Literals asserted by a learnt clause at the clause's own level while
    // the search stays above it (chronological backtracking): they sit on
    // the trail above levels lower than theirs, so a backtrack keeps those
    // whose level stays and hands them to propagation and the theories again.
    // The count is of such literals ever placed since the trail was last
    // emptied down to level 0; while it is 0 the trail's levels never
    // decrease and a backtrack cuts the trail at the level's start.
    size_t lowered_ = 0;
    std::vector<Lit> kept_buf_;
    // the literals of explain_implied's clause, kept between calls (an
    // explanation is asked for at every theory implication analysis meets)
    std::vector<Lit> explain_buf_;
    std::vector<Clause *> doomed_buf_;
    // a backjump over more levels than this goes back one level (0: never)
    int chrono_levels_ = 50;
    // The literals told to the theories among those of the levels above
    // `level`, counted up to `enough`.
    int theory_literals_above(int level, int enough) const;
    DpllPreprocessor *prep_ = nullptr;
    bool proof_logging_ = false;
    bool remove_satisfied_ = true;

    // per variable
    LargeVector<lbool> assigns_;
    LargeVector<int> level_;
    LargeVector<Clause *> reason_;
    LargeVector<int> trail_index_;
    LargeVector<double> activity_;
    // 1 for a variable branched on only after every other one
    LargeVector<uint8_t> branch_last_;
    LargeVector<lbool> phase_;
    // the values of the longest conflict-free trail of the stable mode since
    // the last model a walk found (l_Undef: not held)
    LargeVector<lbool> target_phase_;
    LargeVector<lbool> fixed_phase_;
    LargeVector<char> decision_;
    LargeVector<char> seen_;
    // bit 0: the variable flag; bit 1: the atom stands in a problem clause
    // or an assumption (see note_input_lits)
    LargeVector<char> atom_mark_;
    std::vector<int> flag_trail_;
    LargeVector<const Term *> var_term_; // null for a variable of no term
    LargeVector<WatchList> watches_;
    dpll::VarOrderHeap heap_;

    // Looked up for every literal the formula converter writes: entries in
    // pooled nodes, found by term id (a node of its own per entry, taken
    // from malloc, cost three times the instructions).
    HashMap<const Term *, int> term_var_;
    // The theories' implied literals and explanations look up an atom's
    // variable for every literal they hand over, the same few atoms again
    // and again: a direct-mapped cache by term id in front of term_var_
    // (entries go with their term's, see forget_term_var).
    struct VarCacheEntry {
        const Term *term = nullptr;
        int var = -1;
    };
    static constexpr size_t var_cache_size = 4096;
    mutable std::vector<VarCacheEntry> var_cache_ = std::vector<VarCacheEntry>(var_cache_size);
    void forget_term_var(const Term *t)
    {
        VarCacheEntry &e = var_cache_[t->get_id() & (var_cache_size - 1)];
        if (e.term == t) e.term = nullptr;
        term_var_.erase(t);
    }

    LargeVector<Lit> trail_;
    std::vector<int> trail_lim_;
    size_t qhead_ = 0;
    size_t theory_head_ = 0;
    std::vector<size_t> theory_head_saved_;

    ClauseList clauses_;
    std::vector<Clause *> learnts_, units_, pending_, tlemmas_;
    Clause *placeholder_ = nullptr;
    uint64_t problem_lits_ = 0, learnt_lits_ = 0;

    // engine parameters
    uint64_t reduce_interval_ = 20000, reduce_increment_ = 500, reduce_multiplier_ = 1;
    double reduce_keep_ = 0.5;
    uint64_t max_learnts_ = 0;
    double max_learnts_growth_ = 1.1;
    // The learnt clauses of LBD 1 or 2, counted at each reduction and less
    // those removed since (the ones learnt since are not counted, so the
    // bound may take effect early, never late): a reduction never removes
    // them, so the bound on the learnt clauses applies to the others.
    uint64_t glue_learnts_ = 0;
    void count_glue_learnts();
    bool learnts_over_bound() const;
    // the driver's schedule (see set_reduction_schedule); 0: none
    uint64_t reduce_first_ = 0, reduce_first_increment_ = 0;
    // the reduction by LBD (see set_lbd_reduction): its schedule, the
    // conflicts of the call at which the next one is due, the reductions of
    // the call so far, and a bit by clause id for the learnt clauses learnt
    // or used since the last one
    int lbd_reduce_interval_ = 0, lbd_reduce_increment_ = 300;
    uint64_t lbd_reduce_at_ = 0, lbd_reductions_ = 0;
    std::vector<uint64_t> used_bits_;
    void mark_used(const Clause *c)
    {
        const uint64_t id = uint64_t(c->id());
        if (id / 64 >= used_bits_.size()) used_bits_.resize(std::max<size_t>(id / 64 + 1, used_bits_.size() * 2), 0);
        used_bits_[id / 64] |= uint64_t(1) << (id % 64);
    }
    void clear_used(const Clause *c)
    {
        const uint64_t id = uint64_t(c->id());
        if (id / 64 < used_bits_.size()) used_bits_[id / 64] &= ~(uint64_t(1) << (id % 64));
    }
    double restart_limit_ = 0;
    // the limit of the next run in the marked order while a mixed one runs
    double marked_order_limit_ = 0;
    // whether a variable was ever marked to be branched on last
    bool branch_last_used_ = false;
    int luby_index_ = 1, luby_unit_ = 200;
    double agility_ = 0.0;
    // focused and stable modes
    bool stable_ = false;
    uint64_t mode_switch_at_ = 0, mode_length_ = 0;
    int stable_luby_index_ = 1;
    double stable_limit_ = 0;
    size_t target_size_ = 0;
    uint64_t rephase_at_ = 0, rephase_count_ = 0;
    int lbd_queue_[100] = {};
    unsigned lbd_count_ = 0, lbd_head_ = 0, lbd_tail_ = 0;
    uint64_t lbd_sum_ = 0;
    double var_inc_ = 1.0, cla_inc_ = 1.0;
    uint64_t next_clause_id_ = 0;
    int top_conflict_level_ = -1;
    int64_t simp_trail_size_ = -1;
    int64_t simp_budget_ = 0;
    uint64_t budget_conflicts_ = 0, budget_props_ = 0, budget_decisions_ = 0;
    uint64_t budget_proof_steps_ = 0, call_proof_steps_from_ = 0;
    bool budget_on_ = false;
    uint64_t call_conflicts_ = 0, call_decisions_ = 0, call_props_ = 0;
    uint64_t rand_state_;
    bool preprocessed_in_call_ = false;
    std::vector<int> restore_pending_; // assumption variables to bring back
    bool solved_since_push_ = false;
    // the preprocessor found a conflict under the points: propagate again
    // from level 0 when they are popped
    bool repropagate_at_pop_ = false;
    void preprocessor_conflict();
    int ghost_backjump_ = -1;

    Stats stats_;

    // backtrack points
    std::vector<Lit> bt_points_;
    // The variable order a pop resets (every activity zero, the heap holding
    // the unassigned decision variables in index order) is rebuilt from what
    // changed since the last reset: the variables bumped since, and those
    // assigned since, found on the trail from the lowest size it had since.
    // Anything else that can change the order without the heap seeing it
    // clears order_reset_valid_, and the next reset looks at every variable.
    void reset_var_order();
    void invalidate_order_reset() { order_reset_valid_ = false; }
    bool order_reset_valid_ = false;
    size_t order_trail_floor_ = 0;
    std::vector<int> order_bumped_;
    std::unordered_set<int> bt_vars_;
    std::vector<uint64_t> bt_clause_ids_;
    std::vector<size_t> bt_tlemma_sizes_;
    std::vector<std::pair<int, int>> decision_links_; // (new var, existing), -1 markers
    // existing -> linked new vars, for the variables that have links (few
    // do, and a list for every variable cost three words each)
    std::unordered_map<int, std::vector<int>> linked_vars_;

    std::vector<Lit> assumptions_;
    std::vector<Lit> conflict_;
    std::vector<lbool> model_;
    std::vector<int> preferred_;
    proof::Proof *proof_ = nullptr;
    bool proof_simplified_ = false;
    ProofSimplifierFn proof_simplifier_;
    dpll::ProofTable proof_map_;
    std::unordered_map<uint64_t, int> lemma_map_;

    AllSatModelFoundHook *allsat_hook_ = nullptr;
    std::vector<int> important_;
    int64_t model_count_ = 0;
    bool allsat_mode_ = false;

    // analysis scratch
    // a literal whose reason the minimisation walks, and the position in
    // that reason to go on from
    struct AnalyzeFrame {
        uint32_t index;
        Lit lit;
    };
    std::vector<AnalyzeFrame> analyze_stack_;
    std::vector<Lit> analyze_toclear_, learnt_buf_;
    std::vector<unsigned> level_stamps_;
    unsigned stamp_ = 0;
    std::vector<int> last_level_vars_;
    // the literals a clause keeps when add_clause_at_base drops some
    std::vector<Lit> kept_lits_;
    proof::Proof *learnt_chain_ = nullptr;
    dpll::proof::ProofLabeller *labeller_ = nullptr;
    std::vector<Lit> refutation_clause_;
    uint64_t proof_steps_made_ = 0;
    uint32_t minimize_walk_bound_ = 0;
};

} // namespace drev
