/* Module instantiation, type instantiation and declarations, flattening of
   the model hierarchy and the model checks. */
#ifndef CORE_COMPILE_COMPILE_FLATTEN_H
#define CORE_COMPILE_COMPILE_FLATTEN_H

#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class SymbLayer;
class SymbType;
class FlatHierarchy;
class HrcNode;
typedef SymbTable* SymbTable_ptr;
typedef SymbLayer* SymbLayer_ptr;
typedef SymbType* SymbType_ptr;

// ------------------------------------------------------- module instantiation

void Compile_init_flattener(VamorEnv* env);
/* DOT(null, _process_selector_): the process selector's flat name. */
node_ptr Compile_find_process_selector_name(VamorEnv* env);
void Compile_quit_flattener(VamorEnv* env);
void compile_insert_module(VamorEnv* env, node_ptr module);
void Compile_set_module(VamorEnv* env, node_ptr name, node_ptr value);
node_ptr compile_find_module(VamorEnv* env, node_ptr name);
/* The instance table of one instantiation run: the key of every module
   instance declared so far (module instances are not symbols, so this is
   what refuses a second declaration of an instance's name). An
   open-addressing table: at a million instances a table of a record per
   entry took a few cache misses a look-up, on every declaration. */
class CompileInstanceTable {
 public:
  CompileInstanceTable();
  ~CompileInstanceTable();
  CompileInstanceTable(const CompileInstanceTable&) = delete;
  CompileInstanceTable& operator=(const CompileInstanceTable&) = delete;
  bool contains(node_ptr key) const;
  void insert(node_ptr key);

 private:
  struct OAHash* table_;
};
void compile_instantiate_module(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer,
                                node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                                FlatHierarchy* fh, HrcNode* hrc, CompileInstanceTable* instances,
                                bool expand);
/* A DEFINE, or an array DEFINE with every element (nested ones included)
   under ARRAY(name, NUMBER i). */
void compile_declare_array_define(VamorEnv* env, SymbLayer_ptr layer, node_ptr name, node_ptr context,
                                  node_ptr body);
void compile_make_params(VamorEnv* env, node_ptr instance_name, node_ptr actuals, node_ptr formals,
                         HrcNode* hrc);

// ------------------------------------------------- types and declarations

/* Modes of Compile_DeclareVariable. */
enum { COMPILE_STATE_VAR = 0, COMPILE_FROZEN_VAR = 1, COMPILE_INPUT_VAR = 2 };

SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                     node_ptr type, node_ptr context, bool expand);
/* A single-value enumerative variable becomes a constant unless
   `keep_single_value` or the option "keep_single_value_vars" keeps it. */
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int mode,
                             bool keep_single_value = false);
bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int mode);
void compile_declare_constants(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list);
node_ptr compile_make_range_values(VamorEnv* env, int lower, int upper);

// ------------------------------------------------------- the model hierarchy

/* 0 on success, 1 on failure (the environment is then reset once the
   error has been unwound). */
int Compile_FlattenHierarchy(VamorEnv* env, bool calc_vars_constrains, bool expand_bounded_arrays);
/* The step of flattening that fills the environment's property database
   with the specifications of the flat hierarchy (0 on success), and the
   emptying of the database when that fails.  The property package installs
   them; without them the step does nothing. */
typedef int (*CompilePropDbFiller)(VamorEnv* env, SymbTable_ptr st, FlatHierarchy* fh);
void Compile_set_prop_db_filler(CompilePropDbFiller filler, void (*cleaner)(VamorEnv*));
FlatHierarchy* Compile_MakeFlatHierarchyOfModule(VamorEnv* env, SymbTable_ptr st,
                                                 SymbLayer_ptr layer, node_ptr module_name,
                                                 node_ptr instance_name, node_ptr actuals,
                                                 bool create_process_selector,
                                                 bool calc_vars_constrains, bool expand,
                                                 HrcNode* hrc);
void Compile_ProcessHierarchy(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer,
                              FlatHierarchy* fh, node_ptr context, bool create_process_selector,
                              bool calc_vars_constrains);

// ------------------------------------------------------------- model checks

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed);
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context);
/* Refuses definitions that, expanded one into another, nest deeper than the
   readers let an expression nest: the walkers that follow them recurse.
   With a layer, the walks start from that layer's definitions alone (those
   of the layers checked before are followed, not started from again). */
void Compile_check_definition_depth(SymbTable_ptr st, SymbLayer_ptr layer = nullptr);
void Compile_check_assigns_to_input_vars(SymbTable_ptr st, FlatHierarchy* fh);
void Compile_check_multiple_and_circular_assigns(SymbTable_ptr st, node_ptr assign_list);
void Compile_check_case(SymbTable_ptr st, node_ptr expr);

// The bit-selection assignment error (also raised by the flat hierarchy).
[[noreturn]] void compile_error_bit_selection_assignment(VamorEnv* env, node_ptr expr);

#endif
