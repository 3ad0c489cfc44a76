// The expression manager's word operators, casts, generic constructor and
// bottom-up simplifier.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprMgrInt.h"

using namespace expr_mgr_int;

namespace {


// Folds word operators and casts when their operands are constants, and builds a plain node when
// they are not. ExprMgr_resolve maps a node type to the constructor that simplifies it, and
// Expr_simplify walks an expression bottom-up, feeding simplified children back to
// ExprMgr_resolve. Word results are wrapped in a node whose type, NUMBER_UNSIGNED_WORD or
// NUMBER_SIGNED_WORD, carries the signedness, as the same word value may serve both. Widths and
// counts may be constant expressions, which are first reduced with the symbol table.
node_ptr word_of_type(ExprMgr_ptr self, int type, WordNumber_ptr w) { return build(self, type, NODE_PTR(w), nullptr); }

/* The shift or rotation amount of a constant operand; false when the
   operand is no constant (the node is then built). */
bool amount_of(node_ptr n, int64_t* amount) {
  if (is_type(n, NUMBER_UNSIGNED_WORD)) {
    *amount = static_cast<int64_t>(WordNumber_get_unsigned_value(wn(n)) & 0xffffffffu);
  } else if (is_type(n, NUMBER_SIGNED_WORD)) {
    *amount = static_cast<int32_t>(WordNumber_get_signed_value(wn(n)));
  } else if (is_int(n)) {
    *amount = n_of(n);
  } else {
    return false;
  }
  return true;
}

enum ShiftKind { SHIFT_LEFT, SHIFT_RIGHT, ROTATE_LEFT, ROTATE_RIGHT };

// Folds only for a constant word and a constant amount from 0 up to the width, both ends included:
// an 8-bit word takes a shift by 8, while 9 is reported as an error. A negative amount is neither
// folded nor reported; the node is built as given.
node_ptr shift(ExprMgr_ptr self, int type, ShiftKind kind, node_ptr w, node_ptr n) {
  int64_t amount = 0;
  if (!is_word(w) || !amount_of(n, &amount) || amount < 0) return build(self, type, w, n);
  if (amount == 0) return w;
  const int width = WordNumber_get_width(wn(w));
  // Compared in 64 bits, before the amount is narrowed to int below; an unsigned amount such as
  // 4294967295 would turn negative if narrowed first.
  if (width < amount) {
    ErrorMgr_error_msg_with_node(self->error_mgr,
                                 kind == SHIFT_LEFT || kind == SHIFT_RIGHT
                                     ? "Right operand of shift is out of range"
                                     : "Right operand of rotate is out of range",
                                 n);
  }
  WordNumberMgr* m = self->word_number_mgr;
  const int k = static_cast<int>(amount);
  WordNumber_ptr r = nullptr;
  switch (kind) {
    case SHIFT_LEFT: r = WordNumberMgr_left_shift(m, wn(w), k); break;
    case SHIFT_RIGHT:
      r = is_type(w, NUMBER_UNSIGNED_WORD) ? WordNumberMgr_unsigned_right_shift(m, wn(w), k)
                                           : WordNumberMgr_signed_right_shift(m, wn(w), k);
      break;
    case ROTATE_LEFT: r = WordNumberMgr_left_rotate(m, wn(w), k); break;
    case ROTATE_RIGHT: r = WordNumberMgr_right_rotate(m, wn(w), k); break;
  }
  return word_of_type(self, node_get_type(w), r);
}

// Reduces n to a constant node, or returns null if that fails. Without a symbol table, or when
// flattening gives nothing, n itself is used if it is already an integer or word constant.
node_ptr flatten(SymbTable_ptr st, node_ptr n) {
  node_ptr f = st != nullptr ? Compile_FlattenToNumber(st, n, nullptr) : nullptr;
  if (f == nullptr && (is_int(n) || is_word(n))) f = n;
  return f;
}

}  // namespace

node_ptr ExprMgr_floor(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a) {
  if (ExprMgr_st_type_is_integer(st, a)) return a;
  return build(self, FLOOR, a, nullptr);
}

node_ptr ExprMgr_left_shift(ExprMgr_ptr self, node_ptr w, node_ptr n) { return shift(self, LSHIFT, SHIFT_LEFT, w, n); }
node_ptr ExprMgr_right_shift(ExprMgr_ptr self, node_ptr w, node_ptr n) { return shift(self, RSHIFT, SHIFT_RIGHT, w, n); }
node_ptr ExprMgr_lrotate(ExprMgr_ptr self, node_ptr w, node_ptr n) { return shift(self, LROTATE, ROTATE_LEFT, w, n); }
node_ptr ExprMgr_rrotate(ExprMgr_ptr self, node_ptr w, node_ptr n) { return shift(self, RROTATE, ROTATE_RIGHT, w, n); }

// The result is unsigned even for two signed words; ExprMgr_resize relies on this and casts back
// afterwards.
node_ptr ExprMgr_concat(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_word(a) && is_word(b))
    return word_of_type(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(self->word_number_mgr, wn(a), wn(b)));
  return build(self, CONCATENATION, a, b);
}

// The range is a pair with the high bit in car and the low bit in cdr, both included: 7 and 4 pick
// four bits. It is read only when w is a constant word. A folded result is unsigned whatever the
// type of w.
node_ptr ExprMgr_bit_selection(ExprMgr_ptr self, node_ptr w, node_ptr range) {
  // words given as lists of bit expressions are selected by the encoders'
  // word layer; constants are selected here
  if (is_word(w) && is_int(car(range)) && is_int(cdr(range))) {
    return word_of_type(self, NUMBER_UNSIGNED_WORD,
                        WordNumberMgr_bit_select(self->word_number_mgr, wn(w), n_of(car(range)), n_of(cdr(range))));
  }
  return build(self, BIT_SELECTION, w, range);
}

node_ptr ExprMgr_bit_selection_typed(ExprMgr_ptr self, SymbTable_ptr, node_ptr w, node_ptr range) {
  return ExprMgr_bit_selection(self, w, range);
}

// n counts the bits to add, not the final width: 4 turns an 8-bit word into a 12-bit one. The
// result keeps the signedness of w, which also picks the kind of extension.
node_ptr ExprMgr_extend(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n) {
  node_ptr f = flatten(st, n);
  if (f != nullptr && is_int(f) && is_word(w)) {
    WordNumber_ptr r = is_type(w, NUMBER_UNSIGNED_WORD)
                           ? WordNumberMgr_unsigned_extend(self->word_number_mgr, wn(w), n_of(f))
                           : WordNumberMgr_signed_extend(self->word_number_mgr, wn(w), n_of(f));
    return word_of_type(self, node_get_type(w), r);
  }
  return build(self, EXTEND, w, f != nullptr ? f : n);
}

node_ptr ExprMgr_extend_typed(ExprMgr_ptr self, node_ptr w, node_ptr n, SymbTable_ptr st) {
  return ExprMgr_extend(self, st, w, n);
}

// n is the final width m, unlike the added bits of ExprMgr_extend, and k is the present width.
// Growing goes through ExprMgr_extend with the difference; shrinking depends on signedness.
node_ptr ExprMgr_resize(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n) {
  node_ptr f = flatten(st, n);
  if (f != nullptr && is_int(f) && is_word(w)) {
    const int m = n_of(f), k = WordNumber_get_width(wn(w));
    if (m == k) return w;
    if (k < m) return ExprMgr_extend(self, st, w, ExprMgr_number(self, m - k));
    if (is_type(w, NUMBER_UNSIGNED_WORD))
      return ExprMgr_bit_selection(self, w, build(self, COLON, ExprMgr_number(self, m - 1), ExprMgr_number(self, 0)));
    // Narrowing a signed word keeps its sign bit and the low m - 1 bits, so the sign survives.
    // With k = 8 and m = 4, 10110101 gives sign 1 and low bits 101, hence 1101: -75 becomes -3.
    node_ptr sign = ExprMgr_bit_selection(self, w, build(self, COLON, ExprMgr_number(self, k - 1), ExprMgr_number(self, k - 1)));
    if (m == 1) return ExprMgr_signed(self, sign);
    node_ptr low = ExprMgr_bit_selection(self, w, build(self, COLON, ExprMgr_number(self, m - 2), ExprMgr_number(self, 0)));
    return ExprMgr_signed(self, ExprMgr_concat(self, sign, low));
  }
  return build(self, WRESIZE, w, f != nullptr ? f : n);
}

// When the value or the width does not reduce to a constant, or no symbol table is passed, the
// node keeps its operands as given and nothing is checked.
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr value, node_ptr width) {
  node_ptr v = st != nullptr ? flatten(st, value) : nullptr;
  node_ptr w = st != nullptr ? flatten(st, width) : nullptr;
  if (v == nullptr || w == nullptr) return build(self, type, value, width);
  int64_t d;
  if (is_type(w, NUMBER_UNSIGNED_WORD)) {
    // An unsigned width above INT32_MAX becomes INT64_MAX, so a value with its top bit set does
    // not turn into a negative number and the range test below rejects it.
    d = static_cast<int64_t>(WordNumber_get_unsigned_value(wn(w)) > INT32_MAX ? INT64_MAX : WordNumber_get_unsigned_value(wn(w)));
  } else if (is_type(w, NUMBER_SIGNED_WORD)) {
    d = WordNumber_get_signed_value(wn(w));
  } else {
    d = n_of(w);
  }
  if (d < INT32_MIN || d > INT32_MAX)
    ErrorMgr_report_error(self->error_mgr, "size specifier of swconst/uwconst operator is not representable as int");
  if (d < 1 || d > 64) ErrorMgr_report_error(self->error_mgr, "size specifier is out of range [0, %i]", 64);
  if (!is_int(v))
    ErrorMgr_report_error(self->error_mgr, "value specifier of swconst/uwconst operator is not an integer constant");
  const int64_t x = n_of(v);
  const int bits = static_cast<int>(d);
  WordNumber_ptr result;
  auto fits_below = [](int64_t value, int exponent) {  // value < 2^exponent, exponent >= 0
    return exponent >= 63 || value < (int64_t{1} << exponent);
  };
  if (x < 0) {
    // The lowest value is -2^(bits - 1) for both operators: 4 bits take -8 but not -9. For 64 bits
    // the shift is skipped, as any 32-bit integer fits.
    if (!(bits - 1 >= 63 || x >= -(int64_t{1} << (bits - 1))))
      ErrorMgr_report_error(self->error_mgr, "value specifier of swconst/uwconst operator is not representable with provided width");
    result = WordNumberMgr_signed_integer_to_word_number(self->word_number_mgr, x, bits);
  } else {
    // swconst loses one bit to the sign: with 4 bits, uwconst takes up to 15 and swconst up to 7.
    if (x > 0 && !fits_below(x, type == UWCONST ? bits : bits - 1))
      ErrorMgr_report_error(self->error_mgr, "value specifier of swconst/uwconst operator is not representable with provided width");
    result = WordNumberMgr_integer_to_word_number(self->word_number_mgr, static_cast<uint64_t>(x), bits);
  }
  return word_of_type(self, type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, result);
}

// For a constant only the node type changes; the word value is reused, so the bits stay the same:
// 1101 is 13 unsigned and -3 signed.
node_ptr ExprMgr_signed(ExprMgr_ptr self, node_ptr a) {
  if (is_type(a, NUMBER_UNSIGNED_WORD)) return word_of_type(self, NUMBER_SIGNED_WORD, wn(a));
  return build(self, CAST_SIGNED, a, nullptr);
}

node_ptr ExprMgr_unsigned(ExprMgr_ptr self, node_ptr a) {
  if (is_type(a, NUMBER_SIGNED_WORD)) return word_of_type(self, NUMBER_UNSIGNED_WORD, wn(a));
  return build(self, CAST_UNSIGNED, a, nullptr);
}

node_ptr ExprMgr_cast_bool(ExprMgr_ptr self, node_ptr a) {
  if (is_word(a)) return WordNumber_get_unsigned_value(wn(a)) != 0 ? self->true_node : self->false_node;
  return build(self, CAST_BOOL, a, nullptr);
}

node_ptr ExprMgr_cast_word1(ExprMgr_ptr self, node_ptr a) {
  if (ExprMgr_is_true(self, a) || ExprMgr_is_false(self, a)) {
    return word_of_type(self, NUMBER_UNSIGNED_WORD,
                        WordNumberMgr_integer_to_word_number(self->word_number_mgr, ExprMgr_is_true(self, a) ? 1 : 0, 1));
  }
  return build(self, CAST_WORD1, a, nullptr);
}

node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a) {
  if (is_int(a) || is_type(a, INT)) return a;
  return build(self, CAST_TOINT, a, nullptr);
}

node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr a) {
  if (is_word(a)) return ExprMgr_number(self, WordNumber_get_width(wn(a)));
  return build(self, WSIZEOF, a, nullptr);
}

/* ------------------------------------------------- generic construction */

node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st) {
  if (list == nullptr) return self->true_node;
  const int type = node_get_type(list);
  if (type != AND && type != CONS) return ExprMgr_resolve(self, st, type, car(list), cdr(list));
  // iterative over the tail: lists of any length
  std::vector<node_ptr> heads;
  node_ptr l = list;
  for (; l != nullptr && (node_get_type(l) == AND || node_get_type(l) == CONS); l = cdr(l)) heads.push_back(car(l));
  // A tail that is no list node is the last conjunct. The call recurses at most once, as l is then
  // neither AND nor CONS.
  node_ptr result = l == nullptr ? self->true_node : ExprMgr_and_from_list(self, l, st);
  // Folding from the back gives a & (b & c) for the list a, b, c; a null element counts as true.
  for (auto it = heads.rbegin(); it != heads.rend(); ++it)
    result = ExprMgr_and(self, *it == nullptr ? self->true_node : *it, result);
  return result;
}

// a and b are the car and cdr the node would have. Unary types ignore b, ATTIME needs a number
// node in b, and CASE and IFTHENELSE need a pair of condition and value in a. A type with no case
// is built without simplification.
node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr a, node_ptr b) {
  switch (type) {
    case ATTIME: return ExprMgr_attime(self, a, n_of(b), st);
    case TWODOTS: return ExprMgr_twodots(self, a, b);
    case FALSE: return self->false_node;
    case TRUE: return self->true_node;
    case CASE: case IFTHENELSE: return ExprMgr_ite(self, car(a), cdr(a), b, st);
    case IMPLIES: return ExprMgr_implies(self, a, b);
    case OR: return ExprMgr_or(self, a, b);
    case XOR: return ExprMgr_xor(self, a, b);
    case XNOR: return ExprMgr_xnor(self, a, b);
    case AND: return ExprMgr_and(self, a, b);
    case NOT: return ExprMgr_not(self, a);
    case IFF: return ExprMgr_iff_typed(self, st, a, b);
    case EQUAL: return ExprMgr_equal(self, a, b, st);
    case NOTEQUAL: return ExprMgr_notequal(self, a, b, st);
    case LE: return ExprMgr_le(self, a, b, st);
    case GE: return ExprMgr_ge(self, a, b, st);
    case LT: return ExprMgr_lt(self, a, b);
    case GT: return ExprMgr_gt(self, a, b);
    case UNION: return ExprMgr_union(self, a, b);
    case SETIN: return ExprMgr_setin(self, a, b, st);
    case MOD: return ExprMgr_mod(self, a, b);
    case PLUS: return ExprMgr_plus(self, a, b);
    case MINUS: return ExprMgr_minus(self, a, b);
    case TIMES: return ExprMgr_times(self, a, b);
    case DIVIDE: return ExprMgr_divide(self, a, b);
    case UMINUS: return ExprMgr_unary_minus(self, a);
    case NEXT: return ExprMgr_next(self, a, st);
    case LSHIFT: return ExprMgr_left_shift(self, a, b);
    case RSHIFT: return ExprMgr_right_shift(self, a, b);
    case LROTATE: return ExprMgr_lrotate(self, a, b);
    case RROTATE: return ExprMgr_rrotate(self, a, b);
    case CONCATENATION: return ExprMgr_concat(self, a, b);
    case BIT_SELECTION: return ExprMgr_bit_selection_typed(self, st, a, b);
    case CAST_BOOL: return ExprMgr_cast_bool(self, a);
    case CAST_WORD1: return ExprMgr_cast_word1(self, a);
    case CAST_SIGNED: return ExprMgr_signed(self, a);
    case CAST_UNSIGNED: return ExprMgr_unsigned(self, a);
    case WSIZEOF: return ExprMgr_wsizeof(self, a);
    case CAST_TOINT: return ExprMgr_cast_toint(self, a);
    case EXTEND: return ExprMgr_extend(self, st, a, b);
    case WRESIZE: return ExprMgr_resize(self, st, a, b);
    case UWCONST: case SWCONST: return ExprMgr_word_constant(self, st, type, a, b);
    case FLOOR: return ExprMgr_floor(self, st, a);
    default: return build(self, type, a, b);
  }
}

namespace {

// One simplification run. The memo maps an inner node to its result, so a shared subexpression is
// simplified once.
struct Simplifier {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  std::unordered_map<node_ptr, node_ptr> memo;

  node_ptr run(node_ptr e) {
    if (e == nullptr) return nullptr;
    const int t = node_get_type(e);
    switch (t) {
      // The children of these leaves may be raw values, such as the word value in a word constant,
      // so they are copied and not walked.
      case FAILURE: case ATOM: case NUMBER: case BIT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        return build(self, t, car(e), cdr(e));
      case ARRAY: case DOT:
        return build(self, t, run(car(e)), run(cdr(e)));
      case FALSE: return self->false_node;
      case TRUE: return self->true_node;
      default: break;
    }
    auto hit = memo.find(e);
    if (hit != memo.end()) return hit->second;
    node_ptr r;
    switch (t) {
      case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
        // Only the first operand is simplified; the cdr is passed on untouched.
        r = ExprMgr_resolve(self, st, t, run(car(e)), cdr(e));
        break;
      case TWODOTS: case IFF: case XOR: case XNOR: case UWCONST: case SWCONST: case WRESIZE:
        r = ExprMgr_resolve(self, st, t, run(car(e)), run(cdr(e)));
        break;
      case NOT: case UMINUS: case NEXT: case WSIZEOF: case CAST_TOINT: case FLOOR:
        r = ExprMgr_resolve(self, st, t, run(car(e)), nullptr);
        break;
      case IMPLIES: {
        node_ptr l = run(car(e));
        // The right side is not visited once the left decides the result, so an overflow error
        // there is not raised either. OR and AND do the same.
        r = ExprMgr_is_false(self, l) ? self->true_node : ExprMgr_resolve(self, st, t, l, run(cdr(e)));
        break;
      }
      case OR: {
        node_ptr l = run(car(e));
        r = ExprMgr_is_true(self, l) ? self->true_node : ExprMgr_resolve(self, st, t, l, run(cdr(e)));
        break;
      }
      case AND: {
        node_ptr l = run(car(e));
        r = ExprMgr_is_false(self, l) ? self->false_node : ExprMgr_resolve(self, st, t, l, run(cdr(e)));
        break;
      }
      // Once the condition is constant, only the selected branch is simplified; the other goes to
      // ExprMgr_ite as it was, so this walk raises no folding errors from it.
      case CASE: case IFTHENELSE: {
        node_ptr c = run(car(car(e)));
        node_ptr v = cdr(car(e)), rest = cdr(e);
        if (ExprMgr_is_true(self, c)) {
          v = run(v);
        } else if (ExprMgr_is_false(self, c)) {
          rest = run(rest);
        } else {
          v = run(v);
          rest = run(rest);
        }
        // ExprMgr_resolve takes condition and value out of its first operand, hence the COLON
        // pair.
        r = ExprMgr_resolve(self, st, t, build(self, COLON, c, v), rest);
        break;
      }
      default:
        // These range tests rest on the numbering of the node types: a type added inside a range
        // is sent to ExprMgr_resolve, while one outside is only rebuilt.
        if ((t >= EQUAL && t <= DIVIDE) || (t >= LSHIFT && t <= EXTEND)) {
          r = ExprMgr_resolve(self, st, t, run(car(e)), run(cdr(e)));
        } else {
          r = build(self, t, run(car(e)), run(cdr(e)));
        }
    }
    // The iterator from the lookup cannot be reused here, since the nested runs insert into the
    // memo and may invalidate it.
    memo[e] = r;
    return r;
  }
};

}  // namespace

// The memo lasts for one call, so no result carries over to another symbol table.
node_ptr Expr_simplify(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr) {
  Simplifier simplifier{self, st, {}};
  node_ptr result = nullptr;
  if (!ErrorMgr_protect(self->error_mgr, [&] { result = simplifier.run(expr); }))
    ErrorMgr_report_error(self->error_mgr, "An error occurred during Expr_simplify");
  return result;
}
