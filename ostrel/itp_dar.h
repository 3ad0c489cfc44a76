// Dual approximated reachability ("dar"): forward and backward sequences of
// over-approximations strengthened by interpolants of one-step queries
// (local) and of bounded unrollings from the initial states (global).
#pragma once

#include "ostrel/aig_sweep.h"
#include "ostrel/itp_common.h"

namespace ostrel {

// The clauses the pair queries' context may hold when a query begins; past
// it the context is made anew before the query. A variable, so that tests
// can bring the bound within reach of small models. At 2^21 the context
// held up to two million clauses when the pair queries gave way to a global
// strengthening: 227 MB of resident memory there on lamport_nonatomic.5
// at frame 17, 84 MB at 2^19, the frames reached by 300 s the same.
extern uint64_t dar_pair_context_bound;

// The resolution steps the proofs of the global unrolling's solver may hold
// before it builds its search anew from its input clauses, below the back
// end's bound for the other solvers. Its one refuted query is long, and its
// rounds left their chains beside the clauses up to the bound: with the back
// end's 2^24 steps a run on lamport_nonatomic.5 peaked at 466 MB within 300
// s, with 2^22 at 332 MB. The same bound for every solver cost avy two of the
// models it solves within 10 s.
extern uint64_t dar_global_held_steps;

class ItpDar : public ItpProverBase {
 public:
  ItpDar(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;

 private:
  bool pair_query(size_t a, size_t b);
  int find_pair();
  bool local_strengthen();
  void strengthen(int a, bool forward_only);
  bool global_strengthen();
  void reset_local();
  void reset_global();
  // Let go of the pair queries' context and solver, or of the global ones.
  void drop_local();
  void drop_global();
  void compact();
  bool fixpoint();
  // The cones of roots (edges of scratch, which is consumed) rebuilt in the
  // unroller's AIG, swept or as they are.
  std::vector<AigEdge> into_unroller(AigManager &scratch, const std::vector<AigEdge> &roots, bool swept);
  // The interpolant of the last refutation of ctx for B = b_partitions at
  // `frame`, balanced into `into` (variables named by the unroller's).
  AigEdge draw_balanced(ItpContext &ctx, const std::vector<int32_t> &b_partitions, int frame, AigManager &into);
  // The interpolant of the pair query just refuted for B = b_partition at
  // `frame`, swept or as it is; the refutation is released first.
  AigEdge local_interpolant(int32_t b_partition, int frame, bool swept);

  AigEdge trans0 = 0;
  std::unique_ptr<SatSolver> global_solver;
  std::unique_ptr<ItpContext> global_itp;
  std::vector<AigEdge> forward, backward;
  int32_t part_trans = 0, part_forward = 0, part_backward = 0;
  std::vector<int32_t> global_partitions;
  // Node count of the unroller's AIG from which compact rebuilds it.
  uint64_t compact_at = 0;
  int32_t reached_depth = 0, num_sat_checks = 0, num_loc_strengthen = 0, num_glb_strengthen = 0,
          num_interpolants = 0;
  SweepStats sweep_stats;
};

}  // namespace ostrel
