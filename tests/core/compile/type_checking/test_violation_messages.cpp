// Every violation message of the core, statement and PSL checkers as a
// table of expression and exact text on the error stream, and the
// error-or-warning matrix of the options "backward_compatibility" and
// "type_checking_warning_on".
#include "typing_fixture.h"

namespace {

// A row stores just the part of the message after the fixed header, which CoreMessages puts in
// front, so each text must bring its own closing newline. Rows describe rejected expressions;
// warnings are covered by BackwardCompatibilityAndWarningMatrix.
struct Message {
  const char* expr;
  const char* context;
  const char* text;  // after "\nTYPE ERROR file m.smv: line 7 : "
};

class ViolationTest : public TypingTest {
 protected:
  /* What checking the expression at line 7 prints. */
  std::string report(const std::string& text, const std::string& context = "", int wrap = 0) {
    // The line printed in a message comes from the tree, so the parsed expression is rebuilt with
    // 7 on its inner nodes and identifiers. The rebuilt operator node is also a new key for the
    // type memo, so a result found under earlier option settings cannot answer a later call.
    node_ptr e = at_line(nodemgr, expr(text), 7);
    // The statement keyword goes on top as a node with the expression as its left child and the
    // same line; 0 stands for a bare expression.
    if (wrap != 0) e = NodeMgr_new_lined_node(nodemgr, wrap, e, nullptr, 7);
    const bool ok = TypeChecker_is_expression_wellformed(tc, e, context.empty() ? nullptr : name(context));
    std::string printed = err.take();
    // The marker separates a warning from an error: it follows text that was printed although the
    // expression passed. An empty result says only that nothing was printed.
    if (ok && !printed.empty()) printed += "<accepted>";
    return printed;
  }
};

TEST_F(ViolationTest, CoreMessages) {
  // Several rows sit just past a limit. For the 8-bit w8 the highest bit index is 7, so [8:0]
  // fails; a shift may be as large as the width, so 9 is the first one refused; extend by 57 would
  // give 8 + 57 = 65 bits, one more than the 64 allowed.
  const Message rows[] = {
      {"x", "", "undefined identifier 'x'\n"},
      {"red", "m", "identifier 'red' is ambiguous\n"},
      {"w8 & w4", "", "illegal operand types of \"&\" : unsigned word[8] and unsigned word[4]\n"},
      {"b xor i", "", "illegal operand types of \"xor\" : boolean and integer\n"},
      {"case i : 1; TRUE : 2; esac", "", "illegal left operand type of \":\". It should be boolean, but is integer\n"},
      {"case b : w8; TRUE : b; esac", "", "illegal types of \"case\" list elements : unsigned word[8] and boolean\n"},
      {"b ? w8 : b", "", "illegal types of \"then\" and \"else\" expressions : unsigned word[8] and boolean\n"},
      {"!i", "", "illegal operand type of \"!\" : integer\n"},
      {"-b", "", "illegal operand types of \"unary -\" : boolean\n"},
      {"b + 1", "", "illegal operand types of \"+\" : boolean and integer\n"},
      {"r mod 2", "", "illegal operand types of \"mod\" : real and integer\n"},
      {"b < b2", "", "illegal operand types of \"<\" : boolean and boolean\n"},
      {"floor(b)", "", "illegal operand type of \"floor\" : boolean\n"},
      {"e in w8", "", "illegal operand types of \"in\" : symbolic-enum and unsigned word[8]\n"},
      {"AG i", "", "illegal operand type of \"AG\" : integer\n"},
      {"E [ i U b ]", "", "illegal operand types of \"E-U\" : integer and boolean\n"},
      {"w8[8:0]", "", "out of Word's width index or first index smaller than the second one ('[ : ]' operator)\n"},
      {"w8[i:0]", "", "Expected constant expression in 'w8[i : 0]'\n"},
      {"resize(w8, 0)", "", "word width is out of range [1..64] ('resize' operator)\n"},
      {"extend(w8, 57)", "", "word width is out of range [1..64] ('extend' operator)\n"},
      {"w8 << 9", "", "word shift is out of range [0..width] ('<<' operator)\n"},
      {"w8 :: i", "", "illegal operand types of \"::\" : unsigned word[8] and integer\n"},
      {"bool(w8)", "", "illegal operand type of \"bool\" : unsigned word[8]\n"},
      {"signed(s5)", "", "illegal operand type of \"signed\" : signed word[5]\n"},
      {"sizeof(b)", "", "illegal operand type of \"sizeof\" : boolean\n"},
      {"READ(wa, w8)", "", "in READ operator the width of address operand is not consistent with word-array operand\n"},
      {"WRITE(wa, w8, v8)", "",
       "in WRITE expression the width of address or value operands is not consistent with word-array operand\n"},
      {"READ(i, 1)", "", "illegal operand types of \"READ\" : integer and integer\n"},
      {"f(i)", "", "Wrong number of parameters for function call 'f(i)'\n"},
      {"f(i, b)", "", "Wrong type of parameters for function call 'f(i, b)'\n"},
      {"g(i, w8)", "",
       "Multiple function parameter types not supported in function call 'g(i, w8)'\n"
       "Supported sets are: [(BV|Bool) | (R|I|Bool)]\n"},
      {"count(b, i)", "", "illegal non-boolean expressions for \"count\" operator\n"},
      {"EBF 3..1 b", "", "Invalid range in expression 'EBF 3..1 b'\n"},
      {"b2[1]", "", "illegal operand types of \"[ ]\" : boolean and integer\n"},
  };
  for (const Message& row : rows) {
    // Comparing the full text also catches a second report or a stray warning. The helper drains
    // the error stream on each call, so rows do not see one another's output.
    EXPECT_EQ(report(row.expr, row.context), std::string("\nTYPE ERROR file m.smv: line 7 : ") + row.text)
        << row.expr;
  }
}

TEST_F(ViolationTest, StatementMessages) {
  // i is well typed by itself; the violation arises at the statement node, which is why the
  // message names the keyword and not an operator.
  EXPECT_EQ(report("i", "", INIT), "\nTYPE ERROR file m.smv: line 7 : illegal type of INIT expression : integer\n");
  EXPECT_EQ(report("w8", "", INVARSPEC),
            "\nTYPE ERROR file m.smv: line 7 : illegal type of INVARSPEC expression : unsigned word[8]\n");
  EXPECT_EQ(report("b & b2", "", TRANS), "");
  // ATTIME: nested, and with a time that is no constant.
  node_ptr inner = NodeMgr_new_lined_node(nodemgr, ATTIME, expr("b"), number(1), 7);
  node_ptr nested = NodeMgr_new_lined_node(nodemgr, ATTIME, inner, number(2), 7);
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, nested, nullptr));
  EXPECT_EQ(err.take(), "\nTYPE ERROR file m.smv: line 7 : Nested ATTIME are not allowed\n");
  // i is a state variable, so this time operand has an integer type but no constant value.
  node_ptr timed = NodeMgr_new_lined_node(nodemgr, ATTIME, expr("b"), expr("i"), 7);
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, timed, nullptr));
  EXPECT_EQ(err.take(), "\nTYPE ERROR file m.smv: line 7 : ATTIME requires time is a constant integer number\n");
  // Constraint lists: every constraint is checked, with the line of its list.
  node_ptr list = NodeMgr_new_lined_node(nodemgr, AND, expr("i"), expr("b"), 9);
  list = NodeMgr_new_lined_node(nodemgr, AND, list, expr("w8"), 11);
  EXPECT_FALSE(TypeChecker_check_constrains(tc, list, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(err.take(),
            "\nTYPE ERROR file m.smv: line 9 : illegal type of INIT expression : integer\n"
            "\nTYPE ERROR file m.smv: line 11 : illegal type of INIT expression : unsigned word[8]\n");
}

TEST_F(ViolationTest, DeclaredTypeMessages) {
  SymbType_ptr zero = uword(0);
  // A declared type has no expression node to take a line from; the line set here is the one the
  // message shows.
  SymbType_set_body_line(zero, 4);
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, zero, name("z")));
  EXPECT_EQ(err.take(),
            "\nTYPE ERROR file m.smv: line 4 : in the declaration of 'z' the Word width is not a positive "
            "number (from range [1..64])\n");
  SymbType_destroy(zero);
  // A layer with an ill-formed variable type fails before its DEFINEs are
  // looked at.
  SymbLayer_ptr l = SymbTable_create_layer(st, "bad", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("wide"), uword(65));
  // Typing this body would raise a message that quotes the plus operator; the last check of the
  // test looks for that quoted operator to prove the body was not reached.
  SymbLayer_declare_define(l, name("broken"), nullptr, expr("b + w8"));
  EXPECT_FALSE(TypeChecker_check_layer(tc, l));
  const std::string text = err.take();
  EXPECT_NE(text.find("in the declaration of 'wide'"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"+\""), std::string::npos) << text;
}

/* The options decide error or warning: violation 4 (operands all boolean,
   enumeration or integer) and duplicate enumeration values are tolerated
   under backward compatibility, and printed as warnings only when warnings
   are on; violation 3 stays an error whatever the options. */
TEST_F(ViolationTest, BackwardCompatibilityAndWarningMatrix) {
  struct Case {
    bool back_comp, warnings;
    const char* plus;     // b + 1
    const char* words;    // w8 & w4
    const char* dupes;    // {a, b, a}
    bool dupes_ok;
  };
  const char* plus_error = "\nTYPE ERROR file m.smv: line 7 : illegal operand types of \"+\" : boolean and integer\n";
  const char* plus_warning =
      "\nTYPE WARNING file m.smv: line 7 : potentially incorrect operand types of \"+\" : boolean and integer\n<accepted>";
  const char* words_error =
      "\nTYPE ERROR file m.smv: line 7 : illegal operand types of \"&\" : unsigned word[8] and unsigned word[4]\n";
  const char* dupe_error = "\nTYPE ERROR file m.smv: line 3 : duplicate constants in the enum type of variable 'v'\n";
  const char* dupe_warning = "\nTYPE WARNING file m.smv: line 3 : duplicate constants in the enum type of variable 'v'\n";
  // One check of {a, b, a} prints the warning twice. The joined text needs a named string because
  // the table below stores only its c_str pointer, which must stay valid through the loop.
  const std::string two_warnings = std::string(dupe_warning) + dupe_warning;
  // With backward compatibility off the warning option changes nothing, so the first two rows
  // agree.
  const Case cases[] = {
      {false, false, plus_error, words_error, dupe_error, false},
      {false, true, plus_error, words_error, dupe_error, false},
      {true, false, "", words_error, "", true},
      {true, true, plus_warning, words_error, two_warnings.c_str(), true},
  };
  for (const Case& c : cases) {
    OptsHandler_set_bool_option_value(opts, "backward_compatibility", c.back_comp);
    OptsHandler_set_bool_option_value(opts, "type_checking_warning_on", c.warnings);
    const std::string label = std::string("bc=") + (c.back_comp ? "1" : "0") + " warn=" + (c.warnings ? "1" : "0");
    EXPECT_EQ(report("b + 1"), c.plus) << label;
    if (c.back_comp) {  // tolerated: the left operand's type
      EXPECT_EQ(type_of("b + 1"), "boolean") << label;
      // With warnings on, type_of leaves a warning on the stream; if it stayed there, the next
      // report would return it in front of the words error.
      err.take();
    }
    EXPECT_EQ(report("w8 & w4"), c.words) << label;
    SymbType_ptr dup = enumeration({"a", "b", "a"});
    SymbType_set_body_line(dup, 3);
    node_ptr values = SymbType_get_enum_type_values(dup);
    node_set_lineno(values, 3);
    EXPECT_EQ(TypeChecker_is_type_wellformed(tc, dup, name("v")), c.dupes_ok) << label;
    EXPECT_EQ(err.take(), c.dupes) << label;
    SymbType_destroy(dup);
  }
}

TEST_F(ViolationTest, HeaderWithoutFileOrLine) {
  OptsHandler_reset_option_value(opts, "input_file");
  node_ptr e = NodeMgr_new_lined_node(nodemgr, NOT, expr("i"), nullptr, 0);
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, e, nullptr));
  EXPECT_EQ(err.take(), "\nTYPE ERROR file stdin : illegal operand type of \"!\" : integer\n");
}

}  // namespace
