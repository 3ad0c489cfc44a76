// The CEGAR loop of abstraction-based BMC, abstract k-induction, the option
// codes and the list driver.
#include "addons/absbmc/absbmc.h"

#include <cstring>
#include <vector>

#include "addons/absbmc/absbmcAbstraction.h"
#include "addons/absbmc/absbmcExtract.h"
#include "addons/absbmc/absbmcGen.h"
#include "addons/absbmc/absbmcGroupCtx.h"
#include "addons/absbmc/absbmcUtils.h"
#include "addons/core/addonsCore.h"
#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/OStream.h"

/* --------------------------------------------------------------- options */

void AbsBmc_init_options(AbsBmcOptions* opts) {
  opts->bound = -1;
  opts->refinement_method = 0;
  opts->kind_method = 0;
  opts->restart = 0;
  opts->discover_invariants = 0;
  opts->reduce_predicates = 0;
  opts->incremental_simulation = 0;
}

namespace {

const char* const kRefinementNames[] = {"a", "m", "h"};
const char* const kKindNames[] = {"f", "b", "n"};

int parse_letter(const char* text, const char* const names[3]) {
  if (text == nullptr) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(text, names[i]) == 0) return i + 1;
  return 0;
}

const char* letter_name(int code, const char* const names[3]) { return code >= 1 && code <= 3 ? names[code - 1] : nullptr; }

}  // namespace

int AbsBmc_parse_refinement_method(const char* text) { return parse_letter(text, kRefinementNames); }
const char* AbsBmc_refinement_method_name(int method) { return letter_name(method, kRefinementNames); }
int AbsBmc_parse_kind_method(const char* text) { return parse_letter(text, kKindNames); }
const char* AbsBmc_kind_method_name(int method) { return letter_name(method, kKindNames); }

/* -------------------------------------------------------- solver context */

namespace {

const DrevEncConfigEntry kContextConfig[] = {
    {"model_generation", "true"},
    {"shallow_incrementality", "false"},
    {"theory.la.split_rat_eq", "true"},
    {"theory.la.enabled", "true"},
    {"theory.euf.enabled", "true"},
    {"theory.arr.enabled", "false"},
    {"unsat_core_generation", "1"},
    {"interpolation", "true"},
    {"theory.bv.enabled", "false"},
    {"preprocessor.free_input_propagation", "false"},
    {"theory.eq_propagation", "true"},
    {"theory.bv.eager", "true"},
    {"theory.euf.dyn_ack", "0"},
    {"preprocessor.simplification", "1"},
    {"theory.bv.bit_blast_mode", "0"},
    {"theory.bv.interpolation_mode", "0"},
    {nullptr, nullptr},
};

const DrevEncConfigEntry kSideConfig[] = {
    {"model_generation", "true"},
    {"shallow_incrementality", "false"},
    {"theory.la.pure_equality_filtering", "true"},
    {"theory.la.split_rat_eq", "false"},
    {"theory.la.enabled", "true"},
    {"theory.euf.enabled", "true"},
    {"theory.arr.enabled", "false"},
    {"theory.bv.enabled", "false"},
    {"unsat_core_generation", "0"},
    {"interpolation", "false"},
    {nullptr, nullptr},
};

BddEnc* bdd_encoder(VamorEnv* env) { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }

}  // namespace

void AbsBmc_create_solver_context(VamorEnv* env, bool word_mode, DrevEnc** enc, AbsBmcSelectors** selectors,
                                  AbsBmcGroupCtx** gc) {
  std::vector<DrevEncConfigEntry> config(std::begin(kContextConfig), std::end(kContextConfig));
  if (word_mode && DrevPkg_get_native_word_support(absbmc_options(env))) {
    for (DrevEncConfigEntry& e : config) {
      if (e.key == nullptr) break;
      if (std::strcmp(e.key, "theory.bv.enabled") == 0) e.value = "true";
      if (std::strcmp(e.key, "theory.eq_propagation") == 0) e.value = "false";
      if (std::strcmp(e.key, "theory.bv.eager") == 0) e.value = "false";
      if (std::strcmp(e.key, "preprocessor.simplification") == 0) e.value = "3";
    }
  }
  *enc = DrevEnc_copy_with_config(bdd_encoder(env), true, config.data());
  drev_enc_set_api_trace_file_name(nullptr);
  *selectors = new AbsBmcSelectors();
  *gc = AbsBmcGroupCtx_create(*enc, false);
}

/* ------------------------------------------------------------- the path */

void AbsBmc_add_path_step(const AbsBmcAbstraction* abs, SexpFsm* fsm, AbsBmcGroupCtx* gc, int s, node_ptr phi,
                          bool with_prop) {
  DrevEnc* enc = AbsBmcGroupCtx_get_enc(gc);
  VamorEnv* env = enc->environment();
  ExprMgr* m = absbmc_exprs(env);
  node_ptr t = Drev_AbsBmc_Gen_Trans_At_Step(enc, fsm, s);
  if (with_prop) t = ExprMgr_and(m, t, drev_bmc_expr_at_time(m, phi, 2 * s - 1));
  const int tr = AbsBmc_assert_in_new_group(enc, t);
  AbsBmcGroupCtx_add_group(gc, tr, t);
  node_ptr eq = Drev_AbsBmc_Gen_EqAbs(enc, abs, 2 * s, 2 * s + 1);
  const int eqg = AbsBmc_assert_in_new_group(enc, eq);
  AbsBmcGroupCtx_add_group(gc, eqg, eq);
  if (absbmc_verbose_ge(env, 3)) {
    Logger_log(absbmc_logger(env), "Step %d - Trans group/enc: %d/%d \n", s, tr, 2 * s - 1);
    Logger_log(absbmc_logger(env), "Step %d - EqAbs group/enc: %d/%d \n", s, eqg, 2 * s);
  }
}

/* ----------------------------------------------------------- induction */

int AbsBmc_check_induction(DrevEnc* enc, const AbsBmcAbstraction* abs, SexpFsm* fsm, node_ptr phi, int k,
                           int kind_method) {
  VamorEnv* env = enc->environment();
  ExprMgr* m = absbmc_exprs(env);
  Logger* log = absbmc_logger(env);
  if (absbmc_verbose_ge(env, 1)) Logger_log(log, "Check induction with bound %d\n", k);
  DrevEnc_push_backtrack_point(enc);
  AbsBmc_assert_in_new_group(enc, Drev_AbsBmc_Gen_Simple_Path(enc, abs, k));
  DrevEnc_push_backtrack_point(enc);
  AbsBmc_assert_in_new_group(enc, Drev_AbsBmc_Gen_Prop_At_Step(enc, fsm, ExprMgr_not(m, phi), k));
  if (absbmc_verbose_ge(env, 1)) Logger_log(log, "K-Induction BWD checking:\n");
  const char* message = "K-Induction BWD";
  if (DrevEnc_solve(enc) == 1) {
    if (absbmc_verbose_ge(env, 3)) {
      Logger_log(log, "K-Induction BWD failed at step %d\n", k);
      AbsBmc_print_abstract_trace(env, fsm, enc, k);
    }
    DrevEnc_pop_backtrack_point(enc);
    if (kind_method != ABSBMC_KIND_FULL) {
      DrevEnc_pop_backtrack_point(enc);
      return -1;
    }
    DrevEnc_push_backtrack_point(enc);
    AbsBmc_assert_in_new_group(enc, drev_bmc_get_init0(enc, fsm));
    if (absbmc_verbose_ge(env, 1)) Logger_log(log, "K-Induction FWD checking:\n");
    if (DrevEnc_solve(enc) == 1) {
      if (absbmc_verbose_ge(env, 3)) {
        Logger_log(log, "K-Induction FWD failed at step %d\n", k);
        AbsBmc_print_abstract_trace(env, fsm, enc, k);
      }
      DrevEnc_pop_backtrack_point(enc);
      DrevEnc_pop_backtrack_point(enc);
      return -1;
    }
    message = "K-Induction FWD";
  }
  // The engine's statistics; the verdict itself is the caller's to print.
  if (!absbmc_verbose_ge(env, 1)) return 0;
  StreamMgr* s = absbmc_streams(env);
  StreamMgr_print_output(s, "%s is unsat. No bugs. %d\n", message, k);
  StreamMgr_print_output(s, "Last bound: %d\n", k);
  StreamMgr_print_output(s, "Number of predicates final: %d\nNumber of mirrors final: %d\n",
                         AbsBmc_Abstraction_get_num_predicates(abs), AbsBmc_Abstraction_get_num_mirrors(abs));
  return 0;
}

/* ------------------------------------------------------------ the check */

namespace {

void log_list(VamorEnv* env, const char* title, NodeList_ptr list) {
  Logger* log = absbmc_logger(env);
  Logger_log(log, "List of %s (%d elements): ", title, static_cast<int>(NodeList_get_length(list)));
  ListIter_ptr it;
  NODE_LIST_FOREACH(list, it) Logger_nlog(log, absbmc_wff_printer(env), "%N ", NodeList_elem_at(list, it));
  Logger_log(log, "\n");
}

void print_abstraction(VamorEnv* env, const AbsBmcAbstraction* abs) {
  AbsBmc_Abstraction_print(abs, Logger_get_ostream(absbmc_logger(env)));
}

bool has_word_variable(SexpFsm* fsm) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) {
    node_ptr v = NodeList_elem_at(vars, it);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_word(SymbTable_get_var_type(st, v))) return true;
  }
  return false;
}

/* Appends the elements of `from` that `to` lacks. */
void append_unique(NodeList_ptr to, NodeList_ptr from) {
  ListIter_ptr it;
  NODE_LIST_FOREACH(from, it) {
    node_ptr e = NodeList_elem_at(from, it);
    if (!NodeList_belongs_to(to, e)) NodeList_append(to, e);
  }
}

/* Everything one check owns, released in order on every way out (also when
   an error leaves through the error manager). */
struct CegarRun {
  VamorEnv* env;
  DrevEnc* enc = nullptr;
  AbsBmcSelectors* selectors = nullptr;
  AbsBmcGroupCtx* gc = nullptr;
  DrevPropRewriter_ptr rewriter = nullptr;
  DrevEnc* enc_init = nullptr;
  DrevEnc* enc_trans = nullptr;
  AbsBmcAbstraction* abs = nullptr;
  NodeList_ptr learned = nullptr;

  explicit CegarRun(VamorEnv* e) : env(e) {}
  ~CegarRun() {
    if (enc_init != nullptr) DrevEnc_destroy(enc_init);
    if (enc_trans != nullptr) DrevEnc_destroy(enc_trans);
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      DrevPropRewriter_destroy(rewriter);
    }
    if (enc != nullptr) AbsBmc_destroy_solver_context(enc, selectors, gc);
    if (abs != nullptr) AbsBmc_Abstraction_destroy(abs);
    if (learned != nullptr) NodeList_destroy(learned);
  }
};

}  // namespace

int AbsBmc_cegar_check_invar(VamorEnv* env, Prop* prop, void*, const AbsBmcOptions* opts) {
  ExprMgr* m = absbmc_exprs(env);
  Logger* log = absbmc_logger(env);
  SexpFsm* input_fsm = Prop_get_sexp_fsm_for_check(env, prop);
  if (AddonsCore_check_fsm_logic_classes(env, input_fsm, ADDONS_CORE_LOGIC_BOOL | ADDONS_CORE_LOGIC_LIA_OR_LRA |
                                                            ADDONS_CORE_LOGIC_BV) != 0)
    return 1;
  const bool word_mode = has_word_variable(input_fsm);
  CegarRun run(env);
  AbsBmc_create_solver_context(env, word_mode, &run.enc, &run.selectors, &run.gc);
  DrevEnc* E = run.enc;
  run.rewriter = DrevPropRewriter_create(prop, 1, 0, E, nullptr);
  Prop* P = Prop_Rewriter_rewrite(run.rewriter);
  SexpFsm* M = Prop_get_scalar_sexp_fsm(P);

  run.enc_init = DrevEnc_copy_with_config(bdd_encoder(env), false, kSideConfig);
  run.enc_trans = DrevEnc_copy_with_config(bdd_encoder(env), false, kSideConfig);
  DrevEnc_assert_expr(run.enc_init, drev_bmc_get_init0(run.enc_init, M));
  DrevEnc_assert_expr(run.enc_trans, drev_bmc_get_trans_at_time(run.enc_trans, M, 0));

  run.abs = opts->refinement_method == ABSBMC_REFINE_AUTOMATIC ? AbsBmc_Abstraction_create(env)
                                                               : AbsBmc_Abstraction_create_from_model(env, M, E, 0);
  AbsBmcAbstraction* A = run.abs;

  node_ptr phi = Prop_get_expr_core(P);
  if (phi != nullptr && node_get_type(phi) == CONTEXT)
    phi = Compile_FlattenExprExpandDefines(static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)), cdr(phi),
                                           car(phi));
  AbsBmc_Abstraction_add_atoms(A, phi, 0);
  if (absbmc_verbose_ge(env, 1)) {
    Logger_log(log, "Initial abstraction\n");
    print_abstraction(env, A);
  }
  node_ptr I0 = drev_bmc_get_init0(E, M);
  node_ptr not_phi = ExprMgr_not(m, phi);
  AbsBmcGroupCtx_add_group(run.gc, AbsBmc_assert_in_new_group(E, Drev_AbsBmc_Gen_EqAbs(E, A, 0, 1)), nullptr);
  run.learned = NodeList_create();
  const bool incremental = opts->incremental_simulation != 0;

  int k = 0;
  bool done = false;
  while (k <= opts->bound && !done) {
    if (absbmc_verbose_ge(env, 1)) Logger_log(log, "Abstract Bounded Model Checking with bound %d\n", k);
    if (absbmc_verbose_ge(env, 3)) {
      Logger_log(log, "Abstraction at step %d:\n", A->step);
      print_abstraction(env, A);
    }
    DrevEnc_push_backtrack_point(E);
    if (absbmc_verbose_ge(env, 4)) Logger_log(log, "Push encoding\n");
    const int g_init = AbsBmc_assert_in_new_group(E, I0);
    AbsBmc_assert_in_new_group(E, Drev_AbsBmc_Gen_Prop_At_Step(E, M, not_phi, k));
    if (DrevEnc_solve(E) == 0) {
      Logger_log(log, "-- no proof or counter-example found with bound %d\n", k);
      DrevEnc_pop_backtrack_point(E);
      if (absbmc_verbose_ge(env, 4)) Logger_log(log, "Pop encoding\n");
      AbsBmc_add_path_step(A, M, run.gc, k + 1, phi, true);
      k = k + 1;
      if (opts->kind_method == ABSBMC_KIND_NONE) continue;
      if (AbsBmc_check_induction(E, A, M, phi, k, opts->kind_method) == 0) {
        Prop_set_status(P, Prop_True);
        done = true;
      }
      continue;
    }

    // An abstract counterexample of length k: simulate it.
    AbsBmcGroupCtx* C = AbsBmcGroupCtx_create(E, false);
    struct DestroyC {
      AbsBmcGroupCtx* c;
      ~DestroyC() { AbsBmcGroupCtx_destroy(c); }
    } destroy_c{C};
    if (absbmc_verbose_ge(env, 1)) {
      Logger_log(log, "Found abstract path of length %d\n", k);
      print_abstraction(env, A);
      Logger_log(log, "Found abstract path of length %d\nSimulates abstract path\n", k);
    }
    DrevEnc_push_backtrack_point(E);
    // Each jump made the identity, step by step (the first unsatisfiable
    // step is where the path stops being concrete) or all at once.
    int b = k + 1;
    for (int s = 0; s <= k; ++s) {
      node_ptr ceq = Drev_AbsBmc_Gen_Concrete_Eq_At_Step(E, M, s);
      const int g = AbsBmc_assert_in_new_group(E, ceq);
      AbsBmcGroupCtx_add_group(C, g, ceq);
      if (absbmc_verbose_ge(env, 3))
        Logger_log(log, incremental ? "Step %d: concrete eq group/enc index %d/%d,%d\n"
                                    : "Step %d: concrete eq group/enc index %d/%d, %d\n",
                   s, g, 2 * s, 2 * s + 1);
      if (incremental && DrevEnc_solve(E) == 0) {
        b = s;
        break;
      }
    }
    if (!incremental && DrevEnc_solve(E) == 0) b = -1;

    if (b > k) {
      // Every jump is the identity: a concrete counterexample of length k.
      Trace* trace = AbsBmc_create_trace(E, SexpFsm_get_symbols_list(M), k);
      const int t = TraceMgr_register_trace(TraceMgr_from_env(env), trace);
      Prop_set_status(P, Prop_False);
      Prop_set_trace(P, t + 1);
      done = true;
      continue;
    }

    bool failed;
    NodeList_ptr invariants_new = NodeList_create();
    struct FreeList {
      NodeList_ptr l;
      ~FreeList() { NodeList_destroy(l); }
    } free_new{invariants_new};
    if (opts->refinement_method == ABSBMC_REFINE_MANUAL) {
      DrevEnc_pop_backtrack_point(E);
      failed = true;
    } else {
      bool ruled = false;
      if (absbmc_verbose_ge(env, 1)) {
        if (incremental)
          Logger_log(log, "Simulation failed at step %d\n", b);
        else
          Logger_log(log, "Simulation failed.\n");
        Logger_log(log, "Computing the interpolants.\n");
      }
      const int n = incremental ? b : k;
      std::vector<int> parts = AbsBmcGroupCtx_get_itp_partition(run.gc, C, n, g_init);
      NodeList_ptr atoms = NodeList_create();
      if (incremental) {
        NodeList_ptr a = AbsBmc_Abstraction_collect_atoms(A, AbsBmc_get_interpolant(E, parts, 3 * b + 1));
        append_unique(atoms, a);
        NodeList_destroy(a);
      } else {
        for (int i = 0; i <= k; ++i) {
          NodeList_ptr a = AbsBmc_Abstraction_collect_atoms(A, AbsBmc_get_interpolant(E, parts, 3 * i + 1));
          append_unique(atoms, a);
          NodeList_destroy(a);
        }
      }
      AbsBmc_Abstraction_next_step(A);
      NodeList_ptr candidates = AbsBmc_Abstraction_filter_new(A, atoms, A->step);
      NodeList_destroy(atoms);
      if (absbmc_verbose_ge(env, 2)) log_list(env, "predicates from refinement", candidates);
      DrevEnc_pop_backtrack_point(E);

      if (opts->discover_invariants != 0) {
        NodeList_ptr found = AbsBmc_discover_invariants(env, run.enc_init, run.enc_trans, M, run.learned, candidates);
        append_unique(invariants_new, found);
        NodeList_destroy(found);
        if (absbmc_verbose_ge(env, 1)) {
          Logger_log(log, "Discovered %d invariants over %d new predicates\n",
                     static_cast<int>(NodeList_get_length(invariants_new)),
                     static_cast<int>(NodeList_get_length(candidates)));
          if (!NodeList_is_empty(invariants_new)) {
            Logger_log(log, "List of invariants:\n");
            ListIter_ptr it;
            NODE_LIST_FOREACH(invariants_new, it)
            Logger_nlog(log, absbmc_wff_printer(env), "%N\n", NodeList_elem_at(invariants_new, it));
          }
        }
      }
      if (opts->reduce_predicates != 0 && !NodeList_is_empty(candidates)) {
        const int before = static_cast<int>(NodeList_get_length(candidates));
        NodeList_ptr reduced =
            opts->restart != 0
                ? AbsBmc_reduce_predicates_restart(env, M, phi, A, candidates, invariants_new, &ruled, incremental, n, k,
                                                   word_mode)
                : AbsBmc_reduce_predicates(env, E, M, run.selectors, candidates, invariants_new, &ruled, incremental, n);
        NodeList_destroy(candidates);
        candidates = reduced;
        if (absbmc_verbose_ge(env, 2)) log_list(env, "reduced predicates", candidates);
        if (absbmc_verbose_ge(env, 1))
          Logger_log(log, "Number of predicates before/after minimization: (%d/%d)\n", before,
                     static_cast<int>(NodeList_get_length(candidates)));
      }
      const uint32_t predicates_before = A->num_predicates;
      if (!NodeList_is_empty(candidates)) AbsBmc_Abstraction_add_predicates(A, candidates, A->step);
      // A refinement succeeds when it grew the abstraction or learned
      // invariants that rule the path out; otherwise the same spurious path
      // would come back at this bound for ever.
      failed = A->num_predicates == predicates_before && !ruled;
      NodeList_destroy(candidates);
    }
    DrevEnc_pop_backtrack_point(E);

    if (failed) {
      if (absbmc_verbose_ge(env, 1)) Logger_log(log, "Refinement %d at step %d failed\n", A->step, k);
      AbsBmc_add_path_step(A, M, run.gc, k + 1, phi, true);
      k = k + 1;
    } else if (opts->restart != 0) {
      if (absbmc_verbose_ge(env, 1)) Logger_log(log, "Restart the search\n");
      AbsBmcGroupCtx_clear(run.gc);
      DrevEnc_reset(E);
      AbsBmc_selectors_release(run.selectors);
      AbsBmcGroupCtx_add_group(run.gc, AbsBmc_assert_in_new_group(E, Drev_AbsBmc_Gen_EqAbs(E, A, 0, 1)), nullptr);
      k = 0;
    } else {
      if (!NodeList_is_empty(invariants_new)) {
        node_ptr J = ExprMgr_true(m);
        ListIter_ptr it;
        NODE_LIST_FOREACH(invariants_new, it) J = ExprMgr_and(m, J, NodeList_elem_at(invariants_new, it));
        std::vector<node_ptr> T;
        for (int i = 0; i < k; ++i)
          T.push_back(ExprMgr_and(m, drev_bmc_expr_at_time(m, J, 2 * i), drev_bmc_expr_at_time(m, J, 2 * i + 1)));
        AbsBmcGroupCtx_update_trans(run.gc, T, k);
        append_unique(run.learned, invariants_new);
      }
      std::vector<node_ptr> Q;
      for (int j = 0; j <= k; ++j) Q.push_back(Drev_AbsBmc_Gen_EqAbs_From_Ref_Count(E, A, 2 * j, 2 * j + 1, A->step));
      AbsBmcGroupCtx_assert_abstraction_conds(run.gc, Q, k);
      if (absbmc_verbose_ge(env, 1)) {
        Logger_log(log, "Refined the encoding of the abstraction.\n");
        Logger_log(log, "Number of predicates after refinement: %d\nNumber of mirrors after refinement: %d\n",
                   A->num_predicates, AbsBmc_Abstraction_get_num_mirrors(A));
        print_abstraction(env, A);
      }
    }
  }
  if (absbmc_verbose_ge(env, 1)) {
    Logger_log(log, "Final abstraction\n");
    print_abstraction(env, A);
    Logger_log(log, "-- Discovered %d invariants\n", static_cast<int>(NodeList_get_length(run.learned)));
    ListIter_ptr it;
    NODE_LIST_FOREACH(run.learned, it) Logger_nlog(log, absbmc_wff_printer(env), "INVAR %N;\n", NodeList_elem_at(run.learned, it));
  }
  return 0;
}

/* ---------------------------------------------------------- list driver */

int AbsBmc_check_invar_bmc_cegarwa(VamorEnv* env, Olist* props, void* data, const AbsBmcOptions* opts) {
  StreamMgr* s = absbmc_streams(env);
  bool any = false;
  for (OLIST_FOREACH(props, it)) {
    any = true;
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    if (absbmc_verbose_ge(env, 1)) {
      StreamMgr_print_output(s, "Options:\n");
      StreamMgr_print_output(s, "IncrSim: %d\n", opts->incremental_simulation);
      const char* r = AbsBmc_refinement_method_name(opts->refinement_method);
      const char* i = AbsBmc_kind_method_name(opts->kind_method);
      StreamMgr_print_output(s, "Refine:%s\n", r != nullptr ? r : "(null)");
      StreamMgr_print_output(s, "K-Ind:%s\n", i != nullptr ? i : "(null)");
      StreamMgr_print_output(s, "Reduce predicates: %d\n", opts->reduce_predicates);
      StreamMgr_print_output(s, "Discover invariants: %d\n", opts->discover_invariants);
    }
    const int result = AbsBmc_cegar_check_invar(env, prop, data, opts);
    StreamMgr_print_output(s, "-- ");
    print_invariant(env, StreamMgr_get_output_ostream(s), prop);
    switch (Prop_get_status(prop)) {
      case Prop_Unchecked:
        StreamMgr_print_output(s, "is unknown\n--  no proof or counter-example found with bound %d\n", opts->bound);
        break;
      case Prop_True:
        StreamMgr_print_output(s, "is true\n");
        break;
      case Prop_False: {
        Trace* t = TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(prop) - 1);
        StreamMgr_print_output(s, "is false, a counter-example of size %d exists\n",
                               static_cast<int>(Trace_get_length(t)));
        break;
      }
      default:
        absbmc_invalid_code(env, __FILE__, __LINE__, "AbsBmc_check_invar_bmc_cegarwa");
    }
    if (result != 0) return result;
  }
  if (!any) {
    StreamMgr_print_error(s, "No invariant properties have been specified\n");
    return 1;
  }
  return 0;
}
