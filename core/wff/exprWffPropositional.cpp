// The propositional test of formulas: the logic kind of the environment's
// recognizer, and the type the symbol table's type checker gives.
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/exprWff.h"

// Combines the logic kind with the type. A type already memoised is tested first because it is
// cheap; otherwise the type is asked for last, once the recognizer has ruled out temporal
// operators.
bool Wff_is_propositional(SymbTable* st, node_ptr expr, node_ptr context, bool next_allowed) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  const bool memoised = type_checker_has_memoized_type(tc, expr, context);
  if (memoised && !SymbType_is_boolean(TypeChecker_get_expression_type(tc, expr, context))) return false;
  MasterLogicRecognizer_ptr recognizer = static_cast<MasterLogicRecognizer_ptr>(
      VamorEnv_get_value(SymbTable_get_environment(st), ENV_MASTER_LOGIC_RECOGNIZER));
  switch (MasterLogicRecognizer_recognize(recognizer, expr, context)) {
    case 1:
      break;
    case 2:
      if (!next_allowed) return false;
      break;
    case 3:
    case 4:
      return false;
    default:
      // LOGIC_UNKNOWN lands here, so the environment's recognizer must have a walker for every
      // node it is given.
      UTILS_UNREACHABLE_IN("core/wff/exprWff", "Wff_is_propositional");
  }
  // A memoised type was already found to be Boolean above, so it is not asked for again.
  return memoised || SymbType_is_boolean(TypeChecker_get_expression_type(tc, expr, context));
}
