// Translation of PSL properties into core LTL and CTL, the handled-formula
// test with its messages, and the sequence predicates.
#include "core/parser/psl/pslConv.h"
#include "core/parser/psl/pslExpr.h"
#include "parser_fixture.h"

namespace {

class PslConvTest : public ParserTest {
 protected:
  node_ptr tree(const std::string& text) {
    node_ptr res = nullptr;
    EXPECT_EQ(Parser_read_psl_from_string(env, ("PSLSPEC " + text + ";").c_str(), &res), 0) << text;
    return res;
  }
  /* The core formula of a property, or "<stopped>" when the conversion
     ended the command. */
  std::string core(const std::string& text) {
    node_ptr p = tree(text);
    node_ptr res = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, p); })) return "<stopped>";
    return T(res);
  }
};

TEST_F(PslConvTest, ConversionTable) {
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
  for (const Case& c : cases) {
    EXPECT_EQ(core(c.psl), c.core) << c.psl << "\n" << err.take();
  }
}

}  // namespace
