/*
 * Rewrites expression DAGs, collects variables, moves symbol-table layers between classes and
 * encoders, and builds a BDD machine from an initial condition and a transition relation. The
 * simple rewrites share one iterative walker that takes a callback for its leaves. The timed
 * rewrites go in two directions: one pushes ATTIME and NEXT down to the variables, the other
 * gathers a formula under a single ATTIME with NEXT for the following step. Both memoise, so
 * shared subterms are rewritten once. Layer functions work from a copied list of names, because
 * the table may change its own list meanwhile.
 */
#include "addons/abstraction/utils/AbstractionUtils.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/node/normalizers/normalizers.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"

namespace {

NodeMgr_ptr nodes(VamorEnv* env) { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// References count as leaves for the rewrites: the parts of an array element, a dotted name or a
// bit are not visited as separate expressions.
bool is_var_ref(int t) { return t == ARRAY || t == ATOM || t == DOT || t == BIT; }
// Walks must stop at these nodes: a NUMBER, for instance, keeps its integer where other nodes keep
// a child, so descending would treat a value as a pointer.
bool is_constant(int t) {
  switch (t) {
    case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

/* The node rebuilt over new children, or the same node when they did not
   change (nodes are hash-consed). */
node_ptr rebuild(NodeMgr_ptr nm, node_ptr n, node_ptr l, node_ptr r) {
  if (l == car(n) && r == cdr(n)) return n;
  return NodeMgr_find_node(nm, node_get_type(n), l, r);
}

/* A bottom-up rewrite of an expression DAG, each node once: `leaf` answers
   for the nodes it takes (returning true), every other node is rebuilt
   from its rewritten children. Walked without native recursion. */
node_ptr rewrite_dag(NodeMgr_ptr nm, node_ptr expr, const std::function<bool(node_ptr, node_ptr&)>& leaf) {
  if (expr == nullptr) return nullptr;
  std::unordered_map<node_ptr, node_ptr> done;
  // Each node is visited twice: with false it is offered to leaf or has its children scheduled,
  // with true its children are finished and it is rebuilt. The explicit stack keeps deep
  // expressions from exhausting the call stack.
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  while (!stack.empty()) {
    auto [n, children_done] = stack.back();
    stack.pop_back();
    // A shared node can be on the stack several times; the first finished result serves the later
    // entries.
    if (n == nullptr || done.count(n) != 0) continue;
    node_ptr out = nullptr;
    if (!children_done) {
      if (leaf(n, out)) {
        done[n] = out;
        continue;
      }
      // The node goes back below its children, so both have entries in done by the time it
      // surfaces again. That is why done.at() can be used for the lookup.
      stack.push_back({n, true});
      if (cdr(n) != nullptr) stack.push_back({cdr(n), false});
      if (car(n) != nullptr) stack.push_back({car(n), false});
      continue;
    }
    auto get = [&](node_ptr c) { return c == nullptr ? nullptr : done.at(c); };
    done[n] = rebuild(nm, n, get(car(n)), get(cdr(n)));
  }
  return done.at(expr);
}

/* The layer names of a class, copied (the table's array may change while
   layers move). */
std::vector<std::string> class_layers(SymbTable* st, const char* layer_class) {
  std::vector<std::string> res;
  // A class without a name array yields an empty list, so the functions looping over it do
  // nothing.
  array_t* names = SymbTable_get_class_layer_names(st, layer_class);
  for (int i = 0; names != nullptr && i < array_n(names); ++i) res.emplace_back(array_fetch(const char*, names, i));
  return res;
}

}  // namespace

// ------------------------------------------------------------ names

node_ptr Abstraction_name_to_var(SymbTable* st, const char* name) {
  VamorEnv* env = SymbTable_get_environment(st);
  node_ptr atom = node_env_find_atom(env, name);
  // The plain atom is resolved with a null context, and it is the normalised resolved name that is
  // returned, not the atom itself.
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, atom, nullptr);
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), ResolvedSymbol_get_resolved_name(&rs));
}

// Prefix "p" and 3 look up the name "p3".
node_ptr Abstraction_indexed_name_to_var(SymbTable* st, const char* prefix, int n) {
  const std::string name = std::string(prefix) + std::to_string(n);
  return Abstraction_name_to_var(st, name.c_str());
}

// ------------------------------------------------------------ expressions

node_ptr Abstraction_expr_next(VamorEnv* env, node_ptr expr) {
  SymbTable* st = SymbTable_from_env(env);
  ExprMgr_ptr em = exprs(env);
  return rewrite_dag(nodes(env), expr, [&](node_ptr n, node_ptr& out) {
    const int t = node_get_type(n);
    if (is_var_ref(t)) {
      // Only declared variables get a NEXT; other names stay as they are. For a variable x, x + 1
      // becomes next(x) + 1.
      out = SymbTable_is_symbol_var(st, n) ? ExprMgr_next(em, n, st) : n;
      return true;
    }
    if (is_constant(t)) {
      out = n;
      return true;
    }
    return false;
  });
}

node_ptr Abstraction_expr_strip_smallinit(VamorEnv* env, node_ptr expr) {
  return rewrite_dag(nodes(env), expr, [&](node_ptr n, node_ptr& out) {
    const int t = node_get_type(n);
    if (t == SMALLINIT) {
      // The operand replaces the marker as it stands and is not rewritten further.
      out = car(n);
      return true;
    }
    if (is_var_ref(t) || is_constant(t)) {
      out = n;
      return true;
    }
    return false;
  });
}

Set_t Abstraction_expr_get_vars(VamorEnv* env, node_ptr expr) {
  SymbTable* st = SymbTable_from_env(env);
  Set_t res = Set_make_empty();
  // Shared subterms may be visited more than once; the set absorbs the duplicates. The returned
  // set is the caller's to release.
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    // These are recorded whole and not entered, so next(x) & y gives next(x) and y, not x. Unlike
    // atoms, they are added without asking the symbol table whether they are variables.
    if (t == ARRAY || t == NEXT || t == DOT || t == BIT) {
      res = Set_add_member(res, n);
      continue;
    }
    if (t == ATOM) {
      // Atoms that are not variables, such as enumeration literals, are left out.
      if (SymbTable_is_symbol_var(st, n)) res = Set_add_member(res, n);
      continue;
    }
    if (is_constant(t)) continue;
    if (t == CASE) {
      /* the first branch, then the rest unless it is the closing failure */
      node_ptr rest = cdr(n);
      if (rest != nullptr && node_get_type(rest) != FAILURE) stack.push_back(rest);
      stack.push_back(car(n));
      continue;
    }
    if (cdr(n) != nullptr) stack.push_back(cdr(n));
    // A null child may be pushed here; the check after the pop discards it.
    stack.push_back(car(n));
  }
  return res;
}

NodeList_ptr Abstraction_get_encoded_vars(BddEnc* enc) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  NodeList_ptr res = NodeList_create();
  SymbTable* st = BaseEnc_get_symb_table(enc);
  // The frozen cube is requested only when frozen variables exist; otherwise its place stays null
  // and the loop skips it.
  const bool frozen = SymbTable_get_frozen_vars_num(st) > 0;
  bdd_handle cubes[] = {BddEnc_get_input_vars_cube(enc), BddEnc_get_state_vars_cube(enc),
                        frozen ? BddEnc_get_frozen_vars_cube(enc) : nullptr};
  for (bdd_handle cube : cubes) {
    if (cube == nullptr) continue;
    // Each cube is a conjunction of positive literals, so following the then-branch from the root
    // meets every variable once and ends at the constant. Only the cube itself is freed; c merely
    // points into it.
    for (bdd_handle c = cube; !bdd_is_constant_node(dd, c); c = bdd_then(dd, c))
      NodeList_append(res, BddEnc_get_var_name_from_index(enc, bdd_top_index(dd, c)));
    bdd_free(dd, cube);
  }
  return res;
}

// ------------------------------------------------------------ layers

void Abstraction_add_class_layers_to_class(SymbTable* st, const char* from_class, const char* to_class) {
  // The layers also stay in from_class, which only supplies the list of names.
  for (const std::string& l : class_layers(st, from_class)) SymbTable_add_layer_to_class(st, l.c_str(), to_class);
}

// Here too from_class only names the layers; the class they are removed from is to_class.
void Abstraction_remove_class_layers_from_class(SymbTable* st, const char* from_class, const char* to_class) {
  for (const std::string& l : class_layers(st, from_class))
    SymbTable_remove_layer_from_class(st, l.c_str(), to_class);
}

// Adds the boolean counterpart of each listed layer, found through the boolean encoder's naming,
// and not the scalar layer itself.
void Abstraction_add_class_bool_layers_to_class(SymbTable* st, const char* from_class, const char* to_class) {
  VamorEnv* env = SymbTable_get_environment(st);
  for (const std::string& l : class_layers(st, from_class))
    SymbTable_add_layer_to_class(st, BoolEnc_scalar_layer_to_bool_layer(env, l.c_str()), to_class);
}

void Abstraction_remove_class_bool_layers_from_class(SymbTable* st, const char* from_class,
                                                     const char* to_class) {
  VamorEnv* env = SymbTable_get_environment(st);
  for (const std::string& l : class_layers(st, from_class))
    SymbTable_remove_layer_from_class(st, BoolEnc_scalar_layer_to_bool_layer(env, l.c_str()), to_class);
}

// The layers are committed in the order in which the class lists them.
void Abstraction_commit_class_layers(SymbTable* st, const char* layer_class, BaseEnc* enc) {
  for (const std::string& l : class_layers(st, layer_class)) BaseEnc_commit_layer(enc, l.c_str());
}

void Abstraction_remove_class_layers(SymbTable* st, const char* layer_class, BaseEnc* enc) {
  for (const std::string& l : class_layers(st, layer_class)) BaseEnc_remove_layer(enc, l.c_str());
}

// ------------------------------------------------------------ machines

BddFsm* Abstraction_bddfsm_from_init_trans(VamorEnv* env, bdd_handle init, bdd_handle trans,
                                           FairnessList* justice, FairnessList* compassion) {
  auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  DdManager* dd = BddEnc_get_dd_manager(enc);
  // The whole transition relation goes into a single cluster, so the partition given to
  // BddTrans_create has just one element. Once appended, the cluster is not freed separately: the
  // list is destroyed as a whole further down.
  ClusterList_ptr parts = ClusterList_create(dd);
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_relation(c, trans);
  ClusterList_append_cluster(parts, c);
  bdd_handle state = BddEnc_get_state_vars_cube(enc);
  bdd_handle input = BddEnc_get_input_vars_cube(enc);
  bdd_handle next = BddEnc_get_next_state_vars_cube(enc);
  ClusterOptions_ptr copts = ClusterOptions_create(opts);
  BddTrans_ptr bt = BddTrans_create(dd, parts, state, input, next,
                                    static_cast<PartitionMethod>(get_partition_method(opts)), copts);
  bdd_handle tru = bdd_true(dd);
  // The constant true fills both constraint places between init and the transition relation; init
  // and trans have to carry any such constraint themselves.
  BddFsm* fsm = BddFsm_create(enc, init, tru, tru, bt, justice, compassion);
  // The true BDD, the options, the three cubes and the list were needed only for construction and
  // are released here. The transition object is not, as it has been passed to the machine.
  bdd_free(dd, tru);
  ClusterOptions_destroy(copts);
  bdd_free(dd, next);
  bdd_free(dd, input);
  bdd_free(dd, state);
  ClusterList_destroy(parts);
  return fsm;
}

// Makes the file's own leaf test available to other code.
bool Abstraction_is_constant_type(int node_type) { return is_constant(node_type); }

// ------------------------------------------------------------ timed expressions

namespace {

node_ptr time_to_leaves(VamorEnv* env, SymbTable* st, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = nodes(env);
  constexpr int kNone = -1;
  std::function<node_ptr(node_ptr, int)> walk;
  // The result depends on the time in force as well as on the node, so the cache is keyed by both:
  // the same x may be needed at time 1 and at time 4.
  std::unordered_map<node_ptr, std::unordered_map<int, node_ptr>> memo;
  walk = [&](node_ptr n, int time) -> node_ptr {
    if (n == nullptr) return nullptr;
    auto& slot = memo[n];
    auto it = slot.find(time);
    if (it != slot.end()) return it->second;
    node_ptr res;
    const int t = node_get_type(n);
    if (t == ATTIME) {
      // An explicit time replaces the one inherited from above. ATTIME(next(x) & y, 3) becomes
      // ATTIME(x, 4) & ATTIME(y, 3).
      const int at = NODE_TO_INT(car(cdr(n)));
      const int body = car(n) != nullptr ? node_get_type(car(n)) : 0;
      // An ATTIME already sitting on a plain name is in the wanted form and is returned without
      // building anything.
      res = body == ARRAY || body == ATOM || body == DOT ? n : walk(car(n), at);
    } else if (t == NEXT) {
      // Outside any time, next counts as step 1; otherwise it adds one to the time in force. A
      // bare next(x) thus becomes ATTIME(x, 1), and next(next(x)) becomes ATTIME(x, 2).
      res = walk(car(n), time == kNone ? 1 : time + 1);
    } else if (is_constant(t) || t == FAILURE || t == WORDARRAY || t == UWCONST || t == SWCONST) {
      res = n;
    } else if (is_var_ref(t)) {
      // Constant symbols have the same value at every step and stay bare, as do names that no time
      // applies to.
      res = time == kNone || SymbTable_is_symbol_constant(st, n) ? n : ExprMgr_attime(em, n, time, st);
    } else {
      res = rebuild(nm, n, walk(car(n), time), walk(cdr(n), time));
    }
    memo[n][time] = res;
    return res;
  };
  return walk(expr, kNone);
}

}  // namespace

node_ptr Abstraction_expr_time_to_leaves(VamorEnv* env, node_ptr expr) {
  return time_to_leaves(env, SymbTable_from_env(env), expr);
}

// Same rewrite as Abstraction_expr_time_to_leaves, for callers that hold the symbol table instead
// of the environment.
node_ptr abstraction_push_time_down(SymbTable* st, node_ptr expr) {
  return time_to_leaves(SymbTable_get_environment(st), st, expr);
}

namespace {

/* The rewrite into ATTIME(e, t) form over the steps t and t + 1. */
class TimeFactorer {
 public:
  explicit TimeFactorer(VamorEnv* env)
      : env_(env), em_(exprs(env)), nm_(nodes(env)), st_(SymbTable_from_env(env)) {}

  // Takes the earliest time t in the expression, rewrites everything relative to it and wraps the
  // result once. ATTIME(x, 3) & ATTIME(y, 4) becomes ATTIME(x & next(y), 3). Without any ATTIME
  // the expression is returned unchanged.
  node_ptr factor(node_ptr expr) {
    const int t = min_time(expr);
    if (t == kNoTime) return expr;
    t_ = t;
    return ExprMgr_attime(em_, rewrite(expr, false), t, st_);
  }

 private:
  static constexpr int kNoTime = -3;  // below every time an ATTIME node can carry
  VamorEnv* env_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
  SymbTable* st_;
  int t_ = 0;
  std::unordered_map<node_ptr, int> time_memo_;
  // The cached results hold for one value of t_, so a factorer serves a single expression. Two
  // caches are kept because a subterm containing a NEXT is valid outside a next but an error
  // inside one; a shared cache would skip that check.
  std::unordered_map<node_ptr, node_ptr> rewrite_memo_[2];  // outside / inside a next

  // A plain minimum would let kNoTime win, as it is numerically the lowest; here it means "no
  // time" and yields to the other side.
  static int smaller(int a, int b) { return a == kNoTime ? b : b == kNoTime ? a : std::min(a, b); }

  int min_time(node_ptr n) {
    if (n == nullptr) return kNoTime;
    auto it = time_memo_.find(n);
    if (it != time_memo_.end()) return it->second;
    const int t = node_get_type(n);
    int res = kNoTime;
    if (t == ATTIME) {
      const int u = NODE_TO_INT(car(cdr(n)));
      const int inner = min_time(car(n));
      if (inner == kNoTime) {
        res = u;
      } else {
        // An ATTIME around timed terms must repeat their earliest time or carry -2; in both cases
        // the inner time is the one reported.
        if (u != inner && u != -2) ErrorMgr_internal_error(errors(env_), "Invalid nested ATTIME nodes");
        res = inner;
      }
    } else if (!(is_constant(t) || is_var_ref(t))) {
      res = smaller(min_time(car(n)), min_time(cdr(n)));
    }
    time_memo_[n] = res;
    return res;
  }

  node_ptr rewrite(node_ptr n, bool in_next) {
    if (n == nullptr) return nullptr;
    auto& memo = rewrite_memo_[in_next ? 1 : 0];
    auto it = memo.find(n);
    if (it != memo.end()) return it->second;
    const int t = node_get_type(n);
    node_ptr res;
    if (t == ATTIME) {
      const int u = NODE_TO_INT(car(cdr(n)));
      // A term at the base time needs no marker of its own, since factor() puts the outer ATTIME
      // around the whole result.
      if (u == t_ || u == -2) {
        res = rewrite(car(n), in_next);
      } else if (u == t_ + 1 || u == -1) {
        // The formula may span only two steps, so a next inside a next has no place in it.
        if (in_next) ErrorMgr_internal_error(errors(env_), "Invalid nested NEXT");
        res = ExprMgr_next(em_, rewrite(car(n), true), st_);
      } else {
        ErrorMgr_internal_error(errors(env_), "Invalid ATTIME node");
      }
    } else if (t == NEXT) {
      if (in_next) ErrorMgr_internal_error(errors(env_), "Invalid nested NEXT");
      res = ExprMgr_next(em_, rewrite(car(n), true), st_);
    } else if (is_constant(t) || is_var_ref(t)) {
      res = n;
    } else {
      res = rebuild(nm_, n, rewrite(car(n), in_next), rewrite(cdr(n), in_next));
    }
    memo[n] = res;
    return res;
  }
};

}  // namespace

node_ptr Abstraction_expr_factor_time(VamorEnv* env, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  // A fresh factorer for each call keeps the caches and the base time from leaking between
  // expressions.
  return TimeFactorer(env).factor(expr);
}

// Splits the top-level disjunctions, then the conjunctions below them, and factors each remaining
// piece with its own base time. For (ATTIME(x, 0) & ATTIME(y, 5)) | ATTIME(z, 2) this works piece
// by piece, whereas factoring the whole would fail: the base would be 0, and 5 is neither that
// step nor the next.
node_ptr Abstraction_expr_factor_time_dnf(VamorEnv* env, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  ExprMgr_ptr em = exprs(env);
  std::function<node_ptr(node_ptr)> conj = [&](node_ptr n) -> node_ptr {
    // From here on only AND is split; an OR found beneath a conjunction is factored as one piece,
    // with one base time.
    if (node_get_type(n) == AND) return ExprMgr_and(em, conj(car(n)), conj(cdr(n)));
    return Abstraction_expr_factor_time(env, n);
  };
  std::function<node_ptr(node_ptr)> disj = [&](node_ptr n) -> node_ptr {
    if (node_get_type(n) == OR) return ExprMgr_or(em, disj(car(n)), disj(cdr(n)));
    return conj(n);
  };
  return disj(expr);
}
