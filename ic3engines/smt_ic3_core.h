// IC3 over SMT terms: frames of lemmas (negated cubes of atoms) in one main
// solver, proof obligations blocked by relative induction, generalization
// by dropping literals, propagation until two frames agree. What a cube of
// a model is, over which transition formula the queries run and what a
// counterexample of the search means are left to the engines built on it:
// CTIGAR and the engine with implicit predicate abstraction.
#pragma once

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "ic3engines/bmc_smt.h"
#include "ic3engines/ic3_core_stats.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/prover.h"
#include "ic3engines/smt_support.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

// A test seam: with `enabled` set, every answer that a kept step or a push
// witness gives in place of a query is asked of the solver as well, and each
// answer the solver contradicts is counted. The answers the search uses stay
// the shortcuts' own; only the extra queries (and what the solver learns from
// them) make an audited run differ. Off unless a test turns it on.
struct ShortcutAudit {
    bool enabled = false;
    uint64_t steps_checked = 0, steps_wrong = 0;
    uint64_t witnesses_checked = 0, witnesses_wrong = 0;
    // A kept step's state shown in a frame (the frame holds a state of the
    // cube), and a literal dropped from a blocked cube as implied by the
    // rest (the narrower cube is blocked too).
    uint64_t frames_checked = 0, frames_wrong = 0;
    uint64_t implied_checked = 0, implied_wrong = 0;
};
ShortcutAudit &shortcut_audit();

class SmtIC3Base : public Prover {
public:
    SmtIC3Base(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~SmtIC3Base() override;

    lbool prove(int prop_index) override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { search_bound_cb_ = cb; }
    bool get_witness(CubeVector &out) override;
    bool get_counterexample(CubeVector &out) override;
    Stats get_stats() override;

protected:
    struct Obligation {
        int level;
        SmtCube cube;
        int parent; // index in obligations_, -1 for a bad cube
        unsigned depth;
        // The frames' version when the cube was read off a model of its
        // frame (0: not so, or changed since): the cube then holds a state
        // of the frame, and the frame cannot block it yet.
        uint64_t fresh = 0;
    };

    // Called at the start of every proof, before the model is read: the
    // place for encodings of the model.
    virtual void prepare_model(int prop_index) { (void)prop_index; }
    // Called at the start of every proof, before the solvers are built.
    virtual void setup(int prop_index) { (void)prop_index; }
    // Called once the solvers are built, before the search.
    virtual void solvers_built() {}
    // k-liveness: the property is now `bound` (the counter at most k, under
    // the current k-zeno bound), whose atoms are `atoms`.
    virtual void klive_extended(const Term *bound, const std::vector<const Term *> &atoms)
    {
        (void)bound;
        (void)atoms;
    }
    // A constraint of every transition added to the model and the main
    // solver (k-zeno bounds).
    virtual void add_transition_constraint(const Term *c) { strengthen_transition(c); }
    // The transition formula the frames are queried over.
    virtual const Term *transition() = 0;
    // The concrete transition formula, for counterexamples.
    virtual const Term *transition_formula() { return sys_.trans(); }
    // The cube of the current-state part of the main solver's last model,
    // for a predecessor of `successor` (null for a bad state).
    virtual SmtCube model_cube(const SmtCube *successor) = 0;
    // The obligations from an initial state (chain[0]) to a bad state: true
    // when they make a real counterexample, stored in cex_; false when the
    // engine refined itself instead (the search then goes on).
    virtual bool check_counterexample(const std::vector<int> &chain) = 0;
    // A new predecessor obligation `idx`: when the engine knows a path from
    // an initial state into its cube, as long as its level, it adds the
    // obligations of the path's earlier states below it (each the parent's
    // predecessor) and answers the one at level 0, which then stands for the
    // walk down to the initial states; -1 when it knows none.
    virtual int known_path(int idx) { (void)idx; return -1; }
    // The current state of the main solver's last model and a successor of
    // it under the engine's transition relation, which every later
    // transition relation of the proof keeps (as long as the model's own
    // does not change): false when the engine gives none.
    virtual bool concrete_step(ConcreteState &cur, ConcreteState &succ)
    {
        (void)cur;
        (void)succ;
        return false;
    }
    // The valuations of the engine's predicates in the current state and
    // in its successor of the main solver's last model (a satisfiable query
    // through the transition formula): each a cube holding one literal per
    // predicate. False when the engine has no fixed predicates, or a value
    // is not at hand.
    virtual bool step_valuations(SmtCube &cur, SmtCube &succ)
    {
        (void)cur;
        (void)succ;
        return false;
    }

    // The live lemmas of the frames from `level` on, as clauses: each
    // record's clause term is made once, the generalizing queries that tell
    // a whole frame to a solver of their own ask for it again and again.
    std::vector<const Term *> frame_clauses(int level);

    // Adds a formula to the transition relation of the main solver.
    void strengthen_transition(const Term *f);
    // The same for a formula that only narrows how the steps of the
    // concrete system are seen (a predicate's link between a successor and
    // its abstract companion): each step kept from a query stays a step of
    // the finer relation, its valuation silent on the new predicates.
    void refine_transition(const Term *f);
    // Parameter synthesis: a constraint over frozen terms (the parameters)
    // joins both solvers for the rest of the proof; answers whether an
    // initial state remains.
    bool add_permanent(const Term *f);
    // The frames F_1 .. F_N built so far: N.
    int num_frames() const { return static_cast<int>(frames_.size()) - 1; }
    void report_search_bound(unsigned bound)
    {
        if (search_bound_cb_) (*search_bound_cb_)(bound);
    }

    Logger &logger_;
    SmtModelManager &model_;
    OptionsManager &options_;
    SearchBoundCallback *search_bound_cb_ = nullptr;
    // The concrete path along the cubes of the chain (an initial state in
    // the first, one step per cube, the last a bad state) into cex_; false
    // when there is none.
    bool concretize(const std::vector<int> &chain);
    // Empties the queue of obligations (after a refinement).
    void clear_obligations() { queue_.clear(); }
    int klive_k() const { return klive_k_; }

    SmtSystem sys_;
    // The number of permanent constraints added in this proof.
    uint64_t permanent_changes_ = 0;
    std::unique_ptr<SmtQuery> main_;
    const Term *prop_ = nullptr;
    int prop_index_ = -1;
    std::vector<Obligation> obligations_;
    std::vector<TermCube> cex_;
    bool have_cex_ = false;

private:
    struct Record {
        SmtCube cube;
        bool dead = false;
        // The cube's literals as positions in a valuation (StepWitness),
        // made on first use.
        std::vector<uint32_t> slots{};
        // The clock when the lemma last failed to move one frame up.
        uint64_t stuck = 0;
        // The step that kept it from moving (index in push_witnesses_), -1
        // for none.
        int witness = -1;
        // The lemma as a clause term, made on first use.
        const Term *clause = nullptr;
    };
    // A step from a state of a frame into a lemma's cube: while the state
    // stays in the frame and the model's transition formula is the same,
    // the lemma cannot move up, whatever refinements the engine made.
    struct PushWitness {
        ConcreteState cur, succ;
        const Term *trans;
        uint64_t permanent;
        // Per frame, the leading records the state is known to satisfy
        // (frames below the lemma's own stay 0).
        std::vector<size_t> checked;
    };
    std::vector<PushWitness> push_witnesses_;
    // A step of the abstract transition relation read off a satisfiable
    // query, as the predicate valuations of its two states: while the
    // concrete steps stay as they are (no permanent constraint, no new
    // constraint of the transitions), a later query for a cube that the
    // successor lies in, the state lies outside of (for a relative one) and
    // whose frame the state lies in is satisfiable too, and testing the
    // valuations is far cheaper than asking the solver. Most literal drops
    // of generalization and most pushes fail so, on a few dozen steps. A
    // refinement keeps the steps: the state and the abstract successor of
    // each are a concrete step, which the finer relation still has (with
    // the successor as its own abstract companion); the new predicates'
    // values are unknown in them, and an unknown value never shows a cube
    // met or missed.
    struct StepWitness {
        // Two bits per slot (see slot_of): known, then value.
        std::vector<uint64_t> cur, succ;
        // Per frame, the leading records the state is known to satisfy;
        // the highest frame with a record it violates (0: none).
        std::vector<size_t> checked;
        size_t violated = 0;
        uint64_t epoch = 0; // steps_epoch_ when it was read
    };
    std::vector<StepWitness> steps_;
    // The entry of steps_ that the last satisfiable transition query kept
    // (-1: that query kept none).
    int last_step_ = -1;
    // Whether the engine gave the valuations of a step in this proof.
    bool valuations_ = false;
    size_t steps_next_ = 0; // the entry the next step replaces once full
    HashMap<const Term *, uint32_t> slots_; // atom -> its position in the valuations
    std::vector<const Term *> slot_atoms_;  // position -> atom
    uint32_t slot_of(const Term *atom);
    // A cube's literals as twice their atoms' slots plus the negation bit.
    std::vector<uint32_t> cube_slots(const SmtCube &c);
    void keep_step();
    bool step_satisfies(const std::vector<uint64_t> &val, const std::vector<uint32_t> &lits) const;
    bool step_misses(const std::vector<uint64_t> &val, const std::vector<uint32_t> &lits) const;
    // Whether the state `misses` tells of satisfies every record of the
    // frames from `first` up; `checked` holds per frame the leading records
    // already known to be satisfied, so each record is tested once. On a
    // record it violates, false (with that record's frame in `*violated`
    // when given).
    template <class Misses>
    bool records_satisfied(std::vector<size_t> &checked, size_t first, Misses misses, size_t *violated = nullptr);
    bool step_in_frame(StepWitness &w, int level);
    bool step_unblocks(StepWitness &w, const std::vector<uint32_t> &lits, int level, bool relative);
    // Whether a kept step shows that c is not blocked at the level: the
    // answer of blocked_at (c, level, relative) would be false.
    // With `pred`, the valuation of the step's state goes there.
    bool known_unblocked(const SmtCube &c, int level, bool relative, std::vector<uint64_t> *pred = nullptr);
    // Whether the kept steps were read under the current transition formula.
    bool steps_current() const { return !steps_.empty() && steps_[0].epoch == steps_epoch_; }
    // Whether a kept step's state shows that F_level holds a state of c.
    bool known_in_frame(const SmtCube &c, int level);
    int keep_push_witness();
    bool push_blocked_by_witness(int id, int level, const SmtCube &c);
    // With the audit on: whether the solver agrees that c is not blocked at
    // the level (a shortcut's answer), counted in `checked` and `wrong`.
    void audit_unblocked(const SmtCube &c, int level, bool relative, uint64_t &checked, uint64_t &wrong);
    enum class Block { BLOCKED, CEX, REFINED };

    void build_solvers();
    void assume_frame(std::vector<SmtLit> &a, int level) const;
    bool intersects_init(const SmtCube &c);
    // Is c unreachable in one step from F(level - 1) (and NOT c when
    // relative)? On true, c is narrowed to the literals of the refutation.
    // An approximate query that gives up answers false.
    bool blocked_at(SmtCube &c, int level, bool relative, bool approximate = false);
    // The obligation query: with "try_norelind", first without relative
    // induction, which is tried only when the predecessor lies in c.
    bool obligation_blocked(SmtCube &c, int level);
    // The literals of c at their values in the main solver's last model:
    // 1 true, 0 false, -1 without a value.
    std::vector<int> model_values(const SmtCube &c);
    // A literal the rest of the cube implies goes without a query.
    bool implied_drop(const SmtCube &rest, SmtLit l, int level);
    // Raises the level of a blocked cube while it stays blocked.
    void push_forward(SmtCube &c, int &level);
    // Dropping literals with counterexamples to generalization (depth 1
    // for a blocked cube, 2 for a counterexample being blocked).
    void generalize_ctg(SmtCube &c, int level, int depth);
    bool ctg_down(SmtCube &d, int level, int depth);
    // The cube of a kept step's valuation: one literal per known slot.
    SmtCube valuation_cube(const std::vector<uint64_t> &val) const;
    // Whether the last query of blocked_at gave up (no model to read).
    bool gave_up_ = false;
    // Literals that the running generalization must keep.
    HashSet<SmtLit> required_;
    bool semantically_blocked(const SmtCube &c, int level);
    void generalize(SmtCube &c, int level);
    void add_lemma(const SmtCube &c, int level);
    Block block(int bad);
    bool propagate();
    void add_frame();
    void print_progress();

    std::unique_ptr<SmtQuery> init_;
    // Literals that miss the initial states (true) or meet them (false)
    // on their own.
    HashMap<SmtLit, bool> misses_init_;
    const Term *trans_act_ = nullptr, *init_act_ = nullptr, *bad_act_ = nullptr;
    std::vector<const Term *> acts_; // frame k's activation variable at k
    std::vector<std::vector<Record>> frames_;
    std::set<std::tuple<int, unsigned, int>> queue_; // (level, depth, obligation)
    int fixpoint_ = -1;
    // Grows with every lemma and permanent constraint: a frame may have
    // changed when it differs.
    uint64_t frames_version_ = 1;
    // The clock (frames_version_) of the last change of each frame's own
    // lemmas and of the transition formula: a lemma that failed to move up
    // from F_k fails again until F_k (the lemmas of k and above) or the
    // transition formula changes.
    std::vector<uint64_t> frame_changed_;
    uint64_t trans_changed_ = 0;
    // The clock of the last change of the concrete steps the transition
    // formula admits (not of a refinement): kept steps of another epoch
    // are void.
    uint64_t steps_epoch_ = 0;
    void frame_changed(int level);
    bool empty_init_ = false;  // no initial state: the invariant is false
    int klive_k_ = -1; // the bound of k-liveness, -1 for an invariant
    // With "klive.bmc" a lasso search of the same property runs in lockstep
    // with the frames: it refutes what k-liveness can only fail to prove.
    std::unique_ptr<SmtBmcProver> lasso_;
    void start_lasso_search(int prop_index);
    bool find_lasso(int depth);
    enum class Extend { DONE, LASSO, LIMIT };
    Extend extend_klive();
    void extend_kzeno(std::vector<const Term *> &atoms, const std::vector<TermCube> &passed);
    bool kzeno_ = false;
    KZenoBound kzeno_bound_;

protected:
    IC3CoreCounters counters_;
    // Read at the start of every proof.
    IC3CoreSettings settings_;

private:
    // An approximate query may give up after "solve_approx_limit"
    // decisions (-1); its callers take that for satisfiable.
    int solve(SmtQuery &q, const std::vector<SmtLit> &a, bool approximate = false);
};

} // namespace drev::ic3
