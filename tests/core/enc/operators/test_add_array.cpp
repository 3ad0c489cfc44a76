// Word arithmetic on ADD arrays, checked exhaustively for widths 1 to 4:
// the operands are words of BDD variables, and every result ADD is
// evaluated leaf by leaf on every assignment against integer arithmetic
// modulo 2 to the width.  The fixture's tear-down also checks that no
// reference is left behind.
#include <functional>
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace {

using namespace wordref;

// The tests compare these three strings with the message of a failure leaf character by character,
// so a change to the wording in the operators must be repeated here.
const char* const kLeftShiftRange = "Right operand of left-shift is out of range";
const char* const kRightShiftRange = "Right operand of right-shift is out of range";
const char* const kRotateRange = "Right operand of rotate operation is out of range";

/* A result: a word value, or the message of the failure leaf met. */
struct Got {
  // Set as soon as one bit of the word evaluates to a failure leaf. The value then lacks that bit,
  // so the tests read it only when this is false; with several failing bits the message is that of
  // the highest one.
  bool failed = false;
  uint64_t value = 0;
  std::string message;
};

// Builds operands as ADD arrays and reads results back under one assignment. Arrays returned by
// the helpers belong to the caller, who destroys them.
class AddArrayTest : public OpsTest {
 protected:
  /* A word of the variables first .. first + w - 1 (first the least significant). */
  AddArray_ptr var_word(int first, int w) {
    // The array takes over the reference that bdd_to_add returns, so nothing is freed here;
    // AddArray_destroy releases the elements later.
    AddArray_ptr r = AddArray_create(w);
    for (int i = 0; i < w; ++i) AddArray_set_n(r, i, bdd_to_add(dd, var(first + i)));
    return r;
  }
  AddArray_ptr constant(uint64_t v, int w) {
    return AddArray_from_word_number(dd, WordNumberMgr_integer_to_word_number(words, v, w));
  }
  AddArray_ptr number_array(int n) { return AddArray_create_from_add(add_leaf(dd, num(n))); }

  /* An integer amount: the ADD whose leaf is the signed value of the word. */
  AddArray_ptr integer_of(AddArray_ptr word, int w) {
    // Builds a chain of if-then-else over the possible word values: where the word equals v, the
    // leaf is v read as a signed number. For w = 2 the values 0, 1, 2, 3 give the leaves 0, 1, -2,
    // -1. The starting leaf 0 is fully covered once the loop ends, because a word always equals
    // one of the values tried.
    add_handle r = add_leaf(dd, num(0));
    for (uint64_t v = 0; v <= mask(w); ++v) {
      AddArray_ptr k = constant(v, w);
      AddArray_ptr eq = AddArray_word_equal(dd, word, k);
      add_handle leaf = add_leaf(dd, num(static_cast<int>(sval(v, w))));
      // The new ADD has its own reference, so the old chain and the leaf can be freed right after
      // it, but not before. The ADD taken from eq still belongs to eq and goes with it.
      add_handle next = add_ifthenelse(dd, AddArray_get_add(eq), leaf, r);
      add_free(dd, leaf);
      add_free(dd, r);
      r = next;
      AddArray_destroy(dd, eq);
      AddArray_destroy(dd, k);
    }
    // The one-element array takes over r, which is why r is not freed.
    return AddArray_create_from_add(r);
  }

  /* The leaf of f under the assignment (bit i of `bits` is variable i). */
  node_ptr leaf_at(add_handle f, uint64_t bits) {
    // Follows one path from the root: a set bit at the node's variable index takes the then child.
    // Variables missing on the path do not influence the value and are skipped. With bits = 5,
    // nodes of variables 0 and 2 go to the then child and a node of variable 1 goes to the else
    // child.
    while (!add_is_constant_node(dd, f))
      f = (bits >> add_top_index(dd, f)) & 1 ? add_then_child(dd, f) : add_else_child(dd, f);
    return add_get_leaf(dd, f);
  }

  // Element i of the array supplies bit i of the value, so leaves TRUE, FALSE, TRUE read as 5.
  Got value_at(AddArray_ptr r, uint64_t bits) {
    Got g;
    for (int i = 0; i < AddArray_get_size(r); ++i) {
      node_ptr leaf = leaf_at(AddArray_get_n(r, i), bits);
      if (node_get_type(leaf) == FAILURE) {
        g.failed = true;
        g.message = ErrorMgr_failure_get_message(errmgr, leaf);
      } else if (node_get_type(leaf) == TRUE) {
        g.value |= uint64_t{1} << i;
      } else {
        // Anything that is neither a failure nor TRUE has to be FALSE; a number leaf in a word
        // would be reported here. EXPECT is used because the ASSERT macros need a function
        // returning void.
        EXPECT_EQ(node_get_type(leaf), FALSE) << "bit " << i;
      }
    }
    return g;
  }
};

using Build = std::function<AddArray_ptr(DdManager*, AddArray_ptr, AddArray_ptr)>;
/* The expected word, or nothing for a failure with the given message. */
using Ref = std::function<WordResult(uint64_t, uint64_t, int)>;

// Pairs an operator on ADD arrays with its integer model. The model decides whether a failure is
// expected; the failure text is compared only then, so it may be null for operators whose model
// always yields a value.
struct Case {
  const char* name;
  Build build;
  Ref ref;
  const char* failure = "Division by zero";
  int width_factor = 1;  // result width = factor * w (0: one element)
};

WordResult bit(bool b) { return b ? 1 : 0; }

/* Shifts and rotations by an amount n that may lie outside 0 .. w. */
WordResult left_shift(uint64_t a, int64_t n, int w) {
  // The range is tested first because shifting by a negative count is undefined in C++. An amount
  // equal to the width is still legal and shifts everything out. For w = 3, a = 5 and n = 1, 10 &
  // 7 gives 2.
  if (n < 0 || n > w) return std::nullopt;
  return n == w ? 0 : (a << n) & mask(w);
}
WordResult right_shift(uint64_t a, int64_t n, int w, bool is_signed) {
  if (n < 0 || n > w) return std::nullopt;
  // The signed shift goes by at most w - 1 and then one more place when n is w, which leaves just
  // copies of the sign. For w = 4 and a = 12, that is -4, n = 1 gives -2 or 14, and n = 4 gives -1
  // or 15.
  return wrap(is_signed ? sval(a, w) >> std::min<int64_t>(n, w - 1) >> (n == w ? 1 : 0)
                        : static_cast<int64_t>(n == w ? 0 : a >> n), w);
}
WordResult rotate(uint64_t a, int64_t n, int w, bool left) {
  if (n < 0 || n > w) return std::nullopt;
  // A right rotation by k is a left rotation by w - k, and the outer modulo maps w back to 0. For
  // w = 4, a = 3 and one place to the right, l is 3 and (24 | 1) & 15 gives 9. An amount equal to
  // the width leaves the word unchanged.
  const int k = static_cast<int>(n % w), l = left ? k : (w - k) % w;
  return l == 0 ? a : ((a << l) | (a >> (w - l))) & mask(w);
}

std::vector<Case> shift_cases(bool integer_amount) {
  // The same bits mean different amounts in the two modes. For w = 1 and b = 1 the word amount is
  // 1, a legal shift by the full width, while the integer amount is -1 and must fail. Negative
  // amounts arise only in the integer mode.
  auto amount = [integer_amount](uint64_t b, int w) -> int64_t {
    return integer_amount ? sval(b, w) : static_cast<int64_t>(b);
  };
  // The models capture the amount function by copy, since they are called after this function has
  // returned.
  return {
      {"left shift", AddArray_word_left_shift,
       [=](uint64_t a, uint64_t b, int w) { return left_shift(a, amount(b, w), w); }, kLeftShiftRange},
      {"logical right shift", AddArray_word_unsigned_right_shift,
       [=](uint64_t a, uint64_t b, int w) { return right_shift(a, amount(b, w), w, false); }, kRightShiftRange},
      {"arithmetic right shift", AddArray_word_signed_right_shift,
       [=](uint64_t a, uint64_t b, int w) { return right_shift(a, amount(b, w), w, true); }, kRightShiftRange},
      {"left rotate", AddArray_word_left_rotate,
       [=](uint64_t a, uint64_t b, int w) { return rotate(a, amount(b, w), w, true); }, kRotateRange},
      {"right rotate", AddArray_word_right_rotate,
       [=](uint64_t a, uint64_t b, int w) { return rotate(a, amount(b, w), w, false); }, kRotateRange},
  };
}

TEST_F(AddArrayTest, WordOperationsAgreeWithIntegerArithmeticUpToWidthFour) {
  // Lets the models compute in 64-bit unsigned arithmetic, which wraps, and cuts the result to the
  // width. For w = 3, 2 - 5 wraps and masks to 5.
  auto wr = [](auto f) {
    return [f](uint64_t a, uint64_t b, int w) -> WordResult { return f(a, b, w) & mask(w); };
  };
  // Each entry takes two operands, so unary minus ignores the second. Concatenation puts the first
  // operand in the high half, giving 2 * w bits. The signed quotient can leave the range and
  // wraps: for w = 4, -8 / -1 is 8, which is the word for -8 again.
  std::vector<Case> cases = {
      {"plus", AddArray_word_plus, wr([](uint64_t a, uint64_t b, int) { return a + b; })},
      {"minus", AddArray_word_minus, wr([](uint64_t a, uint64_t b, int) { return a - b; })},
      {"times", AddArray_word_times, wr([](uint64_t a, uint64_t b, int) { return a * b; })},
      {"unary minus", [](DdManager* d, AddArray_ptr a, AddArray_ptr) { return AddArray_word_unary_minus(d, a); },
       wr([](uint64_t a, uint64_t, int) { return 0 - a; })},
      {"xor", [](DdManager* d, AddArray_ptr a, AddArray_ptr b) { return AddArray_apply_binary(d, &add_xor, a, b); },
       wr([](uint64_t a, uint64_t b, int) { return a ^ b; })},
      {"unsigned divide", AddArray_word_unsigned_divide, udiv},
      {"unsigned mod", AddArray_word_unsigned_mod, umod},
      {"signed divide", AddArray_word_signed_divide, sdiv},
      {"signed mod", AddArray_word_signed_mod, smod},
      {"concatenate", AddArray_word_concatenate,
       [](uint64_t a, uint64_t b, int w) -> WordResult { return (a << w) | b; }, nullptr, 2},
      {"equal", AddArray_word_equal, [](uint64_t a, uint64_t b, int) { return bit(a == b); }, nullptr, 0},
      {"not equal", AddArray_word_not_equal, [](uint64_t a, uint64_t b, int) { return bit(a != b); }, nullptr, 0},
      {"unsigned <", AddArray_word_unsigned_less, [](uint64_t a, uint64_t b, int) { return bit(a < b); }, nullptr, 0},
      {"unsigned <=", AddArray_word_unsigned_less_equal, [](uint64_t a, uint64_t b, int) { return bit(a <= b); }, nullptr, 0},
      {"unsigned >", AddArray_word_unsigned_greater, [](uint64_t a, uint64_t b, int) { return bit(a > b); }, nullptr, 0},
      {"unsigned >=", AddArray_word_unsigned_greater_equal, [](uint64_t a, uint64_t b, int) { return bit(a >= b); }, nullptr, 0},
      {"signed <", AddArray_word_signed_less, [](uint64_t a, uint64_t b, int w) { return bit(sval(a, w) < sval(b, w)); }, nullptr, 0},
      {"signed <=", AddArray_word_signed_less_equal, [](uint64_t a, uint64_t b, int w) { return bit(sval(a, w) <= sval(b, w)); }, nullptr, 0},
      {"signed >", AddArray_word_signed_greater, [](uint64_t a, uint64_t b, int w) { return bit(sval(a, w) > sval(b, w)); }, nullptr, 0},
      {"signed >=", AddArray_word_signed_greater_equal, [](uint64_t a, uint64_t b, int w) { return bit(sval(a, w) >= sval(b, w)); }, nullptr, 0},
  };
  for (const Case& c : shift_cases(false)) cases.push_back(c);
  // Kept apart from the other cases because these need the integer operand N in place of the word
  // B.
  const std::vector<Case> by_integer = shift_cases(true);

  for (int w = 1; w <= 4; ++w) {
    // A uses variables 0 to w - 1 and B the next w, which must match the packing of the assignment
    // below: for w = 3, a = 5 and b = 2 it is 5 | 16 = 21. N is derived from B, so the same
    // assignment fixes it too.
    AddArray_ptr A = var_word(0, w), B = var_word(w, w);
    AddArray_ptr N = integer_of(B, w);
    std::vector<AddArray_ptr> results, integer_results;
    // Each operator runs once per width on symbolic operands; the loops below merely evaluate the
    // finished ADDs for the 4 to the w operand pairs.
    for (const Case& c : cases) results.push_back(c.build(dd, A, B));
    for (const Case& c : by_integer) integer_results.push_back(c.build(dd, A, N));
    for (uint64_t a = 0; a <= mask(w); ++a) {
      for (uint64_t b = 0; b <= mask(w); ++b) {
        const uint64_t assignment = a | (b << w);
        auto check = [&](const Case& c, AddArray_ptr r, const char* how) {
          const int width = c.width_factor == 0 ? 1 : c.width_factor * w;
          ASSERT_EQ(AddArray_get_size(r), width) << c.name;
          const Got got = value_at(r, assignment);
          const WordResult want = c.ref(a, b, w);
          // This has to be an ASSERT: it leaves the lambda before the value or the message is
          // compared when the two sides disagree about failing. The loops then go on with the next
          // case.
          ASSERT_EQ(got.failed, !want) << c.name << how << " width " << w << " a=" << a << " b=" << b;
          if (want) EXPECT_EQ(got.value, *want) << c.name << how << " width " << w << " a=" << a << " b=" << b;
          else EXPECT_EQ(got.message, c.failure) << c.name;
        };
        for (size_t k = 0; k < cases.size(); ++k) check(cases[k], results[k], "");
        for (size_t k = 0; k < by_integer.size(); ++k) check(by_integer[k], integer_results[k], " (integer amount)");
      }
    }
    for (AddArray_ptr r : results) AddArray_destroy(dd, r);
    for (AddArray_ptr r : integer_results) AddArray_destroy(dd, r);
    AddArray_destroy(dd, N);
    AddArray_destroy(dd, A);
    AddArray_destroy(dd, B);
  }
}

/* Word amounts narrower or wider than the shifted word: the largest amount
   decides whether a guard is needed; a one-element amount with TRUE and
   FALSE leaves is a one-bit word even when it is not constant. */
TEST_F(AddArrayTest, WordAmountsOfEveryWidth) {
  // The word-amount models take the amount as an unsigned number and do not use w to read it, so
  // they also fit an amount of c bits. With w = 4, c = 2 reaches at most 3 and cannot fail,
  // whereas c = 3 fails for 5, 6 and 7.
  const std::vector<Case> cases = shift_cases(false);
  for (int w = 1; w <= 4; ++w) {
    for (int c = 1; c <= 3; ++c) {
      AddArray_ptr A = var_word(0, w), S = var_word(w, c);
      std::vector<AddArray_ptr> results;
      for (const Case& k : cases) results.push_back(k.build(dd, A, S));
      for (uint64_t a = 0; a <= mask(w); ++a)
        for (uint64_t s = 0; s <= mask(c); ++s)
          for (size_t k = 0; k < cases.size(); ++k) {
            const Got got = value_at(results[k], a | (s << w));
            const WordResult want = cases[k].ref(a, s, w);
            const std::string where = std::string(cases[k].name) + " w=" + std::to_string(w) +
                                      " c=" + std::to_string(c) + " a=" + std::to_string(a) +
                                      " s=" + std::to_string(s);
            ASSERT_EQ(got.failed, !want) << where;
            if (want) EXPECT_EQ(got.value, *want) << where;
            else EXPECT_EQ(got.message, cases[k].failure) << where;
          }
      for (AddArray_ptr r : results) AddArray_destroy(dd, r);
      AddArray_destroy(dd, S);
      AddArray_destroy(dd, A);
    }
  }
}

TEST_F(AddArrayTest, ReshapingKeepsTheRightBits) {
  AddArray_ptr A = var_word(0, 4);
  AddArray_ptr two = number_array(2);
  struct Shape {
    const char* name;
    AddArray_ptr result;
    std::function<uint64_t(uint64_t)> ref;
    int width;
  };
  // The selected range is passed as a single leaf holding high and low bit. The number operands
  // differ in meaning: extend takes the count of added bits, 4 + 2 = 6, while resize takes the
  // final width.
  AddArray_ptr range = AddArray_create_from_add(add_leaf(dd, node_bit_range(num(2), num(1), env)));
  AddArray_ptr size2 = number_array(2), size6 = number_array(6), size4 = number_array(4);
  // Signed narrowing keeps the sign bit and fills the rest from the low end, so it differs from
  // plain truncation: 9, or 1001, becomes 3 when signed and 1 when unsigned.
  std::vector<Shape> shapes = {
      {"unsigned extend", AddArray_word_unsigned_extend(dd, A, two), [](uint64_t a) { return a; }, 6},
      {"signed extend", AddArray_word_signed_extend(dd, A, two), [](uint64_t a) { return wrap(sval(a, 4), 6); }, 6},
      {"unsigned resize down", AddArray_word_unsigned_resize(dd, A, size2), [](uint64_t a) { return a & 3; }, 2},
      {"signed resize down", AddArray_word_signed_resize(dd, A, size2),
       [](uint64_t a) { return (a & 1) | ((a >> 3) << 1); }, 2},
      {"unsigned resize up", AddArray_word_unsigned_resize(dd, A, size6), [](uint64_t a) { return a; }, 6},
      {"signed resize up", AddArray_word_signed_resize(dd, A, size6), [](uint64_t a) { return wrap(sval(a, 4), 6); }, 6},
      {"resize same", AddArray_word_signed_resize(dd, A, size4), [](uint64_t a) { return a; }, 4},
      {"bit selection 2..1", AddArray_word_bit_selection(dd, A, range), [](uint64_t a) { return (a >> 1) & 3; }, 2},
  };
  for (const Shape& s : shapes) {
    ASSERT_EQ(AddArray_get_size(s.result), s.width) << s.name;
    for (uint64_t a = 0; a < 16; ++a) EXPECT_EQ(value_at(s.result, a).value, s.ref(a)) << s.name << " a=" << a;
    AddArray_destroy(dd, s.result);
  }
  for (AddArray_ptr x : {A, two, range, size2, size6, size4}) AddArray_destroy(dd, x);
}

TEST_F(AddArrayTest, ConstantCasesFromTheEdges) {
  /* -7 / 2 is -3 rest -1; 6 / -4 is -1 rest 2; -4 / 2 is -2 rest 0 */
  const struct { uint64_t a, b, q, r; } divisions[] = {{9, 2, 13, 15}, {6, 12, 15, 2}, {12, 2, 14, 0}};
  for (const auto& d : divisions) {
    AddArray_ptr a = constant(d.a, 4), b = constant(d.b, 4), q = nullptr, r = nullptr;
    // Both results are handed back through the pointers and belong to the test. They are constant,
    // so the assignment 0 passed below is arbitrary.
    AddArray_word_signed_divide_remainder(dd, a, b, &q, &r);
    EXPECT_EQ(value_at(q, 0).value, d.q);
    EXPECT_EQ(value_at(r, 0).value, d.r);
    for (AddArray_ptr x : {a, b, q, r}) AddArray_destroy(dd, x);
  }
  /* equality stops at the first bit pair that differs everywhere */
  AddArray_ptr x = var_word(0, 3), y = var_word(0, 3);
  // The negation is built while the old element is still referenced; the old one is then freed by
  // hand and its slot filled with the new one. Bit 0 of y is now the opposite of bit 0 of x, so
  // the words differ everywhere.
  add_handle n0 = add_not(dd, AddArray_get_n(y, 0));
  add_free(dd, AddArray_get_n(y, 0));
  AddArray_set_n(y, 0, n0);
  AddArray_ptr eq = AddArray_word_equal(dd, x, y);
  EXPECT_TRUE(add_is_false(dd, AddArray_get_add(eq)));
  /* a constant word amount no larger than the width needs no guard */
  AddArray_ptr four = constant(4, 3), amount = constant(2, 2);
  AddArray_ptr shifted = AddArray_word_unsigned_right_shift(dd, four, amount);
  EXPECT_EQ(value_at(shifted, 0).value, 1u);
  // The condition is constantly false, so the else word 4 is chosen. Assignment 5 would make x
  // equal to 5, which tells the two branches apart.
  AddArray_ptr ite = AddArray_ite(dd, eq, x, four);
  EXPECT_EQ(value_at(ite, 5).value, 4u);
  // The elements of 4 are the leaves FALSE, FALSE, TRUE; the expected count has one node per
  // element although two leaves are equal. The same bits make the conjunction false and the
  // disjunction true.
  EXPECT_EQ(AddArray_count_nodes(dd, four), 3);
  add_handle all = AddArray_make_conjunction(dd, four), any = AddArray_make_disjunction(dd, four);
  EXPECT_TRUE(add_is_false(dd, all));
  EXPECT_TRUE(add_is_true(dd, any));
  add_free(dd, all);
  add_free(dd, any);
  AddArray_ptr dup = AddArray_duplicate(dd, x);
  // A duplicate shares the ADDs of the source instead of rebuilding them, yet both arrays are
  // destroyed separately.
  EXPECT_EQ(AddArray_get_n(dup, 2), AddArray_get_n(x, 2));
  for (AddArray_ptr a : {x, y, eq, four, amount, shifted, ite, dup}) AddArray_destroy(dd, a);
}

}  // namespace
