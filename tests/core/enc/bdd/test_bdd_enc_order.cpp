// Ordering groups from ordering files and the BDD encoder's variable order:
// groups of the names of a file, forcing an order (with the next-state
// variables), the order of the kinds of variables, the order listed and
// written, and read back into the same order.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/enc/bdd/BddEncOrder.h"
#include "core/enc/enc_fixture.h"
#include "core/parser/ord/ParserOrd.h"

namespace {

class OrderTest : public EncTest {
 protected:
  /* The names of a file text, read as an ordering file. */
  NodeList_ptr names(const std::string& text) {
    ParserOrd_ptr p = ParserOrd_create(env);
    ParserOrd_parse_from_string(p, text.c_str());
    NodeList_ptr res = NodeList_copy(ParserOrd_get_vars_list(p));
    ParserOrd_destroy(p);
    return res;
  }
  std::string list(NodeList_ptr l) {
    std::string r;
    ListIter_ptr it;
    NODE_LIST_FOREACH(l, it) r += (r.empty() ? "" : " ") + print(NodeList_elem_at(l, it));
    return r;
  }
  std::string groups_text(OrdGroups_ptr g) {
    std::string r;
    for (int i = 0; i < OrdGroups_group_count(g); ++i) {
      std::string members;
      for (node_ptr v : OrdGroups_group_vars(g, i)) members += (members.empty() ? "" : " ") + print(v);
      r += "[" + members + "]";
    }
    return r;
  }
  std::string order(int kind = BDD_ENC_ORDER_BITS) {
    NodeList_ptr l = BddEnc_get_var_ordering(enc, kind);
    std::string r = list(l);
    NodeList_destroy(l);
    return r;
  }
  int level(node_ptr n) { return dd_level_of_index(dd, BddEnc_get_var_index(enc, n)); }
  node_ptr next(const char* n) { return NodeMgr_find_node(nodes(), NEXT, var(n), nullptr); }
};

const char* kModel = "MODULE main\nVAR\n  x : unsigned word[3];\n  y : boolean;\n  z : boolean;\nIVAR\n  i : boolean;\n";

TEST_F(OrderTest, GroupsFromTheNamesOfAnOrderingFile) {
  encode(kModel);
  struct Case {
    const char* file;
    const char* groups;
    const char* warning;
  } cases[] = {
      {"x\ny\n", "[x.2 x.1 x.0][y]", nullptr},
      /* a bit named first keeps its place; the other bits get a group each */
      {"x.1\nx\n", "[x.1][x.2][][x.0]", nullptr},
      {"y\ny\n", "[y]", "variable appears twice in order file:y"},
      {"nothere\nz\n", "[z]", "has not been declared in the source file,"},
  };
  for (const Case& c : cases) {
    err.take();
    NodeList_ptr n = names(c.file);
    OrdGroups_ptr g = Enc_ord_groups_from_names(bool_enc, n);
    EXPECT_EQ(groups_text(g), c.groups) << c.file;
    const std::string warned = err.take();
    if (c.warning != nullptr) EXPECT_NE(warned.find(c.warning), std::string::npos) << warned;
    else EXPECT_EQ(warned, "") << c.file;
    OrdGroups_destroy(g);
    NodeList_destroy(n);
  }
  OrdGroups_ptr g = OrdGroups_create();
  EXPECT_EQ(OrdGroups_group_of_var(g, var("y")), -1);
  for (int i = 0; i < 3; ++i) OrdGroups_new_group(g);
  EXPECT_EQ(OrdGroups_capacity(g), 4);
  OrdGroups_put_var(g, var("y"), 0);
  OrdGroups_put_var(g, var("y"), 2);
  EXPECT_EQ(OrdGroups_group_of_var(g, var("y")), 2);
  OrdGroups_ptr copy = OrdGroups_copy(g);
  OrdGroups_destroy(g);
  EXPECT_EQ(OrdGroups_group_of_var(copy, var("y")), 2);
  EXPECT_EQ(groups_text(copy), "[y][][y]");
  /* back into a group it was put in before: listed there once */
  OrdGroups_put_var(copy, var("y"), 0);
  OrdGroups_put_var(copy, var("z"), 0);
  OrdGroups_put_var(copy, var("y"), 2);
  EXPECT_EQ(groups_text(copy), "[y z][][y]");
  EXPECT_EQ(OrdGroups_group_of_var(copy, var("y")), 2);
  OrdGroups_destroy(copy);
}

// Interleaving: plain variables first in their order, then the bits by bit
// number from the highest down, bits of one number in the order met.
TEST_F(OrderTest, InterleavingPutsBitsOfOneNumberTogether) {
  encode("MODULE main\nVAR\n  a : boolean;\n  x : unsigned word[2];\n  y : unsigned word[3];\n  b : boolean;\n");
  std::vector<node_ptr> items{var("a")};
  for (const char* w : {"x", "y"}) {
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var(w));
    ListIter_ptr it;
    NODE_LIST_FOREACH(bits, it) items.push_back(NodeList_elem_at(bits, it));
    NodeList_destroy(bits);
    if (items.size() == 3) items.push_back(var("b"));
  }
  auto text = [&] {
    std::string r;
    for (node_ptr v : items) r += (r.empty() ? "" : " ") + print(v);
    return r;
  };
  ASSERT_EQ(text(), "a x.1 x.0 b y.2 y.1 y.0");
  enc_interleave(items);
  EXPECT_EQ(text(), "a b y.2 x.1 y.1 x.0 y.0");
  std::reverse(items.begin(), items.end());
  enc_interleave(items);
  EXPECT_EQ(text(), "b a y.2 y.1 x.1 y.0 x.0");
}

TEST_F(OrderTest, AForcedOrderKeepsEachNextRightAfterItsVariable) {
  encode(kModel);
  NodeList_ptr l = names("z\ni\ny\nx.0\nx.1\nx.2\n");
  BddEnc_force_order(enc, l);
  NodeList_destroy(l);
  EXPECT_EQ(order(), "z i y x.0 x.1 x.2");
  EXPECT_EQ(level(next("z")), level(var("z")) + 1);
  EXPECT_EQ(level(next("y")), level(var("y")) + 1);
  EXPECT_EQ(level(var("i")), level(next("z")) + 1);
  /* the scalar variable once for its bits */
  EXPECT_EQ(order(BDD_ENC_ORDER_VARS), "z i y x");
  /* the same order again changes nothing */
  const int swaps = dd_get_reordering_count(dd);
  l = BddEnc_get_var_ordering(enc, BDD_ENC_ORDER_BITS);
  BddEnc_force_order(enc, l);
  NodeList_destroy(l);
  EXPECT_EQ(dd_get_reordering_count(dd), swaps);
  EXPECT_EQ(order(), "z i y x.0 x.1 x.2");
}

TEST_F(OrderTest, TheKindsOfVariablesComeInTheOrderOfTheOption) {
  ASSERT_TRUE(compile("MODULE main\nVAR\n  s : boolean;\nIVAR\n  i : boolean;\nVAR\n  t : boolean;\n")) << err.take();
  bool_enc = BoolEnc_create(st());
  BaseEnc_commit_layer(bool_enc, "model");
  enc = BddEnc_create(st(), bool_enc, vh, nullptr);
  NodeList_ptr layers = NodeList_create_with_elem(reinterpret_cast<node_ptr>(SymbTable_get_layer(st(), "model")));
  for (auto [type, expected] : {std::pair{"inputs_before", "i s t"}, {"inputs_after", "s t i"}, {"topological", "s i t"},
                                {"topological_bi", "s i t"}}) {
    OptsHandler_set_option_value(opts, "vars_order_type", type);
    bool interleaved = true;
    NodeList_ptr vars = bdd_enc_append_bool_vars_from_layers(enc, layers, &interleaved);
    EXPECT_EQ(list(vars), expected) << type;
    EXPECT_FALSE(interleaved) << type;  // one layer
    NodeList_destroy(vars);
  }
  NodeList_destroy(layers);
}

TEST_F(OrderTest, AWrittenOrderReadBackGivesTheSameOrder) {
  encode(kModel);
  NodeList_ptr l = names("x.0\nz\nx.2\ni\ny\nx.1\n");
  BddEnc_force_order(enc, l);
  NodeList_destroy(l);
  const std::string wanted = order();
  const std::string file = dir + "/o.ord";
  ASSERT_EQ(BddEnc_write_var_ordering(enc, file.c_str(), BDD_ENC_ORDER_BITS), 0);
  EXPECT_EQ(std::string(OptsHandler_get_string_option_value(opts, "output_order_file")), file);
  /* scramble, then read the file back */
  l = names("y\nz\ni\nx.1\nx.2\nx.0\n");
  BddEnc_force_order(enc, l);
  NodeList_destroy(l);
  ASSERT_NE(order(), wanted);
  FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  BddEnc_reshuffle_from_file(enc, f);
  std::fclose(f);
  EXPECT_EQ(order(), wanted);
  /* and a new encoder given the file's groups starts in that order */
  BddEnc_destroy(enc);
  enc = nullptr;
  Dd_package_quit(env);
  Dd_package_init(env);
  dd = DdManager_get(env);
  vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  OrdGroups_ptr g = Enc_ord_groups_from_file(env, file.c_str(), bool_enc);
  enc = BddEnc_create(st(), bool_enc, vh, g);
  OrdGroups_destroy(g);
  BaseEnc_commit_layer(enc, "model");
  EXPECT_EQ(order(), wanted);
}

TEST_F(OrderTest, WritingTheOrderToAFileThatCannotBeMadeIsAnError) {
  encode(kModel);
  err.take();
  const std::string bad = dir + "/no/such/dir/o.ord";
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { BddEnc_write_var_ordering(enc, bad.c_str(), BDD_ENC_ORDER_BITS); }));
  EXPECT_NE(err.take().find("output_order: unable to open file " + bad), std::string::npos);
  /* to the output stream without a name, the option untouched */
  out.take();
  const std::string before = OptsHandler_get_string_option_value(opts, "output_order_file");
  EXPECT_EQ(BddEnc_write_var_ordering(enc, nullptr, BDD_ENC_ORDER_VARS), 0);
  EXPECT_EQ(out.take(), "y\nz\ni\nx\n");
  EXPECT_EQ(std::string(OptsHandler_get_string_option_value(opts, "output_order_file")), before);
  /* a missing ordering file */
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Enc_ord_groups_from_file(env, "/nonexistent.ord", bool_enc); }));
  EXPECT_NE(err.take().find("Error: file '/nonexistent.ord' not found."), std::string::npos);
}

TEST_F(OrderTest, ReorderingsAreCountedSinceTheLastReset) {
  encode(kModel);
  BddEnc_reset_reorderings_count(enc);
  EXPECT_EQ(BddEnc_get_reorderings_count(enc), 0);
  dd_reorder(dd, 4, 0);
  EXPECT_EQ(BddEnc_get_reorderings_count(enc), 1);
  BddEnc_reset_reorderings_count(enc);
  EXPECT_EQ(BddEnc_get_reorderings_count(enc), 0);
  // an order the encoder imposes is not a dynamic reordering
  NodeList_ptr order = names("z\ny\n");
  const int package = dd_get_reordering_count(dd);
  BddEnc_force_order(enc, order);
  NodeList_destroy(order);
  EXPECT_EQ(level(var("z")), 1);
  EXPECT_GT(dd_get_reordering_count(dd), package);
  EXPECT_EQ(BddEnc_get_reorderings_count(enc), 0);
}

}  // namespace

namespace {

void order_test_block_text(std::string& s, DdManager* dd, const dd_block* b, int depth) {
  for (const dd_block* c : b->children) {
    s += std::string(static_cast<size_t>(2 * depth), ' ') + std::to_string(dd_level_of_index(dd, static_cast<int>(c->firstIndex))) +
         "+" + std::to_string(c->size) + "\n";
    order_test_block_text(s, dd, c, depth + 1);
  }
}

}  // namespace

/* A commit with an initial order interleaved across the layers takes its
   levels without making the blocks that the order dissolves at once, unless
   the verbosity logs them: both ways end with the same groups (identifier
   numbers included), blocks of the package and order, under every order
   type; so does the encoder's end, which gives every identifier back at
   once at low verbosities. */
TEST_F(OrderTest, BlocksLeftOutOfAnInterleavedCommitLeaveTheSameGroups) {
  const char* model =
      "MODULE main\nVAR\n  x : unsigned word[3];\n  y : boolean;\n  e : {a, b, c, d, f};\n  z : boolean;\n"
      "  w : unsigned word[2];\nIVAR\n  i : boolean;\n  j : 0..5;\nFROZENVAR\n  k : boolean;\n";
  const char* types[] = {"inputs_before",    "inputs_after",    "topological",
                         "inputs_before_bi", "inputs_after_bi", "topological_bi"};
  for (int type = 0; type < 6; ++type) {
    std::string seen[2];
    for (int way = 0; way < 2; ++way) {
      if (type > 0 || way > 0) {
        TearDown();
        enc = nullptr;
        bool_enc = nullptr;
        SetUp();
      }
      OptsHandler_set_enum_option_value(opts, "vars_order_type", types[type]);
      OptsHandler_set_int_option_value(opts, "verbose_level", way == 0 ? 0 : 5);
      ASSERT_TRUE(compile(model)) << err.take();
      bool_enc = BoolEnc_create(st());
      BaseEnc_commit_layer(bool_enc, "model");
      NodeList_ptr n = names("z\nw\nx.1\ny\nj\ne\n");
      OrdGroups_ptr g = Enc_ord_groups_from_names(bool_enc, n);
      NodeList_destroy(n);
      enc = BddEnc_create(st(), bool_enc, vh, g);
      OrdGroups_destroy(g);
      BaseEnc_commit_layer(enc, "model");
      CapturedText text;
      VarsHandler_print_groups(vh, text.file());
      std::string s = text.take();
      order_test_block_text(s, dd, dd->dd->blockTree(), 0);
      s += order() + "\n";
      BddEnc_destroy(enc);
      enc = nullptr;
      s += "after the end: " + std::to_string(vh->groups.size()) + " groups, " +
           std::to_string(dd->dd->blockTree()->children.size()) + " blocks\n";
      seen[way] = s;
      OptsHandler_set_int_option_value(opts, "verbose_level", 0);
    }
    EXPECT_EQ(seen[0], seen[1]) << "vars_order_type " << type;
    EXPECT_NE(seen[0].find("P "), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("after the end: 0 groups, 0 blocks"), std::string::npos) << seen[0];
  }
}
