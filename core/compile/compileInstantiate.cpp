// Module instantiation: the parsed model from a root module down through
// every instance and process, into one layer, a flat hierarchy and the
// module-instance hierarchy.
#include <algorithm>
#include <exception>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/hrc/HrcNode.h"
#include "core/node/node_order.h"
#include "core/parser/parserInt.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/OAHash.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Turns parsed modules into flat declarations and formulas. Compile_init_flattener fills a module
// table from the parse tree; compile_instantiate_module then walks a module body through
// Instantiation::instantiate, which recurses into module variables and starts a separate
// compile_instantiate_module for a process. Symbols go to the layer, formulas wrapped in the
// CONTEXT of their instance go to the FlatHierarchy, and the local, unflattened forms go to an
// HrcNode when one is given. The module table, the stack of modules in progress and the variable
// mode live in the environment, so nested runs share them until Compile_quit_flattener clears
// them.
const char* const kSource = "core/compile/compileFlatten";
const char* const kModuleHash = "compile_module_hash";
const char* const kModuleStack = "module_stack";
const char* const kVarMode = "compile_variable_instantiate_mode";
const char* const kFunMode = "compile_function_instantiate_mode";
const char* const kFlattenerInit = "flattener_initialized";

// The stored number is the mode plus 5, so a stored mode is a non-null pointer and an absent entry
// can be read as mode 0. FROZENVAR stores 6 and reads back as 1, IVAR stores 7 and reads back as
// 2. set_var_mode takes the stored number, not the mode.
int var_mode(VamorEnv* env) {
  void* v = VamorEnv_get_value(env, kVarMode);
  return v == nullptr ? 0 : static_cast<int>(reinterpret_cast<intptr_t>(v)) - 5;
}
void set_var_mode(VamorEnv* env, int value) { VamorEnv_set_value(env, kVarMode, PTR_FROM_INT(value)); }

const char* atom_text(node_ptr atom) {
  return UString_get_text(reinterpret_cast<UString*>(car(atom)));
}

// The parser keeps every list newest first; this gives source order.
std::vector<node_ptr> in_source_order(node_ptr list) { return node_list_in_source_order(list); }

/* The module being instantiated is on "module_stack" for the duration; it
   is taken off on every way out, so that a failed instantiation leaves no
   name behind to be taken for a recursion later. */
class ModuleStackEntry {
 public:
  // Pushes by putting a new cell in front of the list, so entries must go away in the reverse
  // order of their making, which local variables of nested calls guarantee.
  ModuleStackEntry(VamorEnv* env, node_ptr name) : env_(env) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    VamorEnv_set_value(env, kModuleStack,
                       NodeMgr_cons(nodes, name, static_cast<node_ptr>(VamorEnv_get_value(env, kModuleStack))));
  }
  // Unlinks the cell before freeing it, so that the environment does not point at a freed node.
  // The module name in the cell is a shared node and is left alone.
  ~ModuleStackEntry() {
    node_ptr top = static_cast<node_ptr>(VamorEnv_get_value(env_, kModuleStack));
    if (top == nullptr) return;
    VamorEnv_set_value(env_, kModuleStack, cdr(top));
    NodeMgr_free_node(NodeMgr_get(env_), top);
  }
  // A copy would pop a second cell, the one that belongs to the enclosing module.
  ModuleStackEntry(const ModuleStackEntry&) = delete;
  ModuleStackEntry& operator=(const ModuleStackEntry&) = delete;

 private:
  VamorEnv* env_;
};

// The name need not be declared yet: callers resolve a new identifier first and then ask the layer
// whether the resulting flat name is free.
node_ptr resolve(SymbTable_ptr st, node_ptr name, node_ptr context) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, name, context);
  return ResolvedSymbol_get_resolved_name(&rs);
}

}  // namespace

// Declares the array as a whole, then recurses into its elements with indexes from 0, the list
// head being element 0. A body ((1, 2), 3) for a gives a, a[0], a[0][0], a[0][1] and a[1]. A body
// that is not an ARRAY_DEF, null included, ends the recursion as a plain define. The same context
// goes to every level, since the element expressions belong to the module that wrote the array.
void compile_declare_array_define(VamorEnv* env, SymbLayer_ptr layer, node_ptr name, node_ptr context,
                                  node_ptr body) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_multiple_declaration(errmgr(env), name);
  if (body == nullptr || node_get_type(body) != ARRAY_DEF) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  SymbLayer_declare_array_define(layer, name, context, body);
  int i = 0;
  for (node_ptr l = car(body); l != nullptr; l = cdr(l), ++i)
    compile_declare_array_define(env, layer, NodeMgr_find_node(nodes, ARRAY, name,
                                                       NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr)),
                         context, car(l));
}

namespace {

// Sorts the assignments of one ASSIGN statement into the init, next and invariant lists of the
// hierarchy node, in source order. The expressions are stored as written, without a CONTEXT.
void hrc_add_assigns(VamorEnv* env, HrcNode* hrc, node_ptr assigns) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  std::vector<node_ptr> eqdefs;
  // The chain is nested to the left, the last assignment on top: gather
  // from the top and turn the list around once (an insertion at the front
  // for each made a model of n assignments take time quadratic in n).
  for (node_ptr a = assigns; a != nullptr && node_get_type(a) == AND; a = car(a)) eqdefs.push_back(cdr(a));
  // For AND(AND(null, e1), e2) the walk gathers e2, e1, and the reversal gives e1, e2.
  std::reverse(eqdefs.begin(), eqdefs.end());
  // A lone assignment comes without an AND around it; the loop above gathers nothing for it.
  if (assigns != nullptr && node_get_type(assigns) == EQDEF) eqdefs.push_back(assigns);
  for (node_ptr e : eqdefs) {
    if (e == nullptr) continue;
    node_ptr l = car(e);
    // The left side tells the kind: next(x) := e gives NEXT with variable x, init(x) := e gives
    // SMALLINIT with x, and x := e counts as INVAR with the left side itself as the variable.
    const int kind = node_get_type(l) == NEXT || node_get_type(l) == SMALLINIT ? node_get_type(l) : INVAR;
    node_ptr v = kind == INVAR ? l : car(l);
    // A combination the node cannot hold (x := e next to init(x) or
    // next(x)) is left out here: the model checks report it with its lines.
    if (!HrcNode_can_declare_assign(hrc, v, kind)) continue;
    node_ptr cell = NodeMgr_new_node(nodes, ASSIGN, v, cdr(e));
    if (kind == NEXT) HrcNode_add_next_assign_expr(hrc, cell);
    else if (kind == SMALLINIT) HrcNode_add_init_assign_expr(hrc, cell);
    else HrcNode_add_invar_assign_expr(hrc, cell);
  }
}

// Enters just the scalar elements, not the array or its inner arrays, as variables of the flat
// hierarchy. Both bounds are inclusive: array 0..1 of array 2..3 adds a[0][2], a[0][3], a[1][2]
// and a[1][3].
void add_array_vars(SymbTable_ptr st, node_ptr name, SymbType_ptr type, FlatHierarchy* fh) {
  NodeMgr_ptr nodes = NodeMgr_get(SymbTable_get_environment(st));
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr element = NodeMgr_find_node(nodes, ARRAY, name,
                                         NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr));
    SymbType_ptr sub = SymbType_get_array_subtype(type);
    if (SymbType_is_array(sub))
      add_array_vars(st, element, sub, fh);
    else
      FlatHierarchy_add_var(fh, element);
  }
}

// What stays the same during one compile_instantiate_module run. What changes with the depth is
// passed as arguments: the instance name (null for the root), the accumulator of assignments, and
// the hierarchy node, where null means that nothing is recorded.
struct Instantiation {
  VamorEnv* env;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  FlatHierarchy* fh;
  CompileInstanceTable* instances;
  bool expand;

  void instantiate(node_ptr module_name, node_ptr instance, node_ptr actuals, node_ptr* acc,
                   HrcNode* hrc);
  void instantiate_vars(node_ptr decls, node_ptr context, node_ptr* acc, HrcNode* hrc);
  void instantiate_funs(node_ptr decls, node_ptr context, HrcNode* hrc);
  /* The flat name of a declared identifier, refused when it names a symbol
     or an instance already; *key is its instance-table key. */
  node_ptr new_name(node_ptr id, node_ptr context, node_ptr* key);
  node_ptr wrap_actuals(node_ptr actuals, node_ptr context);
};

// An actual parameter means what it means in the instantiating module, so it is tied to that
// context here, before the new instance exists; instantiate takes the pair apart again when it
// declares the parameter. The two reversals keep the order of the input. The caller frees the
// returned list.
node_ptr Instantiation::wrap_actuals(node_ptr actuals, node_ptr context) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr out = nullptr;
  for (node_ptr l = actuals; l != nullptr; l = cdr(l))
    out = NodeMgr_cons(nodes, NodeMgr_new_node(nodes, CONTEXT, context, car(l)), out);
  return node_list_reverse_in_place(out);
}

// Checks the name but enters nothing: instantiate_vars inserts the key itself for modules and
// processes. Instance names need the table because such a name is not declared in the layer as a
// variable, so the layer alone would let it be used twice.
node_ptr Instantiation::new_name(node_ptr id, node_ptr context, node_ptr* key) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // Shared nodes are unique for their content, which is what lets the test below compare by
  // pointer. For x in context m, a flat name m.x is itself the key.
  node_ptr shared_context = NodeMgr_share_node(nodes, context);
  node_ptr shared_id = NodeMgr_share_node(nodes, id);
  node_ptr flat = resolve(st, id, context);
  /* The key stands for the pair (context, identifier). Where the flat name
     is the pair joined by a dot (a simple name, the usual case) that name
     is the key, and no node is made for it; the other pairs are told by a
     MODTYPE node. A DOT and a MODTYPE node never coincide. */
  const bool joined = flat != nullptr && node_get_type(flat) == DOT && car(flat) == shared_context &&
                      cdr(flat) == shared_id;
  *key = joined ? flat : NodeMgr_find_node(nodes, MODTYPE, shared_context, shared_id);
  if (!SymbLayer_can_declare_var(layer, flat) || instances->contains(*key)) {
    // A clash with a formal parameter gets its own message, so it has to be tested before the
    // general one.
    if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(errmgr(env), flat);
    ErrorMgr_error_multiple_declaration(errmgr(env), flat);
  }
  return flat;
}

// Expands one module body under the name `instance`. The order matters: the recursion test comes
// before the push, parameters before anything that may refer to them, and DEFINEs before the other
// statements.
void Instantiation::instantiate(node_ptr module_name, node_ptr instance, node_ptr actuals,
                                node_ptr* acc, HrcNode* hrc) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  // The module table and the stack test both work with the shared node of the name, not with the
  // parser's own node, which is kept for its line number.
  node_ptr shared_name = NodeMgr_share_node(nodes, module_name);
  node_ptr lambda = compile_find_module(env, shared_name);
  if (lambda == nullptr) {
    vamor_yylineno = node_get_lineno(module_name);
    ErrorMgr_error_undefined(em, module_name);
  }
  // If A holds a B and B holds an A, the stack is B, A when the inner A is reached, and the match
  // stops the descent. The test has to precede the push below, or each module would find itself.
  for (node_ptr s = static_cast<node_ptr>(VamorEnv_get_value(env, kModuleStack)); s != nullptr; s = cdr(s))
    if (car(s) == shared_name)
      ErrorMgr_report_error(em, "module \"%s\" is recursively defined", atom_text(shared_name));
  ModuleStackEntry on_stack(env, shared_name);

  // Parameters.
  node_ptr a = actuals;
  // Formals and actuals are both newest first, so walking them side by side pairs them by position
  // without turning either list around.
  for (node_ptr f = car(lambda); f != nullptr; f = cdr(f)) {
    if (a == nullptr) {
      // A null instance is the root, which nobody passes actuals to.
      if (instance == nullptr) ErrorMgr_report_error(em, "module 'main' cannot have formal parameters");
      StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "While creating instance %N", instance);
      ErrorMgr_report_error(em, "too few actual parameters");
    }
    node_ptr formal = car(f);
    node_ptr flat = MasterNormalizer_normalize_node(MasterNormalizer_get(env),
                                                    NodeMgr_find_node(nodes, DOT, instance, formal));
    // Refuses, for one, a formal that is listed twice, at the line of the second one met in this
    // walk.
    if (!SymbLayer_can_declare_parameter(layer, flat)) {
      vamor_yylineno = node_get_lineno(formal);
      ErrorMgr_error_multiple_declaration(em, flat);
    }
    node_ptr actual = car(a);
    // Splits the CONTEXT node made by wrap_actuals: the context of the instantiating module, then
    // the expression.
    SymbLayer_declare_parameter(layer, flat, car(actual), cdr(actual));
    a = cdr(a);
  }
  // Formals have run out here; with two formals and three actuals, `a` stands at the leftover one.
  if (a != nullptr) ErrorMgr_report_error(em, "too many actual parameters");

  const std::vector<node_ptr> body = in_source_order(cdr(lambda));
  // DEFINEs first, so that every statement of the module sees them.
  for (node_ptr stmt : body) {
    if (node_get_type(stmt) != DEFINE) continue;
    for (node_ptr def : in_source_order(car(stmt))) {
      node_ptr name = car(def);
      node_ptr value = cdr(def);
      // Errors raised while this define is handled are reported at its own line, not at that of
      // the DEFINE section.
      LineScope line(node_get_lineno(name));
      node_ptr flat = resolve(st, name, instance);
      // Tested here although compile_declare_array_define tests again, since only this place tells
      // a clash with a parameter from other clashes.
      if (!SymbLayer_can_declare_define(layer, flat)) {
        if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(em, flat);
        ErrorMgr_error_multiple_declaration(em, flat);
      }
      if (value != nullptr && node_get_type(value) == ARRAY_DEF) {
        compile_declare_array_define(env, layer, flat, instance, value);
        // The hierarchy takes the local name and the unflattened value; the layer took the flat
        // name together with its context.
        if (hrc != nullptr) HrcNode_add_array_define(hrc, NodeMgr_cons(nodes, name, value));
      } else {
        SymbLayer_declare_define(layer, flat, instance, value);
        if (hrc != nullptr) HrcNode_add_define(hrc, NodeMgr_cons(nodes, name, value));
      }
    }
  }

  for (node_ptr stmt : body) {
    LineScope line(node_get_lineno(stmt));
    node_ptr e = car(stmt);
    switch (node_get_type(stmt)) {
      case TRANS: case INIT: case INVAR: {
        // The expression is not rewritten: the CONTEXT node records where its names are to be
        // looked up, so instances of one module can share the same expression.
        node_ptr wrapped = NodeMgr_find_node(nodes, CONTEXT, instance, e);
        // Picks the field once, so that the three kinds share the code that extends the
        // conjunction. It grows to the left: after e1 and e2 the field holds AND(AND(old, e1),
        // e2).
        node_ptr FlatHierarchy::*member = node_get_type(stmt) == TRANS  ? &FlatHierarchy::trans
                                          : node_get_type(stmt) == INIT ? &FlatHierarchy::init
                                                                        : &FlatHierarchy::invar;
        fh->*member = NodeMgr_find_node(nodes, AND, fh->*member, wrapped);
        // The formulas have just changed, so the flag must not go on claiming that the constraints
        // are built.
        fh->vars_constr_built = false;
        if (hrc != nullptr) {
          if (node_get_type(stmt) == TRANS) HrcNode_add_trans_expr(hrc, e);
          else if (node_get_type(stmt) == INIT) HrcNode_add_init_expr(hrc, e);
          else HrcNode_add_invar_expr(hrc, e);
        }
        break;
      }
      case ASSIGN:
        // An empty ASSIGN section adds nothing. Otherwise the section joins the accumulator, which
        // module variables share with their parent, so one conjunction covers the whole subtree
        // apart from its processes.
        if (e != nullptr) {
          *acc = NodeMgr_find_node(nodes, AND, *acc, NodeMgr_find_node(nodes, CONTEXT, instance, e));
          if (hrc != nullptr) hrc_add_assigns(env, hrc, e);
        }
        break;
      case JUSTICE:
        // Put at the front, so the fairness and property lists end up newest first, unlike the
        // conjunctions above.
        fh->justice = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, CONTEXT, instance, e), fh->justice);
        if (hrc != nullptr) HrcNode_add_justice_expr(hrc, e);
        break;
      case COMPASSION:
        // The two halves are wrapped separately, so each can be used as a formula on its own.
        fh->compassion = NodeMgr_cons(
            nodes,
            NodeMgr_cons(nodes, NodeMgr_find_node(nodes, CONTEXT, instance, car(e)),
                         NodeMgr_find_node(nodes, CONTEXT, instance, cdr(e))),
            fh->compassion);
        if (hrc != nullptr) HrcNode_add_compassion_expr(hrc, NodeMgr_cons(nodes, car(e), cdr(e)));
        break;
      case SPEC: case LTLSPEC: case INVARSPEC: case COMPUTE: case PSLSPEC: {
        node_ptr f = e;
        node_ptr wrapped;
        // A property may carry a context of its own, relative to this module; it is combined with
        // the instance name, so that one CONTEXT is left instead of two nested ones.
        if (f != nullptr && node_get_type(f) == CONTEXT) {
          node_ptr ctx = Compile_ConcatContexts(env, instance, car(f));
          wrapped = node_get_type(stmt) == PSLSPEC ? psl_node_make_context(nodes, ctx, cdr(f))
                                                   : NodeMgr_find_node(nodes, CONTEXT, ctx, cdr(f));
        } else {
          wrapped = NodeMgr_find_node(nodes, CONTEXT, instance, f);
        }
        node_ptr name = cdr(stmt);
        // Names are prefixed with the instance before the uniqueness test, so two instances of a
        // module do not clash over a property that the module names once. An unnamed property
        // keeps a null name and skips the test.
        if (name != nullptr) {
          name = Compile_ConcatContexts(env, instance, name);
          if (!FlatHierarchy_add_property_name(fh, name)) ErrorMgr_error_multiple_declaration(em, name);
        }
        node_ptr prop = NodeMgr_find_node(nodes, node_get_type(stmt), wrapped, name);
        switch (node_get_type(stmt)) {
          case SPEC:
            fh->spec = NodeMgr_cons(nodes, prop, fh->spec);
            // The hierarchy receives the statement as parsed, name and local context included,
            // while the flat list above received the wrapped form.
            if (hrc != nullptr) HrcNode_add_ctl_property(hrc, stmt);
            break;
          case LTLSPEC:
            fh->ltlspec = NodeMgr_cons(nodes, prop, fh->ltlspec);
            if (hrc != nullptr) HrcNode_add_ltl_property(hrc, stmt);
            break;
          case INVARSPEC:
            fh->invarspec = NodeMgr_cons(nodes, prop, fh->invarspec);
            if (hrc != nullptr) HrcNode_add_invar_property(hrc, stmt);
            break;
          case COMPUTE:
            fh->compute = NodeMgr_cons(nodes, prop, fh->compute);
            if (hrc != nullptr) HrcNode_add_compute_property(hrc, stmt);
            break;
          default:
            fh->pslspec = NodeMgr_cons(nodes, prop, fh->pslspec);
            if (hrc != nullptr) HrcNode_add_psl_property(hrc, stmt);
            break;
        }
        break;
      }
      case DEFINE:
        // Already handled by the first pass over the body.
        break;
      case ISA:
        // The included module is expanded under the same instance name, so its declarations share
        // one name space with this module and a repeated name is refused. No actuals are passed,
        // so a module with formals fails here. The mark on the root shows that the hierarchy is
        // not a full record; clearing `hrc` affects this call alone, not the callers.
        if (hrc != nullptr) HrcNode_set_undef(HrcNode_get_root(hrc), PTR_FROM_INT(-1));
        instantiate(e, instance, nullptr, acc, nullptr);
        hrc = nullptr;  // the rest of the module is not recorded in the hierarchy
        break;
      case CONSTANTS: {
        // The copy is in source order and leaves the parser's list as it was; the layer and the
        // hierarchy are given the same copy.
        node_ptr values = NodeMgr_list_reverse_copy(nodes, e);
        compile_declare_constants(st, layer, values);
        if (hrc != nullptr) HrcNode_add_constants(hrc, values);
        break;
      }
      case PRED:
        // Both halves of the predicate get the instance context, and the second field of the
        // statement is carried over unchanged.
        FlatHierarchy_add_pred(
            fh, NodeMgr_find_node(nodes, PRED,
                                  NodeMgr_find_node(nodes, EQDEF,
                                                    NodeMgr_find_node(nodes, CONTEXT, instance, car(e)),
                                                    NodeMgr_find_node(nodes, CONTEXT, instance, cdr(e))),
                                  cdr(stmt)));
        break;
      case MIRROR:
        FlatHierarchy_add_mirror(
            fh, NodeMgr_find_node(nodes, MIRROR, NodeMgr_find_node(nodes, CONTEXT, instance, e), nullptr));
        break;
      case VAR:
        // Sets no mode: it relies on the entry being absent or back at 5.
        instantiate_vars(e, instance, acc, hrc);
        break;
      case FROZENVAR: case IVAR: {
        set_var_mode(env, node_get_type(stmt) == FROZENVAR ? 6 : 7);
        // instantiate_vars reads the mode from the environment, so it must hold during the call
        // and be put back even when an error leaves by exception; otherwise a later VAR would
        // declare frozen or input variables.
        struct Restore {
          VamorEnv* env;
          ~Restore() { set_var_mode(env, 5); }
        } restore{env};
        instantiate_vars(e, instance, acc, hrc);
        break;
      }
      case FUN:
        VamorEnv_set_value(env, kFunMode, PTR_FROM_INT(6));
        instantiate_funs(e, instance, hrc);
        break;
      default:
        UTILS_UNREACHABLE_IN(kSource, "compile_instantiate");
    }
  }
}

// Declares the identifiers of one section. Scalars and arrays become variables, while a module or
// process type leads to the expansion of that module with the flat name as its instance.
void Instantiation::instantiate_vars(node_ptr decls, node_ptr context, node_ptr* acc, HrcNode* hrc) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  for (node_ptr decl : in_source_order(decls)) {
    node_ptr id = car(decl);
    node_ptr type = cdr(decl);
    LineScope line(node_get_lineno(id));
    node_ptr key = nullptr;
    node_ptr flat = new_name(id, context, &key);
    // Read once per declaration, before any nested module can change the entry, and then used for
    // both the layer and the hierarchy.
    const int mode = var_mode(env);
    // The pair holds the local identifier and the type as parsed. An array is recorded once as a
    // whole, though the flat hierarchy lists its elements.
    auto record = [&](node_ptr type_node) {
      if (hrc == nullptr) return;
      node_ptr pair = NodeMgr_cons(nodes, id, type_node);
      switch (mode) {
        case COMPILE_STATE_VAR: HrcNode_add_state_variable(hrc, pair); break;
        case COMPILE_FROZEN_VAR: HrcNode_add_frozen_variable(hrc, pair); break;
        case COMPILE_INPUT_VAR: HrcNode_add_input_variable(hrc, pair); break;
        default: ErrorMgr_internal_error(em, "compile_instantiate_var: impossible mode");
      }
    };
    switch (node_get_type(type)) {
      case PROCESS: {
        if (hrc != nullptr) HrcNode_set_undef(HrcNode_get_root(hrc), PTR_FROM_INT(-1));
        // Recorded as an instance, like a module variable: a second
        // declaration of the name is refused here, at its own line, rather
        // than at the first variable its body would declare again.
        instances->insert(key);
        // The PROCESS node wraps a MODTYPE whose first field is the module name and whose second
        // is the list of actuals.
        node_ptr modtype = car(type);
        node_ptr wrapped = wrap_actuals(cdr(modtype), context);
        // A separate run gives the process an accumulator, and so an entry in fh->assign, of its
        // own. The instance table is passed on, and the module stack is in the environment, so
        // duplicate names and recursion are still found across the process boundary.
        compile_instantiate_module(env, st, layer, car(modtype), flat, wrapped, fh, nullptr, instances, expand);
        NodeMgr_free_list(nodes, wrapped);
        break;
      }
      case MODTYPE: {
        // Actuals are kept newest first by the parser, like the formals.
        node_ptr wrapped = wrap_actuals(cdr(type), context);
        // Entered before the body is expanded; new_name has already made sure that the key is
        // free.
        instances->insert(key);
        HrcNode* child = nullptr;
        // The child is created, named and linked to its parent before the expansion, which then
        // fills it. The module is looked up here as well because its line and its formals are
        // needed first.
        if (hrc != nullptr) {
          node_ptr lambda = compile_find_module(env, NodeMgr_share_node(nodes, car(type)));
          if (lambda == nullptr) ErrorMgr_error_undefined(em, car(type));
          child = HrcNode_create(env);
          HrcNode_set_symbol_table(child, st);
          HrcNode_set_lineno(child, node_get_lineno(lambda));
          HrcNode_set_name(child, car(type));
          HrcNode_set_instance_name(child, id);
          HrcNode_set_parent(child, hrc);
          HrcNode_add_child_hrc_node(hrc, child);
          // without parameters the node's lists stay unmade, as they start
          if (car(lambda) != nullptr || cdr(type) != nullptr)
            compile_make_params(env, flat, cdr(type), car(lambda), child);
        }
        // Uses the parent's accumulator, so the assignments of a module variable belong to the
        // process, or root, that contains it.
        instantiate(car(type), flat, wrapped, acc, child);
        NodeMgr_free_list(nodes, wrapped);
        break;
      }
      case BOOLEAN: case SCALAR: case TWODOTS: case UNSIGNED_WORD: case SIGNED_WORD: case INT:
      case REAL: case WORDARRAY_TYPE: case INTARRAY_TYPE: {
        SymbType_ptr t = Compile_InstantiateType(st, layer, flat, type, context, expand);
        // A false result means the name is held as a define instead of a variable, so it is not
        // added to the flat variables and its value is read back from the symbol table.
        if (Compile_DeclareVariable(st, layer, flat, t, context, mode)) {
          FlatHierarchy_add_var(fh, flat);
          record(type);
        } else if (hrc != nullptr) {
          node_ptr value = SymbTable_get_define_body(st, flat);
          // A value that is not a number is a symbol, which the hierarchy must also list as a
          // constant; for a NUMBER the define alone is enough.
          if (node_get_type(value) != NUMBER) HrcNode_add_constants(hrc, NodeMgr_cons(nodes, value, nullptr));
          HrcNode_add_define(hrc, NodeMgr_cons(nodes, id, value));
        }
        break;
      }
      case ARRAY_TYPE: {
        SymbType_ptr t = Compile_InstantiateType(st, layer, flat, type, context, false);
        Compile_DeclareVariable(st, layer, flat, t, context, mode);
        // Works from the type that the symbol table holds for the declared name, and enters the
        // elements because the formulas refer to variables at that level.
        add_array_vars(st, flat, SymbTable_get_variable_array_type(st, flat), fh);
        record(type);
        break;
      }
      default:
        ErrorMgr_internal_error(em, "compile_instantiate_var: type = %d", node_get_type(type));
    }
  }
}

// Follows instantiate_vars, but a function has one permitted type node and adds nothing to the
// flat hierarchy's variables.
void Instantiation::instantiate_funs(node_ptr decls, node_ptr context, HrcNode* hrc) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  for (node_ptr decl : in_source_order(decls)) {
    node_ptr id = car(decl);
    node_ptr type = cdr(decl);
    LineScope line(node_get_lineno(id));
    node_ptr key = nullptr;
    node_ptr flat = new_name(id, context, &key);
    if (node_get_type(type) != NFUNCTION_TYPE)
      ErrorMgr_internal_error(em, "compile_instantiate_fun: type = %d", node_get_type(type));
    SymbType_ptr t = Compile_InstantiateType(st, layer, flat, type, context, false);
    Compile_DeclareFunction(st, layer, flat, t, context, 1);
    SymbType_destroy(t);  // the declaration built its own function record
    if (hrc != nullptr) HrcNode_add_function(hrc, NodeMgr_cons(nodes, id, type));
  }
}

}  // namespace

namespace {
/* Node keys spread by all their bits: records of the node manager lie at
   regular distances, which the low bits alone would crowd into a few
   probe sequences. */
uint64_t instance_key_hash(const void* key, void*) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}
}  // namespace

// Membership is decided by pointer, so keys must be the shared nodes that Instantiation::new_name
// produces. The stored 1 is a mere marker, since the table serves as a set.
CompileInstanceTable::CompileInstanceTable()
    : table_(OAHash_create(OAHash_ptr_equal, instance_key_hash, nullptr, nullptr)) {}
CompileInstanceTable::~CompileInstanceTable() { OAHash_destroy(table_); }
bool CompileInstanceTable::contains(node_ptr key) const { return OAHash_has_key(table_, key); }
void CompileInstanceTable::insert(node_ptr key) { oa_hash_insert(table_, key, NODE_FROM_INT(1)); }

// Installs an empty table before registering, since compile_insert_module looks it up in the
// environment. The flag is raised last, so a registration stopped by an error does not count as
// initialized.
void Compile_init_flattener(VamorEnv* env) {
  if (verbose_gt(env, 2)) Logger_log(logger(env), "Initializing the flattener...\n");
  // a registration that failed half-way (a duplicate module) left its table
  if (auto* old = static_cast<hash_ptr>(VamorEnv_set_or_replace_value(env, kModuleHash, new_assoc())))
    free_assoc(old);
  // The model list is kept newest first: register in source order, so that
  // a duplicate is reported at its second occurrence.
  for (node_ptr m : in_source_order(parser_result_tree))
    if (m != nullptr && node_get_type(m) == MODULE) compile_insert_module(env, m);
  VamorEnv_set_flag(env, kFlattenerInit, true);
}

// Splits MODULE((name, formals), body) into a table entry from the shared name to LAMBDA(formals,
// body), with the line of the module kept for the hierarchy. The table must already be in the
// environment.
void compile_insert_module(VamorEnv* env, node_ptr module) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  auto* modules = static_cast<hash_ptr>(VamorEnv_get_value(env, kModuleHash));
  node_ptr signature = car(module);
  node_ptr name = NodeMgr_share_node(nodes, car(signature));
  if (find_assoc(modules, name) != nullptr) {
    vamor_yylineno = node_get_lineno(module);
    ErrorMgr_error_multiple_declaration(errmgr(env), name);
  }
  // Body kept as the parser made it (newest first); instantiation reads it
  // back in source order.
  insert_assoc(modules, name,
               NodeMgr_new_lined_node(nodes, LAMBDA, cdr(signature), cdr(module), node_get_lineno(module)));
}

// Enters a module without the duplicate test of compile_insert_module, and does nothing when there
// is no table. The value has to be shaped like a LAMBDA, since instantiate reads its first field
// as formals and its second as the body.
void Compile_set_module(VamorEnv* env, node_ptr name, node_ptr value) {
  auto* modules = static_cast<hash_ptr>(VamorEnv_get_value(env, kModuleHash));
  if (modules != nullptr) insert_assoc(modules, name, value);
}

// Null stands both for an unknown name and for a missing table; the callers here report either as
// an undefined module. Pass the shared node of the name, as that is what was registered.
node_ptr compile_find_module(VamorEnv* env, node_ptr name) {
  auto* modules = static_cast<hash_ptr>(VamorEnv_get_value(env, kModuleHash));
  return modules == nullptr ? nullptr : static_cast<node_ptr>(find_assoc(modules, name));
}

void Compile_quit_flattener(VamorEnv* env) {
  // the module table also of a registration that failed half-way
  if (auto* modules = static_cast<hash_ptr>(VamorEnv_remove_value(env, kModuleHash))) free_assoc(modules);
  // Past this point a full initialization is being undone, so a second call stops here.
  if (!VamorEnv_get_flag(env, kFlattenerInit)) return;
  if (verbose_gt(env, 3)) Logger_log(logger(env), "Clearing the flattener...\n");
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (auto* stack = static_cast<node_ptr>(VamorEnv_remove_value(env, kModuleStack)))
    NodeMgr_free_list(nodes, stack);
  if (auto* selector = static_cast<node_ptr>(VamorEnv_remove_value(env, "proc_selector_vname")))
    (void)selector;  // a shared node: it belongs to the node manager
  // Back to the state variable default, so that a later model does not begin in a leftover mode.
  set_var_mode(env, 5);
  VamorEnv_set_value(env, kFunMode, PTR_FROM_INT(6));
  VamorEnv_set_flag(env, kFlattenerInit, false);
}

void compile_instantiate_module(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer,
                                node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                                FlatHierarchy* fh, HrcNode* hrc, CompileInstanceTable* instances,
                                bool expand) {
  // The entry is added after the expansion, so the processes inside have added theirs already and
  // the enclosing run comes out in front: main with a process p gives (null . main's), (p . p's).
  // It is added even if there were no assignments, and not at all if the expansion fails.
  node_ptr acc = nullptr;
  Instantiation inst{env, st, layer, fh, instances, expand};
  inst.instantiate(module_name, instance_name, actuals, &acc, hrc);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  fh->assign = NodeMgr_cons(nodes, NodeMgr_cons(nodes, instance_name, acc), fh->assign);
}

// Fills the parameter lists of a hierarchy node with the local, unwrapped expressions. For a
// recorded child it runs before instantiate, so a wrong number of actuals is reported from here.
void compile_make_params(VamorEnv* env, node_ptr instance_name, node_ptr actuals, node_ptr formals,
                         HrcNode* hrc) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  Olist* f_list = Olist_create();
  Olist* a_list = Olist_create();
  node_ptr a = actuals;
  for (node_ptr f = formals; f != nullptr; f = cdr(f)) {
    if (a == nullptr) {
      // Reporting an error does not return, so the lists, which nobody else owns yet, are
      // destroyed first.
      Olist_destroy(f_list);
      Olist_destroy(a_list);
      if (instance_name == nullptr) ErrorMgr_report_error(em, "module 'main' cannot have formal parameters");
      StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "While creating instance %N",
                             instance_name);
      ErrorMgr_report_error(em, "too few actual parameters");
    }
    Olist_append(f_list, NodeMgr_cons(nodes, car(f), nullptr));
    Olist_append(a_list, NodeMgr_cons(nodes, car(a), nullptr));
    a = cdr(a);
  }
  if (a != nullptr) {
    Olist_destroy(f_list);
    Olist_destroy(a_list);
    ErrorMgr_report_error(em, "too many actual parameters");
  }
  // The walk went newest first: for formals (a, b) it appended b, a, and the reversal restores a,
  // b. Both lists are turned, so the pairing holds.
  Olist_reverse(f_list);
  Olist_reverse(a_list);
  HrcNode_replace_formal_parameters(hrc, f_list);
  HrcNode_replace_actual_parameters(hrc, a_list);
}
