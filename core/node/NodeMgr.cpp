// The node manager: chunked slot pool with a free list, and the hash table
// of shared (hash-consed) nodes.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/node/node.h"
#include "core/node/node_env.h"
#include "core/utils/alloc.h"

namespace {

const uint32_t kBucketSizes[] = {49157,    98317,    196613,    393241,    786433,   1572869,
                                 3145739,  6291469,  12582917,  25165843,  50331653, 100663319,
                                 201326611, 402653189, 805306457, 1610612741, 3221225081u};
const int kSizeCount = sizeof(kBucketSizes) / sizeof(kBucketSizes[0]);
const double kGrowthThreshold = 0.85;
const size_t kChunkHeader = 40;

/* Chunks that a manager takes one by one with malloc before it cuts them
   from groups: a small environment (there is one per step of a translation)
   keeps a small footprint. The second word of a chunk's header says how it
   was taken: 1 by itself, 0 cut from a group. */
const uint32_t kSingleChunks = 96;
/* A group: 410 chunks fill 16 MiB but for 16 bytes, where the link to the
   previous group goes. */
const size_t kGroupBytes = size_t{1} << 24;
const uint32_t kGroupChunks = 410;
static_assert(kGroupChunks * size_t{NODE_CHUNK_BYTES} + sizeof(void*) <= kGroupBytes,
              "a group holds its chunks and its link");

/* Asks for huge pages under a large table. Look-ups land on random buckets
   and random nodes: with small pages nearly each one also misses the TLB
   once the table and the nodes outgrow it. Only the whole 2 MiB pages inside
   the block are advised; the advice may be ignored. */
void advise_huge_pages(void* block, size_t bytes) { utils_advise_huge_pages(block, bytes); }

static_assert(sizeof(node) * NODE_CHUNK_SLOTS + kChunkHeader == NODE_CHUNK_BYTES,
              "node slots must fill a chunk exactly");

}  // namespace

NodeMgr::NodeMgr(VamorEnv* env) : EnvObject(env) {
  // A node marked normal by one manager is not normal in another: each
  // manager marks with a tag of its own.
  static std::atomic<uint32_t> managers{0};
  const uint32_t tag = managers.fetch_add(1) + 1;
  normal_tag_ = tag <= 0xFFFF ? static_cast<uint16_t>(tag) : 0;
  bucket_count_ = kBucketSizes[0];
  buckets_ = static_cast<node_ptr*>(std::calloc(bucket_count_, sizeof(node_ptr)));
  if (buckets_ == nullptr) {
    node_env_internal_error(env, "node_init: Out of Memory in allocating the node hash\n");
  }
}

NodeMgr::~NodeMgr() {
  void* c = chunks_;
  while (c != nullptr) {
    void* prev = *static_cast<void**>(c);
    if (static_cast<uintptr_t*>(c)[1] != 0) std::free(c);
    c = prev;
  }
  while (groups_ != nullptr) {
    void* prev = *reinterpret_cast<void**>(static_cast<char*>(groups_) + kGroupBytes - sizeof(void*));
    std::free(groups_);
    groups_ = prev;
  }
  std::free(buckets_);
}

uint32_t NodeMgr::bucket_of(int type, node_ptr left, node_ptr right) const {
  const uint64_t l = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(left));
  const uint64_t r = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(right));
  const uint32_t h = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(
                                               static_cast<int16_t>(type))) +
                                           4 * l + 2 * r + 31);
  return h % bucket_count_;
}

char* NodeMgr::new_chunk() {
  char* group = nullptr;
  if (single_chunks_ >= kSingleChunks && group_left_ == 0) group = static_cast<char*>(std::malloc(kGroupBytes));
  if (group_left_ == 0 && group == nullptr) {
    // Early chunks, and any chunk when no group can be had.
    char* chunk = static_cast<char*>(std::malloc(NODE_CHUNK_BYTES));
    if (chunk == nullptr) return nullptr;
    ++single_chunks_;
    reinterpret_cast<uintptr_t*>(chunk)[1] = 1;
    return chunk;
  }
  if (group != nullptr) {
    advise_huge_pages(group, kGroupBytes);
    *reinterpret_cast<void**>(group + kGroupBytes - sizeof(void*)) = groups_;
    groups_ = group;
    group_next_ = group;
    group_left_ = kGroupChunks;
  }
  char* chunk = group_next_;
  group_next_ += NODE_CHUNK_BYTES;
  --group_left_;
  reinterpret_cast<uintptr_t*>(chunk)[1] = 0;
  return chunk;
}

node_ptr NodeMgr::alloc() {
  if (free_list_ == nullptr) {
    char* chunk = new_chunk();
    if (chunk == nullptr) {
      utils_allocation_failed(NODE_CHUNK_BYTES);
      node_env_print_error(env(), "node_alloc: out of memory\n");
      node_env_internal_error_fmt(env(), "Memory in use for nodes = %ld\n",
                                  static_cast<long>(memory_in_use_));
    }
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;
    memory_in_use_ += NODE_CHUNK_BYTES;
    node_ptr slots = reinterpret_cast<node_ptr>(chunk + kChunkHeader);
    for (int i = 0; i < NODE_CHUNK_SLOTS; ++i) {
      slots[i].link = (i + 1 < NODE_CHUNK_SLOTS) ? &slots[i + 1] : nullptr;
    }
    free_list_ = slots;
  }
  node_ptr n = free_list_;
  free_list_ = n->link;
  n->link = nullptr;
  n->normal = 0;
  n->id = next_id_++;
  return n;
}

void NodeMgr::grow() {
  const bool verbose = node_env_verbose_gt(env(), 3);
  if (verbose) node_env_log(env(), "Node: Reallocating buckets... ");
  const uint32_t old_count = bucket_count_;
  const uint32_t new_count = kBucketSizes[growth_step_];
  node_ptr* fresh = static_cast<node_ptr*>(std::calloc(new_count, sizeof(node_ptr)));
  if (fresh != nullptr) {
    advise_huge_pages(fresh, new_count * sizeof(node_ptr));
    bucket_count_ = new_count;
    // Every node must land at the end of its new chain, in the order of
    // the old buckets and of each chain. Taking the old buckets from the
    // last to the first and each chain from its tail, and putting each
    // node at the head of its new chain, gives the same chains with no
    // table of tails: a node moved costs one random look at the new table,
    // where reading and writing a tail cost two more (the tail slot and
    // the tail node, both anywhere).
    // The nodes lie anywhere: the first of a bucket some buckets ahead is
    // fetched while this one is moved (most chains hold one node or none).
    const uint32_t ahead = 16;
    for (uint32_t b = old_count; b-- > 0;) {
      if (b >= ahead && buckets_[b - ahead] != nullptr) __builtin_prefetch(buckets_[b - ahead]);
      // Turn the chain around in place; its nodes are being moved anyway.
      node_ptr reversed = nullptr;
      for (node_ptr n = buckets_[b]; n != nullptr;) {
        node_ptr next = n->link;
        n->link = reversed;
        reversed = n;
        n = next;
      }
      while (reversed != nullptr) {
        node_ptr n = reversed;
        reversed = n->link;
        node_ptr& head = fresh[bucket_of(n->type, n->left, n->right)];
        n->link = head;
        head = n;
      }
    }
    std::free(buckets_);
    buckets_ = fresh;
  } else {
    node_ptr* bigger = static_cast<node_ptr*>(std::realloc(buckets_, new_count * sizeof(node_ptr)));
    if (bigger == nullptr) {
      // Neither a new nor an enlarged table: keep the current size; lookups
      // stay correct, only slower.
      if (verbose) node_env_log(env(), "Done. Size is now %d\n", static_cast<int>(bucket_count_));
      growth_step_ = kSizeCount;
      return;
    }
    std::memset(bigger + old_count, 0, (new_count - old_count) * sizeof(node_ptr));
    buckets_ = bigger;
    bucket_count_ = new_count;
    for (uint32_t b = 0; b < old_count; ++b) {
      node_ptr* p = &buckets_[b];
      while (*p != nullptr) {
        node_ptr n = *p;
        const uint32_t nb = bucket_of(n->type, n->left, n->right);
        if (nb == b) { p = &n->link; continue; }
        *p = n->link;
        n->link = nullptr;
        node_ptr* q = &buckets_[nb];
        while (*q != nullptr) q = &(*q)->link;
        *q = n;
      }
    }
  }
  ++growth_step_;
  if (verbose) node_env_log(env(), "Done. Size is now %d\n", static_cast<int>(bucket_count_));
}

node_ptr NodeMgr::find_node(int type, node_ptr left, node_ptr right, int line) {
  if (static_cast<double>(shared_count_) / static_cast<double>(bucket_count_) > kGrowthThreshold &&
      growth_step_ < kSizeCount) {
    grow();
  }
  const uint32_t b = bucket_of(type, left, right);
  node_ptr prev = nullptr;
  node_ptr prevprev = nullptr;
  for (node_ptr n = buckets_[b]; n != nullptr; prevprev = prev, prev = n, n = n->link) {
    if (n->left == left && n->right == right && n->type == static_cast<int16_t>(type)) {
      if (prev != nullptr) {
        // Move the hit one place toward the head of its chain.
        prev->link = n->link;
        n->link = prev;
        if (prevprev != nullptr) prevprev->link = n; else buckets_[b] = n;
      }
      return n;
    }
  }
  node_ptr n = alloc();
  n->type = static_cast<int16_t>(type);
  n->line = line;
  n->left = left;
  n->right = right;
  n->link = buckets_[b];
  buckets_[b] = n;
  ++shared_count_;
  return n;
}

node_ptr NodeMgr::new_node(int type, node_ptr left, node_ptr right, int line) {
  node_ptr n = alloc();
  n->type = static_cast<int16_t>(type);
  n->line = line;
  n->left = left;
  n->right = right;
  return n;
}

void NodeMgr::free_node(node_ptr n) {
  if (n == nullptr) return;
  for (node_ptr m = buckets_[bucket_of(n->type, n->left, n->right)]; m != nullptr; m = m->link) {
    if (m == n) return;  // shared nodes live as long as the manager
  }
  n->link = free_list_;
  free_list_ = n;
}

/* ------------------------------------------------------------ procedural API */

NodeMgr_ptr node_init(VamorEnv* env) {
  NodeMgr_ptr self = new (std::nothrow) NodeMgr(env);
  if (self == nullptr) {
    node_env_internal_error(env, "node_init: Out of Memory in allocating the node hash\n");
  }
  return self;
}

// The chunks die with the program anyway when it is ending, and the
// manager with them.
void NodeMgr_destroy(NodeMgr_ptr self) {
  if (!utils_left_to_exit(self)) delete self;
}

node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right) {
  return self->find_node(type, left, right, vamor_yylineno);
}

node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right) {
  return self->new_node(type, left, right, vamor_yylineno);
}

node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right,
                                int line) {
  return self->new_node(type, left, right, line);
}

node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr element, node_ptr rest) {
  return self->new_node(CONS, element, rest, vamor_yylineno);
}

node_ptr NodeMgr_share_node(NodeMgr_ptr self, node_ptr n) {
  if (n == nullptr) return nullptr;
  // A node in normal form here is one of this manager's shared nodes.
  if (self->is_marked_normal(n)) return n;
  return self->find_node(n->type, n->left, n->right, n->line);
}

void NodeMgr_free_node(NodeMgr_ptr self, node_ptr n) { self->free_node(n); }

void NodeMgr_free_list(NodeMgr_ptr self, node_ptr list) {
  while (list != nullptr) {
    node_ptr next = list->right;
    self->free_node(list);
    list = next;
  }
}

node_ptr NodeMgr_make_boolean_type(NodeMgr_ptr self) {
  return NodeMgr_find_node(self, BOOLEAN, nullptr, nullptr);
}
node_ptr NodeMgr_make_int_type(NodeMgr_ptr self) {
  return NodeMgr_find_node(self, INT, nullptr, nullptr);
}
node_ptr NodeMgr_make_real_type(NodeMgr_ptr self) {
  return NodeMgr_find_node(self, REAL, nullptr, nullptr);
}

/* -------------------------------------------------------------- kind tests */

bool node_is_failure(node_ptr n) { return n->type == FAILURE; }

bool node_is_leaf(node_ptr n) {
  switch (n->type) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool node_is_symbol(node_ptr n) {
  switch (n->type) {
    case ARRAY: case ATOM: case DOT: case BIT: return true;
    default: return false;
  }
}

bool node_is_relational_op(node_ptr n) { return n->type >= EQUAL && n->type <= GE; }

bool node_is_temporal_op(node_ptr n) {
  switch (n->type) {
    case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG:
    case S: case U: case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y:
    case Z: case H: case O:
      return true;
    default:
      return false;
  }
}

namespace {
int mixed_pointer_hash(const void* key, int modulus) {
  uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return static_cast<int>(x % static_cast<uint64_t>(modulus));
}
}  // namespace

hash_ptr node_new_pointer_assoc() { return new_assoc_with_params(assoc_ptr_cmp, mixed_pointer_hash); }

void node_swap_pointers(node_ptr* a, node_ptr* b) {
  node_ptr t = *a;
  *a = *b;
  *b = t;
}

int node_compare_by_id(node_ptr a, node_ptr b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return a->id < b->id ? -1 : (a->id > b->id ? 1 : 0);
}

/* -------------------------------------------------------------- cons lists */

bool node_list_is_empty(node_ptr list) { return list == nullptr; }

bool node_in_list(node_ptr element, node_ptr list) {
  for (; list != nullptr; list = list->right) {
    if (list->left == element) return true;
  }
  return false;
}

int node_list_length(node_ptr list) {
  int len = 0;
  for (; list != nullptr; list = list->right) ++len;
  return len;
}

bool node_is_cons_list(node_ptr list) {
  for (; list != nullptr; list = list->right) {
    if (list->type != CONS) return false;
  }
  return true;
}

node_ptr node_list_last(node_ptr list) {
  while (list->right != nullptr) list = list->right;
  return list->left;
}

void node_list_walk(void (*fun)(node_ptr), node_ptr list) {
  for (; list != nullptr; list = list->right) fun(list->left);
}

node_ptr node_list_reverse_in_place(node_ptr list) {
  node_ptr result = nullptr;
  while (list != nullptr) {
    node_ptr next = list->right;
    list->right = result;
    result = list;
    list = next;
  }
  return result;
}

node_ptr node_list_append(node_ptr first, node_ptr second) {
  if (first == nullptr) return second;
  node_ptr p = first;
  while (p->right != nullptr) p = p->right;
  p->right = second;
  return first;
}

node_ptr NodeMgr_list_prepend(NodeMgr_ptr self, node_ptr list, node_ptr element) {
  return NodeMgr_cons(self, element, list);
}

namespace {

/* Builds a new list in source order by appending at a tail pointer. */
class ListBuilder {
 public:
  explicit ListBuilder(NodeMgr_ptr mgr) : mgr_(mgr) {}
  void add(node_ptr element) {
    node_ptr cell = NodeMgr_cons(mgr_, element, nullptr);
    *tail_ = cell;
    tail_ = &cell->right;
  }
  node_ptr* tail() { return tail_; }
  node_ptr result() const { return head_; }

 private:
  NodeMgr_ptr mgr_;
  node_ptr head_ = nullptr;
  node_ptr* tail_ = &head_;
};

}  // namespace

node_ptr NodeMgr_list_copy(NodeMgr_ptr self, node_ptr list) {
  ListBuilder b(self);
  for (; list != nullptr; list = list->right) b.add(list->left);
  return b.result();
}

node_ptr NodeMgr_list_reverse_copy(NodeMgr_ptr self, node_ptr list) {
  node_ptr result = nullptr;
  for (; list != nullptr; list = list->right) result = NodeMgr_cons(self, list->left, result);
  return result;
}

node_ptr NodeMgr_list_append_copy(NodeMgr_ptr self, node_ptr first, node_ptr second) {
  ListBuilder b(self);
  for (; first != nullptr; first = first->right) b.add(first->left);
  for (; second != nullptr; second = second->right) b.add(second->left);
  return b.result();
}

node_ptr NodeMgr_list_map(NodeMgr_ptr self, node_ptr (*fun)(node_ptr), node_ptr list) {
  ListBuilder b(self);
  for (; list != nullptr; list = list->right) b.add(fun(list->left));
  return b.result();
}

node_ptr NodeMgr_list_map_with_arg(NodeMgr_ptr self, node_ptr (*fun)(node_ptr, void*),
                                   node_ptr list, void* arg) {
  ListBuilder b(self);
  for (; list != nullptr; list = list->right) b.add(fun(list->left, arg));
  return b.result();
}

node_ptr NodeMgr_list_map2(NodeMgr_ptr self, node_ptr (*fun)(node_ptr, node_ptr), node_ptr first,
                           node_ptr second) {
  ListBuilder b(self);
  for (; first != nullptr && second != nullptr; first = first->right, second = second->right) {
    b.add(fun(first->left, second->left));
  }
  return b.result();
}

namespace {
node_ptr list_positions(NodeMgr_ptr self, node_ptr list, int parity) {
  ListBuilder b(self);
  for (int i = 0; list != nullptr; list = list->right, ++i) {
    if (i % 2 == parity) b.add(list->left);
  }
  return b.result();
}
}  // namespace

node_ptr NodeMgr_list_even_positions(NodeMgr_ptr self, node_ptr list) {
  return list_positions(self, list, 0);
}

node_ptr NodeMgr_list_odd_positions(NodeMgr_ptr self, node_ptr list) {
  return list_positions(self, list, 1);
}

node_ptr NodeMgr_list_subtract(NodeMgr_ptr self, node_ptr excluded, node_ptr list) {
  ListBuilder b(self);
  for (; list != nullptr; list = list->right) {
    if (!node_in_list(list->left, excluded)) b.add(list->left);
  }
  return b.result();
}

node_ptr NodeMgr_list_remove(NodeMgr_ptr self, node_ptr list, node_ptr element) {
  ListBuilder b(self);
  for (node_ptr p = list; p != nullptr; p = p->right) {
    if (p->left != element) b.add(p->left);
  }
  NodeMgr_free_list(self, list);
  return b.result();
}
