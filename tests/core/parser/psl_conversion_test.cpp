// Translation of PSL properties into core LTL and CTL, the handled-formula
// test with its messages, and the sequence predicates.
#include <array>

#include "core/parser/psl/pslConv.h"
#include "core/parser/psl/pslExpr.h"

#include "parser_fixture.h"

namespace {

// Takes a property from text to PSL tree to core formula, printed in the fixture's functional
// notation so that expectations are plain strings.
class PslConvTest : public ParserTest {
 protected:
  node_ptr tree(const std::string& text) {
    node_ptr res = nullptr;
    // The parser takes separate words like a command line, so the keyword and the property text
    // are two entries and the count is 2.
    const std::array<const char*, 2> words = {"PSLSPEC", text.c_str()};
    // A parse failure is recorded but does not end the test; the caller goes on with whatever the
    // result pointer holds.
    EXPECT_EQ(Parser_read_psl_from_string(env, 2, words.data(), &res), 0) << text;
    return res;
  }
  /* The core formula of a property, or "<stopped>" when the conversion
     ended the command. */
  std::string core(const std::string& text) {
    node_ptr p = tree(text);
    node_ptr res = nullptr;
    // A conversion that gives up leaves through the error manager instead of returning, so without
    // this guard the result would be read although it was never set.
    if (!ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, p); })) return "<stopped>";
    return T(res);
  }
};

// Weak operators become the strong form or an endless wait: "p until q" is U(p, q) or G(p), while
// "p until! q" is U(p, q) alone. The underscore variants of until also demand q at the last step
// of p.
TEST_F(PslConvTest, ConversionTable) {
  // Counts turn into nested X. For next_a[2:4](p), two X reach position 2, then each further X
  // adds one more position, so p is required at 2, 3 and 4; next_e joins the same positions with
  // OR.
  struct Case {
    const char* psl;
    const char* core;
  } cases[] = {
      {"always p", "G(p)"},
      {"never p", "G(NOT(p))"},
      {"p until q", "OR(U(p, q), G(p))"},
      {"p until! q", "U(p, q)"},
      {"p until_ q", "OR(U(p, AND(p, q)), G(p))"},
      {"p until!_ q", "U(p, AND(p, q))"},
      {"p before! q", "U(NOT(q), AND(p, NOT(q)))"},
      {"p before q", "OR(U(NOT(q), AND(p, NOT(q))), G(NOT(q)))"},
      {"p before!_ q", "U(NOT(q), p)"},
      {"p before_ q", "OR(U(NOT(q), p), G(NOT(q)))"},
      {"eventually! p", "F(p)"},
      {"next p", "X(p)"},
      {"X! p", "X(p)"},
      {"next[3](p)", "X(X(X(p)))"},
      {"next[0](p)", "p"},
      {"next_a[2:4](p)", "X(X(AND(p, X(AND(p, X(p))))))"},
      {"next_e[2:4](p)", "X(X(OR(p, X(OR(p, X(p))))))"},
      {"next_a![0:1](p)", "AND(p, X(p))"},
      {"next_event(b)(p)", "OR(U(NOT(b), AND(b, p)), G(NOT(b)))"},
      {"next_event!(b)(p)", "U(NOT(b), AND(b, p))"},
      {"next_event!(b)[2](p)", "U(NOT(b), AND(b, X(U(NOT(b), AND(b, p)))))"},
      {"next_event_a!(b)[1:2](p)", "AND(U(NOT(b), AND(b, p)), U(NOT(b), AND(b, X(U(NOT(b), AND(b, p))))))"},
      {"next_event_e!(b)[2:2](p)", "U(NOT(b), AND(b, X(U(NOT(b), AND(b, p)))))"},
      {"a | b", "OR(a, b)"},
      {"always (a ^ b)", "G(XOR(a, b))"},
      {"always (c ? a : b)", "G(CASE(COLON(c, a), CASE(COLON(TRUE, b), FAILURE)))"},
      {"forall i in {1, 2} : always x[i]", "AND(G(ARRAY(x, 2)), G(ARRAY(x, 1)))"},
      {"forany i in boolean : always (i -> a)", "OR(G(IMPLIES(FALSE, a)), G(IMPLIES(TRUE, a)))"},
      {"always {a ; b ; c}", "G(AND(a, X(AND(b, X(c)))))"},
      {"{a ; b} |-> {c}!", "OR(NOT(AND(a, X(b))), AND(a, X(AND(b, c))))"},
      {"{a} |=> {c}!", "OR(NOT(a), AND(a, X(c)))"},
      // a premise with alternatives of different lengths: the consequence
      // after each match of the premise, not only after one of them
      {"{{a} | {a ; b}} |-> {c}!",
       "AND(OR(NOT(a), AND(a, c)), OR(NOT(AND(a, X(b))), AND(a, X(AND(b, c)))))"},
      {"always {a[*2] ; b}", "G(AND(a, X(AND(a, X(b)))))"},
      {"always {a ; b[+]}", "G(AND(a, X(U(b, b))))"},
      {"always {a ; b[+] ; c}", "G(AND(a, X(U(b, AND(b, X(c))))))"},
      {"always {a ; [+] ; c}", "G(AND(a, X(F(X(c)))))"},
      {"always {a ; b[*]}", "G(a)"},
      {"always {a ; b[*] ; c}", "G(OR(AND(a, X(c)), AND(a, X(U(b, AND(b, X(c)))))))"},
      {"always {{a ; b} & {c}}", "G(AND(AND(a, c), X(b)))"},
      {"always {{a ; b} && {c ; d}}", "G(AND(AND(a, c), X(AND(b, d))))"},
      {"always {{a ; b} && {c}}", "G(FALSE)"},
      {"always {{a ; b} : {c}}", "G(AND(a, X(AND(b, c))))"},
      {"always {{a | b} ; c}", "G(AND(OR(a, b), X(c)))"},
      {"always {{{a ; b} | {c}} ; d}", "G(OR(AND(a, X(AND(b, X(d)))), AND(c, X(d))))"},
      // branching properties: CTL operators stay, PSL-only operators become core ones
      {"AG (a -> EF b)", "AG(IMPLIES(a, EF(b)))"},
      {"AG (a ^ b)", "AG(XOR(a, b))"},
      {"EF (c ? a : b)", "EF(CASE(COLON(c, a), CASE(COLON(TRUE, b), FAILURE)))"},
      {"forall i in {1, 2} : AG x[i]", "AND(AG(ARRAY(x, 2)), AG(ARRAY(x, 1)))"},
  };
  // Replicators unfold into one copy per value, with the last listed value first: {1, 2} gives
  // x[2], then x[1]. In sequences "&&" needs equal lengths, so {a ; b} && {c} collapses to FALSE,
  // while "&" lets the shorter side end early. A trailing b[*] may match nothing and therefore
  // vanishes.
  for (const Case& c : cases) {
    EXPECT_EQ(core(c.psl), c.core) << c.psl << "\n" << err.take();
  }
}

/* No PSL node kind anywhere in a tree. */
bool only_core_kinds(node_ptr n) {
  if (n == nullptr) return true;
  const int t = node_get_type(n);
  // This relies on the PSL kinds forming one unbroken numeric range; a PSL kind numbered outside
  // it would pass unnoticed.
  if (t >= PSL_SERE_BRACED && t <= PSL_SELECT) return false;
  // Leaves have to be caught before the descent, because an atom holds a string and a number holds
  // an integer where other nodes hold children.
  if (t == ATOM || t == NUMBER || t == FAILURE) return true;
  return only_core_kinds(car(n)) && only_core_kinds(cdr(n));
}

TEST_F(PslConvTest, BranchingPropertiesLeaveNoPslOperator) {
  for (const char* text : {"AG (a ^ b)", "AG (a | b)", "EF (c ? a : b)", "AG (select(x, 3, 1) = y)",
                           "AG ((x << 1) + y = 3)", "A [a U (b ^ c)]", "forany i in {1, 2} : EX (x[i] ^ a)"}) {
    node_ptr p = tree(text);
    // Confirms that the formula counts as branching; otherwise the check below would say nothing
    // about that side of the conversion.
    ASSERT_TRUE(psl_node_is_obe(p)) << text;
    node_ptr res = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, p); })) << text << err.take();
    EXPECT_TRUE(only_core_kinds(res)) << text << ": " << T(res);
  }
  EXPECT_EQ(core("AG (select(x, 3, 1) = y)"), "AG(EQUAL(BIT_SELECTION(x, COLON(3, 1)), y))");
  // "~" over a branching formula
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  // The tree is built by hand to place the tilde negation directly over a branching operand under
  // AG; it has to come out as the core NOT.
  node_ptr tilde = NodeMgr_find_node(nm, AG, NodeMgr_find_node(nm, PSL_NOT_TILDE, tree("EF a"), nullptr), nullptr);
  ASSERT_TRUE(psl_node_is_obe(tilde));
  EXPECT_EQ(T(PslNode_convert_psl_to_core(env, tilde)), "AG(NOT(EF(a)))");
}

TEST_F(PslConvTest, LinearPropertiesLeaveNoPslOperator) {
  // The samples mix unbounded and counted repetition, event ranges and bit selection, whose
  // rewriting passes through several PSL nodes that must all be gone at the end.
  for (const char* text : {"always (a ^ !b)", "always {a ; b[+] ; [+] ; c}", "{a[*3]} |=> {b ; c}!",
                           "next_event_e(b)[1:3](p until! q)", "always (select(x, 2, 0) = y)"}) {
    node_ptr p = tree(text);
    node_ptr res = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, p); })) << text << err.take();
    EXPECT_TRUE(only_core_kinds(res)) << text << ": " << T(res);
  }
}

TEST_F(PslConvTest, CountAndRangeErrors) {
  struct Case {
    const char* psl;
    const char* message;
  } cases[] = {
      {"next_event_a!(b)[0:2](p)", "Next event operators expect a positive range."},
      {"next_event_a(b)[3:2](p)", "Next event operators expect ranges with high bound greater than low bound."},
      {"next_event!(b)[0](p)", "Next event operators expect a positive integer."},
      {"next_a[4:2](p)", "Next operators expect ranges with high bound greater than low bound."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core(c.psl), "<stopped>") << c.psl;
    // Taking the text empties the capture, so each case sees only its own message.
    const std::string e = err.take();
    EXPECT_TRUE(contains(e, "Error in: ")) << c.psl << ": " << e;
    EXPECT_TRUE(contains(e, c.message)) << c.psl << ": " << e;
  }
  // The text parses; it is the conversion that stops, because the inner replicator reuses the
  // identifier while the outer one is still in force.
  EXPECT_EQ(core("forall i in {1, 2} : forall i in {3} : always x[i]"), "<stopped>");
  EXPECT_TRUE(contains(err.take(), "Nested forall contains an ID that is already used by an outer forall."));
  // the same identifier in two separate replicators is fine
  EXPECT_EQ(core("(forall i in {1} : always x[i]) & (forall i in {2} : always x[i])"), "AND(G(ARRAY(x, 1)), G(ARRAY(x, 2)))");
}

TEST_F(PslConvTest, HandledTestExplainsRejections) {
  struct Case {
    const char* psl;
    const char* message;  // nullptr: rejected without a message
  } cases[] = {
      {"{a ; b} |-> {c}", "Weak suffix implications are not currently supported."},
      {"always (a abort b)", "PSL operator not currently supported."},
      {"always {a[=2] ; b}", "PSL SERE expression contains an unsupported feature."},
      {"always {a[->] ; b}", "PSL SERE expression contains an unsupported feature."},
      {"always {a[*0] ; b}", "PSL SERE expression contains an unsupported feature."},
      {"{a[+]} |-> {b}!", "Premise in suffix implication contains an unsupported feature."},
      {"next_event(b)(a abort c)", "PSL operator not currently supported."},
      {"always (a -> AF b)", nullptr},
  };
  for (const Case& c : cases) {
    node_ptr p = tree(c.psl);
    // A rejection is an ordinary false result here, with the explanation going to the error
    // stream.
    EXPECT_FALSE(psl_node_is_handled_psl(env, p)) << c.psl;
    const std::string e = err.take();
    if (c.message == nullptr) {
      // Mixing the linear "always" with the branching AF is refused silently, so any text at all
      // would be a failure.
      EXPECT_EQ(e, "") << c.psl;
    } else {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      // The reason then stands on its own line after the closing quote of the printed expression.
      EXPECT_EQ(e.rfind("In PSL expression '", 0), 0u) << c.psl << ": " << e;
      EXPECT_TRUE(contains(e, std::string("'\n") + c.message + "\n")) << c.psl << ": " << e;
    }
  }
  // The strong suffix implication with "!" is accepted, whereas the same property without it heads
  // the rejected list above.
  for (const char* text : {"{a ; b} |-> {c}!", "always {a[*2] ; b}", "a & !b", "always (a -> next_e[1:2](b))"}) {
    EXPECT_TRUE(psl_node_is_handled_psl(env, tree(text))) << text << err.take();
  }
  // a sequence as the event of next_event
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  node_ptr seq = psl_node_get_left(tree("always {a ; b}"));
  // Built node by node: the event sits on the right of the COLON and is the braced sequence taken
  // from under "always".
  node_ptr next = NodeMgr_find_node(nm, PSL_NEXT_EVENT, node_env_find_atom(env, "c"),
                                    NodeMgr_find_node(nm, COLON, nullptr, seq));
  EXPECT_FALSE(psl_node_is_handled_psl(env, next));
  EXPECT_TRUE(contains(err.take(), "'\nPSL next expression contains an unsupported feature.\n"));
  // rejected by the handled test and not branching either
  EXPECT_EQ(core("always (a abort b)"), "<stopped>");
  EXPECT_TRUE(contains(err.take(), "PSL operator not currently supported."));
}

TEST_F(PslConvTest, DeeplyNestedNextIsFast) {
  std::string text = "p";
  // Each round adds a next_event and a next. A check that visited the operand twice per round
  // would need about 2 to the power 60 steps, so finishing at all is the real test.
  for (int i = 0; i < 60; ++i) text = "next_event(b)(next(" + text + "))";
  EXPECT_TRUE(psl_node_is_handled_psl(env, tree(text)));
}

TEST_F(PslConvTest, NonNumericRangeStops) {
  node_ptr p = tree("next_a[1:n](p)");
  // A bound that is a name and not a number does not yield false but leaves through the error
  // manager, so even this yes-or-no check needs a guard around it.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_node_is_handled_psl(env, p); }));
  EXPECT_TRUE(contains(err.take(), "In expression "));
}

TEST_F(PslConvTest, SerePredicates) {
  // A sequence cannot be handed over alone here, so it is parsed under "always" and taken back as
  // the left operand.
  auto sere = [&](const char* text) { return psl_node_get_left(tree((std::string("always ") + text).c_str())); };
  // The closing b always consumes a step, so the whole cannot be empty even when a[*] is; with
  // b[*] in its place both parts may vanish.
  EXPECT_TRUE(psl_node_sere_is_never_empty(sere("{a[*] ; b}")));
  EXPECT_FALSE(psl_node_sere_is_never_empty(sere("{a[*] ; b[*]}")));
  EXPECT_TRUE(psl_node_sere_is_never_empty(sere("{a[+]}")));
  EXPECT_FALSE(psl_node_sere_is_repetition_free(sere("{a ; {b[*2]}}")));
  EXPECT_TRUE(psl_node_sere_is_repetition_free(sere("{a ; b}")));
  EXPECT_TRUE(psl_node_is_sere_concat_of_plain(sere("{a ; b ; c}")));
  EXPECT_FALSE(psl_node_is_sere_concat_of_plain(sere("{{a} : {b}}")));
  EXPECT_TRUE(psl_node_is_sere_concat_fusion_of_plain(sere("{{a} : {b}}")));
  EXPECT_FALSE(psl_node_is_sere_concat_fusion_of_plain(sere("{a ; b[+]}")));
  // a top-level star alone is not supported, inside a concatenation it is
  EXPECT_FALSE(psl_node_sere_is_handled(env, sere("{a[*]}"), true));
  EXPECT_TRUE(psl_node_sere_is_handled(env, sere("{b ; a[*]}"), true));
  EXPECT_FALSE(psl_node_sere_is_handled(env, sere("{{a[*]} & {b}}"), true));
  node_ptr abc = sere("{a ; b ; c}");
  // The fixture prints "type" and the number for kinds without a name, so these expectations
  // depend on the numeric values of the node kinds.
  EXPECT_EQ(T(psl_node_sere_concat_first(abc)), "type1001(a)");
  EXPECT_EQ(T(psl_node_sere_concat_last(abc)), "type1001(c)");
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  EXPECT_EQ(T(psl_node_sere_concat_drop_first(nm, abc)), "type1002(type1001(b), type1001(c))");
  node_ptr ab = sere("{a ; b}");
  // Two extra layers of braces around the same sequence must not make a difference.
  EXPECT_TRUE(psl_node_sere_equal_modulo_braces(psl_node_make_sere(nm, psl_node_make_sere(nm, ab)), ab));
  EXPECT_FALSE(psl_node_sere_equal_modulo_braces(sere("{a}"), sere("{a}")));
  // The concatenation sits inside the braces, hence the left child. With b removed a single
  // element remains, and it is returned by itself without a concatenation node around it.
  EXPECT_EQ(T(psl_node_sere_remove_subterm(nm, psl_node_get_left(ab), psl_node_sere_concat_last(ab))), "type1001(a)");
}

}  // namespace
