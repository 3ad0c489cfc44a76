// Runs one workload with one BDD package and prints its time and peak
// memory:   ddpkg_bench ddpkg|buddy queens|adder|mult|reach N
// Both packages see the same sequence of operations through small adapters.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddpkg/ddpkg.h"
#include "tests/ddpkg/buddy_c.h"

namespace {

// Compares two BDD packages by running one workload template over either adapter, Ours or Buddy,
// which offer the same operations under the same names. Each workload creates its own adapter, so
// package start-up and shutdown are part of the measured time. Intermediate BDDs are held in R,
// which pairs every reference with a release. The number a workload returns depends only on the
// functions it built, so it should be equal for both packages. main picks the adapter, times the
// run and prints one line.
ddpkg::Config oursConfig() {
  ddpkg::Config c;
  // DDPKG_BENCH_CACHE: initial computed-table entries (default: the
  // framework's 262144); the table grows while its hit rate is high
  if (const char* e = std::getenv("DDPKG_BENCH_CACHE")) c.cacheSlots = unsigned(std::atol(e));
  return c;
}

struct Ours {
  using E = ddpkg::Node*;
  ddpkg::Manager m{oursConfig()};
  explicit Ours(int nvars) {
    // DDPKG_BENCH_LOOSE: node count up to which collections are rare
    if (const char* e = std::getenv("DDPKG_BENCH_LOOSE")) m.params().looseUpTo = unsigned(std::atol(e));
    for (int i = 0; i < nvars; ++i) m.bddIthVar(unsigned(i));
  }
  // The body runs before the member m is destroyed, so the statistics can still be read.
  ~Ours() {
    if (std::getenv("DDPKG_BENCH_INFO")) m.printInfo(stderr);
  }
  E t() { return m.one(); }
  E f() { return m.zero(); }
  E var(int i) { return m.bddIthVar(unsigned(i)); }
  E nvar(int i) { return ddpkg::complement(m.bddIthVar(unsigned(i))); }
  E and_(E a, E b) { return m.bddAnd(a, b); }
  E or_(E a, E b) { return m.bddOr(a, b); }
  E xor_(E a, E b) { return m.bddXor(a, b); }
  E not_(E a) { return ddpkg::complement(a); }
  E ite(E a, E b, E c) { return m.bddIte(a, b, c); }
  void ref(E a) { m.ref(a); }
  void deref(E a) { m.deref(a); }
  double count(E a, int nv) { return m.countMinterm(a, nv); }
  E cube(const std::vector<int>& vs) {
    std::vector<std::uint32_t> idx(vs.begin(), vs.end());
    return m.bddCubeFromIndices(idx.data(), int(idx.size()));
  }
  E relprod(E a, E b, E cube) { return m.bddAndExists(a, b, cube); }
  std::vector<int> perm;
  void setRename(const std::vector<std::pair<int, int>>& pairs) {
    // Starts from the identity and then overwrites the sources. For the pairs (1,0) and (3,2) the
    // map is 0,0,2,2: two variables share a target, so an argument of rename must no longer depend
    // on the target variables.
    perm.resize(m.numVars());
    for (unsigned i = 0; i < perm.size(); ++i) perm[i] = int(i);
    for (auto [a, b] : pairs) perm[unsigned(a)] = b;
  }
  E rename(E a) { return m.bddPermute(a, perm.data()); }
  bool same(E a, E b) { return a == b; }
};

// Replaces BuDDy's default handler, which prints a message at garbage collections.
void quiet(int, void*) {}

// BuDDy keeps its tables in library globals, so only one Buddy may exist at a time.
struct Buddy {
  using E = int;
  s_bddPair* pair = nullptr;
  // Static because the workloads construct the adapter from a variable count alone; main must set
  // it before run.
  static inline bool small = false;
  explicit Buddy(int nvars) {
    // default: a large table made at once; small: a small table that grows
    if (small) {
      bdd_init(10000, 1000);
      // Lets the operation cache grow along with the node table, one entry per four nodes.
      bdd_setcacheratio(4);
    } else {
      bdd_init(1000000, 100000);
    }
    bdd_gbc_hook(quiet);
    bdd_setvarnum(nvars);
  }
  ~Buddy() {
    if (pair) bdd_freepair(pair);
    bdd_done();
  }
  E t() { return 1; }
  E f() { return 0; }
  E var(int i) { return bdd_ithvar(i); }
  E nvar(int i) { return bdd_nithvar(i); }
  E and_(E a, E b) { return bdd_and(a, b); }
  E or_(E a, E b) { return bdd_or(a, b); }
  E xor_(E a, E b) { return bdd_xor(a, b); }
  E not_(E a) { return bdd_not(a); }
  E ite(E a, E b, E c) { return bdd_ite(a, b, c); }
  void ref(E a) { bdd_addref(a); }
  void deref(E a) { bdd_delref(a); }
  // bdd_satcount counts over all declared variables, so the second argument is not needed: every
  // workload passes the same number it gave the constructor.
  double count(E a, int) { return bdd_satcount(a); }
  E cube(const std::vector<int>& vs) {
    std::vector<int> v(vs);
    return bdd_makeset(v.data(), int(v.size()));
  }
  // Operator 0 is BuDDy's conjunction, so this conjoins and quantifies in one pass, like
  // bddAndExists.
  E relprod(E a, E b, E cube) { return bdd_appex(a, b, 0, cube); }
  void setRename(const std::vector<std::pair<int, int>>& pairs) {
    pair = bdd_newpair();
    for (auto [a, b] : pairs) bdd_setpair(pair, a, b);
  }
  E rename(E a) { return bdd_replace(a, pair); }
  bool same(E a, E b) { return a == b; }
};

// A referenced value of either package.
template <class A>
class R {
 public:
  R(A& a, typename A::E e) : a_(&a), e_(e) { a_->ref(e_); }
  R(const R& o) : a_(o.a_), e_(o.e_) { a_->ref(e_); }
  R& operator=(const R& o) {
    // Referencing the new value first keeps a self-assignment from dropping the count to zero. The
    // adapter pointer is not copied, so both sides must belong to the same adapter.
    a_->ref(o.e_);
    a_->deref(e_);
    e_ = o.e_;
    return *this;
  }
  // Needs a live adapter. The workloads declare theirs before any R, and locals are destroyed in
  // reverse order.
  ~R() { a_->deref(e_); }
  typename A::E operator*() const { return e_; }

 private:
  A* a_;
  typename A::E e_;
};

// n-queens, rows added from the last one up.
template <class A>
double queens(int n) {
  A a(n * n);
  auto X = [&](int i, int j) { return i * n + j; };
  R<A> q(a, a.t());
  for (int i = n - 1; i >= 0; --i) {
    R<A> row(a, a.f());
    for (int j = 0; j < n; ++j) {
      R<A> c(a, a.var(X(i, j)));
      for (int k = 0; k < n; ++k)
        if (k != j) c = R<A>(a, a.and_(*c, a.nvar(X(i, k))));
      // Only later rows are checked, so each attacking pair is excluded once. With n=4, a queen at
      // row 1, column 2 bans columns 1, 2 and 3 of row 2 and columns 0 and 2 of row 3.
      for (int k = i + 1; k < n; ++k) {
        int d = k - i;
        c = R<A>(a, a.and_(*c, a.nvar(X(k, j))));
        if (j + d < n) c = R<A>(a, a.and_(*c, a.nvar(X(k, j + d))));
        if (j - d >= 0) c = R<A>(a, a.and_(*c, a.nvar(X(k, j - d))));
      }
      row = R<A>(a, a.or_(*row, *c));
    }
    q = R<A>(a, a.and_(*q, *row));
  }
  // A solution fixes all n*n variables, so the count is the number of placements: 2 for n=4.
  return a.count(*q, n * n);
}

// Sum bits of two ripple-carry adders with the operands in the worst order
// (all a bits above all b bits); the two carry formulas must agree.
template <class A>
double adder(int n) {
  A a(2 * n);
  auto sum = [&](bool majority) {
    std::vector<R<A>> s;
    R<A> c(a, a.f());
    for (int i = 0; i < n; ++i) {
      R<A> x(a, a.var(i)), y(a, a.var(n + i));
      s.push_back(R<A>(a, a.xor_(*R<A>(a, a.xor_(*x, *y)), *c)));
      R<A> xy(a, a.and_(*x, *y));
      // Either way the carry is true when at least two of x, y and c are.
      if (majority) c = R<A>(a, a.or_(*xy, *R<A>(a, a.and_(*c, *R<A>(a, a.or_(*x, *y))))));
      else c = R<A>(a, a.or_(*xy, *R<A>(a, a.or_(*R<A>(a, a.and_(*x, *c)), *R<A>(a, a.and_(*y, *c))))));
    }
    s.push_back(c);
    return s;
  };
  std::vector<R<A>> s1 = sum(true), s2 = sum(false);
  double total = 0;
  for (std::size_t i = 0; i < s1.size(); ++i) {
    // BDDs are canonical within one manager, so equal functions have equal handles and this
    // comparison proves the formulas equivalent. For n=1 the total is 3: two assignments for x xor
    // y, one for the carry.
    if (!a.same(*s1[i], *s2[i])) std::abort();
    total += a.count(*s1[i], 2 * n);
  }
  return total;
}

// All product bits of an n x n shift-and-add multiplier (interleaved order).
template <class A>
double mult(int n) {
  A a(2 * n);
  std::vector<R<A>> acc;
  for (int k = 0; k < 2 * n; ++k) acc.push_back(R<A>(a, a.f()));
  for (int j = 0; j < n; ++j) {
    R<A> c(a, a.f());
    for (int i = 0; i < n; ++i) {
      R<A> pp(a, a.and_(a.var(2 * i), a.var(2 * j + 1)));
      R<A>& s = acc[std::size_t(i + j)];
      R<A> x(a, a.xor_(*s, *pp));
      // The carry needs the old column value, so it is computed before s is overwritten through
      // the reference into acc.
      R<A> nc(a, a.or_(*R<A>(a, a.and_(*s, *pp)), *R<A>(a, a.and_(*c, *x))));
      s = R<A>(a, a.xor_(*x, *c));
      c = nc;
    }
    // The carry left by row j ripples on from column n+j; for n=2 and j=0 that means columns 2 and
    // 3.
    for (int k = n + j; k < 2 * n; ++k) {
      R<A>& s = acc[std::size_t(k)];
      R<A> nc(a, a.and_(*s, *c));
      s = R<A>(a, a.xor_(*s, *c));
      c = nc;
    }
  }
  double total = 0;
  for (auto& b : acc) total += a.count(*b, 2 * n);
  return total;
}

// Breadth-first reachability of m interleaved 3-bit counters: each step one
// counter increments.  Current bit v is variable 2v, next bit 2v+1.
template <class A>
double reach(int m) {
  const int bits = 3, nb = m * bits;
  A a(2 * nb);
  auto cur = [&](int c, int b) { return 2 * (c * bits + b); };
  R<A> trans(a, a.f());
  for (int c = 0; c < m; ++c) {
    R<A> t(a, a.t());
    // A true carry-in adds the one. The carry out of the top bit is dropped, so a counter at 7
    // wraps to 0.
    R<A> carry(a, a.t());
    for (int b = 0; b < bits; ++b) {
      R<A> x(a, a.var(cur(c, b))), nx(a, a.var(cur(c, b) + 1));
      R<A> val(a, a.xor_(*x, *carry));
      t = R<A>(a, a.and_(*t, *R<A>(a, a.not_(a.xor_(*nx, *val)))));
      carry = R<A>(a, a.and_(*carry, *x));
    }
    // Holds the other counters still; without this they could take any value in the step.
    for (int o = 0; o < m; ++o)
      if (o != c)
        for (int b = 0; b < bits; ++b)
          t = R<A>(a, a.and_(*t, *R<A>(a, a.not_(a.xor_(a.var(cur(o, b) + 1), a.var(cur(o, b)))))));
    trans = R<A>(a, a.or_(*trans, *t));
  }
  std::vector<int> cv;
  std::vector<std::pair<int, int>> ren;
  for (int v = 0; v < nb; ++v) {
    cv.push_back(2 * v);
    ren.push_back({2 * v + 1, 2 * v});
  }
  a.setRename(ren);
  R<A> cube(a, a.cube(cv));
  R<A> reached(a, a.t());
  for (int v = 0; v < nb; ++v) reached = R<A>(a, a.and_(*reached, a.nvar(2 * v)));
  R<A> frontier = reached;
  int steps = 0;
  // Only newly found states are expanded, and the loop ends when a step finds none.
  while (!a.same(*frontier, a.f())) {
    R<A> img(a, a.relprod(*frontier, *trans, *cube));
    // The image is over next-state variables, so it must be renamed before it can be compared with
    // reached.
    R<A> now(a, a.rename(*img));
    frontier = R<A>(a, a.and_(*now, a.not_(*reached)));
    reached = R<A>(a, a.or_(*reached, *frontier));
    ++steps;
  }
  // reached leaves the nb next-state variables free, which multiplies the count by 2^nb; the
  // division undoes that. For m=1 there are 8 states and 8 steps, the last finding nothing new, so
  // the result is 16.
  return a.count(*reached, 2 * nb) / std::ldexp(1.0, nb) + steps;
}

template <class A>
double run(const std::string& w, int n) {
  if (w == "queens") return queens<A>(n);
  if (w == "adder") return adder<A>(n);
  if (w == "mult") return mult<A>(n);
  if (w == "reach") return reach<A>(n);
  std::fprintf(stderr, "unknown workload %s\n", w.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ddpkg_bench ddpkg|buddy|buddy-small queens|adder|mult|reach N\n");
    return 2;
  }
  std::string lib = argv[1], w = argv[2];
  if (lib == "buddy-small") {
    Buddy::small = true;
    // The output line then shows plain buddy for the small variant too.
    lib = "buddy";
  }
  int n = std::atoi(argv[3]);
  auto start = std::chrono::steady_clock::now();
  double result = lib == "buddy" ? run<Buddy>(w, n) : run<Ours>(w, n);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Seventeen significant digits identify a double exactly, so the results of both packages can be
  // compared as text.
  std::printf("%s %s %d result %.17g time %.4f peak_kb %ld\n", lib.c_str(), w.c_str(), n, result, secs, ru.ru_maxrss);
  return 0;
}
