// The type of every kind of expression in a context, as one table: each row
// is an expression text, the context it is typed in and the printed type
// the checker must give (error-type after a violation).
#include "typing_fixture.h"

namespace {

struct Row {
  const char* expr;
  const char* context;
  const char* type;
};

TEST_F(TypingTest, TypeTable) {
  const Row rows[] = {
      // constants and names
      {"TRUE", "", "boolean"},
      {"42", "", "integer"},
      {"1.5", "", "real"},
      {"0ud8_3", "", "unsigned word[8]"},
      {"0sd4_1", "", "signed word[4]"},
      {"red", "", "symbolic-enum"},
      {"red", "m", "error-type"},  // ambiguous: constant and m.red
      {"e", "", "symbolic-enum"},
      {"ie", "", "integer"},
      {"mx", "", "integer-and-symbolic-enum"},
      {"x", "m", "boolean"},
      {"self.x", "m", "boolean"},
      {"m.x", "", "boolean"},
      {"x", "", "error-type"},  // undefined at the top level
      {"d", "", "integer"},
      {"dd", "", "boolean"},
      {"d", "m", "boolean"},   // m.d
      {"p", "m", "integer"},   // formal parameter bound to i
      {"p + 1", "m", "integer"},
      {"arr", "", "array 1..3 of boolean"},
      {"arr[2]", "", "boolean"},
      {"arr[i]", "", "boolean"},  // a variable subscript: array indexing
      {"arr[b2]", "", "boolean"},
      {"arr[r]", "", "error-type"},
      {"1..3", "", "integer-set"},
      // logic
      {"b & b2", "", "boolean"},
      {"w8 & v8", "", "unsigned word[8]"},
      {"w8 & w4", "", "error-type"},
      {"b -> b2 <-> !b", "", "boolean"},
      {"b xor i", "", "error-type"},
      {"!w4", "", "unsigned word[4]"},
      {"!i", "", "error-type"},
      // arithmetic and relations
      {"i + 1", "", "integer"},
      {"i + r", "", "real"},
      {"i + c", "", "continuous"},
      {"i * j - 3 / i", "", "integer"},
      {"w8 + v8", "", "unsigned word[8]"},
      {"w8 + w4", "", "error-type"},
      {"b + 1", "", "error-type"},
      {"i mod 3", "", "integer"},
      {"r mod 2", "", "error-type"},
      {"-r", "", "real"},
      {"floor(r)", "", "integer"},
      {"i < r", "", "boolean"},
      {"w8 >= v8", "", "boolean"},
      {"b < b2", "", "error-type"},
      {"e = red", "", "boolean"},
      {"e = i", "", "error-type"},  // neither converts to the other
      {"mx = i", "", "boolean"},
      {"b = i", "", "error-type"},
      {"ia = ia", "", "boolean"},
      // sets
      {"i in 1..3", "", "boolean"},
      {"{1, 2} union {3}", "", "integer-set"},
      {"{red, 1}", "", "integer-symbolic-set"},
      {"b in {TRUE}", "", "boolean"},
      // conditionals
      {"case b : 1; TRUE : 2.0; esac", "", "real"},
      {"case b : red; TRUE : 1; esac", "", "integer-and-symbolic-enum"},
      {"b ? w8 : v8", "", "unsigned word[8]"},
      {"case i : 1; TRUE : 2; esac", "", "error-type"},
      {"case b : w8; TRUE : b; esac", "", "error-type"},
      // words
      {"w8 << 3", "", "unsigned word[8]"},
      {"w8 << 8", "", "unsigned word[8]"},
      {"w8 << 9", "", "error-type"},
      {"w8 >> w4", "", "unsigned word[8]"},
      {"w8[7:0]", "", "unsigned word[8]"},
      {"w8[5:2]", "", "unsigned word[4]"},
      {"w8[8:0]", "", "error-type"},
      {"w8[i:0]", "", "error-type"},
      {"w8 :: w4", "", "unsigned word[12]"},
      {"bool(w1)", "", "boolean"},
      {"bool(w8)", "", "error-type"},
      {"word1(b)", "", "unsigned word[1]"},
      {"signed(w8)", "", "signed word[8]"},
      {"unsigned(s5)", "", "unsigned word[5]"},
      {"unsigned(w8)", "", "error-type"},
      {"extend(s5, 3)", "", "signed word[8]"},
      {"extend(w8, 57)", "", "error-type"},
      {"resize(w8, 16)", "", "unsigned word[16]"},
      {"resize(w8, 0)", "", "error-type"},
      {"sizeof(w8)", "", "integer"},
      {"toint(w8) + toint(b)", "", "integer"},
      {"uwconst(3, 8)", "", "unsigned word[8]"},
      {"swconst(-1, 4)", "", "signed word[4]"},
      // arrays
      {"READ(wa, w4)", "", "unsigned word[8]"},
      {"READ(wa, w8)", "", "error-type"},
      {"WRITE(wa, w4, v8)", "", "array word[4] of unsigned word[8]"},
      {"READ(ia, i)", "", "integer"},
      {"WRITE(ia, i, b)", "", "error-type"},
      {"READ(i, 1)", "", "error-type"},
      // functions
      {"f(i, 2)", "", "integer"},
      {"f(i)", "", "error-type"},
      {"f(i, b)", "", "error-type"},
      {"g(i, w8)", "", "error-type"},  // mixed word and number parameters
      {"h(i)", "", "error-type"},
      {"count(b, b2, !b)", "", "integer"},
      {"count(b, i)", "", "error-type"},
      // temporal operators and next
      {"next(i) = i + 1", "", "boolean"},
      {"next(x)", "m", "boolean"},
      {"AG (b -> EF b2)", "", "boolean"},
      {"E [ b U b2 ]", "", "boolean"},
      {"EBF 0..2 b", "", "boolean"},
      {"EBF 3..1 b", "", "error-type"},
      {"G (b -> F i > 3)", "", "boolean"},
      {"X i", "", "error-type"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(type_of(row.expr, row.context), row.type) << row.expr << " in '" << row.context << "'";
    err.take();
  }
}

/* Assignments are built by hand: the expression grammars have no ":=". */
TEST_F(TypingTest, AssignmentRule) {
  const struct {
    const char* lhs;
    const char* rhs;
    const char* type;
  } rows[] = {
      {"e", "{red, green}", "boolean"},  // a set of the variable's values
      {"e", "red", "boolean"},
      {"next(i)", "i + 1", "boolean"},
      {"r", "i", "boolean"},             // integer converts to real
      {"i", "r", "error-type"},
      {"i", "b", "error-type"},
      {"w8", "w4", "error-type"},
      {"ie", "2", "boolean"},
      {"mx", "{on, 1}", "boolean"},
  };
  for (const auto& row : rows) {
    node_ptr assign = find(EQDEF, expr(row.lhs), expr(row.rhs));
    SymbType_ptr t = TypeChecker_get_expression_type(tc, assign, nullptr);
    char* s = SymbType_sprint(t, printer);
    EXPECT_STREQ(s, row.type) << row.lhs << " := " << row.rhs;
    free(s);
    err.take();
  }
}

/* A flattened model's conjunctions and constraint lists are as long as the
   model; typing them must not recurse along them (this runs on the test's
   ordinary stack). */
TEST_F(TypingTest, LongChainsAreTypedWithoutDeepRecursion) {
  const int n = 100000;
  node_ptr chain = name("b");
  node_ptr sum = name("i");
  node_ptr list = nullptr;
  for (int k = 0; k < n; ++k) {
    chain = find(AND, chain, k % 2 == 0 ? name("b2") : name("m.x"));
    sum = find(PLUS, sum, number(k));
    list = find(AND, list, find(EQUAL, name("i"), number(k)));
  }
  EXPECT_EQ(type_of_node(chain), "boolean");
  EXPECT_EQ(type_of_node(sum), "integer");
  EXPECT_TRUE(TypeChecker_check_constrains(tc, list, nullptr, nullptr, nullptr, nullptr, nullptr));
  // One ill-typed operand deep inside: one message, and the error type.
  node_ptr bad = find(AND, name("b"), name("w4"));
  for (int k = 0; k < n; ++k) bad = find(AND, bad, name("b2"));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, bad, nullptr));
  const std::string text = err.take();
  EXPECT_NE(text.find("illegal operand types of \"&\" : boolean and unsigned word[4]"), std::string::npos);
  EXPECT_EQ(text.find("TYPE ERROR", 2), std::string::npos) << "one report only";
}

/* Results are shared types: comparing them is comparing pointers, and a
   second request is answered from the memo. */
TEST_F(TypingTest, TypesAreSharedAndMemoised) {
  node_ptr e = expr("w8 + v8");
  SymbType_ptr t1 = TypeChecker_get_expression_type(tc, e, nullptr);
  EXPECT_EQ(t1, SymbTablePkg_get_unsigned_word_type(env, 8));
  EXPECT_TRUE(type_checker_has_memoized_type(tc, e, nullptr));
  EXPECT_EQ(TypeChecker_get_expression_type(tc, e, nullptr), t1);
  // The same expression in another context is another key.
  EXPECT_FALSE(type_checker_has_memoized_type(tc, e, name("m")));
  // A type error empties the memo, so the error is reported again next time.
  node_ptr bad = expr("b + w8");
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, bad, nullptr));
  EXPECT_FALSE(type_checker_has_memoized_type(tc, e, nullptr));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, bad, nullptr));
  const std::string text = err.take();
  size_t reports = 0;
  for (size_t at = text.find("TYPE ERROR"); at != std::string::npos; at = text.find("TYPE ERROR", at + 1)) ++reports;
  EXPECT_EQ(reports, 2u) << text;
}

}  // namespace
