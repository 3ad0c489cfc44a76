// Symbol, hierarchy and simplification utilities of the hybrid add-on over
// the framework's symbol table: variable types and arrays, uninterpreted
// functions carried into a layer, properties put into a flat hierarchy,
// expressions simplified by the inliner (and by the SMT encoder when the
// program has one), enumerations declared, and flat models written.
#pragma once

#include <cstdio>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

class VamorEnv;
class SymbTable;
class SymbType;
class SymbLayer;
class FlatHierarchy;
class PropDb;
class DrevEnc;
class SexpFsm;

/* Whether a member of the set is a variable whose type satisfies `pred`. */
bool kor_lix_utils_set_has_var_of_type(SymbTable* st, Set_t symbols, bool (*pred)(SymbType*));
/* The type of the variable reached from `name` by taking, while it is a
   variable array, its element at the lower bound. */
SymbType* kor_lix_utils_get_array_element_type(SymbTable* st, node_ptr name);
/* Declares in `layer` every uninterpreted function of the table, with the
   same name, context, argument and return types. */
void kor_lix_utils_copy_functions(SymbTable* st, SymbLayer* layer);

/* Puts every property of the database, in index order, at the front of the
   hierarchy's list of its kind: CTL as SPEC, LTL as LTLSPEC, invariants as
   INVARSPEC, each node (formula, name). Any other kind is an internal
   error. */
void kor_lix_utils_copy_prop_to_hierarchy(VamorEnv* env, PropDb* db, FlatHierarchy* hierarchy);
/* A new hierarchy of the same symbol table with the same INIT, INVAR, TRANS,
   input constraint and assignments. */
FlatHierarchy* kor_lix_utils_copy_hierarchy_constraints(FlatHierarchy* hierarchy);
/* The flat model of the machine over every layer of its symbol table, under
   the header "MODULE main". */
void kor_lix_utils_write_fsm_flat_model(SexpFsm* fsm, FILE* out);

/* The expression with each equality between a variable that has an entry
   in `domains` (variable -> Set of its possible values) and a declared
   constant outside that set replaced by FALSE. */
node_ptr kor_lix_utils_simplify_with_domains(SymbTable* st, hash_ptr domains, node_ptr e);
/* Whether the type checker accepts the specification node (type, the
   expression flattened in the context). */
bool kor_lix_utils_is_wellformed(SymbTable* st, node_ptr e, node_ptr context, int type);
/* Declares in the layer "model" the values of a scalar type node (its left
   child the list of values) not yet declared as constants; a new
   enumerative type of those values. */
SymbType* kor_lix_utils_declare_constants(SymbTable* st, node_ptr scalar_type);

/* The expression inlined by the framework's inliner (fix-point bound 0),
   with the equivalences and invariants it learnt. */
node_ptr kor_lix_utils_inline_expr(SymbTable* st, node_ptr e);
/* The expression with its variables' ranges, normalised and simplified by
   the SMT encoder, then inlined over the symbol table of the encoder's BDD
   encoding. */
node_ptr kor_lix_utils_simplify_expr(DrevEnc* enc, node_ptr e);
/* The conjunction of the formulas asserted in the encoder's solver. */
node_ptr kor_lix_utils_get_asserted_formulas(DrevEnc* enc);
