// Symbol, hierarchy and simplification utilities of the hybrid add-on.
#include "addons/korlix/utils/korlixSymbUtils.h"

#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileWrite.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Gathers helpers that read a symbol table or flat hierarchy and build new types, declarations,
// hierarchies or expressions from it. They keep no state between calls; managers are fetched from
// the environment when needed. Domain simplification walks an expression recursively and replaces
// impossible equalities, while the encoder-based simplification is a fixed chain of passes that
// ends in the inliner.
const char* const SOURCE = "addons/korlix/utils/korlixSymbUtils.cpp";

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

}  // namespace

/* ------------------------------------------------------------ symbols, types */

bool kor_lix_utils_set_has_var_of_type(SymbTable* st, Set_t symbols, bool (*pred)(SymbType*)) {
  for (Set_Iterator_t i = Set_get_first(symbols); !Set_iter_is_end(i); i = Set_iter_next(i)) {
    node_ptr s = Set_iter_get_member(i);
    // Members that are not variables are skipped before their type is asked for. The scan stops at
    // the first match, and an empty set gives false.
    if (SymbTable_is_symbol_var(st, s) && pred(SymbTable_get_var_type(st, s))) return true;
  }
  return false;
}

SymbType* kor_lix_utils_get_array_element_type(SymbTable* st, node_ptr name) {
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // Each turn goes one dimension down. For a two-dimensional array `a` with lower bounds 2 and 0,
  // the name becomes a[2] and then a[2][0], whose type is returned. A plain variable skips the
  // loop and gives its own type. The element at the lower bound stands for all the others.
  while (SymbTable_is_symbol_variable_array(st, name)) {
    const int lower = SymbType_get_array_lower_bound(SymbTable_get_variable_array_type(st, name));
    name = NodeMgr_find_node(nodes, ARRAY, name, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(lower), nullptr));
  }
  return SymbTable_get_var_type(st, name);
}

void kor_lix_utils_copy_functions(SymbTable* st, SymbLayer* layer) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_FUNCTION) {
    node_ptr name = SymbTable_iter_get_symbol(st, &iter);
    NFunction_ptr f = SymbTable_get_function_type(st, name);
    std::vector<SymbType_ptr> args;
    NodeList_ptr list = NFunction_get_args(f);
    ListIter_ptr a;
    // Arguments are collected in list order, which fixes their positions in the new function.
    NODE_LIST_FOREACH(list, a) args.push_back(reinterpret_cast<SymbType_ptr>(NodeList_elem_at(list, a)));
    // The new function copies the types it is given.
    SymbLayer_declare_function(layer, name, SymbTable_get_function_context(st, name),
                               NFunction_create(static_cast<int>(args.size()), args.data(),
                                                NFunction_get_return_type(f)));
  }
}

/* ------------------------------------------------------ hierarchies, props */

void kor_lix_utils_copy_prop_to_hierarchy(VamorEnv* env, PropDb* db, FlatHierarchy* hierarchy) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // As each property goes to the front of its list, the order ends up reversed: LTL properties at
  // indices 0, 1 and 2 give the list 2, 1, 0, followed by what was there before. Nothing looks for
  // duplicates, so a second call adds them all again.
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    // The switch picks the list's reader, writer and node kind together, so that the insertion
    // below is written once. A new property kind needs all three.
    node_ptr (*get)(FlatHierarchy_ptr) = nullptr;
    void (*set)(FlatHierarchy_ptr, node_ptr) = nullptr;
    int kind = 0;
    switch (Prop_get_type(p)) {
      case Prop_Ctl: get = FlatHierarchy_get_spec, set = FlatHierarchy_set_spec, kind = SPEC; break;
      case Prop_Ltl: get = FlatHierarchy_get_ltlspec, set = FlatHierarchy_set_ltlspec, kind = LTLSPEC; break;
      case Prop_Invar:
        get = FlatHierarchy_get_invarspec, set = FlatHierarchy_set_invarspec, kind = INVARSPEC;
        break;
      default: UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_utils_copy_prop_to_hierarchy");
    }
    node_ptr prop = NodeMgr_find_node(nodes, kind, Prop_get_expr(p), Prop_get_name(p));
    set(hierarchy, NodeMgr_cons(nodes, prop, get(hierarchy)));
  }
}

FlatHierarchy* kor_lix_utils_copy_hierarchy_constraints(FlatHierarchy* hierarchy) {
  // The constraint expressions are handed over as they are, not rebuilt. Property lists are not
  // carried across; kor_lix_utils_copy_prop_to_hierarchy can fill them.
  FlatHierarchy* copy = FlatHierarchy_create(FlatHierarchy_get_symb_table(hierarchy));
  FlatHierarchy_set_init(copy, FlatHierarchy_get_init(hierarchy));
  FlatHierarchy_set_invar(copy, FlatHierarchy_get_invar(hierarchy));
  FlatHierarchy_set_trans(copy, FlatHierarchy_get_trans(hierarchy));
  FlatHierarchy_set_input(copy, FlatHierarchy_get_input(hierarchy));
  FlatHierarchy_set_assign(copy, FlatHierarchy_get_assign(hierarchy));
  return copy;
}

void kor_lix_utils_write_fsm_flat_model(SexpFsm* fsm, FILE* out) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr layers = SymbTable_get_layers(st);
  // Holds the layers' own name pointers, so the names must stay valid until the model is written;
  // afterwards the array alone is released.
  array_t* names = array_alloc(const char*, 0);
  ListIter_ptr i;
  NODE_LIST_FOREACH(layers, i)
    array_insert_last(const char*, names, SymbLayer_get_name(reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, i))));
  Compile_write_flat_model(SymbTable_get_environment(st), out, st, names, "MODULE main", SexpFsm_get_hierarchy(fsm),
                           false);
  array_free(names);
}

/* ------------------------------------------------------------ expressions */

namespace {

// Node types the simplifier returns without visiting their children. NUMBER carries an integer,
// not a node, in its left child, so descending into it would treat that integer as a pointer. DOT
// and ARRAY are names and must stay whole. A new node type with children that are not expressions
// belongs here.
bool is_leaf(int type) {
  switch (type) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case WORDARRAY: case UWCONST: case SWCONST:
      return true;
    default: return false;
  }
}

// Rewrites in one direction only: an equality may become FALSE but never TRUE. With the domain {1,
// 2} for x, x = 3 becomes FALSE, while x = 1 is kept, and would be kept even if 1 were the only
// value.
struct DomainSimplifier {
  SymbTable* st;
  hash_ptr domains;
  VamorEnv* env;
  ExprMgr* em;

  /* FALSE when `name` = `constant` cannot hold by the domains, else null. */
  node_ptr impossible(node_ptr name, node_ptr constant) {
    // Just names built with DOT are candidates; for anything else the answer is null, meaning that
    // nothing is known.
    if (node_get_type(name) != DOT || !SymbTable_is_symbol_constant(st, constant)) return nullptr;
    if (!SymbTable_is_symbol_var(st, name)) return nullptr;
    auto* values = static_cast<Set_t>(find_assoc(domains, name));
    // A variable without an entry is unrestricted, which differs from one with an empty set, for
    // which no value is possible.
    if (values == nullptr) return nullptr;
    node_ptr value;
    if (SymbType_is_boolean(SymbTable_get_var_type(st, name))) {
      const bool zero = node_get_type(constant) == NUMBER && NODE_TO_INT(car(constant)) == 0;
      value = zero ? ExprMgr_false(em) : ExprMgr_true(em);
    } else {
      // Membership is tested on normalised nodes, so the sets in `domains` must hold normalised
      // constants for a match to be found.
      value = MasterNormalizer_normalize_node(MasterNormalizer_get(env), constant);
    }
    return Set_is_member(values, value) ? nullptr : ExprMgr_false(em);
  }

  node_ptr run(node_ptr e) {
    // Operators with one operand have a null right child, which passes through unchanged.
    if (e == nullptr) return nullptr;
    const int type = node_get_type(e);
    switch (type) {
      case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
        // The bounds on the right are numbers: only the formula is walked.
        return NodeMgr_find_node(NodeMgr_get(env), type, run(car(e)), cdr(e));
      case EQUAL:
        // Both orders are tried, as the constant may stand on either side. If neither is
        // impossible the equality is returned whole: its operands are not walked, so an equality
        // nested inside another is left alone.
        if (node_ptr f = impossible(car(e), cdr(e))) return f;
        if (node_ptr f = impossible(cdr(e), car(e))) return f;
        return e;
      default:
        if (is_leaf(type)) return e;
        // Children come first, so the parent is rebuilt from operands that may already have turned
        // into FALSE.
        return ExprMgr_resolve(em, st, type, run(car(e)), run(cdr(e)));
    }
  }
};

}  // namespace

node_ptr kor_lix_utils_simplify_with_domains(SymbTable* st, hash_ptr domains, node_ptr e) {
  VamorEnv* env = SymbTable_get_environment(st);
  DomainSimplifier s{st, domains, env, expr_mgr(env)};
  return s.run(e);
}

bool kor_lix_utils_is_wellformed(SymbTable* st, node_ptr e, node_ptr context, int type) {
  VamorEnv* env = SymbTable_get_environment(st);
  // The expression is flattened before the check, so the type checker sees it with its names
  // resolved in the context. The right child is null, so this suits specification types with a
  // single operand.
  node_ptr spec = NodeMgr_find_node(NodeMgr_get(env), type, Compile_FlattenExpr(st, e, context), nullptr);
  return TypeChecker_is_specification_wellformed(SymbTable_get_type_checker(st), spec);
}

SymbType* kor_lix_utils_declare_constants(SymbTable* st, node_ptr scalar_type) {
  VamorEnv* env = SymbTable_get_environment(st);
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  for (node_ptr l = car(scalar_type); l != nullptr; l = cdr(l)) {
    node_ptr value = car(l);
    // Values already declared are passed over, which also covers repeats: in the list red, green,
    // red the second red is found declared by the first.
    if (SymbTable_is_symbol_constant(st, value)) continue;
    // The missing layer matters only when there is something to declare; if every value is known,
    // it is never used.
    if (layer == nullptr || !SymbLayer_can_declare_constant(layer, value))
      node_env_internal_error(env, "Cannot declare constant value!");
    SymbLayer_declare_constant(layer, value);
  }
  // The type takes the whole list, including the values that were declared before.
  return SymbType_create(env, SYMB_TYPE_ENUM, car(scalar_type));
}

node_ptr kor_lix_utils_inline_expr(SymbTable* st, node_ptr e) {
  SexpInliner_ptr inliner = SexpInliner_create(st, 0);
  SexpInlineResult_ptr result = SexpInliner_inline(inliner, e, nullptr);
  // Taken out before the result object that holds it is destroyed.
  node_ptr out = SexpInlineResult_get_result(result);
  SexpInlineResult_destroy(result);
  SexpInliner_destroy(inliner);
  return out;
}

node_ptr kor_lix_utils_simplify_expr(DrevEnc* enc, node_ptr e) {
  node_ptr x = DrevEnc_add_var_masks(enc, e);
  // The order matters: the masks go in first so that the simplifier can use the variables' ranges,
  // and normalising again after it gives the inliner a normalised expression.
  x = DrevEnc_normalize_expr(enc, x);
  x = DrevEnc_simplify_expr(enc, x);
  x = DrevEnc_normalize_expr(enc, x);
  return kor_lix_utils_inline_expr(BaseEnc_get_symb_table(DrevEnc_get_bdd_encoding(enc)), x);
}

// The encoder does all the work here, whereas kor_lix_utils_get_asserted_formulas_checked reads
// the solver's array itself and reports a null one.
node_ptr kor_lix_utils_get_asserted_formulas(DrevEnc* enc) { return DrevEnc_get_asserted_formulas(enc); }
