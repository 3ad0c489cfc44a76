// The SMT bounded search for a path matching a SERE property, and its
// guarded drivers.
#include <string>

#include "addons/drevlin/bmc/drevBmcCheckInt.h"
#include "addons/drevlin/bmc/drevBmcSere.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/flattening/Flattener.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/parser/psl/pslConv.h"
#include "core/prop/Prop.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

/* A SERE as a property holds its steps as written, relative to the
   property's context: each step is turned into the model's flattened
   expression, the SERE operators around them are kept. */
node_ptr sere_over_model(VamorEnv* env, SymbTable* st, node_ptr sere, node_ptr context) {
  if (sere == nullptr) return nullptr;
  NodeMgr_ptr nm = NodeMgr_get(env);
  auto rec = [&](node_ptr n) { return sere_over_model(env, st, n, context); };
  switch (node_get_type(sere)) {
    case PSL_SERE_BRACED:
      return psl_node_make_sere(nm, rec(car(sere)));
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
      return NodeMgr_find_node(nm, node_get_type(sere), rec(car(sere)), rec(cdr(sere)));
    case PSL_SERE_COMPOUND:
    case PSL_SERE_REPEATED: {
      // the operator node holds the operands; a repetition keeps its count
      node_ptr op = car(sere);
      return NodeMgr_find_node(nm, node_get_type(sere),
                               NodeMgr_find_node(nm, node_get_type(op), rec(car(op)), rec(cdr(op))), cdr(sere));
    }
    default:
      return Compile_FlattenExpr(st, PslNode_pslltl2ltl(env, sere, PSL_CONV_PSL2CORE), context);
  }
}

}  // namespace

int drev_bmc_gen_solve_sere(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int k, bool solve, int lemma_span,
                            const char* dump_template, int format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  DrevBmcCheckCtx c(env);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  node_ptr sere = Prop_get_expr(prop);
  if (node_get_type(sere) == CONTEXT) sere = sere_over_model(env, st, cdr(sere), car(sere));
  DrevEnc_reset(enc);
  SexpFsm* fsm = Prop_get_sexp_fsm_for_check(env, prop);

  for (int i = 0; i <= k; ++i) {
    node_ptr problem = drev_bmc_gen_sere_problem(enc, fsm, sere, ExprMgr_true(c.em), i);
    if (problem == nullptr) {
      StreamMgr_print_error(c.streams, "\nThe encoding of the sere failed,\n");
      StreamMgr_print_error(c.streams, "the sere contains some not expected operators\n");
      return 1;
    }
    drev_bmc_dump_problem(c, enc, problem, i, Bmc_Utils_GetNoLoopback(), prop, "_bmc_sere", dump_template, format);
    if (!solve) continue;

    DrevEnc_push_backtrack_point(enc);
    const int answer = drev_bmc_assert_and_solve(c, enc, st, problem, lemma_span);
    int trace = -1;
    if (answer == 1) {
      // The witness has i states, 0..i-1: a state i would not be on the
      // matched path, its values are not constrained by the problem.
      if (c.counter_examples()) trace = drev_bmc_register_trace(fsm, enc, 0, "DREV BMC Counterexample", i - 1);
    } else {
      drev_bmc_report_no_result(c, prop, "-- no witness found with bound " + std::to_string(i));
    }
    DrevEnc_pop_backtrack_point(enc);
    if (answer == 1) {
      drev_bmc_report_verdict(c, prop, prop, Prop_True, trace);
      break;
    }
  }
  return 0;
}

int drev_bmc_check_sere(VamorEnv* env, Prop* prop, int k, int lemma_span, bool dump_only, int format,
                        const char* dump_template) {
  return drev_bmc_run_guarded(env, [&](DrevEnc_ptr enc) {
    return drev_bmc_gen_solve_sere(env, enc, prop, k, !dump_only, lemma_span, dump_template, format);
  });
}

int drev_bmc_check_sere_list(VamorEnv* env, ItemList* props, int k, int lemma_span, bool dump_only, int format,
                             const char* dump_template) {
  return drev_bmc_check_each(props, [&](Prop* p) {
    return drev_bmc_check_sere(env, p, k, lemma_span, dump_only, format, dump_template);
  });
}
