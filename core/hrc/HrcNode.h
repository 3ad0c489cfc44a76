/* HrcNode: one module instance of the module-instance hierarchy.

   A node keeps a module as it was written: its name, the name under which
   its parent declared it, parameters, declarations, constraints,
   assignments, fairness constraints and properties, in declaration order
   and with no context applied.  The root stands for "main".

   Ownership: the pair and ASSIGN lists (parameters, variables, functions,
   DEFINEs, array DEFINEs, assignments, COMPASSION) own their cells and free
   them; the other lists hold shared parse-tree nodes.  Children belong to
   their parent only through HrcNode_destroy_recur.

   A network holds a node per instance and most of a node's lists stay
   empty: a list member (and the assignment records) is null until its
   first element, which the Olist functions read as an empty list. */
#ifndef CORE_HRC_HRC_NODE_H
#define CORE_HRC_HRC_NODE_H

#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/object.h"

class SymbTable;

class HrcNode : public EnvObject {
 public:
  explicit HrcNode(VamorEnv* env);
  ~HrcNode() override;

  SymbTable* st = nullptr;
  int lineno = 0;
  node_ptr name = nullptr;
  node_ptr instance_name = nullptr;
  HrcNode* parent = nullptr;
  Olist* formal_parameters;
  Olist* actual_parameters;
  Olist* state_variables;
  Olist* input_variables;
  Olist* frozen_variables;
  Olist* functions2;  /* second function list: nothing fills it */
  Olist* functions;
  Olist* defines;
  Olist* array_defines;
  Olist* init_exprs;
  Olist* init_assign_exprs;
  Olist* invar_exprs;
  Olist* invar_assign_exprs;
  Olist* trans_exprs;
  Olist* next_assign_exprs;
  Olist* justice_exprs;
  Olist* compassion_exprs;
  Olist* constants;
  Olist* invar_props;
  Olist* ctl_props;
  Olist* ltl_props;
  Olist* psl_props;
  Olist* compute_props;
  Slist* children;
  hash_ptr assigns;  /* variable name -> CONS(first kind, second kind) */
  void* undef = nullptr;

  /* Empties every member (owned cells freed) / makes them empty again;
     used by the destructor and by HrcNode_cleanup. */
  void release_members();
  void make_members();
};
typedef HrcNode* HrcNode_ptr;

HrcNode_ptr HrcNode_create(VamorEnv* env);
void HrcNode_destroy(HrcNode_ptr self);
void HrcNode_destroy_recur(HrcNode_ptr self);
void HrcNode_cleanup(HrcNode_ptr self);

SymbTable* HrcNode_get_symbol_table(HrcNode_ptr self);
void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable* st);
int HrcNode_get_lineno(HrcNode_ptr self);
void HrcNode_set_lineno(HrcNode_ptr self, int lineno);
node_ptr HrcNode_get_name(HrcNode_ptr self);
void HrcNode_set_name(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_get_instance_name(HrcNode_ptr self);
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name);
HrcNode_ptr HrcNode_get_parent(HrcNode_ptr self);
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent);
void* HrcNode_get_undef(HrcNode_ptr self);
void HrcNode_set_undef(HrcNode_ptr self, void* undef);
HrcNode_ptr HrcNode_get_root(HrcNode_ptr self);
bool HrcNode_is_root(HrcNode_ptr self);
node_ptr HrcNode_get_shared_name(HrcNode_ptr self);

/* List members: get returns an iterator at the first element. */
#define HRC_LIST_MEMBER_DECL(member)                       \
  OlistIter HrcNode_get_##member(HrcNode_ptr self);        \
  void HrcNode_replace_##member(HrcNode_ptr self, Olist* list);

HRC_LIST_MEMBER_DECL(formal_parameters)
HRC_LIST_MEMBER_DECL(actual_parameters)
HRC_LIST_MEMBER_DECL(state_variables)
HRC_LIST_MEMBER_DECL(input_variables)
HRC_LIST_MEMBER_DECL(frozen_variables)
HRC_LIST_MEMBER_DECL(defines)
HRC_LIST_MEMBER_DECL(array_defines)
HRC_LIST_MEMBER_DECL(init_exprs)
HRC_LIST_MEMBER_DECL(init_assign_exprs)
HRC_LIST_MEMBER_DECL(invar_exprs)
HRC_LIST_MEMBER_DECL(invar_assign_exprs)
HRC_LIST_MEMBER_DECL(trans_exprs)
HRC_LIST_MEMBER_DECL(next_assign_exprs)
HRC_LIST_MEMBER_DECL(justice_exprs)
HRC_LIST_MEMBER_DECL(compassion_exprs)
HRC_LIST_MEMBER_DECL(constants)
HRC_LIST_MEMBER_DECL(invar_properties)
HRC_LIST_MEMBER_DECL(ctl_properties)
HRC_LIST_MEMBER_DECL(ltl_properties)
HRC_LIST_MEMBER_DECL(psl_properties)
HRC_LIST_MEMBER_DECL(compute_properties)
#undef HRC_LIST_MEMBER_DECL

void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_function(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_define(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr pair);
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr expr);
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr assign);
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr expr);
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr assign);
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr expr);
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr assign);
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr expr);
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr pair);
/* Appends every element of a cons list. */
void HrcNode_add_constants(HrcNode_ptr self, node_ptr list);
void HrcNode_add_invar_property(HrcNode_ptr self, node_ptr prop);
void HrcNode_add_ctl_property(HrcNode_ptr self, node_ptr prop);
void HrcNode_add_ltl_property(HrcNode_ptr self, node_ptr prop);
void HrcNode_add_psl_property(HrcNode_ptr self, node_ptr prop);
void HrcNode_add_compute_property(HrcNode_ptr self, node_ptr prop);

int HrcNode_get_formal_parameters_num(HrcNode_ptr self);
int HrcNode_get_params_num(HrcNode_ptr self);
int HrcNode_get_actual_parameters_num(HrcNode_ptr self);
int HrcNode_get_state_variables_num(HrcNode_ptr self);
int HrcNode_get_input_variables_num(HrcNode_ptr self);
int HrcNode_get_frozen_variables_num(HrcNode_ptr self);
int HrcNode_get_functions_num(HrcNode_ptr self);
int HrcNode_get_defines_num(HrcNode_ptr self);
int HrcNode_get_array_defines_num(HrcNode_ptr self);
int HrcNode_get_constants_num(HrcNode_ptr self);
int HrcNode_get_variables_num(HrcNode_ptr self);
int HrcNode_get_symbols_num(HrcNode_ptr self);

void HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr pair);
void HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr pair);
void HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr pair);

Slist* HrcNode_get_child_hrc_nodes(HrcNode_ptr self);
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child);
void HrcNode_add_child_and_set_parent(HrcNode_ptr self, HrcNode_ptr child);
bool HrcNode_is_leaf(HrcNode_ptr self);
void HrcNode_replace_child_hrc_nodes(HrcNode_ptr self, Slist* children);
void HrcNode_remove_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child);

/* kind: VAR, FROZENVAR or IVAR. */
node_ptr HrcNode_find_variable(HrcNode_ptr self, node_ptr name, int kind);
node_ptr HrcNode_find_variable_any_kind(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name);
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(HrcNode_ptr self, node_ptr name);
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(HrcNode_ptr self, node_ptr module_name);
Olist* HrcNode_find_hrc_nodes_by_mod_type(HrcNode_ptr self, node_ptr module_name);
node_ptr HrcNode_get_context(HrcNode_ptr self);
node_ptr hrc_node_build_context(HrcNode_ptr self);
/* kind: SMALLINIT, INVAR or NEXT. */
bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr var, int kind);

HrcNode_ptr HrcNode_copy(HrcNode_ptr self);
HrcNode_ptr HrcNode_copy_recur(HrcNode_ptr self);
HrcNode_ptr HrcNode_copy_rename(HrcNode_ptr self, node_ptr name);

node_ptr HrcNode_flatten_name(VamorEnv* env, node_ptr context, node_ptr name);
node_ptr HrcNode_make_context(VamorEnv* env, node_ptr expr, node_ptr context);
node_ptr hrc_node_concat_names(NodeMgr_ptr nodes, node_ptr prefix, node_ptr name);
node_ptr hrc_node_get_context_of_name(node_ptr name);
bool hrc_node_name_has_prefix(node_ptr prefix, node_ptr name);

#endif
