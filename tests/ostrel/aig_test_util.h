// What the tests of the CNF encoders and the interpolation context share: a
// solver that counts what it is asked, and random graphs to encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "ostrel/aig.h"
#include "ostrel/sat.h"

namespace test_models {

// Counts the variables and the clauses that reach the solver and keeps
// nothing; every solve succeeds.
class CountingSolver : public ostrel::SatSolver {
 public:
  int32_t new_var() override { return ++vars; }
  bool add_clause(const std::vector<int32_t> &) override {
    clauses++;
    return true;
  }
  bool solve(const std::vector<int32_t> &) override { return true; }
  int model_value(int32_t) override { return 0; }
  void get_conflict(ostrel::IntSet &) override {}
  void begin_temporary() override {}
  void end_temporary() override {}
  void set_frozen(int32_t, bool) override {}
  void set_all_frozen(bool) override {}
  void simplify() override {}
  int32_t vars = 0;
  uint64_t clauses = 0;
};

// A random AIG: nv variables, then gates whose first operand is one of the
// last `window` nodes (0: any node) and whose second is any node.
inline std::vector<ostrel::AigEdge> random_aig(ostrel::AigManager &m, std::mt19937 &rng, int nv, int gates,
                                               size_t window) {
  std::vector<ostrel::AigEdge> nodes;
  for (int i = 1; i <= nv; i++) nodes.push_back(m.make_var(i));
  for (int i = 0; i < gates; i++) {
    size_t lo = window && nodes.size() > window ? nodes.size() - window : 0;
    ostrel::AigEdge a = nodes[lo + rng() % (nodes.size() - lo)] ^ (rng() & 1), b = nodes[rng() % nodes.size()] ^ (rng() & 1);
    nodes.push_back(m.make_and(a, b));
  }
  return nodes;
}

// Pigeons into one hole fewer, holes + 1 pigeons, unsatisfiable and
// hard for resolution: each pigeon in some hole, no two in one. The
// variables are made pigeon by pigeon; x[pigeon][hole].
inline std::vector<std::vector<int32_t>> add_pigeonhole(ostrel::SatSolver &s, int holes) {
  std::vector<std::vector<int32_t>> x(size_t(holes) + 1, std::vector<int32_t>(size_t(holes)));
  for (auto &row : x)
    for (int32_t &v : row) v = s.new_var();
  for (auto &row : x) s.add_clause(row);
  for (int h = 0; h < holes; h++)
    for (int p = 0; p <= holes; p++)
      for (int q = p + 1; q <= holes; q++) s.add_clause({-x[size_t(p)][size_t(h)], -x[size_t(q)][size_t(h)]});
  return x;
}

// Cubes of edges as lists of AIGER literals (2 * variable + sign), the form
// the witness checks read: an invariant's clauses, a trace's steps.
inline std::vector<std::vector<unsigned>> aiger_literal_lists(const std::vector<std::vector<ostrel::AigEdge>> &cubes) {
  std::vector<std::vector<unsigned>> lists;
  for (const auto &c : cubes) {
    lists.emplace_back();
    for (ostrel::AigEdge e : c) lists.back().push_back(2 * unsigned(ostrel::aig_var(e)) + (ostrel::aig_is_neg(e) ? 1 : 0));
  }
  return lists;
}

}  // namespace test_models
