// Engine dispatch and the expression analyses of quantifier elimination.
#include "addons/qe/qe.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "addons/qe/drev/drev.h"
#include "addons/qe/hybrid/hybrid.h"
#include "addons/qe/qe_nodes.h"
#include "addons/qe/structural/structural.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

SymbTable_ptr symb_table(VamorEnv* env) { return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// A FAILURE node closes a CASE chain. Null is not an end, so a null here answers false rather than
// being dereferenced.
bool is_case_end(node_ptr n) { return n != nullptr && node_get_type(n) == FAILURE; }

// FAILURE is left out on purpose of this list: qe_walk_leaves must catch it itself at the end of a
// CASE. Every type listed here also needs a case in leaf_is_variable, whose default branch is
// unreachable by contract.
bool is_leaf_type(int type) {
  switch (type) {
    case ATTIME: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case NEXT: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

void add_variable_visitor(VamorEnv* env, node_ptr leaf, void* data) {
  if (leaf_is_variable(env, leaf)) {
    // Set_add_member returns the updated set, so it is stored back through the pointer to keep the
    // caller's handle current.
    Set_t* set = static_cast<Set_t*>(data);
    *set = Set_add_member(*set, leaf);
  }
}

// Packs the caller's action and its data into the single pointer that qe_walk_leaves hands to a
// visitor.
struct ApplyData {
  QeVariableAction action;
  void* data;
};
void apply_visitor(VamorEnv* env, node_ptr leaf, void* data) {
  if (!leaf_is_variable(env, leaf)) return;
  auto* a = static_cast<ApplyData*>(data);
  a->action(a->data, leaf, leaf);
}

}  // namespace

// Unlike is_leaf_type this counts FAILURE as a leaf, so a descent guarded by it stops at a case
// tail. Null is not a leaf; callers that go on to read children test for it separately.
bool qe_is_leaf_node(node_ptr n) { return n != nullptr && (is_leaf_type(node_get_type(n)) || node_get_type(n) == FAILURE); }

bool qe_holds_quantifier(node_ptr n) {
  // explicit stack: long conjunctions do not deepen the recursion
  std::vector<node_ptr> stack{n};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == nullptr) continue;
    const int t = node_get_type(e);
    if (t == QE_EXISTS) return true;
    if (t == NEXT || t == ATTIME || t == BIT) continue;  // over variables only
    if (qe_is_leaf_node(e) || t == QE_BDD) continue;
    // The right child goes in first so that the left one is popped first: the scan runs left to
    // right and stops at the first quantifier.
    stack.push_back(cdr(e));
    stack.push_back(car(e));
  }
  return false;
}

/* ------------------------------------------------------------ dispatch */

/* The body with every inner existential replaced by its elimination,
   innermost first. */
static node_ptr inner_eliminated(VamorEnv* env, node_ptr n, const QeOptions& opts) {
  // A subtree without quantifiers comes back as the same node, so only the path from the root down
  // to each QE_EXISTS is rebuilt.
  if (n == nullptr || qe_is_leaf_node(n) || !qe_holds_quantifier(n)) return n;
  // With the hybrid engine this call returns to hybrid_elimination, which first clears the body of
  // this quantifier in the same way. That mutual recursion is what gives the innermost-first
  // order.
  if (node_get_type(n) == QE_EXISTS) return Qe_quantifier_elimination(env, n, opts);
  node_ptr left = inner_eliminated(env, car(n), opts);
  node_ptr right = inner_eliminated(env, cdr(n), opts);
  return NodeMgr_find_node(NodeMgr_get(env), node_get_type(n), left, right);
}

// The formula must be a QE_EXISTS node, since its right child is taken as the body. The bound
// variables are never passed on: the projection gets only the set to keep. For exists x. (x & y)
// that set is {y}.
static node_ptr hybrid_elimination(VamorEnv* env, node_ptr formula, const QeOptions& opts) {
  node_ptr body = inner_eliminated(env, cdr(formula), opts);
  // Taken from the original formula, not from the rewritten body, so a variable that inner
  // elimination happened to drop still counts as kept.
  Set_t keep = Qe_get_free_variables(env, formula);
  // Releases the set on every way out, including an exception thrown by the projection or the
  // conversion.
  struct Release {
    Set_t s;
    ~Release() { Set_release(s); }
  } release{keep};
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  bdd_handle bdd = Qe_Hybrid_project(opts.hybrid_opts, env, keep, body);
  node_ptr result = BddEnc_bdd_to_expr(bdd_enc, bdd);
  // The BDD is owned here and is needed only until it has been turned into an expression.
  bdd_free(BddEnc_get_dd_manager(bdd_enc), bdd);
  return result;
}

node_ptr Qe_quantifier_elimination(VamorEnv* env, node_ptr formula, QeOptions opts) {
  switch (opts.engine) {
    case QE_ENGINE_HYBRID: return hybrid_elimination(env, formula, opts);
    case QE_ENGINE_DREV: return Qe_Drev_quantifier_elimination(opts.drev_opts, env, formula);
    case QE_ENGINE_STRUCTURAL: return Structural_quantifier_elimination(env, formula, opts.structural_opts);
    default: UTILS_UNREACHABLE_IN("qe", "Qe_quantifier_elimination");
  }
}

// The caller names the variables to keep instead of having them derived from a quantifier. The
// formula reaches the engine as given; the hybrid case does not pass through inner_eliminated.
bdd_handle Qe_allsmt(VamorEnv* env, Set_t keep_set, node_ptr formula, QeOptions opts) {
  switch (opts.engine) {
    case QE_ENGINE_HYBRID: return Qe_Hybrid_project(opts.hybrid_opts, env, keep_set, formula);
    case QE_ENGINE_DREV: return Qe_Drev_allsmt(opts.drev_opts, env, keep_set, formula);
    case QE_ENGINE_STRUCTURAL: return Structural_abstract_to_bdd(env, keep_set, formula, opts.structural_opts);
    default: UTILS_UNREACHABLE_IN("qe", "Qe_allsmt");
  }
}

/* ------------------------------------------------------------- leaves */

void qe_walk_leaves(VamorEnv* env, node_ptr expression, QeLeafVisitor visitor, void* data) {
  // The right spine is walked in a loop: long conjunctions and case chains
  // do not deepen the recursion.
  node_ptr n = expression;
  // A null expression visits nothing, and a null right child ends the loop after a unary operator.
  while (n != nullptr) {
    const int type = node_get_type(n);
    if (is_leaf_type(type)) {
      visitor(env, n, data);
      return;
    }
    // The left child holds a condition and its value, and both are walked. For a chain c1 : v1; c2
    // : v2 the visitor meets c1, v1, c2, v2, then the FAILURE tail ends the walk before its
    // children are read.
    if (type == CASE) {
      qe_walk_leaves(env, car(n), visitor, data);
      n = cdr(n);
      if (is_case_end(n)) return;
      continue;
    }
    qe_walk_leaves(env, car(n), visitor, data);
    n = cdr(n);
  }
}

// Accepts only the types of is_leaf_type. NEXT, ATTIME, BIT and ARRAY count as variables as whole
// nodes, without a lookup; an ATOM or DOT may also name something else, so the symbol table
// decides.
bool leaf_is_variable(VamorEnv* env, node_ptr leaf) {
  switch (node_get_type(leaf)) {
    case ATTIME: case ARRAY: case NEXT: case BIT: return true;
    case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP:
      return false;
    case ATOM: case DOT: return SymbTable_is_symbol_var(symb_table(env), leaf);
    default: UTILS_UNREACHABLE_IN("qe", "leaf_is_variable");
  }
}

void qe_collect_variables(VamorEnv* env, node_ptr expression, Set_t* set) {
  qe_walk_leaves(env, expression, add_variable_visitor, set);
}

// The action runs once per occurrence, not once per distinct variable: x & x calls it twice. It
// receives the leaf in both node arguments.
void qe_apply_to_variables(VamorEnv* env, node_ptr expression, QeVariableAction action, void* data) {
  ApplyData a{action, data};
  qe_walk_leaves(env, expression, apply_visitor, &a);
}

// Variables bound by a quantifier are included, because the walk treats QE_EXISTS like any other
// operator and enters its variable list too. Qe_get_free_variables leaves them out.
Set_t Qe_get_variables(VamorEnv* env, node_ptr expression) {
  Set_t set = Set_make_empty();
  qe_collect_variables(env, expression, &set);
  return set;
}

/* ------------------------------------------------------ free variables */

void extract_free_variables(VamorEnv* env, node_ptr formula, Set_t* set) {
  node_ptr n = formula;
  while (n != nullptr) {
    switch (node_get_type(n)) {
      case EQDEF: case EQUAL: case NOTEQUAL:
        // An equality between booleans may hold quantifiers in its sides, so they are searched as
        // formulas. Only the left side is tested; the right is taken to have the same kind.
        // Otherwise both sides are terms and a plain leaf walk is enough.
        if (qe_is_boolean_expr(env, car(n))) {
          extract_free_variables(env, car(n), set);
          n = cdr(n);
          continue;
        }
        [[fallthrough]];
      case LT: case GT: case LE: case GE:
        qe_collect_variables(env, car(n), set);
        qe_collect_variables(env, cdr(n), set);
        return;
      case FALSE: case TRUE: return;
      case CASE: {
        node_ptr branch = car(n);
        if (is_case_end(branch)) return;
        extract_free_variables(env, car(branch), set);
        extract_free_variables(env, cdr(branch), set);
        n = cdr(n);
        if (is_case_end(n)) return;
        continue;
      }
      case ATOM:
        // An atom that is not a variable adds nothing, and a define is not expanded to the
        // variables of its body.
        if (SymbTable_is_symbol_var(symb_table(env), n)) *set = Set_add_member(*set, n);
        return;
      case ARRAY: case NEXT: case DOT: case BIT: *set = Set_add_member(*set, n); return;
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        extract_free_variables(env, car(n), set);
        n = cdr(n);
        continue;
      case NOT: n = car(n); continue;
      // Only the left operand is searched: x in {1, 2} gives x.
      case SETIN: case CAST_BOOL: qe_collect_variables(env, car(n), set); return;
      case QE_EXISTS: {
        // The body is collected into a set of its own, so that removing the bound names cannot
        // remove a free occurrence found outside. In x & exists x. (x & y), x is already in the
        // outer set; the inner {x, y} shrinks to {y}, and the result is {x, y}.
        Set_t inner = Set_make_empty();
        extract_free_variables(env, cdr(n), &inner);
        for (node_ptr l = car(n); l != nullptr; l = cdr(l)) inner = Set_remove_member(inner, car(l));
        for (Set_Iterator_t it = Set_get_first(inner); !Set_iter_is_end(it); it = Set_iter_next(it))
          *set = Set_add_member(*set, Set_iter_get_member(it));
        Set_release(inner);
        return;
      }
      default: UTILS_UNREACHABLE_IN("qe", "extract_free_variables");
    }
  }
}

Set_t Qe_get_free_variables(VamorEnv* env, node_ptr formula) {
  Set_t set = Set_make_empty();
  extract_free_variables(env, formula, &set);
  return set;
}

/* ------------------------------------------------ formula classification */

bool qe_is_quantifier_free_formula(VamorEnv* env, node_ptr formula) {
  node_ptr n = formula;
  for (;;) {
    switch (node_get_type(n)) {
      case ATTIME: case NOT: case NEXT: case SMALLINIT: n = car(n); continue;
      // Atoms answer true without a look at their operands.
      case ARRAY: case FALSE: case TRUE: case ATOM: case LT: case GT: case LE: case GE: case SETIN: case DOT:
      case BIT: case CAST_BOOL:
        return true;
      case EQDEF: case EQUAL: case NOTEQUAL:
        // A comparison of terms is an atom; one between booleans is checked on both sides like
        // IFF.
        if (!qe_is_boolean_expr(env, car(n))) return true;
        [[fallthrough]];
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        if (!qe_is_quantifier_free_formula(env, car(n))) return false;
        n = cdr(n);
        continue;
      case CASE: {
        node_ptr branch = car(n);
        if (!qe_is_quantifier_free_formula(env, car(branch)) || !qe_is_quantifier_free_formula(env, cdr(branch)))
          return false;
        n = cdr(n);
        if (is_case_end(n)) return true;
        continue;
      }
      case QE_EXISTS: return false;
      default: UTILS_UNREACHABLE_IN("qe", "qe_is_quantifier_free_formula");
    }
  }
}

bool qe_is_boolean_expr(VamorEnv* env, node_ptr expression) {
  SymbTable_ptr st = symb_table(env);
  node_ptr n = expression;
  for (;;) {
    if (n == nullptr) return false;
    switch (node_get_type(n)) {
      case ATTIME: case NEXT: case SMALLINIT: n = car(n); continue;
      case ARRAY: case ATOM: case DOT: case BIT:
        if (SymbTable_is_symbol_var(st, n)) return SymbTable_is_symbol_bool_var(st, n);
        // A define is judged by its body, so a name defined as x < 3 reaches LT and counts as
        // boolean.
        if (SymbTable_is_symbol_define(st, n)) {
          n = SymbTable_get_define_body(st, n);
          continue;
        }
        return false;
      case EQDEF: case FALSE: case TRUE: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case NOT:
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case CAST_BOOL: case QE_EXISTS:
        return true;
      // The value of the first branch decides for the whole chain: case c : 3; ... reaches NUMBER
      // and answers false.
      case CASE:
        if (is_case_end(car(n))) return true;
        n = cdr(car(n));
        continue;
      default: return false;
    }
  }
}

void qe_refuse_kept_variable(VamorEnv* env, node_ptr var, const char* engine, const char* kind,
                             const char* alternative) {
  auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  char* name = MasterPrinter_sprint_node(printer, var);
  const std::string text = name != nullptr ? name : "?";
  // The text is copied and the C string freed before the report, so nothing is left to free if the
  // report does not return.
  std::free(name);
  ErrorMgr_report_error(errmgr(env), "%s keeps only %s, and \"%s\" is not: use %s\n", engine, kind, text.c_str(),
                        alternative);
}

/* ------------------------------------------------------------- layers */

array_t* Qe_get_layer_names(VamorEnv* env) {
  SymbTable_ptr st = symb_table(env);
  if (!SymbTable_layer_class_exists(st, QE_LAYER_CLASS)) return nullptr;
  return SymbTable_get_class_layer_names(st, QE_LAYER_CLASS);
}

void Qe_commit_layers(VamorEnv* env, BaseEnc* encoder) {
  array_t* names = Qe_get_layer_names(env);
  // Null means the layer class does not exist, in which case there is nothing to commit.
  if (names == nullptr) return;
  for (int i = 0; i < array_n(names); ++i) BaseEnc_commit_layer(encoder, array_fetch(const char*, names, i));
}
