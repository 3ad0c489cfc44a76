// ADDs over opaque leaves (small numbers here), user leaf operators, Boolean
// ADD connectives with the type-error and failure rules, and the package's
// consistency after errors thrown from inside a recursion.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dd_test_util.h"

using namespace ddtest;
using ddpkg::LeafValue;

namespace {

// Checks the ADD operations against plain value tables. Env turns a table into a diagram and back;
// the table tests apply an operation to the diagram and the same arithmetic to the table, then
// compare. TRUE, FALSE and failure are leaf numbers well above the small random values, so hooks
// and operators can tell them apart. Type errors leave the package as C++ exceptions thrown by a
// hook, after which the manager's structure is checked and the manager is used again.
constexpr LeafValue kFalse = 1000, kTrue = 1001, kFailure = 999;

struct TypeError : std::runtime_error {
  LeafValue v;
  explicit TypeError(LeafValue x) : std::runtime_error("type error"), v(x) {}
};

int typeErrors = 0;

ddpkg::Config config() {
  ddpkg::Config c;
  // The Boolean leaves 1001 and 1000 are set apart from the number leaves 1 and 0, so a number 1
  // is not taken for TRUE.
  c.trueValue = kTrue;
  c.falseValue = kFalse;
  c.oneValue = 1;
  c.zeroValue = 0;
  c.hooks.typeError = [](FILE*, LeafValue v, void*) {
    ++typeErrors;
    // Throwing here leaves the package's recursion from the middle, and the exception carries the
    // offending leaf for the test to read.
    throw TypeError(v);
  };
  c.hooks.isFailure = [](LeafValue v, void*) { return v == kFailure; };
  c.hooks.toString = [](LeafValue v, void*) {
    return v == kTrue ? std::string("TRUE") : v == kFalse ? std::string("FALSE") : std::to_string(v);
  };
  return c;
}

LeafValue plus(LeafValue a, LeafValue b, void*) {
  // Failure must win before the addition: 999 + 1 would otherwise give 1000, the FALSE leaf.
  if (a == kFailure || b == kFailure) return kFailure;
  return a + b;
}
LeafValue times(LeafValue a, LeafValue b, void*) {
  if (a == kFailure || b == kFailure) return kFailure;
  return a * b;
}
LeafValue greaterThan(LeafValue a, LeafValue b, void*) { return a > b ? kTrue : kFalse; }
LeafValue twice(LeafValue a, LeafValue, void*) { return 2 * a; }

using VT = std::vector<LeafValue>;  // value table

struct Env {
  Manager m{config()};
  unsigned nv;
  std::mt19937 rng;
  Env(unsigned n, unsigned seed) : nv(n), rng(seed) {
    for (unsigned i = 0; i < std::max(n, 1u); ++i) m.bddIthVar(i);
  }
  // Splits the range on variable var, whose bit is set in the upper half, so len must be 2 to the
  // power var + 1. For nv = 2 the first call takes t[2..3] for variable 1 true and t[0..1] for
  // false; at var = -1 one entry is left and becomes a leaf.
  H build(const VT& t, std::size_t lo, std::size_t len, int var) {
    if (var < 0) return H(m, m.addConst(t[lo]));
    H hi = build(t, lo + len / 2, len / 2, var - 1);
    H l0 = build(t, lo, len / 2, var - 1);
    H c(m, m.bddToAdd(m.bddIthVar(unsigned(var))));
    return H(m, m.addIte(c, hi, l0));
  }
  H fromVT(const VT& t) { return build(t, 0, t.size(), int(nv) - 1); }
  // Reads the diagram back in the order build uses: bit i of the index is variable i. Variables
  // beyond nv are evaluated as 0, so f should not depend on them.
  VT toVT(Node* f) {
    VT t(std::size_t(1) << nv);
    std::vector<int> vals(m.numVars(), 0);
    for (unsigned a = 0; a < t.size(); ++a) {
      for (unsigned i = 0; i < nv; ++i) vals[i] = int((a >> i) & 1u);
      t[a] = m.addEvaluate(f, vals.data());
    }
    return t;
  }
  VT randomNumbers(unsigned range) {
    VT t(std::size_t(1) << nv);
    for (auto& v : t) v = rng() % range;
    return t;
  }
  VT randomBool() {
    VT t(std::size_t(1) << nv);
    for (auto& v : t) v = (rng() & 1u) ? kTrue : kFalse;
    return t;
  }
};

const unsigned kSizes[] = {0, 1, 3, 6, 9, 12};

}  // namespace

TEST(DdAdd, ApplyAndAbstractionAgreeWithTables) {
  for (unsigned nv : kSizes) {
    Env e(nv, 3 + nv);
    Manager& m = e.m;
    for (int it = 0; it < 6; ++it) {
      VT a = e.randomNumbers(5), b = e.randomNumbers(4);
      H f = e.fromVT(a), g = e.fromVT(b);
      VT rp(a.size()), rt(a.size()), rg(a.size()), r2(a.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        rp[i] = a[i] + b[i];
        rt[i] = a[i] * b[i];
        rg[i] = a[i] > b[i] ? kTrue : kFalse;
        r2[i] = 2 * a[i];
      }
      EXPECT_EQ(e.toVT(H(m, m.addApply(plus, f, g))), rp);
      EXPECT_EQ(e.toVT(H(m, m.addApply(times, f, g))), rt);
      EXPECT_EQ(e.toVT(H(m, m.addApply(greaterThan, f, g))), rg);
      EXPECT_EQ(e.toVT(H(m, m.addMonadicApply(twice, f))), r2);
      // sum over the variables of a random cube
      unsigned mask = nv ? unsigned(e.rng()) & ((1u << nv) - 1) : 0;
      H cube(m, m.one());
      for (unsigned i = 0; i < nv; ++i)
        if (mask & (1u << i)) cube = H(m, m.bddAnd(cube, m.bddIthVar(i)));
      H acube(m, m.bddToAdd(cube));
      VT rs(a.size(), 0);
      // The inner loop steps through every subset of mask, largest first: mask 5 gives s = 5, 4,
      // 1, 0. The test for 0 comes after the addition because the empty subset counts too, and one
      // more step would wrap round to mask.
      for (unsigned x = 0; x < a.size(); ++x)
        for (unsigned s = mask;; s = (s - 1) & mask) {
          rs[x] += a[(x & ~mask) | s];
          if (s == 0) break;
        }
      EXPECT_EQ(e.toVT(H(m, m.addExistAbstract(plus, f, acube))), rs);
      // the same operator applied to the same operands is a different entry
      VT rc(a.size());
      // As an ADD the cube has the leaves 1001 and 1000, so the sum is a[x] + 1001 where all
      // variables of the mask are 1 and a[x] + 1000 elsewhere.
      for (unsigned x = 0; x < a.size(); ++x) rc[x] = a[x] + ((x & mask) == mask ? kTrue : kFalse);
      EXPECT_EQ(e.toVT(H(m, m.addApply(plus, f, acube))), rc);
      EXPECT_EQ(e.toVT(H(m, m.addExistAbstract(plus, f, acube))), rs);
      // permutation
      if (nv > 1) {
        std::vector<int> p(nv);
        for (unsigned i = 0; i < nv; ++i) p[i] = int((i + 1) % nv);
        VT rq(a.size());
        for (unsigned x = 0; x < a.size(); ++x) {
          unsigned y = 0;
          // Bit i of y is bit p[i] of x. For nv = 3 and x = 2 (only bit 1 set), p[0] = 1 gives y =
          // 1.
          for (unsigned i = 0; i < nv; ++i) y |= ((x >> unsigned(p[i])) & 1u) << i;
          rq[x] = a[y];
        }
        EXPECT_EQ(e.toVT(H(m, m.addPermute(f, p.data()))), rq);
      }
      // restriction by a care set: same values on the care set, never larger
      TT care = randomTT(e.rng, nv);
      H c = fromTT(m, care, nv);
      if (c.get() != m.zero()) {
        H r(m, m.addRestrict(f, c));
        VT rr = e.toVT(r);
        for (unsigned x = 0; x < a.size(); ++x)
          if (care[x]) {
            ASSERT_EQ(rr[x], a[x]);
          }
        EXPECT_LE(m.dagSize(r), m.dagSize(f));
      }
      // leaves: each distinct leaf once
      std::set<LeafValue> distinct(a.begin(), a.end()), walked;
      int calls = 0;
      m.addWalkLeaves(f, [&](LeafValue v) {
        ++calls;
        walked.insert(v);
      });
      EXPECT_EQ(walked, distinct);
      // The set hides repeats, so the count of calls is what shows that no leaf is visited twice.
      EXPECT_EQ(std::size_t(calls), distinct.size());
    }
    std::string why;
    EXPECT_TRUE(m.debugCheck(&why)) << why;
  }
}

TEST(DdAdd, BooleanConnectivesMatchTheBddOnes) {
  for (unsigned nv : kSizes) {
    Env e(nv, 13 + nv);
    Manager& m = e.m;
    for (int it = 0; it < 6; ++it) {
      TT ta = randomTT(e.rng, nv), tb = randomTT(e.rng, nv), tc = randomTT(e.rng, nv);
      H f = fromTT(m, ta, nv), g = fromTT(m, tb, nv), c = fromTT(m, tc, nv);
      H af(m, m.bddToAdd(f)), ag(m, m.bddToAdd(g)), ac(m, m.bddToAdd(c));
      auto asAdd = [&](Node* bdd) { return H(m, m.bddToAdd(bdd)); };
      // Comparing nodes instead of tables is enough, because equal functions share one node.
      EXPECT_EQ(H(m, m.addAnd(af, ag)).get(), asAdd(H(m, m.bddAnd(f, g))).get());
      EXPECT_EQ(H(m, m.addOr(af, ag)).get(), asAdd(H(m, m.bddOr(f, g))).get());
      EXPECT_EQ(H(m, m.addXor(af, ag)).get(), asAdd(H(m, m.bddXor(f, g))).get());
      EXPECT_EQ(H(m, m.addNot(af)).get(), asAdd(ddpkg::complement(f)).get());
      EXPECT_EQ(H(m, m.addIte(ac, af, ag)).get(), asAdd(H(m, m.bddIte(c, f, g))).get());
      EXPECT_EQ(m.addToBdd(af), f.get());
      // 0-1 ADD: the NUMBER leaves
      VT t01 = e.toVT(H(m, m.bddTo01Add(f)));
      for (std::size_t x = 0; x < t01.size(); ++x) EXPECT_EQ(t01[x], ta[x] ? 1u : 0u);
      // if-then: the value where the condition holds, the undefined leaf elsewhere
      VT vals = e.randomNumbers(7);
      H v = e.fromVT(vals);
      VT it_ = e.toVT(H(m, m.addIfThen(ac, v)));
      for (std::size_t x = 0; x < it_.size(); ++x) EXPECT_EQ(it_[x], tc[x] ? vals[x] : m.undefinedValue());
    }
  }
}

TEST(DdAdd, FailureLeavesPropagateAndOtherLeavesAreTypeErrors) {
  Env e(4, 1);
  Manager& m = e.m;
  H x(m, m.bddToAdd(m.bddIthVar(0)));
  H fail(m, m.addConst(kFailure));
  H three(m, m.addConst(3));
  EXPECT_EQ(m.addAnd(fail, x), fail.get());
  EXPECT_EQ(m.addOr(x, fail), fail.get());
  EXPECT_EQ(m.addIte(fail, x, three), fail.get());
  // The failure leaf is returned whole, even though x is false on half the inputs, where an
  // if-then would otherwise give the undefined leaf.
  EXPECT_EQ(m.addIfThen(x, fail), fail.get());
  typeErrors = 0;
  EXPECT_THROW(m.addAnd(three, x), TypeError);
  EXPECT_THROW(m.addOr(x, three), TypeError);
  // the wrong leaf deep inside the operands: thrown from the recursion
  VT t(16, kTrue);
  // Index 13 is binary 1101, so the number 7 is met only with variables 0, 2 and 3 true and 1
  // false.
  t[13] = 7;
  H deep = e.fromVT(t);
  // (a TRUE leaf would simply give the number back: TRUE is neutral)
  H other(m, m.bddToAdd(m.bddIthVar(5)));
  try {
    m.addAnd(other, deep);
    ADD_FAILURE() << "no type error";
  } catch (const TypeError& te) {
    EXPECT_EQ(te.v, 7u);
  }
  EXPECT_THROW(m.addXor(deep, other), TypeError);
  EXPECT_THROW(m.addIte(deep, three, x), TypeError);
  EXPECT_GE(typeErrors, 4);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
  // the manager is still fully usable
  EXPECT_EQ(H(m, m.addAnd(x, x)).get(), x.get());
  // an ADD with a number leaf does not convert to a BDD
  std::FILE* sink = std::tmpfile();
  m.setErrFile(sink);
  EXPECT_EQ(m.addToBdd(deep), nullptr);
  std::rewind(sink);
  char buf[100] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, sink), nullptr);
  // fgets keeps a newline, so this also requires the message to end without one.
  EXPECT_STREQ(buf, "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
  std::fclose(sink);
  m.setErrFile(stderr);
}

TEST(DdAdd, SmallCases) {
  Env e(3, 2);
  Manager& m = e.m;
  // leaves 2 and 3 over one variable, summed over it: 5
  H two(m, m.addConst(2)), three(m, m.addConst(3));
  H x(m, m.bddToAdd(m.bddIthVar(0)));
  H f(m, m.addIte(x, two, three));
  H r(m, m.addExistAbstract(plus, f, x));
  EXPECT_EQ(ddpkg::Manager::leafValue(r), 5u);
  // leaves TRUE, FALSE and TRUE again: two distinct leaves
  H y(m, m.bddToAdd(m.bddIthVar(1)));
  H tft(m, m.addIte(x, m.addTrue(), y));
  int calls = 0;
  m.addWalkLeaves(tft, [&](LeafValue) { ++calls; });
  EXPECT_EQ(calls, 2);
  // ADD cube difference
  H xy(m, m.addAnd(x, y));
  // Dropping y from x AND y leaves x; dropping both from x leaves the empty cube, TRUE; FALSE is
  // no cube, so the answer is null.
  EXPECT_EQ(m.addCubeDiff(xy, y), x.get());
  EXPECT_EQ(m.addCubeDiff(x, xy), m.addTrue());
  EXPECT_EQ(m.addCubeDiff(m.addFalse(), x), nullptr);
  // ADD variables carry the 1 and 0 leaves
  Node* v = m.addIthVar(5);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(m.thenChild(v), m.addOne());
  EXPECT_EQ(m.elseChild(v), m.addZero());
  Node* w = m.addNewVarAtLevel(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m.perm(w->index), 0);
}

TEST(DdRobustness, MemoryLimitGivesNullAndLeavesTheManagerConsistent) {
  Manager m;
  std::mt19937 rng(9);
  const unsigned nv = 40;
  for (unsigned i = 0; i < nv; ++i) m.bddIthVar(i);
  // The limit lies one MiB above what the variables already take, so that the loop runs into it.
  m.setMaxMemory(m.memoryInUse() + (1u << 20));
  H acc(m, m.zero());
  bool failed = false;
  for (int it = 0; it < 2000 && !failed; ++it) {
    // a growing random DNF: eventually needs more than the limit
    H term(m, m.one());
    for (int k = 0; k < 8; ++k) {
      Node* v = m.bddIthVar(unsigned(rng()) % nv);
      Node* t = m.bddAnd(term, (rng() & 1u) ? v : ddpkg::complement(v));
      // Null means the limit was hit; it has to be caught before it is stored and used as an
      // operand.
      if (!t) { failed = true; break; }
      term = H(m, t);
    }
    if (failed) break;
    Node* r = m.bddXor(acc, term);
    if (!r) { failed = true; break; }
    acc = H(m, r);
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(m.errorCode(), ddpkg::Error::MemoryOut);
  std::string why;
  EXPECT_TRUE(m.debugCheck(&why)) << why;
  m.setMaxMemory(std::size_t(1) << 32);
  H more(m, m.bddOr(acc, m.bddIthVar(0)));
  ASSERT_NE(more.get(), nullptr);
  EXPECT_TRUE(m.bddLeq(acc, more));
  acc = H();
  more = H();
  EXPECT_EQ(m.checkZeroRef(), 0u);
}

TEST(DdRobustness, ExceptionFromALeafOperatorLeavesNoLiveNode) {
  Env e(10, 4);
  Manager& m = e.m;
  static int countdown;
  auto explode = [](LeafValue a, LeafValue b, void*) -> LeafValue {
    // The 500 set below makes the 500th call throw; starting from -1 the counter moves away from 0
    // and the operator just adds.
    if (--countdown == 0) throw std::runtime_error("leaf operator failed");
    return a + b;
  };
  {
    H f = e.fromVT(e.randomNumbers(9)), g = e.fromVT(e.randomNumbers(9));
    countdown = 500;
    EXPECT_THROW(m.addApply(explode, f, g), std::runtime_error);
    std::string why;
    EXPECT_TRUE(m.debugCheck(&why)) << why;
    countdown = -1;
    // The same operands are applied again, so a wrong partial result left by the interrupted run
    // would show in the table.
    VT a = e.toVT(f), b = e.toVT(g), r = e.toVT(H(m, m.addApply(explode, f, g)));
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(r[i], a[i] + b[i]);
  }
  EXPECT_EQ(m.checkZeroRef(), 0u);
  m.garbageCollect();
  // With the handles gone at the end of the block, the collection leaves one node for each of the
  // ten variables.
  EXPECT_EQ(m.keys(), 10u);
}
