// Small operations the abstraction manager and engines share: printed
// names resolved into variables, expressions shifted to the next state,
// the variables of an expression or of an encoder, groups of layers moved
// between layer classes and encoders, a BDD machine from an INIT and a
// monolithic TRANS, and the rewrites of timed (ATTIME) expressions.
//
// In an ATTIME(e, t) node, t is the time step of e; -2 marks an untimed
// body and -1 the next state.
#pragma once

#include "core/dd/dd.h"
#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class BddEnc;
class BaseEnc;
class BddFsm;
class FairnessList;

/* Whether a node type is a Boolean, numeric, word or real constant. */
bool Abstraction_is_constant_type(int node_type);

/* The variable a printed name stands for in the root context of `st`
   (normalised); `Abstraction_indexed_name_to_var` names it prefix + n. */
node_ptr Abstraction_name_to_var(SymbTable* st, const char* name);
node_ptr Abstraction_indexed_name_to_var(SymbTable* st, const char* prefix, int n);

/* `expr` with every declared variable shifted to the next state (an
   expression that has next already gets it nested). */
node_ptr Abstraction_expr_next(VamorEnv* env, node_ptr expr);
/* `expr` with every init(e) replaced by e. */
node_ptr Abstraction_expr_strip_smallinit(VamorEnv* env, node_ptr expr);
/* A new set of the variable references of `expr` (next(v) whole). */
Set_t Abstraction_expr_get_vars(VamorEnv* env, node_ptr expr);
/* A new list of the encoder's variables: inputs, then state, then frozen
   variables, each in the order of its cube. */
NodeList_ptr Abstraction_get_encoded_vars(BddEnc* enc);

/* Every layer of `from_class` joins (leaves) `to_class`. */
void Abstraction_add_class_layers_to_class(SymbTable* st, const char* from_class, const char* to_class);
void Abstraction_remove_class_layers_from_class(SymbTable* st, const char* from_class, const char* to_class);
/* The same with the Boolean layer of each layer. */
void Abstraction_add_class_bool_layers_to_class(SymbTable* st, const char* from_class, const char* to_class);
void Abstraction_remove_class_bool_layers_from_class(SymbTable* st, const char* from_class,
                                                     const char* to_class);
/* Every layer of `layer_class` is committed to (removed from) `enc`. */
void Abstraction_commit_class_layers(SymbTable* st, const char* layer_class, BaseEnc* enc);
void Abstraction_remove_class_layers(SymbTable* st, const char* layer_class, BaseEnc* enc);

/* A BDD machine of the environment's encoder with initial states `init`,
   the monolithic transition relation `trans` (both stay the caller's), no
   state or input constraint and the two fairness lists (taken). */
BddFsm* Abstraction_bddfsm_from_init_trans(VamorEnv* env, bdd_handle init, bdd_handle trans,
                                           FairnessList* justice, FairnessList* compassion);

/* The time annotations of `expr` pushed down to its variables: next(x & y)
   becomes ATTIME(x, 1) & ATTIME(y, 1). */
node_ptr Abstraction_expr_time_to_leaves(VamorEnv* env, node_ptr expr);
/* The same over the variables and constants of `st`. */
node_ptr abstraction_push_time_down(SymbTable* st, node_ptr expr);
/* A timed expression over two consecutive steps t and t + 1 as
   ATTIME(e, t), e speaking of step t + 1 by next; untimed expressions are
   returned as they are. Steps further apart are an internal error. */
node_ptr Abstraction_expr_factor_time(VamorEnv* env, node_ptr expr);
/* The same for every conjunct of every disjunct of `expr`. */
node_ptr Abstraction_expr_factor_time_dnf(VamorEnv* env, node_ptr expr);
