// AG-only search: AG f (f propositional, possibly inside conjunctions and
// contexts) decided by one intersection with the reachable states, with a
// shortest counterexample read off the reachability layers.
#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcTrace.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"

// Decides formulas made of boolean connectives, contexts and at most one AG, without running the
// CTL evaluator on the AG itself. Mc_check_ag_only_property first filters the formula with
// is_ag_only_formula, whose counter is shared by the whole recursion, so `AG p & AG q` counts 2
// and is refused with a warning. check_ag_only_formula then walks the conjunction and intersects
// the reachable states with those that violate the AG body. On a hit, ag_only_counterexample_path
// reads a path off the reachability layers, and the entry prints the verdict before it registers
// the trace.
bool is_ag_only_formula(node_ptr n, int* ag_count) {
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
    case AND: case OR: case XOR: case XNOR: case IMPLIES: case IFF:
      return is_ag_only_formula(car(n), ag_count) && is_ag_only_formula(cdr(n), ag_count);
    case NOT: return is_ag_only_formula(car(n), ag_count);
    case CONTEXT: return is_ag_only_formula(cdr(n), ag_count);
    case AG:
      if (++*ag_count > 1) return false;
      return is_ag_only_formula(car(n), ag_count);
    case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG:
    case EBF: case EBG: case ABF: case ABG:
      return false;
    default: return true;
  }
}

// Takes the distance n of the nearest bad state, picks one bad state in layer n and steps back
// through layers n-1 to 0, so no shorter path reaches `bad`. Returns null when the distance is
// negative; the caller owns the returned cells.
node_ptr ag_only_counterexample_path(BddFsm_ptr fsm, bdd_handle bad) {
  const int n = BddFsm_get_distance_of_states(fsm, bad);
  if (n < 0) return nullptr;
  BddRef s = mc_pick_one_state(fsm, McRef(fsm, BddFsm_get_reachable_layer(fsm, n)) & bad);
  std::vector<BddRef> rev = mc_path_back_through_layers(
      fsm, s, n, [fsm](int k) { return McRef(fsm, BddFsm_get_reachable_layer(fsm, k)); });
  rev.insert(rev.begin(), s);  // newest first
  /* Chronological: the initial state at the head. */
  node_ptr path = nullptr;
  // Mc_path_push takes its BDD, so each element is copied and the copy released to it. Pushing s1,
  // input, s0 in turn leaves s0 at the head.
  for (const BddRef& b : rev) path = Mc_path_push(fsm->dd, path, BddRef(b).release());
  return path;
}

// Recurses into the left conjunct and loops on the right one, stopping at the first failure.
// `*trace` is written only by a failing AG with counterexamples enabled; otherwise it keeps the
// caller's null.
bool check_ag_only_formula(VamorEnv* env, BddFsm_ptr fsm, BddEnc_ptr enc, Prop_ptr prop, node_ptr n,
                           node_ptr context, NodeList_ptr symbols, Trace_ptr* trace) {
  while (n != nullptr) {
    switch (node_get_type(n)) {
      case AND:
        if (!check_ag_only_formula(env, fsm, enc, prop, car(n), context, symbols, trace)) return false;
        n = cdr(n);
        continue;
      case CONTEXT:
        // The new context holds for the rest of this walk and is passed on to nested conjuncts.
        context = car(n);
        n = cdr(n);
        continue;
      case AG: {
        BddRef f = McRef(fsm, Mc_eval_spec(fsm, enc, car(n), context));
        BddRef bad = McDup(fsm, fsm->invar) & (!f) & McRef(fsm, BddFsm_get_reachable_states(fsm));
        if (bad.is_false()) return true;
        if (opt_counter_examples(mc_opts(fsm))) {
          node_ptr path = ag_only_counterexample_path(fsm, bad.get());
          *trace = Mc_trace_from_state_input_list(fsm, symbols, "AG Only counterexample", TRACE_TYPE_CNTEXAMPLE, path);
          Mc_path_free(fsm->dd, path);
        }
        return false;
      }
      default: {
        /* A conjunct without AG is decided on the initial states by the
           ordinary evaluator, so the verdict stays exact. */
        if (mc_verbose_gt(fsm, 0)) {
          OStream* log = Logger_get_ostream(mc_logger(fsm));
          OStream_printf(log, "*** WARNING - ");
          print_spec(env, log, prop);
          OStream_printf(log, "skipped: it is not an AG-only formula\n");
        }
        BddRef s = McRef(fsm, Mc_eval_spec(fsm, enc, n, context));
        BddRef bad = McRef(fsm, BddFsm_get_init(fsm)) & fsm->invar & (!s) & McRef(fsm, BddFsm_get_fair_states(fsm));
        return bad.is_false();
      }
    }
  }
  return true;
}

void Mc_check_ag_only_property(VamorEnv* env, Prop_ptr prop) {
  mc_log_evaluating(env, prop, print_spec);
  BddFsm_ptr fsm = Prop_get_bdd_fsm_for_check(env, prop);
  int count = 0;
  ErrorMgr* em = mc_errmgr(fsm);
  // A refused formula gets a warning and no verdict: the property's status is left as it was.
  if (!is_ag_only_formula(Prop_get_expr_core(prop), &count)) {
    ErrorMgr_warning_non_ag_only_spec(em, prop);
    return;
  }
  StreamMgr* streams = mc_streams(fsm);
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_spec(env, out, prop);
  Trace_ptr trace = nullptr;
  BddEnc_ptr enc = static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  if (enc == nullptr) enc = BddFsm_get_bdd_encoding(fsm);
  if (check_ag_only_formula(env, fsm, enc, prop, Prop_get_expr_core(prop), nullptr, mc_trace_symbols(env, prop),
                            &trace)) {
    OStream_printf(out, "is true\n");
    Prop_set_status(prop, Prop_True);
    return;
  }
  OStream_printf(out, "is false\n");
  Prop_set_status(prop, Prop_False);
  // A false verdict can come without a trace, when counterexamples are off or the failing conjunct
  // has no AG.
  if (trace != nullptr) Prop_set_trace(prop, Mc_register_and_print_trace(env, trace));
}
