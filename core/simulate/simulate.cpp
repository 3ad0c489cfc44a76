// Simulation: picking initial states and walking the BDD state machine,
// deterministically, at random or with the user's choices.
#include "core/simulate/simulate.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cinit/opt.h"
#include "core/compile/compileCone.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcTrace.h"
#include "core/parser/parser.h"
#include "core/simulate/simulateInt.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/OStream.h"

using namespace simulate_int;

// ------------------------------------------------------------ constraints

bdd_handle Simulate_get_constraints_from_string(VamorEnv* env, const char* text, BddEnc* enc, bool allow_nexts,
                                                bool allow_inputs) {
  StreamMgr* s = streams(env);
  InputFileScope scope(env, "<command-line>");
  node_ptr parsed = nullptr;
  if (Parser_read_next_expr_from_string(env, text, &parsed) != 0 || parsed == nullptr ||
      node_get_type(parsed) != NEXTWFF) {
    StreamMgr_print_error(s, "Parsing error: constraints must be \"simple expressions\".\n");
    return nullptr;
  }
  node_ptr expr = car(parsed);
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  if (!TypeChecker_is_expression_wellformed(BaseEnc_get_type_checker(enc), expr, nullptr)) return nullptr;
  bdd_handle result = nullptr;
  bool refused = false;
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    Set_t deps = Compile_get_expression_dependencies_by_kind(st, expr, nullptr, KIND_MASK_ALL, true);
    NodeList_ptr vars = NodeList_create();
    bool has_next = false;
    for (Set_Iterator_t it = Set_get_first(deps); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr d = Set_iter_get_member(it);
      if (node_get_type(d) == NEXT) has_next = true;
      NodeList_append(vars, d);
    }
    Set_release(deps);
    const bool has_input = SymbTable_list_contains_input_var(st, vars);
    NodeList_destroy(vars);
    if (!allow_inputs && has_input) {
      StreamMgr_print_error(s, "Parsing error: constraints cannot contain input variables.\n");
      refused = true;
      return;
    }
    if (!allow_nexts && has_next) {
      StreamMgr_print_error(s, "Parsing error: constraints must be \"simple expressions\".\n");
      refused = true;
      return;
    }
    result = BddEnc_expr_to_bdd(enc, expr, nullptr);
  });
  if (!ok) {
    StreamMgr_print_error(s, "Parsing error: constraints must be \"simple expressions\".\n");
    ErrorMgr_report_error(errmgr(env), "Type System Violation detected\n");
  }
  return refused ? nullptr : result;
}

// ------------------------------------------------------------ interactive choice

namespace {

volatile sig_atomic_t g_choice_interrupted = 0;
void on_choice_interrupt(int) { g_choice_interrupted = 1; }

/* Catches SIGINT for the time of an interactive choice; the previous
   handler comes back on every way out.  Reads are not restarted, so an
   interrupt wakes up a pending read. */
class ChoiceInterrupt {
 public:
  ChoiceInterrupt() {
    g_choice_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = on_choice_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, &old_);
  }
  ~ChoiceInterrupt() { sigaction(SIGINT, &old_, nullptr); }
  bool fired() const { return g_choice_interrupted != 0; }

 private:
  struct sigaction old_ {};
};

/* One line of the input stream without its newline; false at the end of
   the input or on an interrupt: the prompt must not ask again. */
bool read_line(FILE* in, const ChoiceInterrupt& guard, std::string* line) {
  line->clear();
  for (;;) {
    const int c = std::fgetc(in);
    if (guard.fired()) return false;
    if (c == EOF) {
      // At a terminal the end of input only ends this answer: a later
      // prompt reads again.
      std::clearerr(in);
      return !line->empty();
    }
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
}

/* The user's choice among the candidates, or false when it is abandoned. */
bool interactive_choice(VamorEnv* env, BddFsm* fsm, bdd_handle from, bdd_handle candidates, bool display_all,
                        bdd_handle* input, bdd_handle* state) {
  BddEnc* enc = fsm->enc;
  DdManager* dd = fsm->dd;
  StreamMgr* s = streams(env);
  FILE* in = StreamMgr_get_input_stream(s);
  ChoiceInterrupt guard;
  BddRefs refs(dd);
  bdd_handle k = refs.keep(bdd_true(dd));
  bdd_handle masked = refs.keep(BddEnc_apply_state_frozen_vars_mask_bdd(enc, candidates));
  double count = BddEnc_count_states_of_bdd(enc, masked);
  double last_shown = -1.0;
  const int shown = get_shown_states(opts(env));
  std::string line;
  while (count > shown) {
    if (count != last_shown) {
      StreamMgr_print_output(s, "Too many (%.0g) future states to visualize. Please specify further constraints: \n",
                             count);
      last_shown = count;
    }
    StreamMgr_print_output(s, "> ");
    StreamMgr_flush_streams(s);
    if (!read_line(in, guard, &line)) return false;
    bdd_handle r = nullptr;
    const bool ok = ErrorMgr_protect(errmgr(env), [&] {
      r = Simulate_get_constraints_from_string(env, line.c_str(), enc, false, false);
    });
    if (!ok || r == nullptr) {
      StreamMgr_print_error(s, "Try again\n");
      continue;
    }
    refs.keep(r);
    if (bdd_is_false(dd, r)) {
      StreamMgr_print_error(s, "Entered constraints are equivalent to the empty set. Try again.\n");
      continue;
    }
    bdd_handle d = refs.keep(bdd_and(dd, r, k));
    if (bdd_is_false(dd, d)) {
      StreamMgr_print_error(s, "Entered expression is incompatible with old constraints. Try again.\n");
      continue;
    }
    bdd_handle cd = refs.keep(bdd_and(dd, candidates, d));
    bdd_handle m = refs.keep(BddEnc_apply_state_frozen_vars_mask_bdd(enc, cd));
    if (bdd_is_false(dd, m)) {
      StreamMgr_print_error(s, "Set of future states is EMPTY: constraints too strong? Try again.\n");
      continue;
    }
    k = d;
    count = BddEnc_count_states_of_bdd(enc, m);
  }
  bdd_handle kc = refs.keep(bdd_and(dd, k, candidates));
  bdd_handle set = refs.keep(BddEnc_apply_state_frozen_vars_mask_bdd(enc, kc));
  SimulateStates_ptr states =
      SimulateStates_create(fsm, enc, from, set, static_cast<int>(BddEnc_count_states_of_bdd(enc, set)));
  struct Free {
    SimulateStates_ptr p;
    ~Free() { SimulateStates_destroy(p); }
  } free_states{states};
  const int m = SimulateStates_print(states, !display_all, StreamMgr_get_output_ostream(s));
  int choice = 0;
  if (m < 1) {
    StreamMgr_print_output(s, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(s);
    if (!read_line(in, guard, &line) && (guard.fired() || std::feof(in))) return false;
  } else {
    StreamMgr_print_output(s, "\nChoose a state from the above (0-%d): ", m);
    for (;;) {
      StreamMgr_flush_streams(s);
      if (!read_line(in, guard, &line)) return false;
      if (line.size() <= 7 && std::sscanf(line.c_str(), "%d", &choice) == 1 && choice >= 0 && choice <= m) break;
      StreamMgr_print_output(s, "Choose a state from the above (0-%d): ", m);
    }
  }
  StreamMgr_print_output(s, "\nChosen state is: %d\n", choice);
  SimulateStates_get_by_number(states, choice, state, input);
  return true;
}

}  // namespace

void Simulate_choose_next(VamorEnv* env, BddFsm* fsm, bdd_handle from, bdd_handle next_states, int mode,
                          bool display_all, bdd_handle* input, bdd_handle* state) {
  BddEnc* enc = fsm->enc;
  DdManager* dd = fsm->dd;
  *input = nullptr;
  *state = nullptr;
  if (mode == Interactive) {
    if (!interactive_choice(env, fsm, from, next_states, display_all, input, state)) {
      if (*input != nullptr) bdd_free(dd, *input);
      if (*state != nullptr) bdd_free(dd, *state);
      *input = *state = nullptr;
    }
    return;
  }
  const bool random = mode == Random;
  *state = random ? BddEnc_pick_one_state_rand(enc, next_states) : BddEnc_pick_one_state(enc, next_states);
  if (from == nullptr) return;
  BddRefs refs(dd);
  bdd_handle inputs = refs.keep(BddFsm_states_to_states_get_inputs(fsm, from, *state));
  bdd_handle masked = refs.keep(BddEnc_apply_input_vars_mask_bdd(enc, inputs));
  *input = random ? BddEnc_pick_one_input_rand(enc, masked) : BddEnc_pick_one_input(enc, masked);
}

bdd_handle Simulate_choose_state(VamorEnv* env, BddFsm* fsm, bdd_handle states, int mode, bool display_all) {
  bdd_handle input = nullptr, state = nullptr;
  Simulate_choose_next(env, fsm, nullptr, states, mode, display_all, &input, &state);
  if (input != nullptr) bdd_free(fsm->dd, input);
  return state;
}

// ------------------------------------------------------------ walking

std::vector<bdd_handle> Simulate_multiple_steps(VamorEnv* env, BddFsm* fsm, bdd_handle constraint, bool time_shift,
                                                int mode, int n, bool display_all) {
  DdManager* dd = fsm->dd;
  BddEnc* enc = fsm->enc;
  StreamMgr* s = streams(env);
  SimulateState_ptr current = Simulate_get_current_state(env);
  std::vector<bdd_handle> walk;
  bdd_handle cur = current != nullptr ? SimulateState_get_bdd(current) : nullptr;
  if (cur == nullptr) return walk;
  walk.push_back(cur);
  BddRefs refs(dd);
  bdd_handle mask = refs.keep(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  bdd_handle c = refs.keep(time_shift ? BddEnc_state_var_to_next_state_var(enc, constraint) : bdd_dup(dd, constraint));
  for (int step = 1; step <= n; ++step) {
    if (get_verbose_level(opts(env)) > 1)
      Logger_log(logger(env),
                 mode == Random          ? "**********  Random mode Simulation step %d  **********\n"
                 : mode == Deterministic ? "*******  Deterministic mode Simulation step %d  *******\n"
                                         : "********  Interactive mode Simulation step %d  *********\n",
                 step);
    bdd_handle image = refs.keep(BddFsm_get_forward_image(fsm, cur, c));
    bdd_handle next = refs.keep(bdd_and(dd, image, mask));
    if (bdd_is_false(dd, next)) {
      StreamMgr_print_error(s, "No future state exists");
      StreamMgr_print_error(s, walk.size() == 1 ? ": trace not built.\n" : ".");
      StreamMgr_print_error(s, "Simulation stopped at step %d.\n", step);
      break;
    }
    bdd_handle input = nullptr, state = nullptr;
    Simulate_choose_next(env, fsm, cur, next, mode, display_all, &input, &state);
    if (state == nullptr || bdd_is_false(dd, state)) {
      if (input != nullptr) bdd_free(dd, input);
      if (state != nullptr) bdd_free(dd, state);
      StreamMgr_print_error(s, "\nCan't find a future state. Simulation stopped at step %d.\n", step);
      break;
    }
    walk.push_back(input != nullptr ? input : bdd_true(dd));
    walk.push_back(state);
    cur = state;
  }
  return walk;
}

namespace {

/* The walk as the alternating state/input list the trace builder reads. */
node_ptr walk_to_path(VamorEnv* env, const std::vector<bdd_handle>& walk) {
  NodeMgr_ptr nm = nodes(env);
  node_ptr path = nullptr;
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) path = NodeMgr_cons(nm, reinterpret_cast<node_ptr>(*it), path);
  return path;
}

/* Makes the last step of the trace the current state, labelled (trace
   index, step index). */
void set_current_from_step(VamorEnv* env, BddEnc* enc, Trace_ptr trace, TraceIter step, int trace_index,
                           int state_index) {
  bdd_handle b = TraceUtils_step_to_bdd(trace, step, TRACE_ITER_SF_VARS, enc);
  Simulate_set_current_state(env, b, TraceLabel_create(env, trace_index, state_index));
  bdd_free(BddEnc_get_dd_manager(enc), b);
}

}  // namespace

int Simulate_run(VamorEnv* env, bool time_shift, int mode, int steps, bool display_all, bool printrace,
                 bool only_changes, bdd_handle constraint) {
  BddFsm* fsm = bdd_fsm(env);
  DdManager* dd = fsm->dd;
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  SimulateState_ptr current = Simulate_get_current_state(env);
  TraceLabel label = SimulateState_get_trace_label(current);
  StreamMgr_print_output(streams(env), "********  Simulation Starting From State %d.%d   ********\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
  std::vector<bdd_handle> walk = Simulate_multiple_steps(env, fsm, constraint, time_shift, mode, steps, display_all);
  struct Release {
    DdManager* dd;
    std::vector<bdd_handle>& w;
    ~Release() {
      for (bdd_handle b : w) bdd_free(dd, b);
    }
  } release{dd, walk};
  if (walk.empty()) return 1;
  node_ptr path = walk_to_path(env, walk);
  Trace_ptr extension =
      Mc_trace_from_state_input_list(fsm, SexpFsm_get_symbols_list(sexp_fsm(env)), nullptr, TRACE_TYPE_UNSPECIFIED, path);
  NodeMgr_free_list(nodes(env), path);
  const int number = TraceMgr_get_current_trace_number(mgr);
  Trace_ptr trace = TraceMgr_get_trace_at_index(mgr, number);
  const int before = static_cast<int>(Trace_get_length(trace));
  Trace_concat(trace, &extension);
  if (printrace) {
    if (get_verbose_level(opts(env)) > 1)
      Logger_log(logger(env),
                 "#####################################################\n"
                 "######         Print Of Current Trace         #######\n"
                 "#####################################################\n");
    TraceOpt_ptr o = TraceOpt_create(env);
    TraceOpt_set_from_here(o, before);
    TracePlugin_action(TraceMgr_get_plugin(mgr, only_changes ? 0 : 1), trace, o);
    TraceOpt_destroy(o);
  }
  set_current_from_step(env, fsm->enc, trace, Trace_last_iter(trace), number,
                        static_cast<int>(Trace_get_length(trace)));
  return 0;
}

int Simulate_choose_one_state(VamorEnv* env, BddFsm* fsm, int mode, bool display_all, bdd_handle constraint) {
  DdManager* dd = fsm->dd;
  BddEnc* enc = fsm->enc;
  StreamMgr* s = streams(env);
  BddRefs refs(dd);
  bdd_handle init = refs.keep(BddFsm_get_init(fsm));
  bdd_handle invar = refs.keep(BddFsm_get_state_constraints(fsm));
  bdd_handle set = refs.keep(bdd_and(dd, init, invar));
  if (constraint != nullptr) set = refs.keep(bdd_and(dd, set, constraint));
  set = refs.keep(BddEnc_apply_state_frozen_vars_mask_bdd(enc, set));
  // The emptiness test is on the set itself: a count truncated to int
  // reads as zero for 2^32 states and more.
  if (bdd_is_false(dd, set)) {
    StreamMgr_print_error(s, "The set of initial states is EMPTY. No state can be chosen.\n");
    return -1;
  }
  bdd_handle state = Simulate_choose_state(env, fsm, set, mode, display_all);
  if (state == nullptr || bdd_is_false(dd, state)) {
    if (state != nullptr) bdd_free(dd, state);
    StreamMgr_print_error(s, "Chosen state is the EMPTY set. No state has been chosen.\n");
    return -1;
  }
  refs.keep(state);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  Simulate_set_current_state(env, state, TraceLabel_create(env, TraceMgr_get_size(mgr), 0));
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(enc), "Simulation Trace", TRACE_TYPE_SIMULATION,
                                 SexpFsm_get_symbols_list(sexp_fsm(env)), false);
  Mc_fill_trace_step_states(fsm, trace, Trace_first_iter(trace), state);
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceMgr_set_current_trace_number(mgr, index);
  return index;
}

namespace {

/* Copies the labelled trace up to the labelled step as a new simulation
   trace, registers it and makes it current; the current state becomes that
   step.  The new trace's index. */
int copy_to_label(VamorEnv* env, TraceMgr_ptr mgr, TraceLabel label) {
  BddFsm* fsm = bdd_fsm(env);
  Trace_ptr from = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(label));
  TraceIter step = TraceMgr_get_iterator_from_label(mgr, label);
  Trace_ptr copy = Trace_copy(from, step, false);
  Trace_set_desc(copy, "Simulation Trace");
  Trace_set_type(copy, TRACE_TYPE_SIMULATION);
  const int state = TraceMgr_get_abs_index_from_label(mgr, label);
  const int index = TraceMgr_register_trace(mgr, copy);
  TraceMgr_set_current_trace_number(mgr, index);
  set_current_from_step(env, fsm->enc, copy, Trace_last_iter(copy), index, state);
  return index;
}

}  // namespace

int Simulate_pick_state(VamorEnv* env, TraceLabel label, int mode, bool display_all, bool verbose,
                        bdd_handle constraint) {
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  int index;
  if (label != TRACE_LABEL_INVALID)
    index = copy_to_label(env, mgr, label);
  else
    index = Simulate_choose_one_state(env, bdd_fsm(env), mode, display_all, constraint);
  if (index == -1) {
    StreamMgr_print_error(streams(env), constraint != nullptr
                                            ? "No trace: constraint and initial state are inconsistent\n"
                                            : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (verbose) TraceMgr_execute_plugin(mgr, nullptr, -1, index);
  return 0;
}

int Simulate_goto_state(VamorEnv* env, TraceLabel label) {
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  StreamMgr* s = streams(env);
  const int index = copy_to_label(env, mgr, label);
  const int state = TraceMgr_get_abs_index_from_label(mgr, label);
  StreamMgr_print_output(s, "The current state for new trace is:\n");
  StreamMgr_print_output(s, "-> State %d.%d <-\n", index + 1, state + 1);
  print_state_assignments(env, true, 2);
  return 0;
}

TraceLabel Simulate_goto_state_from_string(VamorEnv* env, TraceMgr_ptr mgr, const char* text, int* trace_no) {
  TraceLabel label = TraceLabel_create_from_string(env, text);
  if (label == TRACE_LABEL_INVALID || !TraceMgr_is_valid_trace_label(mgr, label)) {
    StreamMgr_print_error(streams(env), "Label \"%s\" is invalid\n", text);
    *trace_no = -1;
    return TRACE_LABEL_INVALID;
  }
  const SimulateState_ptr keep = Simulate_get_current_state(env);
  // this form leaves the current state alone
  bdd_handle old_state = keep != nullptr ? SimulateState_get_bdd(keep) : nullptr;
  TraceLabel old_label = keep != nullptr ? SimulateState_get_trace_label(keep) : TRACE_LABEL_INVALID;
  *trace_no = copy_to_label(env, mgr, label) + 1;
  if (keep != nullptr) {
    SimulateState_set(keep, old_state, old_label);
    if (old_state != nullptr) bdd_free(keep->dd, old_state);
  } else {
    Simulate_Pkg_quit(env);
  }
  return label;
}

int Simulate_print_current_state(VamorEnv* env, bool brief) {
  SimulateState_ptr cur = Simulate_get_current_state(env);
  TraceLabel label = SimulateState_get_trace_label(cur);
  StreamMgr_print_output(streams(env), "Current state is %d.%d\n", TraceLabel_get_trace(label) + 1,
                         TraceLabel_get_state(label) + 1);
  if (!brief) print_state_assignments(env, false, 0);
  return 0;
}

void print_state_assignments(VamorEnv* env, bool changes_only, int indent) {
  SimulateState_ptr cur = Simulate_get_current_state(env);
  bdd_handle b = SimulateState_get_bdd(cur);
  if (b == nullptr) return;
  BddEnc* enc = bdd_fsm(env)->enc;
  StreamMgr* s = streams(env);
  OStream* out = StreamMgr_get_output_ostream(s);
  const int old = OStream_get_indent_size(out);
  OStream_set_indent_size(out, indent);
  BddEnc_print_bdd_begin(enc, SexpFsm_get_vars_list(sexp_fsm(env)), changes_only);
  BddEnc_print_bdd(enc, b, nullptr, out, nullptr);
  BddEnc_print_bdd_end(enc);
  OStream_set_indent_size(out, old);
  bdd_free(cur->dd, b);
}
