// The encoder bases and the Boolean encoder: the layer protocol, encodings
// of enumerations and words decoded back exhaustively, masks that admit
// exactly the patterns of values, and Boolean layers shared by encoders.
#include <functional>
#include <map>

#include "core/compile/compile_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/WordNumber.h"

namespace {

// The fixture holds no encoder: each test creates and destroys its own, since some need two at
// once or check what remains after the last is gone.
class BoolEncTest : public CompileTest {
 protected:
  SymbLayer_ptr layer(const char* name, uint32_t policy = INSERT_DEFAULT) {
    return SymbTable_create_layer(st, name, policy);
  }
  /* Value of a Boolean expression over bits under an assignment of bits. */
  bool value(node_ptr e, const std::map<node_ptr, bool>& bits) {
    // The expression is evaluated by recursion down to constants and bits. Any other node type
    // fails the test, so a mask that still mentions a scalar variable cannot pass unnoticed.
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      // at() throws for a bit missing from the assignment, so the caller has to give a value to
      // every bit that is reached.
      case BIT: return bits.at(e);
      case NOT: return !value(car(e), bits);
      case AND: return value(car(e), bits) && value(cdr(e), bits);
      case OR: return value(car(e), bits) || value(cdr(e), bits);
      case IMPLIES: return !value(car(e), bits) || value(cdr(e), bits);
      case IFF: return value(car(e), bits) == value(cdr(e), bits);
      case XOR: return value(car(e), bits) != value(cdr(e), bits);
      case IFTHENELSE:
      // The condition and the first branch are paired in car, and the other branch is in cdr.
      case CASE: return value(car(car(e)), bits) ? value(cdr(car(e)), bits) : value(cdr(e), bits);
      default: ADD_FAILURE() << "unexpected node " << node_get_type(e); return false;
    }
  }
};

TEST_F(BoolEncTest, LayersAreCommittedByPolicyAndCountedOnce) {
  layer("low");
  layer("top", INSERT_ABOVE_ALL);
  // A client without a Boolean encoder is enough here, as only the handling of layers by the base
  // is tested.
  BoolEncClient* enc = new BoolEncClient(st, nullptr);
  BaseEnc_commit_layer(enc, "low");
  // The result counts layers newly committed: "low" is there already, so only "top" counts.
  EXPECT_EQ(BaseEnc_commit_layers(enc, {"low", "top"}), 1);
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(enc);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0], "top") << "a layer whose policy puts it first goes to the front";
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "low"));
  // The repeated name is no longer committed when its turn comes, so one removal is counted.
  EXPECT_EQ(BaseEnc_remove_layers(enc, {"top", "top"}), 1);
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "top"));
  BaseEnc_remove_layer(enc, "top");  // not committed: ignored
  EXPECT_EQ(BaseEnc_get_committed_layer_names(enc).size(), 1u);
  BaseEnc_destroy(enc);
}

TEST_F(BoolEncTest, EnumerationsDecodeEveryValueAndMasksAdmitExactlyTheirPatterns) {
  SymbLayer_ptr l = layer("model");
  std::vector<node_ptr> vars;
  // Sizes 1 to 6 cover exact powers of two (1, 2, 4), which use every pattern, and sizes that
  // leave patterns over (3, 5, 6).
  for (int k = 1; k <= 6; ++k) {
    std::vector<std::string> symbols;
    for (int i = 0; i < k; ++i) symbols.push_back("v" + std::to_string(i));
    node_ptr v = name("e" + std::to_string(k));
    SymbLayer_declare_state_var(l, v, enumeration(symbols));
    vars.push_back(v);
  }
  BoolEnc_ptr enc = BoolEnc_create(st);
  BaseEnc_commit_layer(enc, "model");
  for (int k = 1; k <= 6; ++k) {
    node_ptr v = vars[static_cast<size_t>(k - 1)];
    NodeList_ptr bits = BoolEnc_get_var_bits(enc, v);
    const int b = static_cast<int>(NodeList_get_length(bits));
    // This is the smallest number of bits with at least k patterns: none for 1 value, 2 for 3
    // values and 3 for 5.
    int expected_bits = 0;
    while ((1 << expected_bits) < k) ++expected_bits;
    EXPECT_EQ(b, expected_bits) << k << " values";
    node_ptr mask = BoolEnc_get_var_mask(enc, v);
    EXPECT_EQ(BoolEnc_get_var_mask(enc, v), mask) << "memoised";
    std::set<node_ptr> decoded;
    // For one value there are no bits and the loop runs once with an empty assignment, so the mask
    // must be true without reading any bit.
    for (unsigned pattern = 0; pattern < (1u << b); ++pattern) {
      BitValues* bv = BitValues_create(enc, v);
      std::map<node_ptr, bool> assignment;
      ListIter_ptr it;
      NODE_LIST_FOREACH(bits, it) {
        node_ptr bit = NodeList_elem_at(bits, it);
        // The position in the pattern comes from the bit's own number, not from its place in the
        // list, so the test does not depend on the order of the list.
        const bool on = (pattern >> BoolEnc_get_index_from_bit(bit)) & 1u;
        assignment[bit] = on;
        BitValues_set(bv, BoolEnc_get_index_from_bit(bit), on ? 1 : 0);
        // The bits take over the kind of the variable they encode, here a state variable.
        EXPECT_TRUE(SymbTable_is_symbol_state_var(st, bit));
      }
      // Only admitted patterns are decoded. With 6 values there are 8 patterns, of which the mask
      // must reject 2.
      if (value(mask, assignment)) {
        node_ptr val = BoolEnc_get_value_from_var_bits(enc, bv);
        EXPECT_TRUE(decoded.insert(val).second) << "two admitted patterns decode to " << print(val);
      }
      BitValues_destroy(bv);
    }
    // Together with the check for duplicates above, k decoded values mean that none is missing and
    // none is encoded twice.
    EXPECT_EQ(decoded.size(), static_cast<size_t>(k)) << "every value has exactly one admitted pattern";
    NodeList_destroy(bits);
  }
  /* {v0, v1, v2}: v1 is (1, free), decoded with bit 0 unset */
  node_ptr e3 = vars[2];
  BitValues* bv = BitValues_create(enc, e3);
  // Two bits encode the three values, and this sets the higher one only.
  BitValues_set(bv, 1, 1);
  EXPECT_EQ(print(BoolEnc_get_value_from_var_bits(enc, bv)), "v1");
  BitValues_destroy(bv);
  EXPECT_EQ(BoolEnc_var_encoding(enc, vars[0]), atom("v0")) << "one value needs no bit";
  BoolEnc_destroy(enc);
}

TEST_F(BoolEncTest, WordsHaveOneBitPerPositionAndUnsetBitsReadAsOne) {
  SymbLayer_ptr l = layer("model");
  node_ptr w = name("w");
  node_ptr i = name("i");
  node_ptr b = name("b");
  SymbLayer_declare_input_var(l, w, uword(3));
  SymbLayer_declare_frozen_var(l, i, integer());
  SymbLayer_declare_state_var(l, b, boolean());
  BoolEnc_ptr enc = BoolEnc_create(st);
  BaseEnc_commit_layer(enc, "model");
  NodeList_ptr bits = BoolEnc_get_var_bits(enc, w);
  std::vector<int> idx;
  ListIter_ptr it;
  NODE_LIST_FOREACH(bits, it) {
    idx.push_back(BoolEnc_get_index_from_bit(NodeList_elem_at(bits, it)));
    EXPECT_TRUE(SymbTable_is_symbol_input_var(st, NodeList_elem_at(bits, it)));
  }
  // The bits of a word are listed from the highest number down.
  EXPECT_EQ(idx, (std::vector<int>{2, 1, 0}));
  NodeList_destroy(bits);
  BitValues* bv = BitValues_create(enc, w);
  BitValues_set(bv, 2, 1);
  BitValues_set(bv, 1, 0);
  // Bits 2 and 1 are set to 1 and 0, while bit 0 is left unset and reads as 1. This gives 101,
  // which is 4 + 0 + 1 = 5.
  node_ptr five = BoolEnc_get_value_from_var_bits(enc, bv);
  // The type is asserted because the next line casts the payload to a word number.
  ASSERT_EQ(node_get_type(five), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(five))), 5u);
  /* the same from a list of (bit, value) and (value, bit) pairs */
  node_ptr T = find(TRUE, nullptr, nullptr);
  // The bit may stand on either side of the colon. The first pair sets bit 2 to 1, and the second
  // sets bit 1 to the negation of TRUE, which is 0.
  node_ptr pairs = NodeMgr_cons(nodemgr, find(COLON, BoolEnc_bit_of_var(enc, w, 2), T),
                                NodeMgr_cons(nodemgr, find(COLON, find(NOT, T, nullptr), BoolEnc_bit_of_var(enc, w, 1)),
                                             nullptr));
  BitValues_set_from_values_list(bv, pairs);
  EXPECT_EQ(BitValues_get(bv, 2), 1);
  EXPECT_EQ(BitValues_get(bv, 1), 0);
  // 2 is the reading of a bit that has no value, distinct from 0 and 1.
  EXPECT_EQ(BitValues_get(bv, 0), 2);
  EXPECT_EQ(BoolEnc_get_value_from_var_bits(enc, bv), five);
  BitValues_destroy(bv);

  Set_t fresh_bits = Set_make_empty();
  node_ptr values = NodeMgr_cons(nodemgr, number(1), NodeMgr_cons(nodemgr, number(2), NodeMgr_cons(nodemgr, number(3), nullptr)));
  // Three values need 2 fresh bits, as one bit tells only two apart. The fresh bits are added to
  // the set, which the caller must start as a valid set and release.
  node_ptr tree = BoolEnc_encode_values_with_fresh_var(enc, values, &fresh_bits);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(node_get_type(tree), IFTHENELSE);
  EXPECT_EQ(Set_get_size(fresh_bits), 2);
  Set_release(fresh_bits);

  // An integer has no bits, so the list is empty but still has to be destroyed.
  NodeList_ptr none = BoolEnc_get_var_bits(enc, i);
  EXPECT_TRUE(NodeList_is_empty(none));
  NodeList_destroy(none);
  // Scalar means not Boolean: i counts as scalar although it has no bits.
  EXPECT_TRUE(BoolEnc_is_var_scalar(enc, i));
  EXPECT_FALSE(BoolEnc_is_var_scalar(enc, b));
  BoolEnc_destroy(enc);
}

TEST_F(BoolEncTest, BooleanLayersAreSharedAndGoWithTheirLastEncoder) {
  SymbLayer_ptr l = layer("model");
  SymbLayer_declare_state_var(l, name("w"), uword(2));
  BoolEnc_ptr a = BoolEnc_create(st);
  BoolEnc_ptr b = BoolEnc_create(st);
  BaseEnc_commit_layer(a, "model");
  BaseEnc_commit_layer(b, "model");
  EXPECT_NE(SymbTable_get_layer(st, "model_bool"), nullptr);
  // The encoder is destroyed with the layer still committed, which gives up its share only; b
  // keeps the Boolean layer alive.
  BoolEnc_destroy(a);
  EXPECT_NE(SymbTable_get_layer(st, "model_bool"), nullptr);
  // b is now the last user, so removing its layer deletes the Boolean layer as well.
  BaseEnc_remove_layer(b, "model");
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), nullptr);
  // A new commit makes the Boolean layer again, and this time the destruction of the encoder is
  // what must delete it.
  BaseEnc_commit_layer(b, "model");
  BoolEnc_destroy(b);
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), nullptr);
  // The counter in the environment goes too once no Boolean encoder is left.
  EXPECT_FALSE(VamorEnv_has_value(env, "bool_enc_counter"));

  // The suffix alone is no layer name: something has to come before it.
  EXPECT_FALSE(BoolEnc_is_bool_layer_name("_bool"));
  EXPECT_TRUE(BoolEnc_is_bool_layer_name("x_bool"));
  EXPECT_STREQ(BoolEnc_scalar_layer_to_bool_layer(env, "model"), "model_bool");
}

}  // namespace
