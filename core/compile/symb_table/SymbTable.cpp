// The symbol table: layers and their placement, layer classes, queries
// forwarded to the cache, iteration, triggers, memo tables and fresh names.
#include "core/compile/symb_table/SymbTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/symbTableInt.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/utils/alloc.h"

namespace {

// Passed with __LINE__ to the buffer checks below, so that a failed name print can be traced to
// its place.
const char* const SOURCE = "core/compile/symb_table/SymbTable";

/* The data of the standard cleaner trigger. */
struct CleanerRecord {
  // Not owned by the record: it is the same hash that the table keeps in its memos and releases in
  // the destructor. The record itself goes with the trigger, which is registered with
  // must_free_arg set.
  hash_ptr memo;
  // Null when the entries need no release of their own; the memo is then just emptied.
  ASSOC_ITER_FUN free_entry;
};

/* Process-wide: two tables never hand out the same fresh name in one run. */
int fresh_symbol_counter = 0;

// A null class name stands for the default class in all the layer class functions that go through
// here. The result is still null when no default has been set.
const char* class_key(SymbTable_ptr self, const char* class_name) {
  return class_name != nullptr ? class_name : self->default_class;
}

// Linear search by text over the classes, in the order they were created. The null test comes
// first because a std::string must not be compared with a null pointer. The array returned is the
// live one, so callers change the class through it.
array_t* find_class(SymbTable_ptr self, const char* class_name) {
  const char* key = class_key(self, class_name);
  if (key == nullptr) return nullptr;
  for (auto& c : self->classes)
    if (c.first == key) return c.second;
  return nullptr;
}

// Gives the index of the first equal name, or -1. The array must not be null, since its count is
// read straight away. A position holds only until the next removal, which shifts the later names
// down.
int name_position(array_t* names, const char* layer_name) {
  for (int i = 0; i < array_n(names); ++i)
    if (strcmp(array_fetch(char*, names, i), layer_name) == 0) return i;
  return -1;
}

// A table made in an environment without an options handler logs nothing, hence the null test
// before the level is asked.
bool verbose(SymbTable_ptr self, int above) {
  return self->opts != nullptr && opt_verbose_level_gt(self->opts, above);
}

}  // namespace

// ------------------------------------------------------------------ life cycle

SymbTable_ptr SymbTable_create(VamorEnv* env) {
  // The environment's services are looked up once here and kept as plain pointers, so they must be
  // registered before the table is created; one registered later is not noticed by this table.
  SymbTable_ptr self = new SymbTable(env);
  self->opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  self->streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  self->nodemgr = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
  self->printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  self->logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  self->errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  // The cache comes before the layers and the type checker: each layer is created on it, and the
  // type checker is handed this table, whose members should be in place by then.
  self->cache = symb_cache_create(self, env);
  self->layers = NodeList_create();
  self->type_checker = TypeChecker_create(self);
  // The same invalidator runs on removal and on redeclaration, since both can make an earlier
  // answer about a symbol untrue. It needs no data, so the argument is null and there is nothing
  // to free.
  SymbCache_add_trigger(self->cache, symb_table_category_invalidator, TRIGGER_REMOVE, nullptr, false);
  SymbCache_add_trigger(self->cache, symb_table_category_invalidator, TRIGGER_REDECLARE, nullptr,
                        false);
  return self;
}

// Teardown goes from users to what they use: the type checker, which was given the table, then the
// layers, which were given the cache, then the cache, and last the memos, whose addresses the
// cache's triggers hold.
SymbTable::~SymbTable() {
  TypeChecker_destroy(type_checker);
  for (auto& c : classes) {
    // The names are strdup copies owned by the class arrays, so they are freed one by one before
    // the array that holds them.
    for (int i = 0; i < array_n(c.second); ++i) free(array_fetch(char*, c.second, i));
    array_free(c.second);
  }
  free(default_class);
  for (ListIter_ptr it = NodeList_first_iter(layers); !NodeListIter_is_end(it);
       it = NodeListIter_next(it))
    SymbLayer_destroy_raw(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, it)));
  NodeList_destroy(layers);
  symb_cache_deinit(cache);
  // Values are released only for memos registered with a free function; the hash itself is
  // released in either case.
  for (auto& [name, memo] : memos) {
    // The memos' values (dependency sets and the like) belong to them.
    if (memo.second != nullptr) clear_assoc_and_free_entries(memo.first, memo.second);
    free_assoc(memo.first);
  }
}

void SymbTable_destroy(SymbTable_ptr self) {
  // At the end of the program the type memo, the layers and the caches hold
  // an entry per symbol and expression: the system takes them back at once,
  // the table with them (deleted, it would lose its members to the leak
  // checker).
  if (!utils_left_to_exit(self)) delete self;
}

VamorEnv* SymbTable_get_environment(SymbTable_ptr self) { return self->environment(); }

TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self) { return self->type_checker; }

SymbTable_ptr SymbTable_from_env(VamorEnv* env) {
  return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
}

// ------------------------------------------------------------------ layers

SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name, uint32_t policy) {
  // Backs the generated name, and has to live until the end of the function because name may point
  // into it.
  char buffer[50];
  if (name == nullptr) {
    // The counter moves on for each unnamed layer, so successive ones are __TempLayer_0,
    // __TempLayer_1 and so on if it starts at 0. It is not reset when a layer is removed.
    const int n = snprintf(buffer, sizeof(buffer), "__TempLayer_%d", self->temp_layer_counter++);
    if (n < 0) Utils_buffer_write_error(SOURCE, __LINE__, "SymbTable_create_layer");
    if (n >= static_cast<int>(sizeof(buffer)))
      Utils_buffer_overflow(SOURCE, __LINE__, "SymbTable_create_layer");
    name = buffer;
  }
  SymbLayer_ptr layer = SymbLayer_create(name, policy, self->cache);
  // Declared outside the try block because the place found by the loop is used after it: the end
  // of the list means append, anything else means insert before that layer.
  ListIter_ptr it = NodeList_first_iter(self->layers);
  try {
    for (; !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      SymbLayer_ptr other = reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(self->layers, it));
      // The first layer that the new one must precede settles the place. With layers of policies 1
      // and 3 in the list, a new layer of policy 2 passes the first and stops at the second,
      // giving the order 1, 2, 3.
      if (SymbLayer_must_insert_before(layer, other)) break;
    }
  } catch (...) {  // a refused placement: the layer never joins the table
    // At this point neither the list nor the name index knows the layer, so freeing it here leaves
    // both as they were, and the caller gets the original error.
    SymbLayer_destroy_raw(layer);
    throw;
  }
  if (NodeListIter_is_end(it)) NodeList_append(self->layers, NODE_PTR(layer));
  else NodeList_insert_before(self->layers, it, NODE_PTR(layer));
  // The index keeps its own copy of the name, so a name held in the local buffer is fine as a key.
  // A later layer with the same name takes over the entry.
  self->layer_by_name[name] = layer;
  if (verbose(self, 3)) Logger_log(self->logger, "SymbTable: created new layer '%s'\n", name);
  return layer;
}

// Drops the layer's name from the classes, then the layer from the list and the index, and
// destroys it last, because name belongs to the layer and is needed until then. For a layer that
// is not in the list, only the class entries change.
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  if (verbose(self, 3))
    Logger_log(self->logger, "SymbTable: destroying layer '%s'\n", name != nullptr ? name : "");
  if (name != nullptr)
    for (auto& c : self->classes) {
      // Classes refer to layers by name only, so a name left behind would still be listed after
      // its layer is gone.
      const int pos = name_position(c.second, name);
      if (pos < 0) continue;
      free(array_fetch(char*, c.second, pos));
      // Closes the gap and keeps the order: removing b from a, b, c moves c to index 1 and lowers
      // the count from 3 to 2. The old last slot still holds a copy of the pointer, but lies
      // beyond the count.
      for (int i = pos + 1; i < array_n(c.second); ++i)
        array_insert(char*, c.second, i - 1, array_fetch(char*, c.second, i));
      --c.second->num;
    }
  for (ListIter_ptr it = NodeList_first_iter(self->layers); !NodeListIter_is_end(it);
       it = NodeListIter_next(it)) {
    // Layers are matched by address, not by name.
    if (NodeList_elem_at(self->layers, it) != NODE_PTR(layer)) continue;
    NodeList_remove_elem_at(self->layers, it);
    if (name != nullptr) {
      auto found = self->layer_by_name.find(name);
      // The entry is erased only if it still leads to this layer. If a second layer was created
      // under the same name, the index points to that one and must keep doing so.
      if (found != self->layer_by_name.end() && found->second == layer)
        self->layer_by_name.erase(found);
    }
    SymbLayer_destroy(layer);
    // Leaves at once, as the iterator stood on the element that has just been taken out and cannot
    // be advanced.
    return;
  }
}

// Looks the name up in the index without walking the list. A null or unknown name gives null,
// which is also how SymbTable_has_layer gets its answer.
SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name) {
  if (name == nullptr) return nullptr;
  auto it = self->layer_by_name.find(name);
  return it == self->layer_by_name.end() ? nullptr : it->second;
}

bool SymbTable_has_layer(SymbTable_ptr self, const char* name) {
  return SymbTable_get_layer(self, name) != nullptr;
}

// Keeps three places in step: the class arrays, the layer's own name and the index. The layer
// keeps its position in the list. The old name must be that of an existing layer, since the result
// of the lookup is used without a test.
void SymbTable_rename_layer(SymbTable_ptr self, const char* old_name, const char* new_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(self, old_name);
  // old_name may be the very string held by the layer, which SymbLayer_set_name replaces; the copy
  // keeps the old text for the index and the log message.
  const std::string old_copy = old_name;
  for (auto& c : self->classes) {
    const int pos = name_position(c.second, old_name);
    if (pos < 0) continue;
    free(array_fetch(char*, c.second, pos));
    // Overwrites the slot that was just freed, so the layer keeps its rank within the class.
    array_insert(char*, c.second, pos, strdup(new_name));
  }
  SymbLayer_set_name(layer, new_name);
  // Erasing comes before adding: if both names are equal, the other order would delete the entry
  // just written.
  self->layer_by_name.erase(old_copy);
  self->layer_by_name[new_name] = layer;
  if (verbose(self, 3))
    Logger_log(self->logger, "SymbTable: renamed layer '%s' to '%s'\n", old_copy.c_str(),
               new_name);
}

// This is the table's own list, in placement order, not a copy: callers must not destroy it, and
// it changes as layers come and go.
NodeList_ptr SymbTable_get_layers(SymbTable_ptr self) { return self->layers; }

// The cache knows whether a symbol is declared but is not asked for its layer, so the layers are
// searched in list order. The test up front spares that walk for undeclared symbols.
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr symbol) {
  if (!SymbCache_is_symbol_declared(self->cache, symbol)) return nullptr;
  for (ListIter_ptr it = NodeList_first_iter(self->layers); !NodeListIter_is_end(it);
       it = NodeListIter_next(it)) {
    SymbLayer_ptr layer = reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(self->layers, it));
    if (SymbLayer_is_symbol_in_layer(layer, symbol)) return layer;
  }
  return nullptr;
}

// The kind is tested first, so a declared symbol of another kind, such as a define, gives null
// just like an undeclared one. The two functions below work the same way for their kinds.
SymbLayer_ptr SymbTable_get_var_layer(SymbTable_ptr self, node_ptr name) {
  return SymbCache_is_symbol_var(self->cache, name) ? SymbTable_symbol_get_layer(self, name)
                                                    : nullptr;
}
SymbLayer_ptr SymbTable_get_define_layer(SymbTable_ptr self, node_ptr name) {
  return SymbCache_is_symbol_define(self->cache, name) ? SymbTable_symbol_get_layer(self, name)
                                                       : nullptr;
}
SymbLayer_ptr SymbTable_get_function_layer(SymbTable_ptr self, node_ptr name) {
  return SymbCache_is_symbol_function(self->cache, name) ? SymbTable_symbol_get_layer(self, name)
                                                         : nullptr;
}

// ------------------------------------------------------------------ layer classes

void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name) {
  // Setting the default neither creates the class nor moves layers. It only changes which class a
  // null class name means from now on; passing null removes the default.
  free(self->default_class);
  self->default_class = nullptr;
  if (class_name == nullptr) return;
  self->default_class = strdup(class_name);
  if (verbose(self, 3))
    Logger_log(self->logger, "SymbTable: default layers class set to '%s'\n", class_name);
}

const char* SymbTable_get_default_layers_class_name(SymbTable_ptr self) {
  return self->default_class;
}

// Does nothing if the class exists, so it can be called repeatedly without losing the layers
// already listed. With a null class_name, a default class must have been set before.
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name) {
  if (find_class(self, class_name) != nullptr) return;
  self->classes.emplace_back(class_key(self, class_name), array_alloc(char*, 4));
}

bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name) != nullptr;
}

// Creates the class on demand and ignores a name it already holds, so each name occurs once per
// class. The layer itself is not looked up: the class stores just a copy of the name, and one
// layer may be put in several classes.
void SymbTable_add_layer_to_class(SymbTable_ptr self, const char* layer_name,
                                  const char* class_name) {
  SymbTable_create_layer_class(self, class_name);
  array_t* names = find_class(self, class_name);
  if (name_position(names, layer_name) >= 0) return;
  array_insert_last(char*, names, strdup(layer_name));
  if (verbose(self, 3)) {
    Logger_log(self->logger, "SymbTable: Added layer '%s' to class ", layer_name);
    Logger_log(self->logger, "'%s'\n", class_key(self, class_name));
  }
}

void SymbTable_remove_layer_from_class(SymbTable_ptr self, const char* layer_name,
                                       const char* class_name) {
  // The class has to exist here, because its array is searched without a test; a layer name it
  // does not hold is simply ignored.
  array_t* names = find_class(self, class_name);
  const int pos = name_position(names, layer_name);
  if (pos < 0) return;
  free(array_fetch(char*, names, pos));
  for (int i = pos + 1; i < array_n(names); ++i)
    array_insert(char*, names, i - 1, array_fetch(char*, names, i));
  --names->num;
}

bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name,
                                 const char* class_name) {
  return name_position(find_class(self, class_name), layer_name) >= 0;
}

// Hands out the live array, or null for an unknown class. The array and its strings stay the
// table's property, and later changes to the class show in it.
array_t* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name);
}

// If several classes hold the layer, the one created first is returned. The text belongs to the
// table's class record and must not be freed by the caller.
const char* SymbTable_get_class_of_layer(SymbTable_ptr self, const char* layer_name) {
  for (auto& c : self->classes)
    if (name_position(c.second, layer_name) >= 0) return c.first.c_str();
  return nullptr;
}

// ------------------------------------------------------------------ queries

#define FORWARD(ret, name, cache_name) \
  ret SymbTable_##name(SymbTable_ptr self, node_ptr n) { return SymbCache_##cache_name(self->cache, n); }
// Each line below expands to one function that passes the node on unchanged, so these answers come
// from the cache alone and no layer is consulted.
FORWARD(bool, is_symbol_declared, is_symbol_declared)
FORWARD(bool, is_symbol_constant, is_symbol_constant)
FORWARD(bool, is_symbol_var, is_symbol_var)
FORWARD(bool, is_symbol_state_var, is_symbol_state_var)
FORWARD(bool, is_symbol_input_var, is_symbol_input_var)
FORWARD(bool, is_symbol_frozen_var, is_symbol_frozen_var)
FORWARD(bool, is_symbol_state_frozen_var, is_symbol_state_frozen_var)
FORWARD(bool, is_symbol_define, is_symbol_define)
FORWARD(bool, is_symbol_array_define, is_symbol_array_define)
FORWARD(bool, is_symbol_parameter, is_symbol_parameter)
FORWARD(bool, is_symbol_function, is_symbol_function)
FORWARD(bool, is_symbol_variable_array, is_symbol_variable_array)
FORWARD(SymbolKind, get_symbol_kind, get_symbol_kind)
FORWARD(uint32_t, get_kind_bits, get_kind_bits)
FORWARD(SymbType_ptr, get_var_type, get_var_type)
FORWARD(SymbType_ptr, get_variable_array_type, get_variable_array_type)
FORWARD(node_ptr, get_define_body, get_define_body)
FORWARD(node_ptr, get_define_context, get_define_context)
FORWARD(node_ptr, get_define_flatten_body, get_define_flatten_body)
FORWARD(node_ptr, get_array_define_body, get_array_define_body)
FORWARD(node_ptr, get_array_define_context, get_array_define_context)
FORWARD(node_ptr, get_actual_parameter, get_actual_parameter)
FORWARD(node_ptr, get_actual_parameter_context, get_actual_parameter_context)
FORWARD(node_ptr, get_flatten_actual_parameter, get_flatten_actual_parameter)
FORWARD(node_ptr, get_function_context, get_function_context)
FORWARD(NFunction_ptr, get_function_type, get_function_type)
#undef FORWARD

bool SymbTable_list_contains_undef_symbol(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_undef_symbol(self->cache, names);
}
bool SymbTable_list_contains_input_var(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_input_var(self->cache, names);
}
bool SymbTable_list_contains_state_frozen_var(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_state_frozen_var(self->cache, names);
}

int SymbTable_get_symbols_num(SymbTable_ptr self) { return SymbCache_get_symbols_num(self->cache); }
int SymbTable_get_constants_num(SymbTable_ptr self) {
  return SymbCache_get_constants_num(self->cache);
}
// There is no separate total: 3 state, 2 input and 1 frozen variables give 6. Variable arrays and
// the other kinds are not included.
int SymbTable_get_vars_num(SymbTable_ptr self) {
  return SymbCache_get_state_vars_num(self->cache) + SymbCache_get_input_vars_num(self->cache) +
         SymbCache_get_frozen_vars_num(self->cache);
}
int SymbTable_get_state_vars_num(SymbTable_ptr self) {
  return SymbCache_get_state_vars_num(self->cache);
}
int SymbTable_get_input_vars_num(SymbTable_ptr self) {
  return SymbCache_get_input_vars_num(self->cache);
}
int SymbTable_get_frozen_vars_num(SymbTable_ptr self) {
  return SymbCache_get_frozen_vars_num(self->cache);
}
int SymbTable_get_defines_num(SymbTable_ptr self) { return SymbCache_get_defines_num(self->cache); }
int SymbTable_get_array_defines_num(SymbTable_ptr self) {
  return SymbCache_get_array_defines_num(self->cache);
}
int SymbTable_get_parameters_num(SymbTable_ptr self) {
  return SymbCache_get_parameters_num(self->cache);
}
int SymbTable_get_functions_num(SymbTable_ptr self) {
  return SymbCache_get_functions_num(self->cache);
}
int SymbTable_get_variable_arrays_num(SymbTable_ptr self) {
  return SymbCache_get_variable_arrays_num(self->cache);
}

// ------------------------------------------------------------------ iteration

void SymbTable_gen_iter(SymbTable_ptr self, SymbTableIter* iter, uint32_t mask) {
  // The mask selects the symbol kinds to visit. The iterator is the caller's own storage, so there
  // is nothing to release after a walk, even one that stops early.
  SymbCache_gen_iter(self->cache, iter, mask);
}
bool SymbTable_iter_is_end(SymbTable_ptr self, const SymbTableIter* iter) {
  return SymbCache_iter_is_end(self->cache, iter);
}
node_ptr SymbTable_iter_get_symbol(SymbTable_ptr self, const SymbTableIter* iter) {
  return SymbCache_iter_get_symbol(self->cache, iter);
}
void SymbTable_iter_next(SymbTable_ptr self, SymbTableIter* iter) {
  SymbCache_iter_next(self->cache, iter);
}
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  // The calls below receive only the cache, so the table is recorded in the iterator itself, and
  // before the filter is installed.
  iter->st = self;
  SymbCache_iter_set_filter(self->cache, iter, filter, arg);
}

// The iterator is taken by value: the walk starts at its current position and leaves the caller's
// one where it was. The caller owns the new list.
NodeList_ptr SymbTable_iter_to_list(SymbTable_ptr self, SymbTableIter iter) {
  NodeList_ptr list = NodeList_create();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter))
    NodeList_append(list, SymbTable_iter_get_symbol(self, &iter));
  return list;
}

Set_t SymbTable_iter_to_set(SymbTable_ptr self, SymbTableIter iter) {
  Set_t set = Set_make_empty();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter))
    set = Set_add_member(set, SymbTable_iter_get_symbol(self, &iter));
  return set;
}

// Counts by walking, so the cost grows with the symbols left. An iterator already advanced by 2
// over 5 matching symbols gives 3.
unsigned int SymbTable_iter_count(SymbTable_ptr self, SymbTableIter iter) {
  unsigned int n = 0;
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) ++n;
  return n;
}

void SymbTable_foreach(SymbTable_ptr self, uint32_t mask, SymbTableForeachFun fun, void* arg) {
  // A fresh iterator without a filter set here: the mask alone decides which symbols reach fun,
  // and arg is handed through untouched.
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, mask) fun(self, SymbTable_iter_get_symbol(self, &iter), arg);
}

// ------------------------------------------------------------------ triggers and memos

void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTrigger trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  // With must_free_arg set, the cache takes over the argument, which must then come from the heap,
  // as the cleaner record below does.
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}

void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTrigger trigger,
                              SymbTableTriggerAction action) {
  SymbCache_remove_trigger(self->cache, trigger, action);
}

// Returns the memo registered under name, creating it on first use. Only the first call for a name
// counts: later ones get the same hash, and their compare, hash, free and trigger arguments are
// ignored, so all users of a name should pass the same ones.
hash_ptr SymbTable_get_cache_hash(SymbTable_ptr self, const char* name, st_compare_func compare,
                                  st_hash_func hash, ASSOC_ITER_FUN free_entry,
                                  SymbTableTrigger on_add, SymbTableTrigger on_remove,
                                  SymbTableTrigger on_redeclare) {
  auto found = self->memos.find(name);
  if (found != self->memos.end()) return found->second.first;
  // Giving either function selects the parametrised hash; with neither, entries are keyed by
  // pointer.
  hash_ptr memo = (compare != nullptr || hash != nullptr) ? new_assoc_with_params(compare, hash)
                                                          : node_new_pointer_assoc();
  // The free function is stored beside the memo so that the destructor can release the values as
  // well.
  self->memos[name] = {memo, free_entry};
  // The add and redeclare triggers receive the memo itself as argument, while the remove trigger
  // receives a CleanerRecord. A trigger function written for one form cannot be used for the
  // other.
  if (on_add != nullptr) SymbTable_add_trigger(self, on_add, TRIGGER_ADD, memo, false);
  if (on_remove != nullptr) {
    CleanerRecord* record = static_cast<CleanerRecord*>(utils_malloc(sizeof(CleanerRecord)));
    record->memo = memo;
    record->free_entry = free_entry;
    SymbTable_add_trigger(self, on_remove, TRIGGER_REMOVE, record, true);
  }
  if (on_redeclare != nullptr)
    SymbTable_add_trigger(self, on_redeclare, TRIGGER_REDECLARE, memo, false);
  return memo;
}

// Expects a CleanerRecord, so it fits the on_remove place of SymbTable_get_cache_hash. It ignores
// which symbol changed and empties the whole memo, as entries for other symbols may depend on it.
// The hash is emptied rather than destroyed, so pointers to it stay usable.
void symb_table_hash_cleaner_trigger(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  CleanerRecord* record = static_cast<CleanerRecord*>(arg);
  // Removing many symbols in a row fires this once for each; after the first call the memo is
  // empty and the rest return here.
  if (st_count(record->memo) == 0) return;
  if (record->free_entry != nullptr) clear_assoc_and_free_entries(record->memo, record->free_entry);
  else clear_assoc(record->memo);
}

// ------------------------------------------------------------------ fresh names

node_ptr SymbTable_get_fresh_symbol(SymbTable_ptr self, const char* prefix) {
  if (prefix == nullptr) prefix = "__fresh_var_";
  // An int prints in at most 11 characters, sign included, and the terminator makes 12, so 16
  // extra bytes are enough for any prefix.
  const size_t size = strlen(prefix) + 16;
  char* buffer = static_cast<char*>(utils_malloc(size));
  UStringMgr* strings =
      static_cast<UStringMgr*>(VamorEnv_get_value(self->environment(), ENV_STRING_MGR));
  node_ptr name;
  do {
    // The counter advances on each try, taken or not. With prefix tmp, counter 7 and tmp7 already
    // declared, the loop goes on to tmp8 and leaves the counter at 9.
    snprintf(buffer, size, "%s%d", prefix, fresh_symbol_counter++);
    node_ptr atom = NodeMgr_find_node(self->nodemgr, ATOM,
                                      NODE_PTR(ustring_mgr_string_alloc(strings, buffer)), nullptr);
    // The atom is wrapped in a DOT with an empty left side before the test, so the lookup is made
    // on the same node that is returned.
    name = NodeMgr_find_node(self->nodemgr, DOT, nullptr, atom);
  } while (SymbCache_is_symbol_declared(self->cache, name));
  free(buffer);
  // The name is only found, not declared. The advanced counter is what keeps the next call with
  // this prefix from returning it again.
  return name;
}

node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self) {
  // The prefix takes 6 characters and the terminator one, which leaves 9 digits: __det_999999999
  // has 15 characters and just fits, while a tenth digit makes n 16 and is reported as an
  // overflow.
  char buffer[16];
  UStringMgr* strings =
      static_cast<UStringMgr*>(VamorEnv_get_value(self->environment(), ENV_STRING_MGR));
  node_ptr name;
  do {
    // Unlike the fresh symbol counter, this one belongs to the table, so two tables can both
    // produce the same name. Within one table the declared test skips names already in use.
    const int n = snprintf(buffer, sizeof(buffer), "%s%lu", "__det_",
                           static_cast<unsigned long>(self->det_counter++));
    if (n < 0) Utils_buffer_write_error(SOURCE, __LINE__, "SymbTable_get_determinization_var_name");
    if (n > 15) Utils_buffer_overflow(SOURCE, __LINE__, "SymbTable_get_determinization_var_name");
    node_ptr atom = NodeMgr_find_node(self->nodemgr, ATOM,
                                      NODE_PTR(ustring_mgr_string_alloc(strings, buffer)), nullptr);
    name = NodeMgr_find_node(self->nodemgr, DOT, nullptr, atom);
  } while (SymbCache_is_symbol_declared(self->cache, name));
  return name;
}
