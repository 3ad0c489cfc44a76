// The s-expression printer: a debugging form of any core tree as nested,
// parenthesised kind names.
#include <string>

#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

namespace {

enum Children { LEFT_ONLY, BOTH };

// Tells the default case of expand whether the right child is printed. A kind that is not listed
// shows both, so a new kind loses nothing in the output until it is added here.
Children children_of(int type) {
  switch (type) {
    case AF: case AG: case ASSIGN: case AX: case CAST_BOOL: case CAST_SIGNED: case CAST_TOINT:
    case CAST_UNSIGNED: case CAST_WORD1: case COMPID: case COMPUTE: case COMPWFF: case CONSTANTS:
    case CONSTRAINT: case COUNT: case CTLWFF: case DEFINE: case EF: case EG: case EX: case F:
    case FAIRNESS: case FLOOR: case G: case H: case INVAR: case INVARSPEC: case ISA: case JUSTICE:
    case LTLSPEC: case LTLWFF: case MIRROR: case NEXTWFF: case NOT: case O: case PREDS_LIST:
    case PROCESS: case SCALAR: case SIMPWFF: case SMALLINIT: case SPEC: case TRANS: case UMINUS:
    case WSIZEOF: case X: case Y: case Z:
      return LEFT_ONLY;
    default:
      return BOTH;
  }
}

// Opens the parenthesis and sets the layout before it: on the same line, on a new line, or on a
// new line with one blank. The type must have a name, because a std::string cannot be built from a
// null pointer; expand tests for this before its default use.
std::string prefix_of(int type) {
  const std::string name = node_type_get_name(type);
  switch (type) {
    case SCALAR: case DOT: case ATOM: case UNSIGNED_WORD: case SIGNED_WORD: case BIT_SELECTION:
    case CONCATENATION: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
    case EXTEND:
      return "(" + name + " ";
    case GOTO: case CONSTRAINT: case LAMBDA: case PRED: case ATTIME: case PREDS_LIST: case MIRROR:
    case SYNTAX_ERROR: case FROZENVAR: case IVAR: case IFTHENELSE: case SIMPWFF: case NEXTWFF:
    case LTLWFF: case CTLWFF: case COMPWFF: case COMMA: case RANGE: case COMPID: case ARRAY_TYPE:
    case ARRAY_DEF:
      return "\n (" + name + " ";
    case EQDEF:
      return "\n\t(EQDEF ";
    default:
      return "\n(" + name + " ";
  }
}

// Used only by the default case of expand; kinds with a case of their own write their closing text
// there.
const char* closing_of(int type) {
  switch (type) {
    case CONSTRAINT: case PRED: case ATTIME: case PREDS_LIST: case MIRROR: case SEMI:
    case IFTHENELSE: case SIMPWFF: case NEXTWFF: case LTLWFF: case CTLWFF: case COMPWFF:
    case COMMA: case RANGE: case COMPID: case ARRAY_TYPE: case ARRAY_DEF:
      return ")\n";
    case MODULE: case ARRAY:
      return ") ";
    default:
      return ")";
  }
}

}  // namespace

// Both ends of the span belong to it, hence the + 1 in the count.
PrinterSexpCore::PrinterSexpCore(VamorEnv* env, const char* name)
    : PlanPrinter(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1, true) {}

// The priority goes unused: almost every form carries its own parentheses, so the nesting is plain
// without it, and children are scheduled with 0.
void PrinterSexpCore::expand(node_ptr n, int, PrintPlan& plan) {
  // Null and the marker are dealt with before the type is read, and they return without the
  // newline that ends the other forms.
  if (n == nullptr) {
    plan.text(" Nil ");
    return;
  }
  if (n == NODE_NO_VALUE) {
    plan.text("No value");
    return;
  }
  const int type = n->type;
  switch (type) {
    case PSLSPEC: plan.text("\n(PSL specification)"); break;
    case BOOLEAN: plan.text("(BOOLEAN)"); break;
    case BDD: plan.text("(BDD TO BE PRINTED)"); break;
    case FALSE: plan.text("(FALSE)"); break;
    case TRUE: plan.text("(TRUE)"); break;
    case SELF: plan.text("(SELF)"); break;
    case INT: plan.text("(INT)"); break;
    case REAL: plan.text("(REAL)"); break;
    case CONTINUOUS: plan.text("(CONTINUOUS)"); break;
    // Only the text is shown; a numeric suffix in the right child, which the model-language
    // printer appends, does not appear.
    case ATOM: plan.text(std::string("(ATOM ") + node_env_atom_text(n) + ")"); break;
    // The left field holds the integer itself and not a node, so it is converted here and must not
    // be scheduled.
    case NUMBER: plan.text("\n(NUMBER " + std::to_string(NODE_TO_INT(n->left)) + ")"); break;
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      // The left field is a WordNumber in disguise. Scheduling it as a child would read it as a
      // node.
      plan.text(prefix_of(type) +
                WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(n->left),
                                           node_env_output_word_format(env()),
                                           type == NUMBER_SIGNED_WORD) +
                ")");
      break;
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      plan.text(prefix_of(type) + node_env_atom_text(n) + ")");
      break;
    case BIT:
      plan.text(prefix_of(type));
      plan.node(n->left, 0);
      // The bit position is an integer stored in the right field, so only the left one is
      // scheduled.
      plan.text(" " + std::to_string(NODE_TO_INT(n->right)) + ")");
      break;
    case GOTO:
      plan.text(prefix_of(type));
      plan.node(n->left, 0);
      plan.text(" " + std::to_string(NODE_TO_INT(n->right)) + ")\n");
      break;
    case FAILURE:
      plan.text("(FAILURE line = " + std::to_string(node_env_failure_line(env(), n)) +
                ", message = \"" + node_env_failure_message(env(), n) + "\", kind = " +
                std::to_string(node_env_failure_kind(env(), n)) + ")");
      break;
    case SYNTAX_ERROR: {
      const char *file, *token, *message;
      int line;
      // Fills the four variables declared above, which hold nothing usable before this call.
      node_env_syntax_error_parts(n, &file, &line, &token, &message);
      plan.text(std::string("\n (SYNTAX_ERROR (COLON ") + file + " " + std::to_string(line) +
                ") (COLON " + token + message + "))\n");
      break;
    }
    case LAMBDA:
      // The children may be nodes or BDDs and nothing here tells them apart, so only their
      // presence is reported.
      plan.text(std::string("\n (LAMBDA ") + (n->left != nullptr ? "<can be node or bdd>, " : "Nil, ") +
                (n->right != nullptr ? "<can be node or bdd>" : "Nil") + ")\n");
      break;
    case VAR:
    case FROZENVAR:
    case IVAR:
    case FUN:
      plan.text(prefix_of(type));
      // With both fields set, the left one is taken for a BDD and not walked, and only the right
      // one is printed. A left field standing alone is printed as a node; with neither, just the
      // name remains.
      if (n->left != nullptr && n->right != nullptr) {
        plan.text("(CAR (BDD TO BE PRINTED))(CDR ");
        plan.node(n->right, 0);
        plan.text(")");
      } else if (n->left != nullptr) {
        plan.node(n->left, 0);
      } else if (n->right != nullptr) {
        plan.text("(CDR ");
        plan.node(n->right, 0);
        plan.text(")");
      }
      plan.text(")\n");
      break;
    case NEXT:
      plan.text("\n(NEXT (");
      plan.node(n->left, 0);
      plan.text(")) ");
      break;
    case BIT_SELECTION:
      plan.text(prefix_of(type));
      plan.node(n->left, 0);
      // The right child only pairs the two bounds. They are scheduled one by one, so the pair
      // leaves no level of its own in the output.
      plan.node(n->right->left, 0);
      plan.node(n->right->right, 0);
      plan.text(")");
      break;
    case NFUNCTION:
    case NFUNCTION_TYPE:
      plan.text(prefix_of(type));
      plan.node(n->left, 0);
      plan.text("(");
      plan.node(n->right, 0);
      plan.text("))");
      break;
    // Range markers and kinds without a form get a visible notice with their number instead of an
    // error, so the rest of the tree is still printed.
    case NODE_STATEMENTS_FIRST:
    case NODE_STATEMENTS_END:
    case NODE_EXPR_FIRST:
    case ITYPE:
    case WORDARRAY_TYPE:
    case ARRAY_ELEMENTS:
    case CONSTARRAY:
    case INTARRAY:
    case INTARRAY_TYPE:
    case TYPEOF:
    case NODE_EXPR_END:
      plan.text("\n\n ********* No Match \n********** Descriptor: " + std::to_string(type) + " \n");
      break;
    default:
      // This test protects prefix_of, which turns the name into a string at once.
      if (node_type_get_name(type) == nullptr) {
        plan.text("\n\n ********* No Match \n********** Descriptor: " + std::to_string(type) +
                  " \n");
        break;
      }
      plan.text(prefix_of(type));
      plan.node(n->left, 0);
      // For kinds with one child the right field is left out; for the others a null child that
      // comes back to expand reads " Nil ".
      if (children_of(type) == BOTH) plan.node(n->right, 0);
      plan.text(closing_of(type));
      break;
  }
  // Every case above leaves the switch by break and arrives here, so nested nodes end in a newline
  // too, and the closing parenthesis of the parent starts on the next line.
  plan.text("\n");
}

PrinterBase_ptr PrinterSexpCore_create(VamorEnv* env, const char* name) {
  return new PrinterSexpCore(env, name);
}
