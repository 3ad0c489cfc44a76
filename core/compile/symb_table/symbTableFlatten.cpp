// The flattening the table uses for DEFINE bodies and array-define elements
// until the flattening package installs its own: names are resolved in
// their context, parameters replaced by their actuals and DEFINEs expanded.
#include <unordered_set>

#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

node_ptr plain_flatten_expr(SymbTable_ptr table, node_ptr expr, node_ptr context);
node_ptr plain_flatten_define(SymbTable_ptr table, node_ptr name, int expand);

SymbTableFlattenDefineFun define_flattener = plain_flatten_define;
SymbTableFlattenExprFun expr_flattener = plain_flatten_expr;

/* The DEFINEs being expanded, across nested flattenings (a DEFINE's body is
   taken from the memo of the table, which may flatten it right then): a
   DEFINE met again while it is being expanded is circular. */
std::unordered_set<node_ptr> expanding;

/* Marks a DEFINE as being expanded for the lifetime of the guard, also
   when an error unwinds through it, so that no mark is left behind. */
class ExpansionGuard {
 public:
  ExpansionGuard(node_ptr name, ErrorMgr* errmgr) : name_(name) {
    if (!expanding.insert(name).second) ErrorMgr_error_recursively_defined(errmgr, name);
  }
  ~ExpansionGuard() { expanding.erase(name_); }
  ExpansionGuard(const ExpansionGuard&) = delete;
  ExpansionGuard& operator=(const ExpansionGuard&) = delete;

 private:
  node_ptr name_;
};

struct PlainFlattener {
  SymbTable_ptr table;
  NodeMgr_ptr nodemgr;
  ErrorMgr* errmgr;
  ExprMgr_ptr exprmgr;
  bool expand;

  node_ptr name(node_ptr expr, node_ptr context) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(table, expr, context);
    if (ResolvedSymbol_is_undefined(&rs)) ErrorMgr_error_undefined(errmgr, rs.resolved_name != nullptr ? rs.resolved_name : expr);
    if (ResolvedSymbol_is_ambiguous(&rs)) ErrorMgr_error_ambiguous(errmgr, expr);
    node_ptr n = ResolvedSymbol_get_resolved_name(&rs);
    if (ResolvedSymbol_is_parameter(&rs)) {
      node_ptr actual = SymbTable_get_flatten_actual_parameter(table, n);
      return flatten(actual, nullptr);
    }
    // Nested DEFINEs come from the table's memo, so a chain of DEFINEs is
    // flattened once per DEFINE, not once per use.
    if (expand && ResolvedSymbol_is_define(&rs)) return SymbTable_get_define_flatten_body(table, n);
    return n;
  }

  node_ptr flatten(node_ptr expr, node_ptr context) {
    if (expr == nullptr) return nullptr;
    switch (node_get_type(expr)) {
      case ATOM:
      case DOT:
      case ARRAY:
      case SELF:
        return name(expr, context);
      case CONTEXT:
        return flatten(cdr(expr), car(expr));
      case BIT:
        return NodeMgr_find_node(nodemgr, BIT, flatten(car(expr), context), cdr(expr));
      default:
        if (node_is_leaf(expr)) return NodeMgr_share_node(nodemgr, expr);
        // Constants are folded as written (no type questions asked).
        return ExprMgr_resolve(exprmgr, nullptr, node_get_type(expr), flatten(car(expr), context),
                               flatten(cdr(expr), context));
    }
  }
};

PlainFlattener make(SymbTable_ptr table, bool expand) {
  VamorEnv* env = SymbTable_get_environment(table);
  return PlainFlattener{table, static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)),
                        static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)), expand};
}

node_ptr plain_flatten_expr(SymbTable_ptr table, node_ptr expr, node_ptr context) {
  PlainFlattener f = make(table, false);
  return f.flatten(expr, context);
}

node_ptr plain_flatten_define(SymbTable_ptr table, node_ptr name, int expand) {
  PlainFlattener f = make(table, expand != 0);
  ExpansionGuard guard(name, f.errmgr);
  return f.flatten(SymbTable_get_define_body(table, name), SymbTable_get_define_context(table, name));
}

}  // namespace

void SymbTable_set_flattener(SymbTableFlattenDefineFun define_fun,
                             SymbTableFlattenExprFun expr_fun) {
  define_flattener = define_fun != nullptr ? define_fun : plain_flatten_define;
  expr_flattener = expr_fun != nullptr ? expr_fun : plain_flatten_expr;
}

node_ptr symb_table_flatten_define(SymbTable_ptr table, node_ptr name, int expand) {
  return define_flattener(table, name, expand);
}

node_ptr symb_table_flatten_expr(SymbTable_ptr table, node_ptr expr, node_ptr context) {
  return expr_flattener(table, expr, context);
}
