// The non-incremental SMT BMC of LTL properties and its guarded driver.
#include "addons/drevlin/bmc/drevBmcLtlCheck.h"

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

struct Ctx {
  explicit Ctx(VamorEnv* env)
      : env(env),
        opts(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))),
        streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))),
        logger(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))),
        err(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
        em(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        printer(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER))) {}
  int verbose() const { return OptsHandler_get_int_option_value(opts, "verbose_level"); }
  bool counter_examples() const { return OptsHandler_get_bool_option_value(opts, "counter_examples"); }
  OStream* out() const { return StreamMgr_get_output_ostream(streams); }

  VamorEnv* env;
  OptsHandler* opts;
  StreamMgr* streams;
  Logger* logger;
  ErrorMgr* err;
  ExprMgr* em;
  MasterPrinter* printer;
};

/* The dump of one problem, when a template is given. */
void dump_problem(const Ctx& c, DrevEnc_ptr enc, node_ptr problem, int k, int l, Prop* prop, const char* suffix,
                  const char* dump_template, int format) {
  if (dump_template == nullptr) return;
  std::vector<char> path(4096);
  drev_dump_expand_filename(c.env, k, l, Prop_get_index(prop), dump_template, suffix,
                            drev_dump_format_name(c.env, format), path.data(), path.size());
  drev_dump_formula(enc, problem, path.data(), format);
}

/* The registered counterexample, printed with the default plugin, becomes
   the property's trace. */
void print_trace(const Ctx& c, Prop* prop, int index) {
  if (index < 0) return;
  StreamMgr_print_output(c.streams, "-- as demonstrated by the following execution sequence\n");
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(c.env, ENV_TRACE_MGR));
  TraceMgr_execute_plugin(traces, nullptr, -1, index);
  Prop_set_trace(prop, index + 1);
}

}  // namespace

int drev_bmc_gen_solve_ltl(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int k, int loopback, bool all_bounds,
                           bool solve, int lemma_span, const char* dump_template, int format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Ctx c(env);
  Prop_get_sexp_fsm_for_check(env, prop);
  DrevPropRewriter* rewriter = DrevPropRewriter_create(prop, 1, 0, enc, nullptr);
  Prop* checked = Prop_Rewriter_rewrite(rewriter);
  SexpFsm* fsm = Prop_get_sexp_fsm_for_check(env, checked);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  DrevEnc_reset(enc);
  node_ptr f = drev_bmc_normalise_formula(st, ExprMgr_not(c.em, Prop_get_expr_core(checked)));
  const std::string loop_text = Bmc_Utils_loop_text(loopback);

  for (int i = all_bounds ? 0 : k; i <= k; ++i) {
    const int l = Bmc_Utils_RelLoop2AbsLoop(loopback, i);
    if (c.verbose() > 0) {
      if (Bmc_Utils_IsNoLoopback(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, no loopback...\n", i);
      else if (Bmc_Utils_IsAllLoopbacks(l))
        Logger_log(c.logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
      else if (l >= 0 && l < i)
        Logger_log(c.logger, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text.c_str());
    }
    if (Bmc_Utils_IsSingleLoopback(l) && (l < 0 || l >= i)) {
      StreamMgr_print_error(c.streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                            i, loop_text.c_str());
      continue;
    }
    node_ptr problem = drev_bmc_gen_ltl_problem(fsm, enc, f, i, l);
    dump_problem(c, enc, problem, i, l, prop, loop_text.c_str(), dump_template, format);
    if (!solve) continue;

    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, problem);
    const int answer = drev_solve(DrevEnc_get_solver_env(enc));
    if (lemma_span > 0) drev_bmc_dump_lemmas(st, DrevEnc_get_dpll_clauses_expr(enc), lemma_span);
    if (answer != 0 && answer != 1) ErrorMgr_internal_error(c.err, "Unexpected result from Drevlin (%d)", answer);
    int trace = -1;
    if (answer == 1) {
      if (c.counter_examples()) trace = drev_bmc_register_trace(fsm, enc, 0, "DREV BMC counterexample", i);
    } else {
      const std::string suffix = Bmc_Utils_IsAllLoopbacks(loopback) ? ""
                                 : Bmc_Utils_IsNoLoopback(loopback) ? " and no loop"
                                                                    : " and loop at " + loop_text;
      StreamMgr_print_output(c.streams, "-- no counterexample found with bound %d%s", i, suffix.c_str());
      if (c.verbose() > 2) {
        Logger_log(c.logger, " for ");
        print_spec(env, Logger_get_ostream(c.logger), prop);
      }
      StreamMgr_print_output(c.streams, "\n");
    }
    DrevEnc_pop_backtrack_point(enc);
    if (answer == 1) {
      StreamMgr_print_output(c.streams, "-- ");
      print_spec(env, c.out(), prop);
      StreamMgr_print_output(c.streams, "is false\n");
      Prop_set_status(checked, Prop_False);
      print_trace(c, checked, trace);
      break;
    }
  }
  Prop_Rewriter_update_original_property(rewriter);
  DrevPropRewriter_destroy(rewriter);
  return 0;
}

int drev_bmc_check_ltl(VamorEnv* env, Prop* prop, int k, int loopback, int lemma_span, bool dump_only, int format,
                       const char* dump_template) {
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  DrevEnc_ptr enc = DrevEnc_create_default_with_layers(bdd_enc);
  int result = 1;
  ErrorMgr_protect(err, [&] {
    result = drev_bmc_gen_solve_ltl(env, enc, prop, k, loopback, true, !dump_only, lemma_span, dump_template, format);
  });
  DrevEnc_destroy(enc);
  return result;
}

int drev_bmc_check_ltl_list(VamorEnv* env, ItemList* props, int k, int loopback, int lemma_span, bool dump_only,
                            int format, const char* dump_template) {
  ItemListGen* gen = ItemList_start_gen(props);
  void* data = nullptr;
  int result = 0;
  while (result == 0 && ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK)
    result = drev_bmc_check_ltl(env, static_cast<Prop*>(data), k, loopback, lemma_span, dump_only, format,
                                dump_template);
  ItemListGen_finish(gen);
  return result;
}

void drev_bmc_dump_lemmas(SymbTable* st, node_ptr clauses, int max_span) {
  VamorEnv* env = SymbTable_get_environment(st);
  Ctx c(env);
  if (clauses == nullptr) {
    StreamMgr_print_output(c.streams, "(no theory lemma available)\n");
    return;
  }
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
  std::stable_sort(lemmas.begin(), lemmas.end(), [](const Lemma& a, const Lemma& b) {
    if (a.span != b.span) return a.span < b.span;
    if (a.first != b.first) return a.first < b.first;
    return a.n < b.n;
  });
  for (size_t i = 0; i < lemmas.size();) {
    size_t j = i;
    while (j < lemmas.size() && lemmas[j].span == lemmas[i].span) ++j;
    const int count = int(j - i), span = lemmas[i].span;
    if (span > max_span) {
      StreamMgr_print_output(c.streams, "-- skipping %d lemmas with timespan = %d\n", count, span);
    } else {
      StreamMgr_print_output(c.streams, "-- dumping %d lemmas with timespan = %d\n", count, span);
      for (size_t m = i; m < j; ++m)
        StreamMgr_nprint_output(c.streams, c.printer, "%d: %N\n", int(m - i + 1), lemmas[m].clause);
    }
    i = j;
  }
}
