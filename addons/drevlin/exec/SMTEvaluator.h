// The SMT evaluator of the trace manager: the value of a define on a trace
// step, simplified through the solver's canonical form when the framework's
// own simplification leaves more than a constant.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/trace/eval/BaseEvaluator.h"

class SMTEvaluator : public BaseEvaluator {
 public:
  explicit SMTEvaluator(DrevEnc_ptr enc) : enc(enc) {}
  node_ptr eval(node_ptr expr) override;

  DrevEnc_ptr enc;  // not owned
};
typedef SMTEvaluator* SMTEvaluator_ptr;

SMTEvaluator_ptr SMTEvaluator_create(DrevEnc_ptr enc);
void SMTEvaluator_destroy(SMTEvaluator_ptr self);
