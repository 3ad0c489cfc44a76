// The violation messages of the core checker, the operator names they use,
// and the shared printing helpers of every checker.
#include <cstdio>
#include <cstdlib>

#include "core/compile/type_checking/checkers/checkersInt.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Passed with a function name to UTILS_UNREACHABLE_IN wherever a node kind or violation has no
// text, so the failure says where it arose.
const char* const SOURCE = "core/compile/type_checking/checkers/CheckerCore";

// Returns a string literal, so the caller never frees it, or null for a kind without a name, which
// print_operator turns into an internal failure. CASE, IFTHENELSE, COLON, ARRAY and COUNT have no
// entry because the handler writes their wording out itself.
const char* operator_name(int type) {
  switch (type) {
    case EU: return "E-U";
    case AU: return "A-U";
    case EBU: return "EBU";
    case ABU: return "ABU";
    case MINU: return "MIN";
    case MAXU: return "MAX";
    case CONS: return ",";
    case EQDEF: return ":=";
    case IMPLIES: return "->";
    case IFF: return "<->";
    case OR: return "|";
    case XOR: return "xor";
    case XNOR: return "xnor";
    case AND: return "&";
    case NOT: return "!";
    case EX: return "EX";
    case AX: return "AX";
    case EF: return "EF";
    case AF: return "AF";
    case EG: return "EG";
    case AG: return "AG";
    case EBF: return "EBF";
    case EBG: return "EBG";
    case ABF: return "ABF";
    case ABG: return "ABG";
    case S: return "S";
    case U: return "U";
    case T: return "T";
    case V: return "V";
    case X: return "X";
    case G: return "G";
    case F: return "F";
    case Y: return "Y";
    case Z: return "Z";
    case H: return "H";
    case O: return "O";
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case UNION: return "union";
    case SETIN: return "in";
    case MOD: return "mod";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case UMINUS: return "unary -";
    case LSHIFT: return "<<";
    case RSHIFT: return ">>";
    case LROTATE: return "<<<";
    case RROTATE: return ">>>";
    case BIT_SELECTION: return "[ : ]";
    case CONCATENATION: return "::";
    case CAST_BOOL: return "bool";
    case CAST_WORD1: return "word1";
    case CAST_SIGNED: return "signed";
    case CAST_UNSIGNED: return "unsigned";
    case EXTEND: return "extend";
    case WAREAD: return "READ";
    case WAWRITE: return "WRITE";
    case WRESIZE: return "resize";
    case WSIZEOF: return "sizeof";
    case CAST_TOINT: return "toint";
    case FLOOR: return "floor";
    case CONSTARRAY: return "CONSTARRAY";
    case TYPEOF: return "typeof";
    default: return nullptr;
  }
}

// Kinds for which the handler prints just the type of car(expr); whatever cdr(expr) holds, as with
// EXTEND, stays out of the message. UMINUS is missing because it shares the branch of PLUS and
// MINUS. A kind added here also needs an entry in operator_name, or printing its message ends in
// an internal failure.
bool has_unary_message(int type) {
  switch (type) {
    case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF:
    case ABG: case X: case G: case F: case Y: case Z: case H: case O: case CAST_BOOL:
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND: case WSIZEOF:
    case CAST_TOINT: case FLOOR: case TYPEOF:
      return true;
    default:
      return false;
  }
}

// Kinds whose two operands sit directly in car(expr) and cdr(expr). EBU, ABU, BIT_SELECTION and
// WAWRITE nest their operands deeper, and PLUS and MINUS accept a null cdr, so these have branches
// of their own. As with the unary list, each kind here relies on its entry in operator_name.
bool has_binary_message(int type) {
  switch (type) {
    case EU: case AU: case MINU: case MAXU: case CONS: case EQDEF: case IMPLIES: case IFF: case OR:
    case XOR: case XNOR: case AND: case S: case U: case T: case V: case EQUAL: case NOTEQUAL:
    case LT: case GT: case LE: case GE: case UNION: case SETIN: case MOD: case TIMES: case DIVIDE:
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION: case WAREAD:
    case WRESIZE: case CONSTARRAY:
      return true;
    default:
      return false;
  }
}

/* Node kinds printed as s-expressions before the internal error of a
   violation without a message. */
bool printed_before_failing(int type) {
  switch (type) {
    case FAILURE: case CONTEXT: case BOOLEAN: case SCALAR: case BDD: case SEMI: case TWODOTS:
    case FALSE: case TRUE: case SELF: case ATOM: case NUMBER: case NEXT: case SMALLINIT: case DOT:
    case BIT: case INT: case REAL: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case INTARRAY:
      return true;
    default:
      return false;
  }
}

}  // namespace

/* Writes the operator name of the expression's node kind. */
void print_operator(CheckerKit& k, node_ptr expr) {
  const char* name = operator_name(node_get_type(expr));
  if (name == nullptr) {
    // The raw kind number goes to standard output first, since the failure that follows names only
    // the function and not the kind.
    printf("\n%d\n", node_get_type(expr));
    UTILS_UNREACHABLE_IN(SOURCE, "print_operator");
  }
  k.print(name);
}

// ------------------------------------------------------------------ kit

CheckerKit::CheckerKit(CheckerBase* c)
    : checker(c),
      env(c->env()),
      streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))),
      printer(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER))),
      nodemgr(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR))) {}

// Puts the context in car and the expression in cdr of a CONTEXT node, the layout that reported
// takes apart again. A null context adds no node and gives back the expression itself.
node_ptr CheckerKit::wrap(node_ptr e, node_ptr ctx) const {
  return ctx == nullptr ? e : NodeMgr_find_node(nodemgr, CONTEXT, ctx, e);
}

// Chooses the violation from the operand types and returns the handler's verdict, where true means
// error. A single type that is not boolean, enum or integer is enough to make it a plain type
// error; otherwise it counts as the backward compatible kind. Null types are skipped, so absent
// operands do not affect the choice. Callers that get false carry on with a normal result type.
bool CheckerKit::report43(node_ptr node, SymbType_ptr a, SymbType_ptr b, SymbType_ptr c) {
  bool all = true;
  for (SymbType_ptr t : {a, b, c})
    if (t != nullptr && !SymbType_is_boolean_enum_or_integer(t)) all = false;
  return checker->viol_handler(all ? TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE : TYPE_VIOLATION_TYPE_ERROR,
                               node);
}

// Splits a violation's node into expression and context. The context is null when there is no
// CONTEXT node, so callers can use it without a test of their own. Only the outermost CONTEXT is
// removed, and a null node comes back as null.
node_ptr CheckerKit::reported(node_ptr n, node_ptr* ctx) {
  *ctx = nullptr;
  if (n != nullptr && node_get_type(n) == CONTEXT) {
    *ctx = car(n);
    return cdr(n);
  }
  return n;
}

// Asks the type checker for two separate answers: whether the violation is an error, which is
// returned, and whether to print it, which goes to print_it. A silent violation can therefore
// still be an error, and callers must return the verdict even when they print nothing.
bool CheckerKit::open_message(node_ptr expr, int violation, bool* print_it) {
  const bool is_error = TypeChecker_decide_violation(checker->type_checker(), violation,
                                                     violation == TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE,
                                                     print_it);
  if (!*print_it) return is_error;
  TypeChecker_print_error_message(checker->type_checker(), expr, is_error);
  // The comparison needs the codes from TYPE_VIOLATION_TYPE_ERROR to TYPE_VIOLATION_TYPE_WARNING
  // to be consecutive. The prefix has no line end because the handler completes the sentence, as
  // in "illegal operand types of ...".
  if (violation >= TYPE_VIOLATION_TYPE_ERROR && violation <= TYPE_VIOLATION_TYPE_WARNING)
    print(is_error ? "illegal " : "potentially incorrect ");
  return is_error;
}

// The text is passed as an argument and not as the format, so a percent sign in it is printed
// unchanged.
void CheckerKit::print(const char* text) { StreamMgr_print_error(streams, "%s", text); }

void CheckerKit::print_node(node_ptr n) { StreamMgr_nprint_error(streams, printer, "%N", n); }

// SymbType_sprint hands over a heap string, which has to be freed here after printing.
void CheckerKit::print_type(SymbType_ptr type) {
  char* text = SymbType_sprint(type, printer);
  print(text);
  free(text);
}

// Expects the bare expression and its context apart, as reported delivers them.
void CheckerKit::print_type(node_ptr expr, node_ptr ctx) {
  print_type(TypeChecker_get_expression_type(checker->type_checker(), expr, ctx));
}

// ------------------------------------------------------------------ handler

bool CheckerCore::viol_handler(int violation, node_ptr expression) {
  CheckerKit k(this);
  node_ptr ctx;
  node_ptr expr = CheckerKit::reported(expression, &ctx);
  bool print_it = true;
  const bool is_error = k.open_message(expr, violation, &print_it);
  // Leaving here also skips the dispatch on the node kind, so a kind without a message leads to an
  // internal failure only when the message would be printed.
  if (!print_it) return is_error;
  const int type = node_get_type(expr);
  // Ends the line itself, so the branches that use it must not print another newline.
  auto pair = [&](node_ptr a, node_ptr b) {
    k.print_type(a, ctx);
    k.print(" and ");
    k.print_type(b, ctx);
    k.print("\n");
  };
  auto quoted_node = [&](const char* before, const char* after) {
    k.print(before);
    k.print_node(expr);
    k.print(after);
  };
  switch (violation) {
    case TYPE_VIOLATION_UNDEFINED_IDENTIFIER:
      quoted_node("undefined identifier '", "'\n");
      return is_error;
    case TYPE_VIOLATION_AMBIGUOUS_IDENTIFIER:
      quoted_node("identifier '", "' is ambiguous\n");
      return is_error;
    case TYPE_VIOLATION_TYPE_ERROR:
    case TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE:
    case TYPE_VIOLATION_TYPE_WARNING:
      if (type == CASE) {
        k.print("types of \"case\" list elements : ");
        // cdr(car(expr)) is the value of the first branch and cdr(expr) the rest of the list, so
        // one branch is set against everything after it.
        pair(cdr(car(expr)), cdr(expr));
      } else if (type == IFTHENELSE) {
        k.print("types of \"then\" and \"else\" expressions : ");
        pair(cdr(car(expr)), cdr(expr));
      } else if (type == COLON) {
        k.print("left operand type of \":\". It should be boolean, but is ");
        k.print_type(car(expr), ctx);
        k.print("\n");
      } else if (has_unary_message(type)) {
        k.print("operand type of \"");
        print_operator(k, expr);
        k.print("\" : ");
        k.print_type(car(expr), ctx);
        k.print("\n");
      } else if (type == PLUS || type == MINUS || type == UMINUS) {
        k.print("operand types of \"");
        print_operator(k, expr);
        k.print("\" : ");
        k.print_type(car(expr), ctx);
        // UMINUS has a single operand and a null cdr; the test leaves out " and " and avoids
        // asking for the type of a null node.
        if (cdr(expr) != nullptr) {
          k.print(" and ");
          k.print_type(cdr(expr), ctx);
        }
        k.print("\n");
      } else if (type == BIT_SELECTION || type == WAWRITE) {
        // The second and third operands hang below cdr(expr): under a COLON for a bit selection,
        // under an inner WAWRITE for an array write. Unpacking them gives the layout "first,
        // second and third".
        node_ptr second = cdr(expr);
        node_ptr first_index = second, last_index = nullptr;
        if (second != nullptr && (node_get_type(second) == COLON || node_get_type(second) == WAWRITE)) {
          first_index = car(second);
          last_index = cdr(second);
        }
        k.print("operand types of \"");
        print_operator(k, expr);
        k.print("\" : ");
        k.print_type(car(expr), ctx);
        k.print(", ");
        k.print_type(first_index, ctx);
        k.print(" and ");
        k.print_type(last_index, ctx);
        k.print("\n");
      } else if (type == EBU || type == ABU) {
        k.print("operand types of \"");
        print_operator(k, expr);
        k.print("\" : ");
        // The two operands are paired inside car(expr); cdr(expr) is not mentioned in the message.
        pair(car(car(expr)), cdr(car(expr)));
      } else if (type == COUNT) {
        k.print("non-boolean expressions for \"count\" operator\n");
      } else if (has_binary_message(type)) {
        k.print("operand types of \"");
        print_operator(k, expr);
        k.print("\" : ");
        pair(car(expr), cdr(expr));
      } else if (type == ARRAY) {
        k.print("operand types of \"[ ]\" : ");
        pair(car(expr), cdr(expr));
      } else {
        // For these kinds the node is written to the error stream before the failure, to show
        // which expression had no message.
        if (printed_before_failing(type)) {
          MasterPrinter* sexp = static_cast<MasterPrinter*>(VamorEnv_get_value(env(), ENV_SEXP_PRINTER));
          StreamMgr_nprint_error(k.streams, sexp, "%N", expr);
        }
        UTILS_UNREACHABLE_IN(SOURCE, "checker_core_viol_handler");
      }
      return is_error;
    case TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE:
      if (type == BIT_SELECTION) {
        k.print("out of Word's width index or first index smaller than the second one ('");
      } else if (type == EXTEND || type == WRESIZE) {
        // Needs the stream manager directly because k.print takes no format arguments. The upper
        // bound is read at run time.
        StreamMgr_print_error(k.streams, "word width is out of range [1..%d] ('", WordNumber_get_max_width());
      } else if (type == LSHIFT || type == RSHIFT) {
        k.print("word shift is out of range [0..width] ('");
      } else if (type == LROTATE || type == RROTATE) {
        k.print("word rotate is out of range [0..width] ('");
      } else {
        UTILS_UNREACHABLE_IN(SOURCE, "checker_core_viol_handler");
      }
      // Completes the texts above, which all stop after an opening quote. For LSHIFT the whole
      // reads "word shift is out of range [0..width] ('<<' operator)".
      print_operator(k, expr);
      k.print("' operator)\n");
      return is_error;
    case TYPE_VIOLATION_WORDARRAY_WIDTH_MISMATCH:
      if (type == WAWRITE)
        k.print("in WRITE expression the width of address or value operands is not consistent with word-array operand\n");
      else if (type == WAREAD)
        k.print("in READ operator the width of address operand is not consistent with word-array operand\n");
      else
        UTILS_UNREACHABLE_IN(SOURCE, "checker_core_viol_handler");
      return is_error;
    case TYPE_VIOLATION_PARAMETER_COUNT:
      quoted_node("Wrong number of parameters for function call '", "'\n");
      return is_error;
    case TYPE_VIOLATION_PARAMETER_TYPE:
      quoted_node("Wrong type of parameters for function call '", "'\n");
      return is_error;
    case TYPE_VIOLATION_MIXED_PARAMETER_TYPES:
      quoted_node("Multiple function parameter types not supported in function call '", "'\n");
      k.print("Supported sets are: [(BV|Bool) | (R|I|Bool)]\n");
      return is_error;
    case TYPE_VIOLATION_CONSTANT_EXPECTED:
      quoted_node("Expected constant expression in '", "'\n");
      return is_error;
    case TYPE_VIOLATION_INVALID_RANGE:
      quoted_node("Invalid range in expression '", "'\n");
      return is_error;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "checker_core_viol_handler");
  }
}
