// Network to one monolithic expression state machine.
#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/hrc/KorlixHrcFlattener.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixTranslators.h"
#include "addons/korlix/translate/korlixTranslateUtils.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

/* Assignments become equalities, init(x) becomes x; every other node is
   rebuilt unshared from its rewritten children. */
node_ptr assigns_to_equalities(VamorEnv* env, node_ptr e) {
  // Null children are ordinary, for instance the second child of a unary operator, and are kept as
  // they are.
  if (e == nullptr) return nullptr;
  switch (node_get_type(e)) {
    case EQDEF:
      // Both sides are rewritten too, so EQDEF(SMALLINIT(x), 0) turns into x = 0. That is sound
      // within an initial condition, where x already denotes the initial value.
      return ExprMgr_equal(expr_mgr(env), assigns_to_equalities(env, car(e)), assigns_to_equalities(env, cdr(e)),
                           nullptr);
    case SMALLINIT:
      return assigns_to_equalities(env, car(e));
    // Leaves are returned before the general case because their fields hold a value such as a
    // string or an integer, which the recursion would otherwise follow as a child node.
    case ATOM: case FAILURE: case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return e;
    default:
      return NodeMgr_new_node(NodeMgr_get(env), node_get_type(e), assigns_to_equalities(env, car(e)),
                              assigns_to_equalities(env, cdr(e)));
  }
}

}  // namespace

KorlixNet2Mono* KorlixNet2Mono_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixSyncNetwork* network,
                                      const KorlixNet2MonoOpts* options) {
  return new KorlixNet2Mono(src_env, dst_env, network, options);
}

SexpFsm* kor_lix_net2mono_translate(KorlixNet2Mono* self) { return static_cast<SexpFsm*>(self->translate()); }

void* KorlixNet2Mono::translate() {
  VamorEnv* src = src_env;
  VamorEnv* dst = dst_env;
  SymbTable* src_st = SymbTable_from_env(src);
  SymbTable* dst_st = SymbTable_from_env(dst);
  ExprMgr* em = expr_mgr(dst);
  // The layers are copied before any machine is built, since the hierarchies and machines below
  // are created over the destination symbol table.
  SymbTable_set_default_layers_class_name(dst_st, SymbTable_get_default_layers_class_name(src_st));
  e2e_copy_layers(src_st, dst_st, nullptr, nullptr, true);
  SymbTableIter iter;
  // Every source symbol is entered in the map with its ported name, which makes lookups possible
  // in both directions after the translation.
  SYMB_TABLE_FOREACH(src_st, iter, KIND_MASK_ALL) {
    node_ptr s = SymbTable_iter_get_symbol(src_st, &iter);
    KorlixTranslateMap_insert_expr(map, s, e2e_port_expr(src, dst, s));
  }

  SexpFsm* result = nullptr;
  for (OlistIter i = Olist_first_iter(network->processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<KorlixDiscreteProcess*>(OlistIter_element(i));
    FlatHierarchy* h = SexpFsm_get_hierarchy(KorlixDiscreteProcess_get_sexp_fsm(p));
    // Runs on the source hierarchy before anything of it is copied, so that a process is checked
    // as a whole first.
    kor_lix_translate_utils_check_constraints(src, h, "NET2MONO");
    FlatHierarchy* copy = FlatHierarchy_create(dst_st);
    auto port = [&](node_ptr c) {
      return kor_lix_translate_utils_stored(dst, kor_lix_translate_utils_conjunction(dst, e2e_port_expr(src, dst, c)));
    };
    FlatHierarchy_set_init(copy, port(FlatHierarchy_get_init(h)));
    FlatHierarchy_set_invar(copy, port(FlatHierarchy_get_invar(h)));
    FlatHierarchy_set_trans(copy, port(FlatHierarchy_get_trans(h)));
    FlatHierarchy_set_assign(copy, kor_lix_translate_utils_copy_assigns(src, dst, FlatHierarchy_get_assign(h),
                                                                        kor_lix_translate_utils_plain_assign, nullptr));
    // Justice is copied only when present, leaving the field of the new hierarchy untouched
    // otherwise.
    if (FlatHierarchy_get_justice(h) != nullptr) kor_lix_hrc_utils_copy_justice(src, dst, h, copy);
    Set_t vars = e2e_port_symbols(src, dst, KorlixNetworkProcess_get_vars(p));
    // The variables of the process are handed over along with the constraints, so one that no
    // constraint mentions is still declared in the machine.
    kor_lix_utils_collect_hierarchy_vars(dst, copy, vars);
    Set_release(vars);
    kor_lix_hrc_utils_calculate_vars_constraints(copy);
    SexpFsm* fsm = SexpFsm_create(copy, FlatHierarchy_get_vars(copy));
    FlatHierarchy_destroy(copy);
    // The first machine becomes the accumulator and each later one is multiplied into it and then
    // destroyed. For processes A, B and C the result is (A x B) x C, held in A's machine.
    if (result == nullptr) {
      result = fsm;
    } else {
      SexpFsm_apply_synchronous_product(result, fsm);
      SexpFsm_destroy(fsm);
    }
  }
  if (result == nullptr) {
    // A network without processes: the machine with no constraint.
    FlatHierarchy* empty = FlatHierarchy_create(dst_st);
    result = SexpFsm_create(empty, FlatHierarchy_get_vars(empty));
    FlatHierarchy_destroy(empty);
  }
  auto* opts = static_cast<KorlixNet2MonoOpts*>(options);
  // Without the disjunctive option the synchronous product is the final result and passes to the
  // caller.
  if (!KorlixNet2MonoOpts_get_disjunctive(opts)) return result;

  // This is a ported copy of the partitions, freed at the end; the lists in the options remain as
  // they were.
  Olist* partitions = korlix_cmd_utils_port_pair_lists(src, dst, KorlixNet2MonoOpts_get_partitions(opts));
  // The hierarchy still belongs to the product machine, so the machine must live until the last
  // read of h below.
  FlatHierarchy* h = SexpFsm_get_hierarchy(result);
  node_ptr invar = kor_lix_translate_utils_conjunction(dst, FlatHierarchy_get_invar(h));
  // The disjunctive machine gets no separate invariant. It is folded into the initial condition,
  // and into the transition relation for both the current and the next state, so each step starts
  // and ends in a state that satisfies it.
  node_ptr init = ExprMgr_and(em, kor_lix_translate_utils_conjunction(dst, FlatHierarchy_get_init(h)), invar);
  node_ptr trans = ExprMgr_and(em, ExprMgr_and(em, kor_lix_translate_utils_conjunction(dst, FlatHierarchy_get_trans(h)),
                                               invar),
                               ExprMgr_next(em, invar, dst_st));
  init = assigns_to_equalities(dst, init);
  trans = assigns_to_equalities(dst, trans);
  node_ptr d = ExprMgr_false(em);
  for (OlistIter i = Olist_first_iter(partitions); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    // Each partition contributes one disjunct: the whole transition relation conjoined with the
    // second member of every pair. For pairs with values p and q that is trans & p & q. An empty
    // partition contributes trans alone, and an empty list of partitions leaves d FALSE, a machine
    // without transitions.
    node_ptr n = trans;
    auto* partition = static_cast<Olist*>(OlistIter_element(i));
    for (OlistIter p = Olist_first_iter(partition); !OlistIter_is_end(p); p = OlistIter_next(p))
      n = ExprMgr_and(em, n, static_cast<node_ptr>(Pair_get_second(static_cast<Pair*>(OlistIter_element(p)))));
    SexpInliner_ptr inliner = SexpInliner_create(dst_st, 0);
    SexpInlineResult_ptr r = SexpInliner_inline(inliner, n, nullptr);
    // The inlined expression is joined to d before its result object and the inliner are
    // destroyed.
    d = ExprMgr_or(em, d, SexpInlineResult_get_result(r));
    SexpInlineResult_destroy(r);
    SexpInliner_destroy(inliner);
  }
  FlatHierarchy* disjunctive = FlatHierarchy_create(dst_st);
  FlatHierarchy_set_init(disjunctive, init);
  // The node manager builds this node without simplifying it, so the top of the relation stays an
  // AND even though its second operand is TRUE.
  FlatHierarchy_set_trans(disjunctive, NodeMgr_find_node(NodeMgr_get(dst), AND, d, ExprMgr_true(em)));
  FlatHierarchy_set_invarspec(disjunctive, FlatHierarchy_get_invarspec(h));
  if (FlatHierarchy_get_justice(h) != nullptr) kor_lix_hrc_utils_copy_justice(dst, dst, h, disjunctive);
  NodeMgr_ptr nodes = NodeMgr_get(dst);
  FlatHierarchy_set_assign(disjunctive, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, nullptr), nullptr));
  for (Set_Iterator_t i = Set_get_first(FlatHierarchy_get_vars(h)); !Set_iter_is_end(i); i = Set_iter_next(i))
    FlatHierarchy_add_var(disjunctive, Set_iter_get_member(i));
  SexpFsm* mono = SexpFsm_create(disjunctive, FlatHierarchy_get_vars(disjunctive));
  FlatHierarchy_destroy(disjunctive);
  kor_lix_utils_free_pair_lists(partitions);
  Olist_destroy(partitions);
  // Only now can the product go, after its constraints, justice and variables have been read
  // through h.
  SexpFsm_destroy(result);
  return mono;
}

Prop* KorlixNet2Mono::translate_prop(Prop* prop) {
  Prop* copy = kor_lix_translate_port_prop(src_env, dst_env, prop);
  // The pair is recorded so that a property can later be traced from either environment to the
  // other.
  KorlixTranslateMap_insert_prop(map, prop, copy);
  return copy;
}

// Ports a property without recording it in any map; that is left to the caller. An unnamed
// property stays unnamed.
Prop* kor_lix_translate_port_prop(VamorEnv* src_env, VamorEnv* dst_env, Prop* prop) {
  Prop* copy = korlix_prop_create(dst_env, e2e_port_expr(src_env, dst_env, korlix_prop_get_expr(prop)),
                                  korlix_prop_get_type(prop));
  if (node_ptr name = korlix_prop_get_name(prop)) korlix_prop_set_name(copy, e2e_port_expr(src_env, dst_env, name));
  return copy;
}
