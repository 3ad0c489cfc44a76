// Flag variables.
#include "addons/korlix/utils/korlixFlagsUtils.h"

#include <string>
#include <vector>

#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

// Declares a fresh Boolean variable in a layer and returns its name. The name is chosen first,
// through a view of the symbol table, and then declared under the kind asked for, so the next call
// with the same base gets another name. At a verbose level above 1 the declaration is also logged.
node_ptr kor_lix_flags_utils_declare_flag_with_name(SymbTable* st, SymbLayer* layer, const char* base, int kind) {
  VamorEnv* env = SymbTable_get_environment(st);
  // Checked up front because the last branch below would take any other number for a state
  // variable.
  if (kind != 137 && kind != 138 && kind != 139)
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "kor_lix_flags_utils_declare_flag_with_name: %d is not a correct variable type (i.e. VAR, "
                            "FROZEN_VAR or IVAR\n.",
                            kind);
  KorlixSymbTableView view(st);
  const std::vector<std::string> layers{SymbLayer_get_name(layer)};
  // The null context gives a name without a process prefix. If flag and flag1 are taken, the
  // result is flag2.
  node_ptr name = kor_lix_utils_fresh_name(env, view, &layers, nullptr, base);
  SymbType* type = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
  const char* as;
  if (kind == 138) {
    SymbLayer_declare_frozen_var(layer, name, type);
    as = " as frozen variable\n";
  } else if (kind == 139) {
    SymbLayer_declare_input_var(layer, name, type);
    as = " as input variable variable\n";
  } else {
    SymbLayer_declare_state_var(layer, name, type);
    as = " as state variable\n";
  }
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // The option is read only after checking that it is registered.
  if (OptsHandler_is_option_registered(opts, "verbose_level") && OptsHandler_get_int_option_value(opts, "verbose_level") > 1) {
    auto* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
    Logger_nlog(logger, MasterPrinter_get_wff(env), "kor_lix_flags_utils: Declared new flag: %N", name);
    Logger_log(logger, "%s", as);
  }
  return name;
}
