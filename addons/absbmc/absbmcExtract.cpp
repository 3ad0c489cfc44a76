// Selector flags, predicate reduction, invariant discovery, the teardown of
// a check's solver context and counterexample traces of abstraction-based
// BMC.
#include "addons/absbmc/absbmcExtract.h"

#include <cstdio>
#include <string>

#include "addons/absbmc/absbmc.h"
#include "addons/absbmc/absbmcAbstraction.h"
#include "addons/absbmc/absbmcGen.h"
#include "addons/absbmc/absbmcGroupCtx.h"
#include "addons/absbmc/absbmcUtils.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_types.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "smt/api/drev.h"

namespace {

SymbTable* st_of(DrevEnc* enc) { return BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)); }

// An empty list gives TRUE, so asserting the result then constrains nothing.
node_ptr conjunction(VamorEnv* env, NodeList_ptr list) {
  ExprMgr* m = absbmc_exprs(env);
  node_ptr result = ExprMgr_true(m);
  ListIter_ptr it;
  NODE_LIST_FOREACH(list, it) result = ExprMgr_and(m, result, NodeList_elem_at(list, it));
  return result;
}

void log_reduction(VamorEnv* env, NodeList_ptr result) {
  if (!absbmc_verbose_ge(env, 1)) return;
  Logger_log(absbmc_logger(env), NodeList_is_empty(result) ? "Reduction: cex ruled out by learned invariants.\n"
                                                            : "Reduction: cex ruled out by a susbet of the predicates\n");
}

// Translates flags back to predicates in the order of the flags. The membership test is needed
// because several flags, or one flag met twice in a core, can lead to the same predicate. A flag
// that the map doesn't know is skipped.
void append_preds_of_flags(AbsBmcSelectors* s, const std::vector<node_ptr>& flags, NodeList_ptr result) {
  for (node_ptr f : flags) {
    auto it = s->flag_to_pred.find(f);
    if (it != s->flag_to_pred.end() && !NodeList_belongs_to(result, it->second)) NodeList_append(result, it->second);
  }
}

}  // namespace

/* ------------------------------------------------------- solver context */

void AbsBmc_destroy_solver_context(DrevEnc* enc, AbsBmcSelectors* s, AbsBmcGroupCtx* gc) {
  // The group context goes first, while the encoder still exists, and the selectors go last
  // because their layer list drives the loop below. After this call all three pointers are
  // dangling. A null gc is accepted, but enc and s must be valid.
  if (gc != nullptr) AbsBmcGroupCtx_destroy(gc);
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd);
  SymbTable* st = st_of(enc);
  // Layers are undone in the reverse order of their creation. Within one layer the encodings let
  // go in the order SMT, BDD, Boolean, the opposite of the commits in AbsBmc_selectors_assign, so
  // that an encoding built on another never outlives the layer beneath it. The occurrence tests
  // let a layer through that some encoding doesn't hold.
  for (auto it = s->layers.rbegin(); it != s->layers.rend(); ++it) {
    const std::string name = SymbLayer_get_name(*it);
    if (BaseEnc_layer_occurs(DrevEnc_as_base_enc(enc), name.c_str()))
      BaseEnc_remove_layer(DrevEnc_as_base_enc(enc), name.c_str());
    if (BaseEnc_layer_occurs(bdd, name.c_str())) BaseEnc_remove_layer(bdd, name.c_str());
    if (BaseEnc_layer_occurs(bool_enc, name.c_str())) BaseEnc_remove_layer(bool_enc, name.c_str());
    // The symbol table drops the layer only after the three encodings have released it, since they
    // refer to its symbols.
    SymbTable_remove_layer(st, *it);
  }
  DrevEnc_destroy(enc);
  delete s;
}

/* ------------------------------------------------------------ selectors */

void AbsBmc_selectors_assign(DrevEnc* enc, AbsBmcSelectors* s, NodeList_ptr preds, int n) {
  VamorEnv* env = enc->environment();
  SymbTable* st = st_of(enc);
  SymbLayer* layer = nullptr;
  // Used and free flags together are the flags made so far for these selectors, so numbering goes
  // on where the last call stopped. With 0 used and 2 free, the next prefix at n = 4 is flag_4_2_.
  int counter = static_cast<int>(s->used.size() + s->free.size());
  ListIter_ptr it;
  NODE_LIST_FOREACH(preds, it) {
    node_ptr pred = NodeList_elem_at(preds, it);
    node_ptr flag;
    if (!s->free.empty()) {
      flag = s->free.back();
      s->free.pop_back();
    } else {
      // The layer is created on first need, so a call served wholly from the free list adds no
      // layer and commits nothing.
      if (layer == nullptr) layer = SymbTable_create_layer(st, nullptr, INSERT_LOW);
      for (;;) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "flag_%d_%d_", n, counter++);
        flag = SymbTable_get_fresh_symbol(st, prefix);
        // A name the layer refuses is dropped and the next counter value is tried.
        if (SymbLayer_can_declare_var(layer, flag)) break;
      }
      // The variable is frozen because one flag governs its predicate at several steps of the
      // path, so its value may not change over time.
      SymbLayer_declare_frozen_var(layer, flag, SymbTablePkg_get_boolean_type(env));
    }
    s->used.push_back(flag);
    s->flag_to_pred[flag] = pred;
    s->pred_to_flag[pred] = flag;
  }
  // The commit waits until the loop has declared the new flags, so the encodings see the complete
  // layer. The Boolean encoding comes first, as the BDD encoding and then the SMT encoding build
  // on it. Recording the layer in s is what lets AbsBmc_destroy_solver_context remove it.
  if (layer != nullptr) {
    s->layers.push_back(layer);
    BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
    const char* name = SymbLayer_get_name(layer);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), name);
    BaseEnc_commit_layer(bdd, name);
    BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), name);
  }
}

// The variables stay declared and encoded; just their link to predicates is cut. Read any unsat
// core before this call, because flags can't be mapped back afterwards.
void AbsBmc_selectors_release(AbsBmcSelectors* s) {
  s->free.insert(s->free.end(), s->used.begin(), s->used.end());
  s->used.clear();
  s->flag_to_pred.clear();
  s->pred_to_flag.clear();
}

// Ties the jumps of steps 0..n to the flags, without switching any flag on. Each predicate must
// have a flag from AbsBmc_selectors_assign, or the lookup throws. For n = 2 without incremental, a
// flag guards the time pairs 0/1, 2/3 and 4/5 together; with incremental, 0/1 and 2/3 are forced
// equal in full and the flag guards 4/5 alone.
void AbsBmc_assert_selected_eqabs(VamorEnv* env, DrevEnc* enc, SexpFsm* fsm, AbsBmcSelectors* s, NodeList_ptr preds,
                                  int n, bool incremental) {
  ExprMgr* m = absbmc_exprs(env);
  node_ptr all = ExprMgr_true(m);
  for (int j = 0; j <= n; ++j) {
    if (incremental && j < n) {
      // Equal concrete states agree on every predicate over state variables, so these steps need
      // no flags.
      all = ExprMgr_and(m, all, Drev_AbsBmc_Gen_Concrete_Eq_At_Step(enc, fsm, j));
      continue;
    }
    ListIter_ptr it;
    NODE_LIST_FOREACH(preds, it) {
      node_ptr p = NodeList_elem_at(preds, it);
      all = ExprMgr_and(m, all,
                        ExprMgr_implies(m, s->pred_to_flag.at(p), Drev_AbsBmc_Gen_Pred_Eq(enc, p, 2 * j, 2 * j + 1)));
    }
  }
  DrevEnc_assert_expr(enc, all);
}

// With n = 1 the conjunction is asserted at times 0, 1, 2 and 3, so both ends of a jump are
// covered.
void AbsBmc_assert_invariants(VamorEnv* env, DrevEnc* enc, NodeList_ptr invariants, int n) {
  ExprMgr* m = absbmc_exprs(env);
  node_ptr j = conjunction(env, invariants);
  node_ptr all = ExprMgr_true(m);
  for (int i = 0; i <= n; ++i)
    all = ExprMgr_and(m, all, ExprMgr_and(m, drev_bmc_expr_at_time(m, j, 2 * i), drev_bmc_expr_at_time(m, j, 2 * i + 1)));
  DrevEnc_assert_expr(enc, all);
}

// Must run right after an unsatisfiable solve, before the backtrack point is popped or the encoder
// destroyed. The result can hold a flag more than once; append_preds_of_flags removes the
// repetition.
std::vector<node_ptr> AbsBmc_selectors_in_unsat_core(DrevEnc* enc, AbsBmcSelectors* s) {
  VamorEnv* env = enc->environment();
  size_t n = 0;
  drev_term* core = drev_get_unsat_core(DrevEnc_get_solver_env(enc), &n);
  if (core == nullptr)
    ErrorMgr_internal_error(absbmc_errors(env), "An error occured while computing the unsat core: %s\n",
                            drev_last_error_message(DrevEnc_get_solver_env(enc)));
  std::vector<node_ptr> stack;
  // The terms are turned into expressions before the array is freed. What follows works on
  // expressions alone.
  for (size_t i = 0; i < n; ++i) stack.push_back(DrevEnc_term_to_expr(enc, core[i]));
  drev_free(core);
  std::vector<node_ptr> flags;
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == nullptr) continue;
    // A core element can be a whole conjunction, with flags buried inside, so conjunctions are
    // taken apart. The right side is pushed first so that the left one is visited first.
    if (node_get_type(e) == AND) {
      stack.push_back(cdr(e));
      stack.push_back(car(e));
      continue;
    }
    // A frozen flag comes back timed at its only step, or untimed.
    node_ptr v = node_get_type(e) == ATTIME ? car(e) : e;
    // Other core members, such as path constraints, aren't in the map and drop out here.
    if (s->flag_to_pred.count(v) != 0) flags.push_back(v);
  }
  return flags;
}

/* ------------------------------------------------------------ reduction */

NodeList_ptr AbsBmc_reduce_predicates(VamorEnv* env, DrevEnc* enc, SexpFsm* fsm, AbsBmcSelectors* s,
                                      NodeList_ptr candidates, NodeList_ptr invariants, bool* ruled, bool incremental,
                                      int n) {
  NodeList_ptr result = NodeList_create();
  *ruled = false;
  AbsBmc_selectors_assign(enc, s, candidates, n);
  DrevEnc_push_backtrack_point(enc);
  drev_env solver = DrevEnc_get_solver_env(enc);
  // The assertions that follow go into a new interpolation group of their own.
  drev_set_itp_group(solver, drev_create_itp_group(solver));
  AbsBmc_assert_selected_eqabs(env, enc, fsm, s, candidates, n, incremental);
  bool done = false;
  if (invariants != nullptr && !NodeList_is_empty(invariants)) {
    AbsBmc_assert_invariants(env, enc, invariants, n);
    // No flag is asserted yet, so the solver may set them false and the guarded equalities don't
    // bind. An unsatisfiable answer is therefore owed to the invariants and the path, not to the
    // candidates.
    if (DrevEnc_solve(enc) == 0) {
      *ruled = true;
      done = true;
    }
  }
  if (!done) {
    // Counts the open inner backtrack points. If the third candidate makes the path unsatisfiable,
    // two satisfiable rounds have raised it to 3, and three pops follow; the outer point is popped
    // separately below.
    int pushes = 1;
    DrevEnc_push_backtrack_point(enc);
    ListIter_ptr it;
    NODE_LIST_FOREACH(candidates, it) {
      DrevEnc_assert_expr(enc, s->pred_to_flag.at(NodeList_elem_at(candidates, it)));
      if (DrevEnc_solve(enc) == 0) {
        append_preds_of_flags(s, AbsBmc_selectors_in_unsat_core(enc, s), result);
        break;
      }
      // A fresh point after a satisfiable answer; the flags asserted so far stay in force beneath
      // it.
      DrevEnc_push_backtrack_point(enc);
      ++pushes;
    }
    while (pushes-- > 0) DrevEnc_pop_backtrack_point(enc);
  }
  AbsBmc_selectors_release(s);
  DrevEnc_pop_backtrack_point(enc);
  log_reduction(env, result);
  return result;
}

// Same search as AbsBmc_reduce_predicates, but each attempt builds its own solver context and
// asserts the whole path of length k again. With invariants and 3 candidates there are at most
// four attempts: invariants alone, then 1, 2 and 3 candidates. Without invariants the first
// attempt already takes a candidate, and an empty candidate list means no attempt.
NodeList_ptr AbsBmc_reduce_predicates_restart(VamorEnv* env, SexpFsm* fsm, node_ptr phi, const AbsBmcAbstraction* abs,
                                              NodeList_ptr candidates, NodeList_ptr invariants, bool* ruled,
                                              bool incremental, int n, int k, bool word_mode) {
  ExprMgr* m = absbmc_exprs(env);
  Logger* log = absbmc_logger(env);
  NodeList_ptr result = NodeList_create();
  NodeList_ptr selected = NodeList_create();
  *ruled = false;
  const bool talk = absbmc_verbose_ge(env, 1);
  if (talk) Logger_log(log, "Starting predicate reduction.\n");
  const bool have_invariants = invariants != nullptr && !NodeList_is_empty(invariants);
  bool with_preds = !have_invariants;
  const int total = static_cast<int>(NodeList_get_length(candidates));
  ListIter_ptr next = NodeList_first_iter(candidates);
  int taken = 0;
  // One attempt may add no candidate (the first one, with invariants); the
  // loop ends when the list is exhausted or an attempt is unsatisfiable.
  while (!*ruled) {
    if (with_preds && NodeListIter_is_end(next)) break;
    if (talk) Logger_log(log, "Processing predicate %d/%d\n", taken, total);
    DrevEnc* enc = nullptr;
    AbsBmcSelectors* s = nullptr;
    AbsBmcGroupCtx* gc = nullptr;
    AbsBmc_create_solver_context(env, word_mode, &enc, &s, &gc);
    // Flags are made for the full candidate list, though just the selected ones are constrained
    // and asserted below. The selectors are new in each attempt, so nothing is recycled.
    AbsBmc_selectors_assign(enc, s, candidates, n);
    AbsBmcGroupCtx_add_group(gc, AbsBmc_assert_in_new_group(enc, Drev_AbsBmc_Gen_EqAbs(enc, abs, 0, 1)), nullptr);
    AbsBmc_assert_in_new_group(enc, drev_bmc_get_init0(enc, fsm));
    // The negated property is placed at time 2k+1, the far end of the last jump; for k = 2 that is
    // time 5.
    AbsBmc_assert_in_new_group(enc, Drev_AbsBmc_Gen_Prop_At_Step(enc, fsm, ExprMgr_not(m, phi), k));
    for (int step = 1; step <= k; ++step) AbsBmc_add_path_step(abs, fsm, gc, step, phi, true);
    if (have_invariants) AbsBmc_assert_invariants(env, enc, invariants, k);
    if (with_preds) {
      // The selection survives the attempts, so each one repeats the earlier candidates and adds
      // one.
      NodeList_append(selected, NodeList_elem_at(candidates, next));
      next = NodeListIter_next(next);
      ++taken;
      AbsBmc_assert_selected_eqabs(env, enc, fsm, s, selected, n, incremental);
      ListIter_ptr it;
      NODE_LIST_FOREACH(selected, it) DrevEnc_assert_expr(enc, s->pred_to_flag.at(NodeList_elem_at(selected, it)));
    }
    const bool unsat = DrevEnc_solve(enc) == 0;
    if (unsat) {
      if (!with_preds)
        *ruled = true;
      else
        append_preds_of_flags(s, AbsBmc_selectors_in_unsat_core(enc, s), result);
    }
    // Comes after the core was read, because the core and the flag maps die with the context. The
    // nodes put in the result outlive it.
    AbsBmc_destroy_solver_context(enc, s, gc);
    if (unsat) break;
    with_preds = true;
  }
  if (talk) Logger_log(log, "End of predicate reducation.\n");
  NodeList_destroy(selected);
  log_reduction(env, result);
  return result;
}

/* ------------------------------------------------- invariant discovery */

NodeList_ptr AbsBmc_discover_invariants(VamorEnv* env, DrevEnc* enc_init, DrevEnc* enc_trans, SexpFsm* fsm,
                                        NodeList_ptr known, NodeList_ptr candidates) {
  ExprMgr* m = absbmc_exprs(env);
  NodeList_ptr found = NodeList_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(candidates, it) {
    node_ptr p = NodeList_elem_at(candidates, it);
    for (node_ptr h : {ExprMgr_not(m, p), p}) {
      // Skips this form alone; the other polarity of the same candidate may still be tested.
      if (NodeList_belongs_to(known, h)) continue;
      DrevEnc_push_backtrack_point(enc_init);
      DrevEnc_assert_expr(enc_init, ExprMgr_not(m, drev_bmc_expr_at_time(m, h, 0)));
      const bool initial = DrevEnc_solve(enc_init) == 0;
      DrevEnc_pop_backtrack_point(enc_init);
      if (!initial) continue;
      node_ptr h0 = drev_bmc_expr_at_time(m, h, 0), h1 = drev_bmc_expr_at_time(m, h, 1);
      DrevEnc_push_backtrack_point(enc_trans);
      DrevEnc_assert_expr(enc_trans, ExprMgr_and(m, h0, ExprMgr_not(m, h1)));
      const bool inductive = DrevEnc_solve(enc_trans) == 0;
      DrevEnc_pop_backtrack_point(enc_trans);
      if (!inductive) continue;
      FlatHierarchy* fh = SexpFsm_get_hierarchy(fsm);
      FlatHierarchy_set_invar(fh, ExprMgr_and(m, FlatHierarchy_get_invar(fh), h));
      // Asserted after both trial points were popped, so these facts stay in the encoders for the
      // remaining candidates.
      DrevEnc_assert_expr(enc_init, h0);
      DrevEnc_assert_expr(enc_trans, ExprMgr_and(m, h0, h1));
      NodeList_append(found, h);
      // Once one polarity is proved, the opposite one isn't tried.
      break;
    }
  }
  return found;
}

/* --------------------------------------------------------------- traces */

void AbsBmc_print_abstract_trace(VamorEnv* env, SexpFsm* fsm, DrevEnc* enc, int k) {
  Logger_log(absbmc_logger(env), "Abstract path with bound %d\n", k);
  Trace* trace = Drev_create_trace_from_drev_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                   "Abstract BMC Counterexample", 2 * k + 1);
  Logger_log(absbmc_logger(env), "-- a trace is available as demonstrated by the following execution sequence\n");
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  TraceOpt_ptr opts = TraceOpt_create(env);
  TracePlugin_action(TraceMgr_get_plugin(mgr, TraceMgr_get_default_plugin(mgr)), trace, opts);
  TraceOpt_destroy(opts);
  Trace_destroy(trace);
}

// Symbols that aren't variables, such as defines, are filtered out first. The model must still be
// available in enc when this runs.
Trace* AbsBmc_create_trace(DrevEnc* enc, NodeList_ptr symbols, int k) {
  SymbTable* st = st_of(enc);
  NodeList_ptr vars = NodeList_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(symbols, it) {
    node_ptr v = NodeList_elem_at(symbols, it);
    if (SymbTable_is_symbol_var(st, v)) NodeList_append(vars, v);
  }
  Trace* trace = Trace_create(st, "Drevlin CTX", TRACE_TYPE_CNTEXAMPLE, vars, false);
  NodeList_destroy(vars);
  return Drev_AbsBmc_fill_trace_from_drev_model(enc, k, trace);
}

// Passes k itself, not 2k+1 as the abstract printout does, because the filler strides over the
// doubled times.
Trace* Drev_AbsBmc_fill_trace_from_drev_model(DrevEnc* enc, int k, Trace* trace) {
  return drev_fill_trace_strided(enc, k, trace, 2, 1, "Drev_AbsBmc_fill_trace_from_drev_model");
}
