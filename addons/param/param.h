// Parameter synthesis: for a property and a list of parameters (frozen
// Boolean or numeric variables of the machine), the region of parameter
// values under which the property holds, as an expression over the
// parameters.
#pragma once

#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/node/NodeList.h"

class VamorEnv;

struct ParamOptions {
  // 0 the IC3 library over AIGER, 1 the SMT IC3 engines, 2 and 3 SMT BMC
  // of LTL properties (3 with a completeness check)
  int method = 1;
  // false: the property is negated before the computation and the region
  // obtained is negated before it is returned
  bool keep_sign = true;
  // the property is assumed monotonic in the (Boolean) parameters
  bool monotonic = false;
  bool bmc_flag = false;
};

/* The region of the parameters (expressions of `env`, recognised by node
   identity): for an invariant by method 0 or 1, null when the engine gave no
   answer (or, for method 1, the cardinality bound is not 0); for an LTL
   property by method 2 or 3 (up to the bound "bmc_length"). */
node_ptr Param_compute_region(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, ParamOptions opts,
                              int cardinality_bound);

void Param_init(VamorEnv* env);
void Param_quit(VamorEnv* env);
void Param_reinit(VamorEnv* env);
