// Quantifier elimination over framework expressions: the elimination of an
// existential (`Qe_quantifier_elimination`) and the projection of a formula
// on a set of kept variables as a BDD (`Qe_allsmt`), dispatched to the
// engine chosen by "qe.engine"; and the expression analyses the engines
// share (free variables, variable leaves, quantifier-freeness, Boolean-ness)
// with the layers of class "qe_lclass".
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/array.h"

class BaseEnc;
class VamorEnv;

#define QE_LAYER_NAME "qe_layer"
#define QE_LAYER_CLASS "qe_lclass"

/* `formula` must be a QE_EXISTS node; the result is quantifier-free and
   over the formula's free variables. */
node_ptr Qe_quantifier_elimination(VamorEnv* env, node_ptr formula, QeOptions opts);
/* The BDD (of the environment's BDD encoder) of `formula` with every
   variable outside `keep_set` existentially quantified; the caller owns one
   reference. */
bdd_handle Qe_allsmt(VamorEnv* env, Set_t keep_set, node_ptr formula, QeOptions opts);

/* ------------------------------------------------------------- analyses */

void extract_free_variables(VamorEnv* env, node_ptr formula, Set_t* set);
Set_t Qe_get_free_variables(VamorEnv* env, node_ptr formula);
/* Every variable leaf, bound ones included (a NEXT leaf is one variable). */
Set_t Qe_get_variables(VamorEnv* env, node_ptr expression);

typedef void (*QeLeafVisitor)(VamorEnv* env, node_ptr leaf, void* data);
void qe_walk_leaves(VamorEnv* env, node_ptr expression, QeLeafVisitor visitor, void* data);
void qe_collect_variables(VamorEnv* env, node_ptr expression, Set_t* set);
typedef void (*QeVariableAction)(void* data, node_ptr leaf, node_ptr same_leaf);
void qe_apply_to_variables(VamorEnv* env, node_ptr expression, QeVariableAction action, void* data);
bool leaf_is_variable(VamorEnv* env, node_ptr leaf);
bool qe_is_quantifier_free_formula(VamorEnv* env, node_ptr formula);
bool qe_is_boolean_expr(VamorEnv* env, node_ptr expression);
/* Whether a node is a leaf of the expression walks (no operands to visit),
   and whether an expression holds a QE_EXISTS node. */
bool qe_is_leaf_node(node_ptr n);
bool qe_holds_quantifier(node_ptr n);

/* The user error of an engine that cannot keep `var`: "<engine> keeps only
   <kind>, and "<var>" is not: use <alternative>". */
[[noreturn]] void qe_refuse_kept_variable(VamorEnv* env, node_ptr var, const char* engine, const char* kind,
                                          const char* alternative);

/* ---------------------------------------------------------------- layers */

/* The names of the layers of class "qe_lclass" (the table's array, not to
   be freed); null when the class does not exist. */
array_t* Qe_get_layer_names(VamorEnv* env);
/* Commits every layer of class "qe_lclass", in the class's order. */
void Qe_commit_layers(VamorEnv* env, BaseEnc* encoder);
