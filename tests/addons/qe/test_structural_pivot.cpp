// The structural engine with a pivot: clusters holding the pivot are
// eliminated once per pivot value (the listed ones, then the solver's
// models), and with variable sampling each existential is split on the
// values of the sampling variables. Every result is judged by z3 against
// the projection of the problem; the reports show that the pivot path ran.
#include <regex>

#include "addons/qe/structural/structural.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "qe_test_util.h"

namespace {

class StructuralPivotTest : public QeTest {
 protected:
  void SetUp() override {
    QeTest::SetUp();
    declare("VAR a : boolean; b : boolean; c : boolean; d : boolean; n : integer; m : integer; x : real; y : real;");
    encode_problem_layer();
  }
  void TearDown() override {
    if (engine != nullptr) StructuralAbstraction_destroy(engine);
    Enc_quit_encodings(env);
    QeTest::TearDown();
  }
  BddEnc* bdd_enc() { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
  /* A new engine with the SMT core's model enumeration (the setting in
     which the solver sees the constraints) and the given letters. */
  StructuralAbstraction* make(const char* pivot, const char* values, const char* letters, bool low_level,
                              bool sampling = false) {
    if (engine != nullptr) StructuralAbstraction_destroy(engine);
    StructuralOptions o = Structural_default_options();
    Structural_options_from_letters(&o, letters);
    o.low_level = low_level;
    o.varsampling = sampling;
    engine = StructuralAbstraction_create(bdd_enc(), {QE_LAYER_NAME}, pivot, values, true, o);
    return engine;
  }
  node_ptr eliminate(node_ptr f) {
    node_ptr r = engine->opts.low_level ? structural_low_level_eliminate(engine, st(), f)
                                        : Structural_EliminateQuantifiers(engine, st(), f);
    return structural_bdd_leaves_to_expr(engine, r);
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  /* Whether some problem the scope reduction met holds `part`. */
  bool reduced_a_problem_with(node_ptr part) {
    std::function<bool(node_ptr)> holds = [&](node_ptr e) {
      if (e == part) return true;
      if (e == nullptr || qe_is_leaf_node(e)) return false;
      return holds(car(e)) || holds(cdr(e));
    };
    for (node_ptr r : engine->reduce_memo)
      if (node_get_type(r) == QE_EXISTS && holds(cdr(r))) return true;
    return false;
  }
  StructuralAbstraction* engine = nullptr;
};

// n is the pivot; without it the single cluster mixes n and x; with n
// fixed, x's constraints fall apart from those on n alone
const char* const kProblems[] = {
    "exists n, x : ((a -> n > 2) & (b -> n < 1) & (c <-> x > n) & (d -> x < 0))",
    "exists n : ((a <-> n > 0) & (b <-> n > 5) & (c -> n < 3))",
    "exists n, x, y : ((a -> x < n) & (b -> y > n) & x > y & (c | n = 4) & (d <-> y > 0))",
    "exists n, m : ((a -> n + m > 3) & (b -> n - m < 0) & m >= 0 & m <= 2 & (c <-> n = m))",
};

TEST_F(StructuralPivotTest, PivotEliminationIsTheProjection) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  for (const char* values : {static_cast<const char*>(nullptr), "0", "3,0,7"}) {
    for (const char* letters : {"A", "AI", "AP"}) {
      for (const char* text : kProblems) {
        const std::string what = std::string(text) + " letters " + letters + " values " + (values ? values : "none");
        make("n", values, letters, false);
        node_ptr f = formula(text);
        out.take();
        node_ptr r = eliminate(f);
        const std::string shown = out.take();
        expect_projection(r, f, what);
        // the cluster holding the pivot went through the pivot loop: the
        // listed values first, then at least one model (or none left)
        EXPECT_EQ(count(shown, "pivot var "), 1) << what << shown;
        // (without listed values the first assignment is a model: every
        // problem here is satisfiable)
        const int listed = values == nullptr ? 1 : 1 + count(values, ",");
        EXPECT_GE(count(shown, "pivot assignment "), listed) << what << shown;
        if (values != nullptr) {
          const std::string first = std::string(values).substr(0, std::string(values).find(','));
          EXPECT_NE(shown.find("pivot assignment n = " + first), std::string::npos) << what << shown;
        }
      }
    }
  }
  err.take();
}

TEST_F(StructuralPivotTest, PivotClustersAndSampledCubesAreShown) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 2);
  make("n", "1", "A", false);
  node_ptr f = formula(kProblems[0]);
  out.take();
  const std::string logged_before = err.take();
  expect_projection(eliminate(f), f, kProblems[0]);
  const std::string shown = out.take();
  const std::string logged = err.take();
  // with n fixed the cluster falls apart into x's part and the free part
  EXPECT_NE(logged.find("1 pivot clusters"), std::string::npos) << logged;
  EXPECT_NE(shown.find("sampled cubes "), std::string::npos) << shown;
  EXPECT_NE(shown.find("pivot assignment n = 1"), std::string::npos) << shown;
  (void)logged_before;
}

TEST_F(StructuralPivotTest, AProblemWithoutThePivotIsProjectedAsAWhole) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  make("n", "2", "A", false);
  node_ptr f = formula("exists x : ((a -> x > 0) & (b -> x < 0))");
  out.take();
  expect_projection(eliminate(f), f, "no pivot");
  EXPECT_EQ(out.take().find("pivot var "), std::string::npos);
  err.take();
}

TEST_F(StructuralPivotTest, VariableSamplingIsTheProjection) {
  // low-level pipeline: each existential holding n is split on n's values
  for (const char* values : {static_cast<const char*>(nullptr), "0,9"}) {
    for (const char* letters : {"", "A", "AG", "AC", "ALD"}) {
      for (const char* text : kProblems) {
        const std::string what = std::string(text) + " letters " + letters + " values " + (values ? values : "none");
        make("n", values, letters, true, true);
        node_ptr f = formula(text);
        expect_projection(eliminate(f), f, what);
        if (values != nullptr && std::string(letters).find('L') == std::string::npos) {
          // the listed values were tried: a problem with n = 0 was reduced
          // (inlining would substitute the value into it)
          EXPECT_TRUE(reduced_a_problem_with(engine->pivot_eqs[0])) << what;
        }
      }
    }
  }
  // several sampling variables, read as an ordering text
  make("n\nm", nullptr, "A", true, true);
  EXPECT_EQ(engine->sampling_vars.size(), 2u);
  node_ptr f = formula(kProblems[3]);
  expect_projection(eliminate(f), f, "sampling n and m");
  err.take();
}

TEST_F(StructuralPivotTest, OtherCoresIgnoreThePivotAndEnd) {
  // the hybrid core and the SMT projections never see the excluded parts in
  // the solver: the pivot and the sampling leave the projection as it is
  for (const char* letters : {"HA", "EA"}) {
    for (bool low : {false, true}) {
      make("n", "1,2", letters, low, true);
      OptsHandler_set_int_option_value(opts, "verbose_level", 1);
      node_ptr f = formula("exists n, x : ((a -> n > 2) & (b -> n < 1) & (c <-> x > 0) & x < n)");
      out.take();
      node_ptr r = nullptr;
      const bool ran = runs([&] { r = eliminate(f); });
      const std::string shown = out.take();
      const std::string messages = err.take();
      ASSERT_TRUE(ran) << letters << messages;
      expect_projection(r, f, letters);
      EXPECT_EQ(shown.find("pivot var "), std::string::npos) << shown;
    }
  }
}

TEST_F(StructuralPivotTest, PivotNamesAndValuesAreRead) {
  make("n", "1,,2.5,", "A", false);
  ASSERT_NE(engine->pivot, nullptr);
  EXPECT_EQ(print(engine->pivot), "n");
  // empty pieces name no value
  ASSERT_EQ(engine->pivot_eqs.size(), 2u);
  EXPECT_EQ(print(engine->pivot_eqs[0]), "n = 1");
  EXPECT_EQ(print(engine->pivot_eqs[1]), "n = 2.5");
  ASSERT_EQ(engine->sampling_vars.size(), 1u);
  EXPECT_EQ(engine->sampling_vars[0], engine->pivot);
  make("n\nn", nullptr, "A", false);
  EXPECT_EQ(engine->sampling_vars.size(), 1u);
  EXPECT_TRUE(engine->pivot_eqs.empty());
  // a name listing two variables is no variable: no values for it, and the
  // sampling still splits on both
  make("n\nm", "1,2", "", true, true);
  EXPECT_EQ(engine->sampling_vars.size(), 2u);
  EXPECT_TRUE(engine->pivot_eqs.empty());
  node_ptr f = formula(kProblems[3]);
  expect_projection(eliminate(f), f, "sampling n and m with values");
  make(nullptr, "1,2", "A", false);
  EXPECT_EQ(engine->pivot, nullptr);
  EXPECT_TRUE(engine->sampling_vars.empty());
  EXPECT_TRUE(engine->pivot_eqs.empty());
}

}  // namespace
