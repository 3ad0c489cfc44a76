// What a user meets when the encoder cannot translate: one message naming
// the construct through the error manager, and an encoder that goes on.
#include "drevlin_fixture.h"

namespace {

const char* const kModel =
    "MODULE main\n"
    "VAR x : integer; y : integer; r : real; w : unsigned word[3]; b : boolean;\n";

struct ErrorCase {
  const char* text;     // the expression encoded (and solved with `solve`)
  const char* message;  // a part of the one message expected
  bool solve;
};

TEST_F(DrevEncTest, UnsupportedConstructsAreOneClearErrorAndTheEncoderGoesOn) {
  build(kModel);
  const ErrorCase cases[] = {
      {"x / 0 = 1", "Division by zero: x / 0", false},
      {"r / (2 - 2) = 1", "Division by zero", false},
      {"x / y = 1", "Division by non constant expression: x / y", false},
      {"x mod 4 = 1", "mod is supported only for words by drevlin: x mod 4", false},
      {"x in {1, y}", "Sets operation not supported by drevlin", false},
      {"w = 0ud3_1 << x", "A shift amount must be a word or a bounded integer", false},
      {"r * r = 2", "Solver replied UNKNOWN: sat, but with non-linear terms", true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    node_ptr e = expr(c.text);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(guarded([&] {
      if (c.solve) {
        DrevEnc_assert_expr(enc, e);
        DrevEnc_solve(enc);
      } else {
        DrevEnc_expr_to_term(enc, e);
      }
    }));
    const std::string text = err.take();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find("internal error"), std::string::npos) << text;
    DrevEnc_reset(enc);
  }
  // temporal operators cannot reach the solver
  node_ptr ag = NodeMgr_find_node(nm(), AG, expr("x = 1"), nullptr);
  EXPECT_FALSE(guarded([&] { DrevEnc_expr_to_term(enc, ag); }));
  EXPECT_NE(err.take().find("Temporal ops not supported by drevlin"), std::string::npos);
  // and the encoder still works
  DrevEnc_assert_expr(enc, expr("x / 4 = 2 & x < 0 | x = 9"));
  EXPECT_EQ(DrevEnc_solve(enc), 1);
}

TEST_F(DrevEncTest, ACaseWithoutDefaultWarnsAndTakesItsLastBranch) {
  build(kModel);
  node_ptr e = expr("case x > 0 : 1; esac = y");
  ASSERT_NE(e, nullptr);
  err.take();
  DrevEnc_assert_expr(enc, e);
  EXPECT_NE(err.take().find("CASE has no explicit default condition"), std::string::npos);
  EXPECT_FALSE(satisfiable({expr("y = 2")}));
}

TEST_F(DrevEncTest, AVariableTypeTheSolverHasNoneForRefusesTheLayer) {
  load("MODULE main\nVAR a : array word[2] of {p, q}; x : integer;\n");
  ASSERT_FALSE(HasFatalFailure());
  DrevEnc* e = DrevEnc_create(bdd_enc(), false, true, nullptr);
  EXPECT_FALSE(guarded([&] { BaseEnc_commit_layer(e, "model"); }));
  EXPECT_NE(err.take().find("Wrong type, or not supported type: {p, q}"), std::string::npos);
  // refused as a whole: nothing recorded, nothing declared
  EXPECT_FALSE(BaseEnc_layer_occurs(e, "model"));
  EXPECT_TRUE(DREV_ERROR_DECL(drev_find_decl(DrevEnc_get_solver_env(e), "x__AT0")));
  DrevEnc_destroy(e);
}

}  // namespace
