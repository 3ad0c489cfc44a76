// The module-instance hierarchy node: members, assignment records, searches,
// copies and name operations.
#include "core/hrc/HrcNode.h"

#include <vector>

#include "core/compile/compile.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Names this source in the reports raised by the unreachable branches below.
const char* const kSource = "core/hrc/HrcNode";

// The node manager comes from the environment the node was created with, so that environment must
// outlive the node: the destructor still uses it to free cells.
NodeMgr_ptr nodes_of(const HrcNode* self) { return NodeMgr_get(self->environment()); }

// Two names that normalise to the same node can then be compared by pointer, which is how the
// searches below match names.
node_ptr normalised(const HrcNode* self, node_ptr n) {
  VamorEnv* env = self->environment();
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n);
}

// Frees every non-null cell of an owned list, then the list.
void free_owned_list(NodeMgr_ptr nodes, Olist* list) {
  // A null list is read as empty. Only the cells go back to the node manager; the names, types and
  // bodies they point to are shared with other structures and stay alive.
  for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr cell = static_cast<node_ptr>(OlistIter_element(it));
    if (cell != nullptr) NodeMgr_free_node(nodes, cell);
  }
  Olist_destroy(list);
}

// A copy of an owned list whose cells are fresh nodes of the same type over
// the same children, so that the copy owns its own cells.
Olist* copy_cons_list(NodeMgr_ptr nodes, Olist* list) {
  // Null stays null, so a member that never got an element costs nothing in the copy either.
  if (list == nullptr) return nullptr;
  Olist* out = Olist_create();
  for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr cell = static_cast<node_ptr>(OlistIter_element(it));
    // NodeMgr_new_node is used rather than NodeMgr_find_node because the cell will be freed by its
    // owner, and a shared node may still be in use elsewhere. Null cells are copied as null, which
    // keeps the positions.
    Olist_append(out, cell == nullptr ? nullptr
                                      : NodeMgr_new_node(nodes, node_get_type(cell), car(cell),
                                                         cdr(cell)));
  }
  return out;
}

// Returning ASSOC_DELETE drops the entry whose record has just been freed, so the table never
// keeps a dangling value.
assoc_retval free_assign_record(void* /*key*/, void* value, void* arg) {
  NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ASSOC_DELETE;
}

// Records are keyed by the shared copy of the variable name, so that a name
// as written and the same name built elsewhere find one record.
node_ptr record_key(const HrcNode* self, node_ptr var) { return NodeMgr_share_node(nodes_of(self), var); }

// Notes that a variable has been given an assignment of this kind. The record is a pair: after
// init(x) it holds (SMALLINIT, null), and a following next(x) makes it (SMALLINIT, NEXT). Nothing
// is rejected politely here, so callers are expected to ask HrcNode_can_declare_assign first.
void insert_assign_hash(HrcNode* self, node_ptr var, int kind) {
  var = record_key(self, var);
  if (self->assigns == nullptr) self->assigns = new_assoc();
  node_ptr record = static_cast<node_ptr>(find_assoc(self->assigns, var));
  if (record == nullptr) {
    // The kinds are stored as integers inside node pointers, not as nodes. A null right side
    // stands for "no second kind", which works because the kind codes are not zero.
    insert_assoc(self->assigns, var,
                 NodeMgr_cons(nodes_of(self), NODE_FROM_INT(kind), nullptr));
  } else if (kind == NEXT || kind == SMALLINIT) {
    node_set_right(record, NODE_FROM_INT(kind));
  } else {
    // INVAR cannot be the second kind of a record: a plain assignment fixes the variable in every
    // state and leaves no room for another one.
    UTILS_UNREACHABLE_IN(kSource, "hrc_node_insert_assign_hash");
  }
}

// Detaches the assignment list of a kind, updating the records of its
// variables, and frees its cells.
void free_list_and_clear_assign_map(HrcNode* self, int kind) {
  // The slot is a pointer to the member itself, so that the list can be detached from the node as
  // well as read.
  Olist** slot = nullptr;
  switch (kind) {
    case NEXT: slot = &self->next_assign_exprs; break;
    case SMALLINIT: slot = &self->init_assign_exprs; break;
    case INVAR: slot = &self->invar_assign_exprs; break;
    default: UTILS_UNREACHABLE_IN(kSource, "hrc_node_free_list_and_clear_assign_map");
  }
  // The member is cleared before the cells are freed, so the node never points at a list that is
  // being taken apart.
  Olist* old = *slot;
  *slot = nullptr;
  NodeMgr_ptr nodes = nodes_of(self);
  for (OlistIter it = Olist_first_iter(old); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr cell = static_cast<node_ptr>(OlistIter_element(it));
    // The key must be computed while the cell is alive, since the variable name is read from it;
    // the cell is freed at the end of the loop body.
    node_ptr var = record_key(self, car(cell));
    node_ptr record =
        self->assigns != nullptr ? static_cast<node_ptr>(find_assoc(self->assigns, var)) : nullptr;
    if (record != nullptr) {
      // With a record (SMALLINIT, NEXT), clearing SMALLINIT moves NEXT to the left and gives
      // (NEXT, null). Clearing NEXT after that finds nothing on the right and removes the record.
      // The left side is therefore filled in every record that exists, which the tests in
      // HrcNode_can_declare_assign rely on.
      if (NODE_TO_INT(car(record)) == kind) {
        if (cdr(record) != nullptr) {
          node_set_left(record, cdr(record));
          node_set_right(record, nullptr);
        } else {
          // The entry leaves the table before its record is freed, so no lookup can reach a freed
          // record.
          remove_assoc(self->assigns, var);
          NodeMgr_free_node(nodes, record);
        }
      } else {
        // The left side is another kind, so the kind being cleared can only be the second one, and
        // the first is kept.
        node_set_right(record, nullptr);
      }
    }
    NodeMgr_free_node(nodes, cell);
  }
  Olist_destroy(old);
}

// Installs a new assignment list and keeps the records in step with it. The old records must go
// first: otherwise a variable present in both lists would find its old record, and for INVAR the
// insertion would end in the unreachable branch. The old cells are freed before the new list is
// read, so the new list must not contain any of them.
void replace_assign_list(HrcNode* self, Olist* list, int kind) {
  free_list_and_clear_assign_map(self, kind);
  for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it))
    insert_assign_hash(self, car(static_cast<node_ptr>(OlistIter_element(it))), kind);
  Olist** slot = kind == NEXT ? &self->next_assign_exprs
                 : kind == SMALLINIT ? &self->init_assign_exprs
                                     : &self->invar_assign_exprs;
  // The slot was already set to null above, so this destroys an empty list; the node then takes
  // over the new one.
  Olist_destroy(*slot);
  *slot = list;
}

// Linear search for the first cell whose left side is the given name, both normalised. The whole
// pair is returned, so the caller finds the type, body or value on its right side; null means no
// match.
node_ptr find_pair_by_name(const HrcNode* self, Olist* list, node_ptr name) {
  node_ptr wanted = normalised(self, name);
  for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr pair = static_cast<node_ptr>(OlistIter_element(it));
    if (pair != nullptr && normalised(self, car(pair)) == wanted) return pair;
  }
  return nullptr;
}

// A member that is still null counts as 0.
int count_of(Olist* list) { return Olist_get_size(list); }

}  // namespace

// ---------------------------------------------------------------- life cycle

HrcNode::HrcNode(VamorEnv* env) : EnvObject(env) { make_members(); }

// Frees what this node owns but not its child nodes; only HrcNode_destroy_recur reaches those.
HrcNode::~HrcNode() { release_members(); }

// Overwrites the members without freeing anything, so it may run only on a new node or straight
// after release_members; on a filled node it would leak every list.
void HrcNode::make_members() {
  for (Olist** l : {&formal_parameters, &actual_parameters, &state_variables, &input_variables,
                    &frozen_variables, &functions2, &functions, &defines, &array_defines,
                    &init_exprs, &init_assign_exprs, &invar_exprs, &invar_assign_exprs,
                    &trans_exprs, &next_assign_exprs, &justice_exprs, &compassion_exprs,
                    &constants, &invar_props, &ctl_props, &ltl_props, &psl_props, &compute_props})
    *l = nullptr;  // made on the first element: most stay empty
  // Unlike the lists, the child stack is made at once, so the code that walks or pushes children
  // needs no null test.
  children = Slist_create();
  assigns = nullptr;  // made with the first assignment
}

// The first group of lists owns its cells, the second holds shared nodes and gives up only the
// list itself; a list moved to the wrong group would leak cells or free nodes others still use.
// The list and stack members are left dangling, so the node must be destroyed or passed to
// make_members next.
void HrcNode::release_members() {
  NodeMgr_ptr nodes = nodes_of(this);
  for (Olist* l : {formal_parameters, actual_parameters, state_variables, input_variables,
                   frozen_variables, functions2, functions, defines, array_defines,
                   init_assign_exprs, invar_assign_exprs, next_assign_exprs, compassion_exprs})
    free_owned_list(nodes, l);
  for (Olist* l : {init_exprs, invar_exprs, trans_exprs, justice_exprs, constants, invar_props,
                   ctl_props, ltl_props, psl_props, compute_props})
    Olist_destroy(l);
  if (assigns != nullptr) {
    // The records are cells made by this node, so they are freed one by one before the table that
    // holds them.
    assoc_foreach(assigns, free_assign_record, nodes);
    free_assoc(assigns);
    assigns = nullptr;
  }
  // Destroys the stack only; the child nodes stay alive and still name this node as their parent.
  Slist_destroy(children);
  st = nullptr;
  lineno = 0;
  name = instance_name = nullptr;
  parent = nullptr;
  undef = nullptr;
}

HrcNode_ptr HrcNode_create(VamorEnv* env) { return new HrcNode(env); }

// The children are neither freed nor detached, so a caller that still needs them must have saved
// them and must reset their parent.
void HrcNode_destroy(HrcNode_ptr self) { Object_destroy(self); }

// Children go first, because the stack being walked belongs to this node and disappears with it.
// The parent's stack is not updated: when destroying a subtree, detach its top node beforehand.
void HrcNode_destroy_recur(HrcNode_ptr self) {
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it))
    HrcNode_destroy_recur(static_cast<HrcNode_ptr>(SlistIter_element(it)));
  HrcNode_destroy(self);
}

// Returns the node to its freshly created state, keeping only its address and environment. Name,
// parent and symbol table are reset too, and the whole subtree below is destroyed.
void HrcNode_cleanup(HrcNode_ptr self) {
  // The children are saved first because release_members destroys the stack that lists them.
  std::vector<HrcNode_ptr> kids;
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it))
    kids.push_back(static_cast<HrcNode_ptr>(SlistIter_element(it)));
  self->release_members();
  self->make_members();
  for (HrcNode_ptr k : kids) HrcNode_destroy_recur(k);
}

// ------------------------------------------------------------ scalar members

SymbTable* HrcNode_get_symbol_table(HrcNode_ptr self) { return self->st; }
void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable* st) { self->st = st; }
int HrcNode_get_lineno(HrcNode_ptr self) { return self->lineno; }
void HrcNode_set_lineno(HrcNode_ptr self, int lineno) { self->lineno = lineno; }
node_ptr HrcNode_get_name(HrcNode_ptr self) { return self->name; }
void HrcNode_set_name(HrcNode_ptr self, node_ptr name) { self->name = name; }
node_ptr HrcNode_get_instance_name(HrcNode_ptr self) { return self->instance_name; }
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name) { self->instance_name = name; }
HrcNode_ptr HrcNode_get_parent(HrcNode_ptr self) { return self->parent; }
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent) { self->parent = parent; }
void* HrcNode_get_undef(HrcNode_ptr self) { return self->undef; }
void HrcNode_set_undef(HrcNode_ptr self, void* undef) { self->undef = undef; }

// Climbs the parent links, so it gives the true root only if children were attached with their
// parent set.
HrcNode_ptr HrcNode_get_root(HrcNode_ptr self) {
  while (self->parent != nullptr) self = self->parent;
  return self;
}

bool HrcNode_is_root(HrcNode_ptr self) { return self->parent == nullptr; }

// The name may be an unshared node; the shared copy can be compared by pointer, as the searches by
// module name do.
node_ptr HrcNode_get_shared_name(HrcNode_ptr self) {
  return NodeMgr_share_node(nodes_of(self), self->name);
}

// -------------------------------------------------------------- list members

#define HRC_SHARED_LIST(member, field)                                  \
  OlistIter HrcNode_get_##member(HrcNode_ptr self) { return Olist_first_iter(self->field); } \
  void HrcNode_replace_##member(HrcNode_ptr self, Olist* list) {       \
    Olist_destroy(self->field);                                         \
    self->field = list;                                                 \
  }
// Both variants take over the new list. This one also frees the old cells, so a cell to be kept
// must not be carried over from the old list into the new one.
#define HRC_OWNED_LIST(member, field)                                   \
  OlistIter HrcNode_get_##member(HrcNode_ptr self) { return Olist_first_iter(self->field); } \
  void HrcNode_replace_##member(HrcNode_ptr self, Olist* list) {       \
    free_owned_list(nodes_of(self), self->field);                       \
    self->field = list;                                                 \
  }

// The assignment lists are not generated here, because replacing one must also update the
// assignment records; they have their own functions below.
HRC_OWNED_LIST(formal_parameters, formal_parameters)
HRC_OWNED_LIST(actual_parameters, actual_parameters)
HRC_OWNED_LIST(state_variables, state_variables)
HRC_OWNED_LIST(input_variables, input_variables)
HRC_OWNED_LIST(frozen_variables, frozen_variables)
HRC_OWNED_LIST(defines, defines)
HRC_OWNED_LIST(array_defines, array_defines)
HRC_OWNED_LIST(compassion_exprs, compassion_exprs)
HRC_SHARED_LIST(init_exprs, init_exprs)
HRC_SHARED_LIST(invar_exprs, invar_exprs)
HRC_SHARED_LIST(trans_exprs, trans_exprs)
HRC_SHARED_LIST(justice_exprs, justice_exprs)
HRC_SHARED_LIST(constants, constants)
HRC_SHARED_LIST(invar_properties, invar_props)
HRC_SHARED_LIST(ctl_properties, ctl_props)
HRC_SHARED_LIST(ltl_properties, ltl_props)
HRC_SHARED_LIST(psl_properties, psl_props)
HRC_SHARED_LIST(compute_properties, compute_props)
#undef HRC_SHARED_LIST
#undef HRC_OWNED_LIST

OlistIter HrcNode_get_init_assign_exprs(HrcNode_ptr self) {
  return Olist_first_iter(self->init_assign_exprs);
}
OlistIter HrcNode_get_invar_assign_exprs(HrcNode_ptr self) {
  return Olist_first_iter(self->invar_assign_exprs);
}
OlistIter HrcNode_get_next_assign_exprs(HrcNode_ptr self) {
  return Olist_first_iter(self->next_assign_exprs);
}
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist* list) {
  replace_assign_list(self, list, SMALLINIT);
}
void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist* list) {
  replace_assign_list(self, list, INVAR);
}
void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist* list) {
  replace_assign_list(self, list, NEXT);
}

// The address of the member is passed so that the list can be made on its first element. For the
// lists that own their cells, the pair given here is freed with the node, so it must be a cell of
// its own and not a shared node or one held by another list.
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->formal_parameters, p); }
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->actual_parameters, p); }
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->state_variables, p); }
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->input_variables, p); }
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->frozen_variables, p); }
void HrcNode_add_function(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->functions, p); }
void HrcNode_add_define(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->defines, p); }
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->array_defines, p); }
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr e) { Olist_append_made(&self->init_exprs, e); }
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr e) { Olist_append_made(&self->invar_exprs, e); }
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr e) { Olist_append_made(&self->trans_exprs, e); }
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr e) { Olist_append_made(&self->justice_exprs, e); }
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->compassion_exprs, p); }
void HrcNode_add_invar_property(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->invar_props, p); }
void HrcNode_add_ctl_property(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->ctl_props, p); }
void HrcNode_add_ltl_property(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->ltl_props, p); }
void HrcNode_add_psl_property(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->psl_props, p); }
void HrcNode_add_compute_property(HrcNode_ptr self, node_ptr p) { Olist_append_made(&self->compute_props, p); }

// The left side of the assignment is the variable. Both the record and the list must be updated
// together, since the record is what later conflict tests look at.
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr assign) {
  insert_assign_hash(self, car(assign), SMALLINIT);
  Olist_append_made(&self->init_assign_exprs, assign);
}
// Valid only if the variable has no assignment yet in this node: an existing record of any kind
// leads to the unreachable branch.
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr assign) {
  insert_assign_hash(self, car(assign), INVAR);
  Olist_append_made(&self->invar_assign_exprs, assign);
}
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr assign) {
  insert_assign_hash(self, car(assign), NEXT);
  Olist_append_made(&self->next_assign_exprs, assign);
}

// Only the elements are kept; the cells of the given cons list are not stored and remain the
// caller's. A null list adds nothing.
void HrcNode_add_constants(HrcNode_ptr self, node_ptr list) {
  for (node_ptr l = list; l != nullptr; l = cdr(l)) Olist_append_made(&self->constants, car(l));
}

int HrcNode_get_formal_parameters_num(HrcNode_ptr self) { return count_of(self->formal_parameters); }
int HrcNode_get_params_num(HrcNode_ptr self) { return count_of(self->formal_parameters); }
int HrcNode_get_actual_parameters_num(HrcNode_ptr self) { return count_of(self->actual_parameters); }
int HrcNode_get_state_variables_num(HrcNode_ptr self) { return count_of(self->state_variables); }
int HrcNode_get_input_variables_num(HrcNode_ptr self) { return count_of(self->input_variables); }
int HrcNode_get_frozen_variables_num(HrcNode_ptr self) { return count_of(self->frozen_variables); }
int HrcNode_get_functions_num(HrcNode_ptr self) {
  return count_of(self->functions) + count_of(self->functions2);
}
int HrcNode_get_defines_num(HrcNode_ptr self) { return count_of(self->defines); }
int HrcNode_get_array_defines_num(HrcNode_ptr self) { return count_of(self->array_defines); }
int HrcNode_get_constants_num(HrcNode_ptr self) { return count_of(self->constants); }
int HrcNode_get_variables_num(HrcNode_ptr self) {
  return count_of(self->state_variables) + count_of(self->input_variables) +
         count_of(self->frozen_variables);
}
// Counts the names of this instance alone, not those of its children, and leaves out actual
// parameters. With 2 state variables, 1 input variable, 3 constants, 1 DEFINE and 1 formal
// parameter the result is 8.
int HrcNode_get_symbols_num(HrcNode_ptr self) {
  return HrcNode_get_variables_num(self) + count_of(self->constants) + count_of(self->defines) +
         count_of(self->array_defines) + count_of(self->formal_parameters) +
         HrcNode_get_functions_num(self);
}

// Takes the pair cell itself, not the variable name. The loop removes repeated entries as well,
// and the cell is not freed: from here on it belongs to the caller.
void HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr p) {
  while (Olist_remove(self->state_variables, p)) {}
}
void HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr p) {
  while (Olist_remove(self->input_variables, p)) {}
}
void HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr p) {
  while (Olist_remove(self->frozen_variables, p)) {}
}

// ------------------------------------------------------------------ children

Slist* HrcNode_get_child_hrc_nodes(HrcNode_ptr self) { return self->children; }
// Leaves the child's parent untouched, so upward walks such as HrcNode_get_root and
// HrcNode_get_context do not see this link. The child is pushed on top, so the last one added is
// visited first.
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child) { Slist_push(self->children, child); }
void HrcNode_add_child_and_set_parent(HrcNode_ptr self, HrcNode_ptr child) {
  child->parent = self;
  Slist_push(self->children, child);
}
bool HrcNode_is_leaf(HrcNode_ptr self) { return Slist_is_empty(self->children); }
// The old children are not destroyed and the parents of the new ones are not set; both are up to
// the caller. The new stack must not be null.
void HrcNode_replace_child_hrc_nodes(HrcNode_ptr self, Slist* children) {
  Slist_destroy(self->children);
  self->children = children;
}
// Undoes the instantiation: the instance name and the actual parameters only have meaning under
// the parent, so they go, while the child keeps its own declarations and subtree. The child is not
// destroyed and passes to the caller as a root.
void HrcNode_remove_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child) {
  child->parent = nullptr;
  child->instance_name = nullptr;
  while (Slist_remove(self->children, child)) {}
  free_owned_list(nodes_of(child), child->actual_parameters);
  // Without this the child's destructor would free the same cells again.
  child->actual_parameters = nullptr;
}

// ------------------------------------------------------------------ searches

node_ptr HrcNode_find_variable(HrcNode_ptr self, node_ptr name, int kind) {
  switch (kind) {
    case VAR: return find_pair_by_name(self, self->state_variables, name);
    case FROZENVAR: return find_pair_by_name(self, self->frozen_variables, name);
    case IVAR: return find_pair_by_name(self, self->input_variables, name);
    default:
      // An unknown kind is a programming error. There is no value to return after this call, so it
      // is expected not to come back.
      ErrorMgr_internal_error(
          static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER)),
          "HrcNode: %d is not a valid variable type!", kind);
  }
}

node_ptr HrcNode_find_variable_any_kind(HrcNode_ptr self, node_ptr name) {
  // The order decides which pair is returned if a name were declared in more than one list: state,
  // then frozen, then input variables.
  for (int kind : {VAR, FROZENVAR, IVAR}) {
    node_ptr found = HrcNode_find_variable(self, name, kind);
    if (found != nullptr) return found;
  }
  return nullptr;
}

node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name) {
  return find_pair_by_name(self, self->defines, name);
}

node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name) {
  return find_pair_by_name(self, self->formal_parameters, name);
}

// Depth-first search that tests the node before its children. The name is compared with each
// node's own instance name, not its full path, so if two branches both contain an instance x, the
// one met first is returned.
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(HrcNode_ptr self, node_ptr name) {
  if (self->instance_name != nullptr &&
      normalised(self, self->instance_name) == normalised(self, name))
    return self;
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it)) {
    HrcNode_ptr found = HrcNode_find_hrc_node_by_instance_name(
        static_cast<HrcNode_ptr>(SlistIter_element(it)), name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// The module name must already be a shared node: only the tree's side is shared before the pointer
// comparison, and an unshared name would simply never match.
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(HrcNode_ptr self, node_ptr module_name) {
  if (HrcNode_get_shared_name(self) == module_name) return self;
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it)) {
    HrcNode_ptr found = HrcNode_find_hrc_node_by_mod_type(
        static_cast<HrcNode_ptr>(SlistIter_element(it)), module_name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

namespace {
void collect_by_mod_type(HrcNode_ptr self, node_ptr module_name, Olist* out) {
  if (HrcNode_get_shared_name(self) == module_name) {
    Olist_append(out, self);
    return;  // instances nested in a match are not searched
  }
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it))
    collect_by_mod_type(static_cast<HrcNode_ptr>(SlistIter_element(it)), module_name, out);
}

// The instance names from the root down to the node (the root's null name
// skipped).
std::vector<node_ptr> path_of(HrcNode_ptr self) {
  // Collected upwards and then reversed: for an instance b inside a inside the root, the loop
  // gathers b, a and the result is a, b.
  std::vector<node_ptr> names;
  for (HrcNode_ptr n = self; n != nullptr; n = n->parent)
    if (n->instance_name != nullptr) names.push_back(n->instance_name);
  return {names.rbegin(), names.rend()};
}
}  // namespace

// The caller owns the list but not the nodes in it, which remain part of the tree. With no match
// the list is empty, not null.
Olist* HrcNode_find_hrc_nodes_by_mod_type(HrcNode_ptr self, node_ptr module_name) {
  Olist* out = Olist_create();
  collect_by_mod_type(self, module_name, out);
  return out;
}

// Folds the path into one context from the outside in, starting from null, so the root yields a
// null context.
node_ptr HrcNode_get_context(HrcNode_ptr self) {
  VamorEnv* env = self->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr context = nullptr;
  for (node_ptr n : path_of(self))
    context = Compile_ConcatContexts(env, context, NodeMgr_share_node(nodes, n));
  return context;
}

// Same walk as HrcNode_get_context, but the DOT nodes are built directly. The path a, b gives
// DOT(DOT(null, a), b). Each name is shared first, because NodeMgr_find_node can only find an
// equal node if the children are the same pointers.
node_ptr hrc_node_build_context(HrcNode_ptr self) {
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr context = nullptr;
  for (node_ptr n : path_of(self))
    context = NodeMgr_find_node(nodes, DOT, context, NodeMgr_share_node(nodes, n));
  return context;
}

// Tests without recording anything. A variable may have either one plain assignment or one init
// and one next. After init(x), a next(x) is accepted, while a second init(x) or a plain assignment
// to x is refused; after both init and next everything is refused.
bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr var, int kind) {
  if (self->assigns == nullptr) return true;
  node_ptr record = static_cast<node_ptr>(find_assoc(self->assigns, record_key(self, var)));
  if (record == nullptr) return true;
  if (cdr(record) != nullptr) return false;
  if (kind == INVAR) return false;
  if (NODE_TO_INT(car(record)) == INVAR) return false;
  return NODE_TO_INT(car(record)) != kind;
}

// -------------------------------------------------------------------- copies

namespace {
// The key is a shared name and can serve both tables, but the record is rebuilt because each node
// changes and frees its own.
assoc_retval copy_assign_record(void* key, void* value, void* arg) {
  auto* target = static_cast<HrcNode*>(arg);
  node_ptr record = static_cast<node_ptr>(value);
  if (target->assigns == nullptr) target->assigns = new_assoc();
  insert_assoc(target->assigns, key, NodeMgr_cons(nodes_of(target), car(record), cdr(record)));
  return ASSOC_CONTINUE;
}
}  // namespace

// Copies one node without its children and leaves the copy's parent null, so the copy is a root
// until it is attached. The symbol table and the undef pointer are shared with the original, not
// duplicated.
HrcNode_ptr HrcNode_copy(HrcNode_ptr self) {
  NodeMgr_ptr nodes = nodes_of(self);
  HrcNode_ptr copy = HrcNode_create(self->environment());
  copy->st = self->st;
  copy->lineno = self->lineno;
  copy->name = self->name;
  copy->instance_name = self->instance_name;
  // The list is new but its elements are the same expression nodes, which neither node frees.
  auto shared = [](Olist*& dst, Olist* src) {
    Olist_destroy(dst);
    dst = Olist_copy(src);
  };
  shared(copy->init_exprs, self->init_exprs);
  shared(copy->invar_exprs, self->invar_exprs);
  shared(copy->trans_exprs, self->trans_exprs);
  shared(copy->justice_exprs, self->justice_exprs);
  shared(copy->constants, self->constants);
  shared(copy->invar_props, self->invar_props);
  shared(copy->ctl_props, self->ctl_props);
  shared(copy->ltl_props, self->ltl_props);
  shared(copy->psl_props, self->psl_props);
  shared(copy->compute_props, self->compute_props);
  // Here the cells must be duplicated as well: both nodes free theirs on destruction, and common
  // cells would be freed twice.
  auto owned = [nodes](Olist*& dst, Olist* src) {
    Olist_destroy(dst);
    dst = copy_cons_list(nodes, src);
  };
  owned(copy->formal_parameters, self->formal_parameters);
  owned(copy->actual_parameters, self->actual_parameters);
  owned(copy->state_variables, self->state_variables);
  owned(copy->input_variables, self->input_variables);
  owned(copy->frozen_variables, self->frozen_variables);
  owned(copy->functions2, self->functions2);
  owned(copy->functions, self->functions);
  owned(copy->defines, self->defines);
  owned(copy->array_defines, self->array_defines);
  owned(copy->init_assign_exprs, self->init_assign_exprs);
  owned(copy->invar_assign_exprs, self->invar_assign_exprs);
  owned(copy->next_assign_exprs, self->next_assign_exprs);
  owned(copy->compassion_exprs, self->compassion_exprs);
  if (self->assigns != nullptr) assoc_foreach(self->assigns, copy_assign_record, copy);
  copy->undef = self->undef;
  return copy;
}

// The links inside the copied tree point to the copies only, and the top copy has a null parent
// even when the original has one.
HrcNode_ptr HrcNode_copy_recur(HrcNode_ptr self) {
  HrcNode_ptr copy = HrcNode_copy(self);
  // The stack is walked top first; pushing copies of the children in
  // reverse order leaves the copy's stack in the same order.
  std::vector<HrcNode_ptr> kids;
  for (SlistIter it = Slist_first_iter(self->children); !SlistIter_is_end(it);
       it = SlistIter_next(it))
    kids.push_back(static_cast<HrcNode_ptr>(SlistIter_element(it)));
  // With a on top of b, the copy of b is pushed first and that of a last, so a is on top again.
  for (auto k = kids.rbegin(); k != kids.rend(); ++k) {
    HrcNode_ptr child = HrcNode_copy_recur(*k);
    child->parent = copy;
    Slist_push(copy->children, child);
  }
  return copy;
}

// Only the module name of the copy changes; the children are not copied and the instance name
// stays as it was.
HrcNode_ptr HrcNode_copy_rename(HrcNode_ptr self, node_ptr name) {
  HrcNode_ptr copy = HrcNode_copy(self);
  copy->name = name;
  return copy;
}

// ------------------------------------------------------------ name operations

node_ptr HrcNode_flatten_name(VamorEnv* env, node_ptr context, node_ptr name) {
  return Compile_ConcatContexts(env, context, name);
}

// Attaches a context to an expression without nesting contexts: CONTEXT(c, e) under context k
// becomes one CONTEXT whose left side joins k and c, with e unchanged. A null expression stays
// null, so an absent expression gets no wrapper.
node_ptr HrcNode_make_context(VamorEnv* env, node_ptr expr, node_ptr context) {
  if (expr == nullptr) return nullptr;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (node_get_type(expr) == CONTEXT)
    return NodeMgr_find_node(nodes, CONTEXT, Compile_ConcatContexts(env, context, car(expr)),
                             cdr(expr));
  return NodeMgr_find_node(nodes, CONTEXT, context, expr);
}

// Puts the prefix at the innermost left end of the name by recursion down the left side. For
// prefix p and name DOT(a, b) the result is DOT(DOT(p, a), b). CONTEXT nodes in the name come out
// as DOT nodes.
node_ptr hrc_node_concat_names(NodeMgr_ptr nodes, node_ptr prefix, node_ptr name) {
  if (name != nullptr && (node_get_type(name) == DOT || node_get_type(name) == CONTEXT))
    return NodeMgr_find_node(nodes, DOT, hrc_node_concat_names(nodes, prefix, car(name)),
                             NodeMgr_share_node(nodes, cdr(name)));
  return NodeMgr_find_node(nodes, DOT, prefix, NodeMgr_share_node(nodes, name));
}

// Follows left children to the outermost DOT or CONTEXT and returns what stands left of it. An
// index node over DOT(a, b) thus gives a. Null is returned both for a name without a context and
// for one whose context is null.
node_ptr hrc_node_get_context_of_name(node_ptr name) {
  for (node_ptr n = name; n != nullptr; n = car(n)) {
    if (node_get_type(n) == DOT || node_get_type(n) == CONTEXT) return car(n);
    // A leaf keeps plain data where other nodes keep children, so its left side must not be
    // followed.
    if (node_is_leaf(n)) return nullptr;
  }
  return nullptr;
}

// Compares by pointer along the left children, so both names must be shared nodes. DOT(DOT(p, a),
// b) has the prefixes p, DOT(p, a) and itself, but not b.
bool hrc_node_name_has_prefix(node_ptr prefix, node_ptr name) {
  for (node_ptr n = name; n != nullptr; n = car(n)) {
    if (n == prefix) return true;
    // Atoms and numbers hold a string or a value on the left instead of a node, so the walk must
    // end here.
    if (node_get_type(n) == ATOM || node_get_type(n) == NUMBER) break;
  }
  // The loop never compares a null node, so a null prefix is accepted only for a null name.
  return prefix == nullptr && name == nullptr;
}
