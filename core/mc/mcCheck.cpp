// Deciding CTL and quantitative properties, and language emptiness.
#include <cmath>

#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcTrace.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"

namespace {

// Decides CTL and COMPUTE properties and language emptiness on the BDD machine, and prints the
// verdicts. The CTL entry evaluates the formula to a state set, looks for fair initial states
// outside it and explains one of them as a trace. The COMPUTE entry goes through eval_compute to
// minu or maxu, which return a step count or the codes -1 (infinite) and -2 (undefined) that the
// entry turns into text and property state. The verdict printers and the helpers for logging and
// trace symbols are shared with the other engines.
void print_with_prefix(VamorEnv* env, OStream* out, const char* prefix, Prop_ptr prop) {
  OStream_printf(out, "%s", prefix);
  Prop_print(prop, out, get_prop_print_method(mc_opts_env(env)));
}

}  // namespace

void print_spec(VamorEnv* env, OStream* out, Prop_ptr prop) {
  print_with_prefix(env, out, "specification ", prop);
  OStream_printf(out, " ");
}
void print_invariant(VamorEnv* env, OStream* out, Prop_ptr prop) { print_with_prefix(env, out, "invariant ", prop); }
void print_ltlspec(VamorEnv* env, OStream* out, Prop_ptr prop) {
  print_with_prefix(env, out, "LTL specification ", prop);
}
void print_compute(VamorEnv* env, OStream* out, Prop_ptr prop) { print_with_prefix(env, out, "the result of ", prop); }

void mc_log_evaluating(VamorEnv* env, Prop_ptr prop, void (*printer)(VamorEnv*, OStream*, Prop_ptr)) {
  if (!opt_verbose_level_gt(mc_opts_env(env), 0)) return;
  Logger* logger = mc_logger_env(env);
  OStream* out = Logger_get_ostream(logger);
  OStream_printf(out, "evaluating ");
  printer(env, out, prop);
  OStream_printf(out, "\n");
}

// Prefers the property's own scalar machine over the environment's, so the trace shows the symbols
// of the machine attached to the property. The result can be null when neither machine nor layer
// names exist.
NodeList_ptr mc_trace_symbols(VamorEnv* env, Prop_ptr prop) {
  SexpFsm_ptr sexp = Prop_get_scalar_sexp_fsm(prop);
  if (sexp == nullptr) sexp = static_cast<SexpFsm_ptr>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  if (sexp != nullptr) return SexpFsm_get_symbols_list(sexp);
  /* No expression machine: every variable of the model's layers. */
  SymbTable_ptr st = SymbTable_from_env(env);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  return layers != nullptr ? SymbTable_get_layers_vars(st, layers) : nullptr;
}

void Mc_check_ctl_property(VamorEnv* env, Prop_ptr prop) {
  mc_log_evaluating(env, prop, print_spec);
  BddFsm_ptr fsm = Prop_get_bdd_fsm_for_check(env, prop);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  BddRef s = McRef(fsm, Mc_eval_spec(fsm, enc, Prop_get_expr_core(prop), nullptr));
  BddRef fair = McRef(fsm, BddFsm_get_fair_states(fsm));
  // With no fair states `bad` is empty too, so the property is reported true; this warning is the
  // sign that the verdict is vacuous.
  if (fair.is_false()) ErrorMgr_warning_fsm_fairness_empty(mc_errmgr(fsm));
  BddRef bad = McRef(fsm, BddFsm_get_state_constraints(fsm)) & !s & fair;
  // A CTL property fails if even one initial state is bad; bad states elsewhere do not count.
  BddRef violating = McRef(fsm, BddFsm_get_init(fsm)) & bad;
  StreamMgr* streams = mc_streams_env(env);
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_spec(env, out, prop);
  if (violating.is_false()) {
    OStream_printf(out, "is true\n");
    Prop_set_status(prop, Prop_True);
    return;
  }
  OStream_printf(out, "is false\n");
  Prop_set_status(prop, Prop_False);
  if (!opt_counter_examples(mc_opts_env(env))) return;
  node_ptr path = Mc_path_push(fsm->dd, nullptr, mc_pick_one_state(fsm, violating).release());
  // The explanation shares the cells of `path`, or is null and leaves `path` untouched. So exactly
  // one of the two is freed below: freeing both would release the shared cells twice. The reversed
  // copy holds its own references and is freed separately.
  node_ptr expl = Mc_explain(fsm, enc, path, Prop_get_expr_core(prop), nullptr);
  node_ptr chrono = Mc_path_reverse(fsm->dd, expl != nullptr ? expl : path);
  Mc_path_free(fsm->dd, expl != nullptr ? expl : path);
  const std::string desc = std::string(Prop_get_type_as_string(prop)) + " Counterexample";
  Trace_ptr trace =
      Mc_trace_from_state_input_list(fsm, mc_trace_symbols(env, prop), desc.c_str(), TRACE_TYPE_CNTEXAMPLE, chrono);
  Mc_path_free(fsm->dd, chrono);
  Prop_set_trace(prop, Mc_register_and_print_trace(env, trace));
}

/* ---- quantitative properties */

int minu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  BddRef reach = McRef(fsm, BddFsm_get_reachable_states(fsm));
  BddRef fair = McRef(fsm, BddFsm_get_fair_states(fsm));
  BddRef start = McDup(fsm, f) & fair & reach & fsm->invar;
  BddRef goal = McDup(fsm, g) & fair & reach;
  const bool verbose = mc_verbose_gt(fsm, 1);
  if (verbose)
    Logger_nlog(mc_logger(fsm), mc_wff_printer(fsm), "minu: computing fixed point approximations for %N ...\n",
                ErrorMgr_get_current_node(mc_errmgr(fsm)));
  BddRef r = start;
  for (int k = 0;; ++k) {
    if (verbose)
      Logger_log(mc_logger(fsm), "size of Rp%d = %g states, %d BDD nodes\n", k + 1,
                 BddFsm_count_states(fsm, r.get()), bdd_size(fsm->dd, r.get()));
    if (!(r & goal).is_false()) return k;
    BddRef next = r | (McRef(fsm, BddFsm_get_image(fsm, r.get())) & fair);
    // Nothing new was reached and the goal was not met, so it never will be. An empty start set
    // also ends here, with -1 and not -2.
    if (next == r) return -1;
    r = next;
  }
}

// Length of the longest path from an f state to its first g state. Round k holds the states that
// can take k steps without touching g, and the answer is the first k at which no f state is left.
// With a -> b -> c, f = {a} and g = {c}, the rounds are {a,b}, {a}, {} and the result is 2.
int maxu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  FILE* err = StreamMgr_get_error_stream(mc_streams(fsm));
  BddRef reach = McRef(fsm, BddFsm_get_reachable_states(fsm));
  BddRef fair = McRef(fsm, BddFsm_get_fair_states(fsm));
  if (fair.is_false()) {
    std::fprintf(err, "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
    // Replacing the empty set by true lets the computation go on without fairness; otherwise the
    // start set would be empty and the result always -2.
    fair = McTrue(fsm);
  }
  BddRef start = McDup(fsm, f) & fsm->invar & reach & fair;
  if (start.is_false()) {
    std::fprintf(err, "Warning: in COMPUTE initial state is empty\n");
    return -2;
  }
  BddRef final_states = McDup(fsm, g) & fsm->invar & reach & fair;
  if (final_states.is_false()) {
    std::fprintf(err, "Warning: in COMPUTE final state is empty\n");
    return -2;
  }
  const bool verbose = mc_verbose_gt(fsm, 1);
  if (verbose)
    Logger_nlog(mc_logger(fsm), mc_wff_printer(fsm), "maxu: computing fixed point approximations for %N ...\n",
                ErrorMgr_get_current_node(mc_errmgr(fsm)));
  BddRef outside = (!McDup(fsm, g)) & fsm->invar & fair;
  BddRef r = outside & reach & fair;
  BddRef ff = McDup(fsm, f);
  for (int k = 0;; ++k) {
    if (verbose)
      Logger_log(mc_logger(fsm), "size of Rp%d = %g states, %d BDD nodes\n", k + 1,
                 BddFsm_count_states(fsm, r.get()), bdd_size(fsm->dd, r.get()));
    if ((r & ff).is_false()) return k;
    BddRef next = McRef(fsm, BddFsm_get_preimage(fsm, r.get())) & reach & fair & outside;
    // The rounds only shrink, so an unchanged set is final. It still holds an f state, hence some
    // path avoids g forever and the maximum is infinite.
    if (next == r) return -1;
    r = next;
  }
}

int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  ErrorMgr* em = mc_errmgr(fsm);
  if (n == nullptr) ErrorMgr_internal_error(em, "eval_compute: n = NIL\n");
  McLineScope line(n);
  while (node_get_type(n) == CONTEXT) {
    context = car(n);
    n = cdr(n);
    if (n == nullptr) ErrorMgr_internal_error(em, "eval_compute_recur: n = NIL\n");
  }
  const int type = node_get_type(n);
  if (type != MINU && type != MAXU) ErrorMgr_internal_error(em, "eval_compute: type = %d\n", type);
  BddRef f = McRef(fsm, Mc_eval_spec(fsm, enc, car(n), context));
  BddRef g = McRef(fsm, Mc_eval_spec(fsm, enc, cdr(n), context));
  // The verbose logs of minu and maxu print the error manager's current node, so it is set to the
  // whole expression after both operands have been evaluated.
  ErrorMgr_set_current_node(em, n);
  return type == MINU ? minu(fsm, f.get(), g.get()) : maxu(fsm, f.get(), g.get());
}

void Mc_check_compute_property(VamorEnv* env, Prop_ptr prop) {
  mc_log_evaluating(env, prop, print_spec);
  BddFsm_ptr fsm = Prop_get_bdd_fsm_for_check(env, prop);
  // The returned reference belongs to this call and is dropped at once; minu and maxu fetch the
  // set for themselves.
  bdd_free(fsm->dd, BddFsm_get_reachable_states(fsm));
  const int k = eval_compute(fsm, BddFsm_get_bdd_encoding(fsm), Prop_get_expr_core(prop), nullptr);
  StreamMgr* streams = mc_streams_env(env);
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_compute(env, out, prop);
  if (k == -1) {
    OStream_printf(out, "is infinity\n");
    Prop_set_number_infinite(prop);
  } else if (k == -2) {
    OStream_printf(out, "is undefined\n");
    Prop_set_number_undefined(prop);
  } else {
    OStream_printf(out, "is %d\n", k);
    Prop_set_number(prop, k);
  }
  // The status is the same for finite, infinite and undefined results; which one it was is told by
  // the number set above.
  Prop_set_status(prop, Prop_Number);
  std::fflush(StreamMgr_get_error_stream(streams));
  std::fflush(StreamMgr_get_output_stream(streams));
}

/* ---- language emptiness */

void Mc_CheckLanguageEmptiness(VamorEnv* env, BddFsm_ptr fsm, bool allinit, bool verbose) {
  OptsHandler* opts = mc_opts_env(env);
  FILE* out = StreamMgr_get_output_stream(mc_streams_env(env));
  bool not_empty = false;
  switch (get_oreg_justice_emptiness_bdd_algorithm(opts)) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: {
      BddRef fair = McRef(fsm, BddFsm_get_fair_states(fsm)) & fsm->invar;
      BddRef init = McRef(fsm, BddFsm_get_init(fsm)) & fsm->invar;
      if (allinit) {
        // Inclusion: every initial state must be fair, where the other branch asks for just one.
        not_empty = init.leq(fair);
        std::fprintf(out, not_empty ? "The language is not empty\n" : "The language is empty\n");
      } else {
        BddRef c = init & fair;
        not_empty = !c.is_false();
        std::fprintf(out, not_empty ? "The language is not empty\n" : "The language is empty\n");
        BddRef mask(fsm->dd, BddEnc_get_state_frozen_vars_mask_bdd(fsm->enc));
        // Masking after the verdict affects the counts alone, and puts both numbers over the same
        // variables. Dividing by ln 2 gives the base-2 exponent, so 8 states print as 2^3 and none
        // as 2^-inf.
        c &= mask;
        const double n = BddFsm_count_states(fsm, c.get()), total = BddFsm_count_states(fsm, mask.get());
        const double ln2 = 0.6931471805599453;
        std::fprintf(out, "fair states: %g (2^%g) out of %g (2^%g)\n", n, std::log(n) / ln2, total,
                     std::log(total) / ln2);
      }
      break;
    }
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: {
      const int flags = BDD_EL_FWD_FORWARD_SEARCH | BDD_EL_FWD_USE_REACHABLE_STATES;
      unsigned char* saved = BddFsm_set_el_fwd_options(env, flags);
      // Puts the saved options back on every way out of this case, so later checks do not inherit
      // the flags set here.
      struct Restore {
        VamorEnv* env;
        int flags;
        unsigned char* saved;
        ~Restore() { BddFsm_restore_el_fwd_options(env, flags, saved); }
      } restore{env, flags, saved};
      // This branch does not look at `allinit`: a non-empty set shows that some fair path exists,
      // not that all initial states are fair. The shell command refuses that combination
      // beforehand.
      BddRef fair = McRef(fsm, BddFsm_get_revfair_states(fsm));
      not_empty = !fair.is_false();
      std::fprintf(out, not_empty ? "The language is not empty\n" : "The language is empty\n");
      break;
    }
    default:
      UTILS_UNREACHABLE("core/mc/mcLE");
  }
  if (not_empty && verbose) Logger_log(mc_logger_env(env), "Mc_CheckLanguageEmptiness: verbose not yet implemented\n");
}
