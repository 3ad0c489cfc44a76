// The add-ons core: the fixed start-up and shutdown order of the add-on
// packages, and the logic-class check of state machines.
#include "addons/core/addonsCore.h"

#include "addons/absbmc/absBmcPkg.h"
#include "addons/abstraction/abstractionPkg.h"
#include "addons/aig/aigPkg.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/ic3Opt.h"
#include "addons/hrc/hrcLocalizationPkg.h"
#include "addons/korlix/korlix.h"
#include "addons/qe/qePkg.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/Set.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

/* Extension points around the packages: nothing runs there yet. */
void addons_core_init_hook(VamorEnv*) {}
void addons_core_quit_hook(VamorEnv*) {}

bool has(int set, int logic_class) { return (set & logic_class) != 0; }

/* An integer (own class LIA) or real (LRA) variable: refused as mixed when
   only one of the two is accepted per machine and the other was seen;
   accepted (and remembered) with its own class or the unmixed one; else
   its own class is the offender. */
int arithmetic_class(int accepted, int own, bool* seen_own, bool seen_other) {
  if (has(accepted, ADDONS_CORE_LOGIC_LIA_OR_LRA) && seen_other) return ADDONS_CORE_LOGIC_LIA_OR_LRA;
  if (!has(accepted, own | ADDONS_CORE_LOGIC_LIA_OR_LRA)) return own;
  *seen_own = true;
  return ADDONS_CORE_LOGIC_NONE;
}

}  // namespace

void AddonsCore_init(VamorEnv* env) {
  DrevPkg_init(env);
  HrcLocalizationPkg_init(env);
  Korlix_init(env);
  QePkg_init(env);
  Abstraction_init(env);
  AbsBmc_init(env);
  AigPkg_init(env);
  Ic3Opt_init(env);
  addons_core_init_hook(env);
}

// Not the reverse of the start-up: the SMT add-on goes first, so that its
// global encoder is destroyed while the hybrid package's child environments
// and the framework's encoders it sits on still exist.
void AddonsCore_quit(VamorEnv* env) {
  addons_core_quit_hook(env);
  HrcLocalizationPkg_quit(env);
  DrevPkg_quit(env);
  Korlix_quit(env);
  Abstraction_quit(env);
  AbsBmc_quit(env);
  QePkg_quit(env);
  AigPkg_quit(env);
  Ic3Opt_quit(env);
}

const char* AddonsCore_logic_class_name(int logic_class) {
  switch (logic_class) {
    case ADDONS_CORE_LOGIC_BOOL:
      return "Pure Boolean";
    case ADDONS_CORE_LOGIC_LIA:
      return "Linear Integer Arithmetic (LIA)";
    case ADDONS_CORE_LOGIC_LRA:
      return "Linear Real Arithmetic (LRA)";
    case ADDONS_CORE_LOGIC_LIA_OR_LRA:
      return "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)";
    case ADDONS_CORE_LOGIC_BV:
      return "Bit Vector (BV)";
    case ADDONS_CORE_LOGIC_UF:
      return "Uninterpreted Function (UF)";
    case ADDONS_CORE_LOGIC_AR:
      return "Arrays (AR)";
    default:
      return logic_class < 0 || logic_class > ADDONS_CORE_LOGIC_AR ? nullptr : "";
  }
}

int AddonsCore_fsm_unexpected_logic_class(VamorEnv* env, SexpFsm* fsm, int accepted) {
  Set_t tags = SymbTable_get_var_type_tags(SexpFsm_get_symb_table(fsm));
  bool seen_int = false, seen_real = false;
  int result = ADDONS_CORE_LOGIC_NONE;
  int unknown_tag = -1;
  Set_Iterator_t it;
  SET_FOREACH(tags, it) {
    const int tag = NODE_TO_INT(Set_iter_get_member(it));
    switch (tag) {
      case SYMB_TYPE_BOOLEAN:
      case SYMB_TYPE_ENUM:
      case SYMB_TYPE_SET_BOOL:
      case SYMB_TYPE_SET_INT:
      case SYMB_TYPE_SET_SYMB:
      case SYMB_TYPE_SET_INT_SYMB:
        if (!has(accepted, ADDONS_CORE_LOGIC_BOOL)) result = ADDONS_CORE_LOGIC_BOOL;
        break;
      case SYMB_TYPE_INTEGER:
        result = arithmetic_class(accepted, ADDONS_CORE_LOGIC_LIA, &seen_int, seen_real);
        break;
      case SYMB_TYPE_REAL:
      case SYMB_TYPE_CONTINUOUS:
        result = arithmetic_class(accepted, ADDONS_CORE_LOGIC_LRA, &seen_real, seen_int);
        break;
      case SYMB_TYPE_NFUNCTION:
        if (!has(accepted, ADDONS_CORE_LOGIC_UF)) result = ADDONS_CORE_LOGIC_UF;
        break;
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD:
        if (!has(accepted, ADDONS_CORE_LOGIC_BV)) result = ADDONS_CORE_LOGIC_BV;
        break;
      case SYMB_TYPE_WORDARRAY:
      case SYMB_TYPE_INTARRAY:
        if (!has(accepted, ADDONS_CORE_LOGIC_AR)) result = ADDONS_CORE_LOGIC_AR;
        break;
      case SYMB_TYPE_ARRAY:
        // Arrays a..b of T are flattened into their elements by the encoder
        // and no engine takes them as arrays.
        result = ADDONS_CORE_LOGIC_AR;
        break;
      default:
        unknown_tag = tag;
        break;
    }
    if (result != ADDONS_CORE_LOGIC_NONE || unknown_tag >= 0) break;
  }
  Set_release(tags);
  if (unknown_tag >= 0)
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "Unhandled type tag: %d\n", unknown_tag);
  return result;
}

int AddonsCore_check_fsm_logic_classes(VamorEnv* env, SexpFsm* fsm, int accepted) {
  const int found = AddonsCore_fsm_unexpected_logic_class(env, fsm, accepted);
  if (found == ADDONS_CORE_LOGIC_NONE) return 0;
  StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                        "FSM language is not compatible with expected types: found unexpected %s\n",
                        AddonsCore_logic_class_name(found));
  return 1;
}
