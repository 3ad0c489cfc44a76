// Dynamic variable reordering: in-place swap of adjacent levels, sifting,
// window permutation, random exchanges and forced orders, all moving whole
// variable blocks.  Nodes keep their identity across a swap, so every handle
// keeps its function.
#include "ddpkg/detail.h"

#include <algorithm>
#include <iterator>
#include <chrono>
#include <numeric>

namespace ddpkg {

// Exchanges the variables at levels x and x+1.  There are no dead nodes at
// these levels when this runs (reordering starts with a collection).
void Manager::swapLevels(unsigned x) {
  const unsigned y = x + 1;
  const std::uint32_t xi = invperm_[x], yi = invperm_[y];
  Subtable& X = subtables_[x];
  Subtable& Y = subtables_[y];
  std::vector<Node*>& xs = scratchX_;
  std::vector<Node*>& ys = scratchY_;
  std::vector<Node*>& rw = scratchR_;
  xs.clear();
  ys.clear();
  rw.clear();
  for (const Slot& s : X.slots) for (std::uint32_t k = s.head; k; k = nodeAt(k)->next) xs.push_back(nodeAt(k));
  for (const Slot& s : Y.slots) for (std::uint32_t k = s.head; k; k = nodeAt(k)->next) ys.push_back(nodeAt(k));
  reserveNodes(2 * xs.size());  // the only allocation that may fail: before any change
  X.slots.clear();
  Y.slots.clear();
  X.keys = 0;
  Y.keys = 0;
  std::swap(X.slots, Y.slots);
  std::swap(X.shift, Y.shift);
  ++orderStamp_;
  perm_[xi] = y;
  perm_[yi] = x;
  invperm_[x] = yi;
  invperm_[y] = xi;
  for (Node* n : ys) subtableInsert(X, n);
  for (Node* f : xs) {
    if (thenChild(f)->index != yi && regular(elseChild(f))->index != yi) subtableInsert(Y, f);
    else rw.push_back(f);
  }
  for (Node* f : rw) {
    Node* f1 = thenChild(f);
    Node* f0 = elseChild(f);
    Node *f11 = f1, *f10 = f1, *f01 = f0, *f00 = f0;
    if (f1->index == yi) { f11 = thenChild(f1); f10 = elseChild(f1); }
    Node* F0 = regular(f0);
    if (F0->index == yi) { f01 = notCond(thenChild(F0), isComplement(f0)); f00 = notCond(elseChild(F0), isComplement(f0)); }
    Node* nt = f11 == f01 ? f11 : uniqueInter(xi, f11, f01);
    incRef(nt);
    Node* ne;
    if (f10 == f00) ne = f10;
    else if (isComplement(f10)) ne = complement(uniqueInter(xi, complement(f10), complement(f00)));
    else ne = uniqueInter(xi, f10, f00);
    incRef(regular(ne));
    decRef(f1);
    decRef(F0);
    f->index = yi;
    f->hi = edgeNum(nt);
    f->lo = edgeNum(ne);
    subtableInsert(X, f);
  }
  for (Node* n : ys)
    if (n->ref == 0) freeCascade(n);
  ++stats_.swaps;
}

namespace {
struct Unit {
  std::uint32_t first;  // index at the unit's first level
  std::uint32_t size;
};
}  // namespace

class Reorderer {
 public:
  explicit Reorderer(Manager& m) : m_(m) { buildUnits(); }

  std::size_t size() const { return m_.keys_; }

  void buildUnits() {
    const unsigned n = m_.numVars();
    std::vector<std::uint32_t> unitSize(n, 0);  // by level: size of a block starting there
    for (Block* b : m_.root_.children) {
      if (b->firstIndex >= n) continue;
      std::uint32_t low = m_.perm_[b->firstIndex];
      std::uint32_t sz = std::min<std::uint32_t>(b->size, n - low);
      if (sz > 0) unitSize[low] = sz;
    }
    units_.clear();
    for (unsigned lev = 0; lev < n;) {
      std::uint32_t sz = unitSize[lev] ? unitSize[lev] : 1;
      units_.push_back({m_.invperm_[lev], sz});
      lev += sz;
    }
  }

  unsigned lowOf(std::size_t pos) const { return m_.perm_[units_[pos].first]; }

  // Exchanges units pos and pos+1; returns false when the swap budget is spent.
  bool exchange(std::size_t pos) {
    const unsigned low = lowOf(pos);
    const std::uint32_t a = units_[pos].size, b = units_[pos + 1].size;
    for (std::uint32_t j = 0; j < b; ++j)
      for (unsigned l = low + a + j; l-- > low + j;) m_.swapLevels(l);
    std::swap(units_[pos], units_[pos + 1]);
    swaps_ += a * b;
    return true;
  }

  bool budgetLeft() const { return swaps_ < std::uint64_t(std::max(0, m_.params_.siftMaxSwap)); }

  std::size_t nodesOf(std::size_t pos) const {
    std::size_t s = 0;
    unsigned low = lowOf(pos);
    for (std::uint32_t k = 0; k < units_[pos].size; ++k) s += m_.subtables_[low + k].keys;
    return s;
  }

  std::size_t positionOf(std::uint32_t first) const {
    for (std::size_t p = 0; p < units_.size(); ++p)
      if (units_[p].first == first) return p;
    return units_.size();
  }

  void sift() {
    if (units_.size() < 2) return;
    std::vector<std::pair<std::size_t, std::uint32_t>> order;
    for (std::size_t p = 0; p < units_.size(); ++p) order.push_back({nodesOf(p), units_[p].first});
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    int limit = std::max(0, m_.params_.siftMaxVar);
    for (std::size_t k = 0; k < order.size() && int(k) < limit && budgetLeft(); ++k) siftUnit(order[k].second);
  }

  void siftUnit(std::uint32_t first) {
    std::size_t pos = positionOf(first);
    const std::size_t last = units_.size() - 1;
    const std::size_t initial = size();
    const double limit = double(initial) * std::max(1.0, m_.params_.maxGrowth);
    std::size_t best = initial, bestPos = pos;
    auto down = [&] {
      while (pos < last && budgetLeft()) {
        exchange(pos);
        ++pos;
        if (size() < best) { best = size(); bestPos = pos; }
        if (double(size()) > limit) break;
      }
    };
    auto up = [&] {
      while (pos > 0 && budgetLeft()) {
        exchange(pos - 1);
        --pos;
        if (size() < best) { best = size(); bestPos = pos; }
        if (double(size()) > limit) break;
      }
    };
    if (pos > last / 2) { down(); up(); } else { up(); down(); }
    moveTo(pos, bestPos);
  }

  void moveTo(std::size_t pos, std::size_t target) {
    while (pos < target) { exchange(pos); ++pos; }
    while (pos > target) { exchange(pos - 1); --pos; }
  }

  void converge(void (Reorderer::*pass)()) {
    std::size_t before;
    do {
      before = size();
      (this->*pass)();
    } while (size() < before && budgetLeft());
  }

  // Tries every order of k consecutive units at each position.
  void window(unsigned k) {
    if (units_.size() < 2) return;
    k = std::min<unsigned>(k, unsigned(units_.size()));
    std::vector<unsigned> swapsSeq = plainChanges(k);
    for (std::size_t p = 0; p + k <= units_.size() && budgetLeft(); ++p) {
      std::vector<std::uint32_t> cur(k), best(k);
      for (unsigned i = 0; i < k; ++i) cur[i] = units_[p + i].first;
      best = cur;
      std::size_t bestSize = size();
      for (unsigned s : swapsSeq) {
        exchange(p + s);
        std::swap(cur[s], cur[s + 1]);
        if (size() < bestSize) { bestSize = size(); best = cur; }
      }
      // bring the best arrangement back by adjacent exchanges
      for (unsigned i = 0; i < k; ++i) {
        unsigned j = i;
        while (cur[j] != best[i]) ++j;
        while (j > i) { exchange(p + j - 1); std::swap(cur[j - 1], cur[j]); --j; }
      }
    }
  }
  void window2() { window(2); }
  void window3() { window(3); }
  void window4() { window(4); }

  // Adjacent transpositions visiting all k! orders (Steinhaus-Johnson-Trotter).
  static std::vector<unsigned> plainChanges(unsigned k) {
    std::vector<unsigned> seq;
    std::vector<int> a(k), dir(k, -1);
    std::iota(a.begin(), a.end(), 0);
    for (;;) {
      int mob = -1;
      unsigned mpos = 0;
      for (unsigned i = 0; i < k; ++i) {
        int j = int(i) + dir[unsigned(a[i])];
        if (j >= 0 && j < int(k) && a[unsigned(j)] < a[i] && a[i] > mob) { mob = a[i]; mpos = i; }
      }
      if (mob < 0) break;
      unsigned j = unsigned(int(mpos) + dir[unsigned(mob)]);
      seq.push_back(std::min(mpos, j));
      std::swap(a[mpos], a[j]);
      for (unsigned i = 0; i < k; ++i)
        if (a[i] > mob) dir[unsigned(a[i])] = -dir[unsigned(a[i])];
    }
    return seq;
  }

  // Exchanges two units (i < j), keeping the change only if it shrinks.
  void tryExchange(std::size_t i, std::size_t j) {
    std::size_t before = size();
    std::vector<std::size_t> done;
    for (std::size_t p = i; p < j; ++p) { exchange(p); done.push_back(p); }
    for (std::size_t p = j - 1; p-- > i;) { exchange(p); done.push_back(p); }
    if (size() > before)
      for (auto it = done.rbegin(); it != done.rend(); ++it) exchange(*it);
  }

  void random() {
    std::size_t n = units_.size();
    if (n < 2) return;
    for (std::size_t it = 0; it < n && budgetLeft(); ++it) {
      std::size_t i = m_.random() % n, j = m_.random() % n;
      if (i == j) continue;
      if (i > j) std::swap(i, j);
      tryExchange(i, j);
    }
  }

  void randomPivot() {
    std::size_t n = units_.size();
    if (n < 2) return;
    for (std::size_t it = 0; it < n && budgetLeft(); ++it) {
      std::size_t pivot = 0, most = 0;
      for (std::size_t p = 0; p < n; ++p)
        if (nodesOf(p) > most) { most = nodesOf(p); pivot = p; }
      std::size_t i = pivot > 0 ? m_.random() % pivot : 0;
      std::size_t j = pivot + 1 < n ? pivot + 1 + m_.random() % (n - pivot - 1) : n - 1;
      if (i == j) continue;
      tryExchange(i, j);
    }
  }

 private:
  Manager& m_;
  std::vector<Unit> units_;
  std::uint64_t swaps_ = 0;
};

bool Manager::reorderNow(Reorder method) {
  if (method == Reorder::Same) method = autoMethod_;
  if (method == Reorder::Same) method = Reorder::Sift;
  if (method == Reorder::None) return true;
  auto start = std::chrono::steady_clock::now();
  gcInternal();
  bool ok = true;
  try {
    Reorderer r(*this);
    switch (method) {
      case Reorder::Random: r.random(); break;
      case Reorder::RandomPivot: r.randomPivot(); break;
      case Reorder::Sift:
      case Reorder::SymmSift:
      case Reorder::GroupSift:
      case Reorder::Linear:
      case Reorder::LazySift: r.sift(); break;
      case Reorder::SiftConverge:
      case Reorder::SymmSiftConverge:
      case Reorder::GroupSiftConverge:
      case Reorder::LinearConverge:
      case Reorder::Annealing:
      case Reorder::Genetic: r.converge(&Reorderer::sift); break;
      case Reorder::Window2: r.window2(); break;
      case Reorder::Window3: r.window3(); break;
      case Reorder::Window4: r.window4(); break;
      case Reorder::Window2Converge: r.converge(&Reorderer::window2); break;
      case Reorder::Window3Converge: r.converge(&Reorderer::window3); break;
      case Reorder::Window4Converge: r.converge(&Reorderer::window4); break;
      case Reorder::Exact:
        r.converge(&Reorderer::window4);
        r.converge(&Reorderer::sift);
        break;
      default: break;
    }
  } catch (const std::bad_alloc&) {
    ok = false;  // the order reached so far is consistent
  }
  cacheClear();
  ++stats_.reorderings;
  stats_.reorderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok;
}

bool Manager::reduceHeap(Reorder method, int minsize) {
  if (opDepth_ > 0) return false;
  if (method == Reorder::None) return true;
  if (minsize > 0 && keys_ - std::min(keys_, dead_) < std::size_t(minsize)) return true;
  OpScope scope(*this);
  bool ok = reorderNow(method);
  if (ok) nextDyn_ = std::max<std::size_t>(nextDyn_, 2 * keys_);
  return ok;
}

bool Manager::shuffleHeap(const int* permutation) {
  if (opDepth_ > 0) return false;
  const unsigned n = numVars();
  std::vector<char> seen(n, 0);
  for (unsigned l = 0; l < n; ++l) {
    if (permutation[l] < 0 || unsigned(permutation[l]) >= n || seen[unsigned(permutation[l])]) return false;
    seen[unsigned(permutation[l])] = 1;
  }
  OpScope scope(*this);
  auto start = std::chrono::steady_clock::now();
  gcInternal();
  bool ok = true;
  try {
    for (unsigned l = 0; l < n; ++l) {
      unsigned cur = perm_[unsigned(permutation[l])];
      while (cur > l) swapLevels(--cur);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  cacheClear();
  ++stats_.reorderings;
  stats_.reorderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok;
}

// ---------------------------------------------------------------- blocks

void Manager::sortBlocks() {
  if (blocksSortedStamp_ == orderStamp_) return;
  std::vector<Block*> todo{&root_};
  while (!todo.empty()) {
    Block* b = todo.back();
    todo.pop_back();
    std::stable_sort(b->children.begin(), b->children.end(),
                     [&](const Block* x, const Block* y) { return perm_[x->firstIndex] < perm_[y->firstIndex]; });
    for (Block* c : b->children) todo.push_back(c);
  }
  blocksSortedStamp_ = orderStamp_;
}

// The children of a block are disjoint and in level order: those that meet
// the new block's levels are found by binary search, so that making one
// block per variable is not quadratic in the number of blocks.
Block* Manager::makeBlock(std::uint32_t firstIndex, std::uint32_t size) {
  if (firstIndex >= numVars()) return nullptr;
  sortBlocks();
  const std::uint32_t low = perm_[firstIndex];
  const std::uint64_t high = std::uint64_t(low) + size;  // exclusive
  auto lowOf = [&](const Block* c) { return std::uint64_t(perm_[c->firstIndex]); };
  // The children of a block that meet [low, high).
  auto meeting = [&](Block* parent) {
    std::vector<Block*>& ch = parent->children;
    auto first = std::partition_point(ch.begin(), ch.end(), [&](const Block* c) { return lowOf(c) + c->size <= low; });
    auto last = std::partition_point(first, ch.end(), [&](const Block* c) { return lowOf(c) < high; });
    return std::make_pair(first, last);
  };
  Block* parent = &root_;
  for (;;) {
    Block* inside = nullptr;
    const auto [first, last] = meeting(parent);
    for (auto it = first; it != last; ++it) {
      const std::uint64_t cl = lowOf(*it), ch = cl + (*it)->size;
      if (cl <= low && high <= ch && !(cl == low && ch == high)) { inside = *it; break; }
      if (low <= cl && ch <= high) continue;              // will become a child
      return nullptr;                                      // crosses a block
    }
    if (!inside) break;
    parent = inside;
  }
  Block* b = new Block;
  b->firstIndex = firstIndex;
  b->size = size;
  b->parent = parent;
  const auto [first, last] = meeting(parent);
  for (auto it = first; it != last; ++it) {
    (*it)->parent = b;
    b->children.push_back(*it);
  }
  parent->children.insert(parent->children.erase(first, last), b);
  ownedBlocks_.push_back(b);
  return b;
}

int Manager::dissolveBlock(Block* b) {
  if (!b || !b->parent) return 1;
  Block* p = b->parent;
  // Searched from the end: an encoder gives its blocks back newest first,
  // and the newest block is the last of its parent and of the owned ones,
  // so that dissolving one block per variable is not quadratic.
  auto rit = std::find(p->children.rbegin(), p->children.rend(), b);
  if (rit == p->children.rend()) return 1;
  auto it = std::prev(rit.base());
  std::size_t at = std::size_t(it - p->children.begin());
  p->children.erase(it);
  for (Block* c : b->children) c->parent = p;
  p->children.insert(p->children.begin() + std::ptrdiff_t(at), b->children.begin(), b->children.end());
  ownedBlocks_.erase(std::prev(std::find(ownedBlocks_.rbegin(), ownedBlocks_.rend(), b).base()));
  delete b;
  return 0;
}

// Each block's children take its place in its parent's list, as one
// dissolution after the other leaves them, but every list is rebuilt once:
// dissolving a million blocks one by one searched their parent's list for
// each one, which costs nothing only when they go newest and last first.
std::size_t Manager::dissolveBlocks(const std::vector<Block*>& blocks) {
  std::size_t marked = 0;
  for (Block* b : blocks)
    if (b && b->parent && !b->dissolving) {
      b->dissolving = true;
      ++marked;
    }
  if (marked == 0) return 0;
  // Bottom-up over the tree: a block's list is rebuilt after its children's,
  // so that a dissolved child hands up children already rebuilt.
  std::vector<std::pair<Block*, bool>> todo{{&root_, false}};
  std::vector<Block*> kept;
  while (!todo.empty()) {
    auto [b, visited] = todo.back();
    todo.pop_back();
    if (!visited) {
      todo.push_back({b, true});
      for (Block* c : b->children) todo.push_back({c, false});
      continue;
    }
    bool any = false;
    for (Block* c : b->children) any = any || c->dissolving;
    if (!any) continue;
    kept.clear();
    for (Block* c : b->children) {
      if (!c->dissolving) {
        kept.push_back(c);
        continue;
      }
      for (Block* g : c->children) {
        g->parent = b;
        kept.push_back(g);
      }
      c->children.clear();
    }
    b->children.swap(kept);
  }
  std::size_t at = 0;
  for (Block* b : ownedBlocks_) {
    if (b->dissolving) delete b;
    else ownedBlocks_[at++] = b;
  }
  ownedBlocks_.resize(at);
  return marked;
}

}  // namespace ddpkg
