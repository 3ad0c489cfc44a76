// The SMT quantifier-elimination engine.
#include "addons/qe/drev/drev.h"

#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/qe/drev/drevExistElim.h"
#include "addons/qe/qe.h"
#include "addons/qe/qe_nodes.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/Set.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"

namespace {

// Eliminates existential quantifiers with an SMT encoder, either by handing the bound variables to
// the solver's elimination or by collecting models of the asserted formula as a disjunction of
// cubes. Qe_Drev_quantifier_elimination first rids the body of inner quantifiers, calling itself
// through without_inner_quantifiers, and returns an expression; Qe_Drev_allsmt takes the variables
// to keep and returns a BDD. Both open a Session, test whether the formula is timed and pick the
// matching variant of the engine. In the enumeration, project gives on_model a ProjectContext
// whose result grows cube by cube. Qe_Drev_init_timers has to run before that, as the cubes timer
// is used there.
ExprMgr_ptr expr_mgr(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* The SMT encoder of one call over the environment's BDD encoder, with the
   layers of the problems committed; destroyed on every way out. */
class Session {
 public:
  // The check for the BDD encoder comes first because enc_ is built over it, and the layers are
  // committed last because they go into enc_. The code after the error report counts on the report
  // not returning.
  explicit Session(VamorEnv* env) : env_(env) {
    bdd_enc_ = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    if (bdd_enc_ == nullptr)
      ErrorMgr_report_error(errmgr(env), "Quantifier elimination needs the BDD encoding of the variables\n");
    enc_ = DrevEnc_create_default(bdd_enc_, false);
    Qe_commit_layers(env, DrevEnc_as_base_enc(enc_));
  }
  // The BDD encoder belongs to the environment and is left alone, so a BDD made during the session
  // outlives it.
  ~Session() { DrevEnc_destroy(enc_); }
  // A copy would share enc_ and destroy it a second time.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  DrevEnc* enc() const { return enc_; }
  BddEnc* bdd_enc() const { return bdd_enc_; }

 private:
  VamorEnv* env_;
  BddEnc* bdd_enc_ = nullptr;
  DrevEnc* enc_ = nullptr;
};

bool is_timed(VamorEnv* env, node_ptr formula) { return ExprMgr_is_timed(expr_mgr(env), formula, nullptr); }

/* The model enumeration projects on Boolean literals: a kept variable of
   another type would be dropped from the cubes, and the result would be a
   wrong projection. Refuse it. */
void require_boolean_keep_set(VamorEnv* env, Set_t keep_set) {
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  for (Set_Iterator_t it = Set_get_first(keep_set); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    node_ptr base = v;
    // next(v) and ATTIME(v, k) are reduced to v for the type test, while a refusal still names the
    // member as it was given.
    if (node_get_type(base) == NEXT) base = car(base);
    else if (node_get_type(base) == ATTIME) base = ExprMgr_attime_get_untimed(expr_mgr(env), base);
    if (!SymbTable_is_symbol_bool_var(st, base))
      qe_refuse_kept_variable(env, v, "qe.drev.engine \"allsmt\"", "Boolean variables", "\"fm\" or \"lw\"");
  }
}

// What on_model needs, passed through the enumerator's untyped pointer. `result` starts as false,
// the neutral element of the disjunction, so a run without models leaves false.
struct ProjectContext {
  VamorEnv* env;
  node_ptr result;
};

// Joins the literals of one model into a cube and adds it to the result: the models [a, !b] and
// [b] give (a & !b) | b.
int on_model(NodeList_ptr model, void* data) {
  auto* ctx = static_cast<ProjectContext*>(data);
  Mtimer_lap_and_restart(ctx->env, QE_DREV_CUBES_TIMER);
  ExprMgr_ptr m = expr_mgr(ctx->env);
  node_ptr cube = nullptr;
  ListIter_ptr it;
  NODE_LIST_FOREACH(model, it) {
    node_ptr lit = NodeList_elem_at(model, it);
    cube = cube == nullptr ? lit : ExprMgr_and(m, cube, lit);
  }
  // A model without literals constrains no kept variable, so its cube is true and the whole
  // disjunction with it.
  if (cube == nullptr) cube = ExprMgr_true(m);
  ctx->result = ExprMgr_or(m, ctx->result, cube);
  return 1;
}

node_ptr project(DrevEnc* enc, Set_t keep_set, bool timed) {
  VamorEnv* env = enc->environment();
  ExprMgr_ptr m = expr_mgr(env);
  // With nothing kept the projection is a constant, so a satisfiability check replaces the
  // enumeration and no timer or backtrack point is touched.
  if (Set_is_empty(keep_set)) return DrevEnc_solve(enc) == 1 ? ExprMgr_true(m) : ExprMgr_false(m);
  require_boolean_keep_set(env, keep_set);
  ProjectContext ctx{env, ExprMgr_false(m)};
  // Whatever the enumeration asserts is dropped again at the pop, and the caller's own assertions
  // stay in the encoder.
  DrevEnc_push_backtrack_point(enc);
  Mtimer_start(env, QE_DREV_CUBES_TIMER);
  const int answer = timed ? drev_models_enumerate_timed(enc, keep_set, on_model, &ctx)
                           : drev_models_enumerate(enc, keep_set, on_model, &ctx);
  Mtimer_lap(env, QE_DREV_CUBES_TIMER);
  DrevEnc_pop_backtrack_point(enc);
  // An answer of -2 makes the projection true, whatever cubes were gathered before it.
  return answer == -2 ? ExprMgr_true(m) : ctx.result;
}

/* The elements of a right-nested CONS list of bound variables. */
Set_t bound_variables(node_ptr list) {
  Set_t set = Set_make_empty();
  // Set_add_member hands back the set to go on with, hence the reassignment. CONS(x, CONS(y,
  // null)) gives {x, y}; a null list gives the empty set.
  for (node_ptr l = list; l != nullptr; l = cdr(l)) set = Set_add_member(set, car(l));
  return set;
}

/* The body with every inner existential replaced by its elimination,
   innermost first: the solver encodes only quantifier-free formulas. */
node_ptr without_inner_quantifiers(QeDrevOptions opts, VamorEnv* env, node_ptr n) {
  // The leaf test has to precede the descent into car and cdr. A subtree without quantifiers comes
  // back as the same node and is not rebuilt.
  if (n == nullptr || qe_is_leaf_node(n) || !qe_holds_quantifier(n)) return n;
  if (node_get_type(n) == QE_EXISTS) return Qe_Drev_quantifier_elimination(opts, env, n);
  node_ptr left = without_inner_quantifiers(opts, env, car(n));
  node_ptr right = without_inner_quantifiers(opts, env, cdr(n));
  return NodeMgr_find_node(NodeMgr_get(env), node_get_type(n), left, right);
}

}  // namespace

void Qe_Drev_init_timers(VamorEnv* env) { Mtimer_create(env, QE_DREV_CUBES_TIMER); }
void Qe_Drev_quit_timers(VamorEnv* env) { Mtimer_destroy(env, QE_DREV_CUBES_TIMER); }
void Qe_Drev_print_timers(VamorEnv* env, FILE* file) { Mtimer_print(env, QE_DREV_CUBES_TIMER, file); }

node_ptr Qe_Drev_project_models(DrevEnc* encoder, Set_t keep_set) { return project(encoder, keep_set, false); }
node_ptr Qe_Drev_project_models_timed(DrevEnc* encoder, Set_t keep_set) { return project(encoder, keep_set, true); }

node_ptr Qe_Drev_quantifier_elimination(QeDrevOptions opts, VamorEnv* env, node_ptr formula) {
  // Inner eliminations open and close sessions of their own, so they are finished before this call
  // opens its session. The rebuilt formula, not the one passed in, then decides the free variables
  // and the timed test.
  node_ptr body = without_inner_quantifiers(opts, env, cdr(formula));
  formula = NodeMgr_find_node(NodeMgr_get(env), QE_EXISTS, car(formula), body);
  Session session(env);
  const bool timed = is_timed(env, formula);
  OwnedSet set;  // released also when the encoder reports an error
  node_ptr result = nullptr;
  switch (opts.engine) {
    case QE_DREV_ALLSMT:
      // The enumeration wants the variables that stay, so the set holds the free variables of the
      // quantified formula, while the body is asserted without its quantifier. The solver's
      // elimination below wants the opposite, the bound variables.
      set.reset(Qe_get_free_variables(env, formula));
      DrevEnc_assert_expr(session.enc(), body);
      result = timed ? Qe_Drev_project_models_timed(session.enc(), set.get())
                     : Qe_Drev_project_models(session.enc(), set.get());
      break;
    case QE_DREV_FM:
    case QE_DREV_LW:
      set.reset(bound_variables(car(formula)));
      result = timed ? exist_elim_to_expr_timed(session.enc(), body, set.get(), opts)
                     : exist_elim_to_expr(session.enc(), body, set.get(), opts);
      break;
    default: UTILS_UNREACHABLE_IN("drev", "Qe_Drev_quantifier_elimination");
  }
  return result;
}

// The formula is encoded as given: inner quantifiers are not removed here, so it must come without
// them.
bdd_handle Qe_Drev_allsmt(QeDrevOptions opts, VamorEnv* env, Set_t keep_set, node_ptr formula) {
  Session session(env);
  const bool timed = is_timed(env, formula);
  node_ptr result = nullptr;
  switch (opts.engine) {
    case QE_DREV_FM:
    case QE_DREV_LW: {
      // The kept set is turned into its complement within the formula: with x, y and z in the
      // formula and {x} kept, {y, z} is eliminated.
      OwnedSet eliminated(Set_difference(Qe_get_variables(env, formula), keep_set));
      result = timed ? exist_elim_to_expr_timed(session.enc(), formula, eliminated.get(), opts)
                     : exist_elim_to_expr(session.enc(), formula, eliminated.get(), opts);
      break;
    }
    case QE_DREV_ALLSMT:
      DrevEnc_assert_expr(session.enc(), formula);
      result = timed ? Qe_Drev_project_models_timed(session.enc(), keep_set)
                     : Qe_Drev_project_models(session.enc(), keep_set);
      break;
    default: UTILS_UNREACHABLE_IN("drev", "Qe_Drev_allsmt");
  }
  return BddEnc_expr_to_bdd(session.bdd_enc(), result, nullptr);
}
