// Expression trees of the model grammar: precedence, associativity, the
// rewrites of V and T, constants, selections, the temporal-operator check
// and the scanner's tokens, as tables of text and printed tree.
#include "parser_fixture.h"

namespace {

// Feeds tables of text to the model parser and compares the printed trees, with one failure line
// per row naming its text. The expression tests go through expr(), whose optional prefix selects
// the kind of formula and which gives "<error>" for refused input and "<report>" where the
// scanner's complaint goes through the error manager. The command tests call the string parsers
// directly, because they check return codes, message wording and the state left behind.
struct Case {
  const char* text;
  const char* tree;
};

TEST_F(ParserTest, SimpleExpressionTrees) {
  // Rows that look alike mark the borders between levels: "?" takes all of "a | b" as its
  // condition but only b from "a <-> b", and "::" binds tighter than "+" while "<<" binds looser.
  // A lone "-1" is UMINUS(1), yet as the low bound of a range it is the number -1. Call arguments
  // come out reversed, as in [b, a], while count keeps their order. Since "-" may be part of a
  // name, "a--b" is one identifier and only "a --b" starts a comment.
  const Case cases[] = {
      {"a & b | c", "OR(AND(a, b), c)"},
      {"a -> b -> c", "IMPLIES(a, IMPLIES(b, c))"},
      {"a <-> b <-> c", "IFF(IFF(a, b), c)"},
      {"a = b = c", "EQUAL(EQUAL(a, b), c)"},
      {"a | b ? c : d", "IFTHENELSE(COLON(OR(a, b), c), d)"},
      {"a <-> b ? c : d", "IFF(a, IFTHENELSE(COLON(b, c), d))"},
      {"a ? b : c ? d : e", "IFTHENELSE(COLON(a, b), IFTHENELSE(COLON(c, d), e))"},
      {"a << b + c", "LSHIFT(a, PLUS(b, c))"},
      {"a :: b + c", "PLUS(CONCATENATION(a, b), c)"},
      {"a mod b * c", "TIMES(MOD(a, b), c)"},
      {"-1", "UMINUS(1)"},
      {"x in -1..3", "SETIN(x, TWODOTS(-1, 3))"},
      {"x in 1..3", "SETIN(x, TWODOTS(1, 3))"},
      {"(1..3)", "TWODOTS(1, 3)"},
      {"{1, 2, 3}", "UNION(UNION(1, 2), 3)"},
      {"x in {a, b} union {c}", "SETIN(x, UNION(UNION(a, b), c))"},
      {"f(a, b)", "NFUNCTION(f, [b, a])"},
      {"(a).b", "DOT(a, b)"},
      {"a[1].b", "DOT(ARRAY(a, 1), b)"},
      {"a.1", "DOT(a, 1)"},
      {"!a.b", "NOT(DOT(a, b))"},
      {"-a[1]", "UMINUS(ARRAY(a, 1))"},
      {"w[3:0]", "BIT_SELECTION(w, COLON(3, 0))"},
      {"self.x", "DOT(SELF(nil), x)"},
      {"case p : a; q : b; esac", "CASE(COLON(p, a), CASE(COLON(q, b), FAILURE))"},
      {"count(a, b, c)", "COUNT([a, b, c])"},
      {"uwconst(3, 8) + swconst(1, 4)", "PLUS(UWCONST(3, 8), SWCONST(1, 4))"},
      {"sizeof(w) + toint(w)", "PLUS(WSIZEOF(w), CAST_TOINT(w))"},
      {"bool(a) & floor(r) = 1", "AND(CAST_BOOL(a), EQUAL(FLOOR(r), 1))"},
      {"word1(a) :: signed(w) :: unsigned(w)",
       "CONCATENATION(CONCATENATION(CAST_WORD1(a), CAST_SIGNED(w)), CAST_UNSIGNED(w))"},
      {"extend(w, 2) = resize(w, 4)", "EQUAL(EXTEND(w, 2), WRESIZE(w, 4))"},
      {"READ(m, 1) = WRITE(m, 1, 2)", "EQUAL(WAREAD(m, 1), WAWRITE(m, WAWRITE(1, 2)))"},
      {"CONSTARRAY(typeof(m), 0)", "CONSTARRAY(TYPEOF(m), 0)"},
      {"x-1", "x-1"},
      {"x - 1", "MINUS(x, 1)"},
      {"a--b", "a--b"},
      {"a --b", "a"},
      {"0009", "9"},
      {"2147483647", "2147483647"},
      {"1.5 + 1.5e3 + 1e-5 + 0e0", "PLUS(PLUS(PLUS(1.5, 1.5e3), 1e-5), 0e0)"},
      {"F'1/2", "f'1/2"},
      {"\"a b\"", "\"a b\""},
      {"TRUEx & next1", "AND(TRUEx, next1)"},
      {"a xor b xnor c", "XNOR(XOR(a, b), c)"},
      {"a /-- a\ncomment --/ & b", "AND(a, b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(expr(c.text), c.tree) << c.text;
}

TEST_F(ParserTest, WordConstantsAndScannerSplits) {
  // rfind with start 0 is a test for the beginning of the string, so these rows check the kind of
  // token and not its value.
  for (const char* w : {"0ud8_255", "0sd8_127", "0b_101", "0h_F", "0uB8_1"})
    EXPECT_TRUE(expr(w).rfind("NUMBER_", 0) == 0) << w << " " << expr(w);
  EXPECT_EQ(expr("0sd8_1"), "NUMBER_SIGNED_WORD");
  // The scanner must not take "1." as the start of a real number here.
  EXPECT_EQ(expr("1..5"), "TWODOTS(1, 5)");
  // "0" followed by an identifier: no production takes two primaries
  for (const char* t : {"0Ub8_1", "0ud8_", "0ud8__1", "a <<< b", "a >>> b", ".5"})
    EXPECT_EQ(expr(t), "<error>") << t;
  // The loop leaves the reports of all its rows in err, so this looks for just one of them.
  EXPECT_TRUE(contains(err.take(), "at token \"<<<\": syntax error"));
}

TEST_F(ParserTest, ScannerErrorsReportThroughTheErrorManager) {
  EXPECT_EQ(expr("2147483648"), "<report>");
  EXPECT_TRUE(contains(err.take(), "illegal integer: \"2147483648\"")) ;
  EXPECT_EQ(expr("a @ b"), "<report>");
  EXPECT_TRUE(contains(err.take(), "illegal character : \"@\""));
  // The value 7 needs three bits and the constant declares two.
  EXPECT_EQ(expr("0ud2_7"), "<report>");
  EXPECT_EQ(expr("\"open"), "<report>");
  EXPECT_TRUE(contains(err.take(), "illegal character : \"\"\""));
}

TEST_F(ParserTest, TemporalExpressionTrees) {
  // V and T have no node of their own in the result: they become the negated U and S of negated
  // operands. Prefix operators bind tighter than U and S but looser than "=", so "G a U b" is
  // U(G(a), b) while X takes in all of "a = b".
  const Case ltl[] = {
      {"a V b", "NOT(U(NOT(a), NOT(b)))"},
      {"a T b", "NOT(S(NOT(a), NOT(b)))"},
      {"X a = b", "X(EQUAL(a, b))"},
      {"G a U b", "U(G(a), b)"},
      {"X EX a", "<error>"},  // a linear-time property takes no CTL operator
      {"G (next(x) = 1)", "G(EQUAL(NEXT(x), 1))"},
      {"G (next(X p))", "<error>"},
      {"G (EX p)", "<error>"},
      {"!G p", "NOT(G(p))"},
      {"F p S q", "S(F(p), q)"},
  };
  for (const Case& c : ltl) EXPECT_EQ(expr(c.text, "LTLWFF "), c.tree) << c.text;
  // EX likewise takes in "a = b" but stops before "&". A bounded until keeps its range outside, as
  // EBU around a plain EU.
  const Case ctl[] = {
      {"EX a = b", "EX(EQUAL(a, b))"},
      {"EX a & b", "AND(EX(a), b)"},
      {"A [ a U b ]", "AU(a, b)"},
      {"E [ a & c BU 1..3 b ]", "EBU(EU(AND(a, c), b), TWODOTS(1, 3))"},
      {"EBF 0..2 p", "EBF(p, TWODOTS(0, 2))"},
      {"!AG p", "NOT(AG(p))"},
      {"AG (x > 0 -> X y)", "<error>"},
      {"EX X a", "<error>"},
  };
  for (const Case& c : ctl) EXPECT_EQ(expr(c.text, "CTLWFF "), c.tree) << c.text;
  EXPECT_EQ(expr("MIN [ a, b ]", "COMPWFF "), "MINU(a, b)");
  EXPECT_EQ(expr("MAX [ a, EF b ]", "COMPWFF "), "MAXU(a, EF(b))");
}

TEST_F(ParserTest, CheckMessagesAndCommands) {
  struct Err {
    const char* text;
    const char* message;
  };
  // The texts fail at two stages. "(a + b).c" fits the grammar and is refused for its shape, with
  // no token named, while "f(x).y" already breaks the grammar at the ".".
  const Err errors[] = {
      {"INIT next(x) = 1;", ": unexpected 'next' operator\n"},
      {"TRANS next(next(x)) = 1;", ": unexpected 'next' operator\n"},
      {"SIMPWFF (a + b).c;", ": incorrect DOT expression\n"},
      {"SIMPWFF 1.5.x;", ": incorrect DOT expression\n"},
      {"SIMPWFF (a + b)(c);", ": incorrect DOT expression\n"},
      {"SIMPWFF f(x).y;", "at token \".\": syntax error\n"},
      {"CTLWFF AG (x > 0 -> X y);", ": unexpected LTL operator\n"},
      {"LTLWFF G (EX p);", ": unexpected CTL operator\n"},
      {"MODULE main", "at token \"MODULE\": unexpected MODULE definition encountered during parsing\n"},
  };
  for (const Err& e : errors) {
    // The text goes in slot 1 and slot 0 stays null; the argv variant further down uses the same
    // layout and counts both slots.
    const char* words[] = {nullptr, e.text};
    node_ptr res = nullptr;
    // Drops what earlier parses printed, so that the checks below see this row's message alone.
    err.take();
    EXPECT_EQ(parser_parse_prefixed_string(env, words, "", &res), 1) << e.text;
    const std::string printed = err.take();
    EXPECT_TRUE(contains(printed, "file <command-line>: ")) << printed;
    EXPECT_TRUE(contains(printed, e.message)) << e.text << " printed " << printed;
  }
  // a string's lines count from its start, whatever line the scanner was
  // left at by a file or a compilation
  vamor_yylineno = 18;
  const char* formula[] = {nullptr, "LTLWFF F ("};
  node_ptr bad = nullptr;
  err.take();
  EXPECT_EQ(parser_parse_prefixed_string(env, formula, "", &bad), 1);
  const std::string reported = err.take();
  EXPECT_TRUE(contains(reported, "file <command-line>: line 1: ")) << reported;
  // the input file option is restored after a string parse
  OptsHandler_set_option_value(opts, "input_file", "model.smv");
  node_ptr res = nullptr;
  // Even an expression read without a context is wrapped in CONTEXT, with nil in the place of the
  // module name.
  EXPECT_EQ(Parser_read_simple_expr_from_string(env, "x + 1", &res), 0);
  EXPECT_EQ(T(res), "SIMPWFF(CONTEXT(nil, PLUS(x, 1)))");
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "input_file"), "model.smv");

  // The keyword and the node do not always agree: FAIRNESS gives JUSTICE and COMPWFF gives LTLWFF.
  // Contexts grow from nil outwards, so "IN m.n" is DOT(DOT(nil, m), n). The predicate list is in
  // reverse order, with the MIRROR entry ahead of the PRED read before it.
  const Case commands[] = {
      {"INIT x = 1;", "INIT(EQUAL(x, 1))"},
      {"FAIRNESS p;", "JUSTICE(p)"},
      {"TRANS next(x) = 1;", "TRANS(EQUAL(NEXT(x), 1))"},
      {"CONSTRAINT p;", "CONSTRAINT(p)"},
      {"ITYPE word[4];", "ITYPE(UNSIGNED_WORD(4))"},
      {"COMPID a.b[2];", "COMPID(ARRAY(DOT(a, b), 2))"},
      {"SIMPWFF p IN m.n;", "SIMPWFF(CONTEXT(DOT(DOT(nil, m), n), p))"},
      {"NEXTWFF next(p) IN m;", "NEXTWFF(CONTEXT(DOT(nil, m), NEXT(p)))"},
      {"COMPWFF MIN [ a, b ];", "LTLWFF(CONTEXT(nil, MINU(a, b)))"},
      {"PREDICATES PRED x > 0; MIRROR m", "PREDS_LIST([MIRROR(m), PRED(EQDEF(DOT(nil, x > 0), GT(x, 0)), 0)])"},
  };
  for (const Case& c : commands) {
    const char* words[] = {nullptr, c.text};
    node_ptr tree = nullptr;
    EXPECT_EQ(parser_parse_argv_with_prefix(env, 2, words, "", "", &tree), 0) << c.text << err.take();
    EXPECT_EQ(T(tree), c.tree) << c.text;
  }
}

TEST_F(ParserTest, BackwardCompatibleCaseCondition) {
  OptsHandler_set_bool_option_value(opts, "backward_compatibility", true);
  OptsHandler_reset_option_value(opts, "input_file");
  node_ptr tree = nullptr;
  EXPECT_EQ(parse_model("MODULE main\nDEFINE d := case\n p : 0;\n 1 : 1;\n esac;\n", &tree), 0);
  // Reaches the module's single DEFINE by position, so a change in how module bodies are nested
  // breaks this line first. Only the condition 1 turns into TRUE; the 1 on the result side stays a
  // number.
  EXPECT_EQ(T(car(car(car(cdr(car(tree)))))), "EQDEF(d, CASE(COLON(p, 0), CASE(COLON(TRUE, 1), FAILURE)))");
  const std::string printed = err.take();
  EXPECT_TRUE(contains(printed, ", line 4) : Deprecated use of \"1\" for case condition\n")) << printed;
}

}  // namespace
