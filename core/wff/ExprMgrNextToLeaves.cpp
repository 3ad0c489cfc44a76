// Moving `next` down to the state variables of a flattened expression whose
// DEFINEs are expanded: next(a & b) becomes next(a) & next(b).
#include <cstdlib>
#include <string>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Rewrites an expression so that next is applied to its state variables. A recursive helper walks
// the tree with a flag that tells whether it is below a next; the NEXT node itself is dropped and
// the flag carries its meaning down to the variables. Inner nodes are rebuilt through
// ExprMgr_resolve, so the result is simplified as it is made. The symbol table decides what each
// name is, and a name that is no constant or variable is an internal error.
const char* const SOURCE = "core/wff/ExprMgr";

node_ptr move_next_to_leaves_recur(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e, bool inside_next) {
  if (e == nullptr) return nullptr;
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  switch (node_get_type(e)) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return e;
    case NEXT:
      // The node vanishes here and only the flag goes on: for next(a & b), both a and b are
      // visited with the flag true.
      return move_next_to_leaves_recur(self, st, car(e), true);
    case ARRAY:
    case ATOM:
    case DOT: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, nullptr);
      switch (SymbTable_get_symbol_category(st, ResolvedSymbol_get_resolved_name(&rs))) {
        // Neither kind changes between steps, so a next around it is simply dropped.
        case SYMBOL_CONSTANT:
        case SYMBOL_FROZEN_VAR:
          return e;
        case SYMBOL_STATE_VAR:
          return inside_next ? ExprMgr_next(self, e, st) : e;
        case SYMBOL_INPUT_VAR:
          if (inside_next)
            ErrorMgr_internal_error(errmgr, "%s:%d:%s: Invalid next arounf an input", SOURCE, __LINE__,
                                    "move_next_to_leaves_recur");
          return e;
        default: {
          MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
          // The text is copied and freed first, because the error call does not come back.
          char* text = MasterPrinter_sprint_node(printer, e);
          const std::string printed = text != nullptr ? text : "";
          free(text);
          ErrorMgr_internal_error(errmgr, "%s:%d:%s: Expression not flattened and/or define not inlined.\n \"%s\"\n",
                                  SOURCE, __LINE__, "move_next_to_leaves_recur", printed.c_str());
        }
      }
    }
    default:
      return ExprMgr_resolve(self, st, node_get_type(e), move_next_to_leaves_recur(self, st, car(e), inside_next),
                             move_next_to_leaves_recur(self, st, cdr(e), inside_next));
  }
}

}  // namespace

node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr) {
  return move_next_to_leaves_recur(self, st, expr, false);
}
