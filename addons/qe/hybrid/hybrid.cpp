// The hybrid quantifier-elimination engine over one BDD.
#include "addons/qe/hybrid/hybrid.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/drevlin/enc/DrevBoolSolverEnc.h"
#include "addons/qe/hybrid/hybridBA.h"
#include "addons/qe/qe.h"
#include "addons/qe/structural/bddArray.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compile.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/BiMap.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"

namespace {

// Projects a formula on the kept variables by giving Boolean variables to the atoms BDDs cannot
// encode and searching the resulting BDDs together with an SMT solver. Qe_Hybrid_project refuses
// unsuitable kept variables, normalises and abstracts the formula, commits the new layer and
// starts the search on one BDD or, through project_partitioned, on an array of them. The callbacks
// share one HybridQeContext: abstract_atom fills its atom_map, and callbacks such as is_concrete
// and to_literal read it to recognise abstraction variables and get back to their atoms. The
// abstraction therefore has to be complete before a search begins.
struct HybridQeContext {
  VamorEnv* env;
  Set_t keep_set;
  hash_ptr booleanizable_memo;
  DrevBoolSolverEnc* encoder;
  BiMap_ptr atom_map;
  SymbLayer_ptr layer;
};

SymbTable_ptr symb_table(VamorEnv* env) { return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* An atom BDDs can encode stays; any other gets the variable of its
   normal form, one per distinct normal form. */
node_ptr abstract_atom(node_ptr atom, void* data) {
  auto* ctx = static_cast<HybridQeContext*>(data);
  SymbTable_ptr st = symb_table(ctx->env);
  if (Compile_is_expr_booleanizable(st, atom, false, ctx->booleanizable_memo)) return atom;
  // A kept variable inside an abstracted atom would be quantified with the
  // atom's variable: the result would lose it. Refuse it.
  Set_t vars = Qe_get_variables(ctx->env, atom);
  node_ptr inside = nullptr;
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it) && inside == nullptr; it = Set_iter_next(it))
    if (Set_is_member(ctx->keep_set, Set_iter_get_member(it))) inside = Set_iter_get_member(it);
  // The set is released before the refusal, which may leave the function.
  Set_release(vars);
  if (inside != nullptr)
    qe_refuse_kept_variable(ctx->env, inside, "qe.engine \"hybrid\"", "variables outside theory atoms", "\"drev\"");
  // The map is keyed by normal form, so two spellings of an atom with the same normal form share
  // one variable and cannot take different values in the BDD.
  node_ptr normal = DrevEnc_normalize_expr(ctx->encoder, atom);
  if (node_ptr var = BiMap_get(ctx->atom_map, normal)) return var;
  char name[64];
  // The size of the map serves as the counter. It grows by one with each new atom, so the first
  // variable is __qehybrid_a0000000000 and the second __qehybrid_a0000000001. The 12 characters of
  // the prefix and 10 digits fit well within the 64 bytes.
  std::snprintf(name, sizeof name, "%s%010d", QE_HYBRID_VAR_PREFIX, BiMap_size(ctx->atom_map));
  node_ptr var = Compile_ConcatContexts(ctx->env, nullptr, node_env_find_atom(ctx->env, name));
  // The layer and the map must get the same normalised node, because the searches later look the
  // variable up in the map by its node.
  var = MasterNormalizer_normalize_node(static_cast<MasterNormalizer*>(VamorEnv_get_value(ctx->env, ENV_NODE_NORMALIZER)), var);
  SymbLayer_declare_state_var(ctx->layer, var, SymbTablePkg_get_boolean_type(ctx->env));
  BiMap_put(ctx->atom_map, normal, var);
  return var;
}

/* The bits of a kept variable of finite range are kept with it. */
bool is_kept(node_ptr var, void* data) {
  Set_t keep = static_cast<HybridQeContext*>(data)->keep_set;
  // The set names whole variables, but the BDD may branch on single bits: with x kept, BIT(x, 0)
  // is found through its car.
  if (Set_is_member(keep, var)) return true;
  return node_get_type(var) == BIT && Set_is_member(keep, car(var));
}

bool is_concrete(node_ptr var, void* data) {
  auto* ctx = static_cast<HybridQeContext*>(data);
  // The map holds abstraction variables without next, so for next(v) the layer that declares v
  // decides instead.
  if (node_get_type(var) == NEXT)
    return SymbTable_get_var_layer(symb_table(ctx->env), car(var)) != ctx->layer;
  return !BiMap_codomain_contains(ctx->atom_map, var);
}

// The way back from abstract_atom: gives the normal form stored for the variable. Meant for
// abstraction variables, as other nodes have no entry in the map.
node_ptr to_literal(node_ptr var, void* data) {
  return BiMap_inverse_get(static_cast<HybridQeContext*>(data)->atom_map, var);
}

/* With backjumping every variable is assumed: an abstraction variable as
   its atom, any other as itself. */
node_ptr to_term_literal(node_ptr var, void* data) {
  auto* ctx = static_cast<HybridQeContext*>(data);
  // next(v) is not looked up in the map and comes back unchanged, as a concrete variable does.
  if (node_get_type(var) != NEXT && BiMap_codomain_contains(ctx->atom_map, var))
    return BiMap_inverse_get(ctx->atom_map, var);
  return var;
}

/* The concretisation's leaf: an abstraction variable becomes its atom. */
node_ptr concrete_leaf(node_ptr leaf, void* data) {
  auto* ctx = static_cast<HybridQeContext*>(data);
  // The leaves include atoms that abstract_atom left alone; they are not in the codomain and pass
  // through unchanged.
  return BiMap_codomain_contains(ctx->atom_map, leaf) ? BiMap_inverse_get(ctx->atom_map, leaf) : leaf;
}

// Makes the atoms known to the solver without asserting them, since their truth is for the search
// to assume. abstract_atom must have filled the map by now; an empty map adds nothing.
void add_atoms_to_solver(HybridQeContext& ctx) {
  NodeList_ptr atoms = BiMap_get_domain(ctx.atom_map);
  ListIter_ptr it;
  NODE_LIST_FOREACH(atoms, it) {
    drev_bool_solver_add_term(DrevBoolSolverEnc_get_bool_solver(ctx.encoder),
                              DrevBoolSolverEnc_expr_to_term(ctx.encoder, NodeList_elem_at(atoms, it)));
  }
}

/* The partitioned searches, over the conjuncts of the abstraction. */
bdd_handle project_partitioned(const QeHybridOptions& opts, HybridQeContext& ctx, BddEnc* bdd_enc, ExprMgr* exprs,
                               SymbTable_ptr st, node_ptr abstracted) {
  BddArray_ptr array = BddArray_from_expr(bdd_enc, abstracted);
  if (opts.threshold_enabled) {
    // Clustering yields a new array, so the first one is destroyed here. `owner` is set up only
    // afterwards and frees whichever array is left once the search has returned.
    BddArray_ptr clustered = BddArray_cluster(array, opts.threshold_value);
    BddArray_destroy(array);
    array = clustered;
  }
  struct Owner {
    BddArray_ptr a;
    ~Owner() { BddArray_destroy(a); }
  } owner{array};
  if (!opts.backjumping) {
    add_atoms_to_solver(ctx);
    return Qe_Hybrid_project_bdd_array(array, bdd_enc, ctx.encoder, is_kept, is_concrete, to_literal, opts.dagostino,
                                       &ctx);
  }
  // Undoes the abstraction within the same managers, which serve as source and destination. If a0
  // stands for x <= y, the abstraction a0 & b is asserted as (x <= y) & b, so the solver holds the
  // whole formula and not just its atoms.
  node_ptr concrete = HybridBA_concretize_formula(abstracted, exprs, st, exprs, st, concrete_leaf, &ctx);
  drev_bool_solver_assert(DrevBoolSolverEnc_get_bool_solver(ctx.encoder),
                          DrevBoolSolverEnc_expr_to_term(ctx.encoder, concrete));
  return Qe_Hybrid_project_bdd_array_backjumping(array, bdd_enc, ctx.encoder, is_kept, is_concrete, to_term_literal,
                                                 opts.dagostino, &ctx);
}

/* Abstraction variables are always quantified: a kept variable that BDDs
   cannot encode (a real, an unbounded integer) would lose its atoms, and
   the result would be wrong. Refuse it. */
void refuse_unencodable_keep_set(VamorEnv* env, Set_t keep_set, hash_ptr memo) {
  SymbTable_ptr st = symb_table(env);
  for (Set_Iterator_t it = Set_get_first(keep_set); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    if (!Compile_is_expr_booleanizable(st, v, false, memo))
      qe_refuse_kept_variable(env, v, "qe.engine \"hybrid\"", "variables of finite range", "\"drev\"");
  }
}

}  // namespace

bdd_handle Qe_Hybrid_project(QeHybridOptions opts, VamorEnv* env, Set_t keep_set, node_ptr formula) {
  SymbTable_ptr st = symb_table(env);
  {
    hash_ptr memo = new_assoc();
    struct Free {
      hash_ptr m;
      ~Free() { free_assoc(m); }
    } release{memo};
    // Done ahead of the layer and the encoder, so a refusal has only this memo to free. The
    // context gets a separate memo below.
    refuse_unencodable_keep_set(env, keep_set, memo);
  }
  auto* exprs = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  auto* bool_enc = static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  if (bdd_enc == nullptr || bool_enc == nullptr)
    ErrorMgr_report_error(errmgr(env), "Quantifier elimination needs the BDD encoding of the variables\n");
  DdManager* dd = BddEnc_get_dd_manager(bdd_enc);
  // The context holds what the call creates, namely the memo, the encoder, the map and the layer,
  // and `cleanup` takes charge of them right after. The kept set remains the caller's.
  HybridQeContext ctx{env, keep_set, new_assoc(), DrevBoolSolverEnc_create(bdd_enc, false), BiMap_create(),
                      SymbTable_create_layer(st, QE_HYBRID_LAYER_NAME, 3)};
  // released on every way out, errors of the solver included
  struct Cleanup {
    HybridQeContext& c;
    BaseEnc* bool_enc;
    BddEnc* bdd_enc;
    bool committed = false;
    ~Cleanup() {
      // Users go before what they use: the SMT encoder first, then the layer leaves the BDD and
      // Boolean encoders, in the reverse order of its commitment, and only then the symbol table.
      DrevBoolSolverEnc_destroy(c.encoder);
      // When the abstraction fails, the layer is in neither encoder yet and must not be removed
      // from them.
      if (committed) {
        BaseEnc_remove_layer(bdd_enc, QE_HYBRID_LAYER_NAME);
        BaseEnc_remove_layer(bool_enc, QE_HYBRID_LAYER_NAME);
      }
      SymbTable_remove_layer(symb_table(c.env), c.layer);
      BiMap_destroy(c.atom_map);
      free_assoc(c.booleanizable_memo);
    }
  } cleanup{ctx, bool_enc, bdd_enc};
  Qe_commit_layers(env, DrevEnc_as_base_enc(ctx.encoder));
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  node_ptr normal = PredicateNormaliser_normalise_expr(normaliser, formula);
  PredicateNormaliser_destroy(normaliser);
  // abstract_atom declares its variables in the layer during this walk. The layer is committed
  // after it, because a variable declared later would have no encoding when the BDDs are built.
  node_ptr abstracted = HybridBA_abstract_formula(normal, exprs, st, exprs, st, abstract_atom, &ctx);
  BaseEnc_commit_layer(bool_enc, QE_HYBRID_LAYER_NAME);
  BaseEnc_commit_layer(bdd_enc, QE_HYBRID_LAYER_NAME);
  cleanup.committed = true;
  // The search finishes before `cleanup` runs, so the solver, the map and the layer are still
  // there for the callbacks.
  if (opts.partitioning) return project_partitioned(opts, ctx, bdd_enc, exprs, st, abstracted);
  bdd_handle f = BddEnc_expr_to_bdd(bdd_enc, abstracted, nullptr);
  add_atoms_to_solver(ctx);
  bdd_handle result = Qe_Hybrid_project_bdd(f, bdd_enc, ctx.encoder, is_kept, is_concrete, to_literal, &ctx);
  // The abstraction's BDD and the result are separate references: the first is given up here, the
  // second passes to the caller.
  bdd_free(dd, f);
  return result;
}
