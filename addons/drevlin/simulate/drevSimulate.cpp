// Simulation over SMT. Every operation asserts into a private encoder made
// from the one it is given, so the given encoder's other users keep what
// they asserted there; the traces it builds are over the machine's symbols.
#include "addons/drevlin/simulate/drevSimulate.h"

#include <string>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/exec/drevExecUtils.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/bmc/bmcSimulate.h"
#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/psl/pslNode.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Passed to the unreachable and internal error reports as the source name.
const char* const kSource = "addons/drevlin/simulate/drevSimulate";
const char* const kStateKey = "drev_simulate_state";

// One instance exists per environment, stored under kStateKey. layer and layer_enc are set by
// prepare_constraint and cleared together by drev_simulate_remove_layer.
struct SimulateState {
  Trace_ptr current = nullptr;        /* registered in the trace manager: not owned */
  SexpFsm* constraint_fsm = nullptr;  /* owned */
  SymbLayer* layer = nullptr;
  DrevEnc_ptr layer_enc = nullptr;    /* the SMT encoder the layer was committed to */
  int simulate_layers = 0;  /* layers made by drev_simulate so far */
  int unrolled_layers = 0;  /* ... and by drev_simulate_unrolled */
};

// Gets the environment's state and creates an empty one on first use, so callers never see null.
// For the same reason, calling it after the key has been removed would bring a new state to life.
SimulateState* state_of(VamorEnv* env) {
  auto* s = static_cast<SimulateState*>(VamorEnv_get_value(env, kStateKey));
  if (s == nullptr) {
    s = new SimulateState();
    VamorEnv_set_value(env, kStateKey, s);
  }
  return s;
}

// The cast is unchecked: T must be the type stored under the key. The result can be null, which
// drev_simulate_remove_layer allows for with the BDD encoder.
template <typename T>
T* env_value(VamorEnv* env, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(env, key));
}
ExprMgr* expr_mgr(VamorEnv* env) { return env_value<ExprMgr>(env, ENV_EXPR_MANAGER); }
StreamMgr* streams(VamorEnv* env) { return env_value<StreamMgr>(env, ENV_STREAM_MANAGER); }
OptsHandler* opts(VamorEnv* env) { return env_value<OptsHandler>(env, ENV_OPTS_HANDLER); }
// A machine section that is absent comes as null. TRUE stands in for it because it changes nothing
// in the conjunctions built here.
node_ptr or_true(VamorEnv* env, node_ptr e) { return e != nullptr ? e : ExprMgr_true(expr_mgr(env)); }

/* The assignments of the frozen and state variables of a step. */
node_ptr state_of_step(Trace_ptr trace, TraceIter step) { return drev_exec_step(trace, step, TRACE_ITER_SF_VARS); }

/* Prepares the constraint property: a fresh layer named from the counter,
   the tableau machine in it replacing the previous one, the layer committed
   to the Boolean, BDD and SMT encoders. The tableau's INIT, or TRUE. */
node_ptr prepare_constraint(VamorEnv* env, DrevEnc_ptr E, Prop_ptr prop, int* counter) {
  SimulateState* s = state_of(env);
  if (prop == nullptr) return ExprMgr_true(expr_mgr(env));
  // The old layer must go before the new one is created. The two counters run separately, so
  // drev_simulate and drev_simulate_unrolled can both arrive at "DrevSimLayer_1", and the name has
  // to be free by then.
  drev_simulate_remove_layer(env, E);
  SymbTable* st = BaseEnc_get_symb_table(E);
  const std::string name = "DrevSimLayer_" + std::to_string(++*counter);
  s->layer = SymbTable_create_layer(st, name.c_str(), INSERT_LOW);
  // This may declare an end marker variable in the layer, so it comes before the commits below.
  // The property it returns is only needed until the machine is built and is destroyed here.
  Prop_ptr tableau_prop = drev_simulate_constraint_property(prop, s->layer);
  if (s->constraint_fsm != nullptr) SexpFsm_destroy(s->constraint_fsm);
  s->constraint_fsm = drev_simulate_build_tableau_fsm(tableau_prop, st, s->layer);
  Prop_destroy(tableau_prop);
  BddEnc* bdd = DrevEnc_get_bdd_encoding(E);
  // The commits go from the Boolean encoder up to the BDD and SMT encoders;
  // drev_simulate_remove_layer undoes them in the opposite direction.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), name.c_str());
  BaseEnc_commit_layer(bdd, name.c_str());
  BaseEnc_commit_layer(DrevEnc_as_base_enc(E), name.c_str());
  s->layer_enc = E;
  return or_true(env, SexpFsm_get_init(s->constraint_fsm));
}

/* The constraint flattened, and moved to the successor state when it binds
   the successor. */
node_ptr prepare_state_constraint(DrevEnc_ptr E, node_ptr constraint, bool is_next) {
  VamorEnv* env = E->environment();
  if (constraint == nullptr) return ExprMgr_true(expr_mgr(env));
  // Flattening comes before the shift, so that the shift looks up full variable names in the
  // symbol table.
  node_ptr c = Compile_FlattenExpr(BaseEnc_get_symb_table(E), constraint, nullptr);
  return is_next ? drev_simulate_shift_state_to_next(E, c) : c;
}

// Guards both extension functions, which read the last step of the current trace without a null
// check of their own.
bool has_current_trace(VamorEnv* env) {
  if (state_of(env)->current != nullptr) return true;
  StreamMgr_print_error(streams(env), "No current trace: a state must be picked first.\n");
  return false;
}

void append_to_current(VamorEnv* env, Trace_ptr piece) { Trace_concat(state_of(env)->current, &piece); }

}  // namespace

/* ------------------------------------------------------------- module state */

void drev_simulate_init(VamorEnv* env) { state_of(env); }

// Reads the value directly instead of through state_of, so that quitting an environment without a
// state does not create one. A second call therefore does nothing.
void drev_simulate_quit(VamorEnv* env) {
  auto* s = static_cast<SimulateState*>(VamorEnv_get_value(env, kStateKey));
  if (s == nullptr) return;
  s->current = nullptr;
  if (s->constraint_fsm != nullptr) SexpFsm_destroy(s->constraint_fsm);
  s->constraint_fsm = nullptr;
  // Must run while the state is still registered: the removal finds the layer through state_of,
  // which would otherwise make a new, empty state and leave the layer in place.
  drev_simulate_remove_layer(env, DrevEnc_get_global_encoding(env));
  VamorEnv_remove_value(env, kStateKey);
  delete s;
}

void drev_simulate_set_current_trace(VamorEnv* env, Trace_ptr trace) { state_of(env)->current = trace; }

Trace_ptr drev_simulate_get_current_trace(VamorEnv* env) { return state_of(env)->current; }

// Does nothing when no layer is recorded, so it can be called repeatedly. With a null E it falls
// back to the encoder the layer was committed to, and without that to the environment's BDD
// encoder.
void drev_simulate_remove_layer(VamorEnv* env, DrevEnc_ptr E) {
  SimulateState* s = state_of(env);
  if (s->layer == nullptr) return;
  // The name is copied because it is still needed for the symbol table lookup after the encoders
  // have dropped the layer.
  const std::string name = SymbLayer_get_name(s->layer);
  if (E == nullptr) E = s->layer_enc;
  BddEnc* bdd = E != nullptr ? DrevEnc_get_bdd_encoding(E) : env_value<BddEnc>(env, ENV_BDD_ENCODER);
  // The order is SMT encoders, then BDD, then Boolean, so that an encoder lets go of the layer
  // before the ones it builds on. The first entry is filled only when the layer was committed to
  // an encoder other than E.
  BaseEnc* encoders[] = {s->layer_enc != nullptr && s->layer_enc != E ? DrevEnc_as_base_enc(s->layer_enc) : nullptr,
                         E != nullptr ? DrevEnc_as_base_enc(E) : nullptr, bdd,
                         bdd != nullptr ? BoolEncClient_get_bool_enc(bdd) : nullptr};
  // An encoder that does not hold the layer is skipped, so a layer committed to only some of them
  // is handled as well. The symbol table comes last, after its users.
  for (BaseEnc* e : encoders)
    if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  SymbTable* st = SymbTable_from_env(env);
  if (SymbTable_get_layer(st, name.c_str()) != nullptr) SymbTable_remove_layer(st, s->layer);
  s->layer = nullptr;
  s->layer_enc = nullptr;
}

/* --------------------------------------------------------------- simulation */

Trace_ptr drev_simulate_interactive_step(SexpFsm* M, DrevEnc_ptr E, int t, bool show_all) {
  VamorEnv* env = E->environment();
  ExprMgr* m = expr_mgr(env);
  const int wanted = get_shown_states(opts(env));
  NodeList_ptr symbols = SexpFsm_get_symbols_list(M);
  std::vector<Trace_ptr> candidates{
      Drev_create_trace_from_drev_model(E, symbols, TRACE_TYPE_SIMULATION, "DREV Simulation", t)};
  DrevEnc_push_backtrack_point(E);
  // Each round excludes the state found last, and the exclusions add up, so no state is offered
  // twice. With 3 states wanted and only 2 possible, the first comes from the caller's model, the
  // second from one solve, and the next solve answers 0 and ends the search with 2 candidates.
  while (static_cast<int>(candidates.size()) < wanted) {
    Trace_ptr last = candidates.back();
    // Only state and frozen variables are compared, so two models that differ just in their inputs
    // count as the same state.
    DrevEnc_assert_expr(E, drev_bmc_expr_at_time(m, ExprMgr_not(m, state_of_step(last, Trace_last_iter(last))), t));
    const int answer = drev_solve(DrevEnc_get_solver_env(E));
    if (answer == 0) break;
    if (answer != 1) {
      StreamMgr_print_error(streams(env), "Invalid DREV result");
      UTILS_UNREACHABLE_IN(kSource, "drev_simulate_interactive_step");
    }
    candidates.push_back(Drev_create_trace_from_drev_model(E, symbols, TRACE_TYPE_SIMULATION, "DREV Simulation", t));
  }
  const int choice = Bmc_Simulate_show_and_choose_state(env, candidates, t > 0, show_all);
  for (size_t i = 0; i < candidates.size(); ++i)
    if (static_cast<int>(i) != choice) Trace_destroy(candidates[i]);
  // Drops all the exclusions, so the caller's assertions are again what they were on entry.
  DrevEnc_pop_backtrack_point(E);
  return candidates[static_cast<size_t>(choice)];
}

int drev_simulate_pick_state(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, int mode, bool show_all) {
  VamorEnv* env = E->environment();
  ExprMgr* m = expr_mgr(env);
  DrevEncHolder holder = drev_exec_private_encoder(E);
  DrevEnc_ptr P = holder.get();
  /* the initial condition with the masks, so that no bit pattern of no
     value becomes the picked state */
  node_ptr c = prepare_state_constraint(E, constraint, false);
  DrevEnc_assert_expr(P, ExprMgr_and(m, drev_bmc_get_init0(P, M), drev_bmc_expr_at_time(m, c, 0)));
  // Cleared before the solve: a failed pick leaves no current trace, and a later extension is
  // refused by has_current_trace instead of continuing an old one.
  state_of(env)->current = nullptr;
  if (drev_solve(DrevEnc_get_solver_env(P)) != 1) return -1;
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  int index;
  if (mode == DREV_SIMULATE_INTERACTIVE)
    index = TraceMgr_register_trace(mgr, drev_simulate_interactive_step(M, P, 0, show_all));
  else
    index = drev_bmc_register_trace(M, P, TRACE_TYPE_SIMULATION, "DREV Simulation", 0);
  TraceMgr_set_current_trace_number(mgr, index);
  // The pointer is taken from the manager, which owns the trace; the state only refers to it.
  state_of(env)->current = TraceMgr_get_trace_at_index(mgr, index);
  return index;
}

// Works on a window of two times: 0 is the last state of the current trace and 1 its successor.
// After a step the successor becomes the new state at time 0, so the solver's formula does not
// grow with the number of steps.
void drev_simulate(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, bool is_next, Prop_ptr constraint_prop, int steps,
                   int mode, bool show_all) {
  VamorEnv* env = E->environment();
  if (!has_current_trace(env)) return;
  ExprMgr* m = expr_mgr(env);
  StreamMgr* sm = streams(env);
  node_ptr q = prepare_constraint(env, E, constraint_prop, &state_of(env)->simulate_layers);
  node_ptr c = prepare_state_constraint(E, constraint, is_next);
  DrevEncHolder holder = drev_exec_private_encoder(E);
  DrevEnc_ptr P = holder.get();
  NodeList_ptr symbols = SexpFsm_get_symbols_list(M);
  // Reads the current trace anew at each call, so after an append it gives the state just added.
  auto last_state = [&]() {
    Trace_ptr cur = state_of(env)->current;
    return state_of_step(cur, Trace_last_iter(cur));
  };
  /* the transition (with the masks of both ends) and the constraint stay;
     the state the next step leaves is replaced after each step */
  DrevEnc_assert_expr(P, ExprMgr_and(m, c, drev_bmc_trans_at(P, M, 0, 1)));
  DrevEnc_push_backtrack_point(P);
  // The tableau's initial condition shares the backtrack point with the start state, so the first
  // pop drops both and it binds only the first step.
  DrevEnc_assert_expr(P, ExprMgr_and(m, q, last_state()));
  for (int step = 1; step <= steps; ++step) {
    // At a deadlock the steps appended so far stay in the current trace. With steps = 5 and a
    // failure at step 3, two steps have been added.
    if (drev_solve(DrevEnc_get_solver_env(P)) != 1) {
      StreamMgr_print_error(sm, "Simulation is UNSAT (deadlock found at step %d)\n", step);
      return;
    }
    Trace_ptr piece;
    if (mode == DREV_SIMULATE_INTERACTIVE) {
      piece = drev_simulate_interactive_step(M, P, 1, show_all);
    } else {
      if (opt_verbose_level_gt(opts(env), 0))
        Logger_log(env_value<Logger>(env, ENV_LOGGER), "-- Simulated step %d of %d\n", step, steps);
      piece = Drev_create_trace_from_drev_model(P, symbols, TRACE_TYPE_UNSPECIFIED, nullptr, 1);
    }
    // The piece covers times 0 and 1, and its first state is the one the current trace ends in. It
    // must be read from the model and appended before the pop, because last_state below depends on
    // it.
    append_to_current(env, piece);
    DrevEnc_pop_backtrack_point(P);
    DrevEnc_push_backtrack_point(P);
    DrevEnc_assert_expr(P, last_state());
  }
  StreamMgr_print_error(sm, "Simulation is SAT (can be extended)\n");
}

// Keeps all steps in one solver, so an early state can still change to make a later step possible.
// The current trace is therefore extended once, at the end, from a single model.
void drev_simulate_unrolled(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, bool is_next, Prop_ptr constraint_prop,
                            int steps) {
  VamorEnv* env = E->environment();
  if (!has_current_trace(env)) return;
  ExprMgr* m = expr_mgr(env);
  StreamMgr* sm = streams(env);
  node_ptr q = prepare_constraint(env, E, constraint_prop, &state_of(env)->unrolled_layers);
  SexpFsm* tableau = state_of(env)->constraint_fsm;
  node_ptr J = or_true(env, SexpFsm_get_invar(M));
  node_ptr R = or_true(env, SexpFsm_get_trans(M));
  if (tableau != nullptr) {
    J = ExprMgr_and(m, J, or_true(env, SexpFsm_get_invar(tableau)));
    R = ExprMgr_and(m, R, or_true(env, SexpFsm_get_trans(tableau)));
  }
  // The invariant is put on the successor of each transition. Together with J asserted at time 0
  // it covers all times: with steps = 3, the copies of C at 0, 1 and 2 give J at 1, 2 and 3.
  R = ExprMgr_and(m, R, drev_bmc_expr_next(m, J));
  node_ptr C = ExprMgr_and(m, prepare_state_constraint(E, constraint, is_next), R);
  DrevEncHolder holder = drev_exec_private_encoder(E);
  DrevEnc_ptr P = holder.get();
  drev_env solver = DrevEnc_get_solver_env(P);
  NodeList_ptr symbols = SexpFsm_get_symbols_list(M);
  Trace_ptr cur = state_of(env)->current;
  // The start state is fixed at time 0, and the tableau's initial condition is asserted there
  // only, not in the repeated formula C.
  DrevEnc_assert_expr(P, drev_bmc_expr_at_time(m, ExprMgr_and(m, ExprMgr_and(m, q, state_of_step(cur, Trace_last_iter(cur))), J), 0));
  auto append_times = [&](int k) {
    append_to_current(env, Drev_create_trace_from_drev_model(P, symbols, TRACE_TYPE_UNSPECIFIED, nullptr, k));
  };
  if (steps < 1) {
    if (drev_solve(solver) == 1) append_times(0);
    StreamMgr_print_error(sm, "Simulation is SAT (can be extended)\n");
    return;
  }
  for (int i = 0;; ++i) {
    /* each step below a backtrack point of its own: at a deadlock the
       steps before it still have a model to read */
    DrevEnc_push_backtrack_point(P);
    DrevEnc_assert_expr(P, drev_bmc_expr_at_time(m, C, i));
    if (drev_solve(solver) != 1) {
      DrevEnc_pop_backtrack_point(P);
      // A failed solve leaves no model, so after dropping the last copy of C the shorter formula
      // is solved again. With a deadlock at i = 2, the model gives times 0 to 2, and the message
      // names step 3.
      if (drev_solve(solver) == 1) append_times(i);
      StreamMgr_print_error(sm, "Simulation is UNSAT (deadlock found at step %d)\n", i + 1);
      return;
    }
    if (opt_verbose_level_gt(opts(env), 0)) StreamMgr_print_output(sm, "-- Simulated step %d of %d\n", i + 1, steps);
    if (i + 1 == steps) {
      append_times(steps);
      StreamMgr_print_error(sm, "Simulation is SAT (can be extended)\n");
      return;
    }
  }
}

// The result has one entry per constraint, in list order. If the start has no transition at all,
// every entry is false. For a machine where x always becomes 1, the list next(x) = 1, next(x) = 0
// gives true, false.
std::vector<bool> drev_simulate_check_feasible_constraints(SexpFsm* M, DrevEnc_ptr E, NodeList_ptr constraints,
                                                           node_ptr from) {
  VamorEnv* env = E->environment();
  ExprMgr* m = expr_mgr(env);
  DrevEncHolder holder = drev_exec_private_encoder(E);
  DrevEnc_ptr P = holder.get();
  node_ptr s = from != nullptr ? from : or_true(env, SexpFsm_get_init(M));
  DrevEnc_assert_expr(P, drev_bmc_expr_at_time(m, ExprMgr_and(m, s, drev_exec_transition(P, M)), 0));
  std::vector<bool> result;
  for (ListIter_ptr it = NodeList_first_iter(constraints); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    // Each constraint gets its own backtrack point, so one that cannot be met does not make the
    // ones after it fail.
    DrevEnc_push_backtrack_point(P);
    DrevEnc_assert_expr(P, drev_bmc_expr_at_time(m, NodeList_elem_at(constraints, it), 0));
    const int answer = drev_solve(DrevEnc_get_solver_env(P));
    if (answer != 0 && answer != 1) UTILS_UNREACHABLE_IN(kSource, "drev_simulate_check_feasible_constraints");
    result.push_back(answer == 1);
    DrevEnc_pop_backtrack_point(P);
  }
  return result;
}

// Rebuilds the expression from the leaves up. With x a state variable and y not, x + 1 = y becomes
// next(x) + 1 = y. A null child, as the right side of a unary operator, stays null.
node_ptr drev_simulate_shift_state_to_next(DrevEnc_ptr E, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  VamorEnv* env = E->environment();
  SymbTable* st = BaseEnc_get_symb_table(E);
  ExprMgr* m = expr_mgr(env);
  switch (node_get_type(expr)) {
    // Times and NEXT are rejected because the shift itself adds the one NEXT allowed. These cases
    // have no break and rely on the error call not returning.
    case ATTIME:
      ErrorMgr_internal_error(env_value<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: invalid ATTIME node", kSource,
                              __LINE__, "drev_simulate_shift_state_to_next");
    case NEXT:
      ErrorMgr_internal_error(env_value<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: invalid NEXT node", kSource,
                              __LINE__, "drev_simulate_shift_state_to_next");
    // Constants are returned whole, without descending into their children.
    case FAILURE: case ARRAY: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY: case UWCONST: case SWCONST:
      return expr;
    // A name is looked up as a unit; descending into a DOT would treat the parts of a qualified
    // name as variables. Names that are not state variables keep their current value.
    case ATOM: case DOT: case BIT:
      return SymbTable_is_symbol_state_var(st, expr) ? ExprMgr_next(m, expr, st) : expr;
    default:
      return ExprMgr_resolve(m, st, node_get_type(expr), drev_simulate_shift_state_to_next(E, car(expr)),
                             drev_simulate_shift_state_to_next(E, cdr(expr)));
  }
}

/* --------------------------------------------------------- constraint tableau */

Prop_ptr drev_simulate_constraint_property(Prop_ptr prop, SymbLayer* layer) {
  VamorEnv* env = prop->environment();
  NodeMgr_ptr nm = env_value<NodeMgr>(env, ENV_NODE_MGR);
  node_ptr phi = Prop_get_expr(prop);
  if (phi != nullptr && node_get_type(phi) == CONTEXT) phi = cdr(phi);
  const Prop_Type type = Prop_get_type(prop);
  node_ptr result;
  if (phi != nullptr && node_get_type(phi) == TRUE) {
    result = phi;
  } else if (psl_node_is_sere(phi)) {
    /* a fresh end marker e: the SERE must match from the next step on and
       end where e holds */
    node_ptr e = nullptr;
    // Tries __sere_end_0__, __sere_end_1__ and so on until the layer accepts one, so a name
    // already taken is passed over.
    for (int n = 0; e == nullptr; ++n) {
      const std::string name = "__sere_end_" + std::to_string(n) + "__";
      node_ptr candidate = NodeMgr_find_node(nm, DOT, nullptr, node_env_find_atom(env, name.c_str()));
      if (SymbLayer_can_declare_var(layer, candidate)) e = candidate;
    }
    SymbLayer_declare_state_var(layer, e, SymbTablePkg_get_boolean_type(env));
    // The leading true consumes the start state. For phi = {a; b} the match covers steps 0 to 2,
    // with a at 1 and b at 2; the marker is then false at 0 and 1 and true at 2.
    node_ptr first = psl_node_make_sere(nm, psl_node_make_sere_concat(nm, psl_node_make_true(nm), phi));
    node_ptr not_e = psl_node_make_sere_star(nm, psl_node_make_sere(nm, NodeMgr_find_node(nm, NOT, e, nullptr)));
    node_ptr until_e = psl_node_make_sere(nm, psl_node_make_sere_concat(nm, not_e, psl_node_make_sere(nm, e)));
    node_ptr R = psl_node_make_sere_and(nm, first, until_e);
    node_ptr lhs = psl_node_new_node(nm, COLON, R, psl_node_make_false(nm));
    node_ptr rhs = psl_node_new_node(nm, NOT, nullptr, nullptr);
    // A suffix implication with a false consequence says that R never matches, so its negation
    // demands a match.
    result = NodeMgr_find_node(nm, NOT, psl_node_new_node(nm, PSL_SUFFIX_IMPL, lhs, rhs), nullptr);
  } else if (type == Prop_Psl) {
    result = psl_node_new_node(nm, PSL_X_S, phi, nullptr);
  } else {
    result = NodeMgr_find_node(nm, X, phi, nullptr);
  }
  return Prop_create_from_expr(env, result, type);
}

// The caller owns the returned machine. The hierarchy is only a carrier between the LTL
// translation and the machine, and is destroyed on both paths.
SexpFsm* drev_simulate_build_tableau_fsm(Prop_ptr prop, SymbTable* st, SymbLayer* layer) {
  VamorEnv* env = prop->environment();
  FlatHierarchy* fh = FlatHierarchy_create(st);
  node_ptr f = Prop_get_expr(prop);
  node_ptr context = nullptr;
  if (f != nullptr && node_get_type(f) == CONTEXT) {
    context = car(f);
    f = cdr(f);
  }
  Ltl_spec_to_hierarchy(env, f, context, ltl2smv_with_justices, layer, fh);
  if (FlatHierarchy_get_spec(fh) != nullptr) {
    // Destroyed before the error is raised, since control does not come back here afterwards.
    FlatHierarchy_destroy(fh);
    ErrorMgr_internal_error(env_value<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "Error: CTL specification in tableau construction (check version of ltl2smv)\n");
  }
  SexpFsm* fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  return fsm;
}
