// The PSL parser: properties from strings and inside models, tree shapes,
// grouping, kind errors, and the node layer's numberings and value sets.
#include "core/parser/psl/pslExpr.h"
#include "parser_fixture.h"

namespace {

// Compares what the PSL reader yields with expected printed trees, return codes and error text.
// Most tests go through psl(), which puts the PSLSPEC word in front of a text and folds the
// outcome into one string: a tree, "<error N>" for a nonzero return, or "<stopped>" when the read
// unwinds to ErrorMgr_protect. Tests that need the node itself, another keyword or several words
// call read() directly. The later tests use such nodes to check embedding in models, operator
// numberings, replicator value sets and classification.
class PslTest : public ParserTest {
 protected:
  /* Parses the words as one property (the ";" is appended). */
  int read(std::vector<const char*> words, node_ptr* res) {
    // The word count is passed with the array, so a null word is an ordinary entry and does not
    // end the list; the test of bare properties depends on that.
    return Parser_read_psl_from_string(env, static_cast<int>(words.size()), words.data(), res);
  }
  /* The tree of "PSLSPEC <text>", or "<error N>". */
  std::string psl(const std::string& text) {
    node_ptr res = nullptr;
    int r = -1;
    // r and res mean something only if the read came back by itself, so the unwound case is sorted
    // out first. The two failure strings keep apart a syntax error, which returns 1, and a kind or
    // number error, which leaves through the error manager.
    if (!ErrorMgr_protect(errmgr, [&] { r = read({"PSLSPEC", text.c_str()}, &res); }))
      return "<stopped>";
    if (r != 0) return "<error " + std::to_string(r) + ">";
    return T(res);
  }
};

// Neighbouring rows pin down how far an operator reaches. G takes all of "a -> b" while next stops
// before "->"; next takes in "a until b" while X binds tighter than until, yet X still takes in "a
// & b". For suffix implications, NOT(nil) as second child records a strong right side: "{a} |->
// {b}!" has it, "{a} |-> {b}" does not, and "{a} (b)" gets it without a "!".
TEST_F(PslTest, TreesOfOperatorsAndGrouping) {
  // Kinds that print as a number, such as type1014 for always, tie these strings to the numeric
  // values of the node kinds, so renumbering them changes the expected text.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"always p", "type1014(p)"},
      {"never (a & b)", "type1015(AND(a, b))"},
      {"G a -> b", "G(IMPLIES(a, b))"},
      {"next a -> b", "IMPLIES(type1036(a), b)"},
      {"next a until b", "type1036(type1042(a, b))"},
      {"X a & b", "type1047(AND(a, b))"},
      {"X a until b", "type1042(type1047(a), b)"},
      {"a-b", "a-b"},
      {"a - b", "MINUS(a, b)"},
      {"True", "True"},
      {"TRUE", "TRUE"},
      {"a || b in s", "SETIN(OR(a, b), s)"},
      {"a && b", "AND(a, b)"},
      {"a ^ b", "type1052(a, b)"},
      {"a == b", "EQUAL(a, b)"},
      {"p until! q", "type1041(p, q)"},
      {"p before! q", "type1037(p, q)"},
      {"[a U b]", "U(a, b)"},
      {"{a ; b ; c} |-> {d}", "type1011(COLON(type1002(type1001(a), type1002(type1001(b), type1001(c))), type1001(d)))"},
      {"{a} |-> {b}!", "type1011(COLON(type1001(a), type1001(b)), NOT(nil))"},
      {"{a} |=> {b}", "type1013(COLON(type1001(a), type1001(b)))"},
      {"{a} (b)", "type1011(COLON(type1001(a), b), NOT(nil))"},
      {"always {a[*2]}", "type1014(type1005(type1053(type1001(a)), 2))"},
      {"always {a[*1:inf] ; b}", "type1014(type1002(type1005(type1053(type1001(a)), type1059(1, inf)), type1001(b)))"},
      {"always {[+]}", "type1014(type1005(type1056(nil)))"},
      {"{a}", "<error 1>"},
      {"next[3](p)", "type1036(p, COLON(3))"},
      {"next_a[2:4](p)", "type1033(p, COLON(type1059(2, 4)))"},
      {"next_event(b)(p)", "type1030(p, COLON(nil, b))"},
      {"next_event!(b)[2](p)", "type1029(p, COLON(2, b))"},
      {"next_event_e(b)[1:2](p)", "type1028(p, COLON(type1059(1, 2), b))"},
      {"AG (a -> AF b)", "AG(IMPLIES(a, AF(b)))"},
      {"A [a U b]", "AU(a, b)"},
      {"forall i in {1, 2} : p", "type1007(type1009(i, SETIN(nil, [2, 1])), p)"},
      {"forall i in boolean : p", "type1007(type1009(i, SETIN(nil, BOOLEAN(nil))), p)"},
      {"c ? a : b", "type1060(COLON(c, a), b)"},
      {"case a : 1; TRUE : 2; esac", "CASE(COLON(a, 1), CASE(COLON(TRUE, 2), FAILURE))"},
      {"m.x[2] = 3", "EQUAL(ARRAY(DOT(m, x), 2), 3)"},
      {"p IN m", "CONTEXT(DOT(nil, m), p)"},
      {"a within (b) c", "<error 1>"},
  };
  for (const Case& c : cases) EXPECT_EQ(psl(c.text), c.tree) << c.text;
}

TEST_F(PslTest, NameAndGrsequence) {
  node_ptr res = nullptr;
  // Calls read() because psl() would put PSLSPEC in front of the grsequence keyword. The result is
  // the bare sequence, with no property node around it.
  ASSERT_EQ(read({"grsequence {a ; b}"}, &res), 0);
  EXPECT_EQ(T(res), "type1002(type1001(a), type1001(b))");
}

/* A property as a user types it: no keyword and no ";", in several words,
   some of them missing. */
TEST_F(PslTest, WordsOfABarePropertyGetTheirSemicolon) {
  node_ptr res = nullptr;
  ASSERT_EQ(read({"always", nullptr, "(a -> b)"}, &res), 0) << err.take();
  EXPECT_EQ(T(res), "type1014(IMPLIES(a, b))");
}

TEST_F(PslTest, KindErrorsStopTheCommand) {
  // an FL property where a sequence element is expected, a number against &&,
  // a property compared with "="
  for (const char* text : {"{always a}", "a && 3", "(always a) = b", "AG (next a)"}) {
    // These texts fail by unwinding, not by a return of 1 as the lone "{a}" does in the tree
    // table, so psl() must give "<stopped>".
    EXPECT_EQ(psl(text), "<stopped>") << text;
    const std::string e = err.take();
    EXPECT_TRUE(contains(e, "Type error: ")) << text << ": " << e;
  }
  // Read once more because the loop has already taken the error text; this time the message with
  // the line number is checked.
  EXPECT_EQ(psl("a && 3"), "<stopped>");
  EXPECT_TRUE(contains(err.take(), "PSL parse error line 1: wrong type."));
}

TEST_F(PslTest, WholeFiles) {
  const std::string good = write_file("p.psl", "PSLSPEC always (a -> next! b);\n");
  node_ptr res = nullptr;
  ASSERT_EQ(Parser_read_psl_from_file(env, good.c_str(), &res), 0) << err.take();
  // The expected tree comes from reading the same property as a string, so the two entry points
  // are held to each other and not to a literal. The file carries its own ";", while the string
  // form gets one appended.
  EXPECT_EQ(T(res), T([&] {
              node_ptr r = nullptr;
              read({"PSLSPEC always (a -> next! b)"}, &r);
              return r;
            }()));
  const std::string bad = write_file("q.psl", "PSLSPEC\nalways (a ->;\n");
  // Clears the tree of the good file; otherwise a failed read that left res alone would fail the
  // null check below.
  res = nullptr;
  EXPECT_EQ(Parser_read_psl_from_file(env, bad.c_str(), &res), 1);
  EXPECT_EQ(res, nullptr);
  EXPECT_TRUE(contains(err.take(), "PSL parse error line 2"));
  // A file that cannot be opened unwinds instead of returning 1, hence the protect around this
  // call only.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Parser_read_psl_from_file(env, (dir + "/none.psl").c_str(), &res); }));
  EXPECT_TRUE(contains(err.take(), "cannot open input file"));
}

TEST_F(PslTest, LexicalAndSyntaxErrors) {
  // 2147483648 is one more than the largest 32-bit signed integer, 2147483647.
  EXPECT_EQ(psl("x = 2147483648"), "<stopped>");
  EXPECT_TRUE(contains(err.take(), "illegal integer: \"2147483648\""));
  EXPECT_EQ(psl("a ~| b"), "<error 1>");
  EXPECT_TRUE(contains(err.take(), "PSL parse error line 1: syntax error"));
  node_ptr res = nullptr;
  EXPECT_EQ(read({"PSLSPEC\n\nalways (a"}, &res), 1);
  EXPECT_TRUE(contains(err.take(), "PSL parse error line 3: syntax error"));
}

TEST_F(PslTest, EmbeddedInModelHandsInputBack) {
  node_ptr tree = nullptr;
  // The model parser must get the rest of the input back after each property's ";". LTLSPEC
  // follows the first one without even a blank, so a PSL read that took one token too many would
  // lose it; INVARSPEC checks the same after the named property.
  const int r = parse_model(
      "MODULE main\nVAR a : boolean; b : boolean;\nPSLSPEC\n  always (a -> next b);LTLSPEC G a\n"
      "PSLSPEC NAME p1 := {a ; b} |-> {a}!;\nINVARSPEC a\n",
      &tree);
  ASSERT_EQ(r, 0) << err.take();
  const std::string t = T(tree);
  EXPECT_TRUE(contains(t, "PSLSPEC(type1014(IMPLIES(a, type1036(b))))")) << t;
  EXPECT_TRUE(contains(t, "LTLSPEC(G(a))")) << t;
  EXPECT_TRUE(contains(t, "PSLSPEC(type1011(")) << t;
  EXPECT_TRUE(contains(t, "p1")) << t;
  EXPECT_TRUE(contains(t, "INVARSPEC(a)")) << t;
}

TEST_F(PslTest, EmbeddedErrorsCarryTheModelLine) {
  node_ptr tree = nullptr;
  EXPECT_NE(parse_model("MODULE main\nVAR a : boolean;\nPSLSPEC\n  always (a ->\n  ) ;\n", &tree), 0);
  EXPECT_TRUE(contains(err.take(), "PSL parse error line 5: syntax error"));
  EXPECT_NE(parse_model("MODULE main\nVAR a : boolean;\nPSLSPEC always a\n", &tree), 0);
  EXPECT_TRUE(contains(err.take(), "Unexpected end of file (did you forget a semicolon ';' ?)"));
  // lines after a property spanning lines are still counted right
  EXPECT_NE(parse_model("MODULE main\nPSLSPEC always\n a;\nVAR a : ;\n", &tree), 0);
  EXPECT_TRUE(contains(err.take(), "line 4")) ;
}

TEST_F(PslTest, OperatorNumberings) {
  // An operator without a counterpart gives -1 here, whereas the last two calls of this test must
  // unwind.
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_PSL2CORE, PSL_NEVER), -1);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_PSL2CORE, PSL_NEXT), X);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_PSL2TOK, EQUAL), 460);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_TOK2PSL, 456), EQUAL);
  // The two directions are not inverses: both this line and the next use token 279, but
  // PSL_BRACE_CONCATENATION turned into a token and back ends up as CONCATENATION.
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_TOK2PSL, 279), CONCATENATION);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_PSL2TOK, PSL_BRACE_CONCATENATION), 279);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_TOK2CORE, 385), G);
  EXPECT_EQ(psl_conv_op(env, PSL_CONV_PSL2PSL, PSL_SELECT), PSL_SELECT);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_conv_op(env, PSL_CONV_TOK2CORE, 386); }));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_conv_op(env, 5, AND); }));
}

TEST_F(PslTest, ReplicatorValueSetsAndIdentifiers) {
  node_ptr res = nullptr;
  ASSERT_EQ(read({"PSLSPEC forall i in {1:3} : p"}, &res), 0);
  node_ptr set = psl_node_get_replicator_normalized_value_set(env, psl_node_get_replicator(res));
  EXPECT_EQ(T(set), "[1, 2, 3]");
  ASSERT_EQ(read({"PSLSPEC forall i in boolean : p"}, &res), 0);
  EXPECT_EQ(T(psl_node_get_replicator_normalized_value_set(env, psl_node_get_replicator(res))), "[FALSE, TRUE]");
  // A reversed range parses without complaint and is refused only when the value set is
  // normalized, so the read stays outside the protect. The indexed replicator below behaves the
  // same way.
  ASSERT_EQ(read({"PSLSPEC forall i in {3:1} : p"}, &res), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_node_get_replicator_normalized_value_set(env, psl_node_get_replicator(res)); }));
  EXPECT_TRUE(contains(err.take(), "Range with high bound greater than low bound."));
  ASSERT_EQ(read({"PSLSPEC forall i [0:1] in {1} : p"}, &res), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_node_get_replicator_normalized_value_set(env, psl_node_get_replicator(res)); }));
  EXPECT_TRUE(contains(err.take(), "Replicator range not yet handled."));

  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  node_ptr a = node_env_find_atom(env, "a");
  node_ptr b = node_env_find_atom(env, "b");
  node_ptr da = NodeMgr_find_node(nm, DOT, nullptr, a);
  EXPECT_FALSE(psl_node_is_id_equal(env, NodeMgr_find_node(nm, DOT, da, b), da));
  // The node is built anew from the atom's own text, so equality has to look at content as well as
  // at the pointer.
  EXPECT_TRUE(psl_node_is_id_equal(env, NodeMgr_new_node(nm, ATOM, car(a), nullptr), a));
}

TEST_F(PslTest, Classification) {
  auto tree = [&](const char* text) {
    node_ptr res = nullptr;
    // EXPECT, since ASSERT returns without a value and would not compile in a lambda that returns
    // a node.
    EXPECT_EQ(read({"PSLSPEC", text}, &res), 0) << text;
    return res;
  };
  EXPECT_TRUE(psl_node_is_propositional(tree("a & !b -> c")));
  EXPECT_FALSE(psl_node_is_propositional(tree("a xnor b")));
  EXPECT_FALSE(psl_node_is_obe(tree("a xnor b")));
  EXPECT_TRUE(psl_node_is_obe(tree("AG (a -> EF b)")));
  EXPECT_FALSE(psl_node_is_obe(tree("always a")));
  EXPECT_TRUE(psl_node_is_ltl_without_sere(tree("always (a -> next_event(b)(c))")));
  EXPECT_FALSE(psl_node_is_ltl_without_sere(tree("{a ; b} |-> {c}!")));
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  // Built by hand to put a branching operator under a linear one: G alone would pass, so the check
  // must look below the root.
  node_ptr ex = NodeMgr_find_node(nm, EX, node_env_find_atom(env, "a"), nullptr);
  EXPECT_FALSE(psl_node_is_ltl_without_sere(NodeMgr_find_node(nm, G, ex, nullptr)));
}

}  // namespace
