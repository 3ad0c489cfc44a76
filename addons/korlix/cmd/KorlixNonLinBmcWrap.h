// The wrapper of "korlix_check_invar_nonlinear": bounded model checking or
// one induction step of each invariant through outside non-linear solvers.
#pragma once

#include "addons/korlix/cmd/KorlixMcWrapper.h"

class KorlixNonLinBmcWrap : public KorlixSmtMcWrapper {
 public:
  KorlixNonLinBmcWrap(VamorEnv* env, int bound, int solver, bool induction, bool dump);
  int call_mc(Prop* translated, int* bound) override;

  int bound = 0;
  int solver = 1;
  bool induction = false;
  bool dump = false;
};

KorlixNonLinBmcWrap* KorlixNonLinBmcWrap_create(VamorEnv* env, int bound, int solver, bool induction, bool dump);
void KorlixNonLinBmcWrap_destroy(KorlixNonLinBmcWrap* self);
