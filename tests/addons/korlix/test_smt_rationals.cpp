// The hybrid add-on's SMT-based expression utilities: numbers
// are taken apart after the solver has folded them, and comparisons lose
// their constant denominators and simplified expressions keep their
// meaning, which the solver itself confirms (the equivalence with the
// original is valid).
#include <cstdlib>
#include <string>

#include "addons/addons_env.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "addons/korlix/utils/korlixSymbUtils.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node_types.h"
#include "core/parser/parser.h"
#include "core/wff/ExprMgr.h"

namespace {

// Reads a small model with two reals and a Boolean, puts an SMT encoder over its symbol table and
// uses the solver as judge of the rewriting utilities. The tests build expressions with e() or the
// expression manager, hand them to a utility, then compare the numbers as text or ask valid()
// whether input and result are equivalent. The helpers share enc and em, which SetUp can fill only
// once the model is read. valid() takes its assertion back after each query, so one question does
// not influence the next.
class KorlixSmtRationals : public AddonsEnvTest {
 protected:
  void SetUp() override {
    AddonsEnvTest::SetUp();
    ASSERT_EQ(read_model("MODULE main\nVAR x : real; y : real; a : boolean;\n"), 0) << err.take();
    enc = kor_lix_utils_create_drev_enc(SymbTable_from_env(env), false, false, false, nullptr);
    em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  }
  void TearDown() override {
    // The encoder was built over the environment's symbol table, so it goes before the base class
    // tears its part down.
    kor_lix_utils_destroy_drev_enc(enc);
    AddonsEnvTest::TearDown();
  }
  node_ptr e(const char* text) {
    node_ptr parsed = nullptr;
    EXPECT_EQ(Parser_read_simple_expr_from_string(env, text, &parsed), 0) << text << err.take();
    // The parser hands back a wrapper node whose left child is the expression itself, hence car.
    return Compile_FlattenExpr(SymbTable_from_env(env), car(parsed), nullptr);
  }
  /* Whether the expression holds in every state, asked of the solver. */
  bool valid(node_ptr f) {
    DrevEnc_push_backtrack_point(enc);
    // A formula holds everywhere exactly when its negation has no model. For "x / 2 > 1" the
    // negation is satisfied by x = 0, so the answer is false. Any solver result other than 0 also
    // counts as not valid.
    DrevEnc_assert_expr(enc, ExprMgr_not(em, f));
    const int sat = DrevEnc_solve(enc);
    DrevEnc_pop_backtrack_point(enc);
    return sat == 0;
  }
  std::pair<std::string, std::string> num_den(node_ptr n) {
    char* num = nullptr;
    char* den = nullptr;
    kor_lix_utils_get_num_den_from_node(env, enc, n, &num, &den);
    // The strings are copied before the frees below, since the caller owns both buffers.
    std::pair<std::string, std::string> r{num, den};
    std::free(num);
    std::free(den);
    return r;
  }

  DrevEnc* enc = nullptr;
  ExprMgr* em = nullptr;
};

TEST_F(KorlixSmtRationals, NumbersAreTakenApartAfterTheSolverFoldsThem) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(num_den(kor_lix_utils_make_fraction(em, "3", "4")), P("3", "4"));
  EXPECT_EQ(num_den(kor_lix_utils_make_fraction(em, "6", "8")), P("3", "4"));
  // The sum is no constant node, so it has to be folded first: 1/2 + 1/4 = 3/4.
  EXPECT_EQ(
      num_den(ExprMgr_plus(em, kor_lix_utils_make_fraction(em, "1", "2"), kor_lix_utils_make_fraction(em, "1", "4"))),
      P("3", "4"));
  EXPECT_EQ(num_den(kor_lix_utils_make_fraction(em, "-3", "4")), P("-3", "4"));
  EXPECT_EQ(num_den(ExprMgr_number(em, 5)), P("5", "1"));
  EXPECT_DOUBLE_EQ(kor_lix_utils_node_to_double(env, enc, kor_lix_utils_make_fraction(em, "3", "4")), 0.75);
  EXPECT_DOUBLE_EQ(kor_lix_utils_node_to_double(
                       env, enc, ExprMgr_minus(em, ExprMgr_number(em, 1), kor_lix_utils_make_fraction(em, "5", "2"))),
                   -1.5);
}

TEST_F(KorlixSmtRationals, ComparisonsKeepTheirMeaningWithoutDenominators) {
  // The judge tells valid from invalid formulas.
  ASSERT_FALSE(valid(e("x / 2 > 1")));
  // x / 2 > 1 means x > 2, so together with x <= 2 it covers every real.
  ASSERT_TRUE(valid(e("x / 2 > 1 | x <= 2")));
  for (const char* text :
       {"x / 2 > 1", "x / -2 > 1", "x / 3 - 1 >= x", "-(x / 4) + y = 1 - x", "x * 3 != y / -5", "x / 2 + y / 3 < 1"}) {
    SCOPED_TRACE(text);
    const node_ptr original = e(text);
    const node_ptr rewritten = korlix_utils_normalize_pred_den(env, enc, original, false);
    // The operator must survive even for "x / -2 > 1", so a negative denominator has to be
    // absorbed in the signs of the polynomial and not by turning > into <.
    EXPECT_EQ(node_get_type(rewritten), node_get_type(original));
    EXPECT_EQ(cdr(rewritten), ExprMgr_number(em, 0));
    EXPECT_TRUE(valid(ExprMgr_iff(em, original, rewritten)));
  }
  const node_ptr whole = korlix_utils_normalize_denominator(env, enc, e("a & x / 2 > 1"), false);
  EXPECT_TRUE(valid(ExprMgr_iff(em, whole, e("a & x / 2 > 1"))));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { korlix_utils_normalize_pred_den(env, enc, e("x / y > 0"), false); }));
  EXPECT_NE(err.take().find("Variable in the denominator!"), std::string::npos);
}

TEST_F(KorlixSmtRationals, SimplifiedExpressionsKeepTheirMeaning) {
  for (const char* text : {"a & (x > 1 | x > 2)", "x = y & y > 1 & x + y < 5", "!(a -> x < 0) | a", "x > 1 & x < 1"}) {
    SCOPED_TRACE(text);
    const node_ptr original = e(text);
    const node_ptr simplified = kor_lix_utils_simplify_expr(enc, original);
    ASSERT_NE(simplified, nullptr);
    // Only equivalence is required, not a particular shape: "!(a -> x < 0) | a" may shrink to a,
    // and "x > 1 & x < 1" to a constant false.
    EXPECT_TRUE(valid(ExprMgr_iff(em, original, simplified))) << node_get_type(simplified);
  }
  // What the solver holds comes back as one conjunction.
  DrevEnc_assert_expr(enc, e("a"));
  DrevEnc_assert_expr(enc, e("x > 1"));
  const node_ptr asserted = kor_lix_utils_get_asserted_formulas(enc);
  EXPECT_EQ(node_get_type(asserted), AND);
  kor_lix_utils_reset_drev_enc(enc);
  // With nothing asserted the conjunction is empty, which is TRUE.
  EXPECT_EQ(node_get_type(kor_lix_utils_get_asserted_formulas(enc)), TRUE);
}

}  // namespace
