// The structural abstraction engine. It works in the abstract environment:
// the whole concrete model is copied into a temporary layer there, so that
// concrete variables, predicate variables and mirrors live side by side;
// the abstract INIT and TRANS are existential problems over the kept
// variables, eliminated by the structural quantifier elimination, a
// disjunctive formula disjunct by disjunct.
#include "addons/abstraction/absStructural.h"

#include <unordered_map>
#include <vector>

#include "addons/abstraction/absCommon.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/qe/qe.h"
#include "addons/qe/qePkg.h"
#include "addons/qe/structural/structural.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/Set.h"
#include "core/node/node_types.h"

using abstraction::exprs;
using abstraction::flat_norm;
using abstraction::value;

namespace {

// Computes abstract INIT and TRANS as BDDs over predicate variables and mirrors, by eliminating
// all other variables from the ported machine formulas. A context object first copies the concrete
// symbols into the abstract environment and builds the set to keep and the predicate definitions.
// Each formula is then ported, its atoms over partly kept scalars are rewritten to bits, and its
// disjuncts are eliminated in turn under a shared, shrinking context. The context object must live
// until both eliminations are done and be gone before the abstract machine is built.
constexpr const char* kCncLayer = "__absstructural_cnclay__";
constexpr uint32_t kDefaultPosition = 3;

bool is_leaf_constant(int t) { return Abstraction_is_constant_type(t); }

// Ties the temporary layer, its encoder commitments and the elimination package to one scope.
// While an object exists the abstract environment also holds the concrete symbols; its destructor
// takes them out again.
class AbsStructuralCtx {
 public:
  AbsStructuralCtx(VamorEnv* concrete, VamorEnv* abstract, BiMap_ptr preds, NodeList_ptr mirror_list)
      : concrete_env(concrete), abstract_env(abstract), predicates(preds), mirrors(mirror_list) {
    SymbTable* ast = SymbTable_from_env(abstract);
    // The layer class is created on first use and stays in the table afterwards; the destructor
    // removes just the memberships added here.
    if (!SymbTable_layer_class_exists(ast, QE_LAYER_CLASS)) SymbTable_create_layer_class(ast, QE_LAYER_CLASS);
    SymbLayer* layer = SymbTable_create_layer(ast, kCncLayer, kDefaultPosition);
    SymbTable_add_layer_to_class(ast, kCncLayer, QE_LAYER_CLASS);
    e2e_declare_layers(SymbTable_from_env(concrete), "Model Class", ast, layer);
    Abstraction_add_class_layers_to_class(ast, "Model Class", QE_LAYER_CLASS);
    Abstraction_add_class_bool_layers_to_class(ast, "Model Class", QE_LAYER_CLASS);
    // The layer is committed to the Boolean encoder, then the BDD encoder, then the global Drevlin
    // encoding. The destructor removes it in the opposite order, and a new encoder here needs its
    // counterpart there.
    for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER}) BaseEnc_commit_layer(value<BaseEnc>(abstract, key), kCncLayer);
    BaseEnc_commit_layer(DrevEnc_get_global_encoding(abstract), kCncLayer);
    committed = true;
    // the bits of the copied scalars, which the Boolean encoding of atoms
    // over kept bits brings in, belong to the elimination's layers too
    cnc_bool_layer = BoolEnc_scalar_layer_to_bool_layer(abstract, kCncLayer);
    // The Boolean layer may not exist, for instance when no copied variable is a scalar. The null
    // pointer then tells the destructor that there is no membership to remove.
    if (SymbTable_has_layer(ast, cnc_bool_layer)) SymbTable_add_layer_to_class(ast, cnc_bool_layer, QE_LAYER_CLASS);
    else cnc_bool_layer = nullptr;

    ExprMgr_ptr aem = exprs(abstract);
    keep = Set_make_empty();
    BiMapIter it;
    BI_MAP_FOREACH(predicates, it) {
      node_ptr v = BiMap_iter_get_codomain_node(predicates, &it);
      keep = Set_add_member(keep, v);
      // The next form is kept too, because TRANS relates current and next values of each predicate
      // variable.
      keep = Set_add_member(keep, ExprMgr_next(aem, v, ast));
    }
    for (ListIter_ptr i = NodeList_first_iter(mirrors); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      node_ptr m = e2e_port_expr(concrete, abstract, NodeList_elem_at(mirrors, i));
      keep = Set_add_member(keep, m);
      // The kind of a mirror bit is that of the scalar it belongs to, so the lookup goes through
      // the scalar.
      node_ptr var = node_get_type(m) == BIT ? BoolEnc_get_scalar_var_from_bit(m) : m;
      // State and frozen mirrors are kept in both forms. An input mirror has no next value, so its
      // current form alone is kept.
      if (SymbTable_is_symbol_state_var(ast, var) || SymbTable_is_symbol_frozen_var(ast, var))
        keep = Set_add_member(keep, ExprMgr_next(aem, m, ast));
    }
    // Seeds the map with each scalar that owns a kept bit. This must precede the first call of
    // mentions_kept_scalar, which stores its own answers in the same map.
    for (Set_Iterator_t i = Set_get_first(keep); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr k = Set_iter_get_member(i);
      if (node_get_type(k) == NEXT) k = car(k);
      if (BoolEnc_is_var_bit(k)) kept_scalars[BoolEnc_get_scalar_var_from_bit(k)] = true;
    }
    pred_normaliser = PredicateNormaliser_create(ast);
    // Builds the conjunction of "variable iff predicate". If x < 3 is represented by v, the
    // conjunct is v <-> (x < 3), and eliminating x leaves a constraint on v.
    defs = ExprMgr_true(aem);
    BI_MAP_FOREACH(predicates, it) {
      node_ptr v = BiMap_iter_get_codomain_node(predicates, &it);
      node_ptr p2 = e2e_port_expr(concrete, abstract, BiMap_iter_get_domain_node(predicates, &it));
      defs = ExprMgr_and(aem, defs, ExprMgr_iff(aem, v, p2));
    }
    QePkg_init(abstract);
    qe_started = true;
  }
  // Undoes the constructor from its end backwards. The layer leaves the encoders and the layer
  // class before the symbol table drops it, since those still refer to it by name.
  ~AbsStructuralCtx() {
    if (qe_started) QePkg_quit(abstract_env);
    if (pred_normaliser != nullptr) PredicateNormaliser_destroy(pred_normaliser);
    if (keep != nullptr) Set_release(keep);
    SymbTable* ast = SymbTable_from_env(abstract_env);
    if (cnc_bool_layer != nullptr) SymbTable_remove_layer_from_class(ast, cnc_bool_layer, QE_LAYER_CLASS);
    if (committed) {
      BaseEnc_remove_layer(DrevEnc_get_global_encoding(abstract_env), kCncLayer);
      BaseEnc_remove_layer(value<BaseEnc>(abstract_env, ENV_BDD_ENCODER), kCncLayer);
      BaseEnc_remove_layer(value<BaseEnc>(abstract_env, ENV_BOOL_ENCODER), kCncLayer);
    }
    Abstraction_remove_class_layers_from_class(ast, "Model Class", QE_LAYER_CLASS);
    Abstraction_remove_class_bool_layers_from_class(ast, "Model Class", QE_LAYER_CLASS);
    SymbTable_remove_layer(ast, SymbTable_get_layer(ast, kCncLayer));
  }
  // A copy would run the same teardown twice on one environment, so copying is ruled out.
  AbsStructuralCtx(const AbsStructuralCtx&) = delete;
  AbsStructuralCtx& operator=(const AbsStructuralCtx&) = delete;

  /* Whether an expression mentions a scalar variable with a kept bit. */
  bool mentions_kept_scalar(node_ptr n) {
    if (n == nullptr) return false;
    // Finds both the seeded scalars, stored as true, and answers from earlier visits. It has to
    // come before the leaf test, which would answer false for a seeded name.
    auto it = kept_scalars.find(n);
    if (it != kept_scalars.end()) return it->second;
    bool r = false;
    const int t = node_get_type(n);
    if (t == ARRAY || t == ATOM || t == DOT || t == BIT || is_leaf_constant(t)) {
      r = false;
    } else if (t == CASE) {
      r = node_get_type(cdr(n)) != FAILURE && mentions_kept_scalar(cdr(n));
    } else {
      r = mentions_kept_scalar(car(n)) || mentions_kept_scalar(cdr(n));
    }
    kept_scalars[n] = r;
    return r;
  }

  /* An atom over a scalar with kept bits goes through the Boolean encoder,
     so that the elimination sees the kept bits. */
  node_ptr boolean_encoding(node_ptr n) {
    // Results are remembered per node, so a subexpression shared by several parents is encoded
    // once.
    auto memo = boolean_cache.find(n);
    if (memo != boolean_cache.end()) return memo->second;
    node_ptr r = n;
    const int t = node_get_type(n);
    if (t == FALSE || t == TRUE) {
      r = n;
    } else if (t == CASE) {
      // A CASE is taken apart instead of being encoded whole, so that a condition or value can
      // stay a theory expression while its neighbour is turned into bits.
      node_ptr c = car(car(n));
      node_ptr v = cdr(car(n));
      node_ptr rest = cdr(n);
      node_ptr c2 = mentions_kept_scalar(c) ? boolean_encoding(c) : c;
      node_ptr v2 = mentions_kept_scalar(v) ? boolean_encoding(v) : v;
      node_ptr rest2 = node_get_type(rest) != FAILURE && mentions_kept_scalar(rest) ? boolean_encoding(rest) : rest;
      NodeMgr_ptr nm = NodeMgr_get(abstract_env);
      r = NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, c2, v2), rest2);
    } else if (mentions_kept_scalar(n)) {
      r = Compile_expr2bexpr(value<BddEnc>(abstract_env, ENV_BDD_ENCODER), n);
    }
    boolean_cache[n] = r;
    return r;
  }

  // Walks the Boolean structure down to the theory atoms and replaces those found to mention a
  // scalar with a kept bit. Anything else comes back unchanged, as the same node where possible.
  // Without this step the elimination would see the scalar and its kept bit as unrelated
  // variables.
  node_ptr atom_rewrite(node_ptr n) {
    if (n == nullptr) return nullptr;
    auto memo = atom_cache.find(n);
    if (memo != atom_cache.end()) return memo->second;
    SymbTable* ast = SymbTable_from_env(abstract_env);
    const int t = node_get_type(n);
    node_ptr r = n;
    bool atom = t == LT || t == GT || t == LE || t == GE || t == SETIN || t == CAST_BOOL;
    // An equality is an atom only over non-Boolean operands. With x an integer, x = 3 is an atom;
    // with a and b Boolean, a = b is a connective and both sides are walked.
    if (t == EQDEF || t == EQUAL || t == NOTEQUAL) {
      SymbType* lt = TypeChecker_get_expression_type(SymbTable_get_type_checker(ast), car(n), nullptr);
      atom = lt != nullptr && !SymbType_is_boolean(lt);
    }
    NodeMgr_ptr nm = NodeMgr_get(abstract_env);
    if (t == ARRAY || t == FALSE || t == TRUE || t == ATOM || t == DOT || t == BIT) {
      r = n;
    } else if (atom) {
      // The atom is normalised before encoding. One not found to mention a kept scalar stays a
      // theory atom.
      if (mentions_kept_scalar(n)) r = boolean_encoding(PredicateNormaliser_normalise_expr(pred_normaliser, n));
    } else if (t == CASE) {
      // The FAILURE node that can end a CASE is a marker and not a formula, so it is carried over
      // as it is.
      node_ptr rest = cdr(n);
      r = NodeMgr_find_node(nm, CASE,
                            NodeMgr_find_node(nm, COLON, atom_rewrite(car(car(n))), atom_rewrite(cdr(car(n)))),
                            node_get_type(rest) == FAILURE ? rest : atom_rewrite(rest));
    } else {
      node_ptr l = atom_rewrite(car(n));
      // Unary operators have a null right side, which must stay null in the rebuilt node.
      node_ptr rr = cdr(n) == nullptr ? nullptr : atom_rewrite(cdr(n));
      r = (l == car(n) && rr == cdr(n)) ? n : NodeMgr_find_node(nm, t, l, rr);
    }
    atom_cache[n] = r;
    return r;
  }

  /* F under the context C, an OR disjunct by disjunct: each disjunct is
     eliminated only on the states the earlier ones did not cover. */
  bdd_handle eliminate(node_ptr f, node_ptr* context, const StructuralOptions& opts) {
    DdManager* dd = DdManager_get(abstract_env);
    BddEnc* aenc = value<BddEnc>(abstract_env, ENV_BDD_ENCODER);
    ExprMgr_ptr aem = exprs(abstract_env);
    bdd_handle result = bdd_false(dd);
    // Takes over the reference to part and frees it after the union. The context is narrowed
    // first, because the negation is read from part. This loses nothing: part speaks of kept
    // variables alone, so what later disjuncts no longer see is already in the result.
    auto add = [&](bdd_handle part, bool more) {
      if (more) *context = ExprMgr_and(aem, *context, ExprMgr_not(aem, BddEnc_bdd_to_expr(aenc, part)));
      bdd_handle o = bdd_or(dd, result, part);
      bdd_free(dd, result);
      bdd_free(dd, part);
      result = o;
    };
    // The loop follows the right spine of the ORs and recursion handles the left. For (A | B) | C
    // the inner call eliminates A, then B without A's result; the outer call then eliminates C
    // without either.
    while (node_get_type(f) == OR) {
      node_ptr left = car(f);
      bdd_handle part = node_get_type(left) == OR
                            ? eliminate(left, context, opts)
                            : Structural_abstract_to_bdd(abstract_env, keep, ExprMgr_and(aem, left, *context), opts);
      add(part, true);
      f = cdr(f);
    }
    // Nothing follows the last disjunct here, so the context is left alone. If this is a nested
    // call, the caller excludes the whole returned union itself.
    add(Structural_abstract_to_bdd(abstract_env, keep, ExprMgr_and(aem, f, *context), opts), false);
    return result;
  }

  VamorEnv* concrete_env;
  VamorEnv* abstract_env;
  BiMap_ptr predicates;
  NodeList_ptr mirrors;
  // Predicate variables and mirrors, with next forms where they apply; the elimination removes
  // what is not in here. Owned by this object.
  Set_t keep = nullptr;
  node_ptr defs = nullptr;
  std::unordered_map<node_ptr, node_ptr> atom_cache;
  std::unordered_map<node_ptr, node_ptr> boolean_cache;
  // Holds seeds and memo together: true for scalars with a kept bit from the start, then the
  // answer for each expression visited.
  std::unordered_map<node_ptr, bool> kept_scalars;
  PredicateNormaliser_ptr pred_normaliser = nullptr;
  bool committed = false;
  bool qe_started = false;
  const char* cnc_bool_layer = nullptr;
};

/* Assignments as comparisons: a := b is b's membership for a set-typed
   right-hand side, an equality otherwise; init(e) is e. */
node_ptr assignments_to_comparisons(VamorEnv* env, node_ptr n, std::unordered_map<node_ptr, node_ptr>& memo) {
  if (n == nullptr) return nullptr;
  const int t = node_get_type(n);
  // Leaves return before car and cdr are followed, since a constant's fields need not be child
  // nodes.
  if (t == ATOM || t == DOT || t == BIT || is_leaf_constant(t) || t == FAILURE) return n;
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr r = nullptr;
  if (t == SMALLINIT) {
    // The wrapper is dropped, so init(x) := 0 becomes x = 0.
    r = assignments_to_comparisons(env, car(n), memo);
  } else if (t == EQDEF) {
    SymbTable* st = SymbTable_from_env(env);
    SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), n, nullptr);
    // With a set on the right, x := {1, 2} becomes x in {1, 2}; an equality would not express the
    // choice.
    const bool set = type != nullptr && SymbType_is_set(type);
    r = NodeMgr_find_node(nm, set ? SETIN : EQUAL, assignments_to_comparisons(env, car(n), memo),
                          assignments_to_comparisons(env, cdr(n), memo));
  } else {
    node_ptr l = assignments_to_comparisons(env, car(n), memo);
    node_ptr rr = assignments_to_comparisons(env, cdr(n), memo);
    // An unchanged node is returned as it is, which saves rebuilding whole subtrees without
    // assignments.
    r = (l == car(n) && rr == cdr(n)) ? n : NodeMgr_find_node(nm, t, l, rr);
  }
  memo[n] = r;
  return r;
}

/* A machine formula in the abstract environment: assignments as
   comparisons, flattened, normalised and simplified in the concrete one. */
node_ptr ported(VamorEnv* concrete, VamorEnv* abstract, node_ptr f) {
  // An absent formula places no constraint on the machine, hence true.
  if (f == nullptr) return ExprMgr_true(exprs(abstract));
  std::unordered_map<node_ptr, node_ptr> memo;
  // Assignments go first, while the types can still be looked up in the concrete symbol table.
  // Porting comes last because the result must consist of nodes of the abstract environment.
  node_ptr c = flat_norm(concrete, assignments_to_comparisons(concrete, f, memo));
  c = Expr_simplify(exprs(concrete), SymbTable_from_env(concrete), c);
  return e2e_port_expr(concrete, abstract, c);
}

}  // namespace

BddFsm* Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                              BiMap_ptr predicates, NodeList_ptr mirrors,
                                                              SexpFsm* sexp_fsm, StructuralOptions structural_opts) {
  DdManager* add = DdManager_get(abstract_env);
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  {
    // The inner block bounds the life of the context. INIT and TRANS outlive it, as they mention
    // kept variables alone.
    AbsStructuralCtx ctx(concrete_env, abstract_env, predicates, mirrors);
    ExprMgr_ptr aem = exprs(abstract_env);
    node_ptr i = ported(concrete_env, abstract_env, SexpFsm_get_init(sexp_fsm));
    node_ptr invar = ported(concrete_env, abstract_env, SexpFsm_get_invar(sexp_fsm));
    node_ptr tr = ported(concrete_env, abstract_env, SexpFsm_get_trans(sexp_fsm));

    // INIT speaks of current values, so definitions and invariants are added in their current
    // form.
    node_ptr init_context = ctx.atom_rewrite(ExprMgr_and(aem, ctx.defs, invar));
    init = ctx.eliminate(ctx.atom_rewrite(i), &init_context, structural_opts);

    node_ptr p = ExprMgr_and(aem, ctx.defs, invar);
    // TRANS needs the definitions and invariants on both sides of the step. For v standing for x <
    // 3 this gives v <-> (x < 3) and next(v) <-> (next(x) < 3).
    node_ptr trans_context = ctx.atom_rewrite(ExprMgr_and(aem, p, Abstraction_expr_next(abstract_env, p)));
    // Frees the finished INIT if the elimination of TRANS raises an error. It is declared after
    // ctx and so runs before the context is torn down.
    struct FreeOnError {
      DdManager* dd;
      bdd_handle* b;
      bool armed = true;
      ~FreeOnError() {
        if (armed && *b != nullptr) bdd_free(dd, *b);
      }
    } init_guard{add, &init};
    trans = ctx.eliminate(ctx.atom_rewrite(tr), &trans_context, structural_opts);
    // Both results exist now, so INIT must survive the end of the block.
    init_guard.armed = false;
  }
  return abstraction::abstract_fsm(abstract_env, init, trans);
}
