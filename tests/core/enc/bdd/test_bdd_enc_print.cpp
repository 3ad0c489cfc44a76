// Looking at BDDs as the model's values: picking and enumerating states,
// counting them against enumeration, assignments of words, expressions and
// readable formulas of BDDs that evaluate back to the same BDD, printing
// with changes only, graph dumps and prime implicants.
#include <cmath>
#include <set>

#include "core/utils/OStream.h"
#include "core/wff/ExprMgr.h"
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"

namespace {

// The domains are picked so that codes and values differ: x has 6 values in 3 bits and s has 3
// values in 2 bits. Sets have to be cut down with the mask of legal states before they are counted
// or picked from, as some codes stand for no value of their own.
const char* kModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR x : 0..5; b : boolean; c : boolean; s : {red, green, blue}; w : unsigned word[3];\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 6;\n";

// Tests may pass list(...) straight into a call. The fixture remembers each list it builds and
// destroys it in TearDown, so a test must not destroy such a list itself.
class BddEncPrintTest : public BddFsmTest {
 protected:
  OStream* stream() { return StreamMgr_get_output_ostream(streams); }
  NodeList_ptr list(std::initializer_list<const char*> names) {
    NodeList_ptr l = NodeList_create();
    for (const char* n : names) NodeList_append(l, var(n));
    lists.push_back(l);
    return l;
  }
  void TearDown() override {
    // The lists go while the base fixture is still up; its own TearDown runs last.
    for (NodeList_ptr l : lists) NodeList_destroy(l);
    BddFsmTest::TearDown();
  }
  std::vector<NodeList_ptr> lists;
};

TEST_F(BddEncPrintTest, PickEnumerateAndCount) {
  ASSERT_TRUE(build(kModel));
  // x: 6 of 8 codes, s: 3 of 4 codes; b, c, w free: 6*2*2*3*8 legal states
  BddRef legal = ref(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, legal.get()), 6.0 * 2 * 2 * 3 * 8);
  // The only input is the Boolean i, so the constant true has 2 input assignments.
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, ref(bdd_true(dd)).get()), 2.0);
  // Minterms are counted over codes, not legal values, and include the input bit: 3 + 1 + 1 + 2 +
  // 3 + 1 = 11 bits, so 2048. Next-state variables do not add to it.
  EXPECT_EQ(BddEnc_count_minterms_of_bdd(enc, ref(bdd_true(dd)).get()), std::pow(2.0, 3 + 1 + 1 + 2 + 3 + 1));
  // With the mask the sets have 48, 320, 36 and 0 states. For the second, 10 of the 18 pairs of x
  // and s qualify (2 * 3 with x < 2, then 4 more with s = blue), each with 2 * 2 * 8 = 32 choices
  // of b, c and w. The last formula is out of the range of x and covers the empty set.
  for (const char* text : {"x = 3 & b", "x < 2 | s = blue", "w = 0ud3_5 & !c", "x > 7"}) {
    BddRef set = bdd(text) & legal;
    const double n = BddEnc_count_states_of_bdd(enc, set.get());
    // The array must have room for exactly the number of states passed along with it, so the count
    // has to come first. For the empty set both are zero.
    std::vector<bdd_handle> all(static_cast<size_t>(n));
    ASSERT_EQ(BddEnc_pick_all_terms_states(enc, set.get(), all.data(), static_cast<int>(n)), 0) << text;
    // the count agrees with the models of the formula over x, b, c, s, w
    double models = 0;
    for (int x = 0; x < 6; ++x)
      for (const char* sv : {"red", "green", "blue"})
        for (int w = 0; w < 8; ++w)
          for (const char* bc : {"b & c", "b & !c", "!b & c", "!b & !c"}) {
            // A point fixes every state variable, and set is already masked, so the intersection
            // is either one legal state or false. Adding one for each hit therefore counts states
            // without using the encoder's own counting.
            const std::string point = "x = " + std::to_string(x) + " & s = " + sv + " & w = 0ud3_" +
                                      std::to_string(w) + " & " + bc;
            if (!(bdd(point) & set).is_false()) ++models;
          }
    EXPECT_EQ(n, models) << text;
    std::set<bdd_handle> distinct;
    for (bdd_handle m : all) {
      BddRef r = ref(m);
      EXPECT_EQ(BddEnc_count_states_of_bdd(enc, m), 1.0) << text;
      EXPECT_TRUE(r.leq(set)) << text;
      // Comparing handles is enough to find duplicates, because equal functions share one node in
      // a BDD package.
      distinct.insert(m);
    }
    EXPECT_EQ(distinct.size(), all.size()) << "minterms of " << text << " are distinct";
    BddRef one = ref(BddEnc_pick_one_state(enc, set.get()));
    BddRef rnd = ref(BddEnc_pick_one_state_rand(enc, set.get()));
    // Picking from the empty set gives the false BDD instead of raising an error.
    if (n == 0) {
      EXPECT_TRUE(one.is_false());
    } else {
      EXPECT_TRUE(one.leq(set) && rnd.leq(set)) << text;
      EXPECT_EQ(BddEnc_count_states_of_bdd(enc, one.get()), 1.0);
    }
  }
}

TEST_F(BddEncPrintTest, AssignmentsOfWordsAndRequiredSymbols) {
  ASSERT_TRUE(build(kModel));
  // The assignments come back in the order of the symbol list, w before b, and the list has to be
  // given back with BddEnc_free_assignment_list.
  node_ptr l = BddEnc_assign_symbols(enc, bdd("w = 0ud3_5 & b").get(), list({"w", "b", "x"}), false, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(print(car(l)), "w = 0ud3_5");
  EXPECT_EQ(print(car(cdr(l))), "b = TRUE");
  ASSERT_NE(cdr(cdr(l)), nullptr) << "x is included without the only-required flag";
  BddEnc_free_assignment_list(enc, l);
  // The last argument receives the chosen assignment as a BDD. Here w and b are fixed completely
  // by the input, so that BDD is equal to the whole input.
  bdd_handle k = nullptr;
  l = BddEnc_assign_symbols(enc, bdd("w = 0ud3_5 & b").get(), list({"w", "b", "x"}), true, &k);
  BddRef kr = ref(k);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(cdr(cdr(l)), nullptr) << "x is not on the path";
  EXPECT_EQ(kr, bdd("w = 0ud3_5 & b"));
  BddEnc_free_assignment_list(enc, l);
}

TEST_F(BddEncPrintTest, ExpressionsAndFormulasEvaluateBackToTheSameBdd) {
  ASSERT_TRUE(build(kModel));
  EXPECT_EQ(print(BddEnc_bdd_to_expr(enc, bdd("b").get())), "b");
  EXPECT_EQ(print(BddEnc_bdd_to_expr(enc, ref(bdd_true(dd)).get())), "TRUE");
  NodeList_ptr vars = list({"x", "b", "c", "s", "w"});
  EXPECT_EQ(print(BddEnc_bdd_to_wff(enc, bdd("s = green").get(), vars)), "s = green");
  // Results are compared as BDDs, since a set can be written in many ways. The variable list names
  // current variables only, yet the formula over next(x) must survive the round trip too. The last
  // formula is false everywhere, which covers a constant.
  for (const char* text : {"x = 3 & b", "x < 2 | s = blue", "(b xor c) & w = 0ud3_6", "s != red -> x in {1, 4}",
                           "next(x) = 2 & b", "w < 0ud3_3 | (c & s = green)", "x > 7"}) {
    BddRef f = bdd(text);
    BddRef e = bdd_of(BddEnc_bdd_to_expr(enc, f.get()));
    EXPECT_EQ(e, f) << text;
    node_ptr wff = BddEnc_bdd_to_wff(enc, f.get(), vars);
    BddRef back = bdd_of(wff);
    EXPECT_EQ(back, f) << text << " as " << print(wff);
  }
  // The list helper takes names of plain variables, so this list is built by hand and destroyed by
  // the test. A NEXT name in the list is refused even though the BDD does not mention it.
  NodeList_ptr with_next = NodeList_create_with_elem(NodeMgr_find_node(nodes(), NEXT, var("x"), nullptr));
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { BddEnc_bdd_to_wff(enc, bdd("b").get(), with_next); }));
  EXPECT_NE(err.take().find("No NEXT variables allowed here (got next(x))"), std::string::npos);
  NodeList_destroy(with_next);
}

TEST_F(BddEncPrintTest, PrintingStatesChangesOnlyAndLimits) {
  ASSERT_TRUE(build(kModel));
  out.take();
  // Printing of single BDDs is bracketed by begin and end, and the values last printed are
  // remembered in between. The result is the number of assignments written: 2 for the first state,
  // then 1, because b = TRUE has not changed.
  BddEnc_print_bdd_begin(enc, list({"x", "b"}), true);
  EXPECT_EQ(BddEnc_print_bdd(enc, ref(bdd_false(dd)).get(), nullptr, stream(), nullptr), 0);
  EXPECT_EQ(BddEnc_print_bdd(enc, bdd("x = 1 & b").get(), nullptr, stream(), nullptr), 2);
  EXPECT_EQ(BddEnc_print_bdd(enc, bdd("x = 2 & b").get(), nullptr, stream(), nullptr), 1);
  BddEnc_print_bdd_end(enc);
  EXPECT_EQ(out.take(), "FALSE\nx = 1\nb = TRUE\nx = 2\n");
  // sets are given masked: codes a value does not need are fixed to one
  BddRef legal = ref(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  BddEnc_print_set_of_states(enc, ((bdd("x = 1 & b & !c & s = red & w = 0ud3_0") |
                                    bdd("x = 2 & b & !c & s = red & w = 0ud3_0")) & legal).get(),
                             true, false, nullptr, stream(), nullptr);
  const std::string two = out.take();
  EXPECT_NE(two.find("------- State    1 ------"), std::string::npos) << two;
  // The two states differ in x alone, so x comes right after the second header. Which state is
  // printed first is left open, hence no value in the expected text.
  EXPECT_NE(two.find("------- State    2 ------\n  x = "), std::string::npos) << two;
  EXPECT_EQ(two.find("State    3"), std::string::npos) << two;
}

TEST_F(BddEncPrintTest, SetsAboveTwoToTheSixteenAreNotPrinted) {
  std::string many = "MODULE main\nVAR\n";
  // 17 Booleans give 2^17 = 131072 states, twice the limit of 65536.
  for (int k = 0; k < 17; ++k) many += "  v" + std::to_string(k) + " : boolean;\n";
  ASSERT_TRUE(build(many));
  out.take();
  err.take();
  BddEnc_print_set_of_states(enc, ref(bdd_true(dd)).get(), false, false, nullptr, stream(), nullptr);
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(err.take(), "\nwarning: the states are more than 2^16: they will not be printed\n");
}

TEST_F(BddEncPrintTest, FormulaInfoDumpsAndPrimes) {
  ASSERT_TRUE(build("MODULE main\nVAR a : boolean; b : boolean; c : boolean; w : unsigned word[10];\n"));
  out.take();
  // Three Booleans and a word of 10 bits make 13 bits, and the constant true has all 2^13 = 8192
  // models.
  BddEnc_print_formula_info(enc, ExprMgr_true(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
                            false, false, stream());
  EXPECT_EQ(out.take(), "formula models: 8192 (2^13)\n");
  struct Dump {
    const char* expr;
    const char* present;
    const char* absent;
  };
  // The word gets one indexed label for each bit, so w[9] is the highest. The Boolean expression
  // has a single root that carries the given name "w" without an index.
  for (const Dump& d : {Dump{"w", "  w[9]  ", "w[10]"},
                        Dump{"a & b", "\"  w  \"", "w[0]"}}) {
    const std::string p = dir + "/d.dot";
    FILE* f = std::fopen(p.c_str(), "w");
    node_ptr parsed = NodeMgr_find_node(nodes(), SIMPWFF, expr(d.expr), nullptr);
    EXPECT_EQ(BddEnc_dump_expr(enc, parsed, "w", 1, f), 0) << err.take();
    // Closing the file flushes it, which must happen before the text is read back. The next case
    // opens the same path for writing and so replaces the first dump.
    std::fclose(f);
    std::ifstream in(p);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(d.present), std::string::npos) << d.expr;
    EXPECT_EQ(text.find(d.absent), std::string::npos) << d.expr;
  }
  array_t* layers = array_alloc(const char*, 0);
  array_insert_last(const char*, layers, "model");
  array_t* primes = BddEnc_ComputePrimeImplicants(enc, layers, bdd("(a & b) | c").get());
  // Each implicant is a list of (variable, value) pairs. Sets of sets make the comparison
  // independent of the order of implicants and of the literals within one.
  std::set<std::set<std::string>> got;
  for (int k = 0; k < array_n(primes); ++k) {
    std::set<std::string> p;
    for (node_ptr l = array_fetch(node_ptr, primes, k); l != nullptr; l = cdr(l))
      p.insert(print(car(car(l))) + "=" + print(cdr(car(l))));
    got.insert(p);
  }
  EXPECT_EQ(got, (std::set<std::set<std::string>>{{"a=TRUE", "b=TRUE"}, {"c=TRUE"}}));
  array_free(primes);
  array_free(layers);
}

}  // namespace
