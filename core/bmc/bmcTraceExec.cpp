// The SAT trace executors. The complete one keeps the transition relation
// in the solver and asks each step's states, inputs and defines in a group
// dropped after the step. The partial one unrolls the machine along the
// trace, constraining each step by the values the trace gives; with restart
// it starts afresh from each step whose state is fully given, so the solver
// never holds more than the stretch between two such states.
#include "core/bmc/bmcTraceExec.h"

#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcTrace.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compileBool.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/trace/TraceUtils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// Turns trace steps and the machine's formulas into solver problems and counts how many
// transitions can be solved in a row. Both executors get a step's values from
// TraceUtils_step_to_be as an untimed BE, made Boolean through the BDD encoder when there is one
// and the BE encoder otherwise. The complete executor stays untimed, since it solves one
// transition at a time over current and next variables. The partial one shifts transitions to
// successive times, so values left open earlier can still change as later steps arrive. Success
// needs the count to equal the trace length and the loopbacks to hold.
be_ptr TraceUtils_step_to_be(BeEnc* enc, BddEnc* bdd_enc, Trace_ptr trace, TraceIter step, int mask) {
  node_ptr e = TraceUtils_step_to_expr(trace, step, static_cast<TraceIteratorType>(mask));
  BoolEncClient* benc = bdd_enc != nullptr ? static_cast<BoolEncClient*>(bdd_enc) : static_cast<BoolEncClient*>(enc);
  return Bmc_Conv_Bexp2Be(enc, Compile_expr2bexpr(benc, e));
}

SATCompleteTraceExecutor::SATCompleteTraceExecutor(BeFsm* f, BeEnc* e, BddEnc* b)
    : CompleteTraceExecutor(e->environment()), fsm(f), enc(e), bdd_enc(b) {}

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc) {
  return new SATCompleteTraceExecutor(fsm, enc, bdd_enc);
}

void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self) { delete self; }

bool SATCompleteTraceExecutor::execute(Trace_ptr trace, int* n_steps) {
  VamorEnv* env = environment();
  FILE* out = TraceExecutor_get_output_stream(this);
  FILE* err = TraceExecutor_get_error_stream(this);
  // The transitions are solved separately, so nothing but fully given states ties one solve to the
  // next. With a state variable left open, two neighbouring steps could be satisfied by different
  // values of it and the trace would wrongly pass as one run.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false))
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s:%d:%s: This executor does not support partial traces.", "core/bmc/bmcTraceExec",
                            __LINE__, "sat_complete_trace_executor_execute");
  Be_Manager* m = BeEnc_get_be_manager(enc);
  BmcIncSolver solver = bmc_create_inc_solver(env);
  // Without a solver the step count is -1, which keeps this case apart from 0, a start that holds
  // but has no transition that does.
  if (!solver) {
    if (n_steps != nullptr) *n_steps = -1;
    return false;
  }
  SatIncSolver* s = solver.get();
  const SatGroup perm = SatSolver_get_permanent_group(s);
  auto S = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x016); };
  auto I = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x028); };
  auto C = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x7C0); };
  /* solves f in a group of its own, dropped afterwards */
  auto holds = [&](be_ptr f) {
    // The answer is for f together with whatever the permanent group holds at that moment.
    // Destroying the group withdraws f, so the values of one step can't constrain the next
    // question.
    const SatGroup g = SatIncSolver_create_group(s);
    Bmc_Utils_add_be_into_group(s, g, f, enc);
    const bool sat = bmc_solve(env, s, "sat_complete_trace_executor_execute: Unexpected value in sat result");
    SatIncSolver_destroy_group(s, g);
    return sat;
  };
  int count = 0;
  TraceIter step = Trace_first_iter(trace);
  // The permanent group is still empty here, so the first state is tested against the initial
  // condition and the invariant alone, even when it has no successor.
  if (!holds(Be_And(m, S(step), Be_And(m, fsm->init, fsm->invar)))) {
    std::fputs("Error: starting state is not initial state\n", err);
    count = -1;
  } else {
    // The machine's part is the same for all transitions and is therefore added once, with the
    // invariant on both the current and the next side. Each later call of holds brings just the
    // values of two neighbouring steps.
    Bmc_Utils_add_be_into_group(
        s, perm, Be_And(m, fsm->invar, Be_And(m, fsm->trans, BeEnc_shift_curr_to_next(enc, fsm->invar))), enc);
    for (TraceIter next = Trace_iter_get_next(step); !TraceIter_is_end(next); step = next, next = Trace_iter_get_next(next)) {
      if (TraceExecutor_get_verbosity(this) > 0) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      // A step carries the inputs that led into its state, so the inputs come from next, not from
      // step. They stay on the current side of the transition, while the state of next is shifted
      // to the next side. For states s0, s1, s2 the loop asks (s0, s1) with the inputs of s1, then
      // (s1, s2) with those of s2.
      be_ptr f = Be_And(m, S(step), Be_And(m, C(next), Be_And(m, I(next), BeEnc_shift_curr_to_next(enc, S(next)))));
      if (!holds(f)) {
        if (TraceExecutor_get_verbosity(this) > 0) std::fputs("failed!\n", out);
        break;
      }
      if (TraceExecutor_get_verbosity(this) > 0) std::fputs("ok\n", out);
      ++count;
    }
    if (count == 0) std::fputs("Warning: trace has no transitions.\n", err);
  }
  solver.reset();
  if (n_steps != nullptr) *n_steps = count;
  // A failed transition leaves the count short and a failed start leaves it at -1, so equality
  // means that all transitions held. The loopbacks are checked after that, as they are no part of
  // the solved formulas.
  if (count == static_cast<int>(Trace_get_length(trace))) {
    if (!complete_trace_executor_check_loopbacks(this, trace)) return false;
    std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), count);
    return true;
  }
  std::fputs("Trace execution failed!\n", out);
  return false;
}

SATPartialTraceExecutor::SATPartialTraceExecutor(BeFsm* f, BeEnc* e, BddEnc* b, bool r)
    : PartialTraceExecutor(e->environment()), fsm(f), enc(e), bdd_enc(b), restart(r) {}

SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc, bool restart) {
  return new SATPartialTraceExecutor(fsm, enc, bdd_enc, restart);
}

void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self) { delete self; }

Trace_ptr SATPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  VamorEnv* env = environment();
  FILE* out = TraceExecutor_get_output_stream(this);
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  const bool verbose = TraceExecutor_get_verbosity(this) > 0;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  BmcIncSolver solver = bmc_create_inc_solver(env);
  if (!solver) {
    if (n_steps != nullptr) *n_steps = -1;
    return nullptr;
  }
  SatIncSolver* s = solver.get();
  auto S = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x016); };
  auto I = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x028); };
  auto C = [&](TraceIter st) { return TraceUtils_step_to_be(enc, bdd_enc, trace, st, 0x7C0); };
  const char* unexpected = "sat_partial_trace_executor_execute: Unexpected value in sat result";
  // With restart the constraints must be droppable and go into a group of their own. Without it
  // they pile up to the end of the trace, so the permanent group will do.
  SatGroup group = restart ? SatIncSolver_create_group(s) : SatSolver_get_permanent_group(s);
  Trace_ptr result = nullptr;
  /* the run of the last j transitions, appended to the result */
  auto take_piece = [&](int j) {
    // The values are read from the solver's latest satisfying answer, so this has to run before
    // the group is destroyed. The first piece alone gets a description, because it becomes the
    // result the others are joined to.
    Trace_ptr piece = Bmc_Utils_generate_cntexample_from_solver(enc, s, nullptr, j, result == nullptr ? "BMC Execution" : nullptr,
                                                                language);
    if (result == nullptr)
      result = piece;
    else
      Trace_concat(result, &piece);
  };
  int count = 0, j = 0;
  TraceIter step = Trace_first_iter(trace);
  // The first state is placed at time 0 with the initial condition. Values the trace leaves open
  // are for the solver to choose.
  Bmc_Utils_add_be_into_group(s, group, Be_And(m, BeEnc_untimed_expr_to_timed(enc, S(step), 0), Bmc_Model_GetInit0(fsm)),
                              enc);
  bool ok = bmc_solve(env, s, unexpected);
  if (!ok) {
    StreamMgr_print_error(streams, "Error: starting state is not initial state\n");
    count = -1;
  } else {
    be_ptr t = Be_And(m, fsm->invar, Be_And(m, fsm->trans, BeEnc_shift_curr_to_next(enc, fsm->invar)));
    for (TraceIter next = Trace_iter_get_next(step); !TraceIter_is_end(next); next = Trace_iter_get_next(next)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      be_ptr f = Be_And(m, t, Be_And(m, Be_And(m, I(next), C(next)), BeEnc_shift_curr_to_next(enc, S(next))));
      // The shift to time j makes the formula link time j to time j + 1. Earlier transitions stay
      // in the group, so the solver may revise its choices for them to make the new one fit.
      Bmc_Utils_add_be_into_group(s, group, BeEnc_untimed_expr_to_timed(enc, f, j), enc);
      if (!bmc_solve(env, s, unexpected)) {
        if (verbose) std::fputs("failed!\n", out);
        ok = false;
        break;
      }
      if (verbose) std::fputs("ok\n", out);
      ++count;
      // The count covers the whole trace, j just the stretch since the last restart. With five
      // transitions and a complete state after the third, a piece of 3 is taken, j goes back to 0,
      // and a piece of 2 follows at the end, while the count reaches 5.
      ++j;
      if (restart && partial_trace_executor_is_complete_state(trace, next)) {
        if (verbose) std::fputs("-- complete state found, performing restart.\n", out);
        // The piece must be taken first, since the next line drops the constraints its model
        // satisfies.
        take_piece(j);
        SatIncSolver_destroy_group(s, group);
        group = SatIncSolver_create_group(s);
        // The complete state becomes time 0 of a new stretch. The initial condition is left out,
        // as this state lies in the middle of a run, and its invariant was already solved with the
        // transition leading into it.
        Bmc_Utils_add_be_into_group(s, group, BeEnc_untimed_expr_to_timed(enc, S(next), 0), enc);
        j = 0;
      }
    }
    if (count == 0) StreamMgr_print_error(streams, "Warning: trace has no transitions.\n");
    if (ok && !restart) {
      take_piece(count);
      Trace_set_type(result, TRACE_TYPE_EXECUTION);
    } else if (ok && j > 0) {
      take_piece(j);
    }
  }
  solver.reset();
  if (n_steps != nullptr) *n_steps = count;
  if (ok && result != nullptr && count == static_cast<int>(Trace_get_length(trace)) &&
      partial_trace_executor_check_loopbacks(this, trace, result)) {
    std::fputs("-- Trace was successfully completed.\n", out);
    return result;
  }
  // Pieces completed before a failing step are given up, as is a run whose loopbacks don't hold.
  // The caller then has the step count to tell how far the trace went.
  if (result != nullptr) Trace_destroy(result);
  std::fputs("-- Trace could not be completed.\n", out);
  return nullptr;
}
