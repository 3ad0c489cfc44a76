// SAT simulation. The current simulation trace is kept in the environment
// and extended in place; every solver lives for one call. Step-wise
// simulation adds the transition relation once and only the state to start
// from in a group of its own per step; the interactive choice enumerates
// candidate states by blocking each one found.
#include "core/bmc/bmcSimulate.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTrace.h"
#include "core/bmc/bmcTraceExec.h"
#include "core/bmc/bmcUtils.h"
#include "core/cinit/opt.h"
#include "core/sat/sat.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Builds SAT problems over the BE state machine and turns satisfying models into states appended
// to one current trace, held in the environment under three keys. A first state has to be picked
// before either way of extending, because both fix the trace's last state at time 0 and solve for
// what follows. The one-shot way unrolls k steps into a single problem, while the step-wise way
// solves the same two-state problem again for each step. Interactive mode routes both the first
// pick and each step through one routine that enumerates distinct states and asks the user. The
// feasibility check reuses the two-state problem but leaves the trace as it is.
const int kStateMask = TRACE_ITER_F_VARS | TRACE_ITER_S_VARS;

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
TraceMgr_ptr trace_mgr(VamorEnv* env) { return TraceMgr_from_env(env); }

NodeList_ptr symbols_of_model(VamorEnv* env) {
  if (!VamorEnv_has_value(env, ENV_BOOL_FSM)) return nullptr;
  return SexpFsm_get_symbols_list(static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM)));
}

/* Random mode: the solver decides with random polarity from a seed drawn
   from a generator seeded with the process identifier. */
void set_random_mode(SatSolver_ptr s) {
  // The seed depends on the process identifier alone, so repeated calls within one process pass
  // the same value. The +1 keeps the result above zero: a remainder of 0 gives 0.000001 and 999999
  // gives 1.0.
  std::mt19937 gen(static_cast<unsigned>(getpid()));
  SatSolver_set_random_mode(s, static_cast<double>(gen() % 1000000 + 1) / 1000000.0);
}

// Interactive mode leaves the solver's settings alone; the caller handles it after solving. A
// caller that has no interactive path passes false for interactive_ok and the mode then ends in an
// internal error.
void check_mode(VamorEnv* env, SatSolver_ptr s, int mode, const char* function, bool interactive_ok) {
  if (mode == BMC_SIM_RANDOM) set_random_mode(s);
  else if (mode == BMC_SIM_INTERACTIVE && !interactive_ok)
    ErrorMgr_internal_error(errmgr(env), "%s: Interactive mode not supported yet", function);
  else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(errmgr(env), "%s: Invalid mode given", function);
}

/* The outcome of a solve that may only be satisfiable or unsatisfiable. */
bool solved(VamorEnv* env, SatOutcome r, const char* unexpected) {
  if (r == SAT_OUTCOME_SATISFIABLE) return true;
  if (r == SAT_OUTCOME_UNSATISFIABLE) return false;
  // No value is returned after this call, so it must not come back to here.
  bmc_solver_failure(env, r, unexpected);
}

void print_trace(VamorEnv* env, bool changes_only) {
  TraceMgr_execute_plugin(trace_mgr(env), nullptr, changes_only ? 0 : 1, Bmc_Simulate_get_current_trace_index(env));
}

// The result is untimed, so callers place it at time 0 themselves. The mask leaves the input
// variables out: only the state is fixed, not the inputs that led to it.
be_ptr last_state(BeEnc* enc, BddEnc* bdd_enc, Trace_ptr trace) {
  return TraceUtils_step_to_be(enc, bdd_enc, trace, Trace_last_iter(trace), kStateMask);
}

// User CPU time of the whole process, not elapsed time, so waiting for the user's answer in
// interactive mode hardly counts. For example, 2 s and 500000 us give 2.5.
double user_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

/* Registers the trace as the new current simulation trace. */
int make_current(VamorEnv* env, Trace_ptr trace) {
  // Registration comes first because it yields the index that both the trace manager and the
  // environment entries need.
  const int index = TraceMgr_register_trace(trace_mgr(env), trace);
  TraceMgr_set_current_trace_number(trace_mgr(env), index);
  Bmc_Simulate_set_current_trace(env, trace, index);
  return index;
}

}  // namespace

void Bmc_Simulate_set_current_trace(VamorEnv* env, Trace_ptr trace, int index) {
  // The flag records whether there is a trace, so the getter can answer null without reading the
  // stored pointer.
  VamorEnv_set_flag(env, "ebmcht", trace != nullptr);
  VamorEnv_set_value(env, "ebmcsimtr", trace);
  // The index is shifted by 2 before it is stored as a pointer: -1 becomes 1 and 0 becomes 2, so
  // neither is stored as a null pointer. The getter subtracts the same 2, and the two must change
  // together.
  VamorEnv_set_value(env, "ebmcsimtridx", PTR_FROM_INT(index + 2));
}

Trace_ptr Bmc_Simulate_get_current_trace(VamorEnv* env) {
  if (!VamorEnv_get_flag(env, "ebmcht")) return nullptr;
  return static_cast<Trace_ptr>(VamorEnv_get_value(env, "ebmcsimtr"));
}

int Bmc_Simulate_get_current_trace_index(VamorEnv* env) {
  // Before the first call of the setter there is no entry at all, which reads the same as a reset
  // trace: -1.
  if (!VamorEnv_has_value(env, "ebmcsimtridx")) return -1;
  return static_cast<int>(PTR_TO_INT(VamorEnv_get_value(env, "ebmcsimtridx"))) - 2;
}

int Bmc_pick_state_from_constr(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, int mode,
                               bool display_all) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  BmcSolver s(Sat_create_solver(env, bmc_solver_name(env)));
  if (!s)
    ErrorMgr_internal_error(errmgr(env), "Non-incremental sat solver '%s' is not available.",
                            bmc_solver_name(env));
  check_mode(env, s.get(), mode, "Bmc_pick_state_from_constr", true);
  be_ptr problem = Be_And(m, Be_And(m, fsm->init, Be_And(m, fsm->invar, constraint)), constraint);
  // The whole problem lives at time 0 and stays in the permanent group. That suits this solver,
  // which is destroyed on return, and it lets the interactive choice add its blocking formulas to
  // the same group.
  Bmc_Utils_add_be_into_permanent_group(s.get(), BeEnc_untimed_expr_to_timed(enc, problem, 0), enc);
  if (!solved(env, SatSolver_solve_all_groups(s.get()), "Bmc_pick_state_from_constr: Unexpected value in sat result")) {
    // An earlier simulation trace stops being current here, so a later extension cannot carry on
    // from it after a failed pick.
    Bmc_Simulate_set_current_trace(env, nullptr, -1);
    return -1;
  }
  NodeList_ptr symbols = symbols_of_model(env);
  Trace_ptr trace = mode == BMC_SIM_INTERACTIVE
                        ? bmc_simulate_choose_state(s.get(), enc, bdd_enc, symbols, false, display_all)
                        : Bmc_Utils_generate_cntexample(enc, symbols, "BMC Simulation", TRACE_TYPE_SIMULATION,
                                                        SatSolver_get_model(s.get()), 0);
  return make_current(env, trace);
}

int Bmc_Simulate_pick_state(VamorEnv* env, const TraceLabel* label, be_ptr constraint, int mode, bool display_all,
                            bool print) {
  int index;
  // With a label the constraint, the mode and display_all play no part and no solver is created.
  // The labelled trace itself stays unchanged, since the simulation goes on in a copy that is
  // given its own description and type.
  if (label != nullptr) {
    TraceMgr_ptr mgr = trace_mgr(env);
    Trace_ptr from = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(*label));
    Trace_ptr copy = Trace_copy(from, TraceMgr_get_iterator_from_label(mgr, *label), false);
    Trace_set_desc(copy, "BMC Simulation");
    Trace_set_type(copy, TRACE_TYPE_SIMULATION);
    index = make_current(env, copy);
  } else {
    BeFsm* fsm = bmc_be_fsm(env);
    BddEnc* bdd = bmc_bdd_encoder(env);
    // Without a constraint the problem is conjoined with truth, which leaves INIT and INVAR alone
    // to decide the state.
    be_ptr c = constraint != nullptr ? constraint : Be_Truth(BeEnc_get_be_manager(fsm->encoder));
    index = Bmc_pick_state_from_constr(env, fsm, bdd, c, mode, display_all);
  }
  if (index == -1) {
    StreamMgr_print_error(streams(env), constraint != nullptr
                                            ? "No trace: constraint and initial state are inconsistent\n"
                                            : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (print) TraceMgr_execute_plugin(trace_mgr(env), nullptr, -1, -1);
  return 0;
}

// A current trace must exist, as its last state is read without a check. Reaching a deadlock is a
// normal answer: the message is printed, the trace stays as it was and the result is still 0.
int Bmc_Simulate(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, bool simple, int k, bool print,
                 bool changes_only, int mode) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  bmc_log(env, 0, "Simulation of length %d (no loopback)\n", k);
  BmcSolver s = bmc_create_solver(env);
  if (!s) return 1;
  check_mode(env, s.get(), mode, "Bmc_Simulate", false);
  Trace_ptr trace = Bmc_Simulate_get_current_trace(env);
  // The path formula without INIT is used because the start is the last state of the trace, which
  // need not be an initial one. That state is pinned at time 0 and the k new ones follow it.
  be_ptr problem = Be_And(m, BeEnc_untimed_expr_to_timed(enc, last_state(enc, bdd_enc, trace), 0),
                          Bmc_Model_GetPathNoInit(fsm, k));
  if (!Be_IsTrue(m, constraint) && k >= 0) {
    // Shifting a current-state constraint to the next state makes its copy at time t speak about
    // state t + 1. The state the trace already ends in is therefore not tested against it.
    be_ptr c = simple ? BeEnc_shift_curr_to_next(enc, constraint) : constraint;
    for (int t = 0; t <= k; ++t) problem = Be_And(m, problem, BeEnc_untimed_expr_to_timed(enc, c, t));
  }
  // The clauses are added first and the formula is then asserted with polarity 1, both in the
  // permanent group. The CNF object has to outlive both calls and is destroyed when the function
  // returns.
  BmcCnf cnf(Be_ConvertToCnf(m, Bmc_Utils_apply_problem_inlining(m, problem), 1));
  SatSolver_add(s.get(), cnf.get(), SatSolver_get_permanent_group(s.get()));
  SatSolver_set_polarity(s.get(), cnf.get(), 1, SatSolver_get_permanent_group(s.get()));
  if (solved(env, SatSolver_solve_all_groups(s.get()), " Bmc_Simulate: Unexpected value in sat result")) {
    Trace_ptr more =
        Bmc_Utils_generate_cntexample(enc, symbols_of_model(env), nullptr, TRACE_TYPE_UNSPECIFIED,
                                      SatSolver_get_model(s.get()), k);
    Trace_concat(trace, &more);
    if (print) print_trace(env, changes_only);
  } else {
    StreamMgr_print_output(streams(env), "The model deadlocks before requested length %d!\n", k);
  }
  return 0;
}

int Bmc_StepWiseSimulation(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, TraceMgr_ptr, int steps, be_ptr constraint,
                           bool simple, bool print, bool changes_only, int mode, bool display_all) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  Trace_ptr trace = Bmc_Simulate_get_current_trace(env);
  // The clock starts before the solver is created, so the time logged for the first step includes
  // loading the transition relation.
  double clock = user_seconds();
  if (steps < 1) return -1;
  BmcIncSolver s = bmc_create_inc_solver(env);
  if (!s) return -1;
  SatSolver* solver = s.get();
  check_mode(env, solver, mode, "Bmc_StepWiseSimulation", true);
  const SatGroup perm = SatSolver_get_permanent_group(solver);
  be_ptr c = simple ? BeEnc_shift_curr_to_next(enc, constraint) : constraint;
  // One transition between times 0 and 1, with INVAR on both ends, serves every step. It is loaded
  // once; after each step the new last state is placed at time 0 again, so the problem does not
  // grow with the number of steps.
  be_ptr base = Be_And(m, Be_And(m, fsm->invar, BeEnc_shift_curr_to_next(enc, fsm->invar)), Be_And(m, fsm->trans, c));
  Bmc_Utils_add_be_into_group(solver, perm, BeEnc_untimed_expr_to_timed(enc, base, 0), enc);
  int step = 1;
  bool ok = false;
  for (;; ++step) {
    bmc_log(env, 1, "Performing simulation step %d ...", step);
    const SatGroup g = SatIncSolver_create_group(s.get());
    Bmc_Utils_add_be_into_group(solver, g, BeEnc_untimed_expr_to_timed(enc, last_state(enc, bdd_enc, trace), 0), enc);
    const SatOutcome r = SatSolver_solve_all_groups(solver);
    ok = r == SAT_OUTCOME_SATISFIABLE;
    if (ok) {
      if (mode == BMC_SIM_INTERACTIVE) {
        // The choice reads the model of the solve just done and may solve again, so it has to run
        // while group g still fixes the starting state.
        Trace_ptr chosen = bmc_simulate_choose_state(solver, enc, bdd_enc, Trace_get_symbols(trace), true, display_all);
        Trace_concat(trace, &chosen);
      } else {
        Bmc_Utils_fill_next_step(trace, enc, SatSolver_get_model(solver));
      }
    } else if (r == SAT_OUTCOME_UNSATISFIABLE) {
      // The messages and the timing log count from 0 while the result counts from 1: a deadlock on
      // the third step reports iteration 2 and returns 3.
      StreamMgr_print_error(streams(env), "The model reached a deadlock state: iteration %d.\n", step - 1);
      if (!Be_IsTrue(m, constraint))
        StreamMgr_print_error(streams(env), "This might be due to the constraints that are too strong.\n");
    } else {
      StreamMgr_print_error(streams(env), "At iteration %d, the solver returned an unexpected value: %d\n", step - 1,
                            static_cast<int>(r));
    }
    // Removing the group releases the old starting state. If it stayed, the next step would fix a
    // second state at time 0, and two different states there make the problem unsatisfiable.
    SatIncSolver_destroy_group(s.get(), g);
    bmc_log(env, 1, "... done\n");
    const double now = user_seconds();
    bmc_log(env, 0, " -- simulation of step %d has finished in %2.1f seconds\n", step - 1, now - clock);
    clock = now;
    if (step == steps || !ok) break;
  }
  s.reset();
  // Printing happens only after all the steps succeeded. A run that stopped early keeps the states
  // it had already added to the trace but prints none of them.
  if (step == steps && ok && print) print_trace(env, changes_only);
  return step;
}

Olist_ptr Bmc_simulate_check_feasible_constraints(VamorEnv* env, BeFsm* fsm, BddEnc*, Olist_ptr constraints,
                                                  be_ptr from_state) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  BmcIncSolver s(Sat_create_inc_solver(env, bmc_solver_name(env)));
  if (!s)
    ErrorMgr_internal_error(errmgr(env), "Incremental sat solver '%s' is not available.\n",
                            bmc_solver_name(env));
  SatSolver* solver = s.get();
  be_ptr from = from_state != nullptr ? from_state : fsm->init;
  // The starting state and one transition are shared by all the constraints and stay permanent. If
  // that part is already unsatisfiable, as in a deadlock state, each constraint is answered 0.
  be_ptr base = Be_And(m, Be_And(m, from, fsm->invar), Be_And(m, fsm->trans, BeEnc_shift_curr_to_next(enc, fsm->invar)));
  Bmc_Utils_add_be_into_group(solver, SatSolver_get_permanent_group(solver), BeEnc_untimed_expr_to_timed(enc, base, 0),
                              enc);
  Olist_ptr answers = Olist_create();
  for (OLIST_FOREACH(constraints, it)) {
    // Each constraint gets its own group, removed after its solve, so the answers are independent:
    // two constraints that exclude each other can both be answered 1.
    const SatGroup g = SatIncSolver_create_group(s.get());
    Bmc_Utils_add_be_into_group(solver, g, BeEnc_untimed_expr_to_timed(enc, static_cast<be_ptr>(OlistIter_element(it)), 0),
                                enc);
    const SatOutcome r = SatSolver_solve_all_groups(solver);
    if (r != SAT_OUTCOME_SATISFIABLE && r != SAT_OUTCOME_UNSATISFIABLE)
      Utils_reached_invalid_code("core/bmc/bmcSimulate", __LINE__, "Bmc_simulate_check_feasible_constraints");
    Olist_append(answers, PTR_FROM_INT(r == SAT_OUTCOME_SATISFIABLE ? 1 : 0));
    SatIncSolver_destroy_group(s.get(), g);
  }
  return answers;
}

// The lists bes and exprs are filled in parallel and must be equally long on entry, because the
// table walks exprs in step with the answers. On a parse error the entries added so far remain in
// them, and the texts not yet read remain in texts.
int Bmc_Simulate_check_feasible_constraints_print(VamorEnv* env, Olist_ptr texts, Olist_ptr bes, Olist_ptr exprs,
                                                  bool table) {
  BeFsm* fsm = bmc_be_fsm(env);
  BddEnc* bdd = bmc_bdd_encoder(env);
  while (!Olist_is_empty(texts)) {
    char* text = static_cast<char*>(Olist_delete_first(texts));
    be_ptr be = nullptr;
    node_ptr expr = nullptr;
    // The parser may raise an error, and the protection turns that into false. The text is freed
    // on both ways out, but only after the error message that prints it.
    const bool ok = ErrorMgr_protect(errmgr(env), [&] { be = Bmc_Utils_next_str_to_be(fsm->encoder, bdd, text, &expr); });
    if (!ok) {
      StreamMgr_print_error(streams(env), "In constraint: %s\n", text);
      StreamMgr_print_error(streams(env), "Parsing error: expected a next expression.\n");
      std::free(text);
      return 1;
    }
    std::free(text);
    Olist_append(bes, be);
    Olist_append(exprs, expr);
  }
  be_ptr from = last_state(fsm->encoder, bdd, Bmc_Simulate_get_current_trace(env));
  Olist_ptr answers = Bmc_simulate_check_feasible_constraints(env, fsm, bdd, bes, from);
  StreamMgr* sm = streams(env);
  MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  if (table && !Olist_is_empty(answers)) StreamMgr_print_output(sm, "#num\ttruth\tconstraint\n");
  OlistIter e = Olist_first_iter(exprs);
  int i = 0;
  for (OLIST_FOREACH(answers, it)) {
    const int truth = static_cast<int>(PTR_TO_INT(OlistIter_element(it)));
    if (table) {
      StreamMgr_print_output(sm, "%d\t%d\t", i, truth);
      StreamMgr_nprint_output(sm, printer, "%N", static_cast<node_ptr>(OlistIter_element(e)));
      StreamMgr_print_output(sm, "\n");
    } else {
      // Without the table the answers run together on one line, so three constraints of which the
      // second fails print 101.
      StreamMgr_print_output(sm, "%d", truth);
    }
    e = OlistIter_next(e);
    ++i;
  }
  StreamMgr_print_output(sm, "\n");
  Olist_destroy(answers);
  return 0;
}

// There must be at least one candidate. The numbers printed are positions in the vector, and the
// result indexes the same vector.
int Bmc_Simulate_show_and_choose_state(VamorEnv* env, const std::vector<Trace_ptr>& candidates, bool next_state,
                                bool display_all) {
  StreamMgr* sm = streams(env);
  MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  auto relevant = [&](Trace_ptr t) { return next_state ? Trace_last_iter(t) : Trace_first_iter(t); };
  StreamMgr_print_output(sm, "\n***************  AVAILABLE STATES  *************\n");
  // This map holds the value last printed for each symbol and is shared by all candidates, inputs
  // included. If x is 1, 1, 2, 1 in four candidates, it is printed for the first, third and
  // fourth.
  std::map<node_ptr, node_ptr> shown;
  auto assignments = [&](Trace_ptr t, TraceIter step, int mask) {
    node_ptr symbol, value;
    TRACE_STEP_FOREACH(t, step, static_cast<TraceIteratorType>(mask), it, symbol, value) {
      if (!display_all) {
        auto at = shown.find(symbol);
        if (at != shown.end() && at->second == value) continue;
        shown[symbol] = value;
      }
      StreamMgr_nprint_output(sm, printer, "   %N = %N\n", symbol, value);
    }
  };
  for (size_t i = 0; i < candidates.size(); ++i) {
    Trace_ptr t = candidates[i];
    StreamMgr_print_output(sm, "\n================= State =================\n%d) -------------------------\n",
                           static_cast<int>(i));
    assignments(t, relevant(t), kStateMask);
    if (next_state && NodeList_get_length(Trace_get_i_vars(t)) > 0) {
      StreamMgr_print_output(sm, "\nThis state is reachable through:\n");
      assignments(t, relevant(t), TRACE_ITER_I_VARS);
    }
    StreamMgr_print_output(sm, "\n");
  }
  const int last = static_cast<int>(candidates.size()) - 1;
  FILE* in = StreamMgr_get_input_stream(sm);
  int choice = 0;
  if (last == 0) {
    StreamMgr_print_output(sm, "\nThere's only one available state. Press Return to Proceed.");
    for (int ch = std::fgetc(in); ch != EOF && ch != '\n'; ch = std::fgetc(in)) {
    }
  } else {
    StreamMgr_print_output(sm, "\nChoose a state from the above (0-%d): ", last);
    char line[8];
    // An answer counts only if the digits run up to the end of the line and lie in 0 to last. With
    // last = 3, "2" is taken, while an empty line, "2 x" and "7" bring the prompt back. The end of
    // the input leaves choice at 0.
    while (std::fgets(line, sizeof line, in) != nullptr) {
      char* end = nullptr;
      const long n = std::strtol(line, &end, 10);
      const bool rest_blank = end != line && (*end == '\0' || *end == '\n');
      if (rest_blank && n >= 0 && n <= last) {
        choice = static_cast<int>(n);
        break;
      }
      /* drop the rest of a long line */
      if (std::strchr(line, '\n') == nullptr)
        for (int ch = std::fgetc(in); ch != EOF && ch != '\n'; ch = std::fgetc(in)) {
        }
      StreamMgr_print_output(sm, "Choose a state from the above (0-%d): ", last);
    }
  }
  StreamMgr_print_output(sm, "\nChosen state is: %d\n", choice);
  return choice;
}

// The solver must have just answered satisfiable, since the first candidate is read from its model
// before any new solve. The chosen trace goes to the caller and the others are destroyed here.
Trace_ptr bmc_simulate_choose_state(SatSolver_ptr solver, BeEnc* enc, BddEnc* bdd_enc, NodeList_ptr symbols,
                                    bool next_state, bool display_all) {
  VamorEnv* env = enc->environment();
  const int wanted = get_shown_states(bmc_opts(env));
  const int bound = next_state ? 1 : 0;
  auto candidate = [&]() {
    Trace_ptr t = Trace_create(BaseEnc_get_symb_table(enc), "BMC Simulation", TRACE_TYPE_SIMULATION, symbols, true);
    Bmc_Utils_fill_cntexample(enc, SatSolver_get_model(solver), bound, t);
    return t;
  };
  auto relevant = [&](Trace_ptr t) { return next_state ? Trace_last_iter(t) : Trace_first_iter(t); };
  std::vector<Trace_ptr> candidates{candidate()};
  std::vector<SatGroup> groups;
  auto* inc = dynamic_cast<SatIncSolver*>(solver);
  while (static_cast<int>(candidates.size()) < wanted) {
    Trace_ptr last = candidates.back();
    // Only state variables are blocked, so the candidates differ in their states; a second set of
    // inputs leading to a state already found is not offered. With three wanted and two possible
    // states, the second blocking makes the problem unsatisfiable and the loop ends with two.
    be_ptr block = Be_Not(BeEnc_get_be_manager(enc), TraceUtils_step_to_be(enc, bdd_enc, last, relevant(last), kStateMask));
    block = BeEnc_untimed_expr_to_timed(enc, block, bound);
    if (next_state && inc != nullptr) {
      groups.push_back(SatIncSolver_create_group(inc));
      Bmc_Utils_add_be_into_group(solver, groups.back(), block, enc);
    } else {
      Bmc_Utils_add_be_into_permanent_group(solver, block, enc);
    }
    if (!solved(env, SatSolver_solve_all_groups(solver), " Bmc_Simulate: Unexpected value in sat result")) break;
    candidates.push_back(candidate());
  }
  const int last = static_cast<int>(candidates.size()) - 1;
  const int choice = Bmc_Simulate_show_and_choose_state(env, candidates, next_state, display_all);
  for (int i = 0; i <= last; ++i)
    if (i != choice) Trace_destroy(candidates[static_cast<size_t>(i)]);
  // The step-wise solver is used again for the next step, where a state blocked now may be a
  // proper successor, so the blocking formulas must go. The list is empty when they went into the
  // permanent group.
  for (SatGroup g : groups) SatIncSolver_destroy_group(inc, g);
  return candidates[static_cast<size_t>(choice)];
}
