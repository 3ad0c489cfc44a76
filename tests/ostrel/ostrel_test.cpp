#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <sstream>
#include <thread>

#include "aiger/aiger.h"
#include "ostrel/aig.h"
#include "ostrel/capi.h"
#include "ostrel/cnf.h"
#include "ostrel/factory.h"
#include "ostrel/ic3.h"
#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/sat.h"
#include "ostrel/utils.h"
#include "aig_test_util.h"
#include "test_models.h"
#include "witness_check.h"

using namespace ostrel;
using namespace test_models;

namespace {

// ---------------------------------------------------------------------------
// Options and factory

TEST(OstrelOptions, SetGetAndErrors) {
  Options o;
  o.set("-k", "7");
  EXPECT_EQ(o.maxdepth, 7);
  EXPECT_EQ(o.get("-maxdepth"), "7");
  o.set("-p", "2");
  EXPECT_EQ(o.get("-p"), "1");
  o.set("-u", " 12 ");
  EXPECT_EQ(o.ic3_unroll, 12);
  EXPECT_TRUE(o.set("-paramic3-params-list", ""));
  EXPECT_TRUE(o.set("-a", "l2s-ic3"));
  auto msg = [&](const char *n, const char *v) {
    try {
      o.set(n, v);
    } catch (const Options::error &e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(msg("-verb", ""), "missing argument for option-verb");
  EXPECT_EQ(msg("-a", "foo"), "unknown algorithm `foo'");
  EXPECT_EQ(o.algorithm, "foo");
  EXPECT_EQ(msg("-s", "MiniSat"), "unknown solver `MiniSat'");
  EXPECT_EQ(msg("-nope", "1"), "unknown option `-nope'");
  EXPECT_THROW(o.get("-a"), Options::error);
  o.set("-s", "minisat-core");
  EXPECT_EQ(o.get("-s"), "minisat-core");
  Options copy = o;
  copy.maxdepth = 3;
  EXPECT_EQ(o.maxdepth, 7);
  EXPECT_EQ(copy.get("-k"), "3");
}

TEST(OstrelOptions, Usage) {
  Options o;
  o.seed = 5;
  std::ostringstream out;
  o.usage(out, "");
  std::string u = out.str();
  EXPECT_EQ(u.rfind("  -a ALGORITHM : select algorithm to use. Available algorithms:\n" + std::string(18, ' ') + "ic3\n", 0),
            0u);
  EXPECT_NE(u.find("  -seed N, -S N : set random seed [default: 42]\n"), std::string::npos);
  EXPECT_NE(u.find("  -ic3-klive-max N : if nonzero"), std::string::npos);
  EXPECT_NE(u.find("  -paramic3-params-list S : "), std::string::npos);
  EXPECT_LT(u.find("-aic3-ref-bmc"), u.find("-bmc-incr-unroll"));
  EXPECT_LT(u.find("-simpl-td-min"), u.find("-verb N, -v N"));
}

TEST(OstrelFactory, NamesAndBackEnds) {
  auto names = algorithm_names();
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names[0], "ic3");
  EXPECT_EQ(names[17], "l2s-dar");
  Model m;
  Options o;
  for (const char *n : {"IC3", "l2s-", "l2s-bmc", "l2s-paramic3", "l2s-l2s-ic3", "foo"})
    EXPECT_EQ(create_prover(n, o, m, 0), nullptr) << n;
  EXPECT_EQ(get_sat_solver_factory("MiniSat"), nullptr);
  EXPECT_EQ(get_sat_solver_factory("minisat "), nullptr);
  EXPECT_EQ(get_sat_solver_factory(""), nullptr);
  EXPECT_NE(get_sat_solver_factory("minisat"), get_sat_solver_factory("minisat-core"));
  EXPECT_EQ(get_sat_solver_factory("minisat"), get_sat_solver_factory("minisat"));
  EXPECT_EQ(get_sat_solver_factory("minisat")->make_solver(true), nullptr);
  // The program's back ends come first; this test program also registers the
  // proof-keeping one for the interpolation tests, and variants of it (of
  // other bounds) under names of their own.
  auto sat_names = sat_solver_names();
  ASSERT_GE(sat_names.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(sat_names.begin(), sat_names.begin() + 2),
            (std::vector<std::string>{"minisat", "minisat-core"}));
  for (size_t i = 2; i < sat_names.size(); i++) EXPECT_EQ(sat_names[i].rfind("dpll-proof", 0), 0u) << sat_names[i];
}

TEST(OstrelSat, TemporaryGroupsAndConflicts) {
  for (const char *name : {"minisat", "minisat-core"}) {
    std::unique_ptr<SatSolver> s(get_sat_solver_factory(name)->make_solver(false));
    EXPECT_TRUE(s->solve({}));
    EXPECT_EQ(s->solve_limited({}, 1), 2);
    int a = s->new_var(), b = s->new_var();
    EXPECT_EQ(a, 1);
    s->add_clause({a});
    EXPECT_EQ(s->solve_limited({-a}, 0), 1);
    IntSet c;
    s->get_conflict(c);
    EXPECT_TRUE(c.contains(a));
    s->begin_temporary();
    s->add_clause({-b});
    EXPECT_FALSE(s->solve({b}));
    IntSet c2;
    s->get_conflict(c2);
    EXPECT_EQ(c2.size(), 1u);
    EXPECT_TRUE(c2.contains(-b));
    s->end_temporary();
    EXPECT_TRUE(s->solve({b}));
    EXPECT_EQ(s->model_value(-b), 1);
    EXPECT_EQ(s->reset_interval(), 5000);
    EXPECT_TRUE(s->set_preferred(b, 1));
    EXPECT_TRUE(s->solve({}));
    EXPECT_EQ(s->model_value(b), 1);
  }
}

// ---------------------------------------------------------------------------
// And-inverter graph and CNF

TEST(OstrelAig, SimplificationAndAtMost) {
  AigManager m;
  AigEdge x = m.make_var(1), y = m.make_var(2), z = m.make_var(3);
  EXPECT_EQ(m.make_and(x, x), x);
  EXPECT_EQ(m.make_and(x, m.aig_true()), x);
  EXPECT_EQ(m.make_and(x, m.aig_false()), m.aig_false());
  EXPECT_EQ(m.make_and(x, aig_not(x)), m.aig_false());
  AigEdge g = m.make_and(x, y);
  EXPECT_EQ(m.make_and(g, aig_not(g)), m.aig_false());
  EXPECT_EQ(m.make_and(y, x), g);
  EXPECT_EQ(aig_left(g), x);
  EXPECT_EQ(m.to_string(aig_not(g)), "(not (and v1 v2))");
  EXPECT_EQ(edges_to_text({x, aig_not(z), g}), "[ v1 ~v3 {5} ]");
  EXPECT_EQ(edges_to_text({}), "[ ]");
  // at_most against counting, for every assignment of five variables.
  std::vector<AigEdge> bits;
  for (int i = 1; i <= 5; i++) bits.push_back(m.make_var(10 + i));
  for (unsigned k = 0; k <= 5; k++) {
    AigEdge e = m.at_most(bits, k);
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("minisat-core")->make_solver(false));
    CnfEncoder enc(&m, s.get(), false, false);
    int32_t r = enc.encode(e);
    std::vector<int32_t> lits;
    for (AigEdge b : bits) lits.push_back(enc.encode(b));
    for (unsigned a = 0; a < 32; a++) {
      std::vector<int32_t> as;
      for (unsigned i = 0; i < 5; i++) as.push_back((a >> i) & 1 ? lits[i] : -lits[i]);
      ASSERT_TRUE(s->solve(as));
      EXPECT_EQ(s->model_value(r) == 2, unsigned(__builtin_popcount(a)) <= k) << k << " " << a;
    }
  }
}

// Hash-consing across many growths of the node table: one node per pair of
// operands, the same calls give the same edges and make no node, and at
// every size on the way past 400,000 nodes the graph holds a node in at
// most 32 bytes of heap (the node's 16, its table slot of four with the
// table at most three quarters full, and the room of the last block of
// pages, up to 65,536 nodes); a node that stored its id beside its operands
// took up to 35 (the table just grown), at most half full up to 42, and a
// list of node addresses by id and a table of addresses beside the nodes
// took 48 to 72: the unroller's AIG of a long dar run holds millions. Every
// node's id reads back as the id that finds it.
TEST(OstrelAig, HashConsingHoldsOneSmallNodePerOperandPair) {
  std::mt19937 rng(11);
  auto heap = []() { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  std::vector<AigEdge> nodes;
  nodes.reserve(900100);
  const size_t heap_before = heap();
  auto m = std::make_unique<AigManager>();
  for (int i = 1; i <= 40; i++) nodes.push_back(m->make_var(i));
  double worst = 0;
  int samples = 0;
  for (int i = 0; i < 900000; i++) {
    const size_t lo = nodes.size() > 64 ? nodes.size() - 64 : 0;
    AigEdge a = nodes[lo + rng() % (nodes.size() - lo)] ^ (rng() & 1), b = nodes[rng() % nodes.size()] ^ (rng() & 1);
    nodes.push_back(m->make_and(a, b));
    if (i % 10000 == 9999 && m->next_id() > 400000) {
      worst = std::max(worst, double(heap() - heap_before) / double(m->next_id() - 1));
      samples++;
    }
  }
  const uint64_t made = m->next_id() - 1;
  ASSERT_GT(made, 500000u);
  ASSERT_GE(samples, 40);
  std::printf("at most %.1f bytes a node\n", worst);
  EXPECT_LE(worst, 32.0) << made << " nodes";
  // the pages hold 16 bytes a node and the table four a slot
  EXPECT_LE(m->bytes_held(), 16 * (made + 65536) + 4 * (4 * made / 3 * 2)) << made << " nodes";
  std::set<std::pair<uint64_t, uint64_t>> operands;
  for (uint64_t id = 1; id < m->next_id(); id++) {
    if (!AigManager::is_node_id(id)) continue;
    const AigNode *n = m->node(id);
    EXPECT_EQ(n->id(), id);
    EXPECT_TRUE(operands.insert({n->left, n->right}).second) << "two nodes of operands " << n->left << " " << n->right;
  }
  // Every AND node asked for again by its operands, in another order.
  std::vector<AigNode *> ands;
  for (uint64_t id = 1; id < m->next_id(); id++)
    if (AigManager::is_node_id(id) && m->node(id)->right) ands.push_back(m->node(id));
  std::shuffle(ands.begin(), ands.end(), rng);
  for (AigNode *n : ands) ASSERT_EQ(m->make_and(AigEdge(n->left), AigEdge(n->right)), AigEdge(n));
  EXPECT_EQ(m->next_id() - 1, made);
}

// Nodes made after a mark are dropped together and the others stay: each
// survivor is found again by its operands (no node made), a dropped
// structure built again is a new node with an id never handed out before,
// the walk over the nodes meets the live ones alone, and the heap held by
// the dropped nodes (their pages and the grown table) is given back. Cases:
// rounds dropped one after the other, and a drop at an earlier mark that
// takes a later round with it.
TEST(OstrelAig, NodesMadeSinceAMarkAreDropped) {
  std::mt19937 rng(3);
  auto heap = []() { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  AigManager m;
  const std::vector<AigEdge> base = random_aig(m, rng, 40, 20000, 64);
  const uint64_t base_nodes = m.num_nodes();
  auto grow = [&](std::vector<AigEdge> from, int gates) {
    for (int i = 0; i < gates; i++)
      from.push_back(m.make_and(from[from.size() - 1 - rng() % std::min<size_t>(from.size(), 64)] ^ (rng() & 1),
                                from[rng() % from.size()] ^ (rng() & 1)));
    return from;
  };
  auto survivors_found = [&](const std::vector<AigEdge> &kept, const char *what) {
    const uint64_t before = m.num_nodes(), next = m.next_id();
    for (AigEdge e : kept) {
      if (aig_is_and(e)) {
        ASSERT_EQ(m.make_and(aig_left(e), aig_right(e)), aig_regular(e)) << what;
      }
    }
    EXPECT_EQ(m.num_nodes(), before) << what;
    EXPECT_EQ(m.next_id(), next) << what;
    uint64_t walked = 0, last = 0;
    m.for_each_node([&](AigNode *n) {
      walked++;
      EXPECT_GT(n->id(), last) << what;
      // no first slot of a page, which holds the page's number
      EXPECT_TRUE(AigManager::is_node_id(n->id())) << what << " " << n->id();
      EXPECT_EQ(m.node(n->id()), n) << what;
      last = n->id();
    });
    EXPECT_EQ(walked, before) << what;
  };
  const size_t heap0 = heap();
  uint64_t held_large = 0, top_large = 0;
  for (int gates : {10, 5000, 400000}) {
    const uint64_t mark = m.mark();
    const AigEdge fresh = m.make_and(m.make_var(1000 + gates), base.back());
    grow(base, gates);
    ASSERT_GT(m.num_nodes(), base_nodes) << gates;
    const uint64_t top = m.next_id();
    held_large = m.bytes_held();
    top_large = top;
    m.drop_since(mark);
    EXPECT_EQ(m.num_nodes(), base_nodes) << gates;
    survivors_found(base, "base");
    // The dropped variable and gate again: new nodes, new ids.
    const uint64_t again = m.mark();
    const AigEdge rebuilt = m.make_and(m.make_var(1000 + gates), base.back());
    EXPECT_GE(aig_id(rebuilt), top) << gates;
    EXPECT_NE(aig_id(rebuilt), aig_id(fresh));
    EXPECT_EQ(m.num_nodes(), base_nodes + 2) << gates;
    m.drop_since(again);
    EXPECT_EQ(m.num_nodes(), base_nodes) << gates;
  }
  // The large round is gone: its 400,000 nodes took some 12 MB. Pages are
  // taken in blocks of 16 (a MB): the blocks of the mark and of the last
  // page, partly live, stay for the next pages.
  const uint64_t block = 16 * kAigPageBytes;
  EXPECT_LT(heap(), heap0 + 2 * block + (1u << 20)) << heap() - heap0 << " bytes more";
  EXPECT_LT(m.bytes_held(), held_large / 4);
  // Another large round takes the dropped pages' memory again (one block
  // more at most), and its nodes, on reused memory, read back new ids.
  {
    const uint64_t mark = m.mark();
    const std::vector<AigEdge> again = grow(base, 400000);
    EXPECT_LE(m.bytes_held(), held_large + block);
    for (size_t i = base.size(); i < again.size(); i++) {
      if (aig_id(again[i]) < mark) continue;  // an older node found again
      ASSERT_GE(aig_id(again[i]), top_large) << i;
      ASSERT_EQ(m.node(aig_id(again[i])), aig_node(again[i])) << i;
    }
    survivors_found(again, "second large round");
    m.drop_since(mark);
    EXPECT_EQ(m.num_nodes(), base_nodes);
  }
  // A drop at an earlier mark takes the later rounds with it.
  const uint64_t outer = m.mark();
  const std::vector<AigEdge> a = grow(base, 3000);
  const uint64_t with_a = m.num_nodes(), inner = m.mark();
  grow(a, 3000);
  m.drop_since(inner);
  EXPECT_EQ(m.num_nodes(), with_a);
  survivors_found(a, "first round");
  grow(a, 3000);
  m.drop_since(outer);
  EXPECT_EQ(m.num_nodes(), base_nodes);
  survivors_found(base, "base after the earlier mark");
}

// Marks taken and dropped in a random order, rounds of random sizes
// between them, so that marks and drops fall anywhere in the pages and
// blocks, against the list of the nodes that should live: after every drop
// the count and the walk are theirs, each of them is found again by its
// operands and by its id, and the ids made later are above every id before.
TEST(OstrelAig, RandomMarksAndDropsKeepTheLiveNodes) {
  std::mt19937 rng(5);
  AigManager m;
  std::vector<AigEdge> live;  // in the order of their ids
  for (uint64_t id = 1; id < m.next_id(); id++)
    if (AigManager::is_node_id(id)) live.push_back(AigEdge(m.node(id)));
  std::vector<uint64_t> marks;
  uint64_t drops = 0, highest = m.next_id();
  auto check = [&](int round) {
    ASSERT_EQ(m.num_nodes(), live.size()) << round;
    size_t k = 0;
    m.for_each_node([&](AigNode *n) {
      ASSERT_LT(k, live.size()) << round;
      ASSERT_EQ(AigEdge(n), live[k]) << round << " " << n->id();
      k++;
    });
    ASSERT_EQ(k, live.size()) << round;
    for (AigEdge e : live) {
      ASSERT_EQ(m.node(aig_id(e)), aig_node(e)) << round;
      if (aig_is_and(e)) {
        ASSERT_EQ(m.make_and(aig_left(e), aig_right(e)), e) << round;
      }
    }
    ASSERT_EQ(m.num_nodes(), live.size()) << round << ": a survivor was made again";
  };
  for (int round = 0; round < 150; round++) {
    const unsigned op = rng() % 4;
    if (op == 0) {
      marks.push_back(m.mark());
    } else if (op == 1 && !marks.empty()) {
      const size_t k = rng() % marks.size();
      const uint64_t mark = marks[k];
      marks.resize(k);
      m.drop_since(mark);
      drops++;
      while (!live.empty() && aig_id(live.back()) >= mark) live.pop_back();
      check(round);
    } else {
      const int gates = int(rng() % (op == 3 ? 20000 : 300));
      for (int i = 0; i < gates; i++) {
        const uint64_t before = m.next_id();
        AigEdge e;
        if (rng() % 16 == 0 || live.size() < 4) {
          e = m.make_var(int32_t(1 + rng() % 5000));
        } else {
          const size_t lo = live.size() > 200 ? live.size() - 200 : 0;
          e = m.make_and(live[lo + rng() % (live.size() - lo)] ^ (rng() & 1), live[rng() % live.size()] ^ (rng() & 1));
        }
        for (uint64_t id = before; id < m.next_id(); id++)
          if (AigManager::is_node_id(id)) {
            ASSERT_GE(id, highest) << round;
            live.push_back(AigEdge(m.node(id)));
          }
        (void)e;
        highest = std::max(highest, m.next_id());
      }
    }
  }
  ASSERT_GE(drops, 20u);
  m.drop_since(2);
  live.resize(1);  // the constant stays
  check(-1);
}

// A cone rebuilt with its memo by node id gives the edges the memo by node
// gives, the memo shared between roots, and holds eight bytes a node of the
// source where the hash map took several times that (measured on the heap):
// dar rebuilds its sequences, millions of nodes, so.
TEST(OstrelAig, RebuildByIdMemoAgreesWithTheMap) {
  std::mt19937 rng(5);
  AigManager src, dst;
  std::vector<AigEdge> nodes = random_aig(src, rng, 30, 200000, 64);
  const std::vector<AigEdge> roots{nodes.back(), aig_not(nodes[nodes.size() / 2]), nodes[nodes.size() - 7]};
  auto leaf = [&](AigNode *n) {
    return AigEdge(n) == src.aig_true() ? dst.aig_true() : dst.make_var(int32_t(int64_t(n->left)) + 100);
  };
  std::vector<AigNode *> stack;
  auto heap = []() { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  const size_t h0 = heap();
  std::unordered_map<AigNode *, AigEdge> by_node;
  std::vector<AigEdge> want;
  for (AigEdge r : roots) want.push_back(dst.rebuild_cone(r, by_node, stack, leaf));
  const size_t map_bytes = heap() - h0;
  const uint64_t made = dst.next_id();
  std::vector<AigEdge> by_id(src.next_id(), 0);
  const size_t h1 = heap();
  for (size_t k = 0; k < roots.size(); k++) EXPECT_EQ(dst.rebuild_cone(roots[k], by_id, stack, leaf), want[k]) << k;
  EXPECT_EQ(dst.next_id(), made) << "the second rebuild made nodes";
  EXPECT_EQ(heap() - h1, 0u);
  EXPECT_EQ(by_id.size(), src.next_id());
  ASSERT_GT(by_node.size(), 50000u);
  EXPECT_GT(map_bytes, 3 * by_id.size() * sizeof(AigEdge)) << by_node.size() << " nodes rebuilt";
  // a memo that starts empty grows to the ids it meets
  std::vector<AigEdge> grown;
  EXPECT_EQ(dst.rebuild_cone(roots[0], grown, stack, leaf), want[0]);
  EXPECT_LE(grown.size(), src.next_id() + src.next_id() / 2);
}

// Compaction in place keeps the cones of the roots alone: each root moved
// computes what it did (64 random patterns of the variables simulated
// before and after), the nodes left are exactly those of the cones, dense
// from the first id in their old order (operands below their gates), every
// gate is found again by its operands (the table was made anew), gates made
// afterwards take the ids that follow, and the pages past the last node
// kept go, the AIG holding no more than before even when nearly all is
// kept. Rounds of growth and compaction follow one another; an AIG that
// dropped nodes is refused.
TEST(OstrelAig, CompactionKeepsTheConesOfTheRootsAlone) {
  std::mt19937_64 rng(11);
  std::mt19937 rng32(11);
  AigManager m;
  std::vector<AigEdge> nodes = random_aig(m, rng32, 40, 300000, 64);
  auto simulate = [&](const std::vector<AigEdge> &roots) {
    std::vector<uint64_t> val(m.next_id(), 0);
    std::vector<uint64_t> pattern(64);
    for (uint64_t &p : pattern) p = rng();
    val[aig_id(m.aig_true())] = ~uint64_t(0);
    std::vector<uint64_t> out;
    for (uint64_t id = 1; id < m.next_id(); id++) {
      if (!AigManager::is_node_id(id) || AigEdge(m.node(id)) == m.aig_true()) continue;
      const AigNode *n = m.node(id);
      auto v = [&](uint64_t e) { return val[aig_id(AigEdge(e))] ^ (e & 1 ? ~uint64_t(0) : 0); };
      val[id] = n->right ? v(n->left) & v(n->right) : pattern[size_t(n->left) % 64];
    }
    for (AigEdge r : roots) out.push_back(val[aig_id(r)] ^ (r & 1 ? ~uint64_t(0) : 0));
    return out;
  };
  auto cone_nodes = [&](const std::vector<AigEdge> &roots) {
    std::set<uint64_t> seen{aig_id(m.aig_true())};
    std::vector<AigEdge> stack(roots);
    while (!stack.empty()) {
      const AigEdge e = stack.back();
      stack.pop_back();
      if (!seen.insert(aig_id(e)).second || !aig_is_and(e)) continue;
      stack.push_back(aig_left(e));
      stack.push_back(aig_right(e));
    }
    return seen.size();
  };
  for (int round = 0; round < 3; round++) {
    // roots: some gates (negated or not), a variable, the constant
    // (in the first round the last three quarters of the gates made, whose
    // cones hold nearly all)
    std::vector<AigEdge> roots;
    if (round == 0) {
      for (size_t i = nodes.size() / 4; i < nodes.size(); i++) roots.push_back(nodes[i] ^ (rng() & 1));
    }
    for (int i = 0; i < (round == 1 ? 2 : 25); i++) roots.push_back(nodes[rng() % nodes.size()] ^ (rng() & 1));
    roots.push_back(m.make_var(3));
    roots.push_back(m.aig_false());
    const uint64_t rounds_seed = rng();
    rng.seed(rounds_seed);
    const std::vector<uint64_t> before = simulate(roots);
    const size_t cone = cone_nodes(roots);
    const uint64_t held = m.bytes_held(), all = m.num_nodes();
    ASSERT_LT(cone, all) << round;
    m.compact([&](const AigManager::EdgeVisitor &keep) { for (AigEdge r : roots) keep(r); },
              [&](const AigManager::EdgeMap &moved) { for (AigEdge &r : roots) r = moved(r); });
    EXPECT_EQ(m.num_nodes(), cone) << round;
    rng.seed(rounds_seed);
    EXPECT_EQ(simulate(roots), before) << round;
    EXPECT_EQ(cone_nodes(roots), cone) << round;
    uint64_t walked = 0, last = 0;
    m.for_each_node([&](AigNode *n) {
      walked++;
      EXPECT_GT(n->id(), last) << round;
      EXPECT_TRUE(AigManager::is_node_id(n->id())) << round;
      if (n->right) {
        EXPECT_LT(aig_id(AigEdge(n->left)), n->id()) << round;
        EXPECT_LT(aig_id(AigEdge(n->right)), n->id()) << round;
        EXPECT_EQ(m.make_and(AigEdge(n->left), AigEdge(n->right)), AigEdge(n)) << round;
      }
      last = n->id();
    });
    EXPECT_EQ(walked, cone) << round;
    EXPECT_EQ(m.num_nodes(), cone) << "a gate found again was made anew, round " << round;
    EXPECT_EQ(m.next_id(), last + 1) << round;
    if (cone * 8 < all) {
      EXPECT_LT(m.bytes_held(), held / 4) << round;
    }
    // nor does a table made anew take more room than the one it replaced,
    // nor more than two slots a node kept (rounded up to a power of two, it
    // took up to four: in the last round 524,288 slots for 145,000 nodes);
    // the table let go of is made again by the growth that follows
    EXPECT_LE(m.bytes_held(), held) << round;
    if (round == 2) {
      const uint64_t with_table = m.bytes_held();
      m.release_table();
      EXPECT_LE(with_table - m.bytes_held(), 4 * (2 * cone + 1024)) << cone << " nodes kept";
    }
    // the next round grows from the roots kept
    nodes = roots;
    const uint64_t next = m.next_id();
    for (int i = 0; i < 200000; i++) {
      const AigEdge g = m.make_and(nodes[nodes.size() - 1 - rng() % std::min<size_t>(nodes.size(), 64)] ^ (rng() & 1),
                                   nodes[rng() % nodes.size()] ^ (rng() & 1));
      if (aig_is_and(g) && aig_id(g) >= next) {
        EXPECT_EQ(m.node(aig_id(g)), aig_node(g));
      }
      nodes.push_back(g);
    }
  }
  const uint64_t mark = m.mark();
  m.make_and(m.make_var(7001), m.make_var(7002));
  m.drop_since(mark);
  EXPECT_THROW(m.compact([](const AigManager::EdgeVisitor &) {}, [](const AigManager::EdgeMap &) {}),
               std::logic_error);
}

// A table let go of is made again by the next node asked for, at the size
// the nodes need (a table of the least size overflowed): every gate is
// found again by its operands, no node is made twice, and a new gate takes
// the next id.
TEST(OstrelAig, TableLetGoOfIsMadeAgain) {
  std::mt19937 rng(12);
  AigManager m;
  const std::vector<AigEdge> nodes = random_aig(m, rng, 30, 100000, 64);
  const uint64_t held = m.bytes_held(), all = m.num_nodes(), next = m.next_id();
  m.release_table();
  EXPECT_LE(m.bytes_held() + 4 * all, held);
  for (AigEdge e : nodes) {
    if (aig_is_and(e)) {
      ASSERT_EQ(m.make_and(aig_left(e), aig_right(e)), aig_regular(e));
    }
  }
  EXPECT_EQ(m.num_nodes(), all);
  EXPECT_EQ(m.next_id(), next);
  const AigEdge fresh = m.make_and(m.make_var(5001), nodes.back());
  EXPECT_GE(aig_id(fresh), next);
  EXPECT_EQ(m.num_nodes(), all + 2);
}

// Fills in the values of every AND node from those of the variables
// (val is indexed by node id; the constant true node has value 1).
void evaluate_aig(const AigManager &m, std::vector<int> &val) {
  val[aig_id(m.aig_true())] = 1;
  for (uint64_t id = 1; id < m.next_id(); id++) {
    if (!AigManager::is_node_id(id)) continue;
    AigNode *n = m.node(id);
    if (n->right) val[id] = (val[aig_id(n->left)] ^ int(n->left & 1)) & (val[aig_id(n->right)] ^ int(n->right & 1));
  }
}

// Random AIGs: both CNF conversions agree with direct evaluation, also the
// conversion by cuts that takes the cuts an earlier encoder chose (in
// another solver, for the roots in another order) from a shared memo.
TEST(OstrelCnf, ConversionsMatchEvaluation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; round++) {
    AigManager m;
    const int nv = 6;
    std::vector<AigEdge> nodes = random_aig(m, rng, nv, 40, 0);
    std::vector<AigEdge> roots{nodes.back(), aig_not(nodes[nodes.size() - 5]), nodes[nodes.size() - 9]};
    for (int mode = 0; mode < 3; mode++) {
      const bool simple = mode == 1;
      CnfMemo memo;
      std::unique_ptr<SatSolver> first(get_sat_solver_factory("minisat-core")->make_solver(false));
      if (mode == 2) {
        CnfEncoder prime(&m, first.get(), false, false);
        prime.memo = &memo;
        for (size_t k = roots.size(); k-- > 1;) prime.encode(roots[k]);
        size_t known = 0;
        for (AigEdge e : nodes) known += memo.find(aig_id(e)) != nullptr;
        bool gate = aig_node(roots[1])->right || aig_node(roots[2])->right;
        ASSERT_EQ(known > 0, gate) << round;
      }
      std::unique_ptr<SatSolver> s(get_sat_solver_factory("minisat-core")->make_solver(false));
      CnfEncoder enc(&m, s.get(), simple, false);
      if (mode == 2) enc.memo = &memo;
      EXPECT_EQ(enc.encode(m.aig_true()), 1);
      EXPECT_EQ(enc.encode(m.aig_false()), -1);
      std::vector<int32_t> rl;
      for (AigEdge r : roots) rl.push_back(enc.encode(r));
      std::vector<int32_t> in;
      for (int i = 0; i < nv; i++) in.push_back(enc.encode(nodes[size_t(i)]));
      for (unsigned a = 0; a < (1u << nv); a++) {
        std::vector<int> val(m.next_id() + 1, 0);
        for (int i = 0; i < nv; i++) val[aig_id(nodes[size_t(i)])] = (a >> i) & 1;
        evaluate_aig(m, val);
        std::vector<int32_t> as;
        for (int i = 0; i < nv; i++) as.push_back((a >> i) & 1 ? in[size_t(i)] : -in[size_t(i)]);
        ASSERT_TRUE(s->solve(as));
        for (size_t k = 0; k < roots.size(); k++) {
          int expect = val[aig_id(roots[k])] ^ int(roots[k] & 1);
          ASSERT_EQ(s->model_value(rl[k]) == 2, expect == 1) << "mode " << mode;
        }
      }
    }
  }
}

// Solves whose decisions are narrowed to the cone of the assumed gates answer
// as full solves on a circuit, their partial model evaluates the circuit
// right, the inputs outside the cone stay open, and a full solve afterwards
// assigns every variable again. With the simplifying back end the gates are
// partly eliminated first (the cone's roots and the inputs frozen). The scope
// is either every variable of the cone or only its inputs (the gates then
// follow by propagation, as IC3's queries rely on).
TEST(OstrelSat, ScopedSolvesAgreeOnCircuits) {
  std::mt19937 rng(11);
  for (const char *name : {"minisat", "minisat-core"})
    for (int round = 0; round < 12; round++) {
      AigManager m;
      const int nv = 10;
      // Gates over a sliding window keep the cones apart.
      std::vector<AigEdge> nodes = random_aig(m, rng, nv, 70, 12);
      std::vector<AigEdge> outs;
      for (int k = 0; k < 8; k++) outs.push_back(nodes[nodes.size() - 1 - size_t(k) * 7]);
      std::unique_ptr<SatSolver> s(get_sat_solver_factory(name)->make_solver(false));
      CnfEncoder enc(&m, s.get(), round % 2 == 1, false);
      std::vector<int32_t> in, out;
      for (int i = 0; i < nv; i++) in.push_back(enc.encode(nodes[size_t(i)]));
      for (AigEdge o : outs) out.push_back(enc.encode(o));
      for (int32_t l : in) s->set_frozen(std::abs(l), true);
      for (int32_t l : out) s->set_frozen(std::abs(l), true);
      s->simplify();
      std::vector<uint8_t> mark;
      for (int q = 0; q < 30; q++) {
        std::vector<AigEdge> roots;
        std::vector<int32_t> assume, scope;
        for (size_t k = 0; k < outs.size(); k++)
          if (rng() % 3 == 0) {
            bool neg = rng() & 1;
            roots.push_back(outs[k] ^ AigEdge(neg));
            assume.push_back(neg ? -out[k] : out[k]);
          }
        const bool leaves_only = q % 2 == 1;
        mark.assign(m.next_id() + 1, 0);
        std::vector<AigNode *> stack;
        for (AigEdge r : roots) stack.push_back(aig_node(r));
        while (!stack.empty()) {
          AigNode *n = stack.back();
          stack.pop_back();
          if (mark[n->id()]) continue;
          mark[n->id()] = 1;
          if (int32_t v = enc.lookup(AigEdge(n)); v && !(leaves_only && n->right)) scope.push_back(std::abs(v));
          if (n->right) {
            stack.push_back(aig_node(n->left));
            stack.push_back(aig_node(n->right));
          }
        }
        const int narrowed = s->solve_in_scope(assume, scope, 0);
        if (narrowed == 2) {
          // Evaluate the circuit from the model's input values: every root
          // takes its assumed value. Inputs outside the cone stay open.
          std::vector<int> val(m.next_id() + 1, 0);
          bool open_input = false;
          for (int i = 0; i < nv; i++) {
            int mv = s->model_value(in[size_t(i)]);
            if (mark[aig_id(nodes[size_t(i)])]) {
              ASSERT_NE(mv, 0) << name << " input " << i << " of the cone left open";
            } else {
              open_input = open_input || mv == 0;
            }
            val[aig_id(nodes[size_t(i)])] = mv == 2;
          }
          evaluate_aig(m, val);
          for (AigEdge r : roots) {
            ASSERT_EQ(val[aig_id(r)] ^ int(r & 1), 1) << name;
          }
          size_t cone_inputs = 0;
          for (int i = 0; i < nv; i++) cone_inputs += mark[aig_id(nodes[size_t(i)])];
          if (cone_inputs < size_t(nv)) {
            EXPECT_TRUE(open_input) << name << ": the solve was not narrowed";
          }
        }
        const int full = s->solve_limited(assume, 0);
        ASSERT_EQ(narrowed, full) << name << " round " << round << " query " << q << " leaves only " << leaves_only;
        if (full == 2) {
          for (int32_t l : in) ASSERT_NE(s->model_value(l), 0) << name << ": a full solve left an input open";
        }
      }
    }
}

// A conflict budget makes a scoped solve give up on a formula that needs
// search (pigeons into fewer holes), and the same solver then decides it in
// full; a budget never turns an easy answer into "undecided".
TEST(OstrelSat, ScopedSolveConflictBudget) {
  for (const char *name : {"minisat", "minisat-core"}) {
    std::unique_ptr<SatSolver> s(get_sat_solver_factory(name)->make_solver(false));
    const std::vector<std::vector<int32_t>> x = add_pigeonhole(*s, 6);  // 7 pigeons
    std::vector<int32_t> all;
    for (const auto &row : x) all.insert(all.end(), row.begin(), row.end());
    auto var = [&](int p, int h) { return x[size_t(p)][size_t(h)]; };
    // Pigeons 0 and 1 in hole 0: propagation alone refutes that, within a
    // budget of one conflict.
    EXPECT_EQ(s->solve_in_scope({var(0, 0), var(1, 0)}, all, 0, 1), 1) << name;
    EXPECT_EQ(s->solve_in_scope({}, all, 0, 5), 0) << name << ": the budget was ignored";
    EXPECT_EQ(s->solve_in_scope({}, all, 0), 1) << name;
    EXPECT_EQ(s->solve_limited({}, 0), 1) << name;
  }
}

// ---------------------------------------------------------------------------
// Generated model families

void check_agreement(aiger_record *r, int expected, const std::string &what) {
  Outcome ic3 = run(r, "ic3");
  EXPECT_EQ(ic3.status, expected) << what << " ic3";
  EXPECT_TRUE(ic3.witness_ok) << what << " ic3 witness";
  for (const char *cnf : {"0", "1"}) {
    Outcome o = run(r, "ic3", {{"-c", cnf}, {"-I", "1"}, {"-u", "1"}});
    EXPECT_EQ(o.status, expected) << what << " ic3/mic cnf " << cnf;
    EXPECT_TRUE(o.witness_ok) << what << " ic3/mic witness";
  }
  Outcome ind = run(r, "ind", {{"-k", "40"}});
  if (ind.status != 2) {
    EXPECT_EQ(ind.status, expected) << what << " ind";
  }
  EXPECT_TRUE(ind.witness_ok) << what << " ind witness";
  Outcome bmc = run(r, "bmc", {{"-k", "40"}});
  EXPECT_EQ(bmc.status, expected == 1 ? 1 : 2) << what << " bmc";
  EXPECT_TRUE(bmc.witness_ok) << what << " bmc witness";
  Outcome bmc2 = run(r, "bmc", {{"-k", "40"}, {"-U", "0"}});
  EXPECT_EQ(bmc2.status, expected == 1 ? 1 : 2) << what << " bmc non-incremental";
  EXPECT_TRUE(bmc2.witness_ok);
  int abc = abc_verdict(write_temp(r));
  if (abc >= 0) {
    EXPECT_EQ(abc == 0 ? 0 : 1, expected) << what << " abc";
  }
}

TEST(OstrelProvers, GeneratedFamiliesAgree) {
  for (unsigned n : {3u, 5u}) {
    unsigned top = (1u << n) - 1;
    aiger_record *r = counter(n, top, top - 1);
    check_agreement(r, 1, "counter unsafe " + std::to_string(n));
    aiger_record_destroy(r);
    r = counter(n, top - 3, top - 1);
    check_agreement(r, 0, "counter safe " + std::to_string(n));
    aiger_record_destroy(r);
  }
  for (unsigned n : {4u, 7u}) {
    aiger_record *r = shift(n, false);
    check_agreement(r, 1, "shift unsafe " + std::to_string(n));
    aiger_record_destroy(r);
    r = shift(n, true);
    check_agreement(r, 0, "shift safe " + std::to_string(n));
    aiger_record_destroy(r);
  }
  for (bool safe : {true, false}) {
    aiger_record *r = mutex(safe);
    check_agreement(r, safe ? 0 : 1, safe ? "mutex safe" : "mutex unsafe");
    aiger_record_destroy(r);
  }
}

// Every IC3 variant the options select must keep the verdict and produce
// witnesses that check.
TEST(OstrelProvers, Ic3OptionVariantsAgree) {
  const std::vector<std::vector<std::pair<const char *, const char *>>> variants = {
      {{"-m", "0"}},
      {{"-m", "2"}},
      {{"-m", "3"}, {"-r", "5"}},
      {{"-r", "5"}, {"-v", "0"}},
      {{"-x", "1"}},
      {{"-i", "0"}},
      {{"-G", "0"}},
      {{"-C", "0"}},
      {{"-O", "0"}},
      {{"-O", "2"}},
      {{"-J", "1"}},
      {{"-I", "1"}, {"-X", "2"}},
      {{"-I", "1"}, {"-g", "0"}, {"-D", "1"}},
      {{"-u", "0"}},
      {{"-u", "4"}},
      {{"-r", "0"}},
      {{"-P", "0"}, {"-s", "minisat-core"}},
      {{"-A", "20"}},
  };
  struct Fam {
    aiger_record *r;
    int expected;
  };
  std::vector<Fam> fams = {{counter(4, 11, 14), 0}, {counter(4, 15, 14), 1}, {shift(6, true), 0},
                           {shift(5, false), 1},    {mutex(true), 0},         {mutex(false), 1}};
  for (size_t v = 0; v < variants.size(); v++)
    for (size_t f = 0; f < fams.size(); f++) {
      Outcome o = run(fams[f].r, "ic3", variants[v]);
      EXPECT_EQ(o.status, fams[f].expected) << "variant " << v << " family " << f;
      EXPECT_TRUE(o.witness_ok) << "variant " << v << " family " << f;
    }
  for (Fam &f : fams) aiger_record_destroy(f.r);
}

TEST(OstrelProvers, BenchmarkModelsAgree) {
  const std::string dir = bench_dir();
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "benchmark models not present";
  // The quick models; the others run in the benchmark script.
  const std::vector<std::string> quick = {"eijkS208.aig",   "eijkS208c.aig",      "pdtvisns3p12.aig",
                                          "pdtvisheap12.aig", "139442p0neg.aig",  "bj08vsar16.aig",
                                          "pdtvisvending05.aig", "139454p1neg.aig"};
  std::string name, verdict;
  while (verdicts >> name >> verdict) {
    if (name == "file" || std::find(quick.begin(), quick.end(), name) == quick.end()) continue;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr);
    int expected = verdict == "safe" ? 0 : 1;
    Outcome o = run(r, "ic3");
    EXPECT_EQ(o.status, expected) << name;
    EXPECT_TRUE(o.witness_ok) << name;
    if (expected == 1) {
      Outcome b = run(r, "bmc", {{"-k", "30"}});
      EXPECT_EQ(b.status, 1) << name;
      EXPECT_TRUE(b.witness_ok) << name;
      Outcome k = run(r, "ind", {{"-k", "30"}});
      EXPECT_EQ(k.status, 1) << name;
      EXPECT_TRUE(k.witness_ok) << name;
    }
    aiger_record_destroy(r);
  }
}

// ---------------------------------------------------------------------------
// K-liveness

TEST(OstrelLiveness, KLivenessProvesAndRefutes) {
  {  // x follows a free input: x can hold infinitely often, a lasso exists.
    Builder b;
    unsigned in = b.input(), x = b.var();
    aiger_record_add_latch(b.r, x, in, nullptr);
    aiger_record_add_justice(b.r, 1, &x, nullptr);
    Outcome o = run(b.r, "ic3");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.witness_ok);
    Outcome bm = run(b.r, "bmc", {{"-k", "10"}});
    EXPECT_EQ(bm.status, 1);
    EXPECT_TRUE(bm.witness_ok);
    aiger_record_destroy(b.r);
  }
  {  // y is set after the first step for ever: not-y holds only once.
    Builder b;
    unsigned y = b.var();
    aiger_record_add_latch(b.r, y, 1, nullptr);
    unsigned j = y ^ 1;
    aiger_record_add_justice(b.r, 1, &j, nullptr);
    EXPECT_EQ(run(b.r, "ic3").status, 0);
    EXPECT_EQ(run(b.r, "ic3", {{"-ic3-klive-max", "0"}, {"-L", "0"}}).status, 0);
    aiger_record_destroy(b.r);
  }
  {  // Two justice literals with a fairness constraint: a two-state toggle
     // visits both; with the bound on k and no BMC the answer is unknown.
    Builder b;
    unsigned t = b.var();
    aiger_record_add_latch(b.r, t, t ^ 1, nullptr);
    unsigned lits[2] = {t, t ^ 1};
    aiger_record_add_justice(b.r, 2, lits, nullptr);
    aiger_record_add_fairness(b.r, 1, nullptr);
    Outcome o = run(b.r, "ic3");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.witness_ok);
    EXPECT_EQ(run(b.r, "ic3", {{"-ic3-klive-max", "2"}, {"-L", "0"}}).status, 2);
    aiger_record_destroy(b.r);
  }
}

// A counter modulo 6 whose justice literal holds at value 5: the lasso needs
// six steps, so K-liveness extends k (adding latches to the proof's model)
// before its BMC complement reaches the loop; a second proof on the same
// handle starts from the model as loaded and finds the same answer.
TEST(OstrelLiveness, LongLassoAndRepeatedProofs) {
  Builder b;
  std::vector<unsigned> q;
  for (int i = 0; i < 3; i++) q.push_back(b.var());
  unsigned at5 = b.eq_const(q, 5);
  unsigned c1 = q[0], inc0 = q[0] ^ 1;
  unsigned inc1 = b.xor_(q[1], c1);
  unsigned c2 = b.and_(q[1], c1);
  unsigned inc2 = b.xor_(q[2], c2);
  aiger_record_add_latch(b.r, q[0], b.and_(inc0, at5 ^ 1), nullptr);
  aiger_record_add_latch(b.r, q[1], b.and_(inc1, at5 ^ 1), nullptr);
  aiger_record_add_latch(b.r, q[2], b.and_(inc2, at5 ^ 1), nullptr);
  aiger_record_add_justice(b.r, 1, &at5, nullptr);
  ostrel_handle *h = ostrel_create();
  ASSERT_EQ(ostrel_load_aiger(h, b.r), 0);
  std::string first;
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(ostrel_prove(h, 0), 1);
    int32_t *w = ostrel_get_witness(h);
    ASSERT_NE(w, nullptr);
    std::vector<std::vector<unsigned>> steps;
    int loop = witness_check::split_witness(w, true, steps);
    EXPECT_TRUE(witness_check::replay_lasso(b.r, 0, loop, steps));
    char **stats = ostrel_get_stats(h);
    std::string k = stats[1];
    for (size_t i = 0; stats[i]; i++) ostrel_free(stats[i]);
    ostrel_free(stats);
    if (round == 0) first = k;
    EXPECT_NE(k, "0");
    EXPECT_EQ(k, first);
    ostrel_free(w);
  }
  ostrel_destroy(h);
  aiger_record_destroy(b.r);
}

// ---------------------------------------------------------------------------
// C interface

TEST(OstrelCApi, HandleLifecycleAndWitness) {
  EXPECT_EQ(ostrel_prove(nullptr, 0), -1);
  ostrel_destroy(nullptr);
  ostrel_handle *h = ostrel_create();
  EXPECT_EQ(ostrel_get_witness(h), nullptr);
  EXPECT_EQ(ostrel_get_stats(h), nullptr);
  EXPECT_EQ(ostrel_set_option(h, "-s", "nosuch"), -1);
  EXPECT_EQ(ostrel_set_option(h, "-s", "minisat"), 0);
  EXPECT_EQ(ostrel_set_option(h, nullptr, "1"), -1);
  const char *a = ostrel_get_option(h, "-k");
  EXPECT_STREQ(a, "0");
  EXPECT_EQ(ostrel_get_option(h, "-zz"), nullptr);
  char *usage = ostrel_usage(h);
  EXPECT_NE(std::string(usage).find("-maxdepth N, -k N"), std::string::npos);
  ostrel_free(usage);
  // Liveness: K-liveness adds latches to the proof's model only.
  Builder b;
  unsigned in = b.input(), x = b.var();
  aiger_record_add_latch(b.r, x, in, nullptr);
  aiger_record_add_justice(b.r, 1, &x, nullptr);
  EXPECT_EQ(ostrel_prove(h, 0), -1);
  ASSERT_EQ(ostrel_load_aiger(h, b.r), 0);
  EXPECT_EQ(ostrel_load_aiger(h, b.r), -1);
  EXPECT_EQ(ostrel_prove(h, 1), -1);
  EXPECT_EQ(ostrel_prove(h, -1), -1);
  ASSERT_EQ(ostrel_set_option(h, "-L", "0"), 0);
  ASSERT_EQ(ostrel_set_option(h, "-ic3-klive-max", "3"), 0);
  EXPECT_EQ(ostrel_prove(h, 0), 2);
  ASSERT_EQ(ostrel_set_option(h, "-L", "1"), 0);
  EXPECT_EQ(ostrel_prove(h, 0), 1);
  int32_t *w = ostrel_get_witness(h);
  ASSERT_NE(w, nullptr);
  std::vector<std::vector<unsigned>> steps;
  int loop = witness_check::split_witness(w, true, steps);
  EXPECT_GE(loop, 0);
  EXPECT_TRUE(witness_check::replay_lasso(b.r, 0, loop, steps));
  for (size_t i = 1; w[i - 1] || w[i]; i++)
    if (w[i] > 1) {
      EXPECT_LE(unsigned(w[i] / 2), b.r->maxvar);  // internal variables left out
    }
  ostrel_free(w);
  char **stats = ostrel_get_stats(h);
  ASSERT_NE(stats, nullptr);
  EXPECT_STREQ(stats[0], "live_reached_k");
  for (size_t i = 0; stats[i]; i++) ostrel_free(stats[i]);
  ostrel_free(stats);
  // Initial lemmas.
  const int32_t empty[] = {0, 0};
  EXPECT_EQ(ostrel_set_initial_lemmas(h, empty), 0);
  const int32_t one[] = {2, 0, 0};
  EXPECT_EQ(ostrel_set_initial_lemmas(h, one), 0);
  const int32_t bad[] = {0, 3, 0, 0};
  EXPECT_EQ(ostrel_set_initial_lemmas(h, bad), -1);
  ostrel_destroy(h);
  aiger_record_destroy(b.r);
}

TEST(OstrelCApi, BoundsAndInterruption) {
  aiger_record *r = counter(8, 200, 250);  // safe, needs many frames without strong lemmas
  for (const char *alg : {"ic3", "bmc", "ind"}) {
    Outcome o = run(r, alg, {{"-k", "2"}, {"-I", "0"}});
    EXPECT_NE(o.status, -1) << alg;
    if (std::string(alg) != "ic3") {
      EXPECT_EQ(o.status, 2) << alg;
    }
  }
  interrupt_flag().store(true);
  for (const char *alg : {"ic3", "bmc", "ind"}) EXPECT_EQ(run(r, alg).status, 2) << alg;
  interrupt_flag().store(false);
  aiger_record_destroy(r);
}

TEST(OstrelModel, LoadAigerProperties) {
  Builder b;
  unsigned i = b.input(), l = b.var();
  aiger_record_add_latch(b.r, l, i, nullptr);
  aiger_record_set_latch_reset(b.r, l, l);
  aiger_record_add_output(b.r, l, nullptr);
  Model m;
  m.load_aiger(b.r);
  ASSERT_EQ(m.properties().size(), 1u);
  EXPECT_EQ(m.properties()[0].edge, aig_not(m.latches()[0]));
  EXPECT_EQ(m.get_init(m.latches()[0]), m.latches()[0]);
  EXPECT_EQ(m.init_formula(), m.get_constraint());
  EXPECT_EQ(aig_var(m.get_primed(m.latches()[0])), 3);
  EXPECT_EQ(m.next_var_id, 4);
  EXPECT_EQ(m.latch_init_formula(m.inputs()[0]), 0u);
  Model c;
  m.copy_to(c);
  EXPECT_EQ(c.latches().size(), 1u);
  EXPECT_EQ(aig_var(c.latches()[0]), 2);
  aiger_record_destroy(b.r);
}

}  // namespace

namespace {

// With `file_limit`, the files the tool writes may not grow past that many
// bytes, and writes beyond fail as on a full disk.
int run_tool(const std::vector<std::string> &args, rlim_t file_limit = RLIM_INFINITY) {
  const std::string tool = test_util::bin_dir() + "/ostrel";
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (file_limit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {file_limit, file_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char *> argv{const_cast<char *>(tool.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(OstrelTool, ExitStatusAndWitnessFile) {
  aiger_record *unsafe = mutex(false), *safe = mutex(true);
  std::string u = write_temp(unsafe), s = write_temp(safe);
  if (run_tool({"-h"}) == 127) GTEST_SKIP() << "ostrel executable not found";
  std::string ctx = u + ".ctx";
  EXPECT_EQ(run_tool({"-w", "-o", ctx, u}), 1);
  std::ifstream in(ctx);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind(":", 0), 0u);
  EXPECT_EQ(run_tool({s}), 0);
  EXPECT_EQ(run_tool({"-a", "bmc", "-k", "3", s}), 2);
  EXPECT_EQ(run_tool({"-a", "nosuch", s}), 3);
  EXPECT_EQ(run_tool({"/nonexistent/model.aig"}), 3);
  // A counterexample that cannot be written is an error, and leaves no file
  // (the verdict's status and a file cut short, empty here, were left).
  EXPECT_EQ(run_tool({"-w", "-o", u + ".none/cex", u}), 3);
  std::remove(ctx.c_str());
  EXPECT_EQ(run_tool({"-w", "-o", ctx, u}, 0), 3);
  EXPECT_FALSE(std::ifstream(ctx).good());
  aiger_record_destroy(unsafe);
  aiger_record_destroy(safe);
}

}  // namespace

#include "ostrel/bmc.h"
#include "ostrel/kind.h"
#include "ostrel/tsim.h"
#include "ostrel/unroller.h"

namespace {

TEST(OstrelUtils, StatmAndMemory) {
  EXPECT_EQ(statm_pages("250 120 7", 9), 120);
  EXPECT_EQ(statm_pages("250", 3), 250);
  EXPECT_GT(resident_bytes(), 0u);
  // CPU time grows while the process computes.
  const double before = cpu_time();
  volatile unsigned long sink = 0;
  for (int round = 0; round < 2000 && cpu_time() < before + 0.02; ++round)
    for (int k = 0; k < 100000; ++k) sink = sink + static_cast<unsigned long>(k);
  EXPECT_GT(cpu_time(), before);
  EXPECT_GT(sink, 0ul);
  // The phase timers' clock reads the CPU time again after a millisecond:
  // it never goes back and follows the work done.
  const double t0 = timer_clock();
  double last = t0;
  for (int round = 0; round < 4000 && timer_clock() < t0 + 0.02; ++round) {
    for (int k = 0; k < 100000; ++k) sink = sink + static_cast<unsigned long>(k);
    const double now = timer_clock();
    ASSERT_GE(now, last);
    last = now;
  }
  EXPECT_GE(timer_clock(), t0 + 0.02);
  EXPECT_LE(timer_clock(), cpu_time());
}

TEST(OstrelModel, JusticeMonitorsAndUnrolling) {
  Builder b;
  unsigned i = b.input(), t = b.var();
  aiger_record_add_latch(b.r, t, t ^ 1, nullptr);
  unsigned lits[2] = {t, i};
  aiger_record_add_justice(b.r, 2, lits, nullptr);
  aiger_record_add_fairness(b.r, 1, nullptr);
  Model m;
  m.load_aiger(b.r);
  // Fairness plus two justice literals: three monitors, one reset input.
  EXPECT_EQ(m.latches().size(), 4u);
  EXPECT_EQ(m.inputs().size(), 2u);
  EXPECT_EQ(aig_var(m.inputs()[1]), 7);  // primed latch 3, monitors 4..6, then the input
  ASSERT_EQ(m.properties().size(), 1u);
  EXPECT_EQ(m.properties()[0].kind, 1);
  // Unrolling: the toggle latch alternates, inputs get fresh variables.
  AigEdge l = m.latches()[0], in = m.inputs()[0];
  Unroller u(m, false);
  EXPECT_EQ(u.unroll(l, 1), aig_not(l));
  EXPECT_EQ(u.unroll(l, 2), l);
  int32_t before = m.next_var_id;
  AigEdge i3 = u.unroll(in, 3);
  EXPECT_EQ(u.unroll(in, 3), i3);
  EXPECT_NE(u.unroll(in, 2), i3);
  EXPECT_EQ(m.next_var_id, before + 2);
  Unroller own(m, true);
  EXPECT_EQ(aig_var(own.unroll(in, 1)), m.next_var_id);
  EXPECT_EQ(m.next_var_id, before + 2);
  aiger_record_destroy(b.r);
}

// The unroller's memo against a reference map, through random runs of
// sets (new entries and overwrites), forgotten frames and entries dropped by
// id or by copy in mixed order: thousands of ids in a frame grow its table
// past ten doublings, ids that collide in the low bits share probe runs,
// and frame -1 (a seed's) lies between frames 0 and 1. Every id ever set is
// looked up after every step, in every frame, and must give the reference's
// copy or none.
TEST(OstrelModel, FrameMemoMatchesAReferenceMap) {
  std::mt19937 rng(11);
  const std::vector<int32_t> frames{0, 1, 2, 3, -1, 7};
  for (int run = 0; run < 4; run++) {
    FrameMemo memo;
    std::map<std::pair<uint32_t, int32_t>, AigEdge> ref;
    std::set<uint32_t> ids_used;
    // A burst of ids: dense, strided by a power of two (the same home slot
    // for a weak hash), or spread over the whole range.
    auto fresh_id = [&](int kind) {
      const uint32_t r = uint32_t(rng());
      const uint32_t id = kind == 0 ? 1 + r % 6000 : kind == 1 ? (1 + r % 500) << 12 : 1 + r % 0xfffffff0u;
      ids_used.insert(id);
      return id;
    };
    auto check = [&](const char *after) {
      ASSERT_EQ(memo.size(), ref.size()) << after;
      for (uint32_t id : ids_used)
        for (int32_t f : frames) {
          const AigEdge *got = memo.find(id, f);
          auto it = ref.find({id, f});
          if (it == ref.end()) {
            ASSERT_EQ(got, nullptr) << after << ": id " << id << " frame " << f;
          } else {
            ASSERT_NE(got, nullptr) << after << ": id " << id << " frame " << f;
            ASSERT_EQ(*got, it->second) << after << ": id " << id << " frame " << f;
          }
        }
    };
    for (int step = 0; step < 12; step++) {
      const int32_t f = frames[rng() % frames.size()];
      const int kind = int(rng() % 3);
      const size_t n = 200 + rng() % 3000;
      for (size_t i = 0; i < n; i++) {
        // Copies are distinct per entry: a table that mixes two entries
        // gives the wrong one.
        const uint32_t id = fresh_id(kind);
        const AigEdge copy = (AigEdge(id) << 20 | AigEdge(uint32_t(f) & 0xff) << 8 | (rng() & 0xfe)) << 1 | (rng() & 1);
        memo.set(id, f, copy);
        ref[{id, f}] = copy;
      }
      ASSERT_NO_FATAL_FAILURE(check("sets"));
      switch (rng() % 3) {
        case 0: {
          const int32_t g = frames[rng() % frames.size()];
          memo.forget_frame(g);
          for (auto it = ref.begin(); it != ref.end();) it = it->first.second == g ? ref.erase(it) : std::next(it);
          ASSERT_NO_FATAL_FAILURE(check("forget_frame"));
          break;
        }
        case 1: {
          // by id, as forget_nodes_since drops the copies of new nodes
          const uint32_t mark = 1 + uint32_t(rng() % 6000);
          memo.forget_if([&](uint32_t id, AigEdge) { return id >= mark; });
          for (auto it = ref.begin(); it != ref.end();) it = it->first.first >= mark ? ref.erase(it) : std::next(it);
          ASSERT_NO_FATAL_FAILURE(check("forget_if by id"));
          break;
        }
        default: {
          // by copy, as forget_nodes_since drops the entries whose copies
          // are new nodes
          memo.forget_if([](uint32_t, AigEdge copy) { return copy & 2; });
          for (auto it = ref.begin(); it != ref.end();) it = (it->second & 2) ? ref.erase(it) : std::next(it);
          ASSERT_NO_FATAL_FAILURE(check("forget_if by copy"));
          break;
        }
      }
    }
    // Every frame forgotten: nothing is left.
    for (int32_t f : frames) memo.forget_frame(f);
    ref.clear();
    ASSERT_NO_FATAL_FAILURE(check("all frames forgotten"));
  }
}

// forget_nodes_since on an unroller into the model's AIG drops the copies
// of the nodes made after the mark and the copies that are such nodes (here
// frames 6 and 7 of the property's cone); once the model's AIG drops them
// too and other nodes take their memory, unrolling gives what a fresh
// unroller gives (the model has no inputs: its copies are the same
// functions, hash-consed into the same nodes). A copy of a dropped node left
// in the memo comes back as one of the other nodes.
TEST(OstrelModel, UnrollerForgetsTheNodesDroppedSince) {
  // a 5-bit counter that counts at every step, bad at 29
  Builder b;
  std::vector<unsigned> q;
  for (int i = 0; i < 5; i++) q.push_back(b.var());
  unsigned carry = 1;
  for (unsigned x : q) {
    aiger_record_add_latch(b.r, x, b.xor_(x, carry), nullptr);
    carry = b.and_(x, carry);
  }
  aiger_record_add_bad(b.r, b.eq_const(q, 29), nullptr);
  Model m;
  ASSERT_EQ(m.load_aiger(b.r), 1);
  aiger_record_destroy(b.r);
  ASSERT_TRUE(m.inputs().empty());
  AigManager &aig = m.aig();
  const AigEdge property = m.properties()[0].edge;
  std::mt19937 rng(3);
  auto random_over_latches = [&](int gates) {
    std::vector<AigEdge> pool(m.latches());
    for (int g = 0; g < gates; g++) {
      const AigEdge a = pool[rng() % pool.size()] ^ (rng() & 1), b = pool[rng() % pool.size()] ^ (rng() & 1);
      pool.push_back(aig.make_and(a, b));
    }
    return pool;
  };
  Unroller u(m, false);
  for (int32_t k = 0; k < 6; k++) {
    u.unroll(property, k);
    for (AigEdge l : m.latches()) u.unroll(l, k);
  }
  // these copies are all older than the marks below, and stay
  const size_t kept = u.memo_size();
  for (int round = 0; round < 6; round++) {
    const uint64_t mark = aig.mark();
    size_t made = 0;
    for (AigEdge f : random_over_latches(60))
      if (aig_id(f) >= mark) {
        made++;
        for (int32_t k = 0; k < 6; k++) u.unroll(f, k);
      }
    ASSERT_GT(made, 10u);
    u.unroll(property, 6);
    u.unroll(property, 7);
    const size_t before = u.memo_size();
    if (round % 2) u.forget_frame(7);
    u.forget_nodes_since(mark);
    EXPECT_LT(u.memo_size(), before) << "round " << round;
    EXPECT_GE(u.memo_size(), kept) << "round " << round;
    aig.drop_since(mark);
    random_over_latches(200);
    Unroller fresh(m, false);
    for (int32_t k = 0; k < 8; k++)
      EXPECT_EQ(u.unroll(property, k), fresh.unroll(property, k)) << "round " << round << " frame " << k;
    u.forget_nodes_since(mark);
    aig.drop_since(mark);
  }
}

TEST(OstrelTernarySim, StepsAndInit) {
  Builder b;
  unsigned i = b.input(), x = b.var(), y = b.var();
  aiger_record_add_latch(b.r, x, y, nullptr);
  aiger_record_add_latch(b.r, y, b.and_(x, i), nullptr);
  aiger_record_set_latch_reset(b.r, y, y);
  Model m;
  m.load_aiger(b.r);
  TernarySimulator sim(m);
  sim.init({1, 2}, {2});
  EXPECT_EQ(TernarySimulator::to_string(sim.state), "0x");
  sim.set_state({1, 0});
  sim.step({2});
  EXPECT_EQ(ternary_text(sim.state), "0x");
  sim.set_state({0, 1});
  sim.step({1});
  EXPECT_EQ(ternary_text(sim.state), "10");
  EXPECT_EQ(ternary_text({0, 1, 2}), "01x");
  aiger_record_destroy(b.r);
}

TEST(OstrelProvers, BoundedStatistics) {
  aiger_record *r = counter(3, 7, 5);
  Model m;
  m.load_aiger(r);
  Options o;
  o.maxdepth = 3;
  BMC bmc(o, m, 0);
  EXPECT_EQ(bmc.prove(), 2);
  auto s = bmc.get_stats();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], (std::pair<std::string, std::string>("reached_depth", "4")));
  EXPECT_EQ(s[4].first, "memory_used_mb");
  std::vector<Cube> cex;
  EXPECT_EQ(bmc.get_counterexample(cex), -2);
  o.maxdepth = 0;
  BMC full(o, m, 0);
  EXPECT_EQ(full.prove(), 0);
  EXPECT_EQ(full.get_counterexample(cex), -1);
  EXPECT_EQ(cex.size(), 6u);
  KInduction kind(o, m, 0);
  EXPECT_EQ(kind.prove(), 0);
  auto ks = kind.get_stats();
  EXPECT_EQ(ks[0], (std::pair<std::string, std::string>("reached_depth", "5")));
  EXPECT_EQ(ks[1].first, "num_simple_path_constraints");
  aiger_record_destroy(r);
}

}  // namespace

namespace {

// Records what an encoder asks of its solver.
class RecordingSolver : public SatSolver {
 public:
  int32_t new_var() override { return ++vars; }
  bool add_clause(const std::vector<int32_t> &c) override {
    clauses.push_back(c);
    return true;
  }
  bool solve(const std::vector<int32_t> &) override { return true; }
  int model_value(int32_t) override { return 0; }
  void get_conflict(IntSet &) override {}
  void begin_temporary() override {}
  void end_temporary() override {}
  void set_frozen(int32_t v, bool) override { frozen.push_back(v); }
  void set_all_frozen(bool) override {}
  void simplify() override {}
  int32_t vars = 0;
  std::vector<std::vector<int32_t>> clauses;
  std::vector<int32_t> frozen;
};

// The covers of all 65,536 functions of four inputs: each is the function
// (a minterm lies in a cube exactly when the function holds there), no cube
// is repeated, and asked again, in another order, a function gets the same
// cubes (a table that mixed its rows or lost one gives another function's).
TEST(OstrelCnf, CoverOfEveryFunctionOfFourInputs) {
  auto in_cube = [](unsigned code, unsigned minterm) {
    for (int slot = 3; slot >= 0; slot--, code /= 3) {
      const unsigned d = code % 3;
      if (d != 2 && ((minterm >> slot) & 1) != d) return false;
    }
    return true;
  };
  std::vector<std::vector<uint8_t>> first(65536);
  for (unsigned t = 0; t < 65536; t++) {
    const CnfCover c = cnf_cover(uint16_t(t));
    ASSERT_LE(c.size(), CnfCover::kMaxCubes);
    first[t].assign(c.begin(), c.end());
    std::set<uint8_t> distinct(c.begin(), c.end());
    ASSERT_EQ(distinct.size(), c.size()) << "function " << t;
    unsigned covered = 0;
    for (uint8_t code : c) {
      ASSERT_LT(code, 81) << "function " << t;
      for (unsigned m = 0; m < 16; m++)
        if (in_cube(code, m)) covered |= 1u << m;
    }
    ASSERT_EQ(covered, t) << "function " << t;
  }
  for (unsigned i = 0; i < 65536; i++) {
    const unsigned t = (i * 40503u + 7) & 0xffff;
    const CnfCover c = cnf_cover(uint16_t(t));
    ASSERT_EQ(std::vector<uint8_t>(c.begin(), c.end()), first[t]) << "function " << t;
  }
}

TEST(OstrelCnf, ClauseOrderOfBothConversions) {
  AigManager m;
  AigEdge x = m.make_var(1), y = m.make_var(2), g = m.make_and(x, y);
  {
    RecordingSolver s;
    CnfEncoder enc(&m, &s, true, true);
    EXPECT_EQ(enc.encode(g), 4);
    using C = std::vector<int32_t>;
    EXPECT_EQ(s.clauses, (std::vector<C>{{1}, {-4, 3}, {-4, 2}, {4, -3, -2}}));
    EXPECT_EQ(s.frozen, (std::vector<int32_t>{2, 3, 4}));  // not the constant's variable
    EXPECT_EQ(enc.lookup(aig_not(x)), -2);
    EXPECT_EQ(enc.encode(aig_not(g)), -4);
    EXPECT_EQ(s.clauses.size(), 4u);
  }
  {
    RecordingSolver s;
    CnfEncoder enc(&m, &s, false, false);
    EXPECT_EQ(enc.encode(g), 2);  // the gate first, then its leaves
    EXPECT_EQ(enc.lookup(x) != 0 && enc.lookup(y) != 0, true);
    EXPECT_EQ(s.vars, 4);
    // (g -> x), (g -> y), (x & y -> g): three clauses after the constant's unit.
    EXPECT_EQ(s.clauses.size(), 4u);
    AigEdge z = m.make_var(3);
    enc.set_var(z, 9);
    EXPECT_EQ(enc.encode(aig_not(z)), -9);
    EXPECT_EQ(s.clauses.size(), 4u);
  }
}

// The readers of each node of a cone, as both conversions count them before
// they choose what to encode: a count cleared when its node was expanded
// lost the readers expanded before it (x = a & b under two gates counted
// one, and the simple conversion folded x into both where it takes a
// variable of its own). Cones of random graphs with shared gates, each
// converted after another cone of the same graph in the thread's workspace,
// against counts made by walking the cone.
TEST(OstrelCnf, BothConversionsCountEveryReaderOfTheCone) {
  {
    AigManager m;
    AigEdge a = m.make_var(1), b = m.make_var(2), c = m.make_var(3), d = m.make_var(4);
    AigEdge x = m.make_and(a, b);
    AigEdge root = m.make_and(aig_not(m.make_and(x, c)), aig_not(m.make_and(x, d)));
    CountingSolver s;
    CnfEncoder enc(&m, &s, true, false);
    enc.encode(root);
    EXPECT_EQ(enc.scratch->fanout(aig_id(x)), 2);
    EXPECT_NE(enc.lookup(x), 0) << "x folded into its readers";
  }
  for (bool simple : {true, false}) {
    for (unsigned seed = 1; seed <= 6; seed++) {
      SCOPED_TRACE((simple ? "simple, seed " : "by cuts, seed ") + std::to_string(seed));
      std::mt19937 rng(seed);
      AigManager m;
      const std::vector<AigEdge> nodes = random_aig(m, rng, 8, 400, seed % 2 ? 12 : 0);
      // the readers of every node of the cone of a gate, and its gates
      auto cone = [](AigEdge root, std::unordered_map<uint64_t, int> &readers) {
        std::set<uint64_t> walked;
        std::vector<AigNode *> todo{aig_node(root)};
        while (!todo.empty()) {
          AigNode *n = todo.back();
          todo.pop_back();
          if (!n->right || !walked.insert(n->id()).second) continue;
          for (AigEdge e : {n->left, n->right}) {
            readers[aig_id(e)]++;
            todo.push_back(aig_node(e));
          }
        }
        return walked.size();
      };
      // two cones of at least 20 gates, the later one first
      std::vector<AigEdge> roots;
      for (size_t k = nodes.size(); k-- > 0 && roots.size() < 2;) {
        std::unordered_map<uint64_t, int> readers;
        if (cone(nodes[k], readers) >= 20 && (roots.empty() || nodes.size() - k > 50)) roots.push_back(nodes[k]);
      }
      ASSERT_EQ(roots.size(), 2u);
      for (AigEdge root : roots) {
        std::unordered_map<uint64_t, int> readers;
        cone(root, readers);
        CountingSolver s;
        CnfEncoder enc(&m, &s, simple, false);
        enc.encode(root);
        int shared = 0;
        for (const auto &[id, count] : readers) {
          EXPECT_EQ(enc.scratch->fanout(id), count) << "node " << id;
          shared += count > 1;
        }
        EXPECT_GT(shared, 0) << "no node read twice";
      }
    }
  }
}

// The bytes malloc has handed out, and the thread's table of covers made
// once, which a test's heap figures then leave out.
int64_t heap_in_use() { return int64_t(mallinfo2().uordblks + mallinfo2().hblkhd); }
void make_cover_table() {
  for (unsigned t = 0; t < 65536; t++) cnf_cover(uint16_t(t));
}

// The workspace that the conversions of a thread share is held between
// conversions, through the solves that follow them: once a cone over the ids
// of a large graph has been converted (both ways), it holds at most a few
// pages of its tables, where tables up to the largest id (14 bytes an id,
// grown by doubling) and the lists of the cone's nodes stayed. Conversions
// after it still agree with evaluation. In a thread of its own, whose
// workspace no other test has used.
TEST(OstrelCnf, WorkspaceGivenBackAfterALargeCone) {
  std::thread([] {
    make_cover_table();
    std::mt19937 rng(3);
    AigManager m;
    const int nv = 30;
    std::vector<AigEdge> nodes = random_aig(m, rng, nv, 600000, 64);
    const std::vector<AigEdge> roots{nodes.back(), aig_not(nodes[nodes.size() / 2]), nodes[nodes.size() - 7]};
    for (bool simple : {false, true}) {
      const int64_t h0 = heap_in_use();
      {
        CountingSolver s;
        CnfEncoder enc(&m, &s, simple, false);
        enc.encode(roots[0]);
        ASSERT_GT(s.vars, 50000) << "a small cone";
      }
      EXPECT_LE(heap_in_use() - h0, int64_t(1) << 20) << (simple ? "simple" : "by cuts");
    }
    for (bool simple : {false, true}) {
      std::unique_ptr<SatSolver> s(get_sat_solver_factory("minisat-core")->make_solver(false));
      CnfEncoder enc(&m, s.get(), simple, false);
      std::vector<int32_t> rl, in;
      for (AigEdge r : roots) rl.push_back(enc.encode(r));
      for (int i = 0; i < nv; i++) in.push_back(enc.encode(nodes[size_t(i)]));
      std::vector<int> val(m.next_id() + 1, 0);
      for (int round = 0; round < 8; round++) {
        const unsigned a = unsigned(rng()) & ((1u << nv) - 1);
        for (int i = 0; i < nv; i++) val[aig_id(nodes[size_t(i)])] = (a >> i) & 1;
        evaluate_aig(m, val);
        std::vector<int32_t> as;
        for (int i = 0; i < nv; i++) as.push_back((a >> i) & 1 ? in[size_t(i)] : -in[size_t(i)]);
        ASSERT_TRUE(s->solve(as));
        for (size_t k = 0; k < roots.size(); k++)
          ASSERT_EQ(s->model_value(rl[k]) == 2, (val[aig_id(roots[k])] ^ int(roots[k] & 1)) == 1)
              << (simple ? "simple" : "by cuts") << " root " << k;
      }
    }
  }).join();
}

// The cut pool of a conversion holds the cuts of its cone and at most one
// chunk of room beyond them: grown by doubling in one block it held up to
// twice its cuts, and three times while they were copied. Over cones whose
// pools are kept after the run (below the size given back), in a thread of
// its own so that the workspace starts empty.
// The clauses and variables of conversions by cuts, fresh and through a
// memo, over random graphs of dense and sparse reconvergence: a digest of
// their stream, which the provers' paths (proofs, interpolants, the rounds
// of dar) rest on. Changes to how the conversion stores its cuts must leave
// it as it is.
TEST(OstrelCnf, ConversionByCutsEmitsAFixedStream) {
  struct Digest : CountingSolver {
    uint64_t h = 1469598103934665603ull;
    void mix(int64_t x) { h = (h ^ uint64_t(x)) * 1099511628211ull; }
    int32_t new_var() override {
      mix(-(int64_t(1) << 40));
      return CountingSolver::new_var();
    }
    bool add_clause(const std::vector<int32_t> &c) override {
      for (int32_t l : c) mix(l);
      mix(int64_t(1) << 40);
      return CountingSolver::add_clause(c);
    }
  };
  const struct {
    unsigned seed;
    int gates;
    size_t window;
    uint64_t digest;
  } cases[] = {{5, 30000, 6, 5769693394879192555ull}, {11, 30000, 64, 7233656925046268427ull}, {17, 20000, 0, 4727668478316139081ull}};
  for (const auto &c : cases) {
    std::mt19937 rng(c.seed);
    AigManager m;
    std::vector<AigEdge> nodes = random_aig(m, rng, 24, c.gates, c.window);
    Digest d;
    CnfMemo memo;
    for (int pass = 0; pass < 2; pass++) {
      CnfEncoder enc(&m, &d, false, false);
      if (pass) enc.memo = &memo;
      for (size_t k = nodes.size(); k-- > nodes.size() / 2;) d.mix(enc.encode(nodes[k] ^ (k & 1)));
    }
    EXPECT_EQ(d.h, c.digest) << "seed " << c.seed;
  }
}

// The heap a conversion by cuts holds for a cone while its cut lists are all
// alive (the pool is kept for the next conversion, the encoder holds its
// variables): the cut lists of a node, a few cuts of four leaves each, were
// most of it (some five cuts a gate here, 225 bytes a gate in all when a cut
// held its leaves as edges, 144 with leaves as ids, while the lists were
// kept whole to the end of the conversion). In a thread of its own, whose
// workspace no other test has used.
TEST(OstrelCnf, ConversionByCutsHoldsFewBytesAGate) {
  std::thread([] {
    make_cover_table();
    std::mt19937 rng(5);
    AigManager m;
    const int gates = 100000;  // a pool the workspace keeps
    std::vector<AigEdge> nodes = random_aig(m, rng, 24, gates, 6);
    const int64_t h0 = heap_in_use();
    CountingSolver s;
    CnfEncoder enc(&m, &s, false, false);
    enc.encode(nodes.back());
    const CnfScratch &w = *enc.scratch;
    ASSERT_GT(w.pool_used, size_t(gates)) << "the pool was given back: it measures nothing";
    const double per_gate = double(heap_in_use() - h0) / gates;
    std::printf("%.1f bytes a gate, %.2f cuts a gate\n", per_gate, double(w.pool_used) / gates);
    EXPECT_LE(per_gate, 110.0);
  }).join();
}

// A node's cut list is read by its fanouts alone, and once the last of them
// has its own the list keeps only the cut chosen for the cover: over a cone
// whose gates read nodes made shortly before them (as unrolled transitions
// and interpolants do) the lists alive at once are those of the frontier of
// the enumeration, one cut a gate below it. Kept whole until the cover was
// chosen, they took some five cuts a gate of the cone. The stream of clauses
// is the same either way (ConversionByCutsEmitsAFixedStream).
TEST(OstrelCnf, ConversionByCutsKeepsTheChosenCutOfAReadList) {
  std::thread([] {
    const size_t window = 256;
    std::mt19937 rng(3);
    AigManager m;
    std::vector<AigEdge> nodes;
    for (int i = 1; i <= 24; i++) nodes.push_back(m.make_var(i));
    while (m.next_id() < 150000) {
      const size_t lo = nodes.size() - std::min(nodes.size(), window);
      auto pick = [&]() { return nodes[lo + rng() % (nodes.size() - lo)] ^ (rng() & 1); };
      const AigEdge g = m.make_and(pick(), pick());
      if (aig_is_and(g) && aig_id(g) + 1 == m.next_id()) nodes.push_back(g);
    }
    const uint64_t gates = m.cone_gates({nodes.back()}, UINT64_MAX);
    ASSERT_GT(gates, 100000u);
    CountingSolver s;
    CnfEncoder enc(&m, &s, false, false);
    enc.encode(nodes.back());
    const CnfScratch &w = *enc.scratch;
    std::printf("%.2f cuts a gate\n", double(w.pool_used) / double(gates));
    EXPECT_LE(w.pool_used, gates + gates / 4);
  }).join();
}

// The thread's workspace given back whole (avy's IC3 does after building a
// target's solver): after a cone whose pool and pages the workspace keeps,
// the heap falls back to within 1 MB of where it was before the conversion
// (the encoder's variables and the cover table stay), and the cone converts
// again into the same clauses and variables. In a thread of its own.
TEST(OstrelCnf, WorkspaceReleasedWhole) {
  std::thread([] {
    make_cover_table();
    std::mt19937 rng(5);
    AigManager m;
    std::vector<AigEdge> nodes = random_aig(m, rng, 24, 60000, 6);
    const int64_t h0 = heap_in_use();
    CountingSolver first;
    {
      CnfEncoder enc(&m, &first, false, false);
      enc.encode(nodes.back());
      ASSERT_GT(enc.scratch->pool_room(), size_t(0)) << "the pool was given back: nothing to release";
      ASSERT_GT(heap_in_use() - h0, int64_t(2) << 20);
      enc.release_scratch();
      EXPECT_EQ(enc.scratch->pool_room(), 0u);
    }
    EXPECT_LE(heap_in_use() - h0, int64_t(1) << 20);
    CountingSolver again;
    CnfEncoder enc(&m, &again, false, false);
    enc.encode(nodes.back());
    EXPECT_EQ(again.vars, first.vars);
    EXPECT_EQ(again.clauses, first.clauses);
  }).join();
}

TEST(OstrelCnf, CutPoolHoldsItsCutsAndAChunkOfRoom) {
  std::thread([] {
    for (int gates : {3000, 40000, 120000}) {
      std::mt19937 rng(11);
      AigManager m;
      std::vector<AigEdge> nodes = random_aig(m, rng, 24, gates, 64);
      CountingSolver s;
      CnfEncoder enc(&m, &s, false, false);
      enc.encode(nodes.back());
      const CnfScratch &w = *enc.scratch;
      ASSERT_GT(w.pool_used, size_t(0)) << gates;
      ASSERT_LE(w.pool_room(), CnfScratch::kKeptCuts) << gates << " gates: the pool was given back";
      EXPECT_LE(w.pool_room(), w.pool_used + CnfScratch::kChunkCuts) << gates << " gates";
      enc.reset_scratch();
    }
  }).join();
}

}  // namespace

namespace {

// Every benchmark model with all three provers and berkeley-abc; slow, opt-in
// through KORLIX_SLOW=1 (ctest entry labelled "slow").
TEST(OstrelSlow, AllBenchmarkModelsAgree) {
  if (!std::getenv("KORLIX_SLOW")) GTEST_SKIP() << "set KORLIX_SLOW=1 (ctest -L slow)";
  const std::string dir = bench_dir();
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "benchmark models not present";
  std::string name, verdict;
  while (verdicts >> name >> verdict) {
    if (name == "file") continue;
    const std::string path = dir + "/" + name;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr) << name;
    const int expected = verdict == "safe" ? 0 : 1;
    Outcome ic3 = run(r, "ic3");
    EXPECT_EQ(ic3.status, expected) << name;
    EXPECT_TRUE(ic3.witness_ok) << name;
    // The abstraction prover reaches a verdict too: it never loops.
    Outcome aic3 = run(r, "aic3");
    EXPECT_EQ(aic3.status, expected) << name << " aic3";
    EXPECT_TRUE(aic3.witness_ok) << name << " aic3";
    Outcome bmc = run(r, "bmc", {{"-k", expected ? "60" : "8"}});
    EXPECT_EQ(bmc.status, expected ? 1 : 2) << name;
    EXPECT_TRUE(bmc.witness_ok) << name;
    Outcome ind = run(r, "ind", {{"-k", expected ? "60" : "8"}});
    if (ind.status != 2) {
      EXPECT_EQ(ind.status, expected) << name;
    }
    EXPECT_TRUE(ind.witness_ok) << name;
    int abc = abc_verdict(path);
    if (abc >= 0) {
      EXPECT_EQ(abc, expected) << name << " berkeley-abc";
    }
    aiger_record_destroy(r);
  }
}

// The harder models (each a few seconds to a minute): "ic3" gives the known
// verdict and an invariant that MiniSat finds initial, inductive and strong
// enough (run() checks it).
TEST(OstrelSlow, HardModelsProveWithCheckedInvariants) {
  if (!std::getenv("KORLIX_SLOW")) GTEST_SKIP() << "set KORLIX_SLOW=1 (ctest -L slow)";
  const std::string dir = bench_dir() + "-hard";
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "hard benchmark models not present";
  std::string line;
  while (std::getline(verdicts, line)) {
    std::istringstream fields(line);
    std::string name, verdict;
    if (!(fields >> name >> verdict) || name == "model") continue;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr) << name;
    Outcome ic3 = run(r, "ic3");
    EXPECT_EQ(ic3.status, verdict == "safe" ? 0 : 1) << name;
    EXPECT_TRUE(ic3.witness_ok) << name;
    aiger_record_destroy(r);
  }
}

}  // namespace

namespace {

// Invariant constraints bind the steps of a path only: a violation at step 1
// counts even though the constraint fails at step 2 (the path ends there).
TEST(OstrelProvers, ConstraintsBindOnlyTheStepsOfThePath) {
  Builder b;
  unsigned a = b.var(), c = b.var();
  aiger_record_add_latch(b.r, a, 1, nullptr);
  aiger_record_add_latch(b.r, c, a, nullptr);
  aiger_record_add_bad(b.r, a, nullptr);
  aiger_record_add_constraint(b.r, c ^ 1, nullptr);
  for (const char *alg : {"ic3", "bmc", "ind"}) {
    Outcome o = run(b.r, alg, {{"-k", "10"}});
    EXPECT_EQ(o.status, 1) << alg;
    EXPECT_TRUE(o.witness_ok) << alg;
  }
  aiger_record_destroy(b.r);
  // A constraint that forbids the only way to the bad state makes it safe.
  Builder s;
  unsigned in = s.input(), x = s.var();
  aiger_record_add_latch(s.r, x, s.or_(x, in), nullptr);
  aiger_record_add_bad(s.r, x, nullptr);
  aiger_record_add_constraint(s.r, in ^ 1, nullptr);
  EXPECT_EQ(run(s.r, "ic3").status, 0);
  EXPECT_TRUE(run(s.r, "ic3").witness_ok);
  EXPECT_EQ(run(s.r, "ind", {{"-k", "10"}}).status, 0);
  EXPECT_EQ(run(s.r, "bmc", {{"-k", "10"}}).status, 2);
  // (berkeley-abc's pdr reads constraints without applying them, so it is no
  // oracle for this model.)
  aiger_record_destroy(s.r);
}

}  // namespace

namespace {

// A bad state reached from the initial state in exactly t steps, around the
// unrolling depth K: the initial check covers the steps below K and leaves
// step K to the frontier's bad cubes. A bad cube that holds the initial state
// must end as a counterexample, never as a lemma (a lemma excluding an initial
// state would prove the model safe). Violations within K steps come with
// traces of t + 1 steps; every trace replays on the model (MiniSat).
TEST(OstrelProvers, ViolationsAroundTheUnrollingDepth) {
  for (bool nondet : {false, true})
    for (int t = 0; t <= 6; t++) {
      // A chain of t latches, all 0 initially, fed by 1 (or by an input).
      Builder b;
      unsigned go = nondet ? b.input() : 1;
      std::vector<unsigned> q;
      for (int i = 0; i < t; i++) q.push_back(b.var());
      for (int i = 0; i < t; i++) aiger_record_add_latch(b.r, q[size_t(i)], i == 0 ? go : q[size_t(i) - 1], nullptr);
      aiger_record_add_bad(b.r, t == 0 ? go : q.back(), nullptr);
      for (const char *K : {"0", "1", "2", "4"})
        for (const char *relind : {"1", "0"}) {
          std::string what = std::string(nondet ? "fed by an input" : "fed by 1") + ", t = " + std::to_string(t) +
                             ", -u " + K + ", -i " + relind;
          ostrel_handle *h = ostrel_create();
          ASSERT_EQ(ostrel_set_option(h, "-u", K), 0);
          ASSERT_EQ(ostrel_set_option(h, "-i", relind), 0);
          ASSERT_EQ(ostrel_load_aiger(h, b.r), 0);
          EXPECT_EQ(ostrel_prove(h, 0), 1) << what;
          int32_t *w = ostrel_get_witness(h);
          ASSERT_NE(w, nullptr) << what;
          std::vector<std::vector<unsigned>> steps;
          witness_check::split_witness(w, false, steps);
          EXPECT_TRUE(witness_check::replay_safety(b.r, 0, steps)) << what;
          if (t <= std::atoi(K)) {
            EXPECT_EQ(steps.size(), size_t(t) + 1) << what;
          }
          ostrel_free(w);
          ostrel_destroy(h);
        }
      aiger_record_destroy(b.r);
    }
}

}  // namespace

namespace {

// The predecessor queries of blocking decide the cones of the cube they
// block, not the latches and inputs outside them: a block of latches that
// only copy inputs, outside the property's cone, leaves the IC3 run as it
// was. Deciding every latch and input made each predecessor found decide the
// whole block.
TEST(OstrelProvers, PredecessorQueriesDecideOnlyTheConesOfTheCube) {
  auto stat = [](IC3 &ic3, const std::string &name) {
    for (auto &s : ic3.get_stats())
      if (s.first == name) return std::stoull(s.second);
    ADD_FAILURE() << name;
    return 0ull;
  };
  std::vector<unsigned long long> decisions, answers;
  for (unsigned noise : {0u, 300u}) {
    aiger_record *r = counter(5, 27, 30, noise);
    Outcome o = run(r, "ic3", {{"-u", "0"}});
    EXPECT_EQ(o.status, 0) << noise;
    EXPECT_TRUE(o.witness_ok) << noise;
    Model m;
    m.load_aiger(r);
    Options opts;
    opts.ic3_unroll = 0;
    IC3 ic3(opts, m, 0);
    EXPECT_EQ(ic3.prove(), 1) << noise;
    decisions.push_back(stat(ic3, "num_solve_decisions"));
    answers.push_back(stat(ic3, "num_solve_sat_calls"));
    aiger_record_destroy(r);
  }
  // (The same predecessors are found either way; one satisfiable answer
  // that decided the block would add 600 decisions.)
  EXPECT_EQ(answers[1], answers[0]);
  EXPECT_LT(decisions[1], decisions[0] + 300) << "the block outside the cones was decided";
}

}  // namespace
