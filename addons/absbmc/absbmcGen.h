// The formulas of an abstract path of length k (none of them asserts
// anything). Times: 2s is the concrete state reached after s abstract steps,
// 2s+1 a state that agrees with it on every predicate and mirror (the jump),
// from which the next concrete transition leaves; 2k+1 must violate the
// property. The encoder gives the Boolean encoding's masks and the symbol
// table.
#pragma once

#include "core/node/node.h"

class AbsBmcAbstraction;
class DrevEnc;
class SexpFsm;

/* (INVAR & TRANS)(2s-1) & INVAR(2s), with the variables' masks. */
node_ptr Drev_AbsBmc_Gen_Trans_At_Step(DrevEnc* enc, SexpFsm* fsm, int s);
/* INVAR(2s+1) & e(2s+1). */
node_ptr Drev_AbsBmc_Gen_Prop_At_Step(DrevEnc* enc, SexpFsm* fsm, node_ptr e, int s);
/* The state variables of M equal at times a and b; TRUE when there are none. */
node_ptr drev_bmc_loop_condition(DrevEnc* enc, SexpFsm* fsm, int a, int b);
/* drev_bmc_loop_condition (2s, 2s+1): the jump of step s is no jump. */
node_ptr Drev_AbsBmc_Gen_Concrete_Eq_At_Step(DrevEnc* enc, SexpFsm* fsm, int s);
/* p(a) <-> p(b) for every predicate up to the abstraction's step, and
   m(a) = m(b) for every mirror. */
node_ptr Drev_AbsBmc_Gen_EqAbs(DrevEnc* enc, const AbsBmcAbstraction* abs, int a, int b);
/* The same from the predicates of refinement step r on. */
node_ptr Drev_AbsBmc_Gen_EqAbs_From_Ref_Count(DrevEnc* enc, const AbsBmcAbstraction* abs, int a, int b, int r);
/* e(a) <-> e(b). */
node_ptr Drev_AbsBmc_Gen_Pred_Eq(DrevEnc* enc, node_ptr e, int a, int b);
/* The abstract states 0, 2, ..., 2k pairwise different. */
node_ptr Drev_AbsBmc_Gen_Simple_Path(DrevEnc* enc, const AbsBmcAbstraction* abs, int k);
