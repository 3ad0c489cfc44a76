// The IC3 algorithm (property-directed reachability) shared by the IC3
// engines. Frames over-approximate the states reachable in at most i steps;
// the core asks for a bad state in the newest frame, blocks it through proof
// obligations, generalizes and pushes the blocked cubes, and propagates them
// until two frames agree (the property holds) or an obligation reaches the
// initial states (it is violated). Problem-specific work is done by the
// modules (ic3_modules.h), which share IC3CoreState with the core.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ic3engines/ic3_core_scope.h"
#include "ic3engines/ic3_core_stats.h"
#include "ic3engines/ic3_modules.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/prover.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

class ModelManager;
class OptionsManager;
class CnfManager;

// The state of a satisfiable relative-induction query's model: a
// predecessor of the queried cube. Two bits per state variable of the model
// (assigned, value) and the level of the query. While the state still lies
// in the frame, a later query at that level or above for the same cube, or
// for one of a subset of its literals, is satisfiable too, and testing the
// state against the frame's cubes is far cheaper than asking the solver.
struct StateWitness {
    std::vector<std::uint64_t> bits;
    int level = -1; // -1: none
    std::uint32_t n = 0; // the literals it holds values of (the first n of the witness domain)
    // The engine's concrete copy of the state (see concrete_witness), -1
    // for none.
    std::int64_t concrete = -1;
};

// A test seam: with `enabled` set, every answer that a kept step, a
// predecessor witness or the implied test of generalization gives in place
// of a query is asked of the solver as well, and each answer the solver
// contradicts is counted. The answers the search uses stay the shortcuts'
// own; only the extra queries (and what the solver learns from them) make
// an audited run differ. Off unless a test turns it on.
struct CoreShortcutAudit {
    bool enabled = false;
    std::uint64_t steps_checked = 0, steps_wrong = 0;
    std::uint64_t witnesses_checked = 0, witnesses_wrong = 0;
    std::uint64_t implied_checked = 0, implied_wrong = 0;
};
CoreShortcutAudit &core_shortcut_audit();

// One blocked cube of a frame. `sig` has bit (node number mod 32) set for
// each literal, so that most non-subsuming pairs are told apart at once.
struct FrameCube {
    FrameCube() = default;
    explicit FrameCube(const Cube &c);
    // Every literal of this record occurs in `other` (this is more general).
    bool subsumes(const FrameCube &other) const;

    Cube lits;
    std::uint32_t sig = 0;
    ClauseHandle clause = nullptr;
    bool active = true;
    // The orbit under the engine's automorphisms (cube_images) that the
    // cube was blocked with, all its cubes at once at one level; 0 for a
    // cube blocked by itself.
    std::uint64_t orbit = 0;
    // The predecessor that kept the cube from moving a frame up at the last
    // propagation (see StateWitness).
    StateWitness stuck;
};
using Frame = std::vector<FrameCube>;

struct IC3CoreState : IC3CoreCounters {
    std::int64_t magic = 42;
    Logger *logger = nullptr;
    ModelManager *model = nullptr;
    OptionsManager *options = nullptr;
    int prop_index = -1;
    IC3SatSolver *solver = nullptr;
    CnfManager *cnf = nullptr;
    std::vector<Frame> frames;           // frames[i]: the cubes blocked at level exactly i
    std::vector<int> frame_acts;         // activation literal of each frame
    std::vector<std::int64_t> frame_dead; // inactive records per frame
    // Per frame, a number new at its making and at each clean-up, which
    // moves the records (never the same for two frames or two clean-ups).
    std::vector<std::uint64_t> frame_epochs;
    std::uint64_t epochs_made = 0;
    int init_act = 0, trans_act = 0, bad_act = 0;
    // The bad states of the search: NOT property, or the k-liveness bound.
    AigLiteral bad = 0;
    IC3SatSolver *lift_solver = nullptr;
    CnfManager *lift_cnf = nullptr;
    int lift_not_init_act = 0, lift_trans_act = 0, lift_bad_act = 0, lift_init_act = 0;
    // A solver of the initial states alone (init as clauses, nothing else),
    // set by an engine that asks them of it rather than of the main solver
    // (init_query). In the main solver such a query carries the whole
    // transition relation along, switched off but with its atoms known to
    // the theories; over the sally systems the relation has hundreds of
    // arithmetic atoms and init a dozen. Built over `init_cnf` for the
    // init literal `init_solver_init`; released with the other solvers.
    IC3SatSolver *init_solver = nullptr;
    CnfManager *init_cnf = nullptr;
    AigLiteral init_solver_init = 0;
    std::vector<int> assumptions;
    std::int64_t temp_clauses = 0;
    std::int64_t block_iterations = 0;
    std::int64_t reset_frequency = 0;
    CubeVector cex_cubes;
    HashMap<AigLiteral, bool> required; // literals not to drop in this generalization
    IC3CoreSettings settings;
    // Set by the Boolean engine's initializer for functional relations;
    // built over solver and cnf, so released before them.
    std::unique_ptr<DecisionScope> decision_scope;
    // Whether a blocked obligation goes one frame up again only within a
    // budget once its counterexample would be over twice the frames long
    // (rec_block_cube); set by engines over infinite state spaces.
    bool bounded_requeue = false;
    // Whether a blocked obligation goes up again one frame above the level
    // its lemma reached (generalization may raise it, pushing does) rather
    // than one above its own: in the frames between, the lemma excludes the
    // cube, so that the obligation would be dequeued there as blocked and
    // never tried higher up. Set by implicit abstraction (see its
    // initializer).
    bool requeue_above_lemma = false;
    // Off while propagation asks whether cubes move a frame up: a cube left
    // behind by a spurious answer would be tried there again and again.
    bool cone_scopes = true;
    // Off while propagation asks whether cubes move a frame up: the kept
    // steps (kept_steps) answer none of those queries. A cube that a kept
    // step keeps where it is would stay there just the same, but without
    // the queries the solver's later models differ, and the lemmas of the
    // blocking queries came out narrower: on two counters stepped together
    // with a violation at depth 41, 936 lemmas and 2,985 solver calls with
    // the steps answering propagation, 157 and 715 without. The witnesses
    // of the stuck cubes (witness_holds) spare the repeated queries.
    bool steps_answer = true;
    // The order in which the blocking query assumes the next-state copies
    // of a cube's literals, smaller rank first (of the current-state
    // literal). The solver's final conflict, which narrows a blocked cube to
    // the literals it names, favours the literals assumed first, so the
    // order picks the words of the lemmas. Generalization tries to drop the
    // literals of largest rank first, so that those of smallest rank stay.
    // Unset: the order of the nodes, and generalization takes the cube's.
    std::function<std::uint64_t(AigLiteral)> query_rank;
    // Whether generalization goes over a cube's literals once: a literal
    // whose drop failed is not tried again on the smaller cubes of later
    // drops. Set by the engines whose cubes of concrete states hold dozens
    // of literals, where such tries cost a query each and seldom succeed.
    bool generalize_once = false;
    // From this level on (0: at none) generalization tries the literals of
    // smallest query rank first, so that the lemmas keep those of largest
    // rank. Set by an engine whose lemmas above the initial frame are best
    // over the atoms made last (CTIGAR's: the transition formula's).
    int generalize_ascending_from = 0;
    // The number of variables a cube literal reads. When a blocked cube's
    // conflict meets the initial states and literals are added back to
    // exclude them, the widest are given up first: the cube keeps the
    // bounds of single variables where one of those excludes the initial
    // states as well, the words init itself is written in. Unset: the
    // cube's order.
    std::function<unsigned(AigLiteral)> literal_width;
    // Whether a drop that fails narrows the candidate to the literals its
    // predecessor satisfies and tries again while that leaves literals out
    // (under relative induction the predecessor lies outside the
    // candidate). Set by an engine whose cubes are valuations of a few
    // predicates, where such a smaller cube is often blocked.
    bool generalize_narrow = false;
    // Whether the literals of refuted initial-state queries are remembered
    // (see init_cores_). Set by concrete SMT IC3, whose cubes of concrete
    // states meet initial states that are a disjunction; the answers are
    // the queries' own, but the solver's later models change with fewer
    // queries, and CTIGAR's searches went longer so on some files.
    bool remember_init_cores = false;
    // Whether the rest of a cube implies the literal (x = 1 beside x != 0,
    // x <= 1 beside x <= 2): generalization then drops it without a query,
    // the cube keeping its states. Set by the engines whose cubes are
    // predicate valuations, which hold many such literals; unset, every
    // drop is asked.
    std::function<bool(const Cube &rest, AigLiteral l)> implied;
    // With an engine's list of literals here (the predicates of an
    // abstraction, in the order they were made; the list may grow during a
    // proof), the predecessor witnesses hold the values of these literals
    // instead of the state variables, for models of any kind: a witness then
    // stands for every state of its valuation. Valid while the steps of the
    // concrete system stay (no liveness, witnesses forgotten at a permanent
    // constraint): a step from a state of the valuation into the queried
    // cube is also a step of any finer abstraction, and a literal that a
    // witness has no value of never shows a cube met or missed.
    const std::vector<AigLiteral> *witness_literals = nullptr;
    // With witness_literals, a witness's valuation knows nothing of the
    // literals made after it was read (the predicates of later
    // refinements), and so cannot show that the state misses a lemma over
    // them. An engine that can keep the concrete state of the main
    // solver's model sets these: concrete_witness keeps it and gives its
    // number (-1: none kept), concrete_value gives a literal's value in a
    // kept state (1 true, -1 false, 0 unknown). Propagation asks for a
    // concrete copy of the witness of a cube that failed to move up before,
    // so that after each refinement the cube need not be queried again.
    std::function<std::int64_t()> concrete_witness;
    std::function<int(std::int64_t, AigLiteral)> concrete_value;
    // An engine that has proved automorphisms of its system (permutations
    // of the states mapping init, the steps and the bad states onto
    // themselves, under which its cube literals map to cube literals) sets
    // this: the images of a cube blocked at a level under them, the cube
    // left out (none that are known blocked there).
    // add_blocked_cube blocks each image at the cube's level too, so that
    // the frames stay closed under the automorphisms, and a cube blocked
    // relative to such a frame has its images blocked relative to it
    // without a query. False: the engine has given the symmetry up (the
    // images added before stay valid) and the cube gets none.
    std::function<bool(const Cube &, int level, std::vector<Cube> &)> cube_images;
    // With cube_images: whether propagation, in its pass over `level`, has
    // asked already of an image of the cube (whose answer, the frame closed
    // under the automorphisms, is the cube's own: moved up, the image's
    // images move up with it). Each call counts the cube as asked of.
    std::function<bool(const Cube &, int level, std::uint64_t pass)> image_asked;
    std::uint64_t propagation_passes = 0;
    std::uint64_t orbits_blocked = 0; // the orbits of cube_images blocked so far
    // The store of kept steps: with predecessor witnesses on and a size
    // here, each satisfiable blocking query keeps the values of the witness
    // domain (the state variables, or witness_literals) in the state and in
    // the successor of its model (the oldest step goes once the store is
    // full), and an approximate blocking query is answered "not blocked"
    // without the solver when a kept step's successor lies in the cube, its
    // state in the frame below and (under relative induction) outside the
    // cube. Valid while the witnesses are: the state and the successor are
    // those of a step of the system, which every finer abstraction keeps
    // (see witness_literals). A failing literal drop or push is often
    // answered so (propagation is not: see steps_answer), and testing the
    // valuations costs far less than a query; but the solver's later models
    // (its saved phases) differ without those queries, so an engine turns
    // the store on where it measured a gain. 0: no store.
    std::size_t kept_steps = 0;
    // Lemma candidates that an engine reads off its system, each a cube
    // that may hold no reachable state (unset: none). When the first frame
    // above the initial states is made, every candidate that holds no
    // initial state and no successor of one is blocked there, and
    // propagation carries it up the frames as far as the frames below
    // keep it. A candidate needs no generalization or proof obligation:
    // invariants that the cubes of concrete states can only approach one
    // value at a time (a parity that the steps keep) enter the frames
    // whole, and the frames' other lemmas make them inductive.
    std::function<std::vector<Cube>()> seed_cubes;
    // Weaker forms of a cube literal, weakest first (a bound of the same
    // term at a constant the initial states give it: x > 0 for x > 9/2).
    // After dropping, generalization tries each in place of the literal and
    // keeps the first whose cube misses the initial states and is still
    // blocked. The cubes of exact preimages bound their terms at constants
    // that the steps make (9/2^k under x' = 2x, the property's 9 halved at
    // every step): each lemma excludes a little more, and the frames grow
    // by one such lemma at a time towards a bound they never reach, where
    // the initial states' bound is the inductive one. Unset: no widening.
    std::function<std::vector<AigLiteral>(AigLiteral)> weaker_literals;
    // The search budget of a query while the main solver branches on the
    // circuit's inputs only (see CnfManager::branch_on_gates).
    static constexpr std::uint64_t gate_budget = 5000;
    // The same for a query deciding only its scope, beyond one decision per
    // variable of the scope (see ic3_core_scope.h).
    static constexpr std::uint64_t scope_budget = 500;


    // The timed, counted query of the main solver; approximate queries use
    // the decision budget "solve_approx_limit" (an abandoned one counts as
    // satisfiable).
    bool solve(const std::vector<int> &assumptions, bool approximate);
    // The same query deciding only the variables of `scope` when the main
    // solver has a decision scope (see ic3_core_scope.h); `next` holds the
    // queried next-state literals, `cube` the current-state cube.
    bool solve(const std::vector<int> &assumptions, bool approximate, QueryScope scope, const Cube *next,
               const Cube *cube);
    // guard OR NOT lookup(l1) OR ... OR NOT lookup(ln).
    ClauseHandle add_cube_clause(const Cube &cube, int guard);
    bool intersects_init(const Cube &c);
    // The initial-state query of init_act, `lits` appended to the given
    // assumptions (or, with an init_solver, `lits` alone asked of it). When
    // init is a conjunction of state-variable literals the answer is read
    // off the cube without a solve.
    bool init_query(const std::vector<int> &base, const Cube &lits, bool approximate);
    std::string cube_to_string(const Cube &c) const;
    int depth() const { return int(frames.size()) - 1; }
    bool is_liveness() const;
    // Deletes the solvers and CNF managers (the decision scope first, it
    // is built over them) and clears their pointers.
    void release_solvers();

    // Predecessor witnesses (Boolean models without k-liveness only).
    bool witnesses_on() const { return witnesses_; }
    // Reads the state of the main solver's model after a satisfiable query
    // at `level`.
    // With `concrete`, the engine's concrete copy of the state is kept too
    // (concrete_witness), if the solver's model answered the query.
    void read_witness(StateWitness &w, int level, bool concrete = false);
    // Whether the witness is a state outside `cand`, in F_{level-1} as the
    // frames are now, for a query at `level`: then the query is satisfiable.
    // The witness's successor must lie in `cand` (a cube of no more literals
    // than the one the witness was found for).
    bool witness_holds(const StateWitness &w, const Cube &cand, int level);
    // Called at the start of every proof, once the solvers are built.
    void reset_witnesses();
    // A constraint that holds in every state from now on in this proof (the
    // parameter region of parameter synthesis): a unit clause of the main
    // solver below every open level. The answers read off init as a cube
    // and the predecessor witnesses kept in the frames do not know it, so
    // the first are no longer given and the second are forgotten.
    void add_permanent(AigLiteral c);

    // The store of kept steps (kept_steps).
    bool steps_on() const { return witnesses_ && kept_steps > 0; }
    // Keeps the step of the main solver's model after a satisfiable
    // blocking query.
    void keep_step();
    // Whether a kept step shows that `cand` is not blocked at `level` (see
    // kept_steps); with `kept`, the literals of `cand` that the step's state
    // satisfies go there.
    bool step_unblocks(const Cube &cand, int level, bool relative, Cube *kept);
    // A blocking query goes to the solver: its model, not a kept step,
    // answers it.
    void solver_answers() { step_answer_ = -1; }

private:
    // The solve of an initial-state query, timed and counted as solve() is,
    // in the init solver when there is one.
    bool solve_init(const std::vector<int> &assumptions, bool approximate);
    // Whether the init solver is there and holds the model's init.
    bool init_solver_holds_init();
    // Adds a query's time (from `start`) and answer to the counters.
    void count_solve(double start, bool sat);
    // A cube literal as a literal of the solver that answers initial-state
    // queries.
    int init_lit(AigLiteral l);
    // Init as a cube: for each constrained state variable its literal in
    // init (by node id); valid for the init literal it was computed from.
    bool init_is_cube();
    signed char value_of(AigLiteral l) const
    {
        std::uint64_t id = aig_node(l)->id;
        signed char v = id < witness_vals_.size() ? witness_vals_[id] : 0;
        return aig_is_negated(l) ? static_cast<signed char>(-v) : v;
    }
    // The literals witnesses hold values of, their solver literals brought
    // up to date.
    const std::vector<AigLiteral> &witness_domain();
    // A kept step: by position in the witness domain, the values of the
    // literals' nodes in the state and in the successor (1 true, -1 false,
    // 0 unknown). Per frame, the leading records the state is known to
    // miss (counted again after a clean-up of that frame, whose epoch
    // they were counted in goes beside them), and the highest frame with
    // an active record the state may lie in (0: none found).
    struct KeptStep {
        std::vector<signed char> cur, succ;
        std::vector<std::uint32_t> checked;
        std::vector<std::uint64_t> epochs;
        std::size_t violated = 0;
    };
    // Brings the positions by node and the next-state solver literals of
    // the witness domain up to date.
    void index_domain(const std::vector<AigLiteral> &vars);
    signed char step_value(const std::vector<signed char> &vals, AigLiteral l) const;
    // Whether the step's state lies in F_level (level >= 1).
    bool step_in_frame(KeptStep &w, int level);
    std::vector<KeptStep> steps_;
    std::size_t steps_next_ = 0;                // the entry the next step replaces once full
    // The kept step that answered the last blocking query (-1: the solver
    // did), whose state read_witness then takes.
    std::ptrdiff_t step_answer_ = -1;
    std::vector<std::int32_t> witness_pos_;     // by node id: position in the witness domain + 1
    std::vector<int> witness_next_lits_;        // next-state solver literals of the witness domain
    bool witnesses_ = false;
    // Some permanent constraint was added in this proof.
    bool constrained_ = false;
    std::vector<AigLiteral> witness_vars_;  // the model's state variables (without witness_literals)
    std::vector<int> witness_lits_;         // their main-solver literals
    std::vector<signed char> witness_vals_; // by node id: 1 true, -1 false, 0 unknown
    AigLiteral init_seen_ = 0;
    bool init_cube_ = false;
    // Over theories: literals that no initial state satisfies (true), or
    // some does (false), each on its own.
    HashMap<AigLiteral, bool> init_misses_;
    // The literals that refuted initial-state queries needed, read off
    // their final conflicts (the most recent max_init_cores). A cube that
    // holds all the literals of one holds no initial state, and stays so as
    // the initial states only shrink during a proof: it is not asked. The
    // repair of a blocking core asks of the cube less one literal after
    // the other, and generalization of the cube less the literal it tries
    // to drop; most of them keep the literals of the last refutation.
    std::vector<FrameCube> init_cores_;
    static constexpr size_t max_init_cores = 64;
    AigLiteral cores_init_ = 0; // the init that the cores refuted
    HashMap<const AigNode *, AigLiteral> init_lits_;
};

class IC3Core {
public:
    IC3Core(Logger *logger, ModelManager *model, OptionsManager *options, IC3Initializer *initializer,
            IC3ModelExtractor *extractor, IC3ModelGeneralizer *model_generalizer,
            IC3CubeGeneralizer *cube_generalizer, IC3CexHandler *cex_handler, IC3CubeBlocker *cube_blocker,
            IC3KLiveHandler *klive_handler, IC3ProofObligationManager *po_manager,
            IC3ProgressPrinter *progress_printer, IC3Debugger *debugger);
    virtual ~IC3Core() = default;
    IC3Core(const IC3Core &) = delete;
    IC3Core &operator=(const IC3Core &) = delete;

    virtual std::string cube_to_string(const Cube &c) const { return state_.cube_to_string(c); }

    void init(int prop_index);
    void set_search_bound_callback(Prover::SearchBoundCallback *cb) { search_bound_cb_ = cb; }
    lbool prove(int prop_index);
    Stats get_stats() const;
    bool get_witness(CubeVector &out) const;
    bool get_counterexample(CubeVector &out);

    void add_frame();
    void reset_main();
    void extract_model(int level, Cube &state, Cube &inputs) { extractor_->extract_model(level, state, inputs); }
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out)
    {
        model_generalizer_->generalize_model(level, state, inputs, successor, out);
    }
    bool check_cex(std::vector<ProofObligation *> &queue);
    bool get_bad_cube(Cube &out);
    bool check_init();
    bool intersects_init(const Cube &c) { return state_.intersects_init(c); }

    // Blocking (ic3_core_block.cpp).
    // `sat_kept`, when given, receives on an imprecise satisfiable answer
    // the literals of the cube that the predecessor found satisfies.
    // `excludes_init`: the caller knows that the cube holds no initial
    // state (a candidate it asked intersects_init of, a blocked cube), so
    // that a refutation needing every literal asks nothing more.
    lbool try_blocking(const Cube &cube, int level, Cube *out, int *out_level, bool precise, ProofObligation *po,
                       Cube *sat_kept = nullptr, bool excludes_init = false);
    bool rec_block_cube(const Cube &cube, int level);
    bool is_blocked(const Cube &cube, int level);

    // Generalization and propagation (ic3_core_generalize.cpp).
    void generalize_and_push(Cube &cube, int &level);
    void generalize(Cube &cube, int &level);
    // Replaces bound literals by weaker ones (weaker_literals).
    void widen(Cube &cube, int &level);
    // A failed drop's candidate narrowed to the literals its predecessor
    // satisfied (generalize_narrow); the answer of the last query.
    lbool narrow_candidate(Cube &cand, Cube &pred_kept, int level, int &nl);
    void generalize_ctg(Cube &cube, int &level, int depth);
    bool ctg_down(Cube &d, int &level, int depth);
    void push_forward(Cube &cube, int &level);
    bool propagate_blocked_cubes();

    // Frames (ic3_core_frames.cpp).
    void add_cube_to_frame(int level, FrameCube &rec);
    // Blocks the cube and its images (cube_images) at the level.
    void add_blocked_cube(const Cube &cube, int level);
    // Blocks the engine's lemma candidates (seed_cubes) in frame 1.
    void seed_first_frame();
    void gc_frame(int level);
    void print_progress(int depth);

    bool extend_k_liveness();

    IC3CoreState &state() { return state_; }
    const IC3CoreState &state() const { return state_; }

private:
    void add_one_blocked_cube(const Cube &cube, int level);
    ProofObligation *make_obligation(Cube *cube, int level, int seq, ProofObligation *next);
    void log_line(const char *op, int number);
    bool is_required(AigLiteral l) const;
    // The shortcut audit's checks (CoreShortcutAudit).
    void audit_unblocked(const Cube &cube, int level);
    void audit_implied(const Cube &cube, int level);

    Logger *logger_;
    ModelManager *model_;
    OptionsManager *options_;
    IC3Initializer *initializer_;
    IC3ModelExtractor *extractor_;
    IC3ModelGeneralizer *model_generalizer_;
    IC3CubeGeneralizer *cube_generalizer_;
    IC3CexHandler *cex_handler_;
    IC3CubeBlocker *cube_blocker_;
    IC3KLiveHandler *klive_handler_;
    IC3ProofObligationManager *po_manager_;
    IC3ProgressPrinter *progress_printer_;
    IC3Debugger *debugger_;
    Prover::SearchBoundCallback *search_bound_cb_ = nullptr;
    IC3CoreState state_;
};

// A prover whose search is an IC3Core over modules the prover owns: the
// calls go to the core. The prover's destructor calls release_core while
// its modules still live (the core's solvers and frames refer to them).
class CoreProver : public Prover {
public:
    lbool prove(int prop_index) override { return core_->prove(prop_index); }
    bool get_counterexample(CubeVector &out) override { return core_->get_counterexample(out); }
    bool get_witness(CubeVector &out) override { return core_->get_witness(out); }
    Stats get_stats() override { return core_->get_stats(); }
    void set_search_bound_callback(SearchBoundCallback *cb) override { core_->set_search_bound_callback(cb); }

protected:
    void release_core()
    {
        if (!core_) return;
        core_->state().release_solvers();
        core_.reset();
    }

    std::unique_ptr<IC3Core> core_;
};

} // namespace drev::ic3
