// ddpkg: reduced ordered binary decision diagrams with complement edges and
// algebraic decision diagrams whose leaves are opaque pointer-sized values.
//
// Conventions (shared by every operation):
//  * An edge is a `Node*` whose lowest bit is the complement flag.  Only BDD
//    edges are ever complemented, and only on else children: the then child
//    of a stored node is always regular.  The single constant node `one()` is
//    both the BDD constant true and the ADD leaf holding Config::trueValue.
//  * Operations return their result *unreferenced*; the caller takes a
//    reference (ref) before the next operation of the manager and gives it
//    back with deref.  Arguments of an operation may be unreferenced results.
//  * Garbage collection and automatic reordering only happen at safe points,
//    i.e. at the entry of an operation, with the arguments of that operation
//    protected.  A recursion therefore never sees its operands moved or freed,
//    and an exception thrown from a user hook or an out-of-memory condition
//    leaves only dead nodes behind: the manager stays consistent.
//  * An operation that cannot complete (memory limit, invalid argument)
//    returns nullptr and sets errorCode(); messages the package prints go to
//    errFile().
#ifndef KORLIX_DDPKG_DDPKG_H
#define KORLIX_DDPKG_DDPKG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace ddpkg {

using LeafValue = std::uintptr_t;

constexpr std::uint32_t kConstIndex = 0x7FFFFFFFu;   // index of every leaf
constexpr std::uint32_t kMaxIndex = 0x7FFFFFFDu;     // largest variable index

// A node lives in its manager's node arena and is 20 bytes: edges and chain
// links are 32-bit node numbers (an edge is number << 1 | complement), and a
// leaf keeps its value in the two child words.  Read the children and the
// value through Manager::thenChild, Manager::elseChild and
// Manager::leafValue.
struct Node {
  std::uint32_t index;  // variable index, kConstIndex for a leaf
  std::uint32_t ref;    // references: parents in the unique table + external
  std::uint32_t next;   // collision chain of the unique table (0: end)
  std::uint32_t hi;     // then edge (regular) of an internal node / leaf value, low word
  std::uint32_t lo;     // else edge (maybe complemented) / leaf value, high word
};
static_assert(sizeof(Node) == 20, "nodes are packed into 20 bytes");
static_assert(sizeof(LeafValue) <= 8, "a leaf value fits into the two child words");

inline Node* regular(Node* e) { return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(e) & ~std::uintptr_t(1)); }
inline const Node* regular(const Node* e) { return reinterpret_cast<const Node*>(reinterpret_cast<std::uintptr_t>(e) & ~std::uintptr_t(1)); }
inline bool isComplement(const Node* e) { return (reinterpret_cast<std::uintptr_t>(e) & 1u) != 0; }
inline Node* complement(Node* e) { return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(e) ^ std::uintptr_t(1)); }
inline Node* notCond(Node* e, bool c) { return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(e) ^ std::uintptr_t(c)); }
inline bool isConstant(const Node* e) { return regular(e)->index == kConstIndex; }

// Thrown internally when the memory limit is reached; operations turn it
// into a null result with errorCode() == Error::MemoryOut.
class MemoryOut : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "ddpkg: memory limit reached"; }
};

enum class Error { None, MemoryOut, InvalidArg, TooManyNodes };

// Reordering methods; the numeric codes are stable and used by callers.
enum class Reorder : int {
  Same = 0, None = 1, Random = 2, RandomPivot = 3, Sift = 4, SiftConverge = 5,
  SymmSift = 6, SymmSiftConverge = 7, Window2 = 8, Window3 = 9, Window4 = 10,
  Window2Converge = 11, Window3Converge = 12, Window4Converge = 13,
  GroupSift = 14, GroupSiftConverge = 15, Annealing = 16, Genetic = 17,
  Linear = 18, LinearConverge = 19, LazySift = 20, Exact = 21
};

// A binary leaf operator: called only with two leaves, returns the value of
// the new leaf.  Its address identifies it in the computed table, so one
// function must always compute the same thing.
using LeafBinaryOp = LeafValue (*)(LeafValue a, LeafValue b, void* user);

// Hooks through which the package prints leaves and reports errors in the
// caller's terms.  typeError and fatal are expected not to return (they
// throw); if they do return, the package throws std::runtime_error.
struct LeafHooks {
  void* user = nullptr;
  void (*print)(FILE* f, LeafValue v, void* user) = nullptr;
  std::string (*toString)(LeafValue v, void* user) = nullptr;
  void (*typeError)(FILE* f, LeafValue v, void* user) = nullptr;
  void (*fatal)(FILE* f, const char* msg, void* user) = nullptr;
  bool (*isFailure)(LeafValue v, void* user) = nullptr;
};

struct Config {
  // Initial slots per level.  A level's table doubles as it fills, so a
  // small start costs a few relinkings on the busy levels and keeps the
  // many levels of a large encoding that hold one node or two from taking
  // kilobytes each.
  unsigned uniqueSlots = 8;
  unsigned cacheSlots = 262144;     // initial computed-table entries
  std::size_t maxMemory = 0;        // 0: chosen by the package
  LeafValue trueValue = 1;          // leaf of the constant one (BDD true)
  LeafValue falseValue = 2;         // ADD false leaf, the background
  LeafValue oneValue = 3;           // ADD 1 leaf of 0-1 ADDs
  LeafValue zeroValue = 4;          // ADD 0 leaf of 0-1 ADDs
  LeafValue undefinedValue = static_cast<LeafValue>(-100);
  LeafHooks hooks;
  std::uint64_t seed = 1;           // random reordering and random picks
};

// User-settable package parameters (the statistics printout shows them).
struct Params {
  unsigned maxCacheHard = 1u << 24;   // entries
  unsigned minHit = 30;               // percent hit rate that lets the cache grow
  bool gcEnabled = true;
  unsigned looseUpTo = 1u << 18;      // nodes up to which tables grow eagerly
  int siftMaxVar = 1000;
  int siftMaxSwap = 2000000;
  double maxGrowth = 1.2;
  bool countDead = false;             // dead nodes count towards the reordering trigger
  int groupcheck = 0, recomb = 0, symmviolation = 0, arcviolation = 0;
  int populationSize = 0, numberXovers = 0;
  // ZDD settings: stored and printed only.
  bool autodynZdd = false;
  Reorder autoMethodZdd = Reorder::Same;
  bool realignZdd = false, realignBdd = false;
};

struct Stats {
  std::uint64_t cacheLookups = 0, cacheHits = 0, cacheInserts = 0, cacheCollisions = 0;
  std::uint64_t gcRuns = 0, nodesFreed = 0;
  double gcSeconds = 0;
  std::uint64_t reorderings = 0, swaps = 0;
  double reorderSeconds = 0;
  std::size_t peakNodes = 0, peakMemory = 0;
  std::uint64_t uniqueLookups = 0, uniqueLinks = 0;
};

// A variable block: consecutive levels starting at the level of firstIndex
// that reordering keeps together and in their relative order.
struct Block {
  std::uint32_t firstIndex = 0;
  std::uint32_t size = 0;
  Block* parent = nullptr;
  std::vector<Block*> children;  // in increasing level order
  bool dissolving = false;       // marked by dissolveBlocks while it runs
};

// Cube enumeration: each cube gives per variable index 0, 1 or 2 (either).
class CubeIterator;

class Manager {
 public:
  explicit Manager(const Config& cfg = Config());
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // ---- constants and leaves
  Node* one() const { return one_; }
  Node* zero() const { return complement(one_); }
  Node* addTrue() const { return one_; }
  Node* addFalse() const { return addFalse_; }
  Node* addOne() const { return addOne_; }
  Node* addZero() const { return addZero_; }
  LeafValue undefinedValue() const { return cfg_.undefinedValue; }
  const LeafHooks& hooks() const { return cfg_.hooks; }
  static LeafValue leafValue(const Node* leaf) {
    std::uint64_t v;
    std::memcpy(&v, &leaf->hi, sizeof v);
    return static_cast<LeafValue>(v);
  }
  // Children of a regular internal node, and the cofactors of an edge with
  // respect to its own top variable.
  Node* thenChild(const Node* n) const { return edgeAt(n->hi); }
  Node* elseChild(const Node* n) const { return edgeAt(n->lo); }
  Node* thenOf(Node* e) const { return notCond(thenChild(regular(e)), isComplement(e)); }
  Node* elseOf(Node* e) const { return notCond(elseChild(regular(e)), isComplement(e)); }

  // ---- references
  void ref(Node* e) { Node* n = regular(e); if (n->ref++ == 0) --dead_; }
  void deref(Node* e) { Node* n = regular(e); if (--n->ref == 0) ++dead_; }
  void recursiveDeref(Node* e) { deref(e); }

  // ---- variables and order
  unsigned numVars() const { return static_cast<unsigned>(perm_.size()); }
  // Changes whenever a variable changes level (a reordering step, a new
  // variable inserted below others); a new last variable leaves it.
  std::uint64_t orderStamp() const { return orderStamp_; }
  Node* bddIthVar(std::uint32_t index);            // creates indices up to index
  Node* addIthVar(std::uint32_t index);            // (index, addOne, addZero)
  Node* bddNewVarAtLevel(int level);
  Node* addNewVarAtLevel(int level);
  int perm(std::uint32_t index) const;             // level of an index (-1 if none; const index maps to itself)
  int invPerm(int level) const;                    // index at a level (-1 if none)
  std::uint32_t levelOf(const Node* e) const {
    const Node* n = regular(const_cast<Node*>(e));
    return n->index == kConstIndex ? kConstIndex : perm_[n->index];
  }

  // The node (index, T, E) of a BDD (complemented then child allowed: the
  // result is normalised) or an ADD; T itself when T == E.  Null when the
  // index is not above both children in the order.
  Node* makeNode(std::uint32_t index, Node* T, Node* E);

  // ---- BDD operations
  Node* bddAnd(Node* f, Node* g);
  Node* bddOr(Node* f, Node* g);
  Node* bddXor(Node* f, Node* g);
  Node* bddXnor(Node* f, Node* g);
  Node* bddIte(Node* f, Node* g, Node* h);
  Node* bddExists(Node* f, Node* cube);
  Node* bddForall(Node* f, Node* cube);
  Node* bddAndExists(Node* f, Node* g, Node* cube);
  Node* bddPermute(Node* f, const int* permutation);   // indexed by variable index
  Node* bddSwapVariables(Node* f, Node* const* x, Node* const* y, int n);
  Node* bddCompose(Node* f, Node* g, std::uint32_t index);
  Node* bddCofactor(Node* f, Node* cube);
  Node* bddRestrict(Node* f, Node* care);
  Node* support(Node* f);                              // positive cube; BDD or ADD
  std::vector<std::uint32_t> supportIndices(Node* f);  // in increasing level order
  Node* bddEssentials(Node* f);
  Node* bddLargestCube(Node* f, int* length);
  Node* bddMakePrime(Node* cube, Node* f);
  bool bddLeq(Node* f, Node* g);
  Node* bddCubeDiff(Node* f, Node* g);                 // variables of f not in g (positive cubes)
  Node* bddCubeFromIndices(const std::uint32_t* idx, int n);
  Node* bddCubeFromValues(Node* const* vars, const int* phase, int n);
  bool isPositiveCube(Node* f) const;
  bool isCube(Node* f) const;
  double countMinterm(Node* f, int nvars);
  double countMintermOver(Node* f, Node* cube);        // counts over the variables of a positive cube
  Node* bddPickOneMinterm(Node* f, Node* const* vars, int n);        // deterministic
  Node* bddPickOneMintermRandom(Node* f, Node* const* vars, int n);  // random
  // Writes the minterms of f over vars into out (as referenced cubes);
  // returns 0 on success, 1 on failure.  Dynamic reordering is suspended.
  int pickAllTerms(Node* f, Node* const* vars, int n, Node** out);
  bool evaluate(Node* f, const int* values) const;     // values indexed by variable index
  LeafValue addEvaluate(Node* f, const int* values) const;
  int dagSize(Node* f);                                // counts the constant node too
  int sharingSize(Node* const* roots, int n);
  void printMinterms(Node* f, FILE* out = nullptr);

  // ---- ADD operations (no complemented edges)
  Node* addConst(LeafValue v);
  Node* addApply(LeafBinaryOp op, Node* f, Node* g);
  Node* addMonadicApply(LeafBinaryOp op, Node* f);     // apply(op, f, one)
  Node* addIte(Node* c, Node* t, Node* e);
  Node* addIfThen(Node* c, Node* f);
  Node* addAnd(Node* f, Node* g);
  Node* addOr(Node* f, Node* g);
  Node* addXor(Node* f, Node* g);
  Node* addNot(Node* f);
  Node* addExistAbstract(LeafBinaryOp op, Node* f, Node* cube);  // cube: ADD cube (TRUE/FALSE leaves)
  Node* addRestrict(Node* f, Node* careBdd);
  Node* addPermute(Node* f, const int* permutation);
  Node* addCubeDiff(Node* f, Node* g);
  Node* bddToAdd(Node* f);          // true -> TRUE leaf, false -> FALSE leaf
  Node* bddTo01Add(Node* f);        // true -> 1 leaf, false -> 0 leaf
  Node* bddToAddLeaves(Node* f, Node* hi, Node* lo);
  Node* addToBdd(Node* f);          // TRUE/FALSE leaves only; else prints and gives null
  // Calls op once for every distinct leaf of f (then before else).
  template <class F> void addWalkLeaves(Node* f, F&& op) {
    std::vector<Node*> leaves;
    collectLeaves(f, leaves);
    for (Node* l : leaves) op(leafValue(l));
  }
  void collectLeaves(Node* f, std::vector<Node*>& out);

  // ---- reordering
  void autodynEnable(Reorder method);
  void autodynDisable();
  bool reorderingStatus(Reorder* method) const;
  bool reduceHeap(Reorder method, int minsize);
  bool shuffleHeap(const int* permutation);            // level -> index
  std::uint64_t reorderings() const { return stats_.reorderings; }
  Block* makeBlock(std::uint32_t firstIndex, std::uint32_t size);  // null if it would cross a block
  int dissolveBlock(Block* b);                         // 0 ok, 1 when it has no parent
  // Dissolves the blocks (each in the tree) in one walk of the tree, as
  // dissolveBlock one after the other would; the number dissolved.
  std::size_t dissolveBlocks(const std::vector<Block*>& blocks);
  Block* blockTree() { return &root_; }

  // ---- memory, statistics, parameters
  void garbageCollect();
  std::size_t keys() const { return keys_; }           // nodes in the unique tables (leaves excluded)
  std::size_t deadNodes() const { return dead_; }
  std::size_t leafCount() const { return constKeys_; }
  std::size_t memoryInUse() const { return memUsed_; }
  // Nodes still referenced from outside, i.e. not by a parent, not by the
  // manager (constants, projection functions).  0 once everything is freed.
  std::size_t checkZeroRef();
  bool debugCheck(std::string* why = nullptr);         // full structural check
  Params& params() { return params_; }
  const Stats& stats() const { return stats_; }
  void setMaxMemory(std::size_t bytes) { maxMemory_ = bytes; }
  std::size_t maxMemory() const { return maxMemory_; }
  Error errorCode() const { return error_; }
  void clearError() { error_ = Error::None; }
  FILE* outFile() const { return out_; }
  FILE* errFile() const { return err_; }
  void setOutFile(FILE* f) { out_ = f; }
  void setErrFile(FILE* f) { err_ = f; }
  void printInfo(FILE* f);
  void clearDeathRow() {}
  void seed(std::uint64_t s) { rng_ = s ? s : 1; }

  // ---- dumps: 1 on success, 0 on failure
  int dumpDot(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames);
  int dumpDaVinci(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames);
  int dumpBlif(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames, const char* mname);
  int dumpBlifBody(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames);

  // ---- internals used by the algorithm files
  // The slots of one unique table: the head of a collision chain (a node
  // number, 0: empty) and a filter of the keys in the chain, one bit of
  // each key's hash (filterBit).  A key whose bit is clear is not in the
  // chain, so that looking up a node that is not there yet, which most
  // lookups do, reads the slot alone instead of every node of its chain.
  // Bits of removed nodes may stay set (the filter then only lets a few
  // more lookups walk the chain); rebuilding a table clears them.  Large
  // arrays are mapped from the system: fresh pages read as empty without
  // being written, and a replaced array goes back to the system at once
  // instead of staying in the heap.
  struct Slot {
    std::uint32_t head;
    std::uint32_t filter;
  };
  class SlotArray {
   public:
    SlotArray() = default;
    explicit SlotArray(std::size_t n);  // n empty slots; std::bad_alloc on failure
    SlotArray(SlotArray&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr; o.n_ = 0; }
    SlotArray& operator=(SlotArray&& o) noexcept { swap(o); return *this; }
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;
    ~SlotArray();
    void swap(SlotArray& o) noexcept { std::swap(p_, o.p_); std::swap(n_, o.n_); }
    std::size_t size() const { return n_; }
    Slot& operator[](std::size_t i) { return p_[i]; }
    const Slot& operator[](std::size_t i) const { return p_[i]; }
    Slot* begin() { return p_; }
    Slot* end() { return p_ + n_; }
    const Slot* begin() const { return p_; }
    const Slot* end() const { return p_ + n_; }
    void clear() { std::memset(static_cast<void*>(p_), 0, n_ * sizeof(Slot)); }
   private:
    Slot* p_ = nullptr;
    std::size_t n_ = 0;
  };
  struct Subtable {
    SlotArray slots;
    unsigned shift = 0;
    std::size_t keys = 0;
  };
  // 16 bytes: four entries per cache line.  Words are edge numbers.  A
  // two-operand key is (f, g, kKeyBinary | operation); a three-operand key
  // is (f, g, h) with the three bits of its tag in the top bits of f, g and
  // the result (edges stay below 2^31).
  struct alignas(16) CacheEntry {
    std::uint32_t f, g, k, res;
  };
  // Entries in pages mapped from the system: they start zeroed and are only
  // backed by memory once touched.
  class CacheStore {
   public:
    CacheStore() = default;
    CacheStore(const CacheStore&) = delete;
    CacheStore& operator=(const CacheStore&) = delete;
    ~CacheStore();
    void reset(std::size_t n);  // n empty entries; std::bad_alloc on failure
    CacheEntry& operator[](std::size_t i) { return p_[i]; }
    const CacheEntry& operator[](std::size_t i) const { return p_[i]; }
    std::size_t size() const { return n_; }
    CacheEntry* data() { return p_; }
   private:
    CacheEntry* p_ = nullptr;
    std::size_t n_ = 0;
  };
  // Node numbers stay below 2^30, so that edges leave their top bit free.
  static constexpr std::uint32_t kMaxNodes = (1u << 30) - 1;
  static constexpr std::uint32_t kKeyBinary = 0x80000000u;
  Node* nodeAt(std::uint32_t num) const { return arena_ + num; }
  // Number of a node (regular or complemented edge): the byte distance is
  // 20 * num (+1); dividing by 4 leaves an exact multiple of 5, which the
  // inverse of 5 modulo 2^64 divides exactly.
  std::uint32_t numOf(const Node* e) const {
    const std::uint64_t d = (reinterpret_cast<std::uintptr_t>(e) - reinterpret_cast<std::uintptr_t>(arena_)) >> 2;
    return static_cast<std::uint32_t>(d * 0xCCCCCCCCCCCCCCCDull);
  }
  std::uint32_t edgeNum(const Node* e) const { return (numOf(e) << 1) | std::uint32_t(isComplement(e)); }
  Node* edgeAt(std::uint32_t ed) const {
    return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(arena_ + (ed >> 1)) | (ed & 1u));
  }

 private:
  friend class CubeIterator;
  friend struct OpScope;
  friend class Reorderer;

  // memory
  Node* allocNode();
  void freeNode(Node* n);
  void commitMore(std::size_t minNodes);
  void reserveArena();
  void account(std::ptrdiff_t bytes);
  // unique table
  static std::size_t hashEdges(std::uint32_t t, std::uint32_t e) {
    std::uint64_t h = (std::uint64_t(t) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(e) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  static std::size_t hashLeaf(LeafValue v) { return hashEdges(std::uint32_t(std::uint64_t(v)), std::uint32_t(std::uint64_t(v) >> 32)); }
  std::size_t hashOf(const Node* n) const {
    return n->index == kConstIndex ? hashLeaf(leafValue(n)) : hashEdges(n->hi, n->lo);
  }
  std::size_t slotOf(const Subtable& s, const Node* n) const { return hashOf(n) >> s.shift; }
  // The filter bit of a hash: bits below those that pick the slot.
  static std::uint32_t filterBit(std::size_t h) { return std::uint32_t(1) << ((h >> 7) & 31u); }
  // Puts n (whose key hashes to h) at the head of the chain of slot.
  void chainPush(Slot& slot, std::size_t h, Node* n) {
    n->next = slot.head;
    slot.head = numOf(n);
    slot.filter |= filterBit(h);
  }
  void subtableInit(Subtable& s, std::size_t slots);
  void subtableGrow(Subtable& s);
  void subtableInsert(Subtable& s, Node* n);
  void subtableLink(Subtable& s, std::size_t h, Node* n);   // h: the hash of n's key
  void subtableRelink(Subtable& s, Node* n);                 // link without growing
  void subtableUnlink(Subtable& s, Node* n);
  Node* uniqueInter(std::uint32_t index, Node* T, Node* E);   // T != E, T regular
  Node* uniqueConst(LeafValue v);
  Node* bddMake(std::uint32_t index, Node* T, Node* E) {     // normalises complement
    if (T == E) return T;
    if (isComplement(T)) return complement(uniqueInter(index, complement(T), complement(E)));
    return uniqueInter(index, T, E);
  }
  Node* addMake(std::uint32_t index, Node* T, Node* E) { return T == E ? T : uniqueInter(index, T, E); }
  void incRef(Node* n) { if (n->ref++ == 0) --dead_; }
  void decRef(Node* n) { if (--n->ref == 0) ++dead_; }
  Subtable& tableOf(const Node* n) { return n->index == kConstIndex ? consts_ : subtables_[perm_[n->index]]; }
  // computed table: two-operand keys (op below 2^31) and three-operand keys
  // (tag below 8)
  Node* cacheLookup(std::uint32_t op, Node* f, Node* g) { return cacheLookupKey(op, f, g ? edgeNum(g) : 0); }
  void cacheInsert(std::uint32_t op, Node* f, Node* g, Node* r) { cacheInsertKey(op, f, g ? edgeNum(g) : 0, r); }
  // (a second operand that is a number of its own, such as a permutation's)
  Node* cacheLookupKey(std::uint32_t op, Node* f, std::uint32_t b) {
    const std::uint32_t a = edgeNum(f), k = kKeyBinary | op;
    const CacheEntry& e = cache_[cacheHash(a, b, k)];
    ++stats_.cacheLookups;
    if (e.f == a && e.g == b && e.k == k) { ++stats_.cacheHits; return edgeAt(e.res); }
    return nullptr;
  }
  void cacheInsertKey(std::uint32_t op, Node* f, std::uint32_t b, Node* r) {
    const std::uint32_t a = edgeNum(f), k = kKeyBinary | op;
    CacheEntry& e = cache_[cacheHash(a, b, k)];
    ++stats_.cacheInserts;
    e.f = a; e.g = b; e.k = k; e.res = edgeNum(r);
  }
  Node* cacheLookup3(std::uint32_t tag, Node* f, Node* g, Node* h) {
    const std::uint32_t a = edgeNum(f) | (tag & 1u) << 31, b = edgeNum(g) | (tag & 2u) << 30, k = edgeNum(h);
    const CacheEntry& e = cache_[cacheHash(a, b, k)];
    ++stats_.cacheLookups;
    if (e.f == a && e.g == b && e.k == k && (e.res >> 31) == (tag >> 2)) {
      ++stats_.cacheHits;
      return edgeAt(e.res & ~kKeyBinary);
    }
    return nullptr;
  }
  void cacheInsert3(std::uint32_t tag, Node* f, Node* g, Node* h, Node* r) {
    const std::uint32_t a = edgeNum(f) | (tag & 1u) << 31, b = edgeNum(g) | (tag & 2u) << 30, k = edgeNum(h);
    CacheEntry& e = cache_[cacheHash(a, b, k)];
    ++stats_.cacheInserts;
    e.f = a; e.g = b; e.k = k; e.res = edgeNum(r) | (tag & 4u) << 29;
  }
  std::size_t cacheHash(std::uint32_t a, std::uint32_t b, std::uint32_t k) const {
    std::uint64_t x = ((std::uint64_t(a) << 32) | b) * 0x9E3779B97F4A7C15ull;
    x ^= std::uint64_t(k) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>((x ^ (x >> 29)) >> cacheShift_);
  }
  // Number of a user leaf operator in computed-table keys.
  std::uint32_t leafOpKey(LeafBinaryOp op) { return op == lastLeafOp_ ? lastLeafKey_ : registerLeafOp(op); }
  std::uint32_t registerLeafOp(LeafBinaryOp op);
  void cacheClear();
  void cacheResize(std::size_t entries);
  // safe points
  void safePoint(Node* a, Node* b, Node* c);
  void gcInternal();
  void newVariable(std::uint32_t index, int level);
  void checkFatal(const char* msg);
  std::uint64_t random() {
    rng_ ^= rng_ << 13; rng_ ^= rng_ >> 7; rng_ ^= rng_ << 17; return rng_;
  }
  [[noreturn]] void typeError(LeafValue v);

  // recursive algorithms (no safe point inside)
  Node* andRec(Node* f, Node* g);
  Node* xorRec(Node* f, Node* g);
  Node* iteRec(Node* f, Node* g, Node* h);
  Node* existRec(Node* f, Node* cube);
  Node* andExistRec(Node* f, Node* g, Node* cube);
  Node* composeRec(Node* f, Node* g, Node* proj);
  // The results of one permutation: an open-addressing table keyed by the
  // regular node, doubled when half full (sizing it from the operand's size
  // beforehand cost a walk of the whole operand per call).
  struct PermuteMemo {
    std::vector<std::pair<Node*, Node*>> slots = std::vector<std::pair<Node*, Node*>>(64, {nullptr, nullptr});
    unsigned shift = 64 - 6;  // the top bits of the multiplicative hash index the slots
    std::size_t used = 0;
  };
  std::size_t permuteSlot(const PermuteMemo& memo, const Node* F) const;
  Node* permuteRec(Node* f, const int* perm, PermuteMemo& memo, bool add);
  // The number of a permutation in computed-table keys: the same permutation
  // asked again keeps its number, so that the images of a reachability
  // loop, which share most of their nodes from one step to the next, find
  // the renamed nodes of the steps before.
  std::uint32_t permutationKey(const int* perm);
  Node* cofactorRec(Node* f, Node* cube);
  Node* restrictRec(Node* f, Node* c);
  Node* essentialsRec(Node* f);
  Node* cubeIntersect(Node* a, Node* b);
  bool leqRec(Node* f, Node* g);
  Node* cubeDiffRec(Node* f, Node* g, bool add);
  void reserveNodes(std::size_t k);
  std::size_t freeCount_ = 0;
  std::vector<Node*> scratchX_, scratchY_, scratchR_;
  Node* applyRec(LeafBinaryOp op, Node* f, Node* g);
  Node* addIteRec(Node* c, Node* t, Node* e);
  Node* addIfThenRec(Node* c, Node* f);
  Node* addBoolRec(int kind, Node* f, Node* g);
  Node* addExistRec(LeafBinaryOp op, Node* f, Node* cube);
  Node* addRestrictRec(Node* f, Node* c);
  Node* bddToAddRec(Node* f, Node* hi, Node* lo);
  Node* addToBddRec(Node* f);
  bool isLeafTrue(const Node* n) const { return n == one_; }
  bool isLeafFalse(const Node* n) const { return n == addFalse_; }
  bool isFailureLeaf(const Node* n) const {
    return n->index == kConstIndex && cfg_.hooks.isFailure && cfg_.hooks.isFailure(leafValue(n), cfg_.hooks.user);
  }
  template <class F> Node* runOp(Node* a, Node* b, Node* c, F&& body);

  // reordering
  void swapLevels(unsigned x);
  void freeCascade(Node* n);
  bool reorderNow(Reorder method);

  Config cfg_;
  Params params_;
  Stats stats_;
  Node* one_ = nullptr;
  Node* addFalse_ = nullptr;
  Node* addOne_ = nullptr;
  Node* addZero_ = nullptr;
  std::vector<Subtable> subtables_;     // by level
  Subtable consts_;
  std::vector<std::uint32_t> perm_;     // index -> level
  std::vector<std::uint32_t> invperm_;  // level -> index
  std::uint64_t orderStamp_ = 0;
  std::vector<Node*> vars_;             // projection functions, by index
  std::vector<int> lastPermutation_;    // the permutation numbered lastPermutationKey_
  std::uint32_t lastPermutationKey_ = 0;
  CacheStore cache_;
  unsigned cacheShift_ = 0;
  std::size_t keys_ = 0, constKeys_ = 0, dead_ = 0;
  // Node arena: reserved address space, of which the first committed_
  // nodes are accessible; nodes below top_ have been handed out (node 0 is
  // never used, so that number 0 means none).
  Node* arena_ = nullptr;
  std::size_t reservedBytes_ = 0;
  std::uint32_t reservedNodes_ = 0;
  std::uint32_t committed_ = 0;
  std::uint32_t top_ = 1;
  std::uint32_t freeList_ = 0;
  std::vector<LeafBinaryOp> leafOps_;  // registered user leaf operators
  LeafBinaryOp lastLeafOp_ = nullptr;
  std::uint32_t lastLeafKey_ = 0;
  std::size_t memUsed_ = 0, maxMemory_ = 0;
  std::size_t gcLimit_ = 0;
  std::size_t nextDyn_ = 4004;
  bool autodyn_ = false;
  Reorder autoMethod_ = Reorder::Sift;
  int opDepth_ = 0;
  int suspendReorder_ = 0;
  Error error_ = Error::None;
  FILE* out_ = stdout;
  FILE* err_ = stderr;
  std::uint64_t rng_ = 1;
  std::uint64_t cacheLookupsAtResize_ = 0, cacheHitsAtResize_ = 0;
  std::size_t cacheFloor_ = 0;            // the size below which a low hit rate does not shrink the cache
  static constexpr unsigned kLowHit = 10;  // a cache hitting under one lookup in this many shrinks
  Block root_;
  std::vector<Block*> ownedBlocks_;
  // The children of every block are in level order as of this order stamp
  // (a reordering moves blocks without moving them in their lists).
  std::uint64_t blocksSortedStamp_ = ~std::uint64_t(0);
  void sortBlocks();
};

class CubeIterator {
 public:
  CubeIterator(Manager& m, Node* f);
  bool done() const { return done_; }
  const std::vector<int>& cube() const { return cube_; }   // by variable index
  LeafValue value() const { return value_; }
  void next();
 private:
  bool descend();
  bool backtrack();
  Manager& m_;
  std::vector<std::pair<Node*, int>> stack_;   // edge and branch taken (0 else, 1 then)
  std::vector<int> cube_;
  LeafValue value_ = 0;
  bool done_ = false;
  bool add_ = false;
};

}  // namespace ddpkg

#endif
