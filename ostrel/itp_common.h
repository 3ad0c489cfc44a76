// What the interpolation provers ("itp", "itps", "dar") share: the formulas
// of the model, the plain solver for the depth-0 and containment checks,
// counterexample extraction, the union fixpoint test, timers and the
// statistics text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/itp_context.h"
#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"

namespace ostrel {

class ItpProverBase : public Prover {
 public:
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int get_counterexample(std::vector<Cube> &out) override;
  bool get_invariant(std::vector<Cube> &) override { return false; }

 protected:
  // plain_over_unroller: the plain solver's encoder works on the unroller's
  // AIG (frame copies) rather than on the model's.
  ItpProverBase(const Options &options, Model &model, int32_t property, bool plain_over_unroller);
  ~ItpProverBase() override;

  // Replaces ctx and its solver by a fresh solver with resolution proofs
  // and an empty context over the unroller's AIG, or throws Prover::error.
  void renew_proof_context(std::unique_ptr<ItpContext> &ctx, std::unique_ptr<SatSolver> &solver);
  // Replaces the plain solver and its encoder by fresh ones.
  void renew_plain_solver();
  // Lets go of the plain solver and its encoder, for a prover that asks it
  // nothing more.
  void release_plain_solver();
  void prepare_formulas();
  int32_t encode_plain(AigEdge e);
  int32_t encode_in(ItpContext &ctx, AigEdge e, int32_t partition);
  // The encoding in the partition of the copy of e at `frame` (e over the
  // copies of a single frame), which is never built in the unroller's AIG
  // (ItpContext::encode_renamed).
  int32_t encode_at_frame_in(ItpContext &ctx, AigEdge e, int32_t frame, int32_t partition);
  bool solve_plain(const std::vector<int32_t> &assumptions);
  bool solve_in(ItpContext &ctx, const std::vector<int32_t> &assumptions, const std::vector<int32_t> &partitions);
  // The interpolant as a model edge, or its copy at `frame` when frame >= 0:
  // in the unroller's AIG, or with `scratch` in that AIG, whose variables
  // are named by the unroller's.
  AigEdge interpolant_in(ItpContext &ctx, const std::vector<int32_t> &b_partitions, int frame,
                         AigManager *scratch = nullptr);
  // The sequence of interpolants of the last refutation for the splits
  // B = b_sets[j], as model edges, drawn in one walk over the refutation.
  // last_use: see ItpContext::interpolants.
  std::vector<AigEdge> interpolants_in(ItpContext &ctx, const std::vector<std::vector<int32_t>> &b_sets,
                                       bool last_use = false);
  // Called once every interpolant of the last refutation has been drawn: its
  // copy (hundreds of MB after a long query) would otherwise stay until the
  // context's next solve, through the encoding of the interpolants and the
  // plain solver's checks that follow.
  void release_refutation(ItpContext &ctx) { ctx.shared_solver->release_proof(); }
  // Depth-0 check: answers true (and fills the counterexample) when an
  // initial state is bad.
  bool check_depth0(bool frame0_copies, int32_t *sat_checks);
  void extract_from_plain();
  void extract_from(ItpContext &ctx, SatSolver &solver, int length);
  bool fixpoint(const std::vector<AigEdge> &seq, bool frame_copies, int32_t *sat_checks);
  // The same check in an interpolation context, over the encodings of the
  // sequence's elements in one of its partitions: a prover whose queries
  // encode every element there anyway need not encode the sequence a second
  // time in the plain solver. The context's clauses besides must be gate
  // definitions alone (no clause asserted), which any values of the frame
  // copies satisfy.
  bool fixpoint_in(ItpContext &ctx, int32_t partition, const std::vector<AigEdge> &seq, int32_t *sat_checks);
  // The same check in a solver without proofs made for it alone and let go
  // of at its end (the sequence's elements are frame copies in the
  // unroller's AIG): neither the plain solver nor a proof-keeping one is left
  // holding the sequence's encoding, which on hard models is millions of
  // clauses that no later query needs.
  bool fixpoint_alone(const std::vector<AigEdge> &seq, int32_t *sat_checks);
  // Polled between SAT calls: stops the run with no verdict.
  bool stop_requested() const { return interrupted(); }
  void say(const std::string &text) const;
  std::string stats_text(double v) const { return stat_text(v); }

 private:
  bool fixpoint_with(const std::vector<AigEdge> &seq, int32_t *sat_checks, const std::function<int32_t(AigEdge)> &enc,
                     const std::function<bool()> &solve);

 protected:

  Options options;
  Model *model;
  uint64_t property_index;
  AigEdge init = 0, trans = 0, bad = 0;
  SatSolverFactory *factory = nullptr;
  std::unique_ptr<SatSolver> plain_solver;
  std::unique_ptr<SatSolver> proof_solver;
  std::unique_ptr<ItpContext> itp;
  std::unique_ptr<StateUnroller> unroller;
  std::unique_ptr<CnfEncoder> encoder;
  bool plain_over_unroller;
  int32_t status = 2;
  std::vector<int32_t> assumptions;
  SearchBoundCallback *callback = nullptr;
  std::vector<Cube> counterexample;
  int32_t verbosity;
  int32_t num_fixpoint_checks = 0;
  double prove_time = 0, clausify_time = 0, solve_time = 0, itp_time = 0, fixpoint_time = 0;
};

}  // namespace ostrel
