// What the expression manager asks of the symbol table and the type checker.
// The compile package provides these functions (core/compile/type_checking).
#pragma once

#include "core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

/* Whether the expression, in the empty context, has a Boolean / set / word
   type; false when the table cannot tell. */
bool ExprMgr_st_type_is_boolean(SymbTable_ptr st, node_ptr expr);
bool ExprMgr_st_type_is_set(SymbTable_ptr st, node_ptr expr);
bool ExprMgr_st_type_is_word(SymbTable_ptr st, node_ptr expr);
/* SymbTable_is_symbol_constant */
bool SymbTable_is_symbol_constant(SymbTable_ptr st, node_ptr name);
/* Whether the identifier, resolved at the top level, is a frozen variable
   (SymbTable_resolve_symbol, then SymbTable_is_symbol_frozen_var). */
bool ExprMgr_st_is_frozen_var(SymbTable_ptr st, node_ptr name);
/* The flattened expression when it is an integer or word constant, else
   null (Compile_FlattenToNumber). */
node_ptr Compile_FlattenToNumber(SymbTable_ptr st, node_ptr expr, node_ptr context);
/* Whether the expression, in the empty context, has the integer type. */
bool ExprMgr_st_type_is_integer(SymbTable_ptr st, node_ptr expr);
