// Classification of PSL formulas: propositional, branching (OBE) and
// LTL-like without sequences.
#include "core/parser/psl/pslNode.h"

namespace {

/* Leaves shared by the tests: no temporal operator can hide below them. */
bool is_plain_leaf(PslNode_ptr e) {
  // An absent child counts as a leaf, so the tests can descend into unary nodes without checking
  // for null.
  if (e == nullptr) return true;
  const int t = e->type;
  switch (t) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case PSL_EQUAL_EQUAL:
      return true;
    default:
      // Relies on the order of the node kinds: everything from EQUAL to DIVIDE is accepted as a
      // whole, without a look at its operands. A kind added inside that range would be accepted
      // too.
      return t >= EQUAL && t <= DIVIDE;
  }
}

/* Condition, value and rest of a CASE branch or a conditional. */
template <typename Test>
bool ite_parts(PslNode_ptr e, Test test) {
  // The left child holds the condition and value pair and is read without a null test, so it has
  // to be present. The right child is the rest and may be null if the test allows it.
  return test(e->left->left) && test(e->left->right) && test(e->right);
}

}  // namespace

bool psl_node_is_propositional_aux(PslNode_ptr e, bool next_allowed) {
  if (e == nullptr) return true;
  const int t = e->type;
  if (is_plain_leaf(e) || (t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP)) return true;
  // Permission for 'next' is not passed down, so it holds for the root only: with next_allowed
  // set, "next(p)" is accepted but "!next(p)" is not.
  auto rec = [](PslNode_ptr x) { return psl_node_is_propositional_aux(x, false); };
  switch (t) {
    case CONTEXT: case PSL_REPLICATED:
      // Only the right side is a formula; the left one holds the context or the replicator.
      return rec(e->right);
    case CASE: case PSL_CONDITIONAL:
      return ite_parts(e, rec);
    case IMPLIES: case IFF: case OR: case XOR: case AND: case PSL_OR_WORD: case PSL_XOR_CARET:
      return rec(e->left) && rec(e->right);
    case NOT: case PSL_NOT_TILDE:
      return rec(e->left);
    case NEXT:
      return next_allowed;
    default:
      return false;
  }
}

bool psl_node_is_propositional(PslNode_ptr e) { return psl_node_is_propositional_aux(e, false); }
bool psl_node_is_propositional_next_ok(PslNode_ptr e) { return psl_node_is_propositional_aux(e, true); }

bool psl_node_is_sere_propositional(PslNode_ptr e) {
  if (!psl_node_is_sere_braced(e)) return false;
  // Peels one pair of braces per round and tests what is inside. "{{p}}" succeeds in the second
  // round, when p itself is reached; a sequence inside the braces is neither propositional nor
  // braced, so the loop ends with false.
  while (psl_node_is_sere_braced(e)) {
    e = e->left;
    if (psl_node_is_propositional(e)) return true;
  }
  return false;
}

bool psl_node_has_next(PslNode_ptr e) {
  if (e == nullptr) return false;
  switch (e->type) {
    case NEXT:
      return true;
    case CONTEXT: case PSL_REPLICATED:
      return psl_node_has_next(e->right);
    case CASE: case PSL_CONDITIONAL:
      return psl_node_has_next(e->left->left) || psl_node_has_next(e->left->right) || psl_node_has_next(e->right);
    case IMPLIES: case IFF: case OR: case XOR: case AND: case PSL_OR_WORD: case PSL_XOR_CARET:
    // Comparisons are searched as well, although is_plain_leaf treats them as closed: the 'next'
    // in "x = next(y)" is found here.
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
    case UNION: case SETIN: case MOD: case TIMES: case DIVIDE: case PSL_EQUAL_EQUAL:
      return psl_node_has_next(e->left) || psl_node_has_next(e->right);
    case NOT: case PSL_NOT_TILDE: case PLUS: case MINUS:
      return psl_node_has_next(e->left);
    default:
      return false;
  }
}

bool psl_node_is_obe(PslNode_ptr e) {
  if (is_plain_leaf(e)) return true;
  switch (e->type) {
    case CONTEXT: case PSL_REPLICATED:
      return psl_node_is_obe(e->right);
    case EU: case AU: case IMPLIES: case IFF: case OR: case XOR: case AND: case PSL_OR_WORD: case PSL_XOR_CARET:
      return psl_node_is_obe(e->left) && psl_node_is_obe(e->right);
    case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case PSL_NOT_TILDE:
      return psl_node_is_obe(e->left);
    case CASE: case PSL_CONDITIONAL:
      return ite_parts(e, psl_node_is_obe);
    // Linear operators such as X, G or U end here, which keeps the branching subset apart from the
    // linear one.
    default:
      return false;
  }
}

bool psl_node_is_ltl_without_sere(PslNode_ptr e) {
  if (is_plain_leaf(e)) return true;
  const int t = e->type;
  auto rec = psl_node_is_ltl_without_sere;
  if (t == X || (t >= PSL_NEXT_EVENT_A_S && t <= PSL_NEXT) || t == PSL_X_S || t == PSL_X) {
    // The operator's property is on the left. The right side, if present, is a pair with the count
    // on its left and a further operand on its right, and either of these may be absent.
    if (!rec(e->left)) return false;
    if (e->right == nullptr) return true;
    if (e->right->right != nullptr && !rec(e->right->right)) return false;
    PslNode_ptr count = e->right->left;
    // A range is recognized by its own test; a count that is not a range has to pass as a formula
    // of this subset.
    return count == nullptr || psl_node_is_range(count) || rec(count);
  }
  switch (t) {
    case EU: case AU: case EX: case AX: case EF: case AF: case EG: case AG:
      return false;
    case CONTEXT: case PSL_REPLICATED:
      return rec(e->right);
    case CASE: case PSL_CONDITIONAL:
      return ite_parts(e, rec);
    case IMPLIES: case IFF: case OR: case XOR: case AND: case U: case PSL_W: case PSL_OR_WORD:
    case PSL_XOR_CARET:
      return rec(e->left) && rec(e->right);
    case NOT: case G: case F: case PSL_ALWAYS: case PSL_NEVER: case PSL_EVENTUALLY_S: case PSL_NOT_TILDE:
      return rec(e->left);
    default:
      // The kind is tested before the operands are visited, so kinds outside this range of binary
      // operators, sequences among them, are refused at once.
      return t >= PSL_BEFORE_S && t <= PSL_UNTIL_INCL && rec(e->left) && rec(e->right);
  }
}
