// The type rules of the statements that wrap constraints, assignments,
// DEFINEs and specifications, and their violation messages.
#include <cstdio>

#include "core/compile/type_checking/checkers/checkersInt.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Gives statement nodes their types and prints the messages for those that break a rule.
// check_expression answers from the type checker's memo or runs statement_rule, which types the
// wrapped operand and lets its type stand, or yields the error type. Violations are reported on
// the memo key, which viol_handler splits back into expression and context. The bool that comes
// back decides between the two outcomes: true gives the error type, false tolerates the violation.
const char* const SOURCE = "core/compile/type_checking/checkers/CheckerStatement";

class CheckerStatement : public CheckerCore {
 public:
  explicit CheckerStatement(VamorEnv* env) : CheckerCore(env, "Statements SMV Type Checker", 100, 27) {}
  SymbType_ptr check_expression(node_ptr expression, node_ptr context) override;
  bool viol_handler(int violation, node_ptr expression) override;

 private:
  SymbType_ptr statement_rule(node_ptr e, node_ptr ctx, node_ptr key);
  // True while the operand of an ATTIME is being typed. It lives in the checker because the calls
  // that type an operand carry no such flag.
  bool inside_attime = false;
};

// The section keywords print under their node-type names; the other kinds
// open a parenthesised or line-broken form of their own.
const char* statement_name(int type) {
  switch (type) {
    case TRANS: case INIT: case INVAR: case ASSIGN: case FAIRNESS: case JUSTICE: case COMPASSION:
    case SPEC: case LTLSPEC: case PSLSPEC: case INVARSPEC: case COMPUTE:
      return node_type_get_name(type);
    case DEFINE: return "\n(DEFINE ";
    case ISA: return "\n(ISA ";
    case CONSTRAINT: return "\nCONSTRAINT ";
    case MODULE: return "\n(MODULE ";
    case PROCESS: return "'running'";
    case MODTYPE: return "\n(MODTYPE ";
    case LAMBDA: return "\n(LAMBDA ";
    case ATTIME: return "\nATTIME ";
    default:
      printf("\n%d\n", type);
      UTILS_UNREACHABLE_IN(SOURCE, "print_statement_name");
  }
}

SymbType_ptr CheckerStatement::check_expression(node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = type_checker();
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = TypeChecker_lookup_memoized_type(tc, key);
  // A memoized error type is returned here too, so a statement that failed once is not reported
  // again.
  if (memo != nullptr) return memo;
  return TypeChecker_memoize_type(tc, key, statement_rule(e, ctx, key));
}

SymbType_ptr CheckerStatement::statement_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  const int type = node_get_type(e);
  switch (type) {
    case ASSIGN:
    case DEFINE:
      // No demand is made on the operand: whatever its type, it becomes the type of the statement.
      return operand_type(car(e), nullptr);
    case COMPUTE: {
      SymbType_ptr a = operand_type(car(e), ctx);
      // An operand already in error passes through silently, so one fault does not raise a second
      // message here.
      if (SymbType_is_error(a) || SymbType_is_boolean(a)) return a;
      // An integer operand, for example, raises violation 4; if that is tolerated, the COMPUTE
      // itself has type integer.
      return k.report43(key, a) ? k.error() : a;
    }
    case ATTIME: {
      if (inside_attime && viol_handler(TYPE_VIOLATION_NESTED_ATTIME, key)) return k.error();
      // The null test must precede the read of the node type. The time has to be a NUMBER node as
      // it stands: nothing is folded, so 2 + 3 is a violation.
      if ((cdr(e) == nullptr || node_get_type(cdr(e)) != NUMBER) &&
          viol_handler(TYPE_VIOLATION_ATTIME_NOT_CONSTANT, key))
        return k.error();
      // Set only after the nesting test above, or this ATTIME would count as nested in itself.
      inside_attime = true;
      SymbType_ptr a;
      try {
        a = operand_type(car(e), ctx);
      } catch (...) {
        // Without this reset, an exception from the operand would leave the flag set and later
        // ATTIMEs would be taken for nested ones.
        inside_attime = false;
        throw;
      }
      inside_attime = false;
      return a;
    }
    case TRANS: case INIT: case INVAR: case FAIRNESS: case JUSTICE: case COMPASSION: case SPEC:
    case LTLSPEC: case PSLSPEC: case INVARSPEC: case ISA: case CONSTRAINT: case MODULE: case PROCESS:
    case MODTYPE: case LAMBDA: {
      SymbType_ptr a = operand_type(car(e), nullptr);
      // A statement type is accepted beside boolean, so these nodes can wrap other statements.
      if (SymbType_is_error(a) || SymbType_is_boolean(a) || SymbType_is_statement(a)) return a;
      return k.report43(key, a) ? k.error() : a;
    }
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "checker_statement_check_expr");
  }
}

bool CheckerStatement::viol_handler(int violation, node_ptr expression) {
  CheckerKit k(this);
  node_ptr ctx;
  node_ptr expr = CheckerKit::reported(expression, &ctx);
  (void)ctx;
  bool print_it = true;
  const bool is_error = k.open_message(expr, violation, &print_it);
  // The verdict is returned even when nothing is printed, since the rules choose the resulting
  // type by it.
  if (!print_it) return is_error;
  const int type = node_get_type(expr);
  switch (violation) {
    case TYPE_VIOLATION_TYPE_ERROR:
    case TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE:
    case TYPE_VIOLATION_TYPE_WARNING:
      switch (type) {
        case TRANS: case INIT: case INVAR: case FAIRNESS: case JUSTICE: case COMPASSION: case SPEC:
        case LTLSPEC: case PSLSPEC: case INVARSPEC: case COMPUTE: case CONSTRAINT: case PROCESS:
          k.print("type of ");
          k.print(statement_name(type));
          k.print(" expression : ");
          // The context matches the one statement_rule typed the operand in: ctx for COMPUTE, none
          // for the other kinds.
          k.print_type(car(expr), type == COMPUTE ? ctx : nullptr);
          k.print("\n");
          return is_error;
        case DEFINE: case ISA: case MODULE: case MODTYPE: case LAMBDA: {
          MasterPrinter* sexp = static_cast<MasterPrinter*>(VamorEnv_get_value(env(), ENV_SEXP_PRINTER));
          StreamMgr_nprint_error(k.streams, sexp, "%N", expr);
          UTILS_UNREACHABLE_IN(SOURCE, "checker_statement_viol_handler");
        }
        default: {
          MasterPrinter* sexp = static_cast<MasterPrinter*>(VamorEnv_get_value(env(), ENV_SEXP_PRINTER));
          StreamMgr_nprint_error(k.streams, sexp, "\nchecker_statement_viol_handler: expression %N", expr);
          ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env(), ENV_ERROR_MANAGER)),
                                  "\nUnknown kind of expression");
        }
      }
    case TYPE_VIOLATION_NESTED_ATTIME:
      k.print("Nested ATTIME are not allowed\n");
      return is_error;
    case TYPE_VIOLATION_ATTIME_NOT_CONSTANT:
      k.print("ATTIME requires time is a constant integer number\n");
      return is_error;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "checker_statement_viol_handler");
  }
}

}  // namespace

CheckerBase_ptr CheckerStatement_create(VamorEnv* env) { return new CheckerStatement(env); }
