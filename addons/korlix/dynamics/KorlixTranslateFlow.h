// Flow discretisers: each turns the dynamical system of one mode into a
// relation, in the untimed destination environment, between the current
// and the next values of the continuous variables over a time step of
// length delta. The constant-rate discretiser is exact for linear hybrid
// automata; the polynomial one is exact for systems with polynomial
// explicit-time solutions and requires the invariant over the whole step.
#pragma once

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class VamorEnv;
class KorlixDynSys;

class KorlixTranslateFlowBase : public Object {
 public:
  KorlixTranslateFlowBase(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta);
  ~KorlixTranslateFlowBase() override = default;

  /* A discrete relation for one relational flow constraint. */
  virtual node_ptr translate_constraint(node_ptr constraint);
  /* A discrete relation for der(var) = rhs. */
  virtual node_ptr translate_ode(node_ptr var, node_ptr rhs);
  /* A discrete relation for a whole dynamical system. */
  virtual node_ptr discretize_sys(KorlixDynSys* dyn_sys);

  VamorEnv* src_env;
  VamorEnv* dst_env;
  node_ptr delta;  // in the destination environment
  // The last zero-delta frame made and the variable set it was made over:
  // every system of a flow handler shares the handler's set, and a flow of
  // one conjunct per variable gives a system per variable, so that making
  // each system's frame anew cost the square of the variables.
  Set_t frame_vars = nullptr;
  node_ptr frame = nullptr;
};

class KorlixTranslateLhaFlow : public KorlixTranslateFlowBase {
 public:
  using KorlixTranslateFlowBase::KorlixTranslateFlowBase;
  node_ptr translate_constraint(node_ptr constraint) override;
  node_ptr translate_ode(node_ptr var, node_ptr rhs) override;
  node_ptr discretize_sys(KorlixDynSys* dyn_sys) override;
};

class KorlixTranslatePolyFlow : public KorlixTranslateFlowBase {
 public:
  KorlixTranslatePolyFlow(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta, bool monotone_conds);
  node_ptr discretize_sys(KorlixDynSys* dyn_sys) override;

  bool monotone_conds;
};

KorlixTranslateFlowBase* KorlixTranslateFlowBase_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta);
KorlixTranslateFlowBase* KorlixTranslateLhaFlow_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta);
KorlixTranslateFlowBase* KorlixTranslatePolyFlow_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta,
                                                       bool monotone_conds);
void KorlixTranslateFlowBase_destroy(KorlixTranslateFlowBase* self);

node_ptr KorlixTranslateFlowBase_translate_constraint(KorlixTranslateFlowBase* self, node_ptr constraint);
node_ptr KorlixTranslateFlowBase_translate_ode(KorlixTranslateFlowBase* self, node_ptr var, node_ptr rhs);
node_ptr KorlixTranslateFlowBase_discretize_sys(KorlixTranslateFlowBase* self, KorlixDynSys* dyn_sys);
/* (delta = 0) -> every continuous variable keeps its value. */
node_ptr KorlixTranslateFlowBase_zero_delta_frame(KorlixTranslateFlowBase* self, KorlixDynSys* dyn_sys);
