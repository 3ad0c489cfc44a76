/* FlatHierarchy: the flattened model.

   The constraints, assignments, fairness constraints and specifications
   collected from every module instance, the set of the model's variables
   and, per variable form (x, SMALLINIT(x), NEXT(x)), its assignment and the
   constraints that mention it.  The hierarchy owns its tables, its variable
   set and its pair cells; expressions and list cells are shared. */
#ifndef CORE_COMPILE_FLAT_HIERARCHY_H
#define CORE_COMPILE_FLAT_HIERARCHY_H

#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class SymbTable;
class VamorEnv;

class FlatHierarchy {
 public:
  SymbTable* st = nullptr;
  bool vars_constr_built = false;
  NodeMgr_ptr nodes = nullptr;
  node_ptr init = nullptr;
  node_ptr invar = nullptr;
  node_ptr trans = nullptr;
  node_ptr input = nullptr;
  node_ptr assign = nullptr;
  node_ptr justice = nullptr;
  node_ptr compassion = nullptr;
  node_ptr spec = nullptr;
  node_ptr ltlspec = nullptr;
  node_ptr invarspec = nullptr;
  node_ptr pslspec = nullptr;
  node_ptr compute = nullptr;
  node_ptr preds = nullptr;
  node_ptr mirrors = nullptr;
  Set_t vars = nullptr;
  hash_ptr assign_hash = nullptr;
  hash_ptr constr_by_kind = nullptr;
  hash_ptr property_names = nullptr;
};
typedef FlatHierarchy* FlatHierarchy_ptr;

FlatHierarchy_ptr FlatHierarchy_create(SymbTable* st);
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable* st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);
FlatHierarchy_ptr FlatHierarchy_copy(FlatHierarchy_ptr self);

SymbTable* FlatHierarchy_get_symb_table(FlatHierarchy_ptr self);
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable* st);
VamorEnv* FlatHierarchy_get_env(FlatHierarchy_ptr self);

node_ptr FlatHierarchy_get_init(FlatHierarchy_ptr self);
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invar(FlatHierarchy_ptr self);
bool FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_trans(FlatHierarchy_ptr self);
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n);

#define FLAT_HIERARCHY_PLAIN_MEMBER(name)                      \
  node_ptr FlatHierarchy_get_##name(FlatHierarchy_ptr self);   \
  void FlatHierarchy_set_##name(FlatHierarchy_ptr self, node_ptr n);
FLAT_HIERARCHY_PLAIN_MEMBER(input)
FLAT_HIERARCHY_PLAIN_MEMBER(assign)
FLAT_HIERARCHY_PLAIN_MEMBER(justice)
FLAT_HIERARCHY_PLAIN_MEMBER(compassion)
FLAT_HIERARCHY_PLAIN_MEMBER(spec)
FLAT_HIERARCHY_PLAIN_MEMBER(ltlspec)
FLAT_HIERARCHY_PLAIN_MEMBER(invarspec)
FLAT_HIERARCHY_PLAIN_MEMBER(pslspec)
FLAT_HIERARCHY_PLAIN_MEMBER(compute)
FLAT_HIERARCHY_PLAIN_MEMBER(preds)
FLAT_HIERARCHY_PLAIN_MEMBER(mirrors)
#undef FLAT_HIERARCHY_PLAIN_MEMBER

Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self);
hash_ptr FlatHierarchy_get_var_assign_hash(FlatHierarchy_ptr self);
void FlatHierarchy_set_var_assign_hash(FlatHierarchy_ptr self, hash_ptr h);
hash_ptr FlatHierarchy_get_constrains_by_kind_hash(FlatHierarchy_ptr self);
void FlatHierarchy_set_constrains_by_kind_hash(FlatHierarchy_ptr self, hash_ptr h);

void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr e);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr e);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr e);
void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr decl);
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr decl);
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name);
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr name);
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name);
void FlatHierarchy_clear_var_constraints(FlatHierarchy_ptr self);
void FlatHierarchy_clear_constrains_by_kind(FlatHierarchy_ptr self);

void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr form, node_ptr assignment);
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr form);
void FlatHierarchy_add_var_constraint(FlatHierarchy_ptr self, node_ptr form, node_ptr c);
node_ptr FlatHierarchy_lookup_constrains(FlatHierarchy_ptr self, node_ptr form);
/* Whether some variable form has an assignment or a constraint (the
   postponed constraints are calculated first). */
bool FlatHierarchy_has_var_entries(FlatHierarchy_ptr self);
/* kind: the node type of INIT, INVAR or TRANS. */
node_ptr FlatHierarchy_lookup_constrains_by_kind(FlatHierarchy_ptr self, int kind);

void FlatHierarchy_calculate_vars_constrains(FlatHierarchy_ptr self);
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other);
void FlatHierarchy_self_check(FlatHierarchy_ptr self);
/* Type-checks the table's layers, then the constraints, assignments and
   fairness constraints; a failure is the type-system-violation error. */
void FlatHierarchy_type_check(FlatHierarchy_ptr self);
/* The assigned variables ordered so that each comes before those that
   depend on it; the table of dependents (node -> Set) goes to `outdeps`
   when given. */
NodeList_ptr FlatHierarchy_get_ordered_vars(FlatHierarchy_ptr self, hash_ptr* outdeps);

#endif
