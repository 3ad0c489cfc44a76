// The BE state machine unrolled into paths: initial states, invariants and
// transitions at given times, the fairness condition of a looping path,
// and the LTL and invariant problems built on them.
#ifndef CORE_BMC_BMC_MODEL_H
#define CORE_BMC_BMC_MODEL_H

#include "core/be/be.h"
#include "core/fsm/be/BeFsm.h"

be_ptr Bmc_Model_GetInit0(const BeFsm* fsm);
be_ptr Bmc_Model_GetInitAtTime(const BeFsm* fsm, int time);
be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int time);
be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int time);
be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k);
be_ptr Bmc_Model_GetPathNoInit(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetPathWithInit(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetUnrollingStep(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l);
be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm* fsm, be_ptr invar, int k);

be_ptr Bmc_Gen_LtlProblem(const BeFsm* fsm, node_ptr ltl_wff, int k, int l);
be_ptr Bmc_Gen_InvarBaseStep(const BeFsm* fsm, node_ptr wff);
be_ptr Bmc_Gen_InvarInductStep(const BeFsm* fsm, node_ptr wff);
be_ptr Bmc_Gen_InvarProblem(const BeFsm* fsm, node_ptr wff);

#endif
