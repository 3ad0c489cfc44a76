// LTL tableaux for bounded model checking: a BE satisfiable exactly when a
// path of length k, without a loop or looping from state k back to state
// l, satisfies the formula (negated by the caller, in negation normal
// form). The future tableau evaluates pure-future formulae position by
// position on the lasso; the past tableau (PLTL) also handles Y, Z, H, O,
// S and T by unrolling the loop as often as the formula's past depth needs.
#ifndef CORE_BMC_BMC_TABLEAU_H
#define CORE_BMC_BMC_TABLEAU_H

#include "core/be/be.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

class BeEnc;

be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm* fsm, node_ptr wff, int k, int l);
be_ptr Bmc_Tableau_GetNoLoop(const BeFsm* fsm, node_ptr wff, int k);
be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm* fsm, node_ptr wff, int k, int l);
be_ptr Bmc_Tableau_GetAllLoops(const BeFsm* fsm, node_ptr wff, int k);
be_ptr Bmc_Tableau_GetAllLoopsFrom(const BeFsm* fsm, node_ptr wff, int k, int first_loopback);
be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm* fsm, node_ptr wff, int k);
be_ptr Bmc_Tableau_GetLoopCondition(BeEnc* enc, int k, int l);
bool Bmc_Tableau_is_pure_future(node_ptr wff);
hash_ptr Bmc_Tableau_get_handled_hash(BeEnc* enc, const char* name);

be_ptr BmcInt_Tableau_GetAtTime(BeEnc* enc, node_ptr wff, int time, int k, int l);
be_ptr Bmc_TableauPLTL_GetTableau(BeEnc* enc, node_ptr wff, int k, int l);
/* A Boolean variable (negated or not) at time t of bound k; an input has
   no value at the last step (false). Anything but a declared Boolean
   variable is an internal error. */
be_ptr Bmc_Tableau_literal(BeEnc* enc, node_ptr name, int t, int k, bool negated);
/* The number of past operators on the deepest path of the formula. */
int Bmc_Tableau_past_depth(node_ptr wff);

#endif
