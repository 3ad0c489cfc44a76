// The synchronisation structure of asynchronous networks: links and their
// transitive closure, disjunctive partitions, the DOT drawing (checked by
// graphviz's dot), and the translation maps.
#include <memory>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/utils/KorlixEvents.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/node/printers/printers.h"
#include "core/utils/Pair.h"
#include "korlix_fixture.h"
#include "run_limits.h"

namespace {

class KorlixEventsTest : public KorlixTest {
 protected:
  node_ptr a(const char* text) { return node_env_find_atom(env, text); }
  node_ptr sync(const char* p, const char* q, const char* e, const char* f, node_ptr cond = nullptr) {
    return korlix_expr_make_sync(env, a(p), a(q), a(e), a(f), cond);
  }
  node_ptr weak(const char* p, const char* q, const char* e, const char* f, node_ptr x1, node_ptr x2) {
    return korlix_expr_make_weak(env, a(p), a(q), korlix_expr_make_can_do_tuple(env, a(e), a(f), x1, x2), nullptr);
  }
  KorlixEvents* build(std::vector<node_ptr> constraints, std::vector<const char*> processes) {
    // the lists go also when the links are refused
    std::unique_ptr<Olist, decltype(&Olist_destroy)> cs(Olist_create(), &Olist_destroy);
    for (node_ptr c : constraints) Olist_append(cs.get(), c);
    std::unique_ptr<Olist, decltype(&Olist_destroy)> ps(Olist_create(), &Olist_destroy);
    for (const char* p : processes) Olist_append(ps.get(), a(p));
    return KorlixEvents_create(env, cs.get(), ps.get());
  }
  std::string print(node_ptr n) {
    if (n == nullptr) return "<none>";
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string s = text;
    std::free(text);
    return s;
  }
};

TEST_F(KorlixEventsTest, ClosureLinksThroughIntermediateProcesses) {
  KorlixEvents* ev = build({sync("P", "Q", "a", "b"), sync("Q", "R", "b", "c")}, {"P", "Q", "R"});
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("P"), a("a"), a("R"))), "c");
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("R"), a("c"), a("P"))), "a");
  EXPECT_EQ(KorlixEvents_is_weak(ev, a("P"), a("a"), a("R")), 0);
  EXPECT_EQ(KorlixEvents_is_event_synced(ev, a("P"), a("a")), 1);
  EXPECT_EQ(KorlixEvents_is_event_synced(ev, a("P"), a("z")), 0);
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("P"), a("z"), a("Q"))), "<none>");
  KorlixEvents_destroy(ev);

  // One weak link makes the derived link weak.
  ev = build({sync("P", "Q", "a", "b"), weak("Q", "R", "b", "c", a("x"), a("y"))}, {"P", "Q", "R"});
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("P"), a("a"), a("R"))), "c");
  EXPECT_EQ(KorlixEvents_is_weak(ev, a("P"), a("a"), a("R")), 1);
  KorlixEvents_destroy(ev);

  // Longer chains close too: P-Q, Q-R, R-S links P and S.
  ev = build({sync("P", "Q", "a", "b"), sync("Q", "R", "b", "c"), sync("R", "S", "c", "d")}, {"P", "Q", "R", "S"});
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("P"), a("a"), a("S"))), "d");
  KorlixEvents_destroy(ev);
}

/* A star on the time event t closes through its hub; a chain on e that
   shares process Y with the star still closes after the star is complete
   (the closure skips only intermediates with nothing left to link); the
   derived links carry the equality of the two outer members. */
TEST_F(KorlixEventsTest, ClosureOfStarAndChainComponents) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  auto cond = [&](const char* x, const char* y) { return NodeMgr_cons(nodes, a(x), a(y)); };
  KorlixEvents* ev = build({sync("A", "H", "t", "t", cond("dA", "dH")), sync("B", "H", "t", "t", cond("dB", "dH")),
                            sync("Y", "H", "t", "t", cond("dY", "dH")), sync("X", "Y", "e", "e"),
                            sync("Y", "Z", "e", "e"), sync("Z", "W", "e", "e")},
                           {"A", "H", "B", "X", "Y", "Z", "W"});
  const std::vector<const char*> star = {"A", "H", "B", "Y"}, chain = {"X", "Y", "Z", "W"};
  for (const auto& [members, event] : {std::make_pair(star, "t"), std::make_pair(chain, "e")})
    for (const char* p : members)
      for (const char* q : members)
        if (p != q) {
          EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a(p), a(event), a(q))), event) << p << q;
        }
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("A"), a("t"), a("X"))), "<none>");
  EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a("X"), a("e"), a("H"))), "<none>");
  const KorlixEventLink* ab = KorlixEvents_get_link(ev, a("A"), a("B"), a("t"));
  ASSERT_NE(ab, nullptr);
  ASSERT_EQ(ab->conditions.size(), 1u);
  const std::string derived = print(car(ab->conditions[0])) + "=" + print(cdr(ab->conditions[0]));
  EXPECT_TRUE(derived == "dA=dB" || derived == "dB=dA") << derived;
  KorlixEvents_destroy(ev);
}

/* The listing of every link and the symbols of one cell: the closure's
   derived link P-R is listed like the given ones; a pair condition (u, v)
   puts u on P's side and v (with the condition itself) on Q's. */
TEST_F(KorlixEventsTest, LinksAreListedWithTheirSymbols) {
  node_ptr cond = NodeMgr_find_node(NodeMgr_get(env), CONS, a("u"), a("v"));
  KorlixEvents* ev = build({korlix_expr_make_sync(env, a("P"), a("Q"), a("a"), a("b"), cond),
                            sync("P", "Q", "c", "d"), sync("Q", "R", "b", "e")},
                           {"P", "Q", "R"});
  std::vector<std::string> listed;
  for (const KorlixEventLinkRecord& r : KorlixEvents_list_links(ev))
    listed.push_back(print(r.p1) + "." + print(r.e1) + "-" + print(r.p2) + "." + print(r.e2) + "/" +
                     std::to_string(r.equalities->size()));
  EXPECT_EQ(listed, (std::vector<std::string>{"P.a-Q.b/2", "P.c-Q.d/0", "P.a-R.e/0", "Q.b-P.a/2", "Q.d-P.c/0",
                                              "Q.b-R.e/0", "R.e-P.a/0", "R.e-Q.b/0"}));
  struct {
    const char *p, *q;
    int what;
    std::vector<const char*> members;
  } cases[] = {
      {"P", "Q", KORLIX_LINK_EVENTS, {"a", "c"}},
      {"Q", "P", KORLIX_LINK_EVENTS, {"b", "d"}},
      {"P", "R", KORLIX_LINK_EVENTS, {"a"}},
      {"P", "Q", KORLIX_LINK_EQUALITY_SYMBOLS, {"u"}},
      {"Q", "P", KORLIX_LINK_EQUALITY_SYMBOLS, {"v", "u"}},
      {"Q", "R", KORLIX_LINK_EQUALITY_SYMBOLS, {}},
      {"R", "R", KORLIX_LINK_EVENTS, {}},
      {"P", "nosuch", KORLIX_LINK_EVENTS, {}},
  };
  for (const auto& c : cases) {
    Set_t s = KorlixEvents_get_link_symbols(ev, a(c.p), a(c.q), c.what);
    EXPECT_EQ(Set_get_size(s), static_cast<int>(c.members.size())) << c.p << c.q << c.what;
    for (const char* m : c.members) EXPECT_TRUE(Set_is_member(s, a(m))) << c.p << c.q << c.what << m;
    Set_release(s);
  }
  KorlixEvents_destroy(ev);
}

/* The closure against a plain one written here: for each intermediate m in
   order, each pair j < k of other processes and each event of m linked to
   both (in the order of m's links towards j), j's and k's events are linked
   both ways where the cell does not hold the event yet. Random networks of
   a few processes on three events, some links weak, some with a condition,
   several events of one process often in one group: the links, their order
   in the listing (a cell lists them as they were added) and their strength
   must be the same. */
TEST_F(KorlixEventsTest, ClosureEqualsAPlainClosureOnRandomNetworks) {
  struct Ref {
    int partner;
    bool strong;
  };
  const char* events[] = {"a", "b", "c"};
  std::vector<std::string> names;
  for (int i = 0; i < 80; ++i) names.push_back("P" + std::to_string(i));
  std::mt19937 rnd(7);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  int derived = 0, wide = 0;
  // the last rounds have components of more than 64 processes, whose link
  // sets take more than one word
  for (int round = 0; round < 420; ++round) {
    const bool large = round >= 400;
    const int n = large ? 65 + static_cast<int>(rnd() % 16) : 3 + static_cast<int>(rnd() % 6);
    std::vector<std::map<int, std::vector<std::pair<int, Ref>>>> rows(n);
    auto add = [&](int r, int c, int e, int f, bool strong) {
      auto& cell = rows[r][c];
      for (const auto& entry : cell)
        if (entry.first == e) return;
      cell.push_back({e, {f, strong}});
    };
    std::vector<node_ptr> constraints;
    const int tries = large ? 3 * n : 1 + static_cast<int>(rnd() % (2 * n));
    for (int t = 0; t < tries; ++t) {
      const int p = static_cast<int>(rnd() % n), q = static_cast<int>((p + 1 + rnd() % (n - 1)) % n);
      const int e = static_cast<int>(rnd() % 3), f = static_cast<int>(rnd() % 3);
      auto has = [&](int r, int c, int ev) {
        auto it = rows[r].find(c);
        if (it == rows[r].end()) return false;
        for (const auto& entry : it->second)
          if (entry.first == ev) return true;
        return false;
      };
      if (has(p, q, e) || has(q, p, f)) continue;  // refused as a user's error
      const int kind = static_cast<int>(rnd() % 4);
      const char *pn = names[p].c_str(), *qn = names[q].c_str();
      if (kind == 0) constraints.push_back(weak(pn, qn, events[e], events[f], a("x"), a("y")));
      else if (kind == 1) constraints.push_back(sync(pn, qn, events[e], events[f], NodeMgr_cons(nodes, a("u"), a("u"))));
      else constraints.push_back(sync(pn, qn, events[e], events[f]));
      add(p, q, e, f, kind != 0);
      add(q, p, f, e, kind != 0);
    }
    for (int m = 0; m < n; ++m)
      for (int j = 0; j < n; ++j)
        for (int k = j + 1; k < n; ++k) {
          if (j == m || k == m || !rows[m].count(j) || !rows[m].count(k)) continue;
          for (const auto& [em, to_j] : rows[m][j])
            for (const auto& [em2, to_k] : rows[m][k])
              if (em2 == em) {
                add(j, k, to_j.partner, to_k.partner, to_j.strong && to_k.strong);
                add(k, j, to_k.partner, to_j.partner, to_j.strong && to_k.strong);
              }
        }
    std::vector<std::string> expected, got;
    for (int r = 0; r < n; ++r)
      for (const auto& [c, cell] : rows[r])
        for (const auto& [e, link] : cell)
          expected.push_back(names[r] + "." + events[e] + "-" + names[c] + "." + events[link.partner] +
                             (link.strong ? "" : "/weak"));
    std::vector<const char*> processes;
    for (int i = 0; i < n; ++i) processes.push_back(names[i].c_str());
    KorlixEvents* ev = build(constraints, processes);
    for (const KorlixEventLinkRecord& r : KorlixEvents_list_links(ev)) {
      got.push_back(print(r.p1) + "." + print(r.e1) + "-" + print(r.p2) + "." + print(r.e2) +
                    (KorlixEvents_is_weak(ev, r.p1, r.e1, r.p2) ? "/weak" : ""));
      derived += !r.equalities->empty();
    }
    KorlixEvents_destroy(ev);
    ASSERT_EQ(got, expected) << "round " << round;
    // some event linked to more than 64 others
    std::map<std::string, int> degree;
    for (const std::string& link : got) wide += ++degree[link.substr(0, link.find('-'))] == 65;
  }
  EXPECT_GT(derived, 0);  // the conditions were carried along
  EXPECT_GT(wide, 0);
}

/* A chain of processes on one event (P0-P1, P1-P2, ...) closes into one
   group of every process: the closure looked at every pair of an
   intermediate's partners, which took a minute for 800 processes. */
TEST_F(KorlixEventsTest, ClosureOfALongChainIsQuick) {
  const int n = 800;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("P" + std::to_string(i));
  std::vector<node_ptr> constraints;
  for (int i = 0; i + 1 < n; ++i) constraints.push_back(sync(names[i].c_str(), names[i + 1].c_str(), "e", "e"));
  std::vector<const char*> processes;
  for (const std::string& s : names) processes.push_back(s.c_str());
  const auto start = std::chrono::steady_clock::now();
  KorlixEvents* ev = build(constraints, processes);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("closure_seconds", std::to_string(seconds));
  EXPECT_LT(seconds, test_time_limit(5));
  EXPECT_EQ(KorlixEvents_list_links(ev).size(), static_cast<size_t>(n) * (n - 1));
  for (int i : {0, 1, n / 2, n - 1})
    for (int k : {0, 2, n - 2, n - 1})
      if (i != k) {
        EXPECT_EQ(print(KorlixEvents_get_partner_event(ev, a(names[i].c_str()), a("e"), a(names[k].c_str()))), "e")
            << i << " " << k;
      }
  KorlixEvents_destroy(ev);
}

TEST_F(KorlixEventsTest, DuplicateLinksAreRefused) {
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    KorlixEvents_destroy(build({sync("P", "Q", "a", "b"), sync("P", "Q", "a", "c")}, {"P", "Q"}));
  }));
  EXPECT_TRUE(contains(err.take(), "Duplicate insertion in matrix indexes.\n (p1,p2): (P, Q) EVENT {a, c}"));
}

TEST_F(KorlixEventsTest, TheDotDrawingIsAcceptedByGraphviz) {
  node_ptr cond = NodeMgr_find_node(NodeMgr_get(env), CONS, a("u"), a("v"));
  KorlixEvents* ev = build({korlix_expr_make_sync(env, a("P"), a("Q"), a("a"), a("b"), cond),
                            weak("Q", "R", "d", "c", a("x"), a("y"))},
                           {"P", "Q", "R"});
  const std::string path = dir + "/events.dot";
  FILE* f = std::fopen(path.c_str(), "w");
  KorlixEvents_print_dot(ev, f);
  std::fclose(f);
  KorlixEvents_destroy(ev);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("graph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "\"node1\" -- \"node2\" [label = \"a_b_[(u,v)::(u,v)]_sync\"]\n")) << text;
  EXPECT_TRUE(contains(text, "\"node2\" -- \"node3\" [label = \"d_c_weak_(x,y)\"]\n")) << text;
  const int status = std::system(("dot -Tplain '" + path + "' > /dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
}

TEST_F(KorlixEventsTest, PartitionsOfWeakChoicesCoverEveryNonEmptyMovingSet) {
  // Events of different names: each stuttering guard is found under the
  // stuttering process's own event.
  KorlixEvents* ev = build({weak("P", "Q", "a", "b", a("x"), a("y"))}, {"P", "Q"});
  Olist* choices = Olist_create();
  Olist_append(choices, Pair_create(a("P"), a("a")));
  Olist_append(choices, Pair_create(a("Q"), a("b")));
  Olist* parts = KorlixEvents_combine_partitions(ev, choices);
  std::vector<std::string> texts;
  for (OlistIter i = Olist_first_iter(parts); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    std::string t;
    auto* part = static_cast<Olist*>(OlistIter_element(i));
    for (OlistIter p = Olist_first_iter(part); !OlistIter_is_end(p); p = OlistIter_next(p)) {
      auto* pair = static_cast<Pair*>(OlistIter_element(p));
      t += "[" + print(static_cast<node_ptr>(Pair_get_first(pair))) + ": " +
           print(static_cast<node_ptr>(Pair_get_second(pair))) + "]";
    }
    texts.push_back(t);
  }
  // {P}, {P, Q} and {Q} move; the others stutter, each only when it may not
  // follow (the negated CAN_DO guard of its own link).
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "[P: P.EVENT = a][Q: (!y & Q.EVENT = stutter)]",
                       "[Q: (y & Q.EVENT = b)][P: (x & P.EVENT = a)]",
                       "[Q: Q.EVENT = b][P: (!x & P.EVENT = stutter)]",
                   }));
  kor_lix_utils_free_pair_lists(parts);
  Olist_destroy(parts);
  for (OlistIter i = Olist_first_iter(choices); !OlistIter_is_end(i); i = OlistIter_next(i))
    Pair_destroy(static_cast<Pair*>(OlistIter_element(i)));
  Olist_destroy(choices);
  KorlixEvents_destroy(ev);
}

TEST_F(KorlixEventsTest, CompositeMapsChainMemoiseHitsAndRetryMisses) {
  KorlixTranslateMap* first = KorlixTranslateMap_create();
  KorlixTranslateMap* second = KorlixTranslateMap_create();
  KorlixTranslateMap_insert_expr(first, a("x"), a("x1"));
  KorlixTranslateMap_insert_expr(second, a("x1"), a("x2"));
  KorlixTranslateMap_insert_expr(first, a("y"), a("y1"));
  Olist* maps = Olist_create();
  Olist_append(maps, first);
  Olist_append(maps, second);
  KorlixTranslateCompositeMap* chain = KorlixTranslateCompositeMap_create(maps);
  Olist_destroy(maps);
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(chain, a("x")), a("x2"));
  EXPECT_EQ(KorlixTranslateMap_get_dst2src_expr(chain, a("x2")), a("x"));
  // y is lost in the second map: a miss, asked again later.
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(chain, a("y")), nullptr);
  KorlixTranslateMap_insert_expr(second, a("y1"), a("y2"));
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(chain, a("y")), a("y2"));
  // A hit is kept even when a component changes afterwards.
  KorlixTranslateMap_insert_expr(second, a("x1"), a("other"));
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(chain, a("x")), a("x2"));
  // A second destination for one source: both lead back.
  EXPECT_EQ(KorlixTranslateMap_get_dst2src_expr(second, a("other")), a("x1"));
  EXPECT_EQ(KorlixTranslateMap_get_dst2src_expr(second, a("x2")), a("x1"));
  delete chain;
  Olist* none = Olist_create();
  KorlixTranslateCompositeMap* empty = KorlixTranslateCompositeMap_create(none);
  Olist_destroy(none);
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(empty, a("x")), nullptr);
  delete empty;
  KorlixTranslateMap_destroy(first);
  KorlixTranslateMap_destroy(second);
}

}  // namespace
