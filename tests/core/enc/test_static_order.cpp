// The static variable order of the encoder package: variables that share
// predicates are placed together, in the order of "vars_order_type", bits
// interleaved by bit number for the "_bi" orders; an ordering file wins.
#include <string>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/enc/enc.h"
#include "core/enc/operators/operators.h"

namespace {

class StaticOrderTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    // A manager of the test's own in place of the core's (freed first).
    Dd_package_quit(env);
    Dd_package_init(env);
    enc_operators_init();
  }
  void TearDown() override {
    Enc_quit_encodings(env);
    enc_operators_quit();
    Dd_package_quit(env);
    FlattenTest::TearDown();
  }
  /* The bits order after encoding the model with the options given. */
  std::string order_of(const std::string& model, const char* order_type, const char* heuristic = "basic") {
    if (!compile(model)) return "compile error: " + err.take();
    OptsHandler_set_option_value(opts, "vars_order_type", order_type);
    OptsHandler_set_option_value(opts, "bdd_static_order_heuristics", heuristic);
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    Enc_init_bdd_encoding(env, nullptr);
    BddEnc_ptr enc = static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(enc, "model");
    NodeList_ptr l = BddEnc_get_var_ordering(enc, BDD_ENC_ORDER_BITS);
    std::string r;
    ListIter_ptr it;
    NODE_LIST_FOREACH(l, it) r += (r.empty() ? "" : " ") + print(NodeList_elem_at(l, it));
    NodeList_destroy(l);
    return r;
  }
};

const char* kTwo = "MODULE main\nVAR\n  s : boolean;\nIVAR\n  i : boolean;\n";
const char* kClusters =
    "MODULE main\nVAR\n  a : boolean;\n  x : unsigned word[3];\n  b : boolean;\n  y : unsigned word[3];\n"
    "INVAR x < y\n";

TEST_F(StaticOrderTest, InputsBeforeOrAfterTheStateVariables) {
  EXPECT_EQ(order_of(kTwo, "inputs_before"), "i s");
}

TEST_F(StaticOrderTest, InputsAfter) { EXPECT_EQ(order_of(kTwo, "inputs_after"), "s i"); }

TEST_F(StaticOrderTest, AClusterComesTogetherWithItsBitsInterleaved) {
  EXPECT_EQ(order_of(kClusters, "inputs_before_bi"), "a x.2 y.2 x.1 y.1 x.0 y.0 b");
}

TEST_F(StaticOrderTest, AClusterComesTogetherWithoutInterleaving) {
  EXPECT_EQ(order_of(kClusters, "topological"), "a x.2 x.1 x.0 y.2 y.1 y.0 b");
}

TEST_F(StaticOrderTest, WithoutTheHeuristicTheCommitOrderStays) {
  EXPECT_EQ(order_of(kClusters, "topological", "none"), "a b x.2 x.1 x.0 y.2 y.1 y.0");
}

}  // namespace
