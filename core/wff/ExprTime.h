// Time of expressions: ATTIME(e, k) takes e at step k, NEXT(e) in the next
// state.  Finding the time of an expression, turning timed expressions back
// into untimed ones relative to a step, and the logic-level check.
#pragma once

#include <utility>

#include "core/wff/ExprMgr.h"
#include "core/utils/assoc.h"

enum { EXPR_TIME_NEXT = -1, EXPR_TIME_PLAIN = -2, EXPR_TIME_FREE = -3 };

int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr);
/* A newly allocated (minimum, maximum) pair; the caller deletes it. */
std::pair<int, int>* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr);
node_ptr ExprMgr_timed_to_untimed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr, int time);
node_ptr ExprMgr_untime(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr);
bool ExprMgr_is_timed(ExprMgr_ptr self, node_ptr expr, hash_ptr memo);
int ExprMgr_attime_get_time(ExprMgr_ptr self, node_ptr attime);
node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr self, node_ptr attime);
bool ExprMgr_time_is_free(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_plain(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_next(ExprMgr_ptr self, int time);
bool expr_check_logic(node_ptr expr, int level);
