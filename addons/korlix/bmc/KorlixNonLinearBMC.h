// Bounded model checking and one-step induction of an invariant whose
// constraints are non-linear: the network BMC engine's unrolling, with
// every query decided through the outside-solver wrapper (the linked SMT
// solver first, then HySAT, RAHD or Z3).
//
// An outside solver that cannot decide a query gives no verdict: the
// search stops at that depth and the property stays unchecked. In
// dump-only mode the queries are written and nothing is decided.
#pragma once

#include "addons/korlix/bmc/KorlixBmcEngine.h"

struct KorlixSolverWrapper;

class KorlixNonLinearBMCOpts : public KorlixBmcEngineOpts {
 public:
  int solver = 3; /* 1 HySAT, 2 RAHD, 3 Z3 */
  bool dump = false;
};

class KorlixNonLinearBMC : public KorlixBmcEngine {
 public:
  KorlixNonLinearBMC(BddEnc* bdd_enc, KorlixNonLinearBMCOpts* opts, Prop* prop);
  ~KorlixNonLinearBMC() override;

  int bmc(int bound) override;
  /* Not available on this engine: an internal error. */
  int kind(int bound, int step_kind) override;
  void build_trace(int k) override;
  int induction();

  KorlixSolverWrapper* solver; /* owned */
};

KorlixNonLinearBMCOpts* KorlixNonLinearBMCOpts_create();
void KorlixNonLinearBMCOpts_destroy(KorlixNonLinearBMCOpts* self);
int KorlixNonLinearBMCOpts_get_solver(const KorlixNonLinearBMCOpts* self);
void KorlixNonLinearBMCOpts_set_solver(KorlixNonLinearBMCOpts* self, int solver);
bool KorlixNonLinearBMCOpts_get_dump(const KorlixNonLinearBMCOpts* self);
void KorlixNonLinearBMCOpts_set_dump(KorlixNonLinearBMCOpts* self, bool dump);

KorlixNonLinearBMC* KorlixNonLinearBMC_create(BddEnc* bdd_enc, KorlixNonLinearBMCOpts* opts, Prop* prop);
/* One induction step: the base case, then the inductive case; True only
   when both are unsatisfiable. Returns 0. */
int KorlixNonLinearBMC_induction(KorlixNonLinearBMC* self);
