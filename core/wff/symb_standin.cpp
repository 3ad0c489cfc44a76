// Answers of the symbol-table services while no symbol table is linked: the
// table knows nothing, so the expression manager folds only what the nodes
// themselves show.  The symbol-table package's definitions take precedence.
#include "core/wff/symb_services.h"

__attribute__((weak)) bool ExprMgr_st_type_is_boolean(SymbTable_ptr, node_ptr) { return false; }
__attribute__((weak)) bool ExprMgr_st_type_is_set(SymbTable_ptr, node_ptr) { return true; }
__attribute__((weak)) bool ExprMgr_st_type_is_word(SymbTable_ptr, node_ptr) { return true; }
__attribute__((weak)) bool SymbTable_is_symbol_constant(SymbTable_ptr, node_ptr) { return false; }
__attribute__((weak)) bool ExprMgr_st_is_frozen_var(SymbTable_ptr, node_ptr) { return false; }
__attribute__((weak)) node_ptr Compile_FlattenToNumber(SymbTable_ptr, node_ptr expr, node_ptr) {
  if (expr == nullptr) return nullptr;
  const int t = node_get_type(expr);
  return t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ? expr : nullptr;
}
__attribute__((weak)) bool ExprMgr_st_type_is_integer(SymbTable_ptr, node_ptr) { return false; }
