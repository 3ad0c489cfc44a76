/* Dependency walkers: the variables (and, on request, DEFINE names) an
   expression depends on.  One master per environment ("+>_dependency")
   dispatches each node to the first registered walker for its type; results
   are memoised per symbol table in its "fdh" cache, emptied whenever a
   symbol is removed. */
#ifndef CORE_COMPILE_DEPENDENCY_FORMULA_DEPENDENCY_H
#define CORE_COMPILE_DEPENDENCY_FORMULA_DEPENDENCY_H

#include "core/node/NodeWalker.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

enum {
  DEP_FILTER_CURRENT = 1,
  DEP_FILTER_NEXT = 2,
  DEP_FILTER_INPUT = 4,
  DEP_FILTER_FROZEN = 8,
  DEP_FILTER_DEFINES = 16,
  DEP_FILTER_ALL_VARS = 15,
};
enum { DEP_TIME_CURRENT = -2, DEP_TIME_NEXT = -1 };

class FormulaDependency;

class DependencyBase : public NodeWalker {
 public:
  DependencyBase(VamorEnv* env, const char* name, int first, int count, bool handles_null)
      : NodeWalker(env, name, first, count, handles_null) {}
  /* The pure operation: an internal error. */
  virtual Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                                 bool preserve_time, int time, hash_ptr memo);
};
typedef DependencyBase* DependencyBase_ptr;

class FormulaDependency : public MasterNodeWalker {
 public:
  explicit FormulaDependency(VamorEnv* env) : MasterNodeWalker(env) {}
};
typedef FormulaDependency* FormulaDependency_ptr;

FormulaDependency_ptr FormulaDependency_create(VamorEnv* env);
void FormulaDependency_destroy(FormulaDependency_ptr self);
Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context, int filter,
                                         bool preserve_time);
Set_t FormulaDependency_get_all_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context);
hash_ptr formula_dependency_get_hash(SymbTable_ptr st);
/* Empties the symbol table's memo (between questions, never during one):
   the answers are computed again when asked. */
void FormulaDependency_clear_memo(SymbTable_ptr st);
Set_t formula_dependency_dispatch(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr formula,
                                  node_ptr context, int filter, bool preserve_time, int time,
                                  hash_ptr memo);

DependencyBase_ptr DependencyBase_create(VamorEnv* env, const char* name, int first, int count);
/* What walkers call for sub-expressions: the memo, then this walker's rule
   when it handles the node, else the master's dispatch. */
Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo);

/* Memo helpers for walkers.  Keys are hash-consed nodes of (formula,
   context, filter, flag, time); a stored value is a frozen set, the empty
   mark or the in-progress mark. */
node_ptr dependency_memo_key(VamorEnv* env, node_ptr formula, node_ptr context, int filter,
                             bool preserve_time, int time);
/* True with a copy in *out when the key is memoised with a result. */
bool dependency_memo_lookup(hash_ptr memo, node_ptr key, Set_t* out);
void dependency_memo_insert(hash_ptr memo, node_ptr key, Set_t value);

DependencyBase_ptr DependencyCore_create(VamorEnv* env, const char* name);

void Dependency_Pkg_init(VamorEnv* env);
void Dependency_Pkg_quit(VamorEnv* env);

#endif
