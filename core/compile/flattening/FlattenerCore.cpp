// Flattening rules of the core SMV language (node types 100..253).
#include <climits>

#include "core/compile/compileInt.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/FlattenerCoreInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/WordNumber.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Flattens core language expressions through one large switch on the node type. Operators are
// rebuilt from their flattened children, literals are returned as they are, and names go through
// the symbol table to a constant, a parameter's actual or a definition. Casts, count, sizeof and
// word constants are rewritten into simpler nodes after type or value checks. Subscripts, READ,
// WRITE, constant arrays and whole-array comparisons and assignments are handed to the array
// rules, which call back into flattening for their operands. The table, memo and mode travel
// together through these calls.
WordNumberMgr_ptr words(VamorEnv* env) {
  return static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
}

// The context is null for an expression that is already flattened; one still as written needs the
// context it was written in.
SymbType_ptr type_of(SymbTable_ptr st, node_ptr e, node_ptr context) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, context);
}

// Types whose values are already numbers: toint returns them unchanged, and bool compares them
// with the number 0.
bool is_int_like(SymbType_ptr t) {
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
         SymbType_is_pure_int_enum(t);
}

node_ptr uword_const(VamorEnv* env, uint64_t value, int width) {
  return NodeMgr_find_node(NodeMgr_get(env), NUMBER_UNSIGNED_WORD,
                           NODE_PTR(WordNumberMgr_integer_to_word_number(words(env), value, width)),
                           nullptr);
}

node_ptr number(VamorEnv* env, int value) {
  return NodeMgr_find_node(NodeMgr_get(env), NUMBER, NODE_FROM_INT(value), nullptr);
}

}  // namespace

// The bit term of bit k of a word E: if E[k:k] = 0ud1_1 then 2^k else 0
// (polarity 0), or with != (polarity 1).
node_ptr flattener_core_word_bit_term(VamorEnv* env, node_ptr expr, int bit, int polarity) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr k = number(env, bit);
  // A selection takes a high and a low bit, so k:k picks the single bit k as a word of width 1.
  // That is why it is compared with a word constant and not with TRUE.
  node_ptr sel = NodeMgr_new_node(nodes, BIT_SELECTION, expr, NodeMgr_new_node(nodes, COLON, k, k));
  node_ptr cond = NodeMgr_new_node(nodes, polarity == 0 ? EQUAL : NOTEQUAL, sel,
                                   uword_const(env, 1, 1));
  // For bit 2 and polarity 0 this gives: if E[2:2] = 0ud1_1 then 4 else 0. The bit must stay below
  // 31, or 1 << bit would not fit in an int.
  return NodeMgr_new_node(nodes, IFTHENELSE,
                          NodeMgr_new_node(nodes, COLON, cond, number(env, 1 << bit)),
                          number(env, 0));
}

// Expresses a word as a sum of its bits' weights. Unsigned words stop at width 31 and signed ones
// at 32, since wider values would not fit in an int; other types end in the cast error.
node_ptr flattener_core_word_to_int(VamorEnv* env, node_ptr expr, SymbType_ptr type) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  const int w = SymbType_get_word_width(type);
  // Adds the terms of bits from..to, lowest bit first. An empty range gives null, so callers keep
  // from no greater than to.
  auto sum = [&](int from, int to, int polarity) {
    node_ptr s = nullptr;
    for (int k = from; k <= to; ++k) {
      node_ptr t = flattener_core_word_bit_term(env, expr, k, polarity);
      s = s == nullptr ? t : NodeMgr_new_node(nodes, PLUS, s, t);
    }
    return s;
  };
  if (SymbType_is_unsigned_word(type) && w < 32) return sum(0, w - 1, 0);
  if (SymbType_is_signed_word(type) && w <= 32) {
    // With width 1 the sign bit is also the only value bit.
    node_ptr p = sum(0, w > 1 ? w - 2 : 0, 0);
    // The negative case sums the weights of the zero bits and negates that sum plus one. For the
    // 4-bit word 1010, bits 0 and 2 are zero, so n = 1 + 4 = 5 and the result is -(5 + 1) = -6.
    // For width 1 with the bit set, n = 0 and the result is -1.
    node_ptr n = sum(0, w > 1 ? w - 2 : 0, 1);
    node_ptr sign = NodeMgr_new_node(
        nodes, BIT_SELECTION, expr,
        NodeMgr_new_node(nodes, COLON, number(env, w - 1), number(env, w - 1)));
    node_ptr positive = NodeMgr_new_node(nodes, EQUAL, sign, uword_const(env, 0, 1));
    // A clear sign bit selects the plain sum; the second part of the CASE is its else branch and
    // covers a set sign bit.
    return NodeMgr_new_node(
        nodes, CASE, NodeMgr_new_node(nodes, COLON, positive, p),
        NodeMgr_new_node(nodes, UMINUS, NodeMgr_new_node(nodes, PLUS, n, number(env, 1)), nullptr));
  }
  ErrorMgr_error_invalid_word_to_int_cast(errmgr(env), expr);
}

[[noreturn]] void compile_error_bit_selection_assignment(VamorEnv* env, node_ptr expr) {
  ErrorMgr* em = errmgr(env);
  // The global line number is set before the error starts, so that the message refers to the line
  // of the selection.
  vamor_yylineno = node_get_lineno(expr);
  ErrorMgr_start_error(em);
  StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "Bit selection '%N':\n", expr);
  StreamMgr_print_error(streams(env),
                        "Error: Current version does not support assignment of bit selections.\n");
  ErrorMgr_finish_error(em);
}

FlattenerBase_ptr FlattenerCore_create(VamorEnv* env, const char* name) {
  return new FlattenerCore(env, name);
}

// True only for a variable array named as a whole. Array defines and array values do not count, so
// callers that accept those must test for them separately.
bool FlattenerCore::is_variable_array(const Call& c, node_ptr n) const {
  return n != nullptr && SymbTable_is_symbol_variable_array(c.st, n);
}

namespace {

// uwconst/swconst: checks of the width and value, then the word constant.
node_ptr flatten_word_constant(VamorEnv* env, SymbTable_ptr st, node_ptr expr, node_ptr value,
                               node_ptr width, node_ptr context) {
  // Value and width arrive flattened and must both reduce to constants, because the result is a
  // single literal node. The width is settled first, since the value can only be checked against
  // it.
  ErrorMgr* em = errmgr(env);
  node_ptr wn = compile_flatten_to_number(st, width, context);
  if (wn == nullptr)
    ErrorMgr_report_error(em, "width specifier of swconst/uwconst operator is not a constant");
  long long w = 0;
  switch (node_get_type(wn)) {
    case NUMBER: w = NODE_TO_INT(car(wn)); break;
    case NUMBER_UNSIGNED_WORD: {
      const uint64_t u = WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(wn)));
      // The comparison is made on the full 64-bit value before converting, so a large word cannot
      // wrap round to a small, valid-looking width.
      if (u > static_cast<uint64_t>(INT_MAX))
        ErrorMgr_report_error(em, "width specifier of swconst/uwconst operator is not representable as int");
      w = static_cast<long long>(u);
      break;
    }
    case NUMBER_SIGNED_WORD: {
      const int64_t s = WordNumber_get_signed_value(reinterpret_cast<WordNumber_ptr>(car(wn)));
      if (s > INT_MAX || s < INT_MIN)
        ErrorMgr_report_error(em, "width specifier of swconst/uwconst operator is not representable as int");
      w = s;
      break;
    }
    default:
      ErrorMgr_report_error(em, "width specifier of swconst/uwconst operator is not an integer or word constant");
  }
  // The lower limit is 1: a zero or negative width is rejected here, which also keeps the shift
  // counts below from going negative.
  const int max = WordNumber_get_max_width();
  if (w < 1 || w > max) ErrorMgr_report_error(em, "width specifier is out of range [0, %i]", max);
  node_ptr vn = compile_flatten_to_number(st, value, context);
  if (vn == nullptr || node_get_type(vn) != NUMBER)
    ErrorMgr_report_error(em, "value specifier of swconst/uwconst operator is not an integer constant");
  const long long v = NODE_TO_INT(car(vn));
  const bool is_unsigned = node_get_type(expr) == UWCONST;
  bool fits = true;
  // Widths reach 64: compare through unsigned shifts that cannot overflow.
  if (v > 0) {
    // A signed word gives one bit to the sign. With width 4, uwconst accepts values up to 15 and
    // swconst values up to 7.
    const int bits = is_unsigned ? static_cast<int>(w) : static_cast<int>(w) - 1;
    fits = bits >= 63 || static_cast<unsigned long long>(v) < (1ULL << bits);
  } else if (v < 0) {
    // Negative values reach one further than positive ones: with width 4, -8 fits because 8 <= 8,
    // and -9 does not. The same limit applies to uwconst.
    fits = w - 1 >= 63 || static_cast<unsigned long long>(-v) <= (1ULL << (w - 1));
  }
  if (!fits)
    ErrorMgr_report_error(em, "value specifier of swconst/uwconst operator is not representable with provided width");
  // The sign of the value picks the constructor, while the operator picks the node type. A
  // negative value given to uwconst is therefore built as signed and labelled unsigned.
  WordNumber_ptr word = v >= 0 ? WordNumberMgr_integer_to_word_number(words(env), v, static_cast<int>(w))
                               : WordNumberMgr_signed_integer_to_word_number(words(env), v, static_cast<int>(w));
  return NodeMgr_find_node(NodeMgr_get(env), is_unsigned ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD,
                           NODE_PTR(word), nullptr);
}

}  // namespace

node_ptr FlattenerCore::flatten(SymbTable_ptr st, hash_ptr memo, node_ptr expr, node_ptr context,
                                int mode) {
  if (expr == nullptr) return nullptr;
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  LineScope line(node_get_lineno(expr));
  const Call c{st, memo, mode};
  const int type = node_get_type(expr);
  // fl keeps the current context and suits subexpressions written in the same place. Parts that
  // belong to another context go through rec directly.
  auto fl = [&](node_ptr e) { return rec(c, e, context); };
  auto rebuilt = [&](node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes, type, l, r); };

  switch (type) {
    case SPEC: case LTLSPEC: case PSLSPEC: case INVARSPEC: case COMPUTE: {
      node_ptr body = car(expr);
      // The specification wrapper is dropped, leaving only the flattened formula. If the body
      // names its own context, that one replaces the caller's.
      if (body != nullptr && node_get_type(body) == CONTEXT) return rec(c, cdr(body), car(body));
      return fl(body);
    }
    case CONTEXT:
      return rec(c, cdr(expr), car(expr));
    case ATTIME:
      return NodeMgr_find_node(nodes, ATTIME, fl(car(expr)), fl(cdr(expr)));
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      // Literals contain no names, so neither the context nor the mode can change them.
      return NodeMgr_share_node(nodes, expr);
    case TWODOTS: case BIT:
      return expr;
    case EU: case AU: case MINU: case MAXU: case CASE: case COLON: case IFTHENELSE: case IMPLIES:
    case IFF: case OR: case XOR: case XNOR: case S: case U: case T: case V: case LT: case GT:
    case LE: case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES:
    case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION:
    case BIT_SELECTION: case ARRAY_DEF: {
      // The left side is flattened in its own statement because C++ leaves the order of call
      // arguments open. This fixes which side's error is reported first.
      node_ptr l = fl(car(expr));
      return rebuilt(l, fl(cdr(expr)));
    }
    case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case X: case G: case F:
    case Y: case Z: case H: case O: case UMINUS: case NEXT: case CAST_WORD1: case CAST_SIGNED:
    case CAST_UNSIGNED: case TYPEOF:
      return rebuilt(fl(car(expr)), nullptr);
    case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
      // The bounds are copied into the result without flattening, so they must already be a
      // literal range of natural numbers.
      if (!Utils_range_is_natural(cdr(expr))) ErrorMgr_error_invalid_subrange(em, cdr(expr));
      return rebuilt(fl(car(expr)), cdr(expr));
    case ATOM: case DOT: {
      // Failed lookups are reported first, then constants, then parameters; whatever remains is a
      // declared name. That order matters because the later steps use the resolved name without
      // testing it again.
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, expr, context);
      if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      if (type == ATOM && ResolvedSymbol_is_constant(&rs)) return name;
      // The actual may itself contain names, defines or further parameters, so it is flattened in
      // turn instead of being returned directly.
      if (ResolvedSymbol_is_parameter(&rs))
        return fl(SymbTable_get_flatten_actual_parameter(st, name));
      // The mode decides here whether a define stays a name (0) or becomes its flattened body (1).
      return Flattener_get_definition(static_cast<Flattener_ptr>(master()), st, name, mode);
    }
    case ARRAY:
      return flatten_subscript(c, expr, context);
    case EQUAL: case NOTEQUAL: {
      node_ptr l = fl(car(expr));
      node_ptr r = fl(cdr(expr));
      // NEXT is looked through so that next(A) = B is also seen as an array comparison. The
      // operands are passed on with NEXT still in place, as the array rule handles it for each
      // element.
      node_ptr base = l != nullptr && node_get_type(l) == NEXT ? car(l) : l;
      if (is_variable_array(c, base) || ArrayValue_is(l))
        return flatten_array_comparison(c, type, l, r);
      return rebuilt(l, r);
    }
    case CONS: case AND: {
      node_ptr l = fl(car(expr));
      // The assignment is handed over unflattened, because a whole-array assignment becomes
      // several list entries and can only be split where the enclosing list is at hand.
      if (cdr(expr) != nullptr && node_get_type(cdr(expr)) == EQDEF)
        return flatten_whole_array_assign(c, expr, l, cdr(expr), context);
      return rebuilt(l, fl(cdr(expr)));
    }
    case EQDEF: {
      node_ptr lhs = car(expr);
      // X is the bare target and L the target with its NEXT or SMALLINIT put back. The checks
      // below look at X, and the result is built from L.
      node_ptr X = nullptr;
      node_ptr L = nullptr;
      if (lhs != nullptr && (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT)) {
        X = fl(car(lhs));
        L = NodeMgr_new_node(nodes, node_get_type(lhs), X, nullptr);
      } else {
        X = L = fl(lhs);
      }
      node_ptr R = fl(cdr(expr));
      // A non-constant subscript such as A[i] flattens to a chain over the elements, which names
      // no single variable to assign.
      if (X != nullptr && (node_get_type(X) == CASE || node_get_type(X) == IFTHENELSE))
        ErrorMgr_report_error(em, "Expressions not allowed in array subscripts on left hand side of assignments");
      if (!is_variable_array(c, X)) {
        // Bit selections are tested before the general check, which would also reject them but
        // with a less precise message.
        if (X != nullptr && node_get_type(X) == BIT_SELECTION)
          compile_error_bit_selection_assignment(env, lhs);
        if (X == nullptr || !SymbTable_is_symbol_var(st, X))
          ErrorMgr_error_lhs_not_variable(em, expr);
      }
      return NodeMgr_new_node(nodes, EQDEF, L, R);
    }
    case SELF:
      StreamMgr_print_error(streams(env),
                            "flattener_core_flatten: invalid usage of identifier \"self\"\n");
      ErrorMgr_exit(em, 1);
    case CAST_BOOL: {
      node_ptr E = fl(car(expr));
      SymbType_ptr t = type_of(st, E, nullptr);
      // The cast becomes: case E = 0 : FALSE; otherwise TRUE. A boolean needs no case, and a word
      // of width 1 is compared with a word zero so that both sides have the same type.
      if (SymbType_is_boolean(t)) return E;
      node_ptr zero = nullptr;
      if (is_int_like(t))
        zero = number(env, 0);
      else if (SymbType_is_unsigned_word(t) && SymbType_get_word_width(t) == 1)
        zero = uword_const(env, 0, 1);
      else
        ErrorMgr_error_invalid_bool_cast(em, E);
      ExprMgr_ptr x = exprs(env);
      return NodeMgr_new_node(
          nodes, CASE,
          NodeMgr_new_node(nodes, COLON, NodeMgr_new_node(nodes, EQUAL, E, zero), ExprMgr_false(x)),
          ExprMgr_true(x));
    }
    case CAST_TOINT: {
      node_ptr E = fl(car(expr));
      SymbType_ptr t = type_of(st, E, nullptr);
      if (is_int_like(t)) return E;
      // A boolean becomes 1 or 0 through a CASE, while words are expanded bit by bit.
      if (SymbType_is_boolean(t))
        return NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, E, number(env, 1)),
                                number(env, 0));
      if (SymbType_is_word(t)) return flattener_core_word_to_int(env, E, t);
      ErrorMgr_error_invalid_int_cast(em, E);
    }
    case COUNT: {
      // Each argument is checked as written, then flattened as a toint cast. New terms go in
      // front, so count(a, b, c) gives toint(c) + (toint(b) + toint(a)); an empty list gives null.
      node_ptr sum = nullptr;
      for (node_ptr l = car(expr); l != nullptr; l = cdr(l)) {
        node_ptr b = car(l);
        if (!SymbType_is_boolean(type_of(st, b, context))) ErrorMgr_error_count_not_boolean(em, b);
        node_ptr term = fl(NodeMgr_new_node(nodes, CAST_TOINT, b, nullptr));
        sum = sum == nullptr ? term : NodeMgr_new_node(nodes, PLUS, term, sum);
      }
      return sum;
    }
    case FLOOR: {
      node_ptr E = fl(car(expr));
      // Rounding down leaves an integer unchanged, so the operator is dropped.
      if (SymbType_is_integer(type_of(st, E, nullptr))) return E;
      return NodeMgr_new_node(nodes, FLOOR, E, nullptr);
    }
    case UWCONST: case SWCONST:
      return flatten_word_constant(env, st, expr, fl(car(expr)), fl(cdr(expr)), context);
    case EXTEND: case WRESIZE: {
      node_ptr l = fl(car(expr));
      node_ptr r = fl(cdr(expr));
      // The constant is only needed for the check. The node is rebuilt with the flattened operand
      // r, not with the reduced number.
      node_ptr n = compile_flatten_to_number(st, r, context);
      if (n == nullptr || node_get_type(n) != NUMBER) {
        if (type == EXTEND) ErrorMgr_error_extend_non_constant(em, cdr(expr));
        ErrorMgr_error_resize_non_constant(em, cdr(expr));
      }
      return rebuilt(l, r);
    }
    case WSIZEOF: {
      // Only the operand's type matters, so the result is a literal: the size of an 8-bit word is
      // the number 8.
      SymbType_ptr t = type_of(st, fl(car(expr)), nullptr);
      if (!SymbType_is_word(t)) ErrorMgr_error_sizeof_non_word(em, car(expr));
      return number(env, SymbType_get_word_width(t));
    }
    case WAREAD:
      return flatten_read(c, expr, context);
    case WAWRITE:
      return flatten_write(c, expr, context);
    case CONSTARRAY:
      return flatten_constarray(c, expr, context);
    case NFUNCTION: {
      // The arguments are ordinary expressions and are flattened, but the function's name is only
      // resolved. When the name is a parameter, its actual is flattened and resolved once more,
      // with a null context, to reach the function itself.
      node_ptr args = fl(cdr(expr));
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, car(expr), context);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      if (ResolvedSymbol_is_parameter(&rs)) {
        node_ptr actual = fl(SymbTable_get_flatten_actual_parameter(st, name));
        ResolvedSymbol ra = SymbTable_resolve_symbol(st, actual, nullptr);
        name = ResolvedSymbol_get_resolved_name(&ra);
      }
      return NodeMgr_new_node(nodes, NFUNCTION, name, args);
    }
    case ARRAY_ELEMENTS:
      // The new node points at the same record as the old one; the entries are not copied. A
      // record must therefore not be changed once a node refers to it.
      return NodeMgr_new_node(nodes, ARRAY_ELEMENTS, car(expr), cdr(expr));
    default:
      // Node types without a rule give null, the same result as a null expression, so callers
      // cannot tell the two apart.
      return nullptr;
  }
}
