// Cones of influence of properties: the cone of a property, the machines
// over it, and the machine a property is checked with.
#include <cstdio>
#include <string>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/prop/propEngines.h"
#include "core/prop/propInt.h"

using namespace prop_int;

namespace {

struct EnvParts {
  SymbTable* st;
  FlatHierarchy* fh;
  FsmBuilder_ptr builder;
};

EnvParts env_parts(VamorEnv* env) {
  return {static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)),
          static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY)),
          static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER))};
}

void log_coi(VamorEnv* env) {
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Using cone of influence\n");
}

void log_reuse(VamorEnv* env) {
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Using previously built model for COI...\n");
}

}  // namespace

std::string prop_coi_layer_name(int index) {
  // Any index gives a whole name: the text is sized to the number.
  const int n = std::snprintf(nullptr, 0, "%s_%03d", "determ", index);
  std::string name(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(name.data(), name.size(), "%s_%03d", "determ", index);
  name.resize(static_cast<size_t>(n));
  return name;
}

namespace {

// The variables that a constraint other than an assignment restricts (an
// INIT, INVAR or TRANS over them). Such a constraint can leave no initial
// state, or states without a successor, and so cut the runs of every
// variable whatever it mentions: a machine reduced to a cone without it had
// runs the model has not (with INVAR b & !b over a b of its own, a model
// without states, an invariant over another variable came out false with a
// trace of the reduced machine). The cone of a property takes them in; an
// assignment's values are checked against the variable's range instead.
Set_t constrained_variables(SymbTable* st, FlatHierarchy* hierarchy) {
  NodeMgr_ptr nodes = NodeMgr_get(SymbTable_get_environment(st));
  Set_t result = Set_make_empty();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_VARS) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    for (node_ptr form : {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)})
      if (FlatHierarchy_lookup_constrains(hierarchy, form) != nullptr) {
        result = Set_add_member(result, v);
        break;
      }
  }
  return result;
}

}  // namespace

Set_t Prop_compute_cone_of_influence(Prop_ptr self, FlatHierarchy* hierarchy, SymbTable* st) {
  Set_t deps = Compile_get_formulae_dependencies(st, Prop_get_expr_core_for_coi(self),
                                                 FlatHierarchy_get_justice(hierarchy),
                                                 FlatHierarchy_get_compassion(hierarchy));
  Set_t constrained = constrained_variables(st, hierarchy);
  deps = Set_union(deps, constrained);
  Set_release(constrained);
  Set_t cone = Compile_compute_cone(st, hierarchy, deps);
  Set_release(deps);
  return cone;
}

// The scalar machine of the property's cone, rebuilt at every call.
void prop_set_coi_scalar_sexp_fsm(VamorEnv* env, Prop_ptr self) {
  EnvParts e = env_parts(env);
  Set_t cone = Prop_compute_cone_of_influence(self, e.fh, e.st);
  log_coi(env);
  SexpFsm* fsm = FsmBuilder_create_scalar_sexp_fsm(e.builder, e.fh, cone);
  Prop_set_cone(self, cone);
  prop_set_scalar_sexp_fsm_aux(self, fsm, false);
}

void prop_set_coi_bdd_fsm(VamorEnv* env, Prop_ptr self) {
  const bool had_scalar = Prop_get_scalar_sexp_fsm(self) != nullptr;
  const bool had_bdd = Prop_get_bdd_fsm(self) != nullptr;
  if (!had_scalar) prop_set_coi_scalar_sexp_fsm(env, self);
  if (!had_bdd) {
    EnvParts e = env_parts(env);
    auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    BddFsm* fsm = FsmBuilder_create_bdd_fsm(e.builder, enc, Prop_get_scalar_sexp_fsm(self),
                                            get_partition_method(opts(env)));
    prop_set_bdd_fsm_aux(self, fsm, false);
  }
  if (had_scalar && had_bdd) log_reuse(env);
}

SexpFsm* Prop_get_sexp_fsm_for_check(VamorEnv* env, Prop_ptr self) {
  if (opt_cone_of_influence(opts(env))) prop_set_coi_scalar_sexp_fsm(env, self);
  if (Prop_get_scalar_sexp_fsm(self) == nullptr) Prop_set_environment_fsms(env, self);
  return Prop_get_scalar_sexp_fsm(self);
}

BddFsm* Prop_get_bdd_fsm_for_check(VamorEnv* env, Prop_ptr self) {
  if (opt_cone_of_influence(opts(env))) prop_set_coi_bdd_fsm(env, self);
  if (Prop_get_bdd_fsm(self) == nullptr) Prop_set_environment_fsms(env, self);
  return Prop_get_bdd_fsm(self);
}

BeFsm* Prop_get_be_fsm_for_check(VamorEnv* env, Prop_ptr self) {
  if (opt_cone_of_influence(opts(env))) Prop_apply_coi_for_bmc(env, self);
  if (Prop_get_be_fsm(self) == nullptr) Prop_set_environment_fsms(env, self);
  return Prop_get_be_fsm(self);
}

void Prop_apply_coi_for_bmc(VamorEnv* env, Prop_ptr self) {
  auto* be_enc = static_cast<BeEnc*>(VamorEnv_get_value(env, ENV_BE_ENCODER));
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  if (Prop_get_bool_sexp_fsm(self) == nullptr) {
    EnvParts e = env_parts(env);
    Set_t cone = Prop_compute_cone_of_influence(self, e.fh, e.st);
    log_coi(env);
    const std::string name = prop_coi_layer_name(Prop_get_index(self));
    SymbLayer* layer = SymbTable_create_layer(e.st, name.c_str(), INSERT_LOW);
    BoolSexpFsm* bool_fsm = FsmBuilder_create_boolean_sexp_fsm(e.builder, e.fh, cone, bdd_enc, layer);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(be_enc), name.c_str());
    BaseEnc_commit_layer(be_enc, name.c_str());
    BaseEnc_commit_layer(bdd_enc, name.c_str());
    Prop_set_cone(self, cone);
    prop_set_bool_sexp_fsm_aux(self, bool_fsm, false);
    prop_set_be_fsm_aux(self, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm), false);
  } else if (Prop_get_be_fsm(self) == nullptr) {
    if (verbose_gt(env, 0)) Logger_log(logger(env), "BeFsm was found unexpectedly to be constructed\n");
    prop_set_be_fsm_aux(self, BeFsm_create_from_sexp_fsm(be_enc, Prop_get_bool_sexp_fsm(self)), false);
  } else {
    log_reuse(env);
  }
}

void Prop_destroy_coi_for_bmc(Prop_ptr self) {
  VamorEnv* env = self->environment();
  const std::string name = prop_coi_layer_name(Prop_get_index(self));
  BeEnc* be_enc = BeFsm_get_be_encoding(Prop_get_be_fsm(self));
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  BaseEnc_remove_layer(be_enc, name.c_str());
  BaseEnc_remove_layer(bdd_enc, name.c_str());
  BaseEnc_remove_layer(BoolEncClient_get_bool_enc(be_enc), name.c_str());
  SymbTable* st = BaseEnc_get_symb_table(be_enc);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
}
