// The encoder's solver session: assertions, backtrack points, solving,
// model values, the formulas and clauses the solver holds, and script dumps;
// plus the caches the encoder keeps for its lifetime.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drevEncInt.h"
#include "addons/drevlin/enc/drev_compat.h"

// ------------------------------------------------------------------- memos

void drev_enc_init_memos(DrevEnc_ptr self) {
  self->expr_memo = new DrevEncExprMemo();
  // Four separate tables are needed because one term has up to four decodings; a shared table
  // would return an expression of the wrong signedness or timing.
  for (auto& by_sign : self->term_memo)
    for (hash_ptr& memo : by_sign) memo = node_new_pointer_assoc();
  self->function_decls = node_new_pointer_assoc();
  self->normalisation_memo = node_new_pointer_assoc();
}

void drev_enc_free_memos(DrevEnc_ptr self) {
  delete self->expr_memo;
  self->expr_memo = nullptr;
  for (auto& by_sign : self->term_memo)
    for (hash_ptr& memo : by_sign) {
      free_assoc(memo);
      memo = nullptr;
    }
  // The table owns its declaration cells, which are released with free and so must come from
  // malloc. Each entry is deleted along with its cell, so no dangling pointer stays in the table.
  // The other memos hold nodes and terms that are not freed here.
  clear_assoc_and_free_entries(self->function_decls, [](void*, void* value, void*) -> assoc_retval {
    free(value);
    return ASSOC_DELETE;
  });
  free_assoc(self->function_decls);
  free_assoc(self->normalisation_memo);
  self->function_decls = self->normalisation_memo = nullptr;
}

// ---------------------------------------------------------------- asserting

int DrevEnc_assert_expr(DrevEnc_ptr self, node_ptr expr) {
  // Encoding comes first and may fill the memos; the return value is the solver's own code for the
  // assertion.
  drev_term t = DrevEnc_expr_to_term(self, expr);
  if (drev_enc_verbose_ge(self, 6))
    Logger_log(drev_enc_logger(self), "Asserted term:\n%s\n\n", drev_enc_term_text(t).c_str());
  return drev_assert_formula(self->solver_env, t);
}

int DrevEnc_solve(DrevEnc_ptr self) {
  const int r = drev_solve(self->solver_env);
  // An unknown answer comes from the problem (non-linear terms, a resource
  // limit), not from a fault of the program: the check stops with the
  // solver's reason.
  if (r == DREV_UNKNOWN) {
    // The reason is optional: a null or empty message leaves out the colon as well, so the text
    // ends at UNKNOWN.
    const char* why = drev_last_error_message(self->solver_env);
    drev_enc_error(self, "%s: Solver replied UNKNOWN%s%s", "DrevEnc_solve", why != nullptr && *why != '\0' ? ": " : "",
                   why != nullptr ? why : "");
  }
  return r == DREV_SAT ? 1 : 0;
}

// Logs the depth before the increment, while the pop logs it after the decrement, so a matching
// pair prints the same number: a push from depth 2 logs 2, and the pop from 3 back to 2 logs 2
// again.
int DrevEnc_push_backtrack_point(DrevEnc_ptr self) {
  if (drev_enc_verbose_ge(self, 5))
    Logger_log(drev_enc_logger(self), "DrevEnc: saving backtrack point (depth = %d)\n", self->backtrack_depth);
  const int r = drev_push_backtrack_point(self->solver_env);
  self->backtrack_depth += 1;
  return r;
}

int DrevEnc_pop_backtrack_point(DrevEnc_ptr self) {
  if (self->backtrack_depth <= 0) {
    // The failed pop leaves the depth as it was, so that later pushes and
    // pops still pair with the solver's own backtrack points.
    drev_enc_internal_error(self, "%s:%d:%s: no backtrack point to restore", __FILE__, __LINE__,
                            "DrevEnc_pop_backtrack_point");
  }
  self->backtrack_depth -= 1;
  const int r = drev_pop_backtrack_point(self->solver_env);
  if (drev_enc_verbose_ge(self, 5))
    Logger_log(drev_enc_logger(self), "DrevEnc: restoring backtrack point (depth = %d)\n", self->backtrack_depth);
  return r;
}

void DrevEnc_reset(DrevEnc_ptr self) {
  drev_reset_env(self->solver_env);
  // The theories are added again after each reset of the environment, before anything new is
  // asserted. The depth then returns to 0 to match a solver with no backtrack points, otherwise a
  // later pop would pass the depth check wrongly.
  drev_compat_add_theory(self->solver_env, 0);
  drev_compat_add_theory(self->solver_env, 5);
  drev_compat_add_theory(self->solver_env, 3);
  self->backtrack_depth = 0;
}

// ------------------------------------------------------------------ models

drev_term DrevEnc_get_model_value_at_time(DrevEnc_ptr self, node_ptr expr, int t) {
  // Any expression can be given here, not just a variable: it is wrapped in ATTIME and encoded
  // like every other expression.
  drev_term term = DrevEnc_expr_to_term(self, DrevEnc_make_var_at_time(self, expr, t));
  drev_term value = drev_get_model_value(self->solver_env, term);
  // The error term is still returned after the message is printed, so a caller has to test the
  // value before using it.
  if (DREV_ERROR_TERM(value)) {
    const char* why = drev_last_error_message(self->solver_env);
    StreamMgr_print_error(drev_enc_streams(self), "Drevlin error: %s\n", why != nullptr ? why : "");
  }
  return value;
}

node_ptr DrevEnc_get_bool_model_value_at_time(DrevEnc_ptr self, node_ptr expr, int t) {
  drev_env env = self->solver_env;
  ExprMgr* em = drev_enc_exprs(self);
  drev_term value = DrevEnc_get_model_value_at_time(self, expr, t);
  if (DREV_ERROR_TERM(value)) return nullptr;
  if (drev_term_is_true(env, value)) return ExprMgr_true(em);
  if (drev_term_is_false(env, value)) return ExprMgr_false(em);
  // A Boolean may come back as a numeral. It must be integral: 3 reads as TRUE, 0 as FALSE, and
  // 1/2 is an internal error. The rational is cleared before that error is raised.
  if (drev_term_is_number(env, value)) {
    mpq_t q;
    mpq_init(q);
    const bool integral = drev_term_to_number(env, value, q) == 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0;
    const bool nonzero = mpq_sgn(q) != 0;
    mpq_clear(q);
    if (!integral) drev_enc_internal_error(self, "Unexpected error in model conversion");
    return nonzero ? ExprMgr_true(em) : ExprMgr_false(em);
  }
  return nullptr;
}

// ------------------------------------------------------ what the solver holds

node_ptr DrevEnc_get_asserted_formulas(DrevEnc_ptr self) {
  size_t n = 0;
  drev_term* formulas = drev_get_asserted_formulas(self->solver_env, &n);
  // A null array is taken as a failure of the solver, not as an empty stack; an empty array gives
  // TRUE.
  if (formulas == nullptr) {
    const char* why = drev_last_error_message(self->solver_env);
    drev_enc_internal_error(self, "%s:%d:%s: cannot read the asserted formulas: %s", __FILE__, __LINE__,
                            "DrevEnc_get_asserted_formulas", why != nullptr ? why : "");
  }
  ExprMgr* em = drev_enc_exprs(self);
  node_ptr result = ExprMgr_true(em);
  // The terms are copied and the solver's array is freed before decoding starts, because decoding
  // can end in an error and would then leave the array unreleased.
  std::vector<drev_term> all(formulas, formulas + n);
  drev_free(formulas);
  for (drev_term f : all) result = ExprMgr_and(em, result, DrevEnc_term_to_expr(self, f));
  return result;
}

node_ptr DrevEnc_get_dpll_clauses_expr(DrevEnc_ptr self) {
  drev_term* clauses = nullptr;
  const int n = drev_compat_get_dpll_clauses(self->solver_env, &clauses);
  // A negative count yields null, which a caller cannot tell apart from an empty clause list.
  if (n < 0) return nullptr;
  std::vector<drev_term> all(clauses, clauses + n);
  drev_free(clauses);
  node_ptr list = nullptr;
  for (drev_term c : all) list = NodeMgr_cons(drev_enc_nodes(self), DrevEnc_term_to_expr(self, c), list);
  return list;
}

void DrevEnc_write_smtlib2_script(DrevEnc_ptr self, int n, node_ptr* exprs, char** names, FILE* out) {
  std::vector<drev_term> terms;
  // All expressions are encoded before the writer is called, since it takes one array of terms;
  // names must hold n entries in the same order as exprs.
  for (int i = 0; i < n; ++i) terms.push_back(DrevEnc_expr_to_term(self, exprs[i]));
  drev_write_named_smtlib2_script_file(self->solver_env, static_cast<size_t>(n), names, terms.data(), out);
}
