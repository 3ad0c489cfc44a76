/* The flattener: a master walker (environment key "+=_flattener") of
   flattener walkers, each handling a range of node types.  Flattening turns
   an expression written in a module instance (its context) into one over
   flat names: parameters replaced by their actuals, DEFINEs kept as names
   (mode 0) or replaced by their flattened bodies (mode 1), subscripts by a
   non-constant index turned into if-then-else chains. */
#ifndef CORE_COMPILE_FLATTENING_FLATTENER_H
#define CORE_COMPILE_FLATTENING_FLATTENER_H

#include "core/node/NodeWalker.h"
#include "core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class Flattener;

class FlattenerBase : public NodeWalker {
 public:
  FlattenerBase(VamorEnv* env, const char* name, int first, int count, bool handles_null)
      : NodeWalker(env, name, first, count, handles_null) {}
  /* The pure operation: an internal error. */
  virtual node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                           int mode);
};
typedef FlattenerBase* FlattenerBase_ptr;

class Flattener : public MasterNodeWalker {
 public:
  explicit Flattener(VamorEnv* env) : MasterNodeWalker(env) {}
};
typedef Flattener* Flattener_ptr;

FlattenerBase_ptr FlattenerBase_create(VamorEnv* env, const char* name, int first, int count);
/* The walker's own rule when it handles the node, else the master's. */
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context, int mode);

Flattener_ptr Flattener_create(VamorEnv* env);
void Flattener_destroy(Flattener_ptr self);
Flattener_ptr Flattener_get(VamorEnv* env);
node_ptr flattener_dispatch(Flattener_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                            node_ptr expr, node_ptr context, int mode);
node_ptr Flattener_flatten(Flattener_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context);
node_ptr Flattener_flatten_expand_defines(Flattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                          node_ptr context);
node_ptr Flattener_get_definition(Flattener_ptr self, SymbTable_ptr st, node_ptr name, int mode);
void Flattener_remove_definition(Flattener_ptr self, SymbTable_ptr st, node_ptr name);
node_ptr Flattener_reduce_constant(Flattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                   node_ptr context);
/* The table's definition memo ("compile_flatten_def_hash"). */
hash_ptr flattener_definition_hash(SymbTable_ptr st);

node_ptr Compile_FlattenExpr(SymbTable_ptr st, node_ptr expr, node_ptr context);
node_ptr Compile_FlattenExprExpandDefines(SymbTable_ptr st, node_ptr expr, node_ptr context);
node_ptr Compile_flatten_definition(SymbTable_ptr st, node_ptr name, int mode);
void Compile_forget_definition(VamorEnv* env, node_ptr name);
/* The constant an expression reduces to (NUMBER or word constant), or null.
   Compile_FlattenToNumber of the symbol-table package answers through the
   table's flattening hook; this one reduces through DEFINEs, parameters and
   the simplifying constructors. */
node_ptr compile_flatten_to_number(SymbTable_ptr st, node_ptr expr, node_ptr context);
int compile_flatten_get_int(node_ptr n);
node_ptr Compile_resolve_symbol_expr(SymbTable_ptr st, node_ptr expr, node_ptr context);

void Flattener_Pkg_init(VamorEnv* env);
void Flattener_Pkg_quit(VamorEnv* env);

// The core walker of the SMV language (node types 100..253 and null).
FlattenerBase_ptr FlattenerCore_create(VamorEnv* env, const char* name);

#endif
