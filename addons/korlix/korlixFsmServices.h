// What the hybrid add-on uses of the framework's expression state machines
// and property database: the machines themselves, and a narrow property
// access whose integer type codes are the framework's property types (102
// CTL, 103 LTL, 104 PSL, 105 invariant, 106 COMPUTE).
#pragma once

#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class SexpFsm;
class Prop;
class FlatHierarchy;
class SymbTable;

/* The property database of the environment ("+/_prop_db"). */
int korlix_prop_db_size(VamorEnv* env);
Prop* korlix_prop_db_get(VamorEnv* env, int index);
/* Appends the property; its index. */
int korlix_prop_db_add(VamorEnv* env, Prop* prop);
/* Creates a property of the type from the formula and adds it: its index,
   or -1 when it cannot be created. */
int korlix_prop_db_create_and_add(VamorEnv* env, SymbTable* st, node_ptr formula, int type);
/* The index of the first property whose name is that very node, or -1. */
int korlix_prop_db_name_index(VamorEnv* env, node_ptr name);
Prop* korlix_prop_create(VamorEnv* env, node_ptr formula, int type);
node_ptr korlix_prop_get_expr(const Prop* prop);
int korlix_prop_get_type(const Prop* prop);
node_ptr korlix_prop_get_name(const Prop* prop);
void korlix_prop_set_name(Prop* prop, node_ptr name);
int korlix_prop_get_status(const Prop* prop);
void korlix_prop_set_status(Prop* prop, int status);
int korlix_prop_get_trace(const Prop* prop);
void korlix_prop_set_trace(Prop* prop, int trace);
