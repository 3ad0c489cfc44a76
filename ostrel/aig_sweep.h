// Merging of equivalent nodes of an AIG: candidates found by simulation,
// each pair proved equal by a SAT solver before the nodes are merged.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ostrel/aig.h"
#include "ostrel/sat.h"

namespace ostrel {

struct SweepLimits {
  // Conflicts allowed to a check of a candidate pair; a check that runs out
  // keeps both nodes.
  int64_t conflicts_a_check = 64;
  // Checks allowed to a sweep in all, and as it goes: checks_base and one
  // for every gates_a_check gates rebuilt so far (past them the gates are
  // rebuilt with structural hashing alone). A check that finds a
  // counterexample takes time in the size of what its solver holds.
  uint64_t checks = uint64_t(1) << 16;
  uint64_t checks_base = 2048, gates_a_check = 8;
  // A source of more nodes is copied as it is: the sweep's own AIG and
  // tables took some 70 bytes a node beside it, and the checks allowed
  // merged a few percent of the gates of the largest interpolants (a
  // sequence of 4 million gates of exit.5: 4%).
  uint64_t gates = uint64_t(1) << 20;
  // The checks' solver is made anew once it holds this many clauses: the
  // cones it encoded stay bounded.
  uint64_t clauses = uint64_t(1) << 12;
};

struct SweepStats {
  // AND nodes of the interpolants as drawn, and once balanced (balance_cones)
  uint64_t drawn = 0, balanced = 0;
  uint64_t gates_in = 0;   // AND nodes of the cones in `src`
  uint64_t gates_out = 0;  // AND nodes of the rebuilt cones in `dst`
  uint64_t checks = 0, merged = 0, differed = 0, undecided = 0;
  // candidates judged over a small cut of their cones, and merged so
  uint64_t cut_checks = 0, cut_merged = 0;
};

// Rebuilds the cones of `roots` (edges of `src`, which is only read) in
// `dst` with every AND tree balanced: the maximal tree of AND nodes reached
// from a node through plain edges and nodes used once in the cones (its
// super-gate) becomes the conjunction of its distinct leaves, the two of
// least depth first, or false if it meets a leaf in both polarities. Every
// variable n of `src` becomes leaf(n), the constant dst's. A McMillan
// interpolant is mostly long chains of such trees, which repeat their
// leaves far apart, where the two-level rules of make_and never see them
// (an element of 126,819 gates of dar's backward sequence on exit.5 came
// out at 17,584). With `src_gates`, the AND nodes of the cones in `src`
// (the walk that finds the trees counts them).
std::vector<AigEdge> balance_cones(AigManager &src, const std::vector<AigEdge> &roots, AigManager &dst,
                                   const std::function<AigEdge(AigNode *)> &leaf, uint64_t *src_gates = nullptr);

// Rebuilds the cones of `roots` (edges of `src`) in `dst`, every variable n
// of `src` becoming leaf(n) and the constant dst's, with every node that
// a SAT check proved equal to an earlier one, or to its complement, or to a
// constant, replaced by it. Candidates are the nodes of equal values under
// random simulation and the counterexamples of the failed checks. `src` is
// consumed: its nodes hold the rebuilt edges, as in
// AigManager::rebuild_cone_consuming. The checks are made in solvers from
// `factory` (plain, no proofs). A source of more than limits.gates nodes is
// rebuilt without merging.
std::vector<AigEdge> sweep_cones(AigManager &src, const std::vector<AigEdge> &roots, AigManager &dst,
                                 const std::function<AigEdge(AigNode *)> &leaf, SatSolverFactory &factory,
                                 const SweepLimits &limits = {}, SweepStats *stats = nullptr);

}  // namespace ostrel
