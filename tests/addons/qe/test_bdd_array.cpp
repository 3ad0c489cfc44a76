// Conjunctions of BDDs held apart: every operation is checked against the
// BDD of the whole conjunction it stands for.
#include <cstdio>

#include "addons/drevlin/enc/DrevBoolSolverEnc.h"
#include "addons/qe/hybrid/hybrid.h"
#include "addons/qe/structural/bddArray.h"
#include "addons/qe/structural/structural.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "qe_test_util.h"

namespace {

// Formulas are turned into BDDs of one shared manager, where equal functions have equal handles.
// That is why the tests can compare a conjunction with its expected BDD by plain handle equality.
class BddArrayTest : public QeTest {
 protected:
  void SetUp() override {
    QeTest::SetUp();
    declare("VAR a : boolean; b : boolean; c : boolean; d : boolean; v : boolean; k : 0..3; x : real;");
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    // The problem layer is committed to both encoders before any formula becomes a BDD, the
    // Boolean one first. Without this the declared variables would have no encoding to build from.
    BaseEnc_commit_layer(static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)), QE_LAYER_NAME);
    enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(reinterpret_cast<BaseEnc*>(enc), QE_LAYER_NAME);
    dd = BddEnc_get_dd_manager(enc);
  }
  void TearDown() override {
    // The handles go back while the encodings still exist, because dd was obtained from the BDD
    // encoder that the next call shuts down.
    for (bdd_handle b : held) bdd_free(dd, b);
    Enc_quit_encodings(env);
    QeTest::TearDown();
  }
  /* The BDD of a formula text, released at the end of the test. */
  bdd_handle bdd(const std::string& text) {
    held.push_back(BddEnc_expr_to_bdd(enc, formula(text), nullptr));
    return held.back();
  }
  // Takes over a reference the caller owns and releases it in TearDown. A handle that something
  // else frees must not be passed here, or it would be released twice; the results of
  // BddArray_get_bdd are therefore used without it.
  bdd_handle keep(bdd_handle b) {
    held.push_back(b);
    return b;
  }
  // Unlike the handles from bdd, the array is not tracked by the fixture, so each test destroys it
  // itself.
  BddArray_ptr array(const std::string& text) { return BddArray_from_expr(enc, formula(text)); }
  int level(const std::string& var) { return bdd_top_level(dd, bdd(var)); }

  BddEnc* enc = nullptr;
  DdManager* dd = nullptr;
  std::vector<bdd_handle> held;
};

TEST_F(BddArrayTest, FromExpressionHoldsTheConjunctsAndTheirTop) {
  // A constant TRUE adds no conjunct of its own unless nothing else is left: "(a & TRUE) & (b <->
  // c)" gives 2, while "TRUE & TRUE" still gives 1. An array built from an expression is thus not
  // empty in these cases.
  const struct {
    const char* text;
    unsigned count;
  } cases[] = {{"TRUE", 1}, {"TRUE & TRUE", 1}, {"FALSE", 1}, {"a & (b | c) & !d", 3}, {"(a & TRUE) & (b <-> c)", 2}};
  for (const auto& c : cases) {
    BddArray_ptr a = array(c.text);
    EXPECT_EQ(BddArray_get_count(a), c.count) << c.text;
    bdd_handle conj = keep(BddArray_get_conjunction(a));
    EXPECT_EQ(conj, bdd(c.text)) << c.text;
    // The marker serves as the start of a minimum, so it must not be smaller than a real level.
    // For "TRUE" and "FALSE" the loop skips the only BDD and the marker itself is the expected
    // answer.
    int top = BDD_ARRAY_NO_LEVEL;
    for (unsigned i = 0; i < BddArray_get_count(a); ++i)
      if (!bdd_is_constant_node(dd, BddArray_get_bdd(a, static_cast<int>(i))))
        top = std::min(top, bdd_top_level(dd, BddArray_get_bdd(a, static_cast<int>(i))));
    EXPECT_EQ(BddArray_get_top_level(a), top) << c.text;
    BddArray_destroy(a);
  }
}

TEST_F(BddArrayTest, CofactorsAreThoseOfTheConjunction) {
  for (const char* text : {"a & (a -> b) & (c | !a)", "(a | b) & (!a | c) & (b xor d)", "!a", "a", "a & !a & b"}) {
    BddArray_ptr a = array(text);
    const int top = BddArray_get_top_level(a);
    bdd_handle var = keep(bdd_new_var_with_index(dd, dd_get_index_at_level(dd, top)));
    for (bool then : {true, false}) {
      BddArray_ptr t = BddArray_create(dd);
      if (then) BddArray_cofactor_then(a, t, top);
      else BddArray_cofactor_else(a, t, top);
      // The else branch is checked by cofactoring with the negated variable. With a on top, "(a |
      // b) & (!a | c) & (b xor d)" becomes c & (b xor d) for then and b & (b xor d) for else.
      bdd_handle lit = then ? var : keep(bdd_not(dd, var));
      EXPECT_EQ(keep(BddArray_get_conjunction(t)), keep(bdd_cofactor(dd, bdd(text), lit))) << text << then;
      EXPECT_GE(BddArray_get_count(t), 1u);
      BddArray_destroy(t);
    }
    BddArray_destroy(a);
  }
  // !v cofactored positively is FALSE alone; v positively is TRUE alone
  BddArray_ptr neg = array("!v");
  BddArray_ptr t = BddArray_create_with_slots(dd, 3);
  BddArray_cofactor_then(neg, t, level("v"));
  ASSERT_EQ(BddArray_get_count(t), 1u);
  EXPECT_TRUE(bdd_is_false(dd, BddArray_get_bdd(t, 0)));
  EXPECT_TRUE(BddArray_is_trivially_false(t));
  // The array is reused for the second cofactor, whose expected count of 1 leaves no room for the
  // FALSE still held from the first.
  BddArray_clear(t);
  EXPECT_EQ(BddArray_get_top_level(t), BDD_ARRAY_NO_LEVEL);
  BddArray_ptr pos = array("v");
  BddArray_cofactor_then(pos, t, level("v"));
  ASSERT_EQ(BddArray_get_count(t), 1u);
  EXPECT_TRUE(BddArray_is_true(t));
  BddArray_destroy(t);
  BddArray_destroy(pos);
  BddArray_destroy(neg);
}

TEST_F(BddArrayTest, ValuesTheConjunctsLeaveToTheTopVariable) {
  // The values form a bit mask: 1 means v may be true, 2 that it may be false, 3 both, 0 neither.
  // Only a conjunct that is a literal of v removes a value here, so "(v | a) & (!v | b)" stays at
  // 3. In "FALSE & v" the constant removes nothing and v leaves 1, yet the array is trivially
  // false.
  const struct {
    const char* text;
    int values;
    bool trivially_false;
  } cases[] = {{"v & !v", 0, true}, {"v & (v | a)", 1, false}, {"!v & b", 2, false}, {"(v | a) & (!v | b)", 3, false},
               {"FALSE & v", 1, true}};
  for (const auto& c : cases) {
    BddArray_ptr a = BddArray_create(dd);
    BddArray_add_conjuncts(a, enc, formula(c.text));  // kept apart: v and !v are two BDDs
    EXPECT_EQ(BddArray_get_var_values(a, bdd("v")), c.values) << c.text;
    EXPECT_EQ(BddArray_is_trivially_false(a), c.trivially_false) << c.text;
    BddArray_destroy(a);
  }
}

TEST_F(BddArrayTest, ClustersKeepTheConjunction) {
  const char* text = "(a | b) & (b -> c) & (c xor d) & (a | d | v) & (v -> !a) & b";
  BddArray_ptr a = array(text);
  for (int threshold : {0, 2, 4, 6, 1000}) {
    BddArray_ptr c = BddArray_cluster(a, threshold);
    EXPECT_EQ(keep(BddArray_get_conjunction(c)), bdd(text)) << threshold;
    // Every BDD has a size above 0, so each cluster closes with its first conjunct and the count
    // does not change.
    if (threshold == 0) {
      EXPECT_EQ(BddArray_get_count(c), BddArray_get_count(a));
    }
    if (threshold == 1000) {
      EXPECT_EQ(BddArray_get_count(c), 1u);
    }
    // The last cluster is left out because the conjuncts may run out before it passes the
    // threshold. Writing i + 1 on the left avoids subtracting from an unsigned count.
    for (unsigned i = 0; i + 1 < BddArray_get_count(c); ++i) {
      // a cluster closes once it is above the threshold, a large BDD stands alone
      EXPECT_GT(bdd_size(dd, BddArray_get_bdd(c, static_cast<int>(i))), threshold) << threshold;
    }
    BddArray_destroy(c);
  }
  // An empty conjunction is TRUE, and so is the cube of an empty support.
  BddArray_ptr empty = BddArray_create(dd);
  BddArray_ptr none = BddArray_cluster(empty, 5);
  EXPECT_EQ(BddArray_get_count(none), 0u);
  EXPECT_TRUE(bdd_is_true(dd, keep(BddArray_get_conjunction(none))));
  EXPECT_TRUE(bdd_is_true(dd, keep(BddArray_get_support(none))));
  BddArray_destroy(none);
  BddArray_destroy(empty);
  // The two supports agree only because no variable cancels out in this text: b forces c and !d,
  // which leaves b & c & !d & (a xor v), still over all five variables. A conjunction that
  // simplified a variable away could have a smaller support than its parts.
  EXPECT_EQ(keep(BddArray_get_support(a)), keep(bdd_support(dd, bdd(text))));
  // Sorts in place with the deepest top level first, so the BDD nearest the root ends up last.
  BddArray_sort_by_level(a);
  for (unsigned i = 0; i + 1 < BddArray_get_count(a); ++i)
    EXPECT_GE(bdd_top_level(dd, BddArray_get_bdd(a, static_cast<int>(i))),
              bdd_top_level(dd, BddArray_get_bdd(a, static_cast<int>(i + 1))));
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  BddArray_print_sizes(a, f);
  BddArray_print_bdd(a, enc, 0, f);
  // Closing the stream flushes it and makes buf and size final; the buffer then belongs to the
  // test, which frees it after copying.
  std::fclose(f);
  const std::string text_out(buf, size);
  std::free(buf);
  EXPECT_EQ(text_out.rfind("[[ ( 6) : ", 0), 0u) << text_out;
  EXPECT_NE(text_out.find(";]]\nBDD at index 0 : "), std::string::npos) << text_out;
  BddArray_destroy(a);
}

TEST_F(BddArrayTest, StackHandsOutItsArraysInTurn) {
  BddArrayStack_ptr s = BddArrayStack_create(dd, 3, 2);
  // A new stack already has a current array, so the first push moves on to the second one.
  BddArray_ptr bottom = BddArrayStack_top(s);
  BddArrayStack_push(s);
  BddArray_ptr second = BddArrayStack_top(s);
  EXPECT_NE(bottom, second);
  BddArray_add(second, bdd("a"));
  BddArray_add(second, bdd("b"));
  BddArray_add(second, bdd("c"));  // beyond its slots: the storage grows
  EXPECT_EQ(BddArray_get_count(second), 3u);
  EXPECT_EQ(BddArrayStack_pop(s), second);
  EXPECT_EQ(BddArrayStack_top(s), bottom);
  BddArrayStack_destroy(s);  // releases the BDDs the arrays hold
}

TEST_F(BddArrayTest, StructuralProjectionAsBdd) {
  QeOptions o = Qe_default_options();
  o.engine = QE_ENGINE_STRUCTURAL;
  node_ptr f = formula("(a | b) & (b -> c) & (c xor d)");
  Set_t all = Qe_get_free_variables(env, f);
  // keeping every free variable: the formula itself
  EXPECT_EQ(keep(Qe_allsmt(env, all, f, o)), bdd("(a | b) & (b -> c) & (c xor d)"));
  Set_release(all);
  Set_t some = Set_make_singleton(formula("a"));
  some = Set_add_member(some, formula("d"));
  // exists b, c: a | !d
  EXPECT_EQ(keep(Qe_allsmt(env, some, f, o)), bdd("a | !d"));
  Set_release(some);
}

}  // namespace

namespace {

/* The backjumping searches on Boolean problems, where every variable is
   concrete and assumed as itself: the result must be the BDD package's own
   existential quantification. */
struct BoolSearchData {
  Set_t keep;
};
// The data pointer is the last argument of the projection calls, which is how the searches reach
// the keep set.
bool kept_var(node_ptr v, void* data) { return Set_is_member(static_cast<BoolSearchData*>(data)->keep, v); }
bool always(node_ptr, void*) { return true; }
node_ptr itself(node_ptr v, void*) { return v; }

TEST_F(BddArrayTest, BackjumpingSearchesQuantifyLikeTheBddPackage) {
  // The third problem rules out all four values of a and b, so its projection is FALSE. The last
  // keeps nothing, so its projection is TRUE, the problem being satisfiable.
  const struct {
    const char* text;
    const char* keep;  // the kept variables, a conjunction of them
  } cases[] = {{"(a | b) & (!a | c) & (b xor d) & (v -> !c)", "a & d"},
               {"(a -> b) & (b -> c) & (c -> d) & (d -> !a) & (v | a)", "v"},
               {"(a | b) & (!a | b) & (a | !b) & (!a | !b) & (c | d)", "c & d"},
               {"(a xor b) & (b xor c) & (c xor d) & (d xor v)", "a & v"},
               {"(a | b | c) & (d | v)", "TRUE"}};
  for (const auto& c : cases) {
    for (bool dagostino : {false, true}) {
      node_ptr f = formula(c.text);
      BoolSearchData data{Set_make_empty()};
      bdd_handle cube = bdd("TRUE");
      for (const char* name : {"a", "b", "c", "d", "v"}) {
        const std::string text = std::string(c.keep);
        // The substring search works because the names are single lowercase letters; "TRUE"
        // matches none of them. Every variable not kept joins the cube to be quantified.
        if (text.find(name) != std::string::npos) data.keep = Set_add_member(data.keep, formula(name));
        else cube = keep(bdd_and(dd, cube, bdd(name)));
      }
      bdd_handle expected = keep(bdd_forsome(dd, bdd(c.text), cube));
      DrevBoolSolverEnc* solver = DrevBoolSolverEnc_create(enc, false);
      Qe_commit_layers(env, DrevEnc_as_base_enc(solver));
      // The formula is asserted once and both searches below run on this solver. Whatever the
      // first one adds must not stay in force, or the second would miss solutions.
      drev_bool_solver_assert(DrevBoolSolverEnc_get_bool_solver(solver), DrevBoolSolverEnc_expr_to_term(solver, f));
      bdd_handle single =
          keep(Qe_Hybrid_project_bdd_backjumping(bdd(c.text), enc, solver, kept_var, always, itself, dagostino, &data));
      BddArray_ptr a = array(c.text);
      bdd_handle partitioned =
          keep(Qe_Hybrid_project_bdd_array_backjumping(a, enc, solver, kept_var, always, itself, dagostino, &data));
      BddArray_destroy(a);
      DrevBoolSolverEnc_destroy(solver);
      Set_release(data.keep);
      EXPECT_EQ(single, expected) << c.text << " keeping " << c.keep << (dagostino ? " with D'Agostino" : "");
      EXPECT_EQ(partitioned, expected) << c.text << " keeping " << c.keep << (dagostino ? " with D'Agostino" : "");
    }
  }
}

}  // namespace

namespace {

/* A kept variable of finite range: kept through its bits when BDDs encode
   its atoms, refused when it sits inside a theory atom (the abstraction
   would quantify it away). Every hybrid search alike. */
TEST_F(BddArrayTest, HybridEngineKeepsRangeVariablesOutsideTheoryAtoms) {
  // Setting 0 works on a single BDD, 1 on a partitioned one, and 2 and 3 add D'Agostino or
  // backjumping to the partitioning.
  for (int setting = 0; setting < 4; ++setting) {
    QeOptions o = Qe_default_options();
    o.hybrid_opts.partitioning = setting > 0;
    o.hybrid_opts.dagostino = setting == 2;
    o.hybrid_opts.backjumping = setting == 3;
    Set_t kept = Set_make_singleton(formula("k"));
    // Here a must be true, so the implication excludes k = 2 and only k = 1 remains once a is
    // quantified.
    EXPECT_EQ(keep(Qe_allsmt(env, kept, formula("a & (k = 1 | k = 2) & (a -> k != 2)"), o)), bdd("k = 1"))
        << setting << err.take();
    EXPECT_FALSE(runs([&] { keep(Qe_allsmt(env, kept, formula("x > k & x < 2"), o)); })) << setting;
    EXPECT_NE(err.take().find("qe.engine \"hybrid\" keeps only variables outside theory atoms, and \"k\""),
              std::string::npos);
    Set_release(kept);
  }
}

}  // namespace
