// The SMT quantifier-elimination engine: the solver's own existential
// elimination ("fm", "lw") or the enumeration of the models projected on the
// kept variables ("allsmt").
#pragma once

#include <cstdio>

#include "addons/qe/qeOptions.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class DrevEnc;
class VamorEnv;

#define QE_DREV_CUBES_TIMER "qe_drev_mtimer_cubes"

void Qe_Drev_init_timers(VamorEnv* env);
void Qe_Drev_quit_timers(VamorEnv* env);
void Qe_Drev_print_timers(VamorEnv* env, FILE* file);

/* `formula` is a QE_EXISTS node; the result is quantifier-free. */
node_ptr Qe_Drev_quantifier_elimination(QeDrevOptions opts, VamorEnv* env, node_ptr formula);
/* The projection of `formula` on `keep_set` as a BDD of the environment's
   BDD encoder; the caller owns one reference. */
bdd_handle Qe_Drev_allsmt(QeDrevOptions opts, VamorEnv* env, Set_t keep_set, node_ptr formula);

/* The disjunction of the models of the formulas asserted in `encoder`,
   projected on the (Boolean) variables of `keep_set`: for untimed and for
   timed formulas. */
node_ptr Qe_Drev_project_models(DrevEnc* encoder, Set_t keep_set);
node_ptr Qe_Drev_project_models_timed(DrevEnc* encoder, Set_t keep_set);
