// Timed expressions: time values and intervals, the untimed form relative
// to a step checked by evaluation over random traces, and the logic levels.
#include <functional>
#include <map>
#include <random>

#include "wff_fixture.h"
#include "core/wff/ExprTime.h"

namespace {

// Builds small expression trees and compares what the expression manager answers about them with
// known results. The fixed cases cover single times, intervals, conversion relative to a step and
// logic levels; the error cases run in a child process; the random test evaluates a formula and
// its converted form side by side. Expected trees are compared by pointer, which relies on equal
// trees being the same node.
class ExprTimeTest : public ExprEnvTest {
 protected:
  node_ptr at(node_ptr e, int k) { return mk(ATTIME, e, num(k)); }
};

TEST_F(ExprTimeTest, TimesAndIntervals) {
  node_ptr x = atom("x"), y = atom("y"), t = mk(TRUE, nullptr);
  EXPECT_EQ(ExprMgr_get_time(em, nullptr, mk(AND, at(x, 3), at(y, 5))), 3);
  // A constant has no time of its own: beside x@3 it leaves 3, beside a plain atom it leaves the
  // plain answer. The null expression gets a different answer from both.
  EXPECT_EQ(ExprMgr_get_time(em, nullptr, mk(AND, at(x, 3), t)), 3);
  EXPECT_EQ(ExprMgr_get_time(em, nullptr, mk(AND, x, t)), EXPR_TIME_PLAIN);
  EXPECT_EQ(ExprMgr_get_time(em, nullptr, t), EXPR_TIME_PLAIN);
  EXPECT_EQ(ExprMgr_get_time(em, nullptr, nullptr), EXPR_TIME_FREE);
  auto interval = [&](node_ptr e) {
    std::pair<int, int>* p = ExprMgr_get_time_interval(em, nullptr, e);
    std::pair<int, int> v = *p;
    // The interval comes back as a pair the caller must delete, so it is copied first.
    delete p;
    return v;
  };
  EXPECT_EQ(interval(mk(AND, at(x, 3), at(y, 5))), std::make_pair(3, 5));
  EXPECT_EQ(interval(mk(AND, at(x, 3), y)), std::make_pair(3, 3));
  EXPECT_EQ(interval(mk(NEXT, x)), std::make_pair(-1, -1));
  // Relative to step 3, x@3 becomes plain x, and y@4 is one step later (4 - 3 = 1), so it goes
  // under one NEXT.
  EXPECT_EQ(ExprMgr_timed_to_untimed(em, nullptr, mk(AND, at(x, 3), at(y, 4)), 3),
            mk(AND, x, mk(NEXT, y)));
  EXPECT_FALSE(ExprMgr_is_timed(em, mk(NEXT, at(x, 2)), nullptr));
  EXPECT_TRUE(ExprMgr_is_timed(em, mk(OR, at(x, 2), y), nullptr));
  EXPECT_TRUE(expr_check_logic(mk(NEXT, x), 1));
  EXPECT_FALSE(expr_check_logic(mk(NEXT, x), 0));
  EXPECT_FALSE(expr_check_logic(mk(PLUS, mk(X, x), num(1)), 2));
  EXPECT_TRUE(expr_check_logic(mk(AG, mk(EQUAL, x, num(1))), 3));
  EXPECT_FALSE(expr_check_logic(mk(AG, mk(X, x)), 3));
}

/* Internal errors end the program through the error manager: run them in a child. */
TEST_F(ExprTimeTest, InvalidTimesAreInternalErrors) {
  node_ptr x = atom("x"), y = atom("y");
  auto expect_internal_error = [&](auto&& work, const char* message) {
    // The matcher reads the child's stderr, so the error stream is pointed there before the work
    // runs.
    EXPECT_EXIT({ StreamMgr_set_error_stream(streams, stderr); work(); }, ::testing::ExitedWithCode(1), message);
  };
  expect_internal_error([&] { ExprMgr_get_time(em, nullptr, at(at(x, 3), 4)); },
                        "core/wff/ExprMgr:[0-9]+:expr_get_curr_time: Invalid nested ATTIME");
  // With step 2, x@3 still fits as NEXT x, but y@4 is two steps ahead, so the message names y.
  expect_internal_error([&] { ExprMgr_timed_to_untimed(em, nullptr, mk(AND, at(x, 3), at(y, 4)), 2); },
                        "expr_timed_to_untimed: Invalid ATTIME node \\(@4\\{y\\}\\)");
}

TEST_F(ExprTimeTest, UntimedFormEvaluatesLikeTheTimedOne) {
  std::mt19937 rng(3);
  node_ptr vars[] = {atom("x"), atom("y"), atom("z")};
  for (int round = 0; round < 300; ++round) {
    const int k = static_cast<int>(rng() % 4);
    // a Boolean formula whose atoms are taken at step k or k + 1, or left plain
    std::function<node_ptr(int)> gen = [&](int depth) -> node_ptr {
      const int c = depth <= 0 ? 0 : static_cast<int>(rng() % 4);
      if (c == 0) {
        node_ptr v = vars[rng() % 3];
        const int w = static_cast<int>(rng() % 3);
        return w == 0 ? at(v, k) : w == 1 ? at(v, k + 1) : v;
      }
      if (c == 1) return mk(NOT, gen(depth - 1));
      return mk(c == 2 ? AND : OR, gen(depth - 1), gen(depth - 1));
    };
    node_ptr e = gen(4);
    node_ptr u = ExprMgr_timed_to_untimed(em, nullptr, e, k);
    ASSERT_FALSE(ExprMgr_is_timed(em, u, nullptr));
    for (int bits = 0; bits < 64; ++bits) {
      // values of x, y, z at step k (low bits) and k + 1 (high bits)
      auto value = [&](node_ptr v, int step) {
        int i = v == vars[0] ? 0 : v == vars[1] ? 1 : 2;
        // Variable i at step k is bit i, and at k + 1 it is bit i + 3: y at k + 1 is bit 1 + 3 =
        // 4.
        return ((bits >> (i + 3 * (step - k))) & 1) != 0;
      };
      std::function<bool(node_ptr, int)> timed = [&](node_ptr n, int step) -> bool {
        switch (node_get_type(n)) {
          // A time is absolute: it replaces the current step, while NEXT adds one to it.
          case ATTIME: return timed(car(n), NODE_TO_INT(car(cdr(n))));
          case NOT: return !timed(car(n), step);
          case AND: return timed(car(n), step) && timed(cdr(n), step);
          case OR: return timed(car(n), step) || timed(cdr(n), step);
          case NEXT: return timed(car(n), step + 1);
          default: return value(n, step);
        }
      };
      ASSERT_EQ(timed(u, k), timed(e, k)) << wff(e) << " => " << wff(u);
    }
  }
}

}  // namespace
