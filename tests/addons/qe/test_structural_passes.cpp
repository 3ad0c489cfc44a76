// The structural engine's passes on small formulas: each rewritten formula
// has the shape the pass promises and z3 proves it equivalent to its input.
#include "addons/qe/structural/structuralInt.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "qe_test_util.h"

namespace {

class StructuralPassTest : public QeTest {
 protected:
  void SetUp() override {
    QeTest::SetUp();
    declare("VAR x : real; y : real; z : real; w : real; a : boolean; b : boolean; c : boolean;");
    BddEnc* bdd_enc = encode_problem_layer();
    StructuralOptions o = Structural_default_options();
    o.inlining = true;
    o.analyze_conjuncts = true;
    engine = new StructuralAbstraction(bdd_enc, {QE_LAYER_NAME}, true, o);
  }
  void TearDown() override {
    delete engine;
    Enc_quit_encodings(env);
    QeTest::TearDown();
  }
  int count_exists(node_ptr n) {
    if (n == nullptr || qe_is_leaf_node(n)) return 0;
    return (node_get_type(n) == QE_EXISTS ? 1 : 0) + count_exists(car(n)) + count_exists(cdr(n));
  }
  StructuralAbstraction* engine = nullptr;
};

TEST_F(StructuralPassTest, SimplifySubstitutesDefinitionsAndUnits) {
  const struct {
    const char* text;
    int exists_left;
    const char* absent;  // a text the result no longer holds
  } cases[] = {
      {"exists x : (x = y + 1 & x > z)", 0, "x"},             // x defined: gone with its existential
      {"exists x : (z = 3 & x > z & x < w)", 1, "x > z"},      // the free z = 3 goes outside, 3 inside
      {"exists x : (x > 0 & (x > 0 | b) & x < y)", 1, "b"},    // the unit makes the disjunction TRUE
      {"exists x : (a & (a -> x > y) & x < z)", 1, "a ->"},    // a Boolean unit
      {"exists x : (x < y | x > z)", 1, nullptr},
  };
  for (const auto& c : cases) {
    node_ptr f = formula(c.text);
    node_ptr s = engine->simplify(engine->nnf(f));
    EXPECT_EQ(count_exists(s), c.exists_left) << c.text << " => " << print(s);
    if (c.absent != nullptr) {
      EXPECT_EQ(print(s).find(c.absent), std::string::npos) << c.text << " => " << print(s);
    }
    expect_equivalent(s, f, c.text);
  }
}

TEST_F(StructuralPassTest, ReduceNarrowsTheScopeOfExistentials) {
  const struct {
    const char* text;
    int exists_left;
  } cases[] = {
      {"exists x : (x > y | c)", 1},                                 // c | exists x : x > y
      {"exists x, z : (x > y & z < w & c & x < w)", 2},              // c & exists x : ... & exists z : ...
      {"exists x, z : (x > y & z < x & z > w)", 1},                  // one cluster
      {"exists x : (x > y | x < w)", 1},
      {"!(exists x : (x > y & x < w)) | exists z : (z > y)", 2},
  };
  for (const auto& c : cases) {
    node_ptr f = formula(c.text);
    node_ptr r = engine->reduce(f);
    EXPECT_EQ(count_exists(r), c.exists_left) << c.text << " => " << print(r);
    expect_equivalent(r, f, c.text);
  }
  node_ptr r = engine->reduce(formula("exists x : (x > y | c)"));
  ASSERT_EQ(node_get_type(r), OR) << print(r);
  EXPECT_EQ(print(car(r)), "c");
}

TEST_F(StructuralPassTest, InliningKeepsOnlyTheDefinitionsOfFreeVariables) {
  for (const char* text : {"exists x : (x = y + 1 & y = z + w & x > w)", "exists x : (x = 2 * w & (x > y | a) & b)",
                           "exists x, z : (z = x + 1 & x = w & z < y) | (exists x : (a & x = y & x > 0))"}) {
    node_ptr f = formula(text);
    node_ptr g = engine->inline_definitions(engine->nnf(f));
    expect_equivalent(g, f, text);
  }
}

TEST_F(StructuralPassTest, NegationNormalForm) {
  EXPECT_EQ(print(engine->nnf(formula("!(a -> b)"))), "(a & !b)");
  node_ptr n = engine->nnf(formula("!(exists x : (x > y))"));
  ASSERT_EQ(node_get_type(n), NOT);
  EXPECT_EQ(node_get_type(car(n)), QE_EXISTS);
  for (const char* text : {"!(a <-> (b xor c))", "case a : b; c : !b; TRUE : a; esac", "!(a xnor !(b | c & a))"}) {
    node_ptr f = formula(text);
    node_ptr g = engine->nnf(f);
    expect_equivalent(g, f, text);
    // negations only on atoms
    std::function<void(node_ptr)> only_atoms = [&](node_ptr e) {
      if (e == nullptr || qe_is_leaf_node(e)) return;
      if (node_get_type(e) == NOT) {
        EXPECT_TRUE(qe_is_leaf_node(car(e))) << text << " => " << print(g);
        return;
      }
      EXPECT_TRUE(node_get_type(e) == AND || node_get_type(e) == OR) << text << " => " << print(g);
      only_atoms(car(e));
      only_atoms(cdr(e));
    };
    only_atoms(g);
  }
}

}  // namespace
