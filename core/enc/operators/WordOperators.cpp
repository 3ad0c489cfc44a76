// Word operators that build one Boolean expression per bit.
#include <vector>

#include "core/enc/operators/operators.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "core/enc/operators/WordOperators";

// Bundles the managers an operator needs, looked up in the environment when it is built. It has no
// destructor and owns none of them, so operators create one on the stack per call.
struct Ctx {
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  WordNumberMgr_ptr words;
  ErrorMgr* errors;
  explicit Ctx(VamorEnv* env)
      : nodes(NodeMgr_get(env)),
        exprs(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        words(static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR))),
        errors(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))) {}
  node_ptr T() const { return ExprMgr_true(exprs); }
  node_ptr F() const { return ExprMgr_false(exprs); }
};

// Accepts both forms of word operand: a word with a list of bit expressions, and a constant whose
// car holds a WordNumber. Null is refused before its type is read.
bool is_word_or_constant(node_ptr n) {
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  return t == UNSIGNED_WORD || t == SIGNED_WORD || t == NUMBER_UNSIGNED_WORD ||
         t == NUMBER_SIGNED_WORD;
}

/* The bit-level word of an operand: words pass, constants are expanded;
   anything else is a broken promise of the caller. */
node_ptr checked_word(node_ptr n, const char* function, int line, VamorEnv* env) {
  if (!is_word_or_constant(n)) Utils_reached_invalid_code(kSource, line, function);
  const int t = node_get_type(n);
  if (t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD)
    return node_word_from_word_number(reinterpret_cast<WordNumber_ptr>(car(n)), env);
  return n;
}
// A macro rather than a plain call, so that __func__ and __LINE__ name the operator that received
// the bad operand. It needs a variable called env in scope.
#define CHECK_WORD(n) checked_word((n), __func__, __LINE__, env)

/* The bits of a word, least significant first. */
std::vector<node_ptr> bits_lsb_first(node_ptr word) {
  // The list under car(word) runs from the most significant bit to the least, hence the reversal
  // on return. Arithmetic below indexes these vectors by bit weight.
  std::vector<node_ptr> bits;
  for (node_ptr l = car(word); l != nullptr; l = cdr(l)) bits.push_back(car(l));
  return std::vector<node_ptr>(bits.rbegin(), bits.rend());
}

/* The word of bits given least significant first. */
node_ptr word_of(const std::vector<node_ptr>& bits, VamorEnv* env) {
  Ctx c(env);
  node_ptr list = nullptr;
  // Each bit is put in front of the previous ones, so the last one given, the most significant,
  // ends up at the head as the word layout requires.
  for (node_ptr b : bits) list = NodeMgr_find_node(c.nodes, CONS, b, list);
  return node_word_make(list, static_cast<int>(bits.size()), env);
}

node_ptr binary_bit(Ctx& c, int op, node_ptr x, node_ptr y) {
  switch (op) {
    case IMPLIES: return ExprMgr_implies(c.exprs, x, y);
    case IFF: return ExprMgr_iff(c.exprs, x, y);
    case OR: return ExprMgr_or(c.exprs, x, y);
    case XOR: return ExprMgr_xor(c.exprs, x, y);
    case XNOR: return ExprMgr_xnor(c.exprs, x, y);
    case AND: return ExprMgr_and(c.exprs, x, y);
    // An operator without a case here gets a plain node of that type over the two bits, with no
    // expression builder involved.
    default: return NodeMgr_find_node(c.nodes, op, x, y);
  }
}

/* The carry of adder (x, y, carry in), the sum dropped. */
node_ptr carry_of(node_ptr x, node_ptr y, node_ptr cin, VamorEnv* env) {
  node_ptr carry = nullptr;
  node_word_adder(x, y, cin, &carry, env);
  return carry;
}

/* Bitwise if-then-else of two words of equal width under one condition. */
node_ptr word_ite(node_ptr cond, node_ptr t, node_ptr e, VamorEnv* env) {
  Ctx c(env);
  // The result takes its width from t, and e is read at the same positions, so e must not be
  // narrower.
  std::vector<node_ptr> tb = bits_lsb_first(t), eb = bits_lsb_first(e), r(tb.size());
  for (size_t i = 0; i < tb.size(); ++i) r[i] = ExprMgr_ite(c.exprs, cond, tb[i], eb[i], nullptr);
  return word_of(r, env);
}

}  // namespace

/* ---------------------------------------------------- construction, access */

node_ptr node_word_make(node_ptr bits, int width, VamorEnv* env) {
  // The bits must already be listed most significant first, and width must equal their number: it
  // is stored as given, not counted. The node is tagged UNSIGNED_WORD whatever the signedness of
  // the operand it came from.
  NodeMgr_ptr nodes = NodeMgr_get(env);
  return NodeMgr_find_node(nodes, UNSIGNED_WORD, bits,
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(width), nullptr));
}

// n must not be negative, since it is converted to an unsigned size.
node_ptr node_word_make_repeated(node_ptr bit, int n, VamorEnv* env) {
  return word_of(std::vector<node_ptr>(static_cast<size_t>(n), bit), env);
}

node_ptr node_word_from_word_number(WordNumber_ptr n, VamorEnv* env) {
  Ctx c(env);
  const int w = WordNumber_get_width(n);
  std::vector<node_ptr> bits(static_cast<size_t>(w));
  // Signedness is dropped here: a signed constant becomes the same bit pattern in an
  // UNSIGNED_WORD, and only the signed operators read its top bit as a sign.
  for (int i = 0; i < w; ++i) bits[i] = WordNumber_get_bit(n, i) ? c.T() : c.F();
  return word_of(bits, env);
}

node_ptr node_word_from_integer(uint64_t value, int width, VamorEnv* env) {
  Ctx c(env);
  return node_word_from_word_number(WordNumberMgr_integer_to_word_number(c.words, value, width),
                                    env);
}

// Position i of the array is the bit of weight 2 to the i, the reverse of the list order. The
// array is newly allocated and is the caller's to free.
array_t* node_word_to_array(node_ptr word, VamorEnv*) {
  std::vector<node_ptr> bits = bits_lsb_first(word);
  array_t* a = array_alloc(node_ptr, static_cast<int>(bits.size()));
  for (size_t i = 0; i < bits.size(); ++i) array_insert(node_ptr, a, static_cast<int>(i), bits[i]);
  return a;
}

// Inverse of node_word_to_array: position 0 is the least significant bit. The array is only read
// and stays with the caller.
node_ptr node_word_from_array(array_t* bits, VamorEnv* env) {
  std::vector<node_ptr> v(static_cast<size_t>(array_n(bits)));
  for (int i = 0; i < array_n(bits); ++i) v[i] = array_fetch(node_ptr, bits, i);
  return word_of(v, env);
}

// Reads the stored width, so it works on bit-level words only; a constant has to be expanded by
// CHECK_WORD first.
int node_word_get_width(node_ptr word) { return NODE_TO_INT(car(cdr(word))); }

// The head of the bit list, which is the sign bit for signed operators. The word must have at
// least one bit.
node_ptr node_word_get_msb(node_ptr word) { return car(car(word)); }

node_ptr node_word_full_adder(node_ptr x, node_ptr y, node_ptr carry, node_ptr* carry_out,
                              VamorEnv* env) {
  Ctx c(env);
  // q is the sum without the incoming carry, and also tells whether that carry is passed on. With
  // x = y = 1 and carry = 1, q is 0, the carry out comes from x & y, and the sum is 0 xor 1 = 1.
  // carry_out is written unconditionally and must not be null.
  node_ptr q = ExprMgr_xor(c.exprs, x, y);
  *carry_out = ExprMgr_or(c.exprs, ExprMgr_and(c.exprs, x, y), ExprMgr_and(c.exprs, q, carry));
  return ExprMgr_xor(c.exprs, q, carry);
}

node_ptr node_word_conjoin_bits(node_ptr word, VamorEnv* env) {
  Ctx c(env);
  // TRUE is the neutral start, so a word with no bits yields TRUE; node_word_disjoin_bits yields
  // FALSE for it.
  node_ptr r = c.T();
  for (node_ptr l = car(word); l != nullptr; l = cdr(l)) r = ExprMgr_and(c.exprs, car(l), r);
  return r;
}

node_ptr node_word_disjoin_bits(node_ptr word, VamorEnv* env) {
  Ctx c(env);
  node_ptr r = c.F();
  for (node_ptr l = car(word); l != nullptr; l = cdr(l)) r = ExprMgr_or(c.exprs, car(l), r);
  return r;
}

node_ptr node_word_map2(NodeWordBitFun fun, node_ptr list1, node_ptr list2, void* arg,
                        VamorEnv* env) {
  Ctx c(env);
  std::vector<node_ptr> r;
  // Pairs elements from the heads and stops at the shorter list. For words that means top bits
  // first, so operands of unequal width would be paired at the wrong weights.
  for (; list1 != nullptr && list2 != nullptr; list1 = cdr(list1), list2 = cdr(list2))
    r.push_back(fun(car(list1), car(list2), arg, env));
  node_ptr list = nullptr;
  // Built from the back, so the result list keeps the order of the inputs.
  for (auto it = r.rbegin(); it != r.rend(); ++it) list = NodeMgr_find_node(c.nodes, CONS, *it, list);
  return list;
}

node_ptr node_word_apply_attime(node_ptr word, int time, VamorEnv* env) {
  Ctx c(env);
  std::vector<node_ptr> bits = bits_lsb_first(word);
  for (node_ptr& b : bits) b = ExprMgr_attime(c.exprs, b, time, nullptr);
  return word_of(bits, env);
}

/* ---------------------------------------------------------- bitwise operators */

node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op, VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  // The lambda captures nothing so that it can convert to a plain function pointer; the context
  // and operator travel through the void pointer instead. Keeping arg on the stack is enough
  // because node_word_map2 makes all its calls before it returns.
  struct Arg { Ctx* c; int op; } arg{&c, op};
  node_ptr bits = node_word_map2(
      [](node_ptr x, node_ptr y, void* p, VamorEnv*) {
        Arg* q = static_cast<Arg*>(p);
        return binary_bit(*q->c, q->op, x, y);
      },
      car(a), car(b), &arg, env);
  // The width node of a is reused, which is right only when both operands have the same width.
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, bits, cdr(a));
}

node_ptr node_word_iff(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, IFF, env); }
node_ptr node_word_implies(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, IMPLIES, env); }
node_ptr node_word_xnor(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, XNOR, env); }
node_ptr node_word_xor(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, XOR, env); }
node_ptr node_word_or(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, OR, env); }
node_ptr node_word_and(node_ptr a, node_ptr b, VamorEnv* env) { return node_word_apply_binary(a, b, AND, env); }

node_ptr node_word_apply_unary(node_ptr a, int op, VamorEnv* env) {
  a = CHECK_WORD(a);
  Ctx c(env);
  std::vector<node_ptr> bits = bits_lsb_first(a);
  for (node_ptr& x : bits)
    x = op == NOT ? ExprMgr_not(c.exprs, x) : NodeMgr_find_node(c.nodes, op, x, nullptr);
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, car(word_of(bits, env)), cdr(a));
}

node_ptr node_word_not(node_ptr a, VamorEnv* env) { return node_word_apply_unary(a, NOT, env); }

/* ---------------------------------------------------------------- relations */

node_ptr node_word_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  // Equal when every pair of bits agrees; node_word_not_equal is the dual, some pair differing.
  return node_word_conjoin_bits(node_word_iff(a, b, env), env);
}

node_ptr node_word_not_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_disjoin_bits(node_word_xor(a, b, env), env);
}

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  // In w bits, not a is 2^w - 1 - a, so not a + b reaches 2^w, and carries out, exactly when b >
  // a. With 4 bits, a = 3 and b = 5 give 12 + 5 = 17, a carry; a = b = 3 gives 15, none.
  return carry_of(node_word_not(a, env), b, c.F(), env);
}
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  // The carry in of one tips the equal case over: a = b = 3 in 4 bits gives 12 + 3 + 1 = 16, which
  // carries.
  return carry_of(node_word_not(a, env), b, c.T(), env);
}
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  // a > b is computed as b < a, by the same carry test with the operands exchanged.
  return carry_of(node_word_not(b, env), a, c.F(), env);
}
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  return carry_of(node_word_not(b, env), a, c.T(), env);
}

// op must be an unsigned "less" or "less or equal". With equal signs, two's complement patterns
// order as unsigned numbers: -3 and -1 in 4 bits are 13 and 15. With different signs, the answer
// is true just when a is the negative one, whatever op says.
node_ptr node_word_signed_op(node_ptr a, node_ptr b, NodeWordCompare op, VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  node_ptr sa = node_word_get_msb(a), sb = node_word_get_msb(b);
  node_ptr same_sign = ExprMgr_and(c.exprs, ExprMgr_iff(c.exprs, sa, sb), op(a, b, env));
  return ExprMgr_or(c.exprs, same_sign, ExprMgr_and(c.exprs, sa, ExprMgr_not(c.exprs, sb)));
}

node_ptr node_word_signed_less(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_signed_op(a, b, node_word_unsigned_less, env);
}
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_signed_op(a, b, node_word_unsigned_less_equal, env);
}
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, VamorEnv* env) {
  // The operands are exchanged instead of passing an unsigned "greater", because the mixed-sign
  // part of node_word_signed_op is fixed to mean a below b.
  return node_word_signed_op(b, a, node_word_unsigned_less, env);
}
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_signed_op(b, a, node_word_unsigned_less_equal, env);
}

/* ---------------------------------------------------------------- arithmetic */

node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out,
                         VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  std::vector<node_ptr> x = bits_lsb_first(a), y = bits_lsb_first(b);
  // Ripple-carry addition from the lowest bit up. Putting each sum bit in front leaves the most
  // significant at the head, so no reversal is needed.
  node_ptr carry = carry_in, list = nullptr;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    node_ptr next = nullptr;
    node_ptr s = node_word_full_adder(x[i], y[i], carry, &next, env);
    list = NodeMgr_find_node(c.nodes, CONS, s, list);
    carry = next;
  }
  // The last carry is not part of the result, which is the sum modulo 2^w; a caller that doesn't
  // need it passes null.
  if (carry_out != nullptr) *carry_out = carry;
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, list, cdr(a));
}

node_ptr node_word_plus(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  return node_word_adder(a, b, c.F(), nullptr, env);
}

node_ptr node_word_minus(node_ptr a, node_ptr b, VamorEnv* env) {
  Ctx c(env);
  // a - b is a + not b + 1 modulo 2^w: in 4 bits, 3 - 5 is 3 + 10 + 1 = 14, the pattern of -2.
  return node_word_adder(a, node_word_not(b, env), c.T(), nullptr, env);
}

node_ptr node_word_unary_minus(node_ptr a, VamorEnv* env) {
  a = CHECK_WORD(a);
  Ctx c(env);
  // Not a, plus zero, plus one. Zero maps to itself as the carry drops out, and so does the most
  // negative value: 1000 gives 0111 + 1 = 1000.
  return node_word_adder(node_word_not(a, env), node_word_make_repeated(c.F(), node_word_get_width(a), env),
                         c.T(), nullptr, env);
}

node_ptr node_word_times(node_ptr a, node_ptr b, VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  std::vector<node_ptr> A = bits_lsb_first(a), B = bits_lsb_first(b);
  const size_t w = A.size();
  std::vector<node_ptr> S(w);
  // Shift and add: S starts as b if bit 0 of a is set, else zero, and each later k adds b shifted
  // left by k under bit k of a.
  for (size_t i = 0; i < w; ++i) S[i] = ExprMgr_and(c.exprs, A[0], B[i]);
  for (size_t k = 1; k < w; ++k) {
    node_ptr carry = c.F();
    // Positions from w up are never computed, so the product is modulo 2^w. In 4 bits, 5 * 7
    // starts at 7, adds 28 mod 16 = 12 for k = 2, and ends at 19 mod 16 = 3, that is 35 mod 16.
    for (size_t m = 0; m + k < w; ++m) {
      node_ptr next = nullptr;
      S[k + m] = node_word_full_adder(S[k + m], ExprMgr_and(c.exprs, A[k], B[m]), carry, &next, env);
      carry = next;
    }
  }
  return word_of(S, env);
}

node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                            VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  std::vector<node_ptr> A = bits_lsb_first(a);
  const size_t w = A.size();
  std::vector<node_ptr> R(w, c.F()), Q(w, c.F());
  node_ptr not_b = node_word_not(b, env);
  // Long division from the top bit of a. For 7 / 2 in 3 bits, R becomes 1 (quotient bit 0), then 3
  // less 2 = 1 (bit 1), then again 3 less 2 = 1 (bit 1): quotient 3, remainder 1.
  for (size_t i = w; i-- > 0;) {
    // Shifts R left, from the top down so that no bit is overwritten before it is moved. The bit
    // dropped from R[w - 1] is zero: R never exceeds the bits of a taken so far, at most w - 1 of
    // them before any shift.
    for (size_t j = w; j-- > 1;) R[j] = R[j - 1];
    R[0] = A[i];
    node_ptr W = word_of(R, env);
    // The carry of W + not b + 1 says W >= b; the same addition's sum is W - b, kept in R only
    // when ge holds.
    node_ptr ge = carry_of(not_b, W, c.T(), env);
    std::vector<node_ptr> D = bits_lsb_first(node_word_adder(W, not_b, c.T(), nullptr, env));
    Q[i] = ge;
    for (size_t j = 0; j < w; ++j) R[j] = ExprMgr_ite(c.exprs, ge, D[j], R[j], nullptr);
  }
  // Some bit of b is set. Where none is, each quotient and remainder bit becomes the failure leaf,
  // so a zero divisor spoils only the cases in which it occurs.
  node_ptr nz = node_word_disjoin_bits(b, env);
  node_ptr current = ErrorMgr_get_current_node(c.errors);
  node_ptr fail = ErrorMgr_failure_make(c.errors, "Division by zero", FAILURE_DIV_BY_ZERO,
                                        current != nullptr ? node_get_lineno(current) : 0);
  for (size_t i = 0; i < w; ++i) {
    Q[i] = ExprMgr_ite(c.exprs, nz, Q[i], fail, nullptr);
    R[i] = ExprMgr_ite(c.exprs, nz, R[i], fail, nullptr);
  }
  if (reminder != nullptr) *reminder = word_of(R, env);
  return word_of(Q, env);
}

node_ptr node_word_signed_divide_reminder_simple(node_ptr a, node_ptr b, node_ptr* reminder,
                                                 VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  Ctx c(env);
  node_ptr sa = node_word_get_msb(a), sb = node_word_get_msb(b);
  // Divides magnitudes and restores the signs afterwards. The most negative value is its own
  // negation, but its pattern read as unsigned is the right magnitude: 1000 is 8.
  node_ptr abs_a = word_ite(sa, node_word_unary_minus(a, env), a, env);
  node_ptr abs_b = word_ite(sb, node_word_unary_minus(b, env), b, env);
  node_ptr r = nullptr;
  node_ptr q = node_word_unsigned_divide_reminder(abs_a, abs_b, &r, env);
  // The remainder takes the sign of the dividend and the quotient truncates toward zero: -7 / 2
  // gives -3 and -1. In 4 bits, -8 / -1 wraps to -8, as the magnitude 8 has the pattern 1000.
  if (reminder != nullptr) *reminder = word_ite(sa, node_word_unary_minus(r, env), r, env);
  return word_ite(ExprMgr_xor(c.exprs, sa, sb), node_word_unary_minus(q, env), q, env);
}

node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_unsigned_divide_reminder(a, b, nullptr, env);
}
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, VamorEnv* env) {
  node_ptr r = nullptr;
  node_word_unsigned_divide_reminder(a, b, &r, env);
  return r;
}
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, VamorEnv* env) {
  return node_word_signed_divide_reminder_simple(a, b, nullptr, env);
}
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, VamorEnv* env) {
  node_ptr r = nullptr;
  node_word_signed_divide_reminder_simple(a, b, &r, env);
  return r;
}

/* ------------------------------------------------------------ reshaping */

node_ptr node_word_concatenate(node_ptr a, node_ptr b, VamorEnv* env) {
  a = CHECK_WORD(a);
  b = CHECK_WORD(b);
  std::vector<node_ptr> bits = bits_lsb_first(b), high = bits_lsb_first(a);
  // b supplies the low bits and a goes above them: 10 with 011 gives 10011. The widths may differ
  // and add up.
  bits.insert(bits.end(), high.begin(), high.end());
  return word_of(bits, env);
}

node_ptr node_word_extend(node_ptr a, node_ptr n, bool is_signed, VamorEnv* env) {
  a = CHECK_WORD(a);
  Ctx c(env);
  std::vector<node_ptr> bits = bits_lsb_first(a);
  node_ptr fill = is_signed ? node_word_get_msb(a) : c.F();
  // n is a number node giving how many bits to add, not the final width, and must not be negative.
  // Extending 1010 by 2 gives 111010 when signed and 001010 otherwise.
  bits.insert(bits.end(), static_cast<size_t>(NODE_TO_INT(car(n))), fill);
  return word_of(bits, env);
}

node_ptr node_word_bit_select(node_ptr word, node_ptr range, VamorEnv* env) {
  Ctx c(env);
  // The range holds the high position first, both ends included and counted from the least
  // significant bit. The selection below relies on 0 <= lo <= hi < width.
  const int hi = NODE_TO_INT(car(car(range))), lo = NODE_TO_INT(car(cdr(range)));
  const int t = node_get_type(word);
  // A constant is selected from directly and stays a constant, without being expanded into bits.
  if (t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD) {
    WordNumber_ptr v = reinterpret_cast<WordNumber_ptr>(car(word));
    return NodeMgr_find_node(c.nodes, NUMBER_UNSIGNED_WORD,
                             NODE_PTR(WordNumberMgr_bit_select(c.words, v, hi, lo)), nullptr);
  }
  word = CHECK_WORD(word);
  std::vector<node_ptr> bits = bits_lsb_first(word);
  // The end iterator is exclusive, hence the + 1: selecting 3 down to 1 from 1010 takes three bits
  // and gives 101.
  return word_of(std::vector<node_ptr>(bits.begin() + lo, bits.begin() + hi + 1), env);
}
