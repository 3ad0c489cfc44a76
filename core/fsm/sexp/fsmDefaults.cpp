// Defaults for programs that do not link the booleanisation or the
// predicate normaliser; the compile package defines the real functions,
// which take precedence.
#include "core/fsm/sexp/fsmBool.h"
#include "core/fsm/sexp/fsmInt.h"

__attribute__((weak)) node_ptr Compile_expr2bexpr_in_layer(BoolEncClient*, SymbLayer*, node_ptr) {
  Utils_reached_invalid_code(fsm_int::kFsmSource, __LINE__, "Compile_expr2bexpr_in_layer");
}

__attribute__((weak)) node_ptr fsm_int::fsm_normalise_predicates(void*, node_ptr expr) { return expr; }
