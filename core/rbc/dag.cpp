// The DAG store: unique table, fathers counts with a garbage list, the
// iterative depth-first visit and the unique-table report.
#include "core/rbc/dag.h"

#include <cmath>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

struct DagManager {
  std::vector<DagVertex*> bins;
  size_t entries = 0;
  int64_t coeff[10];
  DagVertex* gbgHead = nullptr;
  int dfsCode = 0;
  int made = 0;
  int freed = 0;
  uint64_t nextId = 0;
  Dag_DfsFunctions clean;
  std::unordered_set<DagVertex*> inserted;  // vertices made outside the unique table
};

namespace {

constexpr size_t kInitialBins = 65537;
constexpr size_t kDensity = 4;  // short chains: the lookup is the hot path

/* The key words of a vertex. Son words come from the creation numbers, not
   the addresses, so bin placement (and the report) is the same on every run. */
uint64_t vertex_hash(const DagManager* m, int symbol, int64_t data, const DagEdge* sons, unsigned n) {
  int64_t k[10];
  k[0] = symbol >> 16;
  k[1] = symbol & 0xffff;
  k[2] = data >> 32;
  k[3] = data & 0xffffffff;
  unsigned words = 4;
  for (unsigned i = 0; i < n && words + 2 <= 10; ++i) {
    const uint64_t w = Dag_edge_key(sons[i]);
    k[words++] = static_cast<int64_t>(w >> 32);
    k[words++] = static_cast<int64_t>(w & 0xffffffff);
  }
  /* Each word is mixed into the whole state before the next one comes in.
     A plain weighted sum of the words would give one value to every pair
     of sons whose creation numbers satisfy c1 * a + c2 * b = s: with small
     coefficients a fresh conjunction then shared its full hash with
     thousands of others, each lookup compared them all, and building a
     formula over n variables took time quadratic in n. */
  uint64_t h = 0;
  for (unsigned j = 0; j < words; ++j) {
    h ^= static_cast<uint64_t>(k[j]) * static_cast<uint64_t>(m->coeff[j]);
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
  }
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 32;
  return h;
}

bool same_content(const DagVertex* v, int symbol, int64_t data, const DagEdge* sons, unsigned n) {
  if (v->symbol != symbol || v->data != data) return false;
  if (v->sons == nullptr || sons == nullptr) return true;
  if (v->numSons != n) return false;
  for (unsigned i = 0; i < n; ++i)
    if (v->sons[i] != sons[i]) return false;
  return true;
}

void rehash(DagManager* m, size_t newBins) {
  std::vector<DagVertex*> nb(newBins, nullptr);
  for (DagVertex* head : m->bins) {
    while (head != nullptr) {
      DagVertex* next = head->chain;
      const size_t b = head->hash % newBins;
      head->chain = nb[b];
      nb[b] = head;
      head = next;
    }
  }
  m->bins.swap(nb);
}

void garbage_push(DagManager* m, DagVertex* v) {
  v->gbgPrev = nullptr;
  v->gbgNext = m->gbgHead;
  if (m->gbgHead != nullptr) m->gbgHead->gbgPrev = v;
  m->gbgHead = v;
  v->onGarbage = true;
}

void garbage_remove(DagManager* m, DagVertex* v) {
  if (!v->onGarbage) return;
  if (v->gbgPrev != nullptr) v->gbgPrev->gbgNext = v->gbgNext;
  else m->gbgHead = v->gbgNext;
  if (v->gbgNext != nullptr) v->gbgNext->gbgPrev = v->gbgPrev;
  v->gbgPrev = v->gbgNext = nullptr;
  v->onGarbage = false;
}

void table_remove(DagManager* m, DagVertex* v) {
  if (m->bins.empty()) return;
  const size_t b = v->hash % m->bins.size();
  for (DagVertex** p = &m->bins[b]; *p != nullptr; p = &(*p)->chain) {
    if (*p == v) {
      *p = v->chain;
      --m->entries;
      return;
    }
  }
}

DagVertex* new_vertex(DagManager* m, int symbol, int64_t data, DagEdge* sons, unsigned n) {
  DagVertex* v = new DagVertex();
  v->symbol = symbol;
  v->data = data;
  v->sons = sons;
  v->numSons = sons == nullptr ? 0 : n;
  v->owner = m;
  return v;
}

/* Counts the new vertex's references to its sons and files it as garbage
   until a father or a protection refers to it. */
void adopt(DagManager* m, DagVertex* v) {
  for (unsigned i = 0; i < v->numSons; ++i) {
    DagVertex* s = Dag_vertex_of(v->sons[i]);
    if (s->fathers++ == 0) garbage_remove(m, s);
  }
  v->fathers = 0;
  v->stamp = 0;
  v->id = m->nextId++;
  garbage_push(m, v);
  ++m->made;
}

/* Frees v and every son whose last father it was, with an explicit worklist
   so that a long chain does not recurse. */
void free_vertex(DagManager* m, DagVertex* root, Dag_DataFreeFun freeData, Dag_FreeFun freeGen) {
  std::vector<DagVertex*> work{root};
  while (!work.empty()) {
    DagVertex* v = work.back();
    work.pop_back();
    if (m->inserted.erase(v) == 0) table_remove(m, v);
    if (freeData != nullptr) freeData(v->data);
    if (freeGen != nullptr) freeGen(v->gRef);
    for (unsigned i = 0; i < v->numSons; ++i) {
      DagVertex* s = Dag_vertex_of(v->sons[i]);
      if (s->fathers > 0 && --s->fathers == 0) work.push_back(s);
    }
    delete[] v->sons;
    garbage_remove(m, v);
    ++m->freed;
    delete v;
  }
}

int clean_set(DagVertex*, void*, int) { return 0; }
void clean_first(DagVertex* v, void*, int) {
  v->gRef = nullptr;
  v->iRef = 0;
}
void clean_nop(DagVertex*, void*, int) {}

}  // namespace

DagManager* Dag_manager_create() {
  DagManager* m = new DagManager();
  m->bins.assign(kInitialBins, nullptr);
  std::mt19937 gen(0x5eed);
  for (int64_t& c : m->coeff) c = static_cast<int64_t>(gen() % 32) | 1;  // odd: no key word is ignored
  m->clean = {clean_set, clean_first, clean_nop, clean_nop};
  return m;
}

void Dag_manager_destroy(DagManager* m, Dag_DataFreeFun freeData, Dag_FreeFun freeGen) {
  if (m == nullptr) return;
  /* Protected vertices never reach the garbage list; free everything the
     store still holds so that nothing leaks with the manager. */
  Dag_garbage_collect(m, freeData, freeGen);
  std::vector<DagVertex*> rest;
  for (DagVertex* head : m->bins)
    for (DagVertex* v = head; v != nullptr; v = v->chain) rest.push_back(v);
  for (DagVertex* v : m->inserted) rest.push_back(v);
  m->bins.clear();
  for (DagVertex* v : rest) {
    delete[] v->sons;
    delete v;
  }
  m->gbgHead = nullptr;
  delete m;
}

DagEdge Dag_lookup(DagManager* m, int symbol, int64_t data, DagEdge* sons, unsigned numSons) {
  if (m == nullptr || symbol < 0) {
    delete[] sons;
    return nullptr;
  }
  const uint64_t h = vertex_hash(m, symbol, data, sons, numSons);
  const size_t b = h % m->bins.size();
  for (DagVertex* v = m->bins[b]; v != nullptr; v = v->chain) {
    if (v->hash == h && same_content(v, symbol, data, sons, numSons)) {
      delete[] sons;
      return v;
    }
  }
  DagVertex* v = new_vertex(m, symbol, data, sons, numSons);
  v->hash = h;
  v->chain = m->bins[b];
  m->bins[b] = v;
  ++m->entries;
  adopt(m, v);
  if (m->entries > kDensity * m->bins.size()) rehash(m, m->bins.size() * 2 + 1);
  return v;
}

DagEdge Dag_insert(DagManager* m, int symbol, int64_t data, DagEdge* sons, unsigned numSons) {
  if (m == nullptr || symbol < 0) {
    delete[] sons;
    return nullptr;
  }
  DagVertex* v = new_vertex(m, symbol, data, sons, numSons);
  adopt(m, v);
  m->inserted.insert(v);
  return v;
}

void Dag_vertex_protect(DagEdge e) {
  DagVertex* v = Dag_vertex_of(e);
  if (v->fathers++ == 0) garbage_remove(v->owner, v);
}

int Dag_vertex_unprotect(DagEdge e) {
  DagVertex* v = Dag_vertex_of(e);
  if (v->fathers > 0 && --v->fathers == 0) garbage_push(v->owner, v);
  return v->fathers;
}

void Dag_garbage_collect(DagManager* m, Dag_DataFreeFun freeData, Dag_FreeFun freeGen) {
  while (m->gbgHead != nullptr) {
    DagVertex* v = m->gbgHead;
    free_vertex(m, v, freeData, freeGen);
  }
}

/* The visit keeps the path from the root on an explicit stack. The next son
   of a father is found by comparing the finished edge with its sons, which
   is sound because the sons of one vertex are pairwise different edges. */
void Dag_dfs(DagEdge e, const Dag_DfsFunctions* f, void* data) {
  if (e == nullptr) return;
  DagVertex* v = Dag_vertex_of(e);
  const int s = Dag_edge_mark(e);
  const int code = ++v->owner->dfsCode;
  if (f->Set(v, data, s) == 1) return;
  v->stamp = code;
  f->FirstVisit(v, data, s);
  if (v->numSons == 0) {
    f->LastVisit(v, data, s);
    return;
  }
  std::vector<DagEdge> stack;
  stack.reserve(1024);
  stack.push_back(e);
  DagEdge cur = v->sons[0];
  for (;;) {
    /* step 5: the current son */
    DagVertex* u = Dag_vertex_of(cur);
    const int t = Dag_edge_mark(cur);
    const int r = f->Set(u, data, t);
    if (r == -1 || (r == 0 && u->stamp != code)) {
      u->stamp = code;
      f->FirstVisit(u, data, t);
      if (u->numSons > 0) {
        stack.push_back(cur);
        cur = u->sons[0];
        continue;
      }
      f->LastVisit(u, data, t);
    }
    /* step 6: climb while the finished edge is its father's last son */
    DagEdge finished = cur;
    for (;;) {
      DagEdge p = stack.back();
      DagVertex* q = Dag_vertex_of(p);
      const int pr = Dag_edge_mark(p);
      f->BackVisit(q, data, pr);
      if (finished == q->sons[q->numSons - 1]) {
        f->LastVisit(q, data, pr);
        stack.pop_back();
        if (stack.empty()) return;
        finished = p;
        continue;
      }
      cur = finished == q->sons[0] ? q->sons[1] : q->sons[2];
      break;
    }
  }
}

const Dag_DfsFunctions* Dag_manager_get_clean_functions(const DagManager* m) { return &m->clean; }

void Dag_print_stats(DagManager* m, int cluster, FILE* out) {
  const size_t n = m->bins.size();
  float total = 0;
  int clusterSum = 0;
  int shared = 0;
  std::vector<int> len(n, 0);
  for (size_t i = 0; i < n; ++i) {
    int l = 0;
    for (DagVertex* v = m->bins[i]; v != nullptr; v = v->chain) {
      ++l;
      if (v->fathers >= 2) ++shared;
    }
    len[i] = l;
    total += static_cast<float>(l);
    clusterSum += l;
    if (cluster > 0 && (i + 1) % static_cast<size_t>(cluster) == 0) {
      std::fprintf(out, "%6d\n", clusterSum);
      clusterSum = 0;
    }
  }
  if (cluster > 0) std::fprintf(out, "%6d\n", clusterSum);
  const double mean = static_cast<double>(total) / static_cast<double>(n);
  int mn = n > 0 ? len[0] : 0;
  int mx = mn;
  double sq = 0;
  for (int l : len) {
    if (l < mn) mn = l;
    if (l > mx) mx = l;
    sq += (l - mean) * (l - mean);
  }
  std::fprintf(out, "Mean     %10.3f\n", mean);
  std::fprintf(out, "Variance %10.3f\n", n > 1 ? sq / static_cast<double>(n - 1) : 0.0);
  std::fprintf(out, "Min      %10d\n", mn);
  std::fprintf(out, "Max      %10d\n", mx);
  std::fprintf(out, "Total    %10.0f\n", static_cast<double>(total));
  std::fprintf(out, "Shared   %10d\n", shared);
}

int Dag_manager_get_made(const DagManager* m) { return m->made; }
int Dag_manager_get_freed(const DagManager* m) { return m->freed; }
int Dag_manager_get_bins(const DagManager* m) { return static_cast<int>(m->bins.size()); }
void Dag_manager_set_bins(DagManager* m, int bins) {
  if (m->entries == 0 && bins > 0) m->bins.assign(static_cast<size_t>(bins), nullptr);
}
