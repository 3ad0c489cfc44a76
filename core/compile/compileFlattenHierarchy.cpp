// Flattening the model hierarchy: instantiation of "main", flattening of
// constraints and fairness, processes under a selector, the model checks,
// and the compile package's start-up and shutdown.
#include <memory>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInt.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/flattening/ArrayValue.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/node/node_order.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/hrc/HrcNode.h"
#include "core/parser/parser.h"
#include "core/utils/alloc.h"

using namespace compile_int;

// Both uses are in the package functions at the end: start-up calls it first with true, shutdown
// calls it last with false.
void compile_status_renew(VamorEnv* env, bool fresh);

namespace {

// Environment key for the selector's name. It is set only once two or more processes are found,
// and flatten_process_recur takes its mere presence as the sign that next-state assignments must
// be guarded and chained.
const char* const kSelectorKey = "proc_selector_vname";

// Resolves `running` in the scope of one process. The main process appears either as a null name
// or, after the selector is created, as the atom "main"; both give a null context here, so both
// reach the same top-level `running`.
node_ptr running_of(VamorEnv* env, SymbTable_ptr st, node_ptr process) {
  node_ptr context = process != nullptr && node_get_type(process) == ATOM ? nullptr : process;
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, Compile_find_atom(env, "running"), context);
  return ResolvedSymbol_get_resolved_name(&rs);
}

// Declares the selector as an input variable ranging over the process names, and for each process
// a define `running` that is true when the selector equals that name. For processes main and p,
// the top-level `running` becomes selector = main and p's own becomes selector = p. It rewrites
// `names`, so the caller must pass a list it can give up.
void compile_create_process_selector(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr names) {
  // With no process or just one there is nothing to choose between: no selector is declared and
  // the key stays unset by this call.
  if (names == nullptr || cdr(names) == nullptr) return;
  ErrorMgr* em = errmgr(env);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr_warning_processes_deprecated(em);
  node_ptr selector = Compile_find_process_selector_name(env);
  VamorEnv_set_value(env, kSelectorKey, selector);
  // The null name of the main process must be replaced before the list is used below, because the
  // same cells supply the constants, the enumeration's values and the right sides of the `running`
  // defines.
  for (node_ptr l = names; l != nullptr; l = cdr(l))
    if (car(l) == nullptr) {
      node_set_left(l, Compile_find_atom(env, "main"));
      break;
    }
  // A model symbol that already has the selector's name is refused before anything is declared
  // under it; the loop below does the same for each `running`.
  if (SymbTable_is_symbol_declared(st, selector)) ErrorMgr_error_redefining_operational_symbol(em, selector);
  compile_declare_constants(st, layer, names);
  SymbLayer_declare_input_var(layer, selector, SymbType_create(env, SYMB_TYPE_ENUM, names));
  for (node_ptr l = names; l != nullptr; l = cdr(l)) {
    node_ptr running = running_of(env, st, car(l));
    if (SymbTable_is_symbol_declared(st, running)) ErrorMgr_error_redefining_operational_symbol(em, running);
    SymbLayer_declare_define(layer, running, nullptr, NodeMgr_find_node(nodes, EQUAL, selector, car(l)));
  }
}

// Records the flat assignments of one process in the flat hierarchy.  With
// a process selector, next-state assignments of one variable in several
// processes chain into one case guarded by each process's `running`.
void flatten_process_recur(VamorEnv* env, SymbTable_ptr st, node_ptr assigns, node_ptr context,
                           node_ptr running, FlatHierarchy* fh) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  // Assignment lists are long left-nested chains: walk them with a stack.
  std::vector<std::pair<node_ptr, node_ptr>> todo{{assigns, context}};
  // Read from the environment, not from a parameter, so compile_create_process_selector has to run
  // before any assignments are recorded.
  const bool has_selector = VamorEnv_get_value(env, kSelectorKey) != nullptr;
  while (!todo.empty()) {
    auto [e, ctx] = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    LineScope line(node_get_lineno(e));
    switch (node_get_type(e)) {
      case CONTEXT:
        todo.push_back({cdr(e), car(e)});
        break;
      case CONS: case AND:
        // The right part is pushed first so that the left part is popped first, which keeps the
        // assignments in left-to-right order.
        todo.push_back({cdr(e), ctx});
        todo.push_back({car(e), ctx});
        break;
      case EQDEF: {
        node_ptr l = car(e);
        node_ptr rhs = cdr(e);
        node_ptr form = nullptr;
        // ctx is copied: clang 14 cannot capture a structured binding.
        auto resolved = [&, ctx = ctx](node_ptr n) {
          ResolvedSymbol rs = SymbTable_resolve_symbol(st, n, ctx);
          return ResolvedSymbol_get_resolved_name(&rs);
        };
        if (node_get_type(l) == NEXT) {
          node_ptr x = resolved(car(l));
          form = NodeMgr_find_node(nodes, NEXT, x, nullptr);
          node_ptr previous = FlatHierarchy_lookup_assign(fh, form);
          // Each further process wraps what is already recorded. If p assigns a to next(x) and
          // then q assigns b, the entry goes from case(p.running : a, else x) to case(q.running :
          // b, else case(p.running : a, else x)). The innermost x makes the variable keep its
          // value when none of its assigning processes runs.
          if (has_selector) {
            rhs = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, running, rhs),
                                   previous != nullptr ? previous : x);
          } else if (previous != nullptr) {
            ErrorMgr_error_assigned_more_than_once(em, x);
          }
        } else {
          // Initial and plain assignments are not guarded by `running`, so a second one for the
          // same variable is an error even with a selector.
          form = node_get_type(l) == SMALLINIT
                     ? NodeMgr_find_node(nodes, SMALLINIT, resolved(car(l)), nullptr)
                     : resolved(l);
          if (FlatHierarchy_lookup_assign(fh, form) != nullptr)
            ErrorMgr_error_assigned_more_than_once(em, node_get_type(l) == SMALLINIT ? car(form) : form);
        }
        // For a chained next-state assignment this replaces the earlier entry under the same key;
        // the old case lives on as the else branch of the new one.
        FlatHierarchy_insert_assign(fh, form, rhs);
        break;
      }
      default:
        ErrorMgr_internal_error(em, "compileFlattenProcessRecur: type = %d", node_get_type(e));
    }
  }
}

// Flattens the assignments of each process and records them in the hierarchy. The returned list of
// (process name, flat assignments) pairs takes the place of fh->assign.
node_ptr process_assigns(VamorEnv* env, SymbTable_ptr st, node_ptr list, FlatHierarchy* fh) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  std::vector<node_ptr> order;
  if (list != nullptr) {
    // The head of the list is handled first and only the remainder is put in source order. This
    // order decides the nesting of chained cases: the process handled last ends up outermost.
    order.push_back(car(list));
    const std::vector<node_ptr> rest = node_list_in_source_order(cdr(list));
    order.insert(order.end(), rest.begin(), rest.end());
  }
  node_ptr result = nullptr;
  for (node_ptr pair : order) {
    // After this call the names are absolute, hence the null context both here and when the
    // assignments are recorded.
    node_ptr flat = Compile_FlattenExpr(st, cdr(pair), nullptr);
    node_ptr running = running_of(env, st, car(pair));
    // Prepending reverses the order: processes handled as m, a, b come back as b, a, m.
    result = NodeMgr_cons(nodes, NodeMgr_cons(nodes, car(pair), flat), result);
    flatten_process_recur(env, st, flat, nullptr, running, fh);
  }
  return result;
}

// Overwrites the elements in the existing cells and returns the same list, so the unflattened
// expressions are no longer reachable through it.
node_ptr flatten_list(SymbTable_ptr st, node_ptr list, node_ptr context) {
  for (node_ptr l = list; l != nullptr; l = cdr(l)) node_set_left(l, Compile_FlattenExpr(st, car(l), context));
  return list;
}

void print_compassion_warning(VamorEnv* env) {
  StreamMgr_print_output(
      streams(env),
      "WARNING *** The model contains COMPASSION declarations.        ***\n"
      "WARNING *** Full fairness is not yet fully supported in Vamor. ***\n"
      "WARNING *** Currently, COMPASSION declarations are only        ***\n"
      "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
      "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
      "WARNING *** Model Checking may be wrong.                       ***\n");
}

void print_hrc_warning(VamorEnv* env) {
  StreamMgr_print_output(streams(env),
                         "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                         "WARNING *** The HRC hierarchy will not be usable. ***\n");
}

// Drops the process names and keeps the flat assignments of each pair. The cells of the result are
// new, and the caller frees them.
node_ptr assignment_parts(NodeMgr_ptr nodes, node_ptr list) {
  return NodeMgr_list_map(nodes, node_get_right, list);
}

}  // namespace

node_ptr Compile_find_process_selector_name(VamorEnv* env) {
  return NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, Compile_find_atom(env, "_process_selector_"));
}

// Turns the raw lists gathered by instantiation into the flat model, then checks it. The order
// matters: the selector and the `running` defines must exist before expressions that mention them
// are flattened, and the checks read the flattened results. Problems are reported by raising
// errors, so callers that must survive one need an ErrorMgr_protect around the call.
void Compile_ProcessHierarchy(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy* fh,
                              node_ptr context, bool create_process_selector, bool calc_vars_constrains) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (create_process_selector) {
    // One name per entry of fh->assign. The mapped list is separate from fh->assign, so replacing
    // the null name in it leaves the pairs themselves unchanged.
    node_ptr names = NodeMgr_list_map(nodes, node_get_left, fh->assign);
    compile_create_process_selector(env, st, layer, names);
    // The `running` defines and the chained assignments read the selector:
    // it is one of the hierarchy's variables like any other.
    node_ptr selector = Compile_find_process_selector_name(env);
    // With fewer than two processes no selector was declared, and this test keeps its name out of
    // the variables.
    if (SymbTable_is_symbol_input_var(st, selector)) FlatHierarchy_add_var(fh, selector);
  }
  // before anything follows the definitions: those of this layer (a tableau
  // adds its own; the model's were checked with the model)
  Compile_check_definition_depth(st, layer);
  FlatHierarchy_set_init(fh, Compile_FlattenExpr(st, fh->init, context));
  FlatHierarchy_set_trans(fh, Compile_FlattenExpr(st, fh->trans, context));
  FlatHierarchy_set_invar(fh, Compile_FlattenExpr(st, fh->invar, context));
  fh->justice = flatten_list(st, node_list_reverse_in_place(fh->justice), context);
  fh->compassion = flatten_list(st, node_list_reverse_in_place(fh->compassion), context);
  // The specifications are only put in order here, unlike the fairness lists above, which are also
  // flattened.
  fh->spec = node_list_reverse_in_place(fh->spec);
  fh->ltlspec = node_list_reverse_in_place(fh->ltlspec);
  fh->invarspec = node_list_reverse_in_place(fh->invarspec);
  fh->pslspec = node_list_reverse_in_place(fh->pslspec);
  fh->compute = node_list_reverse_in_place(fh->compute);
  // Needs the selector key and the `running` defines to be in place, and must come before the
  // constraint calculation and the checks, which work on flat assignments.
  fh->assign = process_assigns(env, st, fh->assign, fh);
  if (calc_vars_constrains) FlatHierarchy_calculate_vars_constrains(fh);

  // Returning here skips everything below: the checks on next, the type checks and the assignment
  // checks. The definition depth check has already run, since flattening itself depends on it.
  if (opt_disable_syntactic_checks(opts(env))) {
    StreamMgr_print_output(streams(env), "WARNING *** Input model well-formance check skipped ***\n");
    return;
  }
  // The flag says whether next may occur in the expression: it may in trans, invarspec and
  // ltlspec, and is refused in the others.
  const std::pair<node_ptr, bool> checks[] = {
      {fh->init, false},    {fh->invar, false},   {fh->trans, true},     {fh->justice, false},
      {fh->compassion, false}, {fh->compute, false}, {fh->spec, false},   {fh->invarspec, true},
      {fh->ltlspec, true},  {fh->pslspec, false}};
  for (const auto& [e, next_allowed] : checks) Compile_check_next(st, e, nullptr, next_allowed);
  SymbTableIter iter;
  // Covers the definitions of the whole table, not just those of `layer`. Next is allowed in a
  // definition's body, but its use on inputs is checked separately.
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE | KIND_ARRAY_DEFINE) {
    node_ptr name = SymbTable_iter_get_symbol(st, &iter);
    Compile_check_next(st, name, nullptr, true);
    Compile_check_input_next(st, name, nullptr);
  }
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  node_ptr assigns = assignment_parts(nodes, fh->assign);
  // The constraints are type checked only if the declarations of the layer passed.
  const bool typed = TypeChecker_check_layer(tc, layer) &&
                     TypeChecker_check_constrains(tc, fh->init, fh->trans, fh->invar, assigns,
                                                  fh->justice, fh->compassion);
  // Freed before the violation is raised, because raising it leaves this function.
  NodeMgr_free_list(nodes, assigns);
  if (!typed) ErrorMgr_error_type_system_violation(errmgr(env));
  if (create_process_selector) {
    Compile_check_assigns_to_input_vars(st, fh);
    Compile_check_multiple_and_circular_assigns(st, fh->assign);
  }
}

// Builds the hierarchy of any module instance in a given layer, for callers other than the main
// model. Nothing is stored in the environment and no error is caught here: the result belongs to
// the caller, and an error unwinds to the caller's own handler.
FlatHierarchy* Compile_MakeFlatHierarchyOfModule(VamorEnv* env, SymbTable_ptr st, SymbLayer_ptr layer,
                                                 node_ptr module_name, node_ptr instance_name,
                                                 node_ptr actuals, bool create_process_selector,
                                                 bool calc_vars_constrains, bool expand, HrcNode* hrc) {
  FlatHierarchy* fh = FlatHierarchy_create(st);
  CompileInstanceTable instances;
  if (hrc != nullptr) {
    // The lookup uses the shared node for the name, and the result is tested before its line
    // number is read.
    node_ptr lambda = compile_find_module(env, NodeMgr_share_node(NodeMgr_get(env), module_name));
    if (lambda == nullptr) ErrorMgr_error_undefined(errmgr(env), module_name);
    HrcNode_set_symbol_table(hrc, st);
    HrcNode_set_lineno(hrc, node_get_lineno(lambda));
    HrcNode_set_name(hrc, module_name);
    HrcNode_set_instance_name(hrc, instance_name);
  }
  compile_instantiate_module(env, st, layer, module_name, instance_name, actuals, fh, hrc, &instances, expand);
  // The instance name serves as the context, so constraints are resolved inside that instance
  // rather than at top level.
  Compile_ProcessHierarchy(env, st, layer, fh, instance_name, create_process_selector, calc_vars_constrains);
  if (fh->compassion != nullptr) print_compassion_warning(env);
  if (hrc != nullptr && HrcNode_get_undef(hrc) != nullptr) print_hrc_warning(env);
  return fh;
}

namespace {
// One filler and one cleaner serve all environments; a later registration replaces the earlier
// pair.
CompilePropDbFiller g_prop_db_filler = nullptr;
void (*g_prop_db_cleaner)(VamorEnv*) = nullptr;
}  // namespace

void Compile_set_prop_db_filler(CompilePropDbFiller filler, void (*cleaner)(VamorEnv*)) {
  g_prop_db_filler = filler;
  g_prop_db_cleaner = cleaner;
}

// Flattens "main" into a new "model" layer, fills the property database and stores the result in
// the environment. There are two failure paths. An error during instantiation or processing resets
// the whole environment, while a failed property step undoes just what was built here. Both return
// 1.
int Compile_FlattenHierarchy(VamorEnv* env, bool calc_vars_constrains, bool expand_bounded_arrays) {
  Compile_init_flattener(env);
  auto* hrc = static_cast<HrcNode*>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", INSERT_LOW);
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  // The hierarchy node is reused from one run to the next, so its old contents go before
  // instantiation fills it again.
  if (hrc != nullptr) HrcNode_cleanup(hrc);

  // Both are declared outside the protected call so that they can be released after an error; fh
  // stays null if its creation is what failed.
  FlatHierarchy* fh = nullptr;
  std::unique_ptr<CompileInstanceTable> instances;
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    fh = FlatHierarchy_create(st);
    instances = std::make_unique<CompileInstanceTable>();
    node_ptr main_name = Compile_find_atom(env, "main");
    if (hrc != nullptr) {
      node_ptr lambda = compile_find_module(env, main_name);
      if (lambda == nullptr) ErrorMgr_error_undefined(errmgr(env), main_name);
      HrcNode_set_symbol_table(hrc, st);
      HrcNode_set_lineno(hrc, node_get_lineno(lambda));
      HrcNode_set_name(hrc, main_name);
      HrcNode_set_instance_name(hrc, nullptr);
    }
    compile_instantiate_module(env, st, layer, main_name, nullptr, nullptr, fh, hrc, instances.get(),
                               expand_bounded_arrays);
    Compile_ProcessHierarchy(env, st, layer, fh, nullptr, true, calc_vars_constrains);
    if (fh->compassion != nullptr) print_compassion_warning(env);
    if (hrc != nullptr && HrcNode_get_undef(hrc) != nullptr) print_hrc_warning(env);
  });
  // Released on success and failure alike, and before the environment is reset.
  instances.reset();
  if (!ok) {
    // The error has been unwound: nothing below this function still uses
    // the table, the layer or the hierarchy, so the environment can now be
    // reset.  The callers must not use what they took from it before.
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    VamorCore_reset(env);
    return 1;
  }
  // Once processes or ISAs were met the HRC hierarchy cannot be used. It is taken out of the
  // environment along with being destroyed, so that no pointer to it remains there.
  if (hrc != nullptr && HrcNode_get_undef(hrc) != nullptr) {
    HrcNode_destroy_recur(hrc);
    VamorEnv_remove_value(env, ENV_HRC_HIERARCHY);
  }
  // The properties of the model go into the database.  A property that
  // cannot be added (badly typed, input variables where none may be) undoes
  // the flattening, also when its error unwinds through the error manager.
  int filled = 0;
  // Failure shows in two ways: a filler that raises an error makes ErrorMgr_protect return false
  // while `filled` is still 0, and one that returns nonzero leaves the call itself successful.
  // Either one triggers the undo, and without a filler the step counts as a success.
  if (g_prop_db_filler != nullptr &&
      (!ErrorMgr_protect(errmgr(env), [&] { filled = g_prop_db_filler(env, st, fh); }) || filled != 0)) {
    // The hierarchy has not been stored in the environment yet, so destroying it here leaves
    // nothing for Compile_Pkg_quit to destroy again.
    FlatHierarchy_destroy(fh);
    SymbTable_remove_layer(st, layer);
    if (g_prop_db_cleaner != nullptr) g_prop_db_cleaner(env);
    Compile_quit_flattener(env);
    // The status no longer says that a model has been read, in step with the removal of its layer.
    CompileStatus_clear_read_model(Compile_get_status(env));
    return 1;
  }
  // From here on the environment holds the hierarchy, and Compile_Pkg_quit takes it out again.
  VamorEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  CompileStatus_ptr status = Compile_get_status(env);
  // With syntax errors on record only the HRC is marked as built. The result is still 0, so
  // callers must ask the status, not the return value, whether the model is flattened.
  if (Parser_get_syntax_errors_list(env) != nullptr) {
    StreamMgr_print_error(streams(env), "\nWarning! Syntax errors have been found, no flattening is possible.\n");
    StreamMgr_print_error(streams(env),
                          "However, as option '%s' is set, a partial construction\nof the HRC was done.\n",
                          "parser_is_lax");
    StreamMgr_print_error(streams(env), "This allows you to dump the HRC.\n");
    CompileStatus_set_hrc_built(status);
    return 0;
  }
  CompileStatus_set_hrc_built(status);
  CompileStatus_set_flatten_hierarchy(status);
  if (verbose_gt(env, 0)) Logger_log(logger(env), "...done\n");
  return 0;
}

// ------------------------------------------------------------------ package

void Compile_Pkg_init(VamorEnv* env) {
  // The status comes first, then the symbol table, the flattener and the dependency package;
  // Compile_Pkg_quit takes them down in the opposite order.
  compile_status_renew(env, true);
  SymbTable_Pkg_init(env);
  Flattener_Pkg_init(env);
  Dependency_Pkg_init(env);
  // An HRC node already in the environment is kept; a new one is made only when none is there.
  if (VamorEnv_get_value(env, ENV_HRC_HIERARCHY) == nullptr)
    VamorEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
}

// The hierarchies go first, while the symbol table they refer to still exists. Either may be
// absent, when no model was flattened or the HRC was dropped, and is then skipped.
void Compile_Pkg_quit(VamorEnv* env) {
  if (verbose_gt(env, 2)) Logger_log(logger(env), "Shutting down the compiler...\n");
  // At the end of the program the hierarchies (a node per instance) go
  // with the process.
  if (auto* fh = static_cast<FlatHierarchy*>(VamorEnv_remove_value(env, ENV_FLAT_HIERARCHY)))
    if (!utils_left_to_exit(fh)) FlatHierarchy_destroy(fh);
  if (auto* hrc = static_cast<HrcNode*>(VamorEnv_remove_value(env, ENV_HRC_HIERARCHY)))
    if (!utils_left_to_exit(hrc)) HrcNode_destroy_recur(hrc);
  Dependency_Pkg_quit(env);
  Flattener_Pkg_quit(env);
  SymbTable_Pkg_quit(env);
  // Counterpart of the Compile_init_flattener call made by Compile_FlattenHierarchy, not of
  // anything in Compile_Pkg_init.
  Compile_quit_flattener(env);
  ArrayValue_release_all(env);
  compile_status_renew(env, false);
}
