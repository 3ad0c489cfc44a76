// The model-language, indented and s-expression printers on a table of
// trees, the master printer's streams and indentation, and deep trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "node_fixture.h"

namespace {

// Compares printer output with exact strings, in which every blank and newline counts. Trees built
// through the fixture's helpers go to wff, iwff or sexp; some tests drive the master printer
// directly, setting its stream type first and then resetting the text and column. Printers,
// streams and walkers belong to the environment, so a test that registers a transformer on a
// walker removes it again. Internal errors are provoked inside report_of, which returns their text
// for comparison.
class PrinterTest : public NodeEnvTest {};

TEST_F(PrinterTest, ModelLanguageTable) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), p = atom("p"), q = atom("q");
  node_ptr range = mk(TWODOTS, num(1), num(5));
  struct Case { node_ptr tree; const char* text; };
  // Parentheses follow binding strength and nesting: a + b = c needs none, (a + b) * c keeps them,
  // and a - (b - c) keeps them because its right operand has the same strength. A null operand is
  // dropped, so AND(a, null) is a, and AND(null, null) becomes TRUE. The signed 8-bit word 0xFF is
  // -1 and prints its own minus, hence two minus signs under UMINUS. A chain of CASE or IFTHENELSE
  // nodes is flattened into one case, with the last value as the TRUE branch unless it is a
  // FAILURE.
  const std::vector<Case> cases = {
      {mk(AND, a, mk(AND, b, c)), "(a & (b & c))"},
      {mk(AND, mk(AND, a, b), c), "((a & b) & c)"},
      {mk(NOT, mk(NOT, a)), "!(!a)"},
      {mk(EQUAL, mk(PLUS, a, b), c), "a + b = c"},
      {mk(TIMES, mk(PLUS, a, b), c), "(a + b) * c"},
      {mk(PLUS, a, mk(TIMES, b, c)), "a + b * c"},
      {mk(MINUS, a, mk(MINUS, b, c)), "a - (b - c)"},
      {range, "1 .. 5"},
      {mk(X, mk(G, p)), " X ( G p)"},
      {mk(AND, nullptr, nullptr), "TRUE"},
      {mk(AND, a, nullptr), "a"},
      {mk(AND, nullptr, mk(OR, a, b)), "(a | b)"},
      {mk(PLUS, a, nullptr), "+a"},
      {mk(MINUS, mk(PLUS, a, b), nullptr), "-(a + b)"},
      {mk(UMINUS, word(0xFF, 8, true)), "- -0sd8_1"},
      {mk(UMINUS, word(1, 8, true)), "-0sd8_1"},
      {mk(ATOM, name_of("v"), NODE_FROM_INT(3)), "v_3"},
      {mk(IMPLIES, a, mk(IFF, b, c)), "(a -> (b <-> c))"},
      {mk(XOR, a, b), "(a xor b)"},
      {mk(XNOR, a, b), "(a xnor b)"},
      {mk(EU, p, q), "E [ p U q ] "},
      {mk(AU, mk(OR, p, q), q), "A [ (p | q) U q ] "},
      {mk(EBU, mk(EU, p, q), range), "E [ p BU 1..5 q ] "},
      {mk(MINU, p, q), "MIN [ p , q ] "},
      {mk(MAXU, p, q), "MAX [ p , q ] "},
      {mk(EBF, p, range), "EBF 1..5 p"},
      {mk(AG, mk(EF, p)), "AG (EF p)"},
      {mk(S, p, q), "(p S q)"},
      {mk(U, p, mk(V, p, q)), "(p U (p V q))"},
      {mk(EQDEF, a, mk(EQDEF, b, c)), "a := (b := c)"},
      {mk(NEXT, a), "next(a)"},
      {mk(SMALLINIT, mk(PLUS, a, b)), "init(a + b)"},
      {mk(CAST_BOOL, a), "bool(a)"},
      {mk(FLOOR, a), "floor(a)"},
      {mk(EXTEND, a, num(4)), "extend(a , 4)"},
      {mk(SETIN, a, mk(UNION, b, c)), "a in b union c"},
      {mk(LSHIFT, a, num(2)), "a << 2"},
      {mk(RROTATE, a, num(2)), "a >>> 2"},
      {mk(MOD, a, b), "a mod b"},
      {mk(CONCATENATION, a, mk(CONCATENATION, b, c)), "a :: (b :: c)"},
      {mk(BIT_SELECTION, mk(CONCATENATION, a, b), mk(COLON, num(3), num(0))), "(a :: b)[3 : 0]"},
      {mk(DOT, mk(DOT, nullptr, a), b), "a.b"},
      {mk(ARRAY, a, num(2)), "a[2]"},
      {mk(BIT, a, NODE_FROM_INT(7)), "a.7"},
      {mk(CONTEXT, mk(DOT, nullptr, a), b), "b IN a"},
      {mk(CONTEXT, nullptr, b), "b"},
      {mk(SCALAR, mk(CONS, a, mk(CONS, b, nullptr))), "{a, b}"},
      {mk(CONSTANTS, mk(CONS, a, nullptr)), "CONSTANTS a;"},
      {mk(ATTIME, a, num(3)), "@3{a}"},
      {mk(TRUE, nullptr), "TRUE"},
      {mk(FALSE, nullptr), "FALSE"},
      {mk(SELF, nullptr), "self"},
      {mk(BOOLEAN, nullptr), "boolean"},
      {mk(INT, nullptr), "integer"},
      {mk(REAL, nullptr), "real"},
      {mk(CONTINUOUS, nullptr), "continuous"},
      {num(-12), "-12"},
      {word(255, 8), "0ud8_255"},
      {mk(UNSIGNED_WORD, num(8)), "word[8]"},
      {mk(UNSIGNED_WORD, mk(CONS, a, mk(CONS, b, nullptr))), "word1(a) :: word1(b)"},
      {mk(WAREAD, a, b), "READ(a, b)"},
      {mk(WAWRITE, a, mk(WAWRITE, b, c)), "WRITE(a, b, c)"},
      {mk(UWCONST, a, b), "uwconst(a, b)"},
      {mk(SWCONST, a, b), "swconst(a, b)"},
      {mk(WRESIZE, a, num(4)), "resize(a, 4)"},
      {mk(WSIZEOF, a), "sizeof(a)"},
      {mk(CAST_TOINT, a), "toint(a)"},
      {mk(COUNT, a), "count(a)"},
      {mk(TYPEOF, a), "typeof(a)"},
      {mk(CONSTARRAY, mk(TYPEOF, a), num(0)), "CONSTARRAY(typeof(a), 0)"},
      {mk(ARRAY_DEF, mk(CONS, a, nullptr)), "[a]"},
      {mk(NFUNCTION, a, mk(CONS, b, mk(CONS, c, nullptr))), "a(c, b)"},  // arguments are kept last first
      {mk(WORDARRAY_TYPE, num(4), mk(UNSIGNED_WORD, num(8))), "array word[4] of word[8]"},
      {mk(INTARRAY_TYPE, mk(BOOLEAN, nullptr)), "array integer of boolean"},
      {mk(VAR, a), "VAR a"},
      {mk(IFTHENELSE, mk(COLON, p, a), b), " (p ? a : b) "},
      {mk(CASE, mk(COLON, p, a), mk(CASE, mk(COLON, q, b), c)), "case\np : a;\nq : b;\nTRUE : c;\nesac"},
      {mk(CASE, mk(COLON, p, a), mk(IFTHENELSE, mk(COLON, q, b), c)), "case\np : a;\nq : b;\nTRUE : c;\nesac"},
      {mk(CASE, mk(COLON, p, a), mk(FAILURE, nullptr)), "case\np : a;\nesac"},
      {NODE_NO_VALUE, "*no value*"},
      {nullptr, ""},
  };
  // EXPECT, not ASSERT, so one mismatch does not hide the results of the remaining rows.
  for (const Case& c : cases) EXPECT_EQ(wff(c.tree), c.text);
}

TEST_F(PrinterTest, IndentedCaseLayout) {
  node_ptr p = atom("p"), q = atom("q"), a = atom("a"), b = atom("b"), d = atom("d");
  // The right operand of a CASE is the rest of the branches; d is not a case, so it becomes the
  // TRUE branch.
  node_ptr cs = mk(CASE, mk(COLON, p, a), mk(CASE, mk(COLON, q, b), d));
  EXPECT_EQ(iwff(cs), "case\n    p : a;\n    q : b;\n    TRUE : d;\nesac");
  EXPECT_EQ(wff(cs), "case\np : a;\nq : b;\nTRUE : d;\nesac");
  // Nested: the inner branches start just after the inner "case"; each
  // "esac" goes to the indentation that encloses its case.
  node_ptr nested = mk(EQDEF, a, mk(IFTHENELSE, mk(COLON, p, cs), b));
  // Branches line up with the column reached after the word case. The outer one follows "a := ",
  // so 5 + 4 = 9; the inner one starts after "p : " at column 9, so 9 + 4 + 4 = 17. The inner esac
  // returns to 9, the outer one to 0.
  EXPECT_EQ(iwff(nested),
            "a := case\n"
            "         p : case\n"
            "                 p : a;\n"
            "                 q : b;\n"
            "                 TRUE : d;\n"
            "         esac;\n"
            "         TRUE : b;\n"
            "esac");
  // Non-case nodes print as with the one-line printer.
  EXPECT_EQ(iwff(mk(AND, a, b)), "(a & b)");
  node_ptr failing = mk(CASE, mk(COLON, p, a), mk(FAILURE, nullptr));
  // Without a default value the indented printer still starts the line for it, leaving four blanks
  // before esac; the one-line printer leaves no such line.
  EXPECT_EQ(iwff(failing), "case\n    p : a;\n    \nesac");
}

TEST_F(PrinterTest, UnsupportedKindsAreInternalErrors) {
  // Both operands are valid atoms, so the error can only come from the kind itself, and its number
  // must appear in the message.
  for (int type : {SEMI, COLON, COMMA, FROZENVAR, ITYPE, ARRAY_ELEMENTS, INTARRAY, TRANS, SIGNED_WORD}) {
    node_ptr n = mk(type, atom("a"), atom("b"));
    EXPECT_TRUE(contains(report_of([&] { wff(n); }),
                         "printer_wff_core_print_node: not supported type = " + std::to_string(type)))
        << type;
  }
}

TEST_F(PrinterTest, SexpForms) {
  node_ptr a = atom("a"), b = atom("b");
  EXPECT_EQ(sexp(mk(TRUE, nullptr)), "(TRUE)\n");
  EXPECT_EQ(sexp(nullptr), " Nil ");
  EXPECT_EQ(sexp(NODE_NO_VALUE), "No value");
  // The node writes a newline and its opening, each atom writes "(ATOM ...)" with its own newline,
  // and the node then closes with another. Layout is therefore the sum of what each kind emits,
  // and changing one kind alters the text of all its parents.
  EXPECT_EQ(sexp(mk(AND, a, b)), "\n(AND (ATOM a)\n(ATOM b)\n)\n");
  EXPECT_EQ(sexp(mk(NOT, a)), "\n(NOT (ATOM a)\n)\n");
  EXPECT_EQ(sexp(mk(DOT, nullptr, a)), "(DOT  Nil (ATOM a)\n)\n");
  EXPECT_EQ(sexp(num(3)), "\n(NUMBER 3)\n");
  EXPECT_EQ(sexp(word(5, 4)), "\n(NUMBER_UNSIGNED_WORD 0ud4_5)\n");
  EXPECT_EQ(sexp(mk(NEXT, a)), "\n(NEXT ((ATOM a)\n)) \n");
  EXPECT_EQ(sexp(mk(EQDEF, a, b)), "\n\t(EQDEF (ATOM a)\n(ATOM b)\n)\n");
  EXPECT_EQ(sexp(mk(IFTHENELSE, mk(COLON, a, b), b)),
            "\n (IFTHENELSE \n(COLON (ATOM a)\n(ATOM b)\n)\n(ATOM b)\n)\n\n");
  EXPECT_EQ(sexp(mk(BIT, a, NODE_FROM_INT(2))), "\n(BIT (ATOM a)\n 2)\n");
  // The left operand of VAR is replaced by fixed text even though it is a plain atom here; IVAR
  // below prints its left operand.
  EXPECT_EQ(sexp(mk(VAR, a, b)), "\n(VAR (CAR (BDD TO BE PRINTED))(CDR (ATOM b)\n))\n\n");
  EXPECT_EQ(sexp(mk(IVAR, a, nullptr)), "\n (IVAR (ATOM a)\n)\n\n");
  EXPECT_EQ(sexp(mk(LAMBDA, a, nullptr)), "\n (LAMBDA <can be node or bdd>, Nil)\n\n");
  EXPECT_EQ(sexp(mk(PSLSPEC, a)), "\n(PSL specification)\n");
  EXPECT_EQ(sexp(mk(ARRAY, a, num(1))), "\n(ARRAY (ATOM a)\n\n(NUMBER 1)\n) \n");
  // Unlike wff, the s-expression printer raises no error for a kind it lacks: it writes the
  // descriptor number into the output.
  for (int type : {ITYPE, WORDARRAY_TYPE, ARRAY_ELEMENTS, CONSTARRAY, INTARRAY, INTARRAY_TYPE, TYPEOF}) {
    EXPECT_EQ(sexp(mk(type, a, b)),
              "\n\n ********* No Match \n********** Descriptor: " + std::to_string(type) + " \n\n");
  }
}

TEST_F(PrinterTest, PslForms) {
  node_ptr a = atom("a"), b = atom("b");
  node_ptr sere = mk(1001, a);
  EXPECT_EQ(wff(sere), "{a}");
  EXPECT_EQ(wff(mk(1014, sere)), "always {a}");
  // AND brings its own parentheses and 1014 adds another pair around it, whereas the braced
  // operand in the line above gets none.
  EXPECT_EQ(wff(mk(1014, mk(AND, a, b))), "always ((a & b))");
  EXPECT_EQ(wff(mk(1005, mk(1053, nullptr), nullptr)), "{[*]}");
  EXPECT_EQ(wff(mk(1005, mk(1053, sere), num(3))), "{{a}[*3]}");
  // The NOT node without an operand is not printed as an expression; it shows up only as the !
  // after b.
  EXPECT_EQ(wff(mk(1011, mk(COLON, sere, b), mk(NOT, nullptr))), "({a} |-> b!)");
  EXPECT_EQ(wff(mk(1041, a, b)), "(a until! b)");
  EXPECT_EQ(wff(mk(1046, a, mk(COLON, num(2), nullptr))), "X! [2] (a)");
  EXPECT_EQ(wff(mk(1004, mk(1050, a, b))), "{a && b}");
  EXPECT_EQ(wff(mk(1009, a, mk(SETIN, nullptr, mk(BOOLEAN, nullptr)))), "forall a in boolean");
  EXPECT_EQ(wff(mk(1061, a, mk(COLON, num(3), num(0)))), "select(a, 3, 0)");
  // Core and PSL kinds mix in one tree: the master printer hands the 1014 operand over to the PSL
  // printer while the AND is being printed.
  EXPECT_EQ(iwff(mk(AND, mk(1014, sere), b)), "(always {a} & b)");
  // Kind 1053 was accepted above as the left operand of 1005, but printed on its own it is an
  // error.
  EXPECT_TRUE(contains(report_of([&] { wff(mk(1053, a)); }), "printer_psl_print_node: not supported type"));
}

TEST_F(PrinterTest, StringsIndentationAndStreams) {
  MasterPrinter_ptr p = MasterPrinter_get_wff(env);
  MasterPrinter_set_stream_type(p, STREAM_TYPE_STRING, nullptr, nullptr);
  MasterPrinter_reset_stream(p, 0);
  ASSERT_TRUE(MasterPrinter_print_string(p, "ab"));
  MasterPrinter_push_indent(p);  // column 2
  // The reset discards the text "ab" and sets the column to 4 without writing blanks, which is why
  // the buffer below starts with "xy".
  MasterPrinter_reset_stream(p, 4);
  MasterPrinter_push_indent(p);  // column 4
  ASSERT_TRUE(MasterPrinter_print_string(p, "xy\nzzz"));
  EXPECT_STREQ(MasterPrinter_get_string_buffer(p), "xy\n    zzz");
  // After the newline four blanks are written and then zzz, so the column is 4 + 3 = 7.
  EXPECT_EQ(p->column(), 7);
  MasterPrinter_pop_indent(p);
  // Two columns were pushed but only one pop succeeds, because the reset between the pushes also
  // emptied the indentation stack.
  EXPECT_TRUE(contains(report_of([&] { MasterPrinter_pop_indent(p); }),
                       "printout failure: empty indentation stack!"));

  // Two sprints give two copies, each with its own text only.
  char* s1 = MasterPrinter_sprint_node(p, atom("first"));
  char* s2 = MasterPrinter_sprint_node(p, atom("second"));
  EXPECT_STREQ(s1, "first");
  EXPECT_STREQ(s2, "second");
  EXPECT_NE(s1, s2);
  // The caller owns each returned string and releases it with std::free. Since s1 is compared
  // after the second sprint, it cannot share the printer's reused buffer.
  std::free(s1);
  std::free(s2);

  // A write function receives the indentation one blank at a time.
  std::vector<std::string> pieces;
  auto writer = [](const char* text, void* arg) {
    static_cast<std::vector<std::string>*>(arg)->push_back(text);
    return 1;
  };
  // The unary plus turns the captureless lambda into a plain function pointer, which the cast to
  // void* requires; &pieces comes back as the writer's second argument.
  MasterPrinter_set_stream_type(p, STREAM_TYPE_FUNCTION, reinterpret_cast<void*>(+writer), &pieces);
  // Column 2 is only recorded, not written: the first piece is "a", and the two blanks appear
  // after the newline.
  MasterPrinter_reset_stream(p, 2);
  MasterPrinter_push_indent(p);
  ASSERT_TRUE(MasterPrinter_print_string(p, "a\nb"));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "\n", " ", " ", "b"}));
  // A failing writer makes the print fail.
  MasterPrinter_set_stream_type(p, STREAM_TYPE_FUNCTION,
                                reinterpret_cast<void*>(+[](const char*, void*) { return 0; }), nullptr);
  EXPECT_FALSE(MasterPrinter_print_string(p, "x"));
  EXPECT_TRUE(contains(report_of([&] { MasterPrinter_set_stream_type(p, 9, nullptr, nullptr); }),
                       "MasterPrinter::set_stream_type: Invalid stream type"));

  // Printing on a file, at a column.
  FILE* f = std::tmpfile();
  // Starting at column 3 adds no blanks, since the one-line printer pushes no indentation for its
  // case branches.
  ASSERT_TRUE(MasterPrinter_print_node_at_column(p, f, mk(CASE, mk(COLON, atom("c"), num(1)), num(2)), 3));
  EXPECT_EQ(MasterPrinter_get_stream_type(p), STREAM_TYPE_FILE);
  // A stream opened for update must be repositioned between writing and reading.
  std::rewind(f);
  char buf[128] = {0};
  size_t got = std::fread(buf, 1, sizeof buf - 1, f);
  EXPECT_EQ(std::string(buf, got), "case\nc : 1;\nTRUE : 2;\nesac");
  std::fclose(f);
  // The file print left the printer on the file stream, and that file is now closed, so the
  // default stream is restored.
  MasterPrinter_set_stream_type(p, STREAM_TYPE_DEFAULT, nullptr, nullptr);
}

TEST_F(PrinterTest, TransformersRewriteBeforePrinting) {
  MasterPrinter_ptr p = MasterPrinter_get_wff(env);
  NodeWalker_ptr core = MasterNodeWalker_get_walker(p, "Core Wff Printer");
  ASSERT_NE(core, nullptr);
  struct Ctx { node_ptr from, to; } ctx{atom("secret"), atom("x")};
  // Returning the node unchanged means no rewrite. Comparing pointers is enough because equal
  // atoms are the same shared node.
  auto swap = [](NodeWalker_ptr, node_ptr n, void* arg) {
    Ctx* c = static_cast<Ctx*>(arg);
    return n == c->from ? c->to : n;
  };
  // The walker keeps a pointer to ctx, a local, so the transformer has to be removed by this index
  // before the test returns.
  const int idx = NodeWalker_add_transformer(core, +swap, &ctx);
  node_ptr list = mk(CONS, atom("a"), mk(CONS, atom("secret"), nullptr));
  // Both occurrences change, the direct operand and the one inside the list, so the transformer is
  // applied to nested nodes too.
  EXPECT_EQ(wff(mk(AND, atom("secret"), list)), "(x & a, x)");
  NodeWalker_remove_transformer(core, idx);
  EXPECT_EQ(wff(mk(AND, atom("secret"), list)), "(secret & a, secret)");
}

TEST_F(PrinterTest, DeepLeftNestedChainsPrintWithoutRecursion) {
  const int kTerms = 100000;
  node_ptr chain = atom("c0");
  for (int i = 1; i < kTerms; ++i) chain = mk(AND, chain, atom(i % 2 ? "a" : "b"));
  const std::string text = wff(chain);
  // Each AND adds six characters around its left operand and "c0" supplies two: 99,999 * 6 + 2 =
  // 599,996.
  EXPECT_EQ(text.size(), (kTerms - 1) * std::string("( & a)").size() + 2);
  EXPECT_EQ(text.compare(0, 6, "((((((" ), 0);
  // The last i is 99,999, which is odd, so the outermost right operand is a.
  EXPECT_EQ(text.substr(text.size() - 5), " & a)");
  const std::string sx = sexp(chain);
  EXPECT_EQ(sx.compare(0, 12, "\n(AND \n(AND "), 0);
  // The same depth nested to the right, and a long list.
  node_ptr right = atom("z");
  node_ptr list = nullptr;
  for (int i = 0; i < kTerms; ++i) {
    right = mk(OR, atom("a"), right);
    list = mk(CONS, atom("a"), list);
  }
  // Each OR adds six characters and the innermost z one, giving 600,001.
  EXPECT_EQ(wff(right).size(), static_cast<size_t>(kTerms) * std::string("(a | )").size() + 1);
  // 100,000 one-letter atoms and 99,999 separators of two characters make 299,998, which is 3 *
  // 100,000 - 2.
  EXPECT_EQ(wff(list).size(), static_cast<size_t>(kTerms) * 3 - 2);
  EXPECT_EQ(iwff(chain), text);
}

}  // namespace
