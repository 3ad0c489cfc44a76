// Interpolation: the proof-producing back end, the interpolation context,
// and the interpolation provers judged by independent checks.
#include <gtest/gtest.h>

#include <minisat/core/Solver.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "ostrel/aig_sweep.h"
#include "ostrel/avy.h"
#include "ostrel/factory.h"
#include "ostrel/itp_common.h"
#include "ostrel/itp_context.h"
#include "ostrel/itp.h"
#include "ostrel/itp_dar.h"
#include "ostrel/model.h"
#include "ostrel/proofsat/dpll_proof_solver.h"
#include "ostrel/utils.h"
#include "aig_test_util.h"
#include "test_models.h"

using namespace ostrel;
using namespace test_models;

namespace {

// Registers the checked proof back end once for this test program.
const char *proof_backend() {
  static bool done = (register_dpll_proof_backend(true), true);
  (void)done;
  return dpll_proof_backend_name();
}

// Value of an AIG edge under an assignment of its variables (by id).
bool eval(AigEdge e, const std::map<int32_t, bool> &val, AigManager &m) {
  std::map<AigNode *, bool> memo;
  std::function<bool(AigEdge)> go = [&](AigEdge x) -> bool {
    AigNode *n = aig_node(x);
    bool v;
    auto it = memo.find(n);
    if (it != memo.end()) {
      v = it->second;
    } else if (aig_regular(x) == m.aig_true()) {
      v = true;
    } else if (n->right) {
      v = go(aig_left(AigEdge(n))) && go(aig_right(AigEdge(n)));
      memo[n] = v;
    } else {
      auto jt = val.find(aig_var(AigEdge(n)));
      v = jt != val.end() && jt->second;
      memo[n] = v;
    }
    return aig_is_neg(x) ? !v : v;
  };
  return go(e);
}

// The variables of the cone of an edge, each once.
std::vector<int32_t> cone_variables(AigManager &m, AigEdge e) {
  std::vector<int32_t> vars;
  std::vector<AigNode *> stack{aig_node(e)};
  std::set<AigNode *> seen;
  while (!stack.empty()) {
    AigNode *n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second || AigEdge(n) == m.aig_true()) continue;
    if (n->right) {
      stack.push_back(aig_node(n->left));
      stack.push_back(aig_node(n->right));
    } else {
      vars.push_back(aig_var(AigEdge(n)));
    }
  }
  return vars;
}

AigEdge random_formula(AigManager &m, std::mt19937 &rng, const std::vector<int32_t> &vars, int gates) {
  std::vector<AigEdge> pool;
  for (int32_t v : vars) pool.push_back(m.make_var(v));
  for (int g = 0; g < gates; g++) {
    AigEdge a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
    if (rng() & 1) a = aig_not(a);
    if (rng() & 1) b = aig_not(b);
    pool.push_back(m.make_and(a, b));
  }
  AigEdge r = m.aig_true();
  for (int i = 0; i < 3; i++) {
    AigEdge x = pool[pool.size() - 1 - size_t(i)];
    r = m.make_and(r, (rng() & 1) ? x : aig_not(x));
  }
  return r;
}

// ---------------------------------------------------------------------------
// The proof back end

TEST(OstrelProofSat, RefutationsUnderAssumptionsCheckAndAgreeWithMinisat) {
  proof_backend();
  std::mt19937 rng(7);
  int unsat = 0;
  for (int round = 0; round < 60; round++) {
    const int nv = 12;
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ASSERT_TRUE(s);
    Minisat::Solver ref;
    for (int v = 0; v < nv; v++) {
      EXPECT_EQ(s->new_var(), v + 1);
      ref.newVar();
    }
    for (int c = 0; c < 45; c++) {
      std::vector<int32_t> cl;
      Minisat::vec<Minisat::Lit> rc;
      for (int i = 0; i < 3; i++) {
        int32_t v = int32_t(rng() % nv) + 1;
        int32_t l = (rng() & 1) ? v : -v;
        cl.push_back(l);
        rc.push(Minisat::mkLit(v - 1, l < 0));
      }
      s->add_clause(cl);
      ref.addClause(rc);
    }
    std::vector<int32_t> as;
    Minisat::vec<Minisat::Lit> ras;
    for (int i = 0; i < 3; i++) {
      int32_t v = int32_t(rng() % nv) + 1;
      int32_t l = (rng() & 1) ? v : -v;
      as.push_back(l);
      ras.push(Minisat::mkLit(v - 1, l < 0));
    }
    bool sat = s->solve(as);
    ASSERT_EQ(sat, ref.solve(ras)) << "round " << round;
    if (sat) {
      EXPECT_EQ(s->proof_root(), 0u);
      for (int32_t a : as) EXPECT_EQ(s->model_value(a), 2);
      continue;
    }
    unsat++;
    EXPECT_EQ(check_refutation(*s, s->proof_root()), "") << "round " << round;
    IntSet conflict;
    s->get_conflict(conflict);
    conflict.for_each([&](int32_t l) {
      EXPECT_NE(std::find(as.begin(), as.end(), -l), as.end()) << "conflict literal " << l;
    });
  }
  EXPECT_GT(unsat, 5);
}

// Queries that need more conflicts than the back end lets its learnt
// clauses (and their proofs) pile up: the back end drops them on the way,
// and the refutations must still replay. Pigeonhole formulas (n+1 pigeons,
// n holes) behind activation literals, so that one solver answers several
// queries in turn, as the interpolation provers ask it.
TEST(OstrelProofSat, RefutationsReplayAcrossDroppedLearntClauses) {
  proof_backend();
  std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
  ASSERT_TRUE(s);
  auto pigeonhole = [&](int n) {
    const int32_t act = s->new_var();
    std::vector<std::vector<int32_t>> x(size_t(n) + 1, std::vector<int32_t>(size_t(n)));
    for (auto &row : x)
      for (int32_t &v : row) v = s->new_var();
    for (auto &row : x) {
      std::vector<int32_t> some{-act};
      some.insert(some.end(), row.begin(), row.end());
      s->add_clause(some);
    }
    for (int h = 0; h < n; h++)
      for (int p = 0; p <= n; p++)
        for (int q = p + 1; q <= n; q++) s->add_clause({-act, -x[size_t(p)][size_t(h)], -x[size_t(q)][size_t(h)]});
    return act;
  };
  const int32_t a = pigeonhole(9), b = pigeonhole(8);
  uint64_t most = 0;
  for (const std::vector<int32_t> &as : {std::vector<int32_t>{a}, {b}, {a}, {b, a}}) {
    ASSERT_FALSE(s->solve(as));
    most = std::max(most, s->num_conflicts());
    EXPECT_EQ(check_refutation(*s, s->proof_root()), "");
    IntSet conflict;
    s->get_conflict(conflict);
    EXPECT_FALSE(conflict.empty());
    conflict.for_each([&](int32_t l) { EXPECT_NE(std::find(as.begin(), as.end(), -l), as.end()) << l; });
  }
  EXPECT_TRUE(s->solve({}));
  EXPECT_TRUE(s->solve({-a, -b}));
  // the first query alone goes beyond the budget of 20,000 conflicts
  EXPECT_GT(most, 20000u);
}

// n+1 pigeons into n holes: every pigeon in some hole, no two in one.
// The copy of a refutation holds its records resident and at most a page of
// room per store (nodes, literals, steps) beyond them: grown by doubling, the
// stores held up to twice the records (frame 21's global refutation of dar
// on exit.5 took 327 MB so). A chain's steps are coded, at most four bytes
// a step on these refutations where a pivot and a node number took eight.
// The records are counted by a walk over the refutation through the proof
// operations alone; it must replay, read in any order give the same steps,
// and be let go of entirely.
TEST(OstrelProofSat, RefutationCopyHoldsLittleBeyondItsRecords) {
  proof_backend();
  const uint64_t kPage = 4096, kNode = 16, kLit = 4, kMostPerStep = 4;
  for (int n : {5, 7, 8, 9}) {
    SCOPED_TRACE("pigeons into " + std::to_string(n) + " holes");
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    add_pigeonhole(*s, n);
    ASSERT_FALSE(s->solve({}));
    const uint64_t root = s->proof_root();
    ASSERT_EQ(check_refutation(*s, root), "");
    std::unordered_set<uint64_t> seen;
    std::vector<uint64_t> stack{root};
    uint64_t fixed = 0, steps = 0;
    std::vector<std::pair<int32_t, uint64_t>> forward;
    while (!stack.empty()) {
      const uint64_t c = stack.back();
      stack.pop_back();
      if (!seen.insert(c).second) continue;
      const unsigned k = s->proof_size(c);
      fixed += kNode + (s->proof_is_derived(c) ? 0 : k * kLit);
      if (!s->proof_is_derived(c)) continue;
      steps += k;
      forward.clear();
      for (unsigned i = 0; i < k; i++) {
        int32_t piv = 0;
        uint64_t a = 0;
        s->proof_step(c, i, &piv, &a);
        forward.push_back({piv, a});
        stack.push_back(a);
      }
      // backwards, and every other step, then the rest
      for (unsigned i = k; i-- > 0;) {
        int32_t piv = 0;
        uint64_t a = 0;
        s->proof_step(c, i, &piv, &a);
        ASSERT_EQ(std::make_pair(piv, a), forward[i]) << "step " << i << " of " << c << " read backwards";
      }
      for (unsigned pass = 0; pass < 2; pass++)
        for (unsigned i = pass; i < k; i += 2) {
          int32_t piv = 0;
          uint64_t a = 0;
          s->proof_step(c, i, &piv, &a);
          ASSERT_EQ(std::make_pair(piv, a), forward[i]) << "step " << i << " of " << c << " read out of order";
        }
    }
    // the larger ones are far beyond the pages of room allowed
    if (n >= 8) {
      EXPECT_GT(steps, 3 * kPage);
    }
    const uint64_t held = dpll_proof_store(*s).refutation_bytes;
    // each step takes two bytes at least
    EXPECT_GE(held, fixed + 2 * steps);
    EXPECT_LE(held, fixed + kMostPerStep * steps + 3 * kPage) << steps << " steps";
    s->release_proof();
    EXPECT_EQ(dpll_proof_store(*s).refutation_bytes, 0u);
  }
}

// Every query answered under an activation literal leaves the unit of its
// negation, whose chain holds the whole refutation: one solver asked many
// such queries in turn held all their refutations. With a small bound on the
// steps held, the solver must stay near it over the rounds (building its
// engine anew), and still answer as MiniSat does with refutations that
// replay, the retired queries included. The bound is the factory's, or one
// set on the solver alone (dar's global unrolling has its own), which must
// then hold in place of the factory's much larger one.
TEST(OstrelProofSat, HeldProofsStayBoundedOverManyQueries) {
  const uint64_t bound = 10000;
  struct Case {
    uint64_t factory_bound;
    bool own;  // the bound set on the solver
    const char *what;
  };
  for (const Case &bc : {Case{bound, false, "the factory's bound"}, Case{uint64_t(1) << 24, true, "the solver's own"}}) {
    SCOPED_TRACE(bc.what);
    DpllProofSolverFactory factory(true, bc.factory_bound);
    std::unique_ptr<SatSolver> s(factory.make_solver(true));
    ASSERT_TRUE(s);
    if (bc.own) s->set_held_steps_bound(bound);
    EXPECT_EQ(dpll_proof_store(*s).steps, 0u);
    Minisat::Solver ref;
    auto var = [&]() {
      ref.newVar();
      return s->new_var();
    };
    auto clause = [&](const std::vector<int32_t> &c) {
      s->add_clause(c);
      Minisat::vec<Minisat::Lit> rc;
      for (int32_t l : c) rc.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
      ref.addClause(rc);
    };
    auto agree = [&](const std::vector<int32_t> &as, const std::string &what) {
      Minisat::vec<Minisat::Lit> ras;
      for (int32_t l : as) ras.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
      const bool sat = s->solve(as);
      EXPECT_EQ(sat, ref.solve(ras)) << what;
      if (sat) {
        for (int32_t a : as) EXPECT_EQ(s->model_value(a), 2) << what;
        return true;
      }
      EXPECT_EQ(check_refutation(*s, s->proof_root()), "") << what;
      IntSet conflict;
      s->get_conflict(conflict);
      conflict.for_each([&](int32_t l) { EXPECT_NE(std::find(as.begin(), as.end(), -l), as.end()) << what; });
      return false;
    };
    std::mt19937 rng(11);
    std::vector<int32_t> acts;
    uint64_t most = 0;
    int unsat = 0;
    for (int round = 0; round < 60; round++) {
      // random 3-SAT over fresh variables, well past the threshold ratio
      const int32_t act = var();
      std::vector<int32_t> vars;
      for (int i = 0; i < 80; i++) vars.push_back(var());
      for (int c = 0; c < 450; c++) {
        std::vector<int32_t> cl{-act};
        for (int i = 0; i < 3; i++) {
          int32_t v = vars[rng() % vars.size()];
          cl.push_back((rng() & 1) ? v : -v);
        }
        clause(cl);
      }
      acts.push_back(act);
      if (!agree({act}, "round " + std::to_string(round))) unsat++;
      // an old query again, retired or not
      agree({acts[rng() % acts.size()]}, "again in round " + std::to_string(round));
      most = std::max(most, dpll_proof_store(*s).steps);
      if (round % 3 == 2) clause({-acts[size_t(round - 1)]});
    }
    EXPECT_GT(unsat, 50);
    EXPECT_GT(dpll_proof_store(*s).rebuilds, 0u);
    // the bound, and what one query makes beyond it
    EXPECT_LT(most, 3 * bound) << "held steps";
    agree({}, "without assumptions");
    std::vector<int32_t> all(acts.begin(), acts.end());
    agree(all, "every query at once");
  }
}

// A proof-keeping solver keeps a copy of its input clauses, to build its
// engine anew from them once its proofs grow past their bound. The copy was
// two vectors, the literals and where each clause ended (eight bytes a
// clause), grown by doubling: up to twice their size in capacity, and three
// times while they moved. The heap that 300,000 clauses of three literals
// take beyond what the same clauses take in a solver that keeps no proofs
// (the copy, and whatever else the engine keeps of a clause for its proofs)
// is measured; the copy alone must take the literals and a count a clause (the
// engines built anew from it are judged by MiniSat in the tests above).
TEST(OstrelProofSat, CopyOfTheInputClausesTakesTheirWordsAlone) {
  DpllProofSolverFactory factory(true);
  const int vars = 60000, clauses = 300000;
  std::mt19937 rng(5);
  std::vector<std::vector<int32_t>> cs;
  for (int c = 0; c < clauses; c++) {
    std::vector<int32_t> cl;
    for (int i = 0; i < 3; i++) {
      const int32_t v = int32_t(rng() % vars) + 1;
      cl.push_back((rng() & 1) ? v : -v);
    }
    cs.push_back(cl);
  }
  auto heap_of = [&](bool proofs, std::unique_ptr<SatSolver> &s) {
    const size_t before = mallinfo2().uordblks;
    s.reset(factory.make_solver(proofs));
    for (int v = 0; v < vars; v++) s->new_var();
    for (const auto &cl : cs) s->add_clause(cl);
    return double(mallinfo2().uordblks - before) / clauses;
  };
  std::unique_ptr<SatSolver> plain, kept;
  const double plain_bytes = heap_of(false, plain), kept_heap = heap_of(true, kept);
  const DpllProofStore st = dpll_proof_store(*kept);
  EXPECT_LE(st.input_bytes, uint64_t(clauses) * 16 * 103 / 100 + 1024);
  // the copy lies in mappings of its own, outside malloc's heap
  const double kept_bytes = kept_heap + double(st.input_bytes) / clauses;
  // at most 16 bytes for three literals and the count, a little for the
  // table of chunks (35 bytes before)
  EXPECT_LT(kept_bytes - plain_bytes, 20.0) << "bytes a clause beyond the plain solver's: " << kept_bytes << " against "
                                            << plain_bytes;
}

// The clauses of an encoded circuit lie over a gate's variable and those of
// its inputs, nearly always made shortly before it: the copy keeps each
// literal as its difference from the one before, and the clauses of such a
// circuit take under five bytes each (over thirteen as literal words and a
// count).
// The engine is then built again from the copy alone (the proofs are spent at
// a refutation), and must answer the queries that follow as MiniSat does.
TEST(OstrelProofSat, CopyOfGateClausesTakesAFewBytesAClause) {
  DpllProofSolverFactory factory(true);
  std::unique_ptr<SatSolver> s(factory.make_solver(true));
  s->set_proofs_spent_at_refutation(true);
  Minisat::Solver ref;
  std::mt19937 rng(11);
  auto var = [&] {
    ref.newVar();
    return s->new_var();
  };
  uint64_t clauses = 0;
  auto clause = [&](std::vector<int32_t> c) {
    s->add_clause(c);
    Minisat::vec<Minisat::Lit> rc;
    for (int32_t l : c) rc.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
    ref.addClause(rc);
    clauses++;
  };
  std::vector<int32_t> nodes;
  for (int i = 0; i < 64; i++) nodes.push_back(var());
  for (int g = 0; g < 100000; g++) {
    auto pick = [&] {
      const int32_t v = nodes[nodes.size() - 1 - rng() % 16];
      return (rng() & 1) ? v : -v;
    };
    const int32_t a = pick(), b = pick(), o = var();
    clause({-o, a});
    clause({-o, b});
    clause({o, -a, -b});
    nodes.push_back(o);
  }
  const DpllProofStore st = dpll_proof_store(*s);
  EXPECT_LE(st.input_bytes, clauses * 5) << double(st.input_bytes) / double(clauses) << " bytes a clause";
  // a gate and the complement of one of its inputs
  const int32_t g = nodes.back();
  ASSERT_FALSE(s->solve({g, -g}));
  EXPECT_EQ(dpll_proof_store(*s).steps, 0u);
  for (int q = 0; q < 20; q++) {
    std::vector<int32_t> as;
    Minisat::vec<Minisat::Lit> ras;
    for (int k = 0; k < 6; k++) {
      const int32_t v = nodes[64 + rng() % (nodes.size() - 64)], l = (rng() & 1) ? v : -v;
      as.push_back(l);
      ras.push(Minisat::mkLit(v - 1, l < 0));
    }
    const bool sat = s->solve(as);
    EXPECT_EQ(sat, ref.solve(ras)) << "query " << q;
    if (!sat) {
      EXPECT_EQ(check_refutation(*s, s->proof_root()), "") << "query " << q;
    }
  }
  EXPECT_GT(dpll_proof_store(*s).rebuilds, 0u);
}

// A solver told that its proofs are spent at a refutation frees them while
// it copies the refutation: right after the solve its engine holds no chain
// (one that keeps them holds thousands of steps after the same query), the
// refutation replays, and the queries after it, with a clause added, are
// answered as MiniSat answers them.
TEST(OstrelProofSat, ProofsSpentAtARefutationGoWithIt) {
  DpllProofSolverFactory factory(true);
  for (bool spent : {false, true}) {
    std::unique_ptr<SatSolver> s(factory.make_solver(true));
    s->set_proofs_spent_at_refutation(spent);
    Minisat::Solver ref;
    // seven pigeons into six holes, behind an activation literal
    const int n = 6;
    ref.newVar();
    const int32_t act = s->new_var();
    std::vector<std::vector<int32_t>> x(size_t(n) + 1, std::vector<int32_t>(size_t(n)));
    for (auto &row : x)
      for (int32_t &v : row) {
        ref.newVar();
        v = s->new_var();
      }
    auto clause = [&](std::vector<int32_t> c) {
      s->add_clause(c);
      Minisat::vec<Minisat::Lit> rc;
      for (int32_t l : c) rc.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
      ref.addClause(rc);
    };
    for (auto row : x) {
      row.push_back(-act);
      clause(row);
    }
    for (int h = 0; h < n; h++)
      for (int p = 0; p <= n; p++)
        for (int q = p + 1; q <= n; q++) clause({-x[size_t(p)][size_t(h)], -x[size_t(q)][size_t(h)]});
    ASSERT_FALSE(s->solve({act}));
    EXPECT_EQ(check_refutation(*s, s->proof_root()), "");
    if (spent) {
      EXPECT_EQ(dpll_proof_store(*s).steps, 0u);
    } else {
      EXPECT_GT(dpll_proof_store(*s).steps, 1000u);
    }
    s->release_proof();
    auto agree = [&](const std::vector<int32_t> &as, const char *what) {
      Minisat::vec<Minisat::Lit> ras;
      for (int32_t l : as) ras.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
      const bool sat = s->solve(as);
      EXPECT_EQ(sat, ref.solve(ras)) << what << (spent ? " spent" : " kept");
      if (sat) {
        for (int32_t a : as) EXPECT_EQ(s->model_value(a), 2) << what;
      } else {
        EXPECT_EQ(check_refutation(*s, s->proof_root()), "") << what;
      }
    };
    agree({-act}, "without the pigeons");
    agree({-act, x[0][0], x[1][1]}, "two pigeons placed");
    clause({-x[0][0], -x[1][1]});
    agree({-act, x[0][0], x[1][1]}, "two pigeons placed, then forbidden");
    agree({act}, "the pigeons again");
  }
}

// One long query whose chains outgrow the bound on held proofs: the bound
// was only looked at before a query and between its budget rounds, so the
// engine came out of the solve holding every chain of its last round, and
// the copy of the refutation for interpolation sat beside them. The engine
// must be built anew before the copy (the refutation kept apart and freed
// node by node as it is copied), so that right after the solve it holds
// next to nothing; the refutation must still replay, and the solver answer
// as MiniSat does on the same queries afterwards.
TEST(OstrelProofSat, LongQueryLeavesNoChainsBesideItsRefutation) {
  const uint64_t bound = 10000;
  DpllProofSolverFactory factory(true, bound);
  std::unique_ptr<SatSolver> s(factory.make_solver(true));
  ASSERT_TRUE(s);
  Minisat::Solver ref;
  auto clause = [&](const std::vector<int32_t> &c) {
    s->add_clause(c);
    Minisat::vec<Minisat::Lit> rc;
    for (int32_t l : c) rc.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
    ref.addClause(rc);
  };
  auto var = [&]() {
    ref.newVar();
    return s->new_var();
  };
  // pigeons into holes behind an activation literal
  auto holes = [&](int n) {
    const int32_t act = var();
    std::vector<std::vector<int32_t>> x(size_t(n) + 1, std::vector<int32_t>(size_t(n)));
    for (auto &row : x)
      for (int32_t &v : row) v = var();
    for (auto &row : x) {
      std::vector<int32_t> some{-act};
      some.insert(some.end(), row.begin(), row.end());
      clause(some);
    }
    for (int h = 0; h < n; h++)
      for (int p = 0; p <= n; p++)
        for (int q = p + 1; q <= n; q++) clause({-act, -x[size_t(p)][size_t(h)], -x[size_t(q)][size_t(h)]});
    return act;
  };
  const int32_t a = holes(8), b = holes(7);
  for (const std::vector<int32_t> &as : {std::vector<int32_t>{a}, {b}, {a, b}, {a}}) {
    ASSERT_FALSE(s->solve(as));
    EXPECT_GT(s->num_conflicts(), 1000u);
    EXPECT_EQ(check_refutation(*s, s->proof_root()), "");
    EXPECT_LT(dpll_proof_store(*s).steps, bound) << "chains held beside the refutation";
    IntSet conflict;
    s->get_conflict(conflict);
    EXPECT_FALSE(conflict.empty());
    conflict.for_each([&](int32_t l) { EXPECT_NE(std::find(as.begin(), as.end(), -l), as.end()) << l; });
  }
  EXPECT_GT(dpll_proof_store(*s).rebuilds, 0u);
  for (const std::vector<int32_t> &as : {std::vector<int32_t>{}, {-a, -b}, {-a}}) {
    Minisat::vec<Minisat::Lit> ras;
    for (int32_t l : as) ras.push(Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0));
    EXPECT_EQ(s->solve(as), ref.solve(ras));
  }
}

TEST(OstrelProofSat, MinisatBackEndsGiveNoProofSolver) {
  EXPECT_EQ(get_sat_solver_factory("minisat")->make_solver(true), nullptr);
  EXPECT_EQ(get_sat_solver_factory("minisat-core")->make_solver(true), nullptr);
}

// ---------------------------------------------------------------------------
// Interpolation context

// The sweep of random cones (variables renamed on the way) keeps the
// function of every root over every assignment, whatever its limits; the
// same conjunction built in two orders comes out as one edge, and a root
// that is false under every assignment as the constant, once checks are
// allowed. A solver made anew every few clauses still decides each check; a
// source past the bound of nodes is copied without a check.
TEST(OstrelAigSweep, SweptConesKeepTheirFunctions) {
  struct Case {
    int vars, gates;
    size_t window;
    uint64_t checks, clauses, nodes;
  };
  const Case cases[] = {{4, 40, 0, 1u << 16, 1u << 19, 1u << 20},  {6, 200, 8, 1u << 16, 1u << 19, 1u << 20},
                        {8, 400, 30, 1u << 16, 1u << 19, 1u << 20}, {8, 400, 30, 0, 1u << 19, 1u << 20},
                        {7, 300, 0, 5, 1u << 19, 1u << 20},         {8, 400, 12, 1u << 16, 20, 1u << 20},
                        {8, 400, 12, 1u << 16, 1u << 19, 8}};
  SatSolverFactory &checks = *get_sat_solver_factory("minisat-core");
  std::mt19937 rng(5);
  for (const Case &c : cases) {
    for (int round = 0; round < 4; round++) {
      SCOPED_TRACE("vars " + std::to_string(c.vars) + " gates " + std::to_string(c.gates) + " checks " +
                   std::to_string(c.checks) + " round " + std::to_string(round));
      AigManager src, dst;
      std::vector<AigEdge> nodes = random_aig(src, rng, c.vars, c.gates, c.window);
      std::vector<AigEdge> roots;
      for (int i = 0; i < 6; i++) roots.push_back(nodes[nodes.size() - 1 - rng() % 40] ^ (rng() & 1));
      // one conjunction of six nodes in two orders, and their difference
      std::vector<AigEdge> part;
      for (int i = 0; i < 6; i++) part.push_back(nodes[size_t(c.vars) + rng() % size_t(c.gates)] ^ (rng() & 1));
      AigEdge fwd = src.aig_true(), bwd = src.aig_true();
      for (size_t i = 0; i < part.size(); i++) {
        fwd = src.make_and(fwd, part[i]);
        bwd = src.make_and(part[part.size() - 1 - i], bwd);
      }
      const size_t first_pair = roots.size();
      roots.push_back(fwd);
      roots.push_back(bwd);
      roots.push_back(src.make_and(fwd, aig_not(bwd)));
      roots.push_back(src.aig_false());
      // the values of the roots before the source is consumed
      std::vector<std::vector<bool>> before(roots.size());
      const uint32_t n = 1u << c.vars;
      for (uint32_t a = 0; a < n; a++) {
        std::map<int32_t, bool> val;
        for (int v = 1; v <= c.vars; v++) val[v] = (a >> (v - 1)) & 1;
        for (size_t r = 0; r < roots.size(); r++) before[r].push_back(eval(roots[r], val, src));
      }
      SweepLimits lim;
      lim.checks = c.checks;
      lim.clauses = c.clauses;
      lim.gates = c.nodes;
      SweepStats st;
      const std::vector<AigEdge> out = sweep_cones(
          src, roots, dst, [&dst](AigNode *x) { return dst.make_var(aig_var(AigEdge(x)) + 50); }, checks, lim, &st);
      ASSERT_EQ(out.size(), roots.size());
      for (uint32_t a = 0; a < n; a++) {
        std::map<int32_t, bool> val;
        for (int v = 1; v <= c.vars; v++) val[v + 50] = (a >> (v - 1)) & 1;
        for (size_t r = 0; r < roots.size(); r++)
          ASSERT_EQ(eval(out[r], val, dst), before[r][a]) << "root " << r << " assignment " << a;
      }
      EXPECT_LE(st.gates_out, st.gates_in);
      EXPECT_LE(st.checks, c.checks);
      EXPECT_EQ(out.back(), dst.aig_false());
      if (c.nodes < 1000) {
        EXPECT_EQ(st.checks + st.cut_checks, 0u);
      }
      if (c.checks > 100 && c.nodes > 1000) {
        EXPECT_EQ(out[first_pair], out[first_pair + 1]);
        EXPECT_EQ(out[first_pair + 2], dst.aig_false());
      }
    }
  }
}

// Balancing rebuilds every AND tree of a cone from its distinct leaves.
// Every root must keep its function over every assignment: the cones are
// ANDs of literals and of ORs below, built as chains, with leaves repeated
// in a chain and met there in both polarities and ORs shared between
// trees, as in McMillan's interpolants. The comparison itself is shown to
// catch a rebuild that takes one leaf in the wrong polarity. A tree never
// grows (its nodes are used once, so a leaf set of k takes k - 1 gates); a
// chain of four leaves, two of them twice, takes three gates two levels
// deep, one with a leaf in both polarities is false, and a tree shared by
// two roots is built once.
TEST(OstrelAigSweep, BalancedConesKeepTheirFunctions) {
  // the values of edges under every assignment of variables 1..vars (+ shift)
  auto tables = [](AigManager &m, const std::vector<AigEdge> &roots, int vars, int shift) {
    std::vector<std::vector<bool>> t(roots.size());
    for (uint32_t a = 0; a < (1u << vars); a++) {
      std::map<int32_t, bool> val;
      for (int v = 1; v <= vars; v++) val[v + shift] = (a >> (v - 1)) & 1;
      for (size_t r = 0; r < roots.size(); r++) t[r].push_back(eval(roots[r], val, m));
    }
    return t;
  };
  // the balanced roots (variables renamed, `flip` taken in the wrong
  // polarity), and whether they kept their functions
  auto balanced = [&](AigManager &src, const std::vector<AigEdge> &roots, AigManager &dst, int vars, int flip) {
    const std::vector<std::vector<bool>> before = tables(src, roots, vars, 0);
    uint64_t src_gates = 0;
    std::vector<AigEdge> out = balance_cones(
        src, roots, dst,
        [&dst, flip](AigNode *x) {
          const int32_t v = aig_var(AigEdge(x));
          return dst.make_var(v + 50) ^ AigEdge(v == flip);
        },
        &src_gates);
    EXPECT_EQ(out.size(), roots.size());
    EXPECT_EQ(src_gates, src.cone_gates(roots, UINT64_MAX));
    return std::make_pair(out, tables(dst, out, vars, 50) == before);
  };
  struct Case {
    int vars, depth;
  };
  const Case cases[] = {{4, 3}, {6, 4}, {8, 4}, {9, 5}, {5, 5}};
  std::mt19937 rng(11);
  for (const Case &c : cases) {
    for (int round = 0; round < 4; round++) {
      SCOPED_TRACE("vars " + std::to_string(c.vars) + " depth " + std::to_string(c.depth) + " round " +
                   std::to_string(round));
      AigManager src, dst, wrong;
      std::vector<AigEdge> made;
      std::function<AigEdge(int)> tree = [&](int depth) {
        AigEdge g = src.aig_true();
        for (unsigned k = 2 + rng() % 4; k-- > 0;) {
          AigEdge x;
          if (depth == 0 || rng() % 3 == 0)
            x = src.make_var(int32_t(1 + rng() % unsigned(c.vars))) ^ (rng() & 1);
          else if (!made.empty() && rng() % 4 == 0)
            x = aig_not(made[rng() % made.size()]);
          else
            x = aig_not(tree(depth - 1));
          g = src.make_and(g, x);
        }
        made.push_back(g);
        return g;
      };
      std::vector<AigEdge> roots;
      for (int i = 0; i < 5; i++) roots.push_back(tree(c.depth) ^ (rng() & 1));
      roots.push_back(src.aig_true());
      const auto [out, kept] = balanced(src, roots, dst, c.vars, 0);
      EXPECT_TRUE(kept);
      EXPECT_LE(dst.cone_gates(out, UINT64_MAX), src.cone_gates(roots, UINT64_MAX));
      EXPECT_EQ(out.back(), dst.aig_true());
      // a variable some root depends on, taken in the wrong polarity
      const std::vector<std::vector<bool>> t = tables(src, roots, c.vars, 0);
      int flip = 0;
      for (int v = 1; v <= c.vars && !flip; v++)
        for (const std::vector<bool> &r : t)
          for (uint32_t a = 0; a < r.size() && !flip; a++)
            if (r[a] != r[a ^ (1u << (v - 1))]) flip = v;
      ASSERT_GT(flip, 0) << "every root constant";
      EXPECT_FALSE(balanced(src, roots, wrong, c.vars, flip).second);
    }
  }
  // three cones over variables of their own, so that none shares a node
  AigManager m, d;
  std::vector<AigEdge> x(12);
  for (int v = 1; v < 12; v++) x[size_t(v)] = m.make_var(v);
  AigEdge chain = m.aig_true();
  for (AigEdge e : {x[1], x[2], x[3], x[1], x[4], x[2]}) chain = m.make_and(chain, e);
  const AigEdge contra = m.make_and(m.make_and(m.make_and(x[5], x[6]), x[7]), aig_not(x[5]));
  const AigEdge shared = m.make_and(m.make_and(x[8], x[9]), x[10]);
  const AigEdge r1 = m.make_and(shared, x[11]), r2 = m.make_and(shared, aig_not(x[11]));
  const auto [out, kept] = balanced(m, {chain, contra, r1, r2}, d, 11, 0);
  EXPECT_TRUE(kept);
  EXPECT_EQ(d.cone_gates({out[0]}, UINT64_MAX), 3u);
  for (AigEdge e : {aig_left(out[0]), aig_right(out[0])}) {
    ASSERT_TRUE(aig_is_and(e));
    EXPECT_FALSE(aig_is_and(aig_left(e)) || aig_is_and(aig_right(e)));
  }
  EXPECT_EQ(out[1], d.aig_false());
  EXPECT_EQ(d.cone_gates({out[2], out[3]}, UINT64_MAX), 4u);
}

TEST(OstrelItpContext, PartitionsShareLeavesOnly) {
  AigManager m;
  CountingSolver s;
  ItpContext ctx(&m, &s, false);
  EXPECT_EQ(ctx.new_partition(), 0);
  EXPECT_EQ(ctx.new_partition(), 1);
  EXPECT_EQ(ctx.new_partition(), 2);
  EXPECT_EQ(ctx.num_partitions(), 3);
  AigEdge x = m.make_var(1), y = m.make_var(2);
  AigEdge g = m.make_and(x, aig_not(y));
  int32_t x0 = ctx.encode(x, 0), x1 = ctx.encode(x, 1);
  EXPECT_EQ(x0, x1);
  int32_t g0 = ctx.encode(g, 0), g1 = ctx.encode(g, 1);
  EXPECT_NE(g0, g1);
  const uint64_t before = s.clauses;
  EXPECT_EQ(ctx.encode(g, 0), g0);
  EXPECT_EQ(s.clauses, before);
  EXPECT_EQ(ctx.lookup(g, 2), 0);
  // With the base class's proof operations the interpolant is true.
  EXPECT_EQ(ctx.interpolant(s.proof_root(), {1}, nullptr), m.aig_true());
}

// A context keeps the variables of the leaves it binds by leaf, not in a
// table by node id up to the largest leaf: dar's frame copies are made
// whenever a formula first reaches their frame, spread over the ids of an AIG
// of millions of nodes. Leaves past a million gates take the context a few
// pages, where the table took four bytes an id (4 MB and more here), and
// the encoding of a large cone leaves no set of its nodes behind.
TEST(OstrelItpContext, LeavesPastManyGatesTakeLittleRoom) {
  auto heap = []() { return int64_t(mallinfo2().uordblks + mallinfo2().hblkhd); };
  for (unsigned t = 0; t < 65536; t++) cnf_cover(uint16_t(t));  // the thread's table of covers, made once
  AigManager m;
  std::mt19937 rng(2);
  const std::vector<AigEdge> low = random_aig(m, rng, 20, 1000000, 64);
  ASSERT_GT(m.next_id(), 900000u);
  std::vector<AigEdge> high;
  for (int i = 21; i <= 40; i++) high.push_back(m.make_var(i));
  AigEdge f = m.aig_true();
  for (size_t i = 0; i + 1 < high.size(); i++) f = m.make_and(f, aig_not(m.make_and(high[i], aig_not(high[i + 1]))));
  const int64_t h0 = heap();
  CountingSolver s;
  {
    ItpContext ctx(&m, &s, false);
    const int32_t p = ctx.new_partition();
    EXPECT_NE(ctx.encode(f, p), 0);
    for (AigEdge v : high) EXPECT_EQ(ctx.leaf_var(aig_id(v)), ctx.lookup(v, p));
    EXPECT_EQ(ctx.leaf_var(aig_id(low[0])), 0);
    EXPECT_LE(heap() - h0, int64_t(256) << 10);
    // A cone over the million gates: the walk that binds its leaves keeps
    // no set of its nodes afterwards (its buckets stayed, 24 MB here); the
    // encoder's table of the cone's variables stays, four bytes an id.
    const int32_t q = ctx.new_partition();
    const int64_t h1 = heap();
    const int32_t before = s.vars;
    EXPECT_NE(ctx.encode(low.back(), q), 0);
    EXPECT_GT(s.vars - before, 100000);
    EXPECT_LE(heap() - h1, int64_t(4 * m.next_id()) + (int64_t(1) << 20));
  }
}

// For random A over (x, y) and B over (y, z) with A and B inconsistent, the
// Whether interpolant i over the variables 1..n (n at most 12) is implied by
// a, contradicts b and depends on the variables of `shared` only: judged by
// enumerating every assignment.
void expect_interpolant(AigEdge i, AigEdge a, AigEdge b, const std::vector<int32_t> &shared, int n, AigManager &m,
                        const std::string &what) {
  for (int bits = 0; bits < (1 << n); bits++) {
    std::map<int32_t, bool> val;
    for (int v = 1; v <= n; v++) val[v] = (bits >> (v - 1)) & 1;
    const bool vi = eval(i, val, m);
    if (eval(a, val, m)) {
      EXPECT_TRUE(vi) << what << ": A does not imply the interpolant";
    }
    if (eval(b, val, m)) {
      EXPECT_FALSE(vi) << what << ": the interpolant meets B";
    }
    // flipping a variable outside the shared ones keeps its value
    for (int v = 1; v <= n; v++) {
      if (std::find(shared.begin(), shared.end(), v) != shared.end()) continue;
      std::map<int32_t, bool> flipped = val;
      flipped[v] = !flipped[v];
      EXPECT_EQ(vi, eval(i, flipped, m)) << what << ": the interpolant depends on variable " << v;
    }
  }
}

// interpolant implies nothing but A's consequences over y and contradicts B:
// judged by enumerating every assignment; drawn from the refutation, and
// with the partial interpolants carried by the solver's clauses.
TEST(OstrelItpContext, InterpolantsSeparateRandomPairs) {
  proof_backend();
  for (bool labelled : {false, true}) {
  std::mt19937 rng(11);
  int checked = 0;
  for (int round = 0; round < 300 && checked < 40; round++) {
    AigManager m;
    std::vector<int32_t> xa{1, 2, 3, 4}, xb{7, 8, 9}, shared{4, 5, 6};
    std::vector<int32_t> va = xa, vb = xb;
    va.insert(va.end(), shared.begin(), shared.end());
    vb.insert(vb.end(), shared.begin(), shared.end());
    AigEdge a = random_formula(m, rng, va, 8), b = random_formula(m, rng, vb, 8);
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), round % 2 == 1);
    int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
    if (labelled) {
      ASSERT_TRUE(ctx.label_with({pb}));
    }
    // Asserted half of the time, assumed otherwise.
    int32_t la = ctx.encode(a, pa), lb = ctx.encode(b, pb);
    bool sat;
    if (round % 3 == 0) {
      ctx.assert_unit(la, pa);
      ctx.assert_unit(lb, pb);
      sat = ctx.solve({});
    } else {
      sat = ctx.solve({la, lb}, {pa, pb});
    }
    if (sat) continue;
    checked++;
    AigEdge i = ctx.interpolant(s->proof_root(), {pb}, nullptr);
    expect_interpolant(i, a, b, shared, 9, m,
                       std::string(labelled ? "labelled" : "walked") + " round " + std::to_string(round));
  }
  EXPECT_GE(checked, 20);
  }
}

// One labelled context over a run of queries as itp asks them: A takes a
// conjunct at every query (the labels held stay; the conjunct is now and then
// a shared variable), B at every other one (its
// variables change: the solver starts afresh); some runs collect the AIG of
// the labels before every solve. Every interpolant is judged against A and
// B as they stand, over every assignment.
TEST(OstrelItpContext, LabelledInterpolantsOverGrowingSides) {
  proof_backend();
  std::mt19937 rng(23);
  const std::vector<int32_t> xa{1, 2, 3, 4}, shared{5, 6, 7}, xb{8, 9, 10};
  std::vector<int32_t> va = xa, vb = xb;
  va.insert(va.end(), shared.begin(), shared.end());
  vb.insert(vb.end(), shared.begin(), shared.end());
  int checked = 0, kept = 0;
  for (int run = 0; run < 60; run++) {
    AigManager m;
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), run % 2 == 1);
    if (run % 3 == 0) ctx.label_collect_min = 0;
    int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
    ASSERT_TRUE(ctx.label_with({pb}));
    AigEdge a = m.aig_true(), b = m.aig_true();
    std::vector<int32_t> lits, parts;
    for (int q = 0; q < 6; q++) {
      // now and then a shared variable assumed on A's side: the refutation's
      // closing resolution on it counts as one on a variable of B
      AigEdge fa = random_formula(m, rng, va, 5);
      if (rng() % 3 == 0) fa = m.make_var(shared[rng() % shared.size()]) ^ (rng() & 1);
      a = m.make_and(a, fa);
      lits.push_back(ctx.encode(fa, pa));
      parts.push_back(pa);
      if (q % 2 == 0) {
        const AigEdge fb = random_formula(m, rng, vb, 5);
        b = m.make_and(b, fb);
        lits.push_back(ctx.encode(fb, pb));
        parts.push_back(pb);
      }
      const uint64_t rebuilds = dpll_proof_store(*s).rebuilds;
      if (ctx.solve(lits, parts)) continue;
      if (q % 2 == 1 && dpll_proof_store(*s).rebuilds == rebuilds) kept++;
      checked++;
      AigEdge i = ctx.interpolant(s->proof_root(), {pb}, nullptr);
      expect_interpolant(i, a, b, shared, 10, m, "run " + std::to_string(run) + " query " + std::to_string(q));
      s->release_proof();
    }
  }
  EXPECT_GE(checked, 60);
  // queries that took A's conjunct alone kept the solver's labels
  EXPECT_GE(kept, 20);
}

// A context that counts the restarts of its solver's searches and its
// reductions of learnt clauses, and those at which its labels were
// collected (fewer nodes after), within a search.
struct RestartsContext : ItpContext {
  using ItpContext::ItpContext;
  void at_restart() override {
    const uint64_t before = label_nodes();
    ItpContext::at_restart();
    restarts++;
    if (label_nodes() < before) collected++;
  }
  void after_reduction(const MapLabels &map_all) override {
    const uint64_t before = label_nodes();
    ItpContext::after_reduction(map_all);
    if (label_nodes() < before) collected++;
  }
  uint64_t restarts = 0, collected = 0;
};

// A long query makes labels a node a step, and those of the learnt clauses
// the solver deletes on the way stayed in the labels' AIG until the next
// query (on lamport_nonatomic.5 four million nodes, most of the peak of an
// itp run): they are collected at the search's restarts. Random 3-SAT over
// 220 variables, A its first half of the clauses and B the other: on a
// query that is unsatisfiable (minisat agrees) the labels are collected on
// the way, and the interpolant still follows from A and contradicts B, over
// the variables they share (judged by minisat).
TEST(OstrelItpContext, LabelsOfALongQueryAreCollectedOnTheWay) {
  proof_backend();
  const int nv = 220, nc = 970;
  int refuted = 0;
  // a seed whose query is refuted after some 10,000 conflicts, its learnt
  // clauses reduced on the way
  for (int seed : {3}) {
    std::mt19937 rng(seed);
    AigManager m;
    AigEdge a = m.aig_true(), b = m.aig_true();
    std::set<int32_t> in_a, in_b;
    for (int c = 0; c < nc; c++) {
      AigEdge cl = m.aig_false();
      for (int k = 0; k < 3; k++) {
        const int32_t v = 1 + int32_t(rng() % nv);
        (c < nc / 2 ? in_a : in_b).insert(v);
        cl = aig_not(m.make_and(aig_not(cl), aig_not(m.make_var(v) ^ (rng() & 1))));
      }
      AigEdge &side = c < nc / 2 ? a : b;
      side = m.make_and(side, cl);
    }
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    RestartsContext ctx(&m, s.get(), false);
    ctx.label_collect_min = 256;
    const int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
    ASSERT_TRUE(ctx.label_with({pb}));
    const int32_t la = ctx.encode(a, pa), lb = ctx.encode(b, pb);
    std::unique_ptr<SatSolver> judge(get_sat_solver_factory("minisat")->make_solver(false));
    CnfEncoder enc(&m, judge.get(), false, false);
    const int32_t ja = enc.encode(a), jb = enc.encode(b);
    const bool sat = ctx.solve({la, lb}, {pa, pb});
    ASSERT_EQ(sat, judge->solve({ja, jb})) << "seed " << seed;
    if (sat) continue;
    refuted++;
    EXPECT_GE(ctx.collected, 1u) << "seed " << seed << ", " << ctx.restarts << " restarts";
    const AigEdge itp = ctx.interpolant(s->proof_root(), {pb}, nullptr);
    for (const int32_t v : cone_variables(m, itp))
      EXPECT_TRUE(in_a.count(v) && in_b.count(v)) << "seed " << seed << ": variable " << v << " is not shared";
    const int32_t ji = enc.encode(itp);
    EXPECT_FALSE(judge->solve({ja, -ji})) << "seed " << seed << ": A does not imply the interpolant";
    EXPECT_FALSE(judge->solve({ji, jb})) << "seed " << seed << ": the interpolant meets B";
  }
  EXPECT_GE(refuted, 1);
}

// A collection of the labels gives the memory of the nodes it leaves back
// to the system: freed among blocks that stay (the solver's clauses and
// watches), it stayed resident, the peak of the labels' AIG held to the end
// of the run. Labels that no clause holds, a million gates made among
// blocks kept alive, with the heap's blocks taken from the program's heap
// (none mapped on its own) and never trimmed at a free: the collection
// leaves none of them, and the resident size falls by most of their pages.
TEST(OstrelItpContext, CollectedLabelsLeaveNoResidentMemory) {
  proof_backend();
  struct Heap {
    Heap() {
      mallopt(M_MMAP_THRESHOLD, 256 << 20);
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~Heap() {
      mallopt(M_MMAP_THRESHOLD, 128 << 10);
      mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
  } heap;
  AigManager m;
  std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
  ItpContext ctx(&m, s.get(), false);
  const int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
  // variables B uses, each a unit clause of A
  const int nv = 48;
  AigEdge all = m.aig_true();
  for (int v = 1; v <= nv; v++) all = m.make_and(all, m.make_var(v));
  ctx.encode(all, pb);
  std::vector<int32_t> lits;
  for (int v = 1; v <= nv; v++) {
    lits.push_back(ctx.lookup(m.make_var(v), pb));
    ctx.add_clause({lits.back()}, pa);
  }
  ASSERT_TRUE(ctx.label_with({pb}));
  std::vector<uint64_t> pool;
  for (int32_t l : lits) pool.push_back(ctx.leaf_label(&l, 1));
  std::mt19937 rng(5);
  std::vector<std::unique_ptr<char[]>> kept;
  const int32_t pivot = lits[0] < 0 ? -lits[0] : lits[0];
  while (ctx.label_nodes() < 1000000) {
    const uint64_t x = pool[rng() % pool.size()], y = pool[rng() % pool.size()] ^ (rng() & 1);
    const uint64_t r = ctx.resolve_labels(x, pivot, y);
    if (!aig_is_and(AigEdge(r))) continue;
    pool.push_back(r);
    if (pool.size() % 2048 == 0) {
      kept.emplace_back(new char[4096]);
      std::fill(kept.back().get(), kept.back().get() + 4096, char(1));
    }
  }
  const uint64_t before = resident_bytes();
  ctx.label_collect_min = 0;
  ctx.at_restart();
  EXPECT_LT(ctx.label_nodes(), 1000u);
  const uint64_t after = resident_bytes();
  // 16 bytes a node in pages, four a slot of the table
  EXPECT_GT(before, after + (uint64_t(12) << 20)) << "resident before " << before << ", after " << after;
}

// Judges, by every assignment of the variables 1..n, a sequence I_1 .. I_m
// drawn for the cuts of partitions P_0 .. P_m (cut j: A = P_0 .. P_{j-1}):
// I_j is implied by P_0 & .. & P_{j-1}, I_j & P_j implies I_{j+1}, I_m & P_m
// is false, and I_j depends on the variables of shared[j-1] only.
void expect_sequence(const std::vector<AigEdge> &itp, const std::vector<AigEdge> &parts,
                     const std::vector<std::vector<int32_t>> &shared, int n, AigManager &m, const std::string &what) {
  const size_t k = itp.size();
  ASSERT_EQ(k + 1, parts.size()) << what;
  for (int bits = 0; bits < (1 << n); bits++) {
    std::map<int32_t, bool> val;
    for (int v = 1; v <= n; v++) val[v] = (bits >> (v - 1)) & 1;
    std::vector<bool> p, i;
    for (AigEdge e : parts) p.push_back(eval(e, val, m));
    for (AigEdge e : itp) i.push_back(eval(e, val, m));
    bool prefix = true;
    for (size_t j = 0; j < k; j++) {
      prefix = prefix && p[j];
      if (prefix) {
        EXPECT_TRUE(i[j]) << what << ": the prefix does not imply element " << j + 1;
      }
      if (j + 1 < k && i[j] && p[j + 1]) {
        EXPECT_TRUE(i[j + 1]) << what << ": element " << j + 1 << " and its partition";
      }
      for (int v = 1; v <= n; v++) {
        if (std::find(shared[j].begin(), shared[j].end(), v) != shared[j].end()) continue;
        std::map<int32_t, bool> flipped = val;
        flipped[v] = !flipped[v];
        EXPECT_EQ(i[j], eval(itp[j], flipped, m)) << what << ": element " << j + 1 << " depends on variable " << v;
      }
    }
    EXPECT_FALSE(i[k - 1] && p[k]) << what << ": the last element meets the last partition";
  }
}

// Whether two edges are the same function of the variables 1..n.
bool same_function(AigEdge a, AigEdge b, int n, AigManager &m) {
  for (int bits = 0; bits < (1 << n); bits++) {
    std::map<int32_t, bool> val;
    for (int v = 1; v <= n; v++) val[v] = (bits >> (v - 1)) & 1;
    if (eval(a, val, m) != eval(b, val, m)) return false;
  }
  return true;
}

// The variables of k partitions in a chain: P_i has the local variable
// 2i+1, boundary b (between P_{b-1} and P_b) the variables 2b and 2k+b,
// which shared[b-1] lists; 3k-1 variables in all.
struct ChainVars {
  explicit ChainVars(int k) : vars(size_t(k)) {
    for (int i = 0; i < k; i++) {
      vars[size_t(i)].push_back(2 * i + 1);
      if (i > 0) vars[size_t(i)].insert(vars[size_t(i)].end(), {2 * i, 2 * k + i});
      if (i + 1 < k) vars[size_t(i)].insert(vars[size_t(i)].end(), {2 * i + 2, 2 * k + i + 1});
    }
    for (int b = 1; b < k; b++) shared.push_back({2 * b, 2 * k + b});
  }
  std::vector<std::vector<int32_t>> vars, shared;
};

// The cuts of a chain of partitions (cut j: B = P_j .. P_last) by j, each
// listed from the last partition on.
std::vector<std::vector<int32_t>> chain_cuts(const std::vector<int32_t> &parts) {
  std::vector<std::vector<int32_t>> cuts;
  for (size_t j = parts.size() - 1; j >= 1; j--) {
    cuts.push_back(cuts.empty() ? std::vector<int32_t>() : cuts.back());
    cuts.back().push_back(parts[j]);
  }
  std::reverse(cuts.begin(), cuts.end());
  return cuts;
}

// A formula over `vars` that some assignment of the variables 1..n
// satisfies, so that refutations take more than one partition.
AigEdge satisfiable_formula(AigManager &m, std::mt19937 &rng, const std::vector<int32_t> &vars, int n) {
  AigEdge f = random_formula(m, rng, vars, 4);
  while (same_function(f, m.aig_false(), n, m)) f = random_formula(m, rng, vars, 4);
  return f;
}

// A labelled context and its unlabelled twin over the same partitions,
// given the same conjuncts (assumed, with their partitions, or asserted),
// and the conjunction of each partition's.
struct TwinContexts {
  TwinContexts(AigManager &m, SatSolver *sl, SatSolver *sw, bool simple_cnf)
      : m(m), labelled(&m, sl, simple_cnf), walked(&m, sw, simple_cnf) {}
  void new_partition() {
    parts.push_back(labelled.new_partition());
    EXPECT_EQ(walked.new_partition(), parts.back());
    formula.push_back(m.aig_true());
  }
  // The literal of f in partition i in both.
  int32_t encode(AigEdge f, size_t i) {
    const int32_t l = labelled.encode(f, parts[i]);
    EXPECT_EQ(walked.encode(f, parts[i]), l);
    return l;
  }
  void add(size_t i, AigEdge f, bool assumed) {
    formula[i] = m.make_and(formula[i], f);
    const int32_t l = encode(f, i);
    if (assumed) {
      lits.push_back(l);
      lit_parts.push_back(parts[i]);
    } else {
      labelled.assert_unit(l, parts[i]);
      walked.assert_unit(l, parts[i]);
    }
  }
  AigManager &m;
  ItpContext labelled, walked;
  std::vector<int32_t> parts;
  std::vector<AigEdge> formula;
  std::vector<int32_t> lits, lit_parts;
};

// Sequences of interpolants from the labels of every cut at once (avy's):
// four partitions in a chain, each over a variable of its own and the two
// variables of each boundary at its sides, conjuncts added to random
// partitions between queries (the variables of some cuts' sides change: the
// solver starts afresh) and assumed or asserted. Every sequence is judged
// over every assignment, and is the sequence the walk over the refutation
// of an unlabelled twin draws, function by function: the twin's search is
// the same, and so is its refutation, whose McMillan interpolants the
// labels replay resolution by resolution. Some runs collect the labels
// before every solve; some let go of them as the sequence is drawn (the
// solver goes back to proofs) and query again. Then the labels only offered
// (avy's), to a solver whose bound on held proofs is a few steps: taken up
// by the queries that outgrow it, the others walked, all judged.
TEST(OstrelItpContext, LabelledSequencesOverRandomChains) {
  proof_backend();
  DpllProofSolverFactory small_bound(true, 6);
  for (const bool offered : {false, true}) {
  std::mt19937 rng(31);
  constexpr int kParts = 4, kVars = 11;
  const ChainVars chain(kParts);
  const std::vector<std::vector<int32_t>> &vars = chain.vars, &shared = chain.shared;
  int checked = 0, several = 0, taken_up = 0;
  for (int run = 0; run < 80; run++) {
    AigManager m;
    std::unique_ptr<SatSolver> sl((offered ? &small_bound : get_sat_solver_factory("dpll-proof"))->make_solver(true));
    std::unique_ptr<SatSolver> sw(get_sat_solver_factory("dpll-proof")->make_solver(true));
    TwinContexts twins(m, sl.get(), sw.get(), run % 2 == 1);
    ItpContext &labelled = twins.labelled, &walked = twins.walked;
    if (run % 3 == 0) labelled.label_collect_min = 0;
    for (int i = 0; i < kParts; i++) twins.new_partition();
    const std::vector<std::vector<int32_t>> cuts = chain_cuts(twins.parts);
    if (offered) {
      ASSERT_TRUE(labelled.offer_labels(cuts));
    } else {
      ASSERT_TRUE(labelled.label_with_cuts(cuts));
    }
    const std::vector<AigEdge> &formula = twins.formula;
    const std::vector<int32_t> &lits = twins.lits, &lit_parts = twins.lit_parts;
    const bool assumed = run % 4 != 0;
    auto add = [&](int i) { twins.add(size_t(i), satisfiable_formula(m, rng, vars[size_t(i)], kVars), assumed); };
    for (int i = 0; i < kParts; i++) add(i);
    for (int q = 0; q < 4; q++) {
      if (q > 0) add(int(rng() % kParts));
      const bool sat = labelled.solve(lits, lit_parts);
      ASSERT_EQ(walked.solve(lits, lit_parts), sat);
      if (sat) continue;
      checked++;
      const std::string what =
          std::string(offered ? "offered" : "labelled") + " run " + std::to_string(run) + " query " + std::to_string(q);
      if (!offered) {
        EXPECT_TRUE(labelled.labelled()) << what;
      }
      taken_up += labelled.labelled();
      // some runs let go of the labels as they are drawn (avy's), and ask
      // again: the solver is filled anew and labels its clauses afresh
      const bool last_use = run % 2 == 0;
      const std::vector<AigEdge> a = labelled.interpolants(sl->proof_root(), cuts, nullptr, last_use);
      const std::vector<AigEdge> b = walked.interpolants(sw->proof_root(), cuts, nullptr);
      expect_sequence(a, formula, shared, kVars, m, what + " labelled");
      expect_sequence(b, formula, shared, kVars, m, what + " walked");
      if (last_use) {
        EXPECT_LE(labelled.label_nodes(), 1u) << what << ": labels kept past their last use";
        EXPECT_FALSE(labelled.labelled()) << what;
        ASSERT_FALSE(labelled.solve(lits, lit_parts)) << what;
        expect_sequence(labelled.interpolants(sl->proof_root(), cuts, nullptr), formula, shared, kVars, m,
                        what + " walked after the labels");
      }
      bool nontrivial = false;
      for (size_t j = 0; j < a.size(); j++) {
        if (!offered) {
          EXPECT_TRUE(same_function(a[j], b[j], kVars, m)) << what << ": element " << j + 1;
        }
        nontrivial |= a[j] != m.aig_true() && a[j] != m.aig_false();
      }
      several += nontrivial;
      sl->release_proof();
      sw->release_proof();
      break;
    }
  }
  EXPECT_GE(checked, 40);
  EXPECT_GE(several, 20);
  if (offered) {
    // some queries outgrew the bound, some did not
    EXPECT_GT(taken_up, 0);
    EXPECT_LT(taken_up, checked);
  }
  }
}

// Labels carried from frame to frame (avy's): a chain of partitions grows
// by one after every refuted query, the cuts of the longer chain (cut j: B =
// P_j .. P_last) take the labels of the clauses the solver holds, and its
// derived clauses stay. The last partition's "bad" conjunct is assumed in
// its own query only; the others are assumed or asserted. Conjuncts added
// to older partitions may bring a variable of A into a B (the labels are
// then refused and made afresh). Every sequence is judged over every
// assignment, and is the one the walk over the refutation of an unlabelled
// twin draws, function by function: the twin keeps its derived clauses too
// (and starts afresh where the labels do), so its search is the same.
TEST(OstrelItpContext, LabelsCarriedToTheCutsOfAGrowingChain) {
  proof_backend();
  std::mt19937 rng(47);
  constexpr int kMaxParts = 4, kVars = 11;
  const ChainVars chain(kMaxParts);
  const std::vector<std::vector<int32_t>> &vars = chain.vars, &shared = chain.shared;
  int checked = 0, carried = 0, refused = 0;
  for (int run = 0; run < 60; run++) {
    AigManager m;
    std::unique_ptr<SatSolver> sl(get_sat_solver_factory("dpll-proof")->make_solver(true));
    std::unique_ptr<SatSolver> sw(get_sat_solver_factory("dpll-proof")->make_solver(true));
    TwinContexts twins(m, sl.get(), sw.get(), run % 2 == 1);
    ItpContext &labelled = twins.labelled, &walked = twins.walked;
    if (run % 3 == 0) labelled.label_collect_min = 0;
    const bool assumed = run % 4 != 0;
    const std::vector<int32_t> &parts = twins.parts;
    auto satisfiable = [&](const std::vector<int32_t> &v) { return satisfiable_formula(m, rng, v, kVars); };
    auto grow = [&]() {
      twins.new_partition();
      twins.add(parts.size() - 1, satisfiable(vars[parts.size() - 1]), assumed);
    };
    grow();
    grow();
    ASSERT_TRUE(labelled.label_with_cuts(chain_cuts(parts)));
    // the solver's rebuilds when the labels were carried: none in the query
    uint64_t rebuilds_at_carry = UINT64_MAX;
    bool grown = false;
    for (int q = 0; q < 12; q++) {
      const int last = int(parts.size()) - 1;
      if (q > 0 && rng() % 3 == 0) {
        const size_t i = rng() % parts.size();
        twins.add(i, satisfiable(vars[i]), assumed);
      }
      // the bad conjunct of this query, over the last partition's variables
      const AigEdge bad = satisfiable(vars[size_t(last)]);
      std::vector<int32_t> qlits = twins.lits, qparts = twins.lit_parts;
      qlits.push_back(twins.encode(bad, size_t(last)));
      qparts.push_back(parts[size_t(last)]);
      const std::vector<std::vector<int32_t>> cuts = chain_cuts(parts);
      // after a partition was added, once its query's clauses are all
      // there (as avy carries them)
      if (grown) {
        grown = false;
        if (labelled.carry_labels(cuts)) {
          carried++;
          rebuilds_at_carry = dpll_proof_store(*sl).rebuilds;
        } else {
          refused++;
          rebuilds_at_carry = UINT64_MAX;
          ASSERT_TRUE(labelled.label_with_cuts(cuts)) << run;
          // the twin starts afresh with it
          sw->set_proof_labels(nullptr);
        }
      }
      const bool sat = labelled.solve(qlits, qparts);
      ASSERT_EQ(walked.solve(qlits, qparts), sat);
      const std::string what = "run " + std::to_string(run) + " query " + std::to_string(q) + ", " +
                               std::to_string(parts.size()) + " partitions";
      if (rebuilds_at_carry != UINT64_MAX) {
        EXPECT_EQ(dpll_proof_store(*sl).rebuilds, rebuilds_at_carry) << what << ": the derived clauses went";
        rebuilds_at_carry = UINT64_MAX;
      }
      if (sat) continue;
      checked++;
      ASSERT_TRUE(labelled.labelled()) << what;
      const std::vector<AigEdge> a = labelled.interpolants(sl->proof_root(), cuts, nullptr);
      const std::vector<AigEdge> w = walked.interpolants(sw->proof_root(), cuts, nullptr);
      std::vector<AigEdge> judged = twins.formula;
      judged.back() = m.make_and(judged.back(), bad);
      const std::vector<std::vector<int32_t>> in_scope(shared.begin(), shared.begin() + std::ptrdiff_t(a.size()));
      expect_sequence(a, judged, in_scope, kVars, m, what + " labelled");
      expect_sequence(w, judged, in_scope, kVars, m, what + " walked");
      for (size_t j = 0; j < a.size(); j++)
        EXPECT_TRUE(same_function(a[j], w[j], kVars, m)) << what << ": element " << j + 1;
      sl->release_proof();
      sw->release_proof();
      labelled.collect_held_labels();
      if (parts.size() == size_t(kMaxParts)) break;
      grow();
      grown = true;
    }
  }
  EXPECT_GE(checked, 60);
  EXPECT_GE(carried, 20);
  EXPECT_GT(refused, 0);
}

// Labels are carried to a longer chain only while B's new variables are
// new ones: a conjunct of a B partition over a variable that only A had
// (x, of P_0) changes the labels of the clauses held over it (x was local
// to A there), and the labels are refused; a new partition over the shared
// variable and variables of its own is carried to.
TEST(OstrelItpContext, LabelsAreRefusedWhenAVariableOfAComesToB) {
  proof_backend();
  for (const bool x_to_b : {false, true}) {
    AigManager m;
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), false);
    const AigEdge x = m.make_var(1), y = m.make_var(2), z = m.make_var(3), w = m.make_var(4);
    const int32_t p0 = ctx.new_partition(), p1 = ctx.new_partition();
    ctx.assert_unit(ctx.encode(aig_not(m.make_and(aig_not(x), aig_not(y))), p0), p0);
    ctx.assert_unit(ctx.encode(aig_not(m.make_and(y, aig_not(z))), p1), p1);
    ASSERT_TRUE(ctx.label_with_cuts({{p1}}));
    ASSERT_TRUE(ctx.solve({}));
    const int32_t p2 = ctx.new_partition();
    ctx.assert_unit(ctx.encode(m.make_and(aig_not(z), w), p2), p2);
    if (x_to_b) ctx.assert_unit(ctx.encode(aig_not(m.make_and(aig_not(x), aig_not(z))), p1), p1);
    EXPECT_EQ(ctx.carry_labels({{p2}, {p2, p1}}), !x_to_b) << (x_to_b ? "x came to B" : "new variables only");
    EXPECT_TRUE(ctx.labelled());
  }
}

// The labels of one long query (nine pigeons into eight holes, the clauses
// spread over three partitions, both cuts labelled) are collected as the
// solver drops learnt clauses within it: collected only before a solve, the
// labels of every clause the query derived stayed until its end (a query of
// avy on lamport_nonatomic.5 made 94M resolution steps). The collections
// keep every label held: the sequence is the one drawn without them, gate
// for gate.
TEST(OstrelItpContext, LabelsOfALongQueryAreCollectedWithinIt) {
  proof_backend();
  constexpr int kHoles = 8, kParts = 3;
  AigManager m;
  auto x = [&](int pigeon, int hole) { return m.make_var(1 + pigeon * kHoles + hole); };
  // the clauses, by partition
  std::vector<std::vector<std::vector<AigEdge>>> clauses(kParts);
  for (int i = 0; i <= kHoles; i++) {
    std::vector<AigEdge> c;
    for (int h = 0; h < kHoles; h++) c.push_back(x(i, h));
    clauses[size_t(i % kParts)].push_back(c);
  }
  for (int h = 0; h < kHoles; h++)
    for (int i = 0; i <= kHoles; i++)
      for (int j = i + 1; j <= kHoles; j++) clauses[size_t((h + i) % kParts)].push_back({aig_not(x(i, h)), aig_not(x(j, h))});
  std::vector<uint64_t> collections;
  std::vector<std::vector<AigEdge>> seqs;
  for (const uint64_t min : {uint64_t(1) << 10, UINT64_MAX}) {
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), false);
    ctx.label_collect_min = min;
    std::vector<int32_t> parts;
    for (int p = 0; p < kParts; p++) parts.push_back(ctx.new_partition());
    const std::vector<std::vector<int32_t>> cuts = {{parts[2], parts[1]}, {parts[2]}};
    ASSERT_TRUE(ctx.label_with_cuts(cuts));
    for (int p = 0; p < kParts; p++)
      for (const auto &c : clauses[size_t(p)]) {
        std::vector<int32_t> lits;
        for (AigEdge l : c) lits.push_back(ctx.encode(l, parts[size_t(p)]));
        ctx.add_clause(lits, parts[size_t(p)]);
      }
    ASSERT_FALSE(ctx.solve({}));
    EXPECT_GT(s->num_conflicts(), 10000u);
    collections.push_back(ctx.label_collections());
    seqs.push_back(ctx.interpolants(s->proof_root(), cuts, nullptr));
  }
  EXPECT_GT(collections[0], 0u) << "labels not collected within the query";
  EXPECT_EQ(collections[1], 0u);
  EXPECT_EQ(seqs[0], seqs[1]);
  for (AigEdge e : seqs[0]) EXPECT_NE(aig_regular(e), m.aig_true()) << "a constant element";
}

// A clause of A over shared variables only (a next-state function folded to
// a constant) must count as A's, although every variable of it is also B's.
TEST(OstrelItpContext, ClausesOverSharedVariablesKeepTheirSide) {
  proof_backend();
  AigManager m;
  std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
  ItpContext ctx(&m, s.get(), false);
  int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
  AigEdge y = m.make_var(5);
  ctx.assert_unit(ctx.encode(aig_not(y), pa), pa);
  ctx.assert_unit(ctx.encode(y, pb), pb);
  ASSERT_FALSE(ctx.solve({}));
  EXPECT_EQ(ctx.interpolant(s->proof_root(), {pb}, nullptr), aig_not(y));
  EXPECT_EQ(ctx.interpolant(s->proof_root(), {pa}, nullptr), y);
}

// The origin table against a plain map over random literal sets, past
// several growths of its table, with clauses noted again from the same and
// from other partitions, and sets never noted (subsets, other signs); two
// clauses longer than a chunk of the pool among them. The pool holds its
// entries and at most one chunk of room more.
TEST(OstrelItpContext, ClauseOriginsAgreeWithAMap) {
  std::mt19937 rng(5);
  ClauseOrigins origins;
  std::map<std::vector<int32_t>, std::vector<int32_t>> ref;
  auto random_key = [&]() {
    std::vector<int32_t> k;
    const int n = int(rng() % 5);
    for (int i = 0; i < n; i++) {
      int32_t v = int32_t(rng() % 40) + 1;
      k.push_back((rng() & 1) ? v : -v);
    }
    std::sort(k.begin(), k.end());
    k.erase(std::unique(k.begin(), k.end()), k.end());
    return k;
  };
  auto agree = [&](const std::vector<int32_t> &k) {
    size_t n = 99;
    const int32_t *parts = origins.find(k, n);
    auto it = ref.find(k);
    if (it == ref.end()) {
      EXPECT_EQ(parts, nullptr);
      EXPECT_EQ(n, 0u);
      return;
    }
    ASSERT_NE(parts, nullptr);
    std::vector<int32_t> got(parts, parts + n), want = it->second;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  };
  agree({1, 2});
  for (int i = 0; i < 6000; i++) {
    std::vector<int32_t> k = random_key();
    if (i == 1000 || i == 3001) {
      k.clear();
      for (int32_t v = 1; v <= int32_t(ClauseOrigins::kChunk) + 9; v++) k.push_back(i == 1000 ? v : -v);
      std::sort(k.begin(), k.end());
    }
    const int32_t p = int32_t(rng() % (i % 7 == 0 ? 4 : 1));
    origins.add(k, p);
    std::vector<int32_t> &parts = ref[k];
    if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
    if (i % 50 == 0)
      for (const auto &kv : ref) agree(kv.first);
    agree(random_key());
  }
  EXPECT_EQ(origins.size(), ref.size());
  EXPECT_GT(ref.size(), 2000u);
  for (const auto &kv : ref) agree(kv.first);
  EXPECT_GT(origins.pool_used(), 2 * ClauseOrigins::kChunk);
  EXPECT_LE(origins.pool_room(), origins.pool_used() + ClauseOrigins::kChunk);
}

// The variable sets of the partitions, as bit sets, against std::set.
// The clauses of a partition's gates hold a variable its encoder made, which
// places them: the table of origins notes none of them (it held an entry for
// every clause the encoders made, the gates of a million-node sequence
// among them). The interpolants stay right: the random pairs above.
TEST(OstrelItpContext, GateClausesTakeNoEntryInTheOrigins) {
  proof_backend();
  std::mt19937 rng(5);
  for (bool simple : {false, true}) {
    AigManager m;
    std::vector<int32_t> va, vb;
    for (int32_t v = 1; v <= 30; v++) (v <= 20 ? va : vb).push_back(v);
    for (int32_t v = 15; v <= 20; v++) vb.push_back(v);
    AigEdge a = random_formula(m, rng, va, 3000), b = random_formula(m, rng, vb, 3000);
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), simple);
    const int32_t pa = ctx.new_partition(), pb = ctx.new_partition();
    const int32_t la = ctx.encode(a, pa), lb = ctx.encode(b, pb);
    ASSERT_NE(la, 0);
    ASSERT_NE(lb, 0);
    EXPECT_LT(ctx.noted_clauses(), 10u) << "cnf " << simple;
    // the units asserted by hand are noted
    ctx.assert_unit(la, pa);
    ctx.assert_unit(lb, pb);
    EXPECT_LT(ctx.noted_clauses(), 12u) << "cnf " << simple;
    EXPECT_GE(ctx.noted_clauses(), 2u) << "cnf " << simple;
  }
}

TEST(OstrelItpContext, VarSetsAgreeWithASet) {
  std::mt19937 rng(7);
  for (int32_t range : {1, 63, 64, 65, 5000, 300000}) {
    VarSet vs;
    std::set<int32_t> ref;
    for (int i = 0; i < 2000; i++) {
      const int32_t v = 1 + int32_t(rng() % uint32_t(range));
      vs.insert(v);
      ref.insert(v);
    }
    std::vector<int32_t> got;
    vs.for_each([&](int32_t v) { got.push_back(v); });
    EXPECT_EQ(got, std::vector<int32_t>(ref.begin(), ref.end())) << range;
    for (int32_t v = 0; v <= range + 70; v += 1 + range / 500) EXPECT_EQ(vs.contains(v), ref.count(v) == 1) << v;
  }
}

namespace {
// Loads a generated model, and frees its record.
bool load_generated(Model &model, aiger_record *r) {
  const bool ok = model.load_aiger(r) == 1;
  aiger_record_destroy(r);
  return ok;
}
}  // namespace

TEST(OstrelItpContext, StateUnrollerCopiesAndRollsBack) {
  Model model;
  ASSERT_TRUE(load_generated(model, shift(3, false)));
  StateUnroller u(model);
  AigEdge l = model.latches()[1];
  AigEdge c0 = u.unroll_states(l, 0), c1 = u.unroll_states(l, 1), c2 = u.unroll_states(l, 2);
  EXPECT_NE(c0, c1);
  EXPECT_NE(c1, c2);
  EXPECT_NE(c0, c2);
  EXPECT_EQ(u.unroll_states(model.primed(l), 1), c2);
  for (AigEdge c : {c0, c1, c2}) EXPECT_EQ(u.rollback(c), l);
  AigEdge both = u.own_aig.make_and(c1, aig_not(u.unroll_states(model.latches()[0], 1)));
  EXPECT_EQ(u.rollback(both), model.aig().make_and(l, aig_not(model.latches()[0])));
}

// The copies of the gates of one frame forgotten, those of the leaves
// kept: unrolled there again, a formula is the node it was (none made),
// every frame's copies of the latches and inputs are those made before,
// and the other frames keep their copies. Cases: a counter with noise
// inputs, a shift register.
TEST(OstrelItpContext, StateUnrollerForgetsTheGateCopiesOfAFrame) {
  for (aiger_record *r : {counter(5, 31, 29, 2), shift(4, true)}) {
    Model model;
    ASSERT_TRUE(load_generated(model, r));
    StateUnroller u(model);
    const AigEdge trans = model.trans_formula(), bad = aig_not(model.properties()[0].edge);
    std::vector<AigEdge> t, b;
    for (int k = 0; k < 4; k++) {
      t.push_back(u.unroll_states(trans, k));
      b.push_back(u.unroll_states(bad, k));
    }
    std::vector<AigEdge> leaves = model.latches();
    leaves.insert(leaves.end(), model.inputs().begin(), model.inputs().end());
    std::vector<AigEdge> copies;
    for (int k = 0; k < 5; k++)
      for (AigEdge l : leaves) copies.push_back(u.unroll_states(l, k));
    const size_t held = u.copies_held();
    const uint64_t next = u.own_aig.next_id();
    u.forget_gate_copies(2);
    EXPECT_LT(u.copies_held(), held);
    const size_t after = u.copies_held();
    EXPECT_EQ(u.unroll_states(trans, 3), t[3]);
    EXPECT_EQ(u.unroll_states(bad, 1), b[1]);
    EXPECT_EQ(u.copies_held(), after) << "a copy of another frame was forgotten";
    size_t i = 0;
    for (int k = 0; k < 5; k++)
      for (AigEdge l : leaves) EXPECT_EQ(u.unroll_states(l, k), copies[i++]) << "frame " << k;
    EXPECT_EQ(u.unroll_states(bad, 2), b[2]);
    EXPECT_EQ(u.unroll_states(trans, 2), t[2]);
    EXPECT_EQ(u.copies_held(), held);
    EXPECT_EQ(u.own_aig.next_id(), next) << "a node made anew";
  }
}

// Formulas moved between frames inside the unroller's AIG (retime) and into
// another unroller (adopt) are the copies unroll_states makes there, and
// roll back to the same model formula.
// Copies made after a mark of the unroller's AIG, of model nodes made
// before it as well as after, are forgotten before the nodes are dropped:
// asked again, the unroller makes them anew (new ids), and the copies and
// rollbacks of before the mark stay.
TEST(OstrelItpContext, StateUnrollerForgetsCopiesDroppedFromItsAig) {
  Model model;
  ASSERT_TRUE(load_generated(model, shift(3, false)));
  StateUnroller u(model);
  const AigEdge l0 = model.latches()[0], l1 = model.latches()[1], l2 = model.latches()[2];
  const AigEdge kept = u.unroll_states(model.aig().make_and(l0, l1), 1);
  const AigEdge old_node = model.aig().make_and(l1, aig_not(l2));
  const uint64_t model_mark = model.aig().mark(), mark = u.own_aig.mark();
  const AigEdge new_node = model.aig().make_and(old_node, l0);
  for (AigEdge x : {old_node, new_node}) {
    const AigEdge c = u.unroll_states(x, 0);
    ASSERT_GE(aig_id(c), mark);
    EXPECT_EQ(u.rollback(c), x);
  }
  u.forget_rollbacks_since(model_mark);
  u.forget_copies_since(mark);
  u.own_aig.drop_since(mark);
  model.aig().drop_since(model_mark);
  const uint64_t next = u.own_aig.next_id();
  const AigEdge again = u.unroll_states(old_node, 0);
  EXPECT_GE(aig_id(again), next);
  EXPECT_EQ(u.rollback(again), old_node);
  EXPECT_EQ(u.unroll_states(model.aig().make_and(l0, l1), 1), kept);
  const AigEdge remade = model.aig().make_and(old_node, l0);
  EXPECT_EQ(u.rollback(u.unroll_states(remade, 0)), remade);
}

TEST(OstrelItpContext, StateUnrollerRetimesAndAdopts) {
  Model model;
  ASSERT_TRUE(load_generated(model, shift(3, false)));
  AigManager &a = model.aig();
  // over latches and the input of one frame
  AigEdge f = a.make_and(model.latches()[0], aig_not(a.make_and(model.latches()[2], model.inputs()[0])));
  StateUnroller u(model), v(model);
  for (int32_t from : {0, 1, 3})
    for (int32_t to : {0, 2, 3}) {
      EXPECT_EQ(u.retime(u.unroll_states(f, from), to), u.unroll_states(f, to)) << from << " -> " << to;
    }
  std::vector<AigEdge> memo;
  const AigEdge trans = model.trans_formula();
  for (int32_t k : {2, 0, 1}) {
    AigEdge t = u.unroll_states(trans, k);
    AigEdge moved = v.adopt(u, t, memo);
    EXPECT_EQ(moved, v.unroll_states(trans, k)) << k;
    EXPECT_EQ(v.rollback(moved), u.rollback(t)) << k;
  }
  // The same moves from an unroller that goes afterwards, its memo kept in
  // its own nodes: the same copies, made in the same order.
  {
    StateUnroller w(model);
    auto gone = std::make_unique<StateUnroller>(model);
    std::vector<AigEdge> sources;
    for (int32_t k : {2, 0, 1}) sources.push_back(gone->unroll_states(trans, k));
    sources.push_back(gone->own_aig.make_and(sources[0], aig_not(sources[2])));
    std::vector<AigEdge> moved;
    for (AigEdge t : sources) moved.push_back(w.adopt_consuming(*gone, t));
    gone.reset();
    size_t i = 0;
    for (int32_t k : {2, 0, 1}) EXPECT_EQ(moved[i++], w.unroll_states(trans, k)) << k;
    EXPECT_EQ(moved[3], w.own_aig.make_and(moved[0], aig_not(moved[2])));
  }
  // The table of copies holds an entry a variable number, not a node id:
  // the copies of frames 0 and 1 were made after the gates of frame 2.
  uint64_t vars = 0;
  for (uint64_t id = 1; id < v.own_aig.next_id(); id++)
    vars += AigManager::is_node_id(id) && v.own_aig.node(id)->right == 0;
  EXPECT_LE(v.origin.size(), uint64_t(model.next_var_id) + vars) << v.own_aig.next_id() << " nodes";
  EXPECT_LE(v.frame.size(), uint64_t(model.next_var_id) + vars) << v.own_aig.next_id() << " nodes";
}

// A formula over the copies of frame 1 encoded as its copy at frame 3
// (encode_renamed) without that copy being built: the unroller's AIG keeps
// its node count, the encoding is equivalent to that of the copy retime
// builds, and the interpolants of refutations against it separate an A over
// frame 3 from the copy (judged by enumerating every assignment). A
// partition that holds a node of the cone already refuses the renaming.
TEST(OstrelItpContext, EncodesAFrameCopyItNeverBuilds) {
  proof_backend();
  aiger_record *r = shift(3, false);
  Model model;
  ASSERT_EQ(model.load_aiger(r), 1);
  aiger_record_destroy(r);
  StateUnroller u(model);
  AigManager &m = u.own_aig;
  std::vector<AigEdge> leaves(model.latches());
  leaves.insert(leaves.end(), model.inputs().begin(), model.inputs().end());
  std::vector<int32_t> at1, at3;
  for (AigEdge l : leaves) {
    at1.push_back(aig_var(u.unroll_states(l, 1)));
    at3.push_back(aig_var(u.unroll_states(l, 3)));
  }
  const auto to3 = [&u](AigEdge leaf) { return u.copy_at(leaf, 3); };
  std::mt19937 rng(5);
  int separated = 0;
  for (int round = 0; round < 200; round++) {
    const AigEdge f = random_formula(m, rng, at1, 3 + int(rng() % 8));
    const AigEdge a = random_formula(m, rng, at3, 3 + int(rng() % 8));
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
    ItpContext ctx(&m, s.get(), round % 2 == 1);
    const int32_t pa = ctx.new_partition(), pb = ctx.new_partition(), pc = ctx.new_partition();
    const uint64_t nodes = m.num_nodes();
    const int32_t lb = ctx.encode_renamed(f, pb, to3);
    EXPECT_EQ(m.num_nodes(), nodes) << "round " << round;
    const AigEdge moved = u.retime(f, 3);
    const int32_t lc = ctx.encode(moved, pc);
    EXPECT_FALSE(ctx.solve({lb, -lc})) << "round " << round;
    EXPECT_FALSE(ctx.solve({-lb, lc})) << "round " << round;
    if (ctx.solve({ctx.encode(a, pa), lb}, {pa, pb})) continue;
    separated++;
    const AigEdge i = ctx.interpolant(s->proof_root(), {pb}, nullptr);
    for (unsigned bits = 0; bits < (1u << at3.size()); bits++) {
      std::map<int32_t, bool> val;
      for (size_t k = 0; k < at3.size(); k++) val[at3[k]] = (bits >> k) & 1;
      const bool vi = eval(i, val, m);
      if (eval(a, val, m)) {
        EXPECT_TRUE(vi) << "round " << round << ": A does not imply the interpolant";
      }
      if (eval(moved, val, m)) {
        EXPECT_FALSE(vi) << "round " << round << ": the interpolant meets the moved formula";
      }
    }
  }
  EXPECT_GE(separated, 20);
  // a gate over frame 1 that the partition holds already
  const AigEdge g = m.make_and(m.make_var(at1[0]), aig_not(m.make_var(at1[1])));
  std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
  ItpContext ctx(&m, s.get(), false);
  const int32_t p = ctx.new_partition();
  ctx.encode(aig_not(g), p);
  EXPECT_THROW(ctx.encode_renamed(m.make_and(g, m.make_var(at1[2])), p, to3), std::logic_error);
}

// What is wrong with a sequence of interpolants of an unrolling (parts:
// Init(0), T(0) .. T(k-1), Bad(k); element j for the cut after parts[j]),
// judged by MiniSat over the unroller's AIG: Init(0) must imply the first
// element, each element and the next part the next element, the last
// element must meet no state of Bad(k), and element j must be over the
// latches of frame j alone. Empty when nothing is.
std::string unrolling_sequence_fault(StateUnroller &u, const std::vector<AigEdge> &parts,
                                     const std::vector<AigEdge> &itp) {
  if (itp.size() + 1 != parts.size()) return "a sequence of " + std::to_string(itp.size()) + " elements";
  std::unique_ptr<SatSolver> s(get_sat_solver_factory("minisat-core")->make_solver(false));
  CnfEncoder enc(&u.own_aig, s.get(), false, false);
  auto sat = [&](std::vector<AigEdge> conj) {
    std::vector<int32_t> as;
    for (AigEdge e : conj) as.push_back(enc.encode(e));
    return s->solve(as);
  };
  if (sat({parts[0], aig_not(itp[0])})) return "Init(0) does not imply element 0";
  for (size_t j = 0; j + 1 < itp.size(); j++)
    if (sat({itp[j], parts[j + 1], aig_not(itp[j + 1])}))
      return "element " + std::to_string(j) + " and its part do not imply element " + std::to_string(j + 1);
  if (sat({itp.back(), parts.back()})) return "the last element meets Bad";
  for (size_t j = 0; j < itp.size(); j++)
    for (const int32_t var : cone_variables(u.own_aig, itp[j])) {
      const size_t v = size_t(var);
      if (v >= u.origin.size() || !u.model->is_latch(u.origin[v]) || u.frame[v] != int32_t(j))
        return "element " + std::to_string(j) + " uses a variable other than the latches of its frame";
    }
  return "";
}

// dar's global strengthening draws a sequence from the refutation of an
// unrolling. The refutations of the checked back end, every chain replayed
// step by step, and the sequences drawn from them, judged by MiniSat,
// whether the minimisation of the learnt clauses walks through any number
// of reasons or through a few (dar's global unrolling) or one. The
// counter's and the pigeonhole's queries take learnt clauses by the
// hundred; the shift register's and the mutex's are refuted at the base
// level. A sequence with its first element negated fails the judge.
TEST(OstrelItpContext, UnrollingSequencesUnderBoundedMinimisation) {
  proof_backend();
  struct Case {
    aiger_record *r;
    int depth;
    const char *name;
  } cases[] = {{counter(5, 20, 27, 1), 8, "counter5"}, {counter(6, 40, 50, 2), 24, "counter6"},
               {shift(8, true), 6, "shift8"}, {pigeonhole(6), 1, "pigeonhole6"}, {mutex(true), 4, "mutex"}};
  for (Case &c : cases) {
    Model model;
    ASSERT_EQ(model.load_aiger(c.r), 1) << c.name;
    aiger_record_destroy(c.r);
    for (const uint32_t walks : {0u, 16u, 1u}) {
      const std::string what = std::string(c.name) + " walks " + std::to_string(walks);
      StateUnroller u(model);
      const AigEdge bad = model.aig().make_and(aig_not(model.properties()[0].edge), model.get_constraint());
      std::vector<AigEdge> parts{u.at_time(model.init_formula(), 0)};
      for (int t = 0; t < c.depth; t++) parts.push_back(u.at_time(model.trans_formula(), t));
      parts.push_back(u.at_time(bad, c.depth));
      std::unique_ptr<SatSolver> s(get_sat_solver_factory("dpll-proof")->make_solver(true));
      s->set_minimization_walk_bound(walks);
      ItpContext ctx(&u.own_aig, s.get(), false);
      std::vector<int32_t> ps;
      for (AigEdge e : parts) {
        ps.push_back(ctx.new_partition());
        ctx.assert_unit(ctx.encode(e, ps.back()), ps.back());
      }
      ASSERT_FALSE(ctx.solve({})) << what;
      EXPECT_EQ(check_refutation(*s, s->proof_root()), "") << what;
      std::vector<std::vector<int32_t>> cuts;
      for (size_t j = 1; j < ps.size(); j++) cuts.emplace_back(ps.begin() + std::ptrdiff_t(j), ps.end());
      std::vector<AigEdge> seq = ctx.interpolants(s->proof_root(), cuts, nullptr);
      EXPECT_EQ(unrolling_sequence_fault(u, parts, seq), "") << what;
      seq[0] = aig_not(seq[0]);
      EXPECT_NE(unrolling_sequence_fault(u, parts, seq), "") << what << ": a wrong element passes";
    }
  }
}

// ---------------------------------------------------------------------------
// Interpolation provers

const char *const kItpProvers[] = {"itp", "itps", "dar", "avy"};

TEST(OstrelItpProvers, GeneratedFamiliesAgreeAndReplay) {
  std::vector<ModelCase> fams = {{counter(3, 7, 6), 1, "counter3 unsafe"}, {counter(3, 4, 6), 0, "counter3 safe"},
                           {counter(4, 11, 14), 0, "counter4 safe"}, {counter(4, 15, 14), 1, "counter4 unsafe"},
                           {shift(4, false), 1, "shift4 unsafe"},    {shift(6, true), 0, "shift6 safe"},
                           {mutex(true), 0, "mutex safe"},           {mutex(false), 1, "mutex unsafe"}};
  for (ModelCase &f : fams) {
    Outcome ic3 = run(f.r, "ic3");
    ASSERT_EQ(ic3.status, f.expected) << f.name;
    for (const char *alg : kItpProvers)
      for (const char *cnf : {"0", "1"}) {
        Outcome o = run(f.r, alg, {{"-s", proof_backend()}, {"-c", cnf}});
        EXPECT_EQ(o.status, f.expected) << f.name << " " << alg << " cnf " << cnf;
        EXPECT_TRUE(o.witness_ok) << f.name << " " << alg;
      }
    // Windows and resets of "itp" keep the verdict.
    for (auto opts : std::vector<std::vector<std::pair<const char *, const char *>>>{
             {{"-itp-bad-window", "0"}}, {{"-itp-bad-window", "1"}}, {{"-ic3-sat-reset", "3"}}}) {
      opts.push_back({"-s", proof_backend()});
      Outcome o = run(f.r, "itp", opts);
      EXPECT_EQ(o.status, f.expected) << f.name << " itp " << opts[0].first;
      EXPECT_TRUE(o.witness_ok) << f.name;
    }
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// A model whose one latch is set by a constant next-state function: the
// transition ties a shared copy to the constant.
TEST(OstrelItpProvers, ConstantNextStateFunctions) {
  for (bool safe : {true, false}) {
    Builder b;
    unsigned in = b.input();
    unsigned q = b.var(), p = b.var();
    aiger_record_add_latch(b.r, q, 0, nullptr);          // always 0
    aiger_record_add_latch(b.r, p, b.or_(p, in), nullptr);  // sticky
    aiger_record_add_bad(b.r, safe ? b.and_(q, p) : p, nullptr);
    for (const char *alg : kItpProvers) {
      Outcome o = run(b.r, alg, {{"-s", proof_backend()}});
      EXPECT_EQ(o.status, safe ? 0 : 1) << alg;
      EXPECT_TRUE(o.witness_ok) << alg;
    }
    aiger_record_destroy(b.r);
  }
}

TEST(OstrelItpProvers, MinisatBackEndsStopWithTheProofError) {
  aiger_record *safe = counter(3, 4, 6);
  for (const char *alg : kItpProvers) {
    ostrel_handle *h = ostrel_create();
    ASSERT_EQ(ostrel_set_option(h, "-a", alg), 0);
    ASSERT_EQ(ostrel_load_aiger(h, safe), 0);
    EXPECT_EQ(ostrel_prove(h, 0), -1) << alg;
    ostrel_destroy(h);
  }
  Options o;
  Model m;
  ASSERT_EQ(m.load_aiger(safe), 1);
  try {
    std::unique_ptr<Prover> p(create_prover("itps", o, m, 0));
    ADD_FAILURE() << "no error";
  } catch (const Prover::error &e) {
    EXPECT_STREQ(e.what(), "no proof generation available for solver minisat");
  }
  aiger_record_destroy(safe);
  // A violation in an initial state is found before any proof is needed.
  Builder b;
  unsigned q = b.var();
  aiger_record_add_latch(b.r, q, q, nullptr);
  b.r->latches[0].reset = 1;
  aiger_record_add_bad(b.r, q, nullptr);
  Outcome out = run(b.r, "itp");
  EXPECT_EQ(out.status, 1);
  EXPECT_TRUE(out.witness_ok);
  aiger_record_destroy(b.r);
}

TEST(OstrelItpProvers, DepthBoundAndStatistics) {
  // Safe but deep: a 6-bit counter needs many bounds.
  aiger_record *r = counter(6, 62, 63);
  Model model;
  ASSERT_EQ(model.load_aiger(r), 1);
  aiger_record_destroy(r);
  Options o;
  o.set("-s", proof_backend());
  o.set("-maxdepth", "3");
  for (const char *alg : kItpProvers) {
    std::unique_ptr<Prover> p(create_prover(alg, o, model, 0));
    ASSERT_TRUE(p) << alg;
    int v = p->prove();
    auto stats = p->get_stats();
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.back().first, "memory_used_mb");
    EXPECT_EQ(stats.front().first, "reached_depth");
    if (v == 2) {
      EXPECT_LE(std::stoi(stats.front().second), 3) << alg;
    }
    EXPECT_NE(v, 0) << alg;
    std::vector<Cube> cex;
    EXPECT_EQ(p->get_counterexample(cex), -2);
    // Only Avy keeps frames that may form an invariant.
    if (std::string(alg) != "avy") {
      EXPECT_FALSE(p->get_invariant(cex)) << alg;
    }
  }
}

// The live nodes and the next id of the model's AIG at every bound.
struct ModelAigSizes : Prover::SearchBoundCallback {
  explicit ModelAigSizes(Model &m) : m(m) {}
  void operator()(int) override {
    nodes.push_back(m.aig().num_nodes());
    ids.push_back(m.aig().next_id());
  }
  Model &m;
  std::vector<uint64_t> nodes, ids;
};

// The prover of the proof back end on property 0, its bounds watched.
std::unique_ptr<Prover> watched_prover(const char *alg, Model &model, ModelAigSizes &sizes) {
  Options o;
  o.set("-s", proof_backend());
  std::unique_ptr<Prover> p(create_prover(alg, o, model, 0));
  if (p) p->set_search_bound_callback(&sizes);
  return p;
}

// dar builds its interpolants and the frame copies of its sequences in the
// unroller's AIG alone, and itp its interpolants there at frame 0: the
// model's AIG keeps its size from the first bound on, however many bounds
// the proof takes (it grew by every gate of every interpolant, itp's until
// its context was made anew). The verdicts are berkeley-abc's, the
// counterexamples replayed.
TEST(OstrelItpProvers, InterpolantsLeaveTheModelAigAsItIs) {
  // models that take the provers several bounds (itp proves counter6 at
  // its first)
  std::vector<ModelCase> fams = {{counter(6, 62, 63), 0, "counter6 safe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {counter(5, 31, 29, 2), 1, "counter5 unsafe"}};
  for (ModelCase &f : fams) {
    expect_abc_agrees(f);
    for (const char *alg : {"dar", "itp"}) {
      if (f.name == "counter6 safe" && std::string(alg) == "itp") continue;
      if (f.expected == 1) {
        Outcome o = run(f.r, alg, {{"-s", proof_backend()}});
        EXPECT_EQ(o.status, 1) << f.name << " " << alg;
        EXPECT_TRUE(o.witness_ok) << f.name << " " << alg;
      }
      Model model;
      ASSERT_EQ(model.load_aiger(f.r), 1);
      ModelAigSizes sizes(model);
      std::unique_ptr<Prover> p = watched_prover(alg, model, sizes);
      ASSERT_TRUE(p);
      // prove() gives 1 for a proof, 0 for a counterexample
      EXPECT_EQ(p->prove(), f.expected == 0 ? 1 : 0) << f.name << " " << alg;
      ASSERT_GE(sizes.ids.size(), 3u) << f.name << " " << alg;
      for (uint64_t n : sizes.ids) EXPECT_EQ(n, sizes.ids.front()) << f.name << " " << alg;
      EXPECT_EQ(model.aig().next_id(), sizes.ids.front()) << f.name << " " << alg;
    }
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// Judges avy's answer v on r (1 safe, 0 unsafe; `expected` 0 safe, 1
// unsafe): a safe answer's frames must form an invariant of the model as
// read, and a run through the C interface over `solver` must give a
// counterexample that replays.
void judge_avy(aiger_record *r, Prover &p, int v, int expected, const std::string &name, const char *solver) {
  if (v == 1) {
    std::vector<Cube> inv;
    ASSERT_TRUE(p.get_invariant(inv)) << name;
    const std::vector<std::vector<unsigned>> clauses = test_models::aiger_literal_lists(inv);
    const char *why = "";
    EXPECT_TRUE(witness_check::check_invariant(r, 0, clauses, &why)) << name << ": " << why;
  } else {
    Outcome out = run(r, "avy", {{"-s", solver}});
    EXPECT_EQ(out.status, expected) << name;
    EXPECT_TRUE(out.witness_ok) << name;
  }
}

// Avy's interpolants, frame formulas and targets serve one iteration: the
// model's AIG holds as many nodes at every bound as at the first (it grew by
// every gate of every interpolant and target, millions of nodes in a long
// run), while ids keep growing. The verdict is berkeley-abc's, the frames'
// invariant is re-checked, and a deep unsafe counter's counterexample is
// replayed.
TEST(OstrelItpProvers, AvyDropsEachIterationsNodes) {
  struct Case {
    aiger_record *r;
    int expected;  // 0 safe, 1 unsafe, as abc and the C interface say
    const char *name;
  } cases[] = {{counter(6, 62, 63), 0, "counter6 safe"}, {counter(5, 30, 20), 1, "counter5 unsafe"},
               {counter(4, 11, 14), 0, "counter4 safe"}};
  for (Case &c : cases) {
    const int abc = abc_verdict(write_temp(c.r));
    if (abc >= 0) {
      EXPECT_EQ(abc, c.expected) << c.name << " berkeley-abc";
    }
    Model model;
    ASSERT_EQ(model.load_aiger(c.r), 1) << c.name;
    ModelAigSizes sizes(model);
    std::unique_ptr<Prover> p = watched_prover("avy", model, sizes);
    ASSERT_TRUE(p);
    // The prover itself answers 1 for safe, 0 for unsafe.
    const int v = p->prove();
    EXPECT_EQ(v, 1 - c.expected) << c.name;
    ASSERT_GE(sizes.nodes.size(), 3u) << c.name;
    for (uint64_t n : sizes.nodes) EXPECT_EQ(n, sizes.nodes.front()) << c.name;
    EXPECT_GT(sizes.ids.back(), sizes.ids.front()) << c.name << ": no iteration made a node";
    judge_avy(c.r, *p, v, c.expected, c.name, proof_backend());
    aiger_record_destroy(c.r);
  }
}

// Avy's IC3 encodes a new target (frame formula or interpolant) at every
// level of every iteration, each once: what it keeps of the targets of
// earlier updates must not grow with their number. The unroller's memo held
// the step-0 copy of every gate of every target, and the frontier's table of
// cuts an entry for every gate ever encoded there; on exit.5 the two held
// 530 MB of an 854 MB heap peak in a run of 400 s. Here five updates of five
// frames, each over interpolants of fresh gates (the property, true in
// every reachable state, or a random formula over the latches).
TEST(OstrelItpProvers, AvyIC3KeepsNothingOfEarlierTargets) {
  aiger_record *r = counter(6, 62, 63);
  Model model;
  ASSERT_EQ(model.load_aiger(r), 1);
  aiger_record_destroy(r);
  struct Probe : AvyIC3 {
    using AvyIC3::AvyIC3;
    size_t unrolled() const { return unroller.memo_size(); }
    bool cut_known(uint64_t id) const { return frontier_memo.find(id) != nullptr; }
  };
  Options o;
  Probe ic3(o, model, 0);
  ic3.initialize();
  std::vector<int32_t> latch_vars;
  for (AigEdge l : model.latches()) latch_vars.push_back(aig_var(l));
  AigManager &aig = model.aig();
  const AigEdge property = model.properties()[0].edge;
  std::mt19937 rng(7);
  std::vector<std::vector<Cube>> frames(5);
  std::vector<uint64_t> earlier_gates;
  for (int round = 0; round < 5; round++) {
    const uint64_t first = aig.next_id();
    std::vector<AigEdge> itps;
    for (size_t k = 0; k + 1 < frames.size(); k++)
      itps.push_back(aig_not(aig.make_and(aig_not(property), aig_not(random_formula(aig, rng, latch_vars, 40)))));
    ic3.update(frames, 0, itps);
    // The frames stay sound: no cube holds the initial state (counter 0).
    for (size_t k = 1; k < frames.size(); k++)
      for (const Cube &c : frames[k]) {
        bool holds_init = true;
        for (AigEdge l : c) holds_init &= aig_is_neg(l);
        EXPECT_FALSE(holds_init) << "frame " << k;
      }
    size_t known = 0;
    for (uint64_t id : earlier_gates) known += ic3.cut_known(id);
    EXPECT_EQ(known, 0u) << "cuts of earlier targets' gates, round " << round;
    EXPECT_LE(ic3.unrolled(), model.latches().size() + model.inputs().size()) << "round " << round;
    for (uint64_t id = first; id < aig.next_id(); id++)
      if (AigManager::is_node_id(id)) earlier_gates.push_back(id);
  }
  EXPECT_GT(earlier_gates.size(), 400u);
}

// Solvers of the checked proof back end, watched: at every clause added to
// any solver of the run and at every search, each proof-keeping solver must
// hold no copy of a refutation (its interpolants were drawn by then, and the
// copy of a long query's refutation is hundreds of MB: it stayed through the
// encoding of the interpolant and the plain solver's checks that followed).
struct WatchedProofSolvers : SatSolverFactory {
  struct Solver : SatSolver {
    Solver(WatchedProofSolvers *w, SatSolver *s, bool proofs) : watch(w), inner(s), proofs(proofs) {}
    ~Solver() override {
      if (!proofs) watch->most_plain_clauses = std::max(watch->most_plain_clauses, clauses);
      if (proofs && spent) {
        watch->global_solvers++;
        watch->global_rebuilds += dpll_proof_store(*inner).rebuilds;
        watch->global_own_bounds.insert(own_bound);
      }
      if (proofs && !spent) watch->pair_own_bounds.insert(own_bound);
      watch->live.erase(std::find(watch->live.begin(), watch->live.end(), this));
    }
    int32_t new_var() override { return inner->new_var(); }
    bool add_clause(const std::vector<int32_t> &c) override {
      watch->look();
      clauses++;
      return inner->add_clause(c);
    }
    bool solve(const std::vector<int32_t> &a) override {
      watch->look();
      // A solver of pair queries (the global one is told its proofs are
      // spent) searched again after holding more than the bound at its last
      // search: nothing renewed it in between.
      if (proofs && !spent && searched && clauses_at_search > watch->pair_bound) watch->over_bound++;
      // A search without proofs (a fixpoint check, the depth-0 check) while
      // a proof solver that has searched (its clauses, learnt ones and
      // proofs) is alive.
      if (!proofs) {
        watch->plain_searches++;
        for (const Solver *s : watch->live)
          if (s->proofs && s->searched) {
            watch->plain_beside_proofs++;
            break;
          }
      }
      searched = true;
      clauses_at_search = clauses;
      return inner->solve(a);
    }
    int model_value(int32_t l) override { return inner->model_value(l); }
    void get_conflict(IntSet &out) override { inner->get_conflict(out); }
    void begin_temporary() override { inner->begin_temporary(); }
    void end_temporary() override { inner->end_temporary(); }
    void set_frozen(int32_t v, bool f) override { inner->set_frozen(v, f); }
    void set_all_frozen(bool f) override { inner->set_all_frozen(f); }
    void simplify() override { inner->simplify(); }
    uint64_t proof_root() override { return inner->proof_root(); }
    bool proof_is_derived(uint64_t id) override { return inner->proof_is_derived(id); }
    unsigned proof_size(uint64_t id) override { return inner->proof_size(id); }
    int32_t proof_literal(uint64_t id, unsigned i) override { return inner->proof_literal(id, i); }
    void proof_step(uint64_t id, unsigned i, int32_t *p, uint64_t *c) override {
      steps_read++;
      inner->proof_step(id, i, p, c);
    }
    // Notes how often the steps of the refutation let go of were read.
    void release_proof() override {
      const uint64_t root = inner->proof_root();
      if (root && steps_read > 0) {
        watch->refutations++;
        watch->most_reads_per_step = std::max(watch->most_reads_per_step, double(steps_read) / steps_below(root));
      }
      steps_read = 0;
      inner->release_proof();
    }
    // The resolution steps of the refutation below root, each node once.
    uint64_t steps_below(uint64_t root) {
      std::set<uint64_t> seen{root};
      std::vector<uint64_t> stack{root};
      uint64_t steps = 0;
      while (!stack.empty()) {
        const uint64_t c = stack.back();
        stack.pop_back();
        if (!inner->proof_is_derived(c)) continue;
        const unsigned n = inner->proof_size(c);
        steps += n;
        for (unsigned i = 0; i < n; i++) {
          uint64_t a = 0;
          inner->proof_step(c, i, nullptr, &a);
          if (seen.insert(a).second) stack.push_back(a);
        }
      }
      return std::max<uint64_t>(steps, 1);
    }
    void set_proofs_spent_at_refutation(bool on) override {
      spent = on;
      inner->set_proofs_spent_at_refutation(on);
    }
    void set_held_steps_bound(uint64_t b) override {
      own_bound = b;
      inner->set_held_steps_bound(b);
    }
    uint64_t own_bound = 0;  // 0: the factory's
    WatchedProofSolvers *watch;
    std::unique_ptr<SatSolver> inner;
    bool proofs;
    bool spent = false, searched = false;
    uint64_t clauses = 0, clauses_at_search = 0;
    uint64_t steps_read = 0;  // proof steps read since the last refutation went
  };
  SatSolver *make_solver(bool need_proof) override {
    SatSolver *s = inner.make_solver(need_proof);
    if (!s) return nullptr;
    live.push_back(new Solver(this, s, need_proof));
    proof_solvers_made += need_proof;
    return live.back();
  }
  void look() {
    uint64_t alive = 0;
    for (Solver *s : live)
      if (s->proofs) {
        const uint64_t b = dpll_proof_store(*s->inner).refutation_bytes;
        held = std::max(held, b);
        alive++;
      }
    most_proof_solvers = std::max(most_proof_solvers, alive);
  }
  // The clauses added to the solvers alive that keep no proofs.
  uint64_t plain_clauses() const {
    uint64_t n = 0;
    for (const Solver *s : live)
      if (!s->proofs) n += s->clauses;
    return n;
  }
  DpllProofSolverFactory inner{true};
  std::vector<Solver *> live;
  uint64_t held = 0;
  // The most proof-keeping solvers alive at once at a clause or a search.
  uint64_t most_proof_solvers = 0;
  // Searches of a pair queries' solver that held more than pair_bound
  // clauses at its search before.
  uint64_t pair_bound = UINT64_MAX, over_bound = 0, proof_solvers_made = 0;
  // The most clauses a solver without proofs held when it went.
  uint64_t most_plain_clauses = 0;
  // Searches of solvers without proofs, and those of them made while a
  // proof-keeping solver that had searched was alive.
  uint64_t plain_searches = 0, plain_beside_proofs = 0;
  // The refutations let go of after a walk over them, and the most reads
  // of proof steps any of them had for each of its steps.
  uint64_t refutations = 0;
  double most_reads_per_step = 0;
  // Of the solvers gone: the global ones (told their proofs are spent), how
  // often their engines were built anew, and the bounds of their own on held
  // proof steps that the global and the pair queries' solvers were given.
  uint64_t global_solvers = 0, global_rebuilds = 0;
  std::set<uint64_t> global_own_bounds, pair_own_bounds;
};

// A dar prover of the model loaded from r, over the named solver back end
// (null when the model does not load).
std::unique_ptr<Prover> dar_over(Model &model, aiger_record *r, const char *solver) {
  if (model.load_aiger(r) != 1) return nullptr;
  Options opts;
  opts.set("-s", solver);
  return std::unique_ptr<Prover>(create_prover("dar", opts, model, 0));
}

// A prover's numeric statistic by name (a failure when it has none).
uint64_t stat_of(Prover &p, const std::string &name) {
  for (auto &kv : p.get_stats())
    if (kv.first == name) return std::stoull(kv.second);
  ADD_FAILURE() << "no statistic " << name;
  return 0;
}

// Judges the verdict of f by berkeley-abc and runs dar on it over the named
// (watched) back end twice: through the C interface, the counterexample
// replayed, and as a prover object. `reset` clears the watcher's counts
// before each run and `check` judges them after it. Answers the global
// strengthenings of the prover object's run, and its statistics in `stats`.
uint64_t dar_judged_twice(ModelCase &f, const char *solver, const std::function<void()> &reset,
                          const std::function<void()> &check,
                          std::map<std::string, uint64_t> *stats = nullptr) {
  expect_abc_agrees(f);
  reset();
  Outcome o = run(f.r, "dar", {{"-s", solver}});
  EXPECT_EQ(o.status, f.expected) << f.name;
  EXPECT_TRUE(o.witness_ok) << f.name;
  check();
  Model model;
  std::unique_ptr<Prover> p = dar_over(model, f.r, solver);
  if (!p) {
    ADD_FAILURE() << f.name << ": no prover";
    return 0;
  }
  reset();
  EXPECT_EQ(p->prove(), f.expected == 0 ? 1 : 0) << f.name;
  check();
  if (stats)
    for (auto &kv : p->get_stats())
      if (kv.first.rfind("sweep_", 0) == 0) (*stats)[kv.first] = std::stoull(kv.second);
  return stat_of(*p, "num_glb_strengthen");
}

// dar balances every interpolant as it is drawn and sweeps those that
// strengthen elements of its sequences before they are ANDed in (those that
// lengthen a sequence join it balanced alone). A rebuild or merge that
// changed a function would make an element exclude reachable states: the
// counterexamples of the unsafe models would be missed. The verdicts are
// berkeley-abc's and the counterexamples replay; balancing and the sweep
// met gates on every model and never gave more than they were given, and
// the sweep merged some in all.
TEST(OstrelItpProvers, DarSweepsTheInterpolantsItStrengthensWith) {
  std::vector<ModelCase> fams = {{counter(6, 62, 63), 0, "counter6 safe"},
                                 {counter(5, 31, 29, 2), 1, "counter5 unsafe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {counter(5, 20, 27, 1), 0, "counter5n safe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {counter(4, 15, 14), 1, "counter4 unsafe"}};
  uint64_t merged = 0;
  for (ModelCase &f : fams) {
    std::map<std::string, uint64_t> st;
    dar_judged_twice(f, proof_backend(), [] {}, [] {}, &st);
    EXPECT_GT(st["sweep_balanced"], 0u) << f.name;
    EXPECT_LE(st["sweep_balanced"], st["sweep_drawn"]) << f.name;
    EXPECT_GT(st["sweep_gates_in"], 0u) << f.name;
    EXPECT_LE(st["sweep_gates_out"], st["sweep_gates_in"]) << f.name;
    EXPECT_LE(st["sweep_merged"], st["sweep_checks"] + st["sweep_cut_checks"]) << f.name;
    merged += st["sweep_merged"];
  }
  EXPECT_GT(merged, 0u);
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}


// dar checks each of its sequences for a fixpoint in a solver made for the
// check and let go of at its end: the plain solver keeps the clauses of the
// depth-0 check from the first round on (it encoded every element of both
// sequences, round after round, and kept them for the run).
// The verdicts are berkeley-abc's; the counterexample replays.
TEST(OstrelItpProvers, DarKeepsItsSequencesOutOfThePlainSolver) {
  static WatchedProofSolvers counted;
  register_sat_solver_factory("dpll-proof-counted", &counted);
  std::vector<ModelCase> fams = {{counter(6, 62, 63), 0, "counter6 safe"},
                                 {counter(5, 31, 29, 2), 1, "counter5 unsafe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {mutex(true), 0, "mutex safe"}};
  for (ModelCase &f : fams) {
    expect_abc_agrees(f);
    if (f.expected == 1) {
      Outcome o = run(f.r, "dar", {{"-s", "dpll-proof-counted"}});
      EXPECT_EQ(o.status, f.expected) << f.name;
      EXPECT_TRUE(o.witness_ok) << f.name;
    }
    Model model;
    std::unique_ptr<Prover> p = dar_over(model, f.r, "dpll-proof-counted");
    ASSERT_TRUE(p);
    struct PlainAtRound : Prover::SearchBoundCallback {
      WatchedProofSolvers *w;
      std::vector<uint64_t> clauses;
      void operator()(int) override { clauses.push_back(w->plain_clauses()); }
    } at_round;
    at_round.w = &counted;
    p->set_search_bound_callback(&at_round);
    // prove() gives 1 for a proof, 0 for a counterexample
    EXPECT_EQ(p->prove(), f.expected == 0 ? 1 : 0) << f.name;
    if (f.expected == 0) {
      ASSERT_GE(at_round.clauses.size(), 2u) << f.name;
    }
    for (uint64_t n : at_round.clauses) EXPECT_LE(n, at_round.clauses.front()) << f.name;
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// dar's pair queries and its global unrolling each keep a proof solver,
// whose proofs and clauses grow to hundreds of MB on long queries: the one is
// let go of before the other is built, so that at no clause added and no
// search are both alive (the global one stayed through the pair queries that
// followed, the pair queries' one through the global unrolling). Every run
// goes through global strengthenings; verdicts are berkeley-abc's, the
// counterexamples replayed.
TEST(OstrelItpProvers, DarKeepsOneProofSolverAtATime) {
  static WatchedProofSolvers single;
  register_sat_solver_factory("dpll-proof-single", &single);
  std::vector<ModelCase> fams = {{counter(5, 31, 29, 2), 1, "counter5 unsafe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {shift(6, true), 0, "shift6 safe"},
                                 {counter(5, 20, 27, 1), 0, "counter5n safe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {shift(8, false), 1, "shift8 unsafe"},
                                 {counter(4, 15, 14), 1, "counter4 unsafe"}};
  for (ModelCase &f : fams) {
    const uint64_t global = dar_judged_twice(
        f, "dpll-proof-single", [] { single.most_proof_solvers = 0; },
        [&f] { EXPECT_EQ(single.most_proof_solvers, 1u) << f.name; });
    EXPECT_GT(global, 0u) << f.name;
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// dar's pair queries encode their elements in one context, which kept every
// element any query met, both sequences whole once a strengthening had
// passed over them, and the fixpoint checks encoded them there too: late in
// a run on exit.5 some 13 million clauses in a proof-keeping solver. Past a
// bound the context is made anew before a query, and the fixpoint checks go
// elsewhere, so that no pair solver is searched again once it held more than
// the bound. With a bound of a few dozen clauses the contexts are renewed
// time and again (more proof solvers than the global strengthenings ask for)
// and the sequences are checked in solvers of their own, none of whose
// searches has a proof solver that has searched beside it: the pair context
// stayed through those checks, its proofs beside their solvers (the peak of
// a run on exit.5 after frame 21). The verdicts stay berkeley-abc's, the
// counterexamples replay.
TEST(OstrelItpProvers, DarPairContextStaysWithinItsBound) {
  static WatchedProofSolvers bounded;
  register_sat_solver_factory("dpll-proof-bounded", &bounded);
  struct Bound {
    uint64_t saved = dar_pair_context_bound;
    Bound() { dar_pair_context_bound = bounded.pair_bound = 40; }
    ~Bound() { dar_pair_context_bound = saved; }
  } bound;
  std::vector<ModelCase> fams = {{counter(6, 62, 63), 0, "counter6 safe"},
                                 {counter(5, 31, 29, 2), 1, "counter5 unsafe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {shift(8, false), 1, "shift8 unsafe"}};
  for (ModelCase &f : fams) {
    const uint64_t global = dar_judged_twice(
        f, "dpll-proof-bounded",
        [] { bounded.over_bound = bounded.proof_solvers_made = bounded.plain_searches = bounded.plain_beside_proofs = 0; },
        [&f] {
          EXPECT_EQ(bounded.over_bound, 0u) << f.name;
          EXPECT_EQ(bounded.plain_beside_proofs, 0u) << f.name << ": " << bounded.plain_searches << " searches";
          EXPECT_GT(bounded.plain_searches, 2u) << f.name;
        });
    // after the constructor's: two per global strengthening (its own and
    // the pair context after it) unless the bound renewed the pair context
    EXPECT_GT(bounded.proof_solvers_made, 2 * global) << f.name;
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// dar's global unrolling keeps its proofs within a bound of its own, below
// the back end's: its long refuted query left its chains beside the clauses
// round after round (130 MB of a run's peak on lamport_nonatomic.5). With a
// bound of a few dozen steps every global solver is built anew within its
// query, the pair queries' solvers keep the back end's bound, and the
// verdicts stay berkeley-abc's with the refutations replayed (the back end
// checks them) and the counterexamples too.
TEST(OstrelItpProvers, DarGlobalSolverKeepsItsOwnProofBound) {
  static WatchedProofSolvers bounded;
  register_sat_solver_factory("dpll-proof-global-bound", &bounded);
  struct Bound {
    uint64_t saved = dar_global_held_steps;
    Bound() { dar_global_held_steps = 40; }
    ~Bound() { dar_global_held_steps = saved; }
  } bound;
  std::vector<ModelCase> fams = {{counter(5, 31, 29, 2), 1, "counter5 unsafe"},
                                 {shift(8, true), 0, "shift8 safe"},
                                 {counter(5, 20, 27, 1), 0, "counter5n safe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {shift(8, false), 1, "shift8 unsafe"},
                                 {counter(4, 15, 14), 1, "counter4 unsafe"}};
  // counted over the solvers gone, through every run
  for (ModelCase &f : fams) EXPECT_GT(dar_judged_twice(f, "dpll-proof-global-bound", [] {}, [] {}), 0u) << f.name;
  EXPECT_EQ(bounded.global_own_bounds, std::set<uint64_t>{40});
  EXPECT_EQ(bounded.pair_own_bounds, std::set<uint64_t>{0});
  EXPECT_GT(bounded.global_solvers, 2 * fams.size());
  EXPECT_GT(bounded.global_rebuilds, 0u);
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// The fixpoint check of a sequence in solvers of its own (ItpProverBase's
// fixpoint_alone), which encode the elements before S_j only as far as the
// models of its query fall into them, against the containments counted over
// every state: random sequences over the frame-0 copies of six latches, many
// of them closed by an element built inside the union of the earlier ones.
// Of elements that are pairwise disjoint no earlier one is encoded: the
// largest solver holds one element's clauses (the whole union before).
struct FixpointProbe : ItpProverBase {
  FixpointProbe(const Options &o, Model &m) : ItpProverBase(o, m, 0, true) {}
  int prove() override { return 2; }
  std::vector<std::pair<std::string, std::string>> get_stats() override { return {}; }
  bool closed(const std::vector<AigEdge> &seq) { return fixpoint_alone(seq, nullptr); }
  AigManager &aig() { return unroller->own_aig; }
};

TEST(OstrelItpProvers, FixpointInSolversOfItsOwnAgreesWithEveryState) {
  static WatchedProofSolvers plain;
  register_sat_solver_factory("dpll-proof-fixpoint", &plain);
  Builder b;
  std::vector<unsigned> q;
  for (int i = 0; i < 6; i++) {
    q.push_back(b.var());
    aiger_record_add_latch(b.r, q.back(), q.back(), nullptr);
  }
  aiger_record_add_bad(b.r, b.and_(q[0], q[1]), nullptr);
  Model model;
  ASSERT_EQ(model.load_aiger(b.r), 1);
  aiger_record_destroy(b.r);
  Options o;
  o.set("-s", "dpll-proof-fixpoint");
  FixpointProbe probe(o, model);
  AigManager &m = probe.aig();
  std::vector<int32_t> vars;
  for (AigEdge l : model.latches()) vars.push_back(aig_var(l));
  auto contained = [&](const std::vector<AigEdge> &seq) {
    for (size_t j = 1; j < seq.size(); j++) {
      bool in = true;
      for (unsigned st = 0; st < 64 && in; st++) {
        std::map<int32_t, bool> val;
        for (size_t i = 0; i < vars.size(); i++) val[vars[i]] = (st >> i) & 1;
        bool before = false;
        for (size_t k = 0; k < j; k++) before = before || eval(seq[k], val, m);
        in = !eval(seq[j], val, m) || before;
      }
      if (in) return true;
    }
    return false;
  };
  std::mt19937 rng(11);
  int answers[2] = {0, 0};
  for (int trial = 0; trial < 300; trial++) {
    std::vector<AigEdge> seq;
    const size_t n = 2 + rng() % 5;
    for (size_t k = 0; k < n; k++) {
      AigEdge e = random_formula(m, rng, vars, 4 + int(rng() % 8));
      // inside the union of two earlier elements
      if (k >= 2 && rng() % 3 == 0)
        e = aig_not(m.make_and(aig_not(m.make_and(seq[rng() % k], e)), aig_not(m.make_and(seq[rng() % k], e))));
      seq.push_back(e);
    }
    const bool expected = contained(seq);
    EXPECT_EQ(probe.closed(seq), expected) << "trial " << trial;
    answers[expected]++;
  }
  EXPECT_GT(answers[0], 30);
  EXPECT_GT(answers[1], 30);
  // the values 0 .. 15 of four latches, one element each
  std::vector<AigEdge> disjoint;
  for (unsigned v = 0; v < 16; v++) {
    AigEdge cube = m.aig_true();
    for (unsigned i = 0; i < 4; i++) cube = m.make_and(cube, (v >> i) & 1 ? m.make_var(vars[i]) : aig_not(m.make_var(vars[i])));
    disjoint.push_back(cube);
  }
  plain.most_plain_clauses = 0;
  EXPECT_FALSE(probe.closed(disjoint));
  // a cube of four literals: three gates, some ten clauses
  EXPECT_GT(plain.most_plain_clauses, 0u);
  EXPECT_LE(plain.most_plain_clauses, 12u);
}

// itp asks whether an interpolant adds states to R in its proof solver,
// where A encodes every interpolant anyway: the plain solver, which held a
// second encoding of each, answers the check at depth 0 alone. Verdicts by
// berkeley-abc, counterexamples replayed.
TEST(OstrelItpProvers, ItpChecksItsFixpointsInTheProofSolver) {
  static WatchedProofSolvers watched;
  register_sat_solver_factory("dpll-proof-fixpoints", &watched);
  std::vector<ModelCase> fams = {{shift(8, true), 0, "shift8 safe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {mutex(true), 0, "mutex safe"},
                                 {counter(4, 15, 14), 1, "counter4 unsafe"},
                                 {shift(6, false), 1, "shift6 unsafe"}};
  for (ModelCase &f : fams) {
    expect_abc_agrees(f);
    watched.plain_searches = 0;
    Outcome o = run(f.r, "itp", {{"-s", "dpll-proof-fixpoints"}});
    EXPECT_EQ(o.status, f.expected) << f.name;
    EXPECT_TRUE(o.witness_ok) << f.name;
    EXPECT_EQ(watched.plain_searches, 1u) << f.name;
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// itp starts its proof solver afresh before a large interpolant's encoding
// (the labels and derived clauses of the long query that found it go). Set
// to every interpolant, the verdicts are berkeley-abc's and the
// counterexamples replay, every interpolant starts the solver afresh once;
// at the default bound the small draws of these models start it never.
TEST(OstrelItpProvers, ItpStartsAfreshBeforeLargeInterpolants) {
  struct Bound {
    uint64_t saved = ItpMc::fresh_after_interpolant_nodes;
    ~Bound() { ItpMc::fresh_after_interpolant_nodes = saved; }
  } bound;
  std::vector<ModelCase> fams = {{shift(8, true), 0, "shift8 safe"},
                                 {counter(6, 40, 50, 2), 0, "counter6n safe"},
                                 {counter(6, 62, 63), 0, "counter6 safe"},
                                 {mutex(true), 0, "mutex safe"},
                                 {counter(4, 15, 14), 1, "counter4 unsafe"},
                                 {shift(6, false), 1, "shift6 unsafe"}};
  for (ModelCase &f : fams) {
    expect_abc_agrees(f);
    Model model;
    ASSERT_EQ(model.load_aiger(f.r), 1) << f.name;
    for (uint64_t nodes : {uint64_t(0), bound.saved}) {
      ItpMc::fresh_after_interpolant_nodes = nodes;
      for (const char *cnf : {"0", "1"}) {
        Outcome o = run(f.r, "itp", {{"-s", proof_backend()}, {"-c", cnf}});
        EXPECT_EQ(o.status, f.expected) << f.name << " bound " << nodes << " cnf " << cnf;
        EXPECT_TRUE(o.witness_ok) << f.name << " bound " << nodes;
      }
      Options opts;
      opts.set("-s", proof_backend());
      std::unique_ptr<Prover> p(create_prover("itp", opts, model, 0));
      ASSERT_TRUE(p);
      EXPECT_EQ(p->prove(), f.expected == 0 ? 1 : 0) << f.name;
      const uint64_t drawn = stat_of(*p, "num_interpolants"), fresh = stat_of(*p, "num_fresh_starts");
      if (f.expected == 0) {
        EXPECT_GT(drawn, 0u) << f.name;
      }
      EXPECT_EQ(fresh, nodes == 0 ? drawn : 0) << f.name << " bound " << nodes;
    }
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

TEST(OstrelItpProvers, RefutationsGoOnceTheirInterpolantsAreDrawn) {
  static WatchedProofSolvers watched;
  register_sat_solver_factory("dpll-proof-watched", &watched);
  ASSERT_EQ(get_sat_solver_factory("dpll-proof-watched"), &watched);
  // The copy is there while it is read: the store reports it.
  {
    std::unique_ptr<SatSolver> s(watched.make_solver(true));
    const int32_t x = s->new_var();
    s->add_clause({x});
    ASSERT_FALSE(s->solve({-x}));
    EXPECT_GT(dpll_proof_store(*static_cast<WatchedProofSolvers::Solver &>(*s).inner).refutation_bytes, 0u);
    s->release_proof();
    EXPECT_EQ(s->proof_root(), 0u);
    EXPECT_EQ(dpll_proof_store(*static_cast<WatchedProofSolvers::Solver &>(*s).inner).refutation_bytes, 0u);
  }
  std::vector<ModelCase> fams = {{counter(4, 11, 14), 0, "counter4 safe"},
                           {counter(4, 15, 14), 1, "counter4 unsafe"},
                           {shift(6, true), 0, "shift6 safe"},
                           {mutex(true), 0, "mutex safe"}};
  for (ModelCase &f : fams) {
    expect_abc_agrees(f);
    for (const char *alg : kItpProvers) {
      watched.held = 0;
      Outcome o = run(f.r, alg, {{"-s", "dpll-proof-watched"}});
      EXPECT_EQ(o.status, f.expected) << f.name << " " << alg;
      EXPECT_TRUE(o.witness_ok) << f.name << " " << alg;
      EXPECT_EQ(watched.held, 0u) << f.name << " " << alg << ": a refutation held past its interpolants";
      EXPECT_TRUE(watched.live.empty()) << f.name << " " << alg;
    }
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// A refutation gives avy a sequence of interpolants, one for each cut
// between its frames: each was drawn by a walk of its own over the whole
// refutation, every step read again for every element, and the copy of the
// refutation, hundreds of MB after a long query, stayed through them all
// (30 s of walks after a query of lamport_nonatomic.5). One walk draws
// several elements: no step is read more than three times a walk, and a
// walk serves eight interpolants. Verdicts by berkeley-abc, the invariant of
// the frames re-checked, counterexamples replayed.
TEST(OstrelItpProvers, AvySequencesShareTheirWalks) {
  static WatchedProofSolvers watched;
  register_sat_solver_factory("dpll-proof-seq-watched", &watched);
  std::vector<ModelCase> cases = {{counter(6, 62, 63), 0, "counter6 safe"},
                                  {counter(5, 30, 20), 1, "counter5 unsafe"},
                                  {mutex(true), 0, "mutex safe"},
                                  {shift(6, true), 0, "shift6 safe"}};
  bool several = false;  // a sequence of several interpolants drawn from a refutation
  for (ModelCase &c : cases) {
    const int abc = abc_verdict(write_temp(c.r));
    if (abc >= 0) {
      EXPECT_EQ(abc, c.expected) << c.name << " berkeley-abc";
    }
    {
      const std::string &what = c.name;
      watched.refutations = 0;
      watched.most_reads_per_step = 0;
      Model model;
      ASSERT_EQ(model.load_aiger(c.r), 1) << what;
      Options o;
      o.set("-s", "dpll-proof-seq-watched");
      std::unique_ptr<Prover> p(create_prover("avy", o, model, 0));
      ASSERT_TRUE(p) << what;
      const int v = p->prove();
      EXPECT_EQ(v, 1 - c.expected) << what;
      const uint64_t drawn = stat_of(*p, "num_interpolants"), depth = stat_of(*p, "reached_depth");
      several |= drawn > watched.refutations;
      EXPECT_GT(watched.refutations, 0u) << what;
      // A walk reads a chain's steps once to find the antecedents not yet
      // drawn, once more after they are, and once to combine them; a
      // refutation gives at most depth + 1 interpolants, eight a walk.
      const uint64_t walks = (depth + 8) / 8;
      EXPECT_LE(watched.most_reads_per_step, 3.0 * double(walks)) << what << " depth " << depth;
      judge_avy(c.r, *p, v, c.expected, what, "dpll-proof-seq-watched");
    }
  }
  EXPECT_TRUE(several);
  for (ModelCase &c : cases) aiger_record_destroy(c.r);
}

TEST(OstrelItpProvers, QuickBenchmarkModelsAgree) {
  const std::string dir = test_models::bench_dir();
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "benchmark models not present";
  const std::vector<std::string> quick = {"pdtvisheap12.aig", "pdtvisns3p12.aig", "139442p0neg.aig"};
  std::string name, verdict;
  while (verdicts >> name >> verdict) {
    if (std::find(quick.begin(), quick.end(), name) == quick.end()) continue;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr);
    for (const char *alg : kItpProvers) {
      Outcome o = run(r, alg, {{"-s", proof_backend()}});
      EXPECT_EQ(o.status, verdict == "safe" ? 0 : 1) << name << " " << alg;
      EXPECT_TRUE(o.witness_ok) << name << " " << alg;
    }
    aiger_record_destroy(r);
  }
}

}  // namespace

// A long query: its rounds of conflicts made chains far past the bound on
// held proofs, all alive until the round ended (an itp run on eijkbs4863
// held 1.15M chains, 500 MB, within one round). The bound acts within the
// round now: the engine is built anew once a count finds it passed, the bound
// doubling for the rest of the query so that the query is still decided.
// Counts come whenever the engine has made as many steps as the last count
// found, so no count may find more than twice the bound then in force.
TEST(OstrelProofSat, HeldProofsStayBoundedWithinALongQuery) {
  const uint64_t bound = 10000;
  DpllProofSolverFactory factory(true, bound);
  std::unique_ptr<SatSolver> s(factory.make_solver(true));
  ASSERT_TRUE(s);
  // nine pigeons into eight holes, refuted in one query
  add_pigeonhole(*s, 8);
  ASSERT_FALSE(s->solve({}));
  EXPECT_GT(s->num_conflicts(), 10000u);
  EXPECT_EQ(check_refutation(*s, s->proof_root()), "");
  const DpllProofStore st = dpll_proof_store(*s);
  ASSERT_GT(st.rebuilds, 0u);
  ASSERT_LT(st.rebuilds, 20u);
  EXPECT_LT(st.most_counted, 2 * (bound << st.rebuilds)) << st.rebuilds << " rebuilds";
}
