// Step assignments as expressions and BDDs; defines computed from the
// values of a trace.
#include "core/trace/TraceUtils.h"

#include <string>

#include "core/enc/bdd/BddEnc.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceStep.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/trace/traceInt.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"

using namespace trace_int;

namespace {

// Turns the assignments of a step into an expression or a BDD, and computes defines from the
// values a trace holds. The conversions walk the step under a mask and conjoin one equality per
// assignment. Completion and checking of defines share for_defines, which builds a value table
// around a step, lends it to the trace manager's evaluator and passes successful results to a
// callback. Completion stores those results, while checking compares them with the stored values.
ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

}  // namespace

// The conjunction starts from true, so a step with no assignment under the mask gives the true
// expression.
node_ptr TraceUtils_step_to_expr(Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  ExprMgr_ptr em = exprs(trace->environment());
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr result = ExprMgr_true(em);
  node_ptr s, v;
  TRACE_STEP_FOREACH(trace, step, mask, it, s, v)
  result = ExprMgr_and(em, ExprMgr_equal(em, s, v, st), result);
  return result;
}

// Builds the nodes directly, without ExprMgr. Each equality goes in front of the earlier ones:
// visiting a = 1 and then b = 2 gives AND(b = 2, a = 1). A single equality comes back without an
// AND, and no assignment at all gives null, which callers must expect.
node_ptr TraceUtils_step_to_raw_expr(Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  NodeMgr_ptr nm = nodes(trace->environment());
  node_ptr result = nullptr;
  node_ptr s, v;
  TRACE_STEP_FOREACH(trace, step, mask, it, s, v) {
    node_ptr eq = NodeMgr_find_node(nm, EQUAL, s, v);
    result = result == nullptr ? eq : NodeMgr_find_node(nm, AND, eq, result);
  }
  return result;
}

bdd_handle TraceUtils_step_to_bdd(Trace_ptr trace, TraceIter step, TraceIteratorType mask, BddEnc* enc) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nm = nodes(trace->environment());
  bdd_handle result = bdd_true(dd);
  node_ptr s, v;
  TRACE_STEP_FOREACH(trace, step, mask, it, s, v) {
    bdd_handle b = BddEnc_expr_to_bdd(enc, NodeMgr_find_node(nm, EQUAL, s, v), nullptr);
    // The conjunction does not take over b, so b is freed in each round; the accumulated result is
    // left to the caller.
    bdd_and_accumulate(dd, &result, b);
    bdd_free(dd, b);
  }
  return result;
}

namespace {

/* The values a step gives its variables: frozen and state variables at the
   step, NEXT of them and the inputs at the following step. */
hash_ptr step_values(Trace_ptr t, TraceIter step, TraceIter next) {
  NodeMgr_ptr nm = nodes(t->environment());
  hash_ptr values = new_assoc();
  for (unsigned i = 0; i < t->counts[TRACE_SECTION_FROZEN_VAR]; ++i) {
    node_ptr v = t->sectionSymbols[TRACE_SECTION_FROZEN_VAR][i];
    node_ptr value = t->frozenValues[i];
    // Unassigned variables stay out of the table. The evaluator then answers with a failure node,
    // and for_defines skips the defines that need them.
    if (value == nullptr) continue;
    insert_assoc(values, v, value);
    // A frozen variable has one value for the whole trace, so its NEXT form is known even at the
    // last step.
    insert_assoc(values, NodeMgr_find_node(nm, NEXT, v, nullptr), value);
  }
  for (unsigned i = 0; i < t->counts[TRACE_SECTION_STATE_VAR]; ++i) {
    node_ptr v = t->sectionSymbols[TRACE_SECTION_STATE_VAR][i];
    if (step->state[i] != nullptr) insert_assoc(values, v, step->state[i]);
    // If x is 1 here and 2 at the next step, the table maps x to 1 and NEXT(x) to 2.
    if (next != nullptr && next->state[i] != nullptr)
      insert_assoc(values, NodeMgr_find_node(nm, NEXT, v, nullptr), next->state[i]);
  }
  // Inputs are stored with the step they lead into, so those of the transition leaving this step
  // are in next. The last step has none.
  if (next != nullptr)
    for (unsigned i = 0; i < t->counts[TRACE_SECTION_INPUT_VAR]; ++i)
      if (next->input[i] != nullptr) insert_assoc(values, t->sectionSymbols[TRACE_SECTION_INPUT_VAR][i], next->input[i]);
  return values;
}

/* Calls `visit(define, at_step, computed value)` for the state defines of
   the step and the transitional defines of the next step whose stored state
   (assigned or not) is `assigned`, with a successful evaluation. */
template <class F>
void for_defines(Trace_ptr t, TraceIter step, bool assigned, F&& visit) {
  TraceMgr_ptr mgr = TraceMgr_from_env(t->environment());
  BaseEvaluator_ptr ev = mgr != nullptr ? TraceMgr_get_evaluator(mgr) : nullptr;
  // Without an evaluator nothing is visited: completion stores nothing and checking reports
  // success.
  if (ev == nullptr) return;
  TraceIter next = Trace_iter_get_next(step);
  hash_ptr values = step_values(t, step, next);
  // Runs on every way out of the function. The evaluator must let go of the table before the table
  // is freed, or it would keep a dangling pointer.
  struct Free {
    hash_ptr h;
    BaseEvaluator_ptr ev;
    ~Free() {
      BaseEvaluator_set_context(ev, ev->st, nullptr);
      free_assoc(h);
    }
  } guard{values, ev};
  SymbTable_ptr st = Trace_get_symb_table(t);
  BaseEvaluator_set_context(ev, st, values);
  auto visit_section = [&](TraceIter at, TraceIteratorType mask) {
    node_ptr d;
    TRACE_SYMBOLS_FOREACH(t, mask, it, d) {
      if (Trace_step_is_assigned(t, at, d) != assigned) continue;
      if (!SymbTable_is_symbol_define(st, d)) continue;  // constants share the state-define section
      node_ptr value = BaseEvaluator_evaluate(ev, SymbTable_get_define_flatten_body(st, d));
      // A define that cannot be computed is passed over silently; it is not an error.
      if (value == nullptr || node_is_failure(value)) continue;
      visit(d, at, value);
    }
  };
  // State defines belong to this step, transitional ones are stored at the step the transition
  // enters. Both are evaluated over the same table.
  visit_section(step, TRACE_ITER_S_DEFINES);
  if (next != nullptr) visit_section(next, TRACE_ITER_TRANSITIONAL);
}

}  // namespace

void TraceUtils_complete_step_defines(Trace_ptr trace, TraceIter step) {
  for_defines(trace, step, false,
              [&](node_ptr d, TraceIter at, node_ptr value) { Trace_step_put_value(trace, at, d, value); });
}

void TraceUtils_complete_trace_defines(Trace_ptr trace) {
  // With three steps, the first round fills the state defines of step 1 and the transitional ones
  // of step 2, the second those of steps 2 and 3, and the last only the state defines of step 3.
  for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = Trace_iter_get_next(s))
    TraceUtils_complete_step_defines(trace, s);
}

bool TraceUtils_check_step_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures) {
  VamorEnv* env = trace->environment();
  bool ok = true;
  // Passing true limits the check to defines that have a stored value, so a missing one is no
  // mismatch.
  for_defines(trace, step, true, [&](node_ptr d, TraceIter at, node_ptr value) {
    node_ptr stored = Trace_step_get_value(trace, at, d);
    // Values are compared as node pointers, which relies on equal values being the same shared
    // node.
    if (stored == value) return;
    const std::string text = "Value mismatch for symbol " + sprint(env, d) + " (" +
                             trace_symb_category_to_string(trace_symbol_get_category(trace, d)) +
                             ") calculated: " + sprint(env, value) + ", expected: " + sprint(env, stored);
    NodeList_append(failures, ErrorMgr_failure_make(errmgr(env), text.c_str(), FAILURE_UNSPECIFIED, -1));
    ok = false;
  });
  return ok;
}
