// The problem-file scanner and grammar: tokens, constants, binding strength,
// the shape of the parse tree, and the errors that name their line.
#include <map>

#include "qe_test_util.h"

namespace {

class QeParserTest : public QeTest {
 protected:
  node_ptr tree(const std::string& text) {
    node_ptr t = nullptr;
    EXPECT_EQ(Qe_parse_problem_string(env, text.c_str(), &t), 0) << text << err.take();
    return t;
  }
  node_ptr raw(const std::string& formula) {
    node_ptr t = tree("ABSTRACT " + formula + ";");
    return t == nullptr ? nullptr : Qe_problem_get_formula(t);
  }
  /* A compact form of a raw tree: atoms and numbers by their text, other
     nodes as NAME(left,right). */
  std::string shape(node_ptr n) {
    if (n == nullptr) return "nil";
    switch (node_get_type(n)) {
      case ATOM: return node_env_atom_text(n);
      case NUMBER: return std::to_string(NODE_TO_INT(car(n)));
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: return std::string("#") + node_env_atom_text(n);
      case NUMBER_UNSIGNED_WORD: return "UWORD";
      case NUMBER_SIGNED_WORD: return "SWORD";
      case TRUE: return "TRUE";
      case FALSE: return "FALSE";
      case FAILURE: return "FAILURE";
      default: break;
    }
    static const std::map<int, const char*> names = {
        {AND, "AND"}, {OR, "OR"}, {NOT, "NOT"}, {IMPLIES, "IMPLIES"}, {IFF, "IFF"}, {EQUAL, "EQUAL"},
        {MINUS, "MINUS"}, {UMINUS, "UMINUS"}, {QE_EXISTS, "EXISTS"}, {CONS, "CONS"}, {NEXT, "NEXT"},
        {VAR, "VAR"}, {COLON, "COLON"}, {TWODOTS, "TWODOTS"}, {DOT, "DOT"}, {ARRAY, "ARRAY"}, {CASE, "CASE"},
        {SETIN, "SETIN"}, {UNION, "UNION"}, {BOOLEAN, "BOOLEAN"}, {INT, "INT"}, {REAL, "REAL"},
        {SCALAR, "SCALAR"}, {UNSIGNED_WORD, "UWORDT"}, {SIGNED_WORD, "SWORDT"}, {WORDARRAY, "WORDARRAY"},
        {BIT_SELECTION, "BITSEL"}, {WAWRITE, "WRITE"}, {WAREAD, "READ"}, {EXTEND, "EXTEND"},
        {CAST_BOOL, "BOOL"}, {FLOOR, "FLOOR"}, {PLUS, "PLUS"}, {TIMES, "TIMES"}, {LT, "LT"}, {MOD, "MOD"},
        {CONCATENATION, "CONCAT"}, {LSHIFT, "LSHIFT"}, {SELF, "SELF"}, {PRED, "PRED"}, {EQDEF, "EQDEF"},
        {MIRROR, "MIRROR"}, {XOR, "XOR"}, {XNOR, "XNOR"}, {CAST_WORD1, "WORD1"}, {CAST_SIGNED, "SIGNED"},
        {CAST_UNSIGNED, "UNSIGNED"}, {DIVIDE, "DIVIDE"}, {RSHIFT, "RSHIFT"}, {GE, "GE"}, {LE, "LE"},
        {GT, "GT"}, {NOTEQUAL, "NOTEQUAL"}};
    auto it = names.find(node_get_type(n));
    const std::string name = it != names.end() ? it->second : std::to_string(node_get_type(n));
    return name + "(" + shape(car(n)) + "," + shape(cdr(n)) + ")";
  }
  /* The error output of a parse that must fail. */
  std::string failure(const std::string& text) {
    node_ptr t = nullptr;
    int status = 0;
    const bool ran = runs([&] { status = Qe_parse_problem_string(env, text.c_str(), &t); });
    EXPECT_TRUE(!ran || status != 0) << text;
    EXPECT_EQ(t, nullptr) << text;
    return err.take();
  }
};

TEST_F(QeParserTest, TokensAndConstants) {
  const struct {
    const char* formula;
    const char* shape;
  } cases[] = {
      {"a-b", "a-b"},
      {"a - b", "MINUS(a,b)"},
      {"0b8_101 = 0ub8_101", "EQUAL(UWORD,UWORD)"},
      {"0sb8_101", "SWORD"},
      {"F'1/2 = f'1/2", "EQUAL(#f'1/2,#f'1/2)"},
      {"1.5e-3 + 2.25", "PLUS(#1.5e-3,#2.25)"},
      {"\"quoted name\"", "\"quoted name\""},
      {"-3", "UMINUS(3,nil)"},
      {"x in -1..3", "SETIN(x,TWODOTS(-1,3))"},
      {"x in {1, 2} union {3}", "SETIN(x,UNION(UNION(1,2),3))"},
      {"exists x : a & b", "AND(EXISTS(CONS(x,nil),a),b)"},
      {"exists x : (a & b)", "EXISTS(CONS(x,nil),AND(a,b))"},
      {"exists x, next(y), m.n, v[2] : ! exists z : c", 
       "EXISTS(CONS(x,CONS(NEXT(y,nil),CONS(DOT(m,n),CONS(ARRAY(v,2),nil)))),NOT(EXISTS(CONS(z,nil),c),nil))"},
      {"a -> b -> c", "IMPLIES(a,IMPLIES(b,c))"},
      {"a = b = c", "EQUAL(EQUAL(a,b),c)"},
      {"a <-> b | c xor d xnor e & f", "IFF(a,XNOR(XOR(OR(b,c),d),AND(e,f)))"},
      {"case a : b; c : d; esac", "CASE(COLON(a,b),CASE(COLON(c,d),FAILURE))"},
      {"-a.b[1] :: w[3:0] << 2 mod 3 * 4 / 5", "LSHIFT(CONCAT(UMINUS(ARRAY(DOT(a,b),1),nil),BITSEL(w,COLON(3,0))),DIVIDE(TIMES(MOD(2,3),4),5))"},
      {"bool(x) & word1(y) & signed(z) & unsigned(z) & extend(z, 2) & floor(r)",
       "AND(AND(AND(AND(AND(BOOL(x,nil),WORD1(y,nil)),SIGNED(z,nil)),UNSIGNED(z,nil)),EXTEND(z,2)),FLOOR(r,nil))"},
      {"READ(m, 1) = WRITE(m, 1, 2)", "EQUAL(READ(m,1),WRITE(m,WRITE(1,2)))"},
      {"self.a >= +4", "GE(DOT(SELF(nil,nil),a),4)"},
      {"TRUE != FALSE", "NOTEQUAL(TRUE,FALSE)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(raw(c.formula)), c.shape) << c.formula;
}

TEST_F(QeParserTest, DeclarationsPredicatesAndMirrorsLastFirst) {
  node_ptr t = tree(
      "VAR a : boolean; b : integer;\nVAR c : real; d : -3..3; e : {p, -1, TRUE};\n"
      "VAR w : word[8]; s : signed word[4]; u : unsigned word[2]; m : array word[4] of word[8];\n"
      "VAR r : array 0..2 of boolean; k.l : Integer;\nVAR\n"
      "PRED x > 0;\nPRED <self.p> := y;\nMIRROR q;\nABSTRACT TRUE;");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(shape(Qe_problem_get_var_sections(t)),
            "CONS(VAR(nil,nil),CONS(VAR(CONS(COLON(DOT(k,l),INT(nil,nil)),CONS(COLON(r,ARRAY(TWODOTS(0,2),BOOLEAN(nil,nil))),"
            "nil)),nil),CONS(VAR(CONS(COLON(m,WORDARRAY(4,8)),CONS(COLON(u,UWORDT(2,nil)),CONS(COLON(s,SWORDT(4,nil)),"
            "CONS(COLON(w,UWORDT(8,nil)),nil)))),nil),CONS(VAR(CONS(COLON(e,SCALAR(CONS(TRUE,CONS(-1,CONS(p,nil))),nil)),"
            "CONS(COLON(d,TWODOTS(-3,3)),CONS(COLON(c,REAL(nil,nil)),nil))),nil),CONS(VAR(CONS(COLON(b,INT(nil,nil)),"
            "CONS(COLON(a,BOOLEAN(nil,nil)),nil)),nil),nil)))))");
  EXPECT_EQ(shape(Qe_problem_get_preds(t)),
            "CONS(PRED(EQDEF(DOT(SELF(nil,nil),p),y),0),CONS(PRED(EQDEF(DOT(nil,x > 0),GT(x,0)),0),nil))");
  EXPECT_EQ(shape(Qe_problem_get_mirrors(t)), "CONS(MIRROR(q,nil),nil)");
  EXPECT_EQ(shape(Qe_problem_get_formula(t)), "TRUE");
}

TEST_F(QeParserTest, ErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ABSTRACT\n0u8_1;", "line 2: at token \"u8_1\": syntax error"},
      {"ABSTRACT\n\nx <<< 1;", "line 3: at token \"<<<\": syntax error"},
      {"VAR x : boolean\nABSTRACT x;", "line 2: at token \"ABSTRACT\": syntax error"},
      {"ABSTRACT x", "syntax error"},
      {"ABSTRACT\n(a & b).c;", "line 2: : incorrect DOT expression"},
      {"ABSTRACT\n\n(a | b)[1];", "line 3: : incorrect ARRAY expression"},
      {"ABSTRACT x @ y;", "line 1: illegal character : \"@\""},
      {"#x\nABSTRACT x;", "line 2: Unexpected preprocessor directive:\n #x\n\n"},
      // a directive's line break is counted before it is refused: the line
      // after it is named, and the directive is shown with that line break
      {"VAR x : boolean;\n#define X 1\nABSTRACT x;", "line 3: Unexpected preprocessor directive:\n #define X 1\n\n"},
      {"\n\n# 99999999999 \"q.aprob\"\nABSTRACT x;",
       "line 4: Line number out of range in preprocessor directive:\n # 99999999999 \"q.aprob\"\n\n"},
      {"# 7\nABSTRACT\n x <<< y;", "line 8: at token \"<<<\": syntax error"},
      {"ABSTRACT 99999999999;", "illegal integer"},
  };
  for (const auto& c : cases) {
    const std::string messages = failure(c.text);
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << "\n" << messages;
  }
}

TEST_F(QeParserTest, DeepNestingIsRefusedNotCrashed) {
  std::string deep(20000, '(');
  deep += "x" + std::string(20000, ')');
  EXPECT_NE(failure("ABSTRACT " + deep + ";").find("memory exhausted"), std::string::npos);
}

}  // namespace
