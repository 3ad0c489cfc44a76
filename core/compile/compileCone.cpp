// Expression dependencies, cones of influence and expression constants.
//
// The cone caches ("ccch": a variable's full cone, "cc0h": its own
// dependencies) live in the symbol table, and so does the mark that they
// are initialised ("ccinit", holding the flat hierarchy they were computed
// from).  All three are emptied whenever a symbol is declared, removed or
// redeclared, and the cone is initialised again when asked over another
// flat hierarchy.  A cone computed before a variable was declared would
// otherwise leave that variable, and whatever it depends on, out of every
// later cone, and a check reduced to such a cone could miss a violation.
#include "core/compile/compileCone.h"

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/parser/parser.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Marks an entry that is known but not yet worked out. This differs from a missing entry, which
// find_assoc gives as null: the cone code computes a set for the mark and treats null as "no
// dependencies".
node_ptr const kNotComputed = NODE_FROM_INT(-12);
// The one key used in "ccinit"; its value is the pointer of the flat hierarchy the cones were
// computed from.
node_ptr const kInitKey = NODE_FROM_INT(1);

// True for values that are no real Set: null, or a small integer cast to a pointer. It must be
// asked before a stored value is released, copied or united, because a mark does not point to a
// set.
bool is_mark(void* v) {
  return v == nullptr || v == kNotComputed || v == NODE_FROM_INT(-11);
}

// Releases the table's own reference and has assoc_foreach drop the entry, so one pass leaves a
// set table empty and ready for reuse.
assoc_retval free_set_entry(void*, void* value, void*) {
  if (!is_mark(value)) Set_release(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

// Triggers of declarations and redeclarations: they receive the memo itself.
void forget_sets(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* memo) {
  assoc_foreach(static_cast<hash_ptr>(memo), free_set_entry, nullptr);
}
// "ccinit" maps to a hierarchy pointer that the table does not own, so its entries are dropped
// without releasing anything.
void forget_all(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* memo) {
  clear_assoc(static_cast<hash_ptr>(memo));
}

// Gets a named memo together with the handlers that fit its values. Set tables need free_set_entry
// so that their references are given back, while "ccinit" must not have it, as its value is no
// Set. A new table name needs a branch here, or it ends in the unreachable report.
hash_ptr cone_hash(SymbTable_ptr st, const char* name) {
  const std::string n(name);
  if (n == "ccinit")
    return SymbTable_get_cache_hash(st, name, nullptr, nullptr, nullptr, forget_all,
                                    symb_table_hash_cleaner_trigger, forget_all);
  if (n == "ccch" || n == "cc0h")
    return SymbTable_get_cache_hash(st, name, nullptr, nullptr, free_set_entry, forget_sets,
                                    symb_table_hash_cleaner_trigger, forget_sets);
  if (n == "cccoh")
    return SymbTable_get_cache_hash(st, name, nullptr, nullptr, free_set_entry, nullptr,
                                    symb_table_hash_cleaner_trigger, nullptr);
  UTILS_UNREACHABLE_IN("core/compile/compileCone", "compile_cone_get_handled_hash");
}

// Consumes both arguments: the union takes over the first and the second is released here. Callers
// write r = add_deps(r, fresh_set) and must not use the second set afterwards.
Set_t add_deps(Set_t result, Set_t more) {
  result = Set_union(result, more);
  Set_release(more);
  return result;
}

// Fills "cc0h" with the direct dependencies of each variable and marks each one in "ccch" as still
// to be computed. Full cones are then worked out on demand by Compile_compute_cone.
void init_coi(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  VamorEnv* env = SymbTable_get_environment(st);
  hash_ptr init = cone_hash(st, "ccinit");
  // Compared by pointer. After a declaration trigger "ccinit" is empty, so the lookup gives null
  // and the tables are rebuilt even for the same hierarchy.
  if (find_assoc(init, kInitKey) == fh) return;
  hash_ptr own = cone_hash(st, "cc0h");
  hash_ptr full = cone_hash(st, "ccch");
  // Another flat hierarchy: the cached cones belong to the previous one.
  assoc_foreach(own, free_set_entry, nullptr);
  assoc_foreach(full, free_set_entry, nullptr);
  if (verbose_gt(env, 1)) Logger_log(logger(env), "Initializing Cone Of Influence...\n");
  if (verbose_gt(env, 2)) Logger_log(logger(env), "*** INIT COI ***\n");
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_VARS) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    // The mark has to be in place before the next call: compile_cone_get_var_dependencies would
    // take a missing entry for an empty set and compute nothing.
    insert_assoc(own, v, kNotComputed);
    bool constrained = false;
    Set_t deps = compile_cone_get_var_dependencies(st, fh, v, &constrained, true, own);
    insert_assoc(full, v, kNotComputed);
    if (verbose_gt(env, 2)) {
      Logger_nlog(logger(env), MasterPrinter_get_wff(env), "Variable  %N\n", v);
      if (constrained) Logger_log(logger(env), "  Has non-assign constraints\n");
      Logger_log(logger(env), "  Initial coi: ");
      Set_print(deps, MasterPrinter_get_wff(env), Logger_get_stream(logger(env)), nullptr, nullptr);
      Logger_log(logger(env), "\n");
    }
    // The table holds its own copy, so this releases just the caller's one.
    Set_release(deps);
  }
  // Written after the loop, so that a run which stops halfway is not taken for a finished one.
  insert_assoc(init, kInitKey, fh);
  CompileStatus_set_coi_init(Compile_get_status(env));
  if (verbose_gt(env, 1)) Logger_log(logger(env), "COI initialized.\n");
}

}  // namespace

Set_t Compile_get_expression_dependencies_by_kind(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                                  int filter, bool preserve_time) {
  auto* dep = static_cast<FormulaDependency_ptr>(
      VamorEnv_get_value(SymbTable_get_environment(st), ENV_DEPENDENCY));
  return FormulaDependency_get_dependencies(dep, st, expr, context, filter, preserve_time);
}

Set_t Compile_get_expression_dependencies(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return Compile_get_expression_dependencies_by_kind(st, expr, context, DEP_FILTER_ALL_VARS, false);
}

Set_t Compile_get_formulae_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr justice,
                                        node_ptr compassion) {
  // The justice and compassion arguments, like the formula, may be null and then add nothing; with
  // all three null the caller gets an empty set, which it owns.
  Set_t result = Set_make_empty();
  for (node_ptr e : {formula, justice, compassion}) {
    if (e == nullptr) continue;
    LineScope line(node_get_lineno(e));
    result = add_deps(result, Compile_get_expression_dependencies(st, e, nullptr));
  }
  return result;
}

// Collects the variables read by whatever fixes or restricts var in one step. The caller owns the
// returned set. *has_constraints is only raised to true when a constraint is met during a
// computation; it is not reset, and a cache hit leaves it as it was, so callers initialise it.
Set_t compile_cone_get_var_dependencies(SymbTable_ptr st, FlatHierarchy* fh, node_ptr var,
                                        bool* has_constraints, bool use_cache, hash_ptr cache) {
  if (use_cache) {
    // With the cache, anything but the not-computed mark is final. A null, for a symbol that
    // init_coi did not enter, becomes an empty set.
    void* v = find_assoc(cache, var);
    if (v != kNotComputed)
      return v == nullptr ? Set_make_empty() : Set_copy(static_cast<Set_t>(v));
  }
  NodeMgr_ptr nodes = NodeMgr_get(SymbTable_get_environment(st));
  Set_t result = Set_make_empty();
  // The current, initial and next forms are stored as separate keys in the hierarchy. With init(x)
  // := a and next(x) := b, the plain form finds nothing, the other two add a and b, and the result
  // is {a, b}.
  for (node_ptr form : {var, NodeMgr_find_node(nodes, SMALLINIT, var, nullptr),
                        NodeMgr_find_node(nodes, NEXT, var, nullptr)}) {
    node_ptr a = FlatHierarchy_lookup_assign(fh, form);
    if (a != nullptr) result = add_deps(result, Compile_get_expression_dependencies(st, a, nullptr));
    node_ptr c = FlatHierarchy_lookup_constrains(fh, form);
    if (c != nullptr) {
      *has_constraints = true;
      result = add_deps(result, Compile_get_expression_dependencies(st, c, nullptr));
    }
  }
  if (use_cache) {
    void* old = find_assoc(cache, var);
    if (!is_mark(old)) Set_release(static_cast<Set_t>(old));
    // The set is frozen and a copy stored, so the cache and the caller each hold a reference of
    // their own.
    insert_assoc(cache, var, Set_copy(Set_freeze(result)));
  }
  return result;
}

// The result starts as a copy of symbols, which stays the caller's, and takes in the full cone of
// each member. init_coi must run first, since it puts in the marks that the test below looks for.
Set_t Compile_compute_cone(SymbTable_ptr st, FlatHierarchy* fh, Set_t symbols) {
  init_coi(st, fh);
  hash_ptr own = cone_hash(st, "cc0h");
  hash_ptr full = cone_hash(st, "ccch");
  Set_t result = Set_copy(symbols);
  for (Set_Iterator_t it = Set_get_first(symbols); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr s = Set_iter_get_member(it);
    if (find_assoc(full, s) == kNotComputed) {
      Set_t cone = Set_make_singleton(s);
      Set_t frontier = Set_make_singleton(s);
      // Breadth-first closure. With x := y and y := z, the frontier goes {x}, {y}, {z}, then
      // empty, and the cone ends as {x, y, z}.
      while (!Set_is_empty(frontier)) {
        Set_t fresh = Set_make_empty();
        for (Set_Iterator_t f = Set_get_first(frontier); !Set_iter_is_end(f); f = Set_iter_next(f)) {
          bool constrained = false;
          fresh = add_deps(fresh, compile_cone_get_var_dependencies(st, fh, Set_iter_get_member(f),
                                                                    &constrained, true, own));
        }
        Set_release(frontier);
        // Members already in the cone are taken out, which is what ends the loop on cycles such as
        // x := y, y := x. The difference must be taken before the union below, or the frontier
        // would be empty at once.
        frontier = Set_difference(Set_copy(fresh), cone);
        cone = Set_union(cone, fresh);
        Set_release(fresh);
      }
      Set_release(frontier);
      insert_assoc(full, s, Set_copy(Set_freeze(cone)));
      Set_release(cone);
    }
    void* stored = find_assoc(full, s);
    // A symbol that was no variable at initialisation has no entry here and stands in the result
    // by itself.
    if (!is_mark(stored)) result = Set_union(result, static_cast<Set_t>(stored));
  }
  return result;
}

// Works without the cache when a step limit is given, so init_coi is not needed and each step
// looks its variables up in the hierarchy again.
Set_t Compile_compute_cone_bounded(SymbTable_ptr st, FlatHierarchy* fh, node_ptr expr, int steps,
                                   bool* fixpoint) {
  Set_t deps = Compile_get_expression_dependencies(st, expr, nullptr);
  if (steps == -1) {
    Set_t cone = Compile_compute_cone(st, fh, deps);
    Set_release(deps);
    return cone;
  }
  // Takes over deps without copying it, so deps must not be released on this path.
  Set_t result = deps;
  Set_t frontier = Set_copy(deps);
  for (int i = 0; i < steps && !Set_is_empty(frontier); ++i) {
    Set_t fresh = Set_make_empty();
    for (Set_Iterator_t f = Set_get_first(frontier); !Set_iter_is_end(f); f = Set_iter_next(f)) {
      bool constrained = false;
      fresh = add_deps(fresh, compile_cone_get_var_dependencies(st, fh, Set_iter_get_member(f),
                                                                &constrained, false, nullptr));
    }
    Set_release(frontier);
    frontier = Set_difference(Set_copy(fresh), result);
    result = Set_union(result, fresh);
    Set_release(fresh);
  }
  // An empty frontier proves completeness. For expression x with x := y, y := z, two steps already
  // give {x, y, z} but leave {z} unexplored, so the answer is false; a third step finds nothing
  // new and makes it true.
  if (fixpoint != nullptr) *fixpoint = Set_is_empty(frontier);
  Set_release(frontier);
  return result;
}

namespace {

Set_t constants_recur(SymbTable_ptr st, hash_ptr memo, node_ptr e, node_ptr context) {
  if (e == nullptr) return Set_make_empty();
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // The context is part of the key, because the same name may resolve to different symbols in
  // different modules.
  node_ptr key = NodeMgr_find_node(nodes, CONTEXT, context, e);
  if (void* hit = find_assoc(memo, key); hit != nullptr && !is_mark(hit))
    return Set_copy(static_cast<Set_t>(hit));
  auto c = [&](node_ptr x) { return constants_recur(st, memo, x, context); };
  auto join = [](Set_t a, Set_t b) { return add_deps(a, b); };
  Set_t result = nullptr;
  const int t = node_get_type(e);
  switch (t) {
    case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      result = Set_make_singleton(e);
      break;
    case FAILURE: case TWODOTS: case BIT: case UNSIGNED_WORD: case SIGNED_WORD:
      result = Set_make_empty();
      break;
    case CONTEXT:
      // The node carries its own context in car, which replaces the current one for the expression
      // in cdr.
      result = constants_recur(st, memo, cdr(e), car(e));
      break;
    case CASE: case IFTHENELSE:
      // car(e) is the condition and value pair, cdr(e) the remaining branches. Conditions count
      // too: case a : 1; TRUE : 2; esac gives 1, TRUE and 2 when a is a variable.
      result = join(join(c(car(car(e))), c(cdr(car(e)))), c(cdr(e)));
      break;
    case BIT_SELECTION: case WAWRITE:
      result = join(join(c(car(e)), c(car(cdr(e)))), c(cdr(cdr(e))));
      break;
    case NFUNCTION:
      // Just the arguments are walked; the function name in car is not resolved as a symbol.
      result = c(cdr(e));
      break;
    case COUNT:
      result = Set_make_empty();
      for (node_ptr l = car(e); l != nullptr; l = cdr(l)) result = join(result, c(car(l)));
      break;
    case ATOM: case DOT: case ARRAY: {
      // Constants count themselves, while parameters and defines are followed to what they stand
      // for. A define body is read in the context of its definition, where its names belong. A
      // variable adds nothing, not even the values of its range.
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
      if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      if (ResolvedSymbol_is_constant(&rs))
        result = Set_make_singleton(e);
      else if (ResolvedSymbol_is_parameter(&rs))
        result = c(SymbTable_get_flatten_actual_parameter(st, name));
      else if (ResolvedSymbol_is_define(&rs))
        result = constants_recur(st, memo, SymbTable_get_define_body(st, name),
                                 SymbTable_get_define_context(st, name));
      else
        result = Set_make_empty();
      break;
    }
    case ATTIME: case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG:
    case AG: case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z:
    case H: case O: case UMINUS: case NEXT: case SMALLINIT: case CAST_BOOL: case CAST_WORD1:
    case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF: case CAST_TOINT: case FLOOR:
      result = c(car(e));
      break;
    default:
      // Relies on the numeric order of the node types: every type from EU to EXTEND is taken as
      // having two operands, so a type placed in that interval is walked this way unless it has a
      // case above.
      if ((t >= EU && t <= EXTEND) || t == WRESIZE || t == WAREAD) {
        result = join(c(car(e)), c(cdr(e)));
        break;
      }
      StreamMgr_print_error(streams(env),
                            "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", t);
      ErrorMgr_exit(errmgr(env), 1);
  }
  // Empty results are not stored, so such expressions are walked again at the next request.
  if (!Set_is_empty(result)) insert_assoc(memo, key, Set_copy(Set_freeze(result)));
  return result;
}

}  // namespace

Set_t Compile_get_expression_constants(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return constants_recur(st, cone_hash(st, "cccoh"), expr, context);
}

namespace {

// Returns the bare expression, without the NEXTWFF or SIMPWFF node the parser wraps around it.
// Null means that a message was printed, so callers have to test for it before using the result.
node_ptr parse_expression(VamorEnv* env, SymbTable_ptr st, const char* text, bool next) {
  if (text == nullptr) return ExprMgr_true(exprs(env));
  node_ptr parsed = nullptr;
  const int r = next ? Parser_read_next_expr_from_string(env, text, &parsed)
                     : Parser_read_simple_expr_from_string(env, text, &parsed);
  if (r != 0 || parsed == nullptr || node_get_type(parsed) != (next ? NEXTWFF : SIMPWFF)) {
    StreamMgr_print_error(streams(env), next ? "Parsing error: formula must be \"next expression\".\n"
                                             : "Parsing error: formula must be \"simple expression\".\n");
    return nullptr;
  }
  node_ptr e = car(parsed);
  // Checked with a null context, so names in the text are read from the top level.
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), e, nullptr)) {
    StreamMgr_print_error(streams(env), "Type System Violation\n");
    return nullptr;
  }
  return e;
}

}  // namespace

node_ptr Compile_parse_next_expression(VamorEnv* env, SymbTable_ptr st, const char* text) {
  return parse_expression(env, st, text, true);
}

node_ptr Compile_parse_simple_expression(VamorEnv* env, SymbTable_ptr st, const char* text) {
  return parse_expression(env, st, text, false);
}
