// Flattening a module-instance hierarchy into a layer and a flat hierarchy.
#include "core/hrc/HrcFlattener.h"

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileWrite.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Walks a tree of module instances from the root down, declares each instance's symbols in one
// layer and, when the build flag is set, gathers its constraints, assignments, fairness and
// properties into one flat hierarchy. The flattener record carries the state shared by the
// recursive calls: the target layer, the hierarchy under construction and the flag. Expressions
// are not rewritten on the way; they are wrapped in the context of their instance, so a name keeps
// its meaning after leaving its module. Once the walk is over, the layer's variables are added and
// the hierarchy is processed. Two one-call entry points wrap this sequence and manage ownership,
// one ending in a flat hierarchy and the other in a state machine.
ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Conjunction of a shared-element list: e1, e2, e3 give AND(e3, AND(e2, AND(e1, null))).
node_ptr fold_and(NodeMgr_ptr nodes, OlistIter it) {
  // An empty list gives null, not a TRUE node.
  node_ptr c = nullptr;
  for (; !OlistIter_is_end(it); it = OlistIter_next(it))
    c = NodeMgr_find_node(nodes, AND, static_cast<node_ptr>(OlistIter_element(it)), c);
  return c;
}

// Puts one EQDEF per assignment in front of acc and returns the longer chain, so calls can be
// strung together, each taking the previous result. The kind decides the left side: NEXT and
// SMALLINIT wrap the variable, INVAR leaves it bare. With acc null, x := 0 under SMALLINIT gives
// AND(EQDEF(SMALLINIT(x), 0), null); passing that on with x := y under NEXT gives
// AND(EQDEF(NEXT(x), y), AND(EQDEF(SMALLINIT(x), 0), null)).
node_ptr proc_assign_list(NodeMgr_ptr nodes, OlistIter it, node_ptr acc, int kind) {
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr a = static_cast<node_ptr>(OlistIter_element(it));
    node_ptr lhs;
    switch (kind) {
      case NEXT: lhs = NodeMgr_find_node(nodes, NEXT, car(a), nullptr); break;
      case SMALLINIT: lhs = NodeMgr_find_node(nodes, SMALLINIT, car(a), nullptr); break;
      case INVAR: lhs = car(a); break;
      default: UTILS_UNREACHABLE_IN("core/hrc/HrcFlattener", "hrc_flattener_proc_assign_list");
    }
    acc = NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, EQDEF, lhs, cdr(a)), acc);
  }
  return acc;
}

}  // namespace

// A null layer asks for a new one named "model", whose class also becomes the default class of the
// symbol table; a layer given by the caller is used as it is. The flat hierarchy stays null until
// HrcFlattener_populate runs.
HrcFlattener_ptr HrcFlattener_create(VamorEnv* env, HrcNode* root, SymbTable* st, SymbLayer* layer) {
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    SymbTable_add_layer_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
  }
  return new HrcFlattener{env, nullptr, st, layer, root, false};
}

// The flat hierarchy is not destroyed here: HrcFlattener_flatten_hierarchy_to_flat returns it
// after the record is gone.
void HrcFlattener_destroy(HrcFlattener_ptr self) { delete self; }
FlatHierarchy* HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self) { return self->fh; }
SymbTable* HrcFlattener_get_symbol_table(HrcFlattener_ptr self) { return self->st; }
SymbLayer* HrcFlattener_get_symbol_layer(HrcFlattener_ptr self) { return self->layer; }

void HrcFlattener_populate(HrcFlattener_ptr self) {
  NodeMgr_ptr nodes = NodeMgr_get(self->env);
  self->build = true;
  self->fh = FlatHierarchy_create(self->st);
  // The assignments live in the right side of an inner pair that starts as (null, null). The
  // recursion takes this pair with car and updates it in place, so it must exist before the walk
  // starts.
  FlatHierarchy_set_assign(self->fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, nullptr), nullptr));
  HrcFlattener_flatten_recur(self, self->root, nullptr);
  // Variables can be collected only after the walk, because the walk is what declares them. The
  // loop covers the whole layer, so variables that a caller's layer held beforehand are added too.
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(self->layer, iter, KIND_MASK_VARS)
    FlatHierarchy_add_var(self->fh, SymbLayer_iter_get_symbol(self->layer, &iter));
  Compile_ProcessHierarchy(self->env, self->st, self->layer, self->fh, nullptr, true, true);
}

// Declares the symbols of the tree without building a flat hierarchy; the flag makes the recursion
// skip constraints and properties.
void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self) {
  self->build = false;
  HrcFlattener_flatten_recur(self, self->root, nullptr);
}

FlatHierarchy* HrcFlattener_flatten_hierarchy_to_flat(VamorEnv* env, HrcNode* root, SymbTable* st,
                                                      SymbLayer* layer) {
  HrcFlattener_ptr f = HrcFlattener_create(env, root, st, layer);
  // An error report unwinding through the flattening takes the hierarchy
  // made so far with it.
  struct Free {
    HrcFlattener_ptr f;
    bool done = false;
    ~Free() {
      // The hierarchy is reached through the record, so it has to go before the record does.
      if (!done && f->fh != nullptr) FlatHierarchy_destroy(f->fh);
      HrcFlattener_destroy(f);
    }
  } free_record{f};
  HrcFlattener_populate(f);
  free_record.done = true;
  // The returned pointer is read before the guard's destructor deletes the record, and the flag
  // set just above keeps the hierarchy alive for the caller, who now owns it.
  return f->fh;
}

SexpFsm* HrcFlattener_flatten_hierarchy_to_fsm(VamorEnv* env, HrcNode* root, SymbTable* st, SymbLayer* layer) {
  FlatHierarchy* fh = HrcFlattener_flatten_hierarchy_to_flat(env, root, st, layer);
  // The machine takes copies of the hierarchy and of its variables.
  struct Free {
    FlatHierarchy* fh;
    ~Free() { FlatHierarchy_destroy(fh); }
  } free_fh{fh};
  // The guard frees the flat hierarchy after the machine has been built, and also when building it
  // unwinds with an error.
  return SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
}

void HrcFlattener_write_flat_model(HrcFlattener_ptr self, FILE* out) {
  array_t* layers = SymbTable_get_class_layer_names(self->st, nullptr);
  Compile_write_flat_model(self->env, out, self->st, layers, "MODULE main", self->fh, true);
}

// Handles the node before its children, so a parent's symbols are declared by the time its child
// instances are visited. The context is the flattened name of the instance, null for the root.
void HrcFlattener_flatten_recur(HrcFlattener_ptr self, HrcNode* node, node_ptr context) {
  VamorEnv* env = self->env;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  hrc_symb_table_utils_declare_node_symbols(self->st, self->layer, node, context);
  if (self->build) {
    FlatHierarchy* fh = self->fh;
    const std::pair<OlistIter, node_ptr FlatHierarchy::*> constraints[] = {
        {HrcNode_get_init_exprs(node), &FlatHierarchy::init},
        {HrcNode_get_invar_exprs(node), &FlatHierarchy::invar},
        {HrcNode_get_trans_exprs(node), &FlatHierarchy::trans}};
    for (const auto& [it, member] : constraints)
      fh->*member = NodeMgr_find_node(nodes, AND, HrcNode_make_context(env, fold_and(nodes, it), context), fh->*member);
    // The constraint fields were written directly through member pointers, so the mark that
    // per-variable constraints are up to date has to be cleared by hand.
    fh->vars_constr_built = false;
    const std::pair<OlistIter, node_ptr FlatHierarchy::*> fairness[] = {
        {HrcNode_get_compassion_exprs(node), &FlatHierarchy::compassion},
        {HrcNode_get_justice_exprs(node), &FlatHierarchy::justice}};
    for (const auto& [first, member] : fairness)
      for (OlistIter it = first; !OlistIter_is_end(it); it = OlistIter_next(it))
        fh->*member = NodeMgr_cons(nodes, HrcNode_make_context(env, static_cast<node_ptr>(OlistIter_element(it)), context),
                                   fh->*member);
    node_ptr a = proc_assign_list(nodes, HrcNode_get_init_assign_exprs(node), nullptr, SMALLINIT);
    a = proc_assign_list(nodes, HrcNode_get_next_assign_exprs(node), a, NEXT);
    a = proc_assign_list(nodes, HrcNode_get_invar_assign_exprs(node), a, INVAR);
    // Without assignments the pair is left untouched. Otherwise the new chain is joined to what
    // earlier nodes stored, and changing the pair in place updates fh->assign without reassigning
    // it.
    if (a != nullptr) {
      node_ptr pair = car(fh->assign);
      node_set_right(pair, NodeMgr_find_node(nodes, AND, HrcNode_make_context(env, a, context), cdr(pair)));
    }
    const std::pair<OlistIter, node_ptr FlatHierarchy::*> specs[] = {
        {HrcNode_get_ltl_properties(node), &FlatHierarchy::ltlspec},
        {HrcNode_get_ctl_properties(node), &FlatHierarchy::spec},
        {HrcNode_get_psl_properties(node), &FlatHierarchy::pslspec},
        {HrcNode_get_compute_properties(node), &FlatHierarchy::compute},
        {HrcNode_get_invar_properties(node), &FlatHierarchy::invarspec}};
    for (const auto& [first, member] : specs) {
      // This node's properties are gathered apart, in reverse order, then joined with those
      // collected from nodes visited earlier.
      node_ptr fresh = nullptr;
      for (OlistIter it = first; !OlistIter_is_end(it); it = OlistIter_next(it)) {
        node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
        node_ptr name = cdr(p);
        // Names are optional; an unnamed property keeps a null name and skips the duplicate check.
        // A name is resolved in the instance's context before it is registered, so the check works
        // on the resolved name, not on the one written in the module.
        if (name != nullptr) {
          ResolvedSymbol rs = SymbTable_resolve_symbol(self->st, name, context);
          name = ResolvedSymbol_get_resolved_name(&rs);
          if (!FlatHierarchy_add_property_name(fh, name)) {
            char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), name);
            ErrorMgr_internal_error(errmgr_of(env), "Property named %s already declared", text);
          }
        }
        // The property keeps its own node type; only its body is wrapped in the context, as the
        // name is already resolved.
        fresh = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, node_get_type(p), HrcNode_make_context(env, car(p), context), name),
                             fresh);
      }
      fh->*member = NodeMgr_list_append_copy(nodes, fresh, fh->*member);
    }
  }
  for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(node)); !SlistIter_is_end(it);
       it = SlistIter_next(it)) {
    auto* child = static_cast<HrcNode*>(SlistIter_element(it));
    // The child's context extends the current one with the instance name, which is how two
    // instances of one module get distinct symbols.
    HrcFlattener_flatten_recur(self, child, HrcNode_flatten_name(env, context, HrcNode_get_instance_name(child)));
  }
}

void hrc_symb_table_utils_declare_node_symbols(SymbTable* st, SymbLayer* layer, HrcNode* node, node_ptr context) {
  VamorEnv* env = SymbTable_get_environment(st);
  // Actuals are read in the parent's context: the left child of ours.
  node_ptr parent_context = context != nullptr ? car(context) : nullptr;
  OlistIter f = HrcNode_get_formal_parameters(node);
  for (OlistIter a = HrcNode_get_actual_parameters(node); !OlistIter_is_end(a) && !OlistIter_is_end(f);
       a = OlistIter_next(a), f = OlistIter_next(f)) {
    node_ptr formal = car(static_cast<node_ptr>(OlistIter_element(f)));
    node_ptr actual = car(static_cast<node_ptr>(OlistIter_element(a)));
    SymbLayer_declare_parameter(layer, HrcNode_flatten_name(env, context, formal), parent_context, actual);
  }
  // The last argument is the variable's mode: 0 for state, 1 for frozen, 2 for input.
  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_state_variables(node), context, 0);
  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_frozen_variables(node), context, 1);
  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_input_variables(node), context, 2);
  for (OlistIter it = HrcNode_get_defines(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr d = static_cast<node_ptr>(OlistIter_element(it));
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, car(d), context);
    // The body is stored unflattened next to the context in which it must be read.
    SymbLayer_declare_define(layer, ResolvedSymbol_get_resolved_name(&rs), context, cdr(d));
  }
  for (OlistIter it = HrcNode_get_array_defines(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr d = static_cast<node_ptr>(OlistIter_element(it));
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, car(d), context);
    hrc_symb_table_utils_declare_array_define(st, layer, ResolvedSymbol_get_resolved_name(&rs), context, cdr(d));
  }
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  for (OlistIter it = HrcNode_get_constants(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr c = MasterNormalizer_normalize_node(norm, static_cast<node_ptr>(OlistIter_element(it)));
    // A constant the layer cannot accept is skipped without an error.
    if (SymbLayer_can_declare_constant(layer, c)) SymbLayer_declare_constant(layer, c);
  }
}

void hrc_symb_table_utils_declare_variables(SymbTable* st, SymbLayer* layer, OlistIter iter, node_ptr context,
                                            int mode) {
  VamorEnv* env = SymbTable_get_environment(st);
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  for (; !OlistIter_is_end(iter); iter = OlistIter_next(iter)) {
    // Each element pairs a variable's name with its type expression, which is instantiated in the
    // context before the variable is declared.
    node_ptr pair = static_cast<node_ptr>(OlistIter_element(iter));
    node_ptr name = MasterNormalizer_normalize_node(norm, car(pair));
    node_ptr type = cdr(pair);
    // A process is a user's model the hierarchy cannot express: report it
    // like any other error of the model instead of ending the program.
    if (node_get_type(type) == PROCESS)
      ErrorMgr_report_error(errmgr_of(env), "%s\n", "Processes are not yet supported by the HRC hierarchy");
    SymbType_ptr t = Compile_InstantiateType(st, layer, name, type, context, false);
    Compile_DeclareVariable(st, layer, name, t, context, mode);
  }
}

void hrc_symb_table_utils_declare_array_define(SymbTable* st, SymbLayer* layer, node_ptr name, node_ptr context,
                                               node_ptr body) {
  compile_declare_array_define(SymbTable_get_environment(st), layer, name, context, body);
}
