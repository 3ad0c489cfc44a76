// The property database: filling from a flattened model, look-ups by index,
// name and text, index lists, the input-variable rule, ordering by cone
// size, and the property list as a table and as XML (judged by xmllint).
#include <sys/wait.h>

#include <string>

#include "core/node/NodePkg.h"
#include "core/prop/PropDb.h"
#include "core/utils/OStream.h"
#include "core/fsm/model_fixture.h"

namespace {

const char* const kGolden = kGoldenModel;

class PropDbTest : public ModelTest {
 protected:
  PropDb_ptr db() { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  // Adds an unnamed property and returns its index. Refusals come in two ways: a badly typed text
  // returns -1, while an input variable in CTL raises an error, so such a call has to run inside
  // ErrorMgr_protect.
  int add(const char* text, Prop_Type type) { return PropDb_prop_parse_and_add(db(), st(), text, type, nullptr); }

  // The defaults filter nothing: no type, no status and index -1 list the whole database. The
  // return code of the listing goes to *result when the caller passes a pointer, and is 1 for an
  // index that is not in the database.
  std::string list(int format, Prop_Type type = Prop_NoType, Prop_Status status = Prop_NoStatus, int index = -1,
                   int* result = nullptr) {
    CapturedText text;
    const int r = PropDb_print_list(db(), false, format, type, status, index, text.file());
    if (result != nullptr) *result = r;
    return text.take();
  }

  // 0 when xmllint accepts the document.
  int xmllint(const std::string& xml) {
    const std::string path = dir + "/list.xml";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(xml.c_str(), f);
    std::fclose(f);
    const std::string cmd = "xmllint --noout " + path + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, so it has to be decoded. A tool ended
    // by a signal gives -1, and one the shell cannot find gives a nonzero code, so neither can
    // pass for an accepted document.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The flattened model's specifications in the order CTL, COMPUTE, LTL, PSL,
// INVAR, with their names.
TEST_F(PropDbTest, FilledByFlattening) {
  load(kGolden, false);
  ASSERT_EQ(PropDb_get_size(db()), 6);
  const Prop_Type expected[] = {Prop_Ctl, Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Ltl, Prop_Invar};
  for (int i = 0; i < 6; ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db(), i);
    EXPECT_EQ(Prop_get_type(p), expected[i]) << i;
    // The stored index equals the position, which the look-ups by name, by text and by list all
    // build on.
    EXPECT_EQ(Prop_get_index(p), i);
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
    EXPECT_TRUE(PropDb_is_prop_registered(db(), p));
  }
  // Indices 3 and 4 are the two LTL properties. Only the second has a name, and an unnamed
  // property answers with a null name, not an empty one.
  node_ptr safe = Prop_get_name(PropDb_get_prop_at_index(db(), 4));
  ASSERT_NE(safe, nullptr);
  EXPECT_EQ(print(safe), "safe");
  EXPECT_EQ(Prop_get_name(PropDb_get_prop_at_index(db(), 3)), nullptr);
  EXPECT_EQ(PropDb_get_prop_name_index(db(), safe), 4);
  EXPECT_EQ(PropDb_prop_parse_name(db(), "safe"), 4);
  EXPECT_EQ(PropDb_prop_parse_name(db(), "other"), -1);
  EXPECT_EQ(PropDb_get_last(db()), PropDb_get_prop_at_index(db(), 5));
  // The list belongs to the caller and is freed here. The properties in it stay with the database,
  // which is listed again below.
  ItemList* ltl = PropDb_get_props_of_type(db(), Prop_Ltl);
  EXPECT_EQ(ItemList_length(ltl), 2);
  ItemList_free(ltl);
  // Listing the model's properties through the command.
  ASSERT_EQ(run("show_property -l"), 0);
  const std::string shown = out.take();
  // The index is padded to three digits. LTL text starts with a blank after the colon, whereas CTL
  // text follows it directly, as in "001 :AG x != 5".
  EXPECT_NE(shown.find("004 : G x != 5 \n  [LTL            Unchecked      N/A    safe]\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("CTL"), std::string::npos);
}

// A property that cannot be added undoes the flattening: nothing half made
// stays behind, and the model must be read again.
TEST_F(PropDbTest, BadPropertyUndoesFlattening) {
  // The file is written and read by hand because the flattening itself is expected to fail.
  // Reading succeeds, as the input variable is only objected to when the property is added.
  const std::string path = dir + "/bad.smv";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("MODULE main VAR x : boolean; IVAR i : boolean;\nSPEC AG (x = i)\n", f);
  std::fclose(f);
  ASSERT_EQ(run("read_model -i " + path), 0);
  EXPECT_NE(run("flatten_hierarchy"), 0);
  EXPECT_NE(err.take().find("Property contains input variables"), std::string::npos);
  EXPECT_EQ(PropDb_get_size(db()), 0);
  EXPECT_EQ(hierarchy(), nullptr);
  // The second attempt complains about the missing model and not about the property, which shows
  // that the read model was dropped as well. The first message was already taken, so it cannot
  // satisfy the check below.
  EXPECT_NE(run("flatten_hierarchy"), 0);
  EXPECT_NE(err.take().find("A model must be read before"), std::string::npos);
}

// CTL may not mention input variables; LTL may.
TEST_F(PropDbTest, InputVariablesRule) {
  // The model has no properties of its own, so the first one accepted gets index 0.
  load("MODULE main VAR x : boolean; IVAR i : boolean;\n", false);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { add("AG (x = i)", Prop_Ctl); }));
  EXPECT_NE(err.take().find("Property contains input variables"), std::string::npos);
  EXPECT_EQ(PropDb_get_size(db()), 0);
  // Index 0 shows that the refused CTL property used up no index. The invariant after it may
  // mention next and gets 1.
  EXPECT_EQ(add("G (x = i)", Prop_Ltl), 0);
  EXPECT_EQ(add("x -> next(x)", Prop_Invar), 1);
  // next is refused in CTL.
  int index = 0;
  // The next free index is 2, so any other value means the property was not added. If an error is
  // raised, index keeps its initial 0; if the call returns a failure instead, index takes that
  // value.
  ErrorMgr_protect(errmgr, [&] { index = add("AG next(x)", Prop_Ctl); });
  EXPECT_NE(index, 2);
  EXPECT_NE(err.take(), "");
  // A badly typed property is not added.
  EXPECT_EQ(add("x + 1", Prop_Invar), -1);
  EXPECT_NE(err.take().find("\" is not correct or not well typed.\n"), std::string::npos);
  EXPECT_EQ(PropDb_get_size(db()), 2);
}

TEST_F(PropDbTest, IndexFromText) {
  // Nothing is loaded yet, and the missing hierarchy is reported even though "0" is a well-formed
  // index.
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "0"), -1);
  EXPECT_EQ(err.take(), "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  load("MODULE main VAR x : boolean;\nINVARSPEC x\nINVARSPEC !x\nINVARSPEC x | !x\n", false);
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "2"), 2);
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "3"), -1);
  EXPECT_EQ(err.take(), "Error: property index \"3\" is not valid (must be in the range [0,2]).\n");
  // A blank after the digits and leading zeros are both tolerated, and "01" reads as 1.
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "1 "), 1);
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "01"), 1);
  // the whole text is the index, digits first: none, one with more after
  // it, or one with blanks or a sign before it selects nothing (an empty
  // text used to select property 0, "1 2", " 1" and "+1" property 1, "-0"
  // property 0)
  for (const char* text : {"x", "", " ", "1 2", "1x", "0x1", " 1", "\t1", " 1 ", "+1", "-0", "-1", "+ 1"}) {
    // Several of these texts are blank or nearly so; the trace tells which of them failed.
    SCOPED_TRACE(text);
    EXPECT_EQ(PropDb_get_prop_index_from_string(db(), text), -1);
    EXPECT_EQ(err.take(), "Error: property index \"" + std::string(text) + "\" is not a valid value (must be integer).\n");
  }
  // After the clean-up the hierarchy is still there but the properties are gone, so "0", which was
  // in range before, gets its own message and not a range of [0,-1].
  PropDb_clean(db());
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "0"), -1);
  EXPECT_EQ(err.take(), "Error: there isn't any property available.\n");
}

TEST_F(PropDbTest, IndexLists) {
  load("MODULE main VAR x : boolean;\nINVARSPEC x\nINVARSPEC !x\nINVARSPEC x | !x\nINVARSPEC x & !x\n"
       "INVARSPEC x -> x\n",
       false);
  // Commas separate the items, and a range is written with "-" or ":". "0-2" gives 0, 1, 2 and
  // "4:4" gives 4 alone, so four of the five properties are selected. The set holds the property
  // pointers, not the numbers, and the caller releases it.
  Set_t s = PropDb_get_props_from_indices(db(), errmgr, "0-2,4:4");
  ASSERT_EQ(Set_get_size(s), 4);
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(Set_is_member(s, NODE_PTR(PropDb_get_prop_at_index(db(), i)))) << i;
  Set_release(s);
  // The three cases are a reversed range, an index one past the last, and a text that is no
  // number. In the third, the valid "1" before the comma does not save the list.
  struct {
    const char* text;
    const char* message;
  } bad[] = {{"3-1", "Range error: 3-1"},
             {"5", "Property index 5 is not valid (must be in the range [0,4])"},
             {"1,a", "Error: string \"a\" is not valid. An integer was expected."}};
  for (const auto& b : bad) {
    // On an error the call never returns, so there is no set to release. The release is there for
    // the case where a bad list is accepted, and the test then fails without leaking.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Set_release(PropDb_get_props_from_indices(db(), errmgr, b.text)); }));
    EXPECT_NE(err.take().find(b.message), std::string::npos) << b.text;
  }
}

// Ascending cone size; equal sizes keep their index order.
TEST_F(PropDbTest, OrderedByConeSize) {
  // a depends on b and b on c, so the cone of a is {a, b, c}, size 3. d depends only on itself and
  // c has no assignment, so both have size 1. In index order the properties are a, d, c, hence the
  // expected 1, 2, 0.
  load("MODULE main VAR a : boolean; b : boolean; c : boolean; d : boolean;\n"
       "ASSIGN next(a) := b; next(b) := c; next(d) := d;\n"
       "INVARSPEC a\nINVARSPEC d\nINVARSPEC c\n",
       false);
  NodeList_ptr ordered = PropDb_get_ordered_properties(db(), hierarchy());
  std::vector<int> order;
  NodeMgr_ptr nm = NodeMgr_get(env);
  // Each element is a pair of a property and its cone. The caller owns the cone set, the pair node
  // and the list, but not the property. Both halves have to be read before the pair is freed.
  for (ListIter_ptr it = NodeList_first_iter(ordered); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr pair = NodeList_elem_at(ordered, it);
    order.push_back(Prop_get_index(reinterpret_cast<Prop_ptr>(car(pair))));
    Set_release(reinterpret_cast<Set_t>(cdr(pair)));
    NodeMgr_free_node(nm, pair);
  }
  NodeList_destroy(ordered);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
  NodeList_ptr groups = PropDb_get_coi_grouped_properties(db(), hierarchy());
  // d and c have cones of equal size but different content, so they are not grouped. The cone of c
  // lies inside that of a and still forms its own group, which makes three.
  EXPECT_EQ(NodeList_get_length(groups), 3);
  for (ListIter_ptr it = NodeList_first_iter(groups); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr pair = NodeList_elem_at(groups, it);
    // Here both halves of the pair are sets, so both are released, unlike in the ordered list
    // above.
    Set_release(reinterpret_cast<Set_t>(car(pair)));
    Set_release(reinterpret_cast<Set_t>(cdr(pair)));
    NodeMgr_free_node(nm, pair);
  }
  NodeList_destroy(groups);
}

TEST_F(PropDbTest, VerifyAtAnInvalidIndex) {
  load("MODULE main VAR x : boolean;\nINVARSPEC x\n", false);
  // With one property, index 1 is the first invalid one. The call raises an error here where the
  // text look-up returns -1.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { PropDb_verify_prop_at_index(db(), 1); }));
  EXPECT_EQ(err.take(), "Property indexed by 1 not present in the database.\nValid index are in the range [0..0]\n");
}

TEST_F(PropDbTest, ListsOfAnEmptyDatabase) {
  EXPECT_EQ(list(PROPDB_PRINT_FMT_TABULAR),
            "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
            "--------------------------  PROPERTY LIST  -------------------------\n"
            "The properties DB is empty.\n");
  const std::string xml = list(PROPDB_PRINT_FMT_XML);
  EXPECT_NE(xml.find("  <!-- The properties DB is empty. -->\n</properties>\n"), std::string::npos);
  // The empty list must still be a complete document, so the notice is an XML comment inside the
  // root element.
  EXPECT_EQ(xmllint(xml), 0) << xml;
}

TEST_F(PropDbTest, ListSelections) {
  load(kGolden, false);
  // Sets a known format that differs from the XML asked for below, so that a listing which left
  // its own format behind would be noticed at the end.
  PropDb_set_print_fmt(db(), PROPDB_PRINT_FMT_TABULAR);
  // A status that nothing has: the head alone, no empty-database line.
  EXPECT_EQ(list(PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_True),
            "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
            "--------------------------  PROPERTY LIST  -------------------------\n");
  int result = 0;
  // The model has six properties, so 6 is one past the last. The listing returns 1, yet still
  // closes the document and writes no property element.
  const std::string none = list(PROPDB_PRINT_FMT_XML, Prop_NoType, Prop_NoStatus, 6, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(none.find("</properties>\n"), std::string::npos);
  EXPECT_EQ(none.find("<property>"), std::string::npos);
  const std::string one = list(PROPDB_PRINT_FMT_XML, Prop_NoType, Prop_NoStatus, 4, &result);
  EXPECT_EQ(result, 0);
  EXPECT_NE(one.find("<name>safe</name>"), std::string::npos);
  // The format of the database is given back after the listing.
  EXPECT_EQ(PropDb_get_print_fmt(db()), PROPDB_PRINT_FMT_TABULAR);
  // Type and status apply together: a property is listed only if it matches both.
  const std::string ctl_unchecked = list(PROPDB_PRINT_FMT_TABULAR, Prop_Ctl, Prop_Unchecked);
  EXPECT_NE(ctl_unchecked.find("001 :AG x != 5"), std::string::npos);
  EXPECT_EQ(ctl_unchecked.find("LTL"), std::string::npos);
}

// Every listing is a well-formed document: formulas with "<" and "&" inside
// CDATA, names and statuses escaped.
TEST_F(PropDbTest, XmlListIsWellFormed) {
  load("MODULE main VAR x : 0..7; b : boolean;\nASSIGN next(x) := (x + 1) mod 8;\n"
       "SPEC NAME lt := AG (x < 8 & b)\nLTLSPEC NAME amp := G (x > 2 -> F (x <= 1))\nINVARSPEC x >= 0\n",
       false);
  // Status and trace number are set by hand because nothing is checked here. Property 2 stays
  // unchecked, so the full list mixes three statuses, and the trace element has a number to print.
  Prop_set_status(PropDb_get_prop_at_index(db(), 0), Prop_True);
  Prop_set_status(PropDb_get_prop_at_index(db(), 1), Prop_False);
  Prop_set_trace(PropDb_get_prop_at_index(db(), 1), 3);
  // -1 is the whole list; 0 and 1 are documents with a single property, which must be well formed
  // by themselves too.
  for (int index : {-1, 0, 1}) {
    const std::string xml = list(PROPDB_PRINT_FMT_XML, Prop_NoType, Prop_NoStatus, index);
    EXPECT_EQ(xmllint(xml), 0) << xml;
  }
  const std::string xml = list(PROPDB_PRINT_FMT_XML);
  EXPECT_NE(xml.find("<status>FALSE</status>"), std::string::npos);
  EXPECT_NE(xml.find("<trace>3</trace>"), std::string::npos);
  EXPECT_NE(xml.find("<type>Invar</type>"), std::string::npos);
}

// The database and the fixed-size name buffers: properties at indices past
// 10000 are added, listed and named.
TEST_F(PropDbTest, ManyProperties) {
  load("MODULE main VAR x : boolean;\n", false);
  // Even indices get x and odd ones !x, so the text expected at 10001 is !x. The assertion stops
  // at the first wrong index instead of repeating the failure thousands of times.
  for (int i = 0; i < 10003; ++i) ASSERT_EQ(add(i % 2 == 0 ? "x" : "!x", Prop_Invar), i);
  EXPECT_EQ(PropDb_get_prop_index_from_string(db(), "10002"), 10002);
  int result = 1;
  const std::string one = list(PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_NoStatus, 10001, &result);
  EXPECT_EQ(result, 0);
  // Three digits are only the minimum width: 10001 is printed in full.
  EXPECT_NE(one.find("10001 :!x "), std::string::npos) << one;
  EXPECT_EQ(prop_coi_layer_name(Prop_get_index(PropDb_get_last(db()))), "determ_10002");
}

}  // namespace
