// The non-incremental SMT BMC of LTL properties and its guarded driver.
#include "addons/drevlin/bmc/drevBmcLtlCheck.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcCheckInt.h"
#include "addons/drevlin/bmc/drevBmcLtl.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodePkg.h"
#include "core/node/Set.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

using Ctx = DrevBmcCheckCtx;

// Each bound's problem encodes the negated property, so a model of it is a counterexample and
// makes the property false. Running out of bounds proves nothing: no verdict is reported then, and
// the result is 0 as in every other case.
int drev_bmc_gen_solve_ltl(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int k, int loopback, bool all_bounds,
                           bool solve, int lemma_span, const char* dump_template, int format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Ctx c(env);
  Prop_get_sexp_fsm_for_check(env, prop);
  // the verdict goes back to the user's property and the rewriter (with the
  // property it made) goes, also when a bound reports an error
  struct RewriterGuard {
    DrevPropRewriter* rewriter;
    ~RewriterGuard() {
      // The update has to come first, since the next call destroys the rewriter it reads from.
      // `checked` must not be used once this has run.
      Prop_Rewriter_update_original_property(rewriter);
      DrevPropRewriter_destroy(rewriter);
    }
  } owned{DrevPropRewriter_create(prop, 1, 0, enc, nullptr)};
  DrevPropRewriter* rewriter = owned.rewriter;
  Prop* checked = Prop_Rewriter_rewrite(rewriter);
  SexpFsm* fsm = Prop_get_sexp_fsm_for_check(env, checked);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  DrevEnc_reset(enc);
  // The formula does not depend on the bound, so it is negated and normalised once and shared by
  // all iterations.
  node_ptr f = drev_bmc_normalise_formula(st, ExprMgr_not(c.em, Prop_get_expr_core(checked)));
  const std::string loop_text = Bmc_Utils_loop_text(loopback);

  for (int i = all_bounds ? 0 : k; i <= k; ++i) {
    // A relative loopback names a different step at each bound, so it is resolved again in every
    // iteration.
    const int l = Bmc_Utils_RelLoop2AbsLoop(loopback, i);
    if (c.verbose() > 0) {
      if (Bmc_Utils_IsNoLoopback(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, no loopback...\n", i);
      else if (Bmc_Utils_IsAllLoopbacks(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
      else if (l >= 0 && l < i)
        Logger_log(c.logger, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text.c_str());
    }
    // A single loop must go back to a step in 0..i-1. With loopback 3, bounds 0 to 3 are skipped
    // and 4 is the first one encoded, which is why this moves on to the next bound instead of
    // stopping.
    if (Bmc_Utils_IsSingleLoopback(l) && (l < 0 || l >= i)) {
      StreamMgr_print_error(c.streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                            i, loop_text.c_str());
      continue;
    }
    node_ptr problem = drev_bmc_gen_ltl_problem(fsm, enc, f, i, l);
    drev_bmc_dump_problem(c, enc, problem, i, l, prop, loop_text.c_str(), dump_template, format);
    if (!solve) continue;

    // The problem is asserted above this point and retracted by the pop below, so the next bound
    // does not inherit its assertions. Nothing between the two may leave the iteration early.
    DrevEnc_push_backtrack_point(enc);
    const int answer = drev_bmc_assert_and_solve(c, enc, st, problem, lemma_span);
    int trace = -1;
    // Only answer 1 counts as a model. The trace is built before the pop, while the problem that
    // produced the model is still asserted; it stays -1 when counterexamples are turned off, and
    // the verdict is reported all the same.
    if (answer == 1) {
      if (c.counter_examples()) trace = drev_bmc_register_trace(fsm, enc, 0, "DREV BMC counterexample", i);
    } else {
      const std::string suffix = Bmc_Utils_IsAllLoopbacks(loopback) ? ""
                                 : Bmc_Utils_IsNoLoopback(loopback) ? " and no loop"
                                                                    : " and loop at " + loop_text;
      drev_bmc_report_no_result(c, prop, "-- no counterexample found with bound " + std::to_string(i) + suffix);
    }
    DrevEnc_pop_backtrack_point(enc);
    if (answer == 1) {
      // Bounds are tried in increasing order, so with `all_bounds` the reported counterexample has
      // the smallest bound that yields one.
      drev_bmc_report_verdict(c, prop, checked, Prop_False, trace);
      break;
    }
  }
  return 0;
}

int drev_bmc_check_ltl(VamorEnv* env, Prop* prop, int k, int loopback, int lemma_span, bool dump_only, int format,
                       const char* dump_template) {
  return drev_bmc_run_guarded(env, [&](DrevEnc_ptr enc) {
    return drev_bmc_gen_solve_ltl(env, enc, prop, k, loopback, true, !dump_only, lemma_span, dump_template, format);
  });
}

int drev_bmc_check_ltl_list(VamorEnv* env, ItemList* props, int k, int loopback, int lemma_span, bool dump_only,
                            int format, const char* dump_template) {
  // Every property gets its own guarded run. A false property still gives 0, so only an error cuts
  // the list short.
  return drev_bmc_check_each(props, [&](Prop* p) {
    return drev_bmc_check_ltl(env, p, k, loopback, lemma_span, dump_only, format, dump_template);
  });
}

void drev_bmc_dump_lemmas(SymbTable* st, node_ptr clauses, int max_span) {
  VamorEnv* env = SymbTable_get_environment(st);
  Ctx c(env);
  if (clauses == nullptr) {
    StreamMgr_print_output(c.streams, "(no theory lemma available)\n");
    return;
  }
  // `n` is the position in the input list, `first` the earliest time in the clause and `span` the
  // latest time minus the earliest.
  struct Lemma {
    int n;
    node_ptr clause;
    int span;
    int first;
  };
  std::vector<Lemma> lemmas;
  int n = 0;
  for (node_ptr it = clauses; it != nullptr; it = cdr(it), ++n) {
    node_ptr clause = car(it);
    Set_t deps = Compile_get_expression_dependencies_by_kind(st, clause, nullptr, DEP_FILTER_ALL_VARS, true);
    int lo = 0, hi = 0;
    bool any = false;
    Set_Iterator_t iter;
    // Only timed variables count. `any` lets the first one seed both ends: times 3 and 5 give span
    // 2, whereas starting from 0 would give 5. A clause without timed variables gets span 0 and
    // first 0.
    SET_FOREACH(deps, iter) {
      node_ptr v = Set_iter_get_member(iter);
      if (node_get_type(v) != ATTIME) continue;
      const int t = NODE_TO_INT(car(cdr(v)));
      lo = any ? std::min(lo, t) : t;
      hi = any ? std::max(hi, t) : t;
      any = true;
    }
    Set_release(deps);
    lemmas.push_back({n, clause, hi - lo, lo});
  }
  // The grouping below relies on equal spans being adjacent. Within a span, earlier clauses come
  // first, and the input position settles ties.
  std::stable_sort(lemmas.begin(), lemmas.end(), [](const Lemma& a, const Lemma& b) {
    if (a.span != b.span) return a.span < b.span;
    if (a.first != b.first) return a.first < b.first;
    return a.n < b.n;
  });
  // Each pass handles one run [i, j) of equal span. Spans 0, 0, 1, 3 with `max_span` 1 dump two
  // lemmas, then one, and report one as skipped.
  for (size_t i = 0; i < lemmas.size();) {
    size_t j = i;
    while (j < lemmas.size() && lemmas[j].span == lemmas[i].span) ++j;
    const int count = int(j - i), span = lemmas[i].span;
    if (span > max_span) {
      StreamMgr_print_output(c.streams, "-- skipping %d lemmas with timespan = %d\n", count, span);
    } else {
      StreamMgr_print_output(c.streams, "-- dumping %d lemmas with timespan = %d\n", count, span);
      // Numbering restarts at 1 in each group, so it is not the position in the input list.
      for (size_t m = i; m < j; ++m)
        StreamMgr_nprint_output(c.streams, c.printer, "%d: %N\n", int(m - i + 1), lemmas[m].clause);
    }
    i = j;
  }
}
