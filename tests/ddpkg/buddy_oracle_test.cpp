// Minterm counts compared with BuDDy (libbdd-dev) on random formulas, and
// the n-queens solution counts.
#include <gtest/gtest.h>

#include <functional>

#include "buddy_c.h"
#include "dd_test_util.h"

using namespace ddtest;
using buddy::B;

namespace {

// Builds the same random formula in both packages.
struct Pair {
  H ours;
  B theirs;
};

// Recursion ends at depth 0, or earlier on about one call in five. Each random draw is made once
// and used for both packages, so variable, polarity and operator stay in step. Operands sit in
// handles before the next call, which keeps their nodes referenced while later operations run.
Pair randomFormula(Manager& m, std::mt19937& rng, unsigned nv, int depth) {
  if (depth == 0 || rng() % 5 == 0) {
    unsigned v = unsigned(rng()) % nv;
    bool neg = rng() & 1u;
    Node* x = m.bddIthVar(v);
    return {H(m, neg ? ddpkg::complement(x) : x), B(neg ? bdd_nithvar(int(v)) : bdd_ithvar(int(v)))};
  }
  Pair a = randomFormula(m, rng, nv, depth - 1);
  Pair b = randomFormula(m, rng, nv, depth - 1);
  switch (rng() % 5) {
    case 0: return {H(m, m.bddAnd(a.ours, b.ours)), B(bdd_and(a.theirs.get(), b.theirs.get()))};
    case 1: return {H(m, m.bddOr(a.ours, b.ours)), B(bdd_or(a.theirs.get(), b.theirs.get()))};
    case 2: return {H(m, m.bddXor(a.ours, b.ours)), B(bdd_xor(a.theirs.get(), b.theirs.get()))};
    case 3: {
      Pair c = randomFormula(m, rng, nv, depth - 1);
      return {H(m, m.bddIte(a.ours, b.ours, c.ours)), B(bdd_ite(a.theirs.get(), b.theirs.get(), c.theirs.get()))};
    }
    default: {
      // quantify a few variables
      unsigned v1 = unsigned(rng()) % nv, v2 = unsigned(rng()) % nv;
      // When v1 equals v2 the conjunction collapses to that one variable, so BuDDy's set is given
      // length 1 to match: 7 and 7 quantify x7 alone on both sides.
      H cube(m, m.bddAnd(m.bddIthVar(v1), m.bddIthVar(v2)));
      int vs[2] = {int(v1), int(v2)};
      B set(bdd_makeset(vs, v1 == v2 ? 1 : 2));
      return {H(m, m.bddAndExists(a.ours, b.ours, cube)),
              B(bdd_appex(a.theirs.get(), b.theirs.get(), buddy::kOpAnd, set.get()))};
    }
  }
}

void quiet(int, void*) {}

class BuddyOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    bdd_init(100000, 10000);
    // Has to follow bdd_init, which installs BuDDy's own handler that prints at each garbage
    // collection.
    bdd_gbc_hook(quiet);
  }
  void TearDown() override { bdd_done(); }
};

}  // namespace

TEST_F(BuddyOracle, MintermCountsAgreeOnRandomFormulas) {
  const unsigned nv = 24;
  bdd_setvarnum(int(nv));
  Manager m;
  std::mt19937 rng(2024);
  for (int it = 0; it < 300; ++it) {
    Pair p = randomFormula(m, rng, nv, 6);
    // No count exceeds 2^24 = 16777216, which a double holds exactly, so the comparison needs no
    // tolerance.
    ASSERT_EQ(m.countMinterm(p.ours, int(nv)), bdd_satcount(p.theirs.get())) << "formula " << it;
  }
  // with reordering between the formulas the counts still agree
  m.autodynEnable(ddpkg::Reorder::Sift);
  for (int it = 0; it < 100; ++it) {
    Pair p = randomFormula(m, rng, nv, 7);
    // Forces a sift at rounds 0, 10, up to 90, while p is held and before it is counted.
    if (it % 10 == 0) {
      ASSERT_TRUE(m.reduceHeap(ddpkg::Reorder::Sift, 0));
    }
    ASSERT_EQ(m.countMinterm(p.ours, int(nv)), bdd_satcount(p.theirs.get())) << "formula " << it;
  }
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
}

namespace {
// The temporary board handle dies at the end of this statement, so callers can then expect
// checkZeroRef to return 0.
double queens(Manager& m, int n) { return m.countMinterm(queensBoard(m, n), n * n); }
}  // namespace

TEST(DdQueens, SolutionCounts) {
  const std::pair<int, double> cases[] = {{4, 2}, {6, 4}, {8, 92}, {10, 724}};
  for (auto [n, expect] : cases) {
    Manager m;
    EXPECT_EQ(queens(m, n), expect) << n << " queens";
    EXPECT_EQ(m.checkZeroRef(), 0u);
  }
}

TEST(DdQueens, TwelveQueensSlow) {
  Manager m;
  EXPECT_EQ(queens(m, 12), 14200.0);
  EXPECT_EQ(m.checkZeroRef(), 0u);
}
