// Printers and rebuilders: the texts of the three output formats, and
// substitution and shift rebuilding through the connectives.
#include <climits>

#include "rbc_fixture.h"

namespace {

// The search resumes one character after the last hit, so overlapping occurrences count as well.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST_F(RbcTest, SexprTexts) {
  Rbc* x1 = X(1);
  Rbc* x2 = X(2);
  Rbc* x3 = X(3);
  Rbc* iff12 = Iff(x1, x2);
  Rbc* or13 = Or(x1, x3);
  struct Case {
    Rbc* f;
    const char* text;
  } cases[] = {
      {N(And(x1, N(x2))), "(NOT (AND X1 (NOT X2)))"},
      {Ite(x1, x2, x3), "(ITE X1 X2 X3)"},
      {Iff(x1, N(x2)), "(NOT (IFF X1 X2))"},
      {And(or13, iff12), "(AND (IFF X1 X2) (NOT (AND (NOT X1) (NOT X3))))"},
      {Rbc_One(m), "TRUE"},
      {Rbc_Zero(m), "FALSE"},
  };
  // There is no OR vertex: x1 | x3 is kept as the negation of !x1 & !x3. The operands of an AND
  // print in the manager's order, which is why the IFF comes first although it was passed second.
  for (const Case& c : cases) EXPECT_EQ(sexpr(c.f), c.text);
}

TEST_F(RbcTest, DaVinciDescribesASharedVertexOnceAndRefersToItAfterwards) {
  Rbc* x1 = X(1);
  Rbc* x2 = X(2);
  Rbc* f = And(x1, N(x2));
  const std::string text = printed([&](FILE* o) { Rbc_PrintDaVinci(m, f, o); });
  EXPECT_EQ(text,
            "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ "
            "l(\"e_1\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
            "l(\"and_1\",n(\"\",[a(\"OBJECT\",\"/\\\\\"),a(\"COLOR\",\"#EEEEFF\"),a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\","
            "\"ellipse\")],["
            "l(\"e_2\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
            "l(\"x1\",n(\"\",[a(\"OBJECT\",\"x1\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))"
            ")),"
            "l(\"e_3\",e(\"\",[a(\"EDGECOLOR\",\"#e0e0e0\"),a(\"EDGEPATTERN\",\"dashed\")],"
            "l(\"x2\",n(\"\",[a(\"OBJECT\",\"x2\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))"
            "))"
            "]))))"
            "])) ]");
  // The shared AND is reached from the IFF and from the inner AND. Its second occurrence must be
  // an r(...) reference, so its son x3 is described once.
  Rbc* shared = And(X(3), X(4));
  const std::string twice = printed([&](FILE* o) { Rbc_PrintDaVinci(m, Iff(shared, And(shared, X(5))), o); });
  EXPECT_EQ(count_of(twice, "r(\"and_"), 1u) << twice;
  EXPECT_EQ(count_of(twice, "a(\"OBJECT\",\"x3\")"), 1u) << twice;
}

TEST_F(RbcTest, VcgHasOneEdgePerFatherAndNamesTheRootAnd1) {
  Rbc* x1 = X(1);
  Rbc* x2 = X(2);
  Rbc* x3 = X(3);
  Rbc* f = And(x1, And(x2, x3));
  const std::string text = printed([&](FILE* o) { Rbc_PrintVcg(m, f, o); });
  EXPECT_EQ(text.rfind("graph: {\n    node: { title: \"and_1\" }\n", 0), 0u) << text;
  // Two AND vertices with two sons each give 4 edges, 2 of them leaving the root.
  EXPECT_EQ(count_of(text, "edge: "), 4u) << text;
  EXPECT_EQ(count_of(text, "sourcename: \"and_1\""), 2u) << text;
  EXPECT_EQ(text.back(), '}');
}

TEST_F(RbcTest, RebuildersSubstituteAndShift) {
  Rbc* x1 = X(1);
  Rbc* x2 = X(2);
  Rbc* x3 = X(3);
  Rbc* f = And(x1, Ite(x2, x3, N(x1)));
  EXPECT_EQ(Rbc_Shift(m, f, 0), f);
  Rbc* shifted = Rbc_Shift(m, f, 10);
  // Shifting by 10 is the same as substituting 1, 2, 3 by 11, 12, 13; entry 0 is a filler, as f
  // has no variable 0.
  EXPECT_EQ(sexpr(shifted), sexpr(Rbc_Subst(m, f, std::vector<int>{0, 11, 12, 13}.data())));
  // The three bits land on variables 1 to 3 for f and on 11 to 13 for the shifted circuit: 5 sets
  // x1 and x3 on one side, x11 and x13 on the other.
  for (unsigned bits = 0; bits < 8; ++bits)
    EXPECT_EQ(eval_bits(f, bits << 1), eval_bits(shifted, bits << 11));

  const int to2[] = {0, 2, 2};
  EXPECT_EQ(Rbc_Subst(m, And(x1, x2), to2), x2) << "the AND collapses";
  Rbc* one = Rbc_One(m);
  EXPECT_EQ(Rbc_SubstRbc(m, one, nullptr), one);
  // x1 becomes false and x2 becomes x2 | x3, so the AND is false and the IFF is the negation of x2
  // | x3.
  Rbc* repl[] = {X(0), Rbc_Zero(m), Or(x2, x3), x3};
  EXPECT_EQ(Rbc_SubstRbc(m, And(x1, x2), repl), Rbc_Zero(m));
  EXPECT_EQ(Rbc_SubstRbc(m, Iff(x1, x2), repl), N(Or(x2, x3)));

  /* logical maps: physical i -> logical phy2log[i] -> ... -> physical */
  const int phy2log[] = {0, 5, 6, 7, 0, 0, 0, 0, 0, 0};
  int log2phy[20] = {};
  log2phy[6] = 2;
  log2phy[7] = 3;
  log2phy[8] = 9;
  // x1 is logical 5, shifted to 6, physical 2; x2 is logical 6, shifted to 7, physical 3.
  EXPECT_EQ(Rbc_LogicalShift(m, And(x1, x2), 1, log2phy, phy2log), And(x2, x3));
  int lsubst[20] = {};
  lsubst[5] = 8;
  lsubst[6] = 7;
  // x1 goes 5, 8, 9 and x2 goes 6, 7, 3, passing from logical to substituted logical to physical.
  EXPECT_EQ(Rbc_LogicalSubst(m, And(x1, x2), lsubst, log2phy, phy2log), And(X(9), x3));
  Rbc* lrepl[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, x3, N(x3), nullptr};
  // Replacements are looked up by logical index: x1 finds x3 at 5 and x2 finds !x3 at 6, and their
  // conjunction is false.
  EXPECT_EQ(Rbc_LogicalSubstRbc(m, And(x1, x2), lrepl, phy2log), Rbc_Zero(m));
}

TEST_F(RbcTest, InvalidIndexInASubstitutionIsAnInternalError) {
  Rbc* x1 = X(1);
  const int bad[] = {0, INT_MAX};
  Rbc* f = And(x1, X(2));
  // The error leaves Rbc_Subst through the error manager, so the protected call returns false and
  // the message is then found in the captured error text.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Rbc_Subst(m, f, bad); }));
  EXPECT_NE(err.take().find("SubstLast: Tried to substitute an invalid index"), std::string::npos);
}

}  // namespace
