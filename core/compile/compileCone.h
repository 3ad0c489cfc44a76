/* Dependencies of expressions and the cone of influence of variables over a
   flat hierarchy. */
#ifndef CORE_COMPILE_COMPILE_CONE_H
#define CORE_COMPILE_COMPILE_CONE_H

#include "core/compile/dependency/FormulaDependency.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class FlatHierarchy;
class VamorEnv;

Set_t Compile_get_expression_dependencies_by_kind(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                                  int filter, bool preserve_time);
Set_t Compile_get_expression_dependencies(SymbTable_ptr st, node_ptr expr, node_ptr context);
Set_t Compile_get_formulae_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr justice,
                                        node_ptr compassion);
/* The cone of influence of a set of variables: every variable from which
   one of them can be reached, the given ones first. */
Set_t Compile_compute_cone(SymbTable_ptr st, FlatHierarchy* fh, Set_t symbols);
/* The cone of the variables of one expression, complete (steps = -1) or
   limited to a number of steps; *fixpoint says whether it is complete. */
Set_t Compile_compute_cone_bounded(SymbTable_ptr st, FlatHierarchy* fh, node_ptr expr, int steps,
                                   bool* fixpoint);
Set_t compile_cone_get_var_dependencies(SymbTable_ptr st, FlatHierarchy* fh, node_ptr var,
                                        bool* has_constraints, bool use_cache, hash_ptr cache);
Set_t Compile_get_expression_constants(SymbTable_ptr st, node_ptr expr, node_ptr context);

/* An expression parsed from text and accepted by the type checker, or null
   after a message on the error stream; a null text gives TRUE. */
node_ptr Compile_parse_next_expression(VamorEnv* env, SymbTable_ptr st, const char* text);
node_ptr Compile_parse_simple_expression(VamorEnv* env, SymbTable_ptr st, const char* text);

#endif
