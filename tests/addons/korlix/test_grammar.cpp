// The hybrid grammar: text snippets and the trees they parse to, the kind
// checks, the parse modes and the error reports.
#include "korlix_fixture.h"

namespace {

// Each row pairs a snippet with the exact text its parse tree prints as. The whole string is
// compared, so brackets, commas and element order all count, and a change to the tree printer
// breaks rows just as a grammar change does.
struct Case {
  const char* text;
  // Square brackets print a list and round ones a node's children. Where a row expects the parse
  // to fail, this holds the marker <error> instead of a tree.
  const char* tree;
};

// The rows fix precedence as well as node kinds. NOT binds tighter than =, so !a = b gives
// EQUAL(NOT(a), b), while X binds looser, so X a = b gives X(EQUAL(a, b)). TIMES and MOD share one
// level and group to the left: a + b * c mod d multiplies b by c first, then takes the mod, then
// adds a.
TEST_F(KorlixTest, ExpressionsParseToTheirTrees) {
  // A leading C: or F: does not appear in the expected tree; the rows that carry one use CTL
  // operators or der, which ordinary sections refuse. Some operators have no node of their own
  // here: a V b comes out as a negated U over negated operands, and a T b likewise through S.
  // Arguments of NFUNCTION are listed last first, so sin(a, b) prints [b, a], and a case without a
  // default ends in FAILURE.
  const Case cases[] = {
      // ranges: literal bounds with a sign, else a unary minus
      {"x = -1 .. 5", "EQUAL(x, TWODOTS(-1, 5))"},
      {"x = -1", "EQUAL(x, UMINUS(1))"},
      {"x = +3", "EQUAL(x, 3)"},
      // associativity
      {"a -> b -> c", "IMPLIES(a, IMPLIES(b, c))"},
      {"a <-> b <-> c", "IFF(IFF(a, b), c)"},
      {"a ? b : c ? d : e", "IFTHENELSE(COLON(a, b), IFTHENELSE(COLON(c, d), e))"},
      {"a | b ? c : d", "IFTHENELSE(COLON(OR(a, b), c), d)"},
      {"a -> b ? c : d", "IMPLIES(a, IFTHENELSE(COLON(b, c), d))"},
      {"a - b - c", "MINUS(MINUS(a, b), c)"},
      {"a + b * c mod d", "PLUS(a, MOD(TIMES(b, c), d))"},
      {"a :: b << 2", "LSHIFT(CONCATENATION(a, b), 2)"},
      {"a & b | c xor d xnor e", "XNOR(XOR(OR(AND(a, b), c), d), e)"},
      // prefix operators
      {"!a = b", "EQUAL(NOT(a), b)"},
      {"X a = b", "X(EQUAL(a, b))"},
      {"C:EX a & b", "AND(EX(a), b)"},
      {"G p -> F q", "IMPLIES(G(p), F(q))"},
      {"a V b", "NOT(U(NOT(a), NOT(b)))"},
      {"a T b", "NOT(S(NOT(a), NOT(b)))"},
      {"a U b S c", "S(U(a, b), c)"},
      {"! X a", "NOT(X(a))"},
      {"C:! EX a", "NOT(EX(a))"},
      {"-a.b", "UMINUS(DOT(a, b))"},
      // CTL forms
      {"C:A [ a U b ]", "AU(a, b)"},
      {"C:E [ a -> b U c ]", "EU(IMPLIES(a, b), c)"},
      {"C:A [ a BU 1 .. 3 b ]", "ABU(AU(a, b), TWODOTS(1, 3))"},
      {"C:E [ a BU 0 .. 2 b ]", "EBU(EU(a, b), TWODOTS(0, 2))"},
      {"C:EBF 1 .. 2 p", "EBF(p, TWODOTS(1, 2))"},
      {"C:ABG 0 .. 4 p & q", "AND(ABG(p, TWODOTS(0, 4)), q)"},
      // sets
      {"x in {1, 2, 3}", "SETIN(x, UNION(UNION(1, 2), 3))"},
      {"x in 1 .. 3 union {4}", "SETIN(x, UNION(TWODOTS(1, 3), 4))"},
      // selections, indexes, function forms
      {"next(x)[1]", "ARRAY(NEXT(x), 1)"},
      {"a.b[2].3", "DOT(ARRAY(DOT(a, b), 2), 3)"},
      {"p.EVENT", "DOT(p, EVENT)"},
      {"EVENT", "EVENT"},
      {"GLOBAL_TIME_EVENT = DELTA", "EQUAL(global_time_event, delta)"},
      {"self.x", "DOT(SELF, x)"},
      {"u[3 : 0]", "BIT_SELECTION(u, COLON(3, 0))"},
      {"WRITE(a, i, v)", "WAWRITE(a, WAWRITE(i, v))"},
      {"READ(a, i)", "WAREAD(a, i)"},
      {"sin(a, b) + cos(c) * exp(d)",
       "PLUS(NFUNCTION(sin, [b, a]), TIMES(NFUNCTION(cos, [c]), NFUNCTION(exp, [d])))"},
      {"bool(a) & word1(b)", "AND(CAST_BOOL(a), CAST_WORD1(b))"},
      {"signed(a) = unsigned(b)", "EQUAL(CAST_SIGNED(a), CAST_UNSIGNED(b))"},
      {"extend(a, 2) = resize(b, 3)", "EQUAL(EXTEND(a, 2), WRESIZE(b, 3))"},
      {"uwconst(3, 8) + swconst(1, 4)", "PLUS(UWCONST(3, 8), SWCONST(1, 4))"},
      {"sizeof(a) + toint(b) + floor(c)", "PLUS(PLUS(WSIZEOF(a), CAST_TOINT(b)), FLOOR(c))"},
      {"case a : 1; b : 2; esac", "CASE(COLON(a, 1), CASE(COLON(b, 2), FAILURE))"},
      // literals
      {"F'3/4 + f'1/2 + 1.5 + 2e-3 + 1.5E+3", "PLUS(PLUS(PLUS(PLUS(f'3/4, f'1/2), 1.5), 2e-3), 1.5E+3)"},
      {"0ud8_17 + 0sd4_3", "PLUS(UWORD(0ud8_17), SWORD(0sd4_3))"},
      {"\"a b\" = TRUE", "EQUAL(\"a b\", TRUE)"},
      {"F:der(x) = 1", "EQUAL(DER(x), 1)"},
      {"F:der(p.x[2]) = 1", "EQUAL(DER(ARRAY(DOT(p, x), 2)), 1)"},
  };
  // EXPECT lets the remaining rows run after a mismatch. The streamed part is evaluated only on
  // failure, so a passing row does not drain err here.
  for (const Case& c : cases) EXPECT_EQ(expr(c.text), c.tree) << c.text << "\n" << err.take();
}

// Sections stay in source order, but the declarations inside VAR, DEFINE, CONSTANTS and EVENT come
// out last first, as does an enumeration: {b, a, -2} prints [-2, a, b], which is reversed and not
// sorted. SYNC, WEAK, COMPASSION and array definitions keep the written order. Code that walks
// these trees has to know which of the two it is given.
TEST_F(KorlixTest, SectionsParseToTheirTrees) {
  // Several spellings share one node kind: FAIRNESS gives JUSTICE, CTLSPEC gives SPEC and MDEFINE
  // gives DEFINE. Assignments fold into AND starting from nil, so two of them give AND(AND(nil,
  // first), second). A PRED without a name is named by its own text under DOT(nil, ...), and one
  // without a number gets 0. The bound -1 is UMINUS(1) in a variable's type, although the same
  // bound in an expression is a signed literal.
  const Case cases[] = {
      {"MODULE m VAR x : boolean; FLOW der(x) = 1", "[VAR([COLON(x, BOOLEAN)]), FLOW(EQUAL(DER(x), 1))]"},
      {"MODULE m VAR a : 0..3; b, : boolean;", "<error>"},
      {"MODULE m VAR y : -1 .. 5; z : {b, a, -2}; c : continuous; d : Continuous; r : Real;",
       "[VAR([COLON(r, REAL), COLON(d, CONTINUOUS), COLON(c, CONTINUOUS), COLON(z, SCALAR([-2, a, b])), "
       "COLON(y, TWODOTS(UMINUS(1), 5))])]"},
      {"MODULE m VAR v : N + 1 .. 2 * N; w : word[4]; s : signed word[3]; a : array 0..2 of boolean;",
       "[VAR([COLON(a, ARRAY_TYPE(TWODOTS(0, 2), BOOLEAN)), COLON(s, SIGNED_WORD(3)), "
       "COLON(w, UNSIGNED_WORD(4)), COLON(v, TWODOTS(PLUS(N, 1), TIMES(2, N)))])]"},
      {"MODULE m VAR p : P(a, b + 1); q : process Q; r : R(); t : array 1..2 of P;",
       "[VAR([COLON(t, ARRAY(TWODOTS(1, 2), MODTYPE(P))), COLON(r, MODTYPE(R)), COLON(q, PROCESS(MODTYPE(Q))), "
       "COLON(p, MODTYPE(P, [PLUS(b, 1), a]))])]"},
      {"MODULE m VAR x[2].y[-1] : boolean; IVAR i : boolean; FROZENVAR f : integer;",
       "[VAR([COLON(ARRAY(DOT(ARRAY(x, 2), y), -1), BOOLEAN)]), IVAR([COLON(i, BOOLEAN)]), FROZENVAR([COLON(f, INT)])]"},
      {"MODULE m VAR IVAR", "[VAR, IVAR]"},
      {"MODULE m ASSIGN init(x) := 0; next(x) := x;",
       "[ASSIGN(AND(AND(nil, EQDEF(SMALLINIT(x), 0)), EQDEF(NEXT(x), x)))]"},
      {"MODULE m DEFINE d := next(x) + der(y); e := a;", "[DEFINE([EQDEF(e, a), EQDEF(d, PLUS(NEXT(x), DER(y)))])]"},
      {"MODULE m MDEFINE v := [1, 2]; w := [[a], [b, c]];",
       "[DEFINE([EQDEF(w, ARRAY_DEF([ARRAY_DEF([a]), ARRAY_DEF([b, c])])), EQDEF(v, ARRAY_DEF([1, 2]))])]"},
      {"MODULE m CONSTANTS , a, b.c; CONSTANTS ;", "[CONSTANTS([DOT(b, c), a]), CONSTANTS]"},
      {"MODULE m ISA base MIRROR x.y", "[ISA(base), MIRROR(DOT(x, y))]"},
      {"MODULE m FAIRNESS a JUSTICE a; COMPASSION (a, b)",
       "[JUSTICE(a), JUSTICE(a), COMPASSION([a, b])]"},
      {"MODULE m INIT a INVAR b; TRANS next(a) EXPLICIT_FLOW x = 2 * t URGENT next(a);",
       "[INIT(a), INVAR(b), TRANS(NEXT(a)), EXPLICIT_FLOW(EQUAL(x, TIMES(2, t))), URGENT(NEXT(a))]"},
      {"MODULE m EVENT a; EVENT x, y, p.z;", "[EVENT([a]), EVENT([DOT(p, z), y, x])]"},
      {"MODULE m SYNC p1, p2 EVENTS a, b;", "[SYNC([p1, p2], EVENTS([a, b]))]"},
      {"MODULE m SYNC p.q, r EVENTS a, b CONDITION (x > 0);",
       "[SYNC([DOT(p, q), r], EVENTS([a, b], CONDITION(GT(x, 0))))]"},
      {"MODULE m SYNC p, q EVENTS a, b CONDITION c1, !c2;",
       "[SYNC([p, q], EVENTS([a, b], CONDITION([c1, NOT(c2)])))]"},
      {"MODULE m WEAK p, q CAN_DO (a, b, x + 1, y);",
       "[WEAK([p, q], CAN_DO([[a, b], PLUS(x, 1), y]))]"},
      {"MODULE m WEAK p, q CAN_DO (a, b, TRUE, FALSE) CONDITION c;",
       "[WEAK([p, q], CAN_DO([[a, b], TRUE, FALSE], CONDITION(c)))]"},
      {"MODULE m PRED x > 0", "[PRED(EQDEF(DOT(nil, x > 0), GT(x, 0)), 0)]"},
      {"MODULE m PRED [3] <p> := x; PRED [1] y; PRED <q.r> := z",
       "[PRED(EQDEF(p, x), 3), PRED(EQDEF(DOT(nil, y), y), 1), PRED(EQDEF(DOT(q, r), z), 0)]"},
      // specifications
      {"MODULE m INVARSPEC NAME p1 := x > 0", "[INVARSPEC(GT(x, 0), p1)]"},
      {"MODULE m INVARSPEC next(x) > 0 IN a.b;", "[INVARSPEC(CONTEXT(DOT(a, b), GT(NEXT(x), 0)))]"},
      {"MODULE m LTLSPEC G p IN m.sub", "[LTLSPEC(CONTEXT(DOT(m, sub), G(p)))]"},
      {"MODULE m SPEC AG p CTLSPEC AG p; CTLSPEC NAME c := EF q", "[SPEC(AG(p)), SPEC(AG(p)), SPEC(EF(q), c)]"},
      {"MODULE m LTLSPEC NAME l := G (next(x) = 1)", "[LTLSPEC(G(EQUAL(NEXT(x), 1)), l)]"},
      {"MODULE m COMPUTE MIN [ a, b ] COMPUTE NAME k := MAX [ a, EF b ] IN s[1]",
       "[COMPUTE(MINU(a, b)), COMPUTE(CONTEXT(ARRAY(s, 1), MAXU(a, EF(b))), k)]"},
  };
  for (const Case& c : cases) EXPECT_EQ(sections(c.text), c.tree) << c.text << "\n" << err.take();
}

// The module list is also built last first: Mb is declared second and printed first. A module
// without sections prints just its MODTYPE. The second half compares node pointers, because equal
// printed text would not show that two nodes are one.
TEST_F(KorlixTest, ModulesAndHeaders) {
  ASSERT_EQ(parse("MODULE Ma MODULE Mb(a, EVENT) VAR x : boolean;", KORLIX_PARSE_MODEL), 0);
  EXPECT_EQ(T(korlix_parsed_tree), "[MODULE(MODTYPE(Mb, [EVENT, a]), [VAR([COLON(x, BOOLEAN)])]), MODULE(MODTYPE(Ma))]");
  // parameters and contexts are shared nodes
  ASSERT_EQ(parse("MODULE m(a) LTLSPEC G p IN s.t LTLSPEC F p IN s.t", KORLIX_PARSE_MODEL), 0);
  // A MODULE node has its header, a MODTYPE, on the left and its section list on the right.
  node_ptr m = car(korlix_parsed_tree);
  // From the inside out: the section list, its first LTLSPEC, that section's CONTEXT, and the
  // context name s.t on the left of it.
  node_ptr ctx1 = car(car(car(cdr(m))));
  node_ptr ctx2 = car(car(car(cdr(cdr(m)))));
  EXPECT_EQ(ctx1, ctx2);
  // The parameter is looked up again by its type and its string; getting the same pointer back
  // shows that the header holds the shared node and not a private copy.
  EXPECT_EQ(car(cdr(car(m))), NodeMgr_find_node(NodeMgr_get(env), ATOM, car(car(cdr(car(m)))), nullptr));
}

// A command yields one node instead of a module list. Formula commands always carry a CONTEXT
// here, with nil when IN is left out, whereas a specification section without IN has none. The
// context also has another shape: IN a.b becomes DOT(DOT(nil, a), b) in a command but DOT(a, b) in
// a section.
TEST_F(KorlixTest, CommandForms) {
  // COMPWFF is expected under the LTLWFF kind, so the two commands can be told apart only by the
  // formula inside, such as MINU.
  const Case cases[] = {
      {"SIMPWFF x = 1", "SIMPWFF(CONTEXT(nil, EQUAL(x, 1)))"},
      {"SIMPWFF next(x) = 1 IN a.b;", "SIMPWFF(CONTEXT(DOT(DOT(nil, a), b), EQUAL(NEXT(x), 1)))"},
      {"CTLWFF AG p", "CTLWFF(CONTEXT(nil, AG(p)))"},
      {"LTLWFF G p", "LTLWFF(CONTEXT(nil, G(p)))"},
      {"COMPWFF MIN [ a, b ]", "LTLWFF(CONTEXT(nil, MINU(a, b)))"},
      {"INIT x;", "INIT(x)"},
      {"FAIRNESS x;", "JUSTICE(x)"},
      {"TRANS next(x);", "TRANS(NEXT(x))"},
      {"CONSTRAINT x;", "CONSTRAINT(x)"},
      {"COMPID a.b[1];", "COMPID(ARRAY(DOT(a, b), 1))"},
      {"PREDICATES PRED a; PRED [2] <n> := b", "PREDS_LIST([PRED(EQDEF(n, b), 2), PRED(EQDEF(DOT(nil, a), a), 0)])"},
  };
  for (const Case& c : cases) {
    // The global tree is read only after parse has returned 0; a failed parse is mapped to the
    // marker, so it shows up as a mismatch for its row.
    EXPECT_EQ(parse(c.text, KORLIX_PARSE_COMMAND) == 0 ? T(korlix_parsed_tree) : "<error>", c.tree)
        << c.text << "\n" << err.take();
  }
  // the wrapped contexts are normalised names: shared nodes
  ASSERT_EQ(parse("SIMPWFF x IN a.b", KORLIX_PARSE_COMMAND), 0);
  // The pointer is saved now because the next parse replaces korlix_parsed_tree. The second
  // command is of another kind, so the match shows sharing across commands and not just within one
  // tree.
  node_ptr first = car(car(korlix_parsed_tree));
  ASSERT_EQ(parse("LTLWFF y IN a.b", KORLIX_PARSE_COMMAND), 0);
  EXPECT_EQ(car(car(korlix_parsed_tree)), first);
}

// The mode matters as much as the text: INIT x; is refused as a model but accepted in the command
// table above.
struct ErrorCase {
  const char* text;
  int mode;
  // A substring of the printed report, so a row may leave out the file and line in front of it.
  const char* message;
};

// Many rows are near misses of accepted ones, and together they mark the border of a rule.
// CONDITION x > 0 fails where CONDITION (x > 0) parses; 1 + 2 .. 3 fails in an expression where N
// + 1 .. 2 * N is a valid variable type; an empty FROZENVAR fails where an empty VAR or IVAR
// passes. Loosening the grammar for one side can silently move the other.
TEST_F(KorlixTest, ErrorsAreReportedAndTheParseFails) {
  const ErrorCase cases[] = {
      {"MODULE m INIT x = = 1", KORLIX_PARSE_MODEL, "line 1: at token \"=\": syntax error\n"},
      {"INIT x;", KORLIX_PARSE_MODEL, "at token \"INIT\": unexpected command encountered during parsing\n"},
      {"", KORLIX_PARSE_MODEL, "unexpected expression encountered during parsing\n"},
      {"VAR x : boolean;", KORLIX_PARSE_MODEL, "unexpected expression encountered during parsing\n"},
      {"MODULE m", KORLIX_PARSE_COMMAND, "unexpected MODULE definition encountered during parsing\n"},
      {"x", KORLIX_PARSE_COMMAND, "unexpected expression encountered during parsing\n"},
      {"MODULE m VAR x : real; INVAR der(x) = 0", KORLIX_PARSE_MODEL, ": unexpected 'der' operator\n"},
      {"MODULE m URGENT der(x) = 0", KORLIX_PARSE_MODEL, ": unexpected 'der' operator\n"},
      {"MODULE m LTLSPEC next(b)", KORLIX_PARSE_MODEL, ": unexpected 'next' operator\n"},
      {"MODULE m INIT next(b)", KORLIX_PARSE_MODEL, ": unexpected 'next' operator\n"},
      {"MODULE m SPEC AG (x -> G y)", KORLIX_PARSE_MODEL, ": unexpected LTL operator\n"},
      {"MODULE m SPEC EX p U q", KORLIX_PARSE_MODEL, ": unexpected LTL operator\n"},
      {"MODULE m INVARSPEC AG p", KORLIX_PARSE_MODEL, ": unexpected CTL operator\n"},
      {"MODULE m INIT (a + b)[1]", KORLIX_PARSE_MODEL, ": incorrect ARRAY expression\n"},
      {"MODULE m INIT (a + b).c", KORLIX_PARSE_MODEL, ": incorrect DOT expression\n"},
      {"MODULE m SYNC p, q EVENTS a, b CONDITION x > 0;", KORLIX_PARSE_MODEL, "at token \">\": syntax error\n"},
      {"MODULE m FLOW der(x + y) = 1", KORLIX_PARSE_MODEL, "at token \"+\": syntax error\n"},
      {"MODULE m INIT x = 1 + 2 .. 3", KORLIX_PARSE_MODEL, "at token \"..\": syntax error\n"},
      {"MODULE m INIT a <<< b", KORLIX_PARSE_MODEL, "at token \"<<<\": syntax error\n"},
      {"MODULE m FROZENVAR", KORLIX_PARSE_MODEL, "syntax error\n"},
      {"MODULE m IVAR p : P;", KORLIX_PARSE_MODEL, "syntax error\n"},
      {"INIT x x;", KORLIX_PARSE_COMMAND, "at token \"x\": syntax error\n"},
      {"MODULE m GAME PLAYER_1 VAR x : boolean; REACHTARGET PLAYER_1 x;", KORLIX_PARSE_MODEL,
       ": GAME declaration cannot be processes because GAME package is not set up\n"
       "Check --enable-addons=game option of the configure script\n"},
  };
  for (const ErrorCase& c : cases) {
    // Drops what is left from the row before, so that an old message cannot satisfy this row's
    // search.
    err.take();
    // Outside batch mode a refused parse returns 1, whether the text breaks the syntax or is only
    // of the wrong kind.
    EXPECT_EQ(parse(c.text, c.mode), 1) << c.text;
    const std::string printed = err.take();
    EXPECT_TRUE(contains(printed, c.message)) << c.text << "\n" << printed;
    // The file prefix is expected for each row, including those whose message names no line or
    // token.
    EXPECT_TRUE(contains(printed, "file <command-line>: ")) << c.text << "\n" << printed;
  }
}

// The return value tells the two failure paths apart: the same text with the doubled = returns 1
// without the batch option and -2 with it. The message must still be printed before control leaves
// the parser.
TEST_F(KorlixTest, GrammarErrorsAndGamesInBatchModeReturnThroughTheRecoveryPoint) {
  // Has to come before the first parse, since the expected -2 depends on it.
  OptsHandler_set_bool_option_value(opts, "batch", true);
  EXPECT_EQ(parse("MODULE m INIT x = = 1", KORLIX_PARSE_MODEL), -2);
  EXPECT_TRUE(contains(err.take(), "at token \"=\": syntax error\n"));
  // a second game reports the redefinition of its player before the refusal
  EXPECT_EQ(parse("GAME PLAYER_2 VAR y : boolean; AVOIDDEADLOCK PLAYER_2", KORLIX_PARSE_MODEL), -2);
  // Clears the first game's output, so the redefinition found below can only come from the second
  // parse.
  err.take();
  // This text opens PLAYER_2 with GAME just once, so the redefinition relies on the game parsed
  // before it; swapping or dropping that parse would change the result.
  EXPECT_EQ(parse("GAME PLAYER_2 INIT y BUCHIGAME PLAYER_1 (a, b) GENREACTIVITY PLAYER_2 (a) -> (b)",
                  KORLIX_PARSE_MODEL),
            -2);
  EXPECT_TRUE(contains(err.take(), ": redefinition of a PLAYER_2\n"));
}

TEST_F(KorlixTest, ErrorLinesAndTheTwoColonsOfGrammarErrors) {
  // An operator that its section does not allow is reported at its own
  // line, not at the line the scanner reached looking for the section's end.
  EXPECT_EQ(parse("MODULE m\nVAR x : real;\n\nINVAR der(x) = 0\n", KORLIX_PARSE_MODEL), 1);
  EXPECT_TRUE(contains(err.take(), "file <command-line>: line 4: : unexpected 'der' operator\n"));
  EXPECT_EQ(parse("MODULE m\nVAR b : boolean;\nINIT b &\n  next(b)\n\n\nTRANS TRUE\n", KORLIX_PARSE_MODEL), 1);
  EXPECT_TRUE(contains(err.take(), "file <command-line>: line 4: : unexpected 'next' operator\n"));
  EXPECT_EQ(parse("MODULE m\n\n\nINIT x = = 1\n", KORLIX_PARSE_MODEL), 1);
  EXPECT_TRUE(contains(err.take(), "line 4: at token \"=\": syntax error\n"));
}

}  // namespace
