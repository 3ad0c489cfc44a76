// Dynamic reordering keeps the function of every held handle, respects the
// variable blocks and finds the good order of the classic pairs function.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "dd_test_util.h"

using namespace ddtest;
using ddpkg::Reorder;

namespace {

struct Held {
  std::vector<H> handles;
  std::vector<TT> tables;
};

Held makeHeld(Manager& m, std::mt19937& rng, unsigned nv, int count) {
  Held h;
  for (int i = 0; i < count; ++i) {
    TT t = randomTT(rng, nv);
    h.handles.push_back(fromTT(m, t, nv));
    h.tables.push_back(t);
  }
  // a few derived functions share nodes with the others
  for (int i = 0; i + 1 < count; i += 2) {
    H g(m, m.bddXor(h.handles[std::size_t(i)], h.handles[std::size_t(i) + 1]));
    TT t(h.tables[0].size());
    for (std::size_t a = 0; a < t.size(); ++a) t[a] = h.tables[std::size_t(i)][a] != h.tables[std::size_t(i) + 1][a];
    h.handles.push_back(g);
    h.tables.push_back(t);
  }
  return h;
}

void expectKept(Manager& m, const Held& h, unsigned nv, const char* what) {
  for (std::size_t i = 0; i < h.handles.size(); ++i) ASSERT_EQ(toTT(m, h.handles[i], nv), h.tables[i]) << what << " handle " << i;
  std::string why;
  ASSERT_TRUE(m.debugCheck(&why)) << what << ": " << why;
}

// The function (a1 & b1) | ... | (an & bn) with a_i = index i, b_i = index n + i:
// the initial order a1..an b1..bn is the worst one.
H pairs(Manager& m, unsigned n) {
  H f(m, m.zero());
  for (unsigned i = 0; i < n; ++i) f = H(m, m.bddOr(f, H(m, m.bddAnd(m.bddIthVar(i), m.bddIthVar(n + i)))));
  return f;
}

}  // namespace

TEST(DdReorder, EveryMethodKeepsEveryHandle) {
  const unsigned nv = 12;
  for (int code = 0; code <= 21; ++code) {
    Manager m;
    std::mt19937 rng(unsigned(100 + code));
    Held h = makeHeld(m, rng, nv, 8);
    H p = pairs(m, 6);  // over the same 12 variables, in a bad order
    std::size_t before = m.keys();
    ASSERT_TRUE(m.reduceHeap(Reorder(code), 0)) << code;
    expectKept(m, h, nv, ("method " + std::to_string(code)).c_str());
    if (code != int(Reorder::None) && code != int(Reorder::Random) && code != int(Reorder::RandomPivot)) {
      EXPECT_LE(m.keys(), before) << code;
    }
    h.handles.clear();
    p = H();
    EXPECT_EQ(m.checkZeroRef(), 0u);
  }
}

TEST(DdReorder, SiftingFindsTheLinearOrderOfThePairsFunction) {
  const unsigned n = 12;
  for (Reorder method : {Reorder::Sift, Reorder::SiftConverge, Reorder::GroupSift}) {
    Manager m;
    H f = pairs(m, n);
    EXPECT_GT(m.dagSize(f), 8000);
    ASSERT_TRUE(m.reduceHeap(method, 0));
    // 2n internal nodes and the one constant (complement edges); as a 0-1
    // ADD it has two leaves: 2n + 2
    EXPECT_EQ(m.dagSize(f), int(2 * n + 1));
    H a(m, m.bddTo01Add(f));
    EXPECT_EQ(m.dagSize(a), int(2 * n + 2));
    // each a_i sits next to its b_i
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(std::abs(m.perm(i) - m.perm(n + i)), 1) << i;
    std::vector<int> vals(2 * n, 0);
    vals[3] = vals[n + 3] = 1;
    EXPECT_TRUE(m.evaluate(f, vals.data()));
    vals[n + 3] = 0;
    EXPECT_FALSE(m.evaluate(f, vals.data()));
  }
}

TEST(DdReorder, BlocksMoveTogetherAndKeepTheirInnerOrder) {
  const unsigned nv = 12;
  for (Reorder method : {Reorder::Sift, Reorder::GroupSiftConverge, Reorder::Window3, Reorder::Window4Converge,
                         Reorder::Random, Reorder::RandomPivot, Reorder::Exact}) {
    Manager m;
    std::mt19937 rng(7);
    Held h = makeHeld(m, rng, nv, 6);
    H p = pairs(m, 6);
    // blocks {0,1,2}, {6,7}, {9,10,11}; {0,1} nested in the first
    ddpkg::Block* b1 = m.makeBlock(0, 3);
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(m.makeBlock(6, 2), nullptr);
    ASSERT_NE(m.makeBlock(9, 3), nullptr);
    ASSERT_NE(m.makeBlock(0, 2), nullptr);
    EXPECT_EQ(m.makeBlock(2, 2), nullptr);  // would cross the first block
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(m.reduceHeap(method, 0));
      for (auto [first, size] : {std::pair{0, 3}, {6, 2}, {9, 3}})
        for (int k = 1; k < size; ++k) EXPECT_EQ(m.perm(unsigned(first + k)), m.perm(unsigned(first)) + k) << int(method);
      expectKept(m, h, nv, "blocks");
    }
    EXPECT_EQ(m.dissolveBlock(m.blockTree()), 1);
    EXPECT_EQ(m.dissolveBlock(b1), 0);
    EXPECT_EQ(m.blockTree()->children.size(), 3u);  // the nested block moved up
  }
}

TEST(DdReorder, NewVariableInsideABlockJoinsIt) {
  Manager m;
  for (unsigned i = 0; i < 6; ++i) m.bddIthVar(i);
  ddpkg::Block* b = m.makeBlock(1, 3);  // levels 1..3
  ASSERT_NE(b, nullptr);
  m.bddNewVarAtLevel(2);
  EXPECT_EQ(b->size, 4u);
  m.bddNewVarAtLevel(1);  // before the block: stays outside
  EXPECT_EQ(b->size, 4u);
  EXPECT_EQ(m.perm(1), 2);
}

// Blocks are found by level: after an order that puts the second block
// below the first (their list order unchanged), a new block still nests
// over the right one and a crossing one is refused. The order stamp moves
// with each change of level and not for a new last variable.
TEST(DdReorder, BlocksAreFoundByLevelAfterTheOrderChanges) {
  Manager m;
  for (unsigned i = 0; i < 8; ++i) m.bddIthVar(i);
  ddpkg::Block* low = m.makeBlock(0, 2);
  ddpkg::Block* high = m.makeBlock(4, 2);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  std::uint64_t stamp = m.orderStamp();
  std::vector<int> order = {4, 5, 2, 3, 6, 7, 0, 1};
  ASSERT_TRUE(m.shuffleHeap(order.data()));
  EXPECT_NE(m.orderStamp(), stamp);
  ddpkg::Block* over = m.makeBlock(4, 3);  // levels 0..2: holds {4, 5}
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(high->parent, over);
  EXPECT_EQ(m.makeBlock(7, 2), nullptr);   // levels 5..6: crosses {0, 1}
  ddpkg::Block* in = m.makeBlock(0, 1);    // level 6, inside {0, 1}
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->parent, low);
  stamp = m.orderStamp();
  m.bddIthVar(8);
  EXPECT_EQ(m.orderStamp(), stamp);
  m.bddNewVarAtLevel(0);
  EXPECT_NE(m.orderStamp(), stamp);
}

TEST(DdReorder, ShuffleImposesAnOrder) {
  const unsigned nv = 10;
  Manager m;
  std::mt19937 rng(3);
  Held h = makeHeld(m, rng, nv, 6);
  std::vector<int> order(nv);
  std::iota(order.begin(), order.end(), 0);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(order.begin(), order.end(), rng);
    ASSERT_TRUE(m.shuffleHeap(order.data()));
    for (unsigned l = 0; l < nv; ++l) EXPECT_EQ(m.invPerm(int(l)), order[l]);
    expectKept(m, h, nv, "shuffle");
  }
  std::vector<int> bad(nv, 0);
  EXPECT_FALSE(m.shuffleHeap(bad.data()));
}

TEST(DdReorder, AutomaticReorderingAtSafePoints) {
  Manager m;
  m.autodynEnable(Reorder::SiftConverge);
  Reorder method;
  EXPECT_TRUE(m.reorderingStatus(&method));
  EXPECT_EQ(method, Reorder::SiftConverge);
  m.autodynEnable(Reorder::Same);  // keeps the method
  m.reorderingStatus(&method);
  EXPECT_EQ(method, Reorder::SiftConverge);
  const unsigned n = 14;
  H f = pairs(m, n);
  EXPECT_GT(m.reorderings(), 0u);
  EXPECT_LT(m.dagSize(f), 200);
  std::mt19937 rng(5);
  for (int it = 0; it < 50; ++it) {
    std::vector<int> vals(2 * n);
    bool expect = false;
    for (unsigned i = 0; i < 2 * n; ++i) vals[i] = int(rng() & 1u);
    for (unsigned i = 0; i < n; ++i) expect |= vals[i] && vals[n + i];
    EXPECT_EQ(m.evaluate(f, vals.data()), expect);
  }
  m.autodynDisable();
  EXPECT_FALSE(m.reorderingStatus(nullptr));
  // enumeration of all terms suspends reordering and leaves it as it was
  m.autodynEnable(Reorder::Sift);
  std::vector<Node*> vars{m.bddIthVar(0), m.bddIthVar(1)};
  std::vector<Node*> out(2);
  ASSERT_EQ(m.pickAllTerms(m.bddIthVar(0), vars.data(), 2, out.data()), 0);
  // the cube x over (x, y): x and y first, then x and not y
  EXPECT_EQ(out[0], H(m, m.bddAnd(vars[0], vars[1])).get());
  EXPECT_EQ(out[1], H(m, m.bddAnd(vars[0], ddpkg::complement(vars[1]))).get());
  for (Node* o : out) m.deref(o);
  EXPECT_TRUE(m.reorderingStatus(&method));
  EXPECT_EQ(method, Reorder::Sift);
  f = H();
  EXPECT_EQ(m.checkZeroRef(), 0u);
}

TEST(DdReorder, MemoryLimitDuringReorderingKeepsEveryHandle) {
  const unsigned nv = 12;
  Manager m;
  std::mt19937 rng(17);
  Held h = makeHeld(m, rng, nv, 8);
  H p = pairs(m, 10);
  int failures = 0;
  for (int round = 0; round < 3; ++round) {
    // fill the memory up to the limit with held functions, so that swaps
    // needing new nodes find none
    m.setMaxMemory(m.memoryInUse());
    std::vector<H> filler;
    std::uniform_int_distribution<unsigned> coin(0, 1);
    while (filler.size() < 100000) {
      // a random function built from the bottom variable up, until the limit
      H f(m, coin(rng) ? m.one() : m.zero());
      bool full = false;
      for (unsigned v = nv; v-- > 0 && !full;) {
        TT t = randomTT(rng, 3);
        Node* other = coin(rng) ? m.bddIthVar(v) : ddpkg::complement(m.bddIthVar(v));
        H a(m, m.bddAnd(f, other));
        Node* r = a.get() ? (t[0] ? m.bddXor(f, other) : m.bddIte(m.bddIthVar(v), f, a)) : nullptr;
        if (!r) full = true;
        else f = H(m, r);
      }
      if (full) break;
      filler.push_back(f);
    }
    if (!m.reduceHeap(Reorder::SiftConverge, 0)) ++failures;
    expectKept(m, h, nv, "memory limit");
    std::vector<int> vals(20, 0);
    vals[4] = vals[14] = 1;
    EXPECT_TRUE(m.evaluate(p, vals.data()));
    filler.clear();
    m.setMaxMemory(std::size_t(1) << 34);
    ASSERT_TRUE(m.reduceHeap(Reorder::Window3, 0));
    expectKept(m, h, nv, "after the limit");
  }
  EXPECT_GT(failures, 0);
  h.handles.clear();
  p = H();
  EXPECT_EQ(m.checkZeroRef(), 0u);
}

namespace {

// The block tree as text: (first level, size) of each block, nested.
std::string blockTreeText(Manager& m, const ddpkg::Block* b, int depth = 0) {
  std::string s;
  for (const ddpkg::Block* c : b->children) {
    if (c->parent != b) s += "<wrong parent>";
    s += std::string(std::size_t(2 * depth), ' ') + std::to_string(m.perm(c->firstIndex)) + "+" +
         std::to_string(c->size) + "\n" + blockTreeText(m, c, depth + 1);
  }
  return s;
}

// Random nested blocks over 64 variables in a shuffled order; the same
// calls on two managers make the same trees.
std::vector<ddpkg::Block*> randomBlocks(Manager& m, unsigned seed) {
  const unsigned nv = 64;
  for (unsigned i = 0; i < nv; ++i) m.bddIthVar(i);
  std::vector<int> order(nv);
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  m.shuffleHeap(order.data());
  std::vector<ddpkg::Block*> made;
  for (int k = 0; k < 120; ++k) {
    const unsigned size = 1 + rng() % 9;
    const unsigned level = rng() % (nv - size + 1);
    if (ddpkg::Block* b = m.makeBlock(std::uint32_t(m.invPerm(int(level))), size)) made.push_back(b);
  }
  return made;
}

}  // namespace

TEST(DdReorder, DissolvingBlocksAtOnceLeavesTheTreeOfOneByOne) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Manager bulk, single;
    std::vector<ddpkg::Block*> a = randomBlocks(bulk, seed), b = randomBlocks(single, seed);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(blockTreeText(bulk, bulk.blockTree()), blockTreeText(single, single.blockTree()));
    // a random share of the blocks, in a random order, the same on both
    std::mt19937 rng(seed * 31);
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (rng() % 3 != 0) picked.push_back(i);
    std::shuffle(picked.begin(), picked.end(), rng);
    std::vector<ddpkg::Block*> gone;
    for (std::size_t i : picked) {
      gone.push_back(a[i]);
      EXPECT_EQ(single.dissolveBlock(b[i]), 0);
    }
    gone.push_back(a[picked.front()]);  // twice in the list: dissolved once
    EXPECT_EQ(bulk.dissolveBlocks(gone), picked.size());
    const std::string text = blockTreeText(bulk, bulk.blockTree());
    EXPECT_EQ(text, blockTreeText(single, single.blockTree())) << "seed " << seed;
    EXPECT_EQ(text.find("<wrong parent>"), std::string::npos);
    // what is left moves as blocks and dissolves as before
    ASSERT_TRUE(bulk.reduceHeap(Reorder::Sift, 0));
    ASSERT_TRUE(single.reduceHeap(Reorder::Sift, 0));
    EXPECT_EQ(blockTreeText(bulk, bulk.blockTree()), blockTreeText(single, single.blockTree())) << "seed " << seed;
    EXPECT_EQ(bulk.dissolveBlocks({}), 0u);
  }
}
