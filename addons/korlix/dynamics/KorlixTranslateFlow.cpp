// Constant-rate and polynomial flow discretisers.
#include "addons/korlix/dynamics/KorlixTranslateFlow.h"

#include <memory>
#include <unordered_map>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/dynamics/korlix_poly.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

const char* const SOURCE = "addons/korlix/dynamics/KorlixTranslateFlow.cpp";

SymbTable* symbols(VamorEnv* env) { return static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }

[[noreturn]] void pure(KorlixTranslateFlowBase* self) {
  ErrorMgr_internal_error(err_of(self->src_env), "KorlixTranslateFlowBase: Pure virtual method not implemented\n");
}

bool is_copied_leaf(int type) {
  switch (type) {
    case TRUE: case FALSE: case FAILURE: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool is_relation(int type) {
  switch (type) {
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: return true;
    default: return false;
  }
}

node_ptr port(KorlixTranslateFlowBase* self, node_ptr e) { return e2e_port_expr(self->src_env, self->dst_env, e); }

/* der(x) becomes next(x) - x; names and constants are copied. */
node_ptr der_translate(KorlixTranslateFlowBase* self, node_ptr e) {
  if (e == nullptr) return nullptr;
  const int type = node_get_type(e);
  if (is_copied_leaf(type)) return port(self, e);
  ExprMgr* em = em_of(self->dst_env);
  if (type == DER) {
    node_ptr x = port(self, car(e));
    return ExprMgr_minus(em, ExprMgr_next(em, x, symbols(self->dst_env)), x);
  }
  return shared(self->dst_env, type, der_translate(self, car(e)), der_translate(self, cdr(e)));
}

bool mentions_continuous(KorlixDynSys* sys, node_ptr e) {
  Set_t deps = Compile_get_expression_dependencies_by_kind(symbols(sys->environment()), e, nullptr,
                                                           DEP_FILTER_ALL_VARS, false);
  const bool result = Set_intersects(deps, KorlixDynSys_get_continuous_vars(sys));
  Set_release(deps);
  return result;
}

}  // namespace

KorlixTranslateFlowBase::KorlixTranslateFlowBase(VamorEnv* src, VamorEnv* dst, node_ptr d)
    : src_env(src), dst_env(dst), delta(d) {}

node_ptr KorlixTranslateFlowBase::translate_constraint(node_ptr) { pure(this); }
node_ptr KorlixTranslateFlowBase::translate_ode(node_ptr, node_ptr) { pure(this); }
node_ptr KorlixTranslateFlowBase::discretize_sys(KorlixDynSys*) { pure(this); }

KorlixTranslateFlowBase* KorlixTranslateFlowBase_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta) {
  return new KorlixTranslateFlowBase(src_env, dst_env, delta);
}
KorlixTranslateFlowBase* KorlixTranslateLhaFlow_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta) {
  return new KorlixTranslateLhaFlow(src_env, dst_env, delta);
}
KorlixTranslateFlowBase* KorlixTranslatePolyFlow_create(VamorEnv* src_env, VamorEnv* dst_env, node_ptr delta,
                                                       bool monotone_conds) {
  return new KorlixTranslatePolyFlow(src_env, dst_env, delta, monotone_conds);
}
void KorlixTranslateFlowBase_destroy(KorlixTranslateFlowBase* self) { delete self; }

node_ptr KorlixTranslateFlowBase_translate_constraint(KorlixTranslateFlowBase* self, node_ptr constraint) {
  return self->translate_constraint(constraint);
}
node_ptr KorlixTranslateFlowBase_translate_ode(KorlixTranslateFlowBase* self, node_ptr var, node_ptr rhs) {
  return self->translate_ode(var, rhs);
}
node_ptr KorlixTranslateFlowBase_discretize_sys(KorlixTranslateFlowBase* self, KorlixDynSys* dyn_sys) {
  return self->discretize_sys(dyn_sys);
}

node_ptr KorlixTranslateFlowBase_zero_delta_frame(KorlixTranslateFlowBase* self, KorlixDynSys* sys) {
  ExprMgr* em = em_of(self->dst_env);
  SymbTable* st = symbols(self->dst_env);
  Set_t vars = KorlixDynSys_get_continuous_vars(sys);
  // The set is the flow handler's, alive as long as its systems are.
  if (self->frame != nullptr && self->frame_vars == vars) return self->frame;
  node_ptr zero = ExprMgr_number(em, 0);
  node_ptr frame = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr x = port(self, Set_iter_get_member(it));
    frame = ExprMgr_and(em, frame, ExprMgr_equal(em, ExprMgr_minus(em, ExprMgr_next(em, x, st), x), zero, st));
  }
  self->frame_vars = vars;
  self->frame = ExprMgr_implies(em, ExprMgr_equal(em, self->delta, zero, st), frame);
  return self->frame;
}

/* ---- constant rates ----------------------------------------------------- */

node_ptr KorlixTranslateLhaFlow::translate_constraint(node_ptr c) {
  if (c == nullptr) return nullptr;
  const int type = node_get_type(c);
  if (is_copied_leaf(type) || type == DOT) return port(this, c);
  if (is_relation(type)) {
    // sum of rates R r over the step: sum of (next(x) - x) R delta * r.
    Pair* split = kor_lix_dyn_utils_split_relation(src_env, symbols(src_env), c, kor_lix_dyn_utils_term_is_der);
    auto d = static_cast<node_ptr>(Pair_get_first(split));
    auto r = static_cast<node_ptr>(Pair_get_second(split));
    Pair_destroy(split);
    return shared(dst_env, type, der_translate(this, d), ExprMgr_times(em_of(dst_env), delta, port(this, r)));
  }
  return shared(dst_env, type, translate_constraint(car(c)), translate_constraint(cdr(c)));
}

node_ptr KorlixTranslateLhaFlow::translate_ode(node_ptr var, node_ptr rhs) {
  return translate_constraint(shared(src_env, EQUAL, kor_lix_utils_make_der(src_env, var), rhs));
}

node_ptr KorlixTranslateLhaFlow::discretize_sys(KorlixDynSys* sys) {
  ExprMgr* em = em_of(dst_env);
  SymbTable* st = symbols(dst_env);
  node_ptr r = ExprMgr_true(em);
  KorlixDynSysIter* it = KorlixDynSys_odes_iter_create(sys);
  for (; !KorlixDynSysIter_is_end(it); KorlixDynSysIter_next(it))
    r = ExprMgr_and(em, r, translate_ode(KorlixDynSysIter_get_var(it), KorlixDynSysIter_get_expr(it)));
  KorlixDynSysIter_destroy(it);
  it = KorlixDynSys_solutions_iter_create(sys);
  for (; !KorlixDynSysIter_is_end(it); KorlixDynSysIter_next(it)) {
    node_ptr x = port(this, KorlixDynSysIter_get_var(it));
    r = ExprMgr_and(em, r, ExprMgr_equal(em, ExprMgr_next(em, x, st), port(this, KorlixDynSysIter_get_expr(it)), st));
  }
  KorlixDynSysIter_destroy(it);
  for (OlistIter c = KorlixDynSys_constraints_first(sys); !KorlixDynSys_constraints_is_end(c);
       c = KorlixDynSys_constraints_next(c))
    r = ExprMgr_and(em, r, translate_constraint(KorlixDynSys_constraints_element(c)));
  return ExprMgr_and(em, r, KorlixTranslateFlowBase_zero_delta_frame(this, sys));
}

/* ---- polynomial solutions ----------------------------------------------- */

KorlixTranslatePolyFlow::KorlixTranslatePolyFlow(VamorEnv* src, VamorEnv* dst, node_ptr d, bool monotone)
    : KorlixTranslateFlowBase(src, dst, d), monotone_conds(monotone) {}

namespace {

/* The invariant over the whole step: every relation over continuous
   variables, with the explicit solutions put in, must hold at every instant
   of [0, delta]; what mentions no continuous variable keeps its value over
   the step and is copied. A connective passes "at every instant" on to its
   operands only when that keeps its meaning: a conjunction always; a
   disjunction or an implication when just one operand (the conclusion)
   changes over the step, since the other is fixed. "For every instant, a or
   b" with both changing is no combination of conditions on a and b over the
   step, and a negation of a relation over the step is no condition on the
   relation: both are refused. */
struct InvariantTranslation {
  KorlixTranslatePolyFlow* self;
  KorlixDynSys* sys;
  std::unordered_map<node_ptr, node_ptr> memo;

  node_ptr run(node_ptr e) {
    if (e == nullptr) return nullptr;
    auto found = memo.find(e);
    if (found != memo.end()) return found->second;
    node_ptr result = translate(e);
    memo.emplace(e, result);
    return result;
  }

  [[noreturn]] void refuse(node_ptr e) {
    KorlixLineScope line(node_get_lineno(e));
    ErrorMgr_report_error(err_of(self->src_env),
                          "Only conjunctions of relations over continuous variables in an invariant can be "
                          "discretised over a time step.\n");
  }

  node_ptr translate(node_ptr e) {
    VamorEnv* dst = self->dst_env;
    const int type = node_get_type(e);
    if (!mentions_continuous(sys, e)) return port(self, e);
    if (!is_relation(type)) {
      switch (type) {
        case AND:
          break;
        case OR:
          if (mentions_continuous(sys, car(e)) && mentions_continuous(sys, cdr(e))) refuse(e);
          break;
        case IMPLIES:
          if (mentions_continuous(sys, car(e))) refuse(e);
          break;
        default:
          refuse(e);
      }
      return shared(dst, type, run(car(e)), run(cdr(e)));
    }
    node_ptr solved = port(self, KorlixDynSys_substitute_solutions(sys, e));
    node_ptr p = korlix_poly_from_expr(dst, ExprMgr_minus(em_of(dst), car(solved), cdr(solved)), self->delta);
    korlix_poly_check_degree(dst, p);
    return korlix_poly_be_to_expr(dst, korlix_poly_rel_over_interval(dst, p, type, self->monotone_conds));
  }
};

}  // namespace

node_ptr KorlixTranslatePolyFlow::discretize_sys(KorlixDynSys* sys) {
  ExprMgr* em = em_of(dst_env);
  SymbTable* st = symbols(dst_env);
  KorlixDynSys_ensure_matrix(sys);
  KorlixDynSys_solve_poly(sys, true);
  node_ptr r = ExprMgr_true(em);
  KorlixDynSysIter* it = KorlixDynSys_solutions_iter_create(sys);
  for (; !KorlixDynSysIter_is_end(it); KorlixDynSysIter_next(it)) {
    node_ptr x = port(this, KorlixDynSysIter_get_var(it));
    r = ExprMgr_and(em, r, ExprMgr_equal(em, ExprMgr_next(em, x, st), port(this, KorlixDynSysIter_get_expr(it)), st));
  }
  KorlixDynSysIter_destroy(it);
  InvariantTranslation inv{this, sys, {}};
  // The iterator is released also when a refused invariant returns to the
  // caller's recovery point.
  std::unique_ptr<KorlixConjIter, void (*)(KorlixConjIter*)> c(
      KorlixConjIter_create(KorlixDynSys_get_invariant(sys)), KorlixConjIter_destroy);
  for (; !KorlixConjIter_is_end(c.get()); KorlixConjIter_next(c.get())) {
    node_ptr conjunct = KorlixConjIter_get(c.get());
    node_ptr guard = ExprMgr_true(em);
    node_ptr body = conjunct;
    // A guard on the discrete state holds over the whole step or not at all;
    // a guard over continuous variables is left to the translation, which
    // refuses it.
    if (node_get_type(conjunct) == IMPLIES && !mentions_continuous(sys, car(conjunct))) {
      guard = port(this, car(conjunct));
      body = cdr(conjunct);
    }
    r = ExprMgr_and(em, r, ExprMgr_implies(em, guard, inv.run(body)));
  }
  return r;
}
