// Formula constructors, negation normal form and temporal depth.
#include "core/wff/exprWff.h"

#include <algorithm>

#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/VamorEnv.h"

namespace {

// Builds formulas, brings them into negation normal form and measures their temporal nesting. The
// constructors go through mk, which returns the one node for a given type and operands; constants
// can thus be tested by pointer and formulas can serve as memo keys. Wff_to_nnf passes the
// environment's memo to w2w_wff_mk_nnf, which pushes a polarity flag down the formula and calls
// expand_case where it meets a case. Wff_get_depth rejects implications, so normalise a formula
// before asking for its depth.
node_ptr mk(NodeMgr_ptr nodes, int type, node_ptr a, node_ptr b = nullptr) {
  return NodeMgr_find_node(nodes, type, a, b);
}

ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

/* The case as an and/or formula; failures at the end of a case become TRUE
   after their warning. */
node_ptr expand_case(VamorEnv* env, NodeMgr_ptr nodes, node_ptr f) {
  if (node_get_type(f) == FAILURE) {
    ErrorMgr* errmgr = errmgr_of(env);
    switch (ErrorMgr_failure_get_kind(errmgr, f)) {
      case FAILURE_CASE_NOT_EXHAUSTIVE: ErrorMgr_warning_case_not_exhaustive(errmgr, f); break;
      case FAILURE_DIV_BY_ZERO: ErrorMgr_warning_division_by_zero(errmgr, f); break;
      case FAILURE_ARRAY_OUT_OF_BOUNDS: ErrorMgr_warning_array_out_of_bounds(errmgr, f); break;
      default: ErrorMgr_error_failure_node(errmgr, f);
    }
    return Wff_make_truth(nodes);
  }
  // The recursion ends at the first node that is not a case, such as the else part of an
  // IFTHENELSE.
  if (node_get_type(f) != CASE && node_get_type(f) != IFTHENELSE) return f;
  // A case is a chain: the first operand pairs condition and value, the second holds the remaining
  // branches.
  node_ptr c = car(car(f)), t = cdr(car(f)), rest = cdr(f);
  // Branches after a TRUE condition are dropped unvisited, so a failure among them gives no
  // warning.
  if (c == Wff_make_truth(nodes)) return t;
  if (c == Wff_make_falsity(nodes)) return expand_case(env, nodes, rest);
  // With branches a: b and c: d and a final e, this gives (a & b) | (!a & ((c & d) | (!c & e))).
  // Only the chain is expanded; a case inside a condition or value stays as it is.
  return Wff_make_or(nodes, Wff_make_and(nodes, c, t),
                     Wff_make_and(nodes, Wff_make_not(nodes, c), expand_case(env, nodes, rest)));
}



}  // namespace

node_ptr Wff_make_truth(NodeMgr_ptr nodes) { return mk(nodes, TRUE, nullptr); }
node_ptr Wff_make_falsity(NodeMgr_ptr nodes) { return mk(nodes, FALSE, nullptr); }
// A double negation is not removed here; the normal form does that.
node_ptr Wff_make_not(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, NOT, a); }

node_ptr Wff_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  const node_ptr t = Wff_make_truth(nodes), f = Wff_make_falsity(nodes);
  // Only constants are simplified: p & TRUE gives p, while p & p still builds an AND node.
  if (b == f) return b;
  if (a == f) return a;
  if (a == t) return b;
  if (b == t) return a;
  return mk(nodes, AND, a, b);
}

node_ptr Wff_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  const node_ptr t = Wff_make_truth(nodes), f = Wff_make_falsity(nodes);
  if (b == t) return b;
  if (a == t) return a;
  if (a == f) return b;
  if (b == f) return a;
  return mk(nodes, OR, a, b);
}

node_ptr Wff_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, IMPLIES, a, b); }
node_ptr Wff_make_iff(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, IFF, a, b); }
node_ptr Wff_make_next(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, NEXT, a); }
// X is the temporal operator and a different node type from NEXT; the logic recognizer classes X
// as LTL and NEXT as LOGIC_NEXT.
node_ptr Wff_make_opnext(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, X, a); }
node_ptr Wff_make_opprec(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, Y, a); }
// Z is the dual of Y: at the first step, which has no predecessor, Y is false and Z is true.
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, Z, a); }
node_ptr Wff_make_globally(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, G, a); }
node_ptr Wff_make_eventually(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, F, a); }
node_ptr Wff_make_historically(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, H, a); }
node_ptr Wff_make_once(NodeMgr_ptr nodes, node_ptr a) { return mk(nodes, O, a); }
node_ptr Wff_make_until(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, U, a, b); }
node_ptr Wff_make_since(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, S, a, b); }
node_ptr Wff_make_releases(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, V, a, b); }
node_ptr Wff_make_triggered(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return mk(nodes, T, a, b); }

node_ptr Wff_make_opnext_times(NodeMgr_ptr nodes, node_ptr a, int times) {
  // With times 2 this gives X X a; zero or a negative count returns the formula unchanged.
  for (int i = 0; i < times; ++i) a = Wff_make_opnext(nodes, a);
  return a;
}

node_ptr w2w_wff_expand_case(VamorEnv* env, node_ptr formula) {
  return expand_case(env, NodeMgr_get(env), formula);
}

node_ptr w2w_wff_mk_nnf(hash_ptr memo, NodeMgr_ptr nodes, node_ptr f, int p) {
  // The polarity is part of the key because one formula has two results. It must be exactly 0 or
  // 1, or equal requests would get different keys.
  node_ptr key = mk(nodes, CONS, f, NODE_FROM_INT(p));
  if (node_ptr hit = static_cast<node_ptr>(find_assoc(memo, key))) return hit;
  auto nnf = [&](node_ptr x, int q) { return w2w_wff_mk_nnf(memo, nodes, x, q); };
  auto and_ = [&](node_ptr a, node_ptr b) { return Wff_make_and(nodes, a, b); };
  auto or_ = [&](node_ptr a, node_ptr b) { return Wff_make_or(nodes, a, b); };
  VamorEnv* env = nodes->env();
  ErrorMgr* errmgr = errmgr_of(env);
  node_ptr a = car(f), b = cdr(f), r = nullptr;
  const int n = !p;  // the opposite polarity
  switch (node_get_type(f)) {
    // Comparisons and names are atoms here: their operands are not visited, and polarity 0 only
    // puts a NOT in front.
    case ARRAY: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case DOT:
    case BIT:
      r = p ? f : Wff_make_not(nodes, f);
      break;
    case TRUE: r = p ? f : Wff_make_falsity(nodes); break;
    case FALSE: r = p ? f : Wff_make_truth(nodes); break;
    // The negation disappears into the polarity: !(a & b) asks for a & b at polarity 0, which
    // yields !a | !b.
    case NOT: r = nnf(a, n); break;
    case AND: r = p ? and_(nnf(a, 1), nnf(b, 1)) : or_(nnf(a, 0), nnf(b, 0)); break;
    case OR: r = p ? or_(nnf(a, 1), nnf(b, 1)) : and_(nnf(a, 0), nnf(b, 0)); break;
    case IMPLIES: r = p ? or_(nnf(a, 0), nnf(b, 1)) : and_(nnf(a, 1), nnf(b, 0)); break;
    case IFF: case XNOR: case XOR: {
      // XOR is a negated IFF, so it takes the opposite branch. Each operand is needed at both
      // polarities; without the memo, nested equivalences would be recomputed exponentially often.
      const bool positive = (node_get_type(f) == XOR) ? !p : p;
      r = positive ? and_(or_(nnf(a, 0), nnf(b, 1)), or_(nnf(a, 1), nnf(b, 0)))
                   : or_(and_(nnf(a, 1), nnf(b, 0)), and_(nnf(a, 0), nnf(b, 1)));
      break;
    }
    // Failure warnings are issued during this expansion, so a memo hit does not repeat them.
    case CASE: case IFTHENELSE: r = nnf(expand_case(env, nodes, f), p); break;
    // X is its own dual, !X a = X !a, so only the operand changes; NEXT is treated alike.
    case X: r = mk(nodes, X, nnf(a, p)); break;
    case NEXT: r = mk(nodes, NEXT, nnf(a, p)); break;
    // From here on a negative polarity swaps each operator with its dual: !G a becomes F !a, and
    // !(a U b) becomes !a V !b.
    case G: r = mk(nodes, p ? G : F, nnf(a, p)); break;
    case F: r = mk(nodes, p ? F : G, nnf(a, p)); break;
    case Y: r = mk(nodes, p ? Y : Z, nnf(a, p)); break;
    case Z: r = mk(nodes, p ? Z : Y, nnf(a, p)); break;
    case H: r = mk(nodes, p ? H : O, nnf(a, p)); break;
    case O: r = mk(nodes, p ? O : H, nnf(a, p)); break;
    case U: r = mk(nodes, p ? U : V, nnf(a, p), nnf(b, p)); break;
    case V: r = mk(nodes, p ? V : U, nnf(a, p), nnf(b, p)); break;
    case S: r = mk(nodes, p ? S : T, nnf(a, p), nnf(b, p)); break;
    case T: r = mk(nodes, p ? T : S, nnf(a, p), nnf(b, p)); break;
    // A bare ATOM is an error; names have to arrive as DOT, ARRAY or BIT nodes.
    case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP:
      ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected leaf %d\n", node_get_type(f));
    case MOD:
      ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected mod operator\n");
    default:
      ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected TOKEN %d\n", node_get_type(f));
  }
  insert_assoc(memo, key, r);
  return r;
}

node_ptr Wff_to_nnf(VamorEnv* env, node_ptr formula) {

  return w2w_wff_mk_nnf(VamorEnv_get_owned_hash(env, "ewnh"), NodeMgr_get(env), formula, 1);
}

void Wff_nnf_memo_clear(VamorEnv* env) {
  // The hash may not exist yet if no formula has been normalised, hence the test.
  if (VamorEnv_has_value(env, "ewnh")) clear_assoc(static_cast<hash_ptr>(VamorEnv_get_value(env, "ewnh")));
}

// Counts the temporal operators on the deepest path. For G (p & X q), q has depth 0, X q 1, the
// conjunction max(0, 1) = 1 and the whole formula 2.
int Wff_get_depth(VamorEnv* env, node_ptr f) {
  ErrorMgr* errmgr = errmgr_of(env);
  auto d = [&](node_ptr x) { return Wff_get_depth(env, x); };
  switch (node_get_type(f)) {
    case ARRAY: case FALSE: case TRUE: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
    case SETIN: case DOT: case BIT: case CAST_BOOL:
      return 0;
    case NOT: return d(car(f));
    case AND: case OR: case IFF: return std::max(d(car(f)), d(cdr(f)));
    case S: case U: case T: case V: return 1 + std::max(d(car(f)), d(cdr(f)));
    case X: case G: case F: case Y: case Z: case H: case O: return 1 + d(car(f));
    case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP:
      ErrorMgr_internal_error(errmgr, "Unexpected leaf, node type %d\n", node_get_type(f));
    case IMPLIES: ErrorMgr_internal_error(errmgr, "implies should have been nnf-ef away!\n");
    case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case ABF: case EBG: case ABG:
      ErrorMgr_internal_error(errmgr, "Unexpected CTL operator, node type %d\n", node_get_type(f));
    // NEXT has no case above and ends here as well.
    default: ErrorMgr_internal_error(errmgr, "Unexpected node, node type %d\n", node_get_type(f));
  }
}
