// The structural abstraction engine needs the structural quantifier
// elimination, which this build lacks: it is refused with a user error
// rather than replaced by another engine.
#include "addons/abstraction/absStructural.h"

#include "addons/abstraction/absCommon.h"

BddFsm* Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(VamorEnv* concrete_env, VamorEnv*, BiMap_ptr,
                                                              NodeList_ptr, SexpFsm*, StructuralOptions) {
  ErrorMgr_report_error(abstraction::errors(concrete_env),
                        "The structural abstraction engine is not available in this build\n");
}
