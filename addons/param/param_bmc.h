// Parameter synthesis of LTL properties by SMT bounded model checking
// (methods 2 and 3), and what it shares with the IC3 methods.
#pragma once

#include "addons/param/param.h"

/* The region of the parameters under which the LTL property holds, for a
   property monotonic in its Boolean parameters: counterexamples of bounds
   1 .. max_bound are enumerated, each blocking the parameter values it
   uses; with `ic3_check` the IC3 library then looks for a counterexample
   outside the region found, which raises the bound by 3 and goes on.
   `keep_sign`, `monotonic` and `bmc_flag` must all be set. A parameter that
   is no Boolean variable is reported on the error stream: no region (null). */
node_ptr param_compute_region_bmc_ltl(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, ParamOptions opts,
                                      int cardinality_bound, int max_bound, bool ic3_check);
