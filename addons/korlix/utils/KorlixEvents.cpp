// The synchronisation structure of an asynchronous network.
#include "addons/korlix/utils/KorlixEvents.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

typedef std::vector<std::pair<node_ptr, KorlixEventLink>> Cell;
/* A choice of a partition: a process, its event and whether it stutters
   (an accumulated choice keeps its event so that its own link can be
   found). */
struct Choice {
  node_ptr process;
  node_ptr event;
  bool stutters = false;
};

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

node_ptr norm(VamorEnv* env, node_ptr n) {
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n);
}

node_ptr atom(VamorEnv* env, const char* text) { return node_env_find_atom(env, text); }

int verbose_level(VamorEnv* env) {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (!OptsHandler_is_option_registered(opts, "verbose_level")) return 0;
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

/* 0-based index of a process name, -1 when unknown. */
int index_of(KorlixEvents* self, node_ptr name) {
  auto it = self->index.find(norm(self->environment(), name));
  return it != self->index.end() ? it->second : -1;
}

/* The cell of a pair of processes, or null when they share no link. */
const Cell* cell_at(const KorlixEvents* self, int row, int col) {
  auto it = self->rows[row].find(col);
  return it != self->rows[row].end() ? &it->second : nullptr;
}

const KorlixEventLink* cell_find(const Cell* cell, node_ptr event) {
  if (cell == nullptr) return nullptr;
  for (const auto& entry : *cell)
    if (entry.first == event) return &entry.second;
  return nullptr;
}

void print_node(VamorEnv* env, FILE* f, node_ptr n) { MasterPrinter_print_node(MasterPrinter_get_wff(env), f, n); }

/* Which intermediates the closure below can still add a link through, and
   which pairs of an intermediate's partners it can still link.
   Links join event nodes (process, event) into components, which the
   closure never merges: it only links two nodes already linked to a third.
   In a component where every node is linked to every other process of the
   component, each link the closure could make is there already, so an
   intermediate whose linked events all lie in such components adds
   nothing.  The count of links still missing is kept per component as the
   closure adds them (a network whose processes all share the time event
   is one component, complete after its first intermediate: without this
   the closure is cubic in the processes).
   Each event node also keeps the set of processes it is linked to, as a
   bit set over the processes of its component (so that the sets take no
   more room than the links the closure makes), and the partners of an
   intermediate that one partner is not linked to yet are found a word of
   processes at a time (in a chain the intermediate's partners are all
   linked to each other but for the next process: looking at every pair of
   them made the closure cubic). */
class ClosureIndex {
 public:
  explicit ClosureIndex(const KorlixEvents* self) : nodes_of_(self->n) {
    std::vector<std::pair<int, int>> given;  // (event node, process it is linked to)
    for (int j = 0; j < self->n; ++j)
      for (const auto& [k, cell] : self->rows[j])
        for (const auto& [event, link] : cell) {
          const int a = node(j, event);
          ++links_[a];
          given.emplace_back(a, k);
          parent_[find(a)] = find(node(k, link.partner));
        }
    for (size_t x = 0; x < parent_.size(); ++x) members_[find(static_cast<int>(x))].push_back(process_of_[x]);
    for (auto& [root, list] : members_) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    missing_.assign(parent_.size(), 0);
    offset_.resize(parent_.size());
    size_t bits = 0;
    for (size_t x = 0; x < parent_.size(); ++x) {
      const int root = find(static_cast<int>(x));
      const long distinct = static_cast<long>(members_[root].size());
      missing_[root] += distinct - 1 - links_[x];
      offset_[x] = bits;
      bits += (distinct + 63) / 64;
    }
    linked_to_.assign(bits, 0);
    for (const auto& [x, k] : given) set_bit(x, k);
  }
  /* A link from the event node towards the process was added. */
  void added(int process, node_ptr event, int towards) {
    auto it = id_.find({process, event});
    if (it == id_.end()) return;
    --missing_[find(it->second)];
    set_bit(it->second, towards);
  }
  /* Whether some component of the process's events still lacks a link. */
  bool open(int process) {
    for (int x : nodes_of_[process])
      if (missing_[find(x)] > 0) return true;
    return false;
  }
  /* The event node of a process's linked event, -1 for an event with no link. */
  int id(int process, node_ptr event) const {
    auto it = id_.find({process, event});
    return it != id_.end() ? it->second : -1;
  }
  /* The processes of a node's component, ascending: the bits of its sets. */
  const std::vector<int>& members(int x) { return members_[find(x)]; }
  /* The position of a process among those of the node's component. */
  int position(int x, int process) {
    const std::vector<int>& list = members(x);
    return static_cast<int>(std::lower_bound(list.begin(), list.end(), process) - list.begin());
  }
  /* The processes the node is linked to, (size of its component + 63) / 64 words. */
  const uint64_t* linked_to(int x) const { return &linked_to_[offset_[x]]; }

 private:
  int node(int process, node_ptr event) {
    auto [it, fresh] = id_.emplace(std::make_pair(process, event), static_cast<int>(parent_.size()));
    if (fresh) {
      parent_.push_back(it->second);
      links_.push_back(0);
      process_of_.push_back(process);
      nodes_of_[process].push_back(it->second);
    }
    return it->second;
  }
  void set_bit(int x, int process) {
    const int at = position(x, process);
    linked_to_[offset_[x] + at / 64] |= uint64_t{1} << (at % 64);
  }
  int find(int x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  std::map<std::pair<int, node_ptr>, int> id_;
  std::vector<int> parent_, links_, process_of_;
  std::vector<long> missing_;  // per component root
  std::vector<std::vector<int>> nodes_of_;
  std::map<int, std::vector<int>> members_;  // component root -> its processes
  std::vector<size_t> offset_;               // node -> its first word in linked_to_
  std::vector<uint64_t> linked_to_;
};

/* The pairs (j, k), j < k, of the intermediate m's partners that the
   closure may still link: some event of m links to an event a of j and an
   event b of k where j's a is not linked to k or k's b is not linked to j.
   Every other pair has its links already (or reversed ones), so the
   closure's visit of it would change nothing. In ascending order. */
std::vector<std::pair<int, int>> open_pairs(const KorlixEvents* self, ClosureIndex& index, int m) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& [j, cell] : self->rows[m])
    for (const auto& [event, link] : cell) {
      // the processes m's event links to, over its component's processes
      const int x = index.id(m, event);
      const uint64_t* partners = index.linked_to(x);
      const std::vector<int>& members = index.members(x);
      const size_t words = (members.size() + 63) / 64;
      // j's event lies in the component of m's, so its set has the same bits
      const uint64_t* known = index.linked_to(index.id(j, link.partner));
      // the partners not linked to j's event: those above j form a pair
      // (j, k) by the first condition, those below a pair (k, j) by the
      // second
      for (size_t w = 0; w < words; ++w) {
        uint64_t bits = partners[w] & ~known[w];
        while (bits != 0) {
          const int k = members[w * 64 + __builtin_ctzll(bits)];
          bits &= bits - 1;
          if (k > j) pairs.emplace_back(j, k);
          else if (k < j) pairs.emplace_back(k, j);
        }
      }
    }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

void build(KorlixEvents* self, Olist* constraints, Olist* processes) {
  VamorEnv* env = self->environment();
  for (OlistIter i = Olist_first_iter(processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    node_ptr name = norm(env, static_cast<node_ptr>(OlistIter_element(i)));
    self->index.emplace(name, static_cast<int>(self->names.size()));
    self->names.push_back(name);
  }
  self->n = static_cast<int>(self->names.size());
  self->rows.assign(self->n, {});
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));

  for (OlistIter it = Olist_first_iter(constraints); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr c = static_cast<node_ptr>(OlistIter_element(it));
    node_ptr p1 = norm(env, korlix_expr_sync_get_process1(c));
    node_ptr p2 = norm(env, korlix_expr_sync_get_process2(c));
    const int i = index_of(self, p1);
    const int j = index_of(self, p2);
    node_ptr e1, e2, c1 = nullptr, c2 = nullptr;
    bool strong;
    if (node_get_type(c) == SYNC) {
      e1 = korlix_expr_sync_get_event1(c);
      e2 = korlix_expr_sync_get_event2(c);
      strong = true;
    } else if (node_get_type(c) == WEAK) {
      node_ptr tuple = car(cdr(c));  // ((e1 . e2) . (x1 . x2))
      e1 = car(car(tuple));
      e2 = cdr(car(tuple));
      c1 = car(cdr(tuple));
      c2 = cdr(cdr(tuple));
      strong = false;
    } else {
      ErrorMgr_internal_error(em, "Unknown type of syncronization: %d!\n", node_get_type(c));
    }
    if (i < 0 || j < 0) continue;  // a constraint on an unknown process has no cell
    e1 = norm(env, e1);
    e2 = norm(env, e2);
    node_ptr cond = korlix_expr_sync_get_condition(env, c);
    std::vector<node_ptr> list_i, list_j;
    const bool has_cond = cond != nullptr;
    if (has_cond && node_get_type(cond) == CONS) {
      list_i = {NodeMgr_find_node(nodes, CONS, car(cond), cdr(cond)), cond};
      list_j = {NodeMgr_find_node(nodes, CONS, cdr(cond), car(cond)), cond};
    } else if (has_cond) {
      list_i = {cond};
      list_j = {cond};
    }
    const bool ok = KorlixEvents_add_link(self, i, j, e1, e2, has_cond ? &list_i : nullptr, strong, c1) != 0 &&
                    KorlixEvents_add_link(self, j, i, e2, e1, has_cond ? &list_j : nullptr, strong, c2) != 0;
    if (!ok) {
      if (verbose_level(env) > 5) {
        Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
        KorlixEvents_print_dot(self, Logger_get_stream(logger));
      }
      // A user's error (a pair of events synchronised twice, a process
      // synchronised with itself): reported at the constraint's line.
      auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
      vamor_yylineno = node_get_lineno(c);
      ErrorMgr_start_error(em);
      StreamMgr_nprint_error(streams, MasterPrinter_get_wff(env),
                             "Duplicate insertion in matrix indexes.\n (p1,p2): (%N, %N) EVENT {%N, %N}", p1, p2,
                             e1, e2);
      ErrorMgr_finish_error(em);
    }
  }

  // Closure, the intermediate process outermost: links added here are seen
  // by the later intermediates, so paths of any length are closed. Links
  // come in pairs, so the processes linked to m are those of m's row; the
  // links added for m join two of them, never m itself, and leave the row
  // as it was. The pairs of m's partners are visited in ascending order,
  // those linked already left out.
  // Row m's cells are read in place (row m never changes here, and map
  // entries stay where they are while other rows grow).
  ClosureIndex index(self);
  for (int m = 0; m < self->n; ++m) {
    if (!index.open(m)) continue;
    const auto& row_m = self->rows[m];
    for (const auto& [j, k] : open_pairs(self, index, m)) {
      if (!index.open(m)) break;
      const Cell& mj = row_m.at(j);
      const Cell& mk = row_m.at(k);
      const Cell* jk = cell_at(self, j, k);
      for (const auto& entry : mj) {
        const KorlixEventLink* to_k = cell_find(&mk, entry.first);
        if (to_k == nullptr) continue;
        const KorlixEventLink& to_j = entry.second;
        // A link the closure made before through another intermediate
        // is not made again (its condition cells would be built, kept
        // and refused once for every intermediate: cubic in the number
        // of processes when time links them all).  A link of j towards
        // k's own event has its reverse (links are added in pairs, and
        // adding fails only where the event has a link already).
        const KorlixEventLink* known = cell_find(jk, to_j.partner);
        if (known != nullptr &&
            (known->partner == to_k->partner || cell_find(cell_at(self, k, j), to_k->partner) != nullptr))
          continue;
        // Derived equalities: a pair of c and a pair of d sharing one
        // member make the two other members equal.
        std::vector<std::pair<node_ptr, node_ptr>> derived;
        for (node_ptr c : to_j.conditions)
          for (node_ptr d : to_k->conditions) {
            if (car(c) == car(d)) derived.emplace_back(cdr(c), cdr(d));
            else if (car(c) == cdr(d)) derived.emplace_back(cdr(c), car(d));
            else if (cdr(c) == car(d)) derived.emplace_back(car(c), cdr(d));
            else if (cdr(c) == cdr(d)) derived.emplace_back(car(c), car(d));
          }
        // Equivalence classes of the derived equalities.
        std::vector<std::vector<node_ptr>> classes;
        std::map<unsigned long, int> class_of;  // member creation number -> class
        auto key = [](node_ptr x) { return x == nullptr ? 0ul : static_cast<unsigned long>(x->id); };
        for (auto& eq : derived) {
          auto a = class_of.find(key(eq.first));
          auto b = class_of.find(key(eq.second));
          if (a == class_of.end() && b == class_of.end()) {
            classes.push_back({eq.first, eq.second});
            class_of[key(eq.first)] = class_of[key(eq.second)] = static_cast<int>(classes.size()) - 1;
          } else if (a == class_of.end()) {
            classes[b->second].push_back(eq.first);
            class_of[key(eq.first)] = b->second;
          } else if (b == class_of.end()) {
            classes[a->second].push_back(eq.second);
            class_of[key(eq.second)] = a->second;
          } else if (a->second != b->second) {
            int big = a->second, small = b->second;
            if (classes[big].size() < classes[small].size()) std::swap(big, small);
            for (node_ptr x : classes[small]) {
              classes[big].push_back(x);
              class_of[key(x)] = big;
            }
            classes[small].clear();
          }
        }
        std::vector<node_ptr> pairs;
        for (auto& cls : classes)
          for (size_t x = 1; x < cls.size(); ++x) {
            node_ptr cell = NodeMgr_new_node(nodes, CONS, cls[x], cls[x - 1]);
            self->owned_cells.push_back(cell);
            pairs.insert(pairs.begin(), cell);
          }
        std::vector<node_ptr> pairs_back;
        for (node_ptr p : pairs) {
          node_ptr cell = NodeMgr_new_node(nodes, CONS, car(p), cdr(p));
          self->owned_cells.push_back(cell);
          pairs_back.push_back(cell);
        }
        const bool strong = to_j.strong && to_k->strong;
        const bool has = !pairs.empty();
        if (KorlixEvents_add_link(self, j, k, to_j.partner, to_k->partner, has ? &pairs : nullptr, strong, nullptr))
          index.added(j, to_j.partner, k);
        if (KorlixEvents_add_link(self, k, j, to_k->partner, to_j.partner, has ? &pairs_back : nullptr, strong,
                                  nullptr))
          index.added(k, to_k->partner, j);
        if (jk == nullptr) jk = cell_at(self, j, k);
      }
    }
  }
}

}  // namespace

void KorlixEvents::clear() {
  NodeMgr_ptr nodes = NodeMgr_get(environment());
  for (node_ptr c : owned_cells) NodeMgr_free_node(nodes, c);
  owned_cells.clear();
  rows.clear();
  names.clear();
  index.clear();
  n = 0;
}

KorlixEvents::~KorlixEvents() { clear(); }

KorlixEvents* KorlixEvents_create(VamorEnv* env, Olist* constraints, Olist* processes) {
  // refused links (a user error) end the build: the structure goes with it
  auto self = std::make_unique<KorlixEvents>(env);
  build(self.get(), constraints, processes);
  return self.release();
}

void KorlixEvents_update(KorlixEvents* self, Olist* constraints, Olist* processes) {
  self->clear();
  build(self, constraints, processes);
}

void KorlixEvents_destroy(KorlixEvents* self) { delete self; }

int KorlixEvents_add_link(KorlixEvents* self, int row, int col, node_ptr event, node_ptr partner,
                          const std::vector<node_ptr>* conditions, bool strong, node_ptr can_do) {
  Cell& cell = self->rows[row][col];
  if (cell_find(&cell, event) != nullptr) return 0;
  VamorEnv* env = self->environment();
  if (verbose_level(env) > 5) {
    Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
    Logger_nlog(logger, MasterPrinter_get_wff(env), "Adding %d %N-> %d %N\n", row, event, col, partner);
  }
  KorlixEventLink link;
  link.partner = partner;
  if (conditions != nullptr) {
    link.conditions = *conditions;
    link.has_conditions = true;
  }
  link.strong = strong;
  link.can_do = can_do;
  cell.emplace_back(event, link);
  return 1;
}

const KorlixEventLink* KorlixEvents_get_link(KorlixEvents* self, node_ptr p1, node_ptr p2, node_ptr event) {
  const int i = index_of(self, p1);
  const int j = index_of(self, p2);
  if (i < 0 || j < 0) return nullptr;
  return cell_find(cell_at(self, i, j), norm(self->environment(), event));
}

node_ptr KorlixEvents_get_partner_event(KorlixEvents* self, node_ptr p1, node_ptr event, node_ptr p2) {
  const KorlixEventLink* link = KorlixEvents_get_link(self, p1, p2, event);
  return link != nullptr ? link->partner : nullptr;
}

int KorlixEvents_is_weak(KorlixEvents* self, node_ptr p1, node_ptr event, node_ptr p2) {
  const KorlixEventLink* link = KorlixEvents_get_link(self, p1, p2, event);
  return link != nullptr && !link->strong ? 1 : 0;
}

int KorlixEvents_is_event_synced(KorlixEvents* self, node_ptr process, node_ptr event) {
  const int i = index_of(self, process);
  if (i < 0) return 0;
  node_ptr e = norm(self->environment(), event);
  for (const auto& [j, cell] : self->rows[i])
    if (j != i && cell_find(&cell, e) != nullptr) return 1;
  return 0;
}

Set_t KorlixEvents_get_untimed_partners(KorlixEvents* self, node_ptr process) {
  Set_t result = Set_make_empty();
  const int i = index_of(self, process);
  if (i < 0) return result;
  node_ptr timed = atom(self->environment(), "timed");
  for (const auto& [j, cell] : self->rows[i])
    for (const auto& entry : cell)
      if (entry.first != timed) {
        result = Set_add_member(result, self->names[j]);
        break;
      }
  return result;
}

node_ptr KorlixEvents_get_link_condition(KorlixEvents* self, node_ptr p1, node_ptr e, int t1, node_ptr p2, node_ptr,
                                         int t2) {
  VamorEnv* env = self->environment();
  ExprMgr* em = expr_mgr(env);
  const KorlixEventLink* link = KorlixEvents_get_link(self, p1, p2, e);
  if (link == nullptr) return ExprMgr_true(em);
  node_ptr result = ExprMgr_true(em);
  for (node_ptr c : link->conditions) {
    node_ptr eq = node_get_type(c) == CONS ? ExprMgr_equal(em, car(c), cdr(c), nullptr) : c;
    eq = kor_lix_utils_next_to_attime(env, eq, norm(env, p1), t1);
    eq = kor_lix_utils_next_to_attime(env, eq, norm(env, p2), t2);
    result = ExprMgr_and(em, result, eq);
  }
  return result;
}

std::vector<KorlixEventLinkRecord> KorlixEvents_list_links(KorlixEvents* self) {
  std::vector<KorlixEventLinkRecord> out;
  for (int i = 0; i < self->n; ++i)
    for (const auto& [j, cell] : self->rows[i]) {
      if (j == i) continue;
      for (const auto& [event, link] : cell)
        out.push_back({self->names[i], self->names[j], event, link.partner, &link.conditions});
    }
  return out;
}

Set_t KorlixEvents_get_link_symbols(KorlixEvents* self, node_ptr p1, node_ptr p2, int what) {
  if (what != KORLIX_LINK_EVENTS && what != KORLIX_LINK_EQUALITY_SYMBOLS) {
    auto* em = static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER));
    ErrorMgr_internal_error(em, "KorlixEvents_get_link_symbols: unknown selector %d\n", what);
  }
  Set_t result = Set_make_empty();
  const int i = index_of(self, p1);
  const int j = index_of(self, p2);
  const Cell* cell = i >= 0 && j >= 0 ? cell_at(self, i, j) : nullptr;
  if (cell == nullptr) return result;
  for (const auto& [event, link] : *cell) {
    if (what == KORLIX_LINK_EVENTS) {
      result = Set_add_member(result, event);
      continue;
    }
    // condition expressions that are no pair name no symbol of one side
    for (node_ptr c : link.conditions)
      if (node_get_type(c) == CONS) result = Set_add_member(result, car(c));
  }
  return result;
}

void KorlixEvents_print_dot(KorlixEvents* self, FILE* f) {
  VamorEnv* env = self->environment();
  std::fprintf(f, "graph {\n");
  std::fprintf(f, "  center = true;\n");
  std::fprintf(f, "  edge [fontname=\"Courier\", fontsize=10];\n");
  for (int i = 0; i < self->n; ++i) {
    std::fprintf(f, "node%d [shape = circle] [label = \"", i + 1);
    print_node(env, f, self->names[i]);
    std::fprintf(f, "\"]\n");
  }
  for (int r = 0; r < self->n; ++r)
    for (const auto& [c, cell] : self->rows[r]) {
      if (c < r || cell.empty()) continue;
      std::fprintf(f, "\"node%d\" -- \"node%d\" [label = \"", r + 1, c + 1);
      const KorlixEventLink* last = nullptr;
      node_ptr last_event = nullptr;
      for (size_t k = 0; k < cell.size(); ++k) {
        if (k > 0) std::fprintf(f, ", ");
        const KorlixEventLink& link = cell[k].second;
        print_node(env, f, cell[k].first);
        std::fprintf(f, "_");
        print_node(env, f, link.partner);
        bool first_pair = true;
        for (node_ptr cond : link.conditions) {
          if (node_get_type(cond) != CONS) continue;
          std::fprintf(f, first_pair ? "_[" : "::");
          first_pair = false;
          std::fprintf(f, "(");
          print_node(env, f, car(cond));
          std::fprintf(f, ",");
          print_node(env, f, cdr(cond));
          std::fprintf(f, ")");
        }
        if (!first_pair) std::fprintf(f, "]");
        last = &link;
        last_event = cell[k].first;
      }
      if (last->strong) {
        std::fprintf(f, "_sync");
      } else {
        std::fprintf(f, "_weak");
        if (last->can_do != nullptr) {
          std::fprintf(f, "_(");
          print_node(env, f, last->can_do);
          std::fprintf(f, ",");
          const KorlixEventLink* back = cell_find(cell_at(self, c, r), last->partner);
          if (back != nullptr && back->can_do != nullptr) print_node(env, f, back->can_do);
          std::fprintf(f, ")");
        }
      }
      (void)last_event;
      std::fprintf(f, "\"]\n");
    }
  std::fprintf(f, "}\n");
}

/* ------------------------------------------------------------ partitions */

namespace {

node_ptr can_do_of(KorlixEvents* self, node_ptr p, node_ptr event, node_ptr q) {
  const KorlixEventLink* link = KorlixEvents_get_link(self, p, q, event);
  if (link == nullptr || link->strong || link->can_do == nullptr) return nullptr;
  return link->can_do;
}

void split_partition(KorlixEvents* self, const std::vector<Choice>& moving_in, const std::vector<Choice>& stutter_in,
                     const std::vector<Choice>& accumulated, Olist* result) {
  VamorEnv* env = self->environment();
  ExprMgr* em = expr_mgr(env);
  node_ptr stutter = atom(env, "stutter");
  node_ptr event_var = atom(env, "EVENT");
  std::vector<Choice> moving = moving_in, stuttering = stutter_in;
  for (const Choice& a : accumulated) (a.stutters ? stuttering : moving).push_back(a);

  Olist* partition = Olist_create();
  for (const Choice& m : moving) {
    node_ptr cond = ExprMgr_true(em);
    for (const Choice& o : moving) {
      if (&o == &m) continue;
      if (node_ptr x = can_do_of(self, m.process, m.event, o.process)) cond = ExprMgr_and(em, cond, x);
    }
    cond = ExprMgr_and(em, cond, kor_lix_utils_make_equal(env, m.process, event_var, m.event));
    Olist_append(partition, Pair_create(m.process, cond));
  }
  for (const Choice& s : stuttering) {
    node_ptr cond = ExprMgr_true(em);
    for (const Choice& m : moving) {
      if (norm(env, m.process) == norm(env, s.process)) continue;
      // The stuttering process's own link towards the moving one: its
      // CAN_DO condition says when it would have to follow, so stuttering
      // needs its negation. It is found under the stuttering process's own
      // event; the moving process's event names a link of the other row
      // and only coincides with it when both events have the same name.
      if (node_ptr x = can_do_of(self, s.process, s.event, m.process))
        cond = ExprMgr_and(em, cond, ExprMgr_not(em, x));
    }
    cond = ExprMgr_and(em, cond, kor_lix_utils_make_equal(env, s.process, event_var, stutter));
    Olist_append(partition, Pair_create(s.process, cond));
  }
  Olist_append(result, partition);
}

void combine(KorlixEvents* self, Olist* result, const std::vector<Choice>& choices,
             const std::vector<Choice>& accumulated, bool group_first) {
  if (choices.empty()) return;
  std::vector<Choice> rest = choices;
  std::vector<Choice> group;
  if (group_first) {
    for (size_t c = 0; c < rest.size() && group.empty(); ++c) {
      std::vector<size_t> partners;
      for (size_t o = 0; o < rest.size(); ++o) {
        if (o == c) continue;
        const KorlixEventLink* link = KorlixEvents_get_link(self, rest[c].process, rest[o].process, rest[c].event);
        if (link != nullptr && link->strong) partners.push_back(o);
      }
      if (partners.empty()) continue;
      group.push_back(rest[c]);
      for (size_t o : partners) group.push_back(rest[o]);
      partners.push_back(c);
      std::sort(partners.rbegin(), partners.rend());
      for (size_t o : partners) rest.erase(rest.begin() + static_cast<long>(o));
    }
  }
  if (group.empty()) {
    group.push_back(rest.front());
    rest.erase(rest.begin());
    group_first = false;
  }
  split_partition(self, group, rest, accumulated, result);

  std::vector<Choice> acc_moving = accumulated;
  acc_moving.insert(acc_moving.end(), group.begin(), group.end());
  combine(self, result, rest, acc_moving, group_first);
  std::vector<Choice> acc_stutter = accumulated;
  for (const Choice& g : group) acc_stutter.push_back({g.process, g.event, true});
  combine(self, result, rest, acc_stutter, group_first);
}

}  // namespace

Olist* KorlixEvents_combine_partitions(KorlixEvents* self, Olist* choices) {
  std::vector<Choice> list;
  for (OlistIter i = Olist_first_iter(choices); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<Pair*>(OlistIter_element(i));
    list.push_back({static_cast<node_ptr>(Pair_get_first(p)), static_cast<node_ptr>(Pair_get_second(p)), false});
  }
  Olist* result = Olist_create();
  combine(self, result, list, {}, true);
  return result;
}
