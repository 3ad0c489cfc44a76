// The BDD encoder: layout of committed layers, cubes and the current/next
// permutations, removal with reuse of freed indices, and the evaluation of
// expressions checked against direct evaluation on every state of a small
// model.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/enc/operators/operators.h"

namespace {

// Gives each test a private decision-diagram manager with a boolean encoder and a BDD encoder on
// top of it. A test declares variables in a symbol layer or compiles a model, commits the layer to
// both encoders, and compares the resulting BDDs by handle, since equal functions share one node
// under a given manager and order. Handles passed through keep collect in held and are released
// together at the end. TearDown then destroys the encoders and checks that no reference is left,
// so a handle obtained without keep has to be freed by the test itself.
class BddEncTest : public FlattenTest {
 protected:
  // The order matters: the operators and both encoders are created once the new manager exists,
  // and dd is fetched after Dd_package_init because a pointer taken earlier would belong to the
  // manager just shut down.
  void SetUp() override {
    FlattenTest::SetUp();
    st = FlattenTest::st();
    // A manager of the test's own in place of the core's (freed first).
    Dd_package_quit(env);
    Dd_package_init(env);
    enc_operators_init();
    dd = DdManager_get(env);
    vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
    bool_enc = BoolEnc_create(st);
    enc = BddEnc_create(st, bool_enc, vh, nullptr);
  }
  // Releases in reverse order of creation. The reference check has to follow the release of held
  // and of both encoders, whose references would otherwise be counted, and has to precede
  // Dd_package_quit, after which dd can no longer be read.
  void TearDown() override {
    for (bdd_handle b : held) bdd_free(dd, b);
    BddEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    EXPECT_EQ(dd->dd->checkZeroRef(), 0u) << "the encoder left handles referenced";
    enc_operators_quit();
    Dd_package_quit(env);
    FlattenTest::TearDown();
  }
  // The boolean encoder goes first because the BDD encoder was created over it, and the bits that
  // stand for a word or an enumeration must exist before they can be given BDD variables.
  void commit(const char* layer) {
    BaseEnc_commit_layer(bool_enc, layer);
    BaseEnc_commit_layer(enc, layer);
  }
  // Mirrors commit in the opposite order: the BDD encoder lets go of the bits before the boolean
  // encoder drops them.
  void remove(const char* layer) {
    BaseEnc_remove_layer(enc, layer);
    BaseEnc_remove_layer(bool_enc, layer);
  }
  node_ptr next(const char* n) { return find(NEXT, name(n), nullptr); }
  node_ptr next_of(node_ptr n) { return find(NEXT, n, nullptr); }
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st, expr(text), nullptr); }
  /* Held until the end of the test. */
  bdd_handle keep(bdd_handle b) {
    // One entry stands for one reference, so the same node may appear several times and is then
    // freed that many times. Callers pass only references they own; a borrowed one would be
    // released once too often.
    held.push_back(b);
    return b;
  }
  bdd_handle bdd(const std::string& text) { return keep(BddEnc_expr_to_bdd(enc, flat(text), nullptr)); }
  // Takes a node built by hand and skips the flattening that bdd does, which lets a test pass
  // nodes that have no text form or that name an undeclared symbol.
  bdd_handle bdd_of(node_ptr e) { return keep(BddEnc_expr_to_bdd(enc, e, nullptr)); }
  bdd_handle conj(bdd_handle a, bdd_handle b) { return keep(bdd_and(dd, a, b)); }
  // An index identifies a variable for as long as it exists, while its level is its current place
  // in the order and may change with reordering. Tests about layout therefore compare levels, not
  // indices.
  int level(node_ptr n) { return dd_level_of_index(dd, BddEnc_get_var_index(enc, n)); }
  // Discards earlier error output first, so the returned text comes from f alone. If f succeeds,
  // the expectation is recorded as failed but the test runs on with whatever was printed.
  std::string fails(const std::function<void()>& f) {
    err.take();
    EXPECT_FALSE(ErrorMgr_protect(errmgr(), f));
    return err.take();
  }

  node_ptr name(const std::string& text) { return var(text); }
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), type, l, r); }
  SymbType_ptr boolean() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType_ptr uword(int w) { return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, number(w)); }
  /* Compiles the model and encodes its layer. */
  void encode(const std::string& model) {
    ASSERT_TRUE(compile(model)) << err.take();
    commit("model");
  }

  SymbTable_ptr st = nullptr;
  DdManager* dd = nullptr;
  VarsHandler* vh = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  std::vector<bdd_handle> held;
};

TEST_F(BddEncTest, OneStateVariableGetsTwoConsecutiveLevelsAndThePermutationsSwapThem) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  commit("model");
  EXPECT_EQ(level(name("x")), 1);
  EXPECT_EQ(level(next("x")), 2);
  // Current and next variables are counted separately, so one boolean gives 2.
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 2);
  bdd_handle x = bdd_of(name("x"));
  bdd_handle nx = bdd_of(next("x"));
  // The cube of a single variable is that variable's own BDD, which is why it can be compared with
  // x directly.
  EXPECT_EQ(keep(BddEnc_get_state_vars_cube(enc)), x);
  EXPECT_EQ(keep(BddEnc_get_next_state_vars_cube(enc)), nx);
  EXPECT_EQ(keep(BddEnc_state_var_to_next_state_var(enc, x)), nx);
  EXPECT_EQ(keep(BddEnc_next_state_var_to_state_var(enc, nx)), x);
  // Works because nodes are shared: building NEXT of x again yields the same pointer that the
  // encoder stored for the index.
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, BddEnc_get_var_index(enc, next("x"))), next("x"));
  EXPECT_EQ(bdd("next(x)"), nx);
  EXPECT_EQ(keep(BddEnc_bdd_with_polarity(enc, x, -1)), keep(bdd_not(dd, x)));
  EXPECT_EQ(keep(BddEnc_bdd_with_polarity(enc, x, 1)), x);
}

TEST_F(BddEncTest, KindsOfVariablesHaveTheirCubesArraysAndPermutations) {
  /* reordering on: the commit suspends it and turns it back on */
  dd->dd->autodynEnable(ddpkg::Reorder::Sift);
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  SymbLayer_declare_state_var(l, name("y"), boolean());
  SymbLayer_declare_frozen_var(l, name("f"), boolean());
  SymbLayer_declare_input_var(l, name("i"), boolean());
  SymbLayer_declare_state_var(l, name("w"), uword(2));
  commit("model");
  ddpkg::Reorder method = ddpkg::Reorder::Same;
  EXPECT_TRUE(dd->dd->reorderingStatus(&method));
  EXPECT_EQ(method, ddpkg::Reorder::Sift);
  for (const char* n : {"x", "y"})
    EXPECT_EQ(dd_level_of_index(dd, BddEnc_get_var_index(enc, next(n))), level(name(n)) + 1) << n;
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 8);  // x, y and two bits, current and next
  EXPECT_EQ(BddEnc_get_input_vars_num(enc), 1);
  EXPECT_EQ(BddEnc_get_frozen_vars_num(enc), 1);
  // Six current variables: x, y, f, i and the two bits of w. Next-state variables are not in this
  // collection, though they are in the count of 8 above.
  EXPECT_EQ(enc->allCurrentVars.size(), 6u);
  bdd_handle x = bdd_of(name("x")), y = bdd_of(name("y")), f = bdd_of(name("f")), i = bdd_of(name("i"));
  bdd_handle w0 = bdd_of(BoolEnc_bit_of_var(bool_enc, name("w"), 0));
  bdd_handle w1 = bdd_of(BoolEnc_bit_of_var(bool_enc, name("w"), 1));
  EXPECT_EQ(keep(BddEnc_get_state_vars_cube(enc)), conj(conj(x, y), conj(w0, w1)));
  EXPECT_EQ(keep(BddEnc_get_input_vars_cube(enc)), i);
  EXPECT_EQ(keep(BddEnc_get_frozen_vars_cube(enc)), f);
  EXPECT_EQ(keep(BddEnc_get_state_frozen_vars_cube(enc)), conj(keep(BddEnc_get_state_vars_cube(enc)), f));
  /* a formula over every kind: next moves only the state variables */
  bdd_handle g = bdd("(x xor y) & (f | i) & w = 0ud2_2");
  bdd_handle gn = keep(BddEnc_state_var_to_next_state_var(enc, g));
  EXPECT_EQ(gn, bdd("(next(x) xor next(y)) & (f | i) & next(w) = 0ud2_2"));
  EXPECT_EQ(keep(BddEnc_next_state_var_to_state_var(enc, gn)), g);
  /* cubes of sets of names by kind */
  Set_t vars = Set_make_empty();
  // The set mixes a state variable, an input and a word on purpose of the next three calls: the
  // kind passed to BddEnc_get_vars_cube picks out the members that count and ignores the others.
  for (const char* n : {"x", "i", "w"}) vars = Set_add_member(vars, name(n));
  EXPECT_EQ(keep(BddEnc_get_vars_cube(enc, vars, BDD_ENC_INPUT)), i);
  EXPECT_EQ(keep(BddEnc_get_vars_cube(enc, vars, BDD_ENC_STATE_CUR)), conj(x, conj(w0, w1)));
  // The value 3 sets both bits of the word, so the equality next(w) = 0ud2_3 is exactly the
  // conjunction of the two next-state bits, that is, their cube.
  EXPECT_EQ(keep(BddEnc_get_vars_cube(enc, vars, BDD_ENC_STATE_NEXT)), bdd("next(x) & next(w) = 0ud2_3"));
  Set_release(vars);
  // Here the set itself holds a NEXT node, so no kind is passed; the current name i and next(y)
  // each contribute the variable they denote.
  Set_t mixed = Set_add_member(Set_make_singleton(name("i")), next("y"));
  EXPECT_EQ(keep(BddEnc_get_vars_cube_with_next(enc, mixed)), conj(i, bdd("next(y)")));
  Set_release(mixed);
  EXPECT_TRUE(bdd_enc_is_var_in_cube(enc, name("w"), enc->stateCubeAdd));
  EXPECT_FALSE(bdd_enc_is_var_in_cube(enc, name("i"), enc->stateCubeAdd));
  EXPECT_TRUE(bdd_enc_is_var_in_cube(enc, name("i"), enc->inputCubeAdd));
  Set_t only_input = Set_make_singleton(name("i"));
  // With no state variable in the set the cube is an empty conjunction, which is true and not a
  // null handle.
  EXPECT_TRUE(bdd_is_true(dd, keep(BddEnc_get_vars_cube(enc, only_input, BDD_ENC_STATE_NEXT))));
  Set_release(only_input);
}

/* A commit makes its variables and cubes without a node to throw away (the
   first leaves no dead node), and the cubes of two commits are the
   conjunctions of their variables' BDDs, conjoined here one by one. */
TEST_F(BddEncTest, CommitsMakeTheCubesOfTheirVariablesAndNoGarbage) {
  std::vector<std::string> states, inputs;
  for (const char* layer : {"first", "second"}) {
    SymbLayer_ptr l = SymbTable_create_layer(st, layer, INSERT_DEFAULT);
    for (int i = 0; i < 150; ++i) {
      states.push_back(std::string(layer) + "_s" + std::to_string(i));
      SymbLayer_declare_state_var(l, name(states.back()), boolean());
      // Inputs are declared among the state variables, after those numbered 0, 3, 6 and so on up
      // to 147. That makes 150 state variables and 50 inputs per layer, so the variables of one
      // cube are not all neighbours in declaration order.
      if (i % 3 != 0) continue;
      inputs.push_back(std::string(layer) + "_i" + std::to_string(i));
      SymbLayer_declare_input_var(l, name(inputs.back()), boolean());
    }
    commit(layer);
    if (std::string(layer) == "first") {
      EXPECT_EQ(dd->dd->deadNodes(), 0u);
    }
  }
  // True is the neutral element of conjunction, so the three products can start from it.
  bdd_handle cur = keep(bdd_true(dd)), nxt = keep(bdd_true(dd)), in = keep(bdd_true(dd));
  for (const std::string& v : states) {
    cur = conj(cur, bdd_of(name(v)));
    nxt = conj(nxt, bdd_of(next(v.c_str())));
  }
  for (const std::string& v : inputs) in = conj(in, bdd_of(name(v)));
  EXPECT_EQ(keep(BddEnc_get_state_vars_cube(enc)), cur);
  EXPECT_EQ(keep(BddEnc_get_next_state_vars_cube(enc)), nxt);
  EXPECT_EQ(keep(BddEnc_get_input_vars_cube(enc)), in);
}

TEST_F(BddEncTest, RemovingALayerFreesIndicesThatTheNextCommitReuses) {
  SymbLayer_ptr base = SymbTable_create_layer(st, "base", INSERT_DEFAULT);
  SymbLayer_declare_state_var(base, name("x"), boolean());
  commit("base");
  SymbLayer_ptr l = SymbTable_create_layer(st, "extra", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("y"), boolean());
  SymbLayer_declare_input_var(l, name("i"), boolean());
  commit("extra");
  // The indices are read before the removal, since afterwards the names y and i no longer have
  // one.
  const int yi = BddEnc_get_var_index(enc, name("y")), ii = BddEnc_get_var_index(enc, name("i"));
  bdd_handle x = bdd_of(name("x"));
  // Puts evaluations that mention y into the cache, so that the loop over the cache after the
  // removal has something it could find.
  bdd("x & y & i");
  remove("extra");
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 2);
  EXPECT_EQ(BddEnc_get_input_vars_num(enc), 0);
  EXPECT_EQ(keep(BddEnc_get_state_vars_cube(enc)), x) << "the state cube lost y only";
  EXPECT_TRUE(bdd_is_true(dd, keep(BddEnc_get_input_vars_cube(enc))));
  EXPECT_EQ(enc->allCurrentVars.size(), 1u);
  for (auto& kv : enc->cache->evaluations)
    EXPECT_EQ(print(kv.first).find('y'), std::string::npos) << "stale evaluation " << print(kv.first);
  // The symbol table gives up the layer after both encoders have, and the name "extra" becomes
  // free for the layer created next.
  SymbTable_remove_layer(st, l);
  SymbLayer_ptr again = SymbTable_create_layer(st, "extra", INSERT_DEFAULT);
  // The input now comes before the state variable, the reverse of the first time, so the new
  // variables need not fall on the indices of their former counterparts.
  SymbLayer_declare_input_var(again, name("j"), boolean());
  SymbLayer_declare_state_var(again, name("z"), boolean());
  commit("extra");
  const int ji = BddEnc_get_var_index(enc, name("j")), zi = BddEnc_get_var_index(enc, name("z"));
  const int zn = BddEnc_get_var_index(enc, next("z"));
  // The freed indices are those of y, its next variable at yi + 1, and i. Comparing sets leaves
  // open which new variable takes which index; the pairing of z with next(z) is checked separately
  // by level.
  EXPECT_EQ((std::set<int>{ji, zi, zn}), (std::set<int>{yi, yi + 1, ii})) << "the freed indices are reused";
  EXPECT_EQ(dd_level_of_index(dd, BddEnc_get_var_index(enc, next("z"))), dd_level_of_index(dd, zi) + 1);
  // The permutations must have been updated for the reused indices: an entry left over from y or i
  // would send z to the wrong variable.
  EXPECT_EQ(keep(BddEnc_state_var_to_next_state_var(enc, bdd("z & x"))), bdd("next(z) & next(x)"));
}

TEST_F(BddEncTest, AConstantOfTwoLayersStaysUntilBothAreRemoved) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", INSERT_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", INSERT_DEFAULT);
  SymbLayer_declare_constant(a, atom("k"));
  SymbLayer_declare_constant(b, atom("k"));
  commit("a");
  commit("b");
  EXPECT_EQ(enc->allCurrentVars.size(), 0u) << "constants make no variable";
  remove("a");
  // The constant is still declared by layer b, so removing a must leave its ADD in place. The call
  // hands out a reference, which is freed below to satisfy the check in TearDown.
  add_handle k = BddEnc_get_constant_add(enc, atom("k"));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(add_get_leaf(dd, k), atom("k"));
  add_free(dd, k);
  remove("b");
  EXPECT_EQ(BddEnc_get_constant_add(enc, atom("k")), nullptr);
}

/* Values of the model of the evaluation tests. */
struct State {
  bool x;
  int e;  // 0 a, 1 b, 2 c
  int n;  // 0..3
  unsigned w;  // unsigned word[3]
  int s;  // signed word[3], -4..3
};

// Wraps an integer into the range of a signed three-bit word. Adding 8 makes a negative remainder
// positive, and the 4 added and later subtracted shifts the range to -4..3. For example 9 becomes
// 1, and 4 becomes 4 + 8 + 4 = 16, then 0, then -4.
int wrap_s3(int v) { return ((v % 8) + 8 + 4) % 8 - 4; }

// Builds one BDD point for each of the 2 * 3 * 4 * 8 * 8 = 1536 states, proves that the points
// partition the mask, and then compares every expression with a C++ predicate, first by counting
// and then state by state.
TEST_F(BddEncTest, EveryExpressionAgreesWithDirectEvaluationOnEveryState) {
  encode("MODULE main\nVAR x : boolean; e : {a, b, c}; n : 0..3;\n"
         "  w : unsigned word[3]; s : signed word[3];\n"
         "DEFINE d := x & n > 1; dd := d | e = c;\n");
  const char* const letter[] = {"a", "b", "c"};
  std::vector<State> states;
  std::vector<bdd_handle> points;
  /* a value of an enumeration may stand for several bit patterns; the
     mask keeps one of them */
  bdd_handle mask = keep(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  for (int x = 0; x < 2; ++x)
    for (int e = 0; e < 3; ++e)
      for (int n = 0; n < 4; ++n)
        for (unsigned w = 0; w < 8; ++w)
          for (int s = -4; s < 4; ++s) {
            /* the point of a state: the enumerations through equalities,
               the words through their bits directly */
            bdd_handle p = bdd(std::string(x ? "x" : "!x") + " & e = " + letter[e] + " & n = " + std::to_string(n));
            for (int k = 0; k < 3; ++k) {
              bdd_handle wb = bdd_of(BoolEnc_bit_of_var(bool_enc, name("w"), k));
              bdd_handle sb = bdd_of(BoolEnc_bit_of_var(bool_enc, name("s"), k));
              p = conj(p, (w >> k) & 1 ? wb : keep(bdd_not(dd, wb)));
              // The cast gives the two's complement pattern, whose low three bits are the word: -1
              // yields 111 and -4 yields 100.
              p = conj(p, (static_cast<unsigned>(s) >> k) & 1 ? sb : keep(bdd_not(dd, sb)));
            }
            // Without the mask, a value of e that has two bit patterns would make a point twice as
            // large as the others, and the uniform count per state used further down would not
            // hold.
            p = conj(p, mask);
            ASSERT_FALSE(bdd_is_false(dd, p));
            states.push_back({x != 0, e, n, w, s});
            points.push_back(p);
          }
  /* the points are disjoint and cover exactly the patterns the mask allows */
  bdd_handle all = keep(bdd_false(dd));
  for (bdd_handle p : points) {
    // Testing each point against the union of the earlier ones establishes that they are pairwise
    // disjoint.
    ASSERT_TRUE(bdd_is_false(dd, keep(bdd_and(dd, all, p))));
    all = keep(bdd_or(dd, all, p));
  }
  const int nv = dd_get_var_count(dd);
  EXPECT_EQ(all, mask) << bdd_count_minterm(dd, all, nv) << " " << bdd_count_minterm(dd, mask, nv);

  struct Case {
    const char* text;
    std::function<bool(const State&)> value;
  };
  // The predicates spell out word wrap-around where it matters. For w + 3 = 1 the state w = 6
  // holds, as 9 & 7 is 1. For w - 5 >= w, w = 2 gives 5 and holds, while w = 6 gives 1 and does
  // not. For s * s >= 1, s = 3 gives 9, which wraps to 1 and holds, but s = 2 gives 4, which wraps
  // to -4. Only 0 and -4 are their own negation. A case added here has to follow the same widths.
  const std::vector<Case> cases = {
      {"x & e = b", [](const State& v) { return v.x && v.e == 1; }},
      {"x -> n < 2", [](const State& v) { return !v.x || v.n < 2; }},
      {"x xor n >= 2", [](const State& v) { return v.x != (v.n >= 2); }},
      {"!(x <-> e = c)", [](const State& v) { return v.x != (v.e == 2); }},
      {"e in {a, c}", [](const State& v) { return v.e != 1; }},
      {"e != a & n <= 1", [](const State& v) { return v.e != 0 && v.n <= 1; }},
      {"case e = a : n = 1; e = b : x; TRUE : n > 2; esac",
       [](const State& v) { return v.e == 0 ? v.n == 1 : v.e == 1 ? v.x : v.n > 2; }},
      {"(x ? n : 3 - n) = 1", [](const State& v) { return (v.x ? v.n : 3 - v.n) == 1; }},
      {"n + 1 = 3", [](const State& v) { return v.n + 1 == 3; }},
      {"n * 2 > n + 1", [](const State& v) { return v.n * 2 > v.n + 1; }},
      {"n mod 2 = 1", [](const State& v) { return v.n % 2 == 1; }},
      {"-n < -1", [](const State& v) { return -v.n < -1; }},
      {"w + 0ud3_3 = 0ud3_1", [](const State& v) { return ((v.w + 3) & 7) == 1; }},
      {"w < 0ud3_4", [](const State& v) { return v.w < 4; }},
      {"w - 0ud3_5 >= w", [](const State& v) { return ((v.w - 5) & 7) >= v.w; }},
      {"(w & 0ud3_5) = 0ud3_1", [](const State& v) { return (v.w & 5) == 1; }},
      {"w[1:0] = 0ud2_2", [](const State& v) { return (v.w & 3) == 2; }},
      {"(w >> 0ud3_1) = 0ud3_2", [](const State& v) { return (v.w >> 1) == 2; }},
      {"(w :: 0ud1_1) = 0ud4_11", [](const State& v) { return ((v.w << 1) | 1) == 11; }},
      {"s < 0sd3_0", [](const State& v) { return v.s < 0; }},
      {"s * s >= 0sd3_1", [](const State& v) { return wrap_s3(v.s * v.s) >= 1; }},
      {"-s = s", [](const State& v) { return wrap_s3(-v.s) == v.s; }},
      {"(s >> 0ud3_1) = -0sd3_1", [](const State& v) { return (v.s >> 1) == -1; }},
      {"dd -> d", [](const State& v) { return !(v.e == 2 || (v.x && v.n > 1)) || (v.x && v.n > 1); }},
      {"extend(s, 1) < 0sd4_2", [](const State& v) { return v.s < 2; }},
  };
  /* every state has the same number of minterms: the variables outside the
     current state are free */
  const double per_state = bdd_count_minterm(dd, mask, nv) / static_cast<double>(states.size());
  for (const Case& c : cases) {
    bdd_handle f = bdd(c.text);
    double holds = 0;
    for (const State& v : states) holds += c.value(v) ? 1 : 0;
    // The count alone would miss an expression that is wrong on as many states in one direction as
    // in the other; the loop that follows finds such a case and names the state.
    EXPECT_EQ(bdd_count_minterm(dd, keep(bdd_and(dd, f, mask)), nv), holds * per_state) << c.text;
    for (size_t k = 0; k < states.size(); ++k) {
      // A point may lie inside f, outside it, or partly in both. In the last case the intersection
      // is not empty yet the inclusion fails, so the two flags differ and f depends on something
      // beyond the state.
      const bool inside = !bdd_is_false(dd, keep(bdd_and(dd, f, points[k])));
      const bool whole = bdd_is_included(dd, points[k], f);
      ASSERT_EQ(inside, whole) << c.text << " is not constant on a state";
      const State& v = states[k];
      ASSERT_EQ(whole, c.value(v)) << c.text << " at x=" << v.x << " e=" << v.e << " n=" << v.n
                                   << " w=" << v.w << " s=" << v.s;
    }
  }
}

TEST_F(BddEncTest, UserErrorsOfEvaluation) {
  encode("MODULE main\nVAR e : {a, b}; x : boolean; f : {c, d};\nDEFINE k := x;\n");
  EXPECT_NE(fails([&] { BddEnc_eval(enc, find(EQDEF, name("k"), find(TRUE, nullptr, nullptr)), nullptr); })
                .find("multiple declaration of identifier: k"),
            std::string::npos);
  EXPECT_NE(fails([&] { BddEnc_eval(enc, flat("3..1"), nullptr); }).find("empty range: 3..1"), std::string::npos);
  AddArray_ptr r = BddEnc_eval(enc, flat("1..3"), nullptr);
  std::vector<int> values;
  // The leaf for a range is a list of values. An element is itself a pair with the number in its
  // car, hence the two car calls.
  for (node_ptr v = add_get_leaf(dd, AddArray_get_add(r)); v != nullptr && node_get_type(v) == CONS; v = cdr(v))
    values.push_back(NODE_TO_INT(car(car(v))));
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
  AddArray_destroy(dd, r);
  // The constant c is declared through the variable f but is not among the values of e, so the
  // complaint is about the value and not about an unknown name.
  EXPECT_NE(fails([&] { BddEnc_eval(enc, find(EQDEF, name("e"), atom("c")), nullptr); })
                .find("cannot assign value"),
            std::string::npos);
  // TRUE is a constant but not a number, which is a different error from the one for x below,
  // where the expression is not constant at all.
  EXPECT_NE(fails([&] { BddEnc_eval_num(enc, find(TRUE, nullptr, nullptr), nullptr); })
                .find("BddEnc_eval_num: numeric constant required"),
            std::string::npos);
  // Two messages are expected from one failure: the inner one from the evaluation of x, and the
  // outer one that BddEnc_eval_num adds.
  const std::string m = fails([&] { BddEnc_eval_num(enc, name("x"), nullptr); });
  EXPECT_NE(m.find("constant required"), std::string::npos);
  EXPECT_NE(m.find("BddEnc_eval_num: an error occurred during evaluation."), std::string::npos);
  EXPECT_FALSE(enc->constantRequired) << "the flag is restored after an error";
  // A successful call after the failures shows that the encoder can still be used once an error
  // has left it.
  EXPECT_EQ(BddEnc_eval_num(enc, flat("2 + 3"), nullptr), 5);
  /* a failure leaf (here a division by zero) is reported, not encoded */
  EXPECT_NE(fails([&] { BddEnc_expr_to_bdd(enc, flat("x & (1 / 0 = 1)"), nullptr); }), "");
  /* assignments: e := a holds exactly where e is a */
  EXPECT_EQ(bdd_of(find(EQDEF, name("e"), atom("a"))), bdd("e = a"));
}

TEST_F(BddEncTest, ShortCircuitsSkipTheOperandThatIsNotNeeded) {
  encode("MODULE main\nVAR x : boolean; n : 0..3;\n");
  /* an undeclared name where the evaluation must not look */
  node_ptr nope = name("nope");
  node_ptr f = find(FALSE, nullptr, nullptr), t = find(TRUE, nullptr, nullptr);
  EXPECT_TRUE(bdd_is_false(dd, bdd_of(find(AND, f, nope))));
  EXPECT_TRUE(bdd_is_true(dd, bdd_of(find(OR, t, nope))));
  // The condition of the first branch is TRUE, so its value x is the result and the rest of the
  // CASE, here the undeclared name, is left alone.
  node_ptr c = find(CASE, find(COLON, t, name("x")), nope);
  EXPECT_EQ(bdd_of(c), bdd_of(name("x")));
  // The counterpart: a true left operand does not decide an AND, so the right one is evaluated and
  // the error mentions it.
  EXPECT_NE(fails([&] { BddEnc_expr_to_bdd(enc, find(AND, t, nope), nullptr); }).find("nope"), std::string::npos);
  // The values of n + 1 run from 1 to 4, so there is no truth value to turn into a BDD. The same
  // expression is accepted by BddEnc_expr_to_add, which keeps integer leaves.
  EXPECT_NE(fails([&] { BddEnc_expr_to_bdd(enc, flat("n + 1"), nullptr); })
                .find("BddEnc_expr_to_bdd: cannot convert non-propositional expression"),
            std::string::npos);
  add_handle a = BddEnc_expr_to_add(enc, flat("n + 1"), nullptr);
  EXPECT_EQ(add_size(dd, a) > 1, true) << "an integer-valued ADD over the bits of n";
  add_free(dd, a);
}

TEST_F(BddEncTest, AVariableWhoseEncodingMentionsItselfIsRecursivelyDefined) {
  encode("MODULE main\nVAR e : {a, b, c};\n");
  /* the evaluation of e's encoding finds e still being evaluated */
  BddEncCache_set_evaluation(enc->cache, name("e"), BDD_ENC_EVALUATING);
  EXPECT_NE(fails([&] { BddEnc_eval(enc, name("e"), nullptr); }).find("recursively defined"), std::string::npos);
  // The marker was set by hand, so no evaluation is running that would clear it; while it stays, e
  // would keep being reported as recursive.
  BddEncCache_remove_evaluation(enc->cache, name("e"));
  bdd_of(find(EQUAL, name("e"), atom("b")));
}

TEST_F(BddEncTest, CleaningTheEvaluationsAboutSymbolsDropsExactlyThoseThatDependOnThem) {
  encode("MODULE main\nVAR x : boolean; y : boolean; z : boolean;\nDEFINE dy := y & x; dz := z;\n");
  /* many entries, so that dropping some while walking the table would
     skip or revisit entries */
  std::vector<node_ptr> about_y, others;
  // An even number of negations keeps the meaning at y & x or y & z while the texts differ: k = 0
  // gives (y) & x and k = 1 gives (!!y) & z.
  for (int k = 0; k < 40; ++k)
    about_y.push_back(flat("(" + std::string(2 * k, '!') + "y) & " + (k % 2 ? "z" : "x")));
  about_y.push_back(flat("dy | z"));  // through a DEFINE
  for (node_ptr e : about_y) bdd_of(e);
  for (const char* t : {"x & z", "x -> z", "!x", "dz"}) {
    others.push_back(flat(t));
    bdd_of(others.back());
  }
  auto stored = [&](node_ptr e) {
    // Evaluations are looked up under the expression wrapped in a CONTEXT node with an empty
    // context, so the bare expression would not be the right key. A hit returns an array that the
    // caller must destroy.
    AddArray_ptr a = BddEncCache_get_evaluation(enc->cache, find(CONTEXT, nullptr, e));
    if (a == nullptr) return false;
    AddArray_destroy(dd, a);
    return true;
  };
  // Establishes that the entries are present first; otherwise their absence after the cleaning
  // would prove nothing.
  for (node_ptr e : about_y) ASSERT_TRUE(stored(e)) << print(e);
  NodeList_ptr ys = NodeList_create();
  NodeList_append(ys, name("y"));
  BddEncCache_clean_evaluation_about(enc->cache, ys);
  NodeList_destroy(ys);
  for (node_ptr e : about_y) EXPECT_FALSE(stored(e)) << print(e) << " was kept";
  for (node_ptr e : others) EXPECT_TRUE(stored(e)) << print(e) << " was dropped";
  // Nobody asked for dy by name: its entry comes from evaluating dy | z, and it depends on y only
  // through the body of the DEFINE.
  EXPECT_FALSE(stored(name("dy"))) << "the DEFINE over y itself";

  BddEncCache_clean_evaluation(enc->cache);
  EXPECT_TRUE(enc->cache->evaluations.empty());
  /* with caching off nothing is remembered, and the results stay right */
  OptsHandler_set_bool_option_value(opts, "enable_sexp2bdd_caching", false);
  bdd_handle f = bdd_of(others[0]);
  EXPECT_FALSE(stored(others[0]));
  EXPECT_EQ(f, conj(bdd_of(name("x")), bdd_of(name("z"))));
}

// ------------------------------------------------------------ blocks and gaps

TEST_F(BddEncTest, GapListKeepsRunsSortedAndExtendsOnlyNeighbours) {
  enc->gaps.clear();
  // Prints a gap as its first index and its length, so (5,2) covers 5 and 6.
  auto gaps = [&] {
    std::string r;
    for (auto [f, k] : enc->gaps) r += "(" + std::to_string(f) + "," + std::to_string(k) + ")";
    return r;
  };
  // 5 starts a run, 6 extends it, and 3 is not adjacent to it, so it becomes a run of its own
  // placed in front.
  for (int a : {5, 6, 3}) bdd_enc_add_gap(enc, a);
  EXPECT_EQ(gaps(), "(3,1)(5,2)");
  bdd_enc_add_gap(enc, 4);  // right after (3,1): extends it, no merge with (5,2)
  EXPECT_EQ(gaps(), "(3,2)(5,2)");
  bdd_enc_add_gap(enc, 2);  // right before the first gap: extends it
  EXPECT_EQ(gaps(), "(2,3)(5,2)");
  for (int a : {10, 8}) bdd_enc_add_gap(enc, a);
  EXPECT_EQ(gaps(), "(2,3)(5,2)(8,1)(10,1)");
  bdd_enc_add_gap(enc, 12);  // after every gap, not adjacent: appended
  bdd_enc_add_gap(enc, 13);  // adjacent to the last: extends it
  EXPECT_EQ(gaps(), "(2,3)(5,2)(8,1)(10,1)(12,2)");
  // 7 touches both neighbours, and the run before it takes it. (5,3) now ends right where (8,1)
  // begins, and the two still stay separate.
  bdd_enc_add_gap(enc, 7);  // before (8,1), after (5,2)'s end: extends (5,2)
  EXPECT_EQ(gaps(), "(2,3)(5,3)(8,1)(10,1)(12,2)");
  enc->gaps.clear();
}

TEST_F(BddEncTest, ReusedGapsAreTheShortestRunThatFits) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "many", INSERT_DEFAULT);
  for (int k = 1; k <= 12; ++k) SymbLayer_declare_input_var(l, name("i" + std::to_string(k)), boolean());
  commit("many");
  std::vector<int> idx;  // index at levels 1..12
  for (int k = 1; k <= 12; ++k) idx.push_back(BddEnc_get_var_index(enc, name("i" + std::to_string(k))));
  // The rest of the test relies on this: idx[k] sits at level k + 1, so the expected levels can be
  // written as plain numbers.
  for (int k = 0; k < 12; ++k) ASSERT_EQ(dd_level_of_index(dd, idx[k]), k + 1);
  remove("many");
  SymbTable_remove_layer(st, l);
  SymbLayer_ptr owner = SymbTable_create_layer(st, "owner", INSERT_DEFAULT);
  // gaps at levels 1..3 and 10..11
  enc->gaps = {{idx[0], 3}, {idx[9], 2}};
  // A gap is stored by index but the result is a level. Runs of 3 and 2 both have room for 2; the
  // shorter starts at idx[9], which is level 10, and is used up entirely.
  EXPECT_EQ(bdd_enc_remove_gap(enc, owner, 2, 1), 10) << "the shorter run that fits";
  ASSERT_EQ(enc->gaps.size(), 1u);
  EXPECT_EQ(enc->gaps[0], std::make_pair(idx[0], 3)) << "the other gap is untouched";
  // n equal to the chunk: the first run that fits
  enc->gaps = {{idx[0], 3}, {idx[9], 1}};
  // The run of length 1 would fit exactly, yet the earlier run of length 3 is taken, because this
  // case stops at the first fit.
  EXPECT_EQ(bdd_enc_remove_gap(enc, owner, 1, 1), 1);
  // every run shorter than n: fresh levels below the levels in use
  enc->gaps = {{idx[0], 2}, {idx[9], 1}};
  const int used = enc->levelsUsed;
  // The runs of 2 and 1 are not combined to make 4. The result is the first new level, and
  // levelsUsed grows by the full 4 requested.
  EXPECT_EQ(bdd_enc_remove_gap(enc, owner, 4, 2), used + 1);
  EXPECT_EQ(enc->levelsUsed, used + 4);
  enc->gaps.clear();
}

// The bits of a scalar variable (each current variable with its next) form
// one block: dynamic reordering moves them together, whatever it does to
// the order of the blocks, and the functions built before stay the same.
TEST_F(BddEncTest, BlocksSurviveDynamicReordering) {
  encode("MODULE main\nVAR x : unsigned word[4]; y : unsigned word[4]; s : {a, b, c, d, e};\n"
         "  p : boolean; q : boolean;\nIVAR i : unsigned word[3];\n");
  // a function that would rather interleave x and y bit by bit
  bdd_handle eq = bdd("x = y & (next(x) = y | p) & (s = c -> q) & (i = 0ud3_5 | next(y) = x)");
  const double before = bdd_count_minterm(dd, eq, dd_get_var_count(dd));
  // Lists the levels of a variable's bits in bit order, with the next-state level after its
  // current one when state is set. A four-bit state word thus gives eight numbers.
  auto groups_of = [&](const char* var, bool state) {
    std::vector<int> levels;
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name(var));
    ListIter_ptr it;
    NODE_LIST_FOREACH(bits, it) {
      node_ptr b = NodeList_elem_at(bits, it);
      levels.push_back(level(b));
      if (state) levels.push_back(level(next_of(b)));
    }
    NodeList_destroy(bits);
    return levels;
  };
  // Requires each level to be exactly one more than the previous, so it checks the order inside
  // the block as well as its being unbroken: 3 4 5 6 passes, 3 5 4 6 does not.
  auto contiguous = [](std::vector<int> v) {
    for (size_t k = 1; k < v.size(); ++k)
      if (v[k] != v[k - 1] + 1) return false;
    return true;
  };
  const auto x0 = groups_of("x", true), y0 = groups_of("y", true), i0 = groups_of("i", false);
  ASSERT_TRUE(contiguous(x0) && contiguous(y0) && contiguous(i0));
  const int count = dd_get_reordering_count(dd);
  for (int method : {static_cast<int>(ddpkg::Reorder::Sift), static_cast<int>(ddpkg::Reorder::Window3),
                     static_cast<int>(ddpkg::Reorder::Random)}) {
    dd_reorder(dd, method, 0);
    for (const char* v : {"x", "y", "s"}) {
      const auto g = groups_of(v, true);
      EXPECT_TRUE(contiguous(g)) << v << " after method " << method;
    }
    EXPECT_TRUE(contiguous(groups_of("i", false)));
    EXPECT_EQ(level(next("p")), level(name("p")) + 1);
    // The number of satisfying assignments does not depend on the variable order, so a change here
    // would mean that reordering altered the function.
    EXPECT_EQ(bdd_count_minterm(dd, eq, dd_get_var_count(dd)), before);
    EXPECT_EQ(eq, bdd("x = y & (next(x) = y | p) & (s = c -> q) & (i = 0ud3_5 | next(y) = x)"));
  }
  // Shows that reorderings really took place; without them the checks in the loop would hold
  // trivially.
  EXPECT_GT(dd_get_reordering_count(dd), count);
  // removing the layer gives the blocks back to the handler
  remove("model");
  EXPECT_TRUE(enc->blocksByLayer.empty());
  EXPECT_TRUE(vh->groups.empty());
}

// A forced order may interleave two blocks: the order is imposed exactly,
// and the blocks are made again over what stayed together.
TEST_F(BddEncTest, AForcedOrderSplitsBlocksAndKeepsTheRest) {
  encode("MODULE main\nVAR x : unsigned word[2]; y : unsigned word[2]; p : boolean;\n");
  NodeList_ptr order = NodeList_create();
  NodeList_ptr xb = BoolEnc_get_var_bits(bool_enc, name("x"));
  NodeList_ptr yb = BoolEnc_get_var_bits(bool_enc, name("y"));
  // The list interleaves the words as x, y, x, p, y, one bit at a time, and names current
  // variables only; the encoder places the next-state variables itself.
  NodeList_append(order, NodeList_elem_at(xb, NodeList_first_iter(xb)));
  NodeList_append(order, NodeList_elem_at(yb, NodeList_first_iter(yb)));
  NodeList_append(order, NodeList_elem_at(xb, NodeListIter_next(NodeList_first_iter(xb))));
  NodeList_append(order, name("p"));
  NodeList_append(order, NodeList_elem_at(yb, NodeListIter_next(NodeList_first_iter(yb))));
  BddEnc_force_order(enc, order);
  int expected = 1;
  ListIter_ptr it;
  NODE_LIST_FOREACH(order, it) {
    // The listed variables land on the odd levels 1, 3, 5, 7 and 9, with their next-state
    // variables on the even levels between and after them.
    EXPECT_EQ(level(NodeList_elem_at(order, it)), expected) << print(NodeList_elem_at(order, it));
    EXPECT_EQ(level(next_of(NodeList_elem_at(order, it))), expected + 1);
    expected += 2;
  }
  // every state variable still moves with its next-state variable
  dd_reorder(dd, static_cast<int>(ddpkg::Reorder::Sift), 0);
  // Sifting may move the pairs, so the absolute levels no longer count here, just the distance of
  // one inside a pair.
  NODE_LIST_FOREACH(order, it)
    EXPECT_EQ(level(next_of(NodeList_elem_at(order, it))), level(NodeList_elem_at(order, it)) + 1);
  NodeList_destroy(order);
  NodeList_destroy(xb);
  NodeList_destroy(yb);
}

}  // namespace
