// The property commands: option rules, messages, and their effect on the
// database.
#include <string>

#include "core/prop/PropDb.h"
#include "core/fsm/model_fixture.h"

namespace {

// Flattening this model gives two properties: index 0 is the CTL one, named "always", and index 1
// is the unnamed LTL one. The indices and sizes in the tests below count from there. The mod 8
// keeps x inside 0..7, since 7 + 1 wraps to 0.
const char* const kModel =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x):=0; next(x):=(x+1) mod 8; init(b):=FALSE; next(b):=!b;\n"
    "SPEC NAME always := AG x<8\n"
    "LTLSPEC F x=3\n";

// Each test sends a command line through run, compares its return code, and then reads what was
// printed with out.take() or err.take(). Taking the text also empties the capture, so a later
// exact comparison sees only the output of the commands run since.
class PropCmdTest : public ModelTest {
 protected:
  PropDb_ptr db() { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  // Only the "usage: <command>" part is looked for, anywhere in the text, so the option list
  // printed after it may change without breaking these tests.
  bool usage(const std::string& text, const char* command) {
    return text.find(std::string("usage: ") + command) != std::string::npos;
  }
};

TEST_F(PropCmdTest, ShowPropertyOptionRules) {
  load(kModel, false);
  // Two type options clash, and so do an index with a type, and -m with -o in either order. By
  // contrast -c with -u is accepted further down, so those two filters combine. Even -h returns 1,
  // like a wrong call.
  const char* usages[] = {"show_property -c -l", "show_property -n 0 -c", "show_property -m -o f",
                          "show_property -o f -m", "show_property -t -f", "show_property extra", "show_property -h"};
  for (const char* line : usages) {
    EXPECT_EQ(run(line), 1) << line;
    EXPECT_TRUE(usage(err.take(), "show_property")) << line;
  }
  EXPECT_EQ(run("show_property -F help"), 0);
  EXPECT_EQ(err.take(), "Available formats are: xml, tabular\n");
  EXPECT_EQ(run("show_property -F html"), 1);
  EXPECT_EQ(err.take(), "Format 'html' is not valid, use '-F help'to see the valid formats.\n");
  EXPECT_EQ(run("show_property -P nope"), 1);
  EXPECT_EQ(err.take(), "No property named 'nope'\n");
  EXPECT_EQ(run("show_property -c -u"), 0);
  const std::string ctl = out.take();
  EXPECT_NE(ctl.find("000 :AG x < 8"), std::string::npos) << ctl;
  EXPECT_EQ(ctl.find("LTL"), std::string::npos);
  EXPECT_EQ(run("show_property -P always"), 0);
  // The name is the last column before the closing bracket, so "always]" matches the name field
  // and not some other text.
  EXPECT_NE(out.take().find("always]"), std::string::npos);
}

// The count goes to the output stream, never to the file.
TEST_F(PropCmdTest, ShowPropertyCountAndFile) {
  load(kModel, false);
  const std::string file = dir + "/list.txt";
  EXPECT_EQ(run("show_property -s -o " + file), 0);
  EXPECT_EQ(out.take(), "Current number of stored properties: 2\n");
  // The file may be missing or empty, and both pass. If it exists, the first read must already hit
  // the end.
  FILE* f = std::fopen(file.c_str(), "r");
  if (f != nullptr) {
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
  }
  EXPECT_EQ(run("show_property -F xml -o " + file), 0);
  f = std::fopen(file.c_str(), "r");
  // This one has to be an ASSERT, because the reads below would otherwise use a null stream. fgets
  // keeps the newline, which is why the expected header line ends in one.
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  EXPECT_NE(std::fgets(buffer, sizeof buffer, f), nullptr);
  EXPECT_STREQ(buffer, "<?xml version=\"1.0\"?>\n");
  std::fclose(f);
}

TEST_F(PropCmdTest, ShowPropertyBeforeFlattening) {
  EXPECT_EQ(run("show_property"), 1);
  EXPECT_EQ(err.take(), "A model must be read before. Use the \"read_model\" command.\n");
}

TEST_F(PropCmdTest, AddProperty) {
  load(kModel, false);
  EXPECT_EQ(run("add_property -p \"x = 1\" -i"), 1);
  EXPECT_TRUE(usage(err.take(), "add_property"));
  EXPECT_EQ(run("add_property -i \"x = 1\""), 0);
  EXPECT_EQ(Prop_get_type(PropDb_get_last(db())), Prop_Invar);
  EXPECT_EQ(run("add_property -i \"x = 1\" \"x = 2\""), 1);
  EXPECT_TRUE(usage(err.take(), "add_property"));
  EXPECT_EQ(run("add_property \"x = 1\""), 1);
  EXPECT_TRUE(usage(err.take(), "add_property"));
  EXPECT_EQ(run("add_property -l -p \"G x < 9\" -n always"), 1);
  EXPECT_EQ(err.take(), "The property database already contains a property named \"always\"\n");
  // Two properties come from the model and one from the accepted "x = 1", which took index 2. The
  // four refused calls around it stored nothing.
  EXPECT_EQ(PropDb_get_size(db()), 3);
  // The formula just refused goes in under a free name, so it was the name alone that stopped it.
  // It takes index 3, the next free one.
  EXPECT_EQ(run("add_property -l -p \"G x < 9\" -n bounded"), 0);
  EXPECT_EQ(PropDb_prop_parse_name(db(), "bounded"), 3);
  EXPECT_EQ(run("add_property -c -p \"AG (x <\""), 1);
  EXPECT_NE(err.take().find("Parsing error: expected an \"CTL\" expression."), std::string::npos);
  EXPECT_EQ(PropDb_get_size(db()), 4);
}

TEST_F(PropCmdTest, CheckPropertyRules) {
  // The last check below depends on the variables not being encoded at this point, so load is
  // given false. The option errors before it are reported without a BDD model too.
  load(kModel, false);
  EXPECT_EQ(run("check_property -p \"AG x < 8\""), 1);
  EXPECT_TRUE(usage(err.take(), "check_property"));
  EXPECT_EQ(run("check_property -n 0 -c"), 1);
  EXPECT_TRUE(usage(err.take(), "check_property"));
  EXPECT_EQ(run("check_property -P nope"), 1);
  EXPECT_EQ(err.take(), "No property named \"nope\"\n");
  // Without a BDD model nothing is checked.
  EXPECT_EQ(run("check_property"), 1);
  EXPECT_EQ(err.take(), "The variables must be built before. Use the \"encode_variables\" command.\n");
}

TEST_F(PropCmdTest, ConvertPropertyToInvar) {
  EXPECT_EQ(run("convert_property_to_invar"), 1);
  EXPECT_EQ(err.take(), "A model must be read before. Use command read_model\n");
  // Flattening stores CTL before LTL whatever the order in the text, so the indices are 0: AG p,
  // 1: AG EF p, 2: F q, 3: G (p | q).
  load("MODULE main VAR p : boolean; q : boolean;\nSPEC AG p\nLTLSPEC F q\nLTLSPEC G (p | q)\nSPEC AG EF p\n", false);
  EXPECT_EQ(run("convert_property_to_invar -n 0 -n 1"), 1);
  EXPECT_TRUE(usage(err.take(), "convert_property_to_invar"));
  // Index 1 is AG EF p, whose body is still temporal, so it has no invariant form. The command
  // succeeds all the same and adds nothing.
  EXPECT_EQ(run("convert_property_to_invar -n 1"), 0);
  EXPECT_EQ(PropDb_get_size(db()), 4);
  // With no selection every property is tried. AG p and G (p | q) convert and are appended at 4
  // and 5, while the other two are passed over. The originals stay, so the size goes from 4 to 6.
  EXPECT_EQ(run("convert_property_to_invar"), 0);
  ASSERT_EQ(PropDb_get_size(db()), 6);
  for (int i : {4, 5}) EXPECT_EQ(Prop_get_type(PropDb_get_prop_at_index(db(), i)), Prop_Invar);
  EXPECT_EQ(print(Prop_get_expr(PropDb_get_prop_at_index(db(), 4))), "p");
  // A formula given with -p needs no type option: the LTL form here and the CTL form below each
  // add one property.
  EXPECT_EQ(run("convert_property_to_invar -p \"G (p -> q)\""), 0);
  EXPECT_EQ(PropDb_get_size(db()), 7);
  EXPECT_EQ(run("convert_property_to_invar -p \"AG (p & q)\""), 0);
  EXPECT_EQ(Prop_get_type(PropDb_get_last(db())), Prop_Invar);
  EXPECT_EQ(PropDb_get_size(db()), 8);
}

}  // namespace
