// The symbol table of one model-checking context: named layers in an order
// set by their insertion policies, grouped in layer classes; every symbol in
// one cache; the type checker of the symbols; the category memo; and named
// memo tables of other packages, emptied by symbol triggers.
#pragma once

#include <cstdint>

#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/utils/array.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

/* What a symbol is for traces, writers and encoders. */
enum SymbolCategory : unsigned {
  SYMBOL_INVALID = 0,
  SYMBOL_CONSTANT = 1,
  SYMBOL_FROZEN_VAR = 2,
  SYMBOL_STATE_VAR = 3,
  SYMBOL_INPUT_VAR = 4,
  SYMBOL_STATE_DEFINE = 5,
  SYMBOL_INPUT_DEFINE = 6,
  SYMBOL_STATE_INPUT_DEFINE = 7,
  SYMBOL_NEXT_DEFINE = 8,
  SYMBOL_STATE_NEXT_DEFINE = 9,
  SYMBOL_INPUT_NEXT_DEFINE = 10,
  SYMBOL_STATE_INPUT_NEXT_DEFINE = 11,
  SYMBOL_DEFINE = 12,
  SYMBOL_FUNCTION = 13,
  SYMBOL_PARAMETER = 14,
  SYMBOL_ARRAY_DEFINE = 15,
  SYMBOL_VARIABLE_ARRAY = 16,
};

class SymbTable;
typedef SymbTable* SymbTable_ptr;

// --------------------------------------------------------- life cycle
SymbTable_ptr SymbTable_create(VamorEnv* env);
void SymbTable_destroy(SymbTable_ptr self);
VamorEnv* SymbTable_get_environment(SymbTable_ptr self);
TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self);
/* The environment's main table ("+-_symb_table"), null when none. */
SymbTable_ptr SymbTable_from_env(VamorEnv* env);

class NodeAnonymizerBase;
/* A new, independent table in the same environment holding every layer,
   class and symbol of this one except the names in `blacklist` (may be
   null).  Types are copied; bodies, contexts and actuals are the same
   shared nodes.  The caller destroys the copy. */
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist);
/* The same copy with every declared name and every symbolic enumeration
   value replaced by its name from `anonymizer` (bodies stay as they are). */
SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist,
                                  NodeAnonymizerBase* anonymizer);

// --------------------------------------------------------- layers
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name, uint32_t policy);
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer);
SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name);
bool SymbTable_has_layer(SymbTable_ptr self, const char* name);
void SymbTable_rename_layer(SymbTable_ptr self, const char* old_name, const char* new_name);
/* The table's list of layers (owned by the table), in placement order. */
NodeList_ptr SymbTable_get_layers(SymbTable_ptr self);
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr symbol);
SymbLayer_ptr SymbTable_get_var_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_get_define_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_get_function_layer(SymbTable_ptr self, node_ptr name);

// --------------------------------------------------------- layer classes
/* A null class name means the default class (which must be set). */
void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name);
const char* SymbTable_get_default_layers_class_name(SymbTable_ptr self);
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name);
bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name);
void SymbTable_add_layer_to_class(SymbTable_ptr self, const char* layer_name,
                                  const char* class_name);
void SymbTable_remove_layer_from_class(SymbTable_ptr self, const char* layer_name,
                                       const char* class_name);
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name,
                                 const char* class_name);
/* The class's array of layer names (char*), owned by the table; null when
   the class does not exist. */
array_t* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name);
const char* SymbTable_get_class_of_layer(SymbTable_ptr self, const char* layer_name);

// --------------------------------------------------------- symbol queries
bool SymbTable_is_symbol_declared(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_constant(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_input_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_array_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_parameter(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_function(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_variable_array(SymbTable_ptr self, node_ptr name);
SymbolKind SymbTable_get_symbol_kind(SymbTable_ptr self, node_ptr name);
/* The kind bits of a name (SymbolKind values or-ed), 0 when undeclared. */
uint32_t SymbTable_get_kind_bits(SymbTable_ptr self, node_ptr name);

SymbType_ptr SymbTable_get_var_type(SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_variable_array_type(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_context(SymbTable_ptr self, node_ptr name);
/* The DEFINE's body flattened in its context with nested DEFINEs expanded
   (memoised until the symbol is removed). */
node_ptr SymbTable_get_define_flatten_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_context(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(SymbTable_ptr self, node_ptr name);
/* CONTEXT(context, actual) of a formal parameter (memoised). */
node_ptr SymbTable_get_flatten_actual_parameter(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_function_context(SymbTable_ptr self, node_ptr name);
NFunction_ptr SymbTable_get_function_type(SymbTable_ptr self, node_ptr name);

bool SymbTable_list_contains_undef_symbol(SymbTable_ptr self, NodeList_ptr names);
bool SymbTable_list_contains_input_var(SymbTable_ptr self, NodeList_ptr names);
bool SymbTable_list_contains_state_frozen_var(SymbTable_ptr self, NodeList_ptr names);

int SymbTable_get_symbols_num(SymbTable_ptr self);
int SymbTable_get_constants_num(SymbTable_ptr self);
int SymbTable_get_vars_num(SymbTable_ptr self);
int SymbTable_get_state_vars_num(SymbTable_ptr self);
int SymbTable_get_input_vars_num(SymbTable_ptr self);
int SymbTable_get_frozen_vars_num(SymbTable_ptr self);
int SymbTable_get_defines_num(SymbTable_ptr self);
int SymbTable_get_array_defines_num(SymbTable_ptr self);
int SymbTable_get_parameters_num(SymbTable_ptr self);
int SymbTable_get_functions_num(SymbTable_ptr self);
int SymbTable_get_variable_arrays_num(SymbTable_ptr self);

// --------------------------------------------------------- iteration
void SymbTable_gen_iter(SymbTable_ptr self, SymbTableIter* iter, uint32_t mask);
bool SymbTable_iter_is_end(SymbTable_ptr self, const SymbTableIter* iter);
node_ptr SymbTable_iter_get_symbol(SymbTable_ptr self, const SymbTableIter* iter);
void SymbTable_iter_next(SymbTable_ptr self, SymbTableIter* iter);
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);
NodeList_ptr SymbTable_iter_to_list(SymbTable_ptr self, SymbTableIter iter);
Set_t SymbTable_iter_to_set(SymbTable_ptr self, SymbTableIter iter);
unsigned int SymbTable_iter_count(SymbTable_ptr self, SymbTableIter iter);
typedef void (*SymbTableForeachFun)(SymbTable_ptr table, node_ptr symbol, void* arg);
void SymbTable_foreach(SymbTable_ptr self, uint32_t mask, SymbTableForeachFun fun, void* arg);

/* Walks the symbols of the table whose kind is in the mask. */
#define SYMB_TABLE_FOREACH(table, iter, mask)                                       \
  for (SymbTable_gen_iter(table, &iter, mask); !SymbTable_iter_is_end(table, &iter); \
       SymbTable_iter_next(table, &iter))

// --------------------------------------------------------- triggers and memos
void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTrigger trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTrigger trigger,
                              SymbTableTriggerAction action);
/* The memo table of that name kept on the table, made on first request with
   the given key functions (both null: pointer keys) and triggers; later
   requests return it unchanged.  Pass symb_table_hash_cleaner_trigger as
   `on_remove` to have it emptied whenever a symbol is removed; `free_entry`
   then frees each entry's data and answers ASSOC_DELETE. */
hash_ptr SymbTable_get_cache_hash(SymbTable_ptr self, const char* name, st_compare_func compare,
                                  st_hash_func hash, ASSOC_ITER_FUN free_entry,
                                  SymbTableTrigger on_add, SymbTableTrigger on_remove,
                                  SymbTableTrigger on_redeclare);
void symb_table_hash_cleaner_trigger(SymbTable_ptr table, node_ptr symbol,
                                     SymbTableTriggerAction action, void* arg);

// --------------------------------------------------------- fresh names
node_ptr SymbTable_get_fresh_symbol(SymbTable_ptr self, const char* prefix);
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self);

// --------------------------------------------------------- categories
SymbolCategory SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr symbol);
const char* SymbTable_sprint_category(SymbTable_ptr self, node_ptr symbol);
NodeList_ptr SymbTable_get_layers_vars(SymbTable_ptr self, array_t* layer_names);
NodeList_ptr SymbTable_get_layers_input_vars(SymbTable_ptr self, array_t* layer_names);
NodeList_ptr SymbTable_get_layers_state_frozen_vars(SymbTable_ptr self, array_t* layer_names);
NodeList_ptr SymbTable_get_layers_state_symbols(SymbTable_ptr self, array_t* layer_names);
NodeList_ptr SymbTable_get_layers_input_symbols(SymbTable_ptr self, array_t* layer_names);
NodeList_ptr SymbTable_get_layers_state_input_symbols(SymbTable_ptr self, array_t* layer_names);

// --------------------------------------------------------- derived queries
node_ptr SymbTable_get_variable_array_first_element(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_variable_array_last_element(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_state_variable_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_frozen_variable_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_input_variable_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_array_access_in_range(SymbTable_ptr self, node_ptr expr);
bool SymbTable_is_array_access_out_of_range(SymbTable_ptr self, node_ptr expr);
node_ptr SymbTable_get_array_access_base(SymbTable_ptr self, node_ptr expr);
node_ptr SymbTable_get_array_define_flatten_body(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_var_finite(SymbTable_ptr self, node_ptr name);
/* The tags (SymbTypeTag, as NODE_FROM_INT values) of all variable types. */
Set_t SymbTable_get_var_type_tags(SymbTable_ptr self);
bool SymbTable_contains_array_vars(SymbTable_ptr self);
bool SymbTable_contains_word_vars(SymbTable_ptr self);
bool SymbTable_contains_enum_vars(SymbTable_ptr self);
bool SymbTable_contains_infinite_precision_vars(SymbTable_ptr self);

// --------------------------------------------------------- flattener services
/* What the table needs of the flattener: a DEFINE's body flattened in its
   context (nested DEFINEs expanded when `expand` is 1), and an expression
   flattened in a context.  The flattening package installs its own
   functions when it starts; until then a plain flattening serves (names
   resolved, parameters replaced by their actuals, DEFINEs expanded). */
typedef node_ptr (*SymbTableFlattenDefineFun)(SymbTable_ptr table, node_ptr name, int expand);
typedef node_ptr (*SymbTableFlattenExprFun)(SymbTable_ptr table, node_ptr expr, node_ptr context);
void SymbTable_set_flattener(SymbTableFlattenDefineFun define_fun,
                             SymbTableFlattenExprFun expr_fun);
node_ptr symb_table_flatten_define(SymbTable_ptr table, node_ptr name, int expand);
node_ptr symb_table_flatten_expr(SymbTable_ptr table, node_ptr expr, node_ptr context);
