// The continuous part of one symbolic hybrid automaton (its flows, explicit
// solutions and invariant) turned into a list of (condition on the discrete
// state, dynamical system) pairs, and its dynamics classes, which decide
// whether and how the untiming can discretise it.
#pragma once

#include <functional>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/object.h"

class DrevEnc;
class KorlixDynSys;

class KorlixDynHandler : public EnvObject {
 public:
  KorlixDynHandler(VamorEnv* env, DrevEnc* encoder, node_ptr flow, node_ptr solution_flow, node_ptr invariant,
                   Set_t continuous_vars, node_ptr delta);
  ~KorlixDynHandler() override;

  DrevEnc* encoder;        // borrowed
  node_ptr delta;          // borrowed
  Set_t continuous_vars;   // owned copy
  node_ptr flow;           // flattened, DEFINEs expanded
  node_ptr solution_flow;  // likewise
  node_ptr invariant;      // borrowed
  Set_t classes = nullptr; // frozen once classified
  bool constant_rate = true;
  Olist* systems = nullptr;  // of Pair (condition, KorlixDynSys*)
  // Gives the solver when encoder is null and the direct construction must
  // decide whether two conditions hold together (the untiming makes its
  // solver only then).
  std::function<DrevEnc*()> encoder_on_demand;
};

KorlixDynHandler* KorlixDynHandler_create(VamorEnv* env, DrevEnc* encoder, node_ptr flow, node_ptr solution_flow,
                                          node_ptr invariant, Set_t continuous_vars, node_ptr delta);
void KorlixDynHandler_destroy(KorlixDynHandler* self);
/* The classes (NODE_FROM_INT of each), classifying on first use. */
Set_t KorlixDynHandler_get_dyn_classes(KorlixDynHandler* self);
/* Constant rates only: the systems can be built without the solver. */
bool KorlixDynHandler_is_lha(KorlixDynHandler* self);
void KorlixDynHandler_build_dyn_systems(KorlixDynHandler* self);
void KorlixDynHandler_build_dyn_systems_by_enumeration(KorlixDynHandler* self);

typedef OlistIter KorlixDynHandlerIter;
KorlixDynHandlerIter KorlixDynHandler_iter_first(KorlixDynHandler* self);
bool KorlixDynHandlerIter_is_end(KorlixDynHandlerIter iter);
KorlixDynHandlerIter KorlixDynHandlerIter_next(KorlixDynHandlerIter iter);
node_ptr KorlixDynHandlerIter_get_condition(KorlixDynHandlerIter iter);
KorlixDynSys* KorlixDynHandlerIter_get_dyn_sys(KorlixDynHandlerIter iter);
