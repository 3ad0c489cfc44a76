// The semantic checks of hybrid models (where derivatives, continuous
// variables, inputs and next may occur, convex invariants, the shape of
// flows, what the main module and processes may declare) and the compiler's
// expression utilities.
#include <cstring>
#include <map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/hrc/KorlixHrcNode.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char* const DER_CACHE = "KOR_LIX_COMPILE_UTILS_CHECK_DER_HASH";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

/* Reports a semantic error at a line; control goes to the recovery point. */
[[noreturn]] void error_at(VamorEnv* env, int line, const char* msg, const char* arg = nullptr) {
  vamor_yylineno = line;
  if (arg != nullptr) ErrorMgr_report_error(errmgr(env), msg, arg);
  ErrorMgr_report_error(errmgr(env), "%s", msg);
}

/* sin, cos and exp are words of the language that no model can apply:
   nothing declares functions in a hybrid model, and neither the type
   checker (which would call the name undefined) nor the untiming gives
   them a meaning. An application in e is refused at its line; in a flow
   (`flow`) it is a dynamics that the untiming cannot discretise, and is
   told so. Nodes already in `walked` are not walked again. Applications of
   other names (which only a formula read by the framework's parser can
   hold) are left to the type checker. */
void refuse_functions_in(VamorEnv* env, node_ptr e, bool flow, std::unordered_set<node_ptr>& walked) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || node_is_leaf(n) || node_get_type(n) == ATOM || !walked.insert(n).second) continue;
    if (node_get_type(n) == NFUNCTION && car(n) != nullptr && node_get_type(car(n)) == ATOM) {
      const char* name = UString_get_text(reinterpret_cast<const UString*>(car(car(n))));
      if (std::strcmp(name, "sin") == 0 || std::strcmp(name, "cos") == 0 || std::strcmp(name, "exp") == 0) {
        if (flow) error_at(env, node_get_lineno(n), KORLIX_NONLINEAR_DYNAMICS_MSG);
        error_at(env, node_get_lineno(n),
                 "Unsupported function %s: sin, cos and exp are words of the language that no model can apply.\n",
                 name);
      }
    }
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
}

bool is_zero(node_ptr n) {
  if (n != nullptr && node_get_type(n) == UMINUS) n = car(n);
  if (n == nullptr) return false;
  if (node_get_type(n) == NUMBER) return NODE_TO_INT(car(n)) == 0;
  if (node_get_type(n) == NUMBER_REAL) {
    const char* text = UString_get_text(reinterpret_cast<const UString*>(car(n)));
    return std::strspn(text, "0.") == std::strlen(text);
  }
  return false;
}

/* A division or remainder by the constant zero, anywhere in e, is refused
   at its line: the model would have no meaning. */
void refuse_zero_divisors(VamorEnv* env, node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || node_is_leaf(n) || node_get_type(n) == ATOM || node_get_type(n) == BIT) continue;
    if ((node_get_type(n) == DIVIDE || node_get_type(n) == MOD) && is_zero(cdr(n)))
      error_at(env, node_get_lineno(n),
               node_get_type(n) == DIVIDE ? "Division by zero.\n" : "Remainder of a division by zero.\n");
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
}

/* The conjuncts of a list or conjunction, left to right. */
std::vector<node_ptr> conjuncts(node_ptr e) { return korlix_tree_leaves(e, true); }

struct Checks {
  VamorEnv* env;
  SymbTable* st;
  TypeChecker_ptr tc;
  bool discrete;

  /* An instance whose names reach only its own symbols, the constants and
     its actual parameters, these being values (KorlixHrcNode_uniform_key),
     is checked as any other instance of the module at the same place with
     the same values (and so are the instances below it, whose actual
     parameters are that text too). The subtree of the first is checked and,
     where it passed without printing anything, the others are not checked
     again. What such a check leaves in the current line is set again. */
  struct Checked {
    bool sets_line;
    int line;
  };
  std::map<std::string, Checked> clean;

  bool check_instance(KorlixHrcNode* node) {
    std::string key;
    if (!KorlixHrcNode_uniform_key(node, key)) return rec(node, KorlixHrcNode_get_context(node));
    auto known = clean.find(key);
    if (known != clean.end()) {
      if (known->second.sets_line) vamor_yylineno = known->second.line;
      return true;
    }
    StreamMgr* s = streams(env);
    const unsigned long printed = StreamMgr_get_error_print_count(s);
    const int line = vamor_yylineno;
    const bool ok = rec(node, KorlixHrcNode_get_context(node));
    if (ok && StreamMgr_get_error_print_count(s) == printed) clean[key] = {vamor_yylineno != line, vamor_yylineno};
    return ok;
  }

  bool has_continuous(node_ptr e, node_ptr ctx) {
    Set_t deps = Compile_get_expression_dependencies(st, e, ctx);
    bool found = false;
    for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i) && !found; i = Set_iter_next(i)) {
      node_ptr v = Set_iter_get_member(i);
      found = SymbTable_is_symbol_var(st, v) && SymbType_is_continuous(SymbTable_get_var_type(st, v));
    }
    Set_release(deps);
    return found;
  }
  bool has_input(node_ptr e, node_ptr ctx) {
    Set_t deps = Compile_get_expression_dependencies(st, e, ctx);
    bool found = false;
    for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i) && !found; i = Set_iter_next(i))
      found = SymbTable_is_symbol_input_var(st, Set_iter_get_member(i));
    Set_release(deps);
    return found;
  }

  void state_formula(node_ptr e, node_ptr ctx) {
    Compile_check_next(st, e, ctx, false);
    if (kor_lix_compile_utils_has_der_operator(st, e, ctx))
      error_at(env, node_get_lineno(e), "Unexpected DER operator in a state formula!\n");
    if (has_input(e, ctx)) error_at(env, node_get_lineno(e), "Unexpected input variable in a state formula!\n");
  }
  void next_formula(node_ptr e, node_ptr ctx) {
    Compile_check_next(st, e, ctx, true);
    // next() of an input (the EVENT variable among them) has no meaning.
    vamor_yylineno = node_get_lineno(e);
    Compile_check_input_next(st, e, ctx);
    if (kor_lix_compile_utils_has_der_operator(st, e, ctx))
      error_at(env, node_get_lineno(e), "Unexpected DER in a next formula!\n");
  }
  void urgent_formula(node_ptr e, node_ptr ctx) {
    next_formula(e, ctx);
    if (has_continuous(e, ctx))
      error_at(env, node_get_lineno(e), "Unexpected continuous variable in a URGENT formula.\n");
  }

  bool is_numeric(SymbType_ptr t) {
    return SymbType_is_real(t) || SymbType_is_continuous(t) || SymbType_is_integer(t) || SymbType_is_pure_int_enum(t);
  }

  /* The sides of a DER relation, or of an explicit solution's relation
     (`what` names it, with its article), are sums, differences, products and quotients of
     identifiers, constants, derivatives and next values: what the flow
     classification (kor_lix_compile_utils_is_linear_comb and the flow
     variables) reads. A value chosen by a condition is refused at its
     operator, or at the name whose DEFINE or actual parameter holds it (`at`
     non-zero): a rate that depends on a discrete condition is written as one
     implication or case branch per condition. */
  void rate_terms(node_ptr e, node_ptr ctx, int at, const char* what) {
    if (e == nullptr) return;
    const int line = at != 0 ? at : node_get_lineno(e);
    switch (node_get_type(e)) {
      case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case ARRAY:
        return;
      case ATOM: case DOT: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        if (ResolvedSymbol_is_define(&rs))
          rate_terms(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name), line, what);
        else if (ResolvedSymbol_is_parameter(&rs))
          rate_terms(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name), line,
                     what);
        return;
      }
      case DER: case UMINUS: case FLOOR: case NEXT:
        rate_terms(car(e), ctx, at, what);
        return;
      case PLUS: case MINUS: case TIMES: case DIVIDE:
        rate_terms(car(e), ctx, at, what);
        rate_terms(cdr(e), ctx, at, what);
        return;
      case IFTHENELSE: case CASE:
        error_at(env, line,
                 "Unexpected conditional expression in %s formula.\n"
                 "A value that depends on a condition is written as one implication per condition.\n",
                 what);
      default:
        error_at(env, line,
                 "Unexpected operator in %s formula: only +, -, * and / of numbers, variables, derivatives and "
                 "next values are allowed.\n",
                 what);
    }
  }

  /* Whether the untiming can discretise the relation of rates: the flow
     classification of the untiming, on the relation flattened as the
     untiming will read it, does not call it non-linear (a product of
     variables, a bound on a rate by a variable). Refused here, such a rate
     is named at its line; the untiming sees only the flows of whole
     processes. */
  bool discretisable_rate(node_ptr relation, node_ptr ctx) {
    node_ptr flat = Compile_FlattenExprExpandDefines(st, relation, ctx);
    const int t = node_get_type(flat);
    if (t != EQUAL && t != LT && t != GT && t != LE && t != GE) return true;
    bool constant_rate = true;
    return kor_lix_dyn_utils_guess_pred_flow_dynamics(env, st, flat, &constant_rate) != KORLIX_DYN_NON_LINEAR;
  }

  void derivative_formula(node_ptr e, node_ptr ctx, int whole_line) {
    for (node_ptr c : conjuncts(e)) {
      const int t = node_get_type(c);
      if (t == ATOM || t == DOT) {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, c, ctx);
        if (ResolvedSymbol_is_define(&rs)) {
          derivative_formula(SymbTable_get_define_body(st, ResolvedSymbol_get_resolved_name(&rs)), ctx, whole_line);
          continue;
        }
      }
      if (t == TRUE) continue;
      if (t == EQUAL || t == LT || t == GT || t == LE || t == GE) {
        if (!is_numeric(TypeChecker_get_expression_type(tc, car(c), ctx)) ||
            !is_numeric(TypeChecker_get_expression_type(tc, cdr(c), ctx)))
          error_at(env, node_get_lineno(c), "DER expression is not numeric!\n");
        Compile_check_next(st, c, ctx, false);
        rate_terms(car(c), ctx, 0, "a DER");
        rate_terms(cdr(c), ctx, 0, "a DER");
        if (!discretisable_rate(c, ctx)) error_at(env, node_get_lineno(c), KORLIX_NONLINEAR_DYNAMICS_MSG);
        continue;
      }
      error_at(env, whole_line, "Non-convex expression found in DER formula.\n");
    }
  }

  void flow_part(node_ptr e, node_ptr ctx, bool explicit_flow, int whole_line) {
    if (!explicit_flow) return derivative_formula(e, ctx, whole_line);
    next_formula(e, ctx);
    for (node_ptr c : conjuncts(e)) {
      const int t = node_get_type(c);
      if (t == EQUAL || t == LT || t == GT || t == LE || t == GE) {
        rate_terms(car(c), ctx, 0, "an EXPLICIT_FLOW");
        rate_terms(cdr(c), ctx, 0, "an EXPLICIT_FLOW");
      }
    }
  }

  void flow_formula(node_ptr e, node_ptr ctx, bool explicit_flow) {
    for (node_ptr c : conjuncts(e)) {
      switch (node_get_type(c)) {
        case IMPLIES:
          state_formula(car(c), ctx);
          if (has_continuous(car(c), ctx))
            error_at(env, node_get_lineno(c), "Unexpected continuous variable in the left-hand side of a FLOW formula.\n");
          flow_part(cdr(c), ctx, explicit_flow, node_get_lineno(c));
          break;
        case CASE:
          // Every branch becomes an implication of the flow (the flattener
          // guards it with the negated conditions before it), so every
          // branch is checked as the first one.
          for (node_ptr rest = c; rest != nullptr && node_get_type(rest) == CASE; rest = cdr(rest)) {
            node_ptr branch = car(rest);
            state_formula(car(branch), ctx);
            if (has_continuous(car(branch), ctx))
              error_at(env, node_get_lineno(c),
                       "Unexpected continuous variable in the right-hand side of a FLOW formula.\n");
            flow_part(cdr(branch), ctx, explicit_flow, node_get_lineno(c));
          }
          break;
        case OR:
          // A disjunction of flows would be a non-convex flow set.
          error_at(env, node_get_lineno(c), "Disjunctions are not supported in FLOW formulas.\n");
        default:
          flow_part(c, ctx, explicit_flow, node_get_lineno(c));
      }
    }
  }

  bool convex(node_ptr e, node_ptr ctx, bool positive) {
    if (e == nullptr || node_is_leaf(e)) return true;
    switch (node_get_type(e)) {
      case TRUE: case ATOM: case DOT: case ARRAY: case FAILURE: return true;
      case IFF: case OR: case XOR: case XNOR: return !has_continuous(e, ctx);
      case NOT: return convex(car(e), ctx, !positive);
      case EQUAL: case LT: case GT: case LE: case GE: return positive || !has_continuous(e, ctx);
      case NOTEQUAL: return !positive || !has_continuous(e, ctx);
      case IMPLIES: return !has_continuous(car(e), ctx) && convex(cdr(e), ctx, positive);
      // In each state a discrete condition selects one branch, which must be
      // convex; the remaining branches follow in the else part.
      case CASE: case IFTHENELSE:
        return !has_continuous(car(car(e)), ctx) && convex(cdr(car(e)), ctx, positive) &&
               convex(cdr(e), ctx, positive);
      default: return convex(car(e), ctx, positive) && convex(cdr(e), ctx, positive);
    }
  }

  void dynamics(KorlixHrcNode* node, node_ptr ctx) {
    auto each = [&](OlistIter it, auto&& f) {
      for (; !OlistIter_is_end(it); it = OlistIter_next(it))
        for (node_ptr c : conjuncts(static_cast<node_ptr>(OlistIter_element(it)))) f(c);
    };
    each(HrcNode_get_init_exprs(node), [&](node_ptr c) { state_formula(c, ctx); });
    each(HrcNode_get_invar_exprs(node), [&](node_ptr c) { state_formula(c, ctx); });
    each(HrcNode_get_trans_exprs(node), [&](node_ptr c) { next_formula(c, ctx); });
    each(HrcNode_get_justice_exprs(node), [&](node_ptr c) { state_formula(c, ctx); });
    for (OlistIter it = HrcNode_get_compassion_exprs(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr pair = static_cast<node_ptr>(OlistIter_element(it));
      state_formula(car(pair), ctx);
      state_formula(cdr(pair), ctx);
    }
    if (!discrete) {
      auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
      if (!OptsHandler_is_option_registered(opts, "_korlix_disable_conv_check"))
        each(HrcNode_get_invar_exprs(node), [&](node_ptr c) {
          if (!convex(c, ctx, true)) error_at(env, node_get_lineno(c), "The invariant condition is not a convex formula.\n");
        });
      for (OlistIter it = KorlixHrcNode_get_flows(node); !OlistIter_is_end(it); it = OlistIter_next(it))
        flow_formula(static_cast<node_ptr>(OlistIter_element(it)), ctx, false);
      for (OlistIter it = KorlixHrcNode_get_explicit_flows(node); !OlistIter_is_end(it); it = OlistIter_next(it))
        flow_formula(static_cast<node_ptr>(OlistIter_element(it)), ctx, true);
      each(KorlixHrcNode_get_urgents(node), [&](node_ptr c) { urgent_formula(c, ctx); });
    }
    auto rhs = [&](OlistIter it, bool next) {
      for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
        node_ptr a = static_cast<node_ptr>(OlistIter_element(it));
        if (next) next_formula(cdr(a), ctx);
        else state_formula(cdr(a), ctx);
      }
    };
    rhs(HrcNode_get_init_assign_exprs(node), false);
    rhs(HrcNode_get_next_assign_exprs(node), true);
    rhs(HrcNode_get_invar_assign_exprs(node), false);
    for (OlistIter it = KorlixHrcNode_get_syncs(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr s = static_cast<node_ptr>(OlistIter_element(it));
      node_ptr c1 = Compile_ConcatContexts(env, ctx, korlix_expr_sync_get_process1(s));
      node_ptr c2 = Compile_ConcatContexts(env, ctx, korlix_expr_sync_get_process2(s));
      node_ptr cond = korlix_expr_sync_get_condition(env, s);
      if (cond != nullptr && node_get_type(cond) == CONS) {
        next_formula(car(cond), c1);
        next_formula(cdr(cond), c2);
      } else if (cond != nullptr) {
        next_formula(cond, ctx);
      }
      if (node_get_type(s) == WEAK) {
        node_ptr tuple = car(cdr(s));
        next_formula(car(cdr(tuple)), c1);
        next_formula(cdr(cdr(tuple)), c2);
      }
    }
  }

  /* Calls f(expression, flow) on every expression of the node's lists;
     `flow` marks the flows and explicit solutions. Called for every node
     of the hierarchy, so the lists are walked in place. */
  template <class F>
  static void for_each_expression(KorlixHrcNode* node, F&& f) {
    auto walk = [&](OlistIter it, bool flow) {
      for (; !OlistIter_is_end(it); it = OlistIter_next(it)) f(static_cast<node_ptr>(OlistIter_element(it)), flow);
    };
    for (OlistIter it : {HrcNode_get_defines(node), HrcNode_get_array_defines(node), HrcNode_get_init_exprs(node),
                         HrcNode_get_init_assign_exprs(node), HrcNode_get_invar_exprs(node),
                         HrcNode_get_invar_assign_exprs(node), HrcNode_get_trans_exprs(node),
                         HrcNode_get_next_assign_exprs(node), HrcNode_get_justice_exprs(node),
                         HrcNode_get_compassion_exprs(node), HrcNode_get_invar_properties(node),
                         HrcNode_get_ctl_properties(node), HrcNode_get_ltl_properties(node),
                         HrcNode_get_psl_properties(node), HrcNode_get_compute_properties(node)})
      walk(it, false);
    walk(KorlixHrcNode_get_flows(node), true);
    walk(KorlixHrcNode_get_explicit_flows(node), true);
    walk(KorlixHrcNode_get_urgents(node), false);
    walk(KorlixHrcNode_get_syncs(node), false);
    walk(HrcNode_get_actual_parameters(node), false);
  }
  void zero_divisors(KorlixHrcNode* node) {
    for_each_expression(node, [&](node_ptr e, bool) { refuse_zero_divisors(env, e); });
  }

  /* Every expression of the hierarchy, before any other check reads it;
     expressions shared by instances of one module are walked once. */
  std::unordered_set<node_ptr> walked;
  void refuse_functions(KorlixHrcNode* node) {
    for_each_expression(node, [&](node_ptr e, bool flow) { refuse_functions_in(env, e, flow, walked); });
    Slist* kids = HrcNode_get_child_hrc_nodes(node);
    for (SlistIter i = Slist_first_iter(kids); !SlistIter_is_end(i); i = SlistIter_next(i))
      refuse_functions(static_cast<KorlixHrcNode*>(SlistIter_element(i)));
  }

  /* Each conjunct of the list wrapped in a node of the kind, in the context.
     The wrappers are made at the conjunct's line: a type error reports the
     wrapper's line, which was otherwise the line last read (that of a
     synchronisation of the main module, or none). */
  bool check_list(OlistIter it, int kind, node_ptr ctx) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    for (; !OlistIter_is_end(it); it = OlistIter_next(it))
      for (node_ptr c : conjuncts(static_cast<node_ptr>(OlistIter_element(it)))) {
        KorlixLineScope line(node_get_lineno(c));
        node_ptr wrapped = NodeMgr_find_node(nodes, kind, NodeMgr_find_node(nodes, CONTEXT, ctx, c), nullptr);
        if (!TypeChecker_is_specification_wellformed(tc, wrapped)) return false;
      }
    return true;
  }
  bool check_assigns(OlistIter it, int lhs_kind, node_ptr ctx) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr a = static_cast<node_ptr>(OlistIter_element(it));
      KorlixLineScope line(node_get_lineno(cdr(a)));
      node_ptr lhs = lhs_kind == 0 ? car(a) : NodeMgr_find_node(nodes, lhs_kind, car(a), nullptr);
      node_ptr eq = NodeMgr_find_node(nodes, EQDEF, lhs, cdr(a));
      node_ptr wrapped = NodeMgr_find_node(nodes, ASSIGN, NodeMgr_find_node(nodes, CONTEXT, ctx, eq), nullptr);
      if (!TypeChecker_is_specification_wellformed(tc, wrapped)) return false;
    }
    return true;
  }

  bool has_continuous_decl(HrcNode* node) {
    for (OlistIter it : {HrcNode_get_state_variables(node), HrcNode_get_input_variables(node),
                         HrcNode_get_frozen_variables(node)})
      for (; !OlistIter_is_end(it); it = OlistIter_next(it))
        if (node_get_type(cdr(static_cast<node_ptr>(OlistIter_element(it)))) == CONTINUOUS) return true;
    return false;
  }

  /* The first FLOW, EXPLICIT_FLOW or URGENT section (in this order) is
     reported with the message. */
  void refuse_hybrid_sections(KorlixHrcNode* node, const char* message) {
    struct Section {
      Olist* list;
      const char* name;
    };
    for (const Section& s : {Section{node->flows, "FLOW"}, Section{node->explicit_flows, "EXPLICIT_FLOW"},
                             Section{node->urgents, "URGENT"}})
      if (!Olist_is_empty(s.list))
        error_at(env, node_get_lineno(static_cast<node_ptr>(OlistIter_element(Olist_first_iter(s.list)))), message,
                 s.name);
  }

  bool rec(KorlixHrcNode* node, node_ptr ctx) {
    bool ok = true;
    const bool is_root = KorlixHrcNode_is_root(node);
    if (is_root) {
      refuse_hybrid_sections(node, "Error, found %s declarations in the main node.\n");
      if (node->event_decl != nullptr)
        error_at(env, node_get_lineno(node->event_decl), "Error, found %s declarations in the main node.\n", "EVENT");
      if (has_continuous_decl(node))
        error_at(env, HrcNode_get_lineno(node),
                 "Error, found the declaration of a continuous variable in the main node.\n"
                 "The main node cannot declare continuous variables.\n");
    } else if (!Olist_is_empty(node->syncs)) {
      error_at(env, node_get_lineno(static_cast<node_ptr>(OlistIter_element(Olist_first_iter(node->syncs)))),
               "Error, found an %s declaration in the definition of a process.\nA process cannot declare synchronizations.",
               "SYNC or WEAK");
    }
    zero_divisors(node);
    ok = ok && check_list(HrcNode_get_init_exprs(node), INIT, ctx);
    ok = ok && check_list(HrcNode_get_trans_exprs(node), TRANS, ctx);
    ok = ok && check_list(HrcNode_get_invar_exprs(node), INVAR, ctx);
    ok = ok && check_list(HrcNode_get_justice_exprs(node), JUSTICE, ctx);
    ok = ok && check_list(HrcNode_get_compassion_exprs(node), COMPASSION, ctx);
    ok = ok && check_assigns(HrcNode_get_init_assign_exprs(node), SMALLINIT, ctx);
    ok = ok && check_assigns(HrcNode_get_invar_assign_exprs(node), 0, ctx);
    ok = ok && check_assigns(HrcNode_get_next_assign_exprs(node), NEXT, ctx);

    if (discrete) {
      refuse_hybrid_sections(node, "Error, found unexpected %s declaration!\n");
      if (has_continuous_decl(node))
        error_at(env, HrcNode_get_lineno(node),
                 "Error, found the declaration of a continuous variable.\n"
                 "Continuous variables cannot be used when using the discrete semantic.\n");
    } else {
      ok = ok && check_list(KorlixHrcNode_get_flows(node), FLOW, ctx);
      ok = ok && check_list(KorlixHrcNode_get_explicit_flows(node), EXPLICIT_FLOW, ctx);
      ok = ok && check_list(KorlixHrcNode_get_urgents(node), URGENT, ctx);
    }

    if (node->event_decl != nullptr) {
      MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
      node_ptr stutter = node_env_find_atom(env, "stutter");
      node_ptr timed = node_env_find_atom(env, "timed");
      for (node_ptr l = car(node->event_decl); l != nullptr; l = cdr(l)) {
        node_ptr v = MasterNormalizer_normalize_node(normalizer, car(l));
        if (v != stutter && (discrete || v != timed)) continue;
        StreamMgr* s = streams(env);
        auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
        StreamMgr_print_error(s, "\nTYPE ERROR ");
        const char* file = OptsHandler_is_option_registered(opts, "input_file")
                               ? OptsHandler_get_string_option_value(opts, "input_file")
                               : nullptr;
        if (file != nullptr) StreamMgr_print_error(s, "file %s", file);
        else StreamMgr_print_error(s, "file stdin");
        if (node_get_lineno(node->event_decl) != 0) StreamMgr_print_error(s, ": line %d", node_get_lineno(node->event_decl));
        StreamMgr_nprint_error(s, MasterPrinter_get_wff(env),
                               " : duplicate constants in the enum type of variable '%N.%s'\n", ctx, "EVENT");
        ok = false;
      }
    }
    for (OlistIter it = KorlixHrcNode_get_syncs(node); ok && !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr s = static_cast<node_ptr>(OlistIter_element(it));
      vamor_yylineno = node_get_lineno(s);
      MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
      node_ptr p1 = MasterNormalizer_normalize_node(normalizer, korlix_expr_sync_get_process1(s));
      if (p1 == MasterNormalizer_normalize_node(normalizer, korlix_expr_sync_get_process2(s)))
        error_at(env, node_get_lineno(s), "A process cannot synchronize with itself.\n");
      ok = TypeChecker_is_expression_wellformed(tc, s, ctx);
    }
    dynamics(node, ctx);
    Slist* kids = HrcNode_get_child_hrc_nodes(node);
    for (SlistIter i = Slist_first_iter(kids); ok && !SlistIter_is_end(i); i = SlistIter_next(i)) {
      auto* child = static_cast<KorlixHrcNode*>(SlistIter_element(i));
      ok = check_instance(child);
    }
    return ok;
  }
};

}  // namespace

bool kor_lix_compiler_type_check(KorlixCompiler* compiler) {
  VamorEnv* env = compiler->environment();
  SymbTable* st = SymbTable_from_env(env);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  // before anything follows the definitions
  Compile_check_definition_depth(st);
  Checks checks{env, st, tc, compiler->discrete, {}, {}};
  checks.refuse_functions(KorlixCompiler_get_root(compiler));
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE | KIND_ARRAY_DEFINE) {
    node_ptr name = SymbTable_iter_get_symbol(st, &iter);
    const bool is_define = SymbTable_is_symbol_define(st, name);
    node_ptr body = is_define ? SymbTable_get_define_body(st, name) : SymbTable_get_array_define_body(st, name);
    node_ptr ctx = is_define ? SymbTable_get_define_context(st, name) : SymbTable_get_array_define_context(st, name);
    Compile_check_next(st, body, ctx, true);
    Compile_check_input_next(st, body, ctx);
  }
  if (!TypeChecker_check_layer(tc, SymbTable_get_layer(st, "model"))) return false;
  return checks.rec(KorlixCompiler_get_root(compiler), nullptr);
}

void kor_lix_compiler_refuse_as_in_a_model(VamorEnv* env, node_ptr expr) {
  std::unordered_set<node_ptr> walked;
  refuse_functions_in(env, expr, false, walked);
  refuse_zero_divisors(env, expr);
}

/* ------------------------------------------------------ expression utilities */

bool kor_lix_compile_utils_has_der_operator(SymbTable* st, node_ptr e, node_ptr ctx) {
  if (e == nullptr) return false;
  hash_ptr memo = SymbTable_get_cache_hash(st, DER_CACHE, nullptr, nullptr, nullptr, nullptr,
                                           symb_table_hash_cleaner_trigger, nullptr);
  const intptr_t known = NODE_TO_INT(static_cast<node_ptr>(find_assoc(memo, e)));
  if (known != 0) return known == 1;
  bool result;
  switch (node_get_type(e)) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return false;
    case DER:
      result = true;
      break;
    case CONTEXT:
      return kor_lix_compile_utils_has_der_operator(st, cdr(e), ctx);
    case ATOM: case DOT: case BIT: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      const intptr_t by_name = NODE_TO_INT(static_cast<node_ptr>(find_assoc(memo, name)));
      if (by_name != 0) return by_name == 1;
      if (!ResolvedSymbol_is_defined(&rs)) return false;
      if (ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_var(&rs) || ResolvedSymbol_is_function(&rs) ||
          ResolvedSymbol_is_variable_array(&rs)) {
        result = false;
      } else if (ResolvedSymbol_is_define(&rs)) {
        result = kor_lix_compile_utils_has_der_operator(st, SymbTable_get_define_body(st, name),
                                                        SymbTable_get_define_context(st, name));
      } else if (ResolvedSymbol_is_parameter(&rs)) {
        result = kor_lix_compile_utils_has_der_operator(st, SymbTable_get_actual_parameter(st, name),
                                                        SymbTable_get_actual_parameter_context(st, name));
      } else if (ResolvedSymbol_is_array_define(&rs)) {
        ErrorMgr_internal_error(errmgr(SymbTable_get_environment(st)), "Array define are NOT suported in KORLIX!\n");
      } else {
        UTILS_UNREACHABLE_IN("korlixCompileChecks", "kor_lix_compile_utils_has_der_operator");
      }
      insert_assoc(memo, name, NODE_FROM_INT(result ? 1 : 2));
      break;
    }
    default:
      result = kor_lix_compile_utils_has_der_operator(st, car(e), ctx) ||
               kor_lix_compile_utils_has_der_operator(st, cdr(e), ctx);
  }
  insert_assoc(memo, e, NODE_FROM_INT(result ? 1 : 2));
  return result;
}

namespace {

bool has_vars(SymbTable* st, node_ptr e) {
  Set_t deps = Compile_get_expression_dependencies(st, e, nullptr);
  const bool result = !Set_is_empty(deps);
  Set_release(deps);
  return result;
}

}  // namespace

bool kor_lix_compile_utils_is_linear_comb(SymbTable* st, node_ptr e) {
  switch (node_get_type(e)) {
    case ATOM: case DOT: case ARRAY: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    case DER: case UMINUS: case NEXT: case ATTIME: case FLOOR:
      return kor_lix_compile_utils_is_linear_comb(st, car(e));
    case PLUS: case MINUS:
      return kor_lix_compile_utils_is_linear_comb(st, car(e)) && kor_lix_compile_utils_is_linear_comb(st, cdr(e));
    case TIMES: case DIVIDE:
      return (!has_vars(st, car(e)) && kor_lix_compile_utils_is_linear_comb(st, cdr(e))) ||
             (!has_vars(st, cdr(e)) && kor_lix_compile_utils_is_linear_comb(st, car(e)));
    default:
      ErrorMgr_internal_error(errmgr(SymbTable_get_environment(st)),
                              "kor_lix_compile_utils_is_linear_comb: unknown node type: %d\n", node_get_type(e));
  }
}

bool kor_lix_compile_utils_is_linear(SymbTable* st, node_ptr relation) {
  if (node_get_type(relation) == TRUE || node_get_type(relation) == FALSE) return true;
  return kor_lix_compile_utils_is_linear_comb(st, car(relation)) &&
         kor_lix_compile_utils_is_linear_comb(st, cdr(relation));
}

namespace {

void flow_var_comb(SymbTable* st, node_ptr e, Set_t* ders, Set_t* vars) {
  if (e == nullptr) return;
  switch (node_get_type(e)) {
    case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case TRUE: case FALSE:
      return;
    case DER:
      *ders = Set_add_member(*ders, e);
      return;
    case ATOM: case DOT: case ARRAY:
      if (SymbTable_is_symbol_var(st, e)) *vars = Set_add_member(*vars, e);
      return;
    case UMINUS: case NEXT: case ATTIME: case FLOOR:
      flow_var_comb(st, car(e), ders, vars);
      return;
    case PLUS: case MINUS: case TIMES: case DIVIDE: case EQUAL: case LT: case GT: case LE: case GE:
      flow_var_comb(st, car(e), ders, vars);
      flow_var_comb(st, cdr(e), ders, vars);
      return;
    default:
      ErrorMgr_internal_error(errmgr(SymbTable_get_environment(st)),
                              "kor_lix_compile_utils_get_flow_var_comb_rec: unknown node type: %d\n",
                              node_get_type(e));
  }
}

}  // namespace

Pair* kor_lix_compile_utils_get_flow_var_comb(SymbTable* st, node_ptr relation) {
  Set_t ders = Set_make_empty();
  Set_t vars = Set_make_empty();
  flow_var_comb(st, car(relation), &ders, &vars);
  flow_var_comb(st, cdr(relation), &ders, &vars);
  return Pair_create(ders, vars);
}
