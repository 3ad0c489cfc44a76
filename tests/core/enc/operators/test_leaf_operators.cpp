// Leaf operators on constant leaves: numbers in 32-bit wrap-around
// arithmetic, the two division conventions, failures passing through,
// value sets, and the errors on unsuitable constants.
#include <climits>
#include <string>

#include "ops_fixture.h"

namespace {

// Calls the leaf operators directly on nodes, without any ADD except in the last test. Results are
// compared by pointer, which works because building the same node again yields the same pointer.
class LeafOpsTest : public OpsTest {
 protected:
  node_ptr T_() { return ExprMgr_true(em); }
  node_ptr F_() { return ExprMgr_false(em); }
  int value(node_ptr n) {
    EXPECT_EQ(node_get_type(n), NUMBER);
    return NODE_TO_INT(car(n));
  }
  void use_ansi_division(bool on) {
    // The option is registered on first use and afterwards just set, since one test switches it
    // many times.
    if (!OptsHandler_is_option_registered(opts, "use_ansi_c_div_op"))
      OptsHandler_register_bool_option(opts, "use_ansi_c_div_op", false, true);
    OptsHandler_set_bool_option_value(opts, "use_ansi_c_div_op", on);
  }
};

TEST_F(LeafOpsTest, DivisionRoundsDownUnlessTheAnsiOptionIsSet) {
  // Each row satisfies q * b + r == a under both settings. The ANSI columns truncate towards zero.
  // Where that leaves a negative remainder, the default quotient is one smaller: -7 / 2 goes from
  // -3 rest -1 to -4 rest 1, and -7 / -2 from 3 rest -1 to 2 rest -3. With a remainder of 1, 7 /
  // -2 is -3 in both.
  const struct { int a, b, q, r, ansi_q, ansi_r; } rows[] = {
      {7, 2, 3, 1, 3, 1},     {-7, 2, -4, 1, -3, -1}, {7, -2, -3, 1, -3, 1},
      {-7, -2, 2, -3, 3, -1},  {INT_MIN, 2, INT_MIN / 2, 0, INT_MIN / 2, 0},
      {INT_MIN + 1, -1, INT_MAX, 0, INT_MAX, 0},
  };
  for (const auto& row : rows) {
    // Switching inside the loop also shows that the operators read the option at each call and do
    // not remember an earlier setting.
    use_ansi_division(false);
    EXPECT_EQ(value(node_divide(num(row.a), num(row.b), env)), row.q) << row.a << "/" << row.b;
    EXPECT_EQ(value(node_mod(num(row.a), num(row.b), env)), row.r) << row.a << " mod " << row.b;
    use_ansi_division(true);
    EXPECT_EQ(value(node_divide(num(row.a), num(row.b), env)), row.ansi_q) << row.a << "/" << row.b;
    EXPECT_EQ(value(node_mod(num(row.a), num(row.b), env)), row.ansi_r) << row.a << " mod " << row.b;
  }
}

TEST_F(LeafOpsTest, DivisionByZeroIsAFailureLeafEvenForANonNumber) {
  // The failure leaf records the current line number, so a recognisable one is set first. The
  // variable is global and is put back to 0 at the end for later tests.
  vamor_yylineno = 17;
  // The zero divisor is noticed before the operand types are checked: TRUE / 0 yields a failure
  // leaf, while TRUE / 2 is reported as an unsuitable constant in a test further down.
  for (node_ptr a : {num(5), T_()}) {
    for (auto op : {&node_divide, &node_mod}) {
      node_ptr f = op(a, num(0), env);
      ASSERT_EQ(node_get_type(f), FAILURE);
      EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, f), "Division by zero");
      EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), FAILURE_DIV_BY_ZERO);
      EXPECT_EQ(ErrorMgr_failure_get_line(errmgr, f), 17);
    }
  }
  vamor_yylineno = 0;
}

// A result outside the 32-bit integers is a failure leaf with the line (an
// error wherever it is used), never a wrapped number; the results next to
// the limits are exact.
TEST_F(LeafOpsTest, ArithmeticIsExactAndOverflowIsAFailureLeaf) {
  // Must precede the table, because the operators already run while the table is initialised and
  // take the line at that moment.
  vamor_yylineno = 23;
  const struct {
    node_ptr result;
    const char* message;
  } overflows[] = {
      {node_plus(num(INT_MAX), num(1), env), "Integer overflow: 2147483647 + 1 does not fit in 32 bits"},
      {node_minus(num(INT_MIN), num(1), env), "Integer overflow: -2147483648 - 1 does not fit in 32 bits"},
      {node_times(num(65536), num(65536), env), "Integer overflow: 65536 * 65536 does not fit in 32 bits"},
      {node_times(num(3), num(1000000000), env), "Integer overflow: 3 * 1000000000 does not fit in 32 bits"},
      {node_times(num(-50000), num(50000), env), "Integer overflow: -50000 * 50000 does not fit in 32 bits"},
      {node_unary_minus(num(INT_MIN), nullptr, env), "Integer overflow: -(-2147483648) does not fit in 32 bits"},
      {node_divide(num(INT_MIN), num(-1), env), "Integer overflow: -2147483648 / -1 does not fit in 32 bits"},
  };
  for (const auto& o : overflows) {
    ASSERT_EQ(node_get_type(o.result), FAILURE) << o.message;
    EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, o.result), o.message);
    EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, o.result), FAILURE_UNSPECIFIED);
    EXPECT_EQ(ErrorMgr_failure_get_line(errmgr, o.result), 23);
  }
  vamor_yylineno = 0;
  // The remainder of this pair is representable even though its quotient overflows in the table
  // above, so it gives 0 and no failure.
  EXPECT_EQ(value(node_mod(num(INT_MIN), num(-1), env)), 0);
  EXPECT_EQ(value(node_plus(num(INT_MAX - 1), num(1), env)), INT_MAX);
  EXPECT_EQ(value(node_minus(num(INT_MIN + 1), num(1), env)), INT_MIN);
  EXPECT_EQ(value(node_times(num(-65536), num(32768), env)), INT_MIN);
  EXPECT_EQ(value(node_times(num(46340), num(46340), env)), 2147395600);
  EXPECT_EQ(value(node_unary_minus(num(INT_MAX), nullptr, env)), -INT_MAX);
  EXPECT_EQ(value(node_plus(num(-3), num(5), env)), 2);
  EXPECT_EQ(node_lt(num(-1), num(1), env), T_());
  EXPECT_EQ(node_le(num(2), num(1), env), F_());
  EXPECT_EQ(node_gt(num(2), num(1), env), T_());
  EXPECT_EQ(node_ge(num(1), num(1), env), T_());
  EXPECT_EQ(node_bit_range(num(3), num(1), env), mk(RANGE, num(3), num(1)));
}

TEST_F(LeafOpsTest, FailuresPassThroughEveryOperator) {
  // Two different failures are needed to see which one wins when both operands fail: the left one.
  node_ptr f1 = ErrorMgr_failure_make(errmgr, "one", FAILURE_UNSPECIFIED, 1);
  node_ptr f2 = ErrorMgr_failure_make(errmgr, "two", FAILURE_UNSPECIFIED, 2);
  for (auto op : {&node_equal, &node_not_equal, &node_setin, &node_union, &node_bit_range, &node_plus,
                  &node_minus, &node_times, &node_divide, &node_mod, &node_lt, &node_le, &node_gt,
                  &node_ge, &node_and, &node_or, &node_xor, &node_iff, &node_implies}) {
    EXPECT_EQ(op(f1, f2, env), f1);
    // The number 1 is no valid operand for the Boolean operators in the list, and TRUE below is
    // none for the arithmetic ones. Getting the failure back shows that failures are looked for
    // before operand types are checked.
    EXPECT_EQ(op(num(1), f2, env), f2);
    EXPECT_EQ(op(f1, T_(), env), f1);
  }
  EXPECT_EQ(node_not(f1, nullptr, env), f1);
  EXPECT_EQ(node_unary_minus(f2, nullptr, env), f2);
}

TEST_F(LeafOpsTest, BooleanConnectivesAndEquality) {
  EXPECT_EQ(node_and(T_(), F_(), env), F_());
  EXPECT_EQ(node_or(T_(), F_(), env), T_());
  EXPECT_EQ(node_xor(T_(), T_(), env), F_());
  EXPECT_EQ(node_iff(F_(), F_(), env), T_());
  EXPECT_EQ(node_implies(T_(), F_(), env), F_());
  EXPECT_EQ(node_not(T_(), nullptr, env), F_());
  EXPECT_EQ(node_equal(num(3), num(3), env), T_());
  // Equality accepts constants of different kinds and answers FALSE, where the arithmetic
  // operators report an error.
  EXPECT_EQ(node_equal(atom("a"), num(3), env), F_());
  EXPECT_EQ(node_not_equal(atom("a"), atom("a"), env), F_());
}

TEST_F(LeafOpsTest, ValueSetsMergeWithoutDuplicates) {
  // The order of these declarations matters, because sets are sorted by node creation. It is why
  // 2, added last to the set of 1 and 3, lands in the middle below.
  node_ptr one = num(1), two = num(2), three = num(3);
  node_ptr u = node_union(three, three, env);
  EXPECT_EQ(u, mk(CONS, three, nullptr));
  node_ptr s13 = node_union(one, three, env);
  EXPECT_EQ(node_union(three, one, env), s13) << "the order is that of node creation";
  EXPECT_EQ(node_union(s13, nullptr, env), s13);
  // An empty operand returns the other one as it is, here the bare number and not a list of one
  // element, unlike the union of 3 with itself.
  EXPECT_EQ(node_union(nullptr, two, env), two);
  node_ptr s123 = node_union(s13, two, env);
  EXPECT_EQ(s123, mk(CONS, one, mk(CONS, two, mk(CONS, three, nullptr))));
  EXPECT_EQ(node_union(s123, s13, env), s123);
  EXPECT_EQ(node_setin(three, s13, env), T_());
  // A set on the left is tested for inclusion: 2 is missing from the set of 1 and 3, so the answer
  // is FALSE. A bare number on either side counts as a set of one.
  EXPECT_EQ(node_setin(node_union(one, two, env), s13, env), F_());
  EXPECT_EQ(node_setin(s13, s123, env), T_());
  EXPECT_EQ(node_setin(two, two, env), T_());
}

TEST_F(LeafOpsTest, UnsuitableConstantsAreReported) {
  // The calls are wrapped in lambdas so that the error is raised inside report_of, which collects
  // its text, and not while the table is being built.
  const struct { std::string text; std::function<void()> run; } rows[] = {
      {"not suitable constants for operator '+'", [&] { node_plus(T_(), num(1), env); }},
      {"not suitable constants for operator '/'", [&] { node_divide(T_(), num(2), env); }},
      {"not suitable constants for operator '<='", [&] { node_le(num(1), F_(), env); }},
      {"not suitable constants for operator '&'", [&] { node_and(num(1), T_(), env); }},
      {"not suitable constants for operator 'bit-selection-range'", [&] { node_bit_range(T_(), num(1), env); }},
      {"not suitable constant for operator '- (unary)'", [&] { node_unary_minus(T_(), nullptr, env); }},
      {"not suitable constant for operator '!'", [&] { node_not(num(1), nullptr, env); }},
  };
  for (const auto& row : rows) EXPECT_TRUE(contains(report_of(row.run), row.text)) << row.text;
}

TEST_F(LeafOpsTest, TheDdLayerSumsAndComparesLeavesWithThem) {
  /* add_exist_abstract adds the leaves of both branches with node_plus: a
     failure on one side survives the sum */
  add_handle v = bdd_to_add(dd, var(0));
  add_handle three = leaf(num(3)), four = leaf(num(4));
  node_ptr f = ErrorMgr_failure_make(errmgr, "Division by zero", FAILURE_DIV_BY_ZERO, 0);
  add_handle fail = leaf(f);
  // Variable 0 chooses between 3 and 4, so abstracting it adds the two branches to 7. In the
  // second ADD the sum is 3 plus a failure, which gives the very same failure node.
  add_handle sum = keep(add_ifthenelse(dd, v, three, four));
  add_handle with_failure = keep(add_ifthenelse(dd, v, three, fail));
  bdd_handle cube = var(0);
  add_handle seven = keep(add_exist_abstract(dd, sum, cube));
  EXPECT_EQ(add_get_leaf(dd, seven), num(7));
  add_handle failed = keep(add_exist_abstract(dd, with_failure, cube));
  EXPECT_EQ(add_get_leaf(dd, failed), f);
  // Freed by hand because v, unlike the other ADDs here, did not come from leaf or pass through
  // keep.
  add_free(dd, v);
}

}  // namespace
