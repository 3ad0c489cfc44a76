// Defaults of the BE machines for programs that do not link them; the BMC
// package defines the real operations, which take precedence.
#include "core/prop/Prop.h"
#include "core/prop/propEngines.h"
#include "core/prop/propInt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/utils.h"

using namespace prop_int;


__attribute__((weak)) BeFsm* BeFsm_copy(BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) void BeFsm_destroy(BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BeEnc* BeFsm_get_be_encoding(const BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BeFsm* BeFsm_create_from_sexp_fsm(BeEnc*, BoolSexpFsm* fsm) {
  ErrorMgr_report_error(errmgr(SymbTable_get_environment(SexpFsm_get_symb_table(fsm))),
                        "no BE state machines in this program\n");
}

__attribute__((weak)) void BeFsm_apply_synchronous_product(BeFsm*, BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
