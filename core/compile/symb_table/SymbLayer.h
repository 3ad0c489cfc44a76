// A named group of declarations inside one symbol table.  Layers are the
// only way to declare or remove symbols: each declaration goes to the
// table's cache and is recorded in the layer, which keeps its symbols in
// declaration order, counters per kind (boolean variables counted apart)
// and the insertion policy that places it among the table's layers.
#pragma once

#include <cstdint>

#include "core/compile/symb_table/SymbCache.h"
#include "core/node/Set.h"

class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

/* Where a new layer goes in the table's list of layers. */
enum InsertionPolicy : uint32_t {
  INSERT_DEFAULT = 0,   /* placed as INSERT_LOW, and reported as 3 */
  INSERT_ABOVE_ALL = 1, /* before every existing layer */
  INSERT_HIGH = 2,      /* before the first layer not of policy 1 */
  INSERT_LOW = 3,       /* before the layer of policy 4, else last */
  INSERT_BELOW_ALL = 4, /* only into a table without layers */
};

typedef bool (*SymbLayerIterFilterFun)(SymbLayer_ptr layer, node_ptr symbol, void* data);

/* An iterator over the symbols of one layer, in the layer's declaration
   order. */
struct SymbLayerIter {
  uint32_t index;
  uint32_t mask;
  SymbLayerIterFilterFun filter;
  void* arg;
};

// --------------------------------------------------------- life cycle
SymbLayer_ptr SymbLayer_create(const char* name, uint32_t policy, SymbCache_ptr cache);
void SymbLayer_destroy(SymbLayer_ptr self);
void SymbLayer_destroy_raw(SymbLayer_ptr self);
const char* SymbLayer_get_name(SymbLayer_ptr self);
void SymbLayer_set_name(SymbLayer_ptr self, const char* name);
VamorEnv* SymbLayer_get_environment(SymbLayer_ptr self);
uint32_t SymbLayer_get_insert_policy(SymbLayer_ptr self);
bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other);

// --------------------------------------------------------- encodings
void SymbLayer_committed_to_enc(SymbLayer_ptr self);
void SymbLayer_removed_from_enc(SymbLayer_ptr self);
int SymbLayer_get_enc_count(SymbLayer_ptr self);

// --------------------------------------------------------- declaring
bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_array_define(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_function(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_variable_array(SymbLayer_ptr self, node_ptr name);

void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name);
void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                    node_ptr body);
void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                 node_ptr actual);
void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                NFunction_ptr fun);
void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);

// --------------------------------------------------------- removing
void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name);
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name);

// --------------------------------------------------------- queries
bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name);
int SymbLayer_get_constants_num(SymbLayer_ptr self);
int SymbLayer_get_state_vars_num(SymbLayer_ptr self);
int SymbLayer_get_input_vars_num(SymbLayer_ptr self);
int SymbLayer_get_frozen_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_state_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_input_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_frozen_vars_num(SymbLayer_ptr self);
int SymbLayer_get_defines_num(SymbLayer_ptr self);
int SymbLayer_get_functions_num(SymbLayer_ptr self);
int SymbLayer_get_array_defines_num(SymbLayer_ptr self);
int SymbLayer_get_variable_arrays_num(SymbLayer_ptr self);
int SymbLayer_get_parameters_num(SymbLayer_ptr self);
int SymbLayer_get_vars_num(SymbLayer_ptr self);
int SymbLayer_get_symbols_num(SymbLayer_ptr self);
/* Capacity of the layer's symbol array. */
uint32_t SymbLayer_get_array_capacity(SymbLayer_ptr self);

// --------------------------------------------------------- iteration
void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, uint32_t mask);
bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter);
node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter);
void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter);
void SymbLayer_iter_set_filter(SymbLayer_ptr self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg);
unsigned int SymbLayer_iter_count(SymbLayer_ptr self, const SymbLayerIter* iter);
NodeList_ptr SymbLayer_iter_to_list(SymbLayer_ptr self, SymbLayerIter iter);
Set_t SymbLayer_iter_to_set(SymbLayer_ptr self, SymbLayerIter iter);
/* A ready filter: variables whose type is boolean. */
bool SymbLayer_iter_filter_bool_vars(SymbLayer_ptr self, node_ptr symbol, void* data);

/* Walks the symbols of the layer whose kind is in the mask. */
#define SYMB_LAYER_FOREACH(layer, iter, mask)                                       \
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter); \
       SymbLayer_iter_next(layer, &iter))
