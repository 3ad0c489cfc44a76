// Answers of the symbol-table services while no symbol table is linked: the
// table knows nothing, so the expression manager folds only what the nodes
// themselves show.  The symbol-table package's definitions take precedence.
#include "core/wff/symb_services.h"

__attribute__((weak)) bool ExprMgr_st_type_is_boolean(SymbTable_ptr, node_ptr) { return false; }
__attribute__((weak)) bool ExprMgr_st_type_is_set(SymbTable_ptr, node_ptr) { return true; }
__attribute__((weak)) bool ExprMgr_st_type_is_word(SymbTable_ptr, node_ptr) { return true; }
__attribute__((weak)) bool SymbTable_is_symbol_constant(SymbTable_ptr, node_ptr) { return false; }
__attribute__((weak)) bool ExprMgr_st_is_frozen_var(SymbTable_ptr, node_ptr) { return false; }
