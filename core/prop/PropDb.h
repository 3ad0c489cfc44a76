/* PropDb: the properties of the current model, in the order they were added
   (a property's index is its position).  Filled from the specification
   sections of the flattened model, from the shell and by the add-ons; the
   database owns its properties.  The environment holds one database under
   "+/_prop_db". */
#ifndef CORE_PROP_PROP_DB_H
#define CORE_PROP_PROP_DB_H

#include <cstdio>

#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/utils/ItemList.h"
#include "core/utils/array.h"
#include "core/utils/object.h"

class ErrorMgr;
class FlatHierarchy;
class SymbTable;
class VamorEnv;
struct OStream;

class PropDb : public EnvObject {
 public:
  explicit PropDb(VamorEnv* env);
  ~PropDb() override;

  /* Creates a property of the type from `expr` and adds it: the new index,
     or -1 (after a message) when the property is not well typed. */
  virtual int prop_create_and_add(SymbTable* st, node_ptr expr, Prop_Type type);
  /* Checks every property: CTL, Quantitative, LTL, PSL, then Invar. */
  virtual void verify_all();

  array_t* props = nullptr; /* Prop_ptr in index order */
  int print_fmt = PROPDB_PRINT_FMT_TABULAR;
};
typedef PropDb* PropDb_ptr;

PropDb_ptr PropDb_create(VamorEnv* env);
void PropDb_destroy(PropDb_ptr self);
/* Destroys every property and empties the database. */
void PropDb_clean(PropDb_ptr self);

/* The package: the database of the environment under "+/_prop_db". */
void Prop_Pkg_init(VamorEnv* env);
void Prop_Pkg_quit(VamorEnv* env);
/* Registers the property commands ("show_property", "add_property",
   "check_property", "convert_property_to_invar"). */
void Prop_add_commands(VamorEnv* env);
void Prop_remove_commands(VamorEnv* env);
/* The formula of "convert_property_to_invar -p": CTL when it starts with AG,
   else LTL; null after a parse message. */
Prop_ptr prop_parse_convertible_formula(VamorEnv* env, const char* text);

int PropDb_get_size(const PropDb* self);
/* 0, or 1 when the array cannot grow. */
int PropDb_add(PropDb_ptr self, Prop_ptr prop);
/* Removes and destroys the properties from index `size` on (those added
   last), for a command that added them and then refused to run. */
void PropDb_remove_props_from(PropDb_ptr self, int size);
Prop_ptr PropDb_get_prop_at_index(const PropDb* self, int index);
Prop_ptr PropDb_get_last(const PropDb* self);
bool PropDb_is_prop_registered(const PropDb* self, const Prop* prop);
int PropDb_get_prop_name_index(const PropDb* self, node_ptr name);
int PropDb_get_prop_index_from_trace_index(const PropDb* self, int trace_index);
int PropDb_get_print_fmt(const PropDb* self);
/* Returns the format set before. */
int PropDb_set_print_fmt(PropDb_ptr self, int format);

/* New lists; the properties stay owned by the database. */
ItemList* PropDb_get_props_of_type(const PropDb* self, Prop_Type type);
ItemList* PropDb_get_ordered_props_of_type(const PropDb* self, Prop_Type type);
/* Pairs (property . cone) by ascending cone size; the caller releases each
   cone, frees each pair and destroys the list. */
NodeList_ptr PropDb_get_ordered_properties(const PropDb* self, FlatHierarchy* hierarchy);
/* Pairs (cone . Set of properties), one per distinct cone. */
NodeList_ptr PropDb_get_coi_grouped_properties(const PropDb* self, FlatHierarchy* hierarchy);

int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable* st, node_ptr expr, Prop_Type type);
int PropDb_prop_parse_from_arg_and_add(PropDb_ptr self, SymbTable* st, int argc,
                                       const char** argv, Prop_Type type);
int PropDb_prop_parse_and_add(PropDb_ptr self, SymbTable* st, const char* text, Prop_Type type,
                              node_ptr name);
/* Adds the specification lists of a flat hierarchy (each element a node
   whose left child is the formula and whose right child is the name, or a
   pair (formula . name)): CTL, Quantitative, LTL, PSL, Invar.  1 at the first
   formula that cannot be added. */
int PropDb_fill(PropDb_ptr self, SymbTable* st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                node_ptr psl, node_ptr invar);
int PropDb_get_prop_index_from_string(const PropDb* self, const char* text);
int PropDb_prop_parse_name(const PropDb* self, const char* text);
/* A new set of the properties of an index list ("0-2,4:4"); errors go
   through the error manager. */
Set_t PropDb_get_props_from_indices(const PropDb* self, ErrorMgr* errmgr, const char* text);
Set_t Prop_get_props_from_indices(VamorEnv* env, const char* text);
/* The invariant conversions of the listed properties, added; a new list of
   their indices (as integers). */
ItemList* PropDb_convert_props_to_invar(PropDb_ptr self, ItemList* props);

void PropDb_verify_all(PropDb_ptr self);
void PropDb_verify_all_type(PropDb_ptr self, Prop_Type type);
void PropDb_verify_all_type_wrapper(PropDb_ptr self, Prop_Type type);
void PropDb_ordered_verify_all(PropDb_ptr self, FlatHierarchy* hierarchy);
void PropDb_ordered_verify_all_type(PropDb_ptr self, FlatHierarchy* hierarchy, Prop_Type type);
void PropDb_verify_prop_at_index(PropDb_ptr self, int index);
/* The engine of "check_property": 0, or 1 on error. */
int PropDb_check_property(PropDb_ptr self, Prop_Type type, const char* formula, int index);

/* ---------------------------------------------------------- property list */
int PropDb_print_list(PropDb_ptr self, bool print_count, int format, Prop_Type type,
                      Prop_Status status, int index, FILE* file);
void PropDb_print_all(const PropDb* self, OStream* stream);
void PropDb_print_all_type(const PropDb* self, OStream* stream, Prop_Type type);
void PropDb_print_all_status(const PropDb* self, OStream* stream, Prop_Status status);
void PropDb_print_all_status_type(const PropDb* self, OStream* stream, Prop_Status status,
                                  Prop_Type type);
int PropDb_print_prop_at_index(const PropDb* self, OStream* stream, int index);
void prop_db_print_list_header(const PropDb* self, OStream* stream);
void prop_db_print_list_footer(const PropDb* self, OStream* stream);

#endif
