// Invariant properties: the verify entry, the verdict printer and the
// temporary check parameters of check_invar.
#include <functional>

#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcInvar.h"
#include "core/mc/mcTrace.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/wff/wffRewrite.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"

// Checks invariant properties over the BDD machine, records the verdict and any counterexample
// trace in the property, and prints them. The three Mc_check_invariant entries all go through
// check_invariant, which settles the verdict by a plain set inclusion or by a forward/backward
// search, and calls itself once on a rewritten property when inputs or next values occur.
// Strategy, heuristics and the counterexample switch live in the environment's shared options, so
// the code that changes them for one check puts the old values back through a destructor. Printing
// comes last because it reads the status and trace number stored by the check.
void print_invariant_result(VamorEnv* env, Prop_ptr prop) {
  OStream* out = StreamMgr_get_output_ostream(mc_streams_env(env));
  OStream_printf(out, "-- ");
  print_invariant(env, out, prop);
  const bool cex = opt_counter_examples(mc_opts_env(env));
  auto print_trace = [&] {
    OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_ptr mgr = TraceMgr_from_env(env);
    TraceOpt_ptr topts = TraceOpt_create(env);
    // The property stores its trace number plus one, so that 0 can mean no trace: the first trace,
    // index 0, is stored as 1 and becomes 0 again here.
    TraceMgr_execute_plugin(mgr, topts, -1, Prop_get_trace(prop) - 1);
    TraceOpt_destroy(topts);
  };
  switch (Prop_get_status(prop)) {
    case Prop_False:
      OStream_printf(out, " is false\n");
      if (cex) {
        if (Prop_get_trace(prop) <= 0)
          OStream_printf(out, "-- Cannot build counter-example. Layers informations are not available\n");
        else
          print_trace();
      }
      break;
    case Prop_True: OStream_printf(out, " is true\n"); break;
    case Prop_Unchecked:
      /* bdd-bmc left the property undecided */
      OStream_printf(out, "-- cannot prove the ");
      print_invariant(env, out, prop);
      OStream_printf(out, " is true or false : the induction fails\n");
      // Unlike the false case, a missing trace is passed over in silence here.
      if (cex && Prop_get_trace(prop) > 0) print_trace();
      break;
    default: ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), "Unknown property state!");
  }
}

// Leaves True, False or Unchecked in the property's status. The return value is 0 for each of
// these verdicts, so callers must read the status instead.
int check_invariant(VamorEnv* env, Prop_ptr prop, int strategy, Trace_ptr* out_trace, bool quiet) {
  mc_log_evaluating(env, prop, print_invariant);
  if (strategy < 0 || strategy > 3) UTILS_UNREACHABLE("core/mc/mcInvar");
  ErrorMgr* em = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  if (st != nullptr && Prop_has_input_or_next_vars(st, prop)) {
    /* A set of states cannot express a condition on inputs or next values:
       the property is checked over monitor variables that remember them. The
       deadlock-free monitors keep every state's successors, so the same-step
       method's spurious deadlocks cannot make the verdict false. */
    BddFsm_ptr fsm = Prop_get_bdd_fsm_for_check(env, prop);
    int kinds = PROP_REWRITER_BDD_FSM;
    if (strategy == 3) {
      if (Prop_get_be_fsm_for_check(env, prop) == nullptr)
        ErrorMgr_report_error(em, "Bmc must be setup before. Use the command \"bmc_setup\".");
      kinds |= PROP_REWRITER_BE_FSM;
    }
    {
      /* the verdict is copied back however the check ends */
      PropRewriterScope rw(Prop_Rewriter_create(prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                                WFF_REWRITER_REWRITE_INPUT_NEXT, kinds, BddFsm_get_bdd_encoding(fsm)));
      // The inner call is quiet, since it would otherwise report the rewritten property rather
      // than the one the user wrote.
      check_invariant(env, Prop_Rewriter_rewrite(rw.get()), strategy, out_trace, true);
    }
    // This must stay after the block above: the verdict reaches prop only when the rewriter scope
    // closes.
    if (!quiet) print_invariant_result(env, prop);
    return 0;
  }
  BddFsm_ptr fsm = Prop_get_bdd_fsm_for_check(env, prop);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  BddRef p = McRef(fsm, Mc_eval_spec(fsm, enc, Prop_get_expr_core(prop), nullptr));
  // When reachable states were supplied and not computed here, the invariant holds exactly when
  // that set is included in p. This branch builds no path, so a false verdict gets no trace from
  // it.
  if (BddFsm_has_given_reachable_states(fsm) && !BddFsm_reachable_states_computed(fsm)) {
    BddRef reach = McRef(fsm, BddFsm_get_reachable_states(fsm));
    Prop_set_status(prop, reach.leq(p) ? Prop_True : Prop_False);
  } else {
    InvarRule direction = nullptr, go_on = nullptr;
    invar_strategy_rules(strategy, &direction, &go_on);
    // Lets the search pass a gap it has not closed to bounded model checking. It captures locals
    // by reference, so it is valid only during this call, and it is handed over for strategy 3
    // alone.
    const InvarHandOver bmc = [&](const InvarGap& gap, std::vector<BddRef>& middle) {
      return Mc_invariant_bmc_gap(env, prop, fsm, gap, middle);
    };
    node_ptr path = nullptr;
    const int outcome =
        check_invariant_forward_backward(fsm, p.get(), direction, go_on, strategy == 3 ? &bmc : nullptr, &path);
    // 1 means proved and 0 means violated; every other outcome leaves the property undecided.
    Prop_set_status(prop, outcome == 1 ? Prop_True : outcome == 0 ? Prop_False : Prop_Unchecked);
    if (path != nullptr) {
      Trace_ptr trace = Mc_trace_from_state_input_list(fsm, mc_trace_symbols(env, prop), "AG alpha Counterexample",
                                                       TRACE_TYPE_CNTEXAMPLE, path);
      // The trace is built from the path first; only then can the path's BDDs be released.
      Mc_path_free(fsm->dd, path);
      // A caller that passes out_trace receives the trace itself, and it is neither registered nor
      // numbered in the property. Otherwise the trace manager gets it and the property keeps its
      // index plus one.
      if (out_trace != nullptr) {
        *out_trace = trace;
      } else {
        Prop_set_trace(prop, TraceMgr_register_trace(TraceMgr_from_env(env), trace) + 1);
      }
    }
  }
  if (!quiet) print_invariant_result(env, prop);
  return 0;
}

void Mc_check_invariant_property(VamorEnv* env, Prop_ptr prop) {
  check_invariant(env, prop, get_check_invar_strategy(mc_opts_env(env)), nullptr, false);
}

void Mc_check_invariant_with_strategy(VamorEnv* env, Prop_ptr prop, int strategy, Trace_ptr* out_trace, bool quiet) {
  check_invariant(env, prop, strategy, out_trace, quiet);
}

void Mc_check_invariant_quietly(VamorEnv* env, Prop_ptr prop, Trace_ptr* out_trace) {
  OptsHandler* opts = mc_opts_env(env);
  const bool saved = opt_counter_examples(opts);
  /* No trace is wanted: none is built, and the option comes back on every
     way out. */
  struct Restore {
    OptsHandler* opts;
    bool value;
    ~Restore() { OptsHandler_set_bool_option_value(opts, "counter_examples", value); }
  } restore{opts, saved};
  // With out_trace given, the option keeps the user's setting.
  if (out_trace == nullptr) OptsHandler_set_bool_option_value(opts, "counter_examples", false);
  check_invariant(env, prop, get_check_invar_strategy(opts), out_trace, true);
}

void InvarCheckParams_init(InvarCheckParams* self) { *self = InvarCheckParams{}; }
// -1 marks a field not yet set, so a single -1 makes the whole set incomplete.
bool InvarCheckParams_is_complete(const InvarCheckParams* self) {
  return self->strategy != -1 && self->fb_heuristic != -1 && self->bddbmc_heuristic != -1 &&
         self->threshold != -1 && self->bmc_length != -1;
}
// Takes a snapshot of the current options. A bmc_length of 10 stands in when that option is not
// registered.
void InvarCheckParams_from_options(InvarCheckParams* self, VamorEnv* env) {
  OptsHandler* opts = mc_opts_env(env);
  self->strategy = get_check_invar_strategy(opts);
  self->fb_heuristic = get_check_invar_forward_backward_heuristic(opts);
  self->bddbmc_heuristic = get_check_invar_bddbmc_heuristic(opts);
  self->threshold = get_check_invar_bddbmc_threshold(opts);
  self->bmc_length = OptsHandler_is_option_registered(opts, "bmc_length")
                         ? OptsHandler_get_int_option_value(opts, "bmc_length")
                         : 10;
}

// Runs the check with params in place of the current options. Fields are written as they stand,
// even a -1, so the set should be complete beforehand. A null prop means all invariants in the
// database.
int check_invar_with_params(VamorEnv* env, Prop_ptr prop, const InvarCheckParams* params) {
  OptsHandler* opts = mc_opts_env(env);
  InvarCheckParams saved;
  InvarCheckParams_from_options(&saved, env);
  auto apply = [&](const InvarCheckParams& p) {
    set_check_invar_strategy(opts, p.strategy);
    set_check_invar_forward_backward_heuristic(opts, p.fb_heuristic);
    set_check_invar_bddbmc_heuristic(opts, p.bddbmc_heuristic);
    set_check_invar_bddbmc_threshold(opts, p.threshold);
    if (OptsHandler_is_option_registered(opts, "bmc_length"))
      OptsHandler_set_int_option_value(opts, "bmc_length", p.bmc_length);
  };
  /* The options come back on every way out. */
  struct Restore {
    // The stored function refers to saved and apply by reference; both are declared before restore
    // and therefore outlive it.
    std::function<void()> f;
    ~Restore() { f(); }
  } restore{[&] { apply(saved); }};
  // Applied only once restore exists, so leaving halfway through the setters still brings the old
  // values back.
  apply(*params);
  ErrorMgr* em = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  PropDb_ptr db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));
  const bool ok = ErrorMgr_protect(em, [&] {
    if (prop != nullptr) {
      Prop_verify(prop);
    } else if (opt_use_coi_size_sorting(opts)) {
      PropDb_ordered_verify_all_type(db, static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY)),
                                     Prop_Invar);
    } else {
      PropDb_verify_all_type(db, Prop_Invar);
    }
  });
  // 1 reports an error caught during verification, not a false invariant.
  return ok ? 0 : 1;
}
