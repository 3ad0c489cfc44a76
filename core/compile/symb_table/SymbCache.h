// The single store of every symbol declared in one symbol table: a map from
// the hash-consed name to what the name is (kind, type, body, context,
// actual), every symbol in declaration order, counters per kind, and the
// triggers run when symbols are added, removed or declared again.
// Layers declare and remove through it; the table's queries forward to it.
#pragma once

#include <cstdint>

#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class SymbType;
class NFunction;
class SymbCache;
typedef SymbTable* SymbTable_ptr;
typedef SymbCache* SymbCache_ptr;
typedef SymbType* SymbType_ptr;
typedef NFunction* NFunction_ptr;

/* The kind of a declared symbol, one bit each; iterators take an OR of
   kinds as mask. */
enum SymbolKind : uint32_t {
  KIND_CONSTANT = 1,
  KIND_STATE_VAR = 2,
  KIND_INPUT_VAR = 4,
  KIND_FROZEN_VAR = 8,
  KIND_DEFINE = 16,
  KIND_ARRAY_DEFINE = 32,
  KIND_PARAMETER = 64,
  KIND_FUNCTION = 128,
  KIND_VARIABLE_ARRAY = 256,
};
enum : uint32_t {
  KIND_MASK_VARS = 14,
  KIND_MASK_STATE_FROZEN = 10,
  KIND_MASK_ALL = 511,
};

/* Actions of the symbol triggers. */
enum SymbTableTriggerAction { TRIGGER_ADD = 0, TRIGGER_REMOVE = 1, TRIGGER_REDECLARE = 2 };

typedef void (*SymbTableTrigger)(SymbTable_ptr table, node_ptr symbol,
                                 SymbTableTriggerAction action, void* data);
/* Whether an iterator accepts the symbol; asked for any declared symbol. */
typedef bool (*SymbTableIterFilterFun)(SymbTable_ptr table, node_ptr symbol, void* data);

/* An iterator over the symbols of a table, in declaration order. */
struct SymbTableIter {
  uint32_t index;
  uint32_t mask;
  SymbTableIterFilterFun filter;
  SymbTable_ptr st;
  void* arg;
};

// --------------------------------------------------------- life cycle
SymbCache_ptr symb_cache_create(SymbTable_ptr table, VamorEnv* env);
void symb_cache_deinit(SymbCache_ptr self);
VamorEnv* SymbCache_get_environment(SymbCache_ptr self);

// --------------------------------------------------------- declaring
/* The cache takes ownership of the types and function signatures. */
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name);
void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr context,
                                node_ptr body);
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context,
                             node_ptr actual);
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr context,
                            NFunction_ptr fun);
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type);

// --------------------------------------------------------- removing
void SymbCache_remove_symbol(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, uint32_t count);
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name);

// --------------------------------------------------------- triggers
void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTrigger trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTrigger trigger,
                              SymbTableTriggerAction action);

// --------------------------------------------------------- queries
bool SymbCache_is_symbol_declared(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_constant(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_state_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_input_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_frozen_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_state_frozen_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_define(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_array_define(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_parameter(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_function(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_variable_array(SymbCache_ptr self, node_ptr name);
SymbolKind SymbCache_get_symbol_kind(SymbCache_ptr self, node_ptr name);
/* The kind bits of a name, 0 for a name that is not declared: one look-up
   where a caller asks several kind questions about the same name. */
uint32_t SymbCache_get_kind_bits(SymbCache_ptr self, node_ptr name);

SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_variable_array_type(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_function_context(SymbCache_ptr self, node_ptr name);
NFunction_ptr SymbCache_get_function_type(SymbCache_ptr self, node_ptr name);

int SymbCache_get_constants_num(SymbCache_ptr self);
int SymbCache_get_state_vars_num(SymbCache_ptr self);
int SymbCache_get_input_vars_num(SymbCache_ptr self);
int SymbCache_get_frozen_vars_num(SymbCache_ptr self);
int SymbCache_get_defines_num(SymbCache_ptr self);
int SymbCache_get_array_defines_num(SymbCache_ptr self);
int SymbCache_get_parameters_num(SymbCache_ptr self);
int SymbCache_get_functions_num(SymbCache_ptr self);
int SymbCache_get_variable_arrays_num(SymbCache_ptr self);
int SymbCache_get_symbols_num(SymbCache_ptr self);

bool SymbCache_list_contains_undef_symbol(SymbCache_ptr self, NodeList_ptr names);
bool SymbCache_list_contains_input_var(SymbCache_ptr self, NodeList_ptr names);
bool SymbCache_list_contains_state_frozen_var(SymbCache_ptr self, NodeList_ptr names);

// --------------------------------------------------------- iteration
void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, uint32_t mask);
bool SymbCache_iter_is_end(SymbCache_ptr self, const SymbTableIter* iter);
node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter);
void SymbCache_iter_next(SymbCache_ptr self, SymbTableIter* iter);
void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);

// --------------------------------------------------------- diagnostics
/* Capacity of the symbol array (it grows by doubling and shrinks by
   halving). */
uint32_t SymbCache_get_array_capacity(SymbCache_ptr self);
