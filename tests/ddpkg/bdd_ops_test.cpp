// Every BDD operation against truth tables on random functions of up to 12
// variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <set>

#include "dd_test_util.h"

using namespace ddtest;
using ddpkg::complement;

namespace {

struct Env {
  Manager m;
  unsigned nv;
  std::mt19937 rng;
  explicit Env(unsigned n, unsigned seed) : nv(n), rng(seed) {
    for (unsigned i = 0; i < std::max(1u, n); ++i) m.bddIthVar(i);
  }
  H var(unsigned i) { return H(m, m.bddIthVar(i)); }
  TT tt(Node* f) { return toTT(m, f, nv); }
  H rand(TT* t = nullptr) {
    TT x = randomTT(rng, nv);
    if (t) *t = x;
    return fromTT(m, x, nv);
  }
  // a random positive cube and its variable mask
  H randomCube(unsigned* mask) {
    *mask = nv ? unsigned(rng()) & ((1u << nv) - 1) : 0;
    H c(m, m.one());
    for (unsigned i = 0; i < nv; ++i)
      if (*mask & (1u << i)) c = H(m, m.bddAnd(c, m.bddIthVar(i)));
    return c;
  }
};

TT exists(const TT& f, unsigned mask, bool forall) {
  TT r(f.size());
  for (unsigned a = 0; a < f.size(); ++a) {
    bool acc = forall;
    for (unsigned s = mask;; s = (s - 1) & mask) {  // all sub-assignments of the mask
      unsigned b = (a & ~mask) | s;
      if (forall) acc = acc && f[b];
      else acc = acc || f[b];
      if (s == 0) break;
    }
    r[a] = acc;
  }
  return r;
}

const unsigned kSizes[] = {0, 1, 2, 3, 5, 8, 12};

}  // namespace

TEST(DdBddOps, ConnectivesAgreeWithTruthTables) {
  for (unsigned nv : kSizes) {
    Env e(nv, 11 + nv);
    for (int it = 0; it < 12; ++it) {
      TT a, b, c;
      H f = e.rand(&a), g = e.rand(&b), h = e.rand(&c);
      Manager& m = e.m;
      TT rand_, ror, rxor, rxnor, rite, rnot;
      for (std::size_t i = 0; i < a.size(); ++i) {
        rand_.push_back(a[i] && b[i]);
        ror.push_back(a[i] || b[i]);
        rxor.push_back(a[i] != b[i]);
        rxnor.push_back(a[i] == b[i]);
        rite.push_back(a[i] ? b[i] : c[i]);
        rnot.push_back(!a[i]);
      }
      EXPECT_EQ(e.tt(H(m, m.bddAnd(f, g))), rand_);
      EXPECT_EQ(e.tt(H(m, m.bddOr(f, g))), ror);
      EXPECT_EQ(e.tt(H(m, m.bddXor(f, g))), rxor);
      EXPECT_EQ(e.tt(H(m, m.bddXnor(f, g))), rxnor);
      EXPECT_EQ(e.tt(H(m, m.bddIte(f, g, h))), rite);
      EXPECT_EQ(e.tt(complement(f)), rnot);
      // canonicity: the same function is the same edge
      EXPECT_EQ(H(m, m.bddOr(f, g)).get(), H(m, m.bddIte(f, m.one(), g)).get());
      EXPECT_EQ(H(m, m.bddXor(f, g)).get(), H(m, m.bddIte(f, complement(g), g)).get());
      EXPECT_EQ(fromTT(m, a, nv).get(), f.get());
      bool leq = true;
      for (std::size_t i = 0; i < a.size(); ++i) leq = leq && (!a[i] || b[i]);
      EXPECT_EQ(m.bddLeq(f, g), leq);
      EXPECT_TRUE(m.bddLeq(H(m, m.bddAnd(f, g)), f));
      double cnt = double(std::count(a.begin(), a.end(), 1));
      EXPECT_EQ(m.countMinterm(f, int(nv)), cnt);
      EXPECT_EQ(m.countMinterm(f, int(nv) + 3), cnt * 8);
      std::string why;
      ASSERT_TRUE(m.debugCheck(&why)) << why;
    }
  }
}

TEST(DdBddOps, QuantificationAgreesWithTruthTables) {
  for (unsigned nv : kSizes) {
    Env e(nv, 21 + nv);
    Manager& m = e.m;
    for (int it = 0; it < 10; ++it) {
      TT a, b;
      H f = e.rand(&a), g = e.rand(&b);
      unsigned mask;
      H cube = e.randomCube(&mask);
      EXPECT_EQ(e.tt(H(m, m.bddExists(f, cube))), exists(a, mask, false));
      EXPECT_EQ(e.tt(H(m, m.bddForall(f, cube))), exists(a, mask, true));
      TT ab(a.size());
      for (std::size_t i = 0; i < a.size(); ++i) ab[i] = a[i] && b[i];
      EXPECT_EQ(e.tt(H(m, m.bddAndExists(f, g, cube))), exists(ab, mask, false));
      // support
      unsigned supp = 0;
      for (unsigned v = 0; v < nv; ++v)
        for (unsigned x = 0; x < a.size(); ++x)
          if (a[x] != a[x ^ (1u << v)]) supp |= 1u << v;
      std::vector<std::uint32_t> si = m.supportIndices(f);
      unsigned got = 0;
      for (auto i : si) got |= 1u << i;
      EXPECT_EQ(got, supp);
      H s(m, m.support(f));
      EXPECT_TRUE(m.isPositiveCube(s));
      EXPECT_EQ(m.dagSize(s), int(si.size()) + 1);
    }
    // a cube with a negative literal is refused
    if (nv >= 2) {
      std::FILE* sink = std::tmpfile();
      m.setErrFile(sink);
      H bad(m, m.bddAnd(m.bddIthVar(0), complement(m.bddIthVar(1))));
      EXPECT_EQ(m.bddExists(m.bddIthVar(1), bad), nullptr);
      EXPECT_EQ(m.errorCode(), ddpkg::Error::InvalidArg);
      std::rewind(sink);
      char buf[100] = {};
      ASSERT_NE(std::fgets(buf, sizeof buf, sink), nullptr);
      EXPECT_STREQ(buf, "Error: Can only abstract positive cubes\n");
      std::fclose(sink);
      m.setErrFile(stderr);
    }
  }
}

TEST(DdBddOps, SubstitutionAgreesWithTruthTables) {
  for (unsigned nv : kSizes) {
    if (nv == 0) continue;
    Env e(nv, 31 + nv);
    Manager& m = e.m;
    for (int it = 0; it < 8; ++it) {
      TT a, b;
      H f = e.rand(&a), g = e.rand(&b);
      // permutation: a random one, and a rotation, which keeps the order
      // within each of its two runs (the nodes of a run are made directly,
      // those where the runs meet through ite)
      for (bool rotation : {false, true}) {
        std::vector<int> p(nv);
        for (unsigned i = 0; i < nv; ++i) p[i] = rotation ? int((i + nv / 2) % nv) : int(i);
        if (!rotation) std::shuffle(p.begin(), p.end(), e.rng);
        TT rp(a.size());
        for (unsigned x = 0; x < a.size(); ++x) {
          // (f o p)(x) = f(y) with y_i = x_{p[i]}
          unsigned y = 0;
          for (unsigned i = 0; i < nv; ++i) y |= ((x >> unsigned(p[i])) & 1u) << i;
          rp[x] = a[y];
        }
        EXPECT_EQ(e.tt(H(m, m.bddPermute(f, p.data()))), rp) << (rotation ? "rotation" : "shuffle");
      }
      // swap of two variable vectors = the permutation made of transpositions
      if (nv >= 2) {
        Node* xs[] = {m.bddIthVar(0)};
        Node* ys[] = {m.bddIthVar(nv - 1)};
        TT rs(a.size());
        for (unsigned x = 0; x < a.size(); ++x) {
          unsigned b0 = x & 1u, bl = (x >> (nv - 1)) & 1u;
          unsigned y = (x & ~1u & ~(1u << (nv - 1))) | bl | (b0 << (nv - 1));
          rs[x] = a[y];
        }
        EXPECT_EQ(e.tt(H(m, m.bddSwapVariables(f, xs, ys, 1))), rs);
      }
      // compose
      unsigned v = unsigned(e.rng()) % nv;
      TT rc(a.size());
      for (unsigned x = 0; x < a.size(); ++x) rc[x] = a[b[x] ? (x | (1u << v)) : (x & ~(1u << v))];
      EXPECT_EQ(e.tt(H(m, m.bddCompose(f, g, v))), rc);
      // cofactor by a cube with mixed literals
      unsigned care = unsigned(e.rng()) & ((1u << nv) - 1), val = unsigned(e.rng()) & care;
      H cube(m, m.one());
      for (unsigned i = 0; i < nv; ++i)
        if (care & (1u << i)) cube = H(m, m.bddAnd(cube, ddpkg::notCond(m.bddIthVar(i), !(val & (1u << i)))));
      TT rcf(a.size());
      for (unsigned x = 0; x < a.size(); ++x) rcf[x] = a[(x & ~care) | val];
      EXPECT_EQ(e.tt(H(m, m.bddCofactor(f, cube))), rcf);
      // restrict: agrees with f on the care set and is never larger
      if (g.get() != m.zero()) {
        H r(m, m.bddRestrict(f, g));
        TT rr = e.tt(r);
        for (unsigned x = 0; x < a.size(); ++x)
          if (b[x]) {
            ASSERT_EQ(rr[x], a[x]);
          }
        EXPECT_LE(m.dagSize(r), m.dagSize(f));
      }
    }
    H notCube(m, m.bddOr(m.bddIthVar(0), m.bddIthVar(nv > 1 ? 1 : 0)));
    if (nv > 1) {
      EXPECT_EQ(m.bddCofactor(m.bddIthVar(0), notCube), nullptr);
    }
  }
}

// The computed table holds the results of different operations with the
// same operands apart: a projection is also a positive cube, so ite, the
// relational product and composition all meet the keys (f, g, x).
// The renamed nodes of a permutation stay in the computed table for the
// next call with the same permutation (a reachability loop renames images
// that share most nodes): asked again, the whole result is one lookup. A
// different permutation, and an ADD permutation, never take those entries.
TEST(DdBddOps, RepeatedPermutationFindsItsEarlierNodes) {
  const unsigned nv = 10;
  Env e(nv, 7);
  Manager& m = e.m;
  TT a;
  H f = e.rand(&a);
  auto renamed = [&](const std::vector<int>& p) {
    TT r(a.size());
    for (unsigned x = 0; x < a.size(); ++x) {
      unsigned y = 0;
      for (unsigned i = 0; i < nv; ++i) y |= ((x >> unsigned(p[i])) & 1u) << i;
      r[x] = a[y];
    }
    return r;
  };
  std::vector<int> p(nv), q(nv);
  for (unsigned i = 0; i < nv; ++i) {
    p[i] = int((i + 1) % nv);
    q[i] = int(nv - 1 - i);
  }
  H first(m, m.bddPermute(f, p.data()));
  EXPECT_EQ(e.tt(first), renamed(p));
  const std::uint64_t lookups = m.stats().cacheLookups, hits = m.stats().cacheHits;
  H again(m, m.bddPermute(f, std::vector<int>(p).data()));
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(m.stats().cacheLookups - lookups, 1u) << "the earlier result was not found at once";
  EXPECT_EQ(m.stats().cacheHits - hits, 1u);
  // another permutation, then the first again, then the ADD of the first
  EXPECT_EQ(e.tt(H(m, m.bddPermute(f, q.data()))), renamed(q));
  EXPECT_EQ(H(m, m.bddPermute(f, p.data())).get(), first.get());
  H fa(m, m.bddToAdd(f));
  H ra(m, m.addPermute(fa, p.data()));
  EXPECT_EQ(H(m, m.addToBdd(ra)).get(), first.get());
}

TEST(DdBddOps, OperationsOnTheSameOperandsKeepTheirOwnResults) {
  const unsigned nv = 8;
  Env e(nv, 77);
  Manager& m = e.m;
  for (int it = 0; it < 6; ++it) {
    TT a, b;
    H f = e.rand(&a), g = e.rand(&b);
    const unsigned v = unsigned(e.rng()) % nv;
    H x = e.var(v);
    TT ite(a.size()), ab(a.size()), comp(a.size()), conj(a.size()), exf(a.size());
    for (unsigned i = 0; i < a.size(); ++i) {
      ite[i] = a[i] ? b[i] : (i >> v) & 1u;
      ab[i] = a[i] && b[i];
      comp[i] = a[b[i] ? (i | (1u << v)) : (i & ~(1u << v))];
      conj[i] = a[i] && (i >> v) & 1u;
    }
    exf = exists(a, 1u << v, false);
    for (int round = 0; round < 2; ++round) {  // the second round meets the entries of the first
      EXPECT_EQ(e.tt(H(m, m.bddIte(f, g, x))), ite);
      EXPECT_EQ(e.tt(H(m, m.bddAndExists(f, g, x))), exists(ab, 1u << v, false));
      EXPECT_EQ(e.tt(H(m, m.bddCompose(f, g, v))), comp);
      EXPECT_EQ(e.tt(H(m, m.bddAnd(f, x))), conj);
      EXPECT_EQ(e.tt(H(m, m.bddExists(f, x))), exf);
      EXPECT_EQ(e.tt(H(m, m.bddCofactor(f, x))), exists(conj, 1u << v, false));
    }
  }
}

// Counting takes the memory for its per-node records from the free nodes
// and gives them back; when there are none and the memory limit is reached,
// it counts with memory of its own and leaves every table as it was.
TEST(DdBddOps, MintermCountingBorrowsFreeNodes) {
  const unsigned nv = 40;
  Manager m;
  std::mt19937 rng(23);
  for (unsigned i = 0; i < nv; ++i) m.bddIthVar(i);
  auto randomDnf = [&](int terms) {
    H acc(m, m.zero());
    for (int t = 0; t < terms; ++t) {
      H term(m, m.one());
      for (int k = 0; k < 6; ++k) {
        Node* v = m.bddIthVar(unsigned(rng()) % nv);
        term = H(m, m.bddAnd(term, (rng() & 1u) ? v : complement(v)));
      }
      acc = H(m, m.bddOr(acc, term));
    }
    return acc;
  };
  H f = randomDnf(16);
  const int size = m.dagSize(f);
  ASSERT_GT(size, 2000);
  for (unsigned k = 1; k <= 3; ++k) H garbage(m, m.bddXor(f, m.bddIthVar(nv - k)));
  const std::size_t keys = m.keys();
  m.garbageCollect();
  ASSERT_GE(keys - m.keys(), std::size_t(size));
  const std::size_t used = m.memoryInUse();
  const double count = m.countMinterm(f, int(nv));
  EXPECT_GT(count, 0.0);
  EXPECT_EQ(m.memoryInUse(), used);
  EXPECT_EQ(m.countMinterm(complement(f), int(nv)), std::ldexp(1.0, int(nv)) - count);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;

  // use up every node below the limit, then count
  m.setMaxMemory(m.memoryInUse());
  std::vector<H> filler;
  for (;;) {
    Node* r = m.bddXor(filler.empty() ? f.get() : filler.back().get(), m.bddIthVar(unsigned(rng()) % nv));
    if (!r) break;
    filler.push_back(H(m, r));
  }
  EXPECT_EQ(m.countMinterm(f, int(nv)), count);
  EXPECT_EQ(m.countMinterm(complement(f), int(nv)), std::ldexp(1.0, int(nv)) - count);
  EXPECT_TRUE(m.debugCheck(&why)) << why;
  filler.clear();
  m.setMaxMemory(std::size_t(1) << 34);
  EXPECT_EQ(m.countMinterm(f, int(nv)), count);
  EXPECT_TRUE(m.debugCheck(&why)) << why;
  f = H();
  EXPECT_EQ(m.checkZeroRef(), 0u);
}

TEST(DdBddOps, CubesAndImplicants) {
  for (unsigned nv : kSizes) {
    Env e(nv, 41 + nv);
    Manager& m = e.m;
    for (int it = 0; it < 10; ++it) {
      TT a;
      H f = e.rand(&a);
      if (f.get() == m.zero()) continue;
      // essentials: the literals every minterm of f shares
      H ess(m, m.bddEssentials(f));
      H expect(m, m.one());
      for (unsigned v = 0; v < nv; ++v) {
        bool all1 = true, all0 = true;
        for (unsigned x = 0; x < a.size(); ++x)
          if (a[x]) ((x >> v) & 1u ? all0 : all1) = false;
        if (all1) expect = H(m, m.bddAnd(expect, m.bddIthVar(v)));
        if (all0) expect = H(m, m.bddAnd(expect, complement(m.bddIthVar(v))));
      }
      EXPECT_EQ(ess.get(), expect.get());
      // largest cube: an implicant given by a shortest path
      int len = -1;
      H lc(m, m.bddLargestCube(f, &len));
      EXPECT_TRUE(m.isCube(lc));
      EXPECT_TRUE(m.bddLeq(lc, f));
      EXPECT_EQ(m.dagSize(lc) - 1, len);
      // make prime: still an implicant and no literal can be dropped
      H p(m, m.bddMakePrime(lc, f));
      EXPECT_TRUE(m.bddLeq(lc, p));
      EXPECT_TRUE(m.bddLeq(p, f));
      for (auto v : m.supportIndices(p)) {
        H q(m, m.bddExists(p, m.bddIthVar(v)));
        EXPECT_FALSE(m.bddLeq(q, f));
      }
      // deterministic pick: a minterm of f, twice the same, smallest in order
      std::vector<Node*> vars;
      for (unsigned i = 0; i < nv; ++i) vars.push_back(m.bddIthVar(i));
      H m1(m, m.bddPickOneMinterm(f, vars.data(), int(nv)));
      H m2(m, m.bddPickOneMinterm(f, vars.data(), int(nv)));
      EXPECT_EQ(m1.get(), m2.get());
      EXPECT_EQ(m.countMinterm(m1, int(nv)), 1.0);
      EXPECT_TRUE(m.bddLeq(m1, f));
      H r1(m, m.bddPickOneMintermRandom(f, vars.data(), int(nv)));
      EXPECT_EQ(m.countMinterm(r1, int(nv)), 1.0);
      EXPECT_TRUE(m.bddLeq(r1, f));
      // all terms: every minterm exactly once
      std::size_t n = std::size_t(std::count(a.begin(), a.end(), 1));
      std::vector<Node*> out(n + 1, nullptr);
      ASSERT_EQ(m.pickAllTerms(f, vars.data(), int(nv), out.data()), 0);
      std::set<Node*> distinct;
      H acc(m, m.zero());
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_NE(out[k], nullptr);
        distinct.insert(out[k]);
        EXPECT_EQ(m.countMinterm(out[k], int(nv)), 1.0);
        acc = H(m, m.bddOr(acc, out[k]));
        m.deref(out[k]);
      }
      EXPECT_EQ(out[n], nullptr);
      EXPECT_EQ(distinct.size(), n);
      EXPECT_EQ(acc.get(), f.get());
      // cube enumeration covers f with disjoint cubes
      double total = 0;
      for (ddpkg::CubeIterator ci(m, f); !ci.done(); ci.next()) {
        int dc = 0;
        for (unsigned i = 0; i < nv; ++i) dc += ci.cube()[i] == 2;
        total += double(1u << dc);
      }
      EXPECT_EQ(total, double(n));
    }
  }
}

TEST(DdBddOps, CubeDifferenceAndEdgeCases) {
  Env e(4, 5);
  Manager& m = e.m;
  H x = e.var(0), y = e.var(1);
  H xy(m, m.bddAnd(x, y));
  EXPECT_EQ(m.bddCubeDiff(xy, y), x.get());
  EXPECT_EQ(m.bddCubeDiff(x, xy), m.one());
  EXPECT_EQ(m.bddCubeDiff(xy, m.one()), xy.get());
  EXPECT_EQ(m.bddCubeDiff(m.zero(), x), nullptr);
  EXPECT_EQ(m.bddPickOneMinterm(m.zero(), nullptr, 0), m.zero());
  // dag size counts the single constant node
  EXPECT_EQ(m.dagSize(m.one()), 1);
  EXPECT_EQ(m.dagSize(m.zero()), 1);
  EXPECT_EQ(m.dagSize(x), 2);
  EXPECT_EQ(m.dagSize(xy), 3);
  // evaluation follows complement edges
  H f(m, m.bddXor(x, y));
  int v01[] = {0, 1, 0, 0};
  int v11[] = {1, 1, 0, 0};
  EXPECT_TRUE(m.evaluate(f, v01));
  EXPECT_FALSE(m.evaluate(f, v11));
  // variables: levels, creation at a level, index limit
  EXPECT_EQ(m.perm(ddpkg::kConstIndex), int(ddpkg::kConstIndex));
  EXPECT_EQ(m.perm(99), -1);
  EXPECT_EQ(m.invPerm(-1), -1);
  Node* nv = m.bddNewVarAtLevel(0);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(m.perm(4), 0);
  EXPECT_EQ(m.perm(0), 1);
  EXPECT_EQ(m.bddIthVar(0x7FFFFFFEu), nullptr);
  EXPECT_EQ(m.errorCode(), ddpkg::Error::InvalidArg);
  // explicit node making: normalised, redundant nodes skipped, order checked
  EXPECT_EQ(m.makeNode(0, y, m.zero()), xy.get());
  EXPECT_EQ(m.makeNode(0, complement(y), m.one()), complement(xy.get()));
  EXPECT_EQ(m.makeNode(0, y, y), y.get());
  EXPECT_EQ(m.makeNode(1, x, m.zero()), nullptr);  // x is above y
  // minterms over a positive cube
  EXPECT_EQ(m.countMintermOver(x, xy), 2.0);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
}

TEST(DdBddOps, NoLiveNodeAfterEverythingIsFreed) {
  Env e(10, 77);
  Manager& m = e.m;
  {
    std::vector<H> keep;
    for (int i = 0; i < 30; ++i) keep.push_back(e.rand());
    for (int i = 0; i + 1 < 30; ++i) keep.push_back(H(m, m.bddAnd(keep[std::size_t(i)], keep[std::size_t(i) + 1])));
    EXPECT_GT(m.checkZeroRef(), 0u);
  }
  EXPECT_EQ(m.checkZeroRef(), 0u);
  m.garbageCollect();
  EXPECT_EQ(m.keys(), 10u);  // only the projection functions remain
  EXPECT_EQ(m.deadNodes(), 0u);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
}

// Collections after nodes were made in the places earlier collections freed:
// parents then lie below as well as above their children in node memory,
// and a collection must free every dead node either way and keep every live
// one findable (the kept functions are made again and must come back as the
// same nodes).
TEST(DdBddOps, CollectionsFreeExactlyTheDeadNodesWhereverTheyLie) {
  Env e(12, 5);
  Manager& m = e.m;
  std::vector<TT> tables;
  std::vector<H> kept;
  for (int round = 0; round < 6; ++round) {
    {
      std::vector<H> garbage;
      for (int i = 0; i < 40; ++i) garbage.push_back(e.rand());
      for (int i = 0; i + 1 < 40; ++i)
        garbage.push_back(H(m, m.bddXor(garbage[std::size_t(i)], garbage[std::size_t(i) + 1])));
      kept.push_back(e.rand());
      if (kept.size() > 1)
        kept.back() = H(m, m.bddIte(kept[kept.size() - 2], kept.back(), complement(kept[kept.size() - 2])));
      tables.push_back(toTT(m, kept.back(), e.nv));
    }
    m.garbageCollect();
    std::vector<Node*> roots(kept.begin(), kept.end());
    for (unsigned i = 0; i < e.nv; ++i) roots.push_back(m.bddIthVar(i));
    EXPECT_EQ(m.keys() + 1, std::size_t(m.sharingSize(roots.data(), int(roots.size())))) << "round " << round;
    EXPECT_EQ(m.deadNodes(), 0u);
    std::string why;
    ASSERT_TRUE(m.debugCheck(&why)) << why;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(toTT(m, kept[k], e.nv), tables[k]) << "round " << round << ", function " << k;
      EXPECT_EQ(fromTT(m, tables[k], e.nv).get(), kept[k].get()) << "round " << round << ", function " << k;
    }
  }
}

// Unique tables that start with the fewest slots and grow many times, with
// nodes freed from their chains in between (a reordering), collected, and
// made again: every stored node stays the one node of its key (its function
// made again from its truth table comes back as the same node), and the
// structural check finds every node in its slot's filter.  A node missing
// from a filter would be made a second time, and the check would report
// the duplicate.
TEST(DdBddOps, GrowingTablesKeepEveryNodeFindable) {
  ddpkg::Config cfg;
  cfg.uniqueSlots = 8;
  Manager m(cfg);
  const unsigned nv = 14;
  for (unsigned i = 0; i < nv; ++i) m.bddIthVar(i);
  std::mt19937 rng(41);
  std::vector<H> kept;
  std::vector<TT> tables;
  std::string why;
  auto remakeAll = [&](const char* when) {
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(toTT(m, kept[k], nv), tables[k]) << when << ", function " << k;
      EXPECT_EQ(fromTT(m, tables[k], nv).get(), kept[k].get()) << when << ", function " << k;
    }
    EXPECT_TRUE(m.debugCheck(&why)) << when << ": " << why;
  };
  for (int i = 0; i < 60; ++i) {
    tables.push_back(randomTT(rng, nv));
    kept.push_back(fromTT(m, tables.back(), nv));
  }
  // thousands of nodes per level, from eight slots
  EXPECT_GT(m.keys(), 60000u);
  remakeAll("after growth");
  for (std::size_t k = 0; k < kept.size(); k += 2) {
    kept[k] = H(m, m.one());
    tables[k] = TT(tables[k].size(), 1);
  }
  m.garbageCollect();
  remakeAll("after a collection");
  ASSERT_TRUE(m.reduceHeap(ddpkg::Reorder::Sift, 0));
  remakeAll("after sifting");
  for (int i = 0; i < 20; ++i) {
    tables.push_back(randomTT(rng, nv));
    kept.push_back(fromTT(m, tables.back(), nv));
  }
  remakeAll("after new nodes in the sifted tables");
}

namespace {

// The computed table's size as the statistics printout reports it.
std::size_t cacheEntries(Manager& m) {
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  m.printInfo(f);
  std::fclose(f);
  std::string text(buf, len);
  std::free(buf);
  const std::string key = "Computed table entries: ";
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::stoul(text.substr(at + key.size()));
}

// The product bits of an n x n shift-and-add multiplier (a_i variable 2i,
// b_j variable 2j+1): a workload whose computed table hits about half of
// its lookups.
std::vector<H> product(Manager& m, int n) {
  std::vector<H> acc(std::size_t(2 * n), H(m, m.zero()));
  for (int j = 0; j < n; ++j) {
    H c(m, m.zero());
    for (int i = 0; i < n; ++i) {
      H pp(m, m.bddAnd(m.bddIthVar(unsigned(2 * i)), m.bddIthVar(unsigned(2 * j + 1))));
      H& s = acc[std::size_t(i + j)];
      H x(m, m.bddXor(s, pp));
      H nc(m, m.bddOr(H(m, m.bddAnd(s, pp)), H(m, m.bddAnd(c, x))));
      s = H(m, m.bddXor(x, c));
      c = nc;
    }
    for (int k = n + j; k < 2 * n; ++k) {
      H& s = acc[std::size_t(k)];
      H nc(m, m.bddAnd(s, c));
      s = H(m, m.bddXor(s, c));
      c = nc;
    }
  }
  return acc;
}

}  // namespace

// A computed table that hits under one lookup in ten (n-queens hits a few
// lookups in a hundred) is halved, down to a quarter of its first size and
// no further; one that hits often keeps its size or grows.  The results stay right through the resizings: 10-queens
// has its 724 solutions, and every picked solution is a placement; the
// product bits agree with integer multiplication on every input.
TEST(DdBddOps, ComputedTableFollowsItsHitRate) {
  constexpr std::size_t kFirst = 16384;
  {
    ddpkg::Config cfg;
    cfg.cacheSlots = kFirst;
    Manager m(cfg);
    const int n = 10;
    H q = queensBoard(m, n);
    EXPECT_EQ(m.countMinterm(q, n * n), 724.0);
    // made again, its lookups find little in a table of a few thousand
    // entries, which a floor of 1,024 would shrink further
    EXPECT_EQ(queensBoard(m, n).get(), q.get());
    EXPECT_LT(m.stats().cacheHits * 10, m.stats().cacheLookups) << "not a low hit rate";
    EXPECT_EQ(cacheEntries(m), kFirst / 4);
    std::vector<Node*> vars;
    for (int v = 0; v < n * n; ++v) vars.push_back(m.bddIthVar(unsigned(v)));
    for (int pick = 0; pick < 10; ++pick) {
      H cube(m, m.bddPickOneMintermRandom(q, vars.data(), n * n));
      ASSERT_NE(cube.get(), nullptr);
      std::vector<int> col;
      std::vector<int> values(std::size_t(n * n), 0);
      for (int v = 0; v < n * n; ++v) {
        values[std::size_t(v)] = m.bddLeq(cube, vars[std::size_t(v)]) ? 1 : 0;
        if (values[std::size_t(v)]) col.push_back(v % n);
      }
      ASSERT_EQ(col.size(), std::size_t(n)) << "one queen per row";
      for (int i = 0; i < n; ++i)
        for (int k = i + 1; k < n; ++k) {
          EXPECT_NE(col[std::size_t(i)], col[std::size_t(k)]);
          EXPECT_NE(std::abs(col[std::size_t(i)] - col[std::size_t(k)]), k - i);
        }
      EXPECT_TRUE(m.evaluate(q, values.data()));
    }
  }
  {
    ddpkg::Config cfg;
    cfg.cacheSlots = kFirst;
    Manager m(cfg);
    const int n = 7;
    std::vector<H> bits = product(m, n);
    EXPECT_GT(m.stats().cacheHits * 10, m.stats().cacheLookups);
    EXPECT_GE(cacheEntries(m), kFirst);
    std::vector<int> values(std::size_t(2 * n));
    for (unsigned a = 0; a < (1u << n); ++a)
      for (unsigned b = 0; b < (1u << n); ++b) {
        for (int i = 0; i < n; ++i) {
          values[std::size_t(2 * i)] = int((a >> i) & 1u);
          values[std::size_t(2 * i + 1)] = int((b >> i) & 1u);
        }
        for (int k = 0; k < 2 * n; ++k)
          ASSERT_EQ(m.evaluate(bits[std::size_t(k)], values.data()), bool(((a * b) >> k) & 1u))
              << a << " * " << b << ", bit " << k;
      }
  }
}

// A large encoding makes tens of thousands of variables of which most carry
// one node or two: each level starts with a small table that grows on the
// busy levels only.  A fixed table of 256 slots per level took 2 KB per
// variable.  The variables are all usable afterwards: the conjunction of
// all of them is one chain that every negated variable makes false, and
// collecting it away leaves exactly the variables' own nodes.
TEST(DdBddOps, ManyVariablesTakeLittleMemoryEach) {
  Manager m;
  const std::size_t before = m.memoryInUse();
  const unsigned nv = 40000;
  for (unsigned i = 0; i < nv; ++i) ASSERT_NE(m.bddIthVar(i), nullptr);
  EXPECT_LT((m.memoryInUse() - before) / nv, 256u) << "bytes per variable";
  std::string why;
  {
    H all(m, m.one());
    for (unsigned i = nv; i-- > 0;) all = H(m, m.bddAnd(all, m.bddIthVar(i)));
    EXPECT_EQ(m.dagSize(all), int(nv) + 1);
    for (unsigned j = 0; j < nv; j += 997) {
      H off(m, m.bddAnd(all, ddpkg::complement(m.bddIthVar(j))));
      EXPECT_EQ(off.get(), m.zero()) << "variable " << j;
    }
    EXPECT_TRUE(m.debugCheck(&why)) << why;
  }
  m.garbageCollect();
  EXPECT_EQ(m.keys(), std::size_t(nv));
  EXPECT_TRUE(m.debugCheck(&why)) << why;
}

// Collections while the tables grow by nodes that are all kept free next to
// nothing: after such a collection the next one waits for the tables to
// double, not to grow by a quarter (1.2 million nodes: two collections, not
// four). Once most nodes are garbage, reaching the limit still collects
// them.
TEST(DdBddOps, FruitlessCollectionsWaitForTheTablesToDouble) {
  constexpr unsigned kVars = 26;
  Env e(kVars, 41);
  Manager& m = e.m;
  std::vector<Node*> vars;
  for (unsigned i = 0; i < kVars; ++i) vars.push_back(m.bddIthVar(i));
  std::vector<int> phase(kVars);
  auto minterm = [&] {
    for (int& p : phase) p = int(e.rng() & 1u);
    return H(m, m.bddCubeFromValues(vars.data(), phase.data(), int(kVars)));
  };
  std::vector<H> kept;
  while (m.keys() < 1200000) kept.push_back(minterm());
  EXPECT_LE(m.stats().gcRuns, 2u) << m.keys() << " nodes";
  const std::uint64_t runs = m.stats().gcRuns;
  const std::size_t made = m.keys();
  kept.clear();
  for (std::size_t i = 0; i < made && m.stats().gcRuns == runs; ++i) minterm();
  EXPECT_GT(m.stats().gcRuns, runs);
  EXPECT_LT(m.keys(), made / 2);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
}
