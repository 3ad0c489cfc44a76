// The BE state machine of a boolean expression machine.
#include "core/bmc/bmcCheck.h"
#include "core/bmc/bmcConv.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"

// Turns the boolean parts of a sexp state machine into BEs and hands them to a new BE machine. The
// checked justice list is only a stepping stone, freed once BeFsm_create has the BE list converted
// from it.
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* bfsm) {
  VamorEnv* env = enc->environment();
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(bfsm));
  node_ptr fairness = Bmc_Conv_BexpList2BeList(enc, justice);
  be_ptr trans = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_trans(bfsm));
  be_ptr invar = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_invar(bfsm));
  be_ptr init = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_init(bfsm));
  BeFsm_ptr self = BeFsm_create(enc, init, invar, trans, fairness);
  NodeMgr_free_list(NodeMgr_get(env), justice);
  return self;
}
