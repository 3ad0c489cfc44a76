// Expression utilities of the hybrid add-on.
#include "addons/korlix/utils/korlixExprUtils.h"

#include <vector>

#include "core/node/NodePkg.h"
#include "core/node/node_order.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/parser/compile_services.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/st.h"
#include "core/wff/ExprMgr.h"

namespace {

// Rewrites and builds expression trees on shared nodes. Substitution and re-timing are one
// memoised bottom-up walk that differs only in what it does at a leaf. Turning next into explicit
// times has its own recursion, because there the result also depends on the depth reached. The
// hash tables are keyed by node pointer, so lookups work only for nodes that are shared or have
// been normalised first. The remaining functions build names in a context, memberships and split
// implications, or release and index lists.
ExprMgr* env_expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

node_ptr shared(VamorEnv* env, int type, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(NodeMgr_get(env), type, l, r);
}

/* Leaves of the rewriters: never descended into. */
bool is_rewrite_leaf(node_ptr n) {
  // DOT, ARRAY and ATTIME have child nodes, yet each counts as one unit: a variable p.x or an
  // element a[2] reaches the callback whole. A map that holds only x therefore does not change
  // p.x, and an index inside a[i] is not rewritten.
  switch (node_get_type(n)) {
    case ATTIME: case FAILURE: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case WORDARRAY: case UWCONST: case SWCONST:
      return true;
    default:
      return false;
  }
}

/* Rewrites a tree bottom-up: `leaf` answers for the leaves, every other node
   is rebuilt as a shared node of its rewritten children. Memoised per call. */
template <class Leaf>
node_ptr rewrite(VamorEnv* env, node_ptr e, hash_ptr memo, Leaf&& leaf) {
  if (e == nullptr) return nullptr;
  // Nodes are shared, so a subexpression used many times is rewritten once; without the memo, a
  // heavily shared expression could cost exponential time.
  if (auto* known = static_cast<node_ptr>(find_assoc(memo, e))) return known;
  node_ptr result = is_rewrite_leaf(e) ? leaf(e)
                                       : shared(env, node_get_type(e), rewrite(env, car(e), memo, leaf),
                                                rewrite(env, cdr(e), memo, leaf));
  insert_assoc(memo, e, result);
  return result;
}

template <class Leaf>
node_ptr rewrite_all(VamorEnv* env, node_ptr e, Leaf&& leaf) {
  // The memo holds answers of this one `leaf` function, so it must not outlive the call or serve
  // another map.
  hash_ptr memo = new_assoc();
  node_ptr result = rewrite(env, e, memo, leaf);
  free_assoc(memo);
  return result;
}

// Contexts and list elements may come in unnormalised; comparing them or using them as keys goes
// by pointer, so both sides have to pass through here.
node_ptr normalized(VamorEnv* env, node_ptr n) {
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n);
}

// The memo is keyed by the node alone, so one memo may serve only one context and one depth.
node_ptr timed(VamorEnv* env, node_ptr e, node_ptr context, int depth, hash_ptr memo);

node_ptr timed_uncached(VamorEnv* env, node_ptr e, node_ptr context, int depth, hash_ptr memo) {
  ExprMgr* em = env_expr_mgr(env);
  switch (node_get_type(e)) {
    case FAILURE: case FALSE: case TRUE: case ATOM: case NUMBER: case BIT: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY: case UWCONST:
    case SWCONST:
      return e;
    case DOT:
      // Only variables of the given process are timed; a name in another context is returned as it
      // is.
      if (normalized(env, car(e)) == normalized(env, context)) return ExprMgr_attime(em, e, depth, nullptr);
      return e;
    case NEXT: {
      // The operand is timed one step deeper, where the same variable has another answer, hence
      // the separate memo. At depth 0, next(p.x) = p.x in context p becomes (p.x at 1) = (p.x at
      // 0).
      hash_ptr inner = new_assoc();
      node_ptr operand = timed(env, car(e), context, depth + 1, inner);
      free_assoc(inner);
      // The time now says what next said, so next is dropped. For a variable of another process
      // the operand comes back untimed and next stays around it.
      if (operand != nullptr && node_get_type(operand) == ATTIME) return operand;
      return shared(env, NEXT, operand, nullptr);
    }
    case ARRAY: {
      node_ptr array = timed(env, car(e), context, depth, memo);
      // The time goes around the whole element instead of inside it: p.a[2] at depth 0 becomes
      // (p.a[2]) at 0. The time is taken from the timed array, which also covers nested arrays,
      // and the index is left as written.
      if (array != nullptr && node_get_type(array) == ATTIME) return ExprMgr_attime(em, e, NODE_TO_INT(car(cdr(array))), nullptr);
      return e;
    }
    default:
      return shared(env, node_get_type(e), timed(env, car(e), context, depth, memo),
                    timed(env, cdr(e), context, depth, memo));
  }
}

node_ptr timed(VamorEnv* env, node_ptr e, node_ptr context, int depth, hash_ptr memo) {
  if (e == nullptr) return nullptr;
  if (auto* known = static_cast<node_ptr>(find_assoc(memo, e))) return known;
  node_ptr result = timed_uncached(env, e, context, depth, memo);
  insert_assoc(memo, e, result);
  return result;
}

/* The conjuncts of a tree of AND nodes, left to right. */
void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  const std::vector<node_ptr> leaves = node_chain_leaves(e, AND);
  out.insert(out.end(), leaves.begin(), leaves.end());
}

}  // namespace

node_ptr kor_lix_utils_concat_contexts(VamorEnv* env, node_ptr context, node_ptr name) {
  return Compile_ConcatContexts(env, context, name);
}

node_ptr kor_lix_utils_get_delta_name(VamorEnv* env, node_ptr context) {
  return Compile_ConcatContexts(env, context, node_env_find_atom(env, "delta"));
}

node_ptr kor_lix_utils_get_time_name(VamorEnv* env, node_ptr context) {
  return Compile_ConcatContexts(env, context, node_env_find_atom(env, "time"));
}

// Only `name` is placed in the context; `expr` is used as given, so its own names must already be
// complete.
node_ptr kor_lix_utils_make_equal(VamorEnv* env, node_ptr context, node_ptr name, node_ptr expr) {
  return shared(env, EQUAL, Compile_ConcatContexts(env, context, name), expr);
}

node_ptr kor_lix_utils_make_divide(ExprMgr* em, node_ptr a, node_ptr b) { return ExprMgr_divide(em, a, b); }

node_ptr kor_lix_utils_make_membership(VamorEnv* env, node_ptr e, Set_t values) {
  ExprMgr* em = env_expr_mgr(env);
  node_ptr result = ExprMgr_false(em);
  for (Set_Iterator_t it = Set_get_first(values); !Set_iter_is_end(it); it = Set_iter_next(it))
    result = ExprMgr_or(em, result, ExprMgr_equal(em, e, Set_iter_get_member(it), nullptr));
  return result;
}

node_ptr kor_lix_utils_distribute_implication(VamorEnv* env, node_ptr e) {
  if (e == nullptr || node_get_type(e) != IMPLIES) return e;
  ExprMgr* em = env_expr_mgr(env);
  node_ptr premise = ExprMgr_true(em);
  node_ptr c = e;
  // Premises are gathered along the right-hand side only; an implication inside a premise stays
  // part of that premise.
  for (; c != nullptr && node_get_type(c) == IMPLIES; c = cdr(c)) premise = ExprMgr_and(em, premise, car(c));
  std::vector<node_ptr> parts;
  conjuncts(c, parts);
  node_ptr result = ExprMgr_true(em);
  // For a -> (b -> (c & d)) the premise is a & b and the parts are c and d, giving (a & b -> c) &
  // (a & b -> d). An implication that is itself one of the parts is not opened further.
  for (node_ptr part : parts) result = ExprMgr_and(em, result, ExprMgr_implies(em, premise, part));
  return result;
}

node_ptr kor_lix_utils_substitute(VamorEnv* env, node_ptr e, hash_ptr map) {
  if (e == nullptr) return nullptr;
  if (map == nullptr || st_count(map) == 0) return e;
  // One pass only: a replacement is not searched again, so a map with x -> y and y -> x swaps the
  // two.
  return rewrite_all(env, e, [&](node_ptr leaf) {
    auto* value = static_cast<node_ptr>(find_assoc(map, leaf));
    return value != nullptr ? value : leaf;
  });
}

node_ptr kor_lix_utils_retime(VamorEnv* env, node_ptr e, hash_ptr time_map) {
  ExprMgr* em = env_expr_mgr(env);
  return rewrite_all(env, e, [&](node_ptr leaf) {
    if (node_get_type(leaf) != ATTIME) return leaf;
    const int time = NODE_TO_INT(car(cdr(leaf)));
    // The shift by one keeps time 0 from being a null key and lets a missing entry, read as 0, be
    // told from a mapping to time 0. With 3 -> 6 in the map, x at 2 becomes x at 5; with no entry,
    // 0 - 1 is negative and the leaf stays.
    const auto shifted = reinterpret_cast<intptr_t>(find_assoc(time_map, reinterpret_cast<void*>(static_cast<intptr_t>(time + 1))));
    if (shifted - 1 < 0) return leaf;
    return ExprMgr_attime(em, car(leaf), static_cast<int>(shifted - 1), nullptr);
  });
}

node_ptr kor_lix_utils_next_to_attime(VamorEnv* env, node_ptr e, node_ptr context, int depth) {
  hash_ptr memo = new_assoc();
  node_ptr result = timed(env, e, context, depth, memo);
  free_assoc(memo);
  return result;
}

bool kor_lix_utils_mentions_next(node_ptr e) {
  // (an explicit stack: long conjunctions nest deep)
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr || node_is_leaf(n)) continue;
    const int t = node_get_type(n);
    if (t == NEXT) return true;
    if (t == ATOM || t == BIT) continue;
    // The right child is pushed first so that the left one is searched first.
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return false;
}

// Afterwards the outer list still points to destroyed lists, so its elements must not be used
// again.
void kor_lix_utils_free_pair_lists(Olist* lists) {
  for (OlistIter it = Olist_first_iter(lists); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* inner = static_cast<Olist*>(OlistIter_element(it));
    for (OlistIter p = Olist_first_iter(inner); !OlistIter_is_end(p); p = OlistIter_next(p))
      Pair_destroy(static_cast<Pair*>(OlistIter_element(p)));
    Olist_destroy(inner);
  }
}

void kor_lix_utils_mark_list_in_hash(VamorEnv* env, hash_ptr hash, node_ptr list) {
  // The mark is non-null so that a lookup can tell it from an absent key. Lookups must normalise
  // their key too.
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    insert_assoc(hash, normalized(env, car(l)), reinterpret_cast<void*>(static_cast<intptr_t>(1)));
}
