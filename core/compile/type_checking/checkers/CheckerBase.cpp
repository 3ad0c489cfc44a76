// The checker base: the walker part, the two operations every checker
// supplies, and the operand dispatch the checkers share.
#include "core/compile/type_checking/checkers/CheckerBase.h"

#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

// Gives the checkers their common services: the link to the master type checker, its symbol table,
// and the typing of operands. The virtual check_expression and viol_handler here end in an
// internal error, so a concrete checker must override both; the free functions forward to them.
// operand_type is where recursion picks between this checker and the master. Whatever needs the
// master works only once the checker is attached to a TypeChecker.
static ErrorMgr* errmgr_of(CheckerBase* self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(self->env(), ENV_ERROR_MANAGER));
}

CheckerBase::CheckerBase(VamorEnv* env, const char* name, int first, int count)
    : NodeWalker(env, name, first, static_cast<uint64_t>(count), false) {}

CheckerBase::~CheckerBase() = default;

// There is no return statement, so the body relies on ErrorMgr_internal_error not coming back.
SymbType_ptr CheckerBase::check_expression(node_ptr, node_ptr) {
  ErrorMgr_internal_error(errmgr_of(this),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

bool CheckerBase::viol_handler(int, node_ptr) {
  ErrorMgr_internal_error(errmgr_of(this),
                          "CheckerBase: Pure virtual method viol_handler not implemented\n");
}

// The cast is unchecked: the master has to be a TypeChecker, not some other walker.
TypeChecker_ptr CheckerBase::type_checker() const { return static_cast<TypeChecker_ptr>(master()); }

SymbTable_ptr CheckerBase::symb_table() const { return type_checker()->symb_table; }

SymbType_ptr CheckerBase::operand_type(node_ptr expression, node_ptr context) {
  // A null operand skips can_handle and goes to the master; an operand in range avoids the
  // dispatch and reaches the overriding method directly.
  if (expression != nullptr && can_handle(expression)) return check_expression(expression, context);
  return type_checker_check_expression(type_checker(), expression, context);
}

CheckerBase_ptr CheckerBase_create(VamorEnv* env, const char* name, int first, int count) {
  return new CheckerBase(env, name, first, count);
}

SymbType_ptr CheckerBase_check_expression(CheckerBase_ptr self, node_ptr expression,
                                          node_ptr context) {
  return self->check_expression(expression, context);
}

bool CheckerBase_viol_handler(CheckerBase_ptr self, int violation, node_ptr expression) {
  return self->viol_handler(violation, expression);
}

void check_base_print_type(CheckerBase_ptr self, FILE* out, node_ptr expression, node_ptr context) {
  SymbType_ptr t = TypeChecker_get_expression_type(self->type_checker(), expression, context);
  if (t == nullptr)
    ErrorMgr_internal_error(errmgr_of(self),
                            "check_base_print_type: the type checker was not able \n"
                            "to retrieve the given expression type");
  SymbType_print(t, static_cast<MasterPrinter*>(VamorEnv_get_value(self->env(), ENV_WFF_PRINTER)), out);
}
