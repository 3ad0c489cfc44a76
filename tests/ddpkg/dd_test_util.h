// Helpers for the ddpkg tests: referenced handles, truth tables and random
// functions over a few variables.
#ifndef KORLIX_TESTS_DDPKG_UTIL_H
#define KORLIX_TESTS_DDPKG_UTIL_H

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ddpkg/ddpkg.h"

namespace ddtest {

using ddpkg::Manager;
using ddpkg::Node;

// A referenced handle, released on destruction.
class H {
 public:
  H() = default;
  H(Manager& m, Node* n) : m_(&m), n_(n) {
    if (n_) m_->ref(n_);
  }
  H(const H& o) : m_(o.m_), n_(o.n_) {
    if (n_) m_->ref(n_);
  }
  H(H&& o) noexcept : m_(o.m_), n_(std::exchange(o.n_, nullptr)) {}
  H& operator=(H o) {
    std::swap(m_, o.m_);
    std::swap(n_, o.n_);
    return *this;
  }
  ~H() {
    if (n_) m_->deref(n_);
  }
  Node* get() const { return n_; }
  operator Node*() const { return n_; }

 private:
  Manager* m_ = nullptr;
  Node* n_ = nullptr;
};

// Truth table over nv variables with indices 0..nv-1: entry a is the value
// at the assignment whose bit i is variable i.
using TT = std::vector<std::uint8_t>;

inline std::vector<int> assignment(unsigned a, unsigned nv) {
  std::vector<int> v(nv);
  for (unsigned i = 0; i < nv; ++i) v[i] = int((a >> i) & 1u);
  return v;
}

inline TT toTT(Manager& m, Node* f, unsigned nv) {
  TT t(std::size_t(1) << nv);
  std::vector<int> vals(std::max(nv, m.numVars()), 0);
  for (unsigned a = 0; a < t.size(); ++a) {
    for (unsigned i = 0; i < nv; ++i) vals[i] = int((a >> i) & 1u);
    t[a] = m.evaluate(f, vals.data()) ? 1 : 0;
  }
  return t;
}

inline H fromTTRec(Manager& m, const TT& t, std::size_t lo, std::size_t len, int var) {
  if (var < 0) return H(m, t[lo] ? m.one() : m.zero());
  std::size_t half = len / 2;
  H hi = fromTTRec(m, t, lo + half, half, var - 1);
  H l0 = fromTTRec(m, t, lo, half, var - 1);
  return H(m, m.bddIte(m.bddIthVar(unsigned(var)), hi, l0));
}

inline H fromTT(Manager& m, const TT& t, unsigned nv) { return fromTTRec(m, t, 0, t.size(), int(nv) - 1); }

// Random table with a random density, sometimes structured (a small DNF).
inline TT randomTT(std::mt19937& rng, unsigned nv) {
  TT t(std::size_t(1) << nv);
  unsigned kind = rng() % 3;
  if (kind == 0) {
    unsigned pct = rng() % 101;
    for (auto& b : t) b = (rng() % 100) < pct;
  } else {
    unsigned terms = 1 + rng() % 6;
    std::vector<std::pair<unsigned, unsigned>> cubes;  // (care mask, values)
    for (unsigned k = 0; k < terms; ++k) {
      unsigned care = nv ? unsigned(rng()) & ((1u << nv) - 1) : 0;
      cubes.push_back({care, unsigned(rng()) & care});
    }
    for (unsigned a = 0; a < t.size(); ++a) {
      bool v = false;
      for (auto& [care, val] : cubes) v |= (a & care) == val;
      t[a] = kind == 1 ? v : !v;
    }
  }
  return t;
}

// The solutions of the n-queens problem: one Boolean variable per square
// (row i, column j is variable i * n + j).  Rows are added from the last
// one up; a queen excludes the rest of its row and every square it attacks
// in the rows below.
inline H queensBoard(Manager& m, int n) {
  auto X = [&](int i, int j) { return m.bddIthVar(unsigned(i * n + j)); };
  H q(m, m.one());
  for (int i = n - 1; i >= 0; --i) {
    H row(m, m.zero());
    for (int j = 0; j < n; ++j) {
      H c(m, X(i, j));
      for (int k = 0; k < n; ++k)
        if (k != j) c = H(m, m.bddAnd(c, ddpkg::complement(X(i, k))));
      for (int k = i + 1; k < n; ++k) {
        int d = k - i;
        c = H(m, m.bddAnd(c, ddpkg::complement(X(k, j))));
        if (j + d < n) c = H(m, m.bddAnd(c, ddpkg::complement(X(k, j + d))));
        if (j - d >= 0) c = H(m, m.bddAnd(c, ddpkg::complement(X(k, j - d))));
      }
      row = H(m, m.bddOr(row, c));
    }
    q = H(m, m.bddAnd(q, row));
  }
  return q;
}

}  // namespace ddtest

#endif
