// The check of variable precision shared by the machine builders.
#ifndef CORE_FSM_FSM_BOOL_H
#define CORE_FSM_FSM_BOOL_H

#include "core/node/Set.h"
#include "core/node/node.h"

class SymbTable;

/* The error "Impossible to build a <what> FSM with infinite precision
   variables" (through the error manager) when a variable of the set is
   integer, real or continuous. */
void fsm_check_finite_precision(SymbTable* st, Set_t vars, const char* what);

#endif
