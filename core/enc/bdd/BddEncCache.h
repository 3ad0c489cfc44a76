// Memo of the BDD encoder: the ADD of every encoded constant (with the
// number of layers that declare it), the ADD of every encoded Boolean
// variable, and the ADD arrays of evaluated expressions. An evaluation in
// progress is stored as BDD_ENC_EVALUATING so that a recursive definition
// can be told from a fresh one.
#ifndef CORE_ENC_BDD_BDD_ENC_CACHE_H
#define CORE_ENC_BDD_BDD_ENC_CACHE_H

#include <unordered_map>
#include <unordered_set>

#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/operators/AddArray.h"

#define BDD_ENC_EVALUATING (reinterpret_cast<AddArray_ptr>(-1))

struct BddEncCache {
  SymbTable_ptr symbTable;
  DdManager* dd;
  std::unordered_map<node_ptr, add_handle> constants;
  std::unordered_map<node_ptr, int> constantLayers;
  std::unordered_map<node_ptr, add_handle> vars;
  std::unordered_map<node_ptr, AddArray_ptr> evaluations;
};
typedef BddEncCache* BddEncCache_ptr;

BddEncCache_ptr BddEncCache_create(SymbTable_ptr st, DdManager* dd);
/* With `release` false the constants' and variables' ADDs keep their
   references: the manager is about to go. */
void BddEncCache_destroy(BddEncCache_ptr self, bool release);
/* Records one more layer declaring the constant (the ADD is referenced). */
void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr constant, add_handle add);
/* One layer fewer; the constant is forgotten when no layer is left. */
void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr constant);
bool BddEncCache_is_constant_encoded(const BddEncCache* self, node_ptr constant);
/* The constant's ADD, referenced, or null. */
add_handle BddEncCache_lookup_constant(BddEncCache_ptr self, node_ptr constant);
void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr var, add_handle add);
void BddEncCache_remove_var(BddEncCache_ptr self, node_ptr var);
bool BddEncCache_is_var_encoded(const BddEncCache* self, node_ptr var);
/* The variable's ADD, referenced, or null. */
add_handle BddEncCache_lookup_var(BddEncCache_ptr self, node_ptr var);
/* Stores the array (owned from now on) or the marker, replacing and
   destroying a previous entry; with the option "enable_sexp2bdd_caching"
   off nothing is stored and the array is destroyed. */
void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr expr, AddArray_ptr add_array);
void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr expr);
/* A duplicate of the stored array (the caller destroys it), the marker,
   or null. */
AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr expr);
void BddEncCache_clean_evaluation(BddEncCache_ptr self);
/* Drops every evaluation that depends on one of the symbols (variables
   and DEFINE names reached through DEFINE bodies included). */
void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols);

#endif
