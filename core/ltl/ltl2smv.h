// The LTL tableau translator: a formula with future (X, U, F, G) and past
// (Y, Z, S, O, H) operators becomes an SMV module whose boolean variables
// track its temporal subformulas, whose INIT says the formula holds
// initially and whose JUSTICE rules out postponing an until for ever.
#ifndef CORE_LTL_LTL2SMV_H
#define CORE_LTL_LTL2SMV_H

#include "core/node/node.h"

class VamorEnv;

/* A MODULE node; null texts take the defaults "LTL_", "_SPECF_",
   "ltl_spec_".  A formula outside the supported operators (T, V, CTL
   operators) is refused through the error manager. */
node_ptr ltl2smv_translate(VamorEnv* env, unsigned int n, node_ptr formula, bool single_justice,
                           const char* prefix, const char* suffix, const char* module_prefix);
node_ptr ltl2smv_with_single_justice(VamorEnv* env, unsigned int n, node_ptr formula);
node_ptr ltl2smv_with_justices(VamorEnv* env, unsigned int n, node_ptr formula);
node_ptr normalise_formula(VamorEnv* env, node_ptr formula);

#endif
