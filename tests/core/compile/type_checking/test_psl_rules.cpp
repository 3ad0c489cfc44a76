// PSL properties: operator rules and messages, the count tests of the next
// family, and replicated properties typed once per value in temporary
// layers.
#include <array>

#include "core/parser/psl/pslExpr.h"
#include "typing_fixture.h"

namespace {

class PslTypingTest : public TypingTest {
 protected:
  node_ptr psl(const std::string& text) {
    node_ptr res = nullptr;
    // Starts at a failing value, so a parse that never assigns it is not mistaken for success,
    // which is 0.
    int r = -1;
    // The parser takes its input as an argument vector: the command word, then the property text.
    const std::array<const char*, 2> words = {"PSLSPEC", text.c_str()};
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Parser_read_psl_from_string(env, 2, words.data(), &res); }));
    EXPECT_EQ(r, 0) << text;
    return at_line(nodemgr, res, 7);
  }
  std::string psl_type(const std::string& text) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, psl(text), nullptr);
    char* s = SymbType_sprint(t, printer);
    std::string r = s;
    free(s);
    return r;
  }
};

TEST_F(PslTypingTest, OperatorsAndNextFamily) {
  // Count rules differ by operator: the range [1:3] is accepted and the descending [3:1] refused;
  // a count of 0 is fine for next! but not for next_event!, which accepts 2.
  const struct {
    const char* text;
    const char* type;
  } rows[] = {
      {"always b", "boolean"},
      {"never (b & b2)", "boolean"},
      {"{b ; b2} |=> {b}", "boolean"},
      {"b until b2", "boolean"},
      {"next_e[1:3](b2)", "boolean"}, {"next_event_e(b)[1:2](b2)", "boolean"},
      {"next_e[3:1](b2)", "error-type"},
      {"next_event!(b)[2](b2)", "boolean"},
      {"next_event!(b)[0](b2)", "error-type"},
      {"next![0](b)", "boolean"},
      {"always i", "error-type"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(psl_type(row.text), row.type) << row.text;
    // Discards the messages of ill-typed rows, since the checks after the loop compare the whole
    // captured text.
    err.take();
  }
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, psl("always i"), nullptr));
  EXPECT_EQ(err.take(), "\nTYPE ERROR file m.smv: line 7 : illegal operand types of \"always\" : integer\n");
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, psl("b until i"), nullptr));
  EXPECT_EQ(err.take(), "\nTYPE ERROR file m.smv: line 7 : illegal operand types of \"until\" : boolean and integer\n");
}

TEST_F(PslTypingTest, ReplicatedPropertiesUseTemporaryLayers) {
  // Baseline for showing that the temporary layers are gone after both a successful and a failed
  // check.
  const int64_t layers_before = NodeList_get_length(SymbTable_get_layers(st));
  EXPECT_EQ(psl_type("forall k in {1, 2, 3} : always (i > k)"), "boolean");
  // Memoisation must be on again afterwards, as k takes a different value in each typing of the
  // same body.
  EXPECT_TRUE(TypeChecker_is_memoizing_enabled(tc));
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers_before);
  // The replicator's name goes with its layer, so the properties below can use k again.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name("k")));
  // Duplicate values of the replicator.
  EXPECT_EQ(psl_type("forall k in {1, 1} : always b"), "error-type");
  EXPECT_NE(err.take().find("duplicate constants in the enum type of variable 'k'"), std::string::npos);
  // A property ill typed for its second value: that value's violation, no
  // layer left behind, memoisation on again.
  EXPECT_EQ(psl_type("forall k in {1, 2} : always (case k = 1 : b; TRUE : i; esac)"), "error-type");
  EXPECT_NE(err.take().find("illegal types of \"case\" list elements"), std::string::npos);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers_before);
  EXPECT_TRUE(TypeChecker_is_memoizing_enabled(tc));
}

}  // namespace
