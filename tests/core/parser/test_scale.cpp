// A generated model of 50,000 lines: 10,000 variables, conjunction chains of
// 10,000 operands, a 5,000-element set, 10,000 assignments, a long
// right-nested implication and a long case expression.  It must parse in
// seconds without exhausting any stack.
#include <chrono>
#include <sstream>
#include <vector>

#include "parser_fixture.h"

namespace {

TEST_F(ParserTest, FiftyThousandLineModelParsesInSeconds) {
  const int vars = 10000;
  std::ostringstream m;
  m << "MODULE main\nVAR\n";
  for (int i = 0; i < vars; ++i) m << "  v" << i << " : boolean;\n";
  m << "DEFINE s := {\n";
  for (int i = 0; i < 5000; ++i) m << "  " << i << (i + 1 < 5000 ? ",\n" : "\n");
  m << "};\n";
  for (int i = 0; i < 5000; ++i) m << "  d" << i << " := v" << i << " -> v" << i + 1 << " -> d" << i << "x;\n";
  m << "INVAR\n";
  for (int i = 0; i < vars; ++i) m << "  v" << i << (i + 1 < vars ? " &\n" : ";\n");
  m << "TRANS\n";
  for (int i = 0; i < vars; ++i) m << "  next(v" << i << ") = v" << (i + 1) % vars << (i + 1 < vars ? " &\n" : ";\n");
  m << "ASSIGN\n";
  for (int i = 0; i < vars; ++i) m << "  init(v" << i << ") := " << (i % 2 ? "TRUE" : "FALSE") << ";\n";
  m << "DEFINE imp := ";
  for (int i = 0; i < 3000; ++i) m << "v" << i << " -> ";
  m << "TRUE;\n  c := case\n";
  for (int i = 0; i < 3000; ++i) m << "    v" << i << " : " << i << ";\n";
  m << "  esac;\n";
  const std::string text = m.str();
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_GE(lines, 50000u);

  node_ptr tree = nullptr;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(parse_model(text, &tree), 0) << err.take();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("parsed %zu lines in %.3f s\n", lines, seconds);
  EXPECT_LT(seconds, 20.0);

  // the sections are all there, in reverse source order
  std::vector<node_ptr> sections;
  for (node_ptr l = cdr(car(tree)); l != nullptr; l = cdr(l)) sections.insert(sections.begin(), car(l));
  ASSERT_EQ(sections.size(), 6u);
  EXPECT_EQ(node_get_type(sections[0]), VAR);
  EXPECT_EQ(node_list_length(car(sections[0])), vars);
  // the set is a left-nested chain of 4,999 UNION nodes (the first define)
  node_ptr defines = car(sections[1]);
  while (cdr(defines) != nullptr) defines = cdr(defines);
  node_ptr set = cdr(car(defines));
  int unions = 0;
  for (node_ptr n = set; node_get_type(n) == UNION; n = car(n)) ++unions;
  EXPECT_EQ(unions, 4999);
  // the invariant is a left-nested chain of 9,999 conjunctions
  int ands = 0;
  for (node_ptr n = car(sections[2]); node_get_type(n) == AND; n = car(n)) ++ands;
  EXPECT_EQ(ands, vars - 1);
}

}  // namespace
