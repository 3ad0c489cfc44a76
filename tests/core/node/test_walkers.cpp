// Walker registration and dispatch, and normalisation into shared nodes.
#include <gtest/gtest.h>

#include <vector>

#include "core/node/normalizers/normalizers.h"
#include "node_fixture.h"

namespace {

class WalkerTest : public NodeEnvTest {};

TEST_F(WalkerTest, RegistrationAndRanges) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  NodeWalker_ptr core = NodeWalker_create(env, "core", 100, 154, true);
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, core));
  EXPECT_FALSE(MasterNodeWalker_register_walker(master, core));
  EXPECT_EQ(master->walkers().size(), 1u);
  NodeWalker_ptr inner = NodeWalker_create(env, "inner", 200, 11, false);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { MasterNodeWalker_register_walker(master, inner); }));
  EXPECT_NE(err.take().find("The walker 'inner' partition collides with the registered walker 'core'\n"),
            std::string::npos);
  EXPECT_EQ(master->walkers().size(), 1u);
  NodeWalker_destroy(inner);
  NodeWalker_ptr psl = NodeWalker_create(env, "psl", 1000, 62, false);
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, psl));
  NodeWalker_ptr low = NodeWalker_create(env, "low", 0, 100, false);  // touches 100..253
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, low));
  EXPECT_TRUE(NodeWalker_collides(core, core));
  EXPECT_FALSE(NodeWalker_collides(core, low));

  node_ptr n = mk(AND, nullptr, nullptr);
  EXPECT_TRUE(NodeWalker_can_handle(core, n));
  EXPECT_FALSE(NodeWalker_can_handle(psl, n));
  EXPECT_TRUE(NodeWalker_can_handle(core, nullptr));
  EXPECT_FALSE(NodeWalker_can_handle(psl, nullptr));
  EXPECT_EQ(master->walker_for(n), core);
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "psl"), psl);
  EXPECT_EQ(MasterNodeWalker_unregister_walker(master, "nobody"), nullptr);
  EXPECT_EQ(master->walkers().size(), 3u);

  // Moving a walker to another master unregisters it from the first;
  // destroying a registered walker unregisters it as well.
  MasterNodeWalker_ptr other = MasterNodeWalker_create(env);
  EXPECT_TRUE(MasterNodeWalker_register_walker(other, psl));
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "psl"), nullptr);
  NodeWalker_destroy(low);
  EXPECT_EQ(master->walkers().size(), 1u);
  MasterNodeWalker_destroy(other);
  MasterNodeWalker_destroy(master);
}

TEST_F(WalkerTest, NormalizingBuildsSharedTrees) {
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  WordNumberMgr other_words(nullptr);
  node_ptr w = NodeMgr_new_node(mgr, NUMBER_UNSIGNED_WORD,
                                NODE_PTR(WordNumberMgr_integer_to_word_number(&other_words, 3, 4)), nullptr);
  auto build = [&]() {
    node_ptr a = NodeMgr_new_node(mgr, ATOM, name_of("a"), nullptr);
    node_ptr list = NodeMgr_cons(mgr, a, NodeMgr_cons(mgr, w, nullptr));
    return NodeMgr_new_node(mgr, AND, NodeMgr_new_node(mgr, NOT, a, nullptr), list);
  };
  node_ptr t1 = MasterNormalizer_normalize_node(norm, build());
  node_ptr t2 = MasterNormalizer_normalize_node(norm, build());
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1, mk(AND, mk(NOT, atom("a")), mk(CONS, atom("a"), mk(CONS, word(3, 4), nullptr))));
  EXPECT_EQ(MasterNormalizer_lookup_cache(norm, t1), nullptr);  // memo emptied
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, nullptr), nullptr);

  // No walker for the kind: null, and the memo is emptied all the same.
  MasterNormalizer_insert_cache(norm, atom("x"), atom("y"));
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, 5000, nullptr, nullptr)), nullptr);
  EXPECT_EQ(MasterNormalizer_lookup_cache(norm, atom("x")), nullptr);

  // PSL trees with core leaves normalise through both walkers.
  node_ptr psl = NodeMgr_new_node(mgr, 1014, NodeMgr_new_node(mgr, TRUE, nullptr, nullptr), nullptr);
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, psl), mk(1014, mk(TRUE, nullptr)));
}

// The master's memo across its growth, its emptying and its release after a
// large call: every key keeps its own value, a second insertion replaces the
// first, the null node is a key like any other, and nothing outlives a clear.
TEST_F(WalkerTest, NormalizerMemoKeepsEveryEntry) {
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  for (int count : {10, 1000, 100000}) {
    std::vector<node_ptr> keys, values;
    for (int i = 0; i < count; ++i) {
      keys.push_back(NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(i), nullptr));
      values.push_back(NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(-i), nullptr));
      MasterNormalizer_insert_cache(norm, keys.back(), values.back());
    }
    MasterNormalizer_insert_cache(norm, nullptr, values[0]);
    MasterNormalizer_insert_cache(norm, keys[count / 2], values[0]);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(MasterNormalizer_lookup_cache(norm, keys[i]), i == count / 2 ? values[0] : values[i]) << count << " " << i;
    EXPECT_EQ(MasterNormalizer_lookup_cache(norm, nullptr), values[0]);
    EXPECT_EQ(MasterNormalizer_lookup_cache(norm, values[1]), nullptr);
    // A normalisation empties the memo when it ends.
    EXPECT_EQ(MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, TRUE, nullptr, nullptr)), mk(TRUE, nullptr));
    for (int i = 0; i < count; ++i) ASSERT_EQ(MasterNormalizer_lookup_cache(norm, keys[i]), nullptr) << count << " " << i;
    EXPECT_EQ(MasterNormalizer_lookup_cache(norm, nullptr), nullptr);
  }
}

TEST_F(WalkerTest, AbstractNormalizerStops) {
  NormalizerBase_ptr base = NormalizerBase_create(env, "abstract", 3000, 10);
  EXPECT_TRUE(contains(report_of([&] { NormalizerBase_normalize_node(base, mk(3001, nullptr)); }),
                       "NormalizerBase: Pure virtual method normalize_node not implemented"));
  NodeWalker_destroy(base);
}

// Depths about the walk's first frame block and its growths, up to a chain
// far deeper than any call stack would allow.
TEST_F(WalkerTest, DeepChainsNormaliseWithoutRecursion) {
  for (int depth : {1, 30, 31, 32, 33, 63, 64, 65, 129, 100000}) {
    node_ptr chain = NodeMgr_new_node(mgr, TRUE, nullptr, nullptr);
    node_ptr shared = mk(TRUE, nullptr);
    for (int i = 0; i < depth; ++i) {
      chain = NodeMgr_new_node(mgr, AND, chain, NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(i % 7), nullptr));
      shared = mk(AND, shared, num(i % 7));
    }
    EXPECT_EQ(MasterNormalizer_normalize_node(MasterNormalizer_get(env), chain), shared) << depth;
  }
}

}  // namespace
