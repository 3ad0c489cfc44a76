// Well-formedness checks of a flattened model: misplaced next operators,
// input variables where they may not appear, assignments to inputs and
// frozen variables, multiple and circular assignments, non-exhaustive cases.
#include <exception>
#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInt.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/nesting.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Walks the expressions of a flattened model and reports the first breach of its rules through the
// error manager; a case without a default draws just a warning. The public functions at the end
// build one of four walkers and start it. NextCheck and InputCheck keep marks in hashes held by
// the symbol table, so later calls profit from earlier ones. AssignCheck owns two tables for one
// call, and must record a process's assignments before it follows them. DepthCheck keeps its own
// stack instead of recursing, since it guards the recursion of the other walks.
const char* const kSource = "core/compile/compileCheck";

// Node types at which a walk stops without reading the children. UWCONST and SWCONST are not among
// them, so callers test those two as well. FAILURE is, which is why Compile_check_case looks for
// it inside its leaf branch.
bool is_leaf_const(node_ptr e) {
  switch (node_get_type(e)) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

// Returns the memo the symbol table keeps under this name, so it is not the caller's to free. Two
// names are needed because a mark of 1 means "contains no next" to NextCheck and "already
// accepted" to InputCheck.
hash_ptr handled_hash(SymbTable_ptr st, const char* name) {
  const std::string n(name);
  if (n != "ccih" && n != "ccnh") UTILS_UNREACHABLE_IN(kSource, "compile_check_get_handled_hash");
  return SymbTable_get_cache_hash(st, name, nullptr, nullptr, nullptr, nullptr,
                                  symb_table_hash_cleaner_trigger, nullptr);
}

// -------------------------------------------------------------- next check

struct NextCheck {
  SymbTable_ptr st;
  // Whether a next operator may occur at all. The marks 1 and 2 record just what a body contains,
  // not whether it was permitted, so they stay valid for a later call with the other setting.
  bool next_allowed;
  hash_ptr memo;  // resolved name -> 1 no next, 2 next, 3 under examination

  // Empties the memo before raising: the names on the current path still carry mark 3, and a later
  // call would take them for recursive definitions.
  [[noreturn]] void report(const char* msg) {
    clear_assoc(memo);
    ErrorMgr_report_error(errmgr(SymbTable_get_environment(st)), "%s", msg);
  }

  // Tells whether e contains a next operator, directly or through the definitions and parameters
  // it names. in_next is true below a next operator and is carried into the bodies entered from
  // there.
  bool check(node_ptr e, node_ptr context, bool in_next) {
    if (e == nullptr || node_is_leaf(e)) return false;
    switch (node_get_type(e)) {
      case CONTEXT:
        return check(cdr(e), car(e), in_next);
      case NEXT:
        if (in_next) report("Nested next operator.\n");
        if (!next_allowed) report("Unexpected next operator.\n");
        // The answer is already known to be true; this walk looks for a second next. For next(d)
        // with d := next(x), the body of d is entered with in_next set and is refused as nested.
        check(car(e), context, true);
        return true;
      case ATOM: case DOT: case BIT: {
        VamorEnv* env = SymbTable_get_environment(st);
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        const int mark = NODE_TO_INT(static_cast<node_ptr>(find_assoc(memo, name)));
        // The body is known to contain a next, so the flags of this use decide without walking it
        // again: the same definition may be accepted in one place and refused under a next.
        if (mark == 2) {
          if (in_next) report("Nested next operator.\n");
          if (next_allowed) return true;
          report("Unexpected next operator.\n");
        }
        // The name was met again while its own body is being walked, as with a := b and b := a.
        // The line is taken from this use, so the message points at the place that closes the
        // circle.
        if (mark == 3) {
          clear_assoc(memo);
          vamor_yylineno = node_get_lineno(e);
          ErrorMgr_error_recursively_defined(errmgr(env), name);
        }
        if (mark == 1) return false;
        if (ResolvedSymbol_is_ambiguous(&rs)) {
          clear_assoc(memo);
          ErrorMgr_error_ambiguous(errmgr(env), e);
        }
        if (ResolvedSymbol_is_constant(&rs)) return false;
        // Variables, functions, variable arrays and undeclared names have no
        // body to walk: marking them would only fill the memo (a network
        // has a few variables per process, each met once or twice).
        const bool has_body = ResolvedSymbol_is_define(&rs) || ResolvedSymbol_is_parameter(&rs) ||
                              ResolvedSymbol_is_array_define(&rs);
        if (!has_body && (ResolvedSymbol_is_var(&rs) || ResolvedSymbol_is_function(&rs) ||
                          ResolvedSymbol_is_variable_array(&rs) || !SymbTable_is_symbol_declared(st, name)))
          return false;
        // Must be set before the body is entered, otherwise a circular definition would recurse
        // without end. It is replaced by 1 or 2 once the whole body has been walked.
        insert_assoc(memo, name, NODE_FROM_INT(3));
        bool has_next = false;
        if (ResolvedSymbol_is_define(&rs)) {
          // The body is read in the context of the definition, not in that of the expression using
          // it, or its names could resolve to other symbols.
          has_next = check(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name), in_next);
        } else if (ResolvedSymbol_is_parameter(&rs)) {
          has_next = check(SymbTable_get_actual_parameter(st, name),
                           SymbTable_get_actual_parameter_context(st, name), in_next);
        } else if (ResolvedSymbol_is_array_define(&rs)) {
          has_next = check(SymbTable_get_array_define_body(st, name),
                           SymbTable_get_array_define_context(st, name), in_next);
        } else {
          StreamMgr_print_error(streams(env), "Compile_check_next: Unsupported symbol found.");
          UTILS_UNREACHABLE_IN(kSource, "check_next");
        }
        insert_assoc(memo, name, NODE_FROM_INT(has_next ? 2 : 1));
        return has_next;
      }
      default: {
        const bool l = check(car(e), context, in_next);
        // Both children are walked before the results are joined; a short-circuit would leave a
        // nested next on the right side unreported.
        const bool r = check(cdr(e), context, in_next);
        return l || r;
      }
    }
  }
};

// ----------------------------------------------- input variables in next

struct CheckContextPairHash {
  // The two pointers go through different steps, so the order of the pair counts. A clash of hash
  // values costs time but gives no wrong answer, because the set still compares the pairs
  // themselves.
  size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
    const uint64_t a = reinterpret_cast<uintptr_t>(p.first), b = reinterpret_cast<uintptr_t>(p.second);
    uint64_t x = a * 0x9e3779b97f4a7c15ull ^ (b + 0x632be59bd9b4e019ull + (a << 6) + (a >> 2));
    x ^= x >> 31;
    return static_cast<size_t>(x * 0xff51afd7ed558ccdull);
  }
};

// Finds next operators and refuses those whose operand depends on an input variable. A mark is set
// after its expression or name has passed, so an error leaves no mark on what failed. There is no
// mark for a name under examination, hence the walk relies on definitions that are not circular.
struct InputCheck {
  SymbTable_ptr st;
  hash_ptr memo;
  /* Expressions done under a context other than the null one, for this
     check only. A network checks each process's expressions in the
     process's own context: as CONTEXT nodes in the memo these marks would
     never hit again, yet each would make a shared node and a memo entry
     that live as long as the symbol table. Names and the expressions of the
     null context (flattened ones, shared between the checks of a model)
     stay in the memo. */
  std::unordered_set<std::pair<node_ptr, node_ptr>, CheckContextPairHash> local;

  void mark(node_ptr key) { insert_assoc(memo, key, NODE_FROM_INT(1)); }
  bool marked(node_ptr key) { return find_assoc(memo, key) != nullptr; }
  // Must look where finish writes: in the local set for a real context, in the memo for the null
  // one. The CONTEXT wrapper keeps the key of an expression apart from the key of a resolved name,
  // which is stored bare.
  bool done(NodeMgr_ptr nodes, node_ptr context, node_ptr e) {
    if (context != nullptr) return local.count({context, e}) != 0;
    return marked(NodeMgr_find_node(nodes, CONTEXT, nullptr, e));
  }
  void finish(NodeMgr_ptr nodes, node_ptr context, node_ptr e) {
    if (context != nullptr) local.insert({context, e});
    else mark(NodeMgr_find_node(nodes, CONTEXT, nullptr, e));
  }

  void check(node_ptr e, node_ptr context) {
    if (e == nullptr || is_leaf_const(e) || node_get_type(e) == UWCONST || node_get_type(e) == SWCONST)
      return;
    VamorEnv* env = SymbTable_get_environment(st);
    NodeMgr_ptr nodes = NodeMgr_get(env);
    switch (node_get_type(e)) {
      case CONTEXT:
        check(cdr(e), car(e));
        finish(nodes, context, e);
        return;
      case ATOM: case DOT: case BIT: case ARRAY: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        // A variable on its own is accepted even if it is an input: the rule concerns inputs below
        // a next, and those are found by the NEXT case from the dependencies.
        if (ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_var(&rs) ||
            ResolvedSymbol_is_function(&rs) || ResolvedSymbol_is_variable_array(&rs))
          return;
        node_ptr key = name;
        if (name != nullptr && marked(name)) return;
        if (ResolvedSymbol_is_define(&rs)) {
          // The flattened body is checked under the null context, which puts its marks into the
          // shared memo, where later checks of the same model find them.
          check(SymbTable_get_define_flatten_body(st, name), nullptr);
        } else if (ResolvedSymbol_is_array_define(&rs)) {
          check(SymbTable_get_array_define_flatten_body(st, name), nullptr);
        } else if (ResolvedSymbol_is_parameter(&rs)) {
          check(SymbTable_get_flatten_actual_parameter(st, name), nullptr);
        } else if (node_get_type(e) == ARRAY && ResolvedSymbol_is_undefined(&rs)) {
          check(cdr(e), nullptr);
          key = e;
        } else if (ResolvedSymbol_is_error(&rs)) {
          ResolvedSymbol_throw_error(&rs, env);
        } else {
          ErrorMgr_internal_error(errmgr(env), "impossible code in function compileCheckNoNextInputs");
        }
        mark(key);
        return;
      }
      case NEXT: {
        if (done(nodes, context, e)) return;
        // The operand is not walked: its dependencies already reach through definitions, so
        // next(d) with d := x & i is refused when i is an input. The answer is read before the set
        // is released, because the list was obtained from it.
        Set_t deps = Compile_get_expression_dependencies(st, e, context);
        NodeList_ptr list = Set_get_node_list(deps);
        const bool has_input = list != nullptr && SymbTable_list_contains_input_var(st, list);
        Set_release(deps);
        if (has_input) {
          vamor_yylineno = node_get_lineno(e);
          ErrorMgr_error_next_input_vars(errmgr(env), e);
        }
        finish(nodes, context, e);
        return;
      }
      default: {
        if (done(nodes, context, e)) return;
        check(car(e), context);
        check(cdr(e), context);
        finish(nodes, context, e);
      }
    }
  }
};

bool deps_have_input(SymbTable_ptr st, node_ptr e) {
  Set_t deps = Compile_get_expression_dependencies(st, e, nullptr);
  NodeList_ptr list = Set_get_node_list(deps);
  const bool r = list != nullptr && SymbTable_list_contains_input_var(st, list);
  Set_release(deps);
  return r;
}

// ------------------------------------------- multiple and circular assigns

struct AssignCheck {
  SymbTable_ptr st;
  // Outlives the single process, unlike assigns: the caller compares the forms of each variable at
  // the very end, when assigns has been emptied.
  hash_ptr lines;    // assigned form -> line
  // A form is x, next(x) or init(x) over the resolved name. The value starts as the right-hand
  // side with its context and is overwritten by -1 while that side is walked and by -2 once it is
  // done.
  hash_ptr assigns;  // assigned form -> CONTEXT(context, rhs), or -1/-2 marks
  VamorEnv* env;
  std::vector<node_ptr> stack;  // definition chain being walked

  node_ptr resolved(node_ptr n, node_ptr ctx) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, n, ctx);
    if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
    return ResolvedSymbol_get_resolved_name(&rs);
  }

  // Prints the chain from the innermost definition outwards. For x := y and y := x it says that x
  // is recursively defined, in definition of y, in definition of x. Names without an assignment,
  // such as defines, have no recorded line and are printed without one.
  [[noreturn]] void circular(const char* msg, node_ptr n) {
    ErrorMgr* em = errmgr(env);
    StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "%s%N\n", msg, n);
    while (!stack.empty()) {
      node_ptr d = stack.back();
      stack.pop_back();
      StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "in definition of %N", d);
      void* line = find_assoc(lines, d);
      if (line != nullptr) StreamMgr_print_error(streams(env), " at line %d", NODE_TO_INT(NODE_PTR(line)));
      StreamMgr_print_error(streams(env), "\n");
    }
    clear_assoc(assigns);
    ErrorMgr_finish_error(em);
  }

  // Mode 0 validates and records the assignments, mode 1 follows their right-hand sides. Mode 0
  // has to cover the whole list first, since a right-hand side may use a variable that is assigned
  // further down.
  void walk_assigns(node_ptr list, node_ptr context, int mode) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    std::vector<std::pair<node_ptr, node_ptr>> todo{{list, context}};
    while (!todo.empty()) {
      auto [e, ctx] = todo.back();
      todo.pop_back();
      if (e == nullptr) continue;
      switch (node_get_type(e)) {
        case AND: case CONS:
          todo.push_back({cdr(e), ctx});
          todo.push_back({car(e), ctx});
          break;
        case CONTEXT:
          todo.push_back({cdr(e), car(e)});
          break;
        case EQDEF: {
          LineScope line(node_get_lineno(e));
          node_ptr l = car(e);
          const int lt = node_get_type(l);
          const bool wrapped = lt == NEXT || lt == SMALLINIT;
          node_ptr var = resolved(wrapped ? car(l) : l, ctx);
          // The wrapper is rebuilt over the resolved name, so two spellings of one variable give
          // the same key and a double assignment is noticed.
          node_ptr form = wrapped ? NodeMgr_find_node(nodes, lt, var, nullptr) : var;
          if (mode == 0) {
            ErrorMgr* em = errmgr(env);
            // Existence is tested first, as the later tests ask for the kind of a declared symbol.
            // A frozen variable may be given an initial value alone. What is left over, a define
            // for instance, is reported as declared more than once.
            if (!SymbTable_is_symbol_declared(st, var)) ErrorMgr_error_undefined(em, var);
            if (SymbTable_is_symbol_input_var(st, var)) ErrorMgr_error_assign_input_var(em, form);
            if (SymbTable_is_symbol_frozen_var(st, var) && lt != SMALLINIT)
              ErrorMgr_error_assign_frozen_var(em, form);
            if (!SymbTable_is_symbol_state_frozen_var(st, var)) ErrorMgr_error_multiple_declaration(em, var);
            if (find_assoc(assigns, form) != nullptr) ErrorMgr_error_multiply_assigned(em, form);
            insert_assoc(assigns, form, NodeMgr_find_node(nodes, CONTEXT, ctx, cdr(e)));
            insert_assoc(lines, form, NODE_FROM_INT(node_get_lineno(e)));
          } else if (lt == NEXT) {
            // Next operators are allowed on the right of next(x) := ..., whereas the branch below
            // refuses them for x := ... and init(x) := ....
            circ(var, nullptr, true, true, true);
          } else {
            circ(form, nullptr, false, true, false);
          }
          break;
        }
        default:
          ErrorMgr_internal_error(errmgr(env), "check_assign: type = %d", node_get_type(e));
      }
    }
  }

  // Follows one name to what its value depends on: an assignment if there is one, else the body of
  // a define. A variable with neither ends the chain. is_next asks for the value after the step.
  void circ(node_ptr name, node_ptr /*context*/, bool is_next, bool left_side, bool next_allowed) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    node_ptr key;
    void* found;
    if (is_next) {
      if (node_get_type(name) == NUMBER) return;
      key = NodeMgr_find_node(nodes, NEXT, name, nullptr);
      found = find_assoc(assigns, key);
    } else {
      key = name;
      found = find_assoc(assigns, key);
      // Without a plain assignment, the current value is taken to come from init(x). So init(x) :=
      // y with init(y) := x is circular, while next(x) := x is not: it goes from next(x) to x,
      // which is a different key.
      if (found == nullptr) {
        node_ptr init = NodeMgr_find_node(nodes, SMALLINIT, name, nullptr);
        if ((found = find_assoc(assigns, init)) != nullptr) key = init;
      }
    }
    if (found == NODE_FROM_INT(-2)) return;
    if (found == NODE_FROM_INT(-1)) circular("recursively defined: ", name);
    if (found != nullptr) {
      node_ptr t = NODE_PTR(found);
      // The right-hand side is read as written, hence is_next is false even when the key is
      // next(x). Its parts are taken out of the stored node here, because walk_marked overwrites
      // that entry at once.
      walk_marked(key, cdr(t), car(t), false, next_allowed);
      return;
    }
    if (SymbTable_is_symbol_define(st, name)) {
      node_ptr body = SymbTable_get_define_body(st, name);
      if (body == nullptr) {
        if (!SymbTable_is_symbol_constant(st, name)) ErrorMgr_error_undefined(errmgr(env), name);
        return;
      }
      // Under a next, a define gets a key of its own and its body is read for the following state.
      // With d := x, next(x) := next(d) leads back to next(x) and is circular, while next(x) := d
      // stops at x and is accepted.
      walk_marked(is_next ? NodeMgr_find_node(nodes, NEXT, name, nullptr) : name, body,
                  SymbTable_get_define_context(st, name), left_side ? false : is_next, next_allowed);
    }
  }

  /* Walks a right-hand side with its form marked as being visited; the
     mark becomes "done" on success.  An error ends the walk after the
     assignments hash has been emptied, so no mark survives it. */
  void walk_marked(node_ptr key, node_ptr rhs, node_ptr context, bool is_next, bool next_allowed) {
    insert_assoc(assigns, key, NODE_FROM_INT(-1));
    stack.push_back(key);
    walk(rhs, context, is_next, next_allowed);
    stack.pop_back();
    insert_assoc(assigns, key, NODE_FROM_INT(-2));
  }

  void walk(node_ptr e, node_ptr context, bool is_next, bool next_allowed) {
    if (e == nullptr || is_leaf_const(e) || node_get_type(e) == UWCONST || node_get_type(e) == SWCONST)
      return;
    switch (node_get_type(e)) {
      case CONTEXT:
        walk(cdr(e), car(e), is_next, next_allowed);
        return;
      case ARRAY: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
        // A reference such as a[i] that names no single symbol depends on both parts, so the array
        // and the index are each followed.
        if (ResolvedSymbol_is_undefined(&rs)) {
          walk(car(e), context, is_next, next_allowed);
          walk(cdr(e), context, is_next, next_allowed);
          return;
        }
        circ(ResolvedSymbol_get_resolved_name(&rs), context, is_next, false, next_allowed);
        return;
      }
      case ATOM: case DOT: case BIT: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
        if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        // A parameter is replaced on the spot by its actual expression, read in that expression's
        // own context. It gets no mark and does not show up in the printed chain.
        if (ResolvedSymbol_is_parameter(&rs)) {
          walk(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name),
               is_next, next_allowed);
          return;
        }
        if (ResolvedSymbol_is_constant(&rs)) return;
        circ(name, context, is_next, false, next_allowed);
        return;
      }
      case NEXT:
        if (is_next) circular("nested NEXT operators: ", e);
        if (!next_allowed) circular("found unexpected next operator: ", e);
        walk(car(e), context, true, true);
        return;
      default:
        walk(car(e), context, is_next, next_allowed);
        walk(cdr(e), context, is_next, next_allowed);
    }
  }
};

// ------------------------------------------------------ definition depth

/* How deep the walkers that follow definitions (flattening, type checking,
   the checks above, the encoders) recurse on an expression: one level per
   operator and one per definition they enter.  A chain of definitions
   d_1 := !d_0; d_2 := !d_1; ... is as deep as its length, which no reader
   limit sees: past the thread's stack those walkers ended the program.
   This walk is iterative, enters each definition once (a depth per name)
   and refuses the model at the first definition below which the nesting
   passes the limit of the readers. */
struct DepthCheck {
  SymbTable_ptr st;
  std::size_t limit;
  // resolved name -> its depth; kWalking while its body is walked
  std::unordered_map<node_ptr, std::size_t> depth;
  // The largest value of the type, so it cannot be confused with a depth that passed the limit.
  static constexpr std::size_t kWalking = static_cast<std::size_t>(-1);

  // One pending node. The stage tells which child is due, and the depth of a finished child
  // reaches its parent through the variable result in run.
  struct Frame {
    node_ptr e, context;
    node_ptr name;     // the definition whose body this frame walks, or null
    int stage;         // 0 fresh, 1 left done, 2 right done
    std::size_t best;  // the deepest child so far
  };

  [[noreturn]] void refuse(node_ptr name, node_ptr body) {
    VamorEnv* env = SymbTable_get_environment(st);
    vamor_yylineno = body != nullptr ? node_get_lineno(body) : 0;
    ErrorMgr_error_definitions_too_deep(errmgr(env), name, Utils_definition_nesting_message());
  }

  /* The body of a definition, parameter or array definition named by e,
     with its context; false for any other name. */
  bool body_of(node_ptr e, node_ptr context, node_ptr* name, node_ptr* body, node_ptr* body_context) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, context);
    // Names that do not resolve cleanly count as leaves here; reporting them is left to other
    // checks.
    if (ResolvedSymbol_is_ambiguous(&rs) || ResolvedSymbol_is_error(&rs)) return false;
    *name = ResolvedSymbol_get_resolved_name(&rs);
    if (ResolvedSymbol_is_define(&rs)) {
      *body = SymbTable_get_define_body(st, *name);
      *body_context = SymbTable_get_define_context(st, *name);
    } else if (ResolvedSymbol_is_array_define(&rs)) {
      *body = SymbTable_get_array_define_body(st, *name);
      *body_context = SymbTable_get_array_define_context(st, *name);
    } else if (ResolvedSymbol_is_parameter(&rs)) {
      *body = SymbTable_get_actual_parameter(st, *name);
      *body_context = SymbTable_get_actual_parameter_context(st, *name);
    } else {
      return false;
    }
    return true;
  }

  // Computes the depth of one definition and of those it reaches; later calls reuse the results.
  // With d0 := x, d1 := !d0 and d2 := !d1 the depths are 0, 2 and 4: each link adds one level for
  // the reference and one for the operator.
  void run(node_ptr name) {
    if (depth.count(name) != 0) return;
    node_ptr body = nullptr, body_context = nullptr, resolved = nullptr;
    if (!body_of(name, nullptr, &resolved, &body, &body_context)) return;
    std::vector<Frame> stack;
    depth[resolved] = kWalking;
    stack.push_back({body, body_context, resolved, 0, 0});
    std::size_t result = 0;  // the depth of the frame last finished
    while (!stack.empty()) {
      // The reference is valid until the stack grows or shrinks. That is why the stage is changed
      // before each push and nothing is read through f after a push or a call of finish.
      Frame& f = stack.back();
      // The path from the first definition down to here is itself nesting.
      if (stack.size() > limit) refuse(innermost_name(stack), f.e);
      node_ptr e = f.e;
      if (f.stage == 0) {
        if (e == nullptr || node_is_leaf(e)) {
          result = 0;
          finish(stack, result);
          continue;
        }
        const int type = node_get_type(e);
        if (type == CONTEXT) {
          // A context is replaced in place and the same frame goes round again, so it costs no
          // level.
          f.context = car(e);
          f.e = cdr(e);
          continue;
        }
        if (type == ATOM || type == DOT || type == BIT || type == ARRAY) {
          node_ptr n = nullptr, b = nullptr, bc = nullptr;
          if (body_of(e, f.context, &n, &b, &bc)) {
            auto it = depth.find(n);
            if (it != depth.end()) {
              // a circular definition is reported by the checks that follow
              result = it->second == kWalking ? 0 : it->second + 1;
              // A known depth still has to fit below the present path. With a limit of 10, a stack
              // of 8 and a recorded depth of 2, the result is 3 and the total of 11 is refused,
              // although neither part is too deep alone.
              if (result != 0 && stack.size() + result > limit) refuse(n, b);
              finish(stack, result);
              continue;
            }
            depth[n] = kWalking;
            f.stage = 2;  // its one child is the body
            stack.push_back({b, bc, n, 0, 0});
            continue;
          }
          // An array reference that names no definition falls through and is walked like an
          // operator, array first and index second.
          if (type != ARRAY) {
            result = 0;
            finish(stack, result);
            continue;
          }
        }
        f.stage = 1;
        stack.push_back({car(e), f.context, nullptr, 0, 0});
        continue;
      }
      if (f.stage == 1) {
        f.best = std::max(f.best, result);
        f.stage = 2;
        stack.push_back({cdr(e), f.context, nullptr, 0, 0});
        continue;
      }
      f.best = std::max(f.best, result);
      result = f.best + 1;
      finish(stack, result);
    }
  }

  /* Pops the top frame, which has the depth result; a frame that walked a
     definition's body records the definition's depth. */
  void finish(std::vector<Frame>& stack, std::size_t result) {
    // Copied, since the frame is gone after the pop and its name is still needed.
    const Frame f = stack.back();
    stack.pop_back();
    if (f.name != nullptr) depth[f.name] = result;
  }

  static node_ptr innermost_name(const std::vector<Frame>& stack) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (it->name != nullptr) return it->name;
    return nullptr;
  }
};

}  // namespace

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed) {
  if (expr == nullptr) return;
  LineScope line(node_get_lineno(expr));
  NextCheck check{st, next_allowed, handled_hash(st, "ccnh")};
  // Lists of constraints and properties are walked element by element.
  check.check(expr, context, false);
}

void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  ErrorMgr* em = errmgr(SymbTable_get_environment(st));
  InputCheck check{st, handled_hash(st, "ccih"), {}};
  // An error of the walk is caught here and raised again with an empty message, so the caller
  // still sees the failure.
  if (!ErrorMgr_protect(em, [&] { check.check(expr, context); })) ErrorMgr_report_error(em, "");
}

void Compile_check_definition_depth(SymbTable_ptr st, SymbLayer_ptr layer) {
  // One checker serves all the definitions, so those shared between them are walked once. A layer
  // restricts where the walks start, not which definitions they may enter.
  DepthCheck check{st, Utils_expression_nesting_limit(), {}};
  if (layer != nullptr) {
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, KIND_DEFINE | KIND_ARRAY_DEFINE) check.run(SymbLayer_iter_get_symbol(layer, &iter));
    return;
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE | KIND_ARRAY_DEFINE) check.run(SymbTable_iter_get_symbol(st, &iter));
}

void Compile_check_assigns_to_input_vars(SymbTable_ptr st, FlatHierarchy* fh) {
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr* em = errmgr(env);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (SymbTable_get_input_vars_num(st) == 0) {
    if (verbose_gt(env, 2)) Logger_log(logger(env), "No check for input vars\n");
    return;
  }
  if (verbose_gt(env, 2)) Logger_log(logger(env), "Check for input vars\n");
  // Initial states and invariants may not depend on inputs at all. The transition relation may, as
  // long as no input is below a next, so it goes through InputCheck instead.
  if (deps_have_input(st, fh->init)) ErrorMgr_error_init_input_vars(em, fh->init);
  if (deps_have_input(st, fh->invar)) ErrorMgr_error_invar_input_vars(em, fh->invar);
  if (fh->trans != nullptr) {
    InputCheck check{st, handled_hash(st, "ccih"), {}};
    check.check(fh->trans, nullptr);
  }
  std::vector<node_ptr> todo{fh->assign};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    switch (node_get_type(e)) {
      case CONS: case AND:
        todo.push_back(cdr(e));
        todo.push_back(car(e));
        break;
      case ARRAY: case DOT: case ATOM:
        break;
      case EQDEF: {
        vamor_yylineno = node_get_lineno(e);
        node_ptr l = car(e);
        switch (node_get_type(l)) {
          case ARRAY:
            if (SymbTable_is_symbol_input_var(st, l)) ErrorMgr_error_assign_input_vars(em, l);
            break;
          case NEXT: {
            InputCheck check{st, handled_hash(st, "ccih"), {}};
            // The right-hand side of next(x) may use inputs outside a next. Those of init(x) and
            // of a plain assignment, handled below, may not depend on any input.
            check.check(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, car(l), nullptr)),
                        nullptr);
            break;
          }
          case SMALLINIT: case DOT: {
            node_ptr form = node_get_type(l) == SMALLINIT ? NodeMgr_find_node(nodes, SMALLINIT, car(l), nullptr) : l;
            if (deps_have_input(st, FlatHierarchy_lookup_assign(fh, form)))
              ErrorMgr_error_assign_input_vars(em, l);
            break;
          }
          default:
            StreamMgr_print_error(streams(env), "compileCheckAssignForInputVars: unrecognised token (%d)\n",
                                  node_get_type(l));
            ErrorMgr_internal_error(em, "");
        }
        break;
      }
      default:
        StreamMgr_print_error(streams(env), "compileCheckAssignForInputVars: unknown token (%d)\n",
                              node_get_type(e));
        ErrorMgr_internal_error(em, "");
    }
  }
}

void Compile_check_multiple_and_circular_assigns(SymbTable_ptr st, node_ptr assign_list) {
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  AssignCheck check{st, new_assoc(), new_assoc(), env, {}};
  // A destructor releases both tables, so they are freed as well when an error unwinds through
  // this function.
  struct Free {
    AssignCheck& c;
    ~Free() {
      free_assoc(c.lines);
      free_assoc(c.assigns);
    }
  } free_tables{check};
  for (node_ptr l = assign_list; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    if (verbose_gt(env, 1))
      Logger_nlog(logger(env), MasterPrinter_get_wff(env), "checking for multiple assignments in process %N...\n",
                  car(pair));
    check.walk_assigns(cdr(pair), nullptr, 0);
    if (verbose_gt(env, 1)) Logger_log(logger(env), "Done\n");
    if (verbose_gt(env, 1))
      Logger_nlog(logger(env), MasterPrinter_get_wff(env), "checking for circular assignments in process %N...\n",
                  car(pair));
    check.walk_assigns(cdr(pair), nullptr, 1);
    if (verbose_gt(env, 1)) Logger_log(logger(env), "Done\n");
    // The next process starts without the marks of this one, so the test for repeated forms works
    // within a single process. The recorded lines are kept for the loop below.
    clear_assoc(check.assigns);
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_STATE_FROZEN) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    void* plain = find_assoc(check.lines, v);
    if (plain == nullptr) continue;
    // A plain x := ... fixes x in every state, so it excludes both other forms. init(x) together
    // with next(x) is fine, and a variable without a plain assignment is skipped above.
    for (int kind : {NEXT, SMALLINIT}) {
      node_ptr other = NodeMgr_find_node(nodes, kind, v, nullptr);
      void* line = find_assoc(check.lines, other);
      if (line != nullptr)
        ErrorMgr_error_assigned_twice(errmgr(env), v, other, NODE_TO_INT(NODE_PTR(plain)),
                                      NODE_TO_INT(NODE_PTR(line)));
    }
  }
}

// Descends along one child in the inner loop and queues the other, so long chains need no
// recursion. Names are leaves: the bodies of definitions are not entered.
void Compile_check_case(SymbTable_ptr st, node_ptr expr) {
  VamorEnv* env = SymbTable_get_environment(st);
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    while (e != nullptr) {
      const int t = node_get_type(e);
      if (t == FALSE || t == TRUE || t == ATOM || t == NUMBER || t == DOT || is_leaf_const(e) ||
          t == UWCONST || t == SWCONST) {
        // A FAILURE that closes a case chain is consumed below and not queued, so meeting one here
        // means it stands where no expression should end.
        if (t == FAILURE) ErrorMgr_internal_error(errmgr(env), "%s:%d:%s %s", kSource, __LINE__, "check_case",
                                                  "unexpected FAILURE node");
        break;
      }
      if (t == CASE || t == IFTHENELSE) {
        node_ptr rest = cdr(e);
        node_ptr cond = car(car(e));
        // FAILURE as the rest marks the last branch, and its condition must then be TRUE or the
        // number 1. The test goes by form: branches on a and !a draw the warning although they
        // cover everything.
        if (rest != nullptr && node_get_type(rest) == FAILURE) {
          const bool last_true = node_get_type(cond) == TRUE ||
                                 (node_get_type(cond) == NUMBER && NODE_TO_INT(car(cond)) == 1);
          if (!last_true) ErrorMgr_warning_case_not_exhaustive(errmgr(env), rest);
        } else {
          todo.push_back(rest);
        }
        todo.push_back(cdr(car(e)));
        e = cond;
        continue;
      }
      todo.push_back(cdr(e));
      e = car(e);
    }
  }
}
