// The type rules of the core expression language: one rule per node kind,
// each giving a shared type (the error type after a reported violation).
#include <cstdlib>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/checkers/checkersInt.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/symb_services.h"

namespace {

// Types an expression of the core language by recursion over its tree. check_expression looks in
// the master's memo, calls rule on a miss and normally stores the result. rule switches on the
// node kind and hands names, conditionals, word operators, arrays and function calls to methods of
// their own. Operands mostly come back through operand_type, which stays in this checker or asks
// the master for kinds outside its range. The memo and the symbol table are reached through the
// TypeChecker, so the checker must be attached to one first.
const char* const SOURCE = "core/compile/type_checking/checkers/CheckerCore";

bool is_word(SymbType_ptr t) { return SymbType_is_word(t); }
bool is_bool(SymbType_ptr t) { return SymbType_is_boolean(t); }

/* The value of a constant shift amount, when it is one. */
bool constant_value(node_ptr n, int64_t* value) {
  if (n == nullptr) return false;
  switch (node_get_type(n)) {
    case NUMBER:
      *value = NODE_TO_INT(car(n));
      return true;
    case NUMBER_UNSIGNED_WORD:
      *value = static_cast<int64_t>(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n))));
      return true;
    case NUMBER_SIGNED_WORD:
      *value = WordNumber_get_signed_value(reinterpret_cast<WordNumber_ptr>(car(n)));
      return true;
    default:
      // The output is left unset here, so a caller must test the result before reading the value.
      return false;
  }
}

// These operators share one rule: an optional range in the cdr, and a boolean operand. The bounded
// until operators EBU and ABU are left out because rule treats them separately.
bool is_unary_temporal(int t) {
  switch (t) {
    case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF: case ABG:
    case X: case G: case F: case Y: case Z: case H: case O:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Word types are a separate family: rules that accept both numbers and words test is_word as well.
bool checker_is_numeric(SymbType_ptr t) { return SymbType_is_infinite_precision(t); }

CheckerCore::CheckerCore(VamorEnv* env, const char* name, int first, int count)
    : CheckerBase(env, name, first, count) {}

CheckerBase_ptr CheckerCore_create(VamorEnv* env) { return new CheckerCore(env); }

/* Operators whose long chains nest on the left, as a flattened model's
   conjunctions and sums do. */
static bool is_left_chain(int type) {
  // Each kind listed must have a rule that types the left operand before the right one, since
  // pretype_left_spine depends on that order to keep the messages in sequence.
  switch (type) {
    case AND: case OR: case XOR: case XNOR: case IFF: case PLUS: case MINUS: case TIMES:
    case UNION: case CONCATENATION:
      return true;
    default:
      return false;
  }
}

// Collects the left operands that repeat the operator of e, from the outermost inwards, then types
// them from the innermost outwards. For ((a & b) & c) & d the spine holds (a & b) & c, then a & b,
// and is walked backwards. The nested check_expression calls stop their own scan at once, because
// their left operand is already in the memo.
void CheckerCore::pretype_left_spine(node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = type_checker();
  // Typing the spine in advance helps only if the results are kept; without the memo every step
  // would walk its whole left side again.
  if (!TypeChecker_is_memoizing_enabled(tc)) return;
  const int type = node_get_type(e);
  std::vector<node_ptr> spine;
  for (node_ptr x = car(e); x != nullptr && node_get_type(x) == type; x = car(x)) {
    // A memoised node ends the scan, since recursion into it returns immediately and nothing below
    // it needs typing.
    if (TypeChecker_lookup_memoized_type(tc, type_checker_memo_key(tc, x, ctx)) != nullptr) break;
    spine.push_back(x);
  }
  // The count leaves out e itself: 65 nested operators give 64 entries and take the loop below,
  // while 64 give 63 and recurse.
  if (spine.size() < 64) return;  // shallow enough for plain recursion
  // Deepest first: each node then finds its left operand memoised.  The
  // operands are typed in the order plain recursion would type them, so
  // messages come out in the same order.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) check_expression(*it, ctx);
}

// The memo is consulted before any rule runs, and error types are stored like other results. While
// memoising is on, a faulty expression met again under the same key therefore gets its error type
// back without a repeated message.
SymbType_ptr CheckerCore::check_expression(node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = type_checker();
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = TypeChecker_lookup_memoized_type(tc, key);
  if (memo != nullptr) return memo;
  const int t = node_get_type(e);
  // A chain of one operator as long as the model (a flattened INIT, a sum
  // over thousands of variables) is typed without recursing along it.
  if (is_left_chain(t)) pretype_left_spine(e, ctx);
  // The key goes along with the expression because violations are reported on it, which keeps the
  // context available to the message.
  SymbType_ptr result = rule(e, ctx, key);
  // The word-constant operators and CONTEXT memoise on their own terms.
  if (t == UWCONST || t == SWCONST) return result;
  // Without an outer context the key of a CONTEXT node is the node itself, which is also the key
  // of its inner expression in that context. Typing the inner expression may thus have filled this
  // entry already.
  if (t == CONTEXT && TypeChecker_lookup_memoized_type(tc, key) != nullptr) return result;
  return TypeChecker_memoize_type(tc, key, result);
}

// Chooses the type by node kind. Most cases type the operands first and return the error type if
// one of them has it, so that one mistake does not cause a message at each enclosing level. Where
// a case ends in report43, a true answer gives the error type and a false one lets typing go on
// with an ordinary type.
SymbType_ptr CheckerCore::rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  SymbTable_ptr st = symb_table();
  const int type = node_get_type(e);
  auto ty = [&](node_ptr x) { return operand_type(x, ctx); };
  switch (type) {
    case FAILURE: case FALSE: case TRUE: case BIT:
      return k.boolean();
    case NUMBER: case INT:
      return k.integer();
    case REAL: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return k.real();
    case NUMBER_UNSIGNED_WORD:
      return SymbTablePkg_get_unsigned_word_type(env(), WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(e))));
    case NUMBER_SIGNED_WORD:
      return SymbTablePkg_get_signed_word_type(env(), WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(e))));
    // Here the node describes a type, not a value: the width is read directly from the number node
    // below it and is not evaluated, so it has to be a literal by now.
    case UNSIGNED_WORD:
      return SymbTablePkg_get_unsigned_word_type(env(), NODE_TO_INT(car(car(e))));
    case SIGNED_WORD:
      return SymbTablePkg_get_signed_word_type(env(), NODE_TO_INT(car(car(e))));
    case TWODOTS:
      return SymbTablePkg_get_integer_set_type(env());
    case SELF:
      return k.error();
    case WORDARRAY_TYPE: {
      SymbType_ptr sub = ty(cdr(e));
      if (SymbType_is_error(sub)) return sub;
      return SymbTablePkg_get_wordarray_type(env(), NODE_TO_INT(car(car(e))), sub);
    }
    case INTARRAY_TYPE: {
      SymbType_ptr sub = ty(car(e));
      if (SymbType_is_error(sub) || SymbType_is_enum(sub)) return k.error();
      return SymbTablePkg_get_intarray_type(env(), sub);
    }
    case TYPEOF:
      return ty(car(e));
    case UWCONST:
    case SWCONST: {
      ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env(), ENV_EXPR_MANAGER));
      // Value and width are both flattened in the context before folding. The folded constant
      // therefore depends on no context and is typed with a null one, under its own memo key.
      node_ptr value = symb_table_flatten_expr(st, car(e), ctx);
      node_ptr width = symb_table_flatten_expr(st, cdr(e), ctx);
      node_ptr folded = ExprMgr_word_constant(em, st, type, value, width);
      if (node_get_type(folded) == type) return k.error();  // did not fold to a constant
      return type_checker_check_expression(type_checker(), folded, nullptr);
    }
    case ATOM:
    case DOT:
    case ARRAY: {
      // An indexed form such as a[3] may itself be a declared name, so resolution is tried first.
      // Only an ARRAY node that resolves to nothing is treated as indexing; an undefined ATOM or
      // DOT goes on to name_rule, which reports it.
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
      if (type == ARRAY && ResolvedSymbol_is_undefined(&rs)) return array_rule(e, ctx, key);
      return name_rule(e, ctx, key, rs);
    }
    case CONTEXT:
      return operand_type(cdr(e), car(e));

    case AND:
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: {
      SymbType_ptr a = ty(car(e));
      // A conjunction may lack its right side, as at the end of a list; it then has the type of
      // its left side.
      if (type == AND && cdr(e) == nullptr) return a;
      SymbType_ptr b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      if (is_bool(a) && is_bool(b)) return a;
      // Types are shared, so comparing pointers is enough. Two unsigned words of width 8 match,
      // while widths 8 and 4, or a signed and an unsigned word, do not.
      if (is_word(a) && a == b) return a;
      // Only AND joins statements. Two statements stay a statement, and a statement joined with a
      // boolean counts as boolean.
      if (type == AND) {
        if (SymbType_is_statement(a) && SymbType_is_statement(b)) return a;
        if ((is_bool(a) && SymbType_is_statement(b)) || (SymbType_is_statement(a) && is_bool(b)))
          return k.boolean();
      }
      return k.report43(key, a, b) ? k.error() : a;
    }
    case NOT: {
      SymbType_ptr a = ty(car(e));
      if (SymbType_is_error(a)) return a;
      if (is_bool(a) || is_word(a)) return a;
      return k.report43(key, a) ? k.error() : a;
    }
    case EBU:
    case ABU:
      // The range is tested before the operand is typed, so a bad range ends the rule without
      // looking at the operand. Otherwise the operand's type is passed up unchanged.
      if (cdr(e) != nullptr && !Utils_range_is_natural(cdr(e)))
      {
        viol_handler(TYPE_VIOLATION_INVALID_RANGE, key);
        return k.error();
      }
      return ty(car(e));
    case EU: case AU: case S: case U: case T: case V: case MINU: case MAXU: {
      SymbType_ptr a = ty(car(e)), b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      if (is_bool(a) && is_bool(b)) return k.boolean();
      return k.report43(key, a, b) ? k.error() : k.boolean();
    }

    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: {
      SymbType_ptr a = ty(car(e)), b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      const bool relation = type == EQUAL || type == NOTEQUAL;
      // Equality between arrays asks for equal types and does not look for a common greater type.
      if (relation && ((SymbType_is_array(a) && SymbType_is_array(b)) ||
                       (SymbType_is_intarray(a) && SymbType_is_intarray(b)) ||
                       (SymbType_is_wordarray(a) && SymbType_is_wordarray(b))))
        return SymbType_equals(a, b) ? k.boolean() : k.error();
      // The greater type is null when the operands have no common one. Ordering needs it to be
      // numeric or a word; equality also accepts enumerations, word arrays and booleans. With an
      // enumeration as the common type, = passes and < goes to report43.
      SymbType_ptr g = SymbType_get_greater(a, b);
      bool ok = g != nullptr && (checker_is_numeric(g) || is_word(g));
      if (relation && g != nullptr)
        ok = ok || SymbType_is_enum(g) || SymbType_is_wordarray(g) || is_bool(g);
      if (ok) return k.boolean();
      return k.report43(key, a, b) ? k.error() : k.boolean();
    }
    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      SymbType_ptr a = ty(car(e));
      // With no right operand the left type stands in for both, so the checks below serve the
      // one-operand form too.
      SymbType_ptr b = cdr(e) != nullptr ? ty(cdr(e)) : a;
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      SymbType_ptr g = SymbType_get_greater(a, b);
      if (g != nullptr && (checker_is_numeric(g) || is_word(g))) return g;
      return k.report43(key, a, b) ? k.error() : a;
    }
    case UMINUS: {
      SymbType_ptr a = ty(car(e));
      if (SymbType_is_error(a)) return a;
      if (checker_is_numeric(a) || is_word(a)) return a;
      return k.report43(key, a) ? k.error() : a;
    }
    case MOD: {
      SymbType_ptr a = ty(car(e)), b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      // Unlike the sums above, there is no widening: both sides must have the very same type, and
      // reals are refused.
      if (a == b && (SymbType_is_integer(a) || is_word(a))) return a;
      return k.report43(key, a, b) ? k.error() : a;
    }
    case FLOOR: {
      SymbType_ptr a = ty(car(e));
      if (SymbType_is_error(a)) return a;
      if (checker_is_numeric(a)) return k.integer();
      return k.report43(key, a) ? k.error() : a;
    }
    case UNION:
    case SETIN: {
      SymbType_ptr a = ty(car(e)), b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      // Both sides are lifted to set types first, so a single value and a set can be combined.
      // UNION then needs a merged type, which becomes its result, while SETIN only needs the two
      // to be comparable and gives a boolean.
      SymbType_ptr sa = SymbType_get_minimal_set_type(a), sb = SymbType_get_minimal_set_type(b);
      if (sa != nullptr && sb != nullptr) {
        if (type == UNION) {
          SymbType_ptr m = SymbType_get_merged_type(sa, sb);
          if (m != nullptr) return m;
        } else if (SymbType_get_greater(sa, sb) != nullptr) {
          return k.boolean();
        }
      }
      return k.report43(key, a, b) ? k.error() : k.boolean();
    }
    case CONS: {
      SymbType_ptr a = ty(car(e));
      // The last element stands alone and gives its own type; each enclosing CONS merges its
      // element into that, so the whole list ends with one type covering every element.
      if (cdr(e) == nullptr) return a;
      SymbType_ptr b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      SymbType_ptr m = SymbType_get_merged_type(a, b);
      if (m != nullptr) return m;
      // The answer of viol_handler is not used here: a list without a merged type has the error
      // type in every case.
      viol_handler(TYPE_VIOLATION_TYPE_ERROR, key);
      return k.error();
    }
    case CASE:
    case IFTHENELSE:
      return conditional_rule(e, ctx, key);
    case COLON:
      // conditional_rule takes the COLON of each branch apart itself, so a COLON arriving here
      // means a malformed tree.
      UTILS_UNREACHABLE_IN(SOURCE, "checker_core_check_expr");
    case EQDEF: {
      SymbType_ptr a = ty(car(e)), b = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      // The right side of an assignment may be a set of choices, so its element type is what must
      // convert to the type on the left. For x := {1, 2} the integers are compared with x, not the
      // set.
      SymbType_ptr r = SymbType_convert_right_to_left(a, SymbType_get_set_element_type(b));
      if (r != nullptr && (SymbType_is_enum(r) || is_word(r) || SymbType_is_wordarray(r) ||
                           checker_is_numeric(r) || SymbType_is_intarray(r) || is_bool(r)))
        return k.boolean();
      return k.report43(key, a, b) ? k.error() : k.boolean();
    }
    case NEXT:
    case SMALLINIT: {
      // The node is looked up again through the node manager and the type is also stored under the
      // key of the node found. An equal NEXT or SMALLINIT expression held in a different node can
      // then reuse it. The result is the operand's own type: next(x) for a word of width 8 is a
      // word of width 8.
      node_ptr second = k.wrap(NodeMgr_find_node(k.nodemgr, type, car(e), cdr(e)), ctx);
      SymbType_ptr known = TypeChecker_lookup_memoized_type(type_checker(), second);
      if (known != nullptr) return known;
      SymbType_ptr a = ty(car(e));
      TypeChecker_memoize_type(type_checker(), second, a);
      return a;
    }
    case COUNT: {
      // Operands are typed from left to right, and the first one that is not boolean ends the
      // rule. An empty list passes and counts as an integer.
      for (node_ptr l = car(e); l != nullptr; l = cdr(l)) {
        SymbType_ptr a = ty(car(l));
        if (SymbType_is_error(a)) return a;
        if (!is_bool(a)) {
          viol_handler(TYPE_VIOLATION_TYPE_ERROR, key);
          return k.error();
        }
      }
      return k.integer();
    }
    case NFUNCTION:
      return function_rule(e, ctx, key);
    case WAREAD: case WAWRITE: case CONSTARRAY: case ARRAY_DEF:
      return array_rule(e, ctx, key);
    default:
      if (is_unary_temporal(type)) {
        // The bounded forms keep their range in the cdr, which is null for the others. As with
        // EBU, a bad range is reported before the operand is typed.
        if (cdr(e) != nullptr && !Utils_range_is_natural(cdr(e))) {
          viol_handler(TYPE_VIOLATION_INVALID_RANGE, key);
          return k.error();
        }
        SymbType_ptr a = ty(car(e));
        if (SymbType_is_error(a)) return a;
        if (is_bool(a)) return k.boolean();
        return k.report43(key, a) ? k.error() : a;
      }
      // word_rule treats any kind it does not name as CAST_TOINT, so this list must match the
      // kinds handled there.
      switch (type) {
        case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case BIT_SELECTION: case CONCATENATION:
        case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND:
        case WRESIZE: case WSIZEOF: case CAST_TOINT:
          return word_rule(e, ctx, key);
        default:
          break;
      }
      StreamMgr_nprint_error(k.streams, k.printer,
                             "*** type_checker_check_expression:\n*** UNABLE TO HANDLE EXPRESSION: %N\n", e);
      UTILS_UNREACHABLE_IN(SOURCE, "checker_core_check_expr");
  }
}

// Gives a name the type of what it stands for. Undefined and ambiguous names must be sorted out
// first, because the later lookups assume a resolved symbol of a known kind, and the last line
// takes whatever is left as a variable.
SymbType_ptr CheckerCore::name_rule(node_ptr e, node_ptr ctx, node_ptr key, const ResolvedSymbol& rs) {
  CheckerKit k(this);
  SymbTable_ptr st = symb_table();
  (void)e;
  node_ptr n = ResolvedSymbol_get_resolved_name(&rs);
  if (ResolvedSymbol_is_undefined(&rs)) {
    // The resolved name is preferred for the message; the key serves when resolution produced no
    // name.
    viol_handler(TYPE_VIOLATION_UNDEFINED_IDENTIFIER, n != nullptr ? n : key);
    return k.error();
  }
  if (ResolvedSymbol_is_ambiguous(&rs)) {
    viol_handler(TYPE_VIOLATION_AMBIGUOUS_IDENTIFIER, key);
    return k.error();
  }
  if (ResolvedSymbol_is_constant(&rs)) return SymbTablePkg_get_pure_symbolic_enum_type(env());
  // The actual parameter is an expression, so it is typed like an operand instead of being looked
  // up as a declaration.
  if (ResolvedSymbol_is_parameter(&rs))
    return operand_type(SymbTable_get_flatten_actual_parameter(st, n), ctx);
  // A body is typed in the context where the DEFINE was made, not where it is used, since the
  // names inside it belong to that place. Its type is memoised under its own key and shared by all
  // uses.
  if (ResolvedSymbol_is_define(&rs))
    return operand_type(SymbTable_get_define_body(st, n), SymbTable_get_define_context(st, n));
  if (ResolvedSymbol_is_array_define(&rs))
    return operand_type(SymbTable_get_array_define_body(st, n), SymbTable_get_array_define_context(st, n));
  // Declared types are turned into their shared instance, because rules such as AND and MOD
  // compare types by pointer.
  if (ResolvedSymbol_is_variable_array(&rs))
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(st, n));
  // A bare function name has the type the function returns.
  if (ResolvedSymbol_is_function(&rs))
    return NFunction_get_return_type(SymbTable_get_function_type(st, n));
  return SymbType_make_memory_shared(SymbTable_get_var_type(st, n));
}

// Types one branch and then the rest of the chain, which is again a conditional or a final value.
// With c1 : 1; c2 : 2; the outer node holds the colon c1 : 1, and its cdr holds the node for c2 :
// 2. The result type must cover the values of both parts.
SymbType_ptr CheckerCore::conditional_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  node_ptr colon = car(e);
  SymbType_ptr cond = operand_type(car(colon), ctx);
  SymbType_ptr value = operand_type(cdr(colon), ctx);
  if (SymbType_is_error(cond) || SymbType_is_error(value)) return k.error();
  // The message is attached to the branch, not to the whole conditional. If the violation is
  // tolerated, the value still goes through the merge below.
  if (!is_bool(cond) && k.report43(k.wrap(colon, ctx), cond)) return k.error();
  node_ptr rest = cdr(e);
  // FAILURE marks the end of a chain without a default. It has to be caught before typing, because
  // rule gives it the boolean type, which would then be merged with, say, an integer value.
  if (rest != nullptr && node_get_type(rest) == FAILURE) return value;
  SymbType_ptr other = operand_type(rest, ctx);
  if (SymbType_is_error(other)) return other;
  SymbType_ptr v = value, r = other;
  // If one side is a set, the other is lifted to a set as well: with {1, 2} in one branch and 3 in
  // the other, two set types are merged. A null from the lifting means no such set type exists and
  // leads to the report.
  if (SymbType_is_set(other)) v = SymbType_get_minimal_set_type(value);
  if (SymbType_is_set(value)) r = SymbType_get_minimal_set_type(other);
  if (v != nullptr && r != nullptr) {
    SymbType_ptr m = SymbType_get_merged_type(v, r);
    if (m != nullptr) return m;
  }
  return k.report43(key, value, other) ? k.error() : value;
}

// Each operator here has a word, or a value to convert to or from one, as its first operand, which
// is typed before the switch. A violation is reported through fail, which gives the error type
// whatever viol_handler answers.
SymbType_ptr CheckerCore::word_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  SymbTable_ptr st = symb_table();
  const int type = node_get_type(e);
  const int max = WordNumber_get_max_width();
  auto ty = [&](node_ptr x) { return operand_type(x, ctx); };
  auto fail = [&](int violation) {
    viol_handler(violation, key);
    return k.error();
  };
  SymbType_ptr a = ty(car(e));
  if (SymbType_is_error(a)) return a;
  switch (type) {
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: {
      SymbType_ptr n = ty(cdr(e));
      if (SymbType_is_error(n)) return n;
      if (!is_word(a) || !(SymbType_is_integer(n) || SymbType_is_unsigned_word(n)))
        return fail(TYPE_VIOLATION_TYPE_ERROR);
      int64_t amount;
      // Only a literal amount can be compared with the width at this point; a variable one passes.
      // An amount equal to the width is accepted: for a word of width 8, shifting by 8 passes and
      // by 9 is reported.
      if (constant_value(cdr(e), &amount) && amount > SymbType_get_word_width(a))
        return fail(TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE);
      return a;
    }
    case BIT_SELECTION: {
      // The bounds may be constant expressions, so they are reduced to numbers in the context
      // first. They are checked before the operand's type, so bounds that are not constant are
      // reported even on an operand that is no word.
      node_ptr hi = Compile_FlattenToNumber(st, car(cdr(e)), ctx);
      node_ptr lo = Compile_FlattenToNumber(st, cdr(cdr(e)), ctx);
      if (hi == nullptr || lo == nullptr || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER)
        return fail(TYPE_VIOLATION_CONSTANT_EXPECTED);
      if (!is_word(a)) return fail(TYPE_VIOLATION_TYPE_ERROR);
      const int h = NODE_TO_INT(car(hi)), l = NODE_TO_INT(car(lo));
      // Bits are counted from 0, with the high bound first. For bits 5 to 2 of a word of width 8,
      // 0 <= 2 <= 5 < 8 holds and the result has width 5 - 2 + 1 = 4. It is unsigned even when the
      // operand is signed.
      if (!(0 <= l && l <= h && h < SymbType_get_word_width(a)))
        return fail(TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE);
      return SymbTablePkg_get_unsigned_word_type(env(), h - l + 1);
    }
    case CONCATENATION: {
      SymbType_ptr b = ty(cdr(e));
      if (SymbType_is_error(b)) return b;
      if (!is_word(a) || !is_word(b)) return fail(TYPE_VIOLATION_TYPE_ERROR);
      // Widths add up, so 8 and 4 give 12. The operands may differ in sign, and the result is
      // unsigned in every case.
      return SymbTablePkg_get_unsigned_word_type(env(), SymbType_get_word_width(a) + SymbType_get_word_width(b));
    }
    case CAST_BOOL:
      if (SymbType_is_word_1(a) || SymbType_is_integer(a)) return k.boolean();
      return fail(TYPE_VIOLATION_TYPE_ERROR);
    case CAST_WORD1:
      if (is_bool(a)) return SymbTablePkg_get_unsigned_word_type(env(), 1);
      return fail(TYPE_VIOLATION_TYPE_ERROR);
    case CAST_SIGNED:
      // The cast changes the sign and keeps the width. Only the opposite sign is accepted, so
      // casting a word that is already signed is a type error, and CAST_UNSIGNED mirrors this.
      if (SymbType_is_unsigned_word(a)) return SymbTablePkg_get_signed_word_type(env(), SymbType_get_word_width(a));
      return fail(TYPE_VIOLATION_TYPE_ERROR);
    case CAST_UNSIGNED:
      if (SymbType_is_signed_word(a)) return SymbTablePkg_get_unsigned_word_type(env(), SymbType_get_word_width(a));
      return fail(TYPE_VIOLATION_TYPE_ERROR);
    case EXTEND: {
      node_ptr n = Compile_FlattenToNumber(st, cdr(e), ctx);
      if (n == nullptr || node_get_type(n) != NUMBER) return fail(TYPE_VIOLATION_CONSTANT_EXPECTED);
      if (!is_word(a)) return fail(TYPE_VIOLATION_TYPE_ERROR);
      // The second operand is the number of bits to add, not the final width: a word of width 8
      // extended by 4 gets width 12. Zero is allowed, and the sign is kept.
      const int by = NODE_TO_INT(car(n)), w = SymbType_get_word_width(a);
      if (by < 0 || w + by > max) return fail(TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE);
      return SymbType_is_signed_word(a) ? SymbTablePkg_get_signed_word_type(env(), w + by)
                                        : SymbTablePkg_get_unsigned_word_type(env(), w + by);
    }
    case WRESIZE: {
      if (!is_word(a)) return fail(TYPE_VIOLATION_TYPE_ERROR);
      node_ptr n = Compile_FlattenToNumber(st, cdr(e), ctx);
      if (n == nullptr || node_get_type(n) != NUMBER) {
        // The size is typed only when it is not a constant. If it holds an error of its own, that
        // one is passed up and no second message is added about the missing constant.
        SymbType_ptr nt = ty(cdr(e));
        if (SymbType_is_error(nt)) return nt;
        return fail(TYPE_VIOLATION_CONSTANT_EXPECTED);
      }
      // In contrast to EXTEND, this number is the new width itself, so the word may shrink:
      // resizing width 8 to 4 gives width 4 with the same sign.
      const int w = NODE_TO_INT(car(n));
      if (w < 1 || w > max) return fail(TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE);
      return SymbType_is_signed_word(a) ? SymbTablePkg_get_signed_word_type(env(), w)
                                        : SymbTablePkg_get_unsigned_word_type(env(), w);
    }
    case WSIZEOF:
      if (is_word(a)) return k.integer();
      return fail(TYPE_VIOLATION_TYPE_ERROR);
    default:  // CAST_TOINT
      if (is_word(a) || is_bool(a) || SymbType_is_integer(a)) return k.integer();
      return fail(TYPE_VIOLATION_TYPE_ERROR);
  }
}

// Covers indexing, reads and writes of arrays, constant arrays and array literals. Reads give the
// element type, while writes and constant arrays give the array type, so they can be nested as the
// array operand of another operation.
SymbType_ptr CheckerCore::array_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  auto ty = [&](node_ptr x) { return operand_type(x, ctx); };
  switch (node_get_type(e)) {
    case ARRAY: {
      // Indexing of an expression that is not itself a declared name.
      SymbType_ptr a = check_expression(car(e), ctx);
      SymbType_ptr i = check_expression(cdr(e), ctx);
      if (SymbType_is_error(a) || SymbType_is_error(i)) return k.error();
      // Only the kind of the index is tested; its value is not compared with the bounds of the
      // array.
      if (SymbType_is_array(a) && (is_bool(i) || SymbType_is_integer(i) || is_word(i)))
        return SymbType_get_array_subtype(a);
      viol_handler(TYPE_VIOLATION_TYPE_ERROR, key);
      return k.error();
    }
    case WAREAD:
    case WAWRITE: {
      const bool write = node_get_type(e) == WAWRITE;
      node_ptr index = cdr(e), value = nullptr;
      // A write has three operands packed in two nested WAWRITE nodes: the outer one holds the
      // array and the inner one the index and the value. A read has the index directly in its cdr.
      if (write && index != nullptr && node_get_type(index) == WAWRITE) {
        value = cdr(index);
        index = car(index);
      }
      SymbType_ptr a = ty(car(e));
      SymbType_ptr i = ty(index);
      SymbType_ptr v = write ? ty(value) : nullptr;
      if (SymbType_is_error(a) || SymbType_is_error(i) || (v != nullptr && SymbType_is_error(v)))
        return k.error();
      if (SymbType_is_intarray(a)) {
        if (!SymbType_is_integer(i)) return k.error();
        if (!write) return SymbType_get_intarray_subtype(a);
        // The value must have exactly the element type, without conversion. The array type is the
        // result of the write.
        return SymbType_equals(SymbType_get_intarray_subtype(a), v) ? a : k.error();
      }
      if (SymbType_is_wordarray(a)) {
        if (!SymbType_is_unsigned_word(i)) return k.error();
        // The index acts as an address, so its width must equal the address width: an array with
        // address width 4 takes an unsigned word of width 4, not of width 8.
        if (SymbType_get_word_width(i) != SymbType_get_wordarray_awidth(a)) {
          viol_handler(TYPE_VIOLATION_WORDARRAY_WIDTH_MISMATCH, key);
          return k.error();
        }
        if (!write) return SymbType_get_wordarray_subtype(a);
        return SymbType_equals(SymbType_get_wordarray_subtype(a), v) ? a : k.error();
      }
      viol_handler(TYPE_VIOLATION_TYPE_ERROR, key);
      return k.error();
    }
    case CONSTARRAY: {
      SymbType_ptr a = ty(car(e));
      SymbType_ptr v = ty(cdr(e));
      if (SymbType_is_error(a) || SymbType_is_error(v)) return k.error();
      if (SymbType_is_intarray(a) || SymbType_is_wordarray(a)) return a;
      return k.error();
    }
    default: {  // ARRAY_DEF
      SymbType_ptr merged = nullptr;
      int n = 0;
      // The element types are merged one by one, and n counts the elements for the bounds.
      for (node_ptr l = car(e); l != nullptr; l = cdr(l), ++n) {
        SymbType_ptr t = ty(car(l));
        if (SymbType_is_error(t)) return t;
        merged = merged == nullptr ? t : SymbType_get_merged_type(t, merged);
        if (merged == nullptr) return k.error();
      }
      // An empty list never sets the merged type and stops here, so the bounds below always cover
      // at least one element. Three elements give the bounds 0 to 2.
      if (merged == nullptr) return k.error();
      return SymbTablePkg_get_array_type(merged, 0, n - 1);
    }
  }
}

// Types a call by matching its arguments with the declared ones and gives the return type. Errors
// inside an argument come first, then wrong argument types, then a wrong count, then mixed words
// and numbers, and the first one found ends the check.
SymbType_ptr CheckerCore::function_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  SymbTable_ptr st = symb_table();
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, car(e), ctx);
  node_ptr f = ResolvedSymbol_get_resolved_name(&rs);
  // The name in call position may be a parameter or a DEFINE; the call then takes the type of the
  // expression behind it.
  if (ResolvedSymbol_is_parameter(&rs))
    return SymbType_make_memory_shared(operand_type(SymbTable_get_flatten_actual_parameter(st, f), ctx));
  if (ResolvedSymbol_is_define(&rs))
    return SymbType_make_memory_shared(
        operand_type(SymbTable_get_define_body(st, f), SymbTable_get_define_context(st, f)));
  if (!ResolvedSymbol_is_function(&rs)) {
    viol_handler(TYPE_VIOLATION_UNDEFINED_IDENTIFIER, f != nullptr ? f : key);
    return k.error();
  }
  NFunction_ptr fun = SymbTable_get_function_type(st, f);
  NodeList_ptr formals = NFunction_get_args(fun);
  ListIter_ptr it = NodeList_first_iter(formals);
  bool word_seen = false, number_seen = false;
  node_ptr actual = cdr(e);
  // Arguments and formals advance together until either list ends. With two formals and three
  // arguments the loop stops after the second pair with an argument left over, which the test
  // after the loop reports as a wrong count.
  for (; actual != nullptr && !NodeListIter_is_end(it); actual = cdr(actual), it = NodeListIter_next(it)) {
    SymbType_ptr t = operand_type(car(actual), ctx);
    if (SymbType_is_error(t)) return t;
    SymbType_ptr formal = reinterpret_cast<SymbType_ptr>(NodeList_elem_at(formals, it));
    // The flags follow the declared types, not those of the arguments. Types that are neither
    // words nor numbers, such as booleans, set neither flag.
    if (is_word(formal)) word_seen = true;
    else if (checker_is_numeric(formal) || SymbType_is_pure_int_enum(formal)) number_seen = true;
    // The argument need not have the declared type itself; it is enough that the two have a common
    // greater type.
    if (SymbType_get_greater(t, SymbType_make_memory_shared(formal)) == nullptr) {
      viol_handler(TYPE_VIOLATION_PARAMETER_TYPE, key);
      return k.error();
    }
  }
  if (actual != nullptr || !NodeListIter_is_end(it)) {
    viol_handler(TYPE_VIOLATION_PARAMETER_COUNT, key);
    return k.error();
  }
  SymbType_ptr ret = NFunction_get_return_type(fun);
  if (is_word(ret)) word_seen = true;
  else if (checker_is_numeric(ret) || SymbType_is_pure_int_enum(ret)) number_seen = true;
  // The return type has been counted too, so a function from words to an integer is refused
  // although its arguments alone do not mix the two.
  if (word_seen && number_seen) {
    viol_handler(TYPE_VIOLATION_MIXED_PARAMETER_TYPES, key);
    return k.error();
  }
  return SymbType_make_memory_shared(ret);
}
