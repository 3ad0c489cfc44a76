// Bit-level word operators, checked exhaustively for widths 1 to 4: the
// operands are words of free atoms, and every bit expression is evaluated
// on every assignment against integer arithmetic modulo 2 to the width.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ops_fixture.h"

namespace {

using namespace wordref;

// The fixture turns bit expressions back into integers. assign gives the atoms of an operand their
// values, eval computes one expression under them, and word_value joins the bits of a word into a
// number, or into nothing when a bit fails. eval keeps its results in memo, so memo must be
// cleared whenever the assignment changes. The exhaustive tests build operator results over atoms
// before assigning values and compare them with reference functions, while the later tests compare
// node pointers to pin down constant folding and the exact shape of results.
class WordOpsTest : public OpsTest {
 protected:
  // Lies outside 0 and 1 so that it can share the int result of eval. It has to be tested before
  // any logical operator sees it, since !2 would pass for an ordinary 0.
  static constexpr int kFail = 2;

  /* A word of fresh atoms p<w>_0 .. p<w>_{w-1} (index 0 the least significant). */
  node_ptr atoms_word(const std::string& p, int w, std::vector<node_ptr>* bits) {
    bits->clear();
    for (int i = 0; i < w; ++i) bits->push_back(atom((p + std::to_string(w) + "_" + std::to_string(i)).c_str()));
    node_ptr list = nullptr;
    // Adding each bit at the front reverses the order: for width 3 the list runs p3_2, p3_1, p3_0,
    // most significant first, while bits keeps index 0 as the least significant, as assign
    // expects.
    for (node_ptr b : *bits) list = mk(CONS, b, list);
    return node_word_make(list, w, env);
  }

  /* 0, 1, or kFail (a failure node, whose message is kept in failure_text). */
  int eval(node_ptr n) {
    auto it = memo.find(n);
    if (it != memo.end()) {
      // A remembered failure is noted again because the exhaustive test clears failure_text before
      // each operator but keeps memo. Without this, a second operator sharing the failed node
      // would leave the text empty.
      if (it->second == kFail) note_failure(failed_at.at(n));
      return it->second;
    }
    int r = 0;
    auto v = [&](node_ptr m) { return eval(m); };
    auto both = [&](node_ptr x, node_ptr y, auto f) {
      // Both operands are evaluated even if the first already decides the result, so 0 AND failure
      // is a failure and not 0.
      const int a = v(x), b = v(y);
      return a == kFail || b == kFail ? kFail : f(a, b);
    };
    switch (node_get_type(n)) {
      case TRUE: r = 1; break;
      case FALSE: r = 0; break;
      // at throws for an atom without an assigned value, so a forgotten assignment cannot pass as
      // 0.
      case ATOM: r = values.at(n); break;
      case FAILURE:
        last_failure = n;
        note_failure(n);
        r = kFail;
        break;
      case NOT: { const int a = v(car(n)); r = a == kFail ? kFail : !a; break; }
      case AND: r = both(car(n), cdr(n), [](int a, int b) { return a & b; }); break;
      case OR: r = both(car(n), cdr(n), [](int a, int b) { return a | b; }); break;
      case XOR: r = both(car(n), cdr(n), [](int a, int b) { return a ^ b; }); break;
      case XNOR: case IFF: r = both(car(n), cdr(n), [](int a, int b) { return int(a == b); }); break;
      case IMPLIES: r = both(car(n), cdr(n), [](int a, int b) { return (!a) | b; }); break;
      case CASE: case IFTHENELSE: {
        const int c = v(car(car(n)));
        // The node holds (condition, then) in its car and the else part in its cdr. Only the
        // chosen branch is evaluated, so a failure in the other one does not count; a failing
        // condition makes the whole node fail.
        r = c == kFail ? kFail : c ? v(cdr(car(n))) : v(cdr(n));
        break;
      }
      // The failure is recorded without stopping the evaluation, and r keeps its initial 0.
      default: ADD_FAILURE() << "unexpected node type " << node_get_type(n); break;
    }
    memo[n] = r;
    // An inner node remembers the failure it inherited, which is the one noted last. If both
    // operands fail, that is the failure of the second.
    if (r == kFail) failed_at[n] = last_failure;
    return r;
  }

  void note_failure(node_ptr f) {
    last_failure = f;
    failure_text = ErrorMgr_failure_get_message(errmgr, f);
    failure_kind = ErrorMgr_failure_get_kind(errmgr, f);
  }

  void assign(const std::vector<node_ptr>& bits, uint64_t value) {
    // Bit i of the value goes to atom i: 5 over three atoms gives 1, 0, 1. Old values are
    // overwritten, but results already in memo stay until the caller clears them.
    for (size_t i = 0; i < bits.size(); ++i) values[bits[i]] = static_cast<int>((value >> i) & 1);
  }

  /* The value of a word under the current assignment; nothing when any bit
     is a failure (all failures must be "Division by zero"). */
  WordResult word_value(node_ptr word, int expected_width) {
    EXPECT_EQ(node_get_type(word), UNSIGNED_WORD);
    EXPECT_EQ(node_word_get_width(word), expected_width);
    array_t* bits = node_word_to_array(word, env);
    EXPECT_EQ(array_n(bits), expected_width);
    uint64_t value = 0;
    bool failed = false;
    for (int i = 0; i < array_n(bits); ++i) {
      // The array runs from the least significant bit upwards, the opposite of the list inside the
      // word, so index i has weight 2 to the i. The loop goes on after a failing bit, and the text
      // left at the end is that of the highest failing bit.
      const int b = eval(array_fetch(node_ptr, bits, i));
      if (b == kFail) failed = true;
      else value |= uint64_t(b) << i;
    }
    // The array belongs to the caller of node_word_to_array and is released before either return.
    array_free(bits);
    if (failed) return std::nullopt;
    return value;
  }

  std::unordered_map<node_ptr, int> memo, values;
  // Read only for nodes whose memo entry is kFail, and written together with such an entry.
  // Clearing memo alone is therefore enough; entries from an earlier assignment are not consulted.
  std::unordered_map<node_ptr, node_ptr> failed_at;
  node_ptr last_failure = nullptr;
  std::string failure_text;
  int failure_kind = -1;
};

// Pairs a node builder with its integer counterpart. Unary operators ignore the second operand,
// and ref returns nothing where the result is undefined, which the test then matches with a
// division-by-zero failure.
struct WordOp {
  const char* name;
  std::function<node_ptr(node_ptr, node_ptr, VamorEnv*)> build;
  std::function<WordResult(uint64_t, uint64_t, int)> ref;
  int width_factor = 1;  // result width = factor * w (concatenation)
};

// A comparison yields a single bit expression, not a word, so it is checked with eval directly.
// ref has no way to say "undefined": a failure evaluates to 2 and matches neither truth value.
struct Predicate {
  const char* name;
  node_ptr (*build)(node_ptr, node_ptr, VamorEnv*);
  std::function<bool(uint64_t, uint64_t, int)> ref;
};

TEST_F(WordOpsTest, EveryOperatorAgreesWithIntegerArithmeticUpToWidthFour) {
  // Masks a 64-bit result down to w bits, so unsigned wraparound gives the modular value: at width
  // 4, 15 + 1 is 16 and becomes 0, and 0 - 1 becomes 15.
  auto wr = [](auto f) {
    return [f](uint64_t a, uint64_t b, int w) -> WordResult { return f(a, b, w) & mask(w); };
  };
  // The divisions use their reference functions unwrapped because they may return nothing.
  // Concatenation is unwrapped because its result has 2w bits: at width 2, 2 and 1 give (2 << 2) |
  // 1 = 9, which a mask to two bits would cut to 1.
  const std::vector<WordOp> ops = {
      {"plus", node_word_plus, wr([](uint64_t a, uint64_t b, int) { return a + b; })},
      {"minus", node_word_minus, wr([](uint64_t a, uint64_t b, int) { return a - b; })},
      {"times", node_word_times, wr([](uint64_t a, uint64_t b, int) { return a * b; })},
      {"and", node_word_and, wr([](uint64_t a, uint64_t b, int) { return a & b; })},
      {"or", node_word_or, wr([](uint64_t a, uint64_t b, int) { return a | b; })},
      {"xor", node_word_xor, wr([](uint64_t a, uint64_t b, int) { return a ^ b; })},
      {"xnor", node_word_xnor, wr([](uint64_t a, uint64_t b, int) { return ~(a ^ b); })},
      {"iff", node_word_iff, wr([](uint64_t a, uint64_t b, int) { return ~(a ^ b); })},
      {"implies", node_word_implies, wr([](uint64_t a, uint64_t b, int) { return ~a | b; })},
      {"unary minus", [](node_ptr a, node_ptr, VamorEnv* e) { return node_word_unary_minus(a, e); },
       wr([](uint64_t a, uint64_t, int) { return 0 - a; })},
      {"not", [](node_ptr a, node_ptr, VamorEnv* e) { return node_word_not(a, e); },
       wr([](uint64_t a, uint64_t, int) { return ~a; })},
      {"unsigned divide", node_word_unsigned_divide, udiv},
      {"unsigned mod", node_word_unsigned_mod, umod},
      {"signed divide", node_word_signed_divide, sdiv},
      {"signed mod", node_word_signed_mod, smod},
      {"concatenate", node_word_concatenate,
       [](uint64_t a, uint64_t b, int w) -> WordResult { return (a << w) | b; }, 2},
  };
  // The signed predicates compare through sval, since the same bits order differently: at width 4,
  // 15 stands for -1 and is below 1, while unsigned it is above.
  const std::vector<Predicate> preds = {
      {"equal", node_word_equal, [](uint64_t a, uint64_t b, int) { return a == b; }},
      {"not equal", node_word_not_equal, [](uint64_t a, uint64_t b, int) { return a != b; }},
      {"unsigned <", node_word_unsigned_less, [](uint64_t a, uint64_t b, int) { return a < b; }},
      {"unsigned <=", node_word_unsigned_less_equal, [](uint64_t a, uint64_t b, int) { return a <= b; }},
      {"unsigned >", node_word_unsigned_greater, [](uint64_t a, uint64_t b, int) { return a > b; }},
      {"unsigned >=", node_word_unsigned_greater_equal, [](uint64_t a, uint64_t b, int) { return a >= b; }},
      {"signed <", node_word_signed_less, [](uint64_t a, uint64_t b, int w) { return sval(a, w) < sval(b, w); }},
      {"signed <=", node_word_signed_less_equal, [](uint64_t a, uint64_t b, int w) { return sval(a, w) <= sval(b, w); }},
      {"signed >", node_word_signed_greater, [](uint64_t a, uint64_t b, int w) { return sval(a, w) > sval(b, w); }},
      {"signed >=", node_word_signed_greater_equal, [](uint64_t a, uint64_t b, int w) { return sval(a, w) >= sval(b, w); }},
  };
  for (int w = 1; w <= 4; ++w) {
    std::vector<node_ptr> abits, bbits;
    node_ptr A = atoms_word("a", w, &abits), B = atoms_word("b", w, &bbits);
    std::vector<node_ptr> results, tests;
    // Each operator is built once per width over free atoms; the loops below change only the
    // values of the atoms, up to 256 operand pairs at width 4.
    for (const WordOp& op : ops) results.push_back(op.build(A, B, env));
    for (const Predicate& p : preds) tests.push_back(p.build(A, B, env));
    for (uint64_t a = 0; a <= mask(w); ++a) {
      for (uint64_t b = 0; b <= mask(w); ++b) {
        // The result nodes are the same for every pair, so values remembered for the previous pair
        // would be returned again. Within one pair memo is kept, and operators share the work on
        // common subexpressions.
        memo.clear();
        assign(abits, a);
        assign(bbits, b);
        for (size_t k = 0; k < ops.size(); ++k) {
          // Keeps the message of an earlier operator from satisfying the check below.
          failure_text.clear();
          const WordResult got = word_value(results[k], w * ops[k].width_factor);
          const WordResult want = ops[k].ref(a, b, w);
          ASSERT_EQ(got, want) << ops[k].name << " width " << w << " a=" << a << " b=" << b;
          if (!want) {
            EXPECT_EQ(failure_text, "Division by zero");
            EXPECT_EQ(failure_kind, FAILURE_DIV_BY_ZERO);
          }
        }
        for (size_t k = 0; k < preds.size(); ++k)
          ASSERT_EQ(eval(tests[k]), int(preds[k].ref(a, b, w)))
              << preds[k].name << " width " << w << " a=" << a << " b=" << b;
      }
    }
  }
}

TEST_F(WordOpsTest, ExtensionAndBitSelectionKeepTheRightBits) {
  for (int w = 1; w <= 4; ++w) {
    std::vector<node_ptr> abits;
    node_ptr A = atoms_word("x", w, &abits);
    // The second argument is the number of bits added, not the final width, hence w + 2 in the
    // checks.
    node_ptr uext = node_word_extend(A, num(2), false, env);
    node_ptr sext = node_word_extend(A, num(2), true, env);
    for (uint64_t a = 0; a <= mask(w); ++a) {
      memo.clear();
      assign(abits, a);
      EXPECT_EQ(word_value(uext, w + 2), WordResult(a));
      // The signed value must survive the widening: at width 2, a = 2 means -2, which is 14 at
      // width 4.
      EXPECT_EQ(word_value(sext, w + 2), WordResult(wrap(sval(a, w), w + 2)));
      for (int hi = 0; hi < w; ++hi)
        for (int lo = 0; lo <= hi; ++lo) {
          node_ptr sel = node_word_bit_select(A, mk(COLON, num(hi), num(lo)), env);
          // Both ends of the range are included: bits 2 to 1 of 6 (110) give 11, which is 3 at
          // width 2.
          EXPECT_EQ(word_value(sel, hi - lo + 1), WordResult((a >> lo) & mask(hi - lo + 1)));
        }
    }
  }
}

TEST_F(WordOpsTest, ConstantOperandsFoldAndZeroDivisorsBecomeFailures) {
  node_ptr c5 = node_word_from_integer(5, 4, env);
  node_ptr zero = node_word_from_integer(0, 4, env);
  /* fully constant: every bit is a constant or the failure node itself */
  node_ptr q = node_word_unsigned_divide(c5, zero, env);
  for (node_ptr l = car(q); l != nullptr; l = cdr(l)) {
    // The type is asserted first because the message may be asked only of a failure node.
    ASSERT_EQ(node_get_type(car(l)), FAILURE);
    EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, car(l)), "Division by zero");
  }
  // These checks compare pointers, so folding has to arrive at the very same shared node, not
  // merely at an equivalent expression. The carry out of 15 + 1 is dropped.
  EXPECT_EQ(node_word_plus(node_word_from_integer(15, 4, env), node_word_from_integer(1, 4, env), env),
            zero);
  // 12 * 3 is 36, and 36 modulo 16 is 4.
  EXPECT_EQ(node_word_times(node_word_from_integer(12, 4, env), node_word_from_integer(3, 4, env), env),
            node_word_from_integer(4, 4, env));
  /* word constants are accepted as operands and expanded */
  EXPECT_EQ(node_word_minus(word(0, 4), word(1, 4), env), node_word_from_integer(15, 4, env));
  EXPECT_EQ(node_word_signed_less(word(15, 4, true), word(1, 4, true), env), ExprMgr_true(em));
  EXPECT_EQ(node_word_unsigned_less(word(15, 4), word(1, 4), env), ExprMgr_false(em));
  /* signed division: -7 / 2 is -3 rest -1, 7 / -2 is -3 rest 1 */
  node_ptr r = nullptr;
  // In four bits 9 is -7, 13 is -3 and 15 is -1, and -3 * 2 - 1 = -7. The remainder takes the sign
  // of the dividend.
  EXPECT_EQ(node_word_signed_divide_reminder_simple(word(9, 4), word(2, 4), &r, env),
            node_word_from_integer(13, 4, env));
  EXPECT_EQ(r, node_word_from_integer(15, 4, env));
  // 14 is -2 in four bits: -3 * -2 + 1 = 7.
  EXPECT_EQ(node_word_signed_divide_reminder_simple(word(7, 4), word(14, 4), &r, env),
            node_word_from_integer(13, 4, env));
  EXPECT_EQ(r, node_word_from_integer(1, 4, env));
  /* bit selection of a constant gives an unsigned word constant */
  EXPECT_EQ(node_word_bit_select(word(6, 4), mk(COLON, num(2), num(1)), env), word(3, 2));
  // The first operand supplies the high bits: 10 followed by 01 is 1001.
  EXPECT_EQ(node_word_concatenate(node_word_from_integer(2, 2, env), node_word_from_integer(1, 2, env), env),
            node_word_from_integer(9, 4, env));
}

TEST_F(WordOpsTest, AccessorsAndBitwiseShapes) {
  node_ptr x = atom("x"), y = atom("y");
  node_ptr w = node_word_make(mk(CONS, x, mk(CONS, y, nullptr)), 2, env);
  EXPECT_EQ(node_word_get_width(w), 2);
  EXPECT_EQ(node_word_get_msb(w), x);
  EXPECT_EQ(node_word_make_repeated(x, 3, env),
            node_word_make(mk(CONS, x, mk(CONS, x, mk(CONS, x, nullptr))), 3, env));
  // The fold starts from the constant and takes the most significant bit first, which leaves y,
  // the last bit of the list, outermost.
  EXPECT_EQ(node_word_conjoin_bits(w, env), ExprMgr_and(em, y, ExprMgr_and(em, x, ExprMgr_true(em))));
  EXPECT_EQ(node_word_disjoin_bits(w, env), ExprMgr_or(em, y, ExprMgr_or(em, x, ExprMgr_false(em))));
  /* a kind without a simplifying builder gives the shared node per bit */
  node_ptr nx = node_word_apply_unary(w, NEXT, env);
  // The inner car is the bit list of the word, the outer one its first element, the bit made from
  // x.
  EXPECT_EQ(car(car(nx)), mk(NEXT, x, nullptr));
  node_ptr eq = node_word_apply_binary(w, w, EQUAL, env);
  EXPECT_EQ(car(car(eq)), mk(EQUAL, x, x));
  array_t* a = node_word_to_array(w, env);
  // The array starts with the least significant bit, here y. Building a word from it reverses the
  // order again and gives back the same node.
  EXPECT_EQ(array_fetch(node_ptr, a, 0), y);
  EXPECT_EQ(node_word_from_array(a, env), w);
  array_free(a);
  EXPECT_EQ(car(car(node_word_apply_attime(w, 3, env))), ExprMgr_attime(em, x, 3, nullptr));
}

TEST_F(WordOpsTest, OperandsThatAreNoWordsEndTheProgram) {
  // The call runs in a child process, which must exit with code 4. The pattern accepts any line
  // number but fixes the reporting function, node_word_adder, through which plus goes.
  EXPECT_EXIT(node_word_plus(atom("x"), atom("y"), env), ::testing::ExitedWithCode(4),
              "WordOperators:[0-9]+:node_word_adder: reached invalid code");
}

}  // namespace
