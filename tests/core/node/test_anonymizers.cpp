// Anonymising expressions, mapping back, and map files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/node/anonymizers/anonymizers.h"
#include "node_fixture.h"

namespace {

class AnonymizerTest : public NodeEnvTest {
 protected:
  // Reads from the start wherever the position was, and leaves it at the end of the file.
  std::string read_all(FILE* f) {
    std::rewind(f);
    std::string out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    return out;
  }
  // Gives a file positioned at its start, ready for read_map; the caller closes it.
  FILE* file_with(const char* text) {
    FILE* f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    return f;
  }
  node_ptr dot(node_ptr l, node_ptr r) { return mk(DOT, l, r); }
};

// Mapping is checked in both directions, together with the rule that one source keeps one name
// however often it occurs.
TEST_F(AnonymizerTest, MapsIdentifiersOnceAndBack) {
  NodeAnonymizerDot_ptr an = NodeAnonymizerDot_create(env, nullptr, 100);
  node_ptr ab = dot(atom("a"), atom("b")), ac = dot(atom("a"), atom("c"));
  // a.b occurs twice but is one shared node. The walk meets a.c first, inside the NOT, and names
  // it x1; a.b in the OR becomes x2, and the EQUAL reuses x2. The number 3 is no identifier and
  // stays, so the map ends with two entries.
  node_ptr expr = mk(AND, mk(EQUAL, ab, num(3)), mk(OR, ab, mk(NOT, ac)));
  node_ptr out = NodeAnonymizerBase_map_expr(an, expr);
  // Right children are anonymised before left ones.
  EXPECT_EQ(wff(out), "(x2 = 3 & (x2 | !x1))");
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(an), 2u);
  // A second pass finds both names in the map: it yields the very same node and uses up no new
  // name.
  EXPECT_EQ(NodeAnonymizerBase_map_expr(an, expr), out);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(an), 2u);
  EXPECT_EQ(NodeAnonymizerBase_map_back(an, out), expr);
  // A name without an entry maps back to null, not to itself.
  EXPECT_EQ(NodeAnonymizerBase_map_back(an, atom("unknown")), nullptr);
  EXPECT_TRUE(NodeAnonymizerBase_is_anonymous(an, atom("x2")));
  EXPECT_TRUE(NodeAnonymizerBase_is_source(an, ab));
  EXPECT_FALSE(NodeAnonymizerBase_is_source(an, atom("x1")));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(an, nullptr), nullptr);
  NodeAnonymizerDot_destroy(an);
}

TEST_F(AnonymizerTest, SkipsNamesAlreadyTaken) {
  NodeAnonymizerDot_ptr an = NodeAnonymizerDot_create(env, "v", 0);
  // Takes v1 by hand before the counter reaches it. The right operand q comes first, passes over
  // v1 and gets v2; p then gets v3.
  NodeAnonymizerBase_insert_mapping(an, atom("orig"), atom("v1"));
  EXPECT_EQ(wff(NodeAnonymizerBase_map_expr(an, mk(PLUS, atom("p"), atom("q")))), "v3 + v2");
  NodeAnonymizerDot_destroy(an);
}

TEST_F(AnonymizerTest, MapFilesRoundTrip) {
  NodeAnonymizerDot_ptr an = NodeAnonymizerDot_create(env, nullptr, 10);
  NodeAnonymizerBase_insert_mapping(an, dot(atom("a"), atom("b")), atom("x1"));
  // In the file a DOT is written in prefix form, a point and then its two operands parted by a
  // comma. A null operand is written as nothing, so this one becomes "..,a,b": the inner DOT has
  // an empty left side and a on its right.
  NodeAnonymizerBase_insert_mapping(an, dot(dot(nullptr, atom("a")), atom("b")), atom("x2"));
  FILE* f = std::tmpfile();
  EXPECT_TRUE(NodeAnonymizerBase_print_map(an, f));
  const std::string text = read_all(f);
  EXPECT_EQ(text, "ORIGINAL ID : ANONYMOUS ID\n.a,b:x1\n..,a,b:x2\n");
  std::fclose(f);

  NodeAnonymizerDot_ptr back = NodeAnonymizerDot_create(env, nullptr, 10);
  f = file_with(text.c_str());
  EXPECT_EQ(NodeAnonymizerBase_read_map(back, f), 0);
  std::fclose(f);
  // Both maps live in one environment, where equal expressions are the same node, so the pairs can
  // be compared directly.
  EXPECT_EQ(back->map().pairs(), an->map().pairs());

  // A known source mapped to another name, a malformed line.
  f = file_with("ORIGINAL ID : ANONYMOUS ID\n.a,b:x9\n");
  // The reader answers 1 on refusal and 0 on success. Here a.b already stands for x1 in this map,
  // which conflicts with x9.
  EXPECT_EQ(NodeAnonymizerBase_read_map(back, f), 1);
  std::fclose(f);
  // A line needs exactly one colon: "foo" has none, and "a:b:c" below has one too many.
  f = file_with("ORIGINAL ID : ANONYMOUS ID\nfoo\n");
  EXPECT_EQ(NodeAnonymizerBase_read_map(back, f), 1);
  std::fclose(f);
  f = file_with("ORIGINAL ID : ANONYMOUS ID\na:b:c\n");
  EXPECT_EQ(NodeAnonymizerBase_read_map(back, f), 1);
  std::fclose(f);
  // An empty map prints only its header and answers false.
  NodeAnonymizerDot_ptr empty = NodeAnonymizerDot_create(env, nullptr, 10);
  f = std::tmpfile();
  EXPECT_FALSE(NodeAnonymizerBase_print_map(empty, f));
  EXPECT_EQ(read_all(f), "ORIGINAL ID : ANONYMOUS ID\n");
  std::fclose(f);
  for (auto* a : {an, back, empty}) NodeAnonymizerDot_destroy(a);
}

TEST_F(AnonymizerTest, DeepExpressionsWithoutRecursion) {
  NodeAnonymizerDot_ptr an = NodeAnonymizerDot_create(env, nullptr, 64);
  node_ptr chain = atom("c");
  // The chain grows to the left, 100,000 operators deep, so a walk with one native call per level
  // would need as many frames. It holds just three distinct atoms, hence the map size of 3.
  for (int i = 0; i < 100000; ++i) chain = mk(AND, chain, atom(i % 2 ? "a" : "b"));
  node_ptr out = NodeAnonymizerBase_map_expr(an, chain);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(an), 3u);
  EXPECT_EQ(NodeAnonymizerBase_map_back(an, out), chain);
  NodeAnonymizerDot_destroy(an);
}

}  // namespace
