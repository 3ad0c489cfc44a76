// Walker registration and dispatch, and normalisation into shared nodes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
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

// Normal forms are remembered on the nodes: random trees mixing fresh nodes,
// shared nodes over fresh children, word constants of another manager and
// subtrees normalised before normalise to what a plain bottom-up rebuild
// makes; a node whose child was changed since is rebuilt again, and a node
// normal in one node manager is not taken as normal by another.
TEST_F(WalkerTest, RememberedNormalFormsMatchARebuild) {
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  WordNumberMgr other_words(nullptr);
  std::mt19937 rng(98);
  // The rebuild the normalizer must agree with, node by node.
  std::function<node_ptr(node_ptr)> rebuild = [&](node_ptr n) -> node_ptr {
    if (n == nullptr) return nullptr;
    switch (n->type) {
      case ATOM: case NUMBER: case TRUE: case FALSE: return mk(n->type, n->left, n->right);
      case NUMBER_UNSIGNED_WORD:
        return mk(n->type, NODE_PTR(WordNumberMgr_normalize_word_number(words, reinterpret_cast<WordNumber_ptr>(n->left))));
      default: return mk(n->type, rebuild(n->left), rebuild(n->right));
    }
  };
  std::vector<node_ptr> earlier;
  std::function<node_ptr(int)> tree = [&](int depth) -> node_ptr {
    const int pick = static_cast<int>(rng() % 10);
    if (depth == 0 || pick < 2) {
      switch (rng() % 4) {
        case 0: return NodeMgr_new_node(mgr, ATOM, name_of(rng() % 2 ? "a" : "b"), nullptr);
        case 1: return rng() % 2 ? num(static_cast<int>(rng() % 5)) : NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(rng() % 5), nullptr);
        case 2: return NodeMgr_new_node(mgr, NUMBER_UNSIGNED_WORD,
                                        NODE_PTR(WordNumberMgr_integer_to_word_number(&other_words, rng() % 4, 3)), nullptr);
        default: return rng() % 2 ? mk(TRUE, nullptr) : nullptr;
      }
    }
    if (pick == 2 && !earlier.empty()) return earlier[rng() % earlier.size()];
    const int kinds[] = {AND, OR, NOT, DOT, CONS, PLUS};
    const int kind = kinds[rng() % 6];
    node_ptr l = tree(depth - 1), r = tree(depth - 1);
    return pick < 6 ? NodeMgr_new_node(mgr, kind, l, r) : mk(kind, l, r);
  };
  for (int round = 0; round < 400; ++round) {
    node_ptr t = tree(6);
    node_ptr expected = rebuild(t);
    node_ptr got = MasterNormalizer_normalize_node(norm, t);
    ASSERT_EQ(got, expected) << round << " " << sexp(t);
    ASSERT_EQ(MasterNormalizer_normalize_node(norm, got), got) << round;
    if (got != nullptr) earlier.push_back(got);
  }

  // A normalised node whose child is then replaced is normalised anew.
  node_ptr a = atom("a");
  node_ptr n = MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, AND, a, NodeMgr_new_node(mgr, NOT, a, nullptr)));
  ASSERT_EQ(n, mk(AND, a, mk(NOT, a)));
  node_ptr changed = MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, OR, a, a));
  node_ptr loose = NodeMgr_new_node(mgr, PLUS, NodeMgr_new_node(mgr, ATOM, name_of("b"), nullptr), nullptr);
  node_set_left(changed, loose);
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, changed), mk(OR, mk(PLUS, atom("b")), a));
  node_set_right(n, loose);
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, n), mk(AND, a, mk(PLUS, atom("b"))));
  node_ptr typed = MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, NOT, mk(TRUE, nullptr), nullptr));
  node_set_type(typed, OR);
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, typed), mk(OR, mk(TRUE, nullptr)));

  // Under another node manager the same tree is rebuilt out of that
  // manager's nodes.
  node_ptr here = MasterNormalizer_normalize_node(norm, NodeMgr_new_node(mgr, NOT, a, nullptr));
  NodeMgr other(env);
  ASSERT_NE(other.normal_tag(), mgr->normal_tag());
  VamorEnv_set_value(env, ENV_NODE_MGR, &other);
  node_ptr there = MasterNormalizer_normalize_node(norm, here);
  node_ptr there_atom = MasterNormalizer_normalize_node(norm, a);
  const bool there_is_other = there == other.find_node(NOT, other.find_node(ATOM, a->left, nullptr, 0), nullptr, 0);
  const bool atom_is_other = there_atom == other.find_node(ATOM, a->left, nullptr, 0);
  VamorEnv_set_value(env, ENV_NODE_MGR, mgr);
  EXPECT_NE(there, here);
  EXPECT_TRUE(there_is_other);
  EXPECT_TRUE(atom_is_other);
}

}  // namespace
