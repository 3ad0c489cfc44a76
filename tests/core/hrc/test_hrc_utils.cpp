// Dump-format names, instance names, dotted-name prefixes and the
// localisation record of the hierarchy package.
#include "core/compile/flattening/flatten_fixture.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/hrc.h"

namespace {

// Checks the small helpers around the hierarchy: format names in both directions, names made for
// instances, the filtering and cutting of dotted names, and the record of parameters, variables
// and defines used for localisation. Dotted names are built through dot(), which returns the
// shared node of a name, so equal names are equal pointers.
class HrcUtilsTest : public FlattenTest {
 protected:
  // A null context gives a top-level name; nested calls build a.b.c from the left.
  node_ptr dot(node_ptr ctx, const char* id) { return NodeMgr_find_node(nodes(), DOT, ctx, atom(id)); }
};

TEST_F(HrcUtilsTest, FormatNamesAreExact) {
  EXPECT_EQ(Hrc_dump_format_from_name("smv"), HRC_DUMP_FORMAT_SMV);
  EXPECT_EQ(Hrc_dump_format_from_name("debug"), HRC_DUMP_FORMAT_DEBUG);
  EXPECT_EQ(Hrc_dump_format_from_name("xml"), HRC_DUMP_FORMAT_XML);
  // The match is case-sensitive, and 0 is the answer for a name that is no format.
  EXPECT_EQ(Hrc_dump_format_from_name("SMV"), 0);
  EXPECT_EQ(Hrc_dump_format_from_name(""), 0);
  EXPECT_STREQ(Hrc_dump_format_to_name(HRC_DUMP_FORMAT_XML), "xml");
  EXPECT_EQ(Hrc_dump_format_to_name(4), nullptr);
  EXPECT_EQ(Hrc_dump_format_to_name(0), nullptr);
  EXPECT_STREQ(Hrc_dump_format_names(), "debug, smv, xml");
}

TEST_F(HrcUtilsTest, InstanceNames) {
  HrcNode* n = HrcNode_create(env);
  HrcNode_set_name(n, atom("m"));
  EXPECT_EQ(hrc_node_make_instance_name(n, nullptr), atom("m"));
  EXPECT_EQ(hrc_node_make_instance_name(n, dot(dot(nullptr, "a"), "b")), atom("m_a_b"));
  node_ptr quoted = atom("\"x\"");
  // The quotes of the context become underscores, m and _x_ are joined by another one, and the
  // whole is quoted again: "m__x_".
  EXPECT_EQ(print(hrc_node_make_instance_name(n, quoted)), "\"m__x_\"");
  HrcNode_destroy(n);
}

TEST_F(HrcUtilsTest, NamePrefixes) {
  node_ptr a = dot(nullptr, "a"), ab = dot(a, "b"), abc = dot(ab, "c"), x = dot(nullptr, "x");
  Set_t names = Set_make_empty();
  // Set_add_member returns the resulting set, so the result has to be assigned back.
  for (node_ptr n : {a, ab, abc, x}) names = Set_add_member(names, n);
  Set_t below = hrc_utils_filter_names_by_prefix(names, a);
  // The prefix a itself is left out, and so is x, which does not lie below it.
  EXPECT_EQ(print_set(below), "{a.b, a.b.c}");
  Set_release(below);
  Set_release(names);
  // The innermost part left is the bare identifier.
  EXPECT_EQ(hrc_utils_remove_name_prefix(nodes(), abc, a), dot(atom("b"), "c"));
  EXPECT_EQ(hrc_utils_remove_name_prefix(nodes(), ab, a), atom("b"));
  EXPECT_EQ(hrc_utils_remove_name_prefix(nodes(), nullptr, a), nullptr);
}

TEST_F(HrcUtilsTest, LocalizationInfoSharesParameterNames) {
  HrcLocalizationInfo* info = HrcLocalizationInfo_create(nodes());
  // NodeMgr_new_node makes a cell of its own, different from the shared p that the lookup below
  // uses.
  node_ptr unshared = NodeMgr_new_node(nodes(), DOT, nullptr, atom("p"));
  HrcLocalizationInfo_add_parameter(info, unshared, atom("TRUE"));
  EXPECT_TRUE(HrcLocalizationInfo_is_parameter(info, dot(nullptr, "p")));
  EXPECT_FALSE(HrcLocalizationInfo_is_parameter(info, dot(nullptr, "q")));
  HrcLocalizationInfo_add_variable(info, dot(nullptr, "v"));
  HrcLocalizationInfo_add_define(info, dot(nullptr, "d"));
  EXPECT_EQ(print_set(HrcLocalizationInfo_get_variables(info)), "{v}");
  EXPECT_EQ(print_set(HrcLocalizationInfo_get_defines(info)), "{d}");
  EXPECT_EQ(print_set(HrcLocalizationInfo_get_actual_parameters(info)), "{TRUE}");
  HrcLocalizationInfo_destroy(info);
  // The record does not take over the unshared node, so the test frees it.
  NodeMgr_free_node(nodes(), unshared);
}

}  // namespace
