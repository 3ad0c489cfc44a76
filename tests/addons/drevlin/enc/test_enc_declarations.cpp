// Declarations of the SMT encoder: which constants committing a layer
// declares, under which names, at which steps.
#include "drevlin_fixture.h"

namespace {

const char* const kModel =
    "MODULE sub\n"
    "VAR a : array 0..2 of boolean; y : integer;\n"
    "MODULE main\n"
    "VAR x : integer; e : {red, green, blue}; b : boolean; m : sub; w : unsigned word[3];\n"
    "FROZENVAR f : integer;\n"
    "IVAR i : integer;\n"
    "ASSIGN next(x) := x + 1;\n";

TEST_F(DrevEncTest, CommittingDeclaresEveryVariableAtStepsZeroAndOne) {
  build(kModel);
  ASSERT_NE(enc, nullptr);
  EXPECT_EQ(DrevEnc_get_max_time(enc), 1);
  for (const char* name : {"x__AT0", "x__AT1", "b__AT0", "b__AT1", "w__AT0", "w__AT1", "\"m.a[1]__AT0\"",
                           "\"m.a[1]__AT1\"", "f__AT0"})
    EXPECT_TRUE(declared(name)) << name;
  EXPECT_FALSE(declared("x__AT2"));
  EXPECT_FALSE(declared("f__AT1")) << "a frozen variable is one constant";
  EXPECT_FALSE(declared("m.a[1]__AT0")) << "a name with punctuation is quoted as a whole";
  EXPECT_TRUE(declared("m.y__AT1")) << "letters, digits, '_' and '.' need no quotes";
  EXPECT_FALSE(declared("\"m.y__AT1\""));
  EXPECT_TRUE(declared("i__AT1")) << "input variables have every step";
  std::string e = err.take();
  EXPECT_EQ(e, "");
}

}  // namespace
