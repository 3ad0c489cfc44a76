// Translation utilities shared by the translators.
#include "addons/korlix/translate/korlixTranslateUtils.h"

#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/hrc/KorlixHrcFlattener.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Returns the manager registered under its key in the environment; the cast is unchecked, so the
// stored pointer must really be an ExprMgr. errmgr relies on the same rule for ErrorMgr.
ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
node_ptr norm(VamorEnv* env, node_ptr n) { return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n); }

}  // namespace

// Folds the leaves of c into one expression from left to right, so leaves a, b give and(and(true,
// a), b). Because the fold starts from the true constant, a tree with no leaves gives true rather
// than null, and the result can go straight into further ExprMgr calls.
node_ptr kor_lix_translate_utils_conjunction(VamorEnv* env, node_ptr c) {
  ExprMgr* em = expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  for (node_ptr i : korlix_tree_leaves(c)) result = ExprMgr_and(em, result, i);
  return result;
}

// Wraps an expression in the form given to the FlatHierarchy setters: an AND node with an empty
// left side and c on the right. Null and the TRUE constant both become null, so a trivial
// constraint is stored as no constraint at all.
node_ptr kor_lix_translate_utils_stored(VamorEnv* env, node_ptr c) {
  if (c == nullptr || node_get_type(c) == TRUE) return nullptr;
  return NodeMgr_find_node(NodeMgr_get(env), AND, nullptr, c);
}

// Requires the time names of p1 and p2 to be equal, and also the given condition when there is
// one. Both processes and the condition must already belong to env, which is why copy_sync ports
// them first.
node_ptr kor_lix_translate_utils_time_condition(VamorEnv* env, node_ptr condition, node_ptr p1, node_ptr p2) {
  ExprMgr* em = expr_mgr(env);
  node_ptr eq = ExprMgr_equal(em, kor_lix_utils_get_time_name(env, p1), kor_lix_utils_get_time_name(env, p2), nullptr);
  if (condition == nullptr) return eq;
  // A CONS condition is a pair, not a Boolean expression: (x . y) stands for x = y and has to
  // become that equality before it can be an operand of the conjunction.
  if (node_get_type(condition) == CONS) condition = ExprMgr_equal(em, car(condition), cdr(condition), nullptr);
  return ExprMgr_and(em, eq, condition);
}

// Rebuilds each synchronization of the source network in the destination environment and adds it
// to dst_network. Every part is ported separately, since a node of src_env must not end up inside
// a constraint of dst_env. With local_time set, synchronizing processes must also agree on their
// time.
void kor_lix_translate_utils_copy_sync(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* src_network,
                                       KorlixNetworkAsync* dst_network, bool local_time) {
  auto port = [&](node_ptr n) { return e2e_port_expr(src_env, dst_env, n); };
  for (OlistIter it = KorlixNetworkAsync_sync_iter_first(src_network, 3); !OlistIter_is_end(it);
       it = OlistIter_next(it)) {
    node_ptr s = static_cast<node_ptr>(OlistIter_element(it));
    node_ptr p1 = port(korlix_expr_sync_get_process1(s));
    node_ptr p2 = port(korlix_expr_sync_get_process2(s));
    node_ptr cond = port(korlix_expr_sync_get_condition(src_env, s));
    if (local_time) cond = kor_lix_translate_utils_time_condition(dst_env, cond, p1, p2);
    node_ptr copy;
    if (node_get_type(s) == SYNC) {
      copy = korlix_expr_make_sync(dst_env, p1, p2, port(korlix_expr_sync_get_event1(s)),
                                   port(korlix_expr_sync_get_event2(s)), cond);
    } else if (node_get_type(s) == WEAK) {
      // The payload of a WEAK node is a pair of pairs, ((a . b) . (c . d)). Its four parts are
      // ported one by one and handed over in that same order.
      node_ptr tuple = car(cdr(s));
      copy = korlix_expr_make_weak(dst_env, p1, p2,
                                   korlix_expr_make_can_do_tuple(dst_env, port(car(car(tuple))), port(cdr(car(tuple))),
                                                                 port(car(cdr(tuple))), port(cdr(cdr(tuple)))),
                                   cond);
    } else {
      UTILS_UNREACHABLE_IN("korlixTranslateUtils", "kor_lix_translate_utils_copy_sync");
    }
    KorlixNetworkAsync_add_sync_constraint(dst_network, copy, false);
  }
}

// Maps the event variable of each process to the ported process name followed by name: for process
// p and name event, the target is p.event. The entries must exist before declare_events runs on
// these variables, because it takes the destination names from the map.
void kor_lix_translate_utils_map_event_vars(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* network,
                                            KorlixTranslateMap* map, node_ptr name) {
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    node_ptr p = KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it));
    node_ptr src = KorlixNetworkAsync_get_process_event_var(network, p);
    node_ptr dst = Compile_ConcatContexts(dst_env, e2e_port_expr(src_env, dst_env, p), name);
    KorlixTranslateMap_insert_expr(map, src, dst);
  }
}

// Declares the destination counterpart of every event variable as an input variable whose
// enumeration is extra_value followed by the source values. With source values {a, b} and extra
// value stutter, the domain becomes {stutter, a, b}.
void kor_lix_translate_utils_declare_events(VamorEnv* src_env, VamorEnv* dst_env, KorlixTranslateMap* map,
                                            Set_t event_vars, node_ptr extra_value) {
  SymbTable* src = SymbTable_from_env(src_env);
  SymbTable* dst = SymbTable_from_env(dst_env);
  NodeMgr_ptr nodes = NodeMgr_get(dst_env);
  for (Set_Iterator_t i = Set_get_first(event_vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
    node_ptr v = Set_iter_get_member(i);
    node_ptr d = KorlixTranslateMap_get_src2dst_expr(map, v);
    SymbLayer* src_layer = SymbTable_symbol_get_layer(src, v);
    // A symbol that belongs to no layer falls back to the layer name "model", so the code below
    // always has a name to look up or create.
    const char* layer_name = src_layer != nullptr ? SymbLayer_get_name(src_layer) : "model";
    SymbLayer* layer;
    // Several event variables can share a layer, so only the first one creates it, with the
    // source's insert policy and class; later ones reuse it.
    if (SymbTable_has_layer(dst, layer_name)) {
      layer = SymbTable_get_layer(dst, layer_name);
    } else {
      layer = SymbTable_create_layer(dst, layer_name, src_layer != nullptr ? SymbLayer_get_insert_policy(src_layer) : 3);
      if (const char* cls = SymbTable_get_class_of_layer(src, layer_name)) SymbTable_add_layer_to_class(dst, layer_name, cls);
    }
    std::vector<node_ptr> values;
    if (SymbTable_is_symbol_var(src, v)) {
      // Values are normalized in the source environment before porting, as the list has to hold
      // nodes of the destination.
      for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(src, v)); l != nullptr; l = cdr(l))
        values.push_back(e2e_port_expr(src_env, dst_env, norm(src_env, car(l))));
    } else if (SymbTable_is_symbol_define(src, v)) {
      // An event that is a define has one possible value, its body. A define with body a therefore
      // becomes an input variable over {extra_value, a}.
      values.push_back(e2e_port_expr(src_env, dst_env, norm(src_env, SymbTable_get_define_body(src, v))));
    } else if (SymbTable_is_symbol_declared(src, v)) {
      UTILS_UNREACHABLE_IN("korlixTranslateUtils", "kor_lix_translate_utils_declare_events");
    }
    // extra_value is the same for every variable in the loop, so without this test the second pass
    // would declare the constant again.
    if (!SymbTable_is_symbol_constant(dst, extra_value)) SymbLayer_declare_constant(layer, extra_value);
    node_ptr list = nullptr;
    // Cons adds at the front, so walking the values backwards keeps their order: a, b is built as
    // (b), then (a b), and finally extra_value goes in front.
    for (auto it = values.rbegin(); it != values.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
    list = NodeMgr_cons(nodes, extra_value, list);
    // Only atoms need declaring as constants. Atoms already declared, for instance by an earlier
    // event variable with an overlapping domain, are passed over.
    for (node_ptr val : values)
      if (node_get_type(val) == ATOM && !SymbTable_is_symbol_declared(dst, val) && SymbLayer_can_declare_constant(layer, val))
        SymbLayer_declare_constant(layer, val);
    SymbLayer_declare_input_var(layer, d, SymbType_create(dst_env, SYMB_TYPE_ENUM, list));
  }
}

// Copies the source layers without the symbols in skip, then records the ported form of every
// remaining symbol in map. Skipped symbols get no entry here, so a mapping made for them
// elsewhere, as by map_event_vars, is left alone. A null skip leaves nothing out.
void kor_lix_translate_utils_copy_symbols(VamorEnv* src_env, VamorEnv* dst_env, KorlixTranslateMap* map, Set_t skip) {
  SymbTable* src = SymbTable_from_env(src_env);
  SymbTable* dst = SymbTable_from_env(dst_env);
  // When both environments share one symbol table the symbols already exist, so only the map is
  // filled.
  if (src != dst) {
    SymbTable_set_default_layers_class_name(dst, SymbTable_get_default_layers_class_name(src));
    e2e_copy_layers(src, dst, nullptr, skip, false);
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(src, iter, KIND_MASK_ALL) {
    node_ptr s = SymbTable_iter_get_symbol(src, &iter);
    if (skip != nullptr && Set_is_member(skip, s)) continue;
    KorlixTranslateMap_insert_expr(map, s, e2e_port_expr(src_env, dst_env, s));
  }
}

// Reports an internal error, naming step, if the hierarchy holds compassion, pred or mirror
// constraints. Justice is not among the refused kinds.
void kor_lix_translate_utils_check_constraints(VamorEnv* env, FlatHierarchy* hierarchy, const char* step) {
  if (FlatHierarchy_get_compassion(hierarchy) != nullptr)
    ErrorMgr_internal_error(errmgr(env), "Compassion constraints are not handled in the %s translation!\n", step);
  if (FlatHierarchy_get_preds(hierarchy) != nullptr)
    ErrorMgr_internal_error(errmgr(env), "Pred constraints are not handled in the %s translation!\n", step);
  if (FlatHierarchy_get_mirrors(hierarchy) != nullptr)
    ErrorMgr_internal_error(errmgr(env), "Mirror constraints are not handled in the %s translation!\n", step);
}

// The simplest builder for copy_assigns: it joins the ported sides into an EQDEF node and ignores
// the data argument.
node_ptr kor_lix_translate_utils_plain_assign(VamorEnv* dst_env, node_ptr lhs, node_ptr rhs, void*) {
  return NodeMgr_find_node(NodeMgr_get(dst_env), EQDEF, lhs, rhs);
}

// Ports both sides of each assignment and lets builder form the new node, so callers can change
// the shape of assignments without repeating the traversal. The body is read from
// cdr(car(assigns)) and the result is wrapped the same way, which lets collect_hierarchy_vars read
// it back. With no assignments the wrapper is still returned, around a null body.
node_ptr kor_lix_translate_utils_copy_assigns(VamorEnv* src_env, VamorEnv* dst_env, node_ptr assigns,
                                              KorlixAssignBuilder builder, void* data) {
  NodeMgr_ptr nodes = NodeMgr_get(dst_env);
  ExprMgr* em = expr_mgr(dst_env);
  node_ptr copied = nullptr;
  if (assigns != nullptr && car(assigns) != nullptr) {
    for (node_ptr a : korlix_tree_leaves(cdr(car(assigns)))) {
      node_ptr built = builder(dst_env, e2e_port_expr(src_env, dst_env, car(a)), e2e_port_expr(src_env, dst_env, cdr(a)),
                               data);
      // The first assignment stands alone and later ones are joined to it, so a, b, c give
      // AND(AND(a, b), c) with no empty operand.
      copied = copied == nullptr ? built : NodeMgr_find_node(nodes, AND, copied, built);
    }
  }
  (void)em;
  return NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, copied), nullptr);
}

// Registers in the hierarchy the variables its init, invar and trans depend on, the assigned
// variables, and those in extra. The constraints and assignments must be set beforehand, since
// they are what is scanned. The extra set stays owned by the caller.
void kor_lix_utils_collect_hierarchy_vars(VamorEnv* env, FlatHierarchy* hierarchy, Set_t extra) {
  SymbTable* st = SymbTable_from_env(env);
  for (node_ptr c : {FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
                     FlatHierarchy_get_trans(hierarchy)}) {
    if (c == nullptr) continue;
    Set_t deps = Compile_get_expression_dependencies_by_kind(st, c, nullptr, DEP_FILTER_ALL_VARS, false);
    for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i); i = Set_iter_next(i))
      FlatHierarchy_add_var(hierarchy, Set_iter_get_member(i));
    Set_release(deps);
  }
  node_ptr assign = FlatHierarchy_get_assign(hierarchy);
  if (assign != nullptr && car(assign) != nullptr) {
    for (node_ptr a : korlix_tree_leaves(cdr(car(assign)))) {
      node_ptr lhs = car(a);
      // The left side may be init(x) or next(x); the variable to register is the x inside.
      if (node_get_type(lhs) == SMALLINIT || node_get_type(lhs) == NEXT) lhs = car(lhs);
      FlatHierarchy_add_var(hierarchy, lhs);
    }
  }
  if (extra != nullptr)
    for (Set_Iterator_t i = Set_get_first(extra); !Set_iter_is_end(i); i = Set_iter_next(i))
      FlatHierarchy_add_var(hierarchy, Set_iter_get_member(i));
}

// Builds a destination copy of h in one of two forms. With a process, the process may either make
// a real step or stutter with its state frozen, and sync_constraint is not used. With a null
// process, the constraints keep their places and sync_constraint is added to the transition
// relation. The caller receives the new hierarchy.
FlatHierarchy* kor_lix_translate_utils_stutter_hierarchy(VamorEnv* src_env, VamorEnv* dst_env, FlatHierarchy* h,
                                                         node_ptr process, Set_t vars, node_ptr event_name,
                                                         node_ptr sync_constraint, hash_ptr substitution) {
  if (FlatHierarchy_get_compassion(h) != nullptr)
    ErrorMgr_internal_error(errmgr(src_env), "Compassion constraints are not handled in the %s translation!\n",
                            "ASYNC2SYNC");
  if (FlatHierarchy_get_preds(h) != nullptr)
    ErrorMgr_internal_error(errmgr(src_env), "Pred constraints are not handled in the %s translation!\n", "ASYNC2SYNC");
  if (FlatHierarchy_get_mirrors(h) != nullptr)
    ErrorMgr_internal_error(errmgr(src_env), "Mirror constraints are not handled in the %s translation!\n",
                            "ASYNC2SYNC");
  ExprMgr* em = expr_mgr(dst_env);
  SymbTable* dst_st = SymbTable_from_env(dst_env);
  // Flattening to a plain conjunction lets the parts be combined with ExprMgr_and below; the
  // stored wrapper is put back only when the result is set.
  auto copy = [&](node_ptr c) {
    return kor_lix_translate_utils_conjunction(dst_env, e2e_port_expr(src_env, dst_env, c));
  };
  auto subst = [&](node_ptr c) { return kor_lix_utils_substitute(dst_env, c, substitution); };
  node_ptr init = copy(FlatHierarchy_get_init(h));
  node_ptr invar = copy(FlatHierarchy_get_invar(h));
  node_ptr trans = copy(FlatHierarchy_get_trans(h));
  Set_t dst_vars = e2e_port_symbols(src_env, dst_env, vars);
  FlatHierarchy* result = FlatHierarchy_create(dst_st);
  if (process != nullptr) {
    node_ptr p = e2e_port_expr(src_env, dst_env, process);
    // True when the process's event variable has the value stutter, so that atom has to belong to
    // the variable's domain, as declare_events arranges for its extra_value.
    node_ptr st = kor_lix_utils_make_equal(dst_env, p, event_name, node_env_find_atom(dst_env, "stutter"));
    KorlixSymbTableView view(dst_st);
    node_ptr frame = ExprMgr_true(em);
    for (Set_Iterator_t i = Set_get_first(dst_vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr x = Set_iter_get_member(i);
      // An array is judged by its first element. Variables that are not state variables get no
      // frame condition and stay free during a stutter.
      const bool state = SymbTable_is_symbol_state_var(dst_st, x) ||
                         (SymbTable_is_symbol_variable_array(dst_st, x) &&
                          SymbTable_is_symbol_state_var(dst_st, SymbTable_get_variable_array_first_element(dst_st, x)));
      if (state) frame = ExprMgr_and(em, frame, kor_lix_utils_create_fc_in_context(dst_env, x, nullptr, false, view));
    }
    // The invariant is required before and after a real step. With invariant x < 3 and transition
    // next(x) = x + 1, a move from x = 2 is excluded because next(x) would be 3, while a stutter
    // keeps x = 2.
    node_ptr moving = ExprMgr_and(em, ExprMgr_and(em, trans, invar), ExprMgr_next(em, invar, dst_st));
    node_ptr new_trans = ExprMgr_and(em, ExprMgr_implies(em, ExprMgr_not(em, st), moving), ExprMgr_implies(em, st, frame));
    // This form sets no separate invar, so the initial states must carry the invariant themselves;
    // the moving branch of the transition carries it from there.
    FlatHierarchy_set_init(result, kor_lix_translate_utils_stored(dst_env, subst(ExprMgr_and(em, init, invar))));
    FlatHierarchy_set_trans(result, kor_lix_translate_utils_stored(dst_env, subst(new_trans)));
  } else {
    FlatHierarchy_set_init(result, kor_lix_translate_utils_stored(dst_env, subst(init)));
    FlatHierarchy_set_invar(result, kor_lix_translate_utils_stored(dst_env, subst(invar)));
    FlatHierarchy_set_trans(result, kor_lix_translate_utils_stored(dst_env, subst(ExprMgr_and(em, trans, sync_constraint))));
  }
  FlatHierarchy_set_assign(result, kor_lix_translate_utils_copy_assigns(src_env, dst_env, FlatHierarchy_get_assign(h),
                                                                        kor_lix_translate_utils_plain_assign, nullptr));
  if (FlatHierarchy_get_justice(h) != nullptr) kor_lix_hrc_utils_copy_justice(src_env, dst_env, h, result);
  // Runs after init, trans and assignments are in place because it scans them. Passing dst_vars
  // also registers variables that no constraint mentions.
  kor_lix_utils_collect_hierarchy_vars(dst_env, result, dst_vars);
  kor_lix_hrc_utils_calculate_vars_constraints(result);
  Set_release(dst_vars);
  return result;
}

// Returns the process names in iteration order, exactly as the network stores them and without
// porting. It uses the same iterator selection as map_event_vars, and a network with no matching
// process gives an empty vector.
std::vector<node_ptr> kor_lix_translate_utils_named_processes(KorlixNetwork* network) {
  std::vector<node_ptr> names;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    names.push_back(KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it)));
  return names;
}
