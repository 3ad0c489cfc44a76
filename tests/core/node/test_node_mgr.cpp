// The node manager: hash-consing (also across table growth), the slot pool,
// creation numbers, kind tests and cons-list helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "core/node/node.h"

namespace {

node_ptr num(NodeMgr_ptr m, int i) { return NodeMgr_find_node(m, NUMBER, NODE_FROM_INT(i), nullptr); }

TEST(NodeMgrTest, SharedNodesAreUniqueAndSurviveGrowth) {
  NodeMgr mgr(nullptr);
  node_ptr a = num(&mgr, 1), b = num(&mgr, 2);
  node_ptr ab = NodeMgr_find_node(&mgr, AND, a, b);
  EXPECT_EQ(NodeMgr_find_node(&mgr, AND, a, b), ab);
  EXPECT_NE(NodeMgr_find_node(&mgr, AND, b, a), ab);
  EXPECT_EQ(mgr.bucket_count(), 49157u);
  // Fill the table beyond 0.85 of 49157 and then beyond the next size.
  std::vector<node_ptr> made;
  for (int i = 0; i < 200000; ++i) made.push_back(NodeMgr_find_node(&mgr, PLUS, num(&mgr, i), a));
  EXPECT_EQ(mgr.bucket_count(), 786433u);  // 400,002 shared nodes: two growths
  for (int i = 0; i < 200000; ++i) {
    ASSERT_EQ(NodeMgr_find_node(&mgr, PLUS, num(&mgr, i), a), made[i]) << i;
  }
  EXPECT_EQ(NodeMgr_find_node(&mgr, AND, a, b), ab);
  EXPECT_EQ(mgr.shared_count(), 400000u + 2u);
}

/* A simple model of the table: a vector of chains per bucket, the new node
   at the head of its chain, a hit moved one place toward the head, and on
   growth every node appended to its new chain, bucket by bucket and each
   chain from its head. A random history of look-ups (new nodes over older
   ones, repeats, through three growths) must leave every node linked to
   the successor the model gives it. */
class TableModel {
 public:
  explicit TableModel(uint32_t count) : chains_(count) {}
  static uint32_t bucket(int type, node_ptr l, node_ptr r, uint32_t count) {
    const uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(type))) +
                       4 * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(l)) +
                       2 * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r)) + 31;
    return static_cast<uint32_t>(h) % count;
  }
  // Before a look-up, as the manager does; the next size is the manager's.
  void grow_if_needed(uint32_t next_count, uint64_t shared) {
    if (static_cast<double>(shared) / static_cast<double>(chains_.size()) <= 0.85) return;
    std::vector<std::vector<node_ptr>> grown(next_count);
    for (const auto& chain : chains_)
      for (node_ptr n : chain) grown[bucket(n->type, n->left, n->right, next_count)].push_back(n);
    chains_.swap(grown);
  }
  // The node found, or null (the caller then adds the manager's new node).
  node_ptr lookup(int type, node_ptr l, node_ptr r) {
    auto& chain = chains_[bucket(type, l, r, static_cast<uint32_t>(chains_.size()))];
    for (size_t i = 0; i < chain.size(); ++i) {
      node_ptr n = chain[i];
      if (n->type == type && n->left == l && n->right == r) {
        if (i > 0) std::swap(chain[i], chain[i - 1]);
        return n;
      }
    }
    return nullptr;
  }
  void add(node_ptr n) {
    auto& chain = chains_[bucket(n->type, n->left, n->right, static_cast<uint32_t>(chains_.size()))];
    chain.insert(chain.begin(), n);
  }
  size_t count() const { return chains_.size(); }
  // Every node's link is its successor in the model's chain.
  void expect_links() const {
    for (const auto& chain : chains_)
      for (size_t i = 0; i < chain.size(); ++i)
        ASSERT_EQ(chain[i]->link, i + 1 < chain.size() ? chain[i + 1] : nullptr);
  }

 private:
  std::vector<std::vector<node_ptr>> chains_;
};

TEST(NodeMgrTest, RandomHistoryKeepsTheChainsOfTheModel) {
  const uint32_t sizes[] = {49157, 98317, 196613, 393241, 786433};
  NodeMgr mgr(nullptr);
  TableModel model(sizes[0]);
  std::vector<node_ptr> made = {nullptr};
  std::mt19937_64 next(88172645463325252ull);
  const int kinds[] = {AND, OR, PLUS, DOT, CONS};
  int growths = 0;
  for (int step = 0; step < 260000; ++step) {
    const int type = kinds[next() % 5];
    node_ptr l = made[next() % made.size()];
    node_ptr r = next() % 4 == 0 ? nullptr : made[next() % made.size()];
    const size_t before = model.count();
    model.grow_if_needed(sizes[growths + 1], mgr.shared_count());
    node_ptr known = model.lookup(type, l, r);
    node_ptr n = NodeMgr_find_node(&mgr, type, l, r);
    ASSERT_EQ(mgr.bucket_count(), model.count()) << "step " << step;
    if (model.count() != before) {
      ++growths;
      model.expect_links();
    }
    if (known != nullptr) {
      ASSERT_EQ(n, known) << "step " << step;
    } else {
      model.add(n);
      made.push_back(n);
    }
  }
  EXPECT_EQ(growths, 3);
  model.expect_links();
}

TEST(NodeMgrTest, GrowsAtTheThreshold) {
  NodeMgr mgr(nullptr);
  const int limit = static_cast<int>(0.85 * 49157);  // 41783
  for (int i = 0; i <= limit; ++i) num(&mgr, i);
  EXPECT_EQ(mgr.bucket_count(), 49157u);  // growth happens before the next lookup
  num(&mgr, 0);
  EXPECT_EQ(mgr.bucket_count(), 98317u);
  for (int i = 0; i <= limit; ++i) EXPECT_EQ(NODE_TO_INT(num(&mgr, i)->left), i);
  EXPECT_EQ(mgr.shared_count(), static_cast<uint64_t>(limit + 1));
}

TEST(NodeMgrTest, SlotPoolAndFreeing) {
  NodeMgr mgr(nullptr);
  EXPECT_EQ(mgr.memory_in_use(), 0);
  for (int i = 0; i < NODE_CHUNK_SLOTS; ++i) NodeMgr_new_node(&mgr, ATOM, nullptr, nullptr);
  EXPECT_EQ(mgr.memory_in_use(), NODE_CHUNK_BYTES);
  NodeMgr_new_node(&mgr, ATOM, nullptr, nullptr);  // the 1,023rd
  EXPECT_EQ(mgr.memory_in_use(), 81840);

  node_ptr priv = NodeMgr_new_node(&mgr, TRUE, nullptr, nullptr);
  NodeMgr_free_node(&mgr, priv);
  EXPECT_EQ(NodeMgr_new_node(&mgr, FALSE, nullptr, nullptr), priv);

  node_ptr shared = NodeMgr_find_node(&mgr, TRUE, nullptr, nullptr);
  NodeMgr_free_node(&mgr, shared);
  EXPECT_NE(NodeMgr_new_node(&mgr, FALSE, nullptr, nullptr), shared);
  EXPECT_EQ(NodeMgr_find_node(&mgr, TRUE, nullptr, nullptr), shared);
  EXPECT_EQ(shared->type, TRUE);
}

// Past the first chunks the slots are cut from large groups: across single
// chunks and several groups every slot is its own (what is written to one
// is read back from it), memory in use counts chunks, and the manager's end
// releases both kinds.
TEST(NodeMgrTest, SlotsOfManyChunksAreDistinct) {
  auto* mgr = new NodeMgr(nullptr);
  const int chunks = 1000;
  std::vector<node_ptr> made;
  for (int i = 0; i < chunks * NODE_CHUNK_SLOTS; ++i)
    made.push_back(NodeMgr_new_lined_node(mgr, NUMBER, NODE_FROM_INT(i), NODE_FROM_INT(-i), i % 7));
  EXPECT_EQ(mgr->memory_in_use(), int64_t{chunks} * NODE_CHUNK_BYTES);
  std::vector<node_ptr> sorted = made;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(reinterpret_cast<char*>(sorted[i]) - reinterpret_cast<char*>(sorted[i - 1]),
              static_cast<std::ptrdiff_t>(sizeof(node)));
  for (int i = 0; i < chunks * NODE_CHUNK_SLOTS; ++i) {
    ASSERT_EQ(NODE_TO_INT(made[i]->left), i);
    ASSERT_EQ(NODE_TO_INT(made[i]->right), -i);
    ASSERT_EQ(made[i]->line, i % 7);
    ASSERT_EQ(made[i]->id, static_cast<uint64_t>(i));
  }
  // A freed slot is the next one handed out, wherever it lies.
  NodeMgr_free_node(mgr, made[700 * NODE_CHUNK_SLOTS + 5]);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUE, nullptr, nullptr), made[700 * NODE_CHUNK_SLOTS + 5]);
  NodeMgr_destroy(mgr);
}

TEST(NodeMgrTest, CreationNumbersOrderNodes) {
  NodeMgr mgr(nullptr);
  node_ptr first = NodeMgr_new_node(&mgr, TRUE, nullptr, nullptr);
  node_ptr second = NodeMgr_find_node(&mgr, FALSE, nullptr, nullptr);
  EXPECT_LT(node_get_id(first), node_get_id(second));
  EXPECT_LT(node_compare_by_id(first, second), 0);
  EXPECT_GT(node_compare_by_id(second, first), 0);
  EXPECT_LT(node_compare_by_id(nullptr, first), 0);
  EXPECT_EQ(node_compare_by_id(first, first), 0);
}

TEST(NodeMgrTest, LinesAndSharing) {
  NodeMgr mgr(nullptr);
  vamor_yylineno = 12;
  node_ptr n = NodeMgr_new_node(&mgr, NOT, nullptr, nullptr);
  EXPECT_EQ(node_get_lineno(n), 12);
  EXPECT_EQ(node_get_lineno(NodeMgr_new_lined_node(&mgr, NOT, nullptr, nullptr, 7)), 7);
  node_ptr s = NodeMgr_share_node(&mgr, n);
  EXPECT_NE(s, n);
  EXPECT_EQ(NodeMgr_find_node(&mgr, NOT, nullptr, nullptr), s);
  EXPECT_EQ(NodeMgr_share_node(&mgr, nullptr), nullptr);
  vamor_yylineno = 0;
  EXPECT_EQ(NodeMgr_make_boolean_type(&mgr), NodeMgr_find_node(&mgr, BOOLEAN, nullptr, nullptr));
  EXPECT_EQ(NodeMgr_make_int_type(&mgr)->type, INT);
  EXPECT_EQ(NodeMgr_make_real_type(&mgr)->type, REAL);
}

TEST(NodeMgrTest, KindTests) {
  Node n{};
  auto is = [&](int t, bool (*f)(node_ptr)) { n.type = static_cast<int16_t>(t); return f(&n); };
  for (int t : {T, V, MINU, MAXU, ATOM, AND}) EXPECT_FALSE(is(t, node_is_temporal_op)) << t;
  for (int t : {EU, AU, EBU, ABU, EX, AG, S, U, EBF, ABG, X, O}) EXPECT_TRUE(is(t, node_is_temporal_op));
  for (int t : {FAILURE, FALSE, TRUE, NUMBER, NUMBER_UNSIGNED_WORD, NUMBER_SIGNED_WORD, NUMBER_FRAC,
                NUMBER_REAL, NUMBER_EXP})
    EXPECT_TRUE(is(t, node_is_leaf));
  EXPECT_FALSE(is(ATOM, node_is_leaf));
  for (int t : {ARRAY, ATOM, DOT, BIT}) EXPECT_TRUE(is(t, node_is_symbol));
  for (int t = EQUAL; t <= GE; ++t) EXPECT_TRUE(is(t, node_is_relational_op));
  EXPECT_FALSE(is(UNION, node_is_relational_op));
  EXPECT_TRUE(is(FAILURE, node_is_failure));
  EXPECT_STREQ(node_type_get_name(AND), "AND");
  EXPECT_STREQ(node_type_get_name(TYPEOF), "TYPEOF");
  EXPECT_EQ(node_type_get_name(127), nullptr);
}

std::vector<int> ints(node_ptr list) {
  std::vector<int> out;
  for (; list != nullptr; list = list->right) out.push_back(NODE_TO_INT(list->left->left));
  return out;
}

node_ptr add_one_mgr_arg(node_ptr e, void* m) {
  return num(static_cast<NodeMgr_ptr>(m), NODE_TO_INT(e->left) + 1);
}

TEST(NodeMgrTest, ConsLists) {
  NodeMgr mgr(nullptr);
  node_ptr n[5];
  for (int i = 0; i < 5; ++i) n[i] = num(&mgr, i);
  node_ptr l = nullptr;
  for (int i = 4; i >= 0; --i) l = NodeMgr_list_prepend(&mgr, l, n[i]);
  EXPECT_EQ(ints(l), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(node_list_length(l), 5);
  EXPECT_TRUE(node_in_list(n[3], l));
  EXPECT_EQ(node_list_last(l), n[4]);
  EXPECT_TRUE(node_is_cons_list(l));
  EXPECT_TRUE(node_is_cons_list(nullptr));
  EXPECT_FALSE(node_is_cons_list(n[0]));
  EXPECT_TRUE(node_list_is_empty(node_list_new()));
  EXPECT_EQ(ints(NodeMgr_list_even_positions(&mgr, l)), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(ints(NodeMgr_list_odd_positions(&mgr, l)), (std::vector<int>{1, 3}));
  EXPECT_EQ(NodeMgr_list_odd_positions(&mgr, NodeMgr_cons(&mgr, n[0], nullptr)), nullptr);
  EXPECT_EQ(ints(NodeMgr_list_reverse_copy(&mgr, l)), (std::vector<int>{4, 3, 2, 1, 0}));
  node_ptr copy = NodeMgr_list_copy(&mgr, l);
  EXPECT_NE(copy, l);
  EXPECT_EQ(ints(copy), ints(l));
  node_ptr sub = NodeMgr_list_subtract(&mgr, NodeMgr_list_even_positions(&mgr, l), l);
  EXPECT_EQ(ints(sub), (std::vector<int>{1, 3}));
  EXPECT_EQ(ints(NodeMgr_list_append_copy(&mgr, sub, sub)), (std::vector<int>{1, 3, 1, 3}));
  EXPECT_EQ(ints(NodeMgr_list_map_with_arg(&mgr, add_one_mgr_arg, l, &mgr)),
            (std::vector<int>{1, 2, 3, 4, 5}));
  node_ptr rev = node_list_reverse_in_place(NodeMgr_list_copy(&mgr, l));
  EXPECT_EQ(ints(rev), (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(ints(node_list_append(NodeMgr_list_copy(&mgr, sub), rev)),
            (std::vector<int>{1, 3, 4, 3, 2, 1, 0}));
  EXPECT_EQ(node_list_append(nullptr, rev), rev);

  // Removing an absent element returns a copy and still frees the given cells.
  node_ptr victim = NodeMgr_list_copy(&mgr, sub);
  node_ptr second_cell = victim->right;
  node_ptr kept = NodeMgr_list_remove(&mgr, victim, n[0]);
  EXPECT_EQ(ints(kept), (std::vector<int>{1, 3}));
  EXPECT_NE(kept, victim);
  node_ptr reused1 = NodeMgr_new_node(&mgr, TRUE, nullptr, nullptr);
  node_ptr reused2 = NodeMgr_new_node(&mgr, TRUE, nullptr, nullptr);
  EXPECT_EQ(reused1, second_cell);  // freed cells go back to the head of the free list
  EXPECT_EQ(reused2, victim);
  node_ptr twice = NodeMgr_list_append_copy(&mgr, l, l);
  EXPECT_EQ(ints(NodeMgr_list_remove(&mgr, twice, n[2])), (std::vector<int>{0, 1, 3, 4, 0, 1, 3, 4}));
}

}  // namespace
