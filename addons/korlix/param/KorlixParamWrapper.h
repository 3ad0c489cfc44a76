// The wrapper of "korlix_synth_param": the region of parameter values
// (frozen variables) under which an invariant of the monolithic machine of
// the untimed network holds, computed by the parametric SMT IC3 engines.
#pragma once

#include "addons/korlix/cmd/KorlixMcWrapper.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class KorlixParamWrapper : public KorlixSmtMcWrapper {
 public:
  explicit KorlixParamWrapper(VamorEnv* env) : KorlixSmtMcWrapper(env) {}
};

KorlixParamWrapper* KorlixParamWrapper_create(VamorEnv* env);
void KorlixParamWrapper_destroy(KorlixParamWrapper* self);
/* The region over the parameters (expressions of the source environment)
   for the source property, as an expression of the source environment;
   null when a parameter is no frozen variable of the checked machine or
   the engine gave no region. */
node_ptr KorlixParamWrapper_compute_region(KorlixParamWrapper* self, NodeList_ptr params, Prop* prop);
