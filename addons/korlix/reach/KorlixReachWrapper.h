// The wrapper of "korlix_check_reachability_incr": each invariant checked by
// incremental reachability on the stuttering network of the discretisation
// step.
#pragma once

#include "addons/korlix/cmd/KorlixMcWrapper.h"

class KorlixReachWrapper : public KorlixStutterMcWrapper {
 public:
  KorlixReachWrapper(VamorEnv* env, int bound, int sync, int theory, bool guess_depth, bool lockstep,
                     bool stutter_forever, bool someone_moves);
  int call_mc(Prop* translated, int* bound) override;

  int bound = 0;
  int sync = 1;
  int theory = 0;
  bool guess_depth = false;
  bool lockstep = false;
  bool stutter_forever = false;
  bool someone_moves = false;
};

KorlixReachWrapper* KorlixReachWrapper_create(VamorEnv* env, int bound, int sync, int theory, bool guess_depth,
                                              bool lockstep, bool stutter_forever, bool someone_moves);
void KorlixReachWrapper_destroy(KorlixReachWrapper* self);
