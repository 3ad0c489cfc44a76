// The "bdd" trace executors: replaying a trace on the BDD state machine,
// and completing a partial trace into a run of the machine.
#include <cstdio>
#include <vector>

#include "core/fsm/bdd/BddFsm.h"
#include "core/mc/mcTrace.h"
#include "core/simulate/simulate.h"
#include "core/simulate/simulateInt.h"
#include "core/trace/TraceUtils.h"

using namespace simulate_int;

namespace {

/* The state, input and transition parts of a step as BDDs. */
bdd_handle state_part(Trace_ptr t, TraceIter s, BddEnc* enc) {
  return TraceUtils_step_to_bdd(t, s, TRACE_ITER_SF_SYMBOLS, enc);
}
bdd_handle input_part(Trace_ptr t, TraceIter s, BddEnc* enc) {
  return TraceUtils_step_to_bdd(t, s, TRACE_ITER_I_SYMBOLS, enc);
}
bdd_handle trans_part(Trace_ptr t, TraceIter s, BddEnc* enc) {
  return TraceUtils_step_to_bdd(t, s, TRACE_ITER_COMBINATORIAL, enc);
}

void progress(TraceExecutor_ptr e, const char* fmt, int n = 0) {
  if (e->verbosity <= 0) return;
  FILE* out = TraceExecutor_get_output_stream(e);
  std::fprintf(out, fmt, n);
  std::fflush(out);
}

}  // namespace

BDDCompleteTraceExecutor::BDDCompleteTraceExecutor(BddFsm* fsm, BddEnc* enc)
    : CompleteTraceExecutor(enc->environment()), fsm(fsm), enc(enc) {}

BDDPartialTraceExecutor::BDDPartialTraceExecutor(BddFsm* fsm, BddEnc* enc)
    : PartialTraceExecutor(enc->environment()), fsm(fsm), enc(enc) {}

BDDCompleteTraceExecutor* BDDCompleteTraceExecutor_create(BddFsm* fsm, BddEnc* enc) {
  return new BDDCompleteTraceExecutor(fsm, enc);
}
void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor* self) { delete self; }
BDDPartialTraceExecutor* BDDPartialTraceExecutor_create(BddFsm* fsm, BddEnc* enc) {
  return new BDDPartialTraceExecutor(fsm, enc);
}
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor* self) { delete self; }

bool BDDCompleteTraceExecutor::execute(Trace_ptr trace, int* n_steps) {
  VamorEnv* env = environment();
  DdManager* dd = fsm->dd;
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false))
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: This executor does not support partial traces.",
                            "core/trace/exec/BDDCompleteTraceExecutor", __LINE__, "bdd_complete_trace_executor_execute");
  BddRefs refs(dd);
  bdd_handle init = refs.keep(BddFsm_get_init(fsm));
  bdd_handle invar = refs.keep(BddFsm_get_state_constraints(fsm));
  bdd_handle init_invar = refs.keep(bdd_and(dd, init, invar));
  TraceIter step = Trace_first_iter(trace);
  bdd_handle cur = refs.keep(state_part(trace, step, enc));
  int steps = 0;
  if (bdd_is_included(dd, cur, init_invar)) {
    for (step = Trace_iter_get_next(step); step != TRACE_END_ITER; step = Trace_iter_get_next(step)) {
      progress(this, "-- executing step %d ... ", steps + 1);
      bdd_handle in = refs.keep(input_part(trace, step, enc));
      bdd_handle tr = refs.keep(trans_part(trace, step, enc));
      bdd_handle constraint = refs.keep(bdd_and(dd, in, tr));
      bdd_handle image = refs.keep(BddFsm_get_constrained_forward_image(fsm, cur, constraint));
      bdd_handle next = refs.keep(state_part(trace, step, enc));
      if (!bdd_is_included(dd, next, image)) {
        progress(this, "failed!\n");
        break;
      }
      progress(this, "done\n");
      cur = next;
      ++steps;
    }
    if (Trace_get_length(trace) == 0)
      std::fprintf(TraceExecutor_get_error_stream(this), "Warning: trace has no transitions.\n");
  } else {
    std::fprintf(TraceExecutor_get_error_stream(this), "Error: starting state is not initial state.\n");
    steps = -1;
  }
  if (n_steps != nullptr) *n_steps = steps;
  FILE* out = TraceExecutor_get_output_stream(this);
  if (steps != static_cast<int>(Trace_get_length(trace))) {
    std::fprintf(out, "Trace execution failed!\n");
    return false;
  }
  if (!complete_trace_executor_check_loopbacks(this, trace)) return false;
  std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), steps);
  return true;
}

namespace {

/* A run through the sets (last set first), picking the last state at random
   and every earlier state and input deterministically. */
Trace_ptr build_run(BDDPartialTraceExecutor* self, const std::vector<bdd_handle>& sets, NodeList_ptr language) {
  BddFsm* fsm = self->fsm;
  BddEnc* enc = self->enc;
  DdManager* dd = fsm->dd;
  VamorEnv* env = self->environment();
  std::vector<bdd_handle> walk;  // newest first
  bdd_handle s = BddEnc_pick_one_state_rand(enc, sets.front());
  walk.push_back(s);
  for (size_t i = 1; i < sets.size(); ++i) {
    bdd_handle pre = BddFsm_get_preimage(fsm, s);
    bdd_handle candidates = bdd_and(dd, pre, sets[i]);
    bdd_handle prev = BddEnc_pick_one_state(enc, candidates);
    bdd_free(dd, candidates);
    bdd_free(dd, pre);
    bdd_handle inputs = BddFsm_states_to_states_get_inputs(fsm, prev, s);
    bdd_handle input = BddEnc_pick_one_input(enc, inputs);
    bdd_free(dd, inputs);
    walk.push_back(input);
    walk.push_back(prev);
    s = prev;
  }
  NodeMgr_ptr nm = nodes(env);
  node_ptr path = nullptr;
  for (bdd_handle b : walk) path = NodeMgr_cons(nm, reinterpret_cast<node_ptr>(b), path);
  Trace_ptr t = Mc_trace_from_state_input_list(fsm, language, "BDD Execution", TRACE_TYPE_EXECUTION, path);
  NodeMgr_free_list(nm, path);
  for (bdd_handle b : walk) bdd_free(dd, b);
  return t;
}

}  // namespace

Trace_ptr BDDPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  DdManager* dd = fsm->dd;
  FILE* out = TraceExecutor_get_output_stream(this);
  BddRefs refs(dd);
  bdd_handle init = refs.keep(BddFsm_get_init(fsm));
  bdd_handle invar = refs.keep(BddFsm_get_state_constraints(fsm));
  TraceIter step = Trace_first_iter(trace);
  bdd_handle first = refs.keep(state_part(trace, step, enc));
  bdd_handle cur = refs.keep(bdd_and(dd, init, invar));
  cur = refs.keep(bdd_and(dd, cur, first));
  if (bdd_is_false(dd, cur)) {
    std::fprintf(TraceExecutor_get_error_stream(this), "Error: starting state is not initial state.\n");
    if (n_steps != nullptr) *n_steps = -1;
    std::fprintf(out, "-- Trace could not be completed.\n");
    return nullptr;
  }
  std::vector<bdd_handle> sets{cur};  // newest first
  int i = 0;
  bool failed = false;
  for (step = Trace_iter_get_next(step); step != TRACE_END_ITER; step = Trace_iter_get_next(step)) {
    progress(this, "-- executing step %d ... ", i + 1);
    bdd_handle in = refs.keep(input_part(trace, step, enc));
    bdd_handle tr = refs.keep(trans_part(trace, step, enc));
    bdd_handle st = refs.keep(state_part(trace, step, enc));
    bdd_handle st_next = refs.keep(BddEnc_state_var_to_next_state_var(enc, st));
    bdd_handle c = refs.keep(bdd_and(dd, in, tr));
    c = refs.keep(bdd_and(dd, c, st_next));
    bdd_handle next = refs.keep(BddFsm_get_constrained_forward_image(fsm, cur, c));
    if (bdd_is_false(dd, next)) {
      progress(this, "failed!\n");
      failed = true;
      break;
    }
    progress(this, "done\n");
    sets.insert(sets.begin(), next);
    cur = next;
    ++i;
  }
  if (n_steps != nullptr) *n_steps = failed ? i : i;
  if (!failed) {
    if (i == 0) std::fprintf(TraceExecutor_get_error_stream(this), "Warning: trace has no transitions.\n");
    Trace_ptr result = build_run(this, sets, language);
    if (result != nullptr && static_cast<unsigned>(i) == Trace_get_length(trace) &&
        Trace_get_length(result) == Trace_get_length(trace) &&
        partial_trace_executor_check_loopbacks(this, trace, result)) {
      std::fprintf(out, "-- Trace was successfully completed.\n");
      return result;
    }
    if (result != nullptr) Trace_destroy(result);
  }
  std::fprintf(out, "-- Trace could not be completed.\n");
  return nullptr;
}
