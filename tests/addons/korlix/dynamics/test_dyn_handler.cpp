// The flow handler: classes, and the systems it builds per condition,
// directly for constant rates and by enumerating the consistent
// combinations of conditions otherwise; and the matrix normalisation that
// puts the constant-rate rows last.
#include <set>

#include "addons/korlix/dynamics/KorlixDynHandler.h"
#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "dyn_fixture.h"

namespace {

class DynHandlerTest : public DynTest {
 protected:
  void TearDown() override {
    if (handler != nullptr) KorlixDynHandler_destroy(handler);
    DynTest::TearDown();
  }
  KorlixDynHandler* make(const std::string& flow) {
    Set_t cont = continuous({"x", "y"});
    handler = KorlixDynHandler_create(env, encoder(), flow.empty() ? nullptr : flat(flow), nullptr,
                                      ExprMgr_true(korlix_dyn::em_of(env)), cont, delta());
    Set_release(cont);
    return handler;
  }
  std::set<int> classes() {
    std::set<int> out;
    Set_t s = KorlixDynHandler_get_dyn_classes(handler);
    for (Set_Iterator_t it = Set_get_first(s); !Set_iter_is_end(it); it = Set_iter_next(it))
      out.insert(NODE_TO_INT(Set_iter_get_member(it)));
    return out;
  }
  /* (condition, number of equations) of every system. */
  std::vector<std::pair<node_ptr, int>> systems() {
    std::vector<std::pair<node_ptr, int>> out;
    for (KorlixDynHandlerIter it = KorlixDynHandler_iter_first(handler); !KorlixDynHandlerIter_is_end(it);
         it = KorlixDynHandlerIter_next(it))
      out.emplace_back(KorlixDynHandlerIter_get_condition(it),
                       Set_get_size(KorlixDynHandlerIter_get_dyn_sys(it)->ode_vars));
    return out;
  }
  bool cond(node_ptr c, bool m, bool n) {
    Valuation val;
    val.bools = {{name("m"), m}, {name("n"), n}};
    return holds(c, val);
  }
  KorlixDynHandler* handler = nullptr;
};

TEST_F(DynHandlerTest, ConstantRatesGetOneSystemPerConjunct) {
  make("der(x) = 1 & der(y) = 2");
  EXPECT_EQ(classes(), (std::set<int>{1}));
  EXPECT_TRUE(KorlixDynHandler_is_lha(handler));
  KorlixDynHandler_build_dyn_systems(handler);
  auto s = systems();
  ASSERT_EQ(s.size(), 2u);
  for (auto& [c, odes] : s) {
    EXPECT_EQ(node_get_type(c), TRUE);
    EXPECT_EQ(odes, 1);
  }
}

TEST_F(DynHandlerTest, ModesGetTheirConditions) {
  make("(m -> der(x) = 1) & (!m -> der(x) = -1)");
  EXPECT_EQ(classes(), (std::set<int>{1}));
  KorlixDynHandler_build_dyn_systems(handler);
  auto s = systems();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(cond(s[0].first, true, false));
  EXPECT_FALSE(cond(s[0].first, false, false));
  EXPECT_TRUE(cond(s[1].first, false, false));
  EXPECT_FALSE(cond(s[1].first, true, false));
}

TEST_F(DynHandlerTest, LinearFlowsAreEnumerated) {
  make("der(x) = -x");
  EXPECT_EQ(classes(), (std::set<int>{3}));
  EXPECT_FALSE(KorlixDynHandler_is_lha(handler));
  KorlixDynHandler_build_dyn_systems(handler);
  auto s = systems();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(cond(s[0].first, false, false));
  EXPECT_EQ(s[0].second, 1);
  // The flags' layer is gone again.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name("FLAG")));
}

/* Two overlapping conditions: one system for each consistent combination,
   holding the constraints of the conditions that hold; every assignment of
   m and n satisfies exactly one condition. */
TEST_F(DynHandlerTest, OverlappingConditionsGiveEveryCombination) {
  make("(m -> der(x) = 1) & (n -> der(y) = -y)");
  EXPECT_EQ(classes(), (std::set<int>{1, 3}));
  KorlixDynHandler_build_dyn_systems(handler);
  auto s = systems();
  ASSERT_EQ(s.size(), 4u);
  for (bool m : {false, true}) {
    for (bool n : {false, true}) {
      int matching = 0;
      for (auto& [c, odes] : s) {
        if (!cond(c, m, n)) continue;
        ++matching;
        EXPECT_EQ(odes, (m ? 1 : 0) + (n ? 1 : 0));
      }
      EXPECT_EQ(matching, 1) << m << n;
    }
  }
}

TEST_F(DynHandlerTest, NoFlowHasTheConstantRateClassAndNoSystem) {
  make("");
  EXPECT_EQ(classes(), (std::set<int>{1}));
  KorlixDynHandler_build_dyn_systems(handler);
  EXPECT_TRUE(systems().empty());
}

/* der(x) = 1 (a zero row first), der(y) = x: normalising moves the zero row
   last, exchanging columns with rows, so the matrix still describes the
   same right-hand sides. */
TEST_F(DynHandlerTest, NormalisedMatricesKeepTheirSystemWithZeroRowsLast) {
  Set_t cont = continuous({"x", "y", "z"});
  KorlixDynSys* s = KorlixDynSys_create(env, encoder(), ExprMgr_true(korlix_dyn::em_of(env)), cont, delta());
  Set_release(cont);
  for (const char* c : {"der(x) = 1", "der(z) = 2", "der(y) = x - 3 * z + 1"})
    KorlixDynSys_add_constraint(s, flat(c), false);
  KorlixDynSys_build_matrix(s);
  KorlixDynSys_normalize_matrix(s);
  const int n = KorlixDynSys_get_dimension(s);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(s->matrix_vars[0], name("y"));  // the one non-zero row first
  Valuation val;
  val.cur = {{name("x"), Q(5, 2)}, {name("y"), -4}, {name("z"), 7}};
  std::map<node_ptr, mpq_class> rate = {{name("x"), 1}, {name("z"), 2}, {name("y"), Q(5, 2) - 21 + 1}};
  for (int i = 0; i < n; ++i) {
    mpq_class r = value(s->offsets[i], val);
    for (int j = 0; j < n; ++j) r += value(s->matrix[i][j], val) * val.cur[s->matrix_vars[j]];
    EXPECT_EQ(r, rate[s->matrix_vars[i]]) << print(s->matrix_vars[i]);
  }
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_EQ(value(s->matrix[i][j], val), 0);
  KorlixDynSys_destroy(s);
}

}  // namespace
