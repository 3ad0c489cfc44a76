/*
 * Evaluates through BaseEvaluator and passes the result to the encoder's normalisation only when
 * its top node is not one of the listed kinds.
 */
#include "addons/drevlin/exec/SMTEvaluator.h"

#include "core/node/node_types.h"

SMTEvaluator_ptr SMTEvaluator_create(DrevEnc_ptr enc) { return new SMTEvaluator(enc); }

void SMTEvaluator_destroy(SMTEvaluator_ptr self) { delete self; }

node_ptr SMTEvaluator::eval(node_ptr expr) {
  node_ptr value = BaseEvaluator::eval(expr);
  // A null result has no node type to switch on.
  if (value == nullptr) return value;
  switch (node_get_type(value)) {
    case FALSE: case TRUE: case ATOM: case NUMBER: case UNION: case UMINUS: case DOT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      return value;
    default:
      /* e.g. a rational sum the expression manager does not fold */
      return DrevEnc_normalize_expr(enc, value);
  }
}
