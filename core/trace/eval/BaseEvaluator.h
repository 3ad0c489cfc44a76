/* The evaluator of expressions over the values of one trace step: defines
   are computed from the values a step gives its variables. */
#ifndef CORE_TRACE_EVAL_BASE_EVALUATOR_H
#define CORE_TRACE_EVAL_BASE_EVALUATOR_H

#include <unordered_map>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class BaseEvaluator : public Object {
 public:
  BaseEvaluator() = default;
  /* The value of one operator node whose operands are values already. */
  virtual node_ptr eval(node_ptr expr);

  SymbTable_ptr st = nullptr;
  hash_ptr values = nullptr;  // variable or NEXT(variable) -> value; not owned
  std::unordered_map<node_ptr, node_ptr> cache;
};
typedef BaseEvaluator* BaseEvaluator_ptr;

BaseEvaluator_ptr BaseEvaluator_create();
void BaseEvaluator_destroy(BaseEvaluator_ptr self);
void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values);
/* The value, or a FAILURE node saying why there is none. */
node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr);
node_ptr BaseEvaluator_eval(BaseEvaluator_ptr self, node_ptr expr);

#endif
