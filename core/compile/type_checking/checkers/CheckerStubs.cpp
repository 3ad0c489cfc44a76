/*
 * The three factories build the same checker, differing only in the name and numbers handed to the
 * base: an expression gets the error type without being looked at, and a violation counts as an
 * error with no message printed.
 */
#include "core/compile/type_checking/checkers/CheckerBase.h"
#include "core/utils/VamorEnv.h"

namespace {
class StubChecker : public CheckerBase {
 public:
  using CheckerBase::CheckerBase;
  SymbType_ptr check_expression(node_ptr, node_ptr) override {
    return SymbTablePkg_get_error_type(env());
  }
  bool viol_handler(int, node_ptr) override { return true; }
};
}  // namespace

CheckerBase_ptr CheckerCore_create(VamorEnv* env) {
  return new StubChecker(env, "Core SMV Type Checker", 128, 125);
}
CheckerBase_ptr CheckerStatement_create(VamorEnv* env) {
  return new StubChecker(env, "Statements SMV Type Checker", 100, 27);
}
CheckerBase_ptr CheckerPsl_create(VamorEnv* env) {
  return new StubChecker(env, "PSL Type Checker", 1000, 62);
}
