// Formulas nested thousands deep: the tableau translator and the LTL check
// work on their own stacks, and their answers stay right.
#include <map>

#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv.h"
#include "core/mc/mc.h"
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"
#include "tests/core/mc/small_stack.h"

namespace {

class TableauDepthTest : public BddFsmTest {
 protected:
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }
  node_ptr nest(int op, int depth, node_ptr e) {
    for (int i = 0; i < depth; ++i) e = NodeMgr_find_node(nodes(), op, e, nullptr);
    return e;
  }
};

TEST_F(TableauDepthTest, TwentyThousandNestedNextTranslateOnASmallStack) {
  ASSERT_TRUE(build(kCounterModel));
  node_ptr f = nest(X, 20000, flat("x = 3"));
  node_ptr module = nullptr;
  run_on_small_stack([&] { module = ltl2smv_with_justices(env, 7, f); });
  ASSERT_NE(module, nullptr);
  /* one variable and one TRANS per X; INIT the outermost name */
  std::map<int, int> sections;
  int vars = 0;
  for (node_ptr l = cdr(module); l != nullptr; l = cdr(l)) {
    node_ptr sec = car(l);
    ++sections[node_get_type(sec)];
    if (node_get_type(sec) == VAR)
      for (node_ptr v = car(sec); v != nullptr; v = cdr(v)) ++vars;
  }
  EXPECT_EQ(vars, 20000);
  EXPECT_EQ(sections[TRANS], 20000);
  EXPECT_EQ(sections[INIT], 1);
  EXPECT_EQ(sections[JUSTICE], 0);
  /* G ... G p (20000 deep) normalises on a small stack too */
  node_ptr g = nest(G, 20000, flat("b"));
  node_ptr norm = nullptr;
  run_on_small_stack([&] { norm = normalise_formula(env, g); });
  EXPECT_NE(norm, nullptr);
}

TEST_F(TableauDepthTest, DeeplyNestedNextIsDecidedWithACounterexample) {
  ASSERT_TRUE(build(kCounterModel));
  /* 43 steps of the counter from 0 end at 3 */
  node_ptr path = nullptr;
  EXPECT_TRUE(Ltl_check_formula(env, fsm, nest(X, 43, flat("x = 3")), &path));
  EXPECT_FALSE(Ltl_check_formula(env, fsm, nest(X, 43, flat("x = 4")), &path));
  ASSERT_NE(path, nullptr);
  /* a lasso whose last state repeats the loop's first: position 43 of the
     infinite path it stands for has x = 3 */
  std::vector<BddRef> states;
  int k = 0;
  for (node_ptr p = path; p != nullptr; p = cdr(p), ++k)
    if (k % 2 == 0) states.push_back(BddRef::dup(dd, reinterpret_cast<bdd_handle>(car(p))));
  Mc_path_free(dd, path);
  ASSERT_GE(states.size(), 2u);
  EXPECT_TRUE(states.front().leq(ref(BddFsm_get_init(fsm))));
  for (size_t i = 1; i < states.size(); ++i)
    EXPECT_TRUE(states[i].leq(ref(BddFsm_get_image(fsm, states[i - 1].get())))) << i;
  const size_t n = states.size() - 1;  // the lasso without the repeated state
  size_t loop = n;
  for (size_t i = 0; i < n; ++i)
    if (states[i] == states.back()) loop = i;
  ASSERT_LT(loop, n);
  const size_t at = 43 < n ? 43 : loop + (43 - loop) % (n - loop);
  EXPECT_TRUE(states[at].leq(bdd("x = 3")));
}

}  // namespace
