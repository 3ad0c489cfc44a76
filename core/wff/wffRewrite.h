/* Property rewriting: properties that mention input variables or `next`
   under temporal operators, and LTL properties of the invariant shapes, are
   rewritten into properties that checkers restricted to state variables or
   to invariants accept.  Fresh Boolean monitors ("__WFF_MONITOR_n") are
   declared in a layer and constrained in a flat hierarchy. */
#ifndef CORE_WFF_WFF_REWRITE_H
#define CORE_WFF_WFF_REWRITE_H

#include "core/node/node.h"
#include "core/utils/Pair.h"

class VamorEnv;
class SymbLayer;
class SymbTable;
class FlatHierarchy;

/* Methods: a monitor bound in the same step, or one step later. */
enum { WFF_REWRITE_METHOD_STANDARD = 0, WFF_REWRITE_METHOD_DEADLOCK_FREE = 1 };
/* Kinds: input and next rewriting, LTL to invariant. */
enum { WFF_REWRITER_REWRITE_INPUT_NEXT = 0, WFF_REWRITER_LTL_2_INVAR = 1 };

/* A new Pair(expression, specification type) owned by the caller, or null
   for a null expression. */
Pair* Wff_Rewrite_rewrite_formula_generic(VamorEnv* env, int method, int kind, SymbLayer* layer,
                                          FlatHierarchy* fh, node_ptr spec, short spec_type,
                                          bool init_value, bool negate);
Pair* Wff_Rewrite_rewrite_formula(VamorEnv* env, int method, int kind, SymbLayer* layer,
                                  FlatHierarchy* fh, node_ptr spec, short spec_type);
/* Whether the expression, DEFINEs expanded, depends on a variable of the
   kinds of the dependency filter (DEP_FILTER_NEXT, DEP_FILTER_INPUT, ...). */
bool Compile_expression_depends_on(SymbTable* st, node_ptr expr, node_ptr context, int filter);
/* Whether the expression, DEFINEs expanded, depends on an input variable or
   a next-state variable. */
bool Compile_is_input_or_next_expression(SymbTable* st, node_ptr expr, node_ptr context);

#endif
