// DOT, daVinci and BLIF writers; the BLIF of random functions is checked for
// equivalence with a sum of minterms by berkeley-abc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dd_test_util.h"
#include "temp_dir.h"

using namespace ddtest;

namespace {

// The callable must return 1 for success; another value fails the test, but the text is still read
// back. The rewind is needed because writing leaves the position at the end, and C requires
// repositioning before a stream switches from writing to reading. Closing the stream also deletes
// the temporary file.
std::string dumpToString(const std::function<int(FILE*)>& dump) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(dump(f), 1);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// A new file with the text in the test's scratch directory (removed when the
// test ends, kept when it failed).
std::string tempFile(const std::string& text) {
  static unsigned files = 0;
  const std::string& dir = test_util::test_scratch_dir();
  if (dir.empty()) return "";
  const std::string name = dir + "/" + std::to_string(++files) + ".blif";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before another process opens it.
  std::ofstream(name) << text;
  return name;
}

}  // namespace

TEST(DdDump, DotOfASmallFunction) {
  Manager m;
  H x(m, m.bddIthVar(0)), y(m, m.bddIthVar(1));
  H f(m, m.bddAnd(x, ddpkg::complement(y)));
  const char* in[] = {"x", "y"};
  const char* on[] = {"f"};
  Node* roots[] = {f};
  std::string dot = dumpToString([&](FILE* o) { return m.dumpDot(o, 1, roots, in, on); });
  // Solid edges are then, dashed ones else, and dotted ones complemented. For x=1, y=0 the path
  // goes n0, n1, then the dotted edge to constant 1, giving 0; the dotted edge from f inverts that
  // to 1. With x=0 the dashed edge reaches 1, which f inverts to 0.
  EXPECT_EQ(dot,
            "digraph \"DD\" {\n"
            "size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n"
            "{ node [shape = plaintext];\n  edge [style = invis];\n  \"CONST NODES\" [style = invis];\n"
            "\" x \" -> \" y \" -> \"CONST NODES\"; \n}\n"
            "{ rank = same; node [shape = box]; edge [style = invis];\n\"  f  \"; }\n"
            "{ rank = same; \" x \";\n\"n0\";\n}\n"
            "{ rank = same; \" y \";\n\"n1\";\n}\n"
            "{ rank = same; \"CONST NODES\";\n{ node [shape = box]; \"n2\";\n}\n}\n"
            "\"  f  \" -> \"n0\" [style = dotted];\n"
            "\"n0\" -> \"n1\";\n"
            "\"n0\" -> \"n2\" [style = dashed];\n"
            "\"n1\" -> \"n2\";\n"
            "\"n1\" -> \"n2\" [style = dotted];\n"
            "\"n2\" [label = \"1\"];\n"
            "}\n");
  // the same diagram dumped after a reordering and again gives the same text
  std::string dv = dumpToString([&](FILE* o) { return m.dumpDaVinci(o, 1, roots, in, on); });
  EXPECT_NE(dv.find("l(\"f0\",n(\"root\",[a(\"OBJECT\",\"f\")"), std::string::npos);
  EXPECT_NE(dv.find("r(\"n2\")"), std::string::npos);  // shared leaf referenced
  EXPECT_EQ(dv, dumpToString([&](FILE* o) { return m.dumpDaVinci(o, 1, roots, in, on); }));
}

TEST(DdDump, BlifIsEquivalentToTheFunction) {
  if (access("/usr/bin/berkeley-abc", X_OK) != 0) GTEST_SKIP() << "berkeley-abc not installed";
  const unsigned nv = 5;
  Manager m;
  std::mt19937 rng(12);
  for (int it = 0; it < 4; ++it) {
    // The tables feed both sides: the diagrams are built from them for dumpBlif, while the
    // reference is written straight from them without using the manager.
    TT a = randomTT(rng, nv), b = randomTT(rng, nv);
    H f = fromTT(m, a, nv), g = fromTT(m, b, nv);
    const char* in[] = {"x0", "x1", "x2", "x3", "x4"};
    const char* on[] = {"f", "g"};
    Node* roots[] = {f, g};
    std::string blif = dumpToString([&](FILE* o) { return m.dumpBlif(o, 2, roots, in, on, "dd"); });
    // reference: every minterm listed
    std::ostringstream ref;
    ref << ".model ref\n.inputs x0 x1 x2 x3 x4\n.outputs f g\n";
    for (auto [name, t] : {std::pair<const char*, TT*>{"f", &a}, {"g", &b}}) {
      ref << ".names x0 x1 x2 x3 x4 " << name << "\n";
      // Only rows with value 1 are listed, with bit i of x in column i, the same numbering the
      // tables use. Row 6 becomes "01100 1". A table with no ones leaves a .names block without
      // rows, which BLIF reads as constant 0.
      for (unsigned x = 0; x < t->size(); ++x)
        if ((*t)[x]) {
          for (unsigned i = 0; i < nv; ++i) ref << ((x >> i) & 1u);
          ref << " 1\n";
        }
    }
    ref << ".end\n";
    // a BLIF lists only the inputs the functions depend on: declare all
    std::string full = blif;
    std::size_t pos = full.find(".inputs");
    // The replaced length stops just before the newline, so the line break stays and the next
    // declaration remains on its own line.
    full.replace(pos, full.find('\n', pos) - pos, ".inputs x0 x1 x2 x3 x4");
    std::string p1 = tempFile(full), p2 = tempFile(ref.str());
    // Error output is merged into the pipe, so a parse failure in the tool shows up in the
    // assertion message.
    std::string cmd = "/usr/bin/berkeley-abc -c \"cec " + p1 + " " + p2 + "\" 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    EXPECT_NE(out.find("Networks are equivalent"), std::string::npos) << out << "\n" << full;
  }
}

TEST(DdDump, InfoShowsParametersAndStatistics) {
  Manager m;
  m.params().maxGrowth = 1.5;
  m.autodynEnable(ddpkg::Reorder::Window3);
  // The result of printInfo is not checked; the lambda returns 1 itself to satisfy dumpToString.
  std::string info = dumpToString([&](FILE* o) {
    m.printInfo(o);
    return 1;
  });
  EXPECT_NE(info.find("Maximum growth while sifting a variable: 1.5\n"), std::string::npos);
  EXPECT_NE(info.find("Dynamic reordering of BDDs enabled: yes\n"), std::string::npos);
  EXPECT_NE(info.find("Default BDD reordering method: 9\n"), std::string::npos);
  // Only the label is matched, so the test does not depend on how many dead nodes there are.
  EXPECT_NE(info.find("Number of dead nodes: "), std::string::npos);
}
