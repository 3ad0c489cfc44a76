// The Boolean abstraction walkers of the hybrid engine.
#include "addons/qe/hybrid/hybridBA.h"

#include "core/node/node_order.h"

#include <vector>

#include "addons/qe/qe.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Rewrites a formula by walking it and handing its atoms to a callback, in two directions. For the
// abstraction, formula handles the connectives, predicate reduces comparisons to EQUAL and LE
// atoms, and normal_input_term rewrites their operands, with an in_next flag carried down so that
// next ends up on the symbols. For the concretisation, refinement_formula walks the smaller set of
// node types the abstraction leaves and replaces the leaves. Both share a Walk, which pairs source
// and destination managers: atoms are built in the source, connectives in the destination, so the
// callback has to answer with destination nodes.
struct Walk {
  ExprMgr* src_exprs;
  SymbTable* src_st;
  ExprMgr* dst_exprs;
  SymbTable* dst_st;
  NodeMgr_ptr src_nodes;
  NodeMgr_ptr dst_nodes;
  HybridBAAtomFun atom;
  void* data;
  VamorEnv* env;
};

// Rebuilds a term with next pushed down to its variables and defines replaced by their bodies:
// with y defined as x + 1, next(y) becomes next(x) + 1. Terms that differ only in this way end up
// as the same node. A null operand, as a unary operator has, stays null.
node_ptr normal_input_term(Walk& w, node_ptr term, bool in_next) {
  if (term == nullptr) return nullptr;
  switch (node_get_type(term)) {
    case ARRAY: case ATOM: case DOT:
      // Constants do not change over time, so they take no next even when the flag is set.
      if (SymbTable_is_symbol_constant(w.src_st, term)) return term;
      if (SymbTable_is_symbol_var(w.src_st, term)) return in_next ? ExprMgr_next(w.src_exprs, term, w.src_st) : term;
      if (SymbTable_is_symbol_define(w.src_st, term))
        return normal_input_term(w, SymbTable_get_define_body(w.src_st, term), in_next);
      UTILS_UNREACHABLE_IN("hybridBA", "normal_input_term");
    // Numbers must not reach the default case, which would follow car as a node although a NUMBER
    // keeps its value there.
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP:
      return term;
    case NEXT: return normal_input_term(w, car(term), true);
    // The operator itself disappears and the flag is cleared, so variables below it stay without
    // next.
    case SMALLINIT: return normal_input_term(w, car(term), false);
    default: {
      node_ptr l = normal_input_term(w, car(term), in_next);
      node_ptr r = normal_input_term(w, cdr(term), in_next);
      return NodeMgr_find_node(w.src_nodes, node_get_type(term), l, r);
    }
  }
}

node_ptr normal_input_predicate(Walk& w, int op, node_ptr a, node_ptr b, bool in_next) {
  node_ptr l = normal_input_term(w, a, in_next);
  node_ptr r = normal_input_term(w, b, in_next);
  // Operands with creation numbers 7 and 3 are swapped into 3 and 7, and a null operand goes
  // second. LE is not symmetric, so its operands keep their places.
  if (op == EQUAL) {
    // a = b and b = a give one node; the creation number keeps the order
    // independent of addresses
    if (r != nullptr && (l == nullptr || node_get_id(r) < node_get_id(l))) std::swap(l, r);
  } else if (op != LE) {
    UTILS_UNREACHABLE_IN("hybridBA", "normal_input_predicate");
  }
  return NodeMgr_find_node(w.src_nodes, op, l, r);
}

node_ptr atom(Walk& w, node_ptr p) { return w.atom(p, w.data); }

/* x equal to one element of a set: a range a..b is a <= x & x <= b (an
   equality with the range itself would hold for no value). */
node_ptr member(Walk& w, node_ptr x, node_ptr element, bool in_next) {
  // For x and 2..5 the callback gets 2 <= x and x <= 5 as two atoms, so each may be abstracted or
  // left alone independently of the other.
  if (element != nullptr && node_get_type(element) == TWODOTS)
    return ExprMgr_and(w.dst_exprs, atom(w, normal_input_predicate(w, LE, car(element), x, in_next)),
                       atom(w, normal_input_predicate(w, LE, x, cdr(element), in_next)));
  return atom(w, normal_input_predicate(w, EQUAL, x, element, in_next));
}

node_ptr predicate(Walk& w, node_ptr e, bool in_next) {
  switch (node_get_type(e)) {
    case ARRAY: case ATOM: case DOT: case BIT:
      // A Boolean symbol is an atom as it stands, so the flag carried down is turned back into an
      // explicit next here.
      return atom(w, in_next ? ExprMgr_next(w.src_exprs, e, w.src_st) : e);
    case EQDEF: case EQUAL: case SETIN: {
      // Membership is spelled out element by element: x in {1, 3..5} becomes x = 1 | (3 <= x & x
      // <= 5). Starting from false keeps the disjunction exact.
      if (cdr(e) != nullptr && node_get_type(cdr(e)) == UNION) {
        node_ptr result = ExprMgr_false(w.dst_exprs);
        for (node_ptr u : node_chain_leaves(cdr(e), UNION))
          result = ExprMgr_or(w.dst_exprs, result, member(w, car(e), u, in_next));
        return result;
      }
      return member(w, car(e), cdr(e), in_next);
    }
    case FALSE: return ExprMgr_false(w.dst_exprs);
    case TRUE: return ExprMgr_true(w.dst_exprs);
    case NOTEQUAL: return ExprMgr_not(w.dst_exprs, atom(w, normal_input_predicate(w, EQUAL, car(e), cdr(e), in_next)));
    // The other order comparisons are expressed through LE by swapping or negating: x < 3 gives
    // !(3 <= x) and x >= 3 gives 3 <= x. Both then rest on one atom, and complementary conditions
    // share one abstraction variable.
    case LT: return ExprMgr_not(w.dst_exprs, atom(w, normal_input_predicate(w, LE, cdr(e), car(e), in_next)));
    case GT: return ExprMgr_not(w.dst_exprs, atom(w, normal_input_predicate(w, LE, car(e), cdr(e), in_next)));
    case LE: return atom(w, normal_input_predicate(w, LE, car(e), cdr(e), in_next));
    case GE: return atom(w, normal_input_predicate(w, LE, cdr(e), car(e), in_next));
    case CAST_BOOL:
      // The cast holds exactly when its operand equals 1, so it is turned into an EQUAL atom.
      return atom(w, normal_input_predicate(w, EQUAL, car(e), NodeMgr_find_node(w.src_nodes, NUMBER, NODE_FROM_INT(1), nullptr),
                                            in_next));
    default: UTILS_UNREACHABLE_IN("hybridBA", "boolean_abstraction_predicate");
  }
}

node_ptr formula(Walk& w, node_ptr e, bool in_next) {
  switch (node_get_type(e)) {
    case ARRAY: case FALSE: case TRUE: case ATOM: case LT: case GT: case LE: case GE: case SETIN: case DOT: case BIT:
    case CAST_BOOL:
      return predicate(w, e, in_next);
    case EQDEF: case EQUAL: case NOTEQUAL: {
      // Equality of Boolean expressions is a connective: (x < y) = b becomes an iff whose sides
      // are walked, so the atom x < y is still found. The left side alone decides which way is
      // taken.
      if (!qe_is_boolean_expr(w.env, car(e))) return predicate(w, e, in_next);
      node_ptr iff = ExprMgr_iff(w.dst_exprs, formula(w, car(e), in_next), formula(w, cdr(e), in_next));
      return node_get_type(e) == NOTEQUAL ? ExprMgr_not(w.dst_exprs, iff) : iff;
    }
    case CASE: {
      // car holds the pair of condition and value, cdr the rest of the chain. That rest is a
      // further formula or a FAILURE, which is no formula and must not be walked.
      node_ptr rest = cdr(e);
      node_ptr r = node_get_type(rest) == FAILURE ? rest : formula(w, rest, in_next);
      return ExprMgr_ite(w.dst_exprs, formula(w, car(car(e)), in_next), formula(w, cdr(car(e)), in_next), r, w.dst_st);
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: {
      // The left operand is walked in a statement of its own because C++ leaves the order of call
      // arguments open. The callback thus meets the atoms of the left side first, which matters to
      // one that numbers them as they come.
      node_ptr l = formula(w, car(e), in_next);
      return NodeMgr_find_node(w.dst_nodes, node_get_type(e), l, formula(w, cdr(e), in_next));
    }
    case NOT: return ExprMgr_not(w.dst_exprs, formula(w, car(e), in_next));
    // The node is dropped and only the flag goes on: next(a & b) becomes next(a) & next(b).
    case NEXT: return formula(w, car(e), true);
    case SMALLINIT: return formula(w, car(e), false);
    default: UTILS_UNREACHABLE_IN("hybridBA", "boolean_abstraction_formula");
  }
}

/* A FAILURE rest of a case chain, made again in the destination. */
node_ptr copied_failure(Walk& w, node_ptr failure) {
  // With a single node manager the node already belongs to the destination.
  if (w.src_nodes == w.dst_nodes) return failure;
  return NodeMgr_find_node(w.dst_nodes, FAILURE, car(failure), cdr(failure));
}

node_ptr refinement_formula(Walk& w, node_ptr e) {
  switch (node_get_type(e)) {
    // LT, GT, GE and NOTEQUAL have no case here, because predicate has turned them into LE and
    // EQUAL, negated where needed. The formula must therefore come from the abstraction. A
    // comparison the callback left in place arrives as one leaf.
    case ARRAY: case ATOM: case EQUAL: case LE: case SETIN: case DOT: case BIT: return w.atom(e, w.data);
    case FALSE: return ExprMgr_false(w.dst_exprs);
    case TRUE: return ExprMgr_true(w.dst_exprs);
    case CASE: case IFTHENELSE: {
      node_ptr rest = cdr(e);
      node_ptr r = node_get_type(rest) == FAILURE ? copied_failure(w, rest) : refinement_formula(w, rest);
      return ExprMgr_ite(w.dst_exprs, refinement_formula(w, car(car(e))), refinement_formula(w, cdr(car(e))), r,
                         w.dst_st);
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: {
      // Left before right, as in formula, so that the callback's order of calls is fixed.
      node_ptr l = refinement_formula(w, car(e));
      return NodeMgr_find_node(w.dst_nodes, node_get_type(e), l, refinement_formula(w, cdr(e)));
    }
    case NOT: return ExprMgr_not(w.dst_exprs, refinement_formula(w, car(e)));
    // The callback gets the symbol without its next, which is put back around the answer in the
    // destination.
    case NEXT: return ExprMgr_next(w.dst_exprs, w.atom(car(e), w.data), w.dst_st);
    default: UTILS_UNREACHABLE_IN("hybridBA", "refinement_formula");
  }
}

}  // namespace

node_ptr HybridBA_abstract_formula(node_ptr f, ExprMgr* src_exprs, SymbTable* src_st, ExprMgr* dst_exprs,
                                   SymbTable* dst_st, HybridBAAtomFun atom_fun, void* data) {
  VamorEnv* env = SymbTable_get_environment(src_st);
  // Each side's node manager comes from the environment of its symbol table, so giving the same
  // table twice, as Qe_Hybrid_project does, makes both the same manager.
  Walk w{src_exprs, src_st, dst_exprs, dst_st, NodeMgr_get(env), NodeMgr_get(SymbTable_get_environment(dst_st)),
         atom_fun, data, env};
  return formula(w, f, false);
}

node_ptr HybridBA_concretize_formula(node_ptr f, ExprMgr* src_exprs, SymbTable* src_st, ExprMgr* dst_exprs,
                                     SymbTable* dst_st, HybridBAAtomFun leaf, void* data) {
  VamorEnv* env = SymbTable_get_environment(src_st);
  // Here the source is the side that holds the abstraction, and the leaves go to the callback as
  // they are, without the rewriting of operands.
  Walk w{src_exprs, src_st, dst_exprs, dst_st, NodeMgr_get(env), NodeMgr_get(SymbTable_get_environment(dst_st)),
         leaf, data, env};
  return refinement_formula(w, f);
}
