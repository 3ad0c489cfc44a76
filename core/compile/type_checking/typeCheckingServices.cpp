// What the expression manager asks of the symbol table and the type
// checker: types of expressions in the empty context, frozen variables,
// and expressions that flatten to constants.
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/symb_services.h"

static SymbType_ptr type_of(SymbTable_ptr st, node_ptr expr) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
}

bool ExprMgr_st_type_is_boolean(SymbTable_ptr st, node_ptr expr) {
  return SymbType_is_boolean(type_of(st, expr));
}

bool ExprMgr_st_type_is_set(SymbTable_ptr st, node_ptr expr) {
  return SymbType_is_set(type_of(st, expr));
}

bool ExprMgr_st_type_is_word(SymbTable_ptr st, node_ptr expr) {
  return SymbType_is_word(type_of(st, expr));
}

bool ExprMgr_st_type_is_integer(SymbTable_ptr st, node_ptr expr) {
  return SymbType_is_integer(type_of(st, expr));
}

bool ExprMgr_st_is_frozen_var(SymbTable_ptr st, node_ptr name) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, name, nullptr);
  return SymbTable_is_symbol_frozen_var(st, ResolvedSymbol_get_resolved_name(&rs));
}

node_ptr Compile_FlattenToNumber(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  if (expr == nullptr) return nullptr;
  // With the model's flattener in place, constants are reduced by it (the
  // flattening itself keeps arithmetic such as -1 or 2 + 3 unfolded).
  if (VamorEnv_get_value(SymbTable_get_environment(st), ENV_FLATTENER) != nullptr)
    return compile_flatten_to_number(st, expr, context);
  node_ptr flat = symb_table_flatten_expr(st, expr, context);
  if (flat == nullptr) return nullptr;
  auto is_constant = [](node_ptr n) {
    const int t = node_get_type(n);
    return t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD;
  };
  if (is_constant(flat)) return flat;
  /* The flattener of the compile package keeps constant arithmetic as
     written (2 + 3, -1): it is folded here. */
  VamorEnv* env = SymbTable_get_environment(st);
  auto* exprs = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  if (exprs == nullptr) return nullptr;
  node_ptr folded = Expr_simplify(exprs, st, flat);
  return folded != nullptr && is_constant(folded) ? folded : nullptr;
}

bool TypeChecker_type_is_boolean(SymbTable_ptr table, node_ptr expr) {
  return ExprMgr_st_type_is_boolean(table, expr);
}
