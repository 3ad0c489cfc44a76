// The BDD engine: in the concrete environment, the model's clusters are
// conjoined with the predicate definitions p <-> v' (v' the predicate's
// abstract variable declared there for the call), and every concrete
// variable that is not a mirror, current and next, is quantified as soon
// as no later cluster mentions it. Only the images are built whole.
#include <vector>

#include "addons/abstraction/abstraction.h"

#include "addons/abstraction/absCommon.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/node/Set.h"
#include "core/opt/OptsHandler.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Computes abstract initial states, transitions or single expressions by conjoining concrete
// clusters with predicate definitions and quantifying the concrete variables away. An AbsBddCtx
// prepares what the computations share: a temporary layer with the predicate variables, the
// definition clusters and the cube to quantify. Each entry point fills a cluster list and passes
// it to image, which returns a BDD of the abstract encoder that outlives the context. The layer
// name is fixed, so only one context at a time may exist for a concrete environment.
constexpr const char* kLayer = "absbdd_alayer";
constexpr uint32_t kDefaultPosition = 3;

BddEnc* bdd_enc_of(VamorEnv* env) { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
BaseEnc* bool_enc_of(VamorEnv* env) { return static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)); }
ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

class AbsBddCtx {
 public:
  AbsBddCtx(VamorEnv* concrete, VamorEnv* abstract, BiMap_ptr predicates, NodeList_ptr mirrors)
      : concrete_env(concrete), abstract_env(abstract) {
    BddEnc* enc = bdd_enc_of(concrete);
    dd = BddEnc_get_dd_manager(enc);
    // the concrete variables, before the layer of the definitions exists
    NodeList_ptr encoded = Abstraction_get_encoded_vars(enc);
    SymbTable* cst = SymbTable_from_env(concrete);
    SymbTable* ast = SymbTable_from_env(abstract);
    SymbLayer* layer = SymbTable_create_layer(cst, kLayer, kDefaultPosition);
    NodeList_ptr vars = BiMap_get_codomain(predicates);
    for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      e2e_declare_from_symbol(ast, NodeList_elem_at(vars, i), cst, layer);
    // The Boolean encoder gets the layer before the BDD encoder; the destructor removes it in the
    // opposite order.
    BaseEnc_commit_layer(bool_enc_of(concrete), kLayer);
    BaseEnc_commit_layer(enc, kLayer);

    ExprMgr_ptr em = exprs(concrete);
    node_ptr defs = ExprMgr_true(em);
    node_ptr next_defs = ExprMgr_true(em);
    BiMapIter it;
    BI_MAP_FOREACH(predicates, it) {
      node_ptr p = BiMap_iter_get_domain_node(predicates, &it);
      // The variable is brought back from the abstract environment so that both sides of the
      // equivalence live in the concrete one.
      node_ptr v = e2e_port_expr(abstract, concrete, BiMap_iter_get_codomain_node(predicates, &it));
      node_ptr def = ExprMgr_iff(em, p, v);
      defs = ExprMgr_and(em, def, defs);
      // The same definition shifted to the next state. A predicate x < 3 with variable p_0 adds (x
      // < 3) <-> p_0 to defs and next(x) < 3 <-> next(p_0) here. With no predicates both
      // conjunctions stay true.
      next_defs = ExprMgr_and(em, ExprMgr_next(em, def, cst), next_defs);
    }
    auto* builder = static_cast<FsmBuilder*>(VamorEnv_get_value(concrete, ENV_FSM_BUILDER));
    defs_clusters = FsmBuilder_clusterize_expr(builder, enc, defs);
    next_defs_clusters = FsmBuilder_clusterize_expr(builder, enc, next_defs);

    Set_t quantified = Set_make_empty();
    for (ListIter_ptr i = NodeList_first_iter(encoded); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      node_ptr v = NodeList_elem_at(encoded, i);
      // Mirrors are kept out of the cube and so survive into the result. The predicate variables
      // survive as well, because encoded was collected before they were declared.
      if (!NodeList_belongs_to(mirrors, v)) quantified = Set_add_member(quantified, v);
    }
    // One cube covers current, next, input and frozen variables, so it serves initial states,
    // transitions and expressions alike.
    quant_cube = BddEnc_get_vars_cube(enc, quantified,
                                      BDD_ENC_STATE_CUR | BDD_ENC_STATE_NEXT | BDD_ENC_INPUT | BDD_ENC_FROZEN);
    Set_release(quantified);
    NodeList_destroy(encoded);
    cluster_opts = ClusterOptions_create(static_cast<OptsHandler*>(VamorEnv_get_value(concrete, ENV_OPTS_HANDLER)));
    true_bdd = bdd_true(dd);
  }

  ~AbsBddCtx() {
    bdd_free(dd, true_bdd);
    ClusterOptions_destroy(cluster_opts);
    bdd_free(dd, quant_cube);
    ClusterList_destroy(defs_clusters);
    ClusterList_destroy(next_defs_clusters);
    // The layer leaves both encoders before the symbol table drops it, since they still refer to
    // its variables.
    BaseEnc_remove_layer(bdd_enc_of(concrete_env), kLayer);
    BaseEnc_remove_layer(bool_enc_of(concrete_env), kLayer);
    SymbTable* cst = SymbTable_from_env(concrete_env);
    SymbTable_remove_layer(cst, SymbTable_get_layer(cst, kLayer));
  }
  // The destructor releases BDD references and the layer, so a copy would release them twice.
  AbsBddCtx(const AbsBddCtx&) = delete;
  AbsBddCtx& operator=(const AbsBddCtx&) = delete;

  /* Takes the caller's reference to `relation`. */
  void append(ClusterList* to, bdd_handle relation) {
    Cluster_ptr c = Cluster_create(dd);
    Cluster_set_relation(c, relation);
    // The cluster keeps a reference of its own, so the one passed in can be dropped here.
    bdd_free(dd, relation);
    ClusterList_append_cluster(to, c);
  }
  // The lists own their clusters and are destroyed after use, while the definition clusters must
  // last for the next list; hence copies.
  void append_copies(ClusterList* to, const ClusterList* from) {
    for (ClusterListIterator_ptr i = ClusterList_begin(from); !ClusterListIterator_is_end(i);
         i = ClusterListIterator_next(i))
      ClusterList_append_cluster(to, Cluster_copy(ClusterList_get_cluster(i)));
  }

  /* The conjunction of the clusters with every non-mirror variable
     quantified, as a BDD of the abstract encoder. */
  bdd_handle image(const ClusterList* list) {
    // Merging gives a new list, which is destroyed below; the list passed in remains the caller's.
    ClusterList_ptr clustered = ClusterList_apply_threshold(list, cluster_opts);
    // The constant true acts as an empty second cube here and as an unrestricted state set in the
    // next call, so the image is just the conjunction with quant_cube quantified out.
    ClusterList_build_schedule(clustered, quant_cube, true_bdd);
    // Quantification is existential: with p <-> (x < 3), the set x = 2 gives p, while x in {2, 5}
    // gives true, because both values of p have a witness.
    bdd_handle img = ClusterList_get_image_state(clustered, true_bdd);
    ClusterList_destroy(clustered);
    bdd_handle ported = e2e_port_bdd(concrete_env, abstract_env, img);
    bdd_free(dd, img);
    return ported;
  }

  VamorEnv* concrete_env;
  VamorEnv* abstract_env;
  DdManager* dd = nullptr;
  ClusterList* defs_clusters = nullptr;
  ClusterList* next_defs_clusters = nullptr;
  bdd_handle quant_cube = nullptr;
  ClusterOptions_ptr cluster_opts = nullptr;
  bdd_handle true_bdd = nullptr;
};

}  // namespace

BddFsm* Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                      BiMap_ptr predicates, NodeList_ptr mirrors, BddFsm* bdd_fsm) {
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  {
    // The inner scope ends the context, and with it the temporary layer, before the abstract
    // machine is assembled.
    AbsBddCtx ctx(concrete_env, abstract_env, predicates, mirrors);
    DdManager* dd = ctx.dd;
    bdd_handle invar = BddFsm_get_state_constraints(bdd_fsm);

    ClusterList_ptr init_list = ClusterList_create(dd);
    ctx.append(init_list, BddFsm_get_init(bdd_fsm));
    // append consumes its argument, so invar is duplicated here and again for the transitions; the
    // original is freed at the end of the block.
    ctx.append(init_list, bdd_dup(dd, invar));
    // Initial states involve only current values, so the next-state definitions are left out.
    ctx.append_copies(init_list, ctx.defs_clusters);
    init = ctx.image(init_list);
    ClusterList_destroy(init_list);

    // the transition relation's clusters come as a copy of our own
    ClusterList_ptr trans_list = BddTrans_get_forward_clusters(BddFsm_get_trans(bdd_fsm));
    ctx.append(trans_list, bdd_dup(dd, invar));
    // The invariant is required of the target state as well, so steps into excluded states add no
    // abstract transition.
    ctx.append(trans_list, BddEnc_state_var_to_next_state_var(bdd_enc_of(concrete_env), invar));
    ctx.append(trans_list, BddFsm_get_input_constraints(bdd_fsm));
    ctx.append_copies(trans_list, ctx.defs_clusters);
    // Both sets of definitions are needed, to tie the predicates to the state before the step and
    // to the one after it.
    ctx.append_copies(trans_list, ctx.next_defs_clusters);
    trans = ctx.image(trans_list);
    ClusterList_destroy(trans_list);
    bdd_free(dd, invar);
  }
  return abstraction::abstract_fsm(abstract_env, init, trans);
}

bdd_handle Abstraction_Bdd_expr_from_expr(VamorEnv* concrete_env, VamorEnv* abstract_env, BiMap_ptr predicates,
                                          NodeList_ptr mirrors, const ClusterList* clusters) {
  AbsBddCtx ctx(concrete_env, abstract_env, predicates, mirrors);
  // Working on a copy leaves the caller's clusters as they were.
  ClusterList_ptr list = ClusterList_copy(clusters);
  // Only current-state definitions are added, so the result speaks of predicates in the current
  // state.
  ctx.append_copies(list, ctx.defs_clusters);
  bdd_handle result = ctx.image(list);
  ClusterList_destroy(list);
  return result;
}
