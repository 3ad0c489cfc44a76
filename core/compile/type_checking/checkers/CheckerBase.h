// The base of every checker of the type checker: a walker over a range of
// node kinds that computes the type of an expression (`check_expression`)
// and decides and prints its violations (`viol_handler`).
#pragma once

#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodeWalker.h"

class CheckerBase : public NodeWalker {
 public:
  CheckerBase(VamorEnv* env, const char* name, int first, int count);
  ~CheckerBase() override;

  /* The type of the expression (shared), memoised by the checker. */
  virtual SymbType_ptr check_expression(node_ptr expression, node_ptr context);
  /* Reports the violation; true means error. */
  virtual bool viol_handler(int violation, node_ptr expression);

  TypeChecker_ptr type_checker() const;
  SymbTable_ptr symb_table() const;
  /* The type of an operand: this checker when it handles it, else the
     master. */
  SymbType_ptr operand_type(node_ptr expression, node_ptr context);
};

CheckerBase_ptr CheckerBase_create(VamorEnv* env, const char* name, int first, int count);
SymbType_ptr CheckerBase_check_expression(CheckerBase_ptr self, node_ptr expression,
                                          node_ptr context);
bool CheckerBase_viol_handler(CheckerBase_ptr self, int violation, node_ptr expression);
void check_base_print_type(CheckerBase_ptr self, FILE* out, node_ptr expression, node_ptr context);

/* The checkers of the model language. */
CheckerBase_ptr CheckerCore_create(VamorEnv* env);
CheckerBase_ptr CheckerStatement_create(VamorEnv* env);
CheckerBase_ptr CheckerPsl_create(VamorEnv* env);
