// The discrete model of an environment, unrolled for a number of steps, as
// a text in the SMT solver's own input language: one VAR line per variable
// and step, one DEFINE line per define and step, and FORMULA lines for the
// initial condition, the invariant at every step and the transition between
// consecutive steps. A variable carries its step in its name (x__AT3 for x
// at step 3); finite enumerative variables and the relational atoms over
// them are written through their Boolean encoding.
//
// Times: t >= 0 names a variable at step t, -1 as next(name), -2 plainly.
// Every operation writes nothing when its file is null.
#pragma once

#include <cstdio>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/array.h"

class FlatHierarchy;
class SymbLayer;
class SymbTable;
class TypeChecker;
class VamorEnv;

/* Writes the model of H unrolled for `steps` steps (0..steps-1): the
   variables and defines of the layers named in layers_a (and the state
   variables of layers_b) into `out`, the initial condition into `init_out`
   (which may be `out`), the invariant at every step, the transitions from
   step first_trans on and the predicates at every step. `layer` receives
   the Boolean encoding's auxiliary variables. Returns 0. */
int drevlin_write_model(FILE* init_out, FILE* out, DrevEnc_ptr E, SymbLayer* layer, array_t* layers_a,
                        array_t* layers_b, NodeList_ptr preds, FlatHierarchy* H, int first_trans, int steps);
/* A VAR block of the variables at step t (variables encoded by bits
   through their bits); 0 when nothing was written, else 1. */
int drevlin_write_vars_at_time(FILE* out, DrevEnc_ptr E, NodeList_ptr vars, int t);
/* A DEFINE block of the defines at step t; 0. */
int write_defines_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, NodeList_ptr defines, int t);
/* The expression normalised, booleanised in `layer` and written as FORMULA
   lines at step t; 0. */
int drevlin_write_expr_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, node_ptr expr, int t);
/* One FORMULA line per conjunct of the expression; 0. */
int drevlin_write_formula(FILE* out, TypeChecker* type_checker, node_ptr expr, int t);
/* The predicates block at step t, one FORMULA line per predicate. */
void drevlin_write_preds_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, NodeList_ptr preds, int t);
/* The expression with every relational atom over finite-domain operands
   replaced by its Boolean encoding in `layer`. */
node_ptr drevlin_booleanize_enum_preds(DrevEnc_ptr E, SymbLayer* layer, node_ptr expr);
/* Prints one expression at step t. */
void print_sexp_drevlin_custom(FILE* out, TypeChecker* type_checker, node_ptr expr, int t);
/* The name of the variable at time t, a new string freed with free(). */
char* drevlin_get_var_name_at_time(VamorEnv* env, node_ptr var, int t);
void drevlin_print_var_name_at_time(FILE* out, node_ptr var, int t, VamorEnv* env);
/* Appends every variable and define symbol of the named layers, in layer
   order, to the list of its kind; a null list is not collected. */
void drevlin_classify_layer_symbols(SymbTable* st, array_t* layer_names, NodeList_ptr state, NodeList_ptr frozen,
                                    NodeList_ptr input, NodeList_ptr defines);
