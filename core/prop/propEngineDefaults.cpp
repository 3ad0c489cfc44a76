// Defaults of the engine entry points for programs that do not link the
// BDD engines or the BE machines: a check reports that its engine is
// missing, so no property is ever left looking checked.  The engines'
// packages define the real entry points, which take precedence.
#include "core/prop/Prop.h"
#include "core/prop/propEngines.h"
#include "core/prop/propInt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/utils.h"

using namespace prop_int;

namespace {

[[noreturn]] void engine_missing(VamorEnv* env, Prop* prop) {
  ErrorMgr_report_error(errmgr(env), "no engine to check %s properties in this program\n",
                        PropType_to_string(Prop_get_type(prop)));
}

}  // namespace

__attribute__((weak)) BddFsm* BddFsm_copy(const BddFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) void BddFsm_destroy(BddFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BeFsm* BeFsm_copy(BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) void BeFsm_destroy(BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BddEnc* BddFsm_get_bdd_encoding(const BddFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BeEnc* BeFsm_get_be_encoding(const BeFsm*) { UTILS_UNREACHABLE(kPropSource); }
__attribute__((weak)) BeFsm* BeFsm_create_from_sexp_fsm(BeEnc*, BoolSexpFsm* fsm) {
  ErrorMgr_report_error(errmgr(SymbTable_get_environment(SexpFsm_get_symb_table(fsm))),
                        "no BE state machines in this program\n");
}

__attribute__((weak)) void Mc_check_ctl_property(VamorEnv* env, Prop* p) { engine_missing(env, p); }
__attribute__((weak)) void Mc_check_ag_only_property(VamorEnv* env, Prop* p) { engine_missing(env, p); }
__attribute__((weak)) void Mc_check_invariant_property(VamorEnv* env, Prop* p) { engine_missing(env, p); }
__attribute__((weak)) void Mc_check_compute_property(VamorEnv* env, Prop* p) { engine_missing(env, p); }
__attribute__((weak)) void Ltl_check_ltl_property(VamorEnv* env, Prop* p) { engine_missing(env, p); }
