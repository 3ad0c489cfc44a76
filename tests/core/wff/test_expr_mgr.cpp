// The expression manager: rule tables of the specified simplifications, and
// random expressions built through the constructors and evaluated by brute
// force over every assignment, against the operation they stand for.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "wff_fixture.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/wff/ExprMgr.h"

namespace {

// Adds a reference evaluator to the expression fixture. It interprets a node tree directly,
// without calling the constructors' simplifications, so it can serve as an independent judge of
// them. Operators it does not know are reported as test failures.
class ExprMgrTest : public ExprEnvTest {
 protected:

  /* Value of a Boolean or integer expression under an assignment of the
     atoms; integers in 32-bit wrap-around arithmetic. */
  int64_t eval(node_ptr n, const std::map<node_ptr, int64_t>& values) {
    auto v = [&](node_ptr m) { return eval(m, values); };
    switch (node_get_type(n)) {
      case TRUE: return 1;
      case FALSE: return 0;
      case NUMBER: return NODE_TO_INT(car(n));
      // An atom missing from the assignment makes at() throw, so the map must cover each atom that
      // evaluation reaches.
      case ATOM: return values.at(n);
      case NOT: return !v(car(n));
      // The C++ operator short-circuits, so the right operand is not visited when the left one is
      // false.
      case AND: return v(car(n)) && v(cdr(n));
      case OR: return v(car(n)) || v(cdr(n));
      // Comparing the two values is a correct exclusive or only because Boolean operands evaluate
      // to exactly 0 or 1.
      case XOR: return v(car(n)) != v(cdr(n));
      case XNOR: case IFF: return v(car(n)) == v(cdr(n));
      case IMPLIES: return !v(car(n)) || v(cdr(n));
      case EQUAL: return v(car(n)) == v(cdr(n));
      case NOTEQUAL: return v(car(n)) != v(cdr(n));
      case LT: return v(car(n)) < v(cdr(n));
      case GT: return v(car(n)) > v(cdr(n));
      case LE: return v(car(n)) <= v(cdr(n));
      case GE: return v(car(n)) >= v(cdr(n));
      // The car of a CASE holds the condition and its value as a pair, and the cdr holds the else
      // part. Only the chosen side is evaluated, so a null tail behind a true condition does no
      // harm.
      case CASE: return v(car(car(n))) ? v(cdr(car(n))) : v(cdr(n));
      case PLUS: return expr_mgr_wrap_add(static_cast<int>(v(car(n))), static_cast<int>(v(cdr(n))));
      case MINUS: return expr_mgr_wrap_sub(static_cast<int>(v(car(n))), static_cast<int>(v(cdr(n))));
      case TIMES: return expr_mgr_wrap_mul(static_cast<int>(v(car(n))), static_cast<int>(v(cdr(n))));
      case UMINUS: return expr_mgr_wrap_neg(static_cast<int>(v(car(n))));
      // ADD_FAILURE does not stop the test; the 0 merely lets evaluation return, and callers can
      // look at HasFailure afterwards.
      default: ADD_FAILURE() << "unexpected node type " << node_get_type(n); return 0;
    }
  }

};

TEST_F(ExprMgrTest, SpecifiedBooleanRules) {
  node_ptr x = atom("x"), y = atom("y"), T = ExprMgr_true(em), F = ExprMgr_false(em);
  // A null operand acts as true in a conjunction. The comparisons in this test are on node
  // pointers, so they also require that equal expressions share one node.
  EXPECT_EQ(ExprMgr_and(em, nullptr, nullptr), T);
  EXPECT_EQ(ExprMgr_and(em, x, nullptr), x);
  EXPECT_EQ(ExprMgr_and(em, x, y), ExprMgr_and(em, y, x));
  EXPECT_NE(ExprMgr_lt(em, x, y), ExprMgr_lt(em, y, x));
  // commutative operands by creation number: x was made before y
  EXPECT_EQ(car(ExprMgr_and(em, y, x)), x);
  node_ptr nx = ExprMgr_not(em, x), ny = ExprMgr_not(em, y);
  // (x & y) | (x & !y) reduces to x, because the operands differ only in the sign of y. The next
  // two lines drop x instead, with the operands in either order.
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, x, y), ExprMgr_and(em, x, ny)), x);
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, x, y), ExprMgr_and(em, nx, y)), y);
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, x, y), ExprMgr_and(em, y, nx)), y);
  EXPECT_EQ(ExprMgr_implies(em, x, y), ExprMgr_or(em, nx, y));
  EXPECT_EQ(node_get_type(ExprMgr_implies(em, x, y)), OR);
  // Unlike the conjunction rules, iff does not fold identical operands: the node is built as it
  // is.
  EXPECT_EQ(node_get_type(ExprMgr_iff(em, x, x)), IFF);
  EXPECT_EQ(ExprMgr_not(em, nx), x);
  EXPECT_EQ(ExprMgr_and(em, x, nx), F);
  EXPECT_EQ(ExprMgr_ite(em, x, T, F, nullptr), x);
  node_ptr d = atom("d"), z = atom("z");
  node_ptr inner = ExprMgr_ite(em, d, y, z, nullptr);
  // Both x and d select y, so ite(x, y, ite(d, y, z)) merges into a single choice on x | d.
  EXPECT_EQ(ExprMgr_ite(em, x, y, inner, nullptr), ExprMgr_ite(em, ExprMgr_or(em, x, d), y, z, nullptr));
  // Empties the captured error text, so that the message found below can only stem from what
  // follows.
  err.take();
  node_ptr failure = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                           FAILURE_CASE_NOT_EXHAUSTIVE, 3);
  // The missing else case is simplified as if it were true, which turns ite(x, false, failure)
  // into !x. The failure is not lost, since its message still reaches the error stream.
  EXPECT_EQ(ExprMgr_ite(em, x, F, failure, nullptr), nx);
  EXPECT_TRUE(contains(err.take(), "case conditions are not exhaustive"));
  EXPECT_EQ(ExprMgr_equal(em, T, F, nullptr), F);
  EXPECT_EQ(node_get_type(ExprMgr_equal(em, x, T, nullptr)), EQUAL);  // no table: built
  EXPECT_EQ(ExprMgr_next(em, T, nullptr), T);
  EXPECT_EQ(ExprMgr_next(em, num(5), nullptr), num(5));
  node_ptr range = ExprMgr_twodots(em, num(1), num(3));
  EXPECT_EQ(ExprMgr_attime(em, range, 4, nullptr), range);
  // Membership looks through nested unions: 2 sits in the inner union {1, 2} of the set {1, 2, 3}.
  EXPECT_EQ(ExprMgr_setin(em, num(2), ExprMgr_union(em, ExprMgr_union(em, num(1), num(2)), num(3)), nullptr), T);
  EXPECT_EQ(ExprMgr_union(em, num(1), num(1)), num(1));
}

TEST_F(ExprMgrTest, WordRelationsAndArithmetic) {
  node_ptr x = atom("x"), T = ExprMgr_true(em), F = ExprMgr_false(em);
  node_ptr zero8 = word(0, 8), max8 = word(255, 8);
  // No unsigned word lies below zero, so x <= 0 is the same as x = 0 and x >= 0 is true. Likewise
  // 255, the largest 8-bit word, is never less than x.
  EXPECT_EQ(ExprMgr_le(em, x, zero8, nullptr), ExprMgr_equal(em, x, zero8, nullptr));
  EXPECT_EQ(ExprMgr_ge(em, x, zero8, nullptr), T);
  EXPECT_EQ(ExprMgr_lt(em, max8, x), F);
  // Words wrap at their width: 200 + 100 = 300, and 300 - 256 = 44.
  EXPECT_EQ(ExprMgr_plus(em, word(200, 8), word(100, 8)), word(44, 8));
  EXPECT_EQ(ExprMgr_times(em, x, num(0)), num(0));
  EXPECT_EQ(ExprMgr_times(em, x, num(1)), x);
  EXPECT_EQ(ExprMgr_divide(em, num(0), x), num(0));
  // Division truncates toward zero and the remainder takes the sign of the dividend: -3 * 2 + -1 =
  // -7.
  EXPECT_EQ(ExprMgr_divide(em, num(-7), num(2)), num(-3));
  EXPECT_EQ(ExprMgr_mod(em, num(-7), num(2)), num(-1));
  // folding never wraps: a result that a number cannot hold is an error
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_plus(em, num(2147483647), num(1)); }),
                       "Integer overflow: 2147483647 + 1 does not fit in 32 bits"));
  // The product is 2500000000, above the 32-bit maximum of 2147483647.
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_times(em, num(50000), num(50000)); }),
                       "Integer overflow: 50000 * 50000 does not fit in 32 bits"));
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_divide(em, num(INT32_MIN), num(-1)); }),
                       "Integer overflow: -2147483648 / -1 does not fit in 32 bits"));
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_unary_minus(em, num(INT32_MIN)); }),
                       "Integer overflow: -(-2147483648) does not fit in 32 bits"));
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_inc_constant(em, num(INT32_MAX)); }), "Integer overflow"));
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_plus_number(em, num(INT32_MIN), num(-1)); }), "Integer overflow"));
  // The remainder is 0 and representable even though the matching quotient overflows. In C++ the
  // 32-bit expression INT32_MIN % -1 is undefined, so this pair cannot simply be handed to the int
  // operator.
  EXPECT_EQ(ExprMgr_mod(em, num(INT32_MIN), num(-1)), num(0));
  EXPECT_EQ(ExprMgr_unary_minus(em, num(INT32_MAX)), num(-INT32_MAX));
  // Leaving out the first letter lets the check match "Division" as well as "division".
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_divide(em, num(7), num(0)); }), "ivision by zero"));
  // In contrast to the integer case above, incrementing the largest word wraps to 0 without an
  // error.
  EXPECT_EQ(ExprMgr_inc_constant(em, word(255, 8)), word(0, 8));
  EXPECT_EQ(ExprMgr_plus_number(em, word(3, 4), num(-1)), word(2, 4));
}

/* Folding is exact: the 64-bit result when it fits in 32 bits, otherwise
   the overflow error. */
TEST_F(ExprMgrTest, RandomIntegerFoldingIsExactOrAnOverflowError) {
  // The fixed seed gives the same operand sequence on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const int32_t edges[] = {0, 1, -1, 2, -2, 7, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, 65536};
  auto pick = [&]() -> int32_t {
    // About one draw in three takes an edge value, since uniformly random operands would hardly
    // ever hit the limits. The 11 must stay equal to the number of entries in edges.
    return rng() % 3 == 0 ? edges[rng() % 11] : static_cast<int32_t>(rng());
  };
  for (int i = 0; i < 20000; ++i) {
    const int32_t a = pick(), b = pick();
    // exact is computed in 64 bits, where no sum, difference or product of two 32-bit operands can
    // overflow. Its range therefore decides which outcome the fold has to show: the number itself
    // or the error.
    auto expect = [&](int64_t exact, node_ptr (*fold)(ExprMgr_ptr, node_ptr, node_ptr)) {
      if (exact >= INT32_MIN && exact <= INT32_MAX) {
        EXPECT_EQ(NODE_TO_INT(car(fold(em, num(a), num(b)))), static_cast<int32_t>(exact)) << a << ", " << b;
      } else if (i % 16 == 0) {  // the error path is slower: a sample of it
        EXPECT_TRUE(contains(report_of([&] { fold(em, num(a), num(b)); }), "Integer overflow")) << a << ", " << b;
      }
    };
    expect(int64_t{a} + b, &ExprMgr_plus);
    expect(int64_t{a} - b, &ExprMgr_minus);
    expect(int64_t{a} * b, &ExprMgr_times);
    // A zero divisor has an error of its own, and computing the expected value here would be
    // undefined.
    if (b != 0) {
      expect(int64_t{a} / b, &ExprMgr_divide);
      expect(int64_t{a} % b, &ExprMgr_mod);
    }
  }
}

/* Random expressions over three Boolean atoms and two small integers: the
   constructors' results evaluate like the operations they stand for. */
TEST_F(ExprMgrTest, RandomExpressionsKeepTheirValue) {
  std::mt19937 rng(11);
  node_ptr bools[] = {atom("a"), atom("b"), atom("c")};
  node_ptr ints[] = {atom("i"), atom("j")};
  // each built node paired with the function that evaluates the intended operation
  struct Built {
    // The result of the constructor under test, possibly simplified.
    node_ptr node;
    // Computes the intended value from the assignment alone, without looking at node, so a wrong
    // simplification cannot hide in both.
    std::function<int64_t(const std::map<node_ptr, int64_t>&)> meaning;
  };
  // Declared before it is assigned because the lambda calls itself through this variable.
  std::function<Built(int)> boolean_expr;
  std::function<Built(int)> int_expr = [&](int depth) -> Built {
    // At depth 0 only the leaf choices 0 and 1 remain, which ends the recursion.
    const int k = depth <= 0 ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 6);
    if (k == 0) {
      node_ptr v = ints[rng() % 2];
      return {v, [v](const auto& s) { return s.at(v); }};
    }
    if (k == 1) {
      // Constants run from -2 to 2, small enough to make rules for 0, 1 and equal operands apply
      // often.
      const int c = static_cast<int>(rng() % 5) - 2;
      return {num(c), [c](const auto&) { return static_cast<int64_t>(c); }};
    }
    Built l = int_expr(depth - 1), r = int_expr(depth - 1);
    switch (k) {
      // The operands are captured by value because l and r are gone by the time meaning is called.
      case 2: return {ExprMgr_plus(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)expr_mgr_wrap_add((int)l.meaning(s), (int)r.meaning(s)); }};
      case 3: return {ExprMgr_minus(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)expr_mgr_wrap_sub((int)l.meaning(s), (int)r.meaning(s)); }};
      case 4: return {ExprMgr_times(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)expr_mgr_wrap_mul((int)l.meaning(s), (int)r.meaning(s)); }};
      default: return {ExprMgr_unary_minus(em, l.node), [l](const auto& s) { return (int64_t)expr_mgr_wrap_neg((int)l.meaning(s)); }};
    }
  };
  boolean_expr = [&](int depth) -> Built {
    // Choices 0 to 2 are leaves, 3 to 9 the Boolean operators, 10 the if-then-else and 11 to 15
    // the integer relations. At depth 0 only the leaves remain.
    const int k = depth <= 0 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 16);
    if (k == 0) {
      node_ptr v = bools[rng() % 3];
      return {v, [v](const auto& s) { return s.at(v); }};
    }
    if (k == 1) return {ExprMgr_true(em), [](const auto&) { return int64_t{1}; }};
    if (k == 2) return {ExprMgr_false(em), [](const auto&) { return int64_t{0}; }};
    if (k >= 11) {
      // Depth 2 over values from -2 to 2 keeps results within 16 in magnitude (2 * 2 = 4, then 4 *
      // 4 = 16), so constant folding never meets the overflow error.
      Built l = int_expr(2), r = int_expr(2);
      switch (k) {
        case 11: return {ExprMgr_equal(em, l.node, r.node, nullptr), [l, r](const auto& s) { return (int64_t)(l.meaning(s) == r.meaning(s)); }};
        case 12: return {ExprMgr_notequal(em, l.node, r.node, nullptr), [l, r](const auto& s) { return (int64_t)(l.meaning(s) != r.meaning(s)); }};
        case 13: return {ExprMgr_lt(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) < r.meaning(s)); }};
        case 14: return {ExprMgr_ge(em, l.node, r.node, nullptr), [l, r](const auto& s) { return (int64_t)(l.meaning(s) >= r.meaning(s)); }};
        default: return {ExprMgr_le(em, l.node, r.node, nullptr), [l, r](const auto& s) { return (int64_t)(l.meaning(s) <= r.meaning(s)); }};
      }
    }
    Built l = boolean_expr(depth - 1), r = boolean_expr(depth - 1);
    switch (k) {
      case 3: return {ExprMgr_not(em, l.node), [l](const auto& s) { return (int64_t)!l.meaning(s); }};
      case 4: return {ExprMgr_and(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) && r.meaning(s)); }};
      case 5: return {ExprMgr_or(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) || r.meaning(s)); }};
      case 6: return {ExprMgr_xor(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) != r.meaning(s)); }};
      case 7: return {ExprMgr_xnor(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) == r.meaning(s)); }};
      case 8: return {ExprMgr_iff(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(l.meaning(s) == r.meaning(s)); }};
      case 9: return {ExprMgr_implies(em, l.node, r.node), [l, r](const auto& s) { return (int64_t)(!l.meaning(s) || r.meaning(s)); }};
      default: {
        Built c = boolean_expr(depth - 1);
        return {ExprMgr_ite(em, c.node, l.node, r.node, nullptr),
                [c, l, r](const auto& s) { return c.meaning(s) ? l.meaning(s) : r.meaning(s); }};
      }
    }
  };
  for (int round = 0; round < 400; ++round) {
    Built e = boolean_expr(4);
    // The three bits enumerate the Boolean atoms: bits = 5 sets a = 1, b = 0 and c = 1. With five
    // values of i and three of j, each expression is checked under 8 * 5 * 3 = 120 assignments.
    for (int bits = 0; bits < 8; ++bits) {
      for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; j += 2) {
          std::map<node_ptr, int64_t> s{{bools[0], bits & 1}, {bools[1], (bits >> 1) & 1},
                                        {bools[2], (bits >> 2) & 1}, {ints[0], i}, {ints[1], j}};
          // The first mismatch ends the test and prints the round and the expression.
          ASSERT_EQ(eval(e.node, s) != 0, e.meaning(s) != 0) << "round " << round << ": " << wff(e.node);
        }
      }
    }
  }
}

TEST_F(ExprMgrTest, WordOperatorsAndCasts) {
  // A shift by the full width is still allowed and moves out every bit; one more is an error.
  EXPECT_EQ(ExprMgr_left_shift(em, word(1, 8), num(8)), word(0, 8));
  EXPECT_TRUE(contains(report_of([&] { ExprMgr_left_shift(em, word(1, 8), num(9)); }),
                       "Right operand of shift is out of range"));
  // The left operand supplies the high bits: 01 followed by 01 is 0101, which is 5.
  EXPECT_EQ(ExprMgr_concat(em, word(1, 2), word(1, 2)), word(5, 4));
  EXPECT_EQ(ExprMgr_resize(em, nullptr, word(255, 8), num(4)), word(15, 4));
  // the signed 8-bit -2 resized to 4 bits keeps its sign
  EXPECT_EQ(ExprMgr_resize(em, nullptr, word(0xFE, 8, true), num(4)), word(0xE, 4, true));
  EXPECT_EQ(ExprMgr_cast_bool(em, word(2, 4)), ExprMgr_true(em));
  EXPECT_EQ(ExprMgr_cast_word1(em, ExprMgr_false(em)), word(0, 1));
  EXPECT_EQ(ExprMgr_wsizeof(em, word(3, 12)), num(12));
  EXPECT_EQ(ExprMgr_signed(em, word(3, 4)), word(3, 4, true));
  // uwconst/swconst fold only with a table (the operands flatten to constants)
  SymbTable_ptr st = SymbTable_create(env);
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, num(255), num(8)), word(255, 8));
  // -128 is the lowest signed 8-bit value, stored as the bit pattern 0x80.
  EXPECT_EQ(ExprMgr_word_constant(em, st, SWCONST, num(-128), num(8)), word(0x80, 8, true));
  // Each value is one past the largest that fits in 8 bits: 255 unsigned and 127 signed.
  for (auto [type, v, w] : {std::tuple{UWCONST, 256, 8}, {SWCONST, 128, 8}}) {
    EXPECT_TRUE(contains(report_of([&] { ExprMgr_word_constant(em, st, type, num(v), num(w)); }),
                         "value specifier of swconst/uwconst operator is not representable with provided width"));
  }
  // Neither 0 nor 65 is accepted as a width, the values on either side of 1 to 64.
  for (int w : {0, 65})
    EXPECT_TRUE(contains(report_of([&] { ExprMgr_word_constant(em, st, UWCONST, num(1), num(w)); }),
                         "size specifier is out of range [0, 64]"));
  EXPECT_EQ(node_get_type(ExprMgr_word_constant(em, nullptr, UWCONST, num(1), num(8))), UWCONST);
  SymbTable_destroy(st);
}

TEST_F(ExprMgrTest, SimplifyAvoidsWhatCannotBeReached) {
  node_ptr a = atom("a"), x = atom("x");
  // mk builds nodes as given, so the simplifier receives trees that the ExprMgr constructors have
  // not already reduced.
  node_ptr F = mk(FALSE, nullptr), T = mk(TRUE, nullptr);
  // The false left operand settles the conjunction, so the division by zero on the right must not
  // raise an error.
  EXPECT_EQ(Expr_simplify(em, nullptr, mk(AND, F, mk(DIVIDE, a, num(0)))), ExprMgr_false(em));
  // The first condition is true, so the result is x and the later branch with 1 / 0 is left alone.
  // In the sum below, the same division is needed and does raise the error.
  EXPECT_EQ(Expr_simplify(em, nullptr, mk(CASE, mk(COLON, T, x), mk(CASE, mk(COLON, T, mk(DIVIDE, num(1), num(0))), nullptr))), x);
  EXPECT_TRUE(contains(report_of([&] { Expr_simplify(em, nullptr, mk(PLUS, x, mk(DIVIDE, num(1), num(0)))); }),
                       "An error occurred during Expr_simplify"));
  // a list of conjuncts of any length
  node_ptr list = nullptr;
  // The length is the point: handling the list with one nested call per element could exhaust the
  // stack. The names repeat from v0 to v6, so there are just seven distinct conjuncts.
  for (int i = 0; i < 100000; ++i) {
    std::string name = "v";
    name += std::to_string(i % 7);
    list = NodeMgr_cons(mgr, atom(name.c_str()), list);
  }
  node_ptr conj = ExprMgr_and_from_list(em, list, nullptr);
  EXPECT_EQ(node_get_type(conj), AND);
}

/* Raw trees (built without simplification) keep their value through the
   simplifier. */
TEST_F(ExprMgrTest, SimplifiedRandomTreesKeepTheirValue) {
  std::mt19937 rng(19);
  node_ptr bools[] = {atom("a"), atom("b")};
  node_ptr ints[] = {atom("i"), atom("j")};
  std::function<node_ptr(int)> int_tree = [&](int depth) -> node_ptr {
    // Depth 0 leaves only atoms and constants. Otherwise 2 to 4 index the binary operators and 5
    // is the unary minus.
    const int k = depth <= 0 ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 6);
    if (k == 0) return ints[rng() % 2];
    if (k == 1) return num(static_cast<int>(rng() % 5) - 2);
    const int ops[] = {PLUS, MINUS, TIMES};
    if (k == 5) return mk(UMINUS, int_tree(depth - 1));
    return mk(ops[k - 2], int_tree(depth - 1), int_tree(depth - 1));
  };
  std::function<node_ptr(int)> bool_tree = [&](int depth) -> node_ptr {
    // 0 to 3 are leaves, 4 is negation, 5 and 6 pick a random connective, 7 is a case and 8 to 13
    // index rel. Changing the size of rel means changing the 14 too.
    const int k = depth <= 0 ? static_cast<int>(rng() % 4) : static_cast<int>(rng() % 14);
    if (k < 2) return bools[k];
    if (k == 2) return mk(TRUE, nullptr);
    if (k == 3) return mk(FALSE, nullptr);
    const int rel[] = {EQUAL, NOTEQUAL, LT, GT, LE, GE};
    if (k >= 8) return mk(rel[k - 8], int_tree(2), int_tree(2));
    if (k == 4) return mk(NOT, bool_tree(depth - 1));
    // The case ends in a branch whose condition is true, so its null tail is never evaluated.
    if (k == 7) return mk(CASE, mk(COLON, bool_tree(depth - 1), bool_tree(depth - 1)),
                          mk(CASE, mk(COLON, mk(TRUE, nullptr), bool_tree(depth - 1)), nullptr));
    const int ops[] = {AND, OR, IFF};
    return mk(ops[rng() % 3], bool_tree(depth - 1), bool_tree(depth - 1));
  };
  for (int round = 0; round < 300; ++round) {
    node_ptr e = bool_tree(4);
    node_ptr s = Expr_simplify(em, nullptr, e);
    for (int bits = 0; bits < 4; ++bits)
      for (int i = -2; i <= 2; ++i)
        for (int j = -1; j <= 1; ++j) {
          // bits stays below 4, so the shift alone yields 0 or 1 for the second atom.
          std::map<node_ptr, int64_t> v{{bools[0], bits & 1}, {bools[1], bits >> 1}, {ints[0], i}, {ints[1], j}};
          const bool before = eval(e, v) != 0;
          // Checked between the two evaluations so that an unexpected node type is blamed on the
          // right tree, the original here and the simplified one below.
          ASSERT_FALSE(HasFailure()) << "original " << wff(e);
          const bool after = eval(s, v) != 0;
          ASSERT_FALSE(HasFailure()) << "simplified " << sexp(s);
          ASSERT_EQ(after, before) << wff(e) << " => " << wff(s);
        }
  }
}

}  // namespace
