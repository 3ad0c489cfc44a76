// The fairness filter of BMC: only propositional justice constraints can be
// unrolled.
#ifndef CORE_BMC_BMC_CHECK_H
#define CORE_BMC_BMC_CHECK_H

#include "core/node/node.h"

class VamorEnv;

/* A new cons list of the propositional formulae of the list, in order;
   the others are dropped with a warning (above verbose level 0) naming
   their indexes. Every formula is examined, however long the list. */
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(VamorEnv* env, node_ptr list);

#endif
