// The model writer in the solver's input language. The printer walks one
// expression at a current time; ATTIME nodes fix the time of their operand
// and next() moves one step on, so that a transition printed at step s names
// its next-state variables at s + 1.
#include "addons/drevlin/drevlinWrite.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileBool.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char* const kSource = "addons/drevlin/drevlinWrite";

ErrorMgr* error_mgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr node_mgr(VamorEnv* env) { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }

// The printer hands back an allocated string, which is copied and freed here; a null result
// becomes the empty string.
std::string sprint(VamorEnv* env, node_ptr n) {
  char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

// The null context means that e must already be flattened: names in it are looked up as they
// stand.
SymbType_ptr type_of(TypeChecker* tc, node_ptr e) { return TypeChecker_get_expression_type(tc, e, nullptr); }

/* ------------------------------------------------------------------ names */

std::string var_name_at_time(VamorEnv* env, node_ptr var, int t) {
  // The time t selects one of three forms. For a variable a.b, t = 3 gives a.b__AT3, t = -1 gives
  // next(a.b) and t = -2 gives a.b, the untimed current value. Quotes from the node printer are
  // dropped first, because the finished name gets a pair of its own when it needs one.
  std::string name;
  for (char c : sprint(env, var))
    if (c != '"') name += c;
  // Letters, digits, underscore and dot may stand bare; one other character is enough to quote the
  // name. The suffix goes inside the quotes, so x[2] at step 0 becomes "x[2]__AT0".
  bool quote = false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) quote = true;
  const std::string q = quote ? "\"" : "";
  if (t >= 0) return q + name + "__AT" + std::to_string(t) + q;
  // A name may already carry a time suffix. Inside next() the text from the first __AT on is cut,
  // so x__AT4 with t = -1 gives next(x).
  const size_t cut = name.find("__AT");
  const std::string plain = cut == std::string::npos ? name : name.substr(0, cut);
  if (t == -2) return quote ? q + name + q : plain;
  return "next(" + q + plain + q + ")";
}

/* ----------------------------------------------------------------- printer */

struct Printer {
  FILE* out;
  TypeChecker* tc;
  VamorEnv* env;

  void str(const char* s) { std::fputs(s, out); }
  // The parentheses keep the grouping of the tree, whatever precedence the reader gives the
  // operators: AND(OR(a, b), c) at step 0 gives ((a__AT0 | b__AT0) & c__AT0).
  void bin(node_ptr e, int t, const char* op) {
    str("(");
    print(car(e), t);
    str(op);
    print(cdr(e), t);
    str(")");
  }
  // Adds no parentheses, as the comma-separated arguments of COLON and WAREAD require. For the
  // comparisons and TIMES the grouping rests on the enclosing text and on operator precedence.
  void bare(node_ptr e, int t, const char* op) {
    print(car(e), t);
    str(op);
    print(cdr(e), t);
  }
  // The message goes to stdout, not into the model, and is flushed before control is lost. As this
  // does not return, the cases that call it need no return of their own and cannot run into the
  // next case.
  [[noreturn]] void invalid(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    UTILS_UNREACHABLE_IN(kSource, "print_sexp_drevlin_custom");
  }
  /* EQUAL/EQDEF and NOTEQUAL: a Boolean compared with a 1-bit word goes
     through bool() */
  void equality(node_ptr e, int t, const char* bool_op, const char* op) {
    SymbType_ptr l = type_of(tc, car(e)), r = type_of(tc, cdr(e));
    // An operand without a type counts as neither word nor Boolean, so the comparison ends in the
    // plain form with op.
    const bool lw = l != nullptr && SymbType_is_word_1(l), rw = r != nullptr && SymbType_is_word_1(r);
    const bool lb = l != nullptr && SymbType_is_boolean(l), rb = r != nullptr && SymbType_is_boolean(r);
    // With w a 1-bit word and b a Boolean, w = b at step 0 becomes (bool(w__AT0) <-> b__AT0). The
    // cast goes on the word side, whichever side that is.
    if (lw && rb) {
      str("(bool(");
      print(car(e), t);
      str(") ");
      str(bool_op);
      str(" ");
      print(cdr(e), t);
      str(")");
    } else if (lb && rw) {
      str("(");
      print(car(e), t);
      str(" ");
      str(bool_op);
      str(" bool(");
      print(cdr(e), t);
      str("))");
    } else if (lb && rb) {
      // The bool_op text comes without spaces and gets them here, while op already holds its own.
      bin(e, t, (std::string(" ") + bool_op + " ").c_str());
    } else {
      bin(e, t, op);
    }
  }

  // Recursive walk that carries the time down to the names. A t of 0 or more is a step, -2 means
  // untimed and -1 means inside a next() of an untimed expression. Operators pass t on unchanged;
  // NEXT, ATTIME and SMALLINIT alter it for their operand alone.
  void print(node_ptr e, int t) {
    if (e == nullptr) {
      str(" Nil ");
      return;
    }
    switch (node_get_type(e)) {
      case TRUE: str("TRUE"); return;
      case FALSE: str("FALSE"); return;
      case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        str(sprint(env, e).c_str());
        return;
      case ATOM: case DOT: case BIT: case ARRAY: str(var_name_at_time(env, e, t).c_str()); return;
      case ATTIME: {
        const int n = NODE_TO_INT(car(cdr(e)));
        // An ATTIME is accepted in an untimed walk, or when it repeats the step being printed. A
        // different step would give the operand two times at once, which is an internal error.
        if (t >= 0 && t != n)
          ErrorMgr_internal_error(error_mgr(env),
                                  "Nested ATTIME node, or an attempt to print timed expression to a different time value");
        // With t = -1 a next() surrounds the node, so next of x fixed at step 3 is x__AT4;
        // otherwise the fixed step is used as it is.
        print(car(e), t == -1 ? n + 1 : n);
        return;
      }
      // Adding one works for both kinds of time: step 3 becomes 4, and the untimed -2 becomes -1,
      // which var_name_at_time writes as next(...).
      case NEXT: print(car(e), t + 1); return;
      case SMALLINIT: print(car(e), 0); return;
      // The context is dropped, not applied, so the names below it must already be resolved.
      // write_formula flattens a CONTEXT it meets before calling the printer.
      case CONTEXT: print(cdr(e), t); return;
      case FAILURE: str("_SOME_DEFAULT_VALUE_"); return;
      case AND: bin(e, t, " & "); return;
      case OR: bin(e, t, " | "); return;
      case XOR: bin(e, t, " xor "); return;
      case XNOR: bin(e, t, " xnor "); return;
      case IMPLIES: bin(e, t, " implies "); return;
      case IFF: bin(e, t, " iff "); return;
      case NOT:
        str("!(");
        print(car(e), t);
        str(")");
        return;
      case EQUAL: case EQDEF: equality(e, t, "<->", " = "); return;
      case NOTEQUAL: equality(e, t, "xor", " != "); return;
      case LT: bare(e, t, " < "); return;
      case GT: bare(e, t, " > "); return;
      case LE: bare(e, t, " <= "); return;
      case GE: bare(e, t, " >= "); return;
      case PLUS: bin(e, t, " + "); return;
      case MINUS: bin(e, t, " - "); return;
      case TIMES: bare(e, t, " * "); return;
      case UMINUS:
        str("( -");
        print(car(e), t);
        str(")");
        return;
      case LSHIFT: bin(e, t, " << "); return;
      case RSHIFT: bin(e, t, " >> "); return;
      case BIT_SELECTION:
        print(car(e), t);
        str("[");
        print(car(cdr(e)), t);
        str(":");
        print(cdr(cdr(e)), t);
        str("]");
        return;
      case CONCATENATION: bin(e, t, " :: "); return;
      case CAST_BOOL:
        // The two casts are spelled out with 1-bit constants: a word w becomes (w = 0b1_1), and a
        // Boolean b becomes ite(b, 0b1_1, 0b1_0).
        str("(");
        print(car(e), t);
        str(" = 0b1_1)");
        return;
      case CAST_WORD1:
        str("ite(");
        print(car(e), t);
        str(", 0b1_1, 0b1_0)");
        return;
      case CASE: {
        node_ptr branch = car(e);
        // A FAILURE remainder marks the last branch. Its condition is dropped and its value
        // becomes the final else, which relies on the conditions covering every case. With a : 1;
        // TRUE : 2 the output is ite(a, 1, 2).
        if (node_get_type(cdr(e)) == FAILURE) {
          print(cdr(branch), t);
          return;
        }
        str("\nite(");
        print(car(branch), t);
        str(", ");
        print(cdr(branch), t);
        str(", ");
        print(cdr(e), t);
        str(")");
        return;
      }
      case COLON: bare(e, t, ", "); return;
      case WAREAD:
        str("READ(");
        bare(e, t, ", ");
        str(")\n");
        return;
      case WAWRITE:
        str("WRITE(");
        print(car(e), t);
        str(", ");
        print(car(cdr(e)), t);
        str(", ");
        print(cdr(cdr(e)), t);
        str(")\n");
        return;
      case WORDARRAY: str("UNABLE TO DEAL WITH WORDARRAY  "); return;
      case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG:
      case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O: case S: case T: case V: case U:
      case UNION: case SETIN:
        return;
      case DIVIDE: case MOD: invalid("DIVIDE AND MOD NOT ALLOWED");
      case LROTATE: case RROTATE: invalid("ROTATIONAL SHIFT NOT ALLOWED");
      case FLOOR: invalid("FLOOR NOT ALLOWED");
      // No return follows, so this counts on the internal error not coming back; otherwise the
      // node would be treated like the wrappers below and its car printed.
      case SIGNED_WORD: case NUMBER_SIGNED_WORD:
        ErrorMgr_internal_error(error_mgr(env), "Signed words are not supported by drevlin\n");
      /* statements and types, as a debugging aid */
      case TRANS: case INIT: case INVAR: print(car(e), t); return;
      case ASSIGN: print(car(e), t); str(")"); return;
      case FAIRNESS: wrap("\n(FAIRNESS ", car(e), ")", t); return;
      case SPEC: wrap("\n(SPEC ", car(e), ")", t); return;
      case COMPUTE: wrap("\n(COMPUTE ", car(e), ")", t); return;
      case DEFINE: wrap("\nDEFINE := ", car(e), ")", t); return;
      case ISA: wrap("\n(ISA ", car(e), ")", t); return;
      case MODULE: str("\n(MODULE "); print(car(e), t); print(cdr(e), t); str(") "); return;
      case PROCESS: wrap("\n(PROCESS ", car(e), ")", t); return;
      case MODTYPE: str("\n(MODTYPE "); print(car(e), t); print(cdr(e), t); str(")"); return;
      case MINU: str("\n(MINU "); print(car(e), t); print(cdr(e), t); str(")"); return;
      case MAXU: str("\n(MAXU "); print(car(e), t); print(cdr(e), t); str(")"); return;
      case VAR:
        str("\n(VAR ");
        if (car(e) != nullptr && cdr(e) != nullptr) {
          str("(CAR (BDD TO BE PRINTED))(CDR ");
          print(cdr(e), t);
          str("))");
        } else if (cdr(e) != nullptr) {
          str("(CDR ");
          print(cdr(e), t);
          str("))");
        } else {
          print(car(e), t);
          str(")");
        }
        return;
      case BOOLEAN: str("(BOOLEAN)"); return;
      case SCALAR: wrap("(SCALAR ", car(e), ")", t); return;
      case CONS: str("\n# (CONS "); print(car(e), t); print(cdr(e), t); str("# )"); return;
      case BDD: str("(BDD TO BE PRINTED)"); return;
      case SEMI: str("\n(SEMI "); print(car(e), t); print(cdr(e), t); str(")\n"); return;
      case TWODOTS: str("\n(TWODOTS "); print(car(e), t); print(cdr(e), t); str(")"); return;
      case SELF: str("(SELF)"); return;
      case IFTHENELSE: str("\n (IFTHENELSE "); print(car(e), t); print(cdr(e), t); str(")\n"); return;
      case UNSIGNED_WORD: wrap("(WORD ", car(e), ")", t); return;
      case INT: str("(INT)"); return;
      case REAL: str("(REAL)"); return;
      default:
        // An unlisted node type leaves its number in the output and the expression itself on the
        // error stream before the internal error, so that the missing case can be identified.
        str("\n\n ********* No Match \n");
        std::fprintf(out, "********** Descriptor: %d \n", node_get_type(e));
        StreamMgr_nprint_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                               MasterPrinter_get_wff(env), "%N\n", e);
        ErrorMgr_internal_error(error_mgr(env), "Unknown symbol");
    }
  }
  void wrap(const char* open, node_ptr e, const char* close, int t) {
    str(open);
    print(e, t);
    str(close);
  }
};

/* ------------------------------------------------------------ booleanising */

/* Whether the atom depends on a variable of infinite precision, word or
   integer-array type, or holds a real constant: such atoms stay as they are. */
bool needs_theory(SymbTable* st, node_ptr e) {
  // Unary nodes have a null operand, which asks for no theory and ends the recursion.
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case NUMBER_REAL: case NUMBER_FRAC: case NUMBER_EXP: return true;
    // These constants do not decide by themselves: x < 3 is finite when x ranges over 0..7 and
    // needs a theory only when x does. The walk stops here because their fields are not operand
    // expressions.
    case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case FAILURE: return false;
    case ATOM: case DOT: case ARRAY: case BIT:
      if (SymbTable_is_symbol_var(st, e)) {
        SymbType_ptr type = SymbTable_get_var_type(st, e);
        return SymbType_is_infinite_precision(type) || SymbType_is_word(type) || SymbType_is_intarray(type);
      }
      // A define is judged by its flattened body: with d := r + 1 over a real r, the atom d = 1
      // needs a theory although it names no real variable.
      if (SymbTable_is_symbol_define(st, e)) return needs_theory(st, SymbTable_get_define_flatten_body(st, e));
      // An ATOM that is neither variable nor define, such as an enumeration value, is a leaf. A
      // DOT, ARRAY or BIT in that position is judged by its operands instead.
      if (node_get_type(e) == ATOM) return false;
      break;
    default: break;
  }
  return needs_theory(st, car(e)) || needs_theory(st, cdr(e));
}

/* The FORMULA lines of one expression, split at conjunctions. */
void write_formula(FILE* out, TypeChecker* tc, node_ptr expr, int t) {
  if (out == nullptr || expr == nullptr) return;
  // Separate FORMULA lines hold jointly, so splitting a conjunction keeps its meaning, and a TRUE
  // conjunct can be left out. Thus a & (TRUE & b) gives two lines, for a and for b, while a | b
  // stays on one.
  switch (node_get_type(expr)) {
    case CONS: case AND:
      write_formula(out, tc, car(expr), t);
      write_formula(out, tc, cdr(expr), t);
      return;
    case CONTEXT: {
      std::fputs("\n# FIX MULTIPLE INVARS\nFORMULA ", out);
      Printer{out, tc, SymbTable_get_environment(TypeChecker_get_symb_table(tc))}.print(
          Compile_FlattenExpr(TypeChecker_get_symb_table(tc), cdr(expr), car(expr)), t);
      return;
    }
    case TRUE: return;
    default:
      std::fputs("FORMULA ", out);
      print_sexp_drevlin_custom(out, tc, expr, t);
      std::fputs("\n", out);
  }
}

void write_block(FILE* out, DrevEnc_ptr E, SymbLayer* layer, NodeList_ptr vars, int t, bool defines) {
  // Only defines need the layer, because their bodies are booleanised; declarations contain no
  // expression.
  if (defines)
    write_defines_at_time(out, E, layer, vars, t);
  else
    drevlin_write_vars_at_time(out, E, vars, t);
}

}  // namespace

/* ------------------------------------------------------------------ public */

char* drevlin_get_var_name_at_time(VamorEnv* env, node_ptr var, int t) {
  // The string comes from strdup, so the caller owns it and must release it with free.
  return strdup(var_name_at_time(env, var, t).c_str());
}

void drevlin_print_var_name_at_time(FILE* out, node_ptr var, int t, VamorEnv* env) {
  std::fputs(var_name_at_time(env, var, t).c_str(), out);
}

// The environment is taken from the checker's symbol table, so the checker must belong to the
// table that declares the names in expr. Neither a keyword nor a line end is added, which lets
// callers embed the text in FORMULA and DEFINE lines.
void print_sexp_drevlin_custom(FILE* out, TypeChecker* type_checker, node_ptr expr, int t) {
  Printer{out, type_checker, SymbTable_get_environment(TypeChecker_get_symb_table(type_checker))}.print(expr, t);
}

// Splits and prints only: expr must already be normalised and booleanised, which
// drevlin_write_expr_at_time does for a raw expression. The result is 0 whatever was written.
int drevlin_write_formula(FILE* out, TypeChecker* type_checker, node_ptr expr, int t) {
  write_formula(out, type_checker, expr, t);
  return 0;
}

// Rebuilds the expression with its finite-domain atoms replaced by Boolean formulas. This is
// needed because drevlin_write_vars_at_time declares a scalar variable through its bits, so a
// formula naming the variable itself would use an undeclared name. With x in 0..7 and r real, x <
// 3 & r < 1.5 has its first conjunct translated and its second kept.
node_ptr drevlin_booleanize_enum_preds(DrevEnc_ptr E, SymbLayer* layer, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  SymbTable* st = BaseEnc_get_symb_table(E);
  VamorEnv* env = E->environment();
  NodeMgr_ptr nm = node_mgr(env);
  auto b = [&](node_ptr e) { return drevlin_booleanize_enum_preds(E, layer, e); };
  const int type = node_get_type(expr);
  switch (type) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      /* the BDD encoder: booleanising scalar atoms needs its ADDs */
      if (!needs_theory(st, expr)) return Compile_expr2bexpr_in_layer(DrevEnc_get_bdd_encoding(E), layer, expr);
      // The relation is kept, but its operands are still visited: a case expression over reals can
      // have a test such as x = 2 on a scalar x, and that test must be translated.
      return NodeMgr_find_node(nm, type, b(car(expr)), b(cdr(expr)));
    case ATTIME: return NodeMgr_find_node(nm, ATTIME, b(car(expr)), cdr(expr));
    // Returned whole, without visiting operands. For COLON this keeps the range of a bit selection
    // such as w[7:4] intact.
    case FAILURE: case ARRAY: case FALSE: case TRUE: case COLON: case ATOM: case NUMBER: case NEXT: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return expr;
    case CASE: {
      node_ptr branch = car(expr);
      // The branch is taken apart and rebuilt here because a COLON passed to the recursion would
      // come back unchanged, leaving the condition untranslated.
      return NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, b(car(branch)), b(cdr(branch))), b(cdr(expr)));
    }
    case IMPLIES: case IFF: case OR: case XOR: case AND: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
    case UMINUS: case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION: case CAST_BOOL: case CAST_WORD1:
    case FLOOR:
      // Unary kinds fit this rebuild too: their null cdr comes back as null.
      return NodeMgr_find_node(nm, type, b(car(expr)), b(cdr(expr)));
    case NOT: return NodeMgr_find_node(nm, NOT, b(car(expr)), nullptr);
    case SMALLINIT: return b(car(expr));
    default: {
      StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
      StreamMgr_print_error(streams, "%s:%d:%s: Unknown expression\n", kSource, __LINE__, "drevlin_booleanize_enum_preds");
      StreamMgr_nprint_error(streams, MasterPrinter_get_wff(env), "%N\n", expr);
      UTILS_UNREACHABLE_IN(kSource, "drevlin_booleanize_enum_preds");
    }
  }
}

// Turns a raw expression into FORMULA lines in a fixed order: normalise, booleanise, then split
// and print at t. A null expression writes nothing, so a machine without, say, an invariant needs
// no special case in the caller.
int drevlin_write_expr_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, node_ptr expr, int t) {
  if (out == nullptr || expr == nullptr) return 0;
  SymbTable* st = BaseEnc_get_symb_table(E);
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  node_ptr normalised = PredicateNormaliser_normalise_expr(normaliser, expr);
  PredicateNormaliser_destroy(normaliser);
  write_formula(out, SymbTable_get_type_checker(st), drevlin_booleanize_enum_preds(E, layer, normalised), t);
  return 0;
}

// Every predicate gets exactly one FORMULA line: conjunctions are not split and a TRUE is written
// out, unlike in drevlin_write_expr_at_time. An empty list still produces the heading; a null list
// produces nothing.
void drevlin_write_preds_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, NodeList_ptr preds, int t) {
  if (out == nullptr || preds == nullptr) return;
  SymbTable* st = BaseEnc_get_symb_table(E);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  std::fprintf(out, "\n# PREDICATES and MIRRORS BEHAVIOUR at step %d\n", t);
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  for (ListIter_ptr it = NodeList_first_iter(preds); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr p = PredicateNormaliser_normalise_expr(normaliser, NodeList_elem_at(preds, it));
    std::fputs("FORMULA ", out);
    print_sexp_drevlin_custom(out, tc, drevlin_booleanize_enum_preds(E, layer, p), t);
    std::fputs("\n", out);
  }
  PredicateNormaliser_destroy(normaliser);
}

// Declares the variables for one step and skips list entries that are not variables. The result is
// 0 when there is no stream or no list entry, else 1, even if every entry was skipped.
int drevlin_write_vars_at_time(FILE* out, DrevEnc_ptr E, NodeList_ptr vars, int t) {
  if (out == nullptr || vars == nullptr || NodeList_is_empty(vars)) return 0;
  SymbTable* st = BaseEnc_get_symb_table(E);
  VamorEnv* env = E->environment();
  std::fprintf(out, "# VARs at step %d\n", t);
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(vars, it);
    if (!SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_signed_word(type)) ErrorMgr_internal_error(error_mgr(env), "Signed words are not supported by drevlin\n");
    if (SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) || SymbType_is_unsigned_word(type)) {
      std::fputs("VAR ", out);
      drevlin_print_var_name_at_time(out, v, t, env);
      std::fputs(" : ", out);
      SymbType_print(type, MasterPrinter_get_wff(env), out);
      std::fputs("\n", out);
    } else {
      // Other types are declared through the bits of their Boolean encoding: a variable over 0..7
      // gives three Boolean VAR lines under a heading of their own. The bits are Boolean, so the
      // recursion goes one level deep. The bit list belongs to this call and is destroyed after
      // use.
      NodeList_ptr bits = BoolEnc_get_var_bits(BoolEncClient_get_bool_enc(E), v);
      drevlin_write_vars_at_time(out, E, bits, t);
      NodeList_destroy(bits);
    }
  }
  return 1;
}

// Writes each define as a typed, timed name with its body at the same step, so d at step 2 is
// introduced as d__AT2. A body that cannot be flattened is reported and skipped while the others
// are still written; an ill-typed body is an internal error.
int write_defines_at_time(FILE* out, DrevEnc_ptr E, SymbLayer* layer, NodeList_ptr defines, int t) {
  if (out == nullptr) return 0;
  SymbTable* st = BaseEnc_get_symb_table(E);
  VamorEnv* env = E->environment();
  TypeChecker* tc = SymbTable_get_type_checker(st);
  if (defines != nullptr && !NodeList_is_empty(defines)) std::fprintf(out, "# DEFINEs at step %d\n", t);
  // A null list becomes a null iterator, which has to count as the end so that the loop is not
  // entered.
  for (ListIter_ptr it = defines != nullptr ? NodeList_first_iter(defines) : nullptr; !NodeListIter_is_end(it);
       it = NodeListIter_next(it)) {
    node_ptr d = NodeList_elem_at(defines, it);
    // The body is stored as written in its module, so it is flattened in the define's own context
    // to resolve its names. The flattened body, not the normalised one, later supplies the printed
    // type.
    node_ptr body = Compile_FlattenExpr(st, SymbTable_get_define_body(st, d), SymbTable_get_define_context(st, d));
    if (body == nullptr) {
      StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                            "write_defines_at_time: Flattening failed\n");
      continue;
    }
    if (!TypeChecker_is_expression_wellformed(tc, body, nullptr))
      ErrorMgr_internal_error(error_mgr(env), "Expression violates the type system(in write-drevlin)\n");
    PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
    node_ptr normalised = PredicateNormaliser_normalise_expr(normaliser, body);
    PredicateNormaliser_destroy(normaliser);
    std::fputs("DEFINE ", out);
    drevlin_print_var_name_at_time(out, d, t, env);
    std::fputs(" : ", out);
    SymbType_print(type_of(tc, body), MasterPrinter_get_wff(env), out);
    std::fputs(" := (", out);
    print_sexp_drevlin_custom(out, tc, drevlin_booleanize_enum_preds(E, layer, normalised), t);
    std::fputs(")\n", out);
  }
  std::fputs("\n", out);
  return 0;
}

// Sorts the symbols of the named layers by kind, appending to lists the caller owns. A null target
// list drops that kind, and names without a layer are skipped. Duplicates are not looked for: two
// calls sharing a define list, as in drevlin_write_model, should not name the same layer.
void drevlin_classify_layer_symbols(SymbTable* st, array_t* layer_names, NodeList_ptr state, NodeList_ptr frozen,
                                    NodeList_ptr input, NodeList_ptr defines) {
  if (layer_names == nullptr) return;
  for (int i = 0; i < layer_names->num; ++i) {
    SymbLayer* layer = SymbTable_get_layer(st, array_fetch(const char*, layer_names, i));
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, static_cast<uint32_t>(KIND_MASK_VARS) | static_cast<uint32_t>(KIND_DEFINE)) {
      node_ptr s = SymbLayer_iter_get_symbol(layer, &iter);
      // The mask admits variables and defines only, so a symbol that fails the three variable
      // tests falls through to the defines.
      NodeList_ptr target = SymbTable_is_symbol_state_var(st, s)    ? state
                            : SymbTable_is_symbol_frozen_var(st, s) ? frozen
                            : SymbTable_is_symbol_input_var(st, s)  ? input
                                                                    : defines;
      if (target != nullptr) NodeList_append(target, s);
    }
  }
}

int drevlin_write_model(FILE* init_out, FILE* out, DrevEnc_ptr E, SymbLayer* layer, array_t* layers_a,
                        array_t* layers_b, NodeList_ptr preds, FlatHierarchy* H, int first_trans, int steps) {
  SymbTable* st = BaseEnc_get_symb_table(E);
  // The index of the last state. With steps = 2, k is 1: states at 0 and 1 and the transition 0-1.
  // With steps = 0, k is -1 and the loops over steps do not run.
  const int k = steps - 1;
  NodeList_ptr SA = NodeList_create(), FA = NodeList_create(), IA = NodeList_create(), D = NodeList_create();
  NodeList_ptr SB = NodeList_create(), FB = NodeList_create(), IB = NodeList_create();
  drevlin_classify_layer_symbols(st, layers_a, SA, FA, IA, D);
  drevlin_classify_layer_symbols(st, layers_b, SB, FB, IB, D);
  if (out != nullptr) {
    // Declarations come before the defines and formulas that use their names, so this order must
    // be kept.
    for (int t = 0; t <= k; ++t) write_block(out, E, layer, SA, t, false);
    std::fputs("\n", out);
    // Inputs stop before k because they belong to a transition, and none leaves the last state:
    // with k = 1 they are declared at step 0 only.
    for (int t = 0; t < k; ++t) write_block(out, E, layer, IA, t, false);
    std::fputs("\n", out);
    if (k < 0) {
      std::fputs("\n", out);
    } else {
      for (int t = 0; t <= k; ++t) write_block(out, E, layer, SB, t, false);
      std::fputs("\n", out);
      for (int t = 0; t <= k; ++t) write_block(out, E, layer, D, t, true);
    }
  }
  if (init_out != nullptr) {
    std::fputs("\n# INITIAL CONDITION\n", init_out);
    // A separate stream has to stand alone, so it repeats the step 0 declarations and defines and
    // adds the invariant and predicates. On a shared stream those are written by the other parts,
    // and repeating them would declare names twice. The test compares stream pointers, so two
    // streams opened on one file count as separate.
    if (init_out != out) {
      write_block(init_out, E, layer, SA, 0, false);
      write_block(init_out, E, layer, D, 0, true);
      write_block(init_out, E, layer, SB, 0, false);
      drevlin_write_expr_at_time(init_out, E, layer, FlatHierarchy_get_init(H), 0);
      drevlin_write_expr_at_time(init_out, E, layer, FlatHierarchy_get_invar(H), 0);
      drevlin_write_preds_at_time(init_out, E, layer, preds, 0);
    } else {
      drevlin_write_expr_at_time(init_out, E, layer, FlatHierarchy_get_init(H), 0);
    }
    std::fputs("\n", init_out);
  }
  if (k >= 0 && out != nullptr) {
    for (int t = 0; t <= k; ++t) {
      std::fprintf(out, "\n# INVARIANT at step %d\n", t);
      drevlin_write_expr_at_time(out, E, layer, FlatHierarchy_get_invar(H), t);
    }
    // Printing at s places current variables at s and next ones at s + 1, so s must stay below k
    // for both to be declared. A larger first_trans leaves out earlier transitions: steps = 4 with
    // first_trans = 2 writes only 2-3.
    for (int s = first_trans; s < k; ++s) {
      std::fprintf(out, "\n# TRANS at step %d-%d\n", s, s + 1);
      drevlin_write_expr_at_time(out, E, layer, FlatHierarchy_get_trans(H), s);
    }
    for (int t = 0; t <= k; ++t) drevlin_write_preds_at_time(out, E, layer, preds, t);
  }
  // The lists were created here and are released here; the symbol nodes in them belong to the node
  // manager.
  for (NodeList_ptr l : {SA, FA, IA, D, SB, FB, IB}) NodeList_destroy(l);
  return 0;
}
