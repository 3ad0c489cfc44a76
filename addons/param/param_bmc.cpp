// Parameter synthesis of LTL properties by SMT bounded model checking
// (methods 2 and 3). The property is assumed monotonic in its Boolean
// parameters: more parameters true never breaks it. So a counterexample
// whose parameters F are false refutes, by monotonicity, every valuation
// that keeps all of F false: the conjunction of their negations.
// Counterexamples are enumerated bound by bound with the bounded LTL
// problem over the loopbacks of "bmc_loopback" (lassos and finite paths),
// each blocking its conjunction; the bad region is their disjunction, the
// good region its negation. Method 3 then asks the IC3 library whether the
// property holds outside the bad region; a counterexample adds its
// conjunction and raises the bound by 3.
#include "addons/param/param_bmc.h"

#include <string>
#include <vector>

#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/bmc/drevBmcCheckInt.h"
#include "addons/drevlin/bmc/drevBmcLtl.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/ic3/ic3Aiger.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/node_types.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"
#include "ostrel/capi.h"
#include "smt/api/drev.h"

namespace {

using Ctx = DrevBmcCheckCtx;

// The false parameters of a negation-normal-form conjunction, as negated
// parameters: every other conjunct (a true parameter, another variable)
// counts as TRUE.
node_ptr false_params(ExprMgr* em, NodeList_ptr params, node_ptr e) {
  if (node_get_type(e) == NOT && NodeList_belongs_to(params, car(e))) return e;
  if (node_get_type(e) == AND)
    return ExprMgr_and(em, false_params(em, params, car(e)), false_params(em, params, cdr(e)));
  if (node_get_type(e) == EQUAL && NodeList_belongs_to(params, car(e)) && node_get_type(cdr(e)) == FALSE)
    return ExprMgr_not(em, car(e));
  return ExprMgr_true(em);
}

// The conjunction of the parameters false in the trace, negated: the
// assignments of its frozen variables in negation normal form, of which
// only the false parameters are kept. Frozen values are the same at every
// step; a step may leave them out, so the first one that gives any is read.
node_ptr solution_from_trace(VamorEnv* env, NodeList_ptr params, Trace_ptr trace) {
  auto* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr step = ExprMgr_true(em);
  for (TraceIter it = Trace_first_iter(trace); it != TRACE_END_ITER && step == ExprMgr_true(em);
       it = Trace_iter_get_next(it)) {
    for (ListIter_ptr p = NodeList_first_iter(params); !NodeListIter_is_end(p); p = NodeListIter_next(p)) {
      node_ptr v = NodeList_elem_at(params, p);
      node_ptr value = Trace_step_get_value(trace, it, v);
      if (value != nullptr) step = ExprMgr_and(em, step, ExprMgr_equal(em, v, value, Trace_get_symb_table(trace)));
    }
  }
  return false_params(em, params, Wff_to_nnf(env, step));
}

struct BmcSynthesis {
  BmcSynthesis(VamorEnv* e, Prop_ptr p, NodeList_ptr ps, int max_k, bool check)
      : env(e), c(e), source(p), params(ps), K(max_k), ic3_check(check) {}

  VamorEnv* env;
  Ctx c;
  Prop_ptr source;
  NodeList_ptr params;
  int K;
  bool ic3_check;
  DrevEnc_ptr enc = nullptr;
  Prop_ptr copy = nullptr;  // the source property, so that its verdict stays unset
  DrevPropRewriter* rewriter = nullptr;
  Prop_ptr checked = nullptr;
  SexpFsm* fsm = nullptr;
  NodeList_ptr symbols = nullptr;
  std::vector<node_ptr> blocking;
  node_ptr region = nullptr;
  int solutions = 0;

  ~BmcSynthesis() {
    if (symbols != nullptr) NodeList_destroy(symbols);
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      DrevPropRewriter_destroy(rewriter);
    }
    if (copy != nullptr) Prop_destroy(copy);
    if (enc != nullptr) DrevEnc_destroy(enc);
  }

  void setup() {
    auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    enc = DrevEnc_create_default_with_layers(bdd_enc);
    DrevEnc_reset(enc);
    copy = Prop_create_like(env, source, Prop_get_expr_core(source), Prop_Ltl);
    Prop_get_sexp_fsm_for_check(env, copy);
    rewriter = DrevPropRewriter_create(copy, 1, 0, enc, nullptr);
    checked = Prop_Rewriter_rewrite(rewriter);
    fsm = Prop_get_sexp_fsm_for_check(env, checked);
    // The trace must name the parameters even where the property's machine
    // was cut down to the property's cone.
    symbols = NodeList_copy(SexpFsm_get_symbols_list(fsm));
    for (ListIter_ptr it = NodeList_first_iter(params); !NodeListIter_is_end(it); it = NodeListIter_next(it))
      if (!NodeList_belongs_to(symbols, NodeList_elem_at(params, it))) NodeList_append(symbols, NodeList_elem_at(params, it));
    region = ExprMgr_false(c.em);
  }

  void add_solution(node_ptr s) {
    ++solutions;
    blocking.push_back(ExprMgr_not(c.em, s));
    region = ExprMgr_or(c.em, region, s);
  }

  // 1 satisfiable, 0 not; the problem and the blocking formulas at time k,
  // the parameters preferred for branching.
  int solve(node_ptr problem, int k) {
    DrevEnc_assert_expr(enc, problem);
    for (node_ptr b : blocking) DrevEnc_assert_expr(enc, DrevEnc_make_var_at_time(enc, b, k));
    drev_env solver = DrevEnc_get_solver_env(enc);
    bool preferred = true;
    if (DrevEnc_get_max_time(enc) >= 0) {
      for (ListIter_ptr it = NodeList_first_iter(params); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
        drev_term t = DrevEnc_expr_to_term(enc, DrevEnc_make_var_at_time(enc, NodeList_elem_at(params, it), k));
        if (t.impl == nullptr || drev_add_preferred_for_branching(solver, t) != 0) preferred = false;
      }
    }
    if (!preferred)
      StreamMgr_print_error(c.streams, "\nError adding preferred variables in find_sol_drev_bmc function\n");
    const int answer = drev_solve(solver);
    if (drev_clear_preferred_for_branching(solver) != 0)
      StreamMgr_print_error(c.streams, "\nError clearing preferred variables in find_sol_drev_bmc function\n");
    if (answer != 0 && answer != 1) ErrorMgr_internal_error(c.err, "Unexpected result from Drevlin (%d)", answer);
    return answer;
  }

  // Every counterexample of bound k, each blocked in turn.
  void enumerate_bound(node_ptr f, int k, int loopback) {
    const int l = Bmc_Utils_RelLoop2AbsLoop(loopback, k);
    char loop_text[16];
    Bmc_Utils_ConvertLoopFromInteger(loopback, loop_text, sizeof(loop_text));
    if (c.verbose() > 0) {
      if (Bmc_Utils_IsNoLoopback(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, no loopback...\n", k);
      else if (Bmc_Utils_IsAllLoopbacks(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
      else if (l >= 0 && l < k)
        Logger_log(c.logger, "\nGenerating problem with bound %d, loopback %s...\n", k, loop_text);
    }
    if (Bmc_Utils_IsSingleLoopback(l) && (l < 0 || l >= k)) {
      StreamMgr_print_error(c.streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", k,
                            loop_text);
      return;
    }
    node_ptr problem = drev_bmc_gen_ltl_problem(fsm, enc, f, k, l);
    for (;;) {
      DrevEnc_push_backtrack_point(enc);
      if (solve(problem, k) == 0) {
        if (c.verbose() > 0) {
          const std::string suffix = Bmc_Utils_IsAllLoopbacks(loopback) ? ""
                                     : Bmc_Utils_IsNoLoopback(loopback)
                                         ? " and no loop"
                                         : " and loop at " + std::string(loop_text).substr(0, 2);
          drev_bmc_report_no_result(c, checked, "-- no counterexample found with bound " + std::to_string(k) + suffix);
        }
        DrevEnc_pop_backtrack_point(enc);
        return;
      }
      // The solution is read from the model whether or not the trace is
      // kept: without it the enumeration would find nothing to block.
      Trace_ptr trace = Drev_create_trace_from_drev_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE,
                                                          "PARAM BMC Counterexample", k);
      DrevEnc_pop_backtrack_point(enc);
      int index = -1;
      if (c.counter_examples()) index = TraceMgr_register_trace(TraceMgr_from_env(env), trace);
      if (c.verbose() > 0) {
        StreamMgr_print_output(c.streams, "-- ");
        print_spec(env, c.out(), checked);
        StreamMgr_print_output(c.streams, "is false\n");
        if (index >= 0) drev_bmc_print_prop_trace(c, checked, index);
      } else {
        StreamMgr_print_output(c.streams, "+");
      }
      Prop_set_status(checked, Prop_False);
      if (index >= 0) Prop_set_trace(checked, index + 1);
      add_solution(solution_from_trace(env, params, trace));
      if (index < 0) Trace_destroy(trace);
    }
  }

  // Whether the property holds for every parameter valuation
  // outside the bad region; otherwise its counterexample's solution is
  // added. The valuation is fixed from the start (the parameters are
  // frozen), so "NOT region -> property" says as much as a machine whose
  // initial states are restricted to NOT region.
  bool complete(int k) {
    // Every valuation is bad already: nothing is left to check.
    if (region == ExprMgr_true(c.em)) return true;
    if (c.verbose() > 0) StreamMgr_print_output(c.streams, "\nPARAM-LTL: IC3 check started.\n");
    Prop_ptr outside = Prop_create_like(
        env, copy, ExprMgr_implies(c.em, ExprMgr_not(c.em, region), Prop_get_expr_core(copy)), Prop_Ltl);
    Ic3AigerOptions o;
    Ic3_aiger_options_init_ltl(&o, env);
    o.build_trace = true;
    o.verbosity = c.verbose() > 0 ? 1 : 0;
    o.max_depth = k + 3;
    auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    // The frame bound reaches counterexamples a few steps longer than k
    // through a 4-step lookahead of the property (the IC3 library's default
    // looks one step ahead).
    auto lookahead = [](Smv2Aig*, ostrel_handle** h, int, void*) { ostrel_set_option(*h, "-ic3-unroll", "4"); };
    Trace_ptr trace = Ic3_aiger_check_prop_hooked(env, outside, &o, bdd_enc, lookahead, nullptr, nullptr, nullptr);
    const Prop_Status status = Prop_get_status(outside);
    Prop_destroy(outside);
    if (trace == nullptr) {
      if (status != Prop_True)
        StreamMgr_print_error(c.streams, "\nPARAM-LTL: the IC3 check gave no answer: the region may be incomplete.\n");
      else if (c.verbose() > 0)
        StreamMgr_print_output(c.streams, "\nPARAM-LTL: No more solutions.\n");
      return true;
    }
    if (c.verbose() > 0) {
      TraceMgr_execute_plugin(TraceMgr_from_env(env), nullptr, -1, TraceMgr_get_size(TraceMgr_from_env(env)) - 1);
      StreamMgr_print_output(c.streams, "\nPARAM-LTL: Uncomplete results, increasing K to %d.\n", K + 3);
    }
    add_solution(solution_from_trace(env, params, trace));
    K += 3;
    return false;
  }

  node_ptr run() {
    setup();
    int loopback = 0;
    Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(c.opts), &loopback);
    SymbTable* st = BaseEnc_get_symb_table(enc);
    node_ptr f = drev_bmc_normalise_formula(st, ExprMgr_not(c.em, Prop_get_expr_core(checked)));
    int k = 1;
    for (;;) {
      for (; k <= K; ++k) {
        enumerate_bound(f, k, loopback);
        if (c.verbose() == 0) StreamMgr_print_output(c.streams, ".");
      }
      if (c.verbose() > 0)
        StreamMgr_print_output(c.streams, solutions == 0 ? "-- no solutions found\n" : "-- no further solutions found\n");
      if (!ic3_check || complete(k - 1)) break;
    }
    if (c.verbose() == 0) StreamMgr_print_output(c.streams, "\n");
    return ExprMgr_not(c.em, region);
  }
};

}  // namespace

node_ptr param_compute_region_bmc_ltl(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, ParamOptions opts,
                                      int cardinality_bound, int max_bound, bool ic3_check) {
  (void)cardinality_bound;
  if (!opts.keep_sign || !opts.monotonic || !opts.bmc_flag)
    Utils_reached_invalid_code("addons/param/param_bmc", __LINE__, __func__);
  // The blocked sets are read off the false Boolean parameters.
  auto* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  for (ListIter_ptr it = NodeList_first_iter(params); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr p = NodeList_elem_at(params, it);
    if (!SymbTable_is_symbol_var(st, p) || !SymbType_is_boolean(SymbTable_get_var_type(st, p))) {
      StreamMgr_nprint_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                             static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)),
                             "Parameter synthesis by BMC needs Boolean parameters: %N is not one.\n", p);
      return nullptr;
    }
  }
  BmcSynthesis s(env, prop, params, max_bound, ic3_check);
  return s.run();
}
