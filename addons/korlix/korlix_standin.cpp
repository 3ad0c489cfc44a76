// Minimal definitions of the packages the hybrid add-on starts but that
// other parts of the program provide (the verification sub-packages, the
// add-on core of the SMT add-on, the framework's trace commands, the
// untiming translator, and the framework's expression state machines and
// property database). They are weak: the real packages' own
// definitions take precedence once they are linked.
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/utils/VamorEnv.h"

#define KORLIX_WEAK __attribute__((weak))

/* The verification sub-packages only mark that they started. */
KORLIX_WEAK void KorlixBmc_init(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_bmc_init", true); }
KORLIX_WEAK void KorlixBmc_quit(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_bmc_init", false); }
KORLIX_WEAK void KorlixBmc_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixBmc_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixLtl_init(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_ltl_init", true); }
KORLIX_WEAK void KorlixLtl_quit(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_ltl_init", false); }
KORLIX_WEAK void KorlixLtl_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixLtl_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixScenario_init(VamorEnv* env) {
  VamorEnv_set_flag(env, "env_korlix_is_scen_init", true);
}
KORLIX_WEAK void KorlixScenario_quit(VamorEnv* env) {
  VamorEnv_set_flag(env, "env_korlix_is_scen_init", false);
}
KORLIX_WEAK void KorlixScenario_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixScenario_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_init(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_quit(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_remove_commands(VamorEnv*) {}

/* The add-on core starts the SMT add-on and the others around the hybrid
   package; until it is linked, only the hybrid package starts. */
KORLIX_WEAK void AddonsCore_init(VamorEnv* env) { Korlix_init(env); }
KORLIX_WEAK void AddonsCore_quit(VamorEnv* env) { Korlix_quit(env); }

KORLIX_WEAK void Trace_add_commands(VamorEnv*) {}


/* The SMT add-on normalises expressions through its solver; without it no
   answer is given rather than a guessed one. */
#include "addons/korlix/utils/korlix_drev_services.h"
#include "core/utils/utils.h"

KORLIX_WEAK node_ptr DrevEnc_normalize_expr(DrevEnc*, node_ptr) {
  UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", "DrevEnc_normalize_expr");
}

/* The untiming translator belongs to the hybrid-to-discrete translation. */
#include "addons/korlix/translate/korlixTranslate.h"
KORLIX_WEAK KorlixTranslateBase* KorlixHyb2Disc_create(VamorEnv*, VamorEnv*, KorlixHybridNetwork*, const void*) {
  return nullptr;
}

/* Expression state machines and properties: until the framework's own are
   linked, a machine is a copy of its hierarchy and variables, and a
   property database a list of (formula, type, name, status, trace). */
#include <vector>

#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/node/NodePkg.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {
struct StandinFsm {
  FlatHierarchy* hierarchy;
  Set_t vars;
};
StandinFsm* fsm_of(const SexpFsm* f) { return reinterpret_cast<StandinFsm*>(const_cast<SexpFsm*>(f)); }
node_ptr conjunction(FlatHierarchy* fh, node_ptr c) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(FlatHierarchy_get_env(fh), ENV_EXPR_MANAGER));
  node_ptr result = ExprMgr_true(em);
  for (node_ptr i : korlix_tree_leaves(c)) result = ExprMgr_and(em, result, i);
  return result;
}

struct StandinProp {
  node_ptr expr;
  int type;
  node_ptr name = nullptr;
  int status = 0;
  int trace = 0;
};
struct StandinPropDb {
  std::vector<StandinProp*> props;
  ~StandinPropDb() {
    for (StandinProp* p : props) delete p;
  }
};
const char* const STANDIN_DB = "korlix_standin_prop_db";
StandinPropDb* db_of(VamorEnv* env) {
  if (!VamorEnv_has_value(env, STANDIN_DB)) VamorEnv_set_value(env, STANDIN_DB, new StandinPropDb());
  return static_cast<StandinPropDb*>(VamorEnv_get_value(env, STANDIN_DB));
}
StandinProp* prop_of(const Prop* p) { return reinterpret_cast<StandinProp*>(const_cast<Prop*>(p)); }
}  // namespace

KORLIX_WEAK SexpFsm* SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars) {
  return reinterpret_cast<SexpFsm*>(new StandinFsm{FlatHierarchy_copy(hierarchy), Set_copy(vars)});
}
KORLIX_WEAK void SexpFsm_destroy(SexpFsm* self) {
  StandinFsm* f = fsm_of(self);
  FlatHierarchy_destroy(f->hierarchy);
  Set_release(f->vars);
  delete f;
}
KORLIX_WEAK SymbTable* SexpFsm_get_symb_table(const SexpFsm* self) {
  return FlatHierarchy_get_symb_table(fsm_of(self)->hierarchy);
}
KORLIX_WEAK FlatHierarchy* SexpFsm_get_hierarchy(const SexpFsm* self) { return fsm_of(self)->hierarchy; }
KORLIX_WEAK Set_t SexpFsm_get_vars(const SexpFsm* self) { return fsm_of(self)->vars; }
KORLIX_WEAK node_ptr SexpFsm_get_init(const SexpFsm* self) {
  return conjunction(fsm_of(self)->hierarchy, FlatHierarchy_get_init(fsm_of(self)->hierarchy));
}
KORLIX_WEAK node_ptr SexpFsm_get_invar(const SexpFsm* self) {
  return conjunction(fsm_of(self)->hierarchy, FlatHierarchy_get_invar(fsm_of(self)->hierarchy));
}
KORLIX_WEAK node_ptr SexpFsm_get_trans(const SexpFsm* self) {
  return conjunction(fsm_of(self)->hierarchy, FlatHierarchy_get_trans(fsm_of(self)->hierarchy));
}
KORLIX_WEAK void SexpFsm_apply_synchronous_product(SexpFsm* self, const SexpFsm* other) {
  StandinFsm* f = fsm_of(self);
  FlatHierarchy_mergeinto(f->hierarchy, fsm_of(other)->hierarchy);
  f->vars = Set_union(f->vars, fsm_of(other)->vars);
}

KORLIX_WEAK int korlix_prop_db_size(VamorEnv* env) { return static_cast<int>(db_of(env)->props.size()); }
KORLIX_WEAK Prop* korlix_prop_db_get(VamorEnv* env, int index) {
  return reinterpret_cast<Prop*>(db_of(env)->props.at(static_cast<size_t>(index)));
}
KORLIX_WEAK int korlix_prop_db_add(VamorEnv* env, Prop* prop) {
  db_of(env)->props.push_back(prop_of(prop));
  return static_cast<int>(db_of(env)->props.size()) - 1;
}
KORLIX_WEAK Prop* korlix_prop_create(VamorEnv*, node_ptr formula, int type) {
  return reinterpret_cast<Prop*>(new StandinProp{formula, type});
}
KORLIX_WEAK int korlix_prop_db_create_and_add(VamorEnv* env, SymbTable*, node_ptr formula, int type) {
  return korlix_prop_db_add(env, korlix_prop_create(env, formula, type));
}
KORLIX_WEAK int korlix_prop_db_name_index(VamorEnv* env, node_ptr name) {
  const auto& props = db_of(env)->props;
  for (size_t i = 0; i < props.size(); ++i)
    if (props[i]->name == name) return static_cast<int>(i);
  return -1;
}
KORLIX_WEAK node_ptr korlix_prop_get_expr(const Prop* prop) { return prop_of(prop)->expr; }
KORLIX_WEAK int korlix_prop_get_type(const Prop* prop) { return prop_of(prop)->type; }
KORLIX_WEAK node_ptr korlix_prop_get_name(const Prop* prop) { return prop_of(prop)->name; }
KORLIX_WEAK void korlix_prop_set_name(Prop* prop, node_ptr name) { prop_of(prop)->name = name; }
KORLIX_WEAK int korlix_prop_get_status(const Prop* prop) { return prop_of(prop)->status; }
KORLIX_WEAK void korlix_prop_set_status(Prop* prop, int status) { prop_of(prop)->status = status; }
KORLIX_WEAK int korlix_prop_get_trace(const Prop* prop) { return prop_of(prop)->trace; }
KORLIX_WEAK void korlix_prop_set_trace(Prop* prop, int trace) { prop_of(prop)->trace = trace; }
