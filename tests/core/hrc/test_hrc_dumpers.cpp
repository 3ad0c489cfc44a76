// The hierarchy dumps through Hrc_dump_model: the debug dumper's snippet
// sequence, the SMV dumper's frames and the failure of a dump.
#include <cstdio>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/parser/parser.h"

namespace {

class HrcDumpTest : public FlattenTest {
 protected:
  // The dump as text, and the result of Hrc_dump_model in `status`.
  std::string dump(int format, bool indent, int* status = nullptr) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    const int r = Hrc_dump_model(env, format, f, false, indent, true);
    if (status != nullptr) *status = r;
    std::fclose(f);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
};

// The empty root of a fresh environment: every list begun and ended, the
// module name an item, nothing in between.
TEST_F(HrcDumpTest, DebugDumpOfTheEmptyRoot) {
  const std::string text = dump(HRC_DUMP_FORMAT_DEBUG, true);
  EXPECT_EQ(text.substr(0, 120),
            std::string("Begin HDS_HRC_TOP\nBegin HDS_LIST_MODS\n    Begin HDS_MOD\n"
                        "        Begin End HDS_MOD_NAME\n        Begin HDS_LIST_MOD_FORMAL_PARAMS\n")
                .substr(0, 120));
  EXPECT_EQ(text.find("Begin End HDS_SYMBOL"), std::string::npos);
  EXPECT_EQ(text.find("HDS_ERROR"), std::string::npos);
  EXPECT_NE(text.find("Begin HDS_COMPILER_INFO\n    Begin HDS_LIST_SYNTAX_ERRORS\n"
                      "    End HDS_LIST_SYNTAX_ERRORS\nEnd HDS_COMPILER_INFO\nEnd HDS_HRC_TOP\n"),
            std::string::npos) << text;
  const std::string flat = dump(HRC_DUMP_FORMAT_DEBUG, false);
  EXPECT_EQ(flat.find("\n "), std::string::npos) << flat;
}

// Modules in first-instance order, each once; the frames of the SMV dump.
TEST_F(HrcDumpTest, SmvDumpOrderAndFrames) {
  ASSERT_TRUE(compile("MODULE m2\nVAR z : boolean;\n"
                      "MODULE m1\nVAR y : boolean; k : m2;\n"
                      "MODULE main\nVAR a : m1; b : m1; c : m2;\nCONSTANTS p, q;\n"
                      "CTLSPEC AG a.y\n"));
  int status = 1;
  const std::string text = dump(HRC_DUMP_FORMAT_SMV, true, &status);
  EXPECT_EQ(status, 0);
  const size_t main = text.find("MODULE main"), m1 = text.find("MODULE m1"),
               m2 = text.find("MODULE m2");
  ASSERT_NE(m2, std::string::npos) << text;
  EXPECT_LT(main, m1);
  EXPECT_LT(m1, m2);
  EXPECT_EQ(text.find("MODULE m2", m2 + 1), std::string::npos) << text;
  EXPECT_NE(text.find("\n    -- " + std::string(30, ' ') + "End of module\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CONSTANTS p, q;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CTLSPEC AG a.y;\n"), std::string::npos) << text;
}

// Recorded syntax errors: in the SMV dump as comment lines, in the XML
// dump escaped, so that xmllint accepts the document.
TEST_F(HrcDumpTest, SyntaxErrorsAreDumpedSafely) {
  parser_add_syntax_error(env, nullptr, 7, "<", "syntax error near \"<\" & more");
  parser_add_syntax_error(env, "m&m.smv", 9, nullptr, "unexpected end");
  const std::string smv = dump(HRC_DUMP_FORMAT_SMV, true);
  EXPECT_NE(smv.find("-- File stdin: line 7: at token \"<\": syntax error near \"<\" & more\n"),
            std::string::npos) << smv;
  EXPECT_NE(smv.find("-- File m&m.smv: line 9: : unexpected end\n"), std::string::npos) << smv;
  const std::string xml = dump(HRC_DUMP_FORMAT_XML, true);
  EXPECT_NE(xml.find("<token>&lt;</token>"), std::string::npos) << xml;
  const std::string path = dir + "/h.xml";
  std::ofstream(path) << xml;
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << xml;
}

// A type the dumpers do not know ends the dump with status 1.
TEST_F(HrcDumpTest, UnsupportedTypeFailsTheDump) {
  ASSERT_TRUE(compile("MODULE main\nVAR x : boolean;\n"));
  auto* root = static_cast<HrcNode*>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  HrcNode_add_state_variable(root, NodeMgr_cons(nodes(), atom("bad"), NodeMgr_find_node(nodes(), NUMBER, NODE_FROM_INT(1), nullptr)));
  int status = 0;
  dump(HRC_DUMP_FORMAT_XML, true, &status);
  EXPECT_EQ(status, 1);
  err.take();
}

}  // namespace
