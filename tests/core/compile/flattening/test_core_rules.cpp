// Core flattening rules: word constants, casts, counting, sizes, DEFINE
// expansion modes and constant reduction.
#include "core/compile/flattening/flatten_fixture.h"

namespace {

// Flattens short expression texts against one fixed model and compares the printed result with the
// expected string. SetUp compiles that model before each test, since names such as u2, n and w6
// are resolved in its symbol table. The helper flat turns success and failure alike into a string,
// which lets accepted and rejected inputs stand side by side in one table.
class CoreRules : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    ASSERT_TRUE(compile("MODULE main\nVAR u1 : unsigned word[1]; u2 : unsigned word[2]; u31 : unsigned word[31];\n"
                        "u32 : unsigned word[32]; s32 : signed word[32]; a : boolean; b : boolean; c : boolean;\n"
                        "n : 0..3;\nDEFINE d := n; seven := 3 + 4; w6 := u2 :: u2 :: u2;\n"))
        << err.take();
  }
  // The flattened text, or "error: <message>" when flattening fails.
  std::string flat(const std::string& text, bool expand = false) {
    node_ptr r = nullptr;
    if (!ErrorMgr_protect(errmgr(), [&] {
          r = expand ? Compile_FlattenExprExpandDefines(st(), expr(text), nullptr)
                     : Compile_FlattenExpr(st(), expr(text), nullptr);
        })) {
      std::string e = err.take();
      const size_t line = e.find("line ");
      const size_t colon = e.find(": ", line);
      e = e.substr(colon + 2);
      return "error: " + e.substr(0, e.find('\n'));
    }
    return print(r);
  }
};

TEST_F(CoreRules, WordConstants) {
  // Four bits hold 0..15 unsigned and -8..7 signed, so 15 and -8 are the last values that fit, and
  // 16 and 8 the first that do not.
  const std::pair<const char*, const char*> cases[] = {
      {"uwconst(15, 4)", "0ud4_15"},
      {"swconst(-8, 4)", "-0sd4_8"},
      {"uwconst(1, 0ud8_4)", "0ud4_1"},
      {"uwconst(16, 4)", "error: value specifier of swconst/uwconst operator is not representable with provided width"},
      {"swconst(8, 4)", "error: value specifier of swconst/uwconst operator is not representable with provided width"},
      {"uwconst(1, 0)", "error: width specifier is out of range [0, 64]"},
      {"uwconst(1, n)", "error: width specifier of swconst/uwconst operator is not a constant"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(flat(text), expected) << text;
}

TEST_F(CoreRules, CastsCountingAndSizes) {
  EXPECT_EQ(flat("bool(u1)"), "case\nu1 = 0ud1_0 : FALSE;\nTRUE : TRUE;\nesac");
  EXPECT_EQ(flat("bool(u2)").rfind("error: Invalid boolean cast", 0), 0u);
  EXPECT_EQ(flat("toint(u31)").find("error"), std::string::npos);
  // An unsigned 32-bit word reaches 4294967295, more than a signed 32-bit integer holds; 31
  // unsigned or 32 signed bits fit.
  EXPECT_EQ(flat("toint(u32)").rfind("error: Invalid word to int cast", 0), 0u);
  EXPECT_EQ(flat("toint(s32)").find("error"), std::string::npos);
  EXPECT_EQ(flat("toint(a)"), "case\na : 1;\nTRUE : 0;\nesac");
  EXPECT_EQ(flat("count(a, b, c)").find("error"), std::string::npos);
  EXPECT_EQ(flat("count(a, n)").rfind("error: Expected boolean expressions in count operator", 0), 0u);
  EXPECT_EQ(flat("sizeof(w6)"), "6");
  EXPECT_EQ(flat("sizeof(n)").rfind("error: sizeof operator applied to a non-word operand", 0), 0u);
}

TEST_F(CoreRules, DefinesAndConstants) {
  EXPECT_EQ(flat("d + 1"), "d + 1");
  EXPECT_EQ(flat("d + 1", true), "n + 1");
  EXPECT_EQ(print(compile_flatten_to_number(st(), var("seven"), nullptr)), "7");
  // d stands for the variable n, so there is no number to reduce to and the result is null.
  EXPECT_EQ(compile_flatten_to_number(st(), var("d"), nullptr), nullptr);
  EXPECT_EQ(flat("self").rfind("error", 0), 0u);
  EXPECT_EQ(flat("x.y"), "error: \"x.y\" undefined");
}

}  // namespace
