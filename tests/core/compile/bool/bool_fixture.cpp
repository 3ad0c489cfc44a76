/*
 * Checks the translation of expressions into Boolean form by computing each result twice. eval
 * works on the source expression with concrete values, while beval works on the translated one
 * with single bits. for_all_assignments ties the two together: it runs through the bit patterns of
 * the variables and derives from each pattern the matching values, so both sides see the same
 * state. check_agrees drives this for one expression text and compares the results bit by bit. A
 * failure such as a division by zero is carried as an empty Val on one side and as nullopt on the
 * other.
 */
#include "core/compile/bool/bool_fixture.h"

#include <algorithm>

#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbTable.h"

namespace {

// The low w bits set, so mask(4) is 15 and mask(0) is 0. From width 63 on it gives all ones,
// because 1 << 63 does not fit a signed 64-bit integer.
int64_t mask(int w) { return w >= 63 ? -1 : (int64_t{1} << w) - 1; }

}  // namespace

// Applies a binary operator to two words through the word number library. The sign is read from
// the first operand alone, so eval merges both signs into it before the call. Arithmetic results
// keep that sign, and comparisons give a Boolean.
Val BoolTest::eval_word_binary(int op, Val a, Val b) {
  const bool sg = a.sg;
  WordNumber_ptr x = wn(a), y = wn(b);
  auto w = [&](WordNumber_ptr n) { return word(n, sg); };
  switch (op) {
    case PLUS: return w(WordNumberMgr_plus(words, x, y));
    case MINUS: return w(WordNumberMgr_minus(words, x, y));
    case TIMES: return w(WordNumberMgr_times(words, x, y));
    case DIVIDE:
      // A zero divisor is caught before the library is called and becomes a failure, which
      // check_agrees leaves out of the comparison.
      if (b.v == 0) return Val{};
      return w(sg ? WordNumberMgr_signed_divide(words, x, y) : WordNumberMgr_unsigned_divide(words, x, y));
    case MOD:
      if (b.v == 0) return Val{};
      return w(sg ? WordNumberMgr_signed_mod(words, x, y) : WordNumberMgr_unsigned_mod(words, x, y));
    case AND: return w(WordNumberMgr_and(words, x, y));
    case OR: return w(WordNumberMgr_or(words, x, y));
    case XOR: return w(WordNumberMgr_xor(words, x, y));
    case XNOR: return w(WordNumberMgr_xnor(words, x, y));
    case IFF: return w(WordNumberMgr_iff(words, x, y));
    case IMPLIES: return w(WordNumberMgr_implies(words, x, y));
    case EQUAL: return boolean(WordNumber_equal(x, y));
    case NOTEQUAL: return boolean(WordNumber_not_equal(x, y));
    case LT: return boolean(sg ? WordNumber_signed_less(x, y) : WordNumber_unsigned_less(x, y));
    case LE: return boolean(sg ? WordNumber_signed_less_or_equal(x, y) : WordNumber_unsigned_less_or_equal(x, y));
    case GT: return boolean(sg ? WordNumber_signed_greater(x, y) : WordNumber_unsigned_greater(x, y));
    case GE:
      return boolean(sg ? WordNumber_signed_greater_or_equal(x, y) : WordNumber_unsigned_greater_or_equal(x, y));
    // A concatenation is unsigned whatever its operands are.
    case CONCATENATION: return word(WordNumberMgr_concatenate(words, x, y), false);
    default: ADD_FAILURE() << "word operator " << op; return Val{};
  }
}

// Computes the value of a source expression recursively, with vals giving the value of each
// variable. Node types that need their own treatment return from the first switch; the rest are
// taken as binary operators below it.
Val BoolTest::eval(node_ptr e, const Values& vals) {
  if (e == nullptr) {
    ADD_FAILURE() << "null operand";
    return Val{};
  }
  const int t = node_get_type(e);
  auto sub = [&](node_ptr n) { return eval(n, vals); };
  switch (t) {
    case TRUE: return boolean(true);
    case FALSE: return boolean(false);
    case NUMBER: return integer(NODE_TO_INT(car(e)));
    // The car of a word constant is a WordNumber in a node pointer's clothing, so it must be cast
    // and never walked as a node.
    case NUMBER_UNSIGNED_WORD: return word(reinterpret_cast<WordNumber_ptr>(car(e)), false);
    case NUMBER_SIGNED_WORD: return word(reinterpret_cast<WordNumber_ptr>(car(e)), true);
    case FAILURE: return Val{};
    case DOT: case ATOM: case ARRAY: {
      // The order matters: a name with an assigned value wins, a define is replaced by its body,
      // and whatever remains is a symbolic constant that stands for itself.
      auto it = vals.find(e);
      if (it != vals.end()) return it->second;
      if (SymbTable_is_symbol_define(st(), e)) return sub(SymbTable_get_define_flatten_body(st(), e));
      Val s;
      s.k = Val::SYM;
      s.sym = e;
      return s;
    }
    case CASE: case IFTHENELSE: {
      Val c = sub(car(car(e)));
      if (c.k == Val::FAIL) return c;
      // The car holds the pair of condition and result, the cdr the remaining branches. Only the
      // chosen branch is evaluated, so a failure in the other one has no effect.
      return c.v ? sub(cdr(car(e))) : sub(cdr(e));
    }
    case NOT: case UMINUS: {
      Val a = sub(car(e));
      if (a.k == Val::FAIL) return a;
      if (a.k == Val::BOOL) return boolean(!a.v);
      if (a.k == Val::INT) return integer(-a.v);
      Val r = a;
      // The mask brings the result back to the word's width. For the 4-bit value 3, NOT gives 12
      // and UMINUS gives 13.
      r.v = (t == NOT ? ~a.v : -a.v) & mask(a.w);
      return r;
    }
    case CAST_BOOL: return boolean(sub(car(e)).v != 0);
    case CAST_WORD1: {
      Val r = word(WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(sub(car(e)).v), 1), false);
      return r;
    }
    case CAST_SIGNED: case CAST_UNSIGNED: {
      Val r = sub(car(e));
      // Only the reading of the word changes; its bits stay as they are.
      r.sg = t == CAST_SIGNED;
      return r;
    }
    case EXTEND: {
      Val a = sub(car(e));
      const int n = static_cast<int>(num(sub(cdr(e))));
      return word(a.sg ? WordNumberMgr_signed_extend(words, wn(a), n) : WordNumberMgr_unsigned_extend(words, wn(a), n),
                  a.sg);
    }
    case WRESIZE: {
      Val a = sub(car(e));
      const int n = static_cast<int>(num(sub(cdr(e))));
      Val r = a;
      r.w = n;
      // Widening fills with the sign bit for signed words and with zeros otherwise. Narrowing a
      // signed word keeps its sign bit on top of the n - 1 low bits: 1001 (-7) cut to 3 bits
      // becomes 101 (-3), whereas the unsigned word becomes 001.
      if (n >= a.w) r.v = (a.sg ? sval(a) : a.v) & mask(n);
      else if (a.sg) r.v = (a.v & mask(n - 1)) | (((a.v >> (a.w - 1)) & 1) << (n - 1));
      else r.v = a.v & mask(n);
      return r;
    }
    case BIT_SELECTION: {
      Val a = sub(car(e));
      const int hi = static_cast<int>(num(sub(car(cdr(e))))), lo = static_cast<int>(num(sub(cdr(cdr(e)))));
      Val r;
      r.k = Val::WORD;
      r.w = hi - lo + 1;
      // For bits 3 to 1 of 1010, the shift by 1 gives 101 and the width is 3 - 1 + 1 = 3.
      r.v = (a.v >> lo) & mask(r.w);
      return r;
    }
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: {
      Val a = sub(car(e)), s = sub(cdr(e));
      if (a.k == Val::FAIL || s.k == Val::FAIL) return Val{};
      const int64_t d = s.k == Val::BOOL ? s.v : num(s);
      const bool rot = t == LROTATE || t == RROTATE;
      // A distance equal to the width is still allowed; a negative or larger one is a failure.
      if (d < 0 || d > a.w) return Val{};
      WordNumber_ptr x = wn(a);
      WordNumber_ptr r;
      // The distances 0 and full width are settled here, so the library's shifts only get 1 to
      // width - 1. A full shift gives zeros, or copies of the sign bit for a signed right shift:
      // 1000 becomes 1111. A full rotation is reduced to distance 0.
      if (d == 0) r = x;
      else if (t == LSHIFT) r = d == a.w ? WordNumberMgr_integer_to_word_number(words, 0, a.w) : WordNumberMgr_left_shift(words, x, static_cast<int>(d));
      else if (t == RSHIFT && !a.sg)
        r = d == a.w ? WordNumberMgr_integer_to_word_number(words, 0, a.w) : WordNumberMgr_unsigned_right_shift(words, x, static_cast<int>(d));
      else if (t == RSHIFT)
        r = d == a.w ? WordNumberMgr_integer_to_word_number(words, ((a.v >> (a.w - 1)) & 1) ? static_cast<uint64_t>(mask(a.w)) : 0, a.w)
                     : WordNumberMgr_signed_right_shift(words, x, static_cast<int>(d));
      else r = t == LROTATE ? WordNumberMgr_left_rotate(words, x, static_cast<int>(d % a.w)) : WordNumberMgr_right_rotate(words, x, static_cast<int>(d % a.w));
      (void)rot;
      return word(r, a.sg);
    }
    case SETIN: {
      Val a = sub(car(e));
      if (a.k == Val::FAIL) return a;
      // The set is a tree of UNION or CONS nodes, walked with an explicit stack. The first member
      // that matches ends the search.
      std::vector<node_ptr> stack{cdr(e)};
      while (!stack.empty()) {
        node_ptr n = stack.back();
        stack.pop_back();
        if (node_get_type(n) == UNION || node_get_type(n) == CONS) {
          stack.push_back(car(n));
          if (cdr(n) != nullptr) stack.push_back(cdr(n));
          continue;
        }
        if (node_get_type(n) == TWODOTS) {
          const int64_t lo = num(sub(car(n))), hi = num(sub(cdr(n)));
          // Both ends of a range belong to it, and only integers can lie inside.
          if (a.k == Val::INT && lo <= a.v && a.v <= hi) return boolean(true);
          continue;
        }
        if (sub(n) == a) return boolean(true);
      }
      return boolean(false);
    }
    default: break;
  }
  Val a = sub(car(e));
  if (a.k == Val::FAIL) return a;
  /* short cuts of the Boolean connectives */
  if (a.k == Val::BOOL && t == AND && !a.v) return a;
  // A left side that decides the result returns before the right side is evaluated, so a failure
  // on the right does not spread. beval gives the same result in these cases.
  if (a.k == Val::BOOL && t == OR && a.v) return a;
  if (a.k == Val::BOOL && t == IMPLIES && !a.v) return boolean(true);
  Val b = sub(cdr(e));
  if (b.k == Val::FAIL) return b;
  if (a.k == Val::WORD || b.k == Val::WORD) {
    // A Boolean next to a word counts as an unsigned word of one bit.
    if (a.k == Val::BOOL) a = word(WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(a.v), 1), false);
    if (b.k == Val::BOOL) b = word(WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(b.v), 1), false);
    if (a.k == Val::WORD && b.k == Val::WORD) {
      // One signed operand makes the whole operation signed. Concatenation is left out, as its
      // result is unsigned anyway.
      if (t != CONCATENATION) a.sg = a.sg || b.sg;
      return eval_word_binary(t, a, b);
    }
  }
  // Operators not listed here, such as PLUS or LT on two Booleans, fall through to the integer
  // arithmetic below.
  if (a.k == Val::BOOL && b.k == Val::BOOL) {
    switch (t) {
      case AND: return boolean(a.v && b.v);
      case OR: return boolean(a.v || b.v);
      case XOR: return boolean(a.v != b.v);
      case XNOR: case IFF: case EQUAL: return boolean(a.v == b.v);
      case NOTEQUAL: return boolean(a.v != b.v);
      case IMPLIES: return boolean(!a.v || b.v);
      default: break;
    }
  }
  // Values of different kinds are equal when their numbers are, so TRUE equals 1. Symbols have no
  // number and match only through the first comparison.
  if (t == EQUAL) return boolean(a == b || (a.k != Val::SYM && b.k != Val::SYM && num(a) == num(b)));
  if (t == NOTEQUAL) return boolean(!(a == b || (a.k != Val::SYM && b.k != Val::SYM && num(a) == num(b))));
  const int64_t x = num(a), y = num(b);
  switch (t) {
    case LT: return boolean(x < y);
    case LE: return boolean(x <= y);
    case GT: return boolean(x > y);
    case GE: return boolean(x >= y);
    case PLUS: return integer(x + y);
    case MINUS: return integer(x - y);
    case TIMES: return integer(x * y);
    case DIVIDE:
      if (y == 0) return Val{};
      // Division follows C++ and rounds toward zero: -7 / 2 is -3, and -7 % 2 is -1.
      return integer(x / y);
    case MOD:
      if (y == 0) return Val{};
      return integer(x % y);
    default: ADD_FAILURE() << "operator " << t << " in " << print(e); return Val{};
  }
}

// Evaluates a translated expression with three outcomes: true, false, or nullopt when a FAILURE
// node is reached.
std::optional<bool> BoolTest::beval(node_ptr e, const Bits& bits) {
  const int t = node_get_type(e);
  switch (t) {
    case TRUE: return true;
    case FALSE: return false;
    case FAILURE: return std::nullopt;
    case NOT: {
      auto a = beval(car(e), bits);
      if (!a) return a;
      return !*a;
    }
    case CASE: case IFTHENELSE: {
      auto c = beval(car(car(e)), bits);
      if (!c) return c;
      return *c ? beval(cdr(car(e)), bits) : beval(cdr(e), bits);
    }
    case AND: case OR: case XOR: case XNOR: case IFF: case IMPLIES: {
      // Both sides are evaluated first, so each variable in them needs an entry in bits even when
      // the left side decides. The comparisons with false and true do not hold for nullopt, so a
      // failed left side settles nothing.
      auto a = beval(car(e), bits), b = beval(cdr(e), bits);
      if (t == AND && a == false) return false;
      if (t == OR && a == true) return true;
      if (t == IMPLIES && a == false) return true;
      if (!a || !b) return std::nullopt;
      switch (t) {
        case AND: return *a && *b;
        case OR: return *a || *b;
        case XOR: return *a != *b;
        case IMPLIES: return !*a || *b;
        default: return *a == *b;
      }
    }
    default: {
      // Any other node has to be a known bit. A miss marks the test as failed, since it means that
      // the translation left something that is not Boolean.
      auto it = bits.find(e);
      if (it == bits.end()) {
        ADD_FAILURE() << "not a Boolean variable or bit: " << print(e);
        return std::nullopt;
      }
      return it->second;
    }
  }
}

// Follows the conditions of an encoding down to the leaf they select and returns that node
// unevaluated. A condition that fails gives null.
node_ptr BoolTest::leaf_of(node_ptr e, const Bits& bits) {
  while (e != nullptr && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE)) {
    auto c = beval(car(car(e)), bits);
    if (!c) return nullptr;
    e = *c ? cdr(car(e)) : cdr(e);
  }
  return e;
}

// Collects the variables an expression depends on, each once and in order of first appearance.
// Defines are followed into their bodies, so variables hidden behind them are enumerated too.
void BoolTest::vars_of(node_ptr e, std::vector<node_ptr>* out) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  // These nodes end the walk because the car of a number or word constant holds plain data, and
  // following it as a node would read invalid memory.
  if (t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD || t == FAILURE) return;
  if (t == DOT || t == ATOM || t == ARRAY) {
    if (SymbTable_is_symbol_var(st(), e)) {
      if (std::find(out->begin(), out->end(), e) == out->end()) out->push_back(e);
      return;
    }
    if (SymbTable_is_symbol_define(st(), e)) vars_of(SymbTable_get_define_flatten_body(st(), e), out);
    return;
  }
  vars_of(car(e), out);
  vars_of(cdr(e), out);
}

void BoolTest::for_all_assignments(const std::vector<node_ptr>& vars,
                                   const std::function<void(const Values&, const Bits&)>& f) {
  std::vector<node_ptr> all_bits;
  for (node_ptr v : vars) {
    if (SymbType_is_boolean(SymbTable_get_var_type(st(), v))) {
      // A Boolean variable is its own bit; other types contribute the bits of their encoding.
      all_bits.push_back(v);
      continue;
    }
    NodeList_ptr l = BoolEnc_get_var_bits(bool_enc, v);
    ListIter_ptr it;
    NODE_LIST_FOREACH(l, it) all_bits.push_back(NodeList_elem_at(l, it));
    NodeList_destroy(l);
  }
  // The limit keeps the loop to at most 65,536 rounds. The assertion leaves this function, so f is
  // not called at all for larger sets.
  ASSERT_LE(all_bits.size(), 16u) << "too many bits to enumerate";
  for (uint64_t m = 0; m < (uint64_t{1} << all_bits.size()); ++m) {
    Bits bits;
    // Bit i of the counter is the value of the i-th variable bit: with three bits, m = 6 sets the
    // second and third.
    for (size_t i = 0; i < all_bits.size(); ++i) bits[all_bits[i]] = (m >> i) & 1;
    Values vals;
    bool valid = true;
    for (node_ptr v : vars) {
      SymbType_ptr t = SymbTable_get_var_type(st(), v);
      if (SymbType_is_boolean(t)) {
        vals[v] = boolean(bits[v]);
      } else if (SymbType_is_word(t)) {
        node_ptr enc_w = BoolEnc_var_encoding(bool_enc, v);
        array_t* a = node_word_to_array(enc_w, env);
        Val x;
        x.k = Val::WORD;
        x.w = SymbType_get_word_width(t);
        x.sg = SymbType_is_signed_word(t);
        // Element 0 of the array is the lowest bit of the word, the same order that check_agrees
        // uses when it compares.
        for (int i = 0; i < x.w; ++i)
          if (bits[array_fetch(node_ptr, a, i)]) x.v |= int64_t{1} << i;
        array_free(a);
        vals[v] = x;
      } else {
        node_ptr leaf = leaf_of(BoolEnc_var_encoding(bool_enc, v), bits);
        // A bit pattern that the encoding maps to no value stands for no state of the model, so
        // the whole assignment is skipped.
        if (leaf == nullptr || node_get_type(leaf) == FAILURE) {
          valid = false;
          break;
        }
        // The leaf is a constant and needs no variable values; a symbolic constant evaluates to
        // itself.
        vals[v] = eval(leaf, {});
      }
    }
    if (valid) f(vals, bits);
  }
}

// Returns the number of assignments really compared. A result of 0 means that nothing was checked,
// because the text gave no expression, the translation failed, or each assignment was skipped.
int BoolTest::check_agrees(const std::string& text) {
  node_ptr e = flat(text);
  if (e == nullptr) return 0;
  node_ptr b = nullptr;
  // An error raised during the translation makes the protected call return false, with b still
  // null, so the function must return before b is used.
  const bool ok = ErrorMgr_protect(errmgr(), [&] { b = Compile_expr2bexpr(enc, e); });
  EXPECT_TRUE(ok) << text << ": " << err.take();
  if (!ok) return 0;
  std::vector<node_ptr> vars;
  vars_of(e, &vars);
  int compared = 0;
  for_all_assignments(vars, [&](const Values& vals, const Bits& bits) {
    Val want = eval(e, vals);
    // Where the source expression itself fails there is no value to hold the translation to.
    if (want.k == Val::FAIL) return;
    std::string where;
    for (auto& [n, v] : vals) where += " " + print(n) + "=" + std::to_string(v.k == Val::SYM ? -1 : v.v);
    if (want.k == Val::BOOL) {
      auto got = beval(b, bits);
      // An assertion inside this lambda leaves only the current call: the remaining assignments
      // still run, and this one is not counted.
      ASSERT_TRUE(got.has_value()) << text << " reached a failure at" << where;
      EXPECT_EQ(*got, want.v != 0) << text << " at" << where << "\n  booleanised: " << print(b);
    } else {
      ASSERT_EQ(want.k, Val::WORD) << text;
      // A translated word is either a tree of bits or a constant. The constant is turned into the
      // same tree form so that one loop handles both.
      node_ptr w = node_get_type(b) == UNSIGNED_WORD ? b : node_word_from_word_number(reinterpret_cast<WordNumber_ptr>(car(b)), env);
      array_t* a = node_word_to_array(w, env);
      // The widths have to agree before the loop, which indexes the array by the expected width.
      ASSERT_EQ(node_word_get_width(w), want.w) << text;
      for (int i = 0; i < want.w; ++i) {
        auto got = beval(array_fetch(node_ptr, a, i), bits);
        ASSERT_TRUE(got.has_value()) << text << " bit " << i << " reached a failure at" << where;
        EXPECT_EQ(*got, ((want.v >> i) & 1) != 0) << text << " bit " << i << " at" << where;
      }
      array_free(a);
    }
    ++compared;
  });
  err.take();
  return compared;
}
