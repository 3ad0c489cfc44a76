// Manager: node memory, unique tables per level, computed table, reference
// counting, garbage collection, variables, safe points, parameters and
// statistics.
#include "ddpkg/detail.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace ddpkg {

namespace {
// The arena becomes accessible in steps of this many bytes (one huge page).
constexpr std::size_t kCommitBytes = std::size_t(1) << 21;
constexpr std::size_t kPageBytes = std::size_t(1) << 12;
constexpr std::size_t kMinReserveBytes = std::size_t(1) << 24;
constexpr std::size_t kMinGcLimit = 1u << 19;
// A unique table doubles its slots once it holds more than this many nodes
// per slot: chains of two to four nodes at two to four bytes of slot per
// node.  The slot filters keep the lookups of absent nodes off the chains,
// so that only lookups that find their node walk one (half of it on
// average); at two nodes per slot the slots took more memory than the
// chains saved time.
constexpr std::size_t kMaxLoad = 4;
// Below this many slots a table doubles as soon as it holds more nodes than
// slots: levels start with a few slots (most levels of a large encoding hold
// one node or two), and a level of a few hundred nodes gets the short chains
// that a larger first table gave it, for a few kilobytes at most.
constexpr std::size_t kSparseSlots = 256;
// slot arrays from this size on are mapped from the system
constexpr std::size_t kMappedSlotBytes = std::size_t(1) << 17;

// The address space still free under a limit on it (RLIMIT_AS), or 0 when
// there is no limit: the limit less what the process has mapped already.
std::size_t addressSpaceLeft() {
  struct rlimit as;
  if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return 0;
  std::size_t mapped = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) mapped = std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE));
    std::fclose(f);
  }
  const std::size_t limit = std::size_t(as.rlim_cur);
  return limit > mapped ? limit - mapped : 1;
}

unsigned log2ceil(std::size_t n) {
  unsigned b = 0;
  while ((std::size_t(1) << b) < n) ++b;
  return b;
}

// Zeroed read-write pages from the system.  Tables that are read at
// random (the computed table, large slot arrays) are advised onto huge pages
// and, from one huge page on, placed on a huge-page boundary: with small
// pages nearly every lookup of a table of some megabytes missed the TLB.
void* mapZeroed(std::size_t bytes) {
  if (bytes < kCommitBytes) {
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mem == MAP_FAILED ? nullptr : mem;
  }
  void* raw = mmap(nullptr, bytes + kCommitBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kCommitBytes - 1) & ~std::uintptr_t(kCommitBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + bytes + kCommitBytes;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  void* mem = reinterpret_cast<void*>(aligned);
  madvise(mem, bytes, MADV_HUGEPAGE);
  return mem;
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
  reserveArena();
  subtableInit(consts_, 64);
  cacheResize(std::max<unsigned>(cfg_.cacheSlots, 1024));
  cacheFloor_ = std::max<std::size_t>(cache_.size() / 4, 1024);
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
  if (arena_) munmap(arena_, reservedBytes_);
}

// ---------------------------------------------------------------- memory

void Manager::account(std::ptrdiff_t bytes) {
  memUsed_ = std::size_t(std::ptrdiff_t(memUsed_) + bytes);
  if (memUsed_ > stats_.peakMemory) stats_.peakMemory = memUsed_;
}

// Reserves address space for the node arena once: as many nodes as the
// memory of the machine (or the limit, if larger) can hold, up to the
// largest node number.  Nothing is accessible yet; a reservation the system
// refuses is retried with half the size.
//
// Under a limit on the address space (ulimit -v) the reservation counts
// against it although none of it is used: every environment has a manager
// of its own (a hybrid model's pipeline makes four), so each takes an eighth
// of the space still free, and the solvers, the stacks and the heap keep
// the rest.
void Manager::reserveArena() {
  long pages = sysconf(_SC_PHYS_PAGES), psize = sysconf(_SC_PAGESIZE);
  std::size_t want = (pages > 0 && psize > 0) ? std::size_t(pages) * std::size_t(psize) : (std::size_t(1) << 34);
  want = std::max(want, maxMemory_);
  want = std::min(want, (std::size_t(kMaxNodes) + 1) * sizeof(Node));
  if (const std::size_t left = addressSpaceLeft()) want = std::min(want, left / 8);
  want = std::max(want, kMinReserveBytes);
  want = (want + kCommitBytes - 1) / kCommitBytes * kCommitBytes;
  for (;;) {
    void* mem = mmap(nullptr, want, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem != MAP_FAILED) {
      arena_ = static_cast<Node*>(mem);
      break;
    }
    if (want <= kMinReserveBytes) throw std::bad_alloc();
    want /= 2;
  }
  reservedBytes_ = want;
  reservedNodes_ = std::uint32_t(std::min<std::size_t>(want / sizeof(Node), std::size_t(kMaxNodes) + 1));
  madvise(arena_, want, MADV_HUGEPAGE);  // fewer TLB misses on random node access
  committed_ = 0;
  top_ = 1;
}

// Makes at least minNodes more nodes accessible (in large steps), within the
// reservation and the memory limit.
void Manager::commitMore(std::size_t minNodes) {
  const std::size_t have = std::size_t(committed_) * sizeof(Node);
  const std::size_t haveBytes = (have + kPageBytes - 1) / kPageBytes * kPageBytes;
  std::size_t need = (std::size_t(std::max(committed_, top_)) + minNodes) * sizeof(Node);
  std::size_t bytes = std::max(haveBytes + kCommitBytes, need);
  bytes = (bytes + kCommitBytes - 1) / kCommitBytes * kCommitBytes;
  bytes = std::min(bytes, reservedBytes_);
  if (bytes < need || bytes <= haveBytes) throw MemoryOut();
  if (memUsed_ + (bytes - haveBytes) > maxMemory_) throw MemoryOut();
  if (mprotect(reinterpret_cast<char*>(arena_) + haveBytes, bytes - haveBytes, PROT_READ | PROT_WRITE) != 0)
    throw MemoryOut();
  account(std::ptrdiff_t(bytes - haveBytes));
  const std::uint32_t nodes = std::uint32_t(std::min<std::size_t>(bytes / sizeof(Node), reservedNodes_));
  const std::uint32_t before = committed_ > top_ ? committed_ - top_ : 0;
  freeCount_ += (nodes > top_ ? nodes - top_ : 0) - before;
  committed_ = nodes;
}

void Manager::reserveNodes(std::size_t k) {
  if (freeCount_ < k) commitMore(k - freeCount_);
}

Node* Manager::allocNode() {
  Node* n;
  if (freeList_) {
    n = nodeAt(freeList_);
    freeList_ = n->next;
  } else {
    if (top_ >= committed_) commitMore(1);
    n = nodeAt(top_++);
  }
  --freeCount_;
  return n;
}

void Manager::freeNode(Node* n) {
  n->index = kFreeIndex;
  n->next = freeList_;
  freeList_ = numOf(n);
  ++freeCount_;
  ++stats_.nodesFreed;
}

// ---------------------------------------------------------------- unique tables

Manager::SlotArray::SlotArray(std::size_t n) {
  const std::size_t bytes = n * sizeof(Slot);
  void* mem;
  if (bytes >= kMappedSlotBytes) {
    mem = mapZeroed(bytes);
    if (!mem) throw std::bad_alloc();
  } else {
    mem = std::calloc(n, sizeof(Slot));
    if (!mem) throw std::bad_alloc();
  }
  p_ = static_cast<Slot*>(mem);
  n_ = n;
}

Manager::SlotArray::~SlotArray() {
  if (!p_) return;
  if (n_ * sizeof(Slot) >= kMappedSlotBytes)
    munmap(p_, n_ * sizeof(Slot));
  else
    std::free(p_);
}

void Manager::subtableInit(Subtable& s, std::size_t slots) {
  unsigned b = log2ceil(slots);
  SlotArray fresh(std::size_t(1) << b);
  account(std::ptrdiff_t((std::size_t(1) << b) * sizeof(Slot)) - std::ptrdiff_t(s.slots.size() * sizeof(Slot)));
  s.slots.swap(fresh);
  s.shift = 64 - b;
  s.keys = 0;
}

// Doubles the slots (the table keeps its count of keys).  The slot of a
// key is the top bits of its hash, so old slot i splits into new slots 2i
// and 2i+1, and the new array is written in order.  The cost is in reading
// the nodes: a chain jumps all over node memory, and walking one chain
// after the other makes each node a cache miss that the next one waits
// for.  The chains of a group of slots are walked side by side instead, one
// node of each per round, with the next node of each chain and the heads of
// the next group fetched ahead, so that the misses of a group overlap.
void Manager::subtableGrow(Subtable& s) {
  SlotArray old;
  try {
    if (memUsed_ + s.slots.size() * sizeof(Slot) > maxMemory_) return;
    SlotArray bigger(s.slots.size() * 2);
    old.swap(s.slots);
    s.slots.swap(bigger);
  } catch (const std::bad_alloc&) {
    return;  // keep the current size: longer chains, still correct
  }
  account(std::ptrdiff_t(old.size() * sizeof(Slot)));
  s.shift -= 1;
  const unsigned shift = s.shift;
  constexpr std::size_t kLanes = 32;
  std::uint32_t cur[kLanes];
  const std::size_t n = old.size();
  auto prefetchHeads = [&](std::size_t from) {
    for (std::size_t j = from; j < std::min(n, from + kLanes); ++j)
      if (old[j].head) __builtin_prefetch(nodeAt(old[j].head));
  };
  prefetchHeads(0);
  for (std::size_t base = 0; base < n; base += kLanes) {
    const std::size_t lanes = std::min(kLanes, n - base);
    for (std::size_t j = 0; j < lanes; ++j) cur[j] = old[base + j].head;
    prefetchHeads(base + kLanes);
    for (bool more = true; more;) {
      more = false;
      for (std::size_t j = 0; j < lanes; ++j) {
        const std::uint32_t k = cur[j];
        if (!k) continue;
        Node* node = nodeAt(k);
        const std::uint32_t nx = node->next;
        if (nx) {
          __builtin_prefetch(nodeAt(nx));
          more = true;
        }
        const std::size_t h = hashOf(node);
        chainPush(s.slots[h >> shift], h, node);
        cur[j] = nx;
      }
    }
  }
}

void Manager::subtableInsert(Subtable& s, Node* n) { subtableLink(s, hashOf(n), n); }

// Puts n at the head of its chain, counted in the table's keys.
void Manager::subtableRelink(Subtable& s, Node* n) {
  const std::size_t h = hashOf(n);
  chainPush(s.slots[h >> s.shift], h, n);
  ++s.keys;
}

// Puts n (whose key hashes to h) at the head of its chain and grows the
// table when it gets too full.
void Manager::subtableLink(Subtable& s, std::size_t h, Node* n) {
  chainPush(s.slots[h >> s.shift], h, n);
  const std::size_t slots = s.slots.size();
  if (++s.keys > (slots < kSparseSlots ? slots : kMaxLoad * slots)) subtableGrow(s);
}

void Manager::subtableUnlink(Subtable& s, Node* n) {
  std::size_t pos = slotOf(s, n);
  const std::uint32_t num = numOf(n);
  std::uint32_t* p = &s.slots[pos].head;
  while (*p != num) p = &nodeAt(*p)->next;
  *p = n->next;
  --s.keys;
}

Node* Manager::uniqueInter(std::uint32_t index, Node* T, Node* E) {
  Subtable& s = subtables_[perm_[index]];
  const std::uint32_t t = edgeNum(T), e = edgeNum(E);
  const std::size_t h = hashEdges(t, e);
  const Slot& slot = s.slots[h >> s.shift];
  if (slot.filter & filterBit(h)) {
    std::uint64_t links = 0;
    for (std::uint32_t k = slot.head; k;) {
      Node* n = nodeAt(k);
      ++links;
      if (n->hi == t && n->lo == e) {
        stats_.uniqueLookups += 1;
        stats_.uniqueLinks += links;
        return n;
      }
      k = n->next;
    }
    stats_.uniqueLinks += links;
  }
  stats_.uniqueLookups += 1;
  Node* n = allocNode();
  n->index = index;
  n->ref = 0;
  n->hi = t;
  n->lo = e;
  ++dead_;
  incRef(T);
  incRef(regular(E));
  ++keys_;
  if (keys_ + constKeys_ > stats_.peakNodes) stats_.peakNodes = keys_ + constKeys_;
  subtableLink(s, h, n);
  return n;
}

Node* Manager::uniqueConst(LeafValue v) {
  Subtable& s = consts_;
  const std::size_t h = hashLeaf(v);
  for (std::uint32_t k = s.slots[h >> s.shift].head; k; k = nodeAt(k)->next)
    if (leafValue(nodeAt(k)) == v) return nodeAt(k);
  Node* n = allocNode();
  n->index = kConstIndex;
  n->ref = 0;
  const std::uint64_t w = std::uint64_t(v);
  std::memcpy(&n->hi, &w, sizeof w);
  ++dead_;
  ++constKeys_;
  subtableLink(s, h, n);
  return n;
}

// ---------------------------------------------------------------- computed table

// User leaf operators are numbered after the built-in operations in the
// order they are first used; abstraction keys add kKeyAbstraction.
std::uint32_t Manager::registerLeafOp(LeafBinaryOp op) {
  auto it = std::find(leafOps_.begin(), leafOps_.end(), op);
  if (it == leafOps_.end()) {
    if (leafOps_.size() >= kKeyAbstraction - kTagFirstLeafOp) throw std::length_error("ddpkg: too many leaf operators");
    leafOps_.push_back(op);
    it = leafOps_.end() - 1;
  }
  lastLeafOp_ = op;
  lastLeafKey_ = kTagFirstLeafOp + std::uint32_t(it - leafOps_.begin());
  return lastLeafKey_;
}

void Manager::cacheClear() {
  std::memset(static_cast<void*>(cache_.data()), 0, cache_.size() * sizeof(CacheEntry));
}

Manager::CacheStore::~CacheStore() {
  if (p_) munmap(p_, n_ * sizeof(CacheEntry));
}

void Manager::CacheStore::reset(std::size_t n) {
  void* mem = mapZeroed(n * sizeof(CacheEntry));
  if (!mem) throw std::bad_alloc();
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

// Frees every node with no reference and rebuilds the unique tables.  Both
// passes go through the node arena in address order instead of along the
// collision chains, which jump all over node memory: the first frees the
// dead nodes (a node whose last parent is freed is freed on the spot when
// the pass has already gone by it, else the pass meets it later), the
// second relinks the live nodes into emptied slot arrays and puts the free
// places on the free list in address order, so that new nodes are packed
// together again instead of scattered over the freed places.
void Manager::gcInternal() {
  auto start = std::chrono::steady_clock::now();
  std::vector<Node*>& behind = scratchX_;
  behind.clear();
  std::uint32_t at = 0;
  auto release = [&](Node* n) {
    --dead_;
    if (n->index == kConstIndex) {
      --constKeys_;
    } else {
      --keys_;
      for (Node* c : {thenChild(n), regular(elseChild(n))}) {
        decRef(c);
        if (c->ref == 0 && numOf(c) < at) behind.push_back(c);
      }
    }
    n->index = kFreeIndex;
    ++stats_.nodesFreed;
  };
  for (at = 1; at < top_; ++at) {
    Node* n = nodeAt(at);
    if (n->index == kFreeIndex || n->ref != 0) continue;
    release(n);
    while (!behind.empty()) {
      Node* d = behind.back();
      behind.pop_back();
      release(d);
    }
  }
  auto empty = [](Subtable& s) {
    s.slots.clear();
    s.keys = 0;
  };
  empty(consts_);
  for (Subtable& s : subtables_) empty(s);
  freeList_ = 0;
  std::uint32_t* tail = &freeList_;
  std::size_t count = 0;
  for (std::uint32_t k = 1; k < top_; ++k) {
    Node* n = nodeAt(k);
    if (n->index == kFreeIndex) {
      *tail = k;
      tail = &n->next;
      ++count;
      continue;
    }
    subtableRelink(tableOf(n), n);
  }
  *tail = 0;
  freeCount_ = count + (committed_ > top_ ? committed_ - top_ : 0);
  cacheClear();
  ++stats_.gcRuns;
  stats_.gcSeconds += seconds(start);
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
  Node* t = thenChild(n);
  Node* e = regular(elseChild(n));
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
  const std::uint64_t hits = stats_.cacheHits - cacheHitsAtResize_;
  bool growCache = lookups > 4 * cache_.size() && cache_.size() < params_.maxCacheHard &&
                   hits * 100 > lookups * params_.minHit && 4 * cache_.size() < keys_;
  // A table that hits less than one lookup in kLowHit is halved, down to a
  // quarter of its first size.  Such hits are repeats within one
  // recursion, which a small table keeps as well (n-queens hits the same
  // 6 % of its lookups in 16,384 entries as in 262,144), while every miss
  // in a table of megabytes is a miss in the processor's caches too: there
  // the lookups cost more than the hits save.
  bool shrinkCache = !growCache && lookups > 2 * cache_.size() && cache_.size() > cacheFloor_ &&
                     hits * kLowHit < lookups;
  if (!reorder && !gc && !growCache && !shrinkCache) return;
  for (Node* p : {a, b, c}) if (p) ref(p);
  try {
    if (reorder) {
      reorderNow(autoMethod_);
      std::size_t live = keys_;
      nextDyn_ = std::max<std::size_t>(4004, 2 * live);
    } else if (gc) {
      const std::size_t before = keys_ + constKeys_;
      gcInternal();
      std::size_t live = keys_ + constKeys_;
      // Next collection once the dead nodes reach a share of the live ones:
      // a large share while the tables are small, a quarter of them
      // afterwards.  A collection that freed under an eighth of the nodes
      // met tables that grow by nodes kept (as while variables are made by
      // the million): the next one waits until they double, where a
      // quarter more would walk every node again and again for little.  A
      // fruitful collection brings the quarter back.
      const bool fruitless = 8 * (before - live) < before;
      const std::size_t room = live < params_.looseUpTo ? 3 * live : fruitless ? live : live / 4;
      gcLimit_ = std::max(kMinGcLimit, live + room);
    }
    if (growCache || shrinkCache) {
      try {
        if (shrinkCache)
          cacheResize(cache_.size() / 2);
        else if (memUsed_ + cache_.size() * 2 * sizeof(CacheEntry) < maxMemory_)
          cacheResize(cache_.size() * 2);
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
  std::size_t need = cfg_.uniqueSlots * sizeof(Slot) + 64;
  if (memUsed_ + need > maxMemory_) throw MemoryOut();
  reserveNodes(1);
  Subtable s;
  subtableInit(s, cfg_.uniqueSlots);
  // Room for one more in each table, growing by doubling: a reservation of
  // exactly one more would copy every table at every new variable.
  auto room = [](auto& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(16, 2 * v.size()));
  };
  room(perm_);
  room(invperm_);
  room(vars_);
  room(subtables_);
  const std::uint32_t L = std::uint32_t(level);
  const bool last = L == perm_.size();
  if (!last) {
    ++orderStamp_;
    for (std::uint32_t& p : perm_)
      if (p >= L) ++p;
  }
  subtables_.insert(subtables_.begin() + L, std::move(s));
  invperm_.insert(invperm_.begin() + L, index);
  perm_.push_back(L);
  vars_.push_back(nullptr);
  Node* v = uniqueInter(index, one_, zero());
  incRef(v);
  vars_[index] = v;
  // A variable inserted strictly inside a block joins it (a new last
  // variable lies inside none).
  if (last) return;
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
        (std::size_t(index) - numVars() + 1) * (cfg_.uniqueSlots * sizeof(Slot) + 64) > maxMemory_ - memUsed_)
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
    for (const Slot& slot : s.slots)
      for (std::uint32_t k = slot.head; k; k = nodeAt(k)->next) {
        Node* n = nodeAt(k);
        parents[n];
        if (n->index != kConstIndex) {
          ++parents[thenChild(n)];
          ++parents[regular(elseChild(n))];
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
      for (std::uint32_t num = s.slots[pos].head; num; num = nodeAt(num)->next) {
        Node* n = nodeAt(num);
        ++k;
        if (num >= top_ || n->index == kFreeIndex) return fail("freed node in a unique table");
        if (perm_[n->index] != lev) return fail("node at wrong level");
        if (slotOf(s, n) != pos) return fail("node in wrong slot");
        if (!(s.slots[pos].filter & filterBit(hashOf(n)))) return fail("node missing from its slot's filter");
        Node* T = thenChild(n);
        Node* E = elseChild(n);
        if (isComplement(T)) return fail("complemented then edge");
        if (T == E) return fail("redundant node");
        if (levelOf(T) <= lev || levelOf(E) <= lev) return fail("child above parent");
        for (std::uint32_t o = n->next; o; o = nodeAt(o)->next)
          if (nodeAt(o)->hi == n->hi && nodeAt(o)->lo == n->lo) return fail("duplicate node");
        ++parents[T];
        ++parents[regular(E)];
        if (n->ref == 0) ++dead;
      }
    if (k != s.keys) return fail("subtable key count");
    keys += k;
  }
  for (const Slot& slot : consts_.slots)
    for (std::uint32_t num = slot.head; num; num = nodeAt(num)->next) {
      ++consts;
      if (nodeAt(num)->ref == 0) ++dead;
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
