// The LTL tableau over timed expressions and the bounded LTL problem.
#include "addons/drevlin/bmc/drevBmcLtl.h"

#include <algorithm>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcCheck.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

/* The memo lives in the environment whose node manager made its keys: a
   memo shared between environments (or kept across a reset) would answer
   with nodes of another manager. */
const char* const kTableauMemo = "drev_bmc_tableau_memo";
const char* const kSereMemo = "drev_bmc_sere_range_memo";
const char* const kMemosFlag = "env_drev_bmc_init";

hash_ptr tableau_memo(VamorEnv* env) {
  auto* memo = static_cast<hash_ptr>(VamorEnv_get_value(env, kTableauMemo));
  if (memo == nullptr) {
    memo = new_assoc();
    VamorEnv_set_value(env, kTableauMemo, memo);
  }
  return memo;
}

bool is_atom(int type) {
  switch (type) {
    case ARRAY:
    case NOT:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      return true;
    default:
      return false;
  }
}

class Tableau {
 public:
  Tableau(DrevEnc_ptr enc, int k, int l)
      : env_(enc->environment()),
        em_(static_cast<ExprMgr*>(VamorEnv_get_value(env_, ENV_EXPR_MANAGER))),
        nodes_(NodeMgr_get(env_)),
        st_(BaseEnc_get_symb_table(enc)),
        err_(static_cast<ErrorMgr*>(VamorEnv_get_value(env_, ENV_ERROR_MANAGER))),
        memo_(tableau_memo(env_)),
        k_(k),
        l_(l),
        loop_(!Bmc_Utils_IsNoLoopback(l)) {}

  node_ptr at(node_ptr f, int t) {
    const int type = node_get_type(f);
    if (type == TRUE || type == FALSE) return f;
    if (type == ARRAY) return t == k_ && reads_input(f) ? ExprMgr_false(em_) : drev_bmc_expr_at_time(em_, f, t);
    node_ptr key = memo_key(f, t);
    if (auto hit = static_cast<node_ptr>(find_assoc(memo_, key))) return hit;
    node_ptr r = compute(f, t);
    insert_assoc(memo_, key, r);
    return r;
  }

 private:
  node_ptr memo_key(node_ptr f, int t) const {
    node_ptr kl = NodeMgr_find_node(nodes_, CONS, NODE_FROM_INT(k_), NODE_FROM_INT(l_));
    return NodeMgr_find_node(nodes_, CONS, f, NodeMgr_find_node(nodes_, CONS, NODE_FROM_INT(t), kl));
  }

  /* Inputs have no value at the last state of the path: an atom over one
     is false there, so no model leans on an input the path never takes. */
  bool reads_input(node_ptr f) const {
    Set_t deps = Compile_get_expression_dependencies(st_, f, nullptr);
    NodeList_ptr list = Set_get_node_list(deps);
    const bool r = list != nullptr && SymbTable_list_contains_input_var(st_, list);
    Set_release(deps);
    return r;
  }

  node_ptr compute(node_ptr f, int t) {
    const int type = node_get_type(f);
    if (is_atom(type)) {
      if (t == k_ && reads_input(f)) return ExprMgr_false(em_);
      // a negated atom is the negation of the atom's own tableau
      if (type != NOT) return drev_bmc_expr_at_time(em_, f, t);
    }
    switch (type) {
      case NOT:
        return ExprMgr_not(em_, at(car(f), t));
      case AND:
        return ExprMgr_and(em_, at(car(f), t), at(cdr(f), t));
      case OR:
        return ExprMgr_or(em_, at(car(f), t), at(cdr(f), t));
      case IFF:
        return ExprMgr_iff(em_, at(car(f), t), at(cdr(f), t));
      case X: {
        const int s = Bmc_Utils_GetSuccTime(t, k_, l_);
        return Bmc_Utils_IsNoLoopback(s) ? ExprMgr_false(em_) : at(car(f), s);
      }
      case G: {
        if (!loop_) return ExprMgr_false(em_);
        node_ptr r = ExprMgr_true(em_);
        for (int i = k_ - 1; i >= std::min(t, l_); --i) {
          node_ptr c = at(car(f), i);
          if (ExprMgr_is_false(em_, c)) return c;
          r = ExprMgr_and(em_, c, r);
        }
        return r;
      }
      case F: {
        node_ptr r = ExprMgr_false(em_);
        const int from = loop_ ? k_ - 1 : k_;
        const int to = loop_ ? std::min(t, l_) : t;
        for (int i = from; i >= to; --i) {
          node_ptr c = at(car(f), i);
          if (ExprMgr_is_true(em_, c)) return c;
          r = ExprMgr_or(em_, c, r);
        }
        return r;
      }
      case U:
        return until(car(f), cdr(f), t, span(t));
      case V:
        return releases(car(f), cdr(f), t, span(t));
      case IMPLIES:
        ErrorMgr_internal_error(err_, "'Implies' should had been nnf-ed away!\n");
      case ATOM:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        ErrorMgr_internal_error(err_, "Unexpected CTL operator, node type %d\n", type);
      default:
        // Past operators (Y, Z, H, O, S, T) and anything else the future
        // tableau does not translate: the property cannot be checked this
        // way, which is the user's to know, not a fault of the program.
        unsupported(f);
    }
  }

  [[noreturn]] void unsupported(node_ptr f) {
    ErrorMgr_report_error_with_node(err_, f,
                                    "The SMT bounded LTL engine does not support this operator (past-time "
                                    "operators are not handled by the tableau): ");
  }

  /* The number of positions an until or a release ranges over from t. */
  int span(int t) const { return loop_ ? k_ - std::min(t, l_) : k_ - t + 1; }

  /* U(i, 1) = h[i]; U(i, n) = h[i] | (g[i] & U(succ(i), n - 1)), built from
     the last position back, so that deep bounds recurse no deeper. */
  node_ptr until(node_ptr g, node_ptr h, int t, int n) {
    std::vector<int> times{t};
    for (int j = 1; j < n; ++j) times.push_back(Bmc_Utils_GetSuccTime(times.back(), k_, l_));
    node_ptr r = at(h, times.back());
    for (int j = n - 2; j >= 0; --j) r = ExprMgr_or(em_, at(h, times[j]), ExprMgr_and(em_, at(g, times[j]), r));
    return r;
  }

  /* R(i, 1) = g[i] & h[i] without a loop, h[i] with one;
     R(i, n) = h[i] & (g[i] | R(succ(i), n - 1)). */
  node_ptr releases(node_ptr g, node_ptr h, int t, int n) {
    std::vector<int> times{t};
    for (int j = 1; j < n; ++j) times.push_back(Bmc_Utils_GetSuccTime(times.back(), k_, l_));
    const int last = times.back();
    node_ptr r = loop_ ? at(h, last) : ExprMgr_and(em_, at(g, last), at(h, last));
    for (int j = n - 2; j >= 0; --j) r = ExprMgr_and(em_, at(h, times[j]), ExprMgr_or(em_, at(g, times[j]), r));
    return r;
  }

  VamorEnv* env_;
  ExprMgr* em_;
  NodeMgr_ptr nodes_;
  SymbTable_ptr st_;
  ErrorMgr* err_;
  hash_ptr memo_;
  int k_, l_;
  bool loop_;
};

ExprMgr* expr_mgr(DrevEnc_ptr enc) {
  return static_cast<ExprMgr*>(VamorEnv_get_value(enc->environment(), ENV_EXPR_MANAGER));
}

OptsHandler* options(DrevEnc_ptr enc) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(enc->environment(), ENV_OPTS_HANDLER));
}

bool force_pltl(DrevEnc_ptr enc) { return Bmc_get_force_pltl_tableau(options(enc)); }

/* Each loop l in [from, k): tableau at l, fairness and the loop condition;
   stops as soon as the disjunction is TRUE. */
node_ptr loops_between(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k, int from) {
  ExprMgr* em = expr_mgr(enc);
  node_ptr r = ExprMgr_false(em);
  for (int l = from; l < k && !ExprMgr_is_true(em, r); ++l) {
    node_ptr one = ExprMgr_and(em, DrevBmcInt_Tableau_GetAtTime(enc, f, 0, k, l), drev_bmc_get_fairness(enc, fsm, k, l));
    r = ExprMgr_or(em, r, ExprMgr_and(em, one, drev_bmc_get_loop_condition(enc, fsm, k, l)));
  }
  return r;
}

}  // namespace

node_ptr DrevBmcInt_Tableau_GetAtTime(DrevEnc_ptr enc, node_ptr f, int t, int k, int l) {
  return Tableau(enc, k, l).at(f, t);
}

node_ptr drev_bmc_get_loop_condition(DrevEnc_ptr enc, SexpFsm* fsm, int k, int l) {
  ExprMgr* em = expr_mgr(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  node_ptr r = ExprMgr_true(em);
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm);
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) {
    node_ptr v = NodeList_elem_at(vars, it);
    if (SymbTable_is_symbol_frozen_var(st, v)) continue;
    node_ptr vl = drev_bmc_expr_at_time(em, v, l), vk = drev_bmc_expr_at_time(em, v, k);
    node_ptr eq = SymbTable_is_symbol_bool_var(st, v) ? ExprMgr_iff(em, vl, vk) : ExprMgr_equal(em, vl, vk, st);
    r = ExprMgr_and(em, r, eq);
  }
  NodeList_destroy(vars);
  return r;
}

node_ptr drev_bmc_tableau_single_loop(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k, int l) {
  if (force_pltl(enc)) return nullptr;
  ExprMgr* em = expr_mgr(enc);
  node_ptr body = ExprMgr_and(em, DrevBmcInt_Tableau_GetAtTime(enc, f, 0, k, l), drev_bmc_get_fairness(enc, fsm, k, l));
  return ExprMgr_and(em, drev_bmc_get_loop_condition(enc, fsm, k, l), body);
}

node_ptr drev_bmc_tableau_no_loop(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k) {
  ExprMgr* em = expr_mgr(enc);
  node_ptr fair = drev_bmc_get_fairness(enc, fsm, k, Bmc_Utils_GetNoLoopback());
  if (ExprMgr_is_false(em, fair)) return fair;
  return ExprMgr_and(em, fair, DrevBmcInt_Tableau_GetAtTime(enc, f, 0, k, Bmc_Utils_GetNoLoopback()));
}

node_ptr drev_bmc_tableau_no_loop_if_enabled(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k) {
  if (force_pltl(enc)) return nullptr;
  return drev_bmc_tableau_no_loop(enc, fsm, f, k);
}

node_ptr drev_bmc_tableau_all_loops(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k) {
  return loops_between(enc, fsm, f, k, 0);
}

node_ptr drev_bmc_tableau_loops_from(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k, int l0) {
  if (force_pltl(enc)) return nullptr;
  return loops_between(enc, fsm, f, k, l0);
}

node_ptr drev_bmc_tableau_depth1_all_loops(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k) {
  if (force_pltl(enc)) return nullptr;
  VamorEnv* env = enc->environment();
  ExprMgr* em = expr_mgr(enc);
  auto any_loop = [&] {
    node_ptr r = ExprMgr_false(em);
    for (int i = 0; i < k; ++i) r = ExprMgr_or(em, r, drev_bmc_get_loop_condition(enc, fsm, k, i));
    return r;
  };
  switch (node_get_type(f)) {
    case ARRAY:
    case FALSE:
    case TRUE:
    case DOT:
    case BIT:
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "Unexpected formula with depth zero had been found.\n");
    case U:
    case F:
      // the loop-free part already holds every witness of these
      return ExprMgr_false(em);
    case X:
      if (k > 0) return ExprMgr_false(em);
      return ExprMgr_and(em,
                         ExprMgr_and(em, DrevBmcInt_Tableau_GetAtTime(enc, car(f), 0, 0, 0),
                                     drev_bmc_get_fairness(enc, fsm, 0, 0)),
                         drev_bmc_get_loop_condition(enc, fsm, 0, 0));
    case V: {
      node_ptr g = ExprMgr_true(em);
      for (int i = k - 1; i >= 0; --i) g = ExprMgr_and(em, DrevBmcInt_Tableau_GetAtTime(enc, cdr(f), i, k, 0), g);
      return ExprMgr_and(em, any_loop(), g);
    }
    default:
      return ExprMgr_and(em, any_loop(), DrevBmcInt_Tableau_GetAtTime(enc, f, 0, k, 0));
  }
}

node_ptr drev_bmc_get_ltl_tableau(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr f, int k, int l) {
  VamorEnv* env = enc->environment();
  // The SMT engines have no past-time tableau: asking for one is refused
  // rather than answered with a problem that holds nothing.
  if (force_pltl(enc))
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "The SMT bounded LTL engine has no past-time tableau: unset the option "
                          "bmc_force_pltl_tableau.\n");
  if (Bmc_Utils_IsSingleLoopback(l)) return drev_bmc_tableau_single_loop(enc, fsm, f, k, l);
  if (Bmc_Utils_IsNoLoopback(l)) return drev_bmc_tableau_no_loop_if_enabled(enc, fsm, f, k);
  ExprMgr* em = expr_mgr(enc);
  node_ptr none = drev_bmc_tableau_no_loop(enc, fsm, f, k);
  if (k == 0) return ExprMgr_or(em, none, ExprMgr_false(em));
  if (Bmc_get_optimized_tableau(options(enc)) &&
      Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm)) == nullptr) {
    const int depth = Wff_get_depth(env, f);
    if (depth == 0) return ExprMgr_or(em, none, ExprMgr_false(em));
    if (depth == 1) return ExprMgr_or(em, none, drev_bmc_tableau_depth1_all_loops(enc, fsm, f, k));
  }
  return ExprMgr_or(em, none, drev_bmc_tableau_all_loops(enc, fsm, f, k));
}

node_ptr drev_bmc_gen_ltl_problem(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr f, int k, int l) {
  ExprMgr* em = expr_mgr(enc);
  return ExprMgr_and(em, drev_bmc_get_ltl_tableau(fsm, enc, f, k, l), drev_bmc_get_path_with_init(enc, fsm, k));
}

void drev_bmc_init_memos(VamorEnv* env) {
  if (!VamorEnv_get_flag(env, kMemosFlag)) VamorEnv_set_flag(env, kMemosFlag, true);
}

void drev_bmc_quit_memos(VamorEnv* env) {
  // The memos are made on first use, also in an environment whose engine
  // state was never set up: they go whether or not the flag was set.
  for (const char* key : {kTableauMemo, kSereMemo})
    if (VamorEnv_has_value(env, key)) free_assoc(static_cast<hash_ptr>(VamorEnv_remove_value(env, key)));
  if (VamorEnv_get_flag(env, kMemosFlag)) VamorEnv_remove_flag(env, kMemosFlag);
}
