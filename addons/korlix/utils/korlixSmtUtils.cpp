// SMT encoders of the hybrid add-on: configuration, stacks, resets, cores.
#include "addons/korlix/utils/korlixSmtUtils.h"

#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodeList.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Builds and tears down stacks of Boolean, BDD and SMT encoders over one symbol table, and turns
// the solver's formulas back into expressions. Creation runs bottom up: the Boolean and BDD
// encoders each get the table's layers before the next encoder is built on them. Destruction runs
// top down and takes an encoder's layers away before destroying it. The commit and remove loops
// walk a copied list of layer names, because the table can change under them. Unsat cores and
// asserted formulas share one helper that conjoins the terms and frees the solver's array.
const char* const MODEL_LAYER = "model";

/* Solver theory codes of the compatibility layer. */
enum { THEORY_LIA = 3, THEORY_LRA = 4 };

OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger* logger_of(VamorEnv* env) { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }

/* The names of the table's layers, in the table's order, copied: removing
   a layer from the Boolean encoder also removes its bit layer from the
   table. */
std::vector<std::string> layer_names(SymbTable* st) {
  std::vector<std::string> names;
  NodeList_ptr layers = SymbTable_get_layers(st);
  ListIter_ptr i;
  NODE_LIST_FOREACH(layers, i)
  names.emplace_back(SymbLayer_get_name(reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, i))));
  return names;
}

/* The conjunction, from TRUE, of the expressions of an array of solver
   terms (released here). */
node_ptr conjoin_terms(DrevEnc* enc, drev_term* terms, size_t n) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(enc->environment(), ENV_EXPR_MANAGER));
  node_ptr result = ExprMgr_true(em);
  // With n = 0 the result is TRUE; with terms a and b it is built as (TRUE and a) and b.
  for (size_t i = 0; i < n; ++i) result = ExprMgr_and(em, result, DrevEnc_term_to_expr(enc, terms[i]));
  // Ownership of the array ends here, so a caller must finish reading the terms before calling
  // this helper.
  drev_free(terms);
  return result;
}

}  // namespace

DrevEnc* kor_lix_utils_create_smt_encoder(BddEnc* bdd_enc, bool unsat_core, bool interpolation, bool trace,
                                          const char* trace_file) {
  // The call takes no encoder, so the name is not tied to the one created below; it is set first
  // so that it is in place when that encoder is made.
  if (trace) drev_enc_set_api_trace_file_name(trace_file);
  // No length is passed along with this table: the null pair marks its end, and new options must
  // go before it.
  const DrevEncConfigEntry config[] = {
      {"model_generation", "true"},
      {"shallow_incrementality", "false"},
      {"dpll.branching_random_frequency", "0"},
      {"dpll.branching_initial_phase", "2 "},
      {"theory.la.pure_equality_filtering", "true"},
      {"theory.la.split_rat_eq", "false"},
      {"theory.la.enabled", "true"},
      {"theory.euf.enabled", "false"},
      {"theory.arr.enabled", "false"},
      {"theory.bv.enabled", "false"},
      {"unsat_core_generation", unsat_core ? "1" : "0"},
      {"interpolation", interpolation ? "true" : "false"},
      {nullptr, nullptr},
  };
  // Interpolation is passed twice, as an argument and as an entry of the table; the two must
  // agree.
  return DrevEnc_copy_with_config(bdd_enc, interpolation, config);
}

DrevEnc* kor_lix_utils_create_drev_enc(SymbTable* st, bool unsat_core, bool interpolation, bool trace,
                                       const char* trace_file) {
  BoolEnc* bool_enc = BoolEnc_create(st);
  kor_lix_utils_enc_commit_missing_layers(bool_enc, st);
  OrdGroups* groups = OrdGroups_create();
  auto* vars = static_cast<VarsHandler*>(VamorEnv_get_value(SymbTable_get_environment(st), ENV_DD_VARS_HANDLER));
  BddEnc* bdd_enc = BddEnc_create(st, bool_enc, vars, groups);
  OrdGroups_destroy(groups);  // the encoder keeps its own copy
  // This call takes a fresh list of names, so layers that entered the table during the Boolean
  // encoder's commit, such as bit layers, reach the BDD encoder too.
  kor_lix_utils_enc_commit_missing_layers(bdd_enc, st);
  return kor_lix_utils_create_smt_encoder(bdd_enc, unsat_core, interpolation, trace, trace_file);
}

void kor_lix_utils_destroy_drev_enc(DrevEnc* enc) {
  // The lower encoders and the table are reachable only through the encoder above them, so all
  // three are fetched before anything is destroyed. The table itself is left alive.
  BddEnc* bdd_enc = DrevEnc_get_bdd_encoding(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  SymbTable* st = BaseEnc_get_symb_table(bool_enc);
  kor_lix_utils_enc_remove_committed_layers(DrevEnc_as_base_enc(enc), st);
  DrevEnc_destroy(enc);
  kor_lix_utils_enc_remove_committed_layers(bdd_enc, st);
  BddEnc_destroy(bdd_enc);
  // Removing layers here also drops their bit layers from the table, so the BDD encoder has to
  // have let go of them already.
  kor_lix_utils_enc_remove_committed_layers(bool_enc, st);
  BoolEnc_destroy(bool_enc);
}

void kor_lix_utils_enc_commit_layers(BaseEnc* enc, SymbTable* st, bool check) {
  // Without `check` a layer is committed unasked, so the caller must know that the encoder has
  // none of them yet.
  for (const std::string& name : layer_names(st))
    if (SymbTable_has_layer(st, name.c_str()) && (!check || !BaseEnc_layer_occurs(enc, name.c_str())))
      BaseEnc_commit_layer(enc, name.c_str());
}

void kor_lix_utils_enc_remove_layers(BaseEnc* enc, SymbTable* st, bool check) {
  // The names can outlive their layers: once a layer is removed from the Boolean encoder, the name
  // of its bit layer is still in the list but no longer in the table, and the has-layer test skips
  // it.
  for (const std::string& name : layer_names(st))
    if (SymbTable_has_layer(st, name.c_str()) && (!check || BaseEnc_layer_occurs(enc, name.c_str())))
      BaseEnc_remove_layer(enc, name.c_str());
}

// Repeating the call commits nothing unless the table has gained layers in between.
void kor_lix_utils_enc_commit_missing_layers(BaseEnc* enc, SymbTable* st) {
  kor_lix_utils_enc_commit_layers(enc, st, true);
}
void kor_lix_utils_enc_remove_committed_layers(BaseEnc* enc, SymbTable* st) {
  kor_lix_utils_enc_remove_layers(enc, st, true);
}

void kor_lix_utils_reset_drev_enc(DrevEnc* enc) {
  VamorEnv* env = enc->environment();
  if (opt_verbose_level_gt(opts_of(env), 1))
    Logger_log(logger_of(env), "WARNING: resetting qenc explicitly adding WORD and LRA theories.\n");
  drev_env solver = DrevEnc_get_solver_env(enc);
  drev_reset_env(solver);
  bool has_int = false, has_real = false;
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  // Without a "model" layer both flags stay false and no theory is requested.
  if (SymbLayer* model = SymbTable_get_layer(st, MODEL_LAYER)) {
    SymbLayerIter it;
    // The walk ends early once both an integer and a real variable have been seen, as further
    // variables cannot change the outcome.
    for (SymbLayer_gen_iter(model, &it, KIND_MASK_VARS); !SymbLayer_iter_is_end(model, &it) && !(has_int && has_real);
         SymbLayer_iter_next(model, &it)) {
      SymbType_ptr type = SymbTable_get_var_type(st, SymbLayer_iter_get_symbol(model, &it));
      has_int = has_int || SymbType_is_integer(type);
      has_real = has_real || SymbType_is_real(type);
    }
  }
  // The solver's configuration already decides its theories; the requests
  // are kept for solvers that need them.
  if (has_int) drev_compat_add_theory(solver, THEORY_LIA);
  if (has_real) drev_compat_add_theory(solver, THEORY_LRA);
}

node_ptr kor_lix_utils_get_unsat_core(DrevEnc* enc) {
  VamorEnv* env = enc->environment();
  drev_env solver = DrevEnc_get_solver_env(enc);
  size_t n = 0;
  drev_term* core = drev_get_unsat_core(solver, &n);
  // A null array means failure, not an empty core; an empty array that is not null goes on and
  // yields TRUE.
  if (core == nullptr)
    ErrorMgr_internal_error(errmgr_of(env), "An error occured while computing the unsat core: %s\n",
                            drev_last_error_message(solver));
  // Just the first term is logged; the test on n keeps core[0] from being read in an empty array.
  // This must come before the conjunction, which frees the array.
  if (opt_verbose_level_ge(opts_of(env), 5) && n > 0) {
    char* text = drev_term_repr(core[0]);
    Logger_log(logger_of(env), "Unsat core: %s\n", text != nullptr ? text : "");
    drev_free(text);
  }
  return conjoin_terms(enc, core, n);
}

node_ptr kor_lix_utils_get_asserted_formulas_checked(DrevEnc* enc) {
  drev_env solver = DrevEnc_get_solver_env(enc);
  size_t n = 0;
  drev_term* formulas = drev_get_asserted_formulas(solver, &n);
  // Null counts as failure here too, even if n is still 0.
  if (formulas == nullptr)
    ErrorMgr_internal_error(errmgr_of(enc->environment()),
                            "An error occured while computing the asserted formulas: %s\n",
                            drev_last_error_message(solver));
  return conjoin_terms(enc, formulas, n);
}
