// NodeList (checked against a std::list model) and node sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <random>
#include <vector>

#include "core/node/BiMap.h"
#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "node_fixture.h"

namespace {

// List elements are treated as plain pointer values, so small integers can stand in for nodes and
// the list tests need no node package.
node_ptr v(int i) { return NODE_FROM_INT(i); }

std::vector<int> contents(NodeList_ptr l) {
  std::vector<int> out;
  ListIter_ptr it;
  NODE_LIST_FOREACH(l, it) out.push_back(NODE_TO_INT(NodeList_elem_at(l, it)));
  return out;
}

// A comparator in the style of qsort: it receives pointers to the elements, hence the extra
// dereference. The difference of two comparisons gives -1, 0 or 1 without the overflow that x - y
// could have.
int cmp_ints(const void* a, const void* b) {
  const int x = NODE_TO_INT(*static_cast<const node_ptr*>(a));
  const int y = NODE_TO_INT(*static_cast<const node_ptr*>(b));
  return (x > y) - (x < y);
}

TEST(NodeListTest, CountsOccurrences) {
  NodeList_ptr l = NodeList_create();
  NodeList_append(l, v(5));
  NodeList_append(l, v(5));
  EXPECT_EQ(NodeList_count_elem(l, v(5)), 2);
  // Removal takes out one link, not every equal element: the count of 5 goes from 2 to 1, and the
  // element still belongs to the list until the second removal.
  NodeList_remove_elem_at(l, NodeList_first_iter(l));
  EXPECT_EQ(NodeList_count_elem(l, v(5)), 1);
  EXPECT_TRUE(NodeList_belongs_to(l, v(5)));
  NodeList_remove_elem_at(l, NodeList_first_iter(l));
  EXPECT_FALSE(NodeList_belongs_to(l, v(5)));
  EXPECT_TRUE(NodeList_is_empty(l));
  // Inserting before the end iterator appends, even to an empty list, so 1 and then 2 come out in
  // that order.
  NodeList_insert_before(l, NodeListIter_end(), v(1));
  NodeList_insert_before(l, NodeListIter_end(), v(2));
  EXPECT_EQ(contents(l), (std::vector<int>{1, 2}));
  // A null start searches the whole list, and a miss answers the end iterator.
  EXPECT_EQ(NodeList_search(l, nullptr, v(9)), NodeListIter_end());
  EXPECT_EQ(NodeList_elem_at(l, NodeList_search(l, nullptr, v(2))), v(2));
  NodeList_destroy(l);
}

TEST(NodeListTest, RemoveElemsAndDisposer) {
  NodeList_ptr l = NodeList_create(), other = NodeList_create();
  // The first number says how many strings follow.
  node_list_test_append_ints(l, 5, "1", "2", "3", "2", "4");
  EXPECT_EQ(NodeList_remove_elems(l, other, nullptr, nullptr), 0);
  NodeList_append(other, v(2));
  NodeList_append(other, v(4));
  int calls = 0;
  // A disposer that answers false stops the removal, yet the element it was called for is still
  // taken out. From 1 2 3 2 4 just the first 2 goes, which leaves 1 3 2 4 and a result of 1.
  auto stop_at_once = [](node_ptr, void* arg) { ++*static_cast<int*>(arg); return false; };
  EXPECT_EQ(NodeList_remove_elems(l, other, +stop_at_once, &calls), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(contents(l), (std::vector<int>{1, 3, 2, 4}));
  // Without a disposer the removal runs to the end and takes the remaining 2 and the 4.
  EXPECT_EQ(NodeList_remove_elems(l, other, nullptr, nullptr), 2);
  EXPECT_EQ(contents(l), (std::vector<int>{1, 3}));
  NodeList_destroy(l);
  NodeList_destroy(other);
}

TEST(NodeListTest, SortReverseConcat) {
  NodeList_ptr l = NodeList_create();
  node_list_test_append_ints(l, 4, "1", "0", "2", "1");
  NodeList_sort(l, cmp_ints);
  EXPECT_EQ(contents(l), (std::vector<int>{0, 1, 1, 2}));
  NodeList_reverse(l);
  EXPECT_EQ(contents(l), (std::vector<int>{2, 1, 1, 0}));
  NodeList_ptr u = NodeList_create_with_elem(v(7));
  // Duplicates within the added list are dropped as well: 7 followed by 2 1 1 0 gives 7 2 1 0.
  NodeList_concat_unique(u, l);
  EXPECT_EQ(contents(u), (std::vector<int>{7, 2, 1, 0}));
  // Appending a list to itself has to stop at its original last element; a walk that followed the
  // growing tail would never finish.
  NodeList_concat(u, u);
  EXPECT_EQ(contents(u), (std::vector<int>{7, 2, 1, 0, 7, 2, 1, 0}));
  EXPECT_EQ(NodeList_count_elem(u, v(7)), 2);
  NodeList_destroy(l);
  NodeList_destroy(u);
}

TEST(NodeListTest, SelfTestOutput) {
  // Every block printed carries the same 001 heading, so the blocks can be told apart by their
  // contents and order alone.
  testing::internal::CaptureStdout();
  EXPECT_EQ(NodeList_test(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BEGIN TEST 001\n0 1 1 2 \nEND TEST 001\n"
            "BEGIN TEST 001\n\nEND TEST 001\n"
            "BEGIN TEST 001\n1 \nEND TEST 001\n"
            "BEGIN TEST 001\n1 2 3 4 \nEND TEST 001\n"
            "BEGIN TEST 001\n1 2 3 4 \nEND TEST 001\n");
}

TEST(NodeListTest, PoolChunksComeAndGo) {
  // The pool is shared by the whole process, so a list leaked by an earlier test would falsify the
  // chunk counts below. The assertion catches that first.
  ASSERT_EQ(node_list_pool_live_lists(), 0);
  NodeList_ptr l = NodeList_create();
  // An empty list takes no links, hence no chunk. The first append brings one in, and it serves
  // 1,024 links.
  EXPECT_EQ(node_list_pool_chunk_count(), 0);
  for (int i = 0; i < 1024; ++i) NodeList_append(l, v(i));
  EXPECT_EQ(node_list_pool_chunk_count(), 1);
  NodeList_append(l, v(1024));  // the 1,025th link in use
  EXPECT_EQ(node_list_pool_chunk_count(), 2);
  NodeList_destroy(l);
  // Chunks are given back once the last list is gone, and the pool must then be able to start
  // again from nothing.
  EXPECT_EQ(node_list_pool_chunk_count(), 0);
  l = NodeList_create();
  NodeList_append(l, v(1));
  EXPECT_EQ(node_list_pool_chunk_count(), 1);
  NodeList_destroy(l);
}

// Every operation is done on the list and on the model at the same position. The fixed seed makes
// a failure repeatable.
TEST(NodeListTest, RandomOperationsMatchStdList) {
  std::mt19937 rng(7);
  NodeList_ptr l = NodeList_create();
  std::list<int> model;
  for (int step = 0; step < 20000; ++step) {
    const int x = static_cast<int>(rng() % 50);
    const int k = model.empty() ? 0 : static_cast<int>(rng() % model.size());
    ListIter_ptr it = NodeList_first_iter(l);
    auto mit = model.begin();
    // Moves both iterators k places. On an empty list k is 0, the list iterator is null and the
    // model's is its end.
    for (int i = 0; i < k && it != nullptr; ++i, ++mit) it = NodeListIter_next(it);
    // Four of the seven cases add and two remove, so the list grows by roughly two elements in
    // seven steps and long lists get tested too. The cases that need an existing element check the
    // iterator first.
    switch (rng() % 7) {
      case 0: NodeList_append(l, v(x)); model.push_back(x); break;
      case 1: NodeList_prepend(l, v(x)); model.push_front(x); break;
      case 2: if (it) { NodeList_insert_after(l, it, v(x)); model.insert(std::next(mit), x); } break;
      // Needs no check: on an empty list the null iterator means the end, and the model inserts at
      // its own end likewise.
      case 3: NodeList_insert_before(l, it, v(x)); model.insert(mit, x); break;
      case 4: case 5: if (it) { NodeList_remove_elem_at(l, it); model.erase(mit); } break;
      case 6: if (rng() % 50 == 0) { NodeList_reverse(l); model.reverse(); } break;
    }
    ASSERT_EQ(NodeList_get_length(l), static_cast<int64_t>(model.size()));
    ASSERT_EQ(NodeList_count_elem(l, v(x)), std::count(model.begin(), model.end(), x));
  }
  EXPECT_EQ(contents(l), std::vector<int>(model.begin(), model.end()));
  NodeList_destroy(l);
}

// Lists that stay short are counted by a search of their links and get a
// table of occurrences once they grow: every count agrees with a plain list
// while the length walks back and forth across that point, with repeated
// elements, through every way of adding and removing, and in lists that
// are made long, emptied and built again.
TEST(NodeListTest, ShortAndGrowingListsCountAlike) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    // Even rounds start empty, odd ones with a single 0, so that both ways of creating a list are
    // followed by the same edits.
    NodeList_ptr l = round % 2 == 0 ? NodeList_create() : NodeList_create_with_elem(v(0));
    std::list<int> model;
    if (round % 2 != 0) model.push_back(0);
    // The longest length allowed in this round, from 4 to 23.
    const size_t top = 4 + rng() % 20;
    for (int step = 0; step < 300; ++step) {
      const int x = static_cast<int>(rng() % 6);
      // An empty list always grows and one at its top always shrinks; in between a coin decides.
      // This keeps the length moving between 0 and top.
      const bool grow = model.size() < top && (model.empty() || rng() % 2 == 0);
      const int k = model.empty() ? 0 : static_cast<int>(rng() % model.size());
      ListIter_ptr it = NodeList_first_iter(l);
      auto mit = model.begin();
      for (int i = 0; i < k; ++i, ++mit) it = NodeListIter_next(it);
      if (grow) {
        switch (rng() % 4) {
          case 0: NodeList_append(l, v(x)); model.push_back(x); break;
          case 1: NodeList_prepend(l, v(x)); model.push_front(x); break;
          case 2:
            // There is nothing to insert after in an empty list, so such a step leaves both sides
            // unchanged.
            if (it != nullptr) {
              NodeList_insert_after(l, it, v(x));
              model.insert(std::next(mit), x);
            }
            break;
          default: NodeList_insert_before(l, it, v(x)); model.insert(mit, x); break;
        }
      } else if (it != nullptr) {
        NodeList_remove_elem_at(l, it);
        model.erase(mit);
      }
      ASSERT_EQ(NodeList_get_length(l), static_cast<int64_t>(model.size()));
      // Elements are drawn from 0 to 5, so 6 is never in the list and checks the answers for an
      // absent one.
      for (int y = 0; y < 7; ++y) {
        const auto expected = std::count(model.begin(), model.end(), y);
        ASSERT_EQ(NodeList_count_elem(l, v(y)), expected) << "round " << round << " step " << step;
        ASSERT_EQ(NodeList_belongs_to(l, v(y)), expected > 0);
        // The search is checked against the count: it must find a link exactly when the count is
        // above zero, and that link must hold y.
        ListIter_ptr found = NodeList_search(l, nullptr, v(y));
        ASSERT_EQ(found != nullptr, expected > 0);
        if (found != nullptr) {
          ASSERT_EQ(NodeList_elem_at(l, found), v(y));
        }
      }
    }
    EXPECT_EQ(contents(l), std::vector<int>(model.begin(), model.end()));
    // The copy is taken at whatever length the round ended with, so short and longer lists are
    // both copied.
    NodeList_ptr copy = NodeList_copy(l);
    for (int y = 0; y < 7; ++y)
      EXPECT_EQ(NodeList_count_elem(copy, v(y)), std::count(model.begin(), model.end(), y));
    NodeList_destroy(copy);
    NodeList_destroy(l);
  }
}

/* Copies taken in the middle of random edits count every element as the
   original did, and the two go their own ways afterwards: the copy's table
   of occurrences is taken from the original's, with removed elements left
   in it at zero. */
TEST(NodeListTest, CopiesCountAsTheOriginalAndStayApart) {
  std::mt19937 rng(11);
  NodeList_ptr l = NodeList_create();
  std::list<int> model;
  std::vector<std::pair<NodeList_ptr, std::list<int>>> copies;
  // The assertions return from this lambda alone: after a failed check the test goes on with its
  // next statement.
  auto check = [](NodeList_ptr list, const std::list<int>& m) {
    ASSERT_EQ(NodeList_get_length(list), static_cast<int64_t>(m.size()));
    for (int x = 0; x < 40; ++x) ASSERT_EQ(NodeList_count_elem(list, v(x)), std::count(m.begin(), m.end(), x)) << x;
    ASSERT_EQ(contents(list), std::vector<int>(m.begin(), m.end()));
  };
  for (int step = 0; step < 3000; ++step) {
    const int x = static_cast<int>(rng() % 40);
    switch (rng() % 6) {
      case 0: case 1: NodeList_append(l, v(x)); model.push_back(x); break;
      case 2: {
        // The answer tells whether the element was added. The model is searched before it is
        // changed, so both sides judge the same state.
        const bool added = NodeList_append_if_absent(l, v(x));
        const bool absent = std::find(model.begin(), model.end(), x) == model.end();
        ASSERT_EQ(added, absent);
        if (absent) model.push_back(x);
        break;
      }
      case 3: case 4:
        if (!model.empty()) {
          // Taking elements from the front removes values that may occur again further back, so
          // counts fall to zero for some and stay positive for others.
          NodeList_remove_elem_at(l, NodeList_first_iter(l));
          model.pop_front();
        }
        break;
      case 5:
        // About one step in 120 takes a copy, some 25 over the run, each stored with the model as
        // it stood at that moment.
        if (rng() % 20 == 0) copies.emplace_back(NodeList_copy(l), model);
        break;
    }
  }
  check(l, model);
  // The original has usually been edited since the copy was made, so the first check shows that
  // those edits did not reach it. The bindings are references, so the change to m below stays with
  // its copy.
  for (auto& [copy, m] : copies) {
    check(copy, m);
    NodeList_append(copy, v(39));
    m.push_back(39);
    // 39 was appended just above, so the call must refuse it and leave the copy as it is, which
    // the next check confirms.
    EXPECT_FALSE(NodeList_append_if_absent(copy, v(39)));
    check(copy, m);
    NodeList_ptr again = NodeList_copy(copy);
    check(again, m);
    NodeList_destroy(again);
    NodeList_destroy(copy);
  }
  // Appending to the copies and destroying them must not have touched the original.
  check(l, model);
  NodeList_destroy(l);
}

// Adds the set package on top of the node environment, started after it and stopped before it.
class SetTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    Set_Pkg_init();
  }
  void TearDown() override {
    Set_Pkg_quit();
    NodeEnvTest::TearDown();
  }
};

TEST_F(SetTest, FrozenSetsAreCopiedOnChange) {
  Set_t s = Set_make_singleton(v(1));
  EXPECT_EQ(Set_add_member(s, v(1)), s);
  Set_freeze(s);
  // Copying a frozen set answers the same pointer and counts one more reference.
  Set_t shared = Set_copy(s);  // count 2
  EXPECT_EQ(shared, s);
  // Adding a member that is already there changes nothing, so even a frozen, shared set is
  // answered as it is.
  EXPECT_EQ(Set_add_member(s, v(1)), s);
  // Adding a new member to a frozen set builds a separate, unfrozen one and gives up the reference
  // passed in. The count of s thus falls from 2 back to 1, and shared must not be used or released
  // after this.
  Set_t changed = Set_add_member(shared, v(2));
  EXPECT_NE(changed, s);
  EXPECT_FALSE(Set_is_frozen(changed));
  EXPECT_TRUE(Set_is_frozen(s));
  EXPECT_EQ(*s->ref_count, 1);
  EXPECT_EQ(Set_get_size(s), 1);
  EXPECT_EQ(Set_get_size(changed), 2);
  Set_release(changed);
  Set_release(s);
}

/* Members added to sets of their own, frozen and shared ones keep the
   order of their first addition, each once; a shared set is left as it
   was. */
TEST_F(SetTest, AddedMembersFollowAnOrderedModel) {
  std::mt19937 rng(5);
  Set_t s = Set_make_empty();
  std::vector<int> model;
  std::vector<std::pair<Set_t, std::vector<int>>> shared;
  for (int step = 0; step < 2000; ++step) {
    const int x = static_cast<int>(rng() % 60);
    if (rng() % 50 == 0) {
      Set_freeze(s);
      // Keeps a second reference to the frozen set beside the members it has now; later additions
      // to s must leave this one alone.
      shared.emplace_back(Set_copy(s), model);
    }
    // The result has to replace s: when s is frozen and x is new, the answer is another set and
    // the old reference has been given up.
    s = Set_add_member(s, v(x));
    if (std::find(model.begin(), model.end(), x) == model.end()) model.push_back(x);
    ASSERT_EQ(Set_get_size(s), static_cast<int>(model.size()));
    ASSERT_TRUE(Set_is_member(s, v(x)));
  }
  auto members = [](Set_t set) {
    std::vector<int> out;
    Set_Iterator_t it;
    SET_FOREACH(set, it) out.push_back(NODE_TO_INT(Set_iter_get_member(it)));
    return out;
  };
  EXPECT_EQ(members(s), model);
  for (auto& [set, m] : shared) {
    EXPECT_EQ(members(set), m);
    Set_release(set);
  }
  Set_release(s);
}

TEST_F(SetTest, AlgebraOfSets) {
  Set_t a = Set_add_member(Set_add_member(Set_make_singleton(v(1)), v(2)), v(3));
  Set_t all = Set_copy(a);
  // The set operations take over their first operand and merely read the second, so a is passed as
  // a copy where it is needed again. An empty result is the null pointer, which needs no release.
  EXPECT_EQ(Set_difference(Set_copy(a), all), nullptr);
  Set_t disjoint = Set_make_singleton(v(9));
  EXPECT_EQ(Set_intersection(Set_copy(a), disjoint), nullptr);
  Set_t two = Set_add_member(Set_make_singleton(v(3)), v(1));
  // The order follows the first operand: a holds 1 2 3, so the common members come out as 1 3
  // although two holds 3 1.
  Set_t inter = Set_intersection(Set_copy(a), two);
  EXPECT_EQ(contents(Set_get_node_list(inter)), (std::vector<int>{1, 3}));
  // The first operand's members stay in front and the missing ones follow: 3 1 and then 2.
  Set_t uni = Set_union(Set_copy(two), a);
  EXPECT_EQ(contents(Set_get_node_list(uni)), (std::vector<int>{3, 1, 2}));
  // Equality ignores order: 3 1 2 equals 1 2 3.
  EXPECT_TRUE(Set_equals(uni, a));
  EXPECT_TRUE(Set_equals(nullptr, nullptr));
  EXPECT_TRUE(Set_contains(disjoint, nullptr));
  EXPECT_TRUE(Set_intersects(a, two));
  EXPECT_FALSE(Set_intersects(a, disjoint));
  Set_t removed = Set_remove_member(Set_copy(two), v(3));
  EXPECT_TRUE(Set_is_singleton(removed));
  // Removing the last member gives null, the empty set, and uses up removed, which is why it is
  // not released at the end.
  EXPECT_EQ(Set_remove_member(removed, v(1)), nullptr);
  // A frozen set minus itself.
  Set_t frozen = Set_freeze(Set_copy(a));
  // The same set is handed over as first operand and read as second, so its members must stay
  // readable until the comparison is done. The reference is used up here as well.
  EXPECT_EQ(Set_difference(frozen, frozen), nullptr);
  for (Set_t s : {a, all, disjoint, two, inter, uni}) Set_release(s);
}

TEST_F(SetTest, UnionTreesListsAndPrinting) {
  node_ptr x = atom("x");
  node_ptr expr = mk(UNION, mk(TWODOTS, num(1), num(3)), num(5));
  // The range 1..3 is spread out into its numbers, so together with 5 the set has four members in
  // the order of the expression.
  Set_t s = Set_make_from_union(mgr, expr);
  ASSERT_EQ(Set_get_size(s), 4);
  std::vector<node_ptr> members;
  Set_Iterator_t it;
  SET_FOREACH(s, it) members.push_back(Set_iter_get_member(it));
  EXPECT_EQ(members, (std::vector<node_ptr>{num(1), num(2), num(3), num(5)}));
  Set_t twice = Set_make_from_union(mgr, mk(UNION, x, x));
  EXPECT_EQ(Set_get_size(twice), 1);
  // A range whose lower bound exceeds its upper one has no members, so the result is the null set.
  EXPECT_EQ(Set_make_from_union(mgr, mk(TWODOTS, num(3), num(1))), nullptr);

  Set_t abc = Set_make_from_node_list(mk(CONS, atom("a"), mk(CONS, atom("b"), mk(CONS, atom("c"), nullptr))));
  // Turning the set into a list or a union expression reverses its order: a b c gives c, b, a, and
  // the union nests to the right with a innermost.
  node_ptr rev = Set_to_node_list(abc, mgr);
  EXPECT_EQ(wff(rev), "c, b, a");
  EXPECT_EQ(wff(Set_to_union_expr(abc, mgr)), "c union (b union a)");
  EXPECT_EQ(Set_to_union_expr(nullptr, mgr), nullptr);

  FILE* f = std::tmpfile();
  // The null set prints as a pair of braces, and the two prints follow each other without a
  // separator.
  Set_print(nullptr, MasterPrinter_get_wff(env), f, nullptr, nullptr);
  Set_print(abc, MasterPrinter_get_wff(env), f, nullptr, nullptr);
  std::rewind(f);
  char buf[64] = {0};
  EXPECT_EQ(std::string(buf, std::fread(buf, 1, sizeof buf - 1, f)), "{}{a, b, c}");
  std::fclose(f);
  // The null set still yields a list object, an empty one, so callers can walk it without a test
  // for null.
  EXPECT_TRUE(NodeList_is_empty(Set_get_node_list(nullptr)));
  for (Set_t t : {s, twice, abc}) Set_release(t);
}

}  // namespace

namespace {

TEST(BiMapTest, BothDirectionsOrderAndCache) {
  BiMap_ptr m = BiMap_create();
  EXPECT_TRUE(BiMap_is_empty(m));
  BiMap_put(m, v(1), v(10));
  BiMap_put(m, v(2), v(20));
  EXPECT_EQ(BiMap_get(m, v(2)), v(20));
  EXPECT_EQ(BiMap_inverse_get(m, v(10)), v(1));
  EXPECT_TRUE(BiMap_domain_contains(m, v(1)));
  // The two sides are kept apart: 1 was entered as a source, so it is not found among the targets.
  EXPECT_FALSE(BiMap_codomain_contains(m, v(1)));
  EXPECT_EQ(BiMap_size(m), 2);
  std::vector<std::pair<int, int>> seen;
  BiMapIter it;
  // The pairs come back in the order in which they were put.
  BI_MAP_FOREACH(m, it) {
    seen.emplace_back(NODE_TO_INT(BiMap_iter_get_domain_node(m, &it)),
                      NODE_TO_INT(BiMap_iter_get_codomain_node(m, &it)));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 10}, {2, 20}}));
  // A miss is cached: the membership test after it looks nothing up.
  const long before = bi_map_lookup_count();
  EXPECT_EQ(BiMap_get(m, v(7)), nullptr);
  EXPECT_FALSE(BiMap_domain_contains(m, v(7)));
  // Two questions about 7 cost one lookup: the get misses and remembers that, and the membership
  // test uses the remembered miss.
  EXPECT_EQ(bi_map_lookup_count(), before + 1);
  // The cached miss never answers for a null codomain node.
  EXPECT_EQ(BiMap_inverse_get(m, nullptr), nullptr);
  BiMap_clear(m);
  EXPECT_TRUE(BiMap_is_empty(m));
  // Before the clear 1 led to 10; neither the pairs nor a remembered answer may survive it.
  EXPECT_EQ(BiMap_get(m, v(1)), nullptr);
  BiMap_destroy(m);
}

}  // namespace
