// And-inverter graph of the IC3 library: hash-consed two-input AND nodes with
// complemented edges, simplified on creation by one- and two-level rules.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel {

// A node is its two operands, 16 bytes: its id is read off its address.
// Nodes lie in pages of 2^kAigPageBits ids, each page aligned to its size,
// and the first slot of a page, whose id is never handed out, holds the
// page's number. Stored beside the operands, the id made a node 24 bytes:
// the unroller's AIG of a long dar run holds millions of nodes (147 MB of
// the heap's 326 MB at a peak on exit.5).
struct AigNode {
  uint64_t left;   // AND: first operand edge; variable: the variable id
  uint64_t right;  // AND: second operand edge; 0 otherwise
  inline uint64_t id() const;
};

constexpr unsigned kAigPageBits = 12;
constexpr uint64_t kAigPageSize = uint64_t(1) << kAigPageBits;
constexpr uintptr_t kAigPageBytes = uintptr_t(sizeof(AigNode)) << kAigPageBits;

inline uint64_t AigNode::id() const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(this);
  const AigNode *first = reinterpret_cast<const AigNode *>(a & ~(kAigPageBytes - 1));
  return (first->left << kAigPageBits) | ((a & (kAigPageBytes - 1)) / sizeof(AigNode));
}

// An edge is a node address with the complement flag in bit 0; 0 is no edge.
using AigEdge = uintptr_t;

inline AigEdge aig_not(AigEdge e) { return e ^ 1u; }
inline bool aig_is_neg(AigEdge e) { return e & 1u; }
inline AigNode *aig_node(AigEdge e) { return reinterpret_cast<AigNode *>(e & ~AigEdge(1)); }
inline AigEdge aig_regular(AigEdge e) { return e & ~AigEdge(1); }
inline bool aig_is_and(AigEdge e) { return aig_node(e)->right != 0; }
inline uint64_t aig_id(AigEdge e) { return aig_node(e)->id(); }
inline int32_t aig_var(AigEdge e) { return int32_t(int64_t(aig_node(e)->left)); }
inline AigEdge aig_left(AigEdge e) { return AigEdge(aig_node(e)->left); }
inline AigEdge aig_right(AigEdge e) { return AigEdge(aig_node(e)->right); }

// Order of edges by node id (complement flags ignored).
bool edge_id_less(AigEdge a, AigEdge b);

class AigManager {
 public:
  AigManager();
  ~AigManager();
  AigManager(const AigManager &) = delete;
  AigManager &operator=(const AigManager &) = delete;

  AigEdge aig_true() const { return true_; }
  AigEdge aig_false() const { return false_; }
  AigEdge get_true() const { return true_; }
  AigEdge get_false() const { return false_; }
  AigEdge make_var(int32_t id);
  AigEdge make_and(AigEdge a, AigEdge b);

  void print_aag(AigEdge e, std::ostream &out) const;
  void print_aag(AigEdge e) const;
  std::string to_string(AigEdge e) const;
  // Rebuilds the cone of `e` (which may belong to another manager) in this
  // manager, bottom-up without recursion: every leaf of the cone becomes
  // `leaf(node)`, every AND node the AND of its rebuilt children. `memo`
  // maps source nodes to rebuilt edges and may be shared between calls.
  AigEdge rebuild_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo,
                       std::vector<AigNode *> &stack, const std::function<AigEdge(AigNode *)> &leaf);
  // The same with the memo by id of the source nodes (0: not rebuilt yet),
  // eight bytes a node up to the largest id met where a hash map took some
  // 40 a node rebuilt: the copies of the sequences of a long dar run (a
  // rebuild of millions of nodes) and of large interpolants use it.
  AigEdge rebuild_cone(AigEdge e, std::vector<AigEdge> &memo, std::vector<AigNode *> &stack,
                       const std::function<AigEdge(AigNode *)> &leaf);
  // The same for a source manager that is destroyed afterwards and used
  // for nothing else meanwhile: the memo is kept in the source nodes
  // themselves (their ids are overwritten), where a table by id took eight
  // bytes a node of the source, 70 MB beside both AIGs when dar's sequences
  // are copied into a fresh unroller on exit.5.
  AigEdge rebuild_cone_consuming(AigEdge e, std::vector<AigNode *> &stack,
                                 const std::function<AigEdge(AigNode *)> &leaf);
  // The same with every AND node made by make(left, right) (edges of this
  // manager) in place of make_and: a rebuild that merges nodes as it goes.
  AigEdge rebuild_cone_consuming(AigEdge e, std::vector<AigNode *> &stack,
                                 const std::function<AigEdge(AigNode *)> &leaf,
                                 const std::function<AigEdge(AigEdge, AigEdge)> &make);
  // rebuild_cone with every leaf mapped to the variable of the same id.
  AigEdge copy_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo, std::vector<AigNode *> &stack);
  AigEdge copy_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo);
  void add(const std::vector<AigEdge> &x, const std::vector<AigEdge> &y, std::vector<AigEdge> &out);
  AigEdge at_most(const std::vector<AigEdge> &bits, unsigned k);

  // The AND nodes in the union of the cones of `roots`, counted up to one
  // past `limit` (the walk stops there).
  uint64_t cone_gates(const std::vector<AigEdge> &roots, uint64_t limit) const;

  // Every id below next_id() was handed out once, or is the first slot of
  // a page; those of dropped nodes (drop_since) are not handed out again
  // and find no node.
  uint64_t next_id() const { return next_id_; }
  // Whether an id is a node's at all: the ids of the first slots of the
  // pages are not, nor is 0.
  static bool is_node_id(uint64_t id) { return (id & (kPageSize - 1)) != 0; }
  // The node of a live id for which is_node_id holds.
  AigNode *node(uint64_t id) const { return &pages_[id >> kPageBits][id & (kPageSize - 1)]; }
  // The bytes the node pages and the table hold.
  uint64_t bytes_held() const { return pages_held_ * kAigPageBytes + slots_.size() * sizeof(uint32_t); }
  // The number of live nodes (variables and constants included).
  uint64_t num_nodes() const { return live_; }
  // Calls f(node) for every live node, by increasing id.
  template <class F>
  void for_each_node(F f) const {
    for_each_id([&](uint64_t id) { f(node(id)); });
  }
  template <class F>
  void for_each_id(F f) const {
    auto span = [&f](uint64_t first, uint64_t end) {
      for (uint64_t id = first; id < end; id++)
        if (is_node_id(id)) f(id);
    };
    for (const Span &s : spans_) span(s.first, s.second);
    span(open_, next_id_);
  }

  // A mark of the node table, and the dropping of every node made after it.
  // A prover that builds formulas good for one round only (the interpolants
  // and targets of an avy iteration) marks the table before the round and
  // drops what the round made once it is over: hash-consed and never freed,
  // they otherwise stayed for the rest of the run, millions of nodes after a
  // few hundred seconds. Whoever drops must first forget every edge of a
  // dropped node it holds, and every entry of a table keyed by one: the
  // memory of a dropped page goes to the pages of later nodes, so an old
  // address may come to be a new node's. Ids keep growing, so a table by
  // id that still holds a dropped id never finds a new node there.
  uint64_t mark() const { return next_id_; }
  void drop_since(uint64_t mark);

  // Keeps the cones of some edges alone, in place: each_root(keep) calls
  // keep(e) for every edge whose cone stays; the nodes kept slide down to
  // the lowest ids in their order, then remap(moved) is called, where
  // moved(e) is the edge an edge of a kept node has become (the holder of
  // edges must move all it keeps, and hold no other), and the pages past
  // the last node kept go. The labels of an interpolation context were
  // collected by a copy into a fresh AIG, the old one alive beside it: on a
  // long query of lamport_nonatomic.5, 40 MB above all else at the peak.
  // Only for an AIG that dropped no nodes (throws std::logic_error).
  // Lets go of the table that finds a node by its operands, made again by
  // the next node asked for: an AIG only read from now on (the source of a
  // consuming rebuild) needs none. The labels' AIG of a long avy query held
  // a table of 16 to 32 MB beside the copy of its sequence.
  void release_table() { std::vector<uint32_t>().swap(slots_); }

  using EdgeVisitor = std::function<void(AigEdge)>;
  using EdgeMap = std::function<AigEdge(AigEdge)>;
  void compact(const std::function<void(const EdgeVisitor &)> &each_root,
               const std::function<void(const EdgeMap &)> &remap);

 private:
  AigEdge lookup(uint64_t l, uint64_t r);
  auto and_of() {
    return [this](AigEdge a, AigEdge b) { return make_and(a, b); };
  }
  AigEdge xor_(AigEdge a, AigEdge b);
  static size_t hash_of(uint64_t l, uint64_t r);
  // The slot a probe for the hash starts at in a table of `size` slots.
  static size_t first_slot(size_t hash, size_t size);
  void grow_table();
  void fill_table(size_t size);

  // The nodes lie in pages of kPageSize by id, so that an id finds its
  // node and a node never moves; the table finds a node by its operands
  // (open addressing, linear probing, of any size, at most three quarters full; no
  // entry is removed, drop_since makes it anew for the live nodes) and
  // holds node ids, four bytes a slot. The
  // unroller's AIG of a long dar run holds millions of nodes: a list of
  // node addresses by id and a table of addresses beside the nodes took
  // some 40 bytes a node, and the two tables grown by doubling had their
  // old and new copies alive together at every growth. Kept at most half
  // full, the table took up to 16 bytes a node (134 MB beside 200 MB of
  // nodes on exit.5 after frame 21), now up to 10.7.
  static constexpr unsigned kPageBits = kAigPageBits;
  static constexpr uint64_t kPageSize = kAigPageSize;
  // Makes the page of next_id_ and skips the id of its first slot.
  void new_page();
  // The number of node ids in [first, end).
  static uint64_t node_ids(uint64_t first, uint64_t end) {
    return end - first - (((end + kPageSize - 1) >> kPageBits) - ((first + kPageSize - 1) >> kPageBits));
  }
  // Whether a node id of [first, end) is live.
  bool any_live(uint64_t first, uint64_t end) const;
  // Gives back the blocks none of whose pages is in use.
  void give_back_empty_blocks();
  // The table again, sized for the live nodes, at most `eighths` eighths
  // full (after a drop three: the next round finds room without growing at
  // once).
  void refill_table(unsigned eighths);
  std::vector<uint32_t> slots_;
  // By page number: the page, null once every id of it was dropped.
  std::vector<AigNode *> pages_;
  // The pages are taken in blocks of several, aligned to the page size;
  // the blocks double up to kMaxBlockPages pages, so that the small AIGs
  // (an interpolant's, a test's) take one page. A dropped page's memory is
  // taken by the next new page; a block whose every page was dropped is
  // given back. The last block's pages not taken yet are taken in order.
  static constexpr size_t kMaxBlockPages = 16;
  struct FreeBlock {
    void operator()(AigNode *p) const;
  };
  struct Block {
    std::unique_ptr<AigNode, FreeBlock> base;  // null once given back
    uint32_t pages = 0;
    uint32_t in_use = 0;  // the pages taken and not dropped
  };
  std::vector<Block> blocks_;
  std::vector<uint32_t> page_block_;  // by page number: its block
  // The memory of dropped pages of blocks still in use, and their blocks.
  std::vector<std::pair<AigNode *, uint32_t>> free_pages_;
  size_t block_pages_left_ = 0, pages_held_ = 0;
  //
  // The live ids are the closed spans [first, second) of spans_ (in order)
  // and the open span [open_, next_id_) of the nodes made since the last
  // drop (first slots of pages among them).
  using Span = std::pair<uint64_t, uint64_t>;
  std::vector<Span> spans_;
  uint64_t next_id_ = 1, open_ = 1, live_ = 0;
  AigEdge true_ = 0, false_ = 0;
};

}  // namespace ostrel
