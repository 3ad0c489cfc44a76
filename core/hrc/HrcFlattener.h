/* The hierarchy flattener: a tree of HrcNode flattened a second time,
   without the parse tree.  Every instance's symbols are declared in a
   layer, its constraints, assignments, fairness constraints and
   specifications are collected under its context into a FlatHierarchy, and
   the compiler's final processing and checks run on the result. */
#ifndef CORE_HRC_HRC_FLATTENER_H
#define CORE_HRC_HRC_FLATTENER_H

#include <cstdio>

#include "core/hrc/HrcNode.h"
#include "core/node/node.h"

class SymbTable;
class SymbLayer;
class FlatHierarchy;
class VamorEnv;
class SexpFsm;

struct HrcFlattener {
  VamorEnv* env;
  FlatHierarchy* fh;
  SymbTable* st;
  SymbLayer* layer;
  HrcNode* root;
  bool build;
};
typedef HrcFlattener* HrcFlattener_ptr;

/* A null layer is replaced by a new layer "model" of the class "Model
   Class", which becomes the table's default class. */
HrcFlattener_ptr HrcFlattener_create(VamorEnv* env, HrcNode* root, SymbTable* st, SymbLayer* layer);
void HrcFlattener_destroy(HrcFlattener_ptr self);
FlatHierarchy* HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self);
SymbTable* HrcFlattener_get_symbol_table(HrcFlattener_ptr self);
SymbLayer* HrcFlattener_get_symbol_layer(HrcFlattener_ptr self);
void HrcFlattener_populate(HrcFlattener_ptr self);
/* Declares the symbols of the whole tree and builds nothing else. */
void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self);
/* The flat hierarchy of a tree, owned by the caller. */
FlatHierarchy* HrcFlattener_flatten_hierarchy_to_flat(VamorEnv* env, HrcNode* root, SymbTable* st,
                                                      SymbLayer* layer);
/* The scalar expression machine of a tree, owned by the caller; the flat
   hierarchy it was built from is freed. */
SexpFsm* HrcFlattener_flatten_hierarchy_to_fsm(VamorEnv* env, HrcNode* root, SymbTable* st, SymbLayer* layer);
/* Writes the populated model as a flat "MODULE main" over the layers of the
   table's default class, every DEFINE body and context flattened. */
void HrcFlattener_write_flat_model(HrcFlattener_ptr self, FILE* out);
void HrcFlattener_flatten_recur(HrcFlattener_ptr self, HrcNode* node, node_ptr context);

void hrc_symb_table_utils_declare_node_symbols(SymbTable* st, SymbLayer* layer, HrcNode* node,
                                               node_ptr context);
/* mode: 0 state, 1 frozen, 2 input variables. */
void hrc_symb_table_utils_declare_variables(SymbTable* st, SymbLayer* layer, OlistIter iter,
                                            node_ptr context, int mode);
void hrc_symb_table_utils_declare_array_define(SymbTable* st, SymbLayer* layer, node_ptr name,
                                               node_ptr context, node_ptr body);

#endif
