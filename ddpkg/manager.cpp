// Manager: node memory, unique tables per level, computed table, reference
// counting, garbage collection, variables, safe points, parameters and
// statistics.
#include "ddpkg/detail.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace ddpkg {

namespace {
constexpr std::size_t kChunkBytes = std::size_t(1) << 21;  // one huge page
constexpr std::size_t kChunkNodes = kChunkBytes / sizeof(Node);
static_assert(sizeof(Node) == 32, "nodes are 32-byte aligned in their chunks; the computed table relies on it");
constexpr std::uint32_t kFreeIndex = 0xFFFFFFFFu;  // marks a node on the free list
constexpr std::size_t kMinGcLimit = 1u << 19;
// slot arrays from this size on are mapped from the system
constexpr std::size_t kMappedSlotBytes = std::size_t(1) << 17;

unsigned log2ceil(std::size_t n) {
  unsigned b = 0;
  while ((std::size_t(1) << b) < n) ++b;
  return b;
}

double seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}
}  // namespace

Manager::Manager(const Config& cfg) : cfg_(cfg), rng_(cfg.seed ? cfg.seed : 1) {
  if (cfg_.maxMemory) {
    maxMemory_ = cfg_.maxMemory;
  } else {
    long pages = sysconf(_SC_PHYS_PAGES), psize = sysconf(_SC_PAGESIZE);
    maxMemory_ = (pages > 0 && psize > 0) ? std::size_t(pages) * std::size_t(psize) : (std::size_t(1) << 34);
  }
  if (cfg_.uniqueSlots < 8) cfg_.uniqueSlots = 8;
  subtableInit(consts_, 64);
  cacheResize(std::max<unsigned>(cfg_.cacheSlots, 1024));
  gcLimit_ = kMinGcLimit;
  root_.firstIndex = 0;
  root_.size = 0;
  one_ = uniqueConst(cfg_.trueValue);
  incRef(one_);
  addFalse_ = uniqueConst(cfg_.falseValue);
  incRef(addFalse_);
  addOne_ = uniqueConst(cfg_.oneValue);
  incRef(addOne_);
  addZero_ = uniqueConst(cfg_.zeroValue);
  incRef(addZero_);
}

Manager::~Manager() {
  for (Block* b : ownedBlocks_) delete b;
  for (void* c : chunks_) std::free(c);
}

// ---------------------------------------------------------------- memory

void Manager::account(std::ptrdiff_t bytes) {
  memUsed_ = std::size_t(std::ptrdiff_t(memUsed_) + bytes);
  if (memUsed_ > stats_.peakMemory) stats_.peakMemory = memUsed_;
}

void Manager::addChunk() {
  if (memUsed_ + kChunkBytes > maxMemory_) throw MemoryOut();
  void* mem = std::aligned_alloc(kChunkBytes, kChunkBytes);
  if (!mem) throw MemoryOut();
  madvise(mem, kChunkBytes, MADV_HUGEPAGE);  // fewer TLB misses on random node access
  chunks_.push_back(mem);
  account(std::ptrdiff_t(kChunkBytes));
  while (bumpNext_ != bumpEnd_) {  // keep what is left of the previous chunk
    Node* n = bumpNext_++;
    n->index = kFreeIndex;
    n->next = freeList_;
    freeList_ = n;
  }
  // nodes are handed out from the fresh chunk first, without touching it now
  bumpNext_ = static_cast<Node*>(mem);
  bumpEnd_ = bumpNext_ + kChunkNodes;
  freeCount_ += kChunkNodes;
}

void Manager::reserveNodes(std::size_t k) {
  while (freeCount_ < k) addChunk();
}

Node* Manager::allocNode() {
  Node* n;
  if (freeList_) {
    n = freeList_;
    freeList_ = n->next;
  } else {
    if (bumpNext_ == bumpEnd_) addChunk();
    n = bumpNext_++;
  }
  --freeCount_;
  return n;
}

void Manager::freeNode(Node* n) {
  n->index = kFreeIndex;
  n->next = freeList_;
  freeList_ = n;
  ++freeCount_;
  ++stats_.nodesFreed;
}

// ---------------------------------------------------------------- unique tables

Manager::SlotArray::SlotArray(std::size_t n) {
  const std::size_t bytes = n * sizeof(Node*);
  void* mem;
  if (bytes >= kMappedSlotBytes) {
    mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
  } else {
    mem = std::calloc(n, sizeof(Node*));
    if (!mem) throw std::bad_alloc();
  }
  p_ = static_cast<Node**>(mem);
  n_ = n;
}

Manager::SlotArray::~SlotArray() {
  if (!p_) return;
  if (n_ * sizeof(Node*) >= kMappedSlotBytes)
    munmap(p_, n_ * sizeof(Node*));
  else
    std::free(p_);
}

void Manager::subtableInit(Subtable& s, std::size_t slots) {
  unsigned b = log2ceil(slots);
  SlotArray fresh(std::size_t(1) << b);
  account(std::ptrdiff_t((std::size_t(1) << b) * sizeof(Node*)) - std::ptrdiff_t(s.slots.size() * sizeof(Node*)));
  s.slots.swap(fresh);
  s.shift = 64 - b;
  s.keys = 0;
}

void Manager::subtableGrow(Subtable& s) {
  SlotArray old;
  try {
    if (memUsed_ + s.slots.size() * sizeof(Node*) > maxMemory_) return;
    SlotArray bigger(s.slots.size() * 2);
    old.swap(s.slots);
    s.slots.swap(bigger);
  } catch (const std::bad_alloc&) {
    return;  // keep the current size: longer chains, still correct
  }
  account(std::ptrdiff_t(old.size() * sizeof(Node*)));
  s.shift -= 1;
  for (Node* head : old) {
    while (head) {
      Node* nx = head->next;
      std::size_t pos = hashPair(head->T, head->E) >> s.shift;
      head->next = s.slots[pos];
      s.slots[pos] = head;
      head = nx;
    }
  }
}

void Manager::subtableInsert(Subtable& s, Node* n) {
  std::size_t pos = hashPair(n->T, n->E) >> s.shift;
  n->next = s.slots[pos];
  s.slots[pos] = n;
  if (++s.keys > s.slots.size()) subtableGrow(s);
}

void Manager::subtableUnlink(Subtable& s, Node* n) {
  std::size_t pos = hashPair(n->T, n->E) >> s.shift;
  Node** p = &s.slots[pos];
  while (*p != n) p = &(*p)->next;
  *p = n->next;
  --s.keys;
}

Node* Manager::uniqueInter(std::uint32_t index, Node* T, Node* E) {
  Subtable& s = subtables_[perm_[index]];
  std::size_t pos = hashPair(T, E) >> s.shift;
  std::uint64_t links = 0;
  for (Node* n = s.slots[pos]; n; n = n->next) {
    ++links;
    if (n->T == T && n->E == E) {
      stats_.uniqueLookups += 1;
      stats_.uniqueLinks += links;
      return n;
    }
  }
  stats_.uniqueLookups += 1;
  stats_.uniqueLinks += links;
  Node* n = allocNode();
  n->index = index;
  n->ref = 0;
  n->T = T;
  n->E = E;
  ++dead_;
  incRef(T);
  incRef(regular(E));
  n->next = s.slots[pos];
  s.slots[pos] = n;
  ++keys_;
  if (keys_ + constKeys_ > stats_.peakNodes) stats_.peakNodes = keys_ + constKeys_;
  if (++s.keys > s.slots.size()) subtableGrow(s);
  return n;
}

Node* Manager::uniqueConst(LeafValue v) {
  Subtable& s = consts_;
  std::size_t pos = hashPair(reinterpret_cast<void*>(v), nullptr) >> s.shift;
  for (Node* n = s.slots[pos]; n; n = n->next)
    if (n->value == v) return n;
  Node* n = allocNode();
  n->index = kConstIndex;
  n->ref = 0;
  n->value = v;
  n->E = nullptr;
  ++dead_;
  n->next = s.slots[pos];
  s.slots[pos] = n;
  ++constKeys_;
  if (++s.keys > s.slots.size()) subtableGrow(s);
  return n;
}

// ---------------------------------------------------------------- computed table

void Manager::cacheClear() {
  std::memset(static_cast<void*>(cache_.data()), 0, cache_.size() * sizeof(CacheEntry));
}

Manager::CacheStore::~CacheStore() {
  if (p_) munmap(p_, n_ * sizeof(CacheEntry));
}

void Manager::CacheStore::reset(std::size_t n) {
  void* mem = mmap(nullptr, n * sizeof(CacheEntry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) throw std::bad_alloc();
  if (p_) munmap(p_, n_ * sizeof(CacheEntry));
  p_ = static_cast<CacheEntry*>(mem);
  n_ = n;
}

void Manager::cacheResize(std::size_t entries) {
  unsigned b = log2ceil(entries);
  std::size_t n = std::size_t(1) << b;
  std::size_t old = cache_.size();
  cache_.reset(n);  // fresh pages: all entries empty
  account(std::ptrdiff_t(n * sizeof(CacheEntry)) - std::ptrdiff_t(old * sizeof(CacheEntry)));
  cacheShift_ = 64 - b;
  cacheLookupsAtResize_ = stats_.cacheLookups;
  cacheHitsAtResize_ = stats_.cacheHits;
}

// ---------------------------------------------------------------- garbage collection

void Manager::garbageCollect() {
  if (opDepth_ > 0) return;
  gcInternal();
}

// Frees every node with no reference.  Levels are swept from the top so that
// a node whose last parent is freed is met (and freed) later in the sweep.
void Manager::gcInternal() {
  auto start = std::chrono::steady_clock::now();
  std::size_t freed = 0;
  auto sweep = [&](Subtable& s, bool leaves) {
    if (s.keys == 0) return;
    // The chains are walked in slot order, which jumps all over node memory:
    // the heads of the chains a few slots ahead are fetched in advance.
    constexpr std::size_t kAhead = 16;
    const std::size_t nslots = s.slots.size();
    for (std::size_t i = 0; i < nslots; ++i) {
      if (i + kAhead < nslots && s.slots[i + kAhead]) __builtin_prefetch(s.slots[i + kAhead], 1);
      Node** p = &s.slots[i];
      while (*p) {
        Node* n = *p;
        if (n->ref == 0) {
          *p = n->next;
          --s.keys;
          --dead_;
          if (!leaves) {
            decRef(n->T);
            decRef(regular(n->E));
            --keys_;
          } else {
            --constKeys_;
          }
          freeNode(n);
          ++freed;
        } else {
          p = &n->next;
        }
      }
    }
  };
  for (Subtable& s : subtables_) sweep(s, false);
  sweep(consts_, true);
  // Rebuild the free list in address order, so that new nodes are packed
  // together again instead of scattered over the freed places.
  freeList_ = nullptr;
  Node** tail = &freeList_;
  std::size_t count = 0;
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    Node* base = static_cast<Node*>(chunks_[c]);
    // the last chunk is handed out by the bump pointer: only its used part counts
    Node* end = c + 1 == chunks_.size() ? bumpNext_ : base + kChunkNodes;
    for (Node* n = base; n != end; ++n)
      if (n->index == kFreeIndex) {
        *tail = n;
        tail = &n->next;
        ++count;
      }
  }
  *tail = nullptr;
  freeCount_ = count + std::size_t(bumpEnd_ - bumpNext_);
  cacheClear();
  ++stats_.gcRuns;
  stats_.gcSeconds += seconds(start);
  (void)freed;
}

void Manager::freeCascade(Node* n) {
  // n has no reference: remove it and release its children.
  subtableUnlink(tableOf(n), n);
  --dead_;
  if (n->index == kConstIndex) {
    --constKeys_;
    freeNode(n);
    return;
  }
  --keys_;
  Node* t = n->T;
  Node* e = regular(n->E);
  freeNode(n);
  decRef(t);
  if (t->ref == 0) freeCascade(t);
  decRef(e);
  if (e->ref == 0) freeCascade(e);
}

// ---------------------------------------------------------------- safe points

void Manager::safePoint(Node* a, Node* b, Node* c) {
  if (opDepth_ > 0) return;
  bool reorder = autodyn_ && suspendReorder_ == 0 &&
                 (params_.countDead ? keys_ : keys_ - std::min(keys_, dead_)) >= nextDyn_;
  bool gc = params_.gcEnabled && keys_ + constKeys_ >= gcLimit_;
  std::uint64_t lookups = stats_.cacheLookups - cacheLookupsAtResize_;
  bool growCache = lookups > 4 * cache_.size() && cache_.size() < params_.maxCacheHard &&
                   (stats_.cacheHits - cacheHitsAtResize_) * 100 > lookups * params_.minHit &&
                   4 * cache_.size() < keys_;
  if (!reorder && !gc && !growCache) return;
  for (Node* p : {a, b, c}) if (p) ref(p);
  try {
    if (reorder) {
      reorderNow(autoMethod_);
      std::size_t live = keys_;
      nextDyn_ = std::max<std::size_t>(4004, 2 * live);
    } else if (gc) {
      gcInternal();
      std::size_t live = keys_ + constKeys_;
      // Next collection once the dead nodes reach a share of the live ones:
      // a large share while the tables are small, a quarter of them afterwards.
      const std::size_t room = live < params_.looseUpTo ? 3 * live : live / 4;
      gcLimit_ = std::max(kMinGcLimit, live + room);
    }
    if (growCache) {
      try {
        if (memUsed_ + cache_.size() * 2 * sizeof(CacheEntry) < maxMemory_) cacheResize(cache_.size() * 2);
      } catch (const std::bad_alloc&) {
        cacheLookupsAtResize_ = stats_.cacheLookups;
        cacheHitsAtResize_ = stats_.cacheHits;
      }
    }
  } catch (...) {
    for (Node* p : {a, b, c}) if (p) deref(p);
    throw;
  }
  for (Node* p : {a, b, c}) if (p) deref(p);
}

// ---------------------------------------------------------------- variables

void Manager::newVariable(std::uint32_t index, int level) {
  // Memory first, so that a failure leaves everything as it was.
  std::size_t need = cfg_.uniqueSlots * sizeof(Node*) + 64;
  if (memUsed_ + need > maxMemory_) throw MemoryOut();
  reserveNodes(1);
  Subtable s;
  subtableInit(s, cfg_.uniqueSlots);
  perm_.reserve(perm_.size() + 1);
  invperm_.reserve(invperm_.size() + 1);
  vars_.reserve(vars_.size() + 1);
  subtables_.reserve(subtables_.size() + 1);
  const std::uint32_t L = std::uint32_t(level);
  for (std::uint32_t& p : perm_)
    if (p >= L) ++p;
  subtables_.insert(subtables_.begin() + L, std::move(s));
  invperm_.insert(invperm_.begin() + L, index);
  perm_.push_back(L);
  vars_.push_back(nullptr);
  Node* v = uniqueInter(index, one_, zero());
  incRef(v);
  vars_[index] = v;
  // A variable inserted strictly inside a block joins it.
  std::vector<Block*> todo(root_.children.begin(), root_.children.end());
  while (!todo.empty()) {
    Block* b = todo.back();
    todo.pop_back();
    std::uint32_t low = perm_[b->firstIndex];
    if (low < L && L < low + b->size) {
      ++b->size;
      for (Block* c : b->children) todo.push_back(c);
    }
  }
}

Node* Manager::bddIthVar(std::uint32_t index) {
  error_ = Error::None;
  if (index > kMaxIndex) {
    error_ = Error::InvalidArg;
    return nullptr;
  }
  try {
    if (index >= numVars() &&
        (std::size_t(index) - numVars() + 1) * (cfg_.uniqueSlots * sizeof(Node*) + 64) > maxMemory_ - memUsed_)
      throw MemoryOut();
    while (numVars() <= index) newVariable(numVars(), int(numVars()));
  } catch (const std::bad_alloc&) {
    error_ = Error::MemoryOut;
    return nullptr;
  }
  return vars_[index];
}

Node* Manager::addIthVar(std::uint32_t index) {
  if (!bddIthVar(index)) return nullptr;
  return runOp(nullptr, nullptr, nullptr, [&] { return uniqueInter(index, addOne_, addZero_); });
}

Node* Manager::bddNewVarAtLevel(int level) {
  error_ = Error::None;
  if (numVars() > kMaxIndex) {
    error_ = Error::InvalidArg;
    return nullptr;
  }
  if (level < 0 || unsigned(level) > numVars()) level = int(numVars());
  try {
    std::uint32_t index = numVars();
    newVariable(index, level);
    return vars_[index];
  } catch (const std::bad_alloc&) {
    error_ = Error::MemoryOut;
    return nullptr;
  }
}

Node* Manager::addNewVarAtLevel(int level) {
  Node* v = bddNewVarAtLevel(level);
  if (!v) return nullptr;
  std::uint32_t index = v->index;
  return runOp(nullptr, nullptr, nullptr, [&] { return uniqueInter(index, addOne_, addZero_); });
}

int Manager::perm(std::uint32_t index) const {
  if (index == kConstIndex) return int(kConstIndex);
  if (index >= perm_.size()) return -1;
  return int(perm_[index]);
}

int Manager::invPerm(int level) const {
  if (level == int(kConstIndex)) return int(kConstIndex);
  if (level < 0 || std::size_t(level) >= invperm_.size()) return -1;
  return int(invperm_[std::size_t(level)]);
}

[[noreturn]] void Manager::typeError(LeafValue v) {
  if (cfg_.hooks.typeError) cfg_.hooks.typeError(err_, v, cfg_.hooks.user);
  throw std::runtime_error("ddpkg: leaf of the wrong type");
}

void Manager::checkFatal(const char* msg) {
  if (cfg_.hooks.fatal) cfg_.hooks.fatal(err_, msg, cfg_.hooks.user);
  throw std::runtime_error(msg);
}

// ---------------------------------------------------------------- checks

std::size_t Manager::checkZeroRef() {
  std::unordered_map<Node*, std::size_t> parents;
  auto visit = [&](Subtable& s) {
    for (Node* head : s.slots)
      for (Node* n = head; n; n = n->next) {
        parents[n];
        if (n->index != kConstIndex) {
          ++parents[n->T];
          ++parents[regular(n->E)];
        }
      }
  };
  for (Subtable& s : subtables_) visit(s);
  visit(consts_);
  std::size_t extra = 0;
  for (auto& [n, p] : parents) {
    std::size_t own = p;
    if (n == one_ || n == addFalse_ || n == addOne_ || n == addZero_) ++own;
    if (n->index != kConstIndex && vars_[n->index] == n) ++own;
    if (n->ref > own) ++extra;
  }
  return extra;
}

bool Manager::debugCheck(std::string* why) {
  auto fail = [&](const std::string& m) {
    if (why) *why = m;
    return false;
  };
  std::unordered_map<Node*, std::size_t> parents;
  std::size_t keys = 0, consts = 0, dead = 0;
  for (std::size_t lev = 0; lev < subtables_.size(); ++lev) {
    Subtable& s = subtables_[lev];
    std::size_t k = 0;
    for (std::size_t pos = 0; pos < s.slots.size(); ++pos)
      for (Node* n = s.slots[pos]; n; n = n->next) {
        ++k;
        if (perm_[n->index] != lev) return fail("node at wrong level");
        if ((hashPair(n->T, n->E) >> s.shift) != pos) return fail("node in wrong slot");
        if (isComplement(n->T)) return fail("complemented then edge");
        if (n->T == n->E) return fail("redundant node");
        if (levelOf(n->T) <= lev || levelOf(n->E) <= lev) return fail("child above parent");
        for (Node* o = n->next; o; o = o->next)
          if (o->T == n->T && o->E == n->E) return fail("duplicate node");
        ++parents[n->T];
        ++parents[regular(n->E)];
        if (n->ref == 0) ++dead;
      }
    if (k != s.keys) return fail("subtable key count");
    keys += k;
  }
  for (Node* head : consts_.slots)
    for (Node* n = head; n; n = n->next) {
      ++consts;
      if (n->ref == 0) ++dead;
    }
  if (keys != keys_) return fail("key count");
  if (consts != constKeys_) return fail("leaf count");
  if (dead != dead_) return fail("dead count");
  for (auto& [n, p] : parents)
    if (n->ref < p) return fail("reference count below parent count");
  for (std::size_t i = 0; i < perm_.size(); ++i)
    if (invperm_[perm_[i]] != i) return fail("permutation");
  return true;
}

// ---------------------------------------------------------------- parameters and statistics

void Manager::autodynEnable(Reorder method) {
  autodyn_ = true;
  if (method != Reorder::Same) autoMethod_ = method;
}

void Manager::autodynDisable() { autodyn_ = false; }

bool Manager::reorderingStatus(Reorder* method) const {
  if (method) *method = autoMethod_;
  return autodyn_;
}

void Manager::printInfo(FILE* f) {
  const char* yn[] = {"no", "yes"};
  std::fprintf(f, "**** ddpkg parameters ****\n");
  std::fprintf(f, "Hard limit for cache size: %u\n", params_.maxCacheHard);
  std::fprintf(f, "Cache hit threshold for resizing: %u%%\n", params_.minHit);
  std::fprintf(f, "Garbage collection enabled: %s\n", yn[params_.gcEnabled]);
  std::fprintf(f, "Limit for fast unique table growth: %u\n", params_.looseUpTo);
  std::fprintf(f, "Maximum number of variables sifted per reordering: %d\n", params_.siftMaxVar);
  std::fprintf(f, "Maximum number of variable swaps per reordering: %d\n", params_.siftMaxSwap);
  std::fprintf(f, "Maximum growth while sifting a variable: %g\n", params_.maxGrowth);
  std::fprintf(f, "Dynamic reordering of BDDs enabled: %s\n", yn[autodyn_]);
  std::fprintf(f, "Default BDD reordering method: %d\n", int(autoMethod_));
  std::fprintf(f, "Dynamic reordering of ZDDs enabled: %s\n", yn[params_.autodynZdd]);
  std::fprintf(f, "Default ZDD reordering method: %d\n", int(params_.autoMethodZdd));
  std::fprintf(f, "Realignment of ZDDs to BDDs enabled: %s\n", yn[params_.realignZdd]);
  std::fprintf(f, "Realignment of BDDs to ZDDs enabled: %s\n", yn[params_.realignBdd]);
  std::fprintf(f, "Dead nodes counted in triggering reordering: %s\n", yn[params_.countDead]);
  std::fprintf(f, "Group checking criterion: %d\n", params_.groupcheck);
  std::fprintf(f, "Recombination threshold: %d\n", params_.recomb);
  std::fprintf(f, "Symmetry violation threshold: %d\n", params_.symmviolation);
  std::fprintf(f, "Arc violation threshold: %d\n", params_.arcviolation);
  std::fprintf(f, "GA population size: %d\n", params_.populationSize);
  std::fprintf(f, "Number of crossovers for GA: %d\n", params_.numberXovers);
  std::fprintf(f, "**** ddpkg statistics ****\n");
  std::fprintf(f, "Memory in use: %zu\n", memUsed_);
  std::fprintf(f, "Peak memory in use: %zu\n", stats_.peakMemory);
  std::fprintf(f, "Memory limit: %zu\n", maxMemory_);
  std::fprintf(f, "Number of BDD variables: %u\n", numVars());
  std::fprintf(f, "Number of ZDD variables: 0\n");
  std::fprintf(f, "Number of nodes in unique tables: %zu\n", keys_ + constKeys_);
  std::fprintf(f, "Number of dead nodes: %zu\n", dead_);
  std::fprintf(f, "Number of leaves: %zu\n", constKeys_);
  std::fprintf(f, "Peak number of nodes: %zu\n", stats_.peakNodes);
  std::fprintf(f, "Computed table entries: %zu\n", cache_.size());
  std::fprintf(f, "Computed table lookups: %llu\n", (unsigned long long)stats_.cacheLookups);
  std::fprintf(f, "Computed table hits: %llu\n", (unsigned long long)stats_.cacheHits);
  std::fprintf(f, "Computed table insertions: %llu\n", (unsigned long long)stats_.cacheInserts);
  std::fprintf(f, "Unique table lookups: %llu\n", (unsigned long long)stats_.uniqueLookups);
  std::fprintf(f, "Unique table links followed: %llu\n", (unsigned long long)stats_.uniqueLinks);
  std::fprintf(f, "Number of garbage collections: %llu\n", (unsigned long long)stats_.gcRuns);
  std::fprintf(f, "Nodes freed: %llu\n", (unsigned long long)stats_.nodesFreed);
  std::fprintf(f, "Time for garbage collection: %.2f sec\n", stats_.gcSeconds);
  std::fprintf(f, "Number of reorderings: %llu\n", (unsigned long long)stats_.reorderings);
  std::fprintf(f, "Number of variable swaps: %llu\n", (unsigned long long)stats_.swaps);
  std::fprintf(f, "Time for reordering: %.2f sec\n", stats_.reorderSeconds);
  std::fprintf(f, "Next reordering threshold: %zu\n", nextDyn_);
}

}  // namespace ddpkg
