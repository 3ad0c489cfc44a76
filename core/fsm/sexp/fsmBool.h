// What the expression machines need of the booleanisation of subsystem 3,
// and the check of variable precision shared by the builders.
#ifndef CORE_FSM_FSM_BOOL_H
#define CORE_FSM_FSM_BOOL_H

#include "core/node/Set.h"
#include "core/node/node.h"

class BoolEncClient;
class SymbLayer;
class SymbTable;

node_ptr Compile_expr2bexpr_in_layer(BoolEncClient* enc, SymbLayer* det_layer, node_ptr expr);

/* The error "Impossible to build a <what> FSM with infinite precision
   variables" (through the error manager) when a variable of the set is
   integer, real or continuous. */
void fsm_check_finite_precision(SymbTable* st, Set_t vars, const char* what);

#endif
