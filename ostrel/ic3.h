// IC3 (property-directed reachability) prover with K-liveness for justice
// properties.
#pragma once

#include <memory>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "ostrel/bmc.h"
#include "ostrel/cnf.h"
#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"
#include "ostrel/sat.h"
#include "ostrel/unroller.h"

namespace ostrel {

class IC3 : public Prover {
 public:
  // Thrown between SAT calls once an interruption is requested, and by the
  // back end from inside one; prove answers 2, and so do provers that drive
  // an IC3 of their own.
  using Interrupted = ostrel::Interrupted;
  struct SolverSlot {
    std::unique_ptr<SatSolver> solver;
    std::unique_ptr<CnfEncoder> encoder;  // destroyed before the solver
    std::vector<int32_t> act_lits;
    uint64_t num_temp_clauses = 0;
    uint64_t first_level = 0;
    // A frame slot not built yet (see defer_frame_slot): no solver, no
    // encoder, no activation literals until the first query needs it.
    bool pending = false;
    bool pending_simplify = false;
    size_t pending_frames = 0;
    // SAT calls since the slot was built, and whether its simplification was
    // put off until it has served kSimplifyAfterQueries of them.
    uint64_t num_queries = 0;
    bool simplify_due = false;
  };
  struct FrameCube {
    Cube lits;
    uint32_t signature = 0;
    bool active = true;
  };
  using Frame = std::vector<FrameCube>;
  struct ProofObligation {
    const Cube *cube;
    Cube inputs;
    int level;
    int order;
    ProofObligation *parent;
  };
  struct ObligationLess {
    bool operator()(const ProofObligation *a, const ProofObligation *b) const {
      if (a->level != b->level) return a->level > b->level;
      return a->order < b->order;
    }
  };
  using ObligationQueue = std::priority_queue<ProofObligation *, std::vector<ProofObligation *>, ObligationLess>;
  struct KLiveCounter {
    uint32_t k = 0;
    AigEdge signal = 0;
  };

  IC3(const Options &options, Model &model, int32_t property);
  ~IC3() override;

  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { search_bound_callback = cb; }
  int get_counterexample(std::vector<Cube> &out) override;
  bool get_invariant(std::vector<Cube> &out) override;
  bool set_initial_lemmas(const std::vector<Cube> &clauses) override;

 protected:
  virtual void add_init_clauses(SolverSlot &slot, int32_t act);
  virtual void reset_solver(SolverSlot &slot, uint64_t level);
  virtual void add_frame();
  virtual bool check_init();
  // Bounded check from the initial states of the steps first..last; records
  // the path of the first violation found.
  bool init_violation(int first, int last);
  virtual bool get_bad_cube(Cube &out);
  virtual void next_cube(const Cube &c, Cube &out, int level);
  virtual bool is_counterexample(ObligationQueue &q);
  virtual void print_frames_extra() {}

  void initialize();
  int prove_main();
  void build_init_slot(SolverSlot &slot);
  void build_frontier_slot(SolverSlot &slot);
  void build_idle_frontier(SolverSlot &slot);
  // Built as it would have been when num_frames frames existed, then
  // extended by the frames opened since.
  void build_frame_slot(SolverSlot &slot, uint64_t first_level, bool simplify, size_t num_frames = SIZE_MAX);
  void defer_frame_slot(SolverSlot &slot, uint64_t first_level, bool simplify);
  // The slot of a level without building a pending one (for the clause
  // counts that only decide when a slot is rebuilt).
  SolverSlot &slot_of_level(int k);
  void new_slot_solver(SolverSlot &slot);
  SolverSlot &solver_for_level(int k);
  void relative_to(SolverSlot &slot, int k);
  void add_cube_to_frame(int k, const FrameCube &cube);
  void add_frame_clauses(SolverSlot &slot, const Frame &frame, int32_t act);
  void add_cube_clause(SolverSlot &slot, const Cube &cube, int32_t lit);
  void assert_constraints(SolverSlot &slot, int n, Unroller *u = nullptr);
  int32_t encode_property(SolverSlot &slot, Unroller &u, int t, bool assert_earlier);
  void freeze_latches(SolverSlot &slot);
  void freeze_inputs(SolverSlot &slot);
  void freeze_next_functions(SolverSlot &slot, int32_t act);
  // A query with scope_next decides only the variables of query_scope for
  // that next-state cube and level.
  bool solve(SolverSlot &slot, bool approximate, const Cube *scope_next = nullptr, int scope_level = 0);
  const std::vector<int32_t> &query_scope(SolverSlot &slot, const Cube &next, int level, bool with_gates);
  const std::vector<int32_t> &frontier_scope(bool with_gates);
  void collect_scope(SolverSlot &slot, const std::vector<AigEdge> &roots, bool with_gates, std::vector<int32_t> &out);
  void next_cone_epoch();
  uint32_t &cone_mark(uint64_t id);
  void gc_frame(size_t level);
  FrameCube make_frame_cube(const Cube &c);
  static bool subsumes(const FrameCube &a, const FrameCube &b);
  std::string cube_text(const Cube &c) const;
  AigEdge property_edge() const;
  bool is_live() const;
  int32_t slot_lit(SolverSlot &slot, AigEdge e);
  int32_t slot_lookup(SolverSlot &slot, AigEdge e);

  void record_init_cex(SolverSlot &slot, int t);
  void initial_values_of_copies(const Cube &first, std::vector<int> &lv);
  void extract_model(int k, Cube &state, Cube &inputs);
  void generalize_model(int k, const Cube &state, const Cube &inputs, const Cube *target, Cube &out);
  void keep_constraint(const Cube &state, const Cube &inputs, bool frontier, Cube &out);
  bool rec_block_cube(const Cube &c, int level);
  bool try_blocking(const Cube &c, int L, Cube *cti_out, int *out_level, bool exact, Cube *inputs_out,
                    bool generalize);
  void add_blocked_cube(const Cube &c, int level);
  bool is_blocked(const Cube &c, int level);
  bool intersects_init(const Cube &c);
  bool propagate_forward();
  void print_frames(int level);
  const std::vector<AigEdge> &support(AigEdge e);

  // Generalisation.
  void generalize_and_push(Cube &c, int &level);
  void push_forward(Cube &c, int &level);
  void iterative_generalize(Cube &c, int &level);
  void mic(Cube &c, int &level, int ctg_depth);
  bool down(Cube &c, int level);
  bool ctg_down(Cube &c, int &level, int ctg_depth);
  void mic_up(Cube &c, int level);
  void up_step(const Cube &sub, const Cube &c, int level, Cube &out);
  void split_minimal_subset(SolverSlot &slot, Cube &base, Cube &lits, Cube &encoded, Cube &out);
  void minimal_subset(SolverSlot &slot, const Cube &a, const Cube &b, const Cube &b_out, Cube &out);
  Cube literal_order(const Cube &c);
  uint8_t &var_mark(AigEdge l);
  bool join_with(Cube &c, const Cube &s);
  uint32_t draw(uint32_t m);

  // K-liveness.
  AigEdge klive_extend(Model &model);
  int klive_step();
  bool klive_bmc_check();

  void check_interrupt();

  Options options;
  Model &model;
  int32_t property;
  SatSolverFactory *solver_factory = nullptr;
  uint64_t rng_state;
  std::vector<SolverSlot> solvers;
  Unroller unroller;
  std::vector<Frame> frames;
  std::vector<uint64_t> inactive_counts;
  uint64_t depth = 0;
  bool gc_enabled = true;
  bool cubegen = true;
  int32_t prop_lit = 0;
  std::vector<int32_t> assumptions;
  KLiveCounter klive;
  std::unique_ptr<BMC> klive_bmc;
  uint64_t block_iterations = 0;
  uint64_t reset_threshold = 0;
  std::vector<Cube> cex_steps;
  bool cex_ready = false;
  int cex_loop = -2;
  int verbosity;
  std::unordered_map<AigNode *, float> activity;
  std::unordered_map<AigNode *, std::vector<AigEdge>> support_cache;
  std::unordered_set<AigNode *> support_set;
  SearchBoundCallback *search_bound_callback = nullptr;
  std::vector<Cube> initial_lemmas;
  std::vector<uint8_t> var_marks;
  IntSet conflict;
  // Cuts chosen when the model's cones were first converted to CNF: one memo
  // for the frame solvers, one for the frontier solvers. A rebuilt solver
  // encodes its cones in the order of the first build, so it gets the
  // clauses a fresh conversion would give, without enumerating cuts again.
  CnfMemo frame_memo, frontier_memo;
  // Whether frontier slots use frontier_memo. The memo is a table by node id
  // of the model's AIG: a subclass whose frontier encodes a new cone at
  // every rebuild (a new interpolant each time) gains nothing by it and
  // would keep 24 bytes (48 in capacity) for every node the AIG reaches.
  bool frontier_cut_memo = true;
  // Relative-induction queries on frame slots decide only the variables of
  // their cones (query_scope): those of the cube (scope_cube) and, for the
  // exact ones (predecessor queries, and every query while scope_exact is
  // set), of the latches of the frame lemmas. Subclasses that add
  // constraints of their own to the frame slots switch this off.
  bool scoped_queries = true;
  // The solvers hold only the clauses IC3 itself puts there; subclasses that
  // add clauses of their own switch this off. Then:
  // - frame slots are built when first queried: a model proved or refuted by
  //   the initial check and the frontier alone (common among easy models
  //   with large transition relations) never pays for the encoding and
  //   simplification of its transition relation;
  // - preimage generalisation of a frontier state assumes only the latches
  //   and inputs in the cones of the unrolled property and constraints.
  bool own_clauses_only = true;
  // The unrolled copies of the inputs at steps 0..K, input by input.
  std::vector<AigEdge> unrolled_inputs;
  // A solver over the constraint alone (its step-0 copy and, for the
  // frontier, the conjunction of its copies at steps 0..K), built on first
  // use: keep_constraint finds there the state literals that make it true.
  SolverSlot constraint_slot;
  AigEdge unrolled_constraint = 0;
  std::vector<uint32_t> cone_marks;
  uint32_t cone_epoch = 0;
  std::vector<AigNode *> cone_stack;
  std::vector<int32_t> scope_vars;
  const Cube *scope_cube = nullptr;
  bool scope_lemmas = false;
  bool scope_exact = false;
  // Every latch that occurs in a lemma given to the frames, once each, in
  // the order of first occurrence (lemma_latch_marks by variable).
  std::vector<AigEdge> lemma_latches;
  std::vector<uint8_t> lemma_latch_marks;
  Cube read_inputs;
  Cube gen_inputs;
  std::vector<AigEdge> scope_roots;
  // The frontier query of get_bad_cube decides only frontier_scope; its
  // leaves and its whole cones, cached per frontier slot.
  bool scope_frontier = false;
  std::vector<int32_t> frontier_leaves, frontier_gates;
  // Whether the last generalize_model refuted its cube at least once (a cube
  // never refuted is the unreduced state).
  bool generalize_proved = false;
  // Conflicts that a scoped query may spend deciding only the leaves of its
  // cones before it is asked again with their gates (see solve).
  static constexpr int64_t kLeafConflictBudget = 30;
  // A frame slot built on first use is simplified only once it has answered
  // this many queries (then rebuilt as by a reset): simplifying a large
  // transition relation costs more than the whole run of a model decided by
  // a handful of frame queries (bj08goodbakerycyclef1: 0.04 s of 0.09 s).
  static constexpr uint64_t kSimplifyAfterQueries = 256;
  bool proved_ = false;
  // Set by check_init when it left step K to the frontier's bad cubes.
  bool init_last_step_deferred = false;
  bool klive_preset_ = false;

  // statistics
  uint32_t num_solve_calls = 0, num_solve_sat_calls = 0, num_solve_unsat_calls = 0;
  uint32_t num_added_cubes = 0, num_subsumed_cubes = 0;
  uint32_t num_mic_down_calls = 0, num_mic_down_good = 0, num_mic_up_calls = 0, num_mic_up_good = 0;
  uint32_t num_mic_abort = 0, num_added_ctgs = 0, num_gc_frame = 0, num_reset = 0, num_try_blocking = 0;
  uint64_t sum_conflicts = 0, sum_decisions = 0, sum_propagations = 0;
  double get_bad_cube_time = 0, rec_block_cube_time = 0, propagate_forward_time = 0, generalize_model_time = 0,
         generalize_and_push_time = 0, mic_up_time = 0, ctg_time = 0, try_blocking_time = 0, reset_time = 0,
         clausify_time = 0, preprocess_time = 0, solve_time = 0, solve_sat_time = 0, solve_unsat_time = 0,
         prove_time = 0;
};

}  // namespace ostrel
