// The DAG store: sharing, the visit's contract and the unique-table report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rbc/dag.h"

namespace {

// Records the callbacks in order, each with the number of its vertex. setAnswer is what the set
// callback returns: 0 enters a vertex on the first arrival only, -1 enters it again each time, and
// 1 keeps the visit out.
struct Trace {
  std::vector<std::string> calls;
  int setAnswer = 0;
};

std::string name(DagVertex* v) { return std::to_string(v->data); }
int t_set(DagVertex* v, void* d, int s) {
  Trace* t = static_cast<Trace*>(d);
  // The trailing "-" marks an arrival over a negated edge.
  t->calls.push_back("set" + name(v) + (s ? "-" : ""));
  return t->setAnswer;
}
void t_first(DagVertex* v, void* d, int) { static_cast<Trace*>(d)->calls.push_back("first" + name(v)); }
void t_back(DagVertex* v, void* d, int) { static_cast<Trace*>(d)->calls.push_back("back" + name(v)); }
void t_last(DagVertex* v, void* d, int) { static_cast<Trace*>(d)->calls.push_back("last" + name(v)); }
const Dag_DfsFunctions kTrace = {t_set, t_first, t_back, t_last};

// The array is handed over with the call and nothing here frees it, so every insert or lookup gets
// a new one, even when its content is the same.
DagEdge* sons(std::initializer_list<DagEdge> l) {
  DagEdge* s = new DagEdge[l.size()];
  size_t i = 0;
  for (DagEdge e : l) s[i++] = e;
  return s;
}

/* What Dag_print_stats writes for m. */
std::string report(DagManager* m, int cluster) {
  FILE* f = std::tmpfile();
  Dag_print_stats(m, cluster, f);
  std::rewind(f);
  char buf[1024];
  // At most 1023 bytes are read, leaving room for the terminator. A longer report would be cut
  // there.
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  buf[n] = 0;
  std::fclose(f);
  return buf;
}

class DagTest : public ::testing::Test {
 protected:
  void SetUp() override { m = Dag_manager_create(); }
  void TearDown() override { Dag_manager_destroy(m, nullptr, nullptr); }
  DagManager* m;
};

TEST_F(DagTest, LookupSharesEqualContentAndInsertNeverShares) {
  DagEdge a = Dag_insert(m, 1, 1, nullptr, 0);
  DagEdge b = Dag_insert(m, 1, 2, nullptr, 0);
  DagEdge v1 = Dag_lookup(m, 2, 0, sons({a, Dag_edge_not(b)}), 2);
  DagEdge v2 = Dag_lookup(m, 2, 0, sons({a, Dag_edge_not(b)}), 2);
  EXPECT_EQ(v1, v2);
  // Symbol, data and sons all count for sharing, and so does the mark on a son: the same two sons
  // without the negation make another vertex.
  EXPECT_NE(v1, Dag_lookup(m, 2, 0, sons({a, b}), 2));
  EXPECT_NE(v1, Dag_lookup(m, 3, 0, sons({a, Dag_edge_not(b)}), 2));
  EXPECT_NE(Dag_insert(m, 2, 0, sons({a, Dag_edge_not(b)}), 2), v1);
  EXPECT_EQ(Dag_lookup(m, -1, 0, nullptr, 0), nullptr);
  EXPECT_EQ(Dag_vertex_of(v1)->fathers, 0);
  // Four vertices have a as a son: the shared one, the two lookups that differ from it, and the
  // inserted one. The repeated lookup added no father. With a and b themselves that makes the six
  // vertices counted below.
  EXPECT_EQ(Dag_vertex_of(a)->fathers, 4);
  EXPECT_EQ(Dag_manager_get_made(m), 6);
}

TEST_F(DagTest, GarbageCollectionFreesUnreferencedVerticesAndTheirOrphanSons) {
  DagEdge a = Dag_insert(m, 1, 1, nullptr, 0);
  Dag_vertex_protect(a);
  DagEdge inner = Dag_lookup(m, 2, 0, sons({a, Dag_edge_not(a)}), 2);
  DagEdge outer = Dag_lookup(m, 2, 0, sons({inner, a}), 2);
  Dag_vertex_protect(outer);
  // A protection counts as a father, so outer stays, and inner stays because outer refers to it
  // although it has no protection of its own.
  Dag_garbage_collect(m, nullptr, nullptr);
  EXPECT_EQ(Dag_manager_get_freed(m), 0);
  EXPECT_EQ(Dag_vertex_unprotect(outer), 0);
  Dag_garbage_collect(m, nullptr, nullptr);
  // One collection frees outer and then inner, which lost its last father with it. a drops from
  // four fathers to one, its own protection.
  EXPECT_EQ(Dag_manager_get_freed(m), 2);
  EXPECT_EQ(Dag_vertex_of(a)->fathers, 1);
}

TEST_F(DagTest, VisitOrderAndReentryFollowTheSetAnswer) {
  DagEdge a = Dag_insert(m, 1, 1, nullptr, 0);
  DagEdge b = Dag_insert(m, 1, 2, nullptr, 0);
  DagEdge c = Dag_insert(m, 2, 3, sons({a, b}), 2);
  // The root reaches c twice, first plainly and then negated. The set callback is asked on both
  // arrivals, hence "set3-", but first, back and last of c run only once. back4 follows each of
  // the root's two sons, even the one not entered again.
  DagEdge root = Dag_insert(m, 2, 4, sons({c, Dag_edge_not(c)}), 2);
  Trace once;
  Dag_dfs(root, &kTrace, &once);
  EXPECT_EQ(once.calls, (std::vector<std::string>{"set4", "first4", "set3", "first3", "set1", "first1", "last1",
                                                   "back3", "set2", "first2", "last2", "back3", "last3", "back4",
                                                   "set3-", "back4", "last4"}));
  Trace always;
  always.setAnswer = -1;
  Dag_dfs(root, &kTrace, &always);
  EXPECT_EQ(std::count(always.calls.begin(), always.calls.end(), "first3"), 2);
  Trace never;
  never.setAnswer = 1;
  Dag_dfs(root, &kTrace, &never);
  EXPECT_EQ(never.calls, std::vector<std::string>{"set4"});
}

TEST_F(DagTest, VisitOfAMillionDeepChainDoesNotRecurse) {
  DagEdge e = Dag_insert(m, 1, 0, nullptr, 0);
  DagEdge leaf = Dag_insert(m, 1, 1, nullptr, 0);
  // Every level adds a vertex over the previous one and the same leaf. A visit using one call
  // frame per level could run out of stack at this depth.
  for (int i = 0; i < 1000000; ++i) e = Dag_lookup(m, 2, 0, sons({e, leaf}), 2);
  int lasts = 0;
  Dag_DfsFunctions f = {[](DagVertex*, void*, int) { return 0; }, [](DagVertex*, void*, int) {},
                        [](DagVertex*, void*, int) {}, [](DagVertex*, void* d, int) { ++*static_cast<int*>(d); }};
  Dag_dfs(e, &f, &lasts);
  // A million chain vertices plus the two leaves. The shared leaf is met at each level but
  // finished once.
  EXPECT_EQ(lasts, 1000002);
}

TEST_F(DagTest, ReportPrintsClusterSumsAndChainStatistics) {
  Dag_manager_set_bins(m, 8);
  DagEdge a = Dag_insert(m, 1, 1, nullptr, 0);
  // Five different data values give five vertices, so no lookup finds an existing one and Shared
  // stays 0. a was inserted, not looked up, and is not in the table, so the total is 5 and the
  // mean is 5 / 8 = 0.625.
  for (int i = 0; i < 5; ++i) Dag_lookup(m, 2, i, sons({a}), 1);
  const std::string text = report(m, 4);
  int c1 = -1, c2 = -1, c3 = -1;
  ASSERT_EQ(std::sscanf(text.c_str(), "%d\n%d\n%d\n", &c1, &c2, &c3), 3) << text;
  // Eight bins in clusters of four give two sums. How the five vertices split between them depends
  // on the hash, so only their total is checked.
  EXPECT_EQ(c1 + c2, 5);
  EXPECT_EQ(c3, 0);
  EXPECT_NE(text.find("Mean          0.625\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Total             5\nShared            0\n"), std::string::npos) << text;
}

/* Vertices over every pair of 300 leaves (the conjunctions of a large
   formula): the unique table spreads them, so that no chain, which each
   lookup walks, is much longer than the mean (1.4 here). A hash that summed
   its key words put whole families of pairs on one value and one chain. */
TEST_F(DagTest, PairsOfSonsSpreadOverTheUniqueTable) {
  std::vector<DagEdge> leaves;
  // The leaves are made by lookup, so they are in the table as well: 600 leaves and 300 * 300 =
  // 90000 pairs give the 90600 expected below.
  for (int i = 0; i < 600; ++i) leaves.push_back(Dag_lookup(m, 1, i, nullptr, 0));
  for (int i = 0; i < 300; ++i)
    for (int j = 300; j < 600; ++j) Dag_lookup(m, 2, 0, sons({leaves[i], leaves[j]}), 2);
  const std::string text = report(m, 0);
  const size_t at = text.find("Max ");
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_NE(text.find("Total         90600\n"), std::string::npos) << text;
  // The number follows the label, and stoi skips the padding between them. The bound of 16 leaves
  // room for ordinary unevenness while still catching long chains.
  EXPECT_LE(std::stoi(text.substr(at + 4)), 16) << text;
}

}  // namespace
