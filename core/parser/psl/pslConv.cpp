// Translation of PSL properties into the core language: replicated
// properties are expanded, the linear subset is rewritten into LTL over X, U,
// G, F and the Boolean connectives, and the branching subset is copied into
// CTL with every PSL-only operator replaced by its core counterpart.
#include "core/parser/psl/pslConv.h"

#include <cstdlib>

#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

constexpr const char* kSource = "core/parser/psl/pslConv";

ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

}  // namespace

// Prints the expression without a newline, so that callers can put their own text around it. The
// printed text belongs to this function, which frees it.
void psl_node_print_on_error(VamorEnv* env, PslNode_ptr n) {
  MasterPrinter_ptr printer = static_cast<MasterPrinter_ptr>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  char* text = MasterPrinter_sprint_node(printer, n);
  StreamMgr_print_error(streams_of(env), "%s", text != nullptr ? text : "");
  std::free(text);
}

namespace {

/* Owns a fresh identifier list for one conversion. */
struct IdList {
  // Created with the object and destroyed with it, also when an exception leaves the conversion.
  // The object must not be copied, as both copies would destroy the same list.
  NodeList_ptr list = NodeList_create();
  ~IdList() { NodeList_destroy(list); }
};

// Compares by identifier equality and not by pointer, so two separate nodes for the same name
// match.
bool id_in_list(VamorEnv* env, NodeList_ptr list, PslNode_ptr id) {
  for (ListIter_ptr it = NodeList_first_iter(list); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    if (psl_node_is_id_equal(env, NodeList_elem_at(list, it), id)) return true;
  return false;
}

using Walk = PslNode_ptr (*)(VamorEnv*, PslNode_ptr, int, NodeList_ptr);

/* A replicated property: its instances joined and converted by the same
   walk, with the identifier marked as in use meanwhile. */
PslNode_ptr convert_replicated(VamorEnv* env, PslNode_ptr expr, int mode, NodeList_ptr ids, Walk walk) {
  PslNode_ptr rep = psl_node_get_replicator(expr);
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  // An identifier already in the list belongs to an enclosing replicator that is still being
  // converted, so the same name is being bound twice.
  if (id_in_list(env, ids, id)) ErrorMgr_error_nested_forall(errmgr_of(env));
  NodeList_prepend(ids, id);
  // The instances are built before the walk, which then sees an ordinary formula linked by the
  // join operator and can meet further replicators inside it.
  PslNode_ptr joined = psl_node_expand_replicator_instances(env, rep, psl_node_get_replicated_property(expr),
                                                            psl_node_get_replicator_join_op(env, rep));
  PslNode_ptr result = walk(env, joined, mode, ids);
  // The list works as a stack: inner replicators have removed their own entries by now, so the
  // first one is the identifier added above.
  NodeList_remove_elem_at(ids, NodeList_first_iter(ids));
  return result;
}

/* Core kind of an operator: core kinds stay, PSL kinds are converted; the
   PSL "==" is the core equality. */
int core_kind(VamorEnv* env, int mode, int type) {
  if (type == PSL_EQUAL_EQUAL) return EQUAL;
  // Relies on the order of the kinds: those below PSL_SERE_BRACED belong to the core language and
  // need no translation.
  if (type < PSL_SERE_BRACED) return type;
  const int k = psl_conv_op(env, mode, type);
  // A negative result means that the operator has no counterpart in the target language. Its
  // number is printed before the internal error is raised.
  if (k < 0) {
    StreamMgr_print_error(streams_of(env), "psl_conv_op: operator type not supported \"%d\"\n", type);
    ErrorMgr_internal_error(errmgr_of(env), "Invalid operator.");
  }
  return k;
}

/* Operators that are rebuilt with their converted children in both walks:
   the Boolean connectives and the expression operators. */
bool is_expression_op(int t) {
  switch (t) {
    case CONTEXT: case ARRAY: case CASE: case COLON: case IMPLIES: case IFF: case OR: case XOR: case XNOR:
    case AND: case NOT: case DOT: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE:
    case PSL_OR_WORD: case PSL_XOR_CARET: case PSL_NOT_TILDE: case PSL_EQUAL_EQUAL:
      return true;
    default:
      // These ranges depend on the order of the node kinds. A kind added inside one of them would
      // be rebuilt by both walks without a rule of its own.
      return (t >= EQUAL && t <= UMINUS) || (t >= BIT_SELECTION && t <= EXTEND) || (t >= UWCONST && t <= CAST_TOINT);
  }
}

/* The conditional as a case expression; its operands are taken as they
   are. */
PslNode_ptr conditional_to_case(VamorEnv* env, PslNode_ptr e) {
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  PslNode_ptr failure = psl_node_make_failure(env, "Impossible failure", 3);
  // "c ? a : b" becomes a case with the branch c : a, then TRUE : b, then a failure node. The
  // failure closes the chain and is not reached, because the TRUE branch before it catches
  // whatever is left.
  PslNode_ptr rest = psl_node_make_case(nm, psl_node_make_true(nm), psl_node_get_ite_else(e), failure);
  return psl_node_make_case(nm, psl_node_get_ite_cond(e), psl_node_get_ite_then(e), rest);
}

PslNode_ptr select_to_bits(VamorEnv* env, PslNode_ptr e) {
  // Only the root kind changes; the two children are reused without conversion.
  return psl_node_new_node(node_env_get_node_mgr(env), BIT_SELECTION, e->left, e->right);
}

// Shows the whole expression first, because the error raised at the end is given no expression to
// show. It does not return, so callers may use the checked values right after their test.
[[noreturn]] void next_index_error(VamorEnv* env, PslNode_ptr expr) {
  StreamMgr_print_error(streams_of(env), "In PSL expression '");
  psl_node_print_on_error(env, expr);
  StreamMgr_print_error(streams_of(env), "'\n");
  ErrorMgr_error_psl_next_index(errmgr_of(env));
}

[[noreturn]] void numeric_error(VamorEnv* env, PslNode_ptr expr, int value, const char* message) {
  StreamMgr_print_error(streams_of(env), "Error in: ");
  psl_node_print_on_error(env, expr);
  StreamMgr_print_error(streams_of(env), "\n");
  ErrorMgr_error_invalid_numeric_value(errmgr_of(env), value, message);
}

int number_or_index_error(VamorEnv* env, PslNode_ptr expr, PslNode_ptr n) {
  // Only a literal number is accepted as a bound. A name or an expression ends in the error above,
  // since the number of copies to build has to be known here.
  if (!psl_node_is_number(n)) next_index_error(env, expr);
  return psl_node_number_get_value(n);
}

// Rewrites one node of a linear formula. Children go through run, which enters psl_node_pslltl2ltl
// again and so makes a new converter with the same environment, mode and identifier list.
class LtlConv {
 public:
  LtlConv(VamorEnv* env, int mode, NodeList_ptr ids)
      : env_(env), nm_(node_env_get_node_mgr(env)), mode_(mode), ids_(ids) {}

  PslNode_ptr run(PslNode_ptr e) { return psl_node_pslltl2ltl(env_, e, mode_, ids_); }

  PslNode_ptr mk(int t, PslNode_ptr a, PslNode_ptr b = nullptr) { return psl_node_new_node(nm_, t, a, b); }
  PslNode_ptr neg(PslNode_ptr a) { return mk(NOT, a); }
  // Puts the given number of X operators in front: three times gives X X X a. A count of zero or
  // less returns a itself.
  PslNode_ptr x(PslNode_ptr a, int times = 1) {
    for (int i = 0; i < times; ++i) a = mk(X, a);
    return a;
  }

  /* One occurrence of b followed by g, strong or weak. */
  PslNode_ptr event_once(PslNode_ptr b, PslNode_ptr g, bool strong) {
    // Since b is false until the right side holds, that side can only be met at the first b, and g
    // must hold there. The weak form also accepts a path on which b never occurs.
    PslNode_ptr u = mk(U, neg(b), mk(AND, b, g));
    return strong ? u : mk(OR, u, mk(G, neg(b)));
  }

  PslNode_ptr convert(PslNode_ptr e) {
    if (e == nullptr || psl_node_is_leaf(e)) return e;
    const int t = e->type;
    // Operators with a direct counterpart keep their shape and only change kind. For unary ones
    // the right child is null and comes back as null.
    if (is_expression_op(t) || t == U || t == G || t == F || t == PSL_ALWAYS || t == PSL_EVENTUALLY_S)
      return mk(core_kind(env_, mode_, t), run(e->left), run(e->right));
    switch (t) {
      case PSL_NEVER:
        // "never p" has no core operator of its own and becomes G !p.
        return mk(G, neg(run(e->left)));
      case PSL_SELECT:
        return select_to_bits(env_, e);
      case PSL_CONDITIONAL:
        return conditional_to_case(env_, e);
      case X: case PSL_NEXT_S: case PSL_NEXT: case PSL_X_S: case PSL_X:
        return next(e);
      case PSL_NEXT_A_S: case PSL_NEXT_A: case PSL_NEXT_E_S: case PSL_NEXT_E:
        // The flag chooses between holding at each step of the range and at some step. Strong and
        // weak forms give the same formula.
        return next_range(e, t == PSL_NEXT_A_S || t == PSL_NEXT_A);
      case PSL_NEXT_EVENT_S: case PSL_NEXT_EVENT:
        return next_event(e, t == PSL_NEXT_EVENT_S);
      case PSL_NEXT_EVENT_A_S: case PSL_NEXT_EVENT_A: case PSL_NEXT_EVENT_E_S: case PSL_NEXT_EVENT_E:
        return next_event_range(e, t == PSL_NEXT_EVENT_A_S || t == PSL_NEXT_EVENT_E_S,
                                t == PSL_NEXT_EVENT_A_S || t == PSL_NEXT_EVENT_A);
      case PSL_BEFORE_S: case PSL_BEFORE: case PSL_BEFORE_S_INCL: case PSL_BEFORE_INCL: {
        PslNode_ptr a = run(e->left), nb = neg(run(e->right));
        const bool incl = t == PSL_BEFORE_S_INCL || t == PSL_BEFORE_INCL;
        // "a before b" becomes !b U (a & !b). The inclusive form uses !b U a, which lets both
        // happen at the same step. The weak forms add G !b for a path without b.
        PslNode_ptr u = mk(U, nb, incl ? a : mk(AND, a, nb));
        return (t == PSL_BEFORE_S || t == PSL_BEFORE_S_INCL) ? u : mk(OR, u, mk(G, nb));
      }
      case PSL_UNTIL_S: case PSL_UNTIL: case PSL_W: case PSL_UNTIL_S_INCL: case PSL_UNTIL_INCL: {
        PslNode_ptr a = run(e->left), b = run(e->right);
        const bool incl = t == PSL_UNTIL_S_INCL || t == PSL_UNTIL_INCL;
        // The inclusive form requires a to hold at the final step as well: a U (a & b) instead of
        // a U b. The weak forms, PSL_W among them, add G a for a path on which b never comes.
        PslNode_ptr u = mk(U, a, incl ? mk(AND, a, b) : b);
        return (t == PSL_UNTIL_S || t == PSL_UNTIL_S_INCL) ? u : mk(OR, u, mk(G, a));
      }
      case PSL_REPLICATED:
        return convert_replicated(env_, e, mode_, ids_, psl_node_pslltl2ltl);
      default:
        StreamMgr_print_error(streams_of(env_), "psl_node_pslltl2ltl: operator type not supported \"%d\"\n", t);
        UTILS_UNREACHABLE(kSource);
    }
  }

 private:
  PslNode_ptr next(PslNode_ptr e) {
    PslNode_ptr f = run(psl_node_extended_next_get_property(e));
    PslNode_ptr count = psl_node_extended_next_get_expr(e);
    // A missing count means one step, while an explicit 0 leaves the property at the present step:
    // "next[3](p)" gives X X X p and "next[0](p)" gives p.
    if (count == nullptr) return x(f);
    const int n = number_or_index_error(env_, e, count);
    return n > 0 ? x(f, n) : f;
  }

  PslNode_ptr next_range(PslNode_ptr e, bool all) {
    PslNode_ptr f = run(psl_node_extended_next_get_property(e));
    PslNode_ptr range = psl_node_extended_next_get_expr(e);
    // The range test has to come first, since the two lines after it read the bounds from the
    // node's children.
    if (!psl_node_is_range(range)) next_index_error(env_, e);
    const int l = number_or_index_error(env_, e, range->left);
    const int h = number_or_index_error(env_, e, range->right);
    if (l > h) numeric_error(env_, e, l, "Next operators expect ranges with high bound greater than low bound.");
    PslNode_ptr g = f;
    // Builds the formula from the inside out, one step per value above the low bound, and the X
    // operators for the low bound go in front afterwards. For "next_a[2..4](p)" the loop runs
    // twice and gives p & X(p & X p), and the result is X X of that. Equal bounds skip the loop.
    for (long long i = l; i < h; ++i) g = mk(all ? AND : OR, f, x(g));
    return l > 0 ? x(g, l) : g;
  }

  PslNode_ptr next_event(PslNode_ptr e, bool strong) {
    PslNode_ptr f = run(psl_node_extended_next_get_property(e));
    PslNode_ptr b = run(psl_node_extended_next_get_condition(e));
    PslNode_ptr count = psl_node_extended_next_get_expr(e);
    if (count == nullptr) return event_once(b, f, strong);
    const int n = number_or_index_error(env_, e, count);
    // Occurrences are counted from 1, so a count of 0 has no meaning here, unlike in next.
    if (n <= 0) numeric_error(env_, e, n, "Next event operators expect a positive integer.");
    PslNode_ptr g = event_once(b, f, strong);
    // Each round puts one more occurrence of b in front. The X moves past the b just found, or the
    // same occurrence would be counted twice. The strong form with a count of 2 gives !b U (b &
    // X(!b U (b & f))).
    for (int i = 1; i < n; ++i) g = event_once(b, x(g), strong);
    return g;
  }

  PslNode_ptr next_event_range(PslNode_ptr e, bool strong, bool all) {
    PslNode_ptr f = run(psl_node_extended_next_get_property(e));
    PslNode_ptr b = run(psl_node_extended_next_get_condition(e));
    PslNode_ptr range = psl_node_extended_next_get_expr(e);
    if (!psl_node_is_range(range)) next_index_error(env_, e);
    const int l = number_or_index_error(env_, e, range->left);
    const int h = number_or_index_error(env_, e, range->right);
    if (l <= 0) numeric_error(env_, e, l, "Next event operators expect a positive range.");
    if (h <= 0) numeric_error(env_, e, h, "Next event operators expect a positive range.");
    if (l > h)
      numeric_error(env_, e, l, "Next event operators expect ranges with high bound greater than low bound.");
    PslNode_ptr g = event_once(b, f, strong);
    // Brings g to the occurrence at the low bound, just as next_event does for a single count.
    for (int i = 1; i < l; ++i) g = event_once(b, x(g), strong);
    PslNode_ptr result = g;
    for (int i = l; i < h; ++i) {
      g = event_once(b, x(g), strong);
      // Each further occurrence is a complete formula counted from the start, joined to those
      // before it. A range of 2..4 gives the formulas for the second, third and fourth occurrence,
      // linked from the left.
      result = mk(all ? AND : OR, result, g);
    }
    return result;
  }

  VamorEnv* env_;
  NodeMgr_ptr nm_;
  int mode_;
  // Identifiers of the replicators being expanded now. The list belongs to the outermost caller
  // and is shared by all converters of one conversion.
  NodeList_ptr ids_;
};

// Adapts the expansion to the signature that convert_replicated calls; expansion translates no
// operators, so the mode is dropped.
PslNode_ptr expand_walk(VamorEnv* env, PslNode_ptr e, int, NodeList_ptr ids) {
  return psl_node_expand_replicators_recur(env, e, ids);
}
PslNode_ptr obe_walk(VamorEnv* env, PslNode_ptr e, int mode, NodeList_ptr ids) {
  return psl_node_pslobe2ctl_with_mode(env, e, mode, ids);
}

}  // namespace

/* ------------------------------------------------------- replicators */

PslNode_ptr psl_node_subst_id(VamorEnv* env, PslNode_ptr expr, PslNode_ptr id, PslNode_ptr value, bool enabled) {
  // A replicator is returned as it is, so a nested one keeps its own identifier and value set.
  if (expr == nullptr || psl_node_is_replicator(expr)) return expr;
  // A name is compared as a whole. When enabled is false the node is a direct part of a dotted
  // name, and a match is left alone: replacing i does not touch the i in "s.i".
  if (psl_node_is_id(expr) && psl_node_is_id_equal(env, expr, id)) return enabled ? value : expr;
  // An atom's children are not nodes to descend into, so the walk has to stop here.
  if (psl_node_is_leaf(expr) || expr->type == ATOM) return expr;
  // Only the immediate parent counts, so replacement resumes below an index inside a dotted name:
  // with i as 2, "a[i].b" becomes "a[2].b".
  const bool below = expr->type != DOT;
  return psl_node_new_node(node_env_get_node_mgr(env), expr->type,
                           psl_node_subst_id(env, expr->left, id, value, below),
                           psl_node_subst_id(env, expr->right, id, value, below));
}

PslNode_ptr psl_node_expand_replicator_instances(VamorEnv* env, PslNode_ptr rep, PslNode_ptr prop, PslOp join) {
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  // The list of values is consumed here: each cell is freed once its instance is built, and its
  // successor has to be read before that.
  PslNode_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  PslNode_ptr result = nullptr;
  while (values != nullptr) {
    PslNode_ptr instance = psl_node_subst_id(env, prop, id, psl_node_value_list_get_value(values), true);
    // Links the instances from the left: the values 1, 2, 3 give (p1 op p2) op p3. A single value
    // needs no join operator, and an empty set gives null.
    result = result == nullptr ? instance : psl_node_new_node(nm, join, result, instance);
    PslNode_ptr next = psl_node_value_list_get_next(values);
    NodeMgr_free_node(nm, values);
    values = next;
  }
  return result;
}

PslNode_ptr psl_node_expand_replicators_recur(VamorEnv* env, PslNode_ptr expr, NodeList_ptr ids) {
  if (expr == nullptr || psl_node_is_leaf(expr)) return expr;
  // The 0 only fills the mode argument, which expand_walk ignores.
  if (psl_node_is_replicated(expr)) return convert_replicated(env, expr, 0, ids, expand_walk);
  // Other nodes are rebuilt with the same kind, so the result is still a PSL formula, now without
  // replicators.
  return psl_node_new_node(node_env_get_node_mgr(env), expr->type, psl_node_expand_replicators_recur(env, expr->left, ids),
                           psl_node_expand_replicators_recur(env, expr->right, ids));
}

PslNode_ptr PslNode_expand_replicators(VamorEnv* env, PslNode_ptr expr) {
  IdList ids;
  return psl_node_expand_replicators_recur(env, expr, ids.list);
}

/* ------------------------------------------------------ conversions */

PslNode_ptr psl_node_pslltl2ltl(VamorEnv* env, PslNode_ptr expr, int mode, NodeList_ptr ids) {
  // The list stays the caller's. This function is also the walk handed to convert_replicated, so
  // an expanded property comes back here with its identifier marked.
  LtlConv conv(env, mode, ids);
  return conv.convert(expr);
}

PslNode_ptr PslNode_pslltl2ltl(VamorEnv* env, PslNode_ptr expr, int mode) {
  // A new list for each top-level call: no identifier is in use when the conversion begins.
  IdList ids;
  return psl_node_pslltl2ltl(env, expr, mode, ids.list);
}

/* The branching subset keeps its CTL operators; every PSL-only operator
   that an OBE formula can hold ("^", "|", "~", "==", bit selections,
   conditionals) becomes its core counterpart, since nothing after this
   conversion knows PSL kinds. */
PslNode_ptr psl_node_pslobe2ctl_with_mode(VamorEnv* env, PslNode_ptr expr, int mode, NodeList_ptr ids) {
  if (expr == nullptr || psl_node_is_leaf(expr)) return expr;
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  const int t = expr->type;
  switch (t) {
    case EU: case AU: case EX: case AX: case EF: case AF: case EG: case AG:
      return psl_node_new_node(nm, t, psl_node_pslobe2ctl_with_mode(env, expr->left, mode, ids),
                               psl_node_pslobe2ctl_with_mode(env, expr->right, mode, ids));
    case PSL_REPLICATED:
      return convert_replicated(env, expr, mode, ids, obe_walk);
    case PSL_CONDITIONAL:
      // The case built from the conditional still has unconverted operands, so it goes through the
      // same walk again.
      return psl_node_pslobe2ctl_with_mode(env, conditional_to_case(env, expr), mode, ids);
    case PSL_SELECT:
      return select_to_bits(env, expr);
    default:
      break;
  }
  // After the special cases only the operators that both walks share are left; a linear operator
  // or a sequence is an error here, so callers test with psl_node_is_obe first.
  if (!is_expression_op(t)) {
    StreamMgr_print_error(streams_of(env), "psl_node_pslobe2ctl: operator type not supported \"%d\"\n", t);
    UTILS_UNREACHABLE(kSource);
  }
  return psl_node_new_node(nm, core_kind(env, PSL_CONV_PSL2CORE, t),
                           psl_node_pslobe2ctl_with_mode(env, expr->left, mode, ids),
                           psl_node_pslobe2ctl_with_mode(env, expr->right, mode, ids));
}

PslNode_ptr psl_node_pslobe2ctl(VamorEnv* env, PslNode_ptr expr, NodeList_ptr ids) {
  return psl_node_pslobe2ctl_with_mode(env, expr, PSL_CONV_PSL2CORE, ids);
}

PslNode_ptr PslNode_pslobe2ctl_with_mode(VamorEnv* env, PslNode_ptr expr, int mode) {
  IdList ids;
  return psl_node_pslobe2ctl_with_mode(env, expr, mode, ids.list);
}

PslNode_ptr PslNode_convert_id(VamorEnv* env, PslNode_ptr id, int mode) {
  if (id == nullptr) return nullptr;
  int t = id->type;
  // In the two token modes the node's kind is a token number, which has to be translated before
  // the switch can recognize it. In other modes the kind is used as it is.
  if (mode == PSL_CONV_TOK2PSL || mode == PSL_CONV_TOK2CORE) t = psl_conv_op(env, mode, t);
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  switch (t) {
    case ATOM: case NUMBER:
      // The children of these two are a text or a number and not nodes, so they are carried over
      // without recursion.
      return psl_node_new_node(nm, t, id->left, id->right);
    case DOT: case ARRAY:
      // Dotted and indexed names are converted on both sides. A dotted name with nothing before
      // the dot has a null left child, which the first test returns unchanged.
      return psl_node_new_node(nm, t, PslNode_convert_id(env, id->left, mode), PslNode_convert_id(env, id->right, mode));
    default:
      StreamMgr_print_error(streams_of(env), "PslNode_convert_id: operator type not supported \"%d\"\n", t);
      ErrorMgr_internal_error(errmgr_of(env), "Invalid op");
  }
}

PslNode_ptr PslNode_convert_psl_to_core(VamorEnv* env, PslNode_ptr expr) {
  IdList ids;
  // Expansion comes first, so the classification and the conversions below see the instances and
  // not the replicators.
  PslNode_ptr e = psl_node_expand_replicators_recur(env, expr, ids.list);
  if (psl_node_is_handled_psl(env, e)) {
    // The LTL conversion has no rule for sequences, so they are rewritten first, and only when the
    // formula is not already free of them.
    if (!psl_node_is_ltl_without_sere(e)) e = psl_node_remove_sere(env, e);
    return PslNode_pslltl2ltl(env, e, PSL_CONV_PSL2CORE);
  }
  // Tried second, so a formula that passes both tests is converted as a linear one.
  if (psl_node_is_obe(e)) {
    IdList obe_ids;
    return psl_node_pslobe2ctl(env, e, obe_ids.list);
  }
  ErrorMgr_error_psl_not_supported(errmgr_of(env));
}
