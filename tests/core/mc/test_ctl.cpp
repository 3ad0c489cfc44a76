// CTL evaluation and witnesses on small models: verdicts of the golden
// counter, fair EG under justice, bounded operators and their empty
// ranges, and witness paths replayed against the transition relation.
#include <thread>

#include "core/mc/mc.h"
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"
#include "tests/core/mc/small_stack.h"

namespace {

class CtlTest : public BddFsmTest {
 protected:
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }
  BddRef eval(const std::string& text) { return ref(Mc_eval_spec(fsm, enc, flat(text), nullptr)); }
  /* Holds in every initial state (within INVAR and the fair states). */
  bool holds(const std::string& text) {
    BddRef s = eval(text);
    BddRef bad = ref(BddFsm_get_init(fsm)) & ref(BddFsm_get_state_constraints(fsm)) & !s &
                 ref(BddFsm_get_fair_states(fsm));
    return bad.is_false();
  }
  /* The states of a chronological path, checked step by step against the
     machine's image. */
  std::vector<BddRef> replay(node_ptr newest_first) {
    node_ptr chrono = Mc_path_reverse(dd, newest_first);
    std::vector<BddRef> states;
    int k = 0;
    for (node_ptr p = chrono; p != nullptr; p = cdr(p), ++k) {
      BddRef b = BddRef::dup(dd, reinterpret_cast<bdd_handle>(car(p)));
      if (k % 2 == 0) {
        EXPECT_EQ(count(b), 1.0) << "a path state is one state";
        if (!states.empty()) {
          BddRef img = ref(BddFsm_get_image(fsm, states.back().get()));
          EXPECT_TRUE(b.leq(img)) << "step " << k / 2 << " follows the transition relation";
        }
        states.push_back(b);
      }
    }
    Mc_path_free(dd, chrono);
    return states;
  }
};

TEST_F(CtlTest, GoldenCounterVerdicts) {
  ASSERT_TRUE(build(kCounterModel));
  EXPECT_TRUE(holds("AG x < 8"));
  EXPECT_FALSE(holds("AG x != 5"));
  EXPECT_TRUE(holds("AG AF x = 0"));
  EXPECT_TRUE(holds("EX x = 1"));
  EXPECT_FALSE(holds("EX x = 2"));
  EXPECT_TRUE(holds("A [ x < 5 U x = 5 ]"));
  EXPECT_TRUE(holds("E [ !b | x = 1 U x = 2 ]"));
  EXPECT_FALSE(holds("E [ !b U x = 2 ]"));
  EXPECT_TRUE(holds("EBF 5..5 x = 5"));
  EXPECT_FALSE(holds("EBF 0..4 x = 5"));
  EXPECT_TRUE(holds("ABG 0..4 x < 5"));
  /* Empty or negative ranges (the flattener refuses them in formulas). */
  BddRef t = ref(bdd_true(dd)), f = ref(bdd_false(dd));
  for (auto [m, n] : {std::pair{3, 1}, std::pair{-1, 2}}) {
    EXPECT_TRUE(ref(ebg(fsm, f.get(), m, n)).is_true()) << "EBG holds everywhere";
    EXPECT_TRUE(ref(ebf(fsm, t.get(), m, n)).is_false()) << "EBF holds nowhere";
    EXPECT_TRUE(ref(ebu(fsm, t.get(), t.get(), m, n)).is_false());
    EXPECT_TRUE(ref(abu(fsm, t.get(), t.get(), m, n)).is_false());
  }
  EXPECT_TRUE(holds("A [ x < 3 BU 3..3 x = 3 ]"));
  EXPECT_TRUE(holds("E [ TRUE BU 2..4 x = 4 ]"));
  EXPECT_FALSE(holds("E [ TRUE BU 2..3 x = 4 ]"));
}

TEST_F(CtlTest, CounterexampleOfAGIsTheShortestPathToTheViolation) {
  ASSERT_TRUE(build(kCounterModel));
  BddRef init = ref(BddFsm_get_init(fsm));
  node_ptr path = Mc_path_push(dd, nullptr, init.release());
  node_ptr res = Mc_explain(fsm, enc, path, flat("AG x != 5"), nullptr);
  ASSERT_NE(res, nullptr);
  std::vector<BddRef> states = replay(res);
  ASSERT_EQ(states.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(states[i].leq(bdd("x = " + std::to_string(i)))) << i;
  Mc_path_free(dd, res);
}

TEST_F(CtlTest, FairEGWitnessIsALassoVisitingJustice) {
  /* From 0 the machine may loop on 1 or cycle 2 <-> 3; justice x = 3
     leaves only the cycle fair. */
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
                    "TRANS (x = 0 -> next(x) in {1, 2}) & (x = 1 -> next(x) = 1) & (x = 2 -> next(x) = 3)"
                    " & (x = 3 -> next(x) = 2)\nJUSTICE x = 3\n"));
  EXPECT_TRUE(holds("EG x != 1"));
  EXPECT_FALSE(holds("EF x = 1")) << "x = 1 is not fair";
  EXPECT_TRUE(holds("AF x = 3"));
  BddRef init = ref(BddFsm_get_init(fsm));
  node_ptr path = Mc_path_push(dd, nullptr, init.release());
  node_ptr res = Mc_explain(fsm, enc, path, flat("EG x != 1"), nullptr);
  ASSERT_NE(res, nullptr);
  std::vector<BddRef> states = replay(res);
  ASSERT_GE(states.size(), 3u);
  /* The last state repeats an earlier one: a loop, with x = 3 on it. */
  bool loops = false, just = false;
  for (size_t i = 0; i + 1 < states.size(); ++i) {
    if (states[i] == states.back()) {
      loops = true;
      for (size_t j = i; j < states.size(); ++j) just = just || states[j].leq(bdd("x = 3"));
    }
  }
  EXPECT_TRUE(loops);
  EXPECT_TRUE(just);
  Mc_path_free(dd, res);
}

TEST_F(CtlTest, DeeplyNestedFormulaIsEvaluatedWithoutNativeRecursion) {
  ASSERT_TRUE(build(kCounterModel));
  std::string f = "x = 0";
  for (int i = 0; i < 2000; ++i) f = "EX (" + f + ")";
  node_ptr e = flat(f);
  /* Run on a small stack: the walker must not recurse per operator. */
  BddRef r(dd, nullptr);
  std::thread t([&] { r = ref(Mc_eval_spec(fsm, enc, e, nullptr)); });
  t.join();
  EXPECT_EQ(r, bdd("x = 0") & ref(BddFsm_get_reachable_states(fsm))) << "2000 = 0 mod 8 steps back";
}

TEST_F(CtlTest, WitnessOfADeeplyNestedFormulaIsBuiltWithoutNativeRecursion) {
  ASSERT_TRUE(build(kCounterModel));
  /* EX^1203 (x = 3) holds at x = 0: 1203 steps of the counter end at 3. */
  node_ptr e = flat("x = 3");
  NodeMgr_ptr nm = nodes();
  for (int i = 0; i < 1203; ++i) e = NodeMgr_find_node(nm, EX, e, nullptr);
  node_ptr res = nullptr;
  BddRef start = bdd("x = 0 & !b");
  run_on_small_stack([&] {
    ASSERT_FALSE((start & ref(Mc_eval_spec(fsm, enc, e, nullptr))).is_false());
    res = Mc_explain(fsm, enc, Mc_path_push(dd, nullptr, BddRef(start).release()), e, nullptr);
  }, 128 * 1024);
  ASSERT_NE(res, nullptr);
  std::vector<BddRef> states = replay(res);
  Mc_path_free(dd, res);
  ASSERT_EQ(states.size(), 1204u);
  EXPECT_TRUE(states.front().leq(start));
  EXPECT_TRUE(states.back().leq(bdd("x = 3")));
  /* a conjunction nested 1000 deep, every conjunct EX x = 1 */
  node_ptr c = flat("EX x = 1");
  for (int i = 0; i < 999; ++i) c = NodeMgr_find_node(nm, AND, flat("EX x = 1"), c);
  res = nullptr;
  run_on_small_stack([&] { res = Mc_explain(fsm, enc, Mc_path_push(dd, nullptr, BddRef(start).release()), c, nullptr); },
                     128 * 1024);
  ASSERT_NE(res, nullptr);
  states = replay(res);
  Mc_path_free(dd, res);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states.back().leq(bdd("x = 1")));
  /* a disjunction whose first operand explains nothing: the second one does */
  node_ptr d = NodeMgr_find_node(nm, OR, flat("EX x = 7"), NodeMgr_find_node(nm, EX, flat("EX x = 2"), nullptr));
  res = Mc_explain(fsm, enc, Mc_path_push(dd, nullptr, BddRef(start).release()), d, nullptr);
  ASSERT_NE(res, nullptr);
  states = replay(res);
  Mc_path_free(dd, res);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states.back().leq(bdd("x = 2")));
}

/* The witness of a bounded globally is a path of its upper bound of steps:
   a bound of a million steps or more is refused with an error before any
   path is built (it used to take gigabytes), a small one is a path of that
   many steps where the operand holds throughout. */
TEST_F(CtlTest, BoundedGloballyWitnessIsRefusedPastTheStepLimit) {
  ASSERT_TRUE(build(kCounterModel));
  ErrorMgr* em = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  BddRef init = ref(BddFsm_get_init(fsm));
  node_ptr res = nullptr;
  node_ptr path = Mc_path_push(dd, nullptr, BddRef(init).release());
  ASSERT_TRUE(ErrorMgr_protect(em, [&] { res = Mc_explain(fsm, enc, path, flat("EBG 0..12 x < 8"), nullptr); }));
  ASSERT_NE(res, nullptr);
  std::vector<BddRef> states = replay(res);
  Mc_path_free(dd, res);
  EXPECT_EQ(states.size(), 13u);
  path = Mc_path_push(dd, nullptr, BddRef(init).release());
  EXPECT_FALSE(ErrorMgr_protect(em, [&] { res = Mc_explain(fsm, enc, path, flat("EBG 0..5000000 x < 8"), nullptr); }));
  EXPECT_NE(err.take().find("would have 5000000 steps"), std::string::npos);
  Mc_path_free(dd, path);
}

}  // namespace
