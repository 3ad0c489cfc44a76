// The SMT bounded search for fair paths: an initial lasso whose loop meets
// every propositional justice constraint of the environment's machine.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"

class VamorEnv;

/* Looks for a fair path of each length 0..k in turn and stops at the first
   one found (a problem that is TRUE is a trivial fair path). With `solve`
   false the problems are only dumped, to `dump_template` followed by
   "_bmc_" and the length. Returns 0. */
int DrevBmc_GenSolveFP(VamorEnv* env, DrevEnc_ptr enc, int k, bool solve, const char* dump_template, int format);
/* The same for the one length. */
int DrevBmc_GenSolveFPOnePb(VamorEnv* env, DrevEnc_ptr enc, int length, bool solve, const char* dump_template,
                            int format);
