// The wrapper of "korlix_check_invar_bmc": bounded model checking or
// k-induction of each invariant on the monolithic machine by the network
// BMC engine.
#pragma once

#include "addons/korlix/cmd/KorlixMcWrapper.h"

class KorlixBmcWrapper : public KorlixSmtMcWrapper {
 public:
  KorlixBmcWrapper(VamorEnv* env, int bound, bool use_alt_engine, bool alternate, bool induction, int step_kind);
  int call_mc(Prop* translated, int* bound) override;

  int bound = 0;
  bool use_alt_engine = false;
  bool alternate = false;
  bool induction = false;
  int step_kind = 3;
  bool bound_nonzero = false;
};

KorlixBmcWrapper* KorlixBmcWrapper_create(VamorEnv* env, int bound, bool use_alt_engine, bool alternate,
                                          bool induction, int step_kind);
void KorlixBmcWrapper_destroy(KorlixBmcWrapper* self);
