// The model-language printer: concrete syntax of every core expression, with
// operator priorities and the fewest parentheses they allow.
#include <vector>
#include <string>

#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

namespace {

enum Parens { ALWAYS, AT_LEAST };

/* Parentheses around an operator of priority p under an enclosing priority. */
bool parenthesize(Parens mode, int enclosing, int p) { return mode == ALWAYS || enclosing >= p; }

// Both operands are scheduled under the operator's own priority p, while parens is the caller's
// decision about the whole. Without a left operand the operator is dropped as well and only the
// right one is printed.
void infix(PrintPlan& plan, node_ptr n, const char* op, int p, bool parens) {
  if (parens) plan.text("(");
  if (n->left != nullptr) {
    plan.node(n->left, p);
    plan.text(std::string(" ") + op + " ");
  }
  plan.node(n->right, p);
  if (parens) plan.text(")");
}

// The spacing is part of op: "EX " separates itself from the operand, "!" does not.
void prefix(PrintPlan& plan, node_ptr operand, const char* op, int p, bool parens) {
  if (parens) plan.text("(");
  plan.text(op);
  plan.node(operand, p);
  if (parens) plan.text(")");
}

/* op low..high operand, the range being a TWODOTS node. */
void bounded(PrintPlan& plan, node_ptr operand, node_ptr range, const char* op, int p, bool parens) {
  // The ends of the range are scheduled separately, giving "EBF 0..3 p". Scheduling the TWODOTS
  // node would set blanks around the dots and could add parentheses.
  if (parens) plan.text("(");
  plan.text(op);
  plan.node(range->left, p);
  plan.text("..");
  plan.node(range->right, p);
  plan.text(" ");
  plan.node(operand, p);
  if (parens) plan.text(")");
}

/* first op low..high second */
void bounded_until(PrintPlan& plan, node_ptr operands, node_ptr range, const char* op, int p) {
  // Gives "a BU 0..3 b" without any brackets, which the caller has to put around it.
  plan.node(operands->left, p);
  plan.text(std::string(" ") + op + " ");
  plan.node(range->left, p);
  plan.text("..");
  plan.node(range->right, p);
  plan.text(" ");
  plan.node(operands->right, p);
}

/* name(operand) / name(left, right) forms */
void call1(PrintPlan& plan, const char* name, node_ptr a) {
  // The name brings its opening parenthesis, as in "next(". The operand is scheduled with 0
  // because it is already enclosed.
  plan.text(name);
  plan.node(a, 0);
  plan.text(")");
}
void call2(PrintPlan& plan, const char* name, node_ptr a, node_ptr b) {
  plan.text(name);
  plan.node(a, 0);
  plan.text(", ");
  plan.node(b, 0);
  plan.text(")");
}

[[noreturn]] void unsupported(PrinterBase* self, int type) {
  node_env_internal_error_fmt(self->env(), "printer_wff_core_print_node: not supported type = %d",
                              type);
}

// The left field of a word constant is a WordNumber and not a node. The last argument selects the
// signed form by kind.
const char* word_text(PrinterBase* self, node_ptr n) {
  return WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(n->left),
                                    node_env_output_word_format(self->env()),
                                    n->type == NUMBER_SIGNED_WORD);
}

}  // namespace

// The same span as the s-expression printer, both ends included. Kinds in it that expand has no
// case for end in an internal error.
PrinterWffCore::PrinterWffCore(VamorEnv* env, const char* name)
    : PlanPrinter(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1, true) {}

namespace {
/* The branches of a case chain, following CASE and IFTHENELSE right
   children, then the default branch unless the chain ends in a FAILURE. */
void case_branches(PrintPlan& plan, node_ptr n, const char* default_end) {
  // Walks the chain in a loop, so a long one needs no nesting. The left child of a link pairs
  // condition and value: c1 with a, then c2 with b, then d prints "c1 : a;", "c2 : b;" and "TRUE :
  // d;", each on its own line.
  node_ptr rest = n;
  while (rest != nullptr && (rest->type == CASE || rest->type == IFTHENELSE)) {
    plan.node(rest->left->left, 0);
    plan.text(" : ");
    plan.node(rest->left->right, 0);
    plan.text(";\n");
    rest = rest->right;
  }
  // A closing FAILURE only marks that no condition held, so no TRUE branch is written for it. What
  // remains otherwise becomes the default.
  if (rest == nullptr || rest->type != FAILURE) {
    plan.text("TRUE : ");
    plan.node(rest, 0);
    // The caller chooses this ending, because the indenting printer has to pop its indentation
    // before the last newline.
    plan.text(default_end);
  }
}
}  // namespace

void PrinterWffCore::expand_case(node_ptr n, PrintPlan& plan) {
  plan.text("case\n");
  case_branches(plan, n, ";\n");
  plan.text("esac");
}

// prio is the priority of the enclosing operator, 0 where nothing binds. Larger numbers bind
// tighter, from 1 for ":=" to 17 for the unary signs. Equality (9) under EX (8) stays bare, "EX a
// = b", but under "!" (17) it becomes "!(a = b)".
void PrinterWffCore::expand(node_ptr n, int prio, PrintPlan& plan) {
  // A missing child prints as nothing, so the cases below can schedule optional children without a
  // test.
  if (n == nullptr) return;
  if (n == NODE_NO_VALUE) {
    plan.text("*no value*");
    return;
  }
  const int type = n->type;
  switch (type) {
    case EQDEF: infix(plan, n, ":=", 1, parenthesize(AT_LEAST, prio, 1)); return;
    case TWODOTS: infix(plan, n, "..", 3, parenthesize(AT_LEAST, prio, 3)); return;
    // From here to V the parentheses do not depend on prio: even at the top level a conjunction
    // prints as "(a & b)".
    case IMPLIES: infix(plan, n, "->", 4, true); return;
    case IFF: infix(plan, n, "<->", 4, true); return;
    case XOR: infix(plan, n, "xor", 4, true); return;
    case XNOR: infix(plan, n, "xnor", 4, true); return;
    case OR: infix(plan, n, "|", 5, true); return;
    case AND:
      // A missing conjunct counts as true: with one present it is printed alone, with none the
      // text is "TRUE".
      if (n->left == nullptr && n->right == nullptr) {
        plan.text("TRUE");
      } else if (n->left == nullptr || n->right == nullptr) {
        plan.node(n->left != nullptr ? n->left : n->right, 0);
      } else {
        infix(plan, n, "&", 6, true);
      }
      return;
    case S: infix(plan, n, "S", 8, true); return;
    case U: infix(plan, n, "U", 8, true); return;
    case T: infix(plan, n, "T", 8, true); return;
    case V: infix(plan, n, "V", 8, true); return;
    // The test is the AT_LEAST rule written out. A unary operator inside another of the same
    // priority is parenthesised: "AG (AG p)".
    case EX: prefix(plan, n->left, "EX ", 8, prio >= 8); return;
    case AX: prefix(plan, n->left, "AX ", 8, prio >= 8); return;
    case EF: prefix(plan, n->left, "EF ", 8, prio >= 8); return;
    case AF: prefix(plan, n->left, "AF ", 8, prio >= 8); return;
    case EG: prefix(plan, n->left, "EG ", 8, prio >= 8); return;
    case AG: prefix(plan, n->left, "AG ", 8, prio >= 8); return;
    case X: prefix(plan, n->left, " X ", 8, prio >= 8); return;
    case G: prefix(plan, n->left, " G ", 8, prio >= 8); return;
    case F: prefix(plan, n->left, " F ", 8, prio >= 8); return;
    case Y: prefix(plan, n->left, " Y ", 8, prio >= 8); return;
    case Z: prefix(plan, n->left, " Z ", 8, prio >= 8); return;
    case H: prefix(plan, n->left, " H ", 8, prio >= 8); return;
    case O: prefix(plan, n->left, " O ", 8, prio >= 8); return;
    // The operand is the left child and the TWODOTS range the right one, though the range is
    // printed first.
    case EBF: bounded(plan, n->left, n->right, "EBF ", 8, prio >= 8); return;
    case EBG: bounded(plan, n->left, n->right, "EBG ", 8, prio >= 8); return;
    case ABF: bounded(plan, n->left, n->right, "ABF ", 8, prio >= 8); return;
    case ABG: bounded(plan, n->left, n->right, "ABG ", 8, prio >= 8); return;
    case VAR: prefix(plan, n->left, "VAR ", 8, prio >= 8); return;
    case IVAR: prefix(plan, n->left, "IVAR ", 8, prio >= 8); return;
    case FUN: prefix(plan, n->left, "FUN ", 8, prio >= 8); return;
    case EQUAL: infix(plan, n, "=", 9, prio >= 9); return;
    case NOTEQUAL: infix(plan, n, "!=", 9, prio >= 9); return;
    case LT: infix(plan, n, "<", 9, prio >= 9); return;
    case GT: infix(plan, n, ">", 9, prio >= 9); return;
    case LE: infix(plan, n, "<=", 9, prio >= 9); return;
    case GE: infix(plan, n, ">=", 9, prio >= 9); return;
    case SETIN: infix(plan, n, "in", 10, prio >= 10); return;
    case UNION: infix(plan, n, "union", 11, prio >= 11); return;
    case LSHIFT: infix(plan, n, "<<", 12, prio >= 12); return;
    case RSHIFT: infix(plan, n, ">>", 12, prio >= 12); return;
    case LROTATE: infix(plan, n, "<<<", 12, prio >= 12); return;
    case RROTATE: infix(plan, n, ">>>", 12, prio >= 12); return;
    case PLUS:
    case MINUS: {
      const char* op = type == PLUS ? "+" : "-";
      // Without a right child this is a sign, which binds at 17 and not at 13. Below a product
      // (15) that gives "a * -b", but "a * (b - c)" for the binary form.
      if (n->right == nullptr) prefix(plan, n->left, op, 17, prio >= 17);
      else infix(plan, n, op, 13, prio >= 13);
      return;
    }
    case MOD: infix(plan, n, "mod", 14, prio >= 14); return;
    case TIMES: infix(plan, n, "*", 15, prio >= 15); return;
    case DIVIDE: infix(plan, n, "/", 15, prio >= 15); return;
    case CONCATENATION: infix(plan, n, "::", 16, prio >= 16); return;
    case NOT: prefix(plan, n->left, "!", 17, prio >= 17); return;
    case UMINUS: {
      node_ptr a = n->left;
      // The text of a negative word may begin with a sign of its own; the blank in "- " keeps the
      // two minus signs from running together. Null and the marker are excluded before the type is
      // read.
      const bool negative_word = a != nullptr && a != NODE_NO_VALUE &&
                                 a->type == NUMBER_SIGNED_WORD &&
                                 WordNumber_get_sign(reinterpret_cast<WordNumber_ptr>(a->left)) != 0;
      prefix(plan, a, negative_word ? "- " : "-", 17, prio >= 17);
      return;
    }
    // The name, then the operand in parentheses: next(p).
    case NEXT: call1(plan, "next(", n->left); return;
    case SMALLINIT: call1(plan, "init(", n->left); return;
    case CAST_BOOL: call1(plan, "bool(", n->left); return;
    case CAST_WORD1: call1(plan, "word1(", n->left); return;
    case CAST_SIGNED: call1(plan, "signed(", n->left); return;
    case CAST_UNSIGNED: call1(plan, "unsigned(", n->left); return;
    case FLOOR: call1(plan, "floor(", n->left); return;
    case EXTEND:
      plan.text("extend");
      // Borrows the operator form with forced parentheses, so there is a blank on both sides of
      // the comma: "extend(a , b)".
      infix(plan, n, ",", 0, true);
      return;

    case EU:
    case AU:
      plan.text(type == EU ? "E" : "A");
      plan.text(" [ ");
      // The square brackets already enclose the operands, so infix adds no parentheses: "E [ a U b
      // ] ".
      infix(plan, n, "U", 8, false);
      plan.text(" ] ");
      return;
    case EBU:
    case ABU:
      plan.text(type == EBU ? "E" : "A");
      plan.text(" [ ");
      // The left child pairs the two operands and the right child is the range.
      bounded_until(plan, n->left, n->right, "BU", 8);
      plan.text(" ] ");
      return;
    case MINU:
    case MAXU:
      plan.text(type == MINU ? "MIN" : "MAX");
      plan.text(" [ ");
      infix(plan, n, ",", 8, false);
      plan.text(" ] ");
      return;
    case CONSTANTS:
      plan.text("CONSTANTS ");
      plan.node(n->left, 0);
      plan.text(";");
      return;
    case ATTIME:
      plan.text("@");
      // The time is the right child but comes first: "@2{x}" has x on the left and 2 on the right.
      plan.node(n->right, 0);
      plan.text("{");
      plan.node(n->left, 0);
      plan.text("}");
      return;
    case SCALAR:
      plan.text("{");
      plan.node(n->left, 0);
      plan.text("}");
      return;
    case CONS:
      // A whole list at once, so that long lists need no deep agenda.
      for (node_ptr l = n;; l = l->right) {
        plan.node(l->left, 0);
        if (l->right == nullptr) break;
        plan.text(", ");
        // Transformers are applied when a node is taken from the agenda. If there are any, the
        // tail is scheduled as a node so that they see each cell of the list, which the loop would
        // pass by.
        if (l->right == NODE_NO_VALUE || l->right->type != CONS || has_transformers()) {
          plan.node(l->right, 0);
          break;
        }
      }
      return;
    case ARRAY:
      plan.node(n->left, 0);
      plan.text("[");
      plan.node(n->right, 0);
      plan.text("]");
      return;
    case DOT:
      // A name without a context has no left child and is printed without the dot.
      if (n->left != nullptr) {
        plan.node(n->left, 0);
        plan.text(".");
      }
      plan.node(n->right, 0);
      return;
    case BIT:
      plan.node(n->left, 0);
      // The position is an integer kept in the right field, so it is converted here and not
      // scheduled: "w.3".
      plan.text("." + std::to_string(NODE_TO_INT(n->right)));
      return;
    case CONTEXT:
      // The expression is the right child and comes before its context, which is left out together
      // with " IN " when null.
      plan.node(n->right, 0);
      if (n->left != nullptr) {
        plan.text(" IN ");
        plan.node(n->left, 0);
      }
      return;
    case FAILURE:
      plan.text(std::string("FAILURE(\"") + node_env_failure_message(env(), n) + "\", line " +
                std::to_string(node_env_failure_line(env(), n)) + ")");
      return;
    case ATOM: {
      std::string text = node_env_atom_text(n);
      // The right field of an atom is an optional integer suffix: x with 2 reads "x_2".
      if (n->right != nullptr) text += "_" + std::to_string(NODE_TO_INT(n->right));
      plan.text(std::move(text));
      return;
    }
    case NUMBER: plan.text(std::to_string(NODE_TO_INT(n->left))); return;
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: plan.text(word_text(this, n)); return;
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: plan.text(node_env_atom_text(n)); return;
    case TRUE: plan.text("TRUE"); return;
    case FALSE: plan.text("FALSE"); return;
    case SELF: plan.text("self"); return;
    case BOOLEAN: plan.text("boolean"); return;
    case INT: plan.text("integer"); return;
    case REAL: plan.text("real"); return;
    case CONTINUOUS: plan.text("continuous"); return;
    case UNSIGNED_WORD:
      // One kind serves two forms. A NUMBER on the left makes it a type, "word[8]"; otherwise the
      // left child starts a list of bits, written as "word1(a) :: word1(b)".
      if (n->left != nullptr && n->left != NODE_NO_VALUE && n->left->type == NUMBER) {
        plan.text("word[");
        plan.node(n->left, 0);
        plan.text("]");
      } else {
        // The bits are joined by "::", so the same threshold of 16 applies as for CONCATENATION.
        // It is tested even when the list has a single bit.
        const bool parens = prio >= 16;
        if (parens) plan.text("(");
        for (node_ptr l = n->left; l != nullptr; l = l->right) {
          plan.text(l == n->left ? "word1(" : " :: word1(");
          plan.node(l->left, 16);
          plan.text(")");
        }
        if (parens) plan.text(")");
      }
      return;
    case BIT_SELECTION:
      // 18 lies above the highest operator priority, so even a unary operand is wrapped and the
      // selection applies to all of it: "(!a)[7 : 0]".
      plan.node(n->left, 18);
      plan.text("[");
      plan.node(n->right->left, 0);
      plan.text(" : ");
      plan.node(n->right->right, 0);
      plan.text("]");
      return;
    case WAREAD: call2(plan, "READ(", n->left, n->right); return;
    case WAWRITE:
      plan.text("WRITE(");
      plan.node(n->left, 0);
      plan.text(", ");
      // The right child pairs index and value, which gives "WRITE(a, i, v)".
      plan.node(n->right->left, 0);
      plan.text(", ");
      plan.node(n->right->right, 0);
      plan.text(")");
      return;
    case UWCONST: call2(plan, "uwconst(", n->left, n->right); return;
    case SWCONST: call2(plan, "swconst(", n->left, n->right); return;
    case WRESIZE: call2(plan, "resize(", n->left, n->right); return;
    case CONSTARRAY: call2(plan, "CONSTARRAY(", n->left, n->right); return;
    case WSIZEOF: call1(plan, "sizeof(", n->left); return;
    case CAST_TOINT: call1(plan, "toint(", n->left); return;
    case COUNT: call1(plan, "count(", n->left); return;
    case TYPEOF: call1(plan, "typeof(", n->left); return;
    case ARRAY_DEF:
      plan.text("[");
      plan.node(n->left, 0);
      plan.text("]");
      return;
    case NFUNCTION: {
      // The parser keeps the arguments last first: print them in source
      // order, so that the text reads back as the same application.
      std::vector<node_ptr> args;
      node_ptr l = n->right;
      // Gathers the arguments in stored order: for f(a, b) the list holds b and then a. The loop
      // ends at null for a proper list and at the odd tail otherwise.
      for (; l != nullptr && l != NODE_NO_VALUE && l->type == CONS; l = l->right) args.push_back(l->left);
      if (l != nullptr) args.clear();  // not a plain list: print it as it is
      if (!args.empty()) {
        plan.node(n->left, 0);
        plan.text("(");
        // Testing before the decrement lets the unsigned index run down to 0 without wrapping.
        // Inside the body a nonzero i means that another argument follows.
        for (size_t i = args.size(); i-- > 0;) {
          plan.node(args[i], 0);
          if (i != 0) plan.text(", ");
        }
        plan.text(")");
        return;
      }
    }
      // Reached with no arguments or with an irregular list; the right child is then printed as it
      // stands.
      [[fallthrough]];
    case NFUNCTION_TYPE:
      plan.node(n->left, 0);
      plan.text("(");
      plan.node(n->right, 0);
      plan.text(")");
      return;
    case WORDARRAY_TYPE:
      // The left child is the address width and the right one the element type: "array word[4] of
      // boolean".
      plan.text("array word[");
      plan.node(n->left, 0);
      plan.text("] of ");
      plan.node(n->right, 0);
      return;
    case INTARRAY_TYPE:
      plan.text("array integer of ");
      // The index is fixed by the kind, so the element type sits in the left child.
      plan.node(n->left, 0);
      return;
    case IFTHENELSE:
      // The parentheses are written for every prio, with a blank outside each of them.
      // PrinterIWffCore prints this kind as a case block instead.
      plan.text(" (");
      plan.node(n->left->left, 0);
      plan.text(" ? ");
      plan.node(n->left->right, 0);
      plan.text(" : ");
      plan.node(n->right, 0);
      plan.text(") ");
      return;
    case CASE:
      expand_case(n, plan);
      return;
    default:
      unsupported(this, type);
  }
}

void PrinterIWffCore::expand(node_ptr n, int prio, PrintPlan& plan) {
  // Only the two conditional kinds are laid out differently. Null and the marker go to the base
  // version, which deals with them before the type is read.
  if (n == nullptr || n == NODE_NO_VALUE || (n->type != CASE && n->type != IFTHENELSE)) {
    PrinterWffCore::expand(n, prio, plan);
    return;
  }
  plan.text("case");
  // The push has to precede the newline, because print_string reads the top of the indent stack
  // when it meets one. Push and pop are plan items, so they take effect in order with the
  // branches, which are printed after this method has returned.
  plan.push_indent();
  plan.text("\n");
  // The default ends in ";" without a newline, which follows below.
  case_branches(plan, n, ";");
  // Popped before the newline, so that "esac" starts at the indentation of the surrounding text.
  plan.pop_indent();
  plan.text("\n");
  plan.text("esac");
}

PrinterBase_ptr PrinterWffCore_create(VamorEnv* env, const char* name) {
  return new PrinterWffCore(env, name);
}
PrinterBase_ptr PrinterIWffCore_create(VamorEnv* env, const char* name) {
  return new PrinterIWffCore(env, name);
}
