// HySAT and RAHD printers.
#include "addons/korlix/solvers_util/korlixSolverPrinters.h"

#include <string>

#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Turns expression trees into the input text of two solvers. Each expand() appends text pieces and
// child nodes to a plan, giving every child the priority of its surroundings, from which the child
// decides on its own parentheses. Node kinds whose spelling differs are handled in the two
// expand() methods, and the rest falls through to the shared arithmetic(), whose false result ends
// in an internal error.
const char* const kSource = "addons/korlix/solvers_util/korlixSolverPrinters.cpp";
// A marker pointer, not a node: it must be compared before anything reads through it, so both
// expand() methods test it ahead of node_get_type.
node_ptr const NO_VALUE = reinterpret_cast<node_ptr>(-1);

std::string atom_text(node_ptr n) {
  std::string text = node_env_atom_text(n);
  return text;
}

}  // namespace

// The + 1 makes the range of node kinds include both of its ends.
KorlixSolverPrinter::KorlixSolverPrinter(VamorEnv* env, const char* name)
    : PlanPrinter(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1, true) {}

// Operands receive the operator's own priority, and the test is >=, so equal priorities are
// parenthesised too: a - (b - c) keeps its grouping, and (a + b) + c prints its parentheses as
// well. A sum (13) inside a product (15) is wrapped, while a product inside a sum stays bare.
void KorlixSolverPrinter::infix(node_ptr n, int context, int priority, const char* op, PrintPlan& plan) {
  const bool paren = context >= priority;
  if (paren) plan.text("(");
  plan.node(car(n), priority);
  plan.text(std::string(" ") + op + " ");
  plan.node(cdr(n), priority);
  if (paren) plan.text(")");
}

// Only car is an operand. A sign (17) inside a product (15) stays bare, but a sign under a sign is
// wrapped, giving -(-a) and not --a.
void KorlixSolverPrinter::prefix(node_ptr n, int context, int priority, const char* op, PrintPlan& plan) {
  const bool paren = context >= priority;
  if (paren) plan.text("(");
  plan.text(op);
  plan.node(car(n), priority);
  if (paren) plan.text(")");
}

// operand_priority matters only to operands that go through infix() or prefix(). The callers pass
// 4 to 6, below the 9 of relations, so the result reads like (x < 1 and y > 2).
void KorlixSolverPrinter::always_parenthesised(node_ptr n, int operand_priority, const char* op, PrintPlan& plan) {
  plan.text("(");
  plan.node(car(n), operand_priority);
  plan.text(std::string(" ") + op + " ");
  plan.node(cdr(n), operand_priority);
  plan.text(")");
}

void KorlixSolverPrinter::unsupported(const char* function, int type) {
  ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(environment(), ENV_ERROR_MANAGER)),
                          "%s:%d:%s: Unsupported operator %d\n", kSource, __LINE__, function, type);
}

// A false result leaves the plan untouched, so the caller can still report the node.
bool KorlixSolverPrinter::arithmetic(node_ptr n, int p, PrintPlan& plan) {
  switch (node_get_type(n)) {
    case EQUAL: infix(n, p, 9, "=", plan); return true;
    case NOTEQUAL: infix(n, p, 9, "!=", plan); return true;
    case LT: infix(n, p, 9, "<", plan); return true;
    case GT: infix(n, p, 9, ">", plan); return true;
    case LE: infix(n, p, 9, "<=", plan); return true;
    case GE: infix(n, p, 9, ">=", plan); return true;
    case PLUS:
      // A missing right operand marks a sign: it binds at 17 instead of the 13 of a binary sum.
      if (cdr(n) == nullptr) prefix(n, p, 17, "+", plan);
      else infix(n, p, 13, "+", plan);
      return true;
    case MINUS:
      if (cdr(n) == nullptr) prefix(n, p, 17, "-", plan);
      else infix(n, p, 13, "-", plan);
      return true;
    case TIMES: infix(n, p, 15, "*", plan); return true;
    case UMINUS: prefix(n, p, 17, "-", plan); return true;
    default: return false;
  }
}

/* ---------------------------------------------------------------- HySAT */

void KorlixPrinterHySAT::expand(node_ptr n, int p, PrintPlan& plan) {
  if (n == nullptr) return;
  if (n == NO_VALUE) {
    plan.text("*no value*");
    return;
  }
  switch (node_get_type(n)) {
    case FALSE: plan.text("0"); return;
    case TRUE: plan.text("1"); return;
    case NUMBER: plan.text(std::to_string(NODE_TO_INT(car(n)))); return;
    case NUMBER_REAL: plan.text(atom_text(n)); return;
    // A non-null cdr holds an integer that becomes a suffix: x with 3 prints as x_3.
    case ATOM: {
      std::string text = atom_text(n);
      if (cdr(n) != nullptr) text += "_" + std::to_string(NODE_TO_INT(cdr(n)));
      plan.text(text);
      return;
    }
    // The tail is printed by this same case, so a list of a, b and c comes out as "a, b, c"; a
    // null tail ends it without a comma.
    case CONS:
      plan.node(car(n), 0);
      if (cdr(n) != nullptr) {
        plan.text(", ");
        plan.node(cdr(n), 0);
      }
      return;
    case BOOLEAN: plan.text("boole"); return;
    case FAILURE:
      plan.text("FAILURE(\"" + std::string(node_env_atom_text(car(n)) != nullptr ? node_env_atom_text(car(n)) : "") +
                "\", line " + std::to_string(NODE_TO_INT(cdr(n))) + ")");
      return;
    case MINU:
    case MAXU:
      plan.text(node_get_type(n) == MINU ? "MIN(" : "MAX(");
      // Context 8 is below every infix priority used here, so arguments such as a + 1 need no
      // parentheses.
      plan.node(car(n), 8);
      plan.text(" , ");
      plan.node(cdr(n), 8);
      plan.text(")");
      return;
    case IMPLIES: always_parenthesised(n, 4, "->", plan); return;
    case IFF: always_parenthesised(n, 4, "<->", plan); return;
    case OR: always_parenthesised(n, 5, "or", plan); return;
    case XOR: always_parenthesised(n, 4, "xor", plan); return;
    case XNOR: always_parenthesised(n, 4, "xnor", plan); return;
    case AND: always_parenthesised(n, 6, "and", plan); return;
    case DIVIDE: infix(n, p, 15, "/", plan); return;
    // A relation below is wrapped, as 17 >= 9, giving !(a = b). A conjunction brings its own
    // single pair.
    case NOT: prefix(n, p, 17, "!", plan); return;
    case NFUNCTION:
      plan.node(car(n), 0);
      plan.text("(");
      // The arguments are a CONS list, whose case supplies the commas.
      plan.node(cdr(n), 0);
      plan.text(")");
      return;
    default:
      if (!arithmetic(n, p, plan)) unsupported("kor_lix_printer_hy_sat_print_node", node_get_type(n));
  }
}

/* ----------------------------------------------------------------- RAHD */

void KorlixPrinterRAHD::expand(node_ptr n, int p, PrintPlan& plan) {
  if (n == nullptr) return;
  if (n == NO_VALUE) {
    plan.text("*no value*");
    return;
  }
  const int type = node_get_type(n);
  switch (type) {
    case CONSTANTS:
      plan.text("CONSTANTS ");
      plan.node(car(n), 0);
      plan.text(";");
      return;
    case FALSE: plan.text("FALSE"); return;
    case TRUE: plan.text("TRUE"); return;
    case SELF: plan.text("self"); return;
    case ATOM: {
      // RAHD's variable names take no underscores.
      std::string text;
      for (char c : atom_text(n))
        if (c != '_') text += c;
      // The number follows directly, without a separator: a_b with 3 prints as ab3.
      if (cdr(n) != nullptr) text += std::to_string(NODE_TO_INT(cdr(n)));
      plan.text(text);
      return;
    }
    case NUMBER: {
      const int v = NODE_TO_INT(car(n));
      // A negative value gets a space after its sign, so -5 prints as "- 5". Widening to long
      // comes before the negation because the smallest int has no positive counterpart in int.
      plan.text(v < 0 ? "- " + std::to_string(-static_cast<long>(v)) : std::to_string(v));
      return;
    }
    case OR: always_parenthesised(n, 5, "\\/", plan); return;
    case AND: always_parenthesised(n, 6, "/\\", plan); return;
    // At 14, between sums and products, a mod inside a product is wrapped, while one inside a sum
    // is not.
    case MOD: infix(n, p, 14, "mod", plan); return;
    case NUMBER_FRAC: {
      // f'1/2 prints as 1/2.
      const std::string text = atom_text(n);
      // Drops the two leading characters; a text too short to have more is printed whole.
      plan.text(text.size() > 2 ? text.substr(2) : text);
      return;
    }
    case NUMBER_REAL:
    case NUMBER_EXP: plan.text(atom_text(n)); return;
    // NOT, IMPLIES, IFF and DIVIDE are among the kinds that end here, so formulas must arrive
    // without them.
    default:
      if (!arithmetic(n, p, plan))
        ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(environment(), ENV_ERROR_MANAGER)),
                                "kor_lix_printer_rahd_print_node: not supported type = %d", type);
  }
}

// The walker is allocated with new and nothing here keeps or frees it.
NodeWalker* KorlixPrinterHySAT_create(VamorEnv* env, const char* name) { return new KorlixPrinterHySAT(env, name); }
NodeWalker* KorlixPrinterRAHD_create(VamorEnv* env, const char* name) { return new KorlixPrinterRAHD(env, name); }
